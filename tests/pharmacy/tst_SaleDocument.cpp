// Sale invoices and sale returns: their lines, money, checks, saves, edits and receipts, on the
// engine of this run; other workstations are other processes.
#include "Clock.h"
#include "CommandRunner.h"
#include "DataHelpers.h"
#include "Golden.h"
#include "MessageRecorder.h"
#include "PurchaseCard.h"
#include "SaleDocument.h"
#include "Schema.h"
#include "StockLedger.h"
#include "TestDatabase.h"
#include "db/Connection.h"

#include <QProcess>
#include <QSqlRecord>
#include <QTest>

using namespace vireo;
using namespace vireo::pharmacy;
using namespace vireo::test;
using namespace Qt::StringLiterals;

namespace {

// Lets the free functions below reach the database of the running test without a fixture pointer.
// It owns nothing: init() points it at the new database and cleanup() clears it, so rowsOf() may
// be called only between those two.
Database *SharedTestDb = nullptr;

// Builds the text a user would type for one line. The parameters most tests vary come first, so a
// call may stop after the quantity and gets no loose units, a price of 50 a pack and no discount.
TypedSaleLine typed(const QString &code, const QString &batch, const QString &qty,
    const QString &units = u"0"_s, const QString &retail = u"50"_s,
    const QString &discount = u"0"_s)
{
    // The aggregate's field order differs from the parameter order: the price comes before
    // quantity and units here. All six are QString, so a swapped pair would still compile and only
    // show up as wrong amounts.
    return {code, batch, retail, qty, units, discount};
}

// The rows of a query, amounts written the same on both engines ("75", "23.95").
QStringList rowsOf(const QString &sql, const QVariantList &values = {})
{
    // Each row becomes one string with its cells joined by a bar, so a whole result can be
    // compared with a list literal such as "3|5|3|5". Row order is the query's own, so a test
    // expecting several rows needs an ORDER BY wherever the order matters.
    QStringList rows;
    QSqlQuery query = SharedTestDb->exec(sql, values);
    while (query.next()) {
        QStringList cells;
        for (int c = 0; c < query.record().count(); ++c) {
            const QVariant value = query.value(c);
            // A date is kept away from the decimal conversion and written by QVariant in ISO form,
            // which is why the expected rows hold "2026-12-14". Whatever else reads as a number is
            // written in its short form, so a stored 75.00 and 75 compare equal.
            const auto amount =
                value.typeId() == QMetaType::QDate ? std::nullopt : Decimal::fromVariant(value);
            cells << (amount ? amount->toShortString() : value.toString());
        }
        rows << cells.join(u'|');
    }
    return rows;
}

// What the user would be told when a command is refused. Both texts stay empty when the command
// went through, so an empty text is how the tests recognise success.
struct Refused
{
    QString title;
    QString text;
};

// Runs the command and turns a CommandRefused into its title and text. No other exception type is
// named here, so a database error is not mistaken for a refusal: it leaves this function and fails
// the test.
template<typename F> Refused refusalOf(F &&command)
{
    try {
        command();
    } catch (const CommandRefused &refused) {
        return {refused.title(), refused.text()};
    }
    return {};
}

} // namespace

class tst_SaleDocument : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void lineMoney_data();
    void lineMoney();
    void documentMoney_data();
    void documentMoney();
    void looseUnitsOverManyLinesAddUpToTheCent();
    void badInputIsRefusedWithItsMessage_data();
    void badInputIsRefusedWithItsMessage();
    void aLossIsAskedAbout();
    void patientSearchGivesOneRowAPatient();
    void batchProposals();
    void aSaveStoresTheWholeInvoice();
    void aSaveNeedsARegisteredPatient();
    void rightsAreCheckedByTheLogic();
    void aShortBatchAtSaveStoresNothing();
    void lastPiecesOnTwoWorkstations();
    void aFailureAtTheLastWriteLeavesNoTrace();
    void editingAnInvoice();
    void anInvoiceChangedElsewhereIsNotOverwritten();
    void restoreUnsavedLines();
    void restoreNeverTurnsAnEditIntoASecondSale();
    void editingASaleKeepsWhatWasReturned_data();
    void editingASaleKeepsWhatWasReturned();
    void headerChangedElsewhereIsNotOverwritten_data();
    void headerChangedElsewhereIsNotOverwritten();
    void loadInvForRetReadsTheInvoiceOnly();
    void loadInvForRetCountsAtTodaysPack();
    void returnLimits_data();
    void returnLimits();
    void aReturnPostsNegativeAmounts();
    void receipts();
    void countersSellUntilTheStockIsGone();
    void storedCountsEqualAFullRecount();

private:
    Database &db() { return m_test->db(); }
    // An unsaved invoice for patient 1 under his latest MR number. The final 1 is the user id,
    // which aSaveStoresTheWholeInvoice reads back from the UID column. Tests about a missing or
    // restored patient construct SaleInvoice themselves, because this helper already sets one.
    SaleInvoice sale(const QString &computer = u"WS1"_s)
    {
        SaleInvoice invoice(db(), computer, 1);
        invoice.setPatient(1, u"26/12/0001"_s);
        return invoice;
    }
    // Any pid other than 1 is given the MR number of patient 3, so only 1 and 3 make a matching
    // pair. A return limit depends on the patient, which is why the patient is set before any line
    // is typed.
    SaleReturn saleReturn(qint64 pid = 1)
    {
        SaleReturn back(db(), u"WS1"_s, 1);
        back.setPatient(pid, pid == 1 ? u"26/12/0001"_s : u"26/12/0003"_s);
        return back;
    }
    // Buys packs of a batch at a cost of 40 a pack.
    void buy(const QString &code, const QString &batch, int qty);
    // One row of four cells: the item's packs and loose units, then the same two for the batch.
    // The first pair covers all batches of the item, so the pairs differ as soon as a second batch
    // is in stock.
    QStringList stock(const QString &code, const QString &batch);
    int startWorker(QProcess &process, const QStringList &args);
    // Replaced in init() and destroyed in cleanup(). Every SaleInvoice or SaleReturn a test makes
    // is a local built on this database, so it is gone before the database is.
    std::unique_ptr<TestDatabase> m_test;
};

// Builds the world every test assumes. The tables must exist before the inserts, and the clock is
// fixed to the same day the schema is set up for, so dates, expiry checks and the day's profit do
// not depend on when the test runs.
void tst_SaleDocument::init()
{
    m_test = std::make_unique<TestDatabase>();
    SharedTestDb = &db();
    schema::initDatabase(db(), {u"/tmp/"_s, {}, QDate(2026, 12, 14)});
    Clock::setFixed(QDateTime(QDate(2026, 12, 14), QTime(10, 30, 15)));
    currentUser().rights = {};
    currentUser().name = u"Asma"_s;
    // The current user gets every right of the medicine section, so a refusal in a test comes from
    // the rule under test. rightsAreCheckedByTheLogic then takes the rights away one at a time.
    for (int f = 0; f < FlagCount; ++f)
        currentUser().rights.set(MedicineSection, Flag(f), true);
    db().exec(u"INSERT INTO Company (ID, Name) VALUES (7, 'Abbott')"_s);
    db().exec(u"INSERT INTO Supplier (SID, Name, Address, Balance) VALUES "
              "(1, 'Medi Traders', 'Saddar', 0)"_s);
    // The pack sizes 10, 1 and 3 give tenths, whole packs only and thirds that must be rounded.
    // Items 101 and 102 share group 5. Item 104 carries an apostrophe, a percent sign and an
    // underscore, so a search that fails to escape them is found out.
    db().exec(u"INSERT INTO Stock (Code, Name, CMP, Pack, Stax, GID) VALUES "
              "('101', 'Panadol', 7, 10, 0, 5), ('102', 'Brufen', 7, 1, 0, 5), "
              "('103', 'Arinac', 7, 3, 0, 6), ('104', 'D''Cold 50%_', 7, 10, 0, 6)"_s);
    db().exec(u"INSERT INTO Departments (DepID, DepName) VALUES (1, 'Medicine')"_s);
    db().exec(u"INSERT INTO Consultants (DID, DName, DepID) VALUES (1, 'Dr. Saleem', 1)"_s);
    db().exec(u"INSERT INTO Patients (PID, PName, Gender, Address) VALUES "
              "(1, 'Ahmed Raza', 'Male', 'Street 4'), (2, 'Ahmed Ali', 'Male', 'Canal Road'), "
              "(3, 'O''Brien', 'Female', 'Mall Road')"_s);
    // Patient 1 has two visits, in November and December, while the others have one. That is what
    // lets the patient search show whether it gives one row a patient and picks the latest MR
    // number.
    db().exec(u"INSERT INTO PHistory (PRNo, PID, DID, DepID, Age, RgDate) VALUES "
              "('26/11/0007', 1, 1, 1, '40', '2026-11-02'), "
              "('26/12/0001', 1, 1, 1, '40', '2026-12-14'), "
              "('26/12/0002', 2, 1, 1, '33', '2026-12-14'), "
              "('26/12/0003', 3, 1, 1, '25', '2026-12-14')"_s);
}

// The shared pointer goes first, so that it does not outlive the database it points to. The clock
// and the current user belong to the whole process and would otherwise carry over into the next
// test, including a right that a test withdrew and left off.
void tst_SaleDocument::cleanup()
{
    SharedTestDb = nullptr;
    m_test.reset();
    Clock::reset();
    currentUser() = {};
}

// Stock comes in through a real purchase card rather than by inserts, so the Purchase lines and
// the stock counts agree from the start. Tests that recount the ledger or add up purchases depend
// on that. WS9 is a workstation name that no sale in these tests uses.
void tst_SaleDocument::buy(const QString &code, const QString &batch, int qty)
{
    PurchaseCard card(db(), CardKind::Purchase, u"WS9"_s, 1);
    card.setSupplier(1);
    TypedLine line;
    line.code = code;
    line.batch = batch;
    // Later than the fixed clock's day, so a bought batch counts as unexpired until a test changes
    // its date.
    line.expiry = QDate(2028, 1, 1);
    line.retail = u"50"_s;
    line.tradePrice = u"40"_s;
    line.qty = QString::number(qty);
    card.commitLine(line);
    card.save();
}

QStringList tst_SaleDocument::stock(const QString &code, const QString &batch)
{
    // The outer join keeps the item's row even when it has no such batch; the last two cells are
    // then empty. The batch is bound before the code because its placeholder comes first in the
    // statement.
    return rowsOf(
        u"SELECT Stock.Qty, Stock.Units, BatchExpiry.Qty, BatchExpiry.Units FROM Stock "
        "LEFT OUTER JOIN BatchExpiry ON BatchExpiry.Code = Stock.Code AND BatchExpiry.Batch = ? "
        "WHERE Stock.Code = ?"_s,
        {batch, code});
}

