// The bank ledger and the cash book, on the engine of this run.
#include "BankLedger.h"
#include "CashBook.h"
#include "DataHelpers.h"
#include "ExpenseBook.h"
#include "Golden.h"
#include "Schema.h"
#include "TestDatabase.h"
#include "db/Connection.h"
#include "db/Transaction.h"
#include "report/ReportLauncher.h"

#include <QTest>

using namespace vireo;
using namespace vireo::accounts;
using namespace vireo::test;
using namespace Qt::StringLiterals;

namespace {

// One step of a running-balance case.
struct Step
{
    // Add, Edit and Delete go through BankLedger. RawAdd writes the row with plain SQL, to get a
    // state that saveEntry() does not produce.
    enum class Op { Add, Edit, Delete, RawAdd };
    Op op = Op::Add;
    qint64 bank = 1;
    EntryKind kind = EntryKind::Deposit;
    QString amount;
    QDate date;
    // Entries are numbered from 1 in the order in which a case adds them, across both banks, so
    // target 2 is the second add or raw step of the list.
    qint64 target = 0; // the entry edited or deleted
};

// The helpers fill Step by position, so a field added or moved in the struct has to be followed in
// all four of them. The day is a day of December 2026.
Step add(qint64 bank, EntryKind kind, const char *amount, int day)
{
    return {Step::Op::Add, bank, kind, QString::fromLatin1(amount), QDate(2026, 12, day), 0};
}
// Bank and date are left empty because runningBalances() supplies its own, deliberately wrong
// ones, for an edit.
Step edit(qint64 target, EntryKind kind, const char *amount)
{
    return {Step::Op::Edit, 0, kind, QString::fromLatin1(amount), {}, target};
}
Step remove(qint64 target)
{
    return {Step::Op::Delete, 0, EntryKind::Deposit, {}, {}, target};
}
// An entry written without its withdrawal and balance (a missing amount).
Step raw(qint64 bank, const char *deposit, int day)
{
    return {Step::Op::RawAdd, bank, EntryKind::Deposit, QString::fromLatin1(deposit),
        QDate(2026, 12, day), 0};
}

} // namespace

// Lets a list of steps be a column of test data. The macro specialises a Qt template, so it has to
// stand outside the unnamed namespace that holds Step.
Q_DECLARE_METATYPE(QList<Step>)

class tst_BankLedger : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void runningBalances_data();
    void runningBalances();
    void numbersAreTakenAtSave();
    void banksWithEntriesStay();
    void editsMeetAnotherWorkstationsChange();
    void badInputStoresNothing_data();
    void badInputStoresNothing();
    void openingCapitalOnce();
    void fractionalAdjustmentsAddUpExactly();
    void cashBookAgreesWithTheLedgers();
    void accountHeadsAndLists();
    void reportsMatchTheirGoldens();

private:
    Database &db() { return m_test->db(); }
    // In a fresh database the first bank gets number 1 and the second 2; the tests with literal
    // bank numbers depend on calling this in that order.
    qint64 addBank(const char *name)
    {
        return BankLedger(db()).saveBank(
            {std::nullopt, QString::fromLatin1(name), u"AC-1"_s, u"0300"_s});
    }
    // Asks for the next number right before saving, as a screen would to fill its number box, and
    // returns the number the entry was really stored under.
    qint64 addEntry(qint64 bank, EntryKind kind, const QString &amount, const QDate &date,
        const QString &details = u"Cash"_s)
    {
        BankLedger ledger(db());
        return ledger.saveEntry({kind, std::nullopt, QString::number(ledger.nextEntryNumber()),
            bank, date, details, amount});
    }
    // One row with the three counts, for example "1|0|0" for one bank and nothing else. Comparing
    // it before and after shows whether a refused save left something behind in one of the tables.
    QStringList rowCounts()
    {
        return queryRows(db(),
            u"SELECT (SELECT COUNT(*) FROM Bank), (SELECT COUNT(*) FROM BStat), "
            "(SELECT COUNT(*) FROM Cash)"_s);
    }
    // Owns the database of one test. Second connections from connectAgain() are locals of the test
    // functions, so they are gone before cleanup() releases this.
    std::unique_ptr<TestDatabase> m_test;
};

// Qt Test calls this before each test function and also before each row of test data, so numbering
// starts at 1 again for every row.
void tst_BankLedger::init()
{
    m_test = std::make_unique<TestDatabase>();
    schema::initDatabase(db(), {u"/tmp/"_s, {}, QDate(2026, 12, 14)});
}

void tst_BankLedger::cleanup()
{
    m_test.reset();
}

