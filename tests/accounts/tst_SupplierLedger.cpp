// The supplier ledger: postings, running balances and serials, on the engine of this run.
#include "CommandRunner.h"
#include "DataHelpers.h"
#include "Golden.h"
#include "Schema.h"
#include "SupplierLedger.h"
#include "SupplierLedgerReport.h"
#include "TestDatabase.h"
#include "db/Connection.h"
#include "db/DbError.h"

#include <QTemporaryDir>

#include <QTest>

#include <functional>

using namespace vireo;
using namespace vireo::accounts;
using namespace vireo::test;
using namespace Qt::StringLiterals;

namespace {

// Checks that a supplier's balance stays right however its ledger changes. Postings reach the
// SuppAcc table in three ways: from purchase and return cards, from rows the tests insert
// themselves, and from vouchers typed on a sheet kept in TempSupp and then saved. After a posting
// the tests compare the balance with a figure worked out by hand, and often with a recompute of
// all the supplier's rows. Vouchers are also loaded, changed and saved again, with refusals and a
// failure halfway, where rows, balances and sheet must stay as they were. Throughout, what is
// bought or received raises the balance, and what is paid or returned lowers it.
Decimal money(const char *text)
{
    return *Decimal::parse(QString::fromLatin1(text));
}

// These numbers must match the suppliers that init() inserts.
constexpr qint64 kSupplier = 5;
constexpr qint64 kOther = 6;
constexpr qint64 kThird = 7;
constexpr qint64 kFourth = 8;
const QDate kVoucherDate(2026, 12, 10);

// Saving a voucher needs this one flag. Posting a card does not: several tests post through a
// ledger built without any rights.
SectionRights managing()
{
    SectionRights rights;
    rights.set(SupplierLedgerSection, Flag::RD, true);
    return rights;
}

// The text of a refused command, or empty when it went through.
QString refusalOf(const std::function<void()> &command)
{
    // Only a refusal is turned into text. Any other exception, such as a database error, passes
    // through and fails the test.
    try {
        command();
    } catch (const CommandRefused &refused) {
        // The title and the text are joined as "Accounts: ...", the form in which the expected
        // refusals are written.
        return refused.title() + u": "_s + refused.text();
    }
    return {};
}

// A money value as this run's engine gives it back.
QString storedText(const char *text)
{
    // PostgreSQL gives back four decimals and the other engine the shortest form: 45.25 reads as
    // "45.2500" on the first and "45.25" on the second.
    return backend() == Engine::PostgreSQL ? money(text).toString(4) : money(text).toShortString();
}

} // namespace

class tst_SupplierLedger : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void aSupplierWithoutRowsHasNothing();
    void balancesFollowEveryPosting();
    void aCardEditedInPlaceKeepsItsPosting();
    void aCardMovedToAnotherSupplierRecomputesBoth();
    void anUnknownSupplierIsRefused();
    void typingAVoucherLine();
    void theSheetBelongsToItsWorkstation();
    void aVoucherSavedLoadedChangedAndSavedAgain();
    void aLoadedLineGivenAnotherSupplier();
    void aVoucherSaveThatFailsMidwayChangesNothing();
    void voucherSavesThatAreRefused_data();
    void voucherSavesThatAreRefused();
    void suppliersAreSearchedByTheirNamesBeginning();
    void theLedgerAsPrinted();

private:
    Database &db() { return m_test->db(); }
    // A voucher line as the ledger stores it, then its supplier recomputed from its date.
    void postVoucherLine(qint64 supplier, const QDate &date, const Decimal &paid,
        const Decimal &received, int origin = -1, const Decimal &billTotal = {});
    CardPosting card(PostingOrigin origin, qint64 number, const char *total, bool onCash,
        const QDate &date, qint64 supplier = kSupplier);
    void verifyBalancesAreWhole(qint64 supplier);
    // A new voucher typed on the sheet: each supplier paid (or, negative, paying) an amount.
    VoucherSave typedVoucher(
        VoucherSheet &sheet, const QList<std::pair<qint64, const char *>> &lines);
    std::unique_ptr<TestDatabase> m_test;
};

void tst_SupplierLedger::init()
{
    m_test = std::make_unique<TestDatabase>();
    schema::initDatabase(db(), {u"/tmp/"_s, {}, QDate(2026, 12, 14)});
    // Every balance starts at 0, so whatever a test finds there comes from its own postings.
    // Supplier 0 is inserted to show that the search leaves it out.
    db().exec(u"INSERT INTO Supplier (SID, Name, Address, Contact, Balance) VALUES "
              "(5, 'City Traders', 'Lahore', '042', 0), (6, 'Zam Zam', 'Multan', '061', 0), "
              "(7, 'Medi Link', 'Karachi', '021', 0), (8, 'Care Plus', 'Quetta', '081', 0), "
              "(0, 'General', 'Local', '000', 0)"_s);
}

void tst_SupplierLedger::cleanup()
{
    m_test.reset();
}

