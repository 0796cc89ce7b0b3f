// The stock position reports on the engine of this run: the company and section lists, present
// stock, the four movement lists and both quantity ledgers, with their golden dumps.
#include "Clock.h"
#include "CommandRunner.h"
#include "DataHelpers.h"
#include "Golden.h"
#include "MedicineRights.h"
#include "Rights.h"
#include "Schema.h"
#include "StockFixtures.h"
#include "StockPositions.h"
#include "TestDatabase.h"
#include "db/Connection.h"
#include "report/ReportLauncher.h"

#include <QTest>

using namespace vireo;
using namespace vireo::pharmacy;
using namespace vireo::test;
using namespace Qt::StringLiterals;

namespace {

// Fixes the year to 2026. Tests that need a day beyond the year's end build a QDate of their own.
QDate day(int month, int d)
{
    return QDate(2026, month, d);
}

// The report's rows, each as its cells joined by '|': dates in ISO form, nulls empty.
QStringList rowsOf(const report::ReportData &data)
{
    // Turns the rows into plain text, so a failed comparison shows whole lines and a test table
    // can state its expected rows as strings.
    QStringList rows;
    for (const QVariantList &row : data.rows) {
        QStringList cells;
        for (const QVariant &cell : row) {
            // Dates are tested for first, since the text of a plain toString() need not be the ISO
            // form. An invalid date also ends up as an empty cell, as in the opening row of the
            // sub-section ledger.
            if (cell.typeId() == QMetaType::QDate)
                cells << cell.toDate().toString(Qt::ISODate);
            else if (cell.isNull())
                cells << QString();
            else
                cells << cell.toString();
        }
        rows << cells.join(u'|');
    }
    return rows;
}

} // namespace

// Makes the list known to Qt's type system, which the movements column of the main store test goes
// through.
Q_DECLARE_METATYPE(QList<vireo::test::StockMove>)

class tst_StockPositions : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void listsCarryTheirKeys();
    void mainStoreLedger_data();
    void mainStoreLedger();
    void ledgerRowsDoNotDependOnTheLocale();
    void subSectionLedgerInPacksAndPieces();
    void ledgersOfMissingItemsPrintNothing_data();
    void ledgersOfMissingItemsPrintNothing();
    void twoWorkstationsOfOneUserEachGetTheirItem();
    void movementLists_data();
    void movementLists();
    void movementListsNeedTheirRights();
    void presentStockIsCostTimesWholePacks();
    void goldenReports();

private:
    // Valid only between init() and cleanup(), because it dereferences m_test without a check.
    Database &db() { return m_test->db(); }
    // Gives a new object for each call, so one report can't lean on something the object kept from
    // another.
    StockPositions positions() { return StockPositions(db()); }
    // Every item costs 100 and sells at 120, with 10 pieces to a pack unless told otherwise.
    // Section 0 is the main store. Only opening figures are set, not the current Qty and Units.
    void addItem(const QString &code, const QString &name, qint64 company, qint64 section = 0,
        qint64 opQty = 0, qint64 opBonus = 0, qint64 opUnits = 0, qint64 pack = 10)
    {
        db().exec(u"INSERT INTO Stock (Code, Name, CMP, IssID, OpQty, OpBonus, OpUnits, Pack, "
                  "Cost, Retail, TP) VALUES (?, ?, ?, ?, ?, ?, ?, ?, 100, 120, 108)"_s,
            {code, name, company, section, opQty, opBonus, opUnits, pack});
    }
    void add(const QList<StockMove> &movements)
    {
        for (const StockMove &m : movements)
            addMovement(db(), m);
    }
    std::unique_ptr<TestDatabase> m_test;
};

void tst_StockPositions::init()
{
    m_test = std::make_unique<TestDatabase>();
    schema::initDatabase(db(), {u"/tmp/"_s, {}, QDate(2026, 12, 14)});
    // A fixed time keeps whatever the reports take from the clock the same on each run, which the
    // golden dumps need.
    Clock::setFixed(QDateTime(QDate(2026, 12, 31), QTime(10, 0)));
    // Cleared before the rights are granted; in the other order the assignment would wipe them out
    // again.
    currentUser() = {};
    currentUser().id = 3;
    grantAllMedicineRights();
    Session().ClinicName = u"AL-SHIFA CLINIC"_s;
    Session().ClinicAddress = u"12 Mall Road"_s;
    Session().ClinicPhone = u"042-1234567"_s;
    // The numbers 1, 12 and 123 begin with the same digits on purpose: a filter that compared them
    // as text beginnings would mix the companies.
    db().exec(u"INSERT INTO Company (ID, Name) VALUES (12, 'Getz Pharma'), (123, 'Hilton "
              "Pharma'), (1, 'Abbott')"_s);
    db().exec(u"INSERT INTO Supplier (SID, Name) VALUES (0, 'General'), (5, 'City Traders')"_s);
    db().exec(u"INSERT INTO IssuePoints (IssID, IssName) VALUES (2, 'Ward A'), (3, 'Emergency')"_s);
}

