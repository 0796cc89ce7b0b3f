// Backups proven by a restore, on the engine of this run.
#include "AdminCommands.h"
#include "Backup.h"
#include "DataHelpers.h"
#include "MasterData.h"
#include "Schema.h"
#include "Settings.h"
#include "TestDatabase.h"

#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QRandomGenerator>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>

#include <unistd.h>

using namespace vireo;
using namespace vireo::test;
using namespace Qt::StringLiterals;

class tst_Backup : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void fileNames_data();
    void fileNames();
    void aBackupIsAnIdenticalCopy();
    void verifyFindsADifference();
    void restoreNeedsAnEmptyDatabase();
    void theAdminToolBacksUpAndVerifies();
    void aBackupAndARestoreAreReadableByTheirOwnerOnly();
    void aBackupToAFullDiskLeavesNothingAndSaysSo();
    void checkingABackupChangesNothingAndOrphanRowsDoNotBlockIt();
    void aRestoreOfATruncatedBackupLeavesTheTargetAsItWas();
    void verifyFindsADamagedIndex();
    void theAdminToolNeverCreatesADatabaseItOnlyReads();
    void theAdminToolRefusesBadAddresses_data();
    void theAdminToolRefusesBadAddresses();

private:
    Database &db() { return m_test->db(); }
    std::unique_ptr<TestDatabase> m_test;
    std::unique_ptr<QTemporaryDir> m_folder;
};

namespace {

QFileDevice::Permissions othersBits(const QString &path)
{
    return QFileInfo(path).permissions() &
        (QFileDevice::ReadGroup | QFileDevice::WriteGroup | QFileDevice::ExeGroup |
            QFileDevice::ReadOther | QFileDevice::WriteOther | QFileDevice::ExeOther);
}

int runQuietly(
    const QString &command, const AdminOptions &options, QString *outText, QString *errText)
{
    QTextStream out(outText), err(errText);
    const int code = runAdminCommand(command, options, out, err);
    out.flush();
    err.flush();
    return code;
}

} // namespace

void tst_Backup::init()
{
    m_folder = std::make_unique<QTemporaryDir>();
    m_test = std::make_unique<TestDatabase>();
    schema::initDatabase(db(), {m_folder->path() + u'/', {}, QDate(2026, 12, 13)});
    saveDepartment(db(), {1, u"Children's Ward"_s}, SaveAs::New);
    saveDepartment(db(), {2, u"\u0645\u0631\u06CC\u0636"_s}, SaveAs::New);
    StoreLogo(db(), QByteArray(2500, 'x'));
}

void tst_Backup::cleanup()
{
    m_test.reset();
    m_folder.reset();
}

void tst_Backup::fileNames_data()
{
    QTest::addColumn<QDateTime>("when");
    QTest::addColumn<QString>("name");
    QTest::newRow("morning") << QDateTime(QDate(2026, 12, 12), QTime(9, 5))
                             << u"/b/VRS_Backup_PG15(12_Dec_2026)9_5.bak"_s;
    QTest::newRow("evening") << QDateTime(QDate(2027, 1, 3), QTime(23, 40))
                             << u"/b/VRS_Backup_PG15(03_Jan_2027)23_40.bak"_s;
}

void tst_Backup::fileNames()
{
    QFETCH(QDateTime, when);
    QTEST(backupFileName(u"/b"_s, u"PG15"_s, when), "name");
}

void tst_Backup::aBackupIsAnIdenticalCopy()
{
    const QDateTime now = QDateTime::currentDateTime();
    const QString file = backupDatabase(db(), m_folder->path(), now);
    QVERIFY(QFileInfo(file).fileName().startsWith(u"VRS_Backup_"_s));
    QVERIFY(verifyBackup(file, db()).isEmpty());
    // A second backup in the same minute is refused rather than overwriting the first.
    QVERIFY_THROWS_EXCEPTION(std::runtime_error, backupDatabase(db(), m_folder->path(), now));
}

void tst_Backup::verifyFindsADifference()
{
    const QString file = backupDatabase(db(), m_folder->path(), QDateTime::currentDateTime());
    saveDepartment(db(), {3, u"Added later"_s}, SaveAs::New);
    const QStringList differences = verifyBackup(file, db());
    QCOMPARE(differences.size(), 1);
    QVERIFY(differences[0].startsWith(u"departments:"_s));
}

