// The laboratory's test catalogue, on the engine of this run.
#include "Clock.h"
#include "DataHelpers.h"
#include "Golden.h"
#include "ListFillers.h"
#include "Schema.h"
#include "TestCatalogue.h"
#include "TestDatabase.h"
#include "Upgrade.h"
#include "db/Connection.h"
#include "report/ReportLauncher.h"

#include <QTableWidget>
#include <QTest>

using namespace vireo;
using namespace vireo::test;
using namespace Qt::StringLiterals;

// Runs the catalogue through its life: tests are saved, numbered, reordered, searched, priced,
// refused deletion or deleted, and cleaned up at login. Each test function, and each row of a
// data-driven one, gets a fresh database and catalogue from init(), with report heading 1 in
// place. Changes go through TestCatalogue, while the results are mostly read back with plain SQL
// through column() or by running the catalogue's own list queries through codesOf(). A test is a
// TMain record with headings in THeading and parameters in TDes, tied together by CODE.
class tst_TestCatalogue : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void kindLetters_data();
    void kindLetters();
    void testsAreNumberedAtSaveAndKeepTheirNumber();
    void singleLineTestKeepsOneHeadingAndOneParameter();
    void singleLineSaveRefusesASinglePageCode();
    void headingsAndParametersMoveInPrintOrder();
    void theTestDetailsGridHasTheSameHeadingsOnBothEngines();
    void testsSwapTheirPrintOrder();
    void orderedTestsCannotBeDeleted_data();
    void orderedTestsCannotBeDeleted();
    void deleteTakesHeadingsAndParametersAlong();
    void reportHeadings();
    void priceListFiltersByKind();
    void searchesTakeTheTextLiterally();
    void aTestBeingDefinedOutlivesTheLoginCleanUpOfItsDay();

private:
    Database &db() { return m_test->db(); }
    // Builds a test under report heading 1, which init() creates, named after its code: "HB"
    // becomes "Test HB". Several checks rely on that name. The price must be text that
    // Decimal::parse accepts, as the parsed value is used at once.
    CatalogueTest test(const QString &code, TestKind kind, const char *price = "100")
    {
        return {code, u"Test "_s + code, *Decimal::parse(QString::fromLatin1(price)), kind, 1, 0};
    }
    // Gives the first column of the query as text, in the order the query returns it, so a check
    // on several rows needs an ORDER BY.
    QStringList column(const QString &sql, const QVariantList &values = {})
    {
        QStringList out;
        QSqlQuery q = db().exec(sql, values);
        while (q.next())
            out << q.value(0).toString();
        return out;
    }
    // Runs a query the catalogue built, with its bound values, and picks CODE by name, so the
    // position of that column in the different lists does not matter.
    QStringList codesOf(const std::pair<QString, QVariantList> &query)
    {
        QStringList out;
        QSqlQuery q = db().exec(query.first, query.second);
        while (q.next())
            out << q.value(u"CODE"_s).toString();
        return out;
    }
    std::unique_ptr<TestDatabase> m_test;
    std::unique_ptr<TestCatalogue> m_catalogue;
};

void tst_TestCatalogue::init()
{
    m_test = std::make_unique<TestDatabase>();
    schema::initDatabase(db(), {u"/tmp/"_s, {}, QDate(2026, 12, 13)});
    m_catalogue = std::make_unique<TestCatalogue>(db());
    // test() files its tests under this heading.
    m_catalogue->saveReportHeading(1, u"Haematology"_s);
}

void tst_TestCatalogue::cleanup()
{
    // The catalogue was built on the database's connection, so it is released first.
    m_catalogue.reset();
    m_test.reset();
}

// Covers both cases of letter, surrounding blanks, a letter past D and empty text.
void tst_TestCatalogue::kindLetters_data()
{
    QTest::addColumn<QString>("letter");
    QTest::addColumn<int>("kind"); // -1: not a kind
    QTest::newRow("A") << u"A"_s << int(TestKind::A);
    QTest::newRow("lower d") << u"d"_s << int(TestKind::D);
    QTest::newRow("padded") << u" b "_s << int(TestKind::B);
    QTest::newRow("E") << u"E"_s << -1;
    QTest::newRow("empty") << QString() << -1;
}

