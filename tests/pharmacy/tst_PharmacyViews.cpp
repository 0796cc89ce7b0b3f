// The document views and the sale and purchase reports, on the engine of this run.
#include "Clock.h"
#include "CommandRunner.h"
#include "DataHelpers.h"
#include "DocumentView.h"
#include "Golden.h"
#include "MedicineRights.h"
#include "PharmacyReports.h"
#include "Schema.h"
#include "StockCard.h"
#include "TestDatabase.h"
#include "Upgrade.h"
#include "report/ReportLauncher.h"
#include "report/ReportPainter.h"

#include <QProcess>
#include <QSqlRecord>
#include <QTemporaryDir>
#include <QTest>

using namespace vireo;
using namespace vireo::pharmacy;
using namespace vireo::test;
using namespace Qt::StringLiterals;

namespace {

// One document line as the tests write it, filled by position: code, packs, loose pieces, price,
// net. The last two members have defaults, so a sale of pack size 10 without profit needs five
// values.
struct Line
{
    QString code;
    qint64 qty;
    // Loose pieces sold besides the whole packs. Only sale() stores them; buying() ignores this
    // value.
    qint64 units;
    QString price; // STP for sales, TP for purchases
    // Has to be the text of a number, since sale() parses it and uses the result without checking.
    QString net;
    // buying() turns this text into a whole number for Bon, so a fraction such as "2.5" would be
    // stored as 0 there.
    QString profit = u"0"_s; // sales; the bonus packs for purchases
    qint64 pack = 10;
};

// Runs the command and gives "title: text" of its refusal, or an empty string when it went
// through. Only CommandRefused is caught, so a database error still fails the test instead of
// passing for a refusal.
QString refusalOf(const std::function<void()> &command)
{
    try {
        command();
    } catch (const CommandRefused &refused) {
        return refused.title() + u": "_s + refused.text();
    }
    return {};
}

// Each listed row becomes one string with bars between the cells, so that a whole listing compares
// with a short list of literals.
QStringList rowsOf(const ReportListing &listing)
{
    QStringList rows;
    for (const QStringList &row : listing.rows)
        rows << row.join(u'|');
    return rows;
}

// The rows of a query, amounts written the same on both engines ("65", "-75.2").
QStringList amountsOf(Database &db, const QString &sql)
{
    QStringList rows;
    QSqlQuery query = db.exec(sql);
    while (query.next()) {
        QStringList cells;
        for (int c = 0; c < query.record().count(); ++c) {
            // Every cell is tried as a number first. A cell that is none, such as the type 'R',
            // keeps its own text, which gives rows like "R|-75.2|-5|-70".
            const auto amount = Decimal::fromVariant(query.value(c));
            cells << (amount ? amount->toShortString() : query.value(c).toString());
        }
        rows << cells.join(u'|');
    }
    return rows;
}

// All dated test data lies in December 2026, the month of the clock that init() fixes.
QDateTime at(int day, const QTime &time)
{
    return QDateTime(QDate(2026, 12, day), time);
}

} // namespace

// Qt Test runs init() and cleanup() around each test function, and around each data row of the
// functions that have a _data partner. No test therefore sees documents or rights left by another,
// and document numbers can start at 1 everywhere.
class tst_PharmacyViews : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void anEmptyDatabaseShowsNumberZero();
    void pagingStopsAtTheEnds();
    void showingADocumentKeepsTheUnsavedLines();
    void anUncountedInvoiceIsCountedOnceAndOthersAreLeft();
    void theInvoiceShowsItsHeaderAndTotals();
    void purchaseLinesAddUpExactly();
    void rightsOfTheViewButtons();
    // Qt Test pairs the two functions by name: the one ending in _data builds the table, then the
    // other runs once per row.
    void saleReport_data();
    void saleReport();
    void theSummaryReadsTotalsBeforeDiscount();
    void aBlankOrOddTimeCountsAsMidnight();
    void theLocaleChangesNoResult();
    void totalsAreTheListedRowsRoundedOnce();
    void purchaseReport_data();
    void purchaseReport();
    void reportHeadersAndFooters();
    void theSixReportsAsGoldenDumps();
    void aReportAsPdf();
    void patientsByTheStartOfANameOrNumber();
    void aTypedPatientIsCheckedStrictly_data();
    void aTypedPatientIsCheckedStrictly();
    void reportRightsAreChecked();
    void theUpgradeFromStampThirteen();
    void aReadOnlyRoleListsBothReports();

private:
    // Usable only between init() and cleanup(), because it dereferences m_test.
    Database &db() { return m_test->db(); }
    // Writes a header and its lines straight into the tables, without the sale commands. Passing
    // "InvR" makes it a return. An empty total stores the sum of the line nets, and for a return
    // the total is ignored.
    void sale(qint64 number, const QDateTime &when, qint64 pid, const QList<Line> &lines,
        const QString &table = u"InvM"_s, const QString &total = {});
    // The counterpart for purchases: "PurchM" writes a purchase card, another header table a
    // purchase return.
    void buying(qint64 card, const QDate &day, qint64 sid, const QList<Line> &lines,
        const QString &header = u"PurchM"_s);
    void standardDocuments();
    std::unique_ptr<TestDatabase> m_test;
};

void tst_PharmacyViews::init()
{
    // Has to come first, since db() reads m_test in every statement below.
    m_test = std::make_unique<TestDatabase>();
    schema::initDatabase(db(), {u"/tmp/"_s, {}, QDate(2026, 12, 14)});
    // Reports print the current date, so a fixed clock keeps their labels and the golden dumps
    // equal on any day.
    Clock::setFixed(QDateTime(QDate(2026, 12, 14), QTime(10, 0)));
    // The current user outlives a test. Clearing and granting again here undoes a right that an
    // earlier test withdrew and did not give back, also when that test stopped at a failed check.
    currentUser().rights = {};
    grantAllMedicineRights();
    db().exec(u"INSERT INTO Company (ID, Name) VALUES (7, 'Abbott'), (123, 'Getz')"_s);
    db().exec(u"INSERT INTO Supplier (SID, Name, Balance) VALUES (4, 'Medi Traders', 2500.5)"_s);
    // The doubled apostrophe is SQL quoting; the stored code is O'RAL. It sits in the common data
    // so that reports and views meet a quote in a key.
    db().exec(u"INSERT INTO Stock (Code, Name, CMP, Pack) VALUES ('PAN', 'Panadol', 7, 10), "
              "('O''RAL', 'Oral Salts', 123, 1), ('VIT', 'Vitamin C', 7, 10)"_s);
    // The numbers 1, 12, 123 and 123456 start alike on purpose: the search by typed digits has to
    // tell them apart.
    db().exec(u"INSERT INTO Patients (PID, PName, Address) VALUES (1, 'Ali Raza', 'Lahore'), "
              "(12, 'Bilal', ''), (123456, 'Sara Khan', 'Multan'), (123, 'Zain', '')"_s);
}

void tst_PharmacyViews::cleanup()
{
    // The default locale belongs to the whole process. Resetting it here also covers a locale test
    // that ended early.
    QLocale::setDefault(QLocale::c());
    m_test.reset();
}