// The user and the clock are shared by the whole process, so they are put back here and the next
// test can't inherit rights or a fixed time.
void tst_StockPositions::cleanup()
{
    m_test.reset();
    currentUser() = {};
    Clock::reset();
}

// The two company lists differ in form: one puts the name first and opens with All, the other puts
// the number first and ends with All Companies. Sections follow their names, so Emergency with
// number 3 comes before Ward A with number 2.
void tst_StockPositions::listsCarryTheirKeys()
{
    QCOMPARE(positions().presentStockCompanies(),
        (QList<ListEntry> {{u"All      -1"_s, -1}, {u"Abbott      1"_s, 1},
            {u"Getz Pharma      12"_s, 12}, {u"Hilton Pharma      123"_s, 123}}));
    QCOMPARE(positions().movementCompanies(),
        (QList<ListEntry> {{u"1      Abbott"_s, 1}, {u"12      Getz Pharma"_s, 12},
            {u"123      Hilton Pharma"_s, 123}, {u"-1      All Companies"_s, -1}}));
    // The main store heads the sections, so that a list of no sub-sections still offers it.
    QCOMPARE(positions().sections(),
        (QList<ListEntry> {
            {u"0      Main Store"_s, 0}, {u"3      Emergency"_s, 3}, {u"2      Ward A"_s, 2}}));
    db().exec(u"DELETE FROM IssuePoints"_s);
    QCOMPARE(positions().sections(), (QList<ListEntry> {{u"0      Main Store"_s, 0}}));
}

// Cells are serial, date, kind, document number, party, in, out and balance. Packs and bonus packs
// are counted together, and whatever happened before the first day is folded into the opening row.
void tst_StockPositions::mainStoreLedger_data()
{
    QTest::addColumn<QList<StockMove>>("movements");
    QTest::addColumn<QStringList>("rows");
    // Opening 10 + 2 bonus packs; before December a purchase of 5 + 1 and an issue of 4.
    const QList<StockMove> before {
        {'P', day(11, 20), 1, u"X"_s, 5, 1}, {'I', day(11, 25), 1, u"X"_s, 4}};
    // The opening is 10 + 2, plus 5 + 1 bought and less 4 issued in November, so 14. Then 14 + 3 =
    // 17 and 17 - 6 = 11.
    QTest::newRow("purchase and issue")
        << (before +
               QList<StockMove> {{'P', day(12, 5), 2, u"X"_s, 3}, {'I', day(12, 10), 2, u"X"_s, 6}})
        << QStringList {u"1|2026-12-01|Opening|0|Opening Stock|14|0|14"_s,
               u"2|2026-12-05|Purchse|2|City Traders|3|0|17"_s,
               u"3|2026-12-10|Stock Issue|2|Ward A|0|6|11"_s};
    // Within one day the document number decides the order, not the kind: issue return 1 comes
    // before purchase 2, and issue 2 before purchase return 3.
    QTest::newRow("returns too, one date in number order")
        << (before +
               QList<StockMove> {{'P', day(12, 5), 2, u"X"_s, 3}, {'J', day(12, 5), 1, u"X"_s, 1},
                   {'I', day(12, 10), 2, u"X"_s, 6}, {'R', day(12, 10), 3, u"X"_s, 2}})
        << QStringList {u"1|2026-12-01|Opening|0|Opening Stock|14|0|14"_s,
               u"2|2026-12-05|Issue Return|1|Ward A|1|0|15"_s,
               u"3|2026-12-05|Purchse|2|City Traders|3|0|18"_s,
               u"4|2026-12-10|Stock Issue|2|Ward A|0|6|12"_s,
               u"5|2026-12-10|Purch Return|3|City Traders|0|2|10"_s};
    // On 30 November 1 + 1 packs go back and 3 return from issue, so 14 becomes 15 at the opening.
    // The purchase of 31 December is inside the period; that of 1 January and the one of OTHER are
    // not.
    QTest::newRow("both ends included, opening first on the first day")
        << (before +
               QList<StockMove> {{'R', day(11, 30), 9, u"X"_s, 1, 1},
                   {'J', day(11, 30), 8, u"X"_s, 3}, {'I', day(12, 1), 7, u"X"_s, 2},
                   {'P', day(12, 31), 8, u"X"_s, 4, 1}, {'P', QDate(2027, 1, 1), 9, u"X"_s, 50},
                   {'P', day(12, 1), 1000, u"OTHER"_s, 9}})
        << QStringList {u"1|2026-12-01|Opening|0|Opening Stock|15|0|15"_s,
               u"2|2026-12-01|Stock Issue|7|Ward A|0|2|13"_s,
               u"3|2026-12-31|Purchse|8|City Traders|5|0|18"_s};
    // With nothing moved the ledger still prints its opening row, here the item's own 10 + 2.
    QTest::newRow("no movements") << QList<StockMove> {}
                                  << QStringList {
                                         u"1|2026-12-01|Opening|0|Opening Stock|12|0|12"_s};
}

