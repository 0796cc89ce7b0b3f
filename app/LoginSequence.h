#pragma once

#include "Workstation.h"
#include "db/Connection.h"

#include <functional>

namespace vireo {

// The Login command: opens the connection, checks the user, unlocks the menus, brings the
// database up to date, runs the day's maintenance once a day and shows the main screen.
struct LoginInput
{
    LoginMode mode = LoginMode::Server;
    QString dataServer;
    QString userNumber;
    QString userName;
    QString password;
    QString heading1; // the login screen's first heading label
};

// The parts of the login that touch the screens.
struct LoginHooks
{
    std::function<void()> applyMenuRights = [] {
    };
    std::function<void()> endProgram = [] {
    }; // "No" to the "Old Version" question
    std::function<void(bool)> rememberName = [](bool) {
    }; // the "Remember my Name" setting
    std::function<void()> loadLogo = [] {
    };
    std::function<void()> showMainScreen = [] {
    };
    QStringList printers; // this workstation's printers, for the printer types
};

enum class LoginResult { LoggedIn, Refused, Failed, Ended };

class LoginSequence
{
public:
    LoginSequence(Database &db, const LocalFiles &files);

    // Runs the steps in order; messages go through Messages. The connection is opened with
    // the workstation's database login from `login`.
    LoginResult run(const LoginInput &input, const DatabaseLogin &login, const LoginHooks &hooks);

    // The day's maintenance: moves the day stamp (settings row 16) to today and, on the
    // server's own workstation, compacts the database. True when this login moved the stamp.
    bool runDailyMaintenance(const QDate &today);

private:
    LoginResult runSteps(
        const LoginInput &input, const DatabaseLogin &login, const LoginHooks &hooks);
    void rewriteHeadingFile();

    Database &m_db;
    LocalFiles m_files;
};

inline const QString WrongLoginText =
    QStringLiteral("User Name or Password is incorrect. can not login.");

} // namespace vireo
