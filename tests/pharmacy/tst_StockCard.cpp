// The stock card's logic on the engine of this run: proposals, saving items from two
// workstations, the overwrite question, the pack lock, deletes, list edits, the expiry alert
// and the stock reports with their golden dumps.
#include "CommandRunner.h"
#include "DataHelpers.h"
#include "Golden.h"
#include "Rights.h"
#include "Schema.h"
#include "Settings.h"
#include "StockCard.h"
#include "StockLedger.h"
#include "TestDatabase.h"
#include "db/Connection.h"
#include "report/ReportLauncher.h"

#include <QTest>

using namespace vireo;
using namespace vireo::pharmacy;
using namespace vireo::test;
using namespace Qt::StringLiterals;

namespace {

// The parse result is dereferenced without a check, so pass only literals that are valid decimals.
Decimal money(const char *text)
{
    return *Decimal::parse(QString::fromLatin1(text));
}

// The prices fit together: retail 120 less the 10 percent company discount gives the trade price
// 108. Tests that read a row back expect "120|100" for retail and cost, so changing a value here
// changes many expected strings. Members not set here keep the defaults of StockItem.
StockItem item(const QString &code, const QString &name, qint64 company, qint64 pack = 10)
{
    StockItem i;
    i.code = code;
    i.name = name;
    i.company = company;
    i.pack = pack;
    i.retail = money("120");
    i.companyDiscount = money("10");
    i.tradePrice = money("108");
    i.cost = money("100");
    i.packPrice = money("108");
    return i;
}

// Shared by every test in the process and not reset between them, so each document gets a number,
// and a "T" text built from it, that no earlier document used.
int g_document = 0;

// One saved document of one line in `table` (Invoice, InvoiceR, Purchase or PReturn).
void addLine(Database &db, const QString &table, const QString &code, int qty, int units)
{
    const int number = ++g_document;
    // Purchases and supplier returns are keyed by Crd and have no Units column in their insert, so
    // `units` is dropped for these two tables. Bon is always written as 0.
    if (table == u"Purchase"_s || table == u"PReturn"_s) {
        db.exec(u"INSERT INTO %1 (Crd, RNDT, Dat) VALUES (?, ?, ?)"_s.arg(
                    table == u"Purchase"_s ? u"PurchM"_s : u"PRetM"_s),
            {number, u"T%1"_s.arg(number), QDate(2026, 12, 1)});
        db.exec(
            u"INSERT INTO %1 (SNO, Crd, Code, Batch, Qty, Bon) VALUES (1, ?, ?, 'B1', ?, 0)"_s.arg(
                table),
            {number, code, qty});
    } else {
        // The header goes in first, under the same number as the line. Any table name other than
        // "Invoice" that reaches this branch gets its header in InvR, so a misspelled name would
        // not be caught here.
        db.exec(u"INSERT INTO %1 (InvNo, RNDT, Dat) VALUES (?, ?, ?)"_s.arg(
                    table == u"Invoice"_s ? u"InvM"_s : u"InvR"_s),
            {number, u"T%1"_s.arg(number), QDate(2026, 12, 1)});
        // Batch is fixed to 'B1', as in the purchase branch. A test that wants these lines to
        // count against a batch has to add one called B1 with addBatch.
        db.exec(
            u"INSERT INTO %1 (SNO, InvNo, Code, Batch, Qty, Units) VALUES (1, ?, ?, 'B1', ?, ?)"_s
                .arg(table),
            {number, code, qty, units});
    }
}

// Inserts the batch row directly, with the quantities as given and without any document behind
// them.
void addBatch(Database &db, const QString &code, const QString &batch, const QDate &expiry, int qty,
    int units = 0)
{
    // The serial runs per item: the first batch of a code gets 1, the next 2. It is a count plus
    // one, so it stays unique only while no batch of that code has been deleted in between.
    const qint64 sno =
        db.scalar(u"SELECT COUNT(*) FROM BatchExpiry WHERE Code = ?"_s, {code})->toLongLong() + 1;
    db.exec(u"INSERT INTO BatchExpiry (SNO, Code, Batch, ExpDate, Qty, Units) "
            "VALUES (?, ?, ?, ?, ?, ?)"_s,
        {sno, code, batch, expiry, qty, units});
}

} // namespace

// Qt Test runs the private slots in the order declared here and calls init() and cleanup() around
// each one, and around each row of a _data slot. Every test therefore starts from a new database
// with two companies and no items, and must create whatever it checks.
class tst_StockCard : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void proposals_data();
    void proposals();
    void companySerialIsTakenAtSave();
    void twoWorkstationsCreatingItemsKeepBoth();
    void aCodeOfAnotherItemIsSavedOverOnlyWhenAsked();
    void packIsLockedByLoosePieceSales();
    void deleteRefusals_data();
    void deleteRefusals();
    void badListInputStoresNothing_data();
    void badListInputStoresNothing();
    void aQtyTypedInTheListSurvivesRecounts();
    void aListEditWritesOnlyItsCellsOverWhatItShowed_data();
    void aListEditWritesOnlyItsCellsOverWhatItShowed();
    void refreshOnConsistentDataChangesNothing();
    void searchesMatchWildcardsAsThemselves();
    void listHeadingsAreSpelledAsTheQueryWritesThem();
    void expiryCountAndReport();
    void alertDaysLiveInTheirOwnColumn();
    void stockValuesAreExact();
    void stockReportTitles_data();
    void stockReportTitles();
    void commandsCheckTheirRights();
    void goldenReports();