void tst_StockPositions::mainStoreLedger()
{
    QFETCH(QList<StockMove>, movements);
    addItem(u"X"_s, u"Xylocaine"_s, 1, 0, 10, 2);
    addItem(u"OTHER"_s, u"Other item"_s, 1);
    add(movements);
    // The code is passed with spaces around it, as a user might type it. The label below shows it
    // trimmed.
    const PositionReport ledger = positions().mainStoreLedger(u" X "_s, day(12, 1), day(12, 31));
    QCOMPARE(ledger.report, u"rptStockPosition"_s);
    QTEST(rowsOf(ledger.data), "rows");
    QCOMPARE(ledger.labels.value(u"Label1"_s), u"Item : X / Xylocaine"_s);
    QCOMPARE(ledger.labels.value(u"Label2"_s), u"From : 01-12-2026 To : 31-12-2026"_s);
}

void tst_StockPositions::ledgerRowsDoNotDependOnTheLocale()
{
    addItem(u"X"_s, u"Xylocaine"_s, 1, 0, 10, 2);
    // Each day is 12 or less, so each date could be read with day and month swapped. The purchase
    // of 12 November would then become one of 11 December and fall inside the period.
    add({{'P', day(11, 12), 1, u"X"_s, 5, 1}, {'P', day(12, 5), 2, u"X"_s, 3},
        {'I', day(12, 10), 2, u"X"_s, 6}, {'I', day(12, 12), 3, u"X"_s, 1}});
    QStringList printed;
    // The two locales write day and month in opposite order, so a date that passed through locale
    // text would come out differently in one of them.
    for (const QLocale &locale : {QLocale(QLocale::English, QLocale::UnitedKingdom),
             QLocale(QLocale::English, QLocale::UnitedStates)}) {
        QLocale::setDefault(locale);
        const PositionReport ledger = positions().mainStoreLedger(u"X"_s, day(12, 1), day(12, 12));
        printed << rowsOf(ledger.data).join(u'\n');
    }
    // The default locale belongs to the whole process. It is reset before the comparisons, because
    // a failing QCOMPARE leaves the function at once.
    QLocale::setDefault(QLocale::c());
    QCOMPARE(printed.at(0), printed.at(1));
    // Three line breaks mean four rows: the opening, one purchase and two issues. The November
    // purchase has no row and is in the opening instead: 10 + 2 + 5 + 1 = 18.
    QCOMPARE(printed.at(0).count(u'\n'), 3);
    QVERIFY(printed.at(0).startsWith(u"1|2026-12-01|Opening|0|Opening Stock|18|0|18"_s));
}

