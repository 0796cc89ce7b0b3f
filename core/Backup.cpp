#include "Backup.h"

#include "db/Connection.h"
#include "db/DatabaseFile.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QProcess>
#include <QRandomGenerator>
#include <QSqlError>
#include <QSqlRecord>
#include <QStandardPaths>
#include <QStorageInfo>
#include <QTemporaryDir>
#include <QUrl>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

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

bool startsWith(const QString &file, const QByteArray &magic)
{
    QFile f(file);
    return f.open(QIODevice::ReadOnly) && f.read(magic.size()) == magic;
}

bool isSQLiteFile(const QString &file)
{
    return startsWith(file, QByteArray("SQLite format 3\0", 16));
}

bool isPostgresArchive(const QString &file)
{
    return startsWith(file, QByteArrayLiteral("PGDMP"));
}

QString scratchDatabaseName()
{
    return u"vireo_verify_%1_%2"_s.arg(QCoreApplication::applicationPid())
        .arg(QRandomGenerator::global()->bounded(1000000));
}

QString megabytes(qint64 bytes)
{
    return QLocale::c().toString(double(bytes) / (1024.0 * 1024.0), 'f', 1) + u" MB"_s;
}

// A file that is written under a temporary name beside its final one and removed again
// unless it is kept: a failure at any point leaves nothing under the final name.
class PartialFile
{
public:
    // The file is made at once, empty and readable by its owner only, so that what is
    // written into it (and SQLite's side files, which take its mode) is never readable by
    // others, not even for the time of the copy.
    explicit PartialFile(const QString &finalName)
        : m_path(finalName + PartSuffix + QString::number(QCoreApplication::applicationPid()) +
              u'-' + QString::number(QRandomGenerator::global()->bounded(1000000)))
    {
        removeAbandonedParts(QFileInfo(finalName).absolutePath());
        if (!createPrivateFile(m_path))
            fail(u"The folder %1 cannot be written."_s.arg(QFileInfo(finalName).absolutePath()));
    }
    ~PartialFile() { discard(); }

    // Removes the partial file and its side files now (a failure is reported after this, so
    // that the free space it names is the disk's own).
    void discard()
    {
        if (m_kept)
            return;
        for (const QString &side : {QString(), u"-journal"_s, u"-wal"_s, u"-shm"_s})
            QFile::remove(m_path + side);
    }
    PartialFile(const PartialFile &) = delete;
    PartialFile &operator=(const PartialFile &) = delete;

    QString path() const { return m_path; }

    // Flushes the file to disk, makes it readable by its owner only and gives it its final
    // name; the folder is flushed too, so that the name survives a power cut.
    void keepAs(const QString &finalName)
    {
        syncToDisk(m_path);
        QFile(m_path).setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
        if (::rename(QFile::encodeName(m_path).constData(),
                QFile::encodeName(finalName).constData()) != 0)
            fail(u"The backup could not be given its name %1: %2"_s.arg(
                finalName, QString::fromLocal8Bit(std::strerror(errno))));
        syncToDisk(QFileInfo(finalName).absolutePath());
        m_kept = true;
    }

private:
    static inline const QString PartSuffix = QStringLiteral(".part-");

    // Partial files whose process is gone (killed in the middle of a copy) are removed.
    static void removeAbandonedParts(const QString &folder)
    {
        const QStringList parts =
            QDir(folder).entryList({u"*"_s + PartSuffix + u"*"_s}, QDir::Files | QDir::Hidden);
        for (const QString &name : parts) {
            const QString pid = name.section(PartSuffix, 1).section(u'-', 0, 0);
            bool isNumber = false;
            pid.toLongLong(&isNumber);
            if (isNumber && !QFileInfo::exists(u"/proc/"_s + pid))
                QFile::remove(folder + u'/' + name);
        }
    }

    static void syncToDisk(const QString &path)
    {
        const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY);
        if (fd < 0)
            fail(u"%1 cannot be opened: %2"_s.arg(
                path, QString::fromLocal8Bit(std::strerror(errno))));
        const int synced = ::fsync(fd);
        const int error = errno;
        ::close(fd);
        if (synced != 0)
            fail(u"%1 could not be written to disk: %2"_s.arg(
                path, QString::fromLocal8Bit(std::strerror(error))));
    }

    QString m_path;
    bool m_kept = false;
};

