/*
 * Takes a user from the login form to the main screen. runSteps() connects, checks the user,
 * upgrades the database, does the day's maintenance and calls the hooks of the surrounding program
 * in between; run() turns exceptions into a message and Failed. The steps build on each other
 * through m_db, currentUser() and Session().
 */
#include "LoginSequence.h"

#include "Clock.h"
#include "DataHelpers.h"
#include "Messages.h"
#include "Rights.h"
#include "Settings.h"
#include "Upgrade.h"
#include "UserAccounts.h"

namespace vireo {

using namespace Qt::StringLiterals;

LoginSequence::LoginSequence(Database &db, const LocalFiles &files)
    : m_db(db)
    , m_files(files)
{ }

LoginResult LoginSequence::run(
    const LoginInput &input, const DatabaseLogin &login, const LoginHooks &hooks)
{
    try {
        return runSteps(input, login, hooks);
    } catch (const DbError &error) {
        Messages::instance().critical(u"Login Error"_s, error.message());
    } catch (const std::exception &error) {
        Messages::instance().critical(u"Login Error"_s, QString::fromLocal8Bit(error.what()));
    }
    return LoginResult::Failed;
}

LoginResult LoginSequence::runSteps(
    const LoginInput &input, const DatabaseLogin &login, const LoginHooks &hooks)
{
    OpenConnection(m_db, input.mode, input.dataServer, login);
    DetectServerVersion(m_db);
    // Stored once the connection stands, even if the password turns out wrong; the last user and
    // the mode are stored only after the login is accepted.
    m_files.writeDataServer(input.dataServer);

    // A database of an earlier version may keep its settings under another name; the user
    // check does not need them.
    const auto user = CheckLogin(m_db, input.userNumber, input.userName, input.password);
    CurrentUser &current = currentUser();
    if (!user) {
        current.name.clear();
        Messages::instance().critical(u"Login"_s, WrongLoginText);
        return LoginResult::Refused;
    }
    current.id = user->id;
    current.name = user->name;
    // Has to be set before the hook below applies the rights to the menus.
    current.rights = UserRights(m_db, user->id);
    hooks.applyMenuRights();

    if (!m_db.tableExists(u"TStack"_s)) {
        const bool upgrade = Messages::instance().confirm(u"Old Version"_s,
            u"This database was made by an older version of the program. After the upgrade "
            "the older version can no longer use it. Upgrade the database now?"_s);
        if (!upgrade) {
            hooks.endProgram();
            return LoginResult::Ended;
        }
        // The statements on TStack further down need the table under this name.
        schema::RenameInfoTable(m_db);
    }

    // Compared in capitals, so that case makes no difference. The upgrade and the daily
    // maintenance both use the result, so it is set before them.
    Session().IsServerHost = GetSQLServerName(m_db).toUpper() == GetLocalPCName().toUpper();
    Session().ManagementPasswordHash =
        SettingValue(m_db, 1, u"Valu1"_s).valueOr(QString()).toString();
    m_files.writeLastUser(input.userNumber, input.userName);
    m_files.writeMode(input.mode);
    if (input.heading1 == u"VIREO"_s)
        rewriteHeadingFile();

    schema::UpgradeDatabase(m_db, {Session().IsServerHost, hooks.printers});
    runDailyMaintenance(Clock::today());

    hooks.rememberName(SettingValue(m_db, 21, u"Valu"_s).valueOr(0).toInt() != 0);
    hooks.loadLogo();
    hooks.showMainScreen();
    // Fills the setting only where it is still empty; a value already chosen stays.
    m_db.exec(u"UPDATE TStack SET Valu = '2' WHERE SNO = 24 AND Valu IS NULL"_s);
    if (input.mode == LoginMode::Client)
        rewriteHeadingFile();
    return LoginResult::LoggedIn;
}

// Writes settings 1 and 2 as the two heading lines; a setting without a value gives an empty line.
void LoginSequence::rewriteHeadingFile()
{
    m_files.writeLines(localfile::Heading,
        {SettingValue(m_db, 1, u"Valu"_s).valueOr(QString()).toString(),
            SettingValue(m_db, 2, u"Valu"_s).valueOr(QString()).toString()});
}

bool LoginSequence::runDailyMaintenance(const QDate &today)
{
    // Moving the stamp is the claim: of two workstations logging in at the same moment only
    // one changes the row, and only that one does the day's work. An empty or unreadable
    // stamp counts as another day.
    const QString day = today.toString(Qt::ISODate);
    // NULL needs its own test, because a comparison with NULL is never true in SQL. The first
    // login of a day changes one row; the next one finds the same day there, changes 0 rows and
    // leaves.
    const int moved = m_db.execute(
        u"UPDATE TStack SET Valu = ? WHERE SNO = 16 AND (Valu IS NULL OR Valu <> ?)"_s, {day, day});
    if (moved == 0)
        return false;
    if (Session().IsServerHost) {
        // The report work tables: only this workstation's rows; another may be printing.
        for (const QString &table : {u"TestRepMn"_s, u"TestRepDet"_s}) {
            // A database without these work tables is passed over instead of ending the login with
            // an error.
            if (m_db.tableExists(table))
                m_db.exec(u"DELETE FROM "_s + table + u" WHERE CompN = ?"_s,
                    {workstation::computerName()});
        }
        m_db.exec(m_db.dialect().compactSql());
    }
    return true;
}

} // namespace vireo