void tst_BankLedger::runningBalances_data()
{
    QTest::addColumn<QList<Step>>("steps");
    QTest::addColumn<QStringList>("finals"); // bank|balance
    const auto D = EntryKind::Deposit;
    const auto W = EntryKind::Withdrawal;
    // Bank 1 ends at 1000 - 250.50 + 0.75 = 750.25 and bank 2 at 500 - 125.25 = 374.75. Both
    // withdrawals are dated before the deposits they follow, and the two banks alternate, so a
    // balance that picked up the other bank's entries would show.
    QTest::newRow("two banks, dates out of order")
        << QList<Step> {add(1, D, "1000", 10), add(2, D, "500", 3), add(1, W, "250.50", 2),
               add(2, W, "125.25", 1), add(1, D, "0.75", 12)}
        << QStringList {u"1|750.25"_s, u"2|374.75"_s};
    // Raising the first deposit from 100 to 150 has to reach the later balances: 150 + 200 - 50 =
    // 300. Bank 2 stays at 10.
    QTest::newRow("an early amount edited")
        << QList<Step> {add(1, D, "100", 1), add(1, D, "200", 2), add(1, W, "50", 3),
               add(2, D, "10", 4), edit(1, D, "150")}
        << QStringList {u"1|300"_s, u"2|10"_s};
    // Target 2 is the withdrawal of 40, so 100 + 5 = 105 is left. Bank 2 has no entries and still
    // has to be listed with 0.
    QTest::newRow("an entry deleted")
        << QList<Step> {add(1, D, "100", 1), add(1, W, "40", 2), add(1, D, "5", 3), remove(2)}
        << QStringList {u"1|105"_s, u"2|0"_s};
    // The raw row has no withdrawal amount, which must count as zero and not turn the whole sum
    // into null: 100 + 30 - 20 = 110.
    QTest::newRow("a missing amount")
        << QList<Step> {add(1, D, "100", 1), raw(1, "30", 2), add(1, W, "20", 3)}
        << QStringList {u"1|110"_s, u"2|0"_s};
    // The amount has to change sides, not be stored beside the old one: -30 + 100 = 70. If the
    // deposit of 100 were kept, the result would be 170.
    QTest::newRow("a deposit edited into a withdrawal")
        << QList<Step> {add(1, D, "100", 1), add(1, D, "100", 2), edit(1, W, "30")}
        << QStringList {u"1|70"_s, u"2|0"_s};
}

// Replays the steps, then reads the resulting balance in four ways that must agree: the balance
// stored in each entry, currentBalance(), the last row of the statement, and the bank list. The
// first three are compared with a sum worked out here, the list and that sum with the expected
// finals.
void tst_BankLedger::runningBalances()
{
    QFETCH(QList<Step>, steps);
    QFETCH(QStringList, finals);
    addBank("First Bank");
    addBank("Second Bank");
    BankLedger ledger(db());
    for (const Step &step : std::as_const(steps)) {
        switch (step.op) {
        case Step::Op::Add:
            addEntry(step.bank, step.kind, step.amount, step.date);
            break;
        // The number returned must be the target itself: an edit may not create a new entry under
        // another number.
        case Step::Op::Edit:
            // Saved from the other bank's tab: the entry keeps its own bank and date.
            QCOMPARE(ledger.saveEntry(
                         {step.kind, ledger.entry(step.target), QString::number(step.target), 2,
                             QDate(2027, 1, 1), u"Corrected"_s, step.amount}),
                step.target);
            break;
        case Step::Op::Delete:
            QVERIFY(ledger.deleteEntry(step.target));
            break;
        case Step::Op::RawAdd:
            db().exec(u"INSERT INTO BStat (NBR, BSNO, Dat, Detail, Deposite) VALUES (?, ?, ?, "
                      "'raw', ?)"_s,
                {ledger.nextEntryNumber(), step.bank, step.date, step.amount});
            // The plain insert leaves the balance unset and the later ones unaware of it, so the
            // balances have to be worked out again before the next step.
            ledger.recomputeAll();
            break;
        }
    }
    QStringList got;
    QStringList listed;
    QSqlQuery list = db().exec(BankLedger::bankListQuery());
    // Column 0 of the bank list is the bank's number and column 4 its balance. The rows are
    // collected in the order of the query, which therefore has to match the order of `finals`.
    while (list.next())
        listed << u"%1|%2"_s.arg(
            list.value(0).toString(), moneyOrZero(list.value(4)).toShortString());
    for (const qint64 bank : {1, 2}) {
        // Every stored balance is the running sum in entry order.
        Decimal running;
        // `running` restarts for each bank, since a balance covers one bank's entries only, even
        // though entry numbers are shared by both.
        const QList<BankEntry> entries = ledger.entries(bank);
        for (const BankEntry &entry : entries) {
            running = running + entry.deposit - entry.withdrawal;
            QCOMPARE(entry.balance, running);
            QCOMPARE(entry.bank, bank);
        }
        QCOMPARE(ledger.currentBalance(bank), running);
        got << u"%1|%2"_s.arg(bank).arg(running.toShortString());
        // The statement's last balance is the same figure.
        const auto [sql, values] = BankLedger::statementQuery(
            {bank, QDate(2026, 1, 1), QDate(2027, 12, 31), EntryFilter::All});
        const QStringList rows = queryRows(db(), sql, values);
        // The period reaches to the end of 2027, so an entry that had wrongly taken the edit's
        // date of 1 January 2027 would still be in the statement; the date itself is checked at
        // the end.
        QCOMPARE(rows.size(), entries.size());
        // rows.last() may not be called on an empty list, and bank 2 has no entries in three of
        // the cases. Field 5, counted from 0, is the statement's balance.
        if (!entries.isEmpty())
            QCOMPARE(*Decimal::parse(rows.last().section(u'|', 5, 5)), running);
    }
    QCOMPARE(got, finals);
    QCOMPARE(listed, finals);
    // An edited entry kept its bank and date.
    for (const Step &step : std::as_const(steps)) {
        // The expected bank 1 and 1 December are fixed here, not taken from the step that added
        // the entry. A new case with an edit therefore has to edit an entry of bank 1 dated the
        // 1st, or these checks must change.
        if (step.op == Step::Op::Edit) {
            QCOMPARE(ledger.entry(step.target)->bank, 1);
            QCOMPARE(ledger.entry(step.target)->date, QDate(2026, 12, 1));
            QCOMPARE(ledger.entry(step.target)->details, u"Corrected"_s);
        }
    }
}

