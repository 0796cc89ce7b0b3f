// Departments, consultants and MR numbers, on the engine of this run.
#include "DataHelpers.h"
#include "MasterData.h"
#include "Schema.h"
#include "TestDatabase.h"
#include "VisitNumbers.h"

#include <QTest>

using namespace vireo;
using namespace vireo::test;
using namespace Qt::StringLiterals;

// Checks how departments and consultants are numbered, stored and guarded against deletion, and
// how MR numbers follow the visit's month. Each test gets its own new database from init(), so
// expected numbers can be written as constants. The tests call the data functions directly,
// without screens, and addVisit() puts in visits where a rule depends on them.
class tst_MasterData : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void numbersStartAtTheSmallestFree_data();
    void numbersStartAtTheSmallestFree();
    void aTypedNumberUpdatesItsRow();
    void twoWorkstationsAddingAtOnceKeepBoth();
    void consultantsAreStoredAsTheClinicExpects();
    void deleteRefusals();
    void mrNumbers();

private:
    Database &db() { return m_test->db(); }
    // Writes the visit row directly, without Registration, so a test can choose its number and
    // date freely. The last five characters of prNo become both serials: "202612-00002" gives 2.
    // prNo and date must therefore name the same month, or the month key and the number disagree.
    void addVisit(const QString &prNo, const QDate &date, int did, int depId)
    {
        db().exec(u"INSERT INTO PHistory (Mont, MSNO, PRNo, RgDate, DID, DepID, DSNo) "
                  "VALUES (?, ?, ?, ?, ?, ?, ?)"_s,
            {visitMonthKey(date), prNo.right(5).toInt(), prNo, date, did, depId,
                prNo.right(5).toInt()});
    }
    std::unique_ptr<TestDatabase> m_test;
};

void tst_MasterData::init()
{
    m_test = std::make_unique<TestDatabase>();
    schema::initDatabase(db(), {u"/tmp/"_s, {}, QDate(2026, 12, 13)});
}

void tst_MasterData::cleanup()
{
    m_test.reset();
}

void tst_MasterData::numbersStartAtTheSmallestFree_data()
{
    // The column types must match the QFETCH and QTEST types exactly, which is why the rows wrap
    // the proposed number in qint64().
    QTest::addColumn<QList<int>>("taken");
    QTest::addColumn<qint64>("proposed");
    QTest::newRow("empty") << QList<int> {} << qint64(1);
    QTest::newRow("1, 2 and 4") << QList<int> {1, 2, 4} << qint64(3);
    QTest::newRow("1 to 3") << QList<int> {1, 2, 3} << qint64(4);
}

void tst_MasterData::numbersStartAtTheSmallestFree()
{
    QFETCH(QList<int>, taken);
    // SaveAs::Existing keeps the given number even when no such row exists yet, so the gap at 3 in
    // {1, 2, 4} is really stored.
    for (int id : taken)
        saveDepartment(db(), {id, u"Dept %1"_s.arg(id)}, SaveAs::Existing);
    QTEST(proposedDepartmentId(db()), "proposed");
}

void tst_MasterData::aTypedNumberUpdatesItsRow()
{
    saveDepartment(db(), {1, u"Medicine"_s}, SaveAs::New);
    // The return value is the number the row ended up with. The name is stored without its outer
    // blanks, and the count of 1 shows that the row was changed, not added.
    QCOMPARE(saveDepartment(db(), {1, u"  General Medicine "_s}, SaveAs::Existing), 1);
    QCOMPARE(CountRecords(db(), u"Departments"_s, {}), 1);
    QCOMPARE(LookupValue(db(), u"Departments"_s, u"DepName"_s, u"DepID = 1"_s).get().toString(),
        u"General Medicine"_s);
}

void tst_MasterData::twoWorkstationsAddingAtOnceKeepBoth()
{
    // A second connection to the same database plays the other workstation.
    auto other = m_test->connectAgain();
    // Both screens proposed 1; the second save finds it taken and takes the next free one.
    const qint64 proposed = proposedDepartmentId(db());
    QCOMPARE(proposedDepartmentId(*other), proposed);
    QCOMPARE(saveDepartment(db(), {proposed, u"Medicine"_s}, SaveAs::New), 1);
    // SaveAs::New treats the number as a proposal: 1 is taken by Medicine, so Surgery gets 2 and
    // nothing is overwritten. With SaveAs::Existing the same call would rename Medicine.
    QCOMPARE(saveDepartment(*other, {proposed, u"Surgery"_s}, SaveAs::New), 2);
    QCOMPARE(CountRecords(db(), u"Departments"_s, {}), 2);

    const qint64 doctor = proposedConsultantId(db());
    saveConsultant(
        db(), {doctor, u"dr saima"_s, 1, u"Physician"_s, {}, {}, 500, true}, SaveAs::New);
    saveConsultant(*other, {doctor, u"dr ali"_s, 2, u"Surgeon"_s, {}, {}, 800, true}, SaveAs::New);
    QCOMPARE(CountRecords(db(), u"Consultants"_s, {}), 2);
}

