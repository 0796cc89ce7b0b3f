/*
 * Decides whether the workstation's embedded database still has to be created, and creates it.
 * run() joins the steps: databaseToCreate() gives the address, the password is asked,
 * createDatabase() fills the file and the demo clinic follows on request.
 */
#include "FirstStart.h"

#include "Clock.h"
#include "PasswordHash.h"
#include "Schema.h"
#include "db/Connection.h"
#include "db/DatabaseFile.h"

#include <QFileInfo>

namespace vireo {

FirstStart::FirstStart(const LocalFiles &files)
    : m_files(files)
{ }

std::optional<ConnectionUrl> FirstStart::databaseToCreate() const
{
    if (LocalFiles::modeFromText(m_files.readLine(localfile::Mode, 0)) != LoginMode::Server)
        return std::nullopt;
    const ConnectionUrl url = connectionUrlFor(LoginMode::Server, {}, DatabaseLogin::load(m_files));
    if (url.engine != Engine::SQLite)
        return std::nullopt;
    // A file that cannot be used is named with its reason, never taken for a missing one.
    if (const QString problem = sqliteFileProblem(url.path); !problem.isEmpty())
        throw DbError(DbError::Kind::Open, problem);
    // A missing file has size 0 as well, so it is not opened here. A file with content counts as
    // new only if its schema is empty.
    if (QFileInfo(url.path).size() > 0) {
        Database db;
        db.open(url);
        if (!schema::isEmpty(db))
            return std::nullopt;
    }
    return url;
}

void FirstStart::createDatabase(const ConnectionUrl &url, const QString &adminPassword) const
{
    Database db; // creates the folder and the file, readable by their owner only
    db.open(url);
    schema::InitOptions options;
    options.dataFolder = m_files.folder();
    options.today = Clock::today();
    options.adminPasswordHash = hashPassword(adminPassword);
    schema::initDatabase(db, options);
}

bool FirstStart::run(const std::function<std::optional<QString>()> &askPassword,
    const std::function<bool()> &wantsDemo)
{
    const auto url = databaseToCreate();
    // Nothing to create is a success, and no question is asked.
    if (!url)
        return true;
    // Asked before anything is created, so cancelling leaves no half-made database behind.
    const auto password = askPassword();
    if (!password)
        return false;
    createDatabase(*url, *password);
    // The callback may be left out, and calling an empty std::function would throw.
    if (wantsDemo && wantsDemo()) {
        Database db;
        db.open(*url);
        m_demo = seedDemoClinic(db, Clock::today());
    }
    return true;
}

} // namespace vireo