private:
    // Valid only between init() and cleanup(), while m_test holds a database.
    Database &db() { return m_test->db(); }
    // Makes a new StockCard on every call. What one call saves and the next one reads must
    // therefore have gone through the database; nothing remembered in a card object can make a
    // test pass.
    StockCard card() { return StockCard(db()); }
    void addCompany(qint64 id, const QString &name)
    {
        db().exec(u"INSERT INTO Company (ID, Name) VALUES (?, ?)"_s, {id, name});
    }
    // Name|Retail|Cost|CMP|CmpSNO|Pack|Qty|Units|OpQty, prices as the grid shows them.
    QStringList itemRow(const QString &code)
    {
        // Reads the table itself and not a list or report of the card, so the result shows what
        // was really stored.
        QSqlQuery row =
            db().exec(u"SELECT Name, Retail, Cost, CMP, CmpSNO, Pack, Qty, Units, OpQty FROM Stock "
                      "WHERE Code = ?"_s,
                {code});
        QStringList rows;
        while (row.next()) {
            QStringList cells;
            // Cells 1 and 2 are Retail and Cost. They go through the short money form so that
            // expected strings can say "120" however many decimals the engine returns.
            for (int c = 0; c < 9; ++c)
                cells << (c == 1 || c == 2 ? moneyOrZero(row.value(c)).toShortString()
                                           : row.value(c).toString());
            rows << cells.join(u'|');
        }
        // One string per row found, so comparing with a list of one string also proves that the
        // code exists exactly once. An unknown code gives an empty list.
        return rows;
    }
    // The item's row as the item list shows it.
    ListEdit listRow(const QString &code)
    {
        // Goes through itemList() because saveListRow() compares the stored row with what the list
        // showed, so the test has to hand it the same kind of text. Columns are taken by position:
        // a new column in the list query shifts the numbers used below.
        const report::ReportData list = card().itemList({}, AllCompanies);
        for (int r = 0; r < list.rows.size(); ++r) {
            if (list.value(r, 1).toString() != code)
                continue;
            // Columns 3 to 8, Retail to Stax, are shown as short money and the rest as plain text.
            // A null cell becomes "0", so the edit never carries an empty number.
            const auto text = [&](int column) {
                const QVariant value = list.value(r, column);
                if (value.isNull())
                    return u"0"_s;
                return column >= 3 && column <= 8 ? moneyOrZero(value).toShortString()
                                                  : value.toString();
            };
            return {list.value(r, 0).toLongLong(), text(2), text(3), text(4), text(5), text(6),
                text(7), text(8), text(9), text(12), text(14)};
        }
        // An unknown code gives a default ListEdit and no failure here; the test fails only when
        // it uses the row.
        return {};
    }
    // Owns the database of the running test. Set in init() and released in cleanup().
    std::unique_ptr<TestDatabase> m_test;
};

// The schema has to be in place before the companies are added. The date given to it is the same
// 14 December 2026 that the expiry tests pass as today.
void tst_StockCard::init()
{
    m_test = std::make_unique<TestDatabase>();
    schema::initDatabase(db(), {u"/tmp/"_s, {}, QDate(2026, 12, 14)});
    // The current user is shared by the whole process, so rights are cleared and then all flags of
    // the medicine section granted. Tests can then run every command, and
    // commandsCheckTheirRights() takes the rights away again.
    currentUser().rights = {};
    for (int f = 0; f < FlagCount; ++f)
        currentUser().rights.set(MedicineSection, Flag(f), true);
    Session().ClinicName = u"AL-SHIFA CLINIC"_s;
    Session().ClinicAddress = u"12 Mall Road"_s;
    Session().ClinicPhone = u"042-1234567"_s;
    addCompany(1, u"Abbott"_s);
    addCompany(2, u"Getz Pharma"_s);
}

// Qt Test calls this after a failed test too, so neither the database nor the rights of one test
// reach the next.
void tst_StockCard::cleanup()
{
    m_test.reset();
    currentUser() = {};
}

// The proposal is the number at the start of the last code plus one. "0099" reads as 99 and gives
// "100", losing its zeros; "12AB" reads as 12 and gives "13"; "AB12" has no leading number, counts
// as 0 and gives "1".
void tst_StockCard::proposals_data()
{
    QTest::addColumn<QString>("lastCode");
    QTest::addColumn<bool>("numericSwitch");
    QTest::addColumn<QString>("proposed");
    QTest::newRow("numeric code") << u"1041"_s << false << u"1042"_s;
    QTest::newRow("leading zeros") << u"0099"_s << false << u"100"_s;
    QTest::newRow("letters after digits") << u"12AB"_s << false << u"13"_s;
    QTest::newRow("letters first") << u"AB12"_s << false << u"1"_s;
    QTest::newRow("switch on leaves it empty") << u"1041"_s << true << QString();
}

void tst_StockCard::proposals()
{
    QFETCH(QString, lastCode);
    QFETCH(bool, numericSwitch);
    QFETCH(QString, proposed);
    QCOMPARE(card().nextSerial(), 1);
    // In save() the second argument is the code the card was loaded with, empty for a new card,
    // and the third says whether the user agreed to overwrite another item.
    card().save(item(lastCode, u"Panadol"_s, 1), {}, false);
    const qint64 serial = card().nextSerial();
    QCOMPARE(serial, 2);
    // The last code is looked up from the next serial: with serial 2 it is the code of the item
    // just saved.
    QCOMPARE(card().lastCode(serial), lastCode);
    QCOMPARE(card().proposedCode(serial, numericSwitch), proposed);
    // The switch lives in settings row 9.
    card().setNumericSwitch(numericSwitch);
    // The switch is read by a different StockCard than the one that set it, so this checks the
    // stored value. proposedCode() above took the switch as an argument and did not depend on it.
    QCOMPARE(card().numericSwitch(), numericSwitch);
}