// Writes the row directly instead of saving a voucher, so a test can choose any origin and fill
// both paid and received on one row, with no sheet or rights needed.
void tst_SupplierLedger::postVoucherLine(qint64 supplier, const QDate &date, const Decimal &paid,
    const Decimal &received, int origin, const Decimal &billTotal)
{
    SupplierLedger ledger(db());
    // Entries are numbered over the whole table, while serials run for each supplier separately.
    // Both are taken before the insert, which would otherwise count itself.
    const qint64 entry = NextNumber(db(), u"SuppAcc"_s, u"Entry"_s);
    // What we pay goes to Credit and what we receive to Debit, so the values are bound in the
    // order received, paid. Balance is not among the columns; the recompute fills it.
    db().exec(u"INSERT INTO SuppAcc (SNO, EntSNO, Dat, RefNo, SID, Entry, Details, BillTot, "
              "Debit, Credit, Ret, UID, RNDT, CompN, Loc) VALUES (?, 1, ?, 0, ?, ?, 'Cash Paid', "
              "?, ?, ?, 0, 1, 'T', 'WS1', ?)"_s,
        {ledger.nextSerial(supplier), date, supplier, entry, storedMoney(billTotal),
            storedMoney(received), storedMoney(paid), origin});
    // Starts from the date of the new row, because a back-dated row shifts the running balance of
    // all rows after it.
    ledger.recompute(supplier, date);
}

CardPosting tst_SupplierLedger::card(PostingOrigin origin, qint64 number, const char *total,
    bool onCash, const QDate &date, qint64 supplier)
{
    CardPosting posting;
    posting.origin = origin;
    posting.card = number;
    posting.supplier = supplier;
    // Any supplier other than kSupplier gets the second name, the unknown 999 included. Use this
    // helper for suppliers 5 and 6 where the name matters.
    posting.supplierName = supplier == kSupplier ? u"City Traders"_s : u"Zam Zam"_s;
    posting.total = money(total);
    posting.onCash = onCash;
    posting.date = date;
    posting.user = 1;
    posting.computer = u"WS1"_s;
    // Number and origin together keep the tags of a purchase and a return with the same card
    // number apart. Purchase card 7 gives TAG71.
    posting.tag = u"TAG"_s + QString::number(number) + QString::number(int(origin));
    return posting;
}

// Every stored row balance and the supplier's balance equal a recompute from scratch.
void tst_SupplierLedger::verifyBalancesAreWhole(qint64 supplier)
{
    SupplierLedger ledger(db());
    // Works the balances out from the rows alone, without starting from a stored balance, so an
    // error that recompute() carried forward would show up as a difference.
    const SupplierLedger::Check check = ledger.fullRecompute(supplier);
    // A failed comparison returns from this helper only, not from the test that called it. A
    // caller that must stop has to ask QTest::currentTestFailed().
    QCOMPARE(ledger.storedBalances(supplier), check.rows);
    QCOMPARE(ledger.balance(supplier), check.final);
}

void tst_SupplierLedger::aSupplierWithoutRowsHasNothing()
{
    SupplierLedger ledger(db());
    QCOMPARE(ledger.balance(kSupplier), Decimal());
    QCOMPARE(ledger.nextSerial(kSupplier), qint64(1));
    // Recomputing with no rows at all must give 0, not fail for want of a first row.
    QCOMPARE(ledger.recompute(kSupplier), Decimal());
    QCOMPARE(ledger.balance(kSupplier), Decimal());
    QVERIFY(!ledger.findCardPosting(PostingOrigin::Purchase, 1));
    // An unknown supplier reads as 0 too.
    QCOMPARE(ledger.balance(999), Decimal());
}

void tst_SupplierLedger::balancesFollowEveryPosting()
{
    // Each step posts one row on supplier 5 and names the balance it leaves. Amounts above
    // 100,000 with cents, which single precision would lose.
    struct Step
    {
        const char *name;
        std::function<void()> post;
        const char *balance;
    };
    const QDate d1(2026, 12, 1), d2(2026, 12, 2), d3(2026, 12, 3);
    SupplierLedger ledger(db());
    // Captures by reference, which holds because the steps run while the ledger and the dates of
    // this function are still alive.
    const auto postCard = [&](PostingOrigin origin, qint64 number, const char *total, bool cash,
                              const QDate &date) {
        ledger.postCard(card(origin, number, total, cash, date));
    };
    // The order matters, since each balance builds on the one before: 100005.25 - 300.10 =
    // 99705.15, then - 5000 + 120.35 = 94825.50. Cash cards add a row but leave the sum alone. The
    // row with origin 1 has no card total, so its own amounts count: - 2.5 + 7.5 raises the
    // balance by 5 to 94830.50.
    const QList<Step> steps {
        {"purchase on credit",
            [&] { postCard(PostingOrigin::Purchase, 1, "100005.25", false, d2); }, "100005.25"},
        {"purchase on cash leaves the balance",
            [&] { postCard(PostingOrigin::Purchase, 2, "2500.75", true, d2); }, "100005.25"},
        {"return on debit",
            [&] { postCard(PostingOrigin::PurchaseReturn, 1, "300.10", false, d2); }, "99705.15"},
        {"return on cash leaves the balance",
            [&] { postCard(PostingOrigin::PurchaseReturn, 2, "50.05", true, d2); }, "99705.15"},
        {"payment", [&] { postVoucherLine(kSupplier, d3, money("5000"), {}); }, "94705.15"},
        {"received", [&] { postVoucherLine(kSupplier, d3, {}, money("120.35")); }, "94825.50"},
        {"purchase row without a card total counts as a voucher line",
            [&] { postVoucherLine(kSupplier, d3, money("2.5"), money("7.5"), 1); }, "94830.50"},
        {"back-dated payment", [&] { postVoucherLine(kSupplier, d1, money("1000.01"), {}); },
            "93830.49"},
        {"second purchase of a date",
            [&] { postCard(PostingOrigin::Purchase, 3, "0.01", false, d1); }, "93830.50"},
    };
    for (const Step &step : steps) {
        step.post();
        QVERIFY2(
            ledger.balance(kSupplier).toString(2) == QString::fromLatin1(step.balance), step.name);
        // The final balance could be right while the rows between are wrong, above all after the
        // back-dated steps, so every stored row is checked after every step.
        verifyBalancesAreWhole(kSupplier);
        if (QTest::currentTestFailed())
            QFAIL(step.name);
    }
    // A cash purchase pays exactly its total.
    QCOMPARE(queryRows(db(),
                 u"SELECT COUNT(*) FROM SuppAcc WHERE RefNo = 2 AND Loc = 1 AND "
                 "Credit = BillTot AND Debit = 0 AND Ret = 0"_s),
        QStringList {u"1"_s});
    // The back-dated payment comes first, then the rows of 1 December by entry: its balance
    // is the one after the payment alone.
    QCOMPARE(ledger.storedBalances(kSupplier).first().toString(2), u"-1000.01"_s);
    // The purchase of 0.01 has the same date but a later entry, so it comes second: -1000.01 +
    // 0.01.
    QCOMPARE(ledger.storedBalances(kSupplier).at(1).toString(2), u"-1000.00"_s);
    // Serials follow the order of posting; the other supplier is untouched.
    QCOMPARE(ledger.nextSerial(kSupplier), qint64(10));
    // Serials and balances belong to one supplier: nine rows on supplier 5 leave supplier 6 at its
    // start.
    QCOMPARE(ledger.nextSerial(kOther), qint64(1));
    QCOMPARE(ledger.balance(kOther), Decimal());
    // Details say what the row is.
    QCOMPARE(queryRows(db(), u"SELECT Details FROM SuppAcc WHERE RefNo = 1 ORDER BY Loc"_s),
        (QStringList {
            u"1: Purchase from City Traders (5)"_s, u"Stock Return from City Traders"_s}));
}