// The first row worked out: 50 less 10 % is 45 a pack, and 1 pack and 5 of 10 is 1.5 packs, so the
// net is 67.5. The cost is 1.5 times 40, or 60, which leaves a profit of 7.5.
void tst_SaleDocument::lineMoney_data()
{
    QTest::addColumn<QString>("code");
    QTest::addColumn<QString>("retail");
    QTest::addColumn<QString>("disc");
    QTest::addColumn<QString>("tax");
    QTest::addColumn<QString>("qty");
    QTest::addColumn<QString>("units");
    QTest::addColumn<QString>("net");
    QTest::addColumn<QString>("profit");
    // Cost 40 a pack for every item.
    QTest::newRow("10 a pack, 50 less 10 %, 1 pack and 5")
        << u"101"_s << u"50"_s << u"10"_s << u"0"_s << u"1"_s << u"5"_s << u"67.5"_s << u"7.5"_s;
    // The tax is charged by quantity, 1.5 times 2 is 3, and raises the net from 67.5 to 70.5. The
    // profit stays at 7.5.
    QTest::newRow("with tax of 2 a pack: tax is no profit")
        << u"101"_s << u"50"_s << u"10"_s << u"2"_s << u"1"_s << u"5"_s << u"70.5"_s << u"7.5"_s;
    // 50 / 3 is 16.67 and the profit is (50 - 40) / 3, or 3.33. Profit must be worked out before
    // rounding: the rounded net less the cost of 13.33 would give 3.34.
    QTest::newRow("a third of a pack, rounded to the cent")
        << u"103"_s << u"50"_s << u"0"_s << u"0"_s << u"0"_s << u"1"_s << u"16.67"_s << u"3.33"_s;
    // 0.25 / 10 is 0.025, which becomes 0.03. The profit of 0.025 - 4 is -3.975, which becomes
    // -3.98, so a negative half also moves away from zero.
    QTest::newRow("a tenth of 0.25: halves away from zero")
        << u"101"_s << u"0.25"_s << u"0"_s << u"0"_s << u"0"_s << u"1"_s << u"0.03"_s << u"-3.98"_s;
    QTest::newRow("below cost") << u"102"_s << u"30"_s << u"0"_s << u"0"_s << u"3"_s << u"0"_s
                                << u"90"_s << u"-30"_s;
    // The empty units text counts as no loose units. With the whole price given away the net is 0
    // and the loss is the full cost of 40.
    QTest::newRow("all discount") << u"102"_s << u"30"_s << u"100"_s << u"0"_s << u"1"_s << u""_s
                                  << u"0"_s << u"-40"_s;
}

// Follows one line through three places: the document in memory, its scratch row in TempInv and
// the saved Invoice row. All three must hold the same rounded amounts. No loss question is passed
// in, so the rows below cost are accepted without asking.
void tst_SaleDocument::lineMoney()
{
    QFETCH(QString, code);
    QFETCH(QString, retail);
    QFETCH(QString, disc);
    QFETCH(QString, tax);
    QFETCH(QString, qty);
    QFETCH(QString, units);
    QFETCH(QString, net);
    QFETCH(QString, profit);
    buy(code, u"B1"_s, 10);
    // The tax belongs to the item and is not among the typed values, so it has to be in Stock
    // before the line is committed.
    db().exec(u"UPDATE Stock SET Stax = ? WHERE Code = ?"_s, {tax, code});
    SaleInvoice invoice = sale();
    const auto index = invoice.commitLine(typed(code, u"B1"_s, qty, units, retail, disc));
    // commitLine() gives the index of the line it stored, or nothing when a loss question was
    // answered with No. The index must be checked before it is dereferenced below.
    QVERIFY(index);
    const SaleLine &line = invoice.lines().at(*index);
    QCOMPARE(line.net.toShortString(), net);
    QCOMPARE(line.profit.toShortString(), profit);
    // Shown, mirrored and stored alike.
    QCOMPARE(rowsOf(u"SELECT Net, Profit FROM TempInv"_s), QStringList({net + u'|' + profit}));
    const qint64 number = invoice.save().number;
    QCOMPARE(rowsOf(u"SELECT Net, Profit FROM Invoice WHERE InvNo = ?"_s, {number}),
        QStringList({net + u'|' + profit}));
}

void tst_SaleDocument::documentMoney_data()
{
    QTest::addColumn<QString>("retail"); // of one line of 1 pack of item 102
    // Cast to DiscountKind in the test: 1 takes the discount as an amount, 2 as a percentage. The
    // same number is stored as DiscType.
    QTest::addColumn<int>("kind");
    QTest::addColumn<QString>("discount");
    QTest::addColumn<QString>("received");
    // Total|DiscAmount|Net|Rec|Returned of the header; Amount|Disc|AmountIn|AmtRec posted
    QTest::addColumn<QString>("header");
    QTest::addColumn<QString>("posting");
    // 10 % off 1234 leaves 1110.6, stored as 1111, and the discount is the rest, 123. Nothing was
    // typed as received, so Rec is 0, yet the posting counts the full 1111 as received.
    QTest::newRow("10 %age of 1,234")
        << u"1234"_s << 2 << u"10"_s << u""_s << u"1234|123|1111|0|0"_s << u"1234|123|1111|1111"_s;
    // 1234 less 34 is 1200. Of the 1500 handed over, 300 goes back as change; the header keeps
    // both figures while the posting takes only the 1200 that stayed.
    QTest::newRow("an amount, change given")
        << u"1234"_s << 1 << u"34"_s << u"1500"_s << u"1234|34|1200|1500|300"_s
        << u"1234|34|1200|1200"_s;
    QTest::newRow("a half rounds the total up")
        << u"99.5"_s << 1 << u"0"_s << u"100"_s << u"100|0|100|100|0"_s << u"100|0|100|100"_s;
    // The net is rounded first and the discount is what remains, 100 - 88 = 12. Rounding the
    // discount of 12.5 by itself would give 13, and 13 + 88 would no longer make the total.
    QTest::newRow("12.5 %age of 100: net 87.5 rounds to 88")
        << u"100"_s << 2 << u"12.5"_s << u""_s << u"100|12|88|0|0"_s << u"100|12|88|88"_s;
    QTest::newRow("the whole total as discount")
        << u"250"_s << 1 << u"250"_s << u""_s << u"250|250|0|0|0"_s << u"250|250|0|0"_s;
    // 50.0049 % of 1 leaves 0.499951. Rounding to the cent first would make it 0.50 and then 1;
    // rounded once it is 0, and the discount is the whole total.
    QTest::newRow("0.499951 left is rounded once, to 0")
        << u"1"_s << 2 << u"50.0049"_s << u""_s << u"1|1|0|0|0"_s << u"1|1|0|0"_s;
}

void tst_SaleDocument::documentMoney()
{
    QFETCH(QString, retail);
    QFETCH(int, kind);
    QFETCH(QString, discount);
    QFETCH(QString, received);
    QFETCH(QString, header);
    QFETCH(QString, posting);
    buy(u"102"_s, u"B1"_s, 5);
    SaleInvoice invoice = sale();
    invoice.commitLine(typed(u"102"_s, u"B1"_s, u"1"_s, u"0"_s, retail));
    invoice.setDiscount(DiscountKind(kind), *Decimal::parse(discount));
    // The discount column is filled in every row and can be dereferenced directly. Received may be
    // blank, and then counts as 0.
    invoice.setReceived(Decimal::parse(received).value_or(Decimal()));
    const SavedSale saved = invoice.save();
    QCOMPARE(rowsOf(u"SELECT Total, DiscAmount, Net, Rec, Returned FROM InvM WHERE InvNo = ?"_s,
                 {saved.number}),
        QStringList({header}));
    // In PAccount, LOC 11 marks the posting of a sale invoice and RefNo holds its number. Returns
    // post under LOC 12, so both keys are needed to pick one document's posting.
    QCOMPARE(rowsOf(u"SELECT Amount, Disc, AmountIn, AmtRec FROM PAccount WHERE LOC = 11 AND "
                    "RefNo = ?"_s,
                 {saved.number}),
        QStringList({posting}));
}

void tst_SaleDocument::looseUnitsOverManyLinesAddUpToTheCent()
{
    // A third of 10.01 is 3.336...: each line is kept to the cent, and the lines as shown add
    // up to what is stored and posted.
    for (int b = 1; b <= 12; ++b)
        buy(u"103"_s, u"L%1"_s.arg(b), 1);
    SaleInvoice invoice = sale();
    // Odd batches sell 2 units and even ones 1. Two thirds of 10.01 is 6.67 and one third is 3.34,
    // so six lines of each give 40.02 + 20.04 = 60.06.
    for (int b = 1; b <= 12; ++b)
        invoice.commitLine(
            typed(u"103"_s, u"L%1"_s.arg(b), u"0"_s, QString::number(1 + b % 2), u"10.01"_s));
    QCOMPARE(invoice.lineSum().toShortString(), u"60.06"_s);
    QCOMPARE(invoice.total().toShortString(), u"60"_s);
    const qint64 number = invoice.save().number;
    QCOMPARE(rowsOf(u"SELECT SUM(Net) FROM Invoice WHERE InvNo = ?"_s, {number}),
        QStringList({u"60.06"_s}));
    QCOMPARE(rowsOf(u"SELECT Total, Net FROM InvM"_s), QStringList({u"60|60"_s}));
    // 12 packs of 3 are 36 pieces and 18 were sold, which leaves 6 whole packs for the item. L1
    // sold 2 of its 3 pieces and holds 1 loose unit.
    QCOMPARE(stock(u"103"_s, u"L1"_s), QStringList({u"6|0|0|1"_s}));
}