void tst_PharmacyViews::sale(qint64 number, const QDateTime &when, qint64 pid,
    const QList<Line> &lines, const QString &table, const QString &total)
{
    // Decides three things at once: whether Total is written, how many values are bound, and which
    // line table is used.
    const bool isSale = table == u"InvM"_s;
    // The header's Net is the sum of the line nets, so header and lines agree unless a test
    // changes one of them afterwards.
    Decimal sum;
    for (const Line &line : lines)
        sum += *Decimal::parse(line.net);
    // The optional column, its placeholder and its value are added together: six bound values for
    // a return, seven for a sale. RNDT joins table name and number, so sale 1 gets "InvM1" and
    // return 1 "InvR1". An invalid time is stored as NULL.
    db().exec(u"INSERT INTO %1 (InvNo, RNDT, Dat, InvTime, PID, DiscType, Disc, DiscAmount, "
              "Net%2) VALUES (?, ?, ?, ?, ?, 1, 0, 0, ?%3)"_s.arg(
                  table, isSale ? u", Total"_s : QString(), isSale ? u", ?"_s : QString()),
        QVariantList {number, table + QString::number(number), when.date(),
            when.time().isValid() ? when.time().toString(u"HH:mm:ss"_s) : QVariant(), pid,
            storedMoney(sum)} +
            (isSale ? QVariantList {total.isEmpty() ? storedMoney(sum) : total} : QVariantList {}));
    // Lines are numbered from 1 in the order of the list, and tests rely on that order when they
    // read rows back.
    int sno = 0;
    for (const Line &line : lines) {
        // The name is copied from Stock into the line; a lookup without a value leaves it empty.
        const QString name = LookupValue(db(), u"Stock"_s, u"Name"_s, u"Code = ?"_s, {line.code})
                                 .valueOr({})
                                 .toString();
        db().exec(
            u"INSERT INTO %1 (InvNo, SNO, Code, Name, STP, Qty, Units, Net, Profit, Pack) "
            "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"_s.arg(isSale ? u"Invoice"_s : u"InvoiceR"_s),
            {number, ++sno, line.code, name, line.price, line.qty, line.units, line.net,
                line.profit, line.pack});
    }
}

void tst_PharmacyViews::buying(
    qint64 card, const QDate &day, qint64 sid, const QList<Line> &lines, const QString &header)
{
    // An empty list of lines writes this header alone, which pagingStopsAtTheEnds() uses for a
    // card without lines.
    db().exec(u"INSERT INTO %1 (Crd, RNDT, Dat, SID) VALUES (?, ?, ?, ?)"_s.arg(header),
        {card, header + QString::number(card), day, sid});
    int sno = 0;
    // The discount is a fixed 2.5, the value seen in the detailed purchase rows. The name is the
    // code plus " item", unlike the name in Stock, so a report row such as "PAN|PAN item" shows
    // that the name came from the purchase line.
    for (const Line &line : lines)
        db().exec(u"INSERT INTO %1 (Crd, SNO, Code, Name, TP, Qty, Bon, Net, Disc) "
                  "VALUES (?, ?, ?, ?, ?, ?, ?, ?, 2.5)"_s.arg(
                      header == u"PurchM"_s ? u"Purchase"_s : u"PReturn"_s),
            {card, ++sno, line.code, line.code + u" item"_s, line.price, line.qty,
                line.profit.toLongLong(), line.net});
}

// Two sales and a return in December: a sale of 2 packs and its return of 1, one sale at each
// end of the 11th, and one at the first second of the 12th.
void tst_PharmacyViews::standardDocuments()
{
    // The four sales come to 250.50 net, 41.25 profit and 7 packs. With the return they come to
    // 200.50, 31.25 and 6, the figures behind many expectations below.
    sale(1, at(10, QTime(10, 0)), 1, {{u"PAN"_s, 2, 0, u"50"_s, u"100"_s, u"20"_s}});
    // The return has the same number as the first sale, so a filter on number 1 finds both
    // documents.
    sale(1, at(11, QTime(9, 0)), 1, {{u"PAN"_s, 1, 0, u"50"_s, u"50"_s, u"10"_s}}, u"InvR"_s);
    sale(2, at(11, QTime(0, 0)), 123456,
        {{u"O'RAL"_s, 1, 0, u"30.5"_s, u"30.5"_s, u"4.25"_s, 1},
            {u"VIT"_s, 0, 5, u"20"_s, u"10"_s, u"1"_s}});
    sale(3, at(11, QTime(23, 59, 59)), 12, {{u"VIT"_s, 3, 0, u"20"_s, u"60"_s, u"6"_s}});
    sale(4, at(12, QTime(0, 0)), 1, {{u"PAN"_s, 1, 0, u"50"_s, u"50"_s, u"10"_s}});
}

void tst_PharmacyViews::anEmptyDatabaseShowsNumberZero()
{
    // All four kinds have to cope with tables that hold no document.
    for (DocumentKind kind : {DocumentKind::Sale, DocumentKind::SaleReturn, DocumentKind::Purchase,
             DocumentKind::PurchaseReturn}) {
        DocumentView view(db(), kind);
        QCOMPARE(view.highestNumber(), 0);
        // Showing number 0 gives an empty document with found unset; it raises no error.
        const ShownDocument shown = view.show(view.highestNumber());
        QCOMPARE(shown.number, 0);
        QVERIFY(!shown.found);
        QCOMPARE(shown.lineCount(), 0);
        QCOMPARE(shown.total, Decimal());
        QVERIFY(!view.next(0));
    }
}

void tst_PharmacyViews::pagingStopsAtTheEnds()
{
    standardDocuments();
    // Going past either end gives an empty result, not the same number again.
    DocumentView sales(db(), DocumentKind::Sale);
    QCOMPARE(sales.highestNumber(), 4);
    QVERIFY(!sales.next(4)); // Up on the highest number does nothing
    QCOMPARE(sales.next(3), 4);
    QCOMPARE(sales.previous(4), 3);
    QVERIFY(!sales.previous(1));

    // The purchase return view steps over cards that have no lines.
    buying(2, QDate(2026, 12, 3), 4, {{u"PAN"_s, 1, 0, u"10"_s, u"10"_s}}, u"PRetM"_s);
    buying(5, QDate(2026, 12, 4), 4, {{u"PAN"_s, 1, 0, u"10"_s, u"10"_s}}, u"PRetM"_s);
    // This header has the highest number but no lines, so it must count neither as the highest
    // card nor as the one after 5.
    buying(7, QDate(2026, 12, 4), 4, {}, u"PRetM"_s);
    DocumentView returns(db(), DocumentKind::PurchaseReturn);
    QCOMPARE(returns.highestNumber(), 5);
    QCOMPARE(returns.lowestNumber(), 2);
    QCOMPARE(returns.next(2), 5);
    QVERIFY(!returns.next(5));
    // Numbers 3 and 4 do not exist, so paging has to look for the nearest card and cannot simply
    // subtract 1.
    QCOMPARE(returns.previous(5), 2);
    QVERIFY(!returns.previous(2));
}

