/*
 * Runs the administrator's database commands from options that are already parsed and turns each
 * outcome into an exit status. runAdminCommand checks the command name, resolves the target
 * address and opens one Database, which it passes by reference to the handler for that command;
 * restore instead gets the address and no open connection. Handlers write results to `out` and
 * refusals to `err` and return their own status, while failures deeper down arrive as exceptions
 * and are translated in one place. There the type decides: std::invalid_argument gives 2, DbError
 * and other std::exception types give 1.
 */
#include "AdminCommands.h"

#include "Backup.h"
#include "Clock.h"
#include "DataHelpers.h"
#include "DemoClinic.h"
#include "PasswordHash.h"
#include "Schema.h"
#include "Settings.h"
#include "SyntheticClinic.h"
#include "Upgrade.h"
#include "Workstation.h"
#include "db/Connection.h"
#include "db/DatabaseFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace vireo {

using namespace Qt::StringLiterals;

namespace {

ConnectionUrl targetUrl(const AdminOptions &options)
{
    if (options.databaseUrl) {
        // An absent option and an empty one differ: without --database the embedded database is
        // used, but `--database ""` is refused, so a script's unset variable cannot silently
        // redirect the command to the embedded database.
        if (options.databaseUrl->trimmed().isEmpty())
            throw std::invalid_argument("--database needs a database address: "
                                        "sqlite:///path/file.db or postgresql://user@host/db");
        try {
            return ConnectionUrl::parse(*options.databaseUrl);
        } catch (const DbError &error) {
            // A mistyped address is a refusal, like a mistyped command.
            throw std::invalid_argument(error.message().toStdString());
        }
    }
    return ConnectionUrl::parse(DatabaseLogin::embeddedUrl(LocalFiles()));
}

QString readPasswordFile(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw std::runtime_error(("cannot read the password file " + path).toStdString());
    // Takes the first line only and strips its line ending, CRLF included; spaces stay part of the
    // password, so "abc \r\n" gives "abc " with the space.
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
    // The password file is read and hashed before initDatabase runs, so an unreadable or empty
    // file throws while the database still has no schema.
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
    // The rename comes before the first stamp read, and that read comes before UpgradeDatabase, so
    // `before` holds the old stamp for the report; the new one is read back from the database
    // afterwards.
    schema::RenameInfoTable(db);
    const int before = schema::readStamp(db);
    // The tool runs where it is told; it rebuilds the views when the database is on this
    // machine, as the server's own workstation would at login.
    schema::UpgradeDatabase(db, {db.url().isLocal(), {}});
    out << "Upgraded " << db.url().toDisplayString() << ": schema stamp " << before << " -> "
        << schema::readStamp(db) << ".\n";
    return 0;
}

int verify(Database &db, const QString &file, QTextStream &out, QTextStream &err)
{
    // An empty list of differences means the backup matches. The digest is computed just to report
    // the number of tables and plays no part in the verdict.
    const QStringList differences = verifyBackup(file, db);
    if (differences.isEmpty()) {
        const auto digest = databaseDigest(db);
        out << "The backup " << file << " is an identical copy of " << db.url().toDisplayString()
            << " (" << digest.size() << " tables).\n";
        return 0;
    }
    err << "vireo-admin: the backup " << file << " differs from " << db.url().toDisplayString()
        << ":\n";
    for (const QString &difference : differences)
        err << "  " << difference << '\n';
    return 1;
}

int backup(Database &db, const AdminOptions &options, QTextStream &out, QTextStream &err)
{
    // Without a folder, the clinic's backup folder (settings row 20).
    QString folder = options.argument;
    if (folder.isEmpty())
        folder = SettingValue(db, 20, u"Valu"_s).valueOr(QString()).toString();
    // A folder of blanks given as the argument is not empty, so it skips the setting above and is
    // refused here; the setting's own blank value ends the same way.
    if (folder.trimmed().isEmpty()) {
        err << "vireo-admin: no backup folder: name one, or set the clinic's backup folder\n";
        return 2;
    }
    if (!createPrivateFolder(folder)) {
        err << "vireo-admin: the backup folder " << folder << " cannot be created\n";
        return 1;
    }
    const QString file = backupDatabase(db, folder, Clock::now());
    // Only a whole backup is named on standard output, so that a script can take the line.
    if (options.verify) {
        // The success text of verify is held in a string so that it can follow the "Backup
        // written" line. On a mismatch nothing reaches `out`, the differences go to `err`, and
        // verify's status 1 becomes the status of the whole backup command.
        QString verified;
        QTextStream verifyOut(&verified);
        const int status = verify(db, file, verifyOut, err);
        if (status != 0)
            return status;
        out << "Backup written: " << file << '\n' << verified;
        return 0;
    }
    out << "Backup written: " << file << '\n';
    return 0;
}

int seed(Database &db, const AdminOptions &options, QTextStream &out, QTextStream &err)
{
    bool yearsOk = false;
    const double years = options.scaleYears.toDouble(&yearsOk);
    // Exactly one of the two modes must be chosen. Neither gives false == false and both give true
    // == true, so each is refused; with --scale alone, text that is no number, or 0, fails the
    // second test.
    if (options.demo == !options.scaleYears.isEmpty() ||
        (!options.demo && (!yearsOk || years <= 0))) {
        err << "vireo-admin: seed needs --demo or --scale YEARS (a number above 0)\n";
        return 2;
    }
    // An empty database gets its schema first, without an administrator password hash; one that
    // already has content goes to the seeding functions as it is.
    if (schema::isEmpty(db)) {
        schema::InitOptions init;
        init.dataFolder = workstation::dataFolder();
        init.today = Clock::today();
        schema::initDatabase(db, init);
    }
    if (options.demo) {
        out << demoUsersText(seedDemoClinic(db, Clock::today()));
        return 0;
    }
    const ScaleSummary scale = seedScale(db, Clock::today().addDays(-1), years, 400,
        [&](const QString &month) { out << month << ' ' << Qt::flush; });
    out << "\nSynthetic data written: " << scale.days << " days, " << scale.visits << " visits, "
        << scale.labInvoices << " lab invoices, " << scale.sales << " pharmacy sales, "
        << scale.rows << " rows.\n";
    return 0;
}

} // namespace