void tst_SupplierLedger::aCardEditedInPlaceKeepsItsPosting()
{
    SupplierLedger ledger(db());
    // Posted first, so it takes entry 1 and the card gets entry 2, although the card has the
    // earlier date.
    postVoucherLine(kSupplier, QDate(2026, 12, 5), money("100"), {});
    const PostingResult first =
        ledger.postCard(card(PostingOrigin::Purchase, 7, "500.50", false, QDate(2026, 12, 1)));
    QCOMPARE(first.entry, qint64(2));
    // The result carries the supplier's final balance, 500.50 - 100, and not the 500.50 that
    // stands after the card's own row.
    QCOMPARE(first.balance.toString(2), u"400.50"_s);
    // A posting is found again by origin and card number together. This is what lets a second save
    // change the row instead of adding one.
    const auto key = ledger.findCardPosting(PostingOrigin::Purchase, 7);
    QVERIFY(key);
    QCOMPARE(key->entry, first.entry);
    QCOMPARE(key->supplier, kSupplier);
    // Another card of the same number is a return: a posting of its own.
    QVERIFY(!ledger.findCardPosting(PostingOrigin::PurchaseReturn, 7));

    // Saved again later, paid in cash, with another total and tag: entry, serial, tag and date
    // stay.
    CardPosting edited = card(PostingOrigin::Purchase, 7, "450.25", true, QDate(2026, 12, 9));
    edited.tag = u"OTHER"_s;
    const PostingResult again = ledger.postCard(edited);
    QCOMPARE(again.entry, first.entry);
    // Paid in cash, the card no longer counts towards the balance, and only the earlier payment of
    // 100 is left.
    QCOMPARE(again.balance.toString(2), u"-100.00"_s);
    // The tag OTHER and the date of 9 December were passed in, yet the row keeps those of its
    // first posting.
    QCOMPARE(queryRows(db(), u"SELECT Entry, SNO, RNDT, Dat FROM SuppAcc WHERE RefNo = 7"_s),
        QStringList {u"2|%1|TAG71|2026-12-01"_s.arg(key->serial)});
    // On a cash purchase the paid amount follows the new total; a Credit left at its old value
    // would put the balance out.
    QCOMPARE(CountRecords(db(), u"SuppAcc"_s, u"Credit = 450.25 AND BillTot = 450.25"_s), 1);
    verifyBalancesAreWhole(kSupplier);
}

void tst_SupplierLedger::aCardMovedToAnotherSupplierRecomputesBoth()
{
    SupplierLedger ledger(db());
    // Gives the other supplier a row and a balance of 10 beforehand, so that the moved card has to
    // take serial 2 and add to an existing sum.
    postVoucherLine(kOther, QDate(2026, 12, 1), {}, money("10"));
    const PostingResult first =
        ledger.postCard(card(PostingOrigin::PurchaseReturn, 3, "75.5", false, QDate(2026, 12, 2)));
    postVoucherLine(kSupplier, QDate(2026, 12, 4), {}, money("200"));
    QCOMPARE(ledger.balance(kSupplier).toString(2), u"124.50"_s);

    // The card leaves a gap at one supplier and a new row at the other, so both need a recompute:
    // supplier 5 goes from 124.50 back to 200, supplier 6 from 10 to 10 - 80 = -70.
    const PostingResult moved = ledger.postCard(
        card(PostingOrigin::PurchaseReturn, 3, "80", false, QDate(2026, 12, 9), kOther));
    QCOMPARE(moved.entry, first.entry);
    QCOMPARE(moved.balance.toString(2), u"-70.00"_s);
    QCOMPARE(ledger.balance(kSupplier).toString(2), u"200.00"_s);
    QCOMPARE(ledger.balance(kOther).toString(2), u"-70.00"_s);
    // The other supplier's next serial, the entry kept.
    const auto key = ledger.findCardPosting(PostingOrigin::PurchaseReturn, 3);
    QVERIFY(key);
    QCOMPARE(key->supplier, kOther);
    QCOMPARE(key->serial, qint64(2));
    QCOMPARE(key->entry, first.entry);
    // The name in the details is rewritten too, or the row would still speak of the supplier it
    // has left.
    QCOMPARE(queryRows(db(), u"SELECT Details FROM SuppAcc WHERE RefNo = 3"_s),
        QStringList {u"Stock Return from Zam Zam"_s});
    verifyBalancesAreWhole(kSupplier);
    verifyBalancesAreWhole(kOther);
}