void tst_PharmacyViews::showingADocumentKeepsTheUnsavedLines()
{
    standardDocuments();
    buying(1, QDate(2026, 12, 3), 4, {{u"PAN"_s, 1, 0, u"10"_s, u"10"_s}});
    // Unsaved lines belong to a workstation and a user, here WS1 and 1. The same pair is used for
    // the counts and for the restore.
    db().exec(u"INSERT INTO TempInv (sno, code, Name, Qty, UID, compN) VALUES "
              "(1, 'PAN', 'Panadol', 2, 1, 'WS1')"_s);
    db().exec(u"INSERT INTO TempPurch (sno, code, Name, Qty, UID, compN) VALUES "
              "(1, 'PAN', 'Panadol', 5, 1, 'WS1')"_s);
    // There is no purchase return 1, so the loop also covers a showing that finds nothing.
    for (DocumentKind kind : {DocumentKind::Sale, DocumentKind::SaleReturn, DocumentKind::Purchase,
             DocumentKind::PurchaseReturn})
        DocumentView(db(), kind).show(1);
    QCOMPARE(CountRecords(db(), u"TempInv"_s, u"compN = ? AND UID = ?"_s, {u"WS1"_s, 1}), 1);
    QCOMPARE(CountRecords(db(), u"TempPurch"_s, u"compN = ? AND UID = ?"_s, {u"WS1"_s, 1}), 1);
    // The restore finds them.
    SaleInvoice invoice(db(), u"WS1"_s, 1);
    // Counting rows alone would miss changed contents, so the invoice is asked to take its line
    // back as well.
    QVERIFY(invoice.restoreUnsaved());
    QCOMPARE(invoice.lines().size(), 1);
}

void tst_PharmacyViews::anUncountedInvoiceIsCountedOnceAndOthersAreLeft()
{
    // 1 pack and 3 pieces of a pack of 10 at 50: 65.00; a pack of 0 counts as 1.
    sale(1, at(10, QTime(9, 0)), 1,
        {{u"PAN"_s, 1, 3, u"50"_s, u"0"_s}, {u"VIT"_s, 1, 3, u"50"_s, u"0"_s, u"0"_s, 0}});
    // A normal invoice whose stored values are kept as they are, even when they differ from
    // the formula.
    sale(2, at(10, QTime(9, 5)), 1, {{u"PAN"_s, 1, 3, u"50"_s, u"64.99"_s}});
    // Both lines of invoice 1 have a net of 0, which marks the invoice as not yet counted. Showing
    // it works out the nets and stores them.
    DocumentView view(db(), DocumentKind::Sale);
    const ShownDocument shown = view.show(1);
    // Read from the table and not from the grid, to prove that the values were written. With a
    // pack of 0 taken as 1, the second line is 1 × 50 + 3 × 50 = 200.
    QCOMPARE(amountsOf(db(), u"SELECT SNO, Net FROM Invoice WHERE InvNo = 1 ORDER BY SNO"_s),
        QStringList({u"1|65"_s, u"2|200"_s}));
    // Cell 9 of a sale row is the line's net.
    QCOMPARE(shown.grid.rows.at(0).at(9), u"65.00"_s);
    QCOMPARE(shown.grid.rows.at(1).at(9), u"200.00"_s);
    QCOMPARE(shown.total.toString(2), u"265.00"_s);
    // The formula would give 65 here too. The stored 64.99 has to survive the showing.
    view.show(2);
    QCOMPARE(
        amountsOf(db(), u"SELECT Net FROM Invoice WHERE InvNo = 2"_s), QStringList {u"64.99"_s});
    // Once counted, the next showing writes nothing.
    db().exec(u"UPDATE Invoice SET Net = 66 WHERE InvNo = 1 AND SNO = 1"_s);
    // 66 differs from the computed 65 on purpose: a second count would put 65 back and be noticed.
    view.show(1);
    QCOMPARE(amountsOf(db(), u"SELECT Net FROM Invoice WHERE InvNo = 1 AND SNO = 1"_s),
        QStringList {u"66"_s});
}

void tst_PharmacyViews::theInvoiceShowsItsHeaderAndTotals()
{
    sale(5, at(10, QTime(14, 30, 5)), 123456,
        {{u"PAN"_s, 2, 0, u"50"_s, u"100.4"_s, u"20.25"_s},
            {u"VIT"_s, 1, 0, u"25"_s, u"25"_s, u"5"_s}});
    // sale() writes a header without discount, so the percentage, the numbers and the cash are set
    // afterwards. DiscAmount and Net keep their old values.
    db().exec(u"UPDATE InvM SET DiscType = 2, Disc = 10, PRNo = '202612-00007', RefNO = 'Ward 3', "
              "Rec = 200, Returned = 87 WHERE InvNo = 5"_s);
    const ShownDocument shown = DocumentView(db(), DocumentKind::Sale).show(5);
    QVERIFY(shown.found);
    QCOMPARE(shown.pid, 123456);
    QCOMPARE(shown.patientName, u"Sara Khan"_s);
    QCOMPARE(shown.address, u"Multan"_s);
    QCOMPARE(shown.mrNumber, u"202612-00007"_s);
    QCOMPARE(shown.remarks, u"Ward 3"_s);
    QCOMPARE(shown.date, QDate(2026, 12, 10));
    QCOMPARE(shown.time, u"14:30:05"_s);
    // The stored DiscType 2 is read as a percentage.
    QCOMPARE(shown.discountKind, DiscountKind::Percent);
    QCOMPARE(shown.total.toString(2), u"125.00"_s); // 125.4 to whole money, as the counter
    // 125 less 10 percent. The header still holds the undiscounted net and a discount of 0, so
    // this figure can only come from the total and the percentage.
    QCOMPARE(shown.netAmount.toString(2), u"112.50"_s);
    QCOMPARE(shown.received.toString(2), u"200.00"_s);
    // The stored amount is shown as it is; 200 less 112.50 would have been 87.50.
    QCOMPARE(shown.returned.toString(2), u"87.00"_s);
    // 20.25 + 5, without taking off the invoice discount.
    QCOMPARE(shown.profit.toString(2), u"25.25"_s);
    QCOMPARE(shown.lineProfits.at(1).toString(2), u"5.00"_s);
    QCOMPARE(shown.lineCount(), 2);
    QCOMPARE(shown.grid.headers.size(), 11);
    // The line keeps its exact 100.40 although the document total is rounded to whole money.
    QCOMPARE(shown.grid.rows.at(0),
        QStringList({u"1"_s, u"PAN"_s, u"Panadol"_s, QString(), u"50.00"_s, u"2"_s, u"0"_s,
            u"0.00"_s, u"0"_s, u"100.40"_s, u"20.25"_s}));

    // A return with the number of an existing sale. The two kinds are numbered apart, so the view
    // must show patient 1 and not patient 123456.
    sale(5, at(11, QTime(8, 0)), 1, {{u"PAN"_s, 1, 0, u"50"_s, u"50"_s, u"10"_s}}, u"InvR"_s);
    const ShownDocument back = DocumentView(db(), DocumentKind::SaleReturn).show(5);
    QCOMPARE(back.patientName, u"Ali Raza"_s);
    QCOMPARE(back.total.toString(2), u"50.00"_s);
}