// Runs `pragma` on a SQLite file opened read-only and unchanged (no journal mode is set and
// no side file is made, so a backup on read-only media is checked as it is). Each row's
// columns are joined by '|'. Throws DbError when the file cannot be read as a database.
QStringList readOnlyPragma(const QString &file, const QString &pragma)
{
    const QString name =
        u"vireo-check-"_s + QString::number(QRandomGenerator::global()->generate());
    QStringList rows;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(u"QSQLITE"_s, name);
        db.setConnectOptions(u"QSQLITE_OPEN_READONLY;QSQLITE_OPEN_URI"_s);
        db.setDatabaseName(
            u"file:"_s + QString::fromUtf8(QUrl::toPercentEncoding(file, "/")) + u"?immutable=1"_s);
        QString failure;
        if (!db.open()) {
            failure = db.lastError().text();
        } else {
            QSqlQuery query(db);
            if (!query.exec(pragma)) {
                failure = query.lastError().databaseText();
            } else {
                const int count = query.record().count();
                while (query.next()) {
                    QStringList columns;
                    for (int c = 0; c < count; ++c)
                        columns << query.value(c).toString();
                    rows << columns.join(u'|');
                }
            }
        }
        db.close();
        if (!failure.isEmpty()) {
            db = QSqlDatabase();
            QSqlDatabase::removeDatabase(name);
            throw DbError(DbError::Kind::Statement, failure.trimmed());
        }
    }
    QSqlDatabase::removeDatabase(name);
    return rows;
}

// The engine's own check of a SQLite file: every page and index. Returns the problems
// found, empty when the file is sound.
QStringList sqliteIntegrityProblems(const QString &file)
{
    QStringList problems;
    try {
        for (const QString &line : readOnlyPragma(file, u"PRAGMA integrity_check"_s)) {
            if (line != u"ok"_s)
                problems << line;
        }
    } catch (const DbError &error) {
        problems << error.message();
    }
    return problems;
}

// Rows that name a missing row of another table, as "table -> parent" lines.
QStringList sqliteOrphanRows(const QString &file)
{
    QStringList orphans;
    for (const QString &row : readOnlyPragma(file, u"PRAGMA foreign_key_check"_s))
        orphans << row.section(u'|', 0, 0) + u" -> "_s + row.section(u'|', 2, 2);
    return orphans;
}

QString damagedText(const QString &file, const QStringList &problems)
{
    QStringList shown = problems.mid(0, 5);
    if (problems.size() > shown.size())
        shown << u"... and %1 more"_s.arg(problems.size() - shown.size());
    return u"The backup %1 is damaged or incomplete (%2 bytes): %3"_s.arg(
        file, QString::number(QFileInfo(file).size()), shown.join(u"; "_s));
}

// `shownAs` names the file in the message: a copy being made is named by its final name.
void checkSQLiteBackup(const QString &file, const QString &shownAs)
{
    if (!isSQLiteFile(file))
        fail(damagedText(shownAs, {u"it does not start as a SQLite database"_s}));
    const QStringList problems = sqliteIntegrityProblems(file);
    if (!problems.isEmpty())
        fail(damagedText(shownAs, problems));
}

// Reads every block of a pg_dump archive, as a restore would: a truncated or damaged
// archive fails here, while its table of contents alone may still read well.
void checkPostgresArchive(const QString &file, const QString &shownAs)
{
    if (!isPostgresArchive(file))
        fail(damagedText(shownAs, {u"it does not start as a PostgreSQL archive"_s}));
    try {
        runPostgresTool(u"pg_restore"_s, {u"--file=/dev/null"_s, file}, ConnectionUrl());
    } catch (const std::runtime_error &error) {
        fail(damagedText(shownAs, {QString::fromLocal8Bit(error.what())}));
    }
}

bool diskRanFull(const QString &reason)
{
    return reason.contains(u"disk is full"_s, Qt::CaseInsensitive) ||
        reason.contains(u"No space left"_s, Qt::CaseInsensitive);
}

// What a failed backup says: a full disk with the sizes (measured once the partial file is
// gone), any other failure in the first line of its own words.
[[noreturn]] void backupFailed(const QString &folder, qint64 needed, const QString &reason)
{
    if (diskRanFull(reason)) {
        const QString free = megabytes(QStorageInfo(folder).bytesAvailable());
        if (needed > 0)
            fail(u"The backup could not be written to %1: the disk is full (about %2 needed, "
                 "%3 free). Nothing was written."_s.arg(folder, megabytes(needed), free));
        fail(u"The backup could not be written to %1: the disk is full (%2 free). Nothing was "
             "written."_s.arg(folder, free));
    }
    fail(u"The backup could not be written to %1: %2. Nothing was written."_s.arg(
        folder, reason.section(u'\n', 0, 0).trimmed()));
}