void tst_SupplierLedger::anUnknownSupplierIsRefused()
{
    SupplierLedger ledger(db());
    // One unknown number in the list is enough for a refusal, even when the others exist.
    QVERIFY_THROWS_EXCEPTION(UnknownSupplier, ledger.lockSuppliers({kSupplier, 999}));
    try {
        ledger.postCard(card(PostingOrigin::Purchase, 1, "10", false, QDate(2026, 12, 1), 999));
        // Reached only when nothing was thrown, in which case the catch below would be skipped
        // without a word.
        QFAIL("posted to a supplier that has no row");
    } catch (const UnknownSupplier &refusal) {
        QCOMPARE(refusal.supplier, qint64(999));
        QVERIFY(refusal.text().contains(u"999"_s));
    }
    // The refusal comes before anything is stored: not even a row without a supplier stays behind.
    QCOMPARE(CountRecords(db(), u"SuppAcc"_s, {}), 0);
}

VoucherSave tst_SupplierLedger::typedVoucher(
    VoucherSheet &sheet, const QList<std::pair<qint64, const char *>> &lines)
{
    sheet.prepare();
    // Goes through the same steps as a user: choose the supplier, type an amount, leave
    // "Received". A negative amount stands for money received, so "-20" becomes 20 in that column
    // with "Paid" left blank.
    for (int i = 0; i < lines.size(); ++i) {
        const Decimal amount = money(lines.at(i).second);
        sheet.pickSupplier(i, lines.at(i).first, kVoucherDate);
        if (amount < Decimal())
            sheet.setReceived(i, -amount);
        else
            sheet.setPaid(i, amount);
        // Completes the line. Lines that were never completed do not count as part of the voucher.
        sheet.enterReceived(i);
    }
    VoucherSave voucher;
    voucher.date = kVoucherDate;
    voucher.tag = u"VTAG"_s;
    voucher.user = 1;
    voucher.computer = u"WS1"_s;
    // Takes the lines as they are now. When the sheet changes afterwards, they must be fetched
    // again before saving.
    voucher.lines = sheet.lines();
    return voucher;
}

void tst_SupplierLedger::typingAVoucherLine()
{
    SupplierLedger ledger(db());
    // Four decimals on purpose, so that the rounding to three places on the sheet can be told from
    // the exact balance in the ledger.
    postVoucherLine(kOther, QDate(2026, 12, 1), {}, money("250.5006"));
    VoucherSheet sheet(db(), u"WS1"_s, 1);
    sheet.prepare();
    QCOMPARE(sheet.lineCount(), VoucherSheet::PreparedLines);
    // Lines are addressed from 0 but numbered from 1.
    QCOMPARE(sheet.line(99).number, 100);

    // Picked from the search: the balance, the date, and details by the balance.
    QCOMPARE(sheet.pickSupplier(0, kSupplier, kVoucherDate), VoucherSheet::CodeOutcome::Filled);
    QCOMPARE(sheet.line(0).name, u"City Traders"_s);
    // A supplier picked at balance 0 gets this text; one with a balance gets "Cash Transaction",
    // as the saved voucher further down shows.
    QCOMPARE(sheet.line(0).details, u"Opening Bal Adjustment"_s);
    QCOMPARE(sheet.line(0).date, kVoucherDate);
    QCOMPARE(sheet.line(0).balance, std::optional<Decimal>(Decimal()));
    // Typed: "Cash Paid"; the same supplier on another line is refused and leaves the line
    // without one; blank and unknown codes do nothing.
    QCOMPARE(sheet.enterSupplierCode(1, u"6"_s, kVoucherDate), VoucherSheet::CodeOutcome::Filled);
    QCOMPARE(sheet.line(1).details, u"Cash Paid"_s);
    // "Prev.Bal" is the balance to three places; the line's balance follows from it.
    QCOMPARE(sheet.line(1).previous->toShortString(), u"250.501"_s);
    QCOMPARE(
        sheet.enterSupplierCode(2, u"5"_s, kVoucherDate), VoucherSheet::CodeOutcome::Duplicate);
    // The check for duplicates covers both ways of choosing a supplier, typing a code and picking
    // from the search.
    QCOMPARE(sheet.pickSupplier(2, kOther, kVoucherDate), VoucherSheet::CodeOutcome::Duplicate);
    QVERIFY(!sheet.line(2).supplier);
    QCOMPARE(sheet.enterSupplierCode(2, u" "_s, kVoucherDate), VoucherSheet::CodeOutcome::Blank);
    QCOMPARE(sheet.enterSupplierCode(2, u"99"_s, kVoucherDate), VoucherSheet::CodeOutcome::Unknown);
    QCOMPARE(sheet.enterSupplierCode(2, u"x"_s, kVoucherDate), VoucherSheet::CodeOutcome::Unknown);
    QVERIFY(!sheet.line(2).supplier);

    // "Received" 0 with "Paid" blank is refused; with a paid amount it is taken.
    sheet.setReceived(1, Decimal());
    // A line where neither side has an amount would post nothing, so it cannot be completed.
    QVERIFY(sheet.enterReceived(1).refused);
    sheet.setPaid(1, money("100.25"));
    const VoucherSheet::ReceivedOutcome taken = sheet.enterReceived(1);
    QVERIFY(!taken.refused);
    QCOMPARE(taken.nextIndex, 2);
    // Every line with a supplier is completed: Balance = Prev.Bal - Paid + Received.
    QCOMPARE(sheet.line(0).paid, std::optional<Decimal>(Decimal()));
    QCOMPARE(sheet.line(0).balance, std::optional<Decimal>(Decimal()));
    // 250.501 - 100.25 + 0. The sum starts from the rounded figure the user sees, not from
    // 250.5006.
    QCOMPARE(sheet.line(1).balance->toShortString(), u"150.251"_s);
    QCOMPARE(sheet.totalPaid().toString(2), u"100.25"_s);
    // Showing balances wrote nothing.
    QCOMPARE(ledger.balance(kOther).toShortString(), u"250.5006"_s);
    // The one row is the posting made at the start; the typed lines live in TempSupp until the
    // voucher is saved.
    QCOMPARE(CountRecords(db(), u"SuppAcc"_s, {}), 1);

    // On the sheet's last line with a supplier, a further line is added.
    sheet.pickSupplier(99, kThird, kVoucherDate);
    sheet.setPaid(99, money("1"));
    const VoucherSheet::ReceivedOutcome added = sheet.enterReceived(99);
    // The sheet started with 100 lines and index 99 was the last, so a new one is added and the
    // cursor is sent to it at index 100.
    QCOMPARE(sheet.lineCount(), 101);
    QCOMPARE(sheet.line(100).number, 101);
    QCOMPARE(added.nextIndex, 100);
    // The rows mirror the lines.
    QCOMPARE(sheet.storedLines(), sheet.lines());
}