void tst_PharmacyViews::purchaseLinesAddUpExactly()
{
    // Three lines of 10.4 reveal rounding at either place: whole money per line would give 30, a
    // whole total 31. Purchases keep 31.20, unlike the sale total.
    buying(3, QDate(2026, 12, 2), 4,
        {{u"PAN"_s, 1, 0, u"10.4"_s, u"10.4"_s}, {u"VIT"_s, 1, 0, u"10.4"_s, u"10.4"_s},
            {u"O'RAL"_s, 1, 0, u"10.4"_s, u"10.4"_s, u"2"_s}});
    const ShownDocument shown = DocumentView(db(), DocumentKind::Purchase).show(3);
    QVERIFY(shown.found);
    QCOMPARE(shown.total.toString(2), u"31.20"_s);
    QCOMPARE(shown.lineCount(), 3);
    QCOMPARE(shown.supplier, 4);
    QCOMPARE(shown.supplierName, u"Medi Traders"_s);
    // The balance comes from the supplier's record, not from the card.
    QCOMPARE(shown.balance.toString(2), u"2500.50"_s);
    // buying() stores no reference, and the view then shows "0".
    QCOMPARE(shown.refNo, u"0"_s);
    QCOMPARE(shown.date, QDate(2026, 12, 2));
    QCOMPARE(shown.grid.rows.at(2).at(8), u"2"_s); // bonus packs
    QCOMPARE(shown.grid.rows.at(2).at(11), u"10.40"_s);

    // Purchase return 3 exists beside purchase 3, with another date, so a mix-up of the tables
    // would show.
    buying(3, QDate(2026, 12, 5), 4, {{u"PAN"_s, 1, 0, u"10.4"_s, u"10.4"_s}}, u"PRetM"_s);
    const ShownDocument back = DocumentView(db(), DocumentKind::PurchaseReturn).show(3);
    // The return grid is narrower than the purchase grid, in which cell 11 was read above.
    QCOMPARE(back.grid.headers.size(), 11);
    QCOMPARE(back.total.toString(2), u"10.40"_s);
    QCOMPARE(back.date, QDate(2026, 12, 5));
}

void tst_PharmacyViews::rightsOfTheViewButtons()
{
    // Put together in the same "title: text" form that refusalOf() returns.
    const QString refused =
        refusalTitle(Refusal::NotGranted) + u": "_s + refusalText(Refusal::NotGranted);
    // One button: the kind of document, the right it needs and the call that checks it.
    struct Case
    {
        DocumentKind kind;
        Flag flag;
        std::function<void(const DocumentView &)> command;
    };
    // The same check can ask for different rights: requireEdit() needs REDT on a sale but RF on a
    // purchase and a purchase return.
    const QList<Case> cases {
        {DocumentKind::Sale, Flag::RRPt,
            [](const DocumentView &v) {
                v.requirePrint();
            }},
        {DocumentKind::Sale, Flag::REDT,
            [](const DocumentView &v) {
                v.requireEdit();
            }},
        {DocumentKind::Sale, Flag::RB,
            [](const DocumentView &v) {
                v.requireReturn();
            }},
        {DocumentKind::Purchase, Flag::RF,
            [](const DocumentView &v) {
                v.requireEdit();
            }},
        {DocumentKind::PurchaseReturn, Flag::RF,
            [](const DocumentView &v) {
                v.requireEdit();
            }},
    };
    for (const Case &c : cases) {
        DocumentView view(db(), c.kind);
        // First with the right, to show that a refusal afterwards is due to this one flag.
        QCOMPARE(refusalOf([&] { c.command(view); }), QString());
        currentUser().rights.set(MedicineSection, c.flag, false);
        // The same view object is asked again, so the right has to be read at the call and not
        // kept from construction.
        QCOMPARE(refusalOf([&] { c.command(view); }), refused);
        // Given back so that the next case starts with all rights.
        currentUser().rights.set(MedicineSection, c.flag, true);
    }
}

void tst_PharmacyViews::saleReport_data()
{
    QTest::addColumn<SaleCriteria>("criteria");
    QTest::addColumn<QStringList>("rows");
    QTest::addColumn<QString>("totals"); // net | second | units

    // Both ends belong to the period. Sales 2 and 3 lie exactly on them, and sale 4 follows one
    // second after the end.
    const auto day11 = std::pair {at(11, QTime(0, 0)), at(11, QTime(23, 59, 59))};
    // Criteria left as constructed filter nothing and list sales and returns in detail.
    SaleCriteria all;
    // Sale 1 and return 1 both fall in this range: 100 − 50 net, 20 − 10 profit, 2 − 1 packs.
    all.invoices = std::pair {qint64(1), qint64(1)};
    QTest::newRow("sale and its return over All")
        << all
        << QStringList {u"10-12-2026|1|S|PAN|Panadol|10:00:00|2|0|20.00|100.00"_s,
               u"11-12-2026|1|R|PAN|Panadol|09:00:00|-1|0|-10.00|-50.00"_s}
        << u"50.00|10.00|Units : 1"_s;
    SaleCriteria onlySale = all;
    onlySale.choice = SaleChoice::Sale;
    QTest::newRow("Sale") << onlySale
                          << QStringList {u"10-12-2026|1|S|PAN|Panadol|10:00:00|2|0|20.00|100.00"_s}
                          << u"100.00|20.00|Units : 2"_s;
    SaleCriteria onlyReturn = all;
    onlyReturn.choice = SaleChoice::Return;
    QTest::newRow("Return")
        << onlyReturn << QStringList {u"11-12-2026|1|R|PAN|Panadol|09:00:00|-1|0|-10.00|-50.00"_s}
        << u"-50.00|-10.00|Units : -1"_s;
    // Rows follow the time and not the number, so return 1 stands between sales 2 and 3. The unit
    // total adds packs only, 1 + 0 − 1 + 3 = 3; the 5 loose pieces stay out of it.
    SaleCriteria oneDay;
    oneDay.period = day11;
    QTest::newRow("one day keeps both ends, drops the next midnight")
        << oneDay
        << QStringList {u"11-12-2026|2|S|O'RAL|Oral Salts|00:00:00|1|0|4.25|30.50"_s,
               u"11-12-2026|2|S|VIT|Vitamin C|00:00:00|0|5|1.00|10.00"_s,
               u"11-12-2026|1|R|PAN|Panadol|09:00:00|-1|0|-10.00|-50.00"_s,
               u"11-12-2026|3|S|VIT|Vitamin C|23:59:59|3|0|6.00|60.00"_s}
        << u"50.50|1.25|Units : 3"_s;
    SaleCriteria fromNine = oneDay;
    // One second after the return of 09:00:00, which drops out together with the midnight sale.
    fromNine.period->first = at(11, QTime(9, 0, 1));
    QTest::newRow("the time of day counts")
        << fromNine << QStringList {u"11-12-2026|3|S|VIT|Vitamin C|23:59:59|3|0|6.00|60.00"_s}
        << u"60.00|6.00|Units : 3"_s;
    // One row per item over all sales. VIT joins 5 pieces for 10 with 3 packs for 60, so it shows
    // 3 packs, 5 pieces, 7.00 and 70.00.
    SaleCriteria grouped;
    grouped.layout = SaleLayout::Grouped;
    grouped.choice = SaleChoice::Sale;
    QTest::newRow("Grouped ") << grouped
                              << QStringList {u"S|O'RAL|Oral Salts|1|0|4.25|30.50"_s,
                                     u"S|PAN|Panadol|3|0|30.00|150.00"_s,
                                     u"S|VIT|Vitamin C|3|5|7.00|70.00"_s}
                              << u"250.50|41.25|Units : 7"_s;
    SaleCriteria patient;
    // The number must reach the query whole, without digit grouping or cutting.
    patient.patient = 123456;
    QTest::newRow("a six-digit patient")
        << patient
        << QStringList {u"11-12-2026|2|S|O'RAL|Oral Salts|00:00:00|1|0|4.25|30.50"_s,
               u"11-12-2026|2|S|VIT|Vitamin C|00:00:00|0|5|1.00|10.00"_s}
        << u"40.50|5.25|Units : 1"_s;
    SaleCriteria company;
    company.company = 123;
    QTest::newRow("a three-digit company")
        << company << QStringList {u"11-12-2026|2|S|O'RAL|Oral Salts|00:00:00|1|0|4.25|30.50"_s}
        << u"30.50|4.25|Units : 1"_s;
    SaleCriteria item;
    // Typed in lower case and with a quote: it has to match O'RAL and must not end the SQL text
    // early.
    item.item = u"o'ral"_s;
    QTest::newRow("an item code with an apostrophe, in any case")
        << item << QStringList {u"11-12-2026|2|S|O'RAL|Oral Salts|00:00:00|1|0|4.25|30.50"_s}
        << u"30.50|4.25|Units : 1"_s;
    SaleCriteria summary;
    summary.layout = SaleLayout::InvoiceSummary;
    summary.period = day11;
    // Company 7 or item PAN would drop invoice 2, which holds O'RAL. It is expected below, so
    // neither filter may act on a summary.
    summary.company = 7; // left out of a summary
    summary.item = u"PAN"_s;
    QTest::newRow("Invoice Summary")
        << summary
        << QStringList {u"S|2|123456|Sara Khan|11-12-2026|00:00:00|40.50|0.00|40.50"_s,
               u"R|1|1|Ali Raza|11-12-2026|09:00:00|-50.00|0.00|-50.00"_s,
               u"S|3|12|Bilal|11-12-2026|23:59:59|60.00|0.00|60.00"_s}
        << u"50.50|50.50|"_s;
}