void tst_TestCatalogue::kindLetters()
{
    QFETCH(QString, letter);
    QFETCH(int, kind);
    const auto parsed = kindFromLetter(letter);
    // Letters that are no kind must give an empty value, and the others must survive the way back:
    // " b " parses to B, and kindLetter() gives "B", the trimmed capital.
    QCOMPARE(parsed.has_value(), kind >= 0);
    if (parsed) {
        QCOMPARE(int(*parsed), kind);
        QCOMPARE(kindLetter(*parsed), letter.trimmed().toUpper());
    }
}

void tst_TestCatalogue::testsAreNumberedAtSaveAndKeepTheirNumber()
{
    // A second connection to the same database stands for another workstation.
    auto other = m_test->connectAgain();
    TestCatalogue second(*other);
    QCOMPARE(m_catalogue->nextSerial(), 1);
    QCOMPARE(second.nextSerial(), 1);
    // Both screens proposed 1; the second save takes the next number.
    QCOMPARE(m_catalogue->saveSinglePageTest(test(u"CBC"_s, TestKind::A)), 1);
    QCOMPARE(second.saveSinglePageTest(test(u"LFT"_s, TestKind::B)), 2);

    // Saving an existing code is an update: test() passes no number of its own, yet CBC keeps
    // serial 1 while its name, price and kind change. The name is stored without its outer blanks.
    CatalogueTest changed = test(u"CBC"_s, TestKind::B, "250.50");
    changed.name = u"  Blood Count  "_s;
    QCOMPARE(m_catalogue->saveSinglePageTest(changed), 1);
    const auto loaded = m_catalogue->load(u"CBC"_s);
    QVERIFY(loaded);
    QCOMPARE(loaded->name, u"Blood Count"_s);
    QCOMPARE(loaded->price, *Decimal::parse(u"250.50"_s));
    QCOMPARE(loaded->kind, TestKind::B);
    QCOMPARE(loaded->serial, 1);
    QVERIFY(!m_catalogue->load(u"NONE"_s));
}

// A one-line test has no headings or parameters of its own to enter, so the save makes one of each
// and names both after the test. An empty range is stored as ".".
void tst_TestCatalogue::singleLineTestKeepsOneHeadingAndOneParameter()
{
    m_catalogue->saveSingleLineTest(test(u"HB"_s, TestKind::C), {u"g/dl"_s, u"12"_s, {}});
    QCOMPARE(
        column(u"SELECT HEADING FROM THeading WHERE CODE = 'HB'"_s), QStringList {u"Test HB"_s});
    QCOMPARE(column(u"SELECT UNIT || '|' || RESULT || '|' || Range FROM TDes WHERE CODE = 'HB'"_s),
        QStringList {u"g/dl|12|."_s});

    // Saved again: the same heading and parameter change, none is added.
    CatalogueTest renamed = test(u"HB"_s, TestKind::D);
    renamed.name = u"Haemoglobin"_s;
    m_catalogue->saveSingleLineTest(renamed, {u"g/L"_s, {}, u"120-160"_s});
    QCOMPARE(column(u"SELECT HEADING FROM THeading WHERE CODE = 'HB'"_s),
        QStringList {u"Haemoglobin"_s});
    QCOMPARE(column(u"SELECT DES || '|' || UNIT || '|' || Range FROM TDes WHERE CODE = 'HB'"_s),
        QStringList {u"Haemoglobin|g/L|120-160"_s});
    QCOMPARE(m_catalogue->load(u"HB"_s)->kind, TestKind::D);
}

// Saving a page test as a one-line test would put its single heading and parameter among those
// entered by hand. The save has to throw before it writes: CBC stays kind A and TDes stays empty.
void tst_TestCatalogue::singleLineSaveRefusesASinglePageCode()
{
    m_catalogue->saveSinglePageTest(test(u"CBC"_s, TestKind::A));
    m_catalogue->addHeading(u"CBC"_s, u"Red cells"_s);
    try {
        m_catalogue->saveSingleLineTest(test(u"CBC"_s, TestKind::C), {});
        QFAIL("a single-page code was overwritten");
    } catch (const DbError &error) {
        QCOMPARE(error.message(), SinglePageCodeText);
    }
    QCOMPARE(m_catalogue->load(u"CBC"_s)->kind, TestKind::A);
    QCOMPARE(CountRecords(db(), u"TDes"_s, {}), 0);
}