void tst_SaleDocument::badInputIsRefusedWithItsMessage_data()
{
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("value");
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("text");
    QTest::newRow("unknown item") << u"code"_s << u"999"_s << u"No Item found"_s
                                  << u"Item with code : 999 does not exist"_s;
    QTest::newRow("no batch") << u"batch"_s << u" "_s << u"Batch"_s
                              << u"Enter Item Batch Please."_s;
    // Typed in lower case against the B1 already on the invoice: batches are matched without
    // regard to case, so this counts as the same batch.
    QTest::newRow("the same batch twice") << u"batch"_s << u"b1"_s << u"Double"_s
                                          << u"This Item with this batch is already entered."_s;
    QTest::newRow("no quantity") << u"qty"_s << u"0"_s << u"Quantity"_s
                                 << u"Enter Quantity please."_s;
    QTest::newRow("a fraction of a pack") << u"qty"_s << u"1.5"_s << u"Pack Qty"_s
                                          << u"Pack Qty \"1.5\" is not a whole number of packs."_s;
    QTest::newRow("negative units") << u"units"_s << u"-2"_s << u"Unit Qty"_s
                                    << u"Unit Qty \"-2\" is not a whole number of units."_s;
    QTest::newRow("loose units of a whole pack")
        << u"units"_s << u"10"_s << u"Units??"_s
        << u"Loose units should be less than packing of 10"_s;
    QTest::newRow("a negative price")
        << u"retail"_s << u"-5"_s << u"Retail"_s << u"Retail -5 is below 0."_s;
    QTest::newRow("discount above 100")
        << u"disc"_s << u"101"_s << u"Disc"_s << u"Disc 101 is above 100 %."_s;
    QTest::newRow("more than the batch has") << u"qty"_s << u"4"_s << u"Less Qty"_s
                                             << u"The given Batch of item has Qty : 3 and Units "
                                                ": 0. Please re-verify and try again."_s;
    QTest::newRow("a batch the item does not have")
        << u"batch"_s << u"ZZ"_s << u"Less Qty"_s
        << u"The given Batch of item has Qty : 0 and Units : 0. Please re-verify and try again."_s;
}

// Starts from a second line that would be accepted, 1 pack and 5 units of B2, and spoils one field
// a row. Each message is then owed to that field alone. The refusal must leave the first line as
// the only one, both in memory and in TempInv.
void tst_SaleDocument::badInputIsRefusedWithItsMessage()
{
    QFETCH(QString, field);
    QFETCH(QString, value);
    QFETCH(QString, title);
    QFETCH(QString, text);
    buy(u"101"_s, u"B1"_s, 5);
    buy(u"101"_s, u"B2"_s, 3);
    SaleInvoice invoice = sale();
    invoice.commitLine(typed(u"101"_s, u"B1"_s, u"2"_s));
    TypedSaleLine line = typed(u"101"_s, u"B2"_s, u"1"_s, u"5"_s);
    if (field == u"code"_s)
        line.code = value;
    else if (field == u"batch"_s)
        line.batch = value;
    else if (field == u"qty"_s)
        line.qty = value;
    else if (field == u"units"_s)
        line.units = value;
    else if (field == u"retail"_s)
        line.retail = value;
    else if (field == u"disc"_s)
        line.discount = value;
    // The 5 loose units of the base line are a quantity by themselves, so they must go too before
    // the line has no quantity at all.
    if (field == u"qty"_s && value == u"0"_s)
        line.units = u""_s;
    // Makes the request exactly 4 packs, 40 pieces, against the 30 that B2 holds.
    if (field == u"qty"_s && value == u"4"_s)
        line.units = u"0"_s;
    const Refused refused = refusalOf([&] { invoice.commitLine(line); });
    QCOMPARE(refused.title, title);
    QCOMPARE(refused.text, text);
    QCOMPARE(invoice.lines().size(), 1);
    QCOMPARE(CountRecords(db(), u"TempInv"_s, {}), 1);
}

void tst_SaleDocument::aLossIsAskedAbout()
{
    buy(u"102"_s, u"B1"_s, 5);
    SaleInvoice invoice = sale();
    // Set by the callback, so the test can see which profit the question was asked with.
    Decimal asked;
    // At cost: no profit, so the question comes; No keeps the line off the invoice.
    const auto refusedLine = invoice.commitLine(
        typed(u"102"_s, u"B1"_s, u"2"_s, u"0"_s, u"40"_s), {}, [&](const Decimal &profit) {
            asked = profit;
            return false;
        });
    QVERIFY(!refusedLine);
    QCOMPARE(asked.toShortString(), u"0"_s);
    QVERIFY(invoice.lines().isEmpty());
    QCOMPARE(CountRecords(db(), u"TempInv"_s, {}), 0);
    // The price of 39 is 1 below the cost, so 2 packs lose 2. Index 0 shows that the line refused
    // before left no gap behind.
    const auto accepted = invoice.commitLine(typed(u"102"_s, u"B1"_s, u"2"_s, u"0"_s, u"39"_s), {},
        [](const Decimal &) { return true; });
    QCOMPARE(accepted, std::optional<int>(0));
    QCOMPARE(invoice.lines().at(0).profit.toShortString(), u"-2"_s);
}

// Checks the lookups behind the patient and item fields: by name, by number, by MR number, with
// characters that mean something to SQL, and by item group.
void tst_SaleDocument::patientSearchGivesOneRowAPatient()
{
    SaleInvoice invoice = sale();
    // Ahmed Raza has two visits: one row, with the latest MR number.
    QList<SalePatient> found = invoice.searchPatients(u"Ahmed"_s);
    QCOMPARE(found.size(), 2);
    QStringList seen;
    for (const SalePatient &patient : found)
        seen << u"%1|%2|%3|%4"_s.arg(patient.pid)
                    .arg(patient.name, patient.mrNumber, patient.doctor);
    // Sorted before comparing, so the test does not depend on the order in which the search
    // returns patients.
    seen.sort();
    QCOMPARE(seen,
        QStringList(
            {u"1|Ahmed Raza|26/12/0001|Dr. Saleem"_s, u"2|Ahmed Ali|26/12/0002|Dr. Saleem"_s}));
    // Every MR number here contains a 1, so a single hit shows that a typed number is not looked
    // for inside MR numbers.
    QCOMPARE(invoice.searchPatients(u"1"_s).size(), 1);
    // An apostrophe is found; % and _ match themselves.
    QCOMPARE(invoice.searchPatients(u"O'B"_s).size(), 1);
    QCOMPARE(invoice.searchPatients(u"%"_s).size(), 0);
    // An older MR number still finds its patient and is kept as typed. Only the search by name
    // swaps in the latest visit.
    QCOMPARE(invoice.patientOfMrNumber(u"26/11/0007"_s)->pid, 1);
    QCOMPARE(invoice.patientOfMrNumber(u"26/11/0007"_s)->mrNumber, u"26/11/0007"_s);
    QVERIFY(!invoice.patientOfMrNumber(u"x"_s));
    QCOMPARE(invoice.searchItems(u"D'Cold 50%"_s).size(), 1);
    QCOMPARE(invoice.searchItems(u"D'Cold 5_"_s).size(), 0);
    // Items 101 and 102 are both in group 5, so the item asked about is counted with the others of
    // its group.
    QCOMPARE(invoice.sameGroup(u"101"_s).size(), 2);
}

void tst_SaleDocument::batchProposals()
{
    // B1 oldest with 2 packs, B2 with 5 packs expiring late, B3 with 5 packs expiring early,
    // B4 empty.
    buy(u"101"_s, u"B1"_s, 2);
    buy(u"101"_s, u"B2"_s, 5);
    buy(u"101"_s, u"B3"_s, 5);
    buy(u"101"_s, u"B4"_s, 1);
    db().exec(u"UPDATE BatchExpiry SET ExpDate = '2027-01-01' WHERE Batch = 'B3'"_s);
    db().exec(u"UPDATE BatchExpiry SET ExpDate = '2020-01-01' WHERE Batch = 'B1'"_s);
    SaleInvoice invoice = sale();
    // B4 is sold out by a real sale, so an empty batch that still has its own record takes part in
    // the choices below.
    invoice.commitLine(typed(u"101"_s, u"B4"_s, u"1"_s));
    invoice.save();
    // A sale is offered the unexpired batch with stock that expires first. B1 expired in 2020, B4
    // is empty, and B3 of 2027 comes before B2 of 2028.
    QCOMPARE(invoice.proposedBatch(u"101"_s)->batch, u"B3"_s);
    // An expired batch is still offered by a return, oldest first.
    QCOMPARE(saleReturn().proposedBatch(u"101"_s)->batch, u"B1"_s);
    QStringList shown;
    // The list of batches with stock is wider than the proposal: it still shows the expired B1 and
    // leaves out only the empty B4. Pieces are packs times 10, so 2 packs read as 20.
    for (const SaleBatch &batch : invoice.batchesWithStock(u"101"_s))
        shown << batch.batch + u':' + QString::number(batch.pieces());
    QCOMPARE(shown, QStringList({u"B1:20"_s, u"B2:50"_s, u"B3:50"_s}));
    // The full list for a return includes the sold-out batch and begins with B4, the last one
    // bought.
    QCOMPARE(saleReturn().allBatches(u"101"_s).first().batch, u"B4"_s);
    // Item 102 has not been bought in this test, so there is no batch to propose and the result is
    // empty.
    QVERIFY(!invoice.proposedBatch(u"102"_s));
}

// The reference case for a save: header, lines, stock, posting and scratch rows are checked column
// by column after one invoice. The lines come to 67.5 + 120 = 187.5, rounded to 188, and 200
// received gives 12 back.
void tst_SaleDocument::aSaveStoresTheWholeInvoice()
{
    buy(u"101"_s, u"B1"_s, 5);
    buy(u"102"_s, u"C1"_s, 5);
    SaleInvoice invoice = sale();
    QCOMPARE(invoice.predictedNumber(), 1);
    invoice.setRemarks(u"Ward 3"_s);
    // The batch is typed as b1 but stored as B1, as the Invoice rows below show.
    invoice.commitLine(typed(u"101"_s, u"b1"_s, u"1"_s, u"5"_s, u"50"_s, u"10"_s));
    invoice.commitLine(typed(u"102"_s, u"C1"_s, u"2"_s, u"0"_s, u"60"_s));
    invoice.setReceived(Decimal::fromInt(200));
    const SavedSale saved = invoice.save();
    QCOMPARE(saved.number, 1);
    QCOMPARE(saved.total.toShortString(), u"188"_s);
    QCOMPARE(rowsOf(u"SELECT InvNo, Dat, InvTime, PID, PRNo, RefNO, DiscType, Total, Net, Rec, "
                    "Returned, CompN, UID FROM InvM"_s),
        QStringList({u"1|2026-12-14|10:30:15|1|26/12/0001|Ward 3|1|188|188|200|12|WS1|1"_s}));
    QCOMPARE(rowsOf(u"SELECT SNO, Code, Name, Batch, STP, Qty, Units, Disc, Net, Pack, Cost, "
                    "TP, Profit FROM Invoice ORDER BY SNO"_s),
        QStringList({u"1|101|Panadol|B1|50|1|5|10|67.5|10|40|40|7.5"_s,
            u"2|102|Brufen|C1|60|2|0|0|120|1|40|40|40"_s}));
    QCOMPARE(stock(u"101"_s, u"B1"_s), QStringList({u"3|5|3|5"_s}));
    QCOMPARE(stock(u"102"_s, u"C1"_s), QStringList({u"3|0|3|0"_s}));
    QCOMPARE(rowsOf(u"SELECT LOC, RefNo, ACTNo, Dat, Details, PRNo, Amount, Disc, AmountIn, "
                    "AmtRec FROM PAccount"_s),
        QStringList({u"11|1|108|2026-12-14|Medicine Invoice|26/12/0001|188|0|188|188"_s}));
    // The header and its posting carry the same RNDT value, so joining the two tables on it must
    // find exactly one pair.
    QCOMPARE(rowsOf(u"SELECT COUNT(*) FROM InvM, PAccount WHERE InvM.RNDT = PAccount.RNDT"_s),
        QStringList({u"1"_s}));
    QCOMPARE(CountRecords(db(), u"TempInv"_s, {}), 0);
    // The sum of the line profits, 7.5 + 40. Rounding the total from 187.5 up to 188 adds nothing
    // to it.
    QCOMPARE(invoice.dayProfit().toShortString(), u"47.5"_s);
    QCOMPARE(sale().predictedNumber(), 2);
}