void tst_SupplierLedger::theSheetBelongsToItsWorkstation()
{
    // The three sheets differ from one another in workstation, in user, or in both, so rows kept
    // apart by just one of the two would get mixed up here.
    VoucherSheet mine(db(), u"WS1"_s, 1);
    VoucherSheet sameUserElsewhere(db(), u"WS2"_s, 1);
    VoucherSheet otherUserHere(db(), u"WS1"_s, 2);
    mine.prepare();
    sameUserElsewhere.prepare();
    otherUserHere.prepare();
    sameUserElsewhere.pickSupplier(0, kSupplier, kVoucherDate);
    // The same supplier is free on this workstation's sheet.
    QCOMPARE(mine.pickSupplier(0, kSupplier, kVoucherDate), VoucherSheet::CodeOutcome::Filled);
    // Preparing again replaces this sheet's own 100 rows. If it added to them there would be 400
    // instead of 300, and if it emptied the table the other sheet would lose its supplier.
    mine.prepare();
    QCOMPARE(CountRecords(db(), u"TempSupp"_s, {}), 300);
    QCOMPARE(sameUserElsewhere.storedLines().first().supplier, std::optional<qint64>(kSupplier));
    mine.clear();
    QCOMPARE(CountRecords(db(), u"TempSupp"_s, u"CompN = 'WS1' AND UID = 1"_s), 0);
    QCOMPARE(CountRecords(db(), u"TempSupp"_s, {}), 200);
}