void tst_StockCard::companySerialIsTakenAtSave()
{
    // Asking for the next serial does not reserve it: the save that follows still gets 1.
    QCOMPARE(card().nextCompanySerial(1), 1);
    QCOMPARE(card().save(item(u"1"_s, u"Brufen"_s, 1), {}, false).companySerial, 1);
    QCOMPARE(card().save(item(u"2"_s, u"Calpol"_s, 1), {}, false).companySerial, 2);
    // Serials run per company, so the first item of company 2 gets 1 although company 1 already
    // reached 2.
    QCOMPARE(card().save(item(u"3"_s, u"Disprin"_s, 2), {}, false).companySerial, 1);
    // Saving again with its company keeps the serial; moving to another company takes one.
    QCOMPARE(card().save(item(u"1"_s, u"Brufen 400"_s, 1), u"1"_s, false).companySerial, 1);
    // Company 2 already holds Disprin with serial 1, so Brufen arrives there as 2.
    QCOMPARE(card().save(item(u"1"_s, u"Brufen 400"_s, 2), u"1"_s, false).companySerial, 2);
    QCOMPARE(itemRow(u"1"_s), QStringList {u"Brufen 400|120|100|2|2|10|0|0|0"_s});
}

// A serial computed when the card is cleared may be out of date by the time it is saved. Both
// desks see 1, Augmentin takes it, and Amoxil must come out as 2 because save() takes the serial
// anew.
void tst_StockCard::twoWorkstationsCreatingItemsKeepBoth()
{
    // Both desks cleared the card at the same moment and saw the same serials proposed.
    const auto other = m_test->connectAgain();
    StockCard desk1(db());
    StockCard desk2(*other);
    QCOMPARE(desk1.nextCompanySerial(1), desk2.nextCompanySerial(1));
    const auto first = desk1.save(item(u"501"_s, u"Augmentin"_s, 1), {}, false);
    const auto second = desk2.save(item(u"502"_s, u"Amoxil"_s, 1), {}, false);
    QVERIFY(first.saved && second.saved);
    QCOMPARE(first.companySerial, 1);
    QCOMPARE(second.companySerial, 2);
    // The item's own SNO must differ as well; it is the number that list edits use to name a row.
    QVERIFY(first.sno != second.sno);
    QCOMPARE(queryRows(db(), u"SELECT Code, Name, CmpSNO FROM Stock ORDER BY Code"_s),
        (QStringList {u"501|Augmentin|1"_s, u"502|Amoxil|2"_s}));
}

void tst_StockCard::aCodeOfAnotherItemIsSavedOverOnlyWhenAsked()
{
    // Flagyl is saved through a second connection, so this desk can know of it only by looking in
    // the database at save time.
    const auto other = m_test->connectAgain();
    StockCard(*other).save(item(u"700"_s, u"Flagyl"_s, 1), {}, false);
    // This desk took the same proposed code for a new card: it is told whose code it is.
    const auto asked = card().save(item(u"700"_s, u"Risek"_s, 2), {}, false);
    // A code that is taken is reported in the result and not thrown as CommandRefused, since the
    // user may still answer yes. The name of the present owner comes back for the question, and
    // the stored row stays as it was.
    QVERIFY(!asked.saved);
    QCOMPARE(asked.existingName, u"Flagyl"_s);
    QCOMPARE(itemRow(u"700"_s), QStringList {u"Flagyl|120|100|1|1|10|0|0|0"_s});
    // A card loaded from another item, its code changed to this one, is asked too.
    card().save(item(u"701"_s, u"Risek"_s, 2), {}, false);
    // What counts is whether the typed code belongs to an item other than the one loaded. Here 701
    // was loaded and 700 is Flagyl, so the save must stop just as it does for a new card.
    QVERIFY(!card().save(item(u"700"_s, u"Risek"_s, 2), u"701"_s, false).saved);
    // The code typed in another case is the same item.
    QVERIFY(card().save(item(u"700"_s, u"Flagyl 400"_s, 1), u"700"_s, false).saved);
    // Yes saves over it.
    const auto overwritten = card().save(item(u"700"_s, u"Risek"_s, 2), {}, true);
    QVERIFY(overwritten.saved);
    QCOMPARE(itemRow(u"700"_s).value(0).section(u'|', 0, 0), u"Risek"_s);
}

// Only lines with loose pieces lock the pack. Item 1 has a line of one whole pack and may still go
// from 10 to 12; item 2 has 3 loose pieces, whose share of a pack would change with the pack size.
void tst_StockCard::packIsLockedByLoosePieceSales()
{
    card().save(item(u"1"_s, u"Syrup"_s, 1, 10), {}, false);
    card().save(item(u"2"_s, u"Tablet"_s, 1, 10), {}, false);
    addLine(db(), u"Invoice"_s, u"1"_s, 1, 0); // whole packs only
    addLine(db(), u"InvoiceR"_s, u"2"_s, 0, 3); // loose pieces returned
    QVERIFY(!card().packLocked(u"1"_s));
    QVERIFY(card().packLocked(u"2"_s));
    QVERIFY(card().save(item(u"1"_s, u"Syrup"_s, 1, 12), u"1"_s, false).saved);
    // QFAIL is reached only if save() returns without throwing. The checks after the block then
    // show that the refusal came before anything was written.
    try {
        card().save(item(u"2"_s, u"Tablet XL"_s, 1, 12), u"2"_s, false);
        QFAIL("a locked pack was changed");
    } catch (const CommandRefused &refused) {
        QCOMPARE(refused.title(), u"Pieces in One Pack"_s);
        QCOMPARE(refused.text(), PackLockedText);
    }
    // The refused save also carried a new name. Finding the old one shows that the whole save was
    // dropped and not just the pack.
    QCOMPARE(itemRow(u"2"_s).value(0).section(u'|', 0, 0), u"Tablet"_s); // nothing stored
    // Section 5 of the row is Pack, counting from 0.
    QCOMPARE(itemRow(u"2"_s).value(0).section(u'|', 5, 5), u"10"_s);
    // The same pack saves, the lock notwithstanding.
    QVERIFY(card().save(item(u"2"_s, u"Tablet XL"_s, 1, 10), u"2"_s, false).saved);
}