void tst_StockPositions::subSectionLedgerInPacksAndPieces()
{
    // The opening is 5 packs and 3 pieces in section 2, with no bonus; the zero before the 3 is
    // the bonus.
    addItem(u"Y"_s, u"Ventolin"_s, 1, 2, 5, 0, 3);
    addItem(u"Z"_s, u"Zantac"_s, 1, 3);
    add({{'I', day(12, 1), 3, u"Y"_s, 5}, {'S', day(12, 2), 7, u"Y"_s, 2, 4},
        {'T', day(12, 3), 1, u"Y"_s, 0, 2}, {'J', day(12, 4), 2, u"Y"_s, 1},
        // Another section's issue and another item's sale stay out.
        {'I', day(12, 1), 4, u"Y"_s, 9, 0, 3}, {'S', day(12, 2), 8, u"Z"_s, 1}});
    // Takes no period: the ledger covers all movements of the item in that section.
    const PositionReport ledger = positions().subSectionLedger(u"Y"_s, 2);
    QCOMPARE(ledger.report, u"rptStUnitPosition"_s);
    // After the text come packs in, pieces in, packs out and pieces out. There is no running
    // balance; the closing stock stands in a label. The opening row has no date.
    QCOMPARE(rowsOf(ledger.data),
        (QStringList {u"1||Opening|0|Opening Stock|5|3|0|0"_s,
            u"2|2026-12-01|Issued|3|Stock Issued|5|0|0|0"_s, u"3|2026-12-02|Sale |7|Sale|0|0|2|4"_s,
            u"4|2026-12-03|Sale Return|1|Sale Return|0|2|0|0"_s,
            u"5|2026-12-04|Issue Return|2|Issue Return|0|0|1|0"_s}));
    QCOMPARE(ledger.labels.value(u"Label1"_s), u"Item : Y / Ventolin"_s);
    // Recounted first: 53 pieces, 24 sold, 2 returned.
    QCOMPARE(ledger.labels.value(u"Label2"_s), u"Closing Stock :  Qty =3,  Units =1"_s);
}

// The -1 is a mark of this test only: it sends the case to mainStoreLedger(), which takes no
// section.
void tst_StockPositions::ledgersOfMissingItemsPrintNothing_data()
{
    QTest::addColumn<QString>("code");
    QTest::addColumn<qint64>("section"); // -1: the main store's ledger
    QTest::addColumn<QString>("text");
    QTest::newRow("no item, main store")
        << u"NOPE"_s << qint64(-1)
        << u"There is no item with the code \"NOPE\" in the stock. Nothing was printed."_s;
    QTest::newRow("no item, sub-section")
        << u"NOPE"_s << qint64(2)
        << u"There is no item with the code \"NOPE\" in the stock. Nothing was printed."_s;
    // Y exists but belongs to section 2, so the refusal has to speak of the section and not of a
    // missing item.
    QTest::newRow("item of another section")
        << u"Y"_s << qint64(3) << u"The item Y is not kept in section 3. Nothing was printed."_s;
    QTest::newRow("blank code") << u"  "_s << qint64(-1)
                                << u"Enter the item code first. Nothing was printed."_s;
}

void tst_StockPositions::ledgersOfMissingItemsPrintNothing()
{
    QFETCH(QString, code);
    QFETCH(qint64, section);
    addItem(u"Y"_s, u"Ventolin"_s, 1, 2);
    try {
        if (section < 0)
            positions().mainStoreLedger(code, day(12, 1), day(12, 31));
        else
            positions().subSectionLedger(code, section);
        // Reached only if a ledger came back. A missing item must be refused, not answered with a
        // report without rows.
        QFAIL("a ledger of no item was printed");
    } catch (const CommandRefused &refused) {
        QCOMPARE(refused.title(), u"Stock Position"_s);
        QTEST(refused.text(), "text");
    }
}

void tst_StockPositions::twoWorkstationsOfOneUserEachGetTheirItem()
{
    addItem(u"A"_s, u"Amoxil"_s, 1, 0, 7);
    addItem(u"B"_s, u"Brufen"_s, 1, 0, 9);
    add({{'P', day(12, 2), 1, u"A"_s, 3}, {'P', day(12, 3), 2, u"B"_s, 4}});
    // A second connection to the same database stands for the second desk, so both ledgers work on
    // the same tables.
    const std::unique_ptr<Database> other = m_test->connectAgain();
    // The same user on two desks, ledgers started one after the other and read afterwards.
    const PositionReport first = positions().mainStoreLedger(u"A"_s, day(12, 1), day(12, 31));
    // Made before the first ledger is read. If the two shared a stored selection or result, the
    // first would now show Brufen.
    const PositionReport second =
        StockPositions(*other).mainStoreLedger(u"B"_s, day(12, 1), day(12, 31));
    // Amoxil opens with 7 and gains 3, which makes 10; the purchase of Brufen must not appear
    // among these rows.
    QCOMPARE(rowsOf(first.data),
        (QStringList {u"1|2026-12-01|Opening|0|Opening Stock|7|0|7"_s,
            u"2|2026-12-02|Purchse|1|City Traders|3|0|10"_s}));
    QCOMPARE(rowsOf(second.data),
        (QStringList {u"1|2026-12-01|Opening|0|Opening Stock|9|0|9"_s,
            u"2|2026-12-03|Purchse|2|City Traders|4|0|13"_s}));
    QCOMPARE(first.labels.value(u"Label1"_s), u"Item : A / Amoxil"_s);
    QCOMPARE(second.labels.value(u"Label1"_s), u"Item : B / Brufen"_s);
}