// A number shown before saving is a preview that reserves nothing; the real one is given inside
// the save. Two ledgers on separate connections stand for two workstations and save with the same
// preview. The second half covers the opposite case: a save that carries a loaded record must find
// that record, and is refused when it is gone.
void tst_BankLedger::numbersAreTakenAtSave()
{
    auto other = m_test->connectAgain();
    BankLedger here(db());
    BankLedger there(*other);
    // Two workstations show the same preview of a new bank; both banks are stored.
    QCOMPARE(here.nextBankNumber(), 1);
    QCOMPARE(there.nextBankNumber(), 1);
    QCOMPARE(here.saveBank({std::nullopt, u"First"_s, u"11"_s, u"1"_s}), 1);
    QCOMPARE(there.saveBank({std::nullopt, u"Second"_s, u"22"_s, u"2"_s}), 2);
    QCOMPARE(queryRows(db(), u"SELECT BSNO, Name FROM Bank ORDER BY BSNO"_s),
        (QStringList {u"1|First"_s, u"2|Second"_s}));
    // A loaded bank is changed in place.
    here.saveBank({here.bank(1), u"First Renamed"_s, u"11"_s, u"1"_s});
    QCOMPARE(LookupValue(db(), u"Bank"_s, u"Name"_s, u"BSNO = ?"_s, {1}).get().toString(),
        u"First Renamed"_s);

    // The same previewed entry number on two workstations: two entries.
    const qint64 preview = here.nextEntryNumber();
    QCOMPARE(there.nextEntryNumber(), preview);
    const qint64 a = here.saveEntry({EntryKind::Deposit, std::nullopt, QString::number(preview), 1,
        QDate(2026, 12, 1), u"A"_s, u"100"_s});
    // This desk still offers number 1, which the save above has just used, so the entry has to
    // come back as 2.
    const qint64 b = there.saveEntry({EntryKind::Deposit, std::nullopt, QString::number(preview), 1,
        QDate(2026, 12, 1), u"B"_s, u"50"_s});
    QCOMPARE(a, 1);
    QCOMPARE(b, 2);
    QCOMPARE(queryRows(db(), u"SELECT NBR, Detail, Bal FROM BStat ORDER BY NBR"_s).size(), 2);
    QCOMPARE(here.currentBalance(1).toShortString(), u"150"_s);

    // Entry numbers run across banks.
    for (int i = 0; i < 4; ++i)
        addEntry(1, EntryKind::Deposit, u"1"_s, QDate(2026, 12, 2));
    // Entries 1 to 6 all belong to bank 1, and the first entry of bank 2 continues with 7, not 1.
    QCOMPARE(addEntry(2, EntryKind::Deposit, u"7"_s, QDate(2026, 12, 2)), 7);

    // A loaded bank deleted meanwhile is not made again.
    db().exec(u"INSERT INTO Bank (BSNO, Name) VALUES (9, 'Gone')"_s);
    // The row is made and removed with plain SQL, and the loaded copy is built by hand below, so
    // the save meets a record that looks loaded but has no row.
    db().exec(u"DELETE FROM Bank WHERE BSNO = 9"_s);
    QVERIFY_THROWS_EXCEPTION(LedgerRefused,
        here.saveBank({BankRecord {9, u"Gone"_s, u"1"_s, u"1"_s, {}}, u"Gone"_s, u"1"_s, u"1"_s}));
    QCOMPARE(CountRecords(db(), u"Bank"_s, u"BSNO = 9"_s), 0);
    // A loaded entry deleted meanwhile is not made again.
    const auto seven = here.entry(7);
    QVERIFY(there.deleteEntry(7));
    QVERIFY_THROWS_EXCEPTION(LedgerRefused,
        here.saveEntry({EntryKind::Deposit, seven, u"7"_s, 2, QDate(2026, 12, 2), u"x"_s, u"1"_s}));
    QCOMPARE(CountRecords(db(), u"BStat"_s, u"NBR = 7"_s), 0);
}

