// Purchase cards and purchase return cards: their lines, checks and saves, on the engine of
// this run; other workstations are other processes.
#include "Clock.h"
#include "CommandRunner.h"
#include "DataHelpers.h"
#include "Golden.h"
#include "MessageRecorder.h"
#include "PurchaseCard.h"
#include "Schema.h"
#include "StockCard.h"
#include "StockLedger.h"
#include "SupplierLedger.h"
#include "TestDatabase.h"
#include "report/ReportLauncher.h"

#include <QProcess>
#include <QSqlRecord>
#include <QTest>

using namespace vireo;
using namespace vireo::pharmacy;
using namespace vireo::test;
using namespace Qt::StringLiterals;

namespace {

// rowsOf() is a free function and cannot reach the test object's database, so init() points this
// at the current one. It does not own the database, and it is null between tests, so rowsOf()
// works only while a test is running.
Database *SharedTestDb = nullptr;

// Builds a line the way it is typed, as text, so the card does the parsing. With the defaults a
// pack costs 100 less 10 %, that is 90, which is the figure behind many totals below. Sales tax is
// left unset; tests that need it set it on the result.
TypedLine typed(const QString &code, const QString &batch, const QString &qty,
    const QString &bonus = {}, const QString &tp = u"100"_s, const QString &disc = u"10"_s)
{
    TypedLine line;
    line.code = code;
    line.batch = batch;
    // The day is the 15th on purpose of the checks below: stored batches are expected to show
    // 2028-01-01 and card lines Jan-2028, so the day typed must not survive a save.
    line.expiry = QDate(2028, 1, 15);
    line.retail = u"120"_s;
    line.companyDiscount = u"0"_s;
    line.tradePrice = tp;
    line.qty = qty;
    line.bonus = bonus;
    line.extraDiscount = disc;
    return line;
}

// The rows of a query, amounts written the same on both engines ("75", "23.95").
QStringList rowsOf(const QString &sql, const QVariantList &values = {})
{
    // One string per row, its cells joined by a bar, in the order of the SELECT. For example, a
    // batch row reads "1|101|B1|2028-01-01|12|0". Queries that can give several rows need an ORDER
    // BY, since the lists are compared in order.
    QStringList rows;
    QSqlQuery query = SharedTestDb->exec(sql, values);
    while (query.next()) {
        QStringList cells;
        for (int c = 0; c < query.record().count(); ++c) {
            const QVariant value = query.value(c);
            // Dates are kept away from the decimal conversion and written as ISO text by QVariant.
            // Any other value that converts to a decimal is written in its short form, so 75.0000
            // and 75 compare equal; the rest stays as plain text.
            const auto amount =
                value.typeId() == QMetaType::QDate ? std::nullopt : Decimal::fromVariant(value);
            cells << (amount ? amount->toShortString() : value.toString());
        }
        rows << cells.join(u'|');
    }
    return rows;
}

// Title and text of a refusal, copied out of the exception so that they can be compared after the
// command has ended. Both stay empty when nothing was refused.
struct Refused
{
    QString title;
    QString text;
};

// The refusal a command meets, or an empty one when it went through.
template<typename F> Refused refusalOf(F &&command)
{
    // Only CommandRefused is turned into a result. Another exception, such as a database error,
    // passes through to the caller and is not mistaken for a refusal.
    try {
        command();
    } catch (const CommandRefused &refused) {
        return {refused.title(), refused.text()};
    }
    return {};
}

} // namespace

// Qt Test calls init() before and cleanup() after every test function, and again for each row of
// its _data function. Each run therefore starts on a new database with the same suppliers and
// items, and expected card numbers can start from 1. Tests play several workstations by making
// cards with different computer names on the one database; the last three tests start real
// processes instead.
class tst_PurchaseCard : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void costAndNet_data();
    void costAndNet();
    void aTenLineTotalIsExactToTheLastDigit();
    void badLinesAreRefusedWithTheirMessages_data();
    void badLinesAreRefusedWithTheirMessages();
    void aChangedLineIsComparedWithTheOthers();
    void rightsAreCheckedByTheCard();
    void aSaveStoresTheWholeCard();
    void newBatchesAreNumberedPerItemInLineOrder();
    void cardsPostToTheSupplierLedger_data();
    void cardsPostToTheSupplierLedger();
    void aFreshCardDeletesNothing();
    void anUnknownSupplierStoresNothing();
    void anEditedCardRecountsRemovedLinesAndMovesSupplier();
    void aCardChangedElsewhereIsNotOverwritten();
    void returnLimits_data();
    void returnLimits();
    void aReturnStoresNoBatchesOrPrices();
    void aReturnShortAtSaveStoresNothing();
    void anEditedReturnSavedUnchangedIsAccepted();
    void removeAMiddleLineAddOneRestore();
    void loadingAPurchaseKeepsTheUnsavedLines();
    void aLostConnectionMidSaveStoresNothing_data();
    void aLostConnectionMidSaveStoresNothing();
    void printoutsOfBothKinds();
    void workstationsBuyAndReturnAtOnce();
    void twoReturnsOfTheLastPacks();
    void twoPurchasesOfOneNewBatch();

private:
    // Valid only between init() and cleanup(), because m_test is null outside them.
    Database &db() { return m_test->db(); }
    // Each call gives a new, empty card for workstation WS1 and user 1. Two such cards share the
    // same scratch rows in the database, which is what lets a second card restore what the first
    // one left unsaved.
    PurchaseCard purchase() { return PurchaseCard(db(), CardKind::Purchase, u"WS1"_s, 1); }
    PurchaseCard purchaseReturn() { return PurchaseCard(db(), CardKind::Return, u"WS1"_s, 1); }
    // Buys `qty` packs of the batch on a card of its own.
    qint64 buy(const QString &code, const QString &batch, int qty);
    // One row of four counts: packs and units of the item, then packs and units of the batch.
    // "13|0|5|0" means 13 packs of the item, 5 of them in this batch.
    QStringList stock(const QString &code, const QString &batch);
    int runWorker(const QStringList &args, QProcess &process);
    // The supplier's stored balances equal a full recompute, and its own balance the last.
    void verifyBalances(qint64 supplier);
    std::unique_ptr<TestDatabase> m_test;
};

void tst_PurchaseCard::init()
{
    // The database must exist before SharedTestDb takes its address and before the schema is
    // created in it.
    m_test = std::make_unique<TestDatabase>();
    SharedTestDb = &db();
    schema::initDatabase(db(), {u"/tmp/"_s, {}, QDate(2026, 12, 14)});
    // The clock is stopped at the same day the schema is created with, so results that depend on
    // the date do not change from one day to the next.
    Clock::setFixed(QDateTime(QDate(2026, 12, 14), QTime(10, 0)));
    // The current user is global to the process, so rights are cleared first and then every flag
    // of the medicine section is granted. Tests of refusals take single flags away again.
    currentUser().rights = {};
    for (int f = 0; f < FlagCount; ++f)
        currentUser().rights.set(MedicineSection, Flag(f), true);
    db().exec(u"INSERT INTO Company (ID, Name) VALUES (7, 'Abbott')"_s);
    db().exec(u"INSERT INTO Supplier (SID, Name, Address, Balance) VALUES "
              "(1, 'Medi Traders', 'Saddar', 0), (2, 'Zafar Sons', 'Mall Road', 0)"_s);
    // The three items belong to company 7 inserted above and have different pack sizes, 10, 1 and
    // 20. None has stock or a batch yet; tests create these by buying.
    db().exec(u"INSERT INTO Stock (Code, Name, CMP, Pack, Stax) VALUES "
              "('101', 'Panadol', 7, 10, 0), ('102', 'Brufen', 7, 1, 0), "
              "('103', 'Arinac', 7, 20, 0)"_s);
}

