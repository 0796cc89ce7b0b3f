#include "Backup.h"

#include "db/Connection.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QProcess>
#include <QRandomGenerator>
#include <QSqlRecord>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <stdexcept>

namespace vireo {

using namespace Qt::StringLiterals;

namespace {

[[noreturn]] void fail(const QString &reason)
{
    throw std::runtime_error(reason.toStdString());
}

// pg_dump and pg_restore of the newest PostgreSQL installed, or from PATH.
QString postgresTool(const QString &name)
{
    QStringList versions =
        QDir(u"/usr/lib/postgresql"_s).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    std::sort(versions.begin(), versions.end(),
        [](const QString &a, const QString &b) { return a.toInt() > b.toInt(); });
    for (const QString &version : std::as_const(versions)) {
        const QString path = u"/usr/lib/postgresql/"_s + version + u"/bin/"_s + name;
        if (QFileInfo(path).isExecutable())
            return path;
    }
    const QString found = QStandardPaths::findExecutable(name);
    if (found.isEmpty())
        fail(name + u" is not installed"_s);
    return found;
}

// Runs a PostgreSQL tool against the database of `url`; the password travels in the
// environment, never on the command line.
void runPostgresTool(const QString &tool, QStringList arguments, const ConnectionUrl &url)
{
    if (!url.host.isEmpty())
        arguments << u"--host"_s << url.host;
    if (url.port > 0)
        arguments << u"--port"_s << QString::number(url.port);
    if (!url.user.isEmpty())
        arguments << u"--username"_s << url.user;
    QProcess process;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    if (!url.password.isEmpty())
        env.insert(u"PGPASSWORD"_s, url.password);
    process.setProcessEnvironment(env);
    process.start(postgresTool(tool), arguments);
    if (!process.waitForFinished(-1) || process.exitStatus() != QProcess::NormalExit ||
        process.exitCode() != 0)
        fail(tool + u" failed: "_s +
            QString::fromLocal8Bit(process.readAllStandardError()).trimmed());
}

bool isSQLiteFile(const QString &file)
{
    QFile f(file);
    return f.open(QIODevice::ReadOnly) && f.read(16) == QByteArray("SQLite format 3\0", 16);
}

QString scratchDatabaseName()
{
    return u"vireo_verify_%1_%2"_s.arg(QCoreApplication::applicationPid())
        .arg(QRandomGenerator::global()->bounded(1000000));
}

} // namespace

QString backupFileName(const QString &folder, const QString &versionCode, const QDateTime &when)
{
    const QString dir = folder.endsWith(u'/') ? folder : folder + u'/';
    return dir + u"VRS_Backup_"_s + versionCode + u'(' +
        QLocale::c().toString(when.date(), u"dd_MMM_yyyy"_s) + u')' +
        QString::number(when.time().hour()) + u'_' + QString::number(when.time().minute()) +
        u".bak"_s;
}

QString backupDatabase(Database &db, const QString &folder, const QDateTime &when)
{
    if (!QFileInfo(folder).isDir())
        fail(u"The backup folder %1 does not exist."_s.arg(folder));
    const QString file =
        backupFileName(folder, Dialect::versionCodeFromBanner(db.serverBanner()), when);
    if (QFileInfo::exists(file))
        fail(u"The backup %1 exists already."_s.arg(file));
    if (db.dialect().isSQLite())
        db.exec(u"VACUUM INTO ?"_s, {file}); // a consistent copy while others keep working
    else
        runPostgresTool(u"pg_dump"_s,
            {u"--format=custom"_s, u"--file"_s, file, u"--dbname"_s, db.url().databaseName},
            db.url());
    if (!QFileInfo(file).size())
        fail(u"The backup %1 was not written."_s.arg(file));
    return file;
}

void restoreBackup(const QString &file, const ConnectionUrl &target)
{
    if (!QFileInfo::exists(file))
        fail(u"There is no backup %1."_s.arg(file));
    const bool sqliteBackup = isSQLiteFile(file);
    if (sqliteBackup != (target.engine == Engine::SQLite))
        fail(u"The backup %1 is not of the target database's kind."_s.arg(file));
    {
        Database check;
        check.open(target);
        QSqlQuery tables = check.exec(check.dialect().listTablesSql());
        if (tables.next())
            fail(
                u"The database %1 is not empty; a backup is restored into an empty database only."_s
                    .arg(target.toDisplayString()));
    }
    if (sqliteBackup) {
        QFile::remove(target.path + u"-wal"_s);
        QFile::remove(target.path + u"-shm"_s);
        QFile::remove(target.path);
        if (!QFile::copy(file, target.path))
            fail(u"The backup could not be copied to %1."_s.arg(target.path));
        QFile(target.path).setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
        return;
    }
    runPostgresTool(u"pg_restore"_s,
        {u"--no-owner"_s, u"--exit-on-error"_s, u"--dbname"_s, target.databaseName, file}, target);
}

QMap<QString, TableDigest> databaseDigest(Database &db)
{
    QMap<QString, TableDigest> digests;
    QStringList tables;
    {
        QSqlQuery list = db.exec(db.dialect().listTablesSql());
        while (list.next())
            tables << list.value(0).toString();
    }
    for (const QString &table : std::as_const(tables)) {
        if (table.startsWith(u"sqlite_"_s))
            continue;
        QSqlQuery rows = db.exec(u"SELECT * FROM "_s + table);
        QStringList lines;
        while (rows.next()) {
            QStringList values;
            for (int c = 0; c < rows.record().count(); ++c) {
                const QVariant v = rows.value(c);
                values << (v.isNull() ? u"\\N"_s : v.toString());
            }
            lines << values.join(u'\x1f');
        }
        lines.sort(); // rows have no order of their own
        TableDigest digest;
        digest.rows = lines.size();
        digest.checksum =
            QCryptographicHash::hash(lines.join(u'\x1e').toUtf8(), QCryptographicHash::Sha256);
        digests.insert(table.toLower(), digest);
    }
    return digests;
}

QStringList verifyBackup(const QString &file, Database &source)
{
    QTemporaryDir scratchFolder;
    ConnectionUrl scratch = source.url();
    Database admin;
    if (scratch.engine == Engine::SQLite) {
        scratch = ConnectionUrl::sqlite(scratchFolder.filePath(u"verify.db"_s));
    } else {
        scratch.databaseName = scratchDatabaseName();
        admin.open(source.url());
        admin.exec(u"CREATE DATABASE "_s + scratch.databaseName);
    }
    QStringList differences;
    try {
        restoreBackup(file, scratch);
        Database restored;
        restored.open(scratch);
        const auto expected = databaseDigest(source);
        const auto actual = databaseDigest(restored);
        for (auto it = expected.cbegin(); it != expected.cend(); ++it) {
            const auto found = actual.constFind(it.key());
            if (found == actual.cend())
                differences << u"%1: missing from the backup"_s.arg(it.key());
            else if (found->rows != it->rows)
                differences << u"%1: %2 rows in the database, %3 in the backup"_s.arg(it.key())
                                   .arg(it->rows)
                                   .arg(found->rows);
            else if (found->checksum != it->checksum)
                differences << u"%1: the rows differ"_s.arg(it.key());
        }
        for (auto it = actual.cbegin(); it != actual.cend(); ++it) {
            if (!expected.contains(it.key()))
                differences << u"%1: only in the backup"_s.arg(it.key());
        }
    } catch (...) {
        if (admin.isOpen())
            admin.exec(u"DROP DATABASE IF EXISTS "_s + scratch.databaseName + u" WITH (FORCE)"_s);
        throw;
    }
    if (admin.isOpen())
        admin.exec(u"DROP DATABASE IF EXISTS "_s + scratch.databaseName + u" WITH (FORCE)"_s);
    return differences;
}

} // namespace vireo