// A save carries the record as it was loaded, and is refused when the stored one has changed
// since. The balance is left out of that comparison, because other entries move it. The ledgers
// are given desk names so that the refusal can say who made the change. Before the edits the
// balance is 4 * 10 + 1000 - 100 = 940.
void tst_BankLedger::editsMeetAnotherWorkstationsChange()
{
    const auto D = EntryKind::Deposit;
    auto other = m_test->connectAgain();
    BankLedger here(db(), u"desk-1"_s);
    BankLedger there(*other, u"desk-2"_s);
    const qint64 bank = addBank("First");
    for (int day = 1; day <= 4; ++day)
        addEntry(bank, D, u"10"_s, QDate(2026, 12, day));
    const qint64 five = addEntry(bank, D, u"1000"_s, QDate(2026, 12, 5));
    addEntry(bank, EntryKind::Withdrawal, u"100"_s, QDate(2026, 12, 6));
    // `loaded` must hold an entry, since its number is read without a check. `saved`, when given,
    // receives the entry as it now stands in the database, so a desk can go on editing without
    // loading it again. Inside this test the lambda hides the edit() helper at the top.
    const auto edit = [&](BankLedger &ledger, const std::optional<BankEntry> &loaded,
                          const char *amount, BankEntry *saved = nullptr) {
        return ledger.saveEntry(
            {D, loaded, QString::number(loaded->number), bank, QDate(2026, 12, 31), u"Corrected"_s,
                QString::fromLatin1(amount)},
            saved);
    };
    // Turns the outcome into one string, title, text and number, so a refusal can be compared in
    // one go. Only ChangedMeanwhile is caught; any other exception leaves the test and fails it.
    const auto refusal = [](const std::function<void()> &save) {
        try {
            save();
        } catch (const ChangedMeanwhile &changed) {
            return u"%1|%2|%3"_s.arg(changed.title(), changed.text()).arg(changed.number);
        }
        return u"saved"_s;
    };

    // Both desks load entry 5; the first saves, the second is refused and told who.
    const auto loadedHere = here.entry(five);
    const auto loadedThere = there.entry(five);
    BankEntry saved;
    edit(here, loadedHere, "1100", &saved);
    QCOMPARE(saved.computer, u"desk-1"_s);
    QCOMPARE(saved.deposit.toShortString(), u"1100"_s);
    QCOMPARE(refusal([&] { edit(there, loadedThere, "900"); }),
        u"Bank|The entry 5 was changed on desk-1 since it was loaded; nothing was saved. Load it "
        "again to see what is stored?|5"_s);
    // The refused 900 left no trace: the entry holds 1100, and the balance is 940 + 100 = 1040.
    QCOMPARE(here.entry(five)->deposit.toShortString(), u"1100"_s);
    QCOMPARE(here.currentBalance(bank).toShortString(), u"1040"_s);

    // Loaded again, the second desk's correction goes in; the first desk's copy of what it
    // saved is now out of date, and it is told so.
    edit(there, there.entry(five), "900");
    // `saved` still says 1100 from desk-1 while the stored entry is now 900 from desk-2, so a
    // desk's own last save does not entitle it to overwrite what came later.
    QCOMPARE(refusal([&] { edit(here, saved, "1200"); }),
        u"Bank|The entry 5 was changed on desk-2 since it was loaded; nothing was saved. Load it "
        "again to see what is stored?|5"_s);
    // 40 + 900 - 100 = 840; the refused 1200 is not in it.
    QCOMPARE(here.currentBalance(bank).toShortString(), u"840"_s);

    // An earlier entry's edit moves this entry's balance only: that is no change of it.
    const auto loaded = here.entry(five);
    // Raising entry 1 by 10 also raises the stored balance of entry 5 by 10. If balances were part
    // of the comparison, each earlier edit would block the desks that have later entries loaded.
    edit(there, there.entry(1), "20");
    QCOMPARE(refusal([&] { edit(here, loaded, "950"); }), u"saved"_s);
    // 20 + 3 * 10 + 950 - 100 = 900, so both desks' corrections are in.
    QCOMPARE(here.currentBalance(bank).toShortString(), u"900"_s);

    // Banks: the second rename is refused and the first stays.
    const auto bankHere = here.bank(bank);
    // Both copies have to be read before either desk saves; otherwise the second would already
    // hold the new name and its save would be accepted.
    const auto bankThere = there.bank(bank);
    BankRecord renamed;
    there.saveBank({bankThere, u"Renamed"_s, u"AC-1"_s, u"0300"_s}, &renamed);
    QCOMPARE(renamed.computer, u"desk-2"_s);
    QCOMPARE(refusal([&] {
        here.saveBank({bankHere, u"Mine"_s, u"AC-1"_s, u"0300"_s});
    }),
        u"Bank|The bank 1 was changed on desk-2 since it was loaded; nothing was saved. Load it "
        "again to see what is stored?|1"_s);
    QCOMPARE(here.bank(bank)->name, u"Renamed"_s);
    // A row that names no workstation.
    db().exec(u"UPDATE Bank SET Name = 'Other', CompN = NULL"_s);
    // `renamed` is the copy the other desk got back from its own save, and the direct update has
    // changed the name since. With CompN null there is no desk to name, so the message falls back
    // to "another workstation".
    QCOMPARE(refusal([&] {
        there.saveBank({renamed, u"Mine"_s, u"AC-1"_s, u"0300"_s});
    }),
        u"Bank|The bank 1 was changed on another workstation since it was loaded; nothing was "
        "saved. Load it again to see what is stored?|1"_s);
}

// Deleting is refused for a bank with entries and for an unknown number, with different texts; an
// unknown one also names the field to go back to. The last two checks bypass BankLedger to show
// that the database itself refuses to orphan an entry, in both directions.
void tst_BankLedger::banksWithEntriesStay()
{
    BankLedger ledger(db());
    const qint64 bank = addBank("Kept");
    const qint64 empty = addBank("Empty");
    addEntry(bank, EntryKind::Deposit, u"10"_s, QDate(2026, 12, 1));
    try {
        ledger.deleteBank(bank);
        QFAIL("a bank with entries was deleted");
    } catch (const LedgerRefused &refused) {
        QCOMPARE(refused.title(), BankTitle);
        QCOMPARE(refused.text(), BankInUseText);
    }
    try {
        ledger.deleteBank(42);
        QFAIL("an unknown bank was deleted");
    } catch (const LedgerRefused &refused) {
        QCOMPARE(refused.text(), InvalidBankText);
        QCOMPARE(refused.field, u"name"_s);
    }
    ledger.deleteBank(empty);
    QCOMPARE(CountRecords(db(), u"Bank"_s, {}), 1);
    // The key stands behind the check.
    QVERIFY_THROWS_EXCEPTION(DbError, db().exec(u"DELETE FROM Bank WHERE BSNO = ?"_s, {bank}));
    // No bank 77 exists, so the entry would point at nothing.
    QVERIFY_THROWS_EXCEPTION(
        DbError, db().exec(u"INSERT INTO BStat (NBR, BSNO, Dat) VALUES (99, 77, '2026-12-01')"_s));
}