void tst_PurchaseCard::cleanup()
{
    // The pointer is cleared before the database goes, so it never points at a destroyed object.
    // The clock and the user are global and would carry over into the next test if they were not
    // reset.
    SharedTestDb = nullptr;
    m_test.reset();
    Clock::reset();
    currentUser() = {};
}

qint64 tst_PurchaseCard::buy(const QString &code, const QString &batch, int qty)
{
    // Goes through the ordinary commit and save instead of inserting rows, so the stock, the
    // batch, the prices and the ledger posting all exist afterwards. It uses supplier 1 and the
    // default prices, and in a new database the card it returns is number 1.
    PurchaseCard card = purchase();
    card.setSupplier(1);
    card.commitLine(typed(code, batch, QString::number(qty)));
    return card.save().card;
}

QStringList tst_PurchaseCard::stock(const QString &code, const QString &batch)
{
    // The outer join keeps the item's row even when the batch does not exist. The batch is bound
    // first because its placeholder stands in the join, ahead of the item code in the WHERE.
    return rowsOf(
        u"SELECT Stock.Qty, Stock.Units, BatchExpiry.Qty, BatchExpiry.Units FROM Stock "
        "LEFT OUTER JOIN BatchExpiry ON BatchExpiry.Code = Stock.Code AND BatchExpiry.Batch = ? "
        "WHERE Stock.Code = ?"_s,
        {batch, code});
}

// Net is what the packs bought cost, tax included. Cost per pack leaves tax out and spreads the
// price over the bonus packs as well: 10 packs at 90 make 900, and 900 over 10 + 2 packs is 75.
void tst_PurchaseCard::costAndNet_data()
{
    QTest::addColumn<QString>("tp");
    QTest::addColumn<QString>("disc");
    QTest::addColumn<QString>("tax");
    QTest::addColumn<QString>("qty");
    QTest::addColumn<QString>("bonus");
    QTest::addColumn<QString>("cost");
    QTest::addColumn<QString>("net");
    QTest::newRow("10 packs at 100, 10 %, bonus 2")
        << u"100"_s << u"10"_s << u"0"_s << u"10"_s << u"2"_s << u"75.0000"_s << u"900.0000"_s;
    // Tax adds 10 times 5 to the net, 900 + 50 = 950, while the cost per pack stays at 75.
    QTest::newRow("the same with tax 5 a pack: tax is not cost")
        << u"100"_s << u"10"_s << u"5"_s << u"10"_s << u"2"_s << u"75.0000"_s << u"950.0000"_s;
    // 1000 over 12 packs does not end, so the cost is held to four decimals, 83.3333.
    QTest::newRow("a repeating fraction")
        << u"100"_s << u"0"_s << u"0"_s << u"10"_s << u"2"_s << u"83.3333"_s << u"1000.0000"_s;
    // 33.33 less 7.5 % is 30.83025, shown as a cost of 30.8303. Three packs make 92.49075, the tax
    // adds 1.5, and 93.99075 is rounded to the cent as 93.99.
    QTest::newRow("fractions rounded once")
        << u"33.33"_s << u"7.5"_s << u"0.5"_s << u"3"_s << u""_s << u"30.8303"_s << u"93.9900"_s;
    // An empty discount or tax counts as 0 and does not get the line refused.
    QTest::newRow("no discount, no bonus")
        << u"12.5"_s << u""_s << u""_s << u"4"_s << u"0"_s << u"12.5000"_s << u"50.0000"_s;
    // One pack paid and two free: 10 over 3 packs gives 3.3333, while the net stays at the full
    // 10.
    QTest::newRow("all bonus but one")
        << u"10"_s << u"0"_s << u"0"_s << u"1"_s << u"2"_s << u"3.3333"_s << u"10.0000"_s;
}

void tst_PurchaseCard::costAndNet()
{
    QFETCH(QString, tp);
    QFETCH(QString, disc);
    QFETCH(QString, tax);
    QFETCH(QString, qty);
    QFETCH(QString, bonus);
    QFETCH(QString, cost);
    QFETCH(QString, net);
    // No supplier is set here: a line can be committed and priced without one, and the supplier is
    // asked for at the save.
    PurchaseCard card = purchase();
    TypedLine line = typed(u"101"_s, u"B1"_s, qty, bonus, tp, disc);
    line.salesTax = tax;
    const int index = card.commitLine(line);
    QCOMPARE(card.lines().at(index).costPerPack.toString(4), cost);
    QCOMPARE(card.lines().at(index).net.toString(4), net);
    // With a single line the card's total must equal that line's net.
    QCOMPARE(card.total().toString(4), net);
}

void tst_PurchaseCard::aTenLineTotalIsExactToTheLastDigit()
{
    // 12.345 less 3 % is 11.97465 a pack; each line's value is rounded once to the cent.
    PurchaseCard card = purchase();
    card.setSupplier(1);
    // Quantities 1 to 10 come to 55 packs. Rounded line by line the sum is 658.60, but 55 times
    // 11.97465 is 658.60575, which rounded once at the end would be 658.61. The test thus tells
    // the two ways of rounding apart.
    for (int i = 1; i <= 10; ++i)
        card.commitLine(
            typed(u"101"_s, u"L%1"_s.arg(i), QString::number(i), {}, u"12.345"_s, u"3"_s));
    QCOMPARE(card.total().toString(4), u"658.6000"_s);
    const SavedCard saved = card.save();
    QCOMPARE(saved.total.toString(4), u"658.6000"_s);
    QCOMPARE(rowsOf(u"SELECT Net FROM Purchase WHERE Crd = ? AND SNO IN (2, 10) "
                    "ORDER BY SNO"_s,
                 {saved.card}),
        QStringList({u"23.95"_s, u"119.75"_s}));
    // The stored lines are added up again as decimals, so the rows of the card must give the same
    // total as the screen and the save did.
    Decimal stored;
    for (const QString &net : rowsOf(u"SELECT Net FROM Purchase WHERE Crd = ?"_s, {saved.card}))
        stored += *Decimal::parse(net);
    QCOMPARE(stored.toString(4), u"658.6000"_s);
}

// Each row puts one bad value into a line that is otherwise good, and names the exact title and
// text the user sees. The double spaces and the spacing around the colon are part of the messages
// compared.
void tst_PurchaseCard::badLinesAreRefusedWithTheirMessages_data()
{
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("value");
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("text");
    // The batch is two spaces, so a blank batch has to be treated as a missing one.
    QTest::newRow("no batch") << u"batch"_s << u"  "_s << u"Batch"_s
                              << u"Enter  Batch and Expiry Please."_s;
    QTest::newRow("no packs") << u"qty"_s << u"0"_s << u"Quantity"_s << u"Enter Quantity Please"_s;
    QTest::newRow("packs not a number")
        << u"qty"_s << u"1.5"_s << u"Qty"_s << u"Qty \"1.5\" is not a whole number of packs."_s;
    QTest::newRow("unknown item") << u"code"_s << u"999"_s << u"No Item found"_s
                                  << u"Item with code : 999 does not exist"_s;
    QTest::newRow("price not a number")
        << u"retail"_s << u"12a"_s << u"Retail"_s << u"Retail \"12a\" is not a number."_s;
    QTest::newRow("trade price below 0") << u"tp"_s << u"-1"_s << u"TP"_s << u"TP -1 is below 0."_s;
    // Half a percent over the limit is enough to be refused; the value appears in the message as
    // it was typed.
    QTest::newRow("discount above 100")
        << u"disc"_s << u"100.5"_s << u"Disc"_s << u"Disc 100.5 is above 100 %."_s;
    QTest::newRow("company discount above 100")
        << u"cdisc"_s << u"120"_s << u"CDisc"_s << u"CDisc 120 is above 100 %."_s;
    // The first line is B1. "b 1" counts as the same batch, so case and inner spaces are ignored
    // when lines are compared.
    QTest::newRow("a second line of the same code and batch")
        << u"batch"_s << u"b 1"_s << u"Double"_s << u"This Item is already entered."_s;
}