void tst_PharmacyViews::saleReport()
{
    QFETCH(SaleCriteria, criteria);
    QFETCH(QStringList, rows);
    QFETCH(QString, totals);
    // Every data row has its own new database, so the documents are written again for each.
    standardDocuments();
    PharmacyReports reports(db());
    const ReportListing listing = reports.saleListing(criteria);
    QCOMPARE(rowsOf(listing), rows);
    // Joined in the order of the totals column. The units part is empty for a summary.
    QCOMPARE(totalText(listing.netTotal) + u'|' + totalText(listing.secondTotal) + u'|' +
            unitsText(listing.units),
        totals);
    // The data for printing is filled only when the second argument asks for it, and then holds as
    // many rows as the listing.
    QCOMPARE(listing.data.rows.size(), 0);
    QCOMPARE(reports.saleListing(criteria, true).data.rows.size(), rows.size());
}

void tst_PharmacyViews::theSummaryReadsTotalsBeforeDiscount()
{
    // The stored total of 100 differs from the line sum of 100.4, so the check can tell which of
    // them the summary reads.
    sale(1, at(10, QTime(10, 0)), 1, {{u"PAN"_s, 2, 0, u"50"_s, u"100.4"_s, u"20"_s}}, u"InvM"_s,
        u"100"_s);
    db().exec(u"UPDATE InvM SET DiscAmount = 10, Net = 90 WHERE InvNo = 1"_s);
    sale(1, at(11, QTime(10, 0)), 1,
        {{u"PAN"_s, 1, 0, u"50"_s, u"50.2"_s, u"10"_s}, {u"VIT"_s, 1, 0, u"25"_s, u"25"_s}},
        u"InvR"_s);
    // 75.2 less 5 would be 70.2. Storing 70 shows that NetTotal comes from the header and is not
    // worked out.
    db().exec(u"UPDATE InvR SET DiscAmount = 5, Net = 70 WHERE InvNo = 1"_s);
    // A sale takes GTotal from its header, while for a return it is the sum of the lines, 50.2 +
    // 25, with the sign turned. Ordering by type puts R before S.
    QCOMPARE(
        amountsOf(db(),
            u"SELECT SType, GTotal, DiscAmt, NetTotal FROM QStokcSaleSummary ORDER BY SType"_s),
        QStringList({u"R|-75.2|-5|-70"_s, u"S|100|10|90"_s}));
    // The negated halves: a return's quantities and amounts are below 0 in all three views.
    QCOMPARE(CountRecords(db(), u"StockSale2"_s, u"SType = 'R' AND Qty1 < 0 AND Net1 < 0"_s), 2);
}

void tst_PharmacyViews::aBlankOrOddTimeCountsAsMidnight()
{
    sale(1, at(11, QTime(10, 0)), 1, {{u"PAN"_s, 1, 0, u"50"_s, u"50"_s}});
    sale(2, at(11, QTime(10, 0)), 1, {{u"PAN"_s, 1, 0, u"50"_s, u"50"_s}});
    sale(3, at(11, QTime(10, 0)), 1, {{u"PAN"_s, 1, 0, u"50"_s, u"50"_s}});
    // This one keeps 10:00 and must not be listed; without it, a report that ignored the time
    // would pass.
    sale(4, at(11, QTime(10, 0)), 1, {{u"PAN"_s, 1, 0, u"50"_s, u"50"_s}});
    db().exec(u"UPDATE InvM SET InvTime = '' WHERE InvNo = 1"_s);
    db().exec(u"UPDATE InvM SET InvTime = NULL WHERE InvNo = 2"_s);
    db().exec(u"UPDATE InvM SET InvTime = '25:61:00' WHERE InvNo = 3"_s);
    SaleCriteria midnight;
    // Start and end are the same second, so only documents counted at exactly midnight fit.
    midnight.period = std::pair {at(11, QTime(0, 0)), at(11, QTime(0, 0))};
    midnight.layout = SaleLayout::InvoiceSummary;
    QStringList numbers;
    // Cell 1 of a summary row is the invoice number.
    for (const QStringList &row : PharmacyReports(db()).saleListing(midnight).rows)
        numbers << row.at(1);
    QCOMPARE(numbers, QStringList({u"1"_s, u"2"_s, u"3"_s}));
}