// Each row gives one kind of save, its boxes as typed, and the title and text of the expected
// refusal. Texts of blanks or a line break count as empty. "12abc" stands beside "abc" because a
// parser that stops at the first bad character would take it as 12.
void tst_BankLedger::badInputStoresNothing_data()
{
    QTest::addColumn<QString>("box"); // what is saved
    QTest::addColumn<QStringList>("input");
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("text");
    const QString bank = u"bank"_s;
    const QString entry = u"entry"_s;
    const QString adjustment = u"adjustment"_s;
    const QString opening = u"opening"_s;
    // bank: name, account, contact; entry: number, bank (0 none), details, amount;
    // adjustment: add, deduct; opening: amount.
    QTest::newRow("bank name blank")
        << bank << QStringList {u" "_s, u"1"_s, u"1"_s} << u"Name"_s << EnterBoxText;
    QTest::newRow("bank account blank")
        << bank << QStringList {u"N"_s, u""_s, u"1"_s} << u"Ac/No"_s << EnterBoxText;
    QTest::newRow("bank contact blank")
        << bank << QStringList {u"N"_s, u"1"_s, u"  "_s} << u"Contact"_s << EnterBoxText;
    QTest::newRow("entry number blank")
        << entry << QStringList {u""_s, u"1"_s, u"d"_s, u"5"_s} << u"SNO"_s << FillBoxText;
    QTest::newRow("entry details blank")
        << entry << QStringList {u"3"_s, u"1"_s, u"\n "_s, u"5"_s} << u"Details"_s << FillBoxText;
    QTest::newRow("entry amount 0") << entry << QStringList {u"3"_s, u"1"_s, u"d"_s, u"0"_s}
                                    << EnterAmountTitle << EnterBankAmountText;
    QTest::newRow("entry amount abc") << entry << QStringList {u"3"_s, u"1"_s, u"d"_s, u"abc"_s}
                                      << EnterAmountTitle << EnterBankAmountText;
    QTest::newRow("entry amount -5") << entry << QStringList {u"3"_s, u"1"_s, u"d"_s, u"-5"_s}
                                     << EnterAmountTitle << EnterBankAmountText;
    QTest::newRow("entry amount 12abc") << entry << QStringList {u"3"_s, u"1"_s, u"d"_s, u"12abc"_s}
                                        << EnterAmountTitle << EnterBankAmountText;
    // 0 stands for no bank chosen and 9 for a bank that is not stored; both have to end in the
    // same refusal, not in a database error for the second.
    QTest::newRow("entry without a bank")
        << entry << QStringList {u"3"_s, u"0"_s, u"d"_s, u"5"_s} << NoBankTitle << NoBankText;
    QTest::newRow("entry for a bank that does not exist")
        << entry << QStringList {u"3"_s, u"9"_s, u"d"_s, u"5"_s} << NoBankTitle << NoBankText;
    QTest::newRow("adjustment both 0") << adjustment << QStringList {u"0"_s, u"0"_s}
                                       << AmountQuestionTitle << ReasonableAmountText;
    QTest::newRow("adjustment abc") << adjustment << QStringList {u"abc"_s, u"0"_s}
                                    << AmountQuestionTitle << ReasonableAmountText;
    QTest::newRow("adjustment 12abc") << adjustment << QStringList {u"12abc"_s, u"0"_s}
                                      << AmountQuestionTitle << ReasonableAmountText;
    // The 10 to add is valid by itself; the negative amount to deduct has to refuse the pair as a
    // whole.
    QTest::newRow("adjustment -5") << adjustment << QStringList {u"10"_s, u"-5"_s}
                                   << AmountQuestionTitle << ReasonableAmountText;
    QTest::newRow("opening blank")
        << opening << QStringList {u" "_s} << AmountQuestionTitle << ReasonableAmountText;
    QTest::newRow("opening -5") << opening << QStringList {u"-5"_s} << AmountQuestionTitle
                                << ReasonableAmountText;
}

void tst_BankLedger::badInputStoresNothing()
{
    QFETCH(QString, box);
    QFETCH(QStringList, input);
    QFETCH(QString, title);
    QFETCH(QString, text);
    addBank("First Bank");
    // Counted after the bank is added, so that bank belongs to the state the refused save must
    // leave unchanged.
    const QStringList before = rowCounts();
    BankLedger ledger(db());
    CashBook cash(db());
    try {
        if (box == u"bank"_s) {
            ledger.saveBank({std::nullopt, input[0], input[1], input[2]});
        } else if (box == u"entry"_s) {
            // The data table can hold only text, so "0" is turned into an empty optional here, as
            // if no bank were selected.
            const qint64 bank = input[1].toLongLong();
            ledger.saveEntry({EntryKind::Deposit, std::nullopt, input[0],
                bank ? std::optional<qint64>(bank) : std::nullopt, QDate(2026, 12, 1), input[2],
                input[3]});
        } else if (box == u"adjustment"_s) {
            // The check a screen can make beforehand and the save itself must agree, so both are
            // asked about the same input.
            QVERIFY(!CashBook::adjustmentAllowed(input[0], input[1]));
            cash.saveAdjustment(input[0], input[1], QDate(2026, 12, 14));
        } else {
            cash.saveOpeningCapital(input[0], QDate(2026, 12, 14));
        }
        // Reached only when the save did not throw. QFAIL records the failure and ends the test,
        // and an exception other than LedgerRefused fails it as well.
        QFAIL("the input was stored");
    } catch (const LedgerRefused &refused) {
        QCOMPARE(refused.title(), title);
        QCOMPARE(refused.text(), text);
    }
    QCOMPARE(rowCounts(), before);
}