int runAdminCommand(
    const QString &command, const AdminOptions &options, QTextStream &out, QTextStream &err)
{
    static const QStringList commands {
        u"init"_s, u"info"_s, u"upgrade"_s, u"backup"_s, u"restore"_s, u"verify"_s, u"seed"_s};
    if (!commands.contains(command)) {
        err << "vireo-admin: unknown command '" << command << "'; see vireo-admin --help\n";
        return 2;
    }
    try {
        // Checked before any address is resolved or database opened. The commands init, info,
        // upgrade and seed ignore the argument.
        if ((command == u"restore"_s || command == u"verify"_s) && options.argument.isEmpty()) {
            err << "vireo-admin: " << command << " needs the backup file; see vireo-admin --help\n";
            return 2;
        }
        const ConnectionUrl url = targetUrl(options);
        if (command == u"restore"_s) {
            restoreBackup(options.argument, url);
            out << "Restored " << options.argument << " into " << url.toDisplayString() << ".\n";
            return 0;
        }
        // Only the commands that make a database may create its file.
        const bool creates = command == u"init"_s || command == u"seed"_s;
        Database db;
        db.open(url, creates ? IfMissing::Create : IfMissing::Refuse);
        if (command == u"init"_s)
            return init(db, options, out, err);
        if (command == u"backup"_s)
            return backup(db, options, out, err);
        if (command == u"verify"_s)
            return verify(db, options.argument, out, err);
        if (command == u"seed"_s)
            return seed(db, options, out, err);
        // Falls through to info for whatever is left, so a name added to `commands` needs its own
        // branch above or it will run info.
        return command == u"upgrade"_s ? upgrade(db, out) : info(db, out);
    } catch (const DbError &error) {
        err << "vireo-admin: " << error.message() << '\n';
    } catch (const std::invalid_argument &error) {
        // This handler must stay ahead of the std::exception one, which would also match and turn
        // a refusal into status 1.
        err << "vireo-admin: " << error.what() << '\n';
        return 2;
    } catch (const std::exception &error) {
        err << "vireo-admin: " << error.what() << '\n';
    }
    return 1;
}

} // namespace vireo