// Each refusal is cleared up before the next save, so the checks show themselves in turn: no
// patient, an unknown patient, then a discount larger than the total. None of the failed attempts
// may leave a header, a posting or a change in stock.
void tst_SaleDocument::aSaveNeedsARegisteredPatient()
{
    buy(u"102"_s, u"C1"_s, 5);
    SaleInvoice invoice(db(), u"WS1"_s, 1);
    invoice.commitLine(typed(u"102"_s, u"C1"_s, u"1"_s));
    Refused refused = refusalOf([&] { invoice.save(); });
    QCOMPARE(refused.title, u"Patients"_s);
    QCOMPARE(refused.text, u"Enter Patients Code Please"_s);
    invoice.setPatient(77, u"typed name"_s);
    refused = refusalOf([&] { invoice.save(); });
    QCOMPARE(refused.text, u" Patients with code 77 does not exist."_s);
    invoice.setPatient(1, u"26/12/0001"_s);
    // The one line is worth 50, so 51 is just too much. setDiscount() accepts it and the refusal
    // comes from save(), where the total is final.
    invoice.setDiscount(DiscountKind::Amount, Decimal::fromInt(51));
    refused = refusalOf([&] { invoice.save(); });
    QCOMPARE(refused.title, u"Extra L Disc"_s);
    QCOMPARE(refused.text, u"Extra Large Discount."_s);
    invoice.setDiscount(DiscountKind::Percent, Decimal::fromInt(101));
    QCOMPARE(refusalOf([&] { invoice.save(); }).text, u"Extra Large Discount."_s);
    QCOMPARE(CountRecords(db(), u"InvM"_s, {}) + CountRecords(db(), u"PAccount"_s, {}), 0);
    QCOMPARE(stock(u"102"_s, u"C1"_s), QStringList({u"5|0|5|0"_s}));
    // No line: nothing to save, nothing said.
    QCOMPARE(sale().save().number, 0);
}

void tst_SaleDocument::rightsAreCheckedByTheLogic()
{
    buy(u"102"_s, u"C1"_s, 5);
    SaleInvoice invoice = sale();
    invoice.commitLine(typed(u"102"_s, u"C1"_s, u"1"_s));
    const qint64 number = invoice.save().number;
    // Takes away one right, runs the command and gives the right back, so each check starts with
    // all the others granted. It compares the refusal text, so a command refused for another
    // reason does not pass as a missing right.
    const auto refusedBy = [&](Flag flag, const std::function<void()> &command) {
        currentUser().rights.set(MedicineSection, flag, false);
        const Refused refused = refusalOf(command);
        currentUser().rights.set(MedicineSection, flag, true);
        return refused.text == vireo::refusalText(vireo::Refusal::NotGranted);
    };
    QVERIFY(refusedBy(Flag::RSav, [&] { sale().commitLine(typed(u"102"_s, u"C1"_s, u"1"_s)); }));
    QVERIFY(refusedBy(Flag::RSav, [&] { invoice.save(); }));
    QVERIFY(refusedBy(Flag::REDT, [&] { sale().load(number); }));
    QVERIFY(refusedBy(Flag::RRPt, [&] { sale().printout(number); }));
    QVERIFY(refusedBy(
        Flag::rA, [&] { sale().setDiscount(DiscountKind::Amount, Decimal::fromInt(1)); }));
    QVERIFY(refusedBy(Flag::RB, [&] { saleReturn().loadInvForRet(number); }));
    QVERIFY(
        refusedBy(Flag::RB, [&] { saleReturn().commitLine(typed(u"102"_s, u"C1"_s, u"1"_s)); }));
    // A return's discount needs no right of its own.
    currentUser().rights.set(MedicineSection, Flag::rA, false);
    // Needs no check around it: a refusal would be thrown out of the test and fail it. The right
    // stays off here, and cleanup() resets the user.
    saleReturn().setDiscount(DiscountKind::Percent, Decimal::fromInt(10));
}

// Checking a line reserves nothing. Both invoices pass against the same 10 pieces, 8 here and 5 on
// WS2, so save() has to look at the stock again and find only 5 left.
void tst_SaleDocument::aShortBatchAtSaveStoresNothing()
{
    buy(u"101"_s, u"B1"_s, 1);
    SaleInvoice invoice = sale();
    invoice.commitLine(typed(u"101"_s, u"B1"_s, u"0"_s, u"8"_s));
    // Another counter sells 5 pieces after this line was checked.
    SaleInvoice other = sale(u"WS2"_s);
    other.commitLine(typed(u"101"_s, u"B1"_s, u"0"_s, u"5"_s));
    other.save();
    const Refused refused = refusalOf([&] { invoice.save(); });
    QCOMPARE(refused.title, u"Less Qty"_s);
    QCOMPARE(refused.text,
        u"Only 0 packs and 5 units of Panadol (101), batch B1, are left. The invoice is not "
        "saved."_s);
    // The single header, line and posting are those of the other counter. The refused invoice
    // keeps its line in memory and its scratch row, so the user can lower the quantity and save
    // again.
    QCOMPARE(CountRecords(db(), u"InvM"_s, {}), 1);
    QCOMPARE(CountRecords(db(), u"Invoice"_s, {}), 1);
    QCOMPARE(CountRecords(db(), u"PAccount"_s, {}), 1);
    QCOMPARE(stock(u"101"_s, u"B1"_s), QStringList({u"0|5|0|5"_s}));
    QCOMPARE(invoice.lines().size(), 1);
    QCOMPARE(rowsOf(u"SELECT compN, Units FROM TempInv"_s), QStringList({u"WS1|8"_s}));
}

// Starts counter_worker from the directory of this test program, with the database address as
// first argument and the caller's arguments after it. Returns 0 once the process runs and -1 when
// it has not started within a minute, for the caller to compare.
int tst_SaleDocument::startWorker(QProcess &process, const QStringList &args)
{
    // Keeps what the worker writes to standard error out of standard output, which the tests read
    // word by word.
    process.setProcessChannelMode(QProcess::SeparateChannels);
    process.setReadChannel(QProcess::StandardOutput);
    process.start(QCoreApplication::applicationDirPath() + u"/counter_worker"_s,
        QStringList {m_test->url().toDisplayString()} + args);
    return process.waitForStarted(60000) ? 0 : -1;
}

// Two real processes compete for 5 pieces, each wanting 3. The test holds both at the point before
// saving and then releases them, so that only the check inside the save can decide between them.
// Exactly one may win.
void tst_SaleDocument::lastPiecesOnTwoWorkstations()
{
    buy(u"101"_s, u"B1"_s, 1);
    SaleInvoice first = sale();
    first.commitLine(typed(u"101"_s, u"B1"_s, u"0"_s, u"5"_s));
    first.save();
    const QStringList before = stock(u"101"_s, u"B1"_s);
    QCOMPARE(before, QStringList({u"0|5|0|5"_s}));
    // Both type 3 of the last 5 pieces, then both save at once.
    std::vector<std::unique_ptr<QProcess>> workers;
    for (const QString &computer : {u"WSA"_s, u"WSB"_s}) {
        workers.push_back(std::make_unique<QProcess>());
        QCOMPARE(
            startWorker(*workers.back(), {computer, u"last"_s, u"2"_s, u"101"_s, u"B1"_s, u"3"_s}),
            0);
    }
    for (auto &worker : workers) {
        // A read may bring only part of a line, so it waits until a whole one is there. Both
        // workers must report ready before either is told to go; otherwise the first could save
        // before the second had checked its line.
        while (!worker->canReadLine())
            QVERIFY(worker->waitForReadyRead(60000));
        QCOMPARE(worker->readLine().trimmed(), QByteArray("ready"));
    }
    for (auto &worker : workers)
        worker->write("go\n");
    QList<int> codes;
    QStringList said;
    for (auto &worker : workers) {
        QVERIFY(worker->waitForFinished(60000));
        codes << worker->exitCode();
        said << QString::fromUtf8(worker->readAllStandardOutput()).trimmed();
    }
    // Exit code 3 means refused and 0 means saved. Which worker loses is open, so its index is
    // worked out here; the two checks after it fail if both won or both lost.
    const int loser = codes.at(0) == 3 ? 0 : 1;
    QCOMPARE(codes.at(loser), 3);
    QCOMPARE(codes.at(1 - loser), 0);
    QCOMPARE(said.at(loser),
        u"Less Qty|Only 0 packs and 2 units of Panadol (101), batch B1, are left. The invoice "
        "is not saved."_s);
    // One invoice, line and posting more; the stock down by 3; the loser's lines kept.
    QCOMPARE(CountRecords(db(), u"InvM"_s, {}), 2);
    QCOMPARE(CountRecords(db(), u"Invoice"_s, {}), 2);
    QCOMPARE(CountRecords(db(), u"PAccount"_s, {}), 2);
    QCOMPARE(stock(u"101"_s, u"B1"_s), QStringList({u"0|2|0|2"_s}));
    const QString loserName = loser == 0 ? u"WSA"_s : u"WSB"_s;
    QCOMPARE(rowsOf(u"SELECT compN, Units FROM TempInv"_s), QStringList({loserName + u"|3"_s}));
}