// A line in any one of the four document tables is enough to refuse the delete. The null table
// name in the first row means that no line is added.
void tst_StockCard::deleteRefusals_data()
{
    QTest::addColumn<QString>("table");
    QTest::addColumn<bool>("refused");
    QTest::newRow("no lines") << QString() << false;
    QTest::newRow("sold") << u"Invoice"_s << true;
    QTest::newRow("returned by a patient") << u"InvoiceR"_s << true;
    QTest::newRow("purchased") << u"Purchase"_s << true;
    QTest::newRow("returned to the supplier") << u"PReturn"_s << true;
}

void tst_StockCard::deleteRefusals()
{
    QFETCH(QString, table);
    QFETCH(bool, refused);
    card().save(item(u"9"_s, u"Ponstan"_s, 1), {}, false);
    // Every case has an empty batch. It must not block the delete by itself, and it has to go
    // together with the item.
    addBatch(db(), u"9"_s, u"B1"_s, QDate(2027, 1, 1), 0);
    if (!table.isEmpty())
        addLine(db(), table, u"9"_s, 1, 0);
    QCOMPARE(card().deleteRefusal(u"9"_s).has_value(), refused);
    // Serves both outcomes: a delete that goes through must be one that was expected to, and a
    // refusal must be expected and carry the exact title and text. deleteItem() makes the check
    // itself, without relying on a caller to ask deleteRefusal() first.
    try {
        card().deleteItem(u"9"_s);
        QVERIFY(!refused);
    } catch (const CommandRefused &refusal) {
        QVERIFY(refused);
        QCOMPARE(refusal.title(), u"Can not Delete"_s);
        QCOMPARE(refusal.text(),
            u"Unable to delete the Item. Some records are associated with the Code"_s);
    }
    // The item and its batch must share one fate: both are gone after a delete and both remain
    // after a refusal.
    QCOMPARE(CountRecords(db(), u"Stock"_s, u"Code = '9'"_s), refused ? 1 : 0);
    QCOMPARE(CountRecords(db(), u"BatchExpiry"_s, u"Code = '9'"_s), refused ? 1 : 0);
}

// Each row spoils one cell. Company expects the number and not the name, so "Abbott" fails as a
// number, while 77 is a number but init() created only companies 1 and 2.
void tst_StockCard::badListInputStoresNothing_data()
{
    QTest::addColumn<QString>("column");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("text");
    QTest::newRow("retail") << u"retail"_s << u"12a"_s << u"Retail"_s
                            << u"Retail \"12a\" is not a number. Nothing was saved."_s;
    QTest::newRow("cost") << u"cost"_s << u"1.2.3"_s << u"Cost"_s
                          << u"Cost \"1.2.3\" is not a number. Nothing was saved."_s;
    QTest::newRow("unknown company") << u"company"_s << u"77"_s << u"Company"_s
                                     << u"There is no company 77. Nothing was saved."_s;
    QTest::newRow("company not a number")
        << u"company"_s << u"Abbott"_s << u"Company"_s
        << u"Company \"Abbott\" is not a whole number. Nothing was saved."_s;
    QTest::newRow("pack of 0") << u"pack"_s << u"0"_s << u"Pack"_s
                               << u"Pieces in one pack must be at least 1. Nothing was saved."_s;
    QTest::newRow("qty") << u"qty"_s << u"five"_s << u"Qty"_s
                         << u"Qty \"five\" is not a whole number. Nothing was saved."_s;
}

void tst_StockCard::badListInputStoresNothing()
{
    QFETCH(QString, column);
    QFETCH(QString, typed);
    QFETCH(QString, title);
    QFETCH(QString, text);
    const qint64 sno = card().save(item(u"5"_s, u"Syrup"_s, 1), {}, false).sno;
    const QStringList before = itemRow(u"5"_s);
    const ListEdit loaded = listRow(u"5"_s);
    // Other cells of the row were changed too: none of them may be stored.
    ListEdit edit {sno, u"Syrup Forte"_s, u"130"_s, u"110"_s, u"10"_s, u"117"_s, u"0"_s, u"0"_s,
        u"1"_s, u"4"_s, u"10"_s};
    // Picks the cell to spoil by name. Anything not listed falls through to qty, so a new data row
    // for another column needs a branch here.
    QString *cell = column == u"retail"_s ? &edit.retail
        : column == u"cost"_s             ? &edit.cost
        : column == u"company"_s          ? &edit.company
        : column == u"pack"_s             ? &edit.pack
                                          : &edit.qty;
    *cell = typed;
    try {
        card().saveListRow(loaded, edit);
        QFAIL("bad input was stored");
    } catch (const CommandRefused &refused) {
        QCOMPARE(refused.title(), title);
        QCOMPARE(refused.text(), text);
    }
    QCOMPARE(itemRow(u"5"_s), before);
}