void tst_Backup::restoreNeedsAnEmptyDatabase()
{
    const QString file = backupDatabase(db(), m_folder->path(), QDateTime::currentDateTime());
    QVERIFY_THROWS_EXCEPTION(std::runtime_error, restoreBackup(file, m_test->url()));

    TestDatabase empty;
    restoreBackup(file, empty.url());
    auto restored = empty.connectAgain();
    QCOMPARE(databaseDigest(*restored), databaseDigest(db()));
    QCOMPARE(ReadLogo(*restored), QByteArray(2500, 'x'));
}

void tst_Backup::theAdminToolBacksUpAndVerifies()
{
    QString outText, errText;
    QTextStream out(&outText), err(&errText);
    const QString url = m_test->url().toDisplayString();
    // Without a folder the clinic's backup folder is used (settings row 20).
    QCOMPARE(runAdminCommand(u"backup"_s, {url, {}, {}}, out, err), 0);
    out.flush();
    QVERIFY2(errText.isEmpty(), qPrintable(errText));
    const QString written = outText.section(u"Backup written: "_s, 1).trimmed();
    QVERIFY(written.startsWith(m_folder->path() + u"/Backup/VRS_Backup_"_s));
    outText.clear();
    QCOMPARE(runAdminCommand(u"verify"_s, {url, {}, written}, out, err), 0);
    out.flush();
    QVERIFY(outText.contains(u"identical copy"_s));
    QCOMPARE(runAdminCommand(u"verify"_s, {url, {}, {}}, out, err), 2);

    // Backup and verify in one command with one exit status; standard output names the file.
    AdminOptions both;
    both.databaseUrl = url;
    both.argument = m_folder->path() + u"/nightly"_s;
    both.verify = true;
    QString bothOut, bothErr;
    QCOMPARE(runQuietly(u"backup"_s, both, &bothOut, &bothErr), 0);
    QVERIFY2(bothErr.isEmpty(), qPrintable(bothErr));
    QVERIFY(bothOut.startsWith(u"Backup written: "_s + both.argument + u"/VRS_Backup_"_s));
    QVERIFY(bothOut.contains(u"identical copy"_s));
}

void tst_Backup::aBackupAndARestoreAreReadableByTheirOwnerOnly()
{
    const QString file = backupDatabase(db(), m_folder->path(), QDateTime::currentDateTime());
    QCOMPARE(othersBits(file), QFileDevice::Permissions());
    if (backend() != Engine::SQLite)
        return;
    const QString target = m_folder->path() + u"/restored/Vireodb.db"_s;
    restoreBackup(file, ConnectionUrl::sqlite(target));
    QCOMPARE(othersBits(target), QFileDevice::Permissions());
    QCOMPARE(othersBits(QFileInfo(target).absolutePath()), QFileDevice::Permissions());
}

void tst_Backup::checkingABackupChangesNothingAndOrphanRowsDoNotBlockIt()
{
    if (backend() == Engine::SQLite) {
        // A row that names a missing patient, as a database of an earlier version may hold.
        db().exec(u"PRAGMA foreign_keys=OFF"_s);
        db().exec(u"INSERT INTO PHistory (Mont, MSNO, PRNo, PID) VALUES (?, ?, ?, ?)"_s,
            {u"Dec-2026"_s, 1, u"202612-00001"_s, 424242});
        db().exec(u"PRAGMA foreign_keys=ON"_s);
    }
    const QString file = backupDatabase(db(), m_folder->path(), QDateTime::currentDateTime());
    // A backup kept read-only (or on read-only media) is verified and restored as it is.
    QVERIFY(QFile::setPermissions(file, QFileDevice::ReadOwner));
    const auto bytes = [&] {
        QFile f(file);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    };
    const QByteArray before = bytes();
    QString outText, errText;
    QCOMPARE(
        runQuietly(u"verify"_s, {m_test->url().toDisplayString(), {}, file}, &outText, &errText),
        0);
    QVERIFY2(errText.isEmpty(), qPrintable(errText));
    QCOMPARE(bytes(), before);
    QVERIFY(!QFileInfo::exists(file + u"-wal"_s));
    TestDatabase empty;
    restoreBackup(file, empty.url());
    QCOMPARE(databaseDigest(*empty.connectAgain()), databaseDigest(db()));
}

