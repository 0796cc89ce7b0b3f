#pragma once

#include <QString>

#include <functional>

namespace vireo {

// Runs one user command. A lost connection has already been re-opened by the database layer
// and ends the command without a message; any other error shows its text under `title`
// (normally "Error") with the critical icon. Returns true when the command finished.
bool runCommand(const std::function<void()> &command, const QString &title = QString());

} // namespace vireo