// A typed quantity is kept by moving the opening quantity. 10 packs were purchased and 7 are
// typed, so OpQty becomes 7 - 10 = -3, and a later recount gives -3 + 10 = 7 again. If only Qty
// were written, the recount would put 10 back.
void tst_StockCard::aQtyTypedInTheListSurvivesRecounts()
{
    const qint64 sno = card().save(item(u"5"_s, u"Syrup"_s, 2), {}, false).sno;
    addLine(db(), u"Purchase"_s, u"5"_s, 10, 0);
    StockCard(db()).refreshAll();
    QCOMPARE(itemRow(u"5"_s), QStringList {u"Syrup|120|100|2|1|10|10|0|0"_s});
    // Counted on the shelf: 7 packs; and the company moves to Abbott.
    card().saveListRow(listRow(u"5"_s),
        {sno, u"Syrup DS"_s, u"125"_s, u"101.5"_s, u"10"_s, u"112.5"_s, u"0"_s, u"0"_s, u"1"_s,
            u"7"_s, u"10"_s});
    // The item also changed company: it is the first one of Abbott and so takes company serial 1
    // there.
    QCOMPARE(itemRow(u"5"_s), QStringList {u"Syrup DS|125|101.5|1|1|10|7|0|-3"_s});
    // refreshAll() returns 0 when the recount finds nothing to correct.
    QCOMPARE(card().refreshAll(), 0);
    QCOMPARE(itemRow(u"5"_s), QStringList {u"Syrup DS|125|101.5|1|1|10|7|0|-3"_s});
}

// A changed cell is refused only if that same cell was altered in the meantime. A sale moves Qty
// from 10 to 9, so typing 7 is refused, but a new name is saved and Qty stays 9. New purchase
// prices block a retail edit and leave name and quantity edits free.
void tst_StockCard::aListEditWritesOnlyItsCellsOverWhatItShowed_data()
{
    QTest::addColumn<QString>("meanwhile"); // on another workstation, after the list was filled
    QTest::addColumn<QString>("cell"); // the one cell the user changed
    QTest::addColumn<bool>("refused");
    QTest::addColumn<QString>("stored"); // Name|Retail|Cost|Qty|OpQty afterwards
    QTest::newRow("name") << QString() << u"name"_s << false << u"Syrup DS|120|100|10|0"_s;
    QTest::newRow("retail") << QString() << u"retail"_s << false << u"Syrup|125|100|10|0"_s;
    QTest::newRow("qty") << QString() << u"qty"_s << false << u"Syrup|120|100|7|-3"_s;
    QTest::newRow("sale, name") << u"sale"_s << u"name"_s << false << u"Syrup DS|120|100|9|0"_s;
    QTest::newRow("sale, retail") << u"sale"_s << u"retail"_s << false << u"Syrup|125|100|9|0"_s;
    QTest::newRow("sale, qty") << u"sale"_s << u"qty"_s << true << u"Syrup|120|100|9|0"_s;
    QTest::newRow("purchase prices, name")
        << u"prices"_s << u"name"_s << false << u"Syrup DS|130|104|10|0"_s;
    QTest::newRow("purchase prices, retail")
        << u"prices"_s << u"retail"_s << true << u"Syrup|130|104|10|0"_s;
    QTest::newRow("purchase prices, qty")
        << u"prices"_s << u"qty"_s << false << u"Syrup|130|104|7|-3"_s;
}

void tst_StockCard::aListEditWritesOnlyItsCellsOverWhatItShowed()
{
    QFETCH(QString, meanwhile);
    QFETCH(QString, cell);
    QFETCH(bool, refused);
    card().save(item(u"5"_s, u"Syrup"_s, 1), {}, false);
    addLine(db(), u"Purchase"_s, u"5"_s, 10, 0);
    card().refreshAll();
    // The snapshot the user sees, taken before the other workstation acts. saveListRow() needs it
    // to tell which cells the user changed and whether the stored ones still match.
    const ListEdit loaded = listRow(u"5"_s);
    QCOMPARE(loaded.qty, u"10"_s);

    const auto other = m_test->connectAgain();
    // The sale adds a line and recounts the item, which lowers Qty to 9. The price case updates
    // the row directly. Both run on the second connection, after the snapshot.
    if (meanwhile == u"sale"_s) {
        addLine(*other, u"Invoice"_s, u"5"_s, 1, 0);
        StockLedger(*other).updateQty(u"5"_s);
    } else if (meanwhile == u"prices"_s) {
        other->exec(u"UPDATE Stock SET Retail = 130, Cost = 104 WHERE Code = '5'"_s);
    }
    ListEdit edited = loaded;
    if (cell == u"name"_s)
        edited.name = u"Syrup DS"_s;
    else if (cell == u"retail"_s)
        edited.retail = u"125"_s;
    else
        edited.qty = u"7"_s;
    // As in the delete test, both outcomes are checked. The message has to name the cell in
    // conflict, which in the refused cases is Qty or Retail.
    try {
        card().saveListRow(loaded, edited);
        QVERIFY(!refused);
    } catch (const ListRowChanged &refusal) {
        QVERIFY(refused);
        QCOMPARE(refusal.title(), u"Item List"_s);
        QCOMPARE(refusal.text(),
            u"%1 of Syrup was changed on another workstation after the list was filled. Nothing "
            "was saved; the list shows the stored values again."_s.arg(
                cell == u"qty"_s ? u"Qty"_s : u"Retail"_s));
    }
    // Cells 0, 1, 2, 6 and 8 are Name, Retail, Cost, Qty and OpQty, the order used in the "stored"
    // column. The row is checked after refusals too, where it must show the other workstation's
    // values.
    const QStringList row = itemRow(u"5"_s).value(0).split(u'|');
    QTEST(QStringList({row[0], row[1], row[2], row[6], row[8]}).join(u'|'), "stored");
}