void tst_Backup::aBackupToAFullDiskLeavesNothingAndSaysSo()
{
    // A small file system of its own: only root may mount one.
    if (::geteuid() != 0)
        QSKIP("mounting a small file system needs root");
    QTemporaryDir mountPoint;
    const QString small = mountPoint.path();
    QProcess mount;
    mount.start(u"mount"_s, {u"-t"_s, u"tmpfs"_s, u"-o"_s, u"size=1m"_s, u"tmpfs"_s, small});
    if (!mount.waitForFinished() || mount.exitCode() != 0)
        QSKIP("tmpfs cannot be mounted here");
    auto unmount = qScopeGuard([&] { QProcess::execute(u"umount"_s, {small}); });
    // Three megabytes that do not compress.
    QByteArray picture(3 * 1024 * 1024, Qt::Uninitialized);
    for (auto &byte : picture)
        byte = char(QRandomGenerator::global()->bounded(256));
    StoreLogo(db(), picture);

    QString outText, errText;
    const int code =
        runQuietly(u"backup"_s, {m_test->url().toDisplayString(), {}, small}, &outText, &errText);
    QCOMPARE(code, 1);
    QCOMPARE(outText, QString());
    QVERIFY2(errText.contains(u"the disk is full ("_s), qPrintable(errText));
    QVERIFY2(errText.contains(u" MB free). Nothing was written."_s), qPrintable(errText));
    // The free space named is the disk's own once the partial copy is gone.
    QVERIFY2(!errText.contains(u", 0.0 MB free"_s) && !errText.contains(u"(0.0 MB free"_s),
        qPrintable(errText));
    QCOMPARE(QDir(small).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
        QStringList());
}

void tst_Backup::aRestoreOfATruncatedBackupLeavesTheTargetAsItWas()
{
    const QString file = backupDatabase(db(), m_folder->path(), QDateTime::currentDateTime());
    const QString cut = m_folder->path() + u"/cut.bak"_s;
    QVERIFY(QFile::copy(file, cut));
    QFile cutFile(cut);
    QVERIFY(cutFile.resize(QFileInfo(file).size() / 2));

    TestDatabase empty;
    const auto before = databaseDigest(empty.db());
    QString message;
    try {
        restoreBackup(cut, empty.url());
    } catch (const std::runtime_error &error) {
        message = QString::fromLocal8Bit(error.what());
    }
    QVERIFY2(message.startsWith(u"The backup "_s + cut + u" is damaged or incomplete"_s),
        qPrintable(message));
    auto target = empty.connectAgain();
    QCOMPARE(databaseDigest(*target), before);
    // The same target takes the whole backup afterwards.
    restoreBackup(file, empty.url());
    QCOMPARE(databaseDigest(*empty.connectAgain()), databaseDigest(db()));

    // verify names the reason too.
    QString outText, errText;
    QCOMPARE(
        runQuietly(u"verify"_s, {m_test->url().toDisplayString(), {}, cut}, &outText, &errText), 1);
    QVERIFY2(errText.contains(u"is damaged or incomplete"_s), qPrintable(errText));
}