void tst_TestCatalogue::theTestDetailsGridHasTheSameHeadingsOnBothEngines()
{
    const QString code = u"LFT"_s;
    m_catalogue->saveSinglePageTest(test(code, TestKind::A));
    QCOMPARE(m_catalogue->addHeading(code, u"Enzymes"_s), 1);
    m_catalogue->addParameter(code, 1, u"ALT"_s, u"U/L"_s, {}, u"0-40"_s);
    // A widget, which is why this program needs QTEST_MAIN and a full application object.
    QTableWidget grid;
    const auto [query, values] = TestCatalogue::testGroupQuery(code);
    FillGrid(db(), query, values, &grid);
    QStringList headings;
    // Starts at 1 because column 0 is not one of the query's headings. Des is therefore column 3,
    // where ALT is looked for below.
    for (int c = 1; c < grid.columnCount(); ++c)
        headings << grid.horizontalHeaderItem(c)->text();
    QCOMPARE(headings,
        (QStringList {
            u"Code"_s, u"Heading"_s, u"Des"_s, u"Unit"_s, u"Range"_s, u"HPNo"_s, u"DPNO"_s}));
    QCOMPARE(grid.rowCount(), 1);
    QCOMPARE(grid.item(0, 3)->text(), u"ALT"_s);
}

// Moves name a heading or parameter by its own number, which stays the same, while HPNo and DPNO
// hold the print position. A step past either end changes nothing.
void tst_TestCatalogue::headingsAndParametersMoveInPrintOrder()
{
    const QString code = u"LFT"_s;
    m_catalogue->saveSinglePageTest(test(code, TestKind::A));
    QCOMPARE(m_catalogue->addHeading(code, u"Bilirubin"_s), 1);
    QCOMPARE(m_catalogue->addHeading(code, u"Enzymes"_s), 2);
    QCOMPARE(m_catalogue->addHeading(code, u"Proteins"_s), 3);
    for (const QString &name : {u"ALT"_s, u"AST"_s, u"ALP"_s})
        m_catalogue->addParameter(code, 2, name, u"U/L"_s, {}, u"0-40"_s);

    // Starting from Bilirubin, Enzymes, Proteins, heading 3 goes up to give Bilirubin, Proteins,
    // Enzymes. Heading 1 cannot go higher, and the next move brings Proteins to the top. Among the
    // parameters ALT steps down past AST, and ALP is already last.
    m_catalogue->moveHeading(code, 3, -1);
    m_catalogue->moveHeading(code, 1, -1); // already first
    m_catalogue->moveHeading(code, 3, -1);
    m_catalogue->moveParameter(code, 2, 1, +1);
    m_catalogue->moveParameter(code, 2, 3, +1); // already last
    QCOMPARE(column(u"SELECT HEADING FROM THeading WHERE CODE = ? ORDER BY HPNo"_s, {code}),
        (QStringList {u"Proteins"_s, u"Bilirubin"_s, u"Enzymes"_s}));
    QCOMPARE(column(u"SELECT DES FROM TDes WHERE CODE = ? AND HSNO = 2 ORDER BY DPNO"_s, {code}),
        (QStringList {u"AST"_s, u"ALT"_s, u"ALP"_s}));
    // The moves must leave the positions as 1, 2, 3, without a gap or a duplicate.
    QCOMPARE(column(u"SELECT HPNo FROM THeading WHERE CODE = ? ORDER BY HPNo"_s, {code}),
        (QStringList {u"1"_s, u"2"_s, u"3"_s}));
    // A parameter added later goes last under its own heading.
    QCOMPARE(m_catalogue->addParameter(code, 1, u"Total"_s, u"mg/dl"_s, {}, {}), 1);
    QCOMPARE(m_catalogue->addParameter(code, 2, u"GGT"_s, u"U/L"_s, {}, {}), 4);
    // With a gap in the order, a new heading still goes after every other one.
    db().exec(u"DELETE FROM THeading WHERE CODE = ? AND HSNO = 1"_s, {code});
    // Bilirubin stood at position 2, so Proteins is left at 1 and Enzymes at 3. A number taken
    // from the count of headings would be 3, which is in use; going on from the highest gives 4.
    QCOMPARE(m_catalogue->addHeading(code, u"Urea"_s), 4);
    QCOMPARE(column(u"SELECT HEADING FROM THeading WHERE CODE = ? ORDER BY HPNo"_s, {code}),
        (QStringList {u"Proteins"_s, u"Enzymes"_s, u"Urea"_s}));
}