void tst_StockCard::refreshOnConsistentDataChangesNothing()
{
    card().save(item(u"1"_s, u"Syrup"_s, 1), {}, false);
    card().save(item(u"2"_s, u"Tablet"_s, 2), {}, false);
    // Named B1 to match the batch that addLine() writes, so that the purchase and the sale count
    // for the batch as well as for the item.
    addBatch(db(), u"1"_s, u"B1"_s, QDate(2027, 3, 1), 0);
    addLine(db(), u"Purchase"_s, u"1"_s, 10, 0);
    addLine(db(), u"Invoice"_s, u"1"_s, 1, 3);
    // The first refresh works out the quantities from the lines. The second one, below, must then
    // find nothing to do.
    card().refreshAll();
    const QString everything = u"SELECT Code, Qty, Units, OpQty, OpUnits FROM Stock "
                               "UNION ALL SELECT Code || Batch, Qty, Units, OpQty, OpUnits "
                               "FROM BatchExpiry ORDER BY 1"_s;
    const QStringList before = queryRows(db(), everything);
    // With 10 pieces in a pack, 10 packs bought are 100 pieces; less 1 pack and 3 pieces sold, 87
    // remain, which is 8 packs and 7 pieces. The batch row "1B1" shows the same, and the item
    // without lines stays at 0.
    QCOMPARE(before, (QStringList {u"1|8|7|0|0"_s, u"1B1|8|7|0|0"_s, u"2|0|0|0|0"_s}));
    QCOMPARE(card().refreshAll(), 0);
    QCOMPARE(queryRows(db(), everything), before);
}

// The names come in pairs that only an unescaped pattern would confuse. As a wildcard, "0%" would
// also find "Zinc 1000", and "t_" would also find "VitAD".
void tst_StockCard::searchesMatchWildcardsAsThemselves()
{
    card().save(item(u"1"_s, u"Zinc 100%"_s, 1), {}, false);
    card().save(item(u"2"_s, u"Zinc 1000"_s, 1), {}, false);
    card().save(item(u"3"_s, u"Vit_D"_s, 2), {}, false);
    card().save(item(u"4"_s, u"VitAD"_s, 2), {}, false);
    const auto names = [](const report::ReportData &data) {
        QStringList list;
        for (int r = 0; r < data.rows.size(); ++r)
            list << data.value(r, 2).toString();
        return list;
    };
    QCOMPARE(names(card().itemList(u"0%"_s, AllCompanies)), QStringList {u"Zinc 100%"_s});
    QCOMPARE(names(card().itemList(u"t_"_s, AllCompanies)), QStringList {u"Vit_D"_s});
    // The search ignores case. An empty search text, as in the next check, leaves only the company
    // filter.
    QCOMPARE(names(card().itemList(u"zinc"_s, 1)), (QStringList {u"Zinc 100%"_s, u"Zinc 1000"_s}));
    QCOMPARE(names(card().itemList({}, 2)), (QStringList {u"Vit_D"_s, u"VitAD"_s}));
    QCOMPARE(card().minimumList(u"_"_s, 2).rows.size(), 1);
}

void tst_StockCard::listHeadingsAreSpelledAsTheQueryWritesThem()
{
    // PostgreSQL names unquoted columns in lower case; both engines head the lists alike.
    card().save(item(u"1"_s, u"Zinc"_s, 1), {}, false);
    // listRow() reads these columns by position, so a change of order here must be carried over
    // there.
    QCOMPARE(card().itemList({}, AllCompanies).columns,
        (QStringList {u"SNO"_s, u"Code"_s, u"Name"_s, u"Retail"_s, u"Cost"_s, u"CDisc"_s, u"TP"_s,
            u"Disc"_s, u"Stax"_s, u"cmp"_s, u"OpQty"_s, u"OpUnits"_s, u"Qty"_s, u"Units"_s,
            u"Pack"_s}));
    QCOMPARE(card().minimumList({}, 1).columns,
        (QStringList {u"SNO"_s, u"Code"_s, u"Name"_s, u"MinQty"_s}));
}

// Company 0 is a real choice meaning items without a company, shown as "General Items".
// AllCompanies is a separate value, and the two must not be mixed up.
void tst_StockCard::expiryCountAndReport()
{
    // A general item (company 0, no company row), one of Abbott, one of Getz.
    card().save(item(u"1"_s, u"Cough Syrup"_s, 0), {}, false);
    card().save(item(u"2"_s, u"Brufen"_s, 1), {}, false);
    card().save(item(u"3"_s, u"Calpol"_s, 2), {}, false);
    addBatch(db(), u"1"_s, u"G1"_s, QDate(2027, 2, 1), 2);
    addBatch(db(), u"2"_s, u"A1"_s, QDate(2027, 1, 1), 0, 4); // loose pieces only: in
    addBatch(db(), u"2"_s, u"A2"_s, QDate(2027, 2, 1), 0); // empty: out
    addBatch(db(), u"2"_s, u"A3"_s, QDate(2027, 3, 1), 5); // the picked month: out
    addBatch(db(), u"3"_s, u"C1"_s, QDate(2026, 11, 1), 1); // expired already: in

    // Column 0 is the company name and column 3 the batch. The expected lists also fix the order,
    // by company name.
    const auto rows = [](const StockReport &report) {
        QStringList list;
        for (int r = 0; r < report.data.rows.size(); ++r)
            list << report.data.value(r, 0).toString() + u'/' + report.data.value(r, 3).toString();
        return list;
    };
    // Picked on the 31st of a month, March: the limit is still the first of March.
    const StockReport all = card().expiryReport(AllCompanies, u"All"_s, QDate(2027, 3, 31));
    QCOMPARE(all.title, u"Company : All   ( Expiry Upto : Mar-2027)"_s);
    QCOMPARE(rows(all), (QStringList {u"Abbott/A1"_s, u"General Items/G1"_s, u"Getz Pharma/C1"_s}));
    QCOMPARE(rows(card().expiryReport(1, u"Abbott"_s, QDate(2027, 3, 14))),
        QStringList {u"Abbott/A1"_s});
    QCOMPARE(rows(card().expiryReport(0, u"General Items"_s, QDate(2027, 3, 14))),
        QStringList {u"General Items/G1"_s});
    // February is short: picked on the 28th, the limit is the first of February.
    QCOMPARE(rows(card().expiryReport(AllCompanies, u"All"_s, QDate(2027, 2, 28))),
        (QStringList {u"Abbott/A1"_s, u"Getz Pharma/C1"_s}));

    // The alert counts the same batches up to today plus the days, the limit included.
    const QDate today(2026, 12, 14);
    // storeAlertDays() stores the days and returns the number of batches they cover. From 14
    // December, 18 days reach 1 January and 49 days reach 1 February.
    QCOMPARE(card().storeAlertDays(0, today), 1); // C1
    QCOMPARE(card().storeAlertDays(18, today), 2); // up to 1 January: A1
    QCOMPARE(card().storeAlertDays(49, today), 3); // up to 1 February: G1, not the empty A2
    // Uses the 49 days stored just above, so it depends on that call coming last. The limit counts
    // here, so G1 of 1 February is listed, while the report picked for February leaves it out.
    const StockReport alert = card().expiryAlertReport(today);
    QCOMPARE(alert.title, u"Company : All   ( Expiry Upto : Feb-2027)"_s);
    QCOMPARE(
        rows(alert), (QStringList {u"Abbott/A1"_s, u"General Items/G1"_s, u"Getz Pharma/C1"_s}));
}

