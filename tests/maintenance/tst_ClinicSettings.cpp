// The clinic's information, logo and printing options, on the engine of this run.
#include "ClinicSettings.h"
#include "DataHelpers.h"
#include "Schema.h"
#include "Settings.h"
#include "TestDatabase.h"
#include "db/Connection.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

using namespace vireo;
using namespace vireo::test;
using namespace Qt::StringLiterals;

// Calls the settings functions directly, without a screen, and checks each write by loading it
// again or by reading the raw rows, the workstation's files and Session(). init() builds and fills
// a new database for each test, so rows never carry over. The two temporary folders belong to the
// test object and last for the whole run, so files written by one test are still there for the
// next.
class tst_ClinicSettings : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void savingTheClinicRewritesSettingsAndTheHeadingFile();
    void refusals_data();
    void refusals();
    void headingSwitchesActAtOnce();
    void aChosenLogoBecomesTheWorkstationsLogoFile();
    void anEmptyLogoFileChangesNothing();
    void optionsRoundTripAndNullSwitchesReadAsTicked();
    void untickingADirectPrintKeepsTheCopies();

private:
    // Puts a source picture in a folder apart from the workstation's own, and returns its full
    // path. The QFile closes on return, so the bytes are on disk before the caller opens the path.
    // Empty bytes still create a file, of length zero.
    QString writeFile(const QString &name, const QByteArray &bytes)
    {
        const QString path = m_pictures.filePath(name);
        QFile file(path);
        file.open(QIODevice::WriteOnly);
        file.write(bytes);
        return path;
    }
    std::unique_ptr<TestDatabase> m_test;
    QTemporaryDir m_home;
    QTemporaryDir m_pictures;
    // Valid only between init() and cleanup(), while m_test is set.
    Database &db() { return m_test->db(); }
};

void tst_ClinicSettings::init()
{
    m_test = std::make_unique<TestDatabase>();
    // QTemporaryDir::path() has no trailing slash, so one is added here; LocalFiles is given the
    // same folder without it. The fixed date keeps the result independent of the day of the run.
    schema::initDatabase(db(), {m_home.path() + u'/', {}, QDate(2026, 12, 13)});
}

void tst_ClinicSettings::cleanup()
{
    m_test.reset();
}

void tst_ClinicSettings::savingTheClinicRewritesSettingsAndTheHeadingFile()
{
    const LocalFiles files(m_home.path());
    const ClinicInformation info {
        u"Al-Noor Clinic"_s, u"12 Mall Road"_s, u"042-111"_s, true, false, false};
    saveClinicInformation(db(), files, info);
    const ClinicInformation loaded = loadClinicInformation(db());
    QCOMPARE(loaded.name, info.name);
    QCOMPARE(loaded.address, info.address);
    QCOMPARE(loaded.contact, info.contact);
    // One switch is on and the next is off, so a save or load that swapped these two would fail
    // here.
    QVERIFY(loaded.prescriptionHeading);
    QVERIFY(!loaded.reportHeading);
    QCOMPARE(files.readLines(localfile::Heading),
        (QStringList {u"Al-Noor Clinic"_s, u"12 Mall Road"_s, u"042-111"_s}));
    // The save must also refresh the session, not just the rows and the file.
    QCOMPARE(Session().ClinicName, u"Al-Noor Clinic"_s);
    QCOMPARE(Session().ClinicPhone, u"042-111"_s);
}

void tst_ClinicSettings::refusals_data()
{
    QTest::addColumn<QStringList>("fields");
    QTest::addColumn<QString>("text");
    // Each refused row has just one bad field. A single space, a null string and two spaces all
    // count as missing.
    QTest::newRow("no name") << QStringList {u" "_s, u"a"_s, u"1"_s}
                             << u"Enter Clinic Name Please"_s;
    QTest::newRow("no address") << QStringList {u"n"_s, QString(), u"1"_s}
                                << u"Enter Clinic Address Please"_s;
    QTest::newRow("no contact") << QStringList {u"n"_s, u"a"_s, u"  "_s}
                                << u"Enter Clinic Contacts Please"_s;
    QTest::newRow("complete") << QStringList {u"n"_s, u"a"_s, u"1"_s} << QString();
}

void tst_ClinicSettings::refusals()
{
    QFETCH(QStringList, fields);
    const auto refusal = checkClinicInformation({fields[0], fields[1], fields[2]});
    // No refusal is turned into an empty string, which is what the "complete" row expects.
    QTEST(refusal ? refusal->text : QString(), "text");
}

void tst_ClinicSettings::headingSwitchesActAtOnce()
{
    setHeadingSwitch(db(), HeadingSwitch::OtherReports, true);
    setHeadingSwitch(db(), HeadingSwitch::DoctorInfo, true);
    QCOMPARE(SettingValue(db(), 2, u"CHK"_s).get().toInt(), 1);
    QCOMPARE(SettingValue(db(), 5, u"CHK"_s).get().toInt(), 1);
    QVERIFY(Session().ReportHeadingFlag);
    // Switching off again shows that the session flag follows both directions.
    setHeadingSwitch(db(), HeadingSwitch::OtherReports, false);
    QVERIFY(!Session().ReportHeadingFlag);
}