// The opening capital can be stored once for the whole database, not once per connection, and an
// amount of 0 uses up that one chance. An adjustment of 0 on both sides is refused, as
// badInputStoresNothing() shows.
void tst_BankLedger::openingCapitalOnce()
{
    auto other = m_test->connectAgain();
    CashBook here(db());
    CashBook there(*other);
    QVERIFY(!here.openingCapitalSaved());
    // "0" is an opening capital.
    here.saveOpeningCapital(u"0"_s, QDate(2026, 12, 14));
    try {
        there.saveOpeningCapital(u"5000"_s, QDate(2026, 12, 14));
        QFAIL("a second opening capital was stored");
    } catch (const LedgerRefused &refused) {
        QCOMPARE(refused.title(), RecordExistsTitle);
        QCOMPARE(refused.text(), OpeningSavedText);
    }
    // The index stands behind the check.
    QVERIFY_THROWS_EXCEPTION(
        DbError, db().exec(u"INSERT INTO Cash (SNO, Code, Dat) VALUES (99, 0, '2026-12-14')"_s));
    // Adjustments accumulate, both amounts in one row.
    QVERIFY(CashBook::adjustmentAllowed(u"10"_s, u""_s));
    // One row takes both amounts: 150.5 in and 20 out. The next takes only 30 out, which the empty
    // or zero box on the other side does not prevent.
    here.saveAdjustment(u"150.5"_s, u"20"_s, QDate(2026, 12, 14));
    here.saveAdjustment(u"0"_s, u"30"_s, QDate(2026, 12, 14));
    const auto [sql, values] = CashBook::todayQuery(QDate(2026, 12, 14));
    const QStringList rows = queryRows(db(), sql, values);
    QCOMPARE(rows.size(), 3);
    // Only the start of the row is compared, so zeros that an engine adds after 150.5 do not
    // matter.
    QVERIFY2(rows[1].startsWith(u"2|2026-12-14|Cash Adjustment|150.5"_s), qPrintable(rows[1]));
    // 0 + 150.5 - 20 - 30 = 100.5.
    QCOMPARE(here.closingBalance(QDate(2026, 12, 14)).toShortString(), u"100.5"_s);
}

// Adds up thousands of small amounts in the database and the same ones in Decimal, and demands
// equality without a tolerance. Each round of six adds 3.6704 and deducts 0.2 + 2.0001, a net
// 1.4703; 400 rounds make 588.12. A sum kept in binary floating point could drift away from that.
void tst_BankLedger::fractionalAdjustmentsAddUpExactly()
{
    CashBook cash(db());
    Decimal expected;
    // Amounts that binary fractions cannot hold.
    const char *amounts[] = {"0.1", "0.2", "0.3", "1.07", "2.0001", "0.0003"};
    constexpr int count = 2400;
    // The saves run inside this one transaction, so the 2400 rows are stored by the single commit
    // below, before the balance is read.
    Transaction all(db());
    for (int i = 0; i < count; ++i) {
        const QString in = QString::fromLatin1(amounts[i % 6]);
        const QString out = QString::fromLatin1(amounts[(i + 1) % 6]);
        cash.saveAdjustment(in, i % 3 == 0 ? out : u"0"_s, QDate(2026, 12, 1).addDays(i % 10));
        expected += *Decimal::parse(in);
        if (i % 3 == 0)
            expected = expected - *Decimal::parse(out);
    }
    all.commit();
    QCOMPARE(cash.closingBalance(QDate(2026, 12, 31)), expected);
    // Compared again as text with four decimals, the finest step among the amounts.
    QCOMPARE(cash.closingBalance(QDate(2026, 12, 31)).toString(4), expected.toString(4));
}

