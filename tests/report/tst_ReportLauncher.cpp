// Reports run on a query of the database of this run, with the clinic's heading and logo.
#include "FakePrinters.h"
#include "MessageRecorder.h"
#include "Schema.h"
#include "TestDatabase.h"
#include "Workstation.h"
#include "db/Connection.h"
#include "report/ReportLauncher.h"

#include <QDialog>
#include <QDir>
#include <QImage>
#include <QTemporaryDir>
#include <QTest>

using namespace vireo;
using namespace vireo::report;
using namespace vireo::test;
using namespace Qt::StringLiterals;

// Builds reports from a query on a small Charges table and checks the dump, then tries to print
// one with no printer present. init() points VIREO_HOME at a temporary folder and puts a logo
// there, so the heading and picture come from known values. cleanup() drops the database and
// unsets the variable; the folder itself lasts as long as the test object.
class tst_ReportLauncher : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void aReportOnABoundQueryWithHeadingAndLogo();
    void withoutAPrinterTheReportGoesToThePreview();

private:
    std::unique_ptr<TestDatabase> m_test;
    QTemporaryDir m_home;
};

// The amounts 500 and 1250.50 belong to one visit. The row of 99 belongs to another and is there
// to be kept out by the bound MR number. The apostrophe in "Lab's tests" shows that bound values
// need no quoting.
void tst_ReportLauncher::init()
{
    m_test = std::make_unique<TestDatabase>();
    qputenv("VIREO_HOME", m_home.path().toUtf8());
    m_test->createTable(u"CREATE TABLE Charges (PRNo ${TEXT}, Details ${TEXT}, Amount ${MONEY})"_s);
    for (const auto &[details, amount] :
        {std::pair {u"Consultation"_s, u"500"_s}, std::pair {u"Lab's tests"_s, u"1250.50"_s}})
        m_test->db().exec(
            u"INSERT INTO Charges VALUES (?, ?, ?)"_s, {u"202612-00017"_s, details, amount});
    m_test->db().exec(u"INSERT INTO Charges VALUES ('202612-00018', 'Other visit', 99)"_s);
    Session().ClinicName = u"AL-SHIFA CLINIC"_s;
    Session().ClinicAddress = u"12 Mall Road"_s;
    Session().ClinicPhone = u"042-1234567"_s;
    // The logo's 30 x 20 pixels come back in the dump as "30x20px", which identifies it as this
    // file.
    QImage logo(30, 20, QImage::Format_RGB32);
    logo.fill(Qt::red);
    const LocalFiles files(m_home.path());
    QDir().mkpath(files.path(u"Mono"_s));
    QVERIFY(logo.save(files.path(localfile::Logo), "JPG"));
}

void tst_ReportLauncher::cleanup()
{
    m_test.reset();
    qunsetenv("VIREO_HOME");
}

// The first report binds the visit's number and asks for heading and logo; its total is 500 +
// 1250.50 = 1750.50. The second turns both off, so the label keeps the text from the definition
// and the picture is absent.
void tst_ReportLauncher::aReportOnABoundQueryWithHeadingAndLogo()
{
    const QString receipt = QFINDTESTDATA("../fixtures/reports/receipt80.json");
    const ReportLayout layout = buildReport(m_test->db(), receipt,
        u"SELECT PRNo, Details, Amount FROM Charges WHERE PRNo = ? ORDER BY Details"_s,
        {u"202612-00017"_s}, true, true);
    const QString dump = layout.dump();
    QVERIFY(dump.contains(u"#Lbsc \"AL-SHIFA CLINIC\""_s));
    QVERIFY(dump.contains(u"#Lbph \"042-1234567\""_s));
    QVERIFY(dump.contains(u"picture 30.0,3.0 20.0x14.0 #image1 30x20px"_s));
    QVERIFY(dump.contains(u"\"Lab's tests\""_s));
    QVERIFY(dump.contains(u"\"1750.50\""_s));
    QVERIFY(!dump.contains(u"Other visit"_s));

    const ReportLayout plain = buildReport(
        m_test->db(), receipt, u"SELECT PRNo, Details, Amount FROM Charges"_s, {}, false, false);
    QVERIFY(plain.dump().contains(u"#Lbsc \"CLINIC\""_s)); // the definition's own text
    QVERIFY(!plain.dump().contains(u"picture"_s));
}

// With an empty printer list printDirect() returns false, shows one message and opens the preview
// as a child of the given parent. That is why the dialog can be found under the parent, and it is
// closed before the parent goes out of scope.
void tst_ReportLauncher::withoutAPrinterTheReportGoesToThePreview()
{
    const FakePrinters none({});
    MessageRecorder messages;
    const ReportLayout layout =
        buildReport(m_test->db(), QFINDTESTDATA("../fixtures/reports/receipt80.json"),
            u"SELECT PRNo, Details, Amount FROM Charges"_s, {}, true, false);
    QWidget parent;
    QVERIFY(!printDirect(layout, 2, &parent));
    QCOMPARE(messages.shown.size(), 1);
    QCOMPARE(messages.shown[0].title, u"Printer"_s);
    QCOMPARE(messages.shown[0].text, NoPrinterText);
    auto *preview = parent.findChild<QDialog *>(u"ReportPreview"_s);
    QVERIFY(preview);
    QCOMPARE(preview->windowTitle(), u"OPD Receipt"_s);
    preview->close();
}

QTEST_MAIN(tst_ReportLauncher)
#include "tst_ReportLauncher.moc"
