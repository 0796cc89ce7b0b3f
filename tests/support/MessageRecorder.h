#pragma once

#include "Messages.h"

#include <QList>

namespace vireo::test {

// Records every message the program shows and answers its questions from a queue; while it
// lives it replaces the message boxes.
class MessageRecorder : public Messages
{
public:
    struct Shown
    {
        Icon icon;
        QString title;
        QString text;
    };

    MessageRecorder() { Messages::install(this); }
    ~MessageRecorder() override { Messages::install(nullptr); }

    void show(Icon icon, const QString &title, const QString &text) override
    {
        shown.append({icon, title, text});
    }

    Answer ask(const QString &title, const QString &text, Answer defaultAnswer) override
    {
        shown.append({Icon::Question, title, text});
        return answers.isEmpty() ? defaultAnswer : answers.takeFirst();
    }

    QList<Shown> shown;
    QList<Answer> answers;
};

} // namespace vireo::test