void tst_MasterData::consultantsAreStoredAsTheClinicExpects()
{
    saveDepartment(db(), {1, u"Medicine"_s}, SaveAs::New);
    // Passing 0 leaves the number to the save, so the row is read back by the returned id. The
    // name is trimmed and put in capitals, the tag is only trimmed, and a blank or missing degree
    // or pmdc is stored as two dots.
    const qint64 id = saveConsultant(
        db(), {0, u" dr. o'neil "_s, 1, u" Physician "_s, u" "_s, {}, 0, false}, SaveAs::New);
    const auto loaded = loadConsultant(db(), id);
    QVERIFY(loaded);
    QCOMPARE(loaded->name, u"DR. O'NEIL"_s);
    QCOMPARE(loaded->professionalTag, u"Physician"_s);
    QCOMPARE(loaded->degree, u".."_s);
    QCOMPARE(loaded->pmdc, u".."_s);
    QCOMPARE(loaded->fee, 0);
    QVERIFY(!loaded->active);
    // Registration offers active consultants only.
    QCOMPARE(CountRecords(db(), u"Consultants"_s, u"Act = 1 AND DepID = ?"_s, {1}), 0);
}

void tst_MasterData::deleteRefusals()
{
    saveDepartment(db(), {1, u"Medicine"_s}, SaveAs::New);
    saveDepartment(db(), {2, u"Surgery"_s}, SaveAs::New);
    saveDepartment(db(), {3, u"Empty"_s}, SaveAs::New);
    saveConsultant(db(), {1, u"DR A"_s, 1, u"Physician"_s, {}, {}, 500, true}, SaveAs::New);
    saveConsultant(db(), {2, u"DR B"_s, 1, u"Physician"_s, {}, {}, 500, true}, SaveAs::New);
    // The visit joins consultant 1 with department 2, although he belongs to department 1.
    // Department 2 is thus held by a visit alone and department 1 by its consultants alone, so
    // each reason for a refusal is tested separately.
    addVisit(u"202612-00001"_s, QDate(2026, 12, 1), 1, 2);

    // An empty result means that deletion is allowed. value_or() turns it into an empty text, so a
    // missing refusal fails the comparison instead of reading an empty optional.
    QCOMPARE(departmentDeleteRefusal(db(), 1).value_or(QString()), DepartmentInUseText); // doctors
    QCOMPARE(departmentDeleteRefusal(db(), 2).value_or(QString()), DepartmentInUseText); // visits
    QVERIFY(!departmentDeleteRefusal(db(), 3));
    QCOMPARE(consultantDeleteRefusal(db(), 1).value_or(QString()), ConsultantInUseText);
    QVERIFY(!consultantDeleteRefusal(db(), 2));

    deleteConsultant(db(), 2);
    deleteDepartment(db(), 3);
    // The deleted numbers become the smallest free ones again: consultant 1 remains, so 2 is
    // offered, and departments 1 and 2 remain, so 3 is.
    QCOMPARE(proposedConsultantId(db()), 2);
    QCOMPARE(proposedDepartmentId(db()), 3);
}

void tst_MasterData::mrNumbers()
{
    const QDate december(2026, 12, 5);
    QCOMPARE(visitMonthKey(december), u"Dec-2026"_s);
    QCOMPARE(previewMrNumber(db(), december), u"202612-00001"_s);
    addVisit(u"202612-00001"_s, december, 1, 1);
    addVisit(u"202612-00002"_s, december, 1, 1);
    // The preview is one above the month's serials 1 and 2.
    QCOMPARE(previewMrNumber(db(), december), u"202612-00003"_s);
    // A new month starts again at 1, whatever the serials of earlier months.
    QCOMPARE(previewMrNumber(db(), QDate(2027, 1, 1)), u"202701-00001"_s);
    // A back-dated visit takes both its year-month and its serial from its own date.
    addVisit(u"202611-00001"_s, QDate(2026, 11, 30), 1, 1);
    // The 28th lies before the stored visit of the 30th, yet it gets serial 2: the month counts,
    // not the order of the days.
    QCOMPARE(previewMrNumber(db(), QDate(2026, 11, 28)), u"202611-00002"_s);
    // 99999 is the largest serial that fits the five digits.
    QCOMPARE(mrNumber(december, 99999), u"202612-99999"_s);
}

QTEST_GUILESS_MAIN(tst_MasterData)
#include "tst_MasterData.moc"