void tst_SupplierLedger::aVoucherSavedLoadedChangedAndSavedAgain()
{
    SupplierLedger ledger(db(), managing());
    // Takes entry 1 and the supplier's serial 1, which is why the voucher becomes entry 2 and its
    // first line has serial 2.
    ledger.postCard(card(PostingOrigin::Purchase, 1, "1000", false, QDate(2026, 12, 1)));
    VoucherSheet sheet(db(), u"WS1"_s, 1);
    VoucherSave voucher =
        typedVoucher(sheet, {{kSupplier, "500.5"}, {kOther, "-20"}, {kThird, "30"}});
    const qint64 entry = ledger.saveVoucher(voucher);
    QCOMPARE(entry, qint64(2));
    // A successful save empties the sheet. After a refused or failed one the rows must still be
    // there.
    QCOMPARE(CountRecords(db(), u"TempSupp"_s, {}), 0);
    // EntSNO counts the lines within the voucher, SNO the rows of each supplier. The tag and the
    // entry are shared by all lines.
    QCOMPARE(queryRows(db(),
                 u"SELECT EntSNO, SID, SNO, RNDT, Loc, Details FROM SuppAcc WHERE Entry = ? "
                 "ORDER BY EntSNO"_s,
                 {entry}),
        (QStringList {u"1|5|2|VTAG|-1|Cash Transaction"_s,
            u"2|6|1|VTAG|-1|Opening Bal Adjustment"_s, u"3|7|1|VTAG|-1|Opening Bal Adjustment"_s}));
    QCOMPARE(ledger.balance(kSupplier).toString(2), u"499.50"_s);
    QCOMPARE(ledger.balance(kOther).toString(2), u"20.00"_s);
    QCOMPARE(ledger.balance(kThird).toString(2), u"-30.00"_s);

    // Loaded again: the lines as stored, Prev.Bal worked back from each row's balance.
    const std::optional<LoadedVoucher> loaded = ledger.loadVoucher(entry);
    QVERIFY(loaded);
    QVERIFY(loaded->isVoucher);
    QCOMPARE(loaded->date, kVoucherDate);
    QCOMPARE(loaded->tag, u"VTAG"_s);
    QCOMPARE(loaded->lines.size(), 3);
    QCOMPARE(loaded->lines.at(0).name, u"City Traders"_s);
    // Worked back from the row: 499.50 + 500.50 paid - 0 received = 1000.00.
    QCOMPARE(loaded->lines.at(0).previous->toString(2), u"1000.00"_s);
    QCOMPARE(loaded->totalPaid.toString(2), u"530.50"_s);
    QCOMPARE(loaded->totalReceived.toString(2), u"20.00"_s);

    // Zam Zam's line removed, Medi Link's changed, Care Plus added.
    sheet.fill(loaded->lines);
    sheet.removeLine(1);
    sheet.setPaid(2, money("45.25"));
    sheet.enterReceived(2);
    // Picked with 12 December, but the voucher is saved for the 11th, and that is the date all its
    // rows get.
    QCOMPARE(
        sheet.pickSupplier(3, kFourth, QDate(2026, 12, 12)), VoucherSheet::CodeOutcome::Filled);
    sheet.setPaid(3, money("5"));
    sheet.enterReceived(3);
    VoucherSave changed;
    // Set, this makes the save change the entry; left out, as in a typed voucher, a new entry is
    // made.
    changed.loadedEntry = entry;
    // The rows as they stood at loading. The save holds them against the table to notice that
    // somebody else saved in between.
    changed.loadedRows = loaded->stored;
    changed.date = QDate(2026, 12, 11);
    changed.tag = loaded->tag;
    // User and workstation differ from the first save, so that the later refusal can be seen to
    // name the one who saved last.
    changed.user = 2;
    changed.computer = u"WS2"_s;
    changed.lines = sheet.lines();
    QCOMPARE(ledger.saveVoucher(changed), entry);

    // Kept rows keep their serial and tag; the removed supplier's row is gone and its balance
    // is right again; the added line has origin 0.
    QCOMPARE(queryRows(db(),
                 u"SELECT EntSNO, SID, SNO, RNDT, Loc, Dat, Credit FROM SuppAcc WHERE Entry = ? "
                 "ORDER BY EntSNO"_s,
                 {entry}),
        (QStringList {u"1|5|2|VTAG|-1|2026-12-11|%1"_s.arg(storedText("500.5")),
            u"2|7|1|VTAG|-1|2026-12-11|%1"_s.arg(storedText("45.25")),
            u"3|8|1|VTAG|0|2026-12-11|%1"_s.arg(storedText("5"))}));
    QCOMPARE(ledger.balance(kOther), Decimal());
    QCOMPARE(ledger.balance(kThird).toString(2), u"-45.25"_s);
    QCOMPARE(ledger.balance(kFourth).toString(2), u"-5.00"_s);
    // Supplier 6 is no longer on the voucher but is checked as well, because taking a row away
    // changes a balance as much as adding one.
    for (const qint64 supplier : {kSupplier, kOther, kThird, kFourth})
        verifyBalancesAreWhole(supplier);
    // Saved once more from the old load: another save came first, so it is refused.
    QVERIFY(refusalOf([&] { ledger.saveVoucher(changed); }).contains(u"was changed on WS2"_s));
    // The refused attempt before this changed nothing, so trying again is refused in the same way.
    // This time the type of the refusal is checked.
    QVERIFY_THROWS_EXCEPTION(VoucherChangedMeanwhile, ledger.saveVoucher(changed));
}

void tst_SupplierLedger::aLoadedLineGivenAnotherSupplier()
{
    SupplierLedger ledger(db(), managing());
    VoucherSheet sheet(db(), u"WS1"_s, 1);
    // The save empties the sheet, so it has to be filled from the loaded voucher before it can be
    // edited.
    const qint64 entry = ledger.saveVoucher(typedVoucher(sheet, {{kSupplier, "75.5"}}));
    QCOMPARE(ledger.balance(kSupplier).toString(2), u"-75.50"_s);
    const std::optional<LoadedVoucher> loaded = ledger.loadVoucher(entry);
    QVERIFY(loaded);
    sheet.fill(loaded->lines);
    // Typed over a line that already has a supplier. The paid amount of 75.5 stays, while the
    // details are set anew for the new supplier.
    QCOMPARE(sheet.enterSupplierCode(0, u"6"_s, kVoucherDate), VoucherSheet::CodeOutcome::Filled);
    QCOMPARE(sheet.line(0).details, u"Cash Paid"_s);
    sheet.enterReceived(0);
    VoucherSave changed;
    changed.loadedEntry = entry;
    changed.loadedRows = loaded->stored;
    changed.date = kVoucherDate;
    changed.tag = loaded->tag;
    changed.user = 1;
    changed.computer = u"WS1"_s;
    changed.lines = sheet.lines();
    ledger.saveVoucher(changed);
    // The first supplier's row is gone and its balance right again; the other has the line.
    QCOMPARE(queryRows(db(), u"SELECT SID, SNO, EntSNO FROM SuppAcc WHERE Entry = ?"_s, {entry}),
        QStringList {u"6|1|1"_s});
    QCOMPARE(ledger.balance(kSupplier), Decimal());
    QCOMPARE(ledger.balance(kOther).toString(2), u"-75.50"_s);
    verifyBalancesAreWhole(kSupplier);
    verifyBalancesAreWhole(kOther);
}