// Fills each table the cash book draws on, then checks its balances in three ways: day by day
// against its own list, both balances read together against each read alone, and the final figure
// against sums taken from the tables directly. The direct sums do not use the cash book's queries,
// so a mistake there cannot cancel itself out.
void tst_BankLedger::cashBookAgreesWithTheLedgers()
{
    CashBook cash(db());
    const QDate first(2026, 11, 3);
    cash.saveOpeningCapital(u"10000"_s, first);
    // The same amount goes into all three money columns, so the posting counts as fully received.
    // AmtRec is the one the direct sum below reads.
    const auto posting = [&](int loc, int actNo, const char *details, const char *amount, int day) {
        db().exec(u"INSERT INTO PAccount (LOC, ACTNo, Dat, Details, Amount, AmountIn, AmtRec, "
                  "PRNo) VALUES (?, ?, ?, ?, ?, ?, ?, 'P1')"_s,
            {loc, actNo, QDate(2026, 11, day), QString::fromLatin1(details),
                QString::fromLatin1(amount), QString::fromLatin1(amount),
                QString::fromLatin1(amount)});
    };
    posting(4, 113, "Doctor Fee", "500", 3);
    posting(4, 3, "Registration", "50.25", 4);
    posting(3, 120, "CBC", "700", 4);
    posting(7, 1, "Chest PA", "800", 5);
    posting(7, 2, "Ultrasound", "1200", 6);
    posting(17, 119, "Dressing", "150.75", 6);
    posting(11, 108, "Medicine Invoice", "1234.5", 7);
    // A refund is a posting with a negative amount. The book has to show it as 234.5 paid out, not
    // as -234.5 taken in.
    posting(12, 108, "Medicine (Returned)", "-234.5", 9);
    saveExpenseHead(db(), 1, u"Electricity"_s);
    saveExpense(
        db(), {std::nullopt, QDate(2026, 11, 8), 1, u"Bill"_s, *Decimal::parse(u"4500"_s), 0});
    const qint64 bank = addBank("First Bank");
    addEntry(bank, EntryKind::Deposit, u"3000"_s, QDate(2026, 11, 10));
    addEntry(bank, EntryKind::Withdrawal, u"1000"_s, QDate(2026, 11, 12));
    cash.saveAdjustment(u"25.5"_s, u"10"_s, QDate(2026, 11, 12));
    db().exec(u"INSERT INTO Supplier (SID, Name, Balance) VALUES (5, 'City Traders', 0)"_s);
    // A voucher paying the supplier, a purchase on cash, one on credit (no cash moves) and a
    // return on cash.
    db().exec(u"INSERT INTO SuppAcc (SNO, EntSNO, Dat, RefNo, SID, Entry, Details, BillTot, "
              "Debit, Credit, Ret, Balance, Loc) VALUES "
              "(1, 1, '2026-11-13', 0, 5, 1, 'Cash Paid', 0, 0, 600, 0, 0, -1), "
              "(2, 1, '2026-11-13', 7, 5, 2, 'Purchase', 900, 0, 900, 0, 0, 1), "
              "(3, 1, '2026-11-14', 8, 5, 3, 'Purchase', 400, 400, 0, 0, 0, 1), "
              "(4, 1, '2026-11-15', 9, 5, 4, 'Return', 100, 0, 100, 0, 0, 2)"_s);

    const QDate from(2026, 11, 1);
    const QDate to(2026, 11, 30);
    // The opening capital is dated on this very day, so a day's own movements must not be part of
    // its opening balance.
    QCOMPARE(cash.openingBalance(first), Decimal());
    // Each day's closing is its opening and its movements, and the next day's opening.
    for (QDate day = from; day <= to; day = day.addDays(1)) {
        // Starting on 1 November takes in two days before the first movement, where both balances
        // are zero, and the days without entries, where closing must equal opening. In the list,
        // column 3 is money in and column 4 money out.
        const auto [sql, values] = CashBook::periodListQuery(day, day);
        Decimal moved;
        QSqlQuery rows = db().exec(sql, values);
        while (rows.next())
            moved = moved + moneyOrZero(rows.value(3)) - moneyOrZero(rows.value(4));
        QCOMPARE(cash.closingBalance(day), cash.openingBalance(day) + moved);
        QCOMPARE(cash.closingBalance(day), cash.openingBalance(day.addDays(1)));
        // Both balances read at once are the same figures.
        QCOMPARE(cash.periodBalances(day, day),
            std::pair(cash.openingBalance(day), cash.closingBalance(day)));
        QCOMPARE(cash.periodBalances(from, day),
            std::pair(cash.openingBalance(from), cash.closingBalance(day)));
    }
    QCOMPARE(cash.periodBalances(first, first).first, Decimal());
    // The closing balance from each ledger's own table.
    const auto sum = [&](const QString &expr, const QString &table, const QString &where = {}) {
        // The sum comes back as a whole number of Decimal units, so no engine rounds it on the
        // way. It is null when no row matches, which counts as zero. `where` is appended after the
        // date condition and has to begin with AND.
        const auto units = db().scalar(u"SELECT "_s + db().dialect().exactMoneySum(expr) +
                u" FROM "_s + table + u" WHERE Dat <= ?"_s + where,
            {to});
        return units && !units->isNull() ? Decimal::fromUnits(units->toLongLong()) : Decimal();
    };
    // Signs are seen from the cash box: a bank deposit takes money out and a withdrawal brings it
    // in. Purchases (Loc 1) and returns (Loc 2) count by their Credit, which is 0 for the one on
    // credit. The parts are 10015.5 + 4401 - 4500 - 2000 - 600 - 900 + 100 = 6516.5.
    const Decimal independent = sum(u"AmtIn - AmtOut"_s, u"Cash"_s) +
        sum(u"AmtRec"_s, u"PAccount"_s) - sum(u"Amount"_s, u"Exp"_s) +
        sum(u"Withdrawal - Deposite"_s, u"BStat"_s) +
        sum(u"Debit - Credit"_s, u"SuppAcc"_s, u" AND Loc NOT IN (1, 2)"_s) -
        sum(u"Credit"_s, u"SuppAcc"_s, u" AND Loc = 1"_s) +
        sum(u"Credit"_s, u"SuppAcc"_s, u" AND Loc = 2"_s);
    QCOMPARE(cash.closingBalance(to), independent);
    QCOMPARE(independent.toShortString(), u"6516.5"_s);
    // The return is money paid out; the purchase on credit is not in the book.
    const auto [listSql, listValues] = CashBook::periodListQuery(from, to);
    const QStringList listed = queryRows(db(), listSql, listValues);
    // One opening capital, eight postings, one expense, two bank entries, one adjustment, and
    // three supplier rows, as the purchase on credit is left out.
    QCOMPARE(listed.size(), 16);
    // queryRows() joins the columns with bars, so the bar after the word makes sure the text ends
    // its column there.
    const QStringList returned = listed.filter(u"Medicine Return|"_s);
    QCOMPARE(returned.size(), 1);
    QCOMPARE(*Decimal::parse(returned[0].section(u'|', 3, 3)), Decimal());
    QCOMPARE(returned[0].section(u'|', 4, 4).toDouble(), 234.5);
    QCOMPARE(listed.filter(u"Purchase"_s).size(), 2);
    try {
        CashBook::checkPeriod(to, from);
        QFAIL("a period ending before it starts was taken");
    } catch (const LedgerRefused &refused) {
        QCOMPARE(refused.title(), DateTitle);
        QCOMPARE(refused.text(), SecondDateText);
    }
}