void tst_PharmacyViews::theLocaleChangesNoResult()
{
    standardDocuments();
    SaleCriteria oneDay;
    oneDay.period = std::pair {at(11, QTime(0, 0)), at(11, QTime(23, 59, 59))};
    PurchaseCriteria dates;
    dates.dates = std::pair {QDate(2026, 12, 1), QDate(2026, 12, 2)};
    // The 2nd of December is a date that turns into another valid date when day and month are
    // swapped.
    buying(1, QDate(2026, 12, 2), 4, {{u"PAN"_s, 1, 0, u"10"_s, u"10"_s}});
    QStringList first;
    // Two locales with the same language but opposite day and month order.
    for (const QLocale &locale : {QLocale(QLocale::English, QLocale::UnitedKingdom),
             QLocale(QLocale::English, QLocale::UnitedStates)}) {
        QLocale::setDefault(locale);
        PharmacyReports reports(db());
        const QStringList rows =
            rowsOf(reports.saleListing(oneDay)) + rowsOf(reports.purchaseListing(dates));
        // Four sale rows of the 11th and one purchase row. Without this count, two empty listings
        // would pass as equal.
        QCOMPARE(rows.size(), 5);
        // The first locale supplies the rows that the second is compared with.
        if (first.isEmpty())
            first = rows;
        QCOMPARE(rows, first);
    }
}

void tst_PharmacyViews::totalsAreTheListedRowsRoundedOnce()
{
    // Three lines of 0.335 each: the rows show 0.34 (0.335 rounded), the total of 1.0050 shows
    // 1.01, not three rounded rows (1.02) nor a whole number.
    sale(1, at(10, QTime(10, 0)), 1,
        {{u"PAN"_s, 1, 0, u"0.335"_s, u"0.335"_s, u"0.3351"_s},
            {u"VIT"_s, 1, 0, u"0.335"_s, u"0.335"_s, u"0.3351"_s},
            {u"O'RAL"_s, 1, 0, u"0.335"_s, u"0.335"_s, u"0.3351"_s, 1}});
    // Each item is sold once, so grouping also leaves three rows and the same figures hold for
    // both layouts.
    for (SaleLayout layout : {SaleLayout::Detailed, SaleLayout::Grouped}) {
        SaleCriteria criteria;
        criteria.layout = layout;
        const ReportListing listing = PharmacyReports(db()).saleListing(criteria);
        QCOMPARE(listing.rows.size(), 3);
        QCOMPARE(listing.rows.at(0).last(), u"0.34"_s);
        QCOMPARE(totalText(listing.netTotal), u"1.01"_s);
        // Three profits of 0.3351 make 1.0053, shown as 1.01; adding the rounded 0.34 three times
        // would give 1.02.
        QCOMPARE(totalText(listing.secondTotal), u"1.01"_s);
    }
}

void tst_PharmacyViews::purchaseReport_data()
{
    QTest::addColumn<PurchaseCriteria>("criteria");
    QTest::addColumn<QStringList>("rows");
    QTest::addColumn<QString>("totals");
    // No filter at all. The first row counts 10 packs and 2 bonus packs as 12, so the units are 12
    // + 5 − 3 = 14 and the net is 100 + 50.40 − 30.
    PurchaseCriteria all;
    QTest::newRow("bonus counted, returns negative")
        << all
        << QStringList {u"01-12-2026|1|PAN|PAN item|12|2.5|100.00"_s,
               u"01-12-2026|2|VIT|VIT item|5|2.5|50.40"_s,
               u"03-12-2026|1|PAN|PAN item|-3|2.5|-30.00"_s}
        << u"120.40|Units : 14"_s;
    PurchaseCriteria purchases;
    purchases.choice = PurchaseChoice::Purchase;
    // The return also belongs to supplier 4, so here it is the choice of Purchase that leaves it
    // out.
    purchases.supplier = 4;
    QTest::newRow("Purchase, one supplier")
        << purchases << QStringList {u"01-12-2026|1|PAN|PAN item|12|2.5|100.00"_s}
        << u"100.00|Units : 12"_s;
    PurchaseCriteria returns;
    returns.choice = PurchaseChoice::Return;
    // The same date twice means that whole day, as both ends count.
    returns.dates = std::pair {QDate(2026, 12, 3), QDate(2026, 12, 3)};
    QTest::newRow("Purch.Return on one day")
        << returns << QStringList {u"03-12-2026|1|PAN|PAN item|-3|2.5|-30.00"_s}
        << u"-30.00|Units : -3"_s;
    // A row per item, with returns taken off: PAN has 12 − 3 = 9 packs and 100 − 30 = 70.
    PurchaseCriteria summarized;
    summarized.summarized = true;
    QTest::newRow("Summarized") << summarized
                                << QStringList {u"PAN|PAN item|9|70.00"_s,
                                       u"VIT|VIT item|5|50.40"_s}
                                << u"120.40|Units : 14"_s;
    // Several filters apply together, and the item code matches in lower case.
    PurchaseCriteria byCompany;
    byCompany.company = 7;
    byCompany.item = u"vit"_s;
    byCompany.cards = std::pair {qint64(2), qint64(2)};
    QTest::newRow("company, item and cards")
        << byCompany << QStringList {u"01-12-2026|2|VIT|VIT item|5|2.5|50.40"_s}
        << u"50.40|Units : 5"_s;
}

void tst_PharmacyViews::purchaseReport()
{
    QFETCH(PurchaseCriteria, criteria);
    QFETCH(QStringList, rows);
    QFETCH(QString, totals);
    // A second supplier, so that the filter on supplier 4 has something to leave out.
    db().exec(u"INSERT INTO Supplier (SID, Name) VALUES (5, 'Other')"_s);
    buying(1, QDate(2026, 12, 1), 4, {{u"PAN"_s, 10, 0, u"10"_s, u"100"_s, u"2"_s}});
    buying(2, QDate(2026, 12, 1), 5, {{u"VIT"_s, 5, 0, u"10.08"_s, u"50.4"_s}});
    buying(1, QDate(2026, 12, 3), 4, {{u"PAN"_s, 3, 0, u"10"_s, u"30"_s}}, u"PRetM"_s);
    const ReportListing listing = PharmacyReports(db()).purchaseListing(criteria);
    QCOMPARE(rowsOf(listing), rows);
    // Purchases have no second total, hence only two parts.
    QCOMPARE(totalText(listing.netTotal) + u'|' + unitsText(listing.units), totals);
}