// The database refuses the added line after the removed one is deleted and the kept ones are
// changed: the voucher, the balances and the sheet are as they were.
void tst_SupplierLedger::aVoucherSaveThatFailsMidwayChangesNothing()
{
    SupplierLedger ledger(db(), managing());
    VoucherSheet sheet(db(), u"WS1"_s, 1);
    const qint64 entry = ledger.saveVoucher(
        typedVoucher(sheet, {{kSupplier, "500.5"}, {kOther, "-20"}, {kThird, "30"}}));
    // Balance is part of the comparison because the failing save may already have recomputed rows.
    // The fixed order makes the two lists comparable line by line.
    const QString voucherRows = u"SELECT EntSNO, SID, SNO, RNDT, Credit, Debit, Balance FROM "
                                "SuppAcc ORDER BY Entry, EntSNO"_s;
    const QStringList before = queryRows(db(), voucherRows);
    const QString balances = u"SELECT SID, Balance FROM Supplier ORDER BY SID"_s;
    const QStringList balancesBefore = queryRows(db(), balances);
    // Supplier 8 is the line added last, so the earlier steps of the save have run when the
    // trigger stops it. PostgreSQL needs a function for the trigger to call, and returning NEW
    // there lets all other rows through. The other engine takes the condition and the error in the
    // trigger itself.
    if (db().dialect().isPostgres()) {
        db().exec(u"CREATE FUNCTION refuse_care_plus() RETURNS trigger AS $$ BEGIN IF NEW.SID = "
                  "8 THEN RAISE EXCEPTION 'refused'; END IF; RETURN NEW; END $$ LANGUAGE "
                  "plpgsql"_s);
        db().exec(u"CREATE TRIGGER refuse_care_plus BEFORE INSERT ON SuppAcc FOR EACH ROW "
                  "EXECUTE FUNCTION refuse_care_plus()"_s);
    } else {
        db().exec(u"CREATE TRIGGER refuse_care_plus BEFORE INSERT ON SuppAcc WHEN NEW.SID = 8 "
                  "BEGIN SELECT RAISE(ABORT, 'refused'); END"_s);
    }

    const std::optional<LoadedVoucher> loaded = ledger.loadVoucher(entry);
    QVERIFY(loaded);
    sheet.fill(loaded->lines);
    sheet.removeLine(1);
    sheet.setPaid(2, money("45.25"));
    sheet.enterReceived(2);
    // Still works with the trigger in place, since the sheet writes to TempSupp and the trigger
    // guards inserts into SuppAcc.
    QCOMPARE(sheet.pickSupplier(3, kFourth, kVoucherDate), VoucherSheet::CodeOutcome::Filled);
    sheet.setPaid(3, money("5"));
    sheet.enterReceived(3);
    VoucherSave changed;
    changed.loadedEntry = entry;
    changed.loadedRows = loaded->stored;
    changed.date = kVoucherDate;
    changed.tag = loaded->tag;
    changed.user = 1;
    changed.computer = u"WS1"_s;
    changed.lines = sheet.lines();
    // A database error and not a refusal: the command was allowed and had begun its work.
    QVERIFY_THROWS_EXCEPTION(DbError, ledger.saveVoucher(changed));

    QCOMPARE(queryRows(db(), voucherRows), before);
    QCOMPARE(queryRows(db(), balances), balancesBefore);
    // The sheet is emptied by a save that succeeds, so the typed lines must have survived the
    // failed one.
    QCOMPARE(sheet.storedLines(), sheet.lines());
    // The same sheet saves once the database takes it.
    db().exec(u"DROP TRIGGER refuse_care_plus"_s +
        (db().dialect().isPostgres() ? u" ON SuppAcc"_s : QString()));
    // The same object can be used again, because the rows in the table are back to what they were
    // when it was loaded.
    QCOMPARE(ledger.saveVoucher(changed), entry);
    QCOMPARE(queryRows(db(), u"SELECT SID FROM SuppAcc WHERE Entry = ? ORDER BY EntSNO"_s, {entry}),
        (QStringList {u"5"_s, u"7"_s, u"8"_s}));
    for (const qint64 supplier : {kSupplier, kOther, kThird, kFourth})
        verifyBalancesAreWhole(supplier);
}

void tst_SupplierLedger::voucherSavesThatAreRefused_data()
{
    // "kind" selects how the test spoils the voucher. "refusal" is the full text expected, title
    // first.
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("refusal");
    QTest::newRow("no complete line")
        << u"empty"_s
        << u"Accounts: The voucher has no complete line: enter a supplier and an amount on a "
           "line and press Enter in \"Received\". Nothing was saved."_s;
    QTest::newRow("one supplier on two lines")
        << u"twice"_s
        << u"Accounts: Supplier 5 is on more than one line of the voucher. "
           "Nothing was saved."_s;
    QTest::newRow("an entry holding a purchase")
        << u"card"_s
        << u"Accounts: Entry 1 holds a purchase or return posting: it is changed on its card, "
           "not as a voucher. Nothing was saved."_s;
    // Taken from the general refusal functions, since this message is not particular to vouchers.
    QTest::newRow("without the right")
        << u"right"_s
        << refusalTitle(Refusal::NotGranted) + u": "_s + refusalText(Refusal::NotGranted);
}