// With no criteria both cash rows are listed. Both also fall inside the December range, so the
// single row of the second query is the work of the head filter alone.
void tst_BankLedger::accountHeadsAndLists()
{
    CashBook cash(db());
    cash.saveOpeningCapital(u"100"_s, QDate(2026, 12, 1));
    cash.saveAdjustment(u"5"_s, u"0"_s, QDate(2026, 12, 2));
    QVERIFY(CashBook::heads().contains(u"Opening Capital"_s));
    QVERIFY(CashBook::heads().contains(u"Bank Deposit"_s));
    AccountCriteria none;
    const auto [sql, values] = CashBook::accountListQuery(db().dialect(), none);
    QCOMPARE(queryRows(db(), sql, values).size(), 2);
    AccountCriteria head;
    head.head = u"Cash Adjustment"_s;
    head.dates = std::pair {QDate(2026, 12, 1), QDate(2026, 12, 31)};
    const auto [headSql, headValues] = CashBook::accountListQuery(db().dialect(), head);
    QCOMPARE(queryRows(db(), headSql, headValues).size(), 1);
    QCOMPARE(CashBook::accountRangeText(head), u"From : 01-December-2026 To : 31-December-2026"_s);
    QCOMPARE(CashBook::accountHeadText(head), u"Account Head : Cash Adjustment"_s);
    QCOMPARE(CashBook::periodText(QDate(2026, 12, 1), QDate(2026, 12, 14)),
        u"From : 01-Dec-2026  To:14-Dec-2026"_s);
    // Every head the view gives is in the list.
    for (const QString &typ : queryRows(db(), u"SELECT DISTINCT Typ FROM QAccSummary"_s))
        QVERIFY2(CashBook::heads().contains(typ), qPrintable(typ));
}

// Compares whole reports with stored texts, so everything that varies from run to run is fixed:
// the clinic's details, the dates, and the report date, which is passed as a label. The data is
// the same for all five reports, and only the criteria change.
void tst_BankLedger::reportsMatchTheirGoldens()
{
    Session().ClinicName = u"AL-SHIFA CLINIC"_s;
    Session().ClinicAddress = u"12 Mall Road"_s;
    Session().ClinicPhone = u"042-1234567"_s;
    const qint64 bank = addBank("First Bank");
    addEntry(bank, EntryKind::Deposit, u"2500"_s, QDate(2026, 12, 2), u"Fees of the week"_s);
    addEntry(bank, EntryKind::Withdrawal, u"1000.50"_s, QDate(2026, 12, 3), u"Rent"_s);
    addEntry(bank, EntryKind::Deposit, u"300"_s, QDate(2026, 12, 5), u"Pharmacy"_s);
    for (const auto &[filter, golden] : {std::pair {EntryFilter::All, u"rptBankStat.txt"_s},
             std::pair {EntryFilter::Withdrawals, u"rptBankStat-withdrawal.txt"_s}}) {
        // Both statements cover the same entries and period; the second keeps only the withdrawal
        // of 1000.50.
        const StatementCriteria criteria {bank, QDate(2026, 12, 1), QDate(2026, 12, 14), filter};
        report::ReportContext context;
        context.labelTexts = {{u"lblBank"_s, BankLedger::statementBankText(u"1      First Bank"_s)},
            {u"lblPeriod"_s, BankLedger::statementPeriodText(criteria)},
            {u"lblReportDate"_s, u"14/12/2026"_s}};
        const auto [sql, values] = BankLedger::statementQuery(criteria);
        compareWithGolden(
            report::buildReport(db(), u"rptBankStat"_s, sql, values, true, false, context), golden);
    }

    CashBook cash(db());
    // Dated one day before the period, so it reaches the cash report through the opening balance
    // of 10000 and not as a line of its own.
    cash.saveOpeningCapital(u"10000"_s, QDate(2026, 11, 30));
    cash.saveAdjustment(u"25"_s, u"10"_s, QDate(2026, 12, 4));
    const QDate from(2026, 12, 1);
    const QDate to(2026, 12, 14);
    report::ReportContext book;
    book.labelTexts = {
        {u"lblOpening"_s, u"Opening Balance : "_s + cash.openingBalance(from).toString(0)},
        {u"lblPeriod"_s, CashBook::periodText(from, to)},
        {u"lblClosing"_s, u"Closing Balance : "_s + cash.closingBalance(to).toString(0)},
        {u"lblReportDate"_s, u"14/12/2026"_s}};
    const auto [bookSql, bookValues] = CashBook::periodReportQuery(from, to);
    compareWithGolden(
        report::buildReport(db(), u"rptCashTrans"_s, bookSql, bookValues, true, false, book),
        u"rptCashTrans.txt"_s);

    AccountCriteria ticked;
    ticked.head = u"Bank Deposit"_s;
    ticked.dates = std::pair {from, to};
    // Left without head and dates, so the report runs over all accounts and days, and the two
    // label texts have to cope with missing criteria.
    AccountCriteria unticked;
    for (const auto &[criteria, golden] : {std::pair {ticked, u"rptAccTransRep.txt"_s},
             std::pair {unticked, u"rptAccTransRep-all.txt"_s}}) {
        report::ReportContext context;
        context.labelTexts = {{u"lblRange"_s, CashBook::accountRangeText(criteria)},
            {u"lblHead"_s, CashBook::accountHeadText(criteria) + u", "_s},
            {u"lblReportDate"_s, u"14/12/2026"_s}};
        const auto [sql, values] = CashBook::accountReportQuery(criteria);
        compareWithGolden(
            report::buildReport(db(), u"rptAccTransRep"_s, sql, values, true, false, context),
            golden);
    }
}

// No widget is used here, so a plain QCoreApplication is enough and the test needs no display.
QTEST_GUILESS_MAIN(tst_BankLedger)
#include "tst_BankLedger.moc"