void tst_TestCatalogue::testsSwapTheirPrintOrder()
{
    for (const QString &code : {u"A1"_s, u"A2"_s, u"A3"_s})
        m_catalogue->saveSinglePageTest(test(code, TestKind::B));
    // Numbers are unique, so a swap passes through a free value.
    m_catalogue->moveTest(u"A3"_s, -1);
    // The order runs A1 A3 A2 after the first move and A3 A1 A2 after this one. The two moves that
    // follow push against the ends and change nothing.
    m_catalogue->moveTest(u"A3"_s, -1);
    m_catalogue->moveTest(u"A3"_s, -1);
    m_catalogue->moveTest(u"A2"_s, +1);
    QCOMPARE(column(u"SELECT CODE FROM TMain ORDER BY SNO"_s),
        (QStringList {u"A3"_s, u"A1"_s, u"A2"_s}));
    QCOMPARE(
        column(u"SELECT SNO FROM TMain ORDER BY SNO"_s), (QStringList {u"1"_s, u"2"_s, u"3"_s}));
}

// Each row holds the SQL that leaves a trace of a test and whether CBC may then no longer be
// deleted. An order, a result or a posting under ACTNo 120 blocks it; a posting with the same code
// under ACTNo 113 does not, nor does an order for ESR.
void tst_TestCatalogue::orderedTestsCannotBeDeleted_data()
{
    QTest::addColumn<QStringList>("records");
    QTest::addColumn<bool>("refused");
    const QString order = u"INSERT INTO Lab (InvNo, PRNo) VALUES (7, '1')"_s;
    QTest::newRow("never used") << QStringList() << false;
    QTest::newRow("on an order")
        << QStringList {order,
               u"INSERT INTO LabTest (RnSNO, InvNo, Code, HSNO, DSNO) VALUES (1, 7, 'CBC', 1, 1)"_s}
        << true;
    QTest::newRow("with results")
        << QStringList {order,
               u"INSERT INTO LabTest (RnSNO, InvNo, Code, HSNO, DSNO, Result, Prints) "
               "VALUES (1, 7, 'CBC', 1, 1, '13.5', 1)"_s}
        << true;
    QTest::newRow("with postings")
        << QStringList {u"INSERT INTO PAccount (ACTNo, Code, PRNo, Amount) "
                        "VALUES (120, 'CBC', '1', 100)"_s}
        << true;
    QTest::newRow("same code, other ledger head")
        << QStringList {u"INSERT INTO PAccount (ACTNo, Code, PRNo, Amount) "
                        "VALUES (113, 'CBC', '1', 100)"_s}
        << false;
    QTest::newRow("another test ordered")
        << QStringList {order,
               u"INSERT INTO LabTest (RnSNO, InvNo, Code, HSNO, DSNO) VALUES (1, 7, 'ESR', 1, 1)"_s}
        << false;
}

void tst_TestCatalogue::orderedTestsCannotBeDeleted()
{
    QFETCH(QStringList, records);
    QFETCH(bool, refused);
    m_catalogue->saveSinglePageTest(test(u"CBC"_s, TestKind::A));
    m_catalogue->saveSingleLineTest(test(u"ESR"_s, TestKind::C), {});
    for (const QString &sql : records)
        db().exec(sql);
    // An empty answer means the deletion may go ahead; otherwise it is the text that explains the
    // refusal.
    QCOMPARE(m_catalogue->deleteRefusal(u"CBC"_s),
        refused ? std::optional<QString>(TestInUseText) : std::nullopt);
}