void tst_SupplierLedger::voucherSavesThatAreRefused()
{
    QFETCH(QString, kind);
    QFETCH(QString, refusal);
    // Empty rights affect the voucher alone; the card in the next line is posted in every case and
    // gives each one the same start of one row and a balance of 1000.
    SupplierLedger ledger(db(), kind == u"right"_s ? SectionRights() : managing());
    ledger.postCard(card(PostingOrigin::Purchase, 1, "1000", false, QDate(2026, 12, 1)));
    VoucherSheet sheet(db(), u"WS1"_s, 1);
    VoucherSave voucher = typedVoucher(sheet, {{kSupplier, "10"}});
    if (kind == u"empty"_s) {
        // This was the only line with a supplier, so nothing complete is left. The voucher holds
        // its own lines and must be given the new ones.
        sheet.removeLine(0);
        voucher.lines = sheet.lines();
    } else if (kind == u"twice"_s) {
        // Copied past the sheet, which would have refused the duplicate itself, to reach the check
        // made by the save.
        voucher.lines[1] = voucher.lines[0];
    } else if (kind == u"card"_s) {
        // A card's entry can be loaded like any other and is merely marked as not being a voucher.
        // The save has to refuse it on its own account, whatever the caller does with the mark.
        const std::optional<LoadedVoucher> loaded = ledger.loadVoucher(1);
        QVERIFY(loaded);
        QVERIFY(!loaded->isVoucher);
        voucher.loadedEntry = 1;
        voucher.loadedRows = loaded->stored;
    }
    QCOMPARE(refusalOf([&] { ledger.saveVoucher(voucher); }), refusal);
    // Nothing stored, the sheet kept for another try.
    QCOMPARE(CountRecords(db(), u"SuppAcc"_s, {}), 1);
    QCOMPARE(ledger.balance(kSupplier).toString(2), u"1000.00"_s);
    // All 100 prepared lines are still stored, so the user can correct the voucher and try again.
    QCOMPARE(CountRecords(db(), u"TempSupp"_s, {}), 100);
}

void tst_SupplierLedger::suppliersAreSearchedByTheirNamesBeginning()
{
    // The percent sign is a wildcard in LIKE: taken as one, "50%" would find "505 Traders" too.
    // The lower-case name tests matching and sorting without regard to case.
    db().exec(u"INSERT INTO Supplier (SID, Name, Balance) VALUES (20, '50% Traders', 1234.6), "
              "(21, '505 Traders', 0), (22, 'city lights', 0)"_s);
    SupplierLedger ledger(db());
    const auto names = [&](const QString &text) {
        QStringList found;
        for (const SupplierMatch &match : ledger.searchSuppliers(text))
            found << match.name;
        return found;
    };
    QCOMPARE(names(u"50%"_s), QStringList {u"50% Traders"_s});
    // "city lights" comes first because l sorts before t once case is ignored; by character code
    // the capital C would win.
    QCOMPARE(names(u"CITY"_s), (QStringList {u"city lights"_s, u"City Traders"_s}));
    // Supplier 0 is never offered.
    QCOMPARE(names(u"Gen"_s), QStringList());
    // 1234.6 rounded to whole units, not cut off to 1234.
    QCOMPARE(ledger.searchSuppliers(u"50%"_s).first().balance.toString(0), u"1235"_s);
    QVERIFY(ledger.entryExists(1) == false);
    // With no postings the first entry is 1, as with serials.
    QCOMPARE(ledger.nextEntry(), qint64(1));
}

void tst_SupplierLedger::theLedgerAsPrinted()
{
    // No workstation logo: the heading alone.
    QTemporaryDir home;
    // Points the program at an empty folder, so a logo on the machine that runs the test cannot
    // get into the printed output.
    qputenv("VIREO_HOME", home.path().toUtf8());
    Session().ClinicName = u"AL-SHIFA CLINIC"_s;
    Session().ClinicAddress = u"12 Mall Road"_s;
    Session().ClinicPhone = u"042-1234567"_s;
    SupplierLedger ledger(db(), managing());
    ledger.postCard(card(PostingOrigin::Purchase, 11, "1234.5", false, QDate(2026, 12, 3)));
    ledger.postCard(card(PostingOrigin::PurchaseReturn, 4, "100.25", false, QDate(2026, 12, 4)));
    // Entered last, dated first: the final balance is the last row's in date order, not the
    // highest entry's.
    VoucherSheet sheet(db(), u"WS1"_s, 1);
    VoucherSave voucher = typedVoucher(sheet, {{kSupplier, "200"}});
    // The lines were typed with 10 December, and the voucher's date overrides that. The payment
    // now stands before both cards: -200.00, then 1034.50, then 934.25.
    voucher.date = QDate(2026, 12, 1);
    ledger.saveVoucher(voucher);
    QCOMPARE(ledger.balance(kSupplier).toString(2), u"934.25"_s);

    const report::ReportLayout screen =
        supplierLedgerReport(db(), kSupplier, LedgerClosing::HighestEntry);
    // The voucher has the highest entry but its row balance is -200.00, so this figure shows that
    // the closing line did not come from that row.
    QVERIFY(screen.dump().contains(u"\"Rs : 934.25\""_s));
    compareWithGolden(screen, u"PartyDetail.txt"_s);
    // The same ledger with the other closing; the two differ in the wording of the last line, and
    // each has its own golden file.
    const report::ReportLayout purchase =
        supplierLedgerReport(db(), kSupplier, LedgerClosing::FinalBalance);
    QVERIFY(purchase.dump().contains(u"\"Final Balance Rs : 934.25\""_s));
    compareWithGolden(purchase, u"PartyDetail-final.txt"_s);
    // A supplier without rows closes at 0.00; an unknown one is refused.
    QVERIFY(supplierLedgerReport(db(), kOther, LedgerClosing::HighestEntry)
                .dump()
                .contains(u"\"Rs : 0.00\""_s));
    QVERIFY_THROWS_EXCEPTION(
        UnknownSupplier, supplierLedgerReport(db(), 999, LedgerClosing::HighestEntry));
    // The variable was set for the whole process, not for this test alone.
    qunsetenv("VIREO_HOME");
}

// No window is needed here, as the reports are compared as text.
QTEST_GUILESS_MAIN(tst_SupplierLedger)
#include "tst_SupplierLedger.moc"