// Purchase rows hold date, number, code, name, batch, packs and amount; sale rows have the loose
// pieces before the amount. The company -1 stands for all.
void tst_StockPositions::movementLists_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<qint64>("company");
    QTest::addColumn<bool>("byItem");
    QTest::addColumn<QString>("code");
    QTest::addColumn<QStringList>("rows");
    QTest::addColumn<QString>("period");
    const QString plain = u"From : 01-Dec-2026  To : 31-Dec-2026"_s;
    // The purchase of 30 November is missing on purpose and that of 31 December is present, since
    // both ends of the period count. Entry 1 is the only one of company 123.
    const QStringList allPurchases {u"2026-12-01|1|A12|Getz Tablet|B1|4|400"_s,
        u"2026-12-01|1|B123|Hilton Syrup|B1|2|200"_s, u"2026-12-31|3|A12|Getz Tablet|B1|1|100"_s};
    QTest::newRow("company 12, not 123")
        << int(Movement::Purchases) << qint64(12) << false << QString()
        << QStringList {allPurchases[0], allPurchases[2]} << plain;
    QTest::newRow("company 123") << int(Movement::Purchases) << qint64(123) << false << QString()
                                 << QStringList {allPurchases[1]} << plain;
    QTest::newRow("all companies")
        << int(Movement::Purchases) << qint64(-1) << false << QString() << allPurchases << plain;
    // A code counts only when the box is ticked; here it is typed but must neither filter the rows
    // nor show in the label.
    QTest::newRow("code typed, box unticked")
        << int(Movement::Purchases) << qint64(-1) << false << u"B123"_s << allPurchases << plain;
    // A ticked box with a blank code filters nothing, yet the label still gets its item part, with
    // nothing after the colon.
    QTest::newRow("box ticked, code blank")
        << int(Movement::Purchases) << qint64(-1) << true << u" "_s << allPurchases
        << plain + u",    Item Code : "_s;
    QTest::newRow("one item") << int(Movement::Purchases) << qint64(-1) << true << u" B123 "_s
                              << QStringList {allPurchases[1]}
                              << plain + u",    Item Code : B123"_s;
    QTest::newRow("purchase returns")
        << int(Movement::PurchaseReturns) << qint64(-1) << false << QString()
        << QStringList {u"2026-12-15|4|A12|Getz Tablet|B1|1|100"_s} << plain;
    // The amounts fit the retail price of 120 for 10 pieces: 1 pack and 5 pieces are 15 pieces at
    // 12, so 180, and 3 pieces are 36.
    QTest::newRow("sales") << int(Movement::Sales) << qint64(12) << false << QString()
                           << QStringList {u"2026-12-02|10|A12|Getz Tablet|B1|1|5|180"_s,
                                  u"2026-12-02|11|A12|Getz Tablet|B1|0|3|36"_s}
                           << plain;
    QTest::newRow("sale returns") << int(Movement::SaleReturns) << qint64(-1) << false << QString()
                                  << QStringList {u"2026-12-20|2|B123|Hilton Syrup|B1|1|0|120"_s}
                                  << plain;
}