void tst_TestCatalogue::deleteTakesHeadingsAndParametersAlong()
{
    m_catalogue->saveSinglePageTest(test(u"LFT"_s, TestKind::A));
    m_catalogue->addHeading(u"LFT"_s, u"Enzymes"_s);
    m_catalogue->addParameter(u"LFT"_s, 1, u"ALT"_s, {}, {}, {});
    // A bystander: its heading and parameter must still be there after LFT is deleted, which shows
    // that the deletion goes by code.
    m_catalogue->saveSingleLineTest(test(u"HB"_s, TestKind::C), {});
    m_catalogue->deleteTest(u"LFT"_s);
    QVERIFY(!m_catalogue->load(u"LFT"_s));
    QCOMPARE(column(u"SELECT CODE FROM THeading"_s), QStringList {u"HB"_s});
    QCOMPARE(column(u"SELECT CODE FROM TDes"_s), QStringList {u"HB"_s});
}

// The proposal is the lowest free number, not the one after the highest: with 1 and 3 taken it is
// still 2. Saving a number that exists renames that heading.
void tst_TestCatalogue::reportHeadings()
{
    QCOMPARE(m_catalogue->proposeReportHeading(), 2);
    m_catalogue->saveReportHeading(3, u"Serology"_s);
    QCOMPARE(m_catalogue->proposeReportHeading(), 2);
    m_catalogue->saveReportHeading(3, u"Immunology"_s);
    QCOMPARE(column(u"SELECT HeadName FROM TestRepHeading WHERE HID = 3"_s),
        QStringList {u"Immunology"_s});

    m_catalogue->saveSinglePageTest(test(u"CBC"_s, TestKind::A));
    // CBC sits under heading 1 and so blocks its deletion, until it is assigned to heading 3.
    QCOMPARE(m_catalogue->reportHeadingDeleteRefusal(1), std::optional<QString>(HeadingInUseText));
    m_catalogue->assignReportHeading(u"CBC"_s, 3);
    QCOMPARE(m_catalogue->reportHeadingDeleteRefusal(1), std::nullopt);
    m_catalogue->deleteReportHeading(1);
    QCOMPARE(m_catalogue->proposeReportHeading(), 1);

    // With 1 to 100 all taken there is nothing left to propose, and the answer is empty.
    for (int id = 1; id <= 100; ++id)
        m_catalogue->saveReportHeading(id, u"Heading %1"_s.arg(id));
    QCOMPARE(m_catalogue->proposeReportHeading(), std::nullopt);
}

// Headings sort by their text, not their number: Chemistry is heading 2, yet its BSR comes before
// the Haematology tests of heading 1.
void tst_TestCatalogue::priceListFiltersByKind()
{
    m_catalogue->saveSinglePageTest(test(u"CBC"_s, TestKind::A, "650"));
    m_catalogue->saveSinglePageTest(test(u"LFT"_s, TestKind::B, "1200"));
    m_catalogue->saveSingleLineTest(test(u"HB"_s, TestKind::C, "250"), {});
    m_catalogue->saveReportHeading(2, u"Chemistry"_s);
    CatalogueTest sugar = test(u"BSR"_s, TestKind::D, "150");
    sugar.reportHeading = 2;
    m_catalogue->saveSingleLineTest(sugar, {});
    // By report heading, then by name.
    QCOMPARE(codesOf(TestCatalogue::priceListQuery()),
        (QStringList {u"BSR"_s, u"CBC"_s, u"HB"_s, u"LFT"_s}));
    QCOMPARE(codesOf(TestCatalogue::priceListQuery({TestKind::C, TestKind::D})),
        (QStringList {u"BSR"_s, u"HB"_s}));
    QCOMPARE(codesOf(TestCatalogue::priceListQuery({TestKind::B})), QStringList {u"LFT"_s});
    // An empty list of kinds selects nothing, unlike leaving the argument out, which selects all
    // kinds. The type is spelled out so that this call passes a list and not the default.
    QCOMPARE(codesOf(TestCatalogue::priceListQuery(QList<TestKind> {})), QStringList {});

    // The report is compared with a stored text, so the clinic details are set to known values
    // before it is built. The tests, prices and headings saved above are part of that comparison
    // too.
    Session().ClinicName = u"City Clinic"_s;
    Session().ClinicAddress = u"12 Mall Road"_s;
    Session().ClinicPhone = u"042-1234567"_s;
    const auto [sql, values] = TestCatalogue::priceListQuery();
    compareWithGolden(report::buildReport(db(), u"rptTestPrice"_s, sql, values, true, false, {}),
        u"rptTestPrice.txt"_s);
}