void tst_Backup::verifyFindsADamagedIndex()
{
    if (backend() != Engine::SQLite)
        QSKIP("a PostgreSQL archive holds no index pages: its indexes are rebuilt on restore");
    for (int i = 1; i <= 40; ++i)
        db().exec(u"INSERT INTO PHistory (Mont, MSNO, PRNo, RgDate) VALUES (?, ?, ?, ?)"_s,
            {u"Dec-2026"_s, i, u"202612-%1"_s.arg(i, 5, 10, QLatin1Char('0')),
                QDate(2026, 12, 13)});
    const QString file = backupDatabase(db(), m_folder->path(), QDateTime::currentDateTime());
    qint64 offset = 0;
    {
        Database copy;
        copy.open(ConnectionUrl::sqlite(file), IfMissing::Refuse);
        const qint64 page = copy.scalar(u"PRAGMA page_size"_s)->toLongLong();
        const qint64 root =
            copy.scalar(u"SELECT rootpage FROM sqlite_master WHERE type = 'index' AND "
                        "tbl_name = 'PHistory' AND sql IS NULL"_s)
                ->toLongLong();
        offset = (root - 1) * page + page - 20; // inside the last key of the index page
    }
    QFile::remove(file + u"-wal"_s);
    QFile::remove(file + u"-shm"_s);
    QFile damaged(file);
    QVERIFY(damaged.open(QIODevice::ReadWrite));
    damaged.seek(offset);
    char byte = 0;
    damaged.getChar(&byte);
    damaged.seek(offset);
    damaged.putChar(char(byte ^ 0x5a));
    damaged.close();

    QString outText, errText;
    QCOMPARE(
        runQuietly(u"verify"_s, {m_test->url().toDisplayString(), {}, file}, &outText, &errText),
        1);
    QVERIFY2(errText.contains(u"is damaged or incomplete"_s), qPrintable(errText));
    QVERIFY(!outText.contains(u"identical copy"_s));
}

void tst_Backup::theAdminToolNeverCreatesADatabaseItOnlyReads()
{
    const QString folder = m_folder->path() + u"/mistyped"_s;
    const QString url = u"sqlite://"_s + folder + u"/Vireodb.db"_s;
    for (const QString &command : {u"info"_s, u"backup"_s, u"upgrade"_s}) {
        QString outText, errText;
        QCOMPARE(runQuietly(command, {url, {}, m_folder->path()}, &outText, &errText), 1);
        QCOMPARE(errText, u"vireo-admin: There is no database at %1/Vireodb.db.\n"_s.arg(folder));
        QVERIFY(!QFileInfo::exists(folder));
    }
    QString outText, errText;
    QCOMPARE(runQuietly(u"verify"_s, {url, {}, u"/nonexistent.bak"_s}, &outText, &errText), 1);
    QVERIFY(!QFileInfo::exists(folder));
}

void tst_Backup::theAdminToolRefusesBadAddresses_data()
{
    QTest::addColumn<QString>("address");
    QTest::addColumn<int>("code");
    QTest::addColumn<QString>("message");
    QTest::newRow("empty") << QString() << 2
                           << u"vireo-admin: --database needs a database address: "
                              "sqlite:///path/file.db or postgresql://user@host/db\n"_s;
    QTest::newRow("port not a number")
        << u"postgresql://sa:topsecret@clinic-srv:54x2/vireodb"_s << 2
        << u"vireo-admin: The port in the database address is not a number from 1 to 65535: "
           "postgresql://sa@clinic-srv:54x2/vireodb\n"_s;
    QTest::newRow("socket port not a number")
        << u"postgresql://sa@/vireodb?host=/run/pg&port=five"_s << 2
        << u"vireo-admin: The port in the database address is not a number from 1 to 65535: "
           "postgresql://sa@/vireodb?host=/run/pg&port=five\n"_s;
    QTest::newRow("password with reserved characters")
        << u"postgresql://sa:top#se/cr?et@x@clinic-srv:54x2/vireodb"_s << 2
        << u"vireo-admin: The port in the database address is not a number from 1 to 65535: "
           "postgresql://sa@clinic-srv:54x2/vireodb\n"_s;
    QTest::newRow("not an address") << u"mysql://sa:topsecret@host/db"_s << 2
                                    << u"vireo-admin: Not a database address (sqlite:///path or "
                                       "postgresql://user@host/db): mysql://sa@host/db\n"_s;
}

void tst_Backup::theAdminToolRefusesBadAddresses()
{
    QFETCH(QString, address);
    QFETCH(int, code);
    QFETCH(QString, message);
    QString outText, errText;
    QCOMPARE(runQuietly(u"info"_s, {address, {}, {}}, &outText, &errText), code);
    QCOMPARE(errText, message);
    QVERIFY(!errText.contains(u"topsecret"_s) && !errText.contains(u"se/cr"_s));
}

QTEST_GUILESS_MAIN(tst_Backup)
#include "tst_Backup.moc"
