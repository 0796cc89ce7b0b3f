/*
 * Shows messages and questions through one replaceable object. Messages::instance() gives the
 * installed object or else g_boxes, whose show and ask open a modal QMessageBox and wait for the
 * user. install and setParentWidget only store pointers, which the next call picks up.
 */
#include "Messages.h"

#include <QApplication>
#include <QMessageBox>
#include <QPointer>

namespace vireo {

namespace {

// QPointer turns null when the window is destroyed, so a later box simply opens without a parent.
QPointer<QWidget> g_parent;

class BoxMessages : public Messages
{
public:
    void show(Icon icon, const QString &title, const QString &text) override
    {
        QMessageBox box(boxIcon(icon), titleOrApp(title), text, QMessageBox::Ok, g_parent);
        box.exec();
    }

    Answer ask(const QString &title, const QString &text, Answer defaultAnswer) override
    {
        QMessageBox box(QMessageBox::Question, titleOrApp(title), text,
            QMessageBox::Yes | QMessageBox::No, g_parent);
        box.setDefaultButton(defaultAnswer == Answer::Yes ? QMessageBox::Yes : QMessageBox::No);
        // Anything but Yes, such as closing the box, counts as No.
        return box.exec() == QMessageBox::Yes ? Answer::Yes : Answer::No;
    }

private:
    static QString titleOrApp(const QString &title)
    {
        return title.isEmpty() ? QApplication::applicationDisplayName() : title;
    }

    static QMessageBox::Icon boxIcon(Icon icon)
    {
        switch (icon) {
        case Icon::Information:
            return QMessageBox::Information;
        case Icon::Warning:
            return QMessageBox::Warning;
        case Icon::Critical:
            return QMessageBox::Critical;
        case Icon::Question:
            return QMessageBox::Question;
        case Icon::None:
            break;
        }
        return QMessageBox::NoIcon;
    }
};

// Holds no widget itself, so it can be constructed before the QApplication exists.
BoxMessages g_boxes;
Messages *g_installed = nullptr;

} // namespace

Messages &Messages::instance()
{
    return g_installed ? *g_installed : g_boxes;
}

void Messages::install(Messages *messages)
{
    g_installed = messages;
}

void Messages::setParentWidget(QWidget *parent)
{
    g_parent = parent;
}

} // namespace vireo