// Checks that a save is all or nothing. By the time the scratch rows are deleted, the header,
// lines, stock and posting have been written, so an error there shows whether all of it is rolled
// back.
void tst_SaleDocument::aFailureAtTheLastWriteLeavesNoTrace()
{
    buy(u"101"_s, u"B1"_s, 5);
    SaleInvoice invoice = sale();
    invoice.commitLine(typed(u"101"_s, u"B1"_s, u"1"_s, u"5"_s));
    const QStringList before = stock(u"101"_s, u"B1"_s);
    // The save's last write is the scratch rows' delete: it fails.
    db().setStatementObserver([](const QString &sql, const QVariantList &) {
        // Throwing from the observer stands in for a failing engine and hits only this one
        // statement; everything before it runs normally.
        if (sql.startsWith(u"DELETE FROM TempInv"_s))
            throw DbError(DbError::Kind::Statement, u"disk full"_s);
    });
    // Catches the message that runCommand() would show. The database error is reported once and
    // the command returns false instead of letting the exception out.
    MessageRecorder messages;
    QVERIFY(!runCommand([&] { invoice.save(); }));
    // Removed before the checks and the second save, which deletes from TempInv again and would
    // otherwise fail the same way.
    db().setStatementObserver({});
    QCOMPARE(messages.shown.size(), 1);
    QCOMPARE(CountRecords(db(), u"InvM"_s, {}), 0);
    QCOMPARE(CountRecords(db(), u"Invoice"_s, {}), 0);
    QCOMPARE(CountRecords(db(), u"PAccount"_s, {}), 0);
    QCOMPARE(stock(u"101"_s, u"B1"_s), before);
    QCOMPARE(CountRecords(db(), u"TempInv"_s, {}), 1);
    // Saved on the next try, under the first number.
    QCOMPARE(invoice.save().number, 1);
}

void tst_SaleDocument::editingAnInvoice()
{
    buy(u"101"_s, u"B1"_s, 1);
    buy(u"102"_s, u"C1"_s, 5);
    SaleInvoice first = sale();
    first.commitLine(typed(u"101"_s, u"B1"_s, u"1"_s));
    first.commitLine(typed(u"102"_s, u"C1"_s, u"3"_s));
    first.setReceived(Decimal::fromInt(500));
    const qint64 number = first.save().number;
    QCOMPARE(stock(u"101"_s, u"B1"_s), QStringList({u"0|0|0|0"_s}));

    // The emptied batch's line taken back unchanged is accepted, at the check and at saving.
    SaleInvoice edit = sale();
    QVERIFY(edit.load(number));
    QCOMPARE(edit.received().toShortString(), u"500"_s);
    // The stock of B1 is 0, but the 10 pieces on the loaded invoice itself count as available to
    // it. Without that, saving an unchanged invoice of a sold-out batch would be refused.
    QCOMPARE(edit.availablePieces(u"101"_s, u"B1"_s), 10);
    QCOMPARE(edit.commitLine(typed(u"101"_s, u"B1"_s, u"1"_s), 0), std::optional<int>(0));
    // A lowered quantity gives pieces back; a removed line's batch is recounted.
    edit.commitLine(typed(u"101"_s, u"B1"_s, u"0"_s, u"4"_s), 0);
    // Index 1 is the Brufen line. Its batch no longer appears on the invoice, so the save must
    // recount it from the lines as they were and bring it back to 5 packs.
    edit.removeLine(1);
    QCOMPARE(edit.save().number, number);
    QCOMPARE(stock(u"101"_s, u"B1"_s), QStringList({u"0|6|0|6"_s}));
    QCOMPARE(stock(u"102"_s, u"C1"_s), QStringList({u"5|0|5|0"_s}));
    // 4 units at 50 / 10 each make 20. The 500 received was not touched by the edit and stays as
    // loaded.
    QCOMPARE(rowsOf(u"SELECT Rec, Total, Net FROM InvM"_s), QStringList({u"500|20|20"_s}));
    QCOMPARE(rowsOf(u"SELECT PRNo, Amount FROM PAccount"_s), QStringList({u"26/12/0001|20"_s}));

    // Another patient: the posting moves to that patient's MR number, still one posting.
    SaleInvoice moved = sale();
    QVERIFY(moved.load(number));
    moved.setPatient(3, u"26/12/0003"_s);
    moved.save();
    QCOMPARE(rowsOf(u"SELECT PRNo, LOC, RefNo FROM PAccount"_s),
        QStringList({u"26/12/0003|11|%1"_s.arg(number)}));
    QCOMPARE(rowsOf(u"SELECT PID, PRNo FROM InvM"_s), QStringList({u"3|26/12/0003"_s}));
    // Loading a number that does not exist gives false and raises no refusal.
    QVERIFY(!sale().load(99));
}

// Two desks load the same invoice and both change it. The first to save wins; the second is
// refused with the name of the other workstation, and the stored quantity of 4 and the stock of 9
// - 4 = 5 must be those of the first.
void tst_SaleDocument::anInvoiceChangedElsewhereIsNotOverwritten()
{
    buy(u"102"_s, u"C1"_s, 9);
    SaleInvoice first = sale();
    first.commitLine(typed(u"102"_s, u"C1"_s, u"1"_s));
    const qint64 number = first.save().number;
    SaleInvoice here = sale();
    SaleInvoice there(db(), u"WS2"_s, 1);
    QVERIFY(here.load(number));
    QVERIFY(there.load(number));
    there.commitLine(typed(u"102"_s, u"C1"_s, u"4"_s), 0);
    there.save();
    here.commitLine(typed(u"102"_s, u"C1"_s, u"2"_s), 0);
    const Refused refused = refusalOf([&] { here.save(); });
    QCOMPARE(refused.title, u"Changed"_s);
    QCOMPARE(refused.text,
        u"Invoice 1 was saved again on WS2 after it was loaded here. Nothing was saved; load it "
        "again to change it."_s);
    QCOMPARE(rowsOf(u"SELECT Qty FROM Invoice"_s), QStringList({u"4"_s}));
    QCOMPARE(stock(u"102"_s, u"C1"_s), QStringList({u"5|0|5|0"_s}));
}

void tst_SaleDocument::restoreUnsavedLines()
{
    buy(u"101"_s, u"B1"_s, 5);
    {
        // The invoice goes out of scope without a save, as when the program is closed halfway.
        // Only the TempInv rows written by commitLine() outlive it.
        SaleInvoice invoice = sale();
        invoice.commitLine(typed(u"101"_s, u"B1"_s, u"1"_s, u"5"_s, u"50"_s, u"10"_s));
        QVERIFY(!refusalOf([&] {
            invoice.commitLine(typed(u"101"_s, u"B9"_s, u"1"_s));
        }).text.isEmpty());
    }
    // The second line was refused; the first is restored with its patient, as a new invoice.
    SaleInvoice restored(db(), u"WS1"_s, 1);
    // This object was given no patient, so the patient checked below can only have come from the
    // scratch rows. Those rows belong to a workstation, which is why WS2 finds nothing and WS1
    // finds nothing more once it has saved.
    QVERIFY(restored.restoreUnsaved());
    QVERIFY(!restored.isLoaded());
    QCOMPARE(restored.patientId(), 1);
    QCOMPARE(restored.mrNumber(), u"26/12/0001"_s);
    QCOMPARE(restored.lines().size(), 1);
    QCOMPARE(restored.lines().at(0).net.toShortString(), u"67.5"_s);
    // Another workstation has nothing to restore.
    SaleInvoice elsewhere(db(), u"WS2"_s, 1);
    QVERIFY(!elsewhere.restoreUnsaved());
    QCOMPARE(restored.save().number, 1);
    QVERIFY(!restored.restoreUnsaved());
}

void tst_SaleDocument::restoreNeverTurnsAnEditIntoASecondSale()
{
    buy(u"101"_s, u"B1"_s, 5);
    buy(u"102"_s, u"C1"_s, 9);
    SaleInvoice stored(db(), u"WS1"_s, 1);
    stored.setPatient(2, u"26/12/0002"_s);
    stored.commitLine(typed(u"102"_s, u"C1"_s, u"3"_s));
    const qint64 number = stored.save().number;
    {
        // Leaves one scratch row of a new invoice behind, so the load below has something to
        // clear.
        SaleInvoice unsaved = sale();
        unsaved.commitLine(typed(u"101"_s, u"B1"_s, u"1"_s));
    }
    {
        // Loading starts this workstation afresh, and an edit never becomes scratch rows: they
        // would come back as a new invoice selling its lines again.
        SaleInvoice edit = sale();
        QVERIFY(edit.load(number));
        QCOMPARE(CountRecords(db(), u"TempInv"_s, {}), 0);
        edit.commitLine(typed(u"102"_s, u"C1"_s, u"2"_s), 0);
        edit.commitLine(typed(u"101"_s, u"B1"_s, u"1"_s));
        edit.setPatient(1, u"26/12/0001"_s);
        edit.removeLine(1);
        QCOMPARE(CountRecords(db(), u"TempInv"_s, {}), 0);
    }
    SaleInvoice restored(db(), u"WS1"_s, 1);
    QVERIFY(!restored.restoreUnsaved());
    // The edit was dropped without a save, so the stored invoice still has its single line of 3
    // packs.
    QCOMPARE(rowsOf(u"SELECT InvNo, Code, Qty FROM Invoice"_s),
        QStringList({u"%1|102|3"_s.arg(number)}));

    // A fresh invoice typed after an edit is restored alone, with its own patient.
    {
        SaleInvoice edit = sale();
        QVERIFY(edit.load(number));
        edit.commitLine(typed(u"102"_s, u"C1"_s, u"1"_s), 0);
        // Clearing ends the edit, and the document is a new invoice again. Lines typed from here
        // on are mirrored in TempInv, while the edited line before it was not.
        edit.clear();
        edit.setPatient(3, u"26/12/0003"_s);
        edit.commitLine(typed(u"101"_s, u"B1"_s, u"0"_s, u"4"_s));
    }
    QVERIFY(restored.restoreUnsaved());
    QVERIFY(!restored.isLoaded());
    QCOMPARE(restored.patientId(), 3);
    QCOMPARE(restored.lines().size(), 1);
    QCOMPARE(restored.lines().at(0).code, u"101"_s);
}

// Patient 1 buys 2 packs of B1 and returns 1, so edits of the sale may not bring what he bought
// below 1 pack. What counts is everything sold to the patient, not this invoice alone, as the row
// with another sale shows.
void tst_SaleDocument::editingASaleKeepsWhatWasReturned_data()
{
    QTest::addColumn<QString>("change"); // lower:index:packs:units, remove:index, patient:PID
    QTest::addColumn<bool>("otherSale"); // patient 1 bought 1 more pack of B1 on another invoice
    QTest::addColumn<QString>("refusal"); // empty when saved
    const QString kept = u"Panadol (101), batch B1: this patient has returned more than the "
                         "invoice would then sell. At least %1 packs and %2 units must stay on "
                         "it. The invoice is not saved."_s;
    // 5 units are fewer than the 10 pieces already returned. The next row, lowered to exactly 1
    // pack, is allowed: sold and returned may be equal.
    QTest::newRow("lowered below what was returned")
        << u"lower:0:0:5"_s << false << kept.arg(1).arg(0);
    QTest::newRow("lowered to what was returned") << u"lower:0:1:0"_s << false << QString();
    QTest::newRow("the returned line removed") << u"remove:0"_s << false << kept.arg(1).arg(0);
    QTest::newRow("a line never returned removed") << u"remove:1"_s << false << QString();
    // Moving the invoice to patient 3 takes the whole sale away from patient 1, who would then
    // have returned a pack he had not bought.
    QTest::newRow("another patient") << u"patient:3"_s << false << kept.arg(1).arg(0);
    QTest::newRow("another patient, the return covered by another sale")
        << u"patient:3"_s << true << QString();
}

