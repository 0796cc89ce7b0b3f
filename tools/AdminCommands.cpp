#include "AdminCommands.h"

#include "Clock.h"
#include "PasswordHash.h"
#include "Schema.h"
#include "Upgrade.h"
#include "Workstation.h"
#include "db/Connection.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace vireo {

using namespace Qt::StringLiterals;

namespace {

ConnectionUrl targetUrl(const AdminOptions &options)
{
    if (!options.databaseUrl.isEmpty())
        return ConnectionUrl::parse(options.databaseUrl);
    return ConnectionUrl::parse(DatabaseLogin::embeddedUrl(LocalFiles()));
}

QString readPasswordFile(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw std::runtime_error(("cannot read the password file " + path).toStdString());
    const QString password = QString::fromUtf8(file.readLine()).remove(u'\r').remove(u'\n');
    if (password.isEmpty())
        throw std::runtime_error(("the password file " + path + " is empty").toStdString());
    return password;
}

int init(Database &db, const AdminOptions &options, QTextStream &out, QTextStream &err)
{
    if (!schema::isEmpty(db)) {
        err << "vireo-admin: " << db.url().toDisplayString()
            << " is not empty; init creates new databases only. Nothing was changed.\n";
        return 2;
    }
    schema::InitOptions init;
    init.dataFolder = workstation::dataFolder();
    init.today = Clock::today();
    if (!options.adminPasswordFile.isEmpty())
        init.adminPasswordHash = hashPassword(readPasswordFile(options.adminPasswordFile));
    schema::initDatabase(db, init);
    out << "Created " << db.url().toDisplayString() << " at schema stamp " << schema::CurrentStamp
        << (init.adminPasswordHash.isEmpty() ? ". The administrator has no password yet.\n"
                                             : ".\n");
    return 0;
}

int info(Database &db, QTextStream &out)
{
    out << "database: " << db.url().toDisplayString() << '\n'
        << "engine: " << db.dialect().engineName() << '\n'
        << "version: " << Dialect::versionCodeFromBanner(db.serverBanner()) << '\n'
        << "schema stamp: " << schema::readStamp(db) << '\n'
        << "tables: " << schema::tableNames(db).size() << '\n';
    return 0;
}

int upgrade(Database &db, QTextStream &out)
{
    schema::RenameInfoTable(db);
    const int before = schema::readStamp(db);
    // The tool runs where it is told; it rebuilds the views when the database is on this
    // machine, as the server's own workstation would at login.
    schema::UpgradeDatabase(db, {db.url().isLocal(), {}});
    out << "Upgraded " << db.url().toDisplayString() << ": schema stamp " << before << " -> "
        << schema::readStamp(db) << ".\n";
    return 0;
}

} // namespace

int runAdminCommand(
    const QString &command, const AdminOptions &options, QTextStream &out, QTextStream &err)
{
    if (command != u"init"_s && command != u"info"_s && command != u"upgrade"_s) {
        err << "vireo-admin: unknown command '" << command << "'; see vireo-admin --help\n";
        return 2;
    }
    try {
        const ConnectionUrl url = targetUrl(options);
        if (url.engine == Engine::SQLite)
            QDir().mkpath(QFileInfo(url.path).absolutePath());
        Database db;
        db.open(url);
        if (command == u"init"_s)
            return init(db, options, out, err);
        return command == u"upgrade"_s ? upgrade(db, out) : info(db, out);
    } catch (const DbError &error) {
        err << "vireo-admin: " << error.message() << '\n';
    } catch (const std::exception &error) {
        err << "vireo-admin: " << error.what() << '\n';
    }
    return 1;
}

} // namespace vireo