void tst_PurchaseCard::badLinesAreRefusedWithTheirMessages()
{
    QFETCH(QString, field);
    QFETCH(QString, value);
    QFETCH(QString, title);
    QFETCH(QString, text);
    PurchaseCard card = purchase();
    card.setSupplier(1);
    // A good line goes in first. It gives the duplicate case something to clash with, and it shows
    // below that a refusal leaves earlier lines alone.
    card.commitLine(typed(u"101"_s, u"B1"_s, u"5"_s));
    TypedLine line = typed(u"101"_s, u"B2"_s, u"5"_s);
    if (field == u"batch"_s)
        line.batch = value;
    else if (field == u"qty"_s)
        line.qty = value;
    else if (field == u"code"_s)
        line.code = value;
    else if (field == u"retail"_s)
        line.retail = value;
    else if (field == u"tp"_s)
        line.tradePrice = value;
    else if (field == u"disc"_s)
        line.extraDiscount = value;
    else if (field == u"cdisc"_s)
        line.companyDiscount = value;
    const Refused refused = refusalOf([&] { card.commitLine(line); });
    QCOMPARE(refused.title, title);
    QCOMPARE(refused.text, text);
    // A refused line must reach neither the card nor its scratch rows in TempPurch; both still
    // hold just the first line.
    QCOMPARE(card.lines().size(), 1);
    QCOMPARE(CountRecords(db(), u"TempPurch"_s, {}), 1);
    // The same code with another batch is a line of its own.
    QCOMPARE(card.commitLine(typed(u"101"_s, u"B2"_s, u"5"_s)), 1);
}

// The second argument of commitLine() is the index, from 0, of the line being replaced. That line
// is left out of the duplicate check, but the others are not.
void tst_PurchaseCard::aChangedLineIsComparedWithTheOthers()
{
    PurchaseCard card = purchase();
    card.commitLine(typed(u"101"_s, u"B1"_s, u"5"_s));
    card.commitLine(typed(u"101"_s, u"B2"_s, u"5"_s));
    // Taking the second line back and giving it the first line's batch is refused...
    const Refused refused =
        refusalOf([&] { card.commitLine(typed(u"101"_s, u"B1"_s, u"7"_s), 1); });
    QCOMPARE(refused.text, u"This Item is already entered."_s);
    // ... while changing a line without changing its batch is not.
    QCOMPARE(card.commitLine(typed(u"101"_s, u"B2"_s, u"7"_s), 1), 1);
    QCOMPARE(card.lines().at(1).qty, 7);
    // The scratch rows follow the card at once, and their sno is the line's index plus 1. The
    // refused change to B1 with 7 packs left no trace.
    QCOMPARE(rowsOf(u"SELECT sno, Batch, Qty FROM TempPurch ORDER BY sno"_s),
        QStringList({u"1|B1|5"_s, u"2|B2|7"_s}));
}

// Takes one right away at a time, tries what it guards, and gives it back before the next turn.
// The checks sit in the card's own methods, so they hold whichever screen calls them.
void tst_PurchaseCard::rightsAreCheckedByTheCard()
{
    PurchaseCard card = purchase();
    card.setSupplier(1);
    // The card is filled and saved while all rights are still there, so each later refusal can
    // only come from the flag removed in that turn.
    card.commitLine(typed(u"101"_s, u"B1"_s, u"5"_s));
    const SavedCard saved = card.save();
    for (Flag flag : {Flag::RSav, Flag::RF, Flag::RRPt, Flag::RL}) {
        currentUser().rights.set(MedicineSection, flag, false);
        PurchaseCard other = purchaseReturn();
        Refused refused;
        switch (flag) {
        case Flag::RSav:
            refused = refusalOf([&] { purchase().commitLine(typed(u"101"_s, u"B9"_s, u"1"_s)); });
            // Checked here because the next command overwrites the result. RSav guards both
            // committing a line and saving; the check after the switch covers the second.
            QCOMPARE(refused.text, vireo::refusalText(vireo::Refusal::NotGranted));
            refused = refusalOf([&] { card.save(); });
            break;
        case Flag::RF:
            refused = refusalOf([&] { purchase().load(saved.card); });
            break;
        case Flag::RRPt:
            refused = refusalOf([&] { card.requirePrint(); });
            break;
        default:
            // RL also guards two commands, restoring unsaved lines and opening the ledger, so the
            // first one is checked before the second replaces it.
            refused = refusalOf([&] { other.restoreUnsaved(); });
            QCOMPARE(refused.text, vireo::refusalText(vireo::Refusal::NotGranted));
            refused = refusalOf([&] { card.requireLedger(); });
            break;
        }
        QCOMPARE(refused.title, vireo::refusalTitle(vireo::Refusal::NotGranted));
        QCOMPARE(refused.text, vireo::refusalText(vireo::Refusal::NotGranted));
        currentUser().rights.set(MedicineSection, flag, true);
    }
    // Still the one card saved at the start; the refused save added none.
    QCOMPARE(CountRecords(db(), u"PurchM"_s, {}), 1);
}

// B1 is bought first and takes serial 1 of item 101. On the next card N1 and N2 take 2 and 3
// although the known batch and another item stand between them, and item 102 starts again at 1.
void tst_PurchaseCard::newBatchesAreNumberedPerItemInLineOrder()
{
    buy(u"101"_s, u"B1"_s, 5);
    PurchaseCard card = purchase();
    card.setSupplier(1);
    card.commitLine(typed(u"101"_s, u"N1"_s, u"2"_s));
    // The known batch comes back with other prices and a later expiry, to show which of them a
    // second purchase may change.
    TypedLine known = typed(u"101"_s, u"B1"_s, u"1"_s, {}, u"90"_s);
    known.retail = u"130"_s;
    known.expiry = QDate(2030, 6, 1);
    card.commitLine(known);
    card.commitLine(typed(u"102"_s, u"C1"_s, u"3"_s, u"1"_s));
    card.commitLine(typed(u"101"_s, u"N2"_s, u"4"_s, u"1"_s));
    card.save();
    // A new batch takes the next serial of its item; a known one gets the line's prices and
    // keeps its expiry.
    QCOMPARE(rowsOf(u"SELECT Code, Batch, SNO, ExpDate, Retail, TP, Qty, Units FROM BatchExpiry "
                    "ORDER BY Code, SNO"_s),
        QStringList({u"101|B1|1|2028-01-01|130|90|6|0"_s, u"101|N1|2|2028-01-01|120|100|2|0"_s,
            u"101|N2|3|2028-01-01|120|100|5|0"_s, u"102|C1|1|2028-01-01|120|100|4|0"_s}));
    // Item 101 now has 6 packs of B1, 2 of N1 and 5 of N2, 13 in all. N2's 5 are 4 bought and 1
    // bonus.
    QCOMPARE(stock(u"101"_s, u"N2"_s), QStringList({u"13|0|5|0"_s}));
}