void tst_ClinicSettings::aChosenLogoBecomesTheWorkstationsLogoFile()
{
    const LocalFiles files(m_home.path());
    // These bytes are not a real JPEG, so the comparisons below hold only if the import keeps the
    // content byte for byte.
    const QByteArray picture(25000, 'j');
    QVERIFY(importLogo(db(), files, writeFile(u"logo.jpg"_s, picture)));
    QCOMPARE(ReadLogo(db()), picture);
    const QStringList mono = QDir(files.path(u"Mono"_s)).entryList(QDir::Files);
    // The chosen name, logo.jpg, is not kept: the folder holds exactly one file, under the fixed
    // name.
    QCOMPARE(mono, QStringList {u"VireoMark.jpg"_s});
    QFile logo(files.path(localfile::Logo));
    QVERIFY(logo.open(QIODevice::ReadOnly));
    QCOMPARE(logo.readAll(), picture);
}

void tst_ClinicSettings::anEmptyLogoFileChangesNothing()
{
    const LocalFiles files(m_home.path());
    // An empty file is refused with false, while the missing file below throws DbError; callers
    // have to handle both. Only the database is checked here, since the home folder may still hold
    // a logo from another test.
    QVERIFY(!importLogo(db(), files, writeFile(u"empty.jpg"_s, {})));
    QVERIFY(ReadLogo(db()).isEmpty());
    QVERIFY_THROWS_EXCEPTION(DbError, importLogo(db(), files, m_pictures.filePath(u"none.jpg"_s)));
}

void tst_ClinicSettings::optionsRoundTripAndNullSwitchesReadAsTicked()
{
    db().exec(u"UPDATE DefOptions SET Valu2 = NULL WHERE SNO = 9"_s);
    db().exec(u"UPDATE TStack SET Valu = NULL WHERE SNO = 25"_s);
    PrintOptions options = loadPrintOptions(db());
    QVERIFY(options.returnInvoice.direct); // null reads as ticked
    QVERIFY(!options.opd.direct);
    // This value was set to null above, and reads "0" once the options have been loaded.
    QCOMPARE(SettingValue(db(), 25, u"Valu"_s).get().toString(), u"0"_s);

    // The six copy counts are all different (3, 2, 4, 5, 6, 1), so values saved to each other's
    // rows would show up. The return invoice goes from ticked to unticked, so its null must be
    // overwritten.
    options.opd = {true, 3};
    options.laboratory = {true, 2};
    options.specialDiagnostics = {false, 4};
    options.generalCharges = {true, 5};
    options.saleInvoice = {true, 6};
    options.returnInvoice = {false, 1};
    options.labReportHeading = false;
    savePrintOptions(db(), options);
    const PrintOptions reread = loadPrintOptions(db());
    QCOMPARE(reread.opd.copies, 3);
    QCOMPARE(reread.laboratory.copies, 2);
    QVERIFY(!reread.specialDiagnostics.direct);
    QCOMPARE(reread.specialDiagnostics.copies, 4);
    QCOMPARE(reread.generalCharges.copies, 5);
    QCOMPARE(reread.saleInvoice.copies, 6);
    QVERIFY(!reread.returnInvoice.direct);
    QVERIFY(!reread.labReportHeading);
    // Rows as the printing screens read them.
    QCOMPARE(OptionValue(db(), 2, u"Valu1"_s).get().toString(), u"3"_s);
    // Row 7 serves two purposes: Valu1 holds the laboratory copies, while its Rem2 text belongs to
    // the lab report heading.
    QCOMPARE(OptionValue(db(), 7, u"Valu1"_s).get().toString(), u"2"_s);
    QCOMPARE(OptionValue(db(), 5, u"Valu1"_s).get().toString(), u"6"_s);
    QCOMPARE(OptionValue(db(), 7, u"Rem2"_s).get().toString(), u"Print Lab Report Heading"_s);
    QCOMPARE(OptionValue(db(), 10, u"Rem2"_s).get().toString(), u"Print GenCharges Directly"_s);

    setCombinedReport(db(), true);
    QVERIFY(loadPrintOptions(db()).combinedReport);
}

// The switch and the count of the sale invoice lie in different rows: {false, 4} gives "0" in row
// 8, Valu2, and "4" in row 5, Valu1. The count must survive, so that ticking the box later finds
// it again.
void tst_ClinicSettings::untickingADirectPrintKeepsTheCopies()
{
    PrintOptions options = loadPrintOptions(db());
    options.saleInvoice = {false, 4};
    savePrintOptions(db(), options);
    QCOMPARE(OptionValue(db(), 8, u"Valu2"_s).get().toString(), u"0"_s);
    QCOMPARE(OptionValue(db(), 5, u"Valu1"_s).get().toString(), u"4"_s);
}

// Starts a QCoreApplication only, so no widget can be created in these tests.
QTEST_GUILESS_MAIN(tst_ClinicSettings)
#include "tst_ClinicSettings.moc"