// Copies a file's bytes into an existing (private, empty) file and flushes them.
void copyInto(const QString &from, const QString &to)
{
    QFile source(from);
    QFile target(to);
    if (!source.open(QIODevice::ReadOnly) ||
        !target.open(QIODevice::WriteOnly | QIODevice::Truncate))
        fail(u"The backup %1 could not be copied to %2."_s.arg(from, to));
    while (!source.atEnd()) {
        const QByteArray block = source.read(1 << 20);
        if (block.isEmpty() || target.write(block) != block.size())
            fail(u"The backup %1 could not be copied to %2: %3"_s.arg(
                from, to, target.errorString()));
    }
    if (!target.flush())
        fail(u"The backup %1 could not be copied to %2: %3"_s.arg(from, to, target.errorString()));
}

// The size of a SQLite copy; a PostgreSQL archive is compressed, so no estimate is given.
qint64 copySize(Database &db)
{
    if (!db.dialect().isSQLite())
        return 0;
    const qint64 pages = db.scalar(u"PRAGMA page_count"_s).value_or(0).toLongLong();
    const qint64 pageSize = db.scalar(u"PRAGMA page_size"_s).value_or(0).toLongLong();
    return pages * pageSize;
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
    const qint64 needed = copySize(db);
    PartialFile partial(file);
    QString failure;
    try {
        if (db.dialect().isSQLite())
            db.exec(u"VACUUM INTO ?"_s, {partial.path()}); // a consistent copy while others work
        else
            runPostgresTool(u"pg_dump"_s,
                {u"--format=custom"_s, u"--file"_s, partial.path(), u"--dbname"_s,
                    db.url().databaseName},
                db.url());
    } catch (const DbError &error) {
        if (isConnectionFailure(error))
            throw;
        failure = error.message();
    } catch (const std::runtime_error &error) {
        failure = QString::fromLocal8Bit(error.what());
    }
    if (!failure.isEmpty()) {
        partial.discard();
        backupFailed(folder, needed, failure);
    }
    if (db.dialect().isSQLite())
        checkSQLiteBackup(partial.path(), file);
    else
        checkPostgresArchive(partial.path(), file);
    partial.keepAs(file);
    return file;
}

void restoreBackup(const QString &file, const ConnectionUrl &target)
{
    if (!QFileInfo::exists(file))
        fail(u"There is no backup %1."_s.arg(file));
    const bool sqliteTarget = target.engine == Engine::SQLite;
    if ((sqliteTarget && isPostgresArchive(file)) || (!sqliteTarget && isSQLiteFile(file)))
        fail(u"The backup %1 is not of the target database's kind."_s.arg(file));
    if (sqliteTarget)
        checkSQLiteBackup(file, file);
    else
        checkPostgresArchive(file, file);
    {
        Database check;
        if (sqliteTarget && !QFileInfo::exists(target.path)) {
            createPrivateFolder(QFileInfo(target.path).absolutePath());
        } else {
            check.open(target);
            QSqlQuery tables = check.exec(check.dialect().listTablesSql());
            if (tables.next())
                fail(u"The database %1 is not empty; a backup is restored into an empty "
                     "database only."_s.arg(target.toDisplayString()));
        }
    }
    if (sqliteTarget) {
        // The copy is made and checked beside the target, then takes its place in one step.
        PartialFile partial(target.path);
        copyInto(file, partial.path());
        const QStringList problems = sqliteIntegrityProblems(partial.path());
        if (!problems.isEmpty())
            fail(damagedText(file, problems));
        QFile::remove(target.path + u"-wal"_s);
        QFile::remove(target.path + u"-shm"_s);
        partial.keepAs(target.path);
        return;
    }
    // One transaction: a restore that stops half way leaves the database as it was.
    runPostgresTool(u"pg_restore"_s,
        {u"--no-owner"_s, u"--exit-on-error"_s, u"--single-transaction"_s, u"--dbname"_s,
            target.databaseName, file},
        target);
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
        const int columns = rows.record().count();
        while (rows.next()) {
            QStringList values;
            for (int c = 0; c < columns; ++c) {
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
        // The engine's own checks of the copy, not only its rows: a SQLite copy was checked
        // page by page as it was restored, and its rows that name a missing row are those
        // of the database; on PostgreSQL every index is built again.
        if (scratch.engine == Engine::PostgreSQL) {
            restored.exec(u"REINDEX DATABASE "_s + scratch.databaseName);
        } else {
            QStringList orphans = sqliteOrphanRows(scratch.path);
            QSqlQuery known = source.exec(u"PRAGMA foreign_key_check"_s);
            while (known.next())
                orphans.removeOne(
                    known.value(0).toString() + u" -> "_s + known.value(2).toString());
            for (const QString &orphan : std::as_const(orphans))
                differences << u"%1: a row names a missing row, only in the backup"_s.arg(orphan);
        }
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