void tst_PurchaseCard::aSaveStoresTheWholeCard()
{
    PurchaseCard card = purchase();
    card.setSupplier(1);
    card.setReference(u"INV-9"_s);
    // Typed with a space, "B 1" is stored as B1, as the rows below show. 12 packs come in for the
    // 900 paid, so the cost is 75 a pack.
    card.commitLine(typed(u"101"_s, u"B 1"_s, u"10"_s, u"2"_s));
    card.commitLine(typed(u"102"_s, u"C1"_s, u"5"_s, {}, u"40"_s, u"0"_s));
    const SavedCard saved = card.save();
    QCOMPARE(saved.card, 1);
    // 900 for the first line and 5 times 40, 200, for the second, which has no discount.
    QCOMPARE(saved.total.toString(2), u"1100.00"_s);
    QCOMPARE(rowsOf(u"SELECT Crd, SID, RefNO, CompN, UID FROM PurchM"_s),
        QStringList({u"1|1|INV-9|WS1|1"_s}));
    QCOMPARE(rowsOf(u"SELECT SNO, Code, Name, Batch, Expiry, Cost, Qty, Bon, Net FROM Purchase "
                    "WHERE Crd = 1 ORDER BY SNO"_s),
        QStringList({u"1|101|Panadol|B1|Jan-2028|75|10|2|900"_s,
            u"2|102|Brufen|C1|Jan-2028|40|5|0|200"_s}));
    // Batches added with the packs bought and the bonus, then recounted with the items.
    QCOMPARE(rowsOf(u"SELECT SNO, Code, Batch, ExpDate, Qty, Units FROM BatchExpiry "
                    "ORDER BY Code"_s),
        QStringList({u"1|101|B1|2028-01-01|12|0"_s, u"1|102|C1|2028-01-01|5|0"_s}));
    QCOMPARE(stock(u"101"_s, u"B1"_s), QStringList({u"12|0|12|0"_s}));
    QCOMPARE(stock(u"102"_s, u"C1"_s), QStringList({u"5|0|5|0"_s}));
    // The item itself also takes the prices of the line just bought, along with the cost worked
    // out for it.
    QCOMPARE(rowsOf(u"SELECT Retail, TP, Disc, Cost FROM Stock WHERE Code = '101'"_s),
        QStringList({u"120|100|10|75"_s}));
    QCOMPARE(rowsOf(u"SELECT Crd, SNO, Code, Qty, Bon FROM PurchaseTemp ORDER BY SNO"_s),
        QStringList({u"1|1|101|10|2"_s, u"1|2|102|5|0"_s}));
    // The scratch rows go with a successful save, so the same lines cannot be restored and bought
    // a second time.
    QCOMPARE(CountRecords(db(), u"TempPurch"_s, {}), 0);

    // A second card of a batch already bought changes its prices, not its expiry.
    PurchaseCard second = purchase();
    second.setSupplier(2);
    TypedLine again = typed(u"101"_s, u"B1"_s, u"3"_s, {}, u"110"_s, u"0"_s);
    again.expiry = QDate(2030, 5, 1);
    second.commitLine(again);
    QCOMPARE(second.save().card, 2);
    // Still one row for the batch: 12 packs and 3 more make 15, the trade price is now 110, and
    // the expiry is the first card's.
    QCOMPARE(rowsOf(u"SELECT COUNT(*), MAX(TP), MAX(ExpDate), MAX(Qty) FROM "
                    "BatchExpiry WHERE Code = '101'"_s),
        QStringList({u"1|110|2028-01-01|15"_s}));
    // Only the card saved is written to PurchaseTemp; the first card's rows stay.
    QCOMPARE(rowsOf(u"SELECT Crd, COUNT(*) FROM PurchaseTemp GROUP BY Crd ORDER BY Crd"_s),
        QStringList({u"1|2"_s, u"2|1"_s}));
}

void tst_PurchaseCard::verifyBalances(qint64 supplier)
{
    // The ledger keeps a running balance on its rows and a balance for the supplier. Both are
    // compared with figures recomputed from the postings, so a posting changed, moved or inserted
    // without updating the later balances is found.
    accounts::SupplierLedger ledger(db());
    const accounts::SupplierLedger::Check check = ledger.fullRecompute(supplier);
    QCOMPARE(ledger.storedBalances(supplier), check.rows);
    QCOMPARE(ledger.balance(supplier), check.final);
}

// The amount lands in a different column by kind and payment: a purchase on cash in Credit, a
// purchase on credit in Debit, a return on cash in Credit, and a return on debit in Ret. Loc is 1
// for purchases and 2 for returns.
void tst_PurchaseCard::cardsPostToTheSupplierLedger_data()
{
    QTest::addColumn<bool>("isReturn");
    QTest::addColumn<bool>("onCash");
    QTest::addColumn<QString>("tp");
    // BillTot|Debit|Credit|Ret|Loc|Details of the posting
    QTest::addColumn<QString>("posting");
    QTest::newRow("purchase on cash, a fraction")
        << false << true << u"33.337"_s
        << u"300.03|0|300.03|0|1|1: Purchase from Medi Traders (1)"_s;
    QTest::newRow("purchase on credit")
        << false << false << u"33.337"_s
        << u"300.03|300.03|0|0|1|1: Purchase from Medi Traders (1)"_s;
    QTest::newRow("return on cash, whole money")
        << true << true << u"33.337"_s << u"300|0|300|0|2|Stock Return from Medi Traders"_s;
    QTest::newRow("return on debit")
        << true << false << u"33.337"_s << u"300|0|0|300|2|Stock Return from Medi Traders"_s;
}

void tst_PurchaseCard::cardsPostToTheSupplierLedger()
{
    QFETCH(bool, isReturn);
    QFETCH(bool, onCash);
    QFETCH(QString, tp);
    QFETCH(QString, posting);
    // A return needs packs in stock. This purchase also posts to the ledger, so the number of
    // postings is taken after it.
    if (isReturn)
        buy(u"101"_s, u"B1"_s, 20);
    const qint64 earlier = CountRecords(db(), u"SuppAcc"_s, {});
    PurchaseCard card = isReturn ? purchaseReturn() : purchase();
    card.setSupplier(1);
    card.setOnCash(onCash);
    // 10 packs at 33.337 less 10 %: 300.033, a cent short of a whole amount.
    card.commitLine(typed(u"101"_s, u"B1"_s, u"10"_s, {}, tp, u"10"_s));
    const SavedCard saved = card.save();
    QCOMPARE(CountRecords(db(), u"SuppAcc"_s, {}), earlier + 1);
    // Purchases and returns are numbered separately, so the purchase above and the return here are
    // both card 1. RefNo alone would match both postings; Loc picks the right one. A purchase
    // keeps its cents, 300.03, and a return is settled at 300.
    QCOMPARE(rowsOf(u"SELECT BillTot, Debit, Credit, Ret, Loc, Details FROM SuppAcc "
                    "WHERE RefNo = ? AND Loc = ?"_s,
                 {saved.card, isReturn ? 2 : 1}),
        QStringList({posting}));
    verifyBalances(1);
    QCOMPARE(saved.balance, accounts::SupplierLedger(db()).balance(1));

    // Saved again with another total, the posting changes in place.
    const auto key = accounts::SupplierLedger(db()).findCardPosting(
        isReturn ? accounts::PostingOrigin::PurchaseReturn : accounts::PostingOrigin::Purchase,
        saved.card);
    QVERIFY(key);
    // After a save the object stands for the saved card, so this replaces its line and the next
    // save updates the same card. Entry and serial of the posting must stay as they were, and no
    // second posting may appear.
    card.commitLine(typed(u"101"_s, u"B1"_s, u"4"_s, {}, tp, u"10"_s), 0);
    card.save();
    QCOMPARE(CountRecords(db(), u"SuppAcc"_s, {}), earlier + 1);
    const auto again = accounts::SupplierLedger(db()).findCardPosting(
        isReturn ? accounts::PostingOrigin::PurchaseReturn : accounts::PostingOrigin::Purchase,
        saved.card);
    QCOMPARE(again->entry, key->entry);
    QCOMPARE(again->serial, key->serial);
    verifyBalances(1);
}