void tst_PharmacyViews::reportHeadersAndFooters()
{
    standardDocuments();
    PharmacyReports reports(db());
    // Every filter is set, so each label carries a value. Sales 1 and 4 remain: 100 + 50 net, 20 +
    // 10 profit, 2 + 1 packs.
    SaleCriteria c;
    c.period = std::pair {at(1, QTime(0, 0)), at(14, QTime(23, 59, 59))};
    c.invoices = std::pair {qint64(1), qint64(4)};
    c.company = 7;
    c.patient = 1;
    c.item = u"PAN"_s;
    c.choice = SaleChoice::Sale;
    const ReportListing listing = reports.saleListing(c);
    // The texts as chosen on the form. The labels turn company and patient into capitals but leave
    // the item name as it is.
    const FilterTexts texts {u"Abbott      7"_s, u"1      Ali Raza"_s, u"Panadol"_s};
    const QHash<QString, QString> labels = reports.saleLabels(c, texts, listing).labelTexts;
    const QHash<QString, QString> expected {
        {u"Label10"_s, u"From Date : 01-Dec-2026   To Date : 14-Dec-2026 (From : 12:00:00  AM)"_s},
        {u"Label11"_s, u"From Inv No # 1  To Inv No # 4"_s},
        {u"Label13"_s, u"Company : ABBOTT      7"_s},
        {u"Label14"_s, u"Patient : 1      ALI RAZA"_s},
        {u"Label16"_s, u"Item Name : PAN: Panadol"_s},
        {u"Label17"_s, u"Reporting Date : December 14, 2026"_s}, {u"Label6"_s, u"Sale Only"_s},
        {u"Label18"_s, u"150.00"_s}, {u"Label20"_s, u"30.00"_s}, {u"Label22"_s, u"Units : 3"_s}};
    // The whole table is compared, so an unexpected extra label fails too.
    QCOMPARE(labels, expected);

    // A summary without filters uses its own wording: "Customer" in place of "Patient", and no
    // labels for company or net total.
    SaleCriteria none;
    none.layout = SaleLayout::InvoiceSummary;
    const QHash<QString, QString> plain =
        reports.saleLabels(none, {}, reports.saleListing(none)).labelTexts;
    QCOMPARE(plain.value(u"Label10"_s), u"Date:  All"_s);
    QCOMPARE(plain.value(u"Label11"_s), u"Inv No #   All "_s);
    QCOMPARE(plain.value(u"Label14"_s), u"Customer : All"_s);
    QCOMPARE(plain.value(u"Label6"_s), u"Sale and Return"_s);
    QVERIFY(!plain.contains(u"Label13"_s));
    QVERIFY(!plain.contains(u"Label18"_s));

    // This test writes no purchase documents, so the footer has to show zeros and not empty texts.
    PurchaseCriteria p;
    p.choice = PurchaseChoice::Return;
    p.summarized = true;
    const QHash<QString, QString> purchase =
        reports.purchaseLabels(p, {}, reports.purchaseListing(p)).labelTexts;
    QCOMPARE(purchase.value(u"Label10"_s), u"Date:  All"_s);
    QCOMPARE(purchase.value(u"Label11"_s), u"Card No #   All "_s);
    QCOMPARE(purchase.value(u"Label13"_s), u"Company : All"_s);
    QCOMPARE(purchase.value(u"Label14"_s), u"Supplier : All"_s);
    QCOMPARE(purchase.value(u"Label16"_s), u"Name : All"_s);
    QCOMPARE(purchase.value(u"Label6"_s), u"P.Return Only"_s);
    QCOMPARE(purchase.value(u"Label18"_s), u"0.00"_s);
    QCOMPARE(purchase.value(u"Label20"_s), u"Units : 0"_s);
}

void tst_PharmacyViews::theSixReportsAsGoldenDumps()
{
    standardDocuments();
    buying(1, QDate(2026, 12, 1), 4, {{u"PAN"_s, 10, 0, u"10"_s, u"100"_s, u"2"_s}});
    buying(1, QDate(2026, 12, 3), 4, {{u"PAN"_s, 3, 0, u"10"_s, u"30"_s}}, u"PRetM"_s);
    PharmacyReports reports(db());
    const FilterTexts texts {u"Abbott      7"_s, u"1      Ali Raza"_s, u"Panadol"_s};
    // Three sale layouts, two purchase forms and the return card make the six dumps. Each listing
    // names its own report, and that name is also the golden file's.
    for (SaleLayout layout :
        {SaleLayout::Detailed, SaleLayout::Grouped, SaleLayout::InvoiceSummary}) {
        SaleCriteria c;
        c.layout = layout;
        c.period = std::pair {at(1, QTime(0, 0)), at(14, QTime(23, 59, 59))};
        // Building the report needs the print data, so it has to be asked for here.
        const ReportListing listing = reports.saleListing(c, true);
        compareWithGolden(report::buildReport(listing.report, listing.data, true, false,
                              reports.saleLabels(c, texts, listing)),
            listing.report + u".txt"_s);
    }
    for (bool summarized : {false, true}) {
        PurchaseCriteria c;
        c.summarized = summarized;
        const ReportListing listing = reports.purchaseListing(c, true);
        compareWithGolden(report::buildReport(listing.report, listing.data, true, false,
                              reports.purchaseLabels(c, texts, listing)),
            listing.report + u".txt"_s);
    }
    // The sixth report is printed by the return card itself, which supplies both data and labels
    // for card 1.
    PurchaseCard back(db(), CardKind::Return, u"WS1"_s, 1);
    const CardPrintout printout = back.printout(1);
    report::ReportContext context;
    context.labelTexts = printout.labels;
    compareWithGolden(report::buildReport(u"rptPurchRet"_s, printout.data, true, false, context),
        u"rptPurchRet.txt"_s);
}

void tst_PharmacyViews::aReportAsPdf()
{
    standardDocuments();
    PharmacyReports reports(db());
    SaleCriteria c;
    const ReportListing listing = reports.saleListing(c, true);
    // Removes the PDF together with the folder at the end of the test.
    QTemporaryDir dir;
    const QString pdf = dir.filePath(u"sale.pdf"_s);
    report::writePdf(report::buildReport(listing.report, listing.data, true, false,
                         reports.saleLabels(c, {}, listing)),
        pdf);
    // Needs the pdftotext program on the machine; if it cannot be started, the wait below fails
    // the test. The last argument "-" sends the text to standard output.
    QProcess text;
    text.start(u"pdftotext"_s, {u"-layout"_s, pdf, u"-"_s});
    QVERIFY(text.waitForFinished(30000));
    const QString content = QString::fromUtf8(text.readAllStandardOutput());
    // 200.50 and 6 are the four sales less the return, so the footer is checked along with the
    // headings and the rows.
    for (const QString &expected : {u"REPORT"_s, u"Sale and Return"_s, u"Oral Salts"_s,
             u"Amount Total :"_s, u"200.50"_s, u"Units : 6"_s})
        QVERIFY2(content.contains(expected), qPrintable(expected + u" in\n"_s + content));
}

void tst_PharmacyViews::patientsByTheStartOfANameOrNumber()
{
    PharmacyReports reports(db());
    // Shows key and text together, because the key is what gets used and the text what the user
    // sees.
    auto texts = [&](const QString &typed, int limit = 100) {
        QStringList list;
        for (const ListEntry &entry : reports.patientsStartingWith(typed, limit))
            list << QString::number(entry.key) + u'=' + entry.text;
        return list;
    };
    // Patient 1 is missing since "12" has to be the start of the number, and the matches come in
    // rising order.
    QCOMPARE(texts(u"12"_s),
        QStringList(
            {u"12=12      Bilal"_s, u"123=123      Zain"_s, u"123456=123456      Sara Khan"_s}));
    QCOMPARE(texts(u"12"_s, 2).size(), 2);
    QCOMPARE(texts(u"1234"_s), QStringList {u"123456=123456      Sara Khan"_s});
    // Upper and lower case count as equal for names.
    QCOMPARE(texts(u"sa"_s), QStringList {u"123456=123456      Sara Khan"_s});
    // Bilal, Sara and Zain contain an "a" too, but only a name that starts with it matches.
    QCOMPARE(texts(u"a"_s), QStringList {u"1=1      Ali Raza"_s});
    // A percent sign is an ordinary character here; as an SQL wildcard it would list everyone.
    QCOMPARE(texts(u"%"_s), QStringList());
    // Blanks alone find nobody, rather than every patient.
    QCOMPARE(texts(u"   "_s), QStringList());
    QCOMPARE(texts(u"9"_s), QStringList());
}