void tst_SaleDocument::editingASaleKeepsWhatWasReturned()
{
    QFETCH(QString, change);
    QFETCH(bool, otherSale);
    QFETCH(QString, refusal);
    buy(u"101"_s, u"B1"_s, 9);
    buy(u"102"_s, u"C1"_s, 5);
    SaleInvoice invoice = sale();
    invoice.commitLine(typed(u"101"_s, u"B1"_s, u"2"_s));
    invoice.commitLine(typed(u"102"_s, u"C1"_s, u"1"_s));
    const qint64 number = invoice.save().number;
    if (otherSale) {
        SaleInvoice other = sale();
        other.commitLine(typed(u"101"_s, u"B1"_s, u"1"_s));
        other.save();
    }
    // One pack of B1 comes back.
    SaleReturn back(db(), u"WS1"_s, 1);
    QVERIFY(back.loadInvForRet(number));
    // loadInvForRet() brings both lines of the invoice. The Brufen line is dropped and the other
    // lowered from 2 packs to 1, so the return holds only the pack of B1.
    back.removeLine(1);
    back.commitLine(typed(u"101"_s, u"B1"_s, u"1"_s), 0);
    back.save();

    SaleInvoice edit = sale();
    QVERIFY(edit.load(number));
    const QStringList step = change.split(u':');
    if (step.at(0) == u"lower"_s)
        edit.commitLine(typed(u"101"_s, u"B1"_s, step.at(2), step.at(3)), step.at(1).toInt());
    else if (step.at(0) == u"remove"_s)
        edit.removeLine(step.at(1).toInt());
    else
        edit.setPatient(step.at(1).toLongLong(), u"26/12/0003"_s);
    // A snapshot of all that the save could touch: lines, headers, postings and both stocks. A
    // refused edit must leave it unchanged from before the save.
    const auto everything = [&] {
        return rowsOf(u"SELECT * FROM Invoice ORDER BY InvNo, SNO"_s) +
            rowsOf(u"SELECT InvNo, PID, PRNo, Total, Net FROM InvM ORDER BY InvNo"_s) +
            rowsOf(u"SELECT LOC, RefNo, PRNo, AmountIn FROM PAccount ORDER BY LOC, RefNo"_s) +
            stock(u"101"_s, u"B1"_s) + stock(u"102"_s, u"C1"_s);
    };
    const QStringList before = everything();
    const Refused refused = refusalOf([&] { edit.save(); });
    QCOMPARE(refused.text, refusal);
    if (refusal.isEmpty()) {
        // refreshAll() recounts the stock from the document lines. A result of 0 means that no
        // stored count differed from them.
        QCOMPARE(StockLedger(db()).refreshAll(), 0);
        return;
    }
    QCOMPARE(refused.title, u"Return Qty"_s);
    QCOMPARE(everything(), before);
}

void tst_SaleDocument::headerChangedElsewhereIsNotOverwritten_data()
{
    QTest::addColumn<QString>("there"); // what the other desk changes before this one saves
    // The three dots are the remarks stored when none were typed. They remain in the rows where
    // only the amount received or the discount was changed.
    QTest::addColumn<QString>("stored"); // Rec|DiscType|Disc|RefNO at the end
    QTest::newRow("Received") << u"received"_s << u"500|1|0|..."_s;
    QTest::newRow("discount") << u"discount"_s << u"0|2|10|..."_s;
    QTest::newRow("remarks") << u"remarks"_s << u"0|1|0|Ward 3"_s;
    QTest::newRow("nothing: saved here twice") << QString() << u"0|1|0|second"_s;
}

// Changes to the header alone, with the lines untouched, must also count as a change by another
// desk. The last row is the counterpart: a desk saving twice in a row may not be refused because
// of its own first save.
void tst_SaleDocument::headerChangedElsewhereIsNotOverwritten()
{
    QFETCH(QString, there);
    QFETCH(QString, stored);
    buy(u"102"_s, u"C1"_s, 9);
    SaleInvoice first = sale();
    first.commitLine(typed(u"102"_s, u"C1"_s, u"1"_s));
    const qint64 number = first.save().number;
    SaleInvoice here = sale();
    SaleInvoice elsewhere(db(), u"WS2"_s, 1);
    QVERIFY(here.load(number));
    QVERIFY(elsewhere.load(number));
    if (there == u"received"_s)
        elsewhere.setReceived(Decimal::fromInt(500));
    else if (there == u"discount"_s)
        elsewhere.setDiscount(DiscountKind::Percent, Decimal::fromInt(10));
    else if (there == u"remarks"_s)
        elsewhere.setRemarks(u"Ward 3"_s);
    if (!there.isEmpty())
        elsewhere.save();
    here.setRemarks(u"first"_s);
    // Both saves are in one command. When the other desk has saved, the first one here is refused
    // and the second remark is not reached; when nothing changed, both go through and "second" is
    // what is stored.
    const Refused refused = refusalOf([&] {
        here.save();
        here.setRemarks(u"second"_s);
        here.save();
    });
    if (there.isEmpty()) {
        QCOMPARE(refused.text, QString());
    } else {
        QCOMPARE(refused.title, u"Changed"_s);
        QCOMPARE(refused.text,
            u"Invoice 1 was saved again on WS2 after it was loaded here. Nothing was saved; load "
            "it again to change it."_s);
    }
    QCOMPARE(rowsOf(u"SELECT Rec, DiscType, Disc, RefNO FROM InvM"_s), QStringList({stored}));
}

void tst_SaleDocument::loadInvForRetCountsAtTodaysPack()
{
    // Sold as 1 pack and 5 units of 10; the pack is now 4, so the 9 pieces the stock counts
    // for the line are 2 packs and 1 unit.
    buy(u"101"_s, u"B1"_s, 5);
    SaleInvoice invoice = sale();
    invoice.commitLine(typed(u"101"_s, u"B1"_s, u"1"_s, u"5"_s));
    const qint64 number = invoice.save().number;
    db().exec(u"UPDATE Stock SET Pack = 4 WHERE Code = '101'"_s);
    SaleReturn back(db(), u"WS1"_s, 1);
    QVERIFY(back.loadInvForRet(number));
    QCOMPARE(back.lines().at(0).quantity.qty, 2);
    QCOMPARE(back.lines().at(0).quantity.units, 1);
    // The money follows the present pack as well: 9 pieces at 50 for a pack of 4 is 112.5.
    QCOMPARE(back.lines().at(0).net.toShortString(), u"112.5"_s);
    QCOMPARE(
        rowsOf(u"SELECT Pack, Qty, Units, Net FROM TempInvR"_s), QStringList({u"4|2|1|112.5"_s}));
    QVERIFY(back.save().number > 0);
    QCOMPARE(rowsOf(u"SELECT Qty, Units FROM InvoiceR"_s), QStringList({u"2|1"_s}));
}

// Loading an invoice into a return must only read the sale. The return begins with patient 3 and
// must take over the patient, the discount kind and the lines of the invoice, while the stored
// rows stay as they were although the item's pack has changed.
void tst_SaleDocument::loadInvForRetReadsTheInvoiceOnly()
{
    buy(u"101"_s, u"B1"_s, 5);
    SaleInvoice invoice = sale();
    invoice.commitLine(typed(u"101"_s, u"B1"_s, u"1"_s, u"5"_s, u"50"_s, u"10"_s));
    invoice.setDiscount(DiscountKind::Percent, Decimal::fromInt(10));
    const qint64 number = invoice.save().number;
    const QString query = u"SELECT SNO, Code, Batch, STP, Qty, Units, Disc, Net, Pack, Profit FROM "
                          "Invoice"_s;
    const QStringList stored = rowsOf(query);
    // Makes today's pack differ from the 10 stored with the sale. 1 pack and 5 units still read as
    // 1 and 5, because 5 is less than 20.
    db().exec(u"UPDATE Stock SET Pack = 20 WHERE Code = '101'"_s);

    SaleReturn back = saleReturn(3);
    QVERIFY(back.loadInvForRet(number));
    QCOMPARE(rowsOf(query), stored);
    QCOMPARE(back.patientId(), 1);
    QCOMPARE(back.mrNumber(), u"26/12/0001"_s);
    QCOMPARE(back.discountKind(), DiscountKind::Percent);
    QCOMPARE(back.lines().size(), 1);
    QCOMPARE(back.lines().at(0).pack, 20);
    QCOMPARE(rowsOf(u"SELECT compN, PID, Pack, Qty, Units FROM TempInvR"_s),
        QStringList({u"WS1|1|20|1|5"_s}));
    QVERIFY(!back.loadInvForRet(99));
}

// Patient 1 has bought 2 packs and 5 units, 25 pieces, and all his returns together may not exceed
// that. Only the last step of a row may be refused; the steps before it must be saved.
void tst_SaleDocument::returnLimits_data()
{
    QTest::addColumn<QStringList>("steps"); // "return:PID:packs:units" or "edit:packs:units"
    QTest::addColumn<QString>("refusal"); // of the last step; empty when it is saved
    const QString only = u"Only %1 packs and %2 units of Panadol (101), batch B1, can be "
                         "returned by this patient."_s;
    QTest::newRow("all") << QStringList {u"return:1:2:5"_s} << QString();
    QTest::newRow("part, then the rest")
        << QStringList {u"return:1:1:0"_s, u"return:1:1:5"_s} << QString();
    QTest::newRow("one piece too many") << QStringList {u"return:1:2:6"_s} << only.arg(2).arg(5);
    QTest::newRow("a second return of the invoice")
        << QStringList {u"return:1:2:5"_s, u"return:1:0:1"_s} << only.arg(0).arg(0);
    QTest::newRow("a batch never sold to the patient")
        << QStringList {u"return:3:0:1"_s} << only.arg(0).arg(0);
    // The return first holds 20 pieces and is raised to 25. Its own 20 must not be counted against
    // it, or only 5 would seem to be left.
    QTest::newRow("an edited return may keep its own pieces")
        << QStringList {u"return:1:2:0"_s, u"edit:2:5"_s} << QString();
    QTest::newRow("an edited return beyond the sale")
        << QStringList {u"return:1:2:0"_s, u"edit:3:0"_s} << only.arg(2).arg(5);
}