void tst_PurchaseCard::aFreshCardDeletesNothing()
{
    PurchaseCard card = purchase();
    card.setSupplier(1);
    // The number shown before a save is a forecast and reserves nothing. Another card can take it
    // in the meantime, so the real number has to be read from the result of save().
    QCOMPARE(card.predictedNumber(), 1);
    card.commitLine(typed(u"101"_s, u"B1"_s, u"4"_s));
    // Meanwhile another workstation saves card 1.
    {
        PurchaseCard other(db(), CardKind::Purchase, u"WS2"_s, 2);
        other.setSupplier(2);
        other.commitLine(typed(u"102"_s, u"C1"_s, u"6"_s));
        QCOMPARE(other.save().card, 1);
    }
    // The card moves on to number 2. Had it kept the forecast 1, its save would have met the other
    // workstation's card of that number.
    QCOMPARE(card.save().card, 2);
    QCOMPARE(rowsOf(u"SELECT Crd, Code, Qty FROM Purchase ORDER BY Crd"_s),
        QStringList({u"1|102|6"_s, u"2|101|4"_s}));
    // Each workstation cleared only its own scratch rows.
    QCOMPARE(CountRecords(db(), u"TempPurch"_s, {}), 0);
}

// The supplier is checked at the save, first for being set at all and then for existing. Either
// refusal leaves no card and no batch behind, and the typed line stays in the scratch rows for
// another try.
void tst_PurchaseCard::anUnknownSupplierStoresNothing()
{
    PurchaseCard card = purchase();
    card.commitLine(typed(u"101"_s, u"B1"_s, u"4"_s));
    Refused refused = refusalOf([&] { card.save(); });
    QCOMPARE(refused.title, u"Supplier"_s);
    QCOMPARE(refused.text, u"Enter Supplier Code Please"_s);
    card.setSupplier(9);
    refused = refusalOf([&] { card.save(); });
    QCOMPARE(refused.title, u"Supplier"_s);
    QCOMPARE(refused.text, u" Supplier with code 9 does not exist."_s);
    QCOMPARE(CountRecords(db(), u"PurchM"_s, {}), 0);
    QCOMPARE(CountRecords(db(), u"BatchExpiry"_s, {}), 0);
    QCOMPARE(CountRecords(db(), u"TempPurch"_s, {}), 1);
}

void tst_PurchaseCard::anEditedCardRecountsRemovedLinesAndMovesSupplier()
{
    PurchaseCard card = purchase();
    card.setSupplier(1);
    card.setReference(u"R1"_s);
    card.commitLine(typed(u"101"_s, u"B1"_s, u"10"_s));
    card.commitLine(typed(u"102"_s, u"C1"_s, u"5"_s));
    const qint64 number = card.save().card;
    // Read before the edit so that it can be compared afterwards: a card saved again keeps its
    // RNDT, while its supplier and computer name change.
    const QString tag =
        db().scalar(u"SELECT RNDT FROM PurchM WHERE Crd = ?"_s, {number})->toString();

    PurchaseCard edit(db(), CardKind::Purchase, u"WS2"_s, 1);
    // An unknown number is not a refusal; load() simply returns false.
    QVERIFY(!edit.load(99));
    QVERIFY(edit.load(number));
    QCOMPARE(edit.supplierId(), 1);
    QCOMPARE(edit.reference(), u"R1"_s);
    QCOMPARE(edit.lines().size(), 2);
    QCOMPARE(edit.lines().at(0).costPerPack.toString(2), u"90.00"_s);
    // The expiry comes back as the first of the month, not as the 15th that was typed.
    QCOMPARE(edit.lines().at(1).expiry, QDate(2028, 1, 1));
    edit.removeLine(*edit.lineOfCode(u"102"_s));
    edit.setSupplier(2);
    // Looked up before the save, since afterwards the posting belongs to the other supplier.
    const auto posting =
        accounts::SupplierLedger(db()).findCardPosting(accounts::PostingOrigin::Purchase, number);
    QVERIFY(posting);
    const SavedCard saved = edit.save();
    QCOMPARE(saved.card, number);
    // The posting moved with the card: its entry kept, both suppliers' balances right.
    const auto moved =
        accounts::SupplierLedger(db()).findCardPosting(accounts::PostingOrigin::Purchase, number);
    QCOMPARE(moved->entry, posting->entry);
    QCOMPARE(moved->supplier, 2);
    QCOMPARE(CountRecords(db(), u"SuppAcc"_s, u"SID = 1"_s), 0);
    QCOMPARE(accounts::SupplierLedger(db()).balance(1), Decimal());
    verifyBalances(1);
    verifyBalances(2);
    QCOMPARE(rowsOf(u"SELECT Crd, SID, RNDT, CompN FROM PurchM"_s),
        QStringList({u"%1|2|%2|WS2"_s.arg(number).arg(tag)}));
    QCOMPARE(rowsOf(u"SELECT SNO, Code FROM Purchase"_s), QStringList({u"1|101"_s}));
    // The removed item and batch are counted again: nothing of them is left.
    QCOMPARE(stock(u"102"_s, u"C1"_s), QStringList({u"0|0|0|0"_s}));
    QCOMPARE(stock(u"101"_s, u"B1"_s), QStringList({u"10|0|10|0"_s}));
}

// Both workstations load the same card, and the one that saves second is refused. The change
// itself can still be typed; it is the save that compares the card with what is stored now.
void tst_PurchaseCard::aCardChangedElsewhereIsNotOverwritten()
{
    buy(u"101"_s, u"B1"_s, 10);
    PurchaseCard here = purchase();
    QVERIFY(here.load(1));
    {
        PurchaseCard there(db(), CardKind::Purchase, u"WS2"_s, 2);
        QVERIFY(there.load(1));
        there.commitLine(typed(u"101"_s, u"B1"_s, u"12"_s), 0);
        there.save();
    }
    here.commitLine(typed(u"101"_s, u"B1"_s, u"8"_s), 0);
    const Refused refused = refusalOf([&] { here.save(); });
    QCOMPARE(refused.title, u"Changed"_s);
    QCOMPARE(refused.text,
        u"Card 1 was saved again on WS2 after it was loaded here. Nothing was saved; load the "
        "card again to change it."_s);
    // The 12 packs saved on the other workstation stand, and the 8 typed here are not stored.
    QCOMPARE(rowsOf(u"SELECT Qty FROM Purchase"_s), QStringList({u"12"_s}));
    // Loaded again, it saves.
    QVERIFY(here.load(1));
    here.commitLine(typed(u"101"_s, u"B1"_s, u"8"_s), 0);
    QCOMPARE(here.save().card, 1);
    QCOMPARE(stock(u"101"_s, u"B1"_s), QStringList({u"8|0|8|0"_s}));
    verifyBalances(1);
}

// The limit applies to packs and bonus together: with 5 in stock, 4 and 2 are refused as 6, while
// 3 and 2 use up exactly what is there.
void tst_PurchaseCard::returnLimits_data()
{
    QTest::addColumn<QString>("qty");
    QTest::addColumn<QString>("bonus");
    QTest::addColumn<bool>("accepted");
    QTest::newRow("6 of 5") << u"6"_s << u""_s << false;
    QTest::newRow("qty and bonus over the stock") << u"4"_s << u"2"_s << false;
    QTest::newRow("all 5") << u"5"_s << u"0"_s << true;
    QTest::newRow("3 and 2 bonus") << u"3"_s << u"2"_s << true;
}

