#pragma once

#include <QString>

#include <functional>
#include <stdexcept>

namespace vireo {

// A command that stops for a reason the user can act on (another desk's work, results
// entered): runCommand shows its text under its own title with the critical icon.
class CommandRefused : public std::runtime_error
{
public:
    CommandRefused(const QString &title, const QString &text)
        : std::runtime_error(text.toStdString())
        , m_title(title)
        , m_text(text)
    { }
    QString title() const { return m_title; }
    QString text() const { return m_text; }

private:
    QString m_title;
    QString m_text;
};

// Runs one user command. A lost connection has already been re-opened by the database layer
// and ends the command without a message; any other error shows its text under `title`
// (normally "Error") with the critical icon. Returns true when the command finished.
bool runCommand(const std::function<void()> &command, const QString &title = QString());

} // namespace vireo