void tst_StockPositions::movementLists()
{
    QFETCH(int, kind);
    QFETCH(qint64, company);
    QFETCH(bool, byItem);
    QFETCH(QString, code);
    addItem(u"A12"_s, u"Getz Tablet"_s, 12);
    addItem(u"B123"_s, u"Hilton Syrup"_s, 123);
    add({{'P', day(12, 1), 1, u"A12"_s, 4, 0, 0, u"400"_s},
        {'P', day(12, 1), 1, u"B123"_s, 2, 0, 0, u"200"_s},
        {'P', day(11, 30), 2, u"A12"_s, 7, 0, 0, u"700"_s},
        {'P', day(12, 31), 3, u"A12"_s, 1, 0, 0, u"100"_s},
        {'R', day(12, 15), 4, u"A12"_s, 1, 0, 0, u"100"_s},
        {'S', day(12, 2), 10, u"A12"_s, 1, 5, 0, u"180"_s},
        {'S', day(12, 2), 11, u"A12"_s, 0, 3, 0, u"36"_s},
        {'S', day(12, 2), 12, u"B123"_s, 1, 0, 0, u"120"_s},
        {'T', day(12, 20), 2, u"B123"_s, 1, 0, 0, u"120"_s},
        {'T', QDate(2027, 1, 20), 3, u"B123"_s, 1, 0, 0, u"120"_s}});
    MovementChoice choice;
    choice.kind = Movement(kind);
    choice.company = company;
    // For all companies this leaves the name Hilton Pharma in the choice. The label must still
    // read All Companies, so the number decides and not the name.
    choice.companyName = company == 12 ? u"Getz Pharma"_s : u"Hilton Pharma"_s;
    choice.from = day(12, 1);
    choice.to = day(12, 31);
    choice.byItem = byItem;
    choice.code = code;
    const PositionReport list = positions().movementList(choice);
    QStringList rows = rowsOf(list.data);
    // Amounts as the report formats them: exact, without the engine's trailing zeros.
    for (QString &row : rows) {
        QStringList cells = row.split(u'|');
        // The amount is the last cell in both row forms, so this works for purchases and sales
        // alike.
        cells.last() = moneyOrZero(cells.last()).toShortString();
        row = cells.join(u'|');
    }
    QTEST(rows, "rows");
    QTEST(list.labels.value(u"Label6"_s), "period");
    // Four kinds of movement share two layouts: sales and sale returns print on one, purchases and
    // purchase returns on the other.
    const bool sales = choice.kind == Movement::Sales || choice.kind == Movement::SaleReturns;
    QCOMPARE(list.report, sales ? u"rptStockSale"_s : u"rptStockPurch"_s);
    // The title is compared with the class's own table, so this checks that the right kind reaches
    // the label, not the wording.
    QCOMPARE(list.labels.value(u"Label3"_s), StockPositions::movementTitle(choice.kind));
    QCOMPARE(list.labels.value(u"Label14"_s),
        company == -1 ? u"Company : All Companies"_s : u"Company : "_s + choice.companyName);
}

void tst_StockPositions::movementListsNeedTheirRights()
{
    // Each right opens one pair of lists and leaves the other shut: RC goes with sales and sale
    // returns, RRPt with purchases and purchase returns.
    const struct
    {
        Flag granted;
        Movement refused;
        Movement allowed;
    } cases[] = {{Flag::RC, Movement::Purchases, Movement::Sales},
        {Flag::RC, Movement::PurchaseReturns, Movement::SaleReturns},
        {Flag::RRPt, Movement::Sales, Movement::Purchases},
        {Flag::RRPt, Movement::SaleReturns, Movement::PurchaseReturns}};
    for (const auto &c : cases) {
        // All rights are dropped first, so the one set next is the only one in force, not an
        // addition to those granted in init().
        currentUser().rights = {};
        currentUser().rights.set(MedicineSection, c.granted, true);
        MovementChoice choice;
        choice.from = day(12, 1);
        choice.to = day(12, 31);
        choice.kind = c.allowed;
        // No movements were added, so an allowed list is empty. What counts is that it comes back
        // and does not throw.
        QVERIFY(positions().movementList(choice).data.rows.isEmpty());
        choice.kind = c.refused;
        QVERIFY_THROWS_EXCEPTION(CommandRefused, positions().movementList(choice));
    }
    currentUser().rights = {};
    currentUser().rights.set(MedicineSection, Flag::RC, true);
    QVERIFY_THROWS_EXCEPTION(
        CommandRefused, positions().mainStoreLedger(u"X"_s, day(12, 1), day(12, 31)));
    currentUser().rights = {};
    currentUser().rights.set(MedicineSection, Flag::RRPt, true);
    QVERIFY_THROWS_EXCEPTION(CommandRefused, positions().subSectionLedger(u"X"_s, 0));
    // Present stock is open to every user of the screen.
    currentUser().rights = {};
    QVERIFY(positions().presentStock(AllCompanies, {}).data.rows.isEmpty());
}