void tst_PurchaseCard::returnLimits()
{
    QFETCH(QString, qty);
    QFETCH(QString, bonus);
    QFETCH(bool, accepted);
    buy(u"101"_s, u"B1"_s, 5);
    // The limit is already applied when the line is committed, so the refused rows never reach a
    // save.
    PurchaseCard card = purchaseReturn();
    card.setSupplier(1);
    const Refused refused =
        refusalOf([&] { card.commitLine(typed(u"101"_s, u"B1"_s, qty, bonus)); });
    if (!accepted) {
        QCOMPARE(refused.title, u"Less Qty"_s);
        QCOMPARE(refused.text,
            u"The given Batch of item has Qty : 5. Please re-verify and try again."_s);
        QVERIFY(card.lines().isEmpty());
        return;
    }
    QCOMPARE(refused.text, QString());
    const SavedCard saved = card.save();
    QCOMPARE(saved.card, 1);
    QCOMPARE(stock(u"101"_s, u"B1"_s), QStringList({u"0|0|0|0"_s}));
}

void tst_PurchaseCard::aReturnStoresNoBatchesOrPrices()
{
    buy(u"101"_s, u"B1"_s, 5);
    const QStringList pricesBefore =
        rowsOf(u"SELECT Retail, TP, Disc, Cost FROM Stock WHERE Code = '101'"_s);
    PurchaseCard card = purchaseReturn();
    card.setSupplier(1);
    QCOMPARE(card.oldestBatchWithPacks(u"101"_s)->batch, u"B1"_s);
    // 2 packs at 33.33 less 0: 66.66, settled in whole money.
    card.commitLine(typed(u"101"_s, u"B1"_s, u"2"_s, {}, u"33.33"_s, u"0"_s));
    // The total is in whole money, 67, while the line stored in PReturn keeps its own 66.66.
    QCOMPARE(card.total().toString(2), u"67.00"_s);
    const SavedCard saved = card.save();
    QCOMPARE(saved.total.toString(2), u"67.00"_s);
    QCOMPARE(rowsOf(u"SELECT Crd, SID FROM PRetM"_s), QStringList({u"1|1"_s}));
    QCOMPARE(
        rowsOf(u"SELECT Code, Batch, Qty, Net FROM PReturn"_s), QStringList({u"101|B1|2|66.66"_s}));
    QCOMPARE(stock(u"101"_s, u"B1"_s), QStringList({u"3|0|3|0"_s}));
    // The return was priced at 33.33, yet the prices of the item and the batch stay as the
    // purchase set them. Only the counts change.
    QCOMPARE(
        rowsOf(u"SELECT Retail, TP, Disc, Cost FROM Stock WHERE Code = '101'"_s), pricesBefore);
    QCOMPARE(rowsOf(u"SELECT TP FROM BatchExpiry"_s), QStringList({u"100"_s}));
    QCOMPARE(CountRecords(db(), u"PurchaseTemp"_s, u"Crd = 2"_s), 0);
    QCOMPARE(CountRecords(db(), u"TempPR"_s, {}), 0);
}

// Stock is checked again at the save, because it can fall after a line was accepted. Of 5 packs
// the other workstation takes 3, so the 4 typed here no longer fit the 2 that are left.
void tst_PurchaseCard::aReturnShortAtSaveStoresNothing()
{
    buy(u"101"_s, u"B1"_s, 5);
    PurchaseCard card = purchaseReturn();
    card.setSupplier(1);
    card.commitLine(typed(u"101"_s, u"B1"_s, u"4"_s));
    // Another workstation returns 3 of the 5 packs first.
    {
        PurchaseCard other(db(), CardKind::Return, u"WS2"_s, 2);
        other.setSupplier(1);
        other.commitLine(typed(u"101"_s, u"B1"_s, u"3"_s));
        other.save();
    }
    const Refused refused = refusalOf([&] { card.save(); });
    QCOMPARE(refused.title, u"Less Qty"_s);
    QCOMPARE(
        refused.text, u"The given Batch of item has Qty : 2. Please re-verify and try again."_s);
    QCOMPARE(CountRecords(db(), u"PRetM"_s, {}), 1);
    QCOMPARE(stock(u"101"_s, u"B1"_s), QStringList({u"2|0|2|0"_s}));
    // The line waits to be lowered and saved again.
    QCOMPARE(CountRecords(db(), u"TempPR"_s, u"compN = 'WS1'"_s), 1);
    // The same card object can go on after the refusal: its line is lowered to 2 and the save
    // succeeds as return 2.
    card.commitLine(typed(u"101"_s, u"B1"_s, u"2"_s), 0);
    QCOMPARE(card.save().card, 2);
    QCOMPARE(stock(u"101"_s, u"B1"_s), QStringList({u"0|0|0|0"_s}));
}

// The return has already taken all 5 packs, so stock is 0. Without adding back the card's own
// packs, even saving it unchanged would be refused as too much.
void tst_PurchaseCard::anEditedReturnSavedUnchangedIsAccepted()
{
    buy(u"101"_s, u"B1"_s, 5);
    PurchaseCard card = purchaseReturn();
    card.setSupplier(1);
    card.commitLine(typed(u"101"_s, u"B1"_s, u"5"_s));
    const qint64 number = card.save().card;
    QCOMPARE(stock(u"101"_s, u"B1"_s), QStringList({u"0|0|0|0"_s}));

    PurchaseCard edit = purchaseReturn();
    QVERIFY(edit.load(number));
    // Loading writes the lines as this workstation's scratch rows.
    QCOMPARE(rowsOf(u"SELECT sno, code, Batch, Qty, compN, UID FROM TempPR"_s),
        QStringList({u"1|101|B1|5|WS1|1"_s}));
    // Its own packs count: the line can be taken back and committed unchanged.
    QCOMPARE(edit.returnablePacks(u"101"_s, u"B1"_s), 5);
    edit.commitLine(typed(u"101"_s, u"B1"_s, u"5"_s), 0);
    QCOMPARE(edit.save().card, number);
    QCOMPARE(stock(u"101"_s, u"B1"_s), QStringList({u"0|0|0|0"_s}));
    // One pack more than its own is refused.
    PurchaseCard more = purchaseReturn();
    QVERIFY(more.load(number));
    const Refused refused =
        refusalOf([&] { more.commitLine(typed(u"101"_s, u"B1"_s, u"6"_s), 0); });
    QCOMPARE(
        refused.text, u"The given Batch of item has Qty : 5. Please re-verify and try again."_s);
}

