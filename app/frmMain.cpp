/*
 * Builds the main screen's shortcut buttons from navigation::shortcutButtons() and reports a
 * permitted click through openRequested, leaving it to the receiver to open the screen. The
 * buttons are kept in table order, which applyRights relies on to match each one with its gate.
 */
#include "frmMain.h"

#include "Navigation.h"
#include "frmLogin.h"

#include <QGridLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace vireo {

frmMain::frmMain(QWidget *parent)
    : QWidget(parent)
    , m_heading(new QLabel(this))
{
    setObjectName(QStringLiteral("frmMain"));
    setWindowTitle(tr("Main"));
    m_heading->setObjectName(QStringLiteral("lblHeading"));
    m_heading->setAlignment(Qt::AlignCenter);
    m_heading->setStyleSheet(QStringLiteral("font-size: 20pt; font-weight: bold;"));

    auto *grid = new QGridLayout;
    QMap<int, int> columnOfRow;
    for (const navigation::ShortcutButton &shortcut : navigation::shortcutButtons()) {
        auto *button = new QPushButton(shortcut.caption, this);
        // Spaces and dots are dropped from the caption, so "A. B" would give the object name
        // "cmdAB".
        button->setObjectName(
            QStringLiteral("cmd") + QString(shortcut.caption).remove(u' ').remove(u'.'));
        button->setMinimumSize(160, 64);
        // Table rows count from 1, grid rows from 0. A missing map entry starts at 0, so the third
        // button of row 2 lands in grid row 1, column 2.
        grid->addWidget(button, shortcut.row - 1, columnOfRow[shortcut.row]++);
        m_buttons << button;
        connect(button, &QPushButton::clicked, this, [this, shortcut] {
            if (!shortcut.gate || checkRight(shortcut.gate->right, shortcut.gate->refusal))
                emit openRequested(shortcut.screen);
        });
    }

    auto *version = new QLabel(frmLogin::versionText(), this);
    version->setObjectName(QStringLiteral("lblVersion"));
    auto *layout = new QVBoxLayout(this);
    layout->addStretch();
    layout->addWidget(m_heading);
    layout->addSpacing(24);
    layout->addLayout(grid);
    layout->addStretch();
    layout->addWidget(version, 0, Qt::AlignRight);
}

void frmMain::setHeading(const QString &heading)
{
    m_heading->setText(heading);
}

void frmMain::applyRights(const SectionRights &rights)
{
    const auto &specs = navigation::shortcutButtons();
    // Button i belongs to table entry i. A button without a gate stays enabled whatever the rights
    // are.
    for (qsizetype i = 0; i < specs.size(); ++i)
        m_buttons[i]->setEnabled(!specs[i].gate || rights.has(specs[i].gate->right));
}

QPushButton *frmMain::button(const QString &caption) const
{
    // The caption must match exactly, including case; otherwise the result is null.
    for (QPushButton *b : m_buttons) {
        if (b->text() == caption)
            return b;
    }
    return nullptr;
}

} // namespace vireo