// Valu1 and Valu3 are columns of the same settings row, so storing the alert days must not touch
// the neighbouring value.
void tst_StockCard::alertDaysLiveInTheirOwnColumn()
{
    WriteOption(db(), 1, u"Valu1"_s, u"2"_s);
    card().storeAlertDays(45, QDate(2026, 12, 14));
    QCOMPARE(card().alertDays(), 45);
    QCOMPARE(OptionValue(db(), 1, u"Valu3"_s).valueOr(0).toInt(), 45);
    QCOMPARE(OptionValue(db(), 1, u"Valu1"_s).valueOr(0).toString(), u"2"_s);
}

void tst_StockCard::stockValuesAreExact()
{
    card().save(item(u"1"_s, u"Syrup"_s, 1, 10), {}, false);
    card().save(item(u"2"_s, u"Drops"_s, 1, 3), {}, false);
    // The quantities are set directly, with no documents behind them, so that the values can be
    // worked out by hand.
    db().exec(u"UPDATE Stock SET Qty = 2, Units = 3 WHERE Code = '1'"_s);
    db().exec(u"UPDATE Stock SET Qty = 0, Units = 1 WHERE Code = '2'"_s);
    const StockReport report = card().allItemsReport();
    QCOMPARE(report.title, u"All Items"_s);
    // Net is cost times packs plus the loose pieces' share of a pack, kept to four decimals. The
    // rows are ordered by name, so Drops comes first although its code is 2.
    const int net = report.data.columnIndex(u"Net"_s);
    // Cost 100: 2 packs and 3 of 10 pieces are 230; 1 of 3 pieces is 33.3333.
    QCOMPARE(report.data.value(0, 1).toString(), u"Drops"_s);
    QCOMPARE(report.data.value(0, net).toString(), u"33.3333"_s);
    QCOMPARE(report.data.value(1, net).toString(), u"230.0000"_s);
}

// The quantities are 4, 0 and 9 with a minimum of 2 each. "Greater than 0" and "not equal to 0"
// both drop item 2, while "below minimum" keeps only that one. Without a quantity test all three
// are listed and the title has just the price part.
void tst_StockCard::stockReportTitles_data()
{
    QTest::addColumn<bool>("byCompany");
    QTest::addColumn<int>("test"); // -1: quantity not ticked
    QTest::addColumn<int>("basis");
    QTest::addColumn<QString>("title");
    QTest::addColumn<QStringList>("codes");
    QTest::newRow("retail, quantity over 0")
        << false << int(QuantityTest::GreaterThan) << int(ValueBasis::Retail)
        << u"Greater than 0 Based on Retail Price"_s << QStringList {u"1"_s, u"3"_s};
    QTest::newRow("company, below minimum, cost")
        << true << int(QuantityTest::MinimumQuantity) << int(ValueBasis::Cost)
        << u"Company : 1      Abbott Minimum Quantity Based on Cost Price"_s
        << QStringList {u"2"_s};
    QTest::newRow("all, trade price")
        << false << -1 << int(ValueBasis::TradePrice) << u"Based on Trade Price"_s
        << QStringList {u"1"_s, u"2"_s, u"3"_s};
    QTest::newRow("not equal to 0")
        << false << int(QuantityTest::NotEqualTo) << int(ValueBasis::Retail)
        << u"Not Equal to 0 Based on Retail Price"_s << QStringList {u"1"_s, u"3"_s};
}