void tst_PurchaseCard::removeAMiddleLineAddOneRestore()
{
    PurchaseCard card = purchase();
    card.setSupplier(2);
    card.setReference(u"X7"_s);
    card.commitLine(typed(u"101"_s, u"B1"_s, u"1"_s));
    card.commitLine(typed(u"102"_s, u"C1"_s, u"2"_s));
    card.commitLine(typed(u"103"_s, u"D1"_s, u"3"_s));
    // Removing the second line must close the gap: 103 moves up to sno 2 and the next line added
    // becomes 3. The supplier and the reference are written on the scratch rows too, so a restore
    // can bring them back.
    card.removeLine(1);
    card.commitLine(typed(u"102"_s, u"C2"_s, u"4"_s));
    card.commitLine(typed(u"101"_s, u"B1"_s, u"9"_s), 0);
    QCOMPARE(rowsOf(u"SELECT sno, code, Batch, Qty, SID, PRCH FROM TempPurch "
                    "ORDER BY sno"_s),
        QStringList({u"1|101|B1|9|2|X7"_s, u"2|103|D1|3|2|X7"_s, u"3|102|C2|4|2|X7"_s}));

    // The workstation stops here; the lines come back in the same order on a new card.
    PurchaseCard restored = purchase();
    QVERIFY(restored.restoreUnsaved());
    QVERIFY(!restored.isEditedCard());
    QCOMPARE(restored.supplierId(), 2);
    QCOMPARE(restored.lines().size(), 3);
    for (int i = 0; i < 3; ++i) {
        QCOMPARE(restored.lines().at(i).code, card.lines().at(i).code);
        QCOMPARE(restored.lines().at(i).batch, card.lines().at(i).batch);
        QCOMPARE(restored.lines().at(i).qty, card.lines().at(i).qty);
        QCOMPARE(restored.lines().at(i).net, card.lines().at(i).net);
        QCOMPARE(restored.lines().at(i).costPerPack, card.lines().at(i).costPerPack);
    }
    // Another workstation's unsaved lines stay its own.
    PurchaseCard elsewhere(db(), CardKind::Purchase, u"WS2"_s, 1);
    QVERIFY(!elsewhere.restoreUnsaved());
    // A restored card goes on as a normal one: removing its first line renumbers the remaining
    // rows from 1.
    restored.removeLine(0);
    QCOMPARE(rowsOf(u"SELECT sno, code FROM TempPurch ORDER BY sno"_s),
        QStringList({u"1|103"_s, u"2|102"_s}));
}

// Unlike a return, whose lines are written as scratch rows on loading, a loaded purchase leaves
// TempPurch alone. Otherwise just looking at an old card would replace the lines typed but not yet
// saved on the same workstation.
void tst_PurchaseCard::loadingAPurchaseKeepsTheUnsavedLines()
{
    const qint64 number = buy(u"101"_s, u"B1"_s, 5);
    // Two lines typed on a fresh card, not saved yet.
    PurchaseCard fresh = purchase();
    fresh.setSupplier(2);
    fresh.commitLine(typed(u"102"_s, u"C1"_s, u"2"_s));
    fresh.commitLine(typed(u"103"_s, u"D1"_s, u"3"_s));

    // A saved card is looked at and left without saving.
    {
        PurchaseCard edit = purchase();
        QVERIFY(edit.load(number));
        QCOMPARE(edit.lines().size(), 1);
    }
    // The typed lines still come back, and the saved card's lines do not come back as a new
    // card that would buy them twice.
    PurchaseCard restored = purchase();
    QVERIFY(restored.restoreUnsaved());
    QCOMPARE(restored.lines().size(), 2);
    QCOMPARE(restored.lines().at(0).code, u"102"_s);
    QCOMPARE(restored.lines().at(1).code, u"103"_s);
}

// Each row names the beginning of a statement that runs partway through the save, so there is
// earlier work in the transaction that has to be undone.
void tst_PurchaseCard::aLostConnectionMidSaveStoresNothing_data()
{
    QTest::addColumn<bool>("isReturn");
    QTest::addColumn<QString>("cutBefore");
    QTest::newRow("purchase") << false << u"INSERT INTO PurchaseTemp"_s;
    QTest::newRow("return") << true << u"UPDATE BatchExpiry SET Qty"_s;
}

void tst_PurchaseCard::aLostConnectionMidSaveStoresNothing()
{
    QFETCH(bool, isReturn);
    QFETCH(QString, cutBefore);
    // Needs a server that can end a connection, so the test runs on PostgreSQL and is skipped on
    // the embedded engine.
    if (!db().dialect().isPostgres())
        QSKIP("an embedded database has no connection to lose");
    buy(u"101"_s, u"B1"_s, 5);
    const QStringList before = stock(u"101"_s, u"B1"_s);
    PurchaseCard card = isReturn ? purchaseReturn() : purchase();
    card.setSupplier(1);
    card.commitLine(typed(u"101"_s, u"B1"_s, u"2"_s));
    // A new batch on the card: if the failed save left part of its work behind, BatchExpiry would
    // have a second row.
    if (!isReturn)
        card.commitLine(typed(u"102"_s, u"C1"_s, u"3"_s));
    const QString header = card.headerTable();
    const qint64 cards = CountRecords(db(), header, {});
    const QStringList ledgerBefore = rowsOf(u"SELECT Entry, SNO, Balance FROM SuppAcc"_s);
    const QStringList balanceBefore = rowsOf(u"SELECT Balance FROM Supplier WHERE SID = 1"_s);

    // The server ends this workstation's connection just before the statement named.
    const qint64 pid = db().scalar(u"SELECT pg_backend_pid()"_s)->toLongLong();
    const std::unique_ptr<Database> server = m_test->connectAgain();
    bool armed = true;
    db().setStatementObserver([&](const QString &sql, const QVariantList &) {
        if (!armed || !sql.startsWith(cutBefore))
            return;
        // Disarmed first, so the connection is cut once and the observer lets later statements
        // pass.
        armed = false;
        server->exec(u"SELECT pg_terminate_backend(?)"_s, {pid});
        // pg_terminate_backend only signals the server process and may return before it has ended.
        // Waiting until it has left pg_stat_activity makes sure the next statement really meets a
        // lost connection.
        while (server->scalar(u"SELECT COUNT(*) FROM pg_stat_activity WHERE pid = ?"_s, {pid})
                   ->toLongLong() > 0)
            QTest::qWait(10);
    });
    MessageRecorder messages;
    // runCommand() reports the failure as a message and returns false, so the recorder must be in
    // place before the call.
    QVERIFY(!runCommand([&] { card.save(); }));
    // The observer refers to local variables of this test and is removed before other statements
    // run. Checking that it was disarmed proves that the save failed at the chosen statement and
    // not earlier.
    db().setStatementObserver({});
    QVERIFY(!armed);
    QCOMPARE(messages.shown.size(), 1);
    QCOMPARE(messages.shown[0].title, u"Error"_s);
    QCOMPARE(messages.shown[0].text, transactionLostText());
    // Read through the same Database object that lost its connection, so it has to be usable again
    // as well as unchanged in content.
    QCOMPARE(CountRecords(db(), header, {}), cards);
    QCOMPARE(stock(u"101"_s, u"B1"_s), before);
    QCOMPARE(CountRecords(db(), u"BatchExpiry"_s, {}), 1);
    QCOMPARE(rowsOf(u"SELECT Balance FROM Supplier WHERE SID = 1"_s), QStringList({u"0"_s}));

    // The lines are still there to save again, on this screen or after a restore.
    PurchaseCard restored = isReturn ? purchaseReturn() : purchase();
    QVERIFY(restored.restoreUnsaved());
    QCOMPARE(restored.lines().size(), card.lines().size());
    QVERIFY(runCommand([&] { restored.save(); }));
    QCOMPARE(CountRecords(db(), header, {}), cards + 1);
    QCOMPARE(stock(u"101"_s, u"B1"_s), QStringList({isReturn ? u"3|0|3|0"_s : u"7|0|7|0"_s}));
}

