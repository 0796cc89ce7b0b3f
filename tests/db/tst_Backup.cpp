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
#include <QTemporaryDir>
#include <QTest>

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

private:
    Database &db() { return m_test->db(); }
    std::unique_ptr<TestDatabase> m_test;
    std::unique_ptr<QTemporaryDir> m_folder;
};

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
    const QString file = backupDatabase(db(), m_folder->path(), QDateTime::currentDateTime());
    QVERIFY(QFileInfo(file).fileName().startsWith(u"VRS_Backup_"_s));
    QVERIFY(verifyBackup(file, db()).isEmpty());
    // A second backup in the same minute is refused rather than overwriting the first.
    QVERIFY_THROWS_EXCEPTION(
        std::runtime_error, backupDatabase(db(), m_folder->path(), QDateTime::currentDateTime()));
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
}

QTEST_GUILESS_MAIN(tst_Backup)
#include "tst_Backup.moc"