void tst_StockPositions::presentStockIsCostTimesWholePacks()
{
    addItem(u"A12"_s, u"Getz Tablet"_s, 12);
    addItem(u"B123"_s, u"Hilton Syrup"_s, 123);
    addItem(u"G0"_s, u"General item"_s, 0);
    // The 7 loose pieces and 2 bonus packs are there to be ignored: 3 packs at 12.35 make 37.05.
    // B123 keeps the fixture's cost of 100 for its one pack.
    db().exec(u"UPDATE Stock SET Qty = 3, Units = 7, Bonus = 2, Cost = 12.35 WHERE Code = 'A12'"_s);
    db().exec(u"UPDATE Stock SET Qty = 1, Units = 0 WHERE Code = 'B123'"_s);
    const PositionReport all = positions().presentStock(AllCompanies, {});
    QCOMPARE(all.report, u"rptStock"_s);
    QCOMPARE(all.labels.value(u"lblTitle"_s), u"Main Store,     Company : All"_s);
    QStringList nets;
    for (qsizetype r = 0; r < all.data.rows.size(); ++r)
        nets << all.data.value(int(r), 0).toString() + u'=' +
                moneyOrZero(all.data.value(int(r), 8)).toShortString();
    // G0 belongs to company 0, which has no row in Company, and it is still listed. With no packs
    // its value is 0.
    QCOMPARE(nets, (QStringList {u"G0=0"_s, u"A12=37.05"_s, u"B123=100"_s}));
    const PositionReport one = positions().presentStock(12, u"Getz Pharma"_s);
    QCOMPARE(one.data.rows.size(), 1);
    QCOMPARE(one.labels.value(u"lblTitle"_s), u"Main Store,     Company : Getz Pharma"_s);
}

void tst_StockPositions::goldenReports()
{
    addItem(u"A12"_s, u"Getz Tablet"_s, 12, 2, 10, 2, 3);
    addItem(u"B123"_s, u"Hilton Syrup"_s, 123);
    // One set of movements feeds all the dumps below, so changing a line here can alter several
    // golden files at once.
    add({{'P', day(11, 20), 1, u"A12"_s, 5, 1, 0, u"500"_s},
        {'P', day(12, 5), 2, u"A12"_s, 3, 0, 0, u"300"_s},
        {'P', day(12, 5), 2, u"B123"_s, 2, 0, 0, u"240.5"_s},
        {'R', day(12, 9), 3, u"A12"_s, 1, 0, 0, u"100"_s}, {'I', day(12, 10), 2, u"A12"_s, 6},
        {'J', day(12, 11), 1, u"A12"_s, 1}, {'S', day(12, 12), 4, u"A12"_s, 1, 4, 0, u"168"_s},
        {'T', day(12, 13), 1, u"A12"_s, 0, 2, 0, u"24"_s}});
    // Builds the printed layout from the report's name, rows and labels, so the dumps cover the
    // label texts as well as the data.
    const auto layout = [](const PositionReport &report) {
        report::ReportContext context;
        context.labelTexts = report.labels;
        return report::buildReport(report.report, report.data, true, false, context);
    };
    // The kind is left at its default for the first dump, which prints on the purchase layout.
    MovementChoice choice;
    choice.from = day(12, 1);
    choice.to = day(12, 31);
    compareWithGolden(layout(positions().movementList(choice)), u"rptStockPurch.txt"_s);
    // The same choice is used again with its period unchanged; only the kind and the company
    // differ from the first dump.
    choice.kind = Movement::Sales;
    choice.company = 12;
    choice.companyName = u"Getz Pharma"_s;
    compareWithGolden(layout(positions().movementList(choice)), u"rptStockSale.txt"_s);
    compareWithGolden(layout(positions().mainStoreLedger(u"A12"_s, day(12, 1), day(12, 31))),
        u"rptStockPosition.txt"_s);
    compareWithGolden(
        layout(positions().subSectionLedger(u"A12"_s, 2)), u"rptStUnitPosition.txt"_s);
    compareWithGolden(
        layout(positions().presentStock(AllCompanies, {})), u"rptStock-present.txt"_s);
}

// Unlike the guiless main, QTEST_MAIN creates the full application object when the test is built
// with Qt's GUI modules.
QTEST_MAIN(tst_StockPositions)
#include "tst_StockPositions.moc"
