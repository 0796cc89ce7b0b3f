/*
 * Runs a command and turns the exceptions it throws into messages and a false result.
 */
#include "CommandRunner.h"

#include "Messages.h"
#include "db/DbError.h"

namespace vireo {

bool runCommand(const std::function<void()> &command, const QString &title)
{
    const QString shownTitle = title.isEmpty() ? QStringLiteral("Error") : title;
    try {
        command();
        return true;
    } catch (const CommandRefused &refusal) {
        // CommandRefused derives from std::exception, so its handler must stand before the general
        // one or the refusal's own title would be lost.
        Messages::instance().critical(refusal.title(), refusal.text());
    } catch (const DbError &error) {
        if (error.kind() != DbError::Kind::ConnectionLost)
            Messages::instance().critical(shownTitle, error.message());
    } catch (const std::exception &error) {
        Messages::instance().critical(shownTitle, QString::fromLocal8Bit(error.what()));
    }
    return false;
}

} // namespace vireo