void tst_SaleDocument::returnLimits()
{
    QFETCH(QStringList, steps);
    QFETCH(QString, refusal);
    buy(u"101"_s, u"B1"_s, 9);
    SaleInvoice invoice = sale();
    invoice.commitLine(typed(u"101"_s, u"B1"_s, u"2"_s, u"5"_s));
    invoice.save();
    // Patient 3 bought from another batch only.
    buy(u"101"_s, u"B2"_s, 1);
    SaleInvoice other(db(), u"WS1"_s, 1);
    other.setPatient(3, u"26/12/0003"_s);
    other.commitLine(typed(u"101"_s, u"B2"_s, u"1"_s));
    other.save();

    qint64 lastReturn = 0;
    for (qsizetype i = 0; i < steps.size(); ++i) {
        const QStringList step = steps.at(i).split(u':');
        const bool last = i == steps.size() - 1;
        // An edit step names no patient, so patient 1 is used, as in the returns those rows edit.
        SaleReturn back = saleReturn(step.at(0) == u"edit"_s ? 1 : step.at(1).toLongLong());
        // Skips the word "edit", or the word "return" and the patient, so that packs and units
        // stand at 0 and 1 in both forms.
        const QStringList quantity = step.mid(step.at(0) == u"edit"_s ? 1 : 2);
        // Empty adds a new line; 0 replaces the first line of the loaded return.
        std::optional<int> changing;
        if (step.at(0) == u"edit"_s) {
            QVERIFY(back.load(lastReturn));
            changing = 0;
        }
        const TypedSaleLine line = typed(u"101"_s, u"B1"_s, quantity.at(0), quantity.at(1));
        const Refused atLine = refusalOf([&] { back.commitLine(line, changing); });
        if (last && !refusal.isEmpty()) {
            QCOMPARE(atLine.title, u"Return Qty"_s);
            QCOMPARE(atLine.text, refusal);
            // Checked again at saving, whatever the screen let through.
            SaleReturn blind(db(), u"WS1"_s, 1);
            blind.commitLine(line);
            blind.setPatient(back.patientId(), back.mrNumber());
            if (changing) {
                QVERIFY(blind.load(lastReturn));
                blind.commitLine(typed(u"101"_s, u"B1"_s, u"0"_s, u"1"_s), 0);
                // For an edited return the patient is removed for a moment so that the excessive
                // line is accepted, then put back before saving.
                blind.setPatient(-1, {});
                blind.commitLine(line, 0);
                blind.setPatient(1, u"26/12/0001"_s);
            }
            const qint64 returns = CountRecords(db(), u"InvR"_s, {});
            const QStringList linesBefore = rowsOf(u"SELECT InvNo, Qty, Units FROM InvoiceR"_s);
            const Refused atSave = refusalOf([&] { blind.save(); });
            QCOMPARE(atSave.text, refusal);
            QCOMPARE(CountRecords(db(), u"InvR"_s, {}), returns);
            QCOMPARE(rowsOf(u"SELECT InvNo, Qty, Units FROM InvoiceR"_s), linesBefore);
            return;
        }
        QCOMPARE(atLine.text, QString());
        lastReturn = back.save().number;
    }
    QCOMPARE(StockLedger(db()).refreshAll(), 0);
}

// A return is stored with positive amounts in its own header, but its posting is negative, so that
// adding up PAccount gives sales less returns. The discount of 6 is the 62 less the net of 56 and
// is posted as a positive figure.
void tst_SaleDocument::aReturnPostsNegativeAmounts()
{
    buy(u"101"_s, u"B1"_s, 5);
    SaleInvoice invoice = sale();
    invoice.commitLine(typed(u"101"_s, u"B1"_s, u"2"_s, u"0"_s, u"61.7"_s));
    invoice.setDiscount(DiscountKind::Percent, Decimal::fromInt(10));
    const qint64 number = invoice.save().number;
    // 2 packs at 61.7 are 123.4, rounded to 123. Less 10 % that is 110.7, rounded to 111.
    QCOMPARE(rowsOf(u"SELECT Total, Net FROM InvM"_s), QStringList({u"123|111"_s}));
    QCOMPARE(stock(u"101"_s, u"B1"_s), QStringList({u"3|0|3|0"_s}));

    SaleReturn back(db(), u"WS1"_s, 1);
    QVERIFY(back.loadInvForRet(number));
    // Replaces the 2 packs taken over from the invoice by 1, so the stock goes from 3 packs to 4
    // and not to 5.
    back.commitLine(typed(u"101"_s, u"B1"_s, u"1"_s, u"0"_s, u"61.7"_s), 0);
    // The invoice's 10 % comes with it: 62 less 10 % is 55.8, 56.
    QCOMPARE(back.total().toShortString(), u"62"_s);
    QCOMPARE(back.netAmount().toShortString(), u"56"_s);
    const SavedSale saved = back.save();
    QCOMPARE(rowsOf(u"SELECT InvNo, PID, PRNo, DiscType, Disc, DiscAmount, Net FROM InvR"_s),
        QStringList({u"1|1|26/12/0001|2|10|6|56"_s}));
    QCOMPARE(rowsOf(u"SELECT LOC, RefNo, ACTNo, Details, Amount, Disc, AmountIn, AmtRec FROM "
                    "PAccount WHERE LOC = 12"_s),
        QStringList({u"12|%1|108|Medicine (Returned)|-62|6|-56|-56"_s.arg(saved.number)}));
    QCOMPARE(stock(u"101"_s, u"B1"_s), QStringList({u"4|0|4|0"_s}));
    QCOMPARE(CountRecords(db(), u"TempInvR"_s, {}), 0);
    // The day's profit: the sale's less the return's.
    QCOMPARE(back.dayProfit().toShortString(), u"21.7"_s);
}

void tst_SaleDocument::receipts()
{
    buy(u"101"_s, u"B1"_s, 5);
    buy(u"102"_s, u"C1"_s, 5);
    db().exec(u"UPDATE DefOptions SET Valu1 = '2' WHERE SNO = 5"_s);
    db().exec(u"UPDATE DefOptions SET Valu2 = '1' WHERE SNO = 8"_s);
    SaleInvoice invoice = sale();
    invoice.commitLine(typed(u"101"_s, u"B1"_s, u"1"_s, u"5"_s, u"50"_s, u"10"_s));
    invoice.commitLine(typed(u"102"_s, u"C1"_s, u"2"_s, u"0"_s, u"60"_s));
    invoice.setDiscount(DiscountKind::Percent, Decimal::fromInt(10));
    const qint64 number = invoice.save().number;
    SaleReturn back(db(), u"WS1"_s, 1);
    back.loadInvForRet(number);
    back.removeLine(1);
    const qint64 returned = back.save().number;

    const auto everything = [&] {
        return rowsOf(u"SELECT * FROM Invoice"_s) + rowsOf(u"SELECT * FROM InvM"_s) +
            rowsOf(u"SELECT * FROM PAccount"_s) + rowsOf(u"SELECT * FROM InvoiceR"_s);
    };
    db().exec(u"INSERT INTO Users (UID, Name, Act) VALUES (1, 'Asma', 1)"_s);
    // A name longer than its column wraps, and the lines below it move down.
    db().exec(u"UPDATE Invoice SET Name = 'Panadol Extra 500mg Tablets' WHERE Code = '101'"_s);
    db().exec(u"UPDATE InvoiceR SET Name = 'Panadol Extra 500mg Tablets' WHERE Code = '101'"_s);
    Session().ClinicName = u"AL-SHIFA CLINIC"_s;
    Session().ClinicAddress = u"12 Mall Road"_s;
    Session().ClinicPhone = u"042-1234567"_s;
    const QStringList before = everything();
    const SalePrintout printout = invoice.printout(number);
    QCOMPARE(printout.report, u"rptInvTherm1"_s);
    QVERIFY(printout.direct);
    QCOMPARE(printout.copies, 2);
    compareWithGolden(receiptLayout(printout, true), u"rptInvTherm1.txt"_s);
    compareWithGolden(receiptLayout(printout, false), u"rptInvTherm1-noheading.txt"_s);
    const SalePrintout slip = back.printout(returned);
    QCOMPARE(slip.report, u"rptInvThermSR"_s);
    QVERIFY(!slip.direct);
    QCOMPARE(slip.copies, 1);
    compareWithGolden(receiptLayout(slip, true), u"rptInvThermSR.txt"_s);
    QCOMPARE(everything(), before);
    QCOMPARE(refusalOf([&] { invoice.printout(99); }).text, u"Record does not exist"_s);
    Session().ClinicName.clear();
    Session().ClinicAddress.clear();
    Session().ClinicPhone.clear();
}