void tst_StockCard::stockReportTitles()
{
    QFETCH(bool, byCompany);
    QFETCH(int, test);
    QFETCH(int, basis);
    card().save(item(u"1"_s, u"A Syrup"_s, 1), {}, false);
    card().save(item(u"2"_s, u"B Tablet"_s, 1), {}, false);
    card().save(item(u"3"_s, u"C Drops"_s, 2), {}, false);
    db().exec(u"UPDATE Stock SET Qty = 4, MinQty = 2 WHERE Code = '1'"_s);
    db().exec(u"UPDATE Stock SET Qty = 0, MinQty = 2 WHERE Code = '2'"_s);
    db().exec(u"UPDATE Stock SET Qty = 9, MinQty = 2 WHERE Code = '3'"_s);
    // Members left alone mean no restriction: no company set is all companies, and no quantity
    // test is every quantity. The company number does the filtering, while companyEntry is the
    // text that appears in the title.
    StockReportChoice choice;
    if (byCompany) {
        choice.company = 1;
        choice.companyEntry = u"1      Abbott"_s;
    }
    if (test >= 0)
        choice.quantity = QuantityTest(test);
    choice.basis = ValueBasis(basis);
    const StockReport report = card().stockReport(choice);
    QTEST(report.title, "title");
    QStringList codes;
    for (int r = 0; r < report.data.rows.size(); ++r)
        codes << report.data.value(r, 0).toString();
    QTEST(codes, "codes");
}

void tst_StockCard::commandsCheckTheirRights()
{
    const qint64 sno = card().save(item(u"1"_s, u"Syrup"_s, 1), {}, false).sno;
    currentUser().rights = {};
    // Viewing is the one right left, so a command that changes data or needs more than viewing
    // must refuse by itself.
    currentUser().rights.set(MedicineSection, Flag::Rvw, true);
    const std::function<void()> commands[] = {
        [&] { card().save(item(u"2"_s, u"Tablet"_s, 1), {}, false); },
        [&] { card().deleteItem(u"1"_s); },
        [&] { card().refreshAll(); },
        [&] { card().setMinimumQuantity(sno, u"3"_s); },
        [&] {
            card().saveListRow(listRow(u"1"_s),
                {sno, u"X"_s, u"1"_s, u"1"_s, u"0"_s, u"1"_s, u"0"_s, u"0"_s, u"1"_s, u"0"_s,
                    u"10"_s});
        },
        [&] { card().minimumQuantityReport(); },
        [&] { card().orderReport(1, u"1      Abbott"_s); },
        [&] { card().setNumericSwitch(true); },
    };
    // A command that returns normally reaches QFAIL, and a refusal must have the title for a right
    // not granted. Add any new command that needs a right to the array above.
    for (const auto &command : commands) {
        try {
            command();
            QFAIL("a command ran without its right");
        } catch (const CommandRefused &refused) {
            QCOMPARE(refused.title(), refusalTitle(Refusal::NotGranted));
        }
    }
    // Neither the edits of item 1 nor the new item 2 may have left a trace, so the rights are
    // checked before anything is written.
    QCOMPARE(itemRow(u"1"_s), QStringList {u"Syrup|120|100|1|1|10|0|0|0"_s});
    QCOMPARE(CountRecords(db(), u"Stock"_s, {}), 1);
    // The stock, stock-report-page and short-expiry reports need no right of their own.
    QCOMPARE(card().allItemsReport().data.rows.size(), 1);
    QCOMPARE(card().stockReport({}).data.rows.size(), 1);
    QCOMPARE(card().expiryReport(AllCompanies, u"All"_s, QDate(2027, 1, 1)).data.rows.size(), 0);
}

void tst_StockCard::goldenReports()
{
    card().save(item(u"1"_s, u"Augmentin 625mg"_s, 1, 10), {}, false);
    card().save(item(u"2"_s, u"Brufen Syrup"_s, 1, 1), {}, false);
    card().save(item(u"3"_s, u"Calpol Drops"_s, 0, 3), {}, false);
    // Item 1 has 12 packs against a minimum of 20 and item 3 has none against 5, while item 2 is
    // over its minimum. The minimum report thus has rows to take and one to leave out. The packs
    // of 10, 1 and 3 pieces vary how loose pieces are valued.
    db().exec(u"UPDATE Stock SET Qty = 12, Units = 4, MinQty = 20, Packing = '2x7' "
              "WHERE Code = '1'"_s);
    db().exec(u"UPDATE Stock SET Qty = 3, Units = 0, MinQty = 2 WHERE Code = '2'"_s);
    db().exec(u"UPDATE Stock SET Qty = 0, Units = 2, MinQty = 5 WHERE Code = '3'"_s);
    // Both batches expire before June 2027, the month picked for the expiry dump. One holds whole
    // packs and the other only loose pieces.
    addBatch(db(), u"1"_s, u"AX12"_s, QDate(2027, 1, 1), 5);
    addBatch(db(), u"3"_s, u"CD7"_s, QDate(2026, 11, 1), 0, 2);

    // The title reaches the layout as the text of a label, and that label is called Label14 in the
    // expiry layout and lblTitle in the others.
    const auto layout = [](const QString &name, const StockReport &report, const QString &label) {
        report::ReportContext context;
        context.labelTexts.insert(label, report.title);
        return report::buildReport(name, report.data, true, false, context);
    };
    compareWithGolden(
        layout(u"rptStock"_s, card().allItemsReport(), u"lblTitle"_s), u"rptStock.txt"_s);
    compareWithGolden(layout(u"rptStock"_s, card().minimumQuantityReport(), u"lblTitle"_s),
        u"rptStock-minimum.txt"_s);
    compareWithGolden(
        layout(u"rptStockOrder"_s, card().orderReport(1, u"1      Abbott"_s), u"lblTitle"_s),
        u"rptStockOrder.txt"_s);
    compareWithGolden(
        layout(u"rptStockExpiry"_s, card().expiryReport(AllCompanies, u"All"_s, QDate(2027, 6, 14)),
            u"Label14"_s),
        u"rptStockExpiry.txt"_s);
}

// Generates main(). The .moc file has to be included after it because the Q_OBJECT class is
// declared in this source file and not in a header; without it the test class does not link.
QTEST_MAIN(tst_StockCard)
#include "tst_StockCard.moc"
