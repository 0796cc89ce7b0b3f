// The department and consultant lists as printed, compared with their golden dumps, on
// the engine of this run.
#include "Golden.h"
#include "MasterData.h"
#include "Schema.h"
#include "TestDatabase.h"
#include "db/Connection.h"
#include "report/ReportLauncher.h"

#include <QFile>
#include <QTest>

using namespace vireo;
using namespace vireo::report;
using namespace vireo::test;
using namespace Qt::StringLiterals;

// Builds the two master lists with buildReport() from the SQL given here and compares the layouts
// with stored text dumps. init() fills a new database with the same few rows for each test, so a
// change to these rows or to the clinic's texts can call for new golden files.
class tst_MasterReports : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void departmentList();
    void consultantListPrintsActiveConsultantsOnly();

private:
    Database &db() { return m_test->db(); }
    std::unique_ptr<TestDatabase> m_test;
};

void tst_MasterReports::init()
{
    m_test = std::make_unique<TestDatabase>();
    schema::initDatabase(db(), {u"/tmp/"_s, {}, QDate(2026, 12, 13)});
    // Session() is shared by the whole program and not part of the test database, so its clinic
    // texts are set to constants before a report is built.
    Session().ClinicName = u"AL-SHIFA CLINIC"_s;
    Session().ClinicAddress = u"12 Mall Road"_s;
    Session().ClinicPhone = u"042-1234567"_s;
    saveDepartment(db(), {1, u"Medicine"_s}, SaveAs::New);
    saveDepartment(db(), {2, u"Surgery"_s}, SaveAs::New);
    saveDepartment(db(), {3, u"Children's Ward"_s}, SaveAs::New);
    saveConsultant(db(),
        {1, u"DR SAIMA"_s, 1, u"Physician"_s, u"MBBS, FCPS"_s, u"12345-P"_s, 500, true},
        SaveAs::New);
    saveConsultant(db(), {2, u"DR ALI"_s, 2, u"Surgeon"_s, u"MBBS"_s, {}, 800, true}, SaveAs::New);
    // The only inactive consultant, there to be left out of the printed list.
    saveConsultant(db(), {3, u"DR RETIRED"_s, 1, u"Physician"_s, {}, {}, 300, false}, SaveAs::New);
}

void tst_MasterReports::cleanup()
{
    m_test.reset();
}

void tst_MasterReports::departmentList()
{
    compareWithGolden(
        buildReport(db(), u"rptDepartments"_s,
            u"SELECT DepID, DepName FROM Departments ORDER BY DepID"_s, {}, true, false),
        u"rptDepartments.txt"_s);
}

void tst_MasterReports::consultantListPrintsActiveConsultantsOnly()
{
    // Sorting by department alone gives a fixed order only because one active consultant remains
    // in each: DR SAIMA in 1, DR ALI in 2. A second active one in a department would need a
    // further sort key to keep the dump stable.
    const ReportLayout layout = buildReport(db(), u"rptConsultants"_s,
        u"SELECT Consultants.DID, Consultants.DName, Departments.DepName, Consultants.profTag, "
        "Consultants.Degree, Consultants.Fee FROM Consultants INNER JOIN Departments ON "
        "Consultants.DepID = Departments.DepID WHERE Consultants.Act = 1 ORDER BY Departments.DepID"_s,
        {}, true, false);
    // Checked apart from the golden file, so the rule still holds when that file is recorded
    // again.
    QVERIFY(!layout.dump().contains(u"RETIRED"_s));
    compareWithGolden(layout, u"rptConsultants.txt"_s);
}

QTEST_MAIN(tst_MasterReports)
#include "tst_MasterReports.moc"