// The characters % and _ are wildcards in SQL LIKE but plain text to someone searching. The codes
// and names here are chosen so that an unescaped search would find too much.
void tst_TestCatalogue::searchesTakeTheTextLiterally()
{
    m_catalogue->saveSinglePageTest(test(u"CBC"_s, TestKind::A));
    CatalogueTest percent = test(u"HB_1"_s, TestKind::C);
    percent.name = u"HbA1c %"_s;
    m_catalogue->saveSingleLineTest(percent, {});
    m_catalogue->saveSingleLineTest(test(u"HB"_s, TestKind::C), {});
    m_catalogue->saveReportHeading(2, u"Chemistry"_s);
    m_catalogue->assignReportHeading(u"HB_1"_s, 2);
    using By = TestCatalogue::SearchBy;
    QCOMPARE(codesOf(m_catalogue->testListQuery(By::Code, {}, {})),
        (QStringList {u"HB_1"_s, u"CBC"_s, u"HB"_s}));
    // As a pattern, "b_" would also match the BC in CBC; taken literally it is found only in HB_1.
    // Upper and lower case do not matter.
    QCOMPARE(codesOf(m_catalogue->testListQuery(By::Code, u"b_"_s, {})), QStringList {u"HB_1"_s});
    QCOMPARE(codesOf(m_catalogue->testListQuery(By::Name, u"%"_s, {})), QStringList {u"HB_1"_s});
    QCOMPARE(codesOf(m_catalogue->testListQuery(By::Name, u"test"_s, TestKind::A)),
        QStringList {u"CBC"_s});
    QCOMPARE(
        codesOf(m_catalogue->headingTestsQuery(1, true, {})), (QStringList {u"CBC"_s, u"HB"_s}));
    // With false the list turns round and gives the tests that are not under heading 1.
    QCOMPARE(codesOf(m_catalogue->headingTestsQuery(1, false, {})), QStringList {u"HB_1"_s});
    QCOMPARE(codesOf(m_catalogue->headingTestsQuery(1, true, u"Test H"_s)), QStringList {u"HB"_s});
    // HB_1 is under heading 2 and has the underscore in its code, but its name, "HbA1c %", has
    // none. This search looks at names, so it finds nothing.
    QCOMPARE(codesOf(m_catalogue->headingTestsQuery(2, true, u"_"_s)), QStringList {});
}

void tst_TestCatalogue::aTestBeingDefinedOutlivesTheLoginCleanUpOfItsDay()
{
    // Another workstation logs in while the laboratory has saved a page test's header and
    // not yet its parameters.
    Clock::setFixed(QDateTime(QDate(2026, 12, 14), QTime(9, 30)));
    m_catalogue->saveSinglePageTest(test(u"NEWA"_s, TestKind::A));
    m_catalogue->saveSinglePageTest(test(u"NEWB"_s, TestKind::B));
    // Inserted past the catalogue, so it has no more than the columns listed here. The clean-up of
    // the same day must remove it while it spares the two tests just saved.
    db().exec(u"INSERT INTO TMain (CODE, SNO, NAME, Price, POP, HID) "
              "VALUES ('OLDA', 9, 'Left empty long ago', 0, 'A', 1)"_s);
    schema::UpgradeDatabase(db(), {false, {}});
    QCOMPARE(
        column(u"SELECT CODE FROM TMain ORDER BY CODE"_s), (QStringList {u"NEWA"_s, u"NEWB"_s}));

    // Still without parameters on a later day: cleaned up as before.
    Clock::setFixed(QDateTime(QDate(2026, 12, 15), QTime(8, 0)));
    schema::UpgradeDatabase(db(), {false, {}});
    // Put back before the last check, because a failed QVERIFY leaves the function at once.
    Clock::reset();
    QVERIFY(column(u"SELECT CODE FROM TMain"_s).isEmpty());
}

QTEST_MAIN(tst_TestCatalogue)
#include "tst_TestCatalogue.moc"