void tst_PharmacyViews::aTypedPatientIsCheckedStrictly_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<qint64>("pid");
    QTest::addColumn<QString>("refusal");
    // The number at the start of a chosen entry decides; the name after it is only text.
    QTest::newRow("a list entry") << u"123456      Sara Khan"_s << qint64(123456) << QString();
    QTest::newRow("a number typed") << u"12"_s << qint64(12) << QString();
    QTest::newRow("a name typed")
        << u"Sara"_s << qint64(0)
        << u"Error: Choose a patient from the list, or type a patient number: \"Sara\" is not one."_s;
    QTest::newRow("empty") << QString() << qint64(0)
                           << u"Error: Choose a patient from the list, or type a patient "
                              "number: \"\" is not one."_s;
    // The number can be read but belongs to nobody, which has its own message.
    QTest::newRow("no such patient")
        << u"99      Nobody"_s << qint64(0) << u"Error: There is no patient with the number 99."_s;
}

void tst_PharmacyViews::aTypedPatientIsCheckedStrictly()
{
    QFETCH(QString, typed);
    QFETCH(qint64, pid);
    QFETCH(QString, refusal);
    // A refusal leaves the assignment undone, so refused rows expect this 0.
    qint64 found = 0;
    QCOMPARE(refusalOf([&] { found = PharmacyReports(db()).typedPatient(typed); }), refusal);
    QCOMPARE(found, pid);
}

void tst_PharmacyViews::reportRightsAreChecked()
{
    const QString refused =
        refusalTitle(Refusal::NotGranted) + u": "_s + refusalText(Refusal::NotGranted);
    PharmacyReports reports(db());
    // The sale report needs RC and the purchase report RD. Each is withdrawn alone, to show that
    // it closes its own report and not the other.
    currentUser().rights.set(MedicineSection, Flag::RC, false);
    QCOMPARE(refusalOf([&] { reports.saleListing({}); }), refused);
    QCOMPARE(refusalOf([&] { reports.purchaseListing({}); }), QString());
    // Must be back before RD goes, or the last check would fail for the wrong reason.
    currentUser().rights.set(MedicineSection, Flag::RC, true);
    currentUser().rights.set(MedicineSection, Flag::RD, false);
    QCOMPARE(refusalOf([&] { reports.purchaseListing({}); }), refused);
    QCOMPARE(refusalOf([&] { reports.saleListing({}); }), QString());
}

void tst_PharmacyViews::theUpgradeFromStampThirteen()
{
    // A database of stamp 13: no report indexes, and the views of that version.
    const bool sqlite = db().dialect().isSQLite();
    for (const QString &index : {u"ix_invr_pid"_s, u"ix_purchm_sid"_s, u"ix_pretm_sid"_s})
        db().exec(u"DROP INDEX "_s + index);
    db().exec(u"DROP VIEW QStokcSaleSummary"_s);
    // This form reads GTotal from Net, so a sale whose Total differs from its Net shows whether
    // the upgrade replaced the view.
    db().exec(u"CREATE VIEW QStokcSaleSummary AS SELECT 'S' AS SType, InvNo, PID, Dat, "
              "InvTime, Net AS GTotal FROM InvM"_s);
    // The database was created with the current stamp, so it has to be set back or the upgrade
    // would not see an old one.
    db().exec(u"UPDATE TStack SET Valu2 = '13' WHERE SNO = 26"_s);
    // Net is 100 and Total 120: the old view would give 100, the current one gives 120.
    sale(1, at(10, QTime(10, 0)), 1, {{u"PAN"_s, 2, 0, u"50"_s, u"100"_s, u"20"_s}}, u"InvM"_s,
        u"120"_s);

    schema::UpgradeDatabase(db(), {true, {}});
    QCOMPARE(schema::readStamp(db()), schema::CurrentStamp);
    const QString indexSql = sqlite
        ? u"SELECT COUNT(*) FROM sqlite_master WHERE type = 'index' AND name IN (?, ?, ?)"_s
        : u"SELECT COUNT(*) FROM pg_indexes WHERE indexname IN (?, ?, ?)"_s;
    QCOMPARE(
        db().scalar(indexSql, {u"ix_invr_pid"_s, u"ix_purchm_sid"_s, u"ix_pretm_sid"_s})->toInt(),
        3);
    QCOMPARE(amountsOf(db(), u"SELECT GTotal FROM QStokcSaleSummary"_s), QStringList {u"120"_s});
    SaleCriteria c;
    // A period of a single second, the sale's own, so the listing has to read date and time
    // correctly after the upgrade.
    c.period = std::pair {at(10, QTime(10, 0)), at(10, QTime(10, 0))};
    QCOMPARE(PharmacyReports(db()).saleListing(c).rows.size(), 1);
}

void tst_PharmacyViews::aReadOnlyRoleListsBothReports()
{
    if (db().dialect().isSQLite())
        QSKIP("roles are a server's");
    standardDocuments();
    buying(1, QDate(2026, 12, 1), 4, {{u"PAN"_s, 10, 0, u"10"_s, u"100"_s, u"2"_s}});
    // Roles belong to the whole server and not to one database. The process number keeps runs at
    // the same time from sharing a name.
    const QString role = u"report_reader_%1"_s.arg(QCoreApplication::applicationPid());
    db().exec(u"DROP ROLE IF EXISTS "_s + role);
    db().exec(u"CREATE ROLE "_s + role + u" LOGIN"_s);
    // In PostgreSQL this covers views as well, but only those that exist at this moment, so it has
    // to follow the schema.
    db().exec(u"GRANT SELECT ON ALL TABLES IN SCHEMA public TO "_s + role);
    ConnectionUrl url = m_test->url();
    url.user = role;
    // The role was created without a password, so the server has to accept it without one.
    url.password.clear();
    {
        // Lives in its own block, so that the reader is gone before its role is dropped.
        Database reader;
        reader.open(url, IfMissing::Refuse);
        PharmacyReports reports(reader);
        for (SaleLayout layout :
            {SaleLayout::Detailed, SaleLayout::Grouped, SaleLayout::InvoiceSummary}) {
            SaleCriteria c;
            c.layout = layout;
            c.period = std::pair {at(1, QTime(0, 0)), at(14, QTime(23, 59, 59))};
            // The role may only select, so a listing that wrote anything, even a temporary result
            // into a table, would fail here.
            QVERIFY(!reports.saleListing(c).rows.isEmpty());
        }
        QCOMPARE(reports.purchaseListing({}).rows.size(), 1);
        // Proves that the role really cannot write; otherwise the listings above would show
        // nothing.
        QVERIFY_THROWS_EXCEPTION(DbError, reader.exec(u"DELETE FROM InvM"_s));
    }
    // PostgreSQL refuses to drop a role that still holds privileges, so they are taken back first.
    db().exec(u"REVOKE ALL ON ALL TABLES IN SCHEMA public FROM "_s + role);
    db().exec(u"DROP ROLE "_s + role);
}

// Supplies main() for this class. The moc output is included after it because the class is
// declared in a source file and not in a header.
QTEST_MAIN(tst_PharmacyViews)
#include "tst_PharmacyViews.moc"