// The printouts are made from saved card numbers, so both cards are saved first. The purchase has
// a line with bonus and one with tax; the return gives back 3 packs and 1 bonus of the 12 bought.
void tst_PurchaseCard::printoutsOfBothKinds()
{
    PurchaseCard card = purchase();
    card.setSupplier(1);
    card.setReference(u"INV-9"_s);
    card.commitLine(typed(u"101"_s, u"B1"_s, u"10"_s, u"2"_s));
    TypedLine taxed = typed(u"102"_s, u"C1"_s, u"5"_s, {}, u"33.33"_s, u"7.5"_s);
    taxed.salesTax = u"0.5"_s;
    card.commitLine(taxed);
    const qint64 bought = card.save().card;
    PurchaseCard back = purchaseReturn();
    back.setSupplier(1);
    back.commitLine(typed(u"101"_s, u"B1"_s, u"3"_s, u"1"_s));
    const qint64 returned = back.save().card;

    // Carries the labels over into the report context and lays out the same report for both kinds.
    // What differs between a purchase and a return must therefore come from the printout's labels
    // and data.
    const auto layout = [](const CardPrintout &printout) {
        report::ReportContext context;
        context.labelTexts = printout.labels;
        return report::buildReport(u"rptPurch"_s, printout.data, true, false, context);
    };
    compareWithGolden(layout(card.printout(bought)), u"rptPurch.txt"_s);
    compareWithGolden(layout(back.printout(returned)), u"rptPurch-return.txt"_s);
    // A number that was never saved is refused with a message here, whereas load() returns false
    // for it.
    const Refused refused = refusalOf([&] { card.printout(99); });
    QCOMPARE(refused.text, u"Record does not exist"_s);
}

// Returns 0 once the process has started, not when it is done; finished() collects the exit code.
// Workers therefore overlap when several are started in a row. The database URL goes first so that
// they work on this test's database, and their error output is passed on to the test's own.
int tst_PurchaseCard::runWorker(const QStringList &args, QProcess &process)
{
    process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    process.start(QCoreApplication::applicationDirPath() + u"/purchase_worker"_s,
        QStringList {m_test->url().toDisplayString()} + args);
    return process.waitForStarted(60000) ? 0 : -1;
}

namespace {

// Exit codes of the workers, in the order they were started.
QList<int> finished(std::vector<std::unique_ptr<QProcess>> &workers)
{
    QList<int> codes;
    for (auto &worker : workers) {
        // Waiting for them one after another does not serialise them, as all were started before.
        // A worker that crashed counts as -1, which no test expects.
        worker->waitForFinished(120000);
        codes << (worker->exitStatus() == QProcess::NormalExit ? worker->exitCode() : -1);
    }
    return codes;
}

} // namespace

// Six processes buy and return at the same time, three of them on batch B1, so they compete for
// card numbers, stock counts and the supplier's ledger.
void tst_PurchaseCard::workstationsBuyAndReturnAtOnce()
{
    buy(u"101"_s, u"B1"_s, 20);
    const QList<QStringList> commands {
        {u"WSA"_s, u"purchase"_s, u"1"_s, u"101"_s, u"B2"_s, u"4"_s},
        {u"WSB"_s, u"return"_s, u"1"_s, u"101"_s, u"B1"_s, u"3"_s},
        {u"WSC"_s, u"purchase"_s, u"1"_s, u"102"_s, u"C1"_s, u"5"_s},
        {u"WSD"_s, u"return"_s, u"1"_s, u"101"_s, u"B1"_s, u"2"_s},
        {u"WSE"_s, u"purchase"_s, u"1"_s, u"103"_s, u"D1"_s, u"6"_s},
        {u"WSF"_s, u"purchase"_s, u"1"_s, u"101"_s, u"B1"_s, u"1"_s},
    };
    std::vector<std::unique_ptr<QProcess>> workers;
    for (const QStringList &command : commands) {
        workers.push_back(std::make_unique<QProcess>());
        QCOMPARE(runWorker(command, *workers.back()), 0);
    }
    QCOMPARE(finished(workers), QList<int>({0, 0, 0, 0, 0, 0}));
    // Every card whole under a number of its own, nothing of another card deleted.
    QCOMPARE(rowsOf(u"SELECT COUNT(*), COUNT(DISTINCT Crd), MAX(Crd) FROM PurchM"_s),
        QStringList({u"5|5|5"_s}));
    QCOMPARE(rowsOf(u"SELECT COUNT(*), MAX(Crd) FROM PRetM"_s), QStringList({u"2|2"_s}));
    QCOMPARE(rowsOf(u"SELECT COUNT(*) FROM Purchase"_s), QStringList({u"5"_s}));
    QCOMPARE(rowsOf(u"SELECT COUNT(*) FROM PReturn"_s), QStringList({u"2"_s}));
    // B1 had 20 packs, lost 3 and 2 and gained 1, which leaves 16. The 4 packs of B2 bring the
    // item to 20.
    QCOMPARE(stock(u"101"_s, u"B1"_s), QStringList({u"20|0|16|0"_s}));
    QCOMPARE(CountRecords(db(), u"TempPurch"_s, {}) + CountRecords(db(), u"TempPR"_s, {}), 0);
    // The stored counts are what a recount from the lines gives; the supplier's balances are
    // what a full recompute gives, one posting a card.
    QCOMPARE(StockLedger(db()).refreshAll(), 0);
    // Five purchases and two returns make 7 postings, and no two may share an entry or a serial.
    QCOMPARE(rowsOf(u"SELECT COUNT(*), COUNT(DISTINCT Entry), COUNT(DISTINCT SNO) FROM SuppAcc"_s),
        QStringList({u"7|7|7"_s}));
    verifyBalances(1);
}

// Both processes ask for the same 5 packs, and the stock must not go below 0. One return is stored
// and the other worker ends with code 3.
void tst_PurchaseCard::twoReturnsOfTheLastPacks()
{
    buy(u"101"_s, u"B1"_s, 5);
    std::vector<std::unique_ptr<QProcess>> workers;
    for (const QString &computer : {u"WSA"_s, u"WSB"_s}) {
        workers.push_back(std::make_unique<QProcess>());
        QCOMPARE(
            runWorker({computer, u"return"_s, u"1"_s, u"101"_s, u"B1"_s, u"5"_s}, *workers.back()),
            0);
    }
    QList<int> codes = finished(workers);
    // Either process may win, so the codes are sorted before they are compared.
    std::sort(codes.begin(), codes.end());
    QCOMPARE(codes, QList<int>({0, 3}));
    QCOMPARE(CountRecords(db(), u"PRetM"_s, {}), 1);
    QCOMPARE(stock(u"101"_s, u"B1"_s), QStringList({u"0|0|0|0"_s}));
}

// Both cards find the batch missing when they start, yet it may be created just once. The one row
// must have serial 1 and the packs of both, 4 and 4.
void tst_PurchaseCard::twoPurchasesOfOneNewBatch()
{
    std::vector<std::unique_ptr<QProcess>> workers;
    for (const QString &computer : {u"WSA"_s, u"WSB"_s}) {
        workers.push_back(std::make_unique<QProcess>());
        QCOMPARE(runWorker({computer, u"purchase"_s, u"2"_s, u"101"_s, u"NEW1"_s, u"4"_s},
                     *workers.back()),
            0);
    }
    QCOMPARE(finished(workers), QList<int>({0, 0}));
    QCOMPARE(
        rowsOf(u"SELECT SNO, Qty FROM BatchExpiry WHERE Code = '101'"_s), QStringList({u"1|8"_s}));
    QCOMPARE(stock(u"101"_s, u"NEW1"_s), QStringList({u"8|0|8|0"_s}));
}

// Gives the test a main() with a QCoreApplication and no GUI; runWorker() needs that application
// object to find the worker next to the test program. The moc file is included below because the
// class with Q_OBJECT is declared in a source file, not a header.
QTEST_GUILESS_MAIN(tst_PurchaseCard)
#include "tst_PurchaseCard.moc"
