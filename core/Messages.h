#pragma once

#include <QString>

class QWidget;

namespace vireo {

// Every message box the program shows goes through here, so that tests can install a
// recorder that answers questions and checks the exact texts and titles.
class Messages
{
public:
    enum class Icon { None, Information, Warning, Critical, Question };
    enum class Answer { Ok, Yes, No, Cancel };

    virtual ~Messages() = default;

    // A box with an OK button. An empty title shows the application's title.
    virtual void show(Icon icon, const QString &title, const QString &text) = 0;
    // A Yes/No question; `defaultAnswer` is what Enter gives.
    virtual Answer ask(const QString &title, const QString &text, Answer defaultAnswer) = 0;

    void critical(const QString &title, const QString &text) { show(Icon::Critical, title, text); }
    void information(const QString &title, const QString &text)
    {
        show(Icon::Information, title, text);
    }
    bool confirm(const QString &title, const QString &text)
    {
        return ask(title, text, Answer::No) == Answer::Yes;
    }

    // The process-wide instance: message boxes unless a test installed its own.
    static Messages &instance();
    // Installs `messages` (not owned); nullptr restores the message boxes.
    static void install(Messages *messages);
    // Parent for the boxes (the main window), so they sit above the screens.
    static void setParentWidget(QWidget *parent);
};

} // namespace vireo