// Several worker processes sell and return at random on the same few batches until nothing is
// left. No single sale can be predicted, so the test checks what must hold whatever the order:
// counts, stock, numbers and postings have to agree with each other.
void tst_SaleDocument::countersSellUntilTheStockIsGone()
{
    const bool postgres = db().dialect().isPostgres();
    // PostgreSQL is given 8 processes at once, the other engine 4.
    const int counters = postgres ? 8 : 4;
    // A few batches of a few items, packs of 1, 3 and 10.
    buy(u"101"_s, u"B1"_s, 6);
    buy(u"101"_s, u"B2"_s, 4);
    buy(u"102"_s, u"C1"_s, 25);
    buy(u"103"_s, u"D1"_s, 12);
    buy(u"103"_s, u"D2"_s, 8);
    std::vector<std::unique_ptr<QProcess>> workers;
    for (int c = 0; c < counters; ++c) {
        // Each worker gets its own workstation name and a different last number, so no two are
        // started with the same arguments.
        workers.push_back(std::make_unique<QProcess>());
        QCOMPARE(startWorker(*workers.back(),
                     {u"WS%1"_s.arg(c), u"random"_s, QString::number(1 + c % 3),
                         QString::number(17 + c)}),
            0);
    }
    int sales = 0;
    int returns = 0;
    for (auto &worker : workers) {
        QVERIFY(worker->waitForFinished(600000));
        QCOMPARE(worker->exitCode(), 0);
        // A worker ends by printing six words; the second is its number of sales and the sixth its
        // number of returns. The count is checked first, so that reading by position below stays
        // within the list.
        const QStringList said =
            QString::fromUtf8(worker->readAllStandardOutput()).trimmed().split(u' ');
        QCOMPARE(said.size(), 6);
        sales += said.at(1).toInt();
        returns += said.at(5).toInt();
    }
    qInfo("%d counters: %d sales, %d returns", counters, sales, returns);
    // Without any sale, many of the comparisons below would hold trivially as 0 against 0.
    QVERIFY(sales > 0);
    QCOMPARE(CountRecords(db(), u"InvM"_s, {}), sales);
    QCOMPARE(CountRecords(db(), u"InvR"_s, {}), returns);
    // No batch below 0; every stored count what the lines give; all stock sold.
    QCOMPARE(rowsOf(u"SELECT COUNT(*) FROM BatchExpiry WHERE Qty < 0 OR Units < 0"_s),
        QStringList({u"0"_s}));
    QCOMPARE(
        rowsOf(u"SELECT COUNT(*) FROM Stock WHERE Qty < 0 OR Units < 0"_s), QStringList({u"0"_s}));
    QCOMPARE(StockLedger(db()).refreshAll(), 0);
    // Each batch: bought less sold plus returned, in pieces, is what it holds.
    QCOMPARE(rowsOf(u"SELECT BatchExpiry.Code, BatchExpiry.Batch FROM BatchExpiry INNER JOIN "
                    "Stock ON Stock.Code = BatchExpiry.Code WHERE BatchExpiry.Qty * Stock.Pack + "
                    "BatchExpiry.Units <> (SELECT COALESCE(SUM(Qty + Bon), 0) FROM Purchase P "
                    "WHERE P.Code = BatchExpiry.Code AND P.Batch = BatchExpiry.Batch) * Stock.Pack "
                    "- (SELECT COALESCE(SUM(Qty * Stock.Pack + Units), 0) FROM Invoice I WHERE "
                    "I.Code = BatchExpiry.Code AND I.Batch = BatchExpiry.Batch) + (SELECT "
                    "COALESCE(SUM(Qty * Stock.Pack + Units), 0) FROM InvoiceR R WHERE R.Code = "
                    "BatchExpiry.Code AND R.Batch = BatchExpiry.Batch)"_s),
        QStringList());
    // Numbers once; one posting per document; the ledger is sales less returns.
    QCOMPARE(
        rowsOf(u"SELECT COUNT(DISTINCT InvNo) FROM InvM"_s), QStringList({QString::number(sales)}));
    // As many different references as rows means that no document was posted twice, and both must
    // equal the sales the workers reported.
    QCOMPARE(rowsOf(u"SELECT COUNT(*), COUNT(DISTINCT RefNo) FROM PAccount WHERE LOC = 11"_s),
        QStringList({u"%1|%1"_s.arg(sales)}));
    QCOMPARE(rowsOf(u"SELECT COUNT(*), COUNT(DISTINCT RefNo) FROM PAccount WHERE LOC = 12"_s),
        QStringList({u"%1|%1"_s.arg(returns)}));
    // Return postings are negative, so the plain sum of the ledger must equal the net of all sales
    // less the net of all returns.
    QCOMPARE(SumQueryValue(db(), u"SELECT SUM(AmountIn) FROM PAccount"_s),
        SumQueryValue(db(), u"SELECT SUM(Net) FROM InvM"_s) -
            SumQueryValue(db(), u"SELECT SUM(Net) FROM InvR"_s));
    // Nothing of a refused save: every header has lines and a posting.
    QCOMPARE(rowsOf(u"SELECT COUNT(*) FROM InvM WHERE NOT EXISTS (SELECT 1 FROM Invoice WHERE "
                    "Invoice.InvNo = InvM.InvNo) OR NOT EXISTS (SELECT 1 FROM PAccount WHERE "
                    "LOC = 11 AND RefNo = InvM.InvNo)"_s),
        QStringList({u"0"_s}));
    // The other direction of the check above it: no sale posting may exist without its invoice
    // header.
    QCOMPARE(rowsOf(u"SELECT COUNT(*) FROM PAccount WHERE LOC = 11 AND NOT EXISTS (SELECT 1 FROM "
                    "InvM WHERE InvM.InvNo = PAccount.RefNo)"_s),
        QStringList({u"0"_s}));
    QCOMPARE(rowsOf(u"SELECT COUNT(*) FROM BatchExpiry WHERE Qty > 0 OR Units > 0"_s),
        QStringList({u"0"_s}));
}

void tst_SaleDocument::storedCountsEqualAFullRecount()
{
    // A day of saves, edits and returns of both kinds, and a save refused on the way.
    buy(u"101"_s, u"B1"_s, 10);
    buy(u"101"_s, u"B2"_s, 4);
    buy(u"102"_s, u"C1"_s, 6);
    buy(u"103"_s, u"D1"_s, 3);
    SaleInvoice first = sale();
    first.commitLine(typed(u"101"_s, u"B1"_s, u"3"_s, u"4"_s));
    first.commitLine(typed(u"102"_s, u"C1"_s, u"2"_s));
    first.commitLine(typed(u"103"_s, u"D1"_s, u"1"_s, u"2"_s));
    const qint64 number = first.save().number;

    SaleInvoice edit = sale();
    QVERIFY(edit.load(number));
    edit.commitLine(typed(u"101"_s, u"B1"_s, u"2"_s, u"7"_s), 0);
    edit.removeLine(1);
    edit.commitLine(typed(u"101"_s, u"B2"_s, u"1"_s));
    edit.save();

    SaleReturn back(db(), u"WS1"_s, 1);
    QVERIFY(back.loadInvForRet(number));
    while (back.lines().size() > 1)
        back.removeLine(int(back.lines().size()) - 1);
    back.commitLine(typed(u"101"_s, u"B1"_s, u"1"_s, u"3"_s), 0);
    back.save();

    PurchaseCard toSupplier(db(), CardKind::Return, u"WS9"_s, 1);
    toSupplier.setSupplier(1);
    TypedLine line;
    line.code = u"102"_s;
    line.batch = u"C1"_s;
    line.retail = u"50"_s;
    line.tradePrice = u"40"_s;
    line.qty = u"2"_s;
    toSupplier.commitLine(line);
    toSupplier.save();

    // The second counter's sale finds the batch emptied by the first: nothing of it is stored.
    SaleInvoice short1 = sale();
    SaleInvoice short2(db(), u"WS2"_s, 1);
    short2.setPatient(1, u"26/12/0001"_s);
    short1.commitLine(typed(u"102"_s, u"C1"_s, u"4"_s));
    short2.commitLine(typed(u"102"_s, u"C1"_s, u"4"_s));
    short2.commitLine(typed(u"103"_s, u"D1"_s, u"1"_s));
    short1.save();
    QCOMPARE(refusalOf([&] { short2.save(); }).title, u"Less Qty"_s);

    // Every item's and batch's stored count is what its opening and every line add up to,
    // and so are the kept totals a recount reads.
    const QString moved =
        u"SELECT Code%1, SUM(Bought), SUM(SentBack), SUM(SoldQty), SUM(SoldUnits), "
        "SUM(BackQty), SUM(BackUnits) FROM (SELECT Code%1, Qty + Bon AS Bought, 0 AS SentBack, "
        "0 AS SoldQty, 0 AS SoldUnits, 0 AS BackQty, 0 AS BackUnits FROM Purchase UNION ALL "
        "SELECT Code%1, 0, Qty + Bon, 0, 0, 0, 0 FROM PReturn UNION ALL SELECT Code%1, 0, 0, Qty, "
        "Units, 0, 0 FROM Invoice UNION ALL SELECT Code%1, 0, 0, 0, 0, Qty, Units FROM InvoiceR) "
        "lines GROUP BY Code%1 ORDER BY Code%1"_s;
    QCOMPARE(rowsOf(u"SELECT Code, Bought, SentBack, SoldQty, SoldUnits, BackQty, BackUnits "
                    "FROM StockMoved WHERE Bought <> 0 OR SentBack <> 0 OR SoldQty <> 0 OR "
                    "SoldUnits <> 0 OR BackQty <> 0 OR BackUnits <> 0 ORDER BY Code"_s),
        rowsOf(moved.arg(QString())));
    QCOMPARE(rowsOf(u"SELECT Code, Batch, Bought, SentBack, SoldQty, SoldUnits, BackQty, "
                    "BackUnits FROM BatchMoved WHERE Bought <> 0 OR SentBack <> 0 OR SoldQty <> "
                    "0 OR SoldUnits <> 0 OR BackQty <> 0 OR BackUnits <> 0 ORDER BY Code, "
                    "Batch"_s),
        rowsOf(moved.arg(u", Batch"_s)));
    // 101: 14 packs bought; 2 packs 7 and 1 pack sold, 1 pack 3 back: 11 packs 6 left.
    QCOMPARE(rowsOf(u"SELECT Code, Qty, Units FROM Stock ORDER BY Code"_s),
        QStringList({u"101|11|6"_s, u"102|0|0"_s, u"103|1|1"_s, u"104|0|0"_s}));
    QCOMPARE(rowsOf(u"SELECT Code, Batch, Qty, Units FROM BatchExpiry ORDER BY Code, Batch"_s),
        QStringList({u"101|B1|8|6"_s, u"101|B2|3|0"_s, u"102|C1|0|0"_s, u"103|D1|1|1"_s}));
    QCOMPARE(StockLedger(db()).refreshAll(), 0);

    // A total put wrong behind the triggers' back is found and mended by "Refresh Quantity".
    db().exec(u"UPDATE StockMoved SET SoldQty = SoldQty + 5 WHERE Code = '101'"_s);
    db().exec(u"UPDATE BatchMoved SET SoldQty = 0 WHERE Code = '101' AND Batch = 'B2'"_s);
    QCOMPARE(StockLedger(db()).updateQty(u"101"_s), std::optional(QuantityPair {6, 6}));
    QCOMPARE(
        StockLedger(db()).updateBatchQty(u"101"_s, u"B2"_s), std::optional(QuantityPair {4, 0}));
    QCOMPARE(StockLedger(db()).refreshAll(), 2);
    QCOMPARE(rowsOf(u"SELECT Code, Qty, Units FROM Stock ORDER BY Code"_s),
        QStringList({u"101|11|6"_s, u"102|0|0"_s, u"103|1|1"_s, u"104|0|0"_s}));
    QCOMPARE(rowsOf(u"SELECT Code, Batch, Qty, Units FROM BatchExpiry ORDER BY Code, Batch"_s),
        QStringList({u"101|B1|8|6"_s, u"101|B2|3|0"_s, u"102|C1|0|0"_s, u"103|D1|1|1"_s}));
    QCOMPARE(StockLedger(db()).refreshAll(), 0);
}

// Receipts lay their text out with fonts, which need a GUI application.
QTEST_MAIN(tst_SaleDocument)

#include "tst_SaleDocument.moc"
