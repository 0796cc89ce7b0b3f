/*
 * Stores banks and their entries, where each entry row carries the bank's running balance after
 * it. A save checks the input, opens a transaction, locks the bank's row, compares what is stored
 * with what the screen loaded, and only then writes. An edit or delete in the middle of a book
 * ends in recompute, which carries the change through the later balances; a new entry just extends
 * the last balance. Refusals are thrown before the commit. The static query functions run nothing:
 * they return SQL, with its bind values where it has placeholders.
 */
#include "BankLedger.h"

#include "DataHelpers.h"
#include "db/NumberAllocator.h"
#include "db/Transaction.h"

#include <QCoreApplication>

namespace vireo::accounts {

using namespace Qt::StringLiterals;

namespace {

// Texts are looked up under the fixed context "BankLedger"; one without a translation comes back
// as it was passed.
QString ledgerText(const char *text)
{
    return QCoreApplication::translate("BankLedger", text);
}

// readEntry takes these columns by position, so a column added or moved here must be added or
// moved there too.
const QString kEntryColumns =
    u"NBR, BSNO, Dat, Detail, COALESCE(Deposite, 0), COALESCE(Withdrawal, 0), Bal, CompN"_s;

// The row must already stand on a record. The values fill BankEntry in the order its members are
// declared, so that order, this list and kEntryColumns change together.
BankEntry readEntry(const QSqlQuery &row)
{
    return {row.value(0).toLongLong(), row.value(1).toLongLong(), StoredDate(row.value(2)),
        row.value(3).toString(), moneyOrZero(row.value(4)), moneyOrZero(row.value(5)),
        moneyOrZero(row.value(6)), row.value(7).toString()};
}

// What a save of a loaded entry must find unchanged; the balance follows other entries.
bool sameEntry(const BankEntry &stored, const BankEntry &loaded)
{
    // recompute writes only Bal and leaves CompN alone, so an entry whose balance moved because an
    // earlier one was edited still counts as unchanged. The number is not compared because the
    // stored row was fetched by it.
    return stored.bank == loaded.bank && stored.date == loaded.date &&
        stored.details == loaded.details && stored.deposit == loaded.deposit &&
        stored.withdrawal == loaded.withdrawal && stored.computer == loaded.computer;
}

// `text` holds %1 for the number and %2 for the workstation that saved the row last.
[[noreturn]] void refuseChanged(const QString &text, qint64 number, const QString &computer)
{
    // The number goes in first and the name last, so a percent sign in a workstation's name is
    // never taken for a placeholder.
    throw ChangedMeanwhile(BankTitle,
        text.arg(number).arg(computer.isEmpty() ? ledgerText("another workstation") : computer),
        number);
}

} // namespace

// Only the form is checked here: "0" and negative numbers may pass, and each caller sets its own
// lower limit.
std::optional<Decimal> typedAmount(const QString &text)
{
    return Decimal::parse(text.trimmed());
}

// The database is kept by reference and must outlive the ledger.
BankLedger::BankLedger(Database &db, QString computer)
    : m_db(db)
    , m_computer(std::move(computer))
{ }

qint64 BankLedger::nextBankNumber()
{
    return NextNumber(m_db, u"Bank"_s, u"BSNO"_s);
}

qint64 BankLedger::nextEntryNumber()
{
    return NextNumber(m_db, u"BStat"_s, u"NBR"_s);
}

// Call it inside an open transaction, before reading anything a decision rests on. Locking the one
// bank row is what makes the writers of a bank's entries take turns; the entry rows themselves are
// not locked here.
bool BankLedger::lockBank(qint64 bank)
{
    QSqlQuery row = m_db.exec(
        u"SELECT BSNO FROM Bank WHERE BSNO = ?"_s + m_db.dialect().forUpdateClause(), {bank});
    return row.next();
}

std::optional<InputProblem> BankLedger::checkBank(const BankSave &bank)
{
    // boxes and titles run in parallel: index 1 is the account number in both. The first blank box
    // wins, so a filled name with an account number of spaces gives the title "Ac/No" and the
    // field "accountNo".
    const std::pair<const QString *, const char *> boxes[] = {
        {&bank.name, "name"}, {&bank.accountNo, "accountNo"}, {&bank.contact, "contact"}};
    const QString titles[] = {u"Name"_s, u"Ac/No"_s, u"Contact"_s};
    for (int i = 0; i < 3; ++i) {
        if (boxes[i].first->trimmed().isEmpty())
            return InputProblem {titles[i], EnterBoxText, QString::fromLatin1(boxes[i].second)};
    }
    return std::nullopt;
}

qint64 BankLedger::saveBank(const BankSave &bank, BankRecord *saved)
{
    if (const auto problem = checkBank(bank))
        throw LedgerRefused(*problem);
    // The order serves both statements below: UPDATE appends the number for its WHERE, INSERT puts
    // it in front for BSNO.
    const QVariantList values {
        bank.name.trimmed(), bank.accountNo.trimmed(), bank.contact.trimmed(), m_computer};
    Transaction transaction(m_db);
    qint64 number = 0;
    if (bank.loaded) {
        number = bank.loaded->number;
        // Only the bank the screen loaded is changed, as it was loaded: one deleted meanwhile
        // is not made again, and another workstation's change is not overwritten.
        const auto stored = lockBank(number) ? this->bank(number) : std::nullopt;
        // Empty both when the lock found no row and when the read did. The read comes after the
        // lock, so the comparison below is made on a row other savers must wait for.
        if (!stored)
            throw LedgerRefused({BankTitle,
                ledgerText("The bank %1 is no longer there: it may have been deleted on another "
                           "workstation. Nothing was saved.")
                    .arg(number),
                u"name"_s});
        // The whole record is compared, the workstation name included, so the same texts saved
        // again elsewhere also count as a change.
        if (*stored != *bank.loaded)
            refuseChanged(ledgerText("The bank %1 was changed on %2 since it was loaded; nothing "
                                     "was saved. Load it again to see what is stored?"),
                number, stored->computer);
        m_db.exec(u"UPDATE Bank SET Name = ?, AccNo = ?, Contact = ?, CompN = ? WHERE BSNO = ?"_s,
            values + QVariantList {number});
    } else {
        number = allocateNumber(m_db, {u"Bank"_s, u"BSNO"_s, {}, {}}, [&](qint64 n) {
            m_db.exec(
                u"INSERT INTO Bank (BSNO, Name, AccNo, Contact, CompN) VALUES (?, ?, ?, ?, ?)"_s,
                QVariantList {n} + values);
        });
    }
    // Read back rather than copied from the input: the stored texts are trimmed and carry this
    // workstation's name. A screen that kept the raw texts as its next `loaded` would be refused
    // as changed.
    if (saved)
        *saved = *this->bank(number);
    transaction.commit();
    return number;
}

std::optional<BankRecord> BankLedger::bank(qint64 number)
{
    QSqlQuery row =
        m_db.exec(u"SELECT BSNO, Name, AccNo, Contact, CompN FROM Bank WHERE BSNO = ?"_s, {number});
    if (!row.next())
        return std::nullopt;
    return BankRecord {row.value(0).toLongLong(), row.value(1).toString(), row.value(2).toString(),
        row.value(3).toString(), row.value(4).toString()};
}

void BankLedger::deleteBank(qint64 bank)
{
    Transaction transaction(m_db);
    // The lock must come before the count. saveEntry takes the same lock for a new entry, so an
    // entry is either committed first and counted here, or its save waits, finds no bank and is
    // refused.
    if (!lockBank(bank))
        throw LedgerRefused({BankTitle, InvalidBankText, u"name"_s});
    // Read under the lock: no entry can be added to the bank until the delete is done. A
    // count that fails ends the command before the delete.
    const qint64 entries =
        m_db.scalar(u"SELECT COUNT(*) FROM BStat WHERE BSNO = ?"_s, {bank})->toLongLong();
    if (entries > 0)
        throw LedgerRefused({BankTitle, BankInUseText, {}});
    m_db.exec(u"DELETE FROM Bank WHERE BSNO = ?"_s, {bank});
    transaction.commit();
}

// The order of the checks decides which message appears when several boxes are wrong: number,
// details, amount, then bank.
std::optional<InputProblem> BankLedger::checkEntry(const EntrySave &entry)
{
    // The box only has to be filled. Its text is never used as the entry's number, which comes
    // from the loaded entry or the allocation.
    if (entry.numberText.trimmed().isEmpty())
        return InputProblem {u"SNO"_s, FillBoxText, u"number"_s};
    if (entry.details.trimmed().isEmpty())
        return InputProblem {u"Details"_s, FillBoxText, u"details"_s};
    // "abc", "0" and "-5" all end in the same refusal.
    const auto amount = typedAmount(entry.amountText);
    if (!amount || *amount <= Decimal())
        return InputProblem {EnterAmountTitle, EnterBankAmountText, u"amount"_s};
    // Bank number 0 counts as no choice. Whether the chosen bank exists is tested later, under the
    // lock in saveEntry.
    if (!entry.bank || *entry.bank == 0)
        return InputProblem {NoBankTitle, NoBankText, {}};
    return std::nullopt;
}

qint64 BankLedger::saveEntry(const EntrySave &entry, BankEntry *saved)
{
    if (const auto problem = checkEntry(entry))
        throw LedgerRefused(*problem);
    // checkEntry has parsed this same text, so the value is there.
    const Decimal amount = *typedAmount(entry.amountText);
    const bool deposit = entry.kind == EntryKind::Deposit;
    // One side takes the amount and the other zero. Both columns are written on an edit too, so an
    // entry saved under the other kind moves across instead of keeping its old amount beside the
    // new one.
    const Decimal deposited = deposit ? amount : Decimal();
    const Decimal withdrawn = deposit ? Decimal() : amount;
    Transaction transaction(m_db);

    qint64 number = 0;
    if (entry.loaded) {
        // An edited entry keeps its number, bank and date, whichever bank is chosen now, and
        // is changed only as it was loaded.
        number = entry.loaded->number;
        // The bank locked is the one the entry was loaded with, not the one chosen now. Should the
        // stored row belong to another bank, sameEntry refuses it, so past that check the lock
        // covers the right book.
        const auto stored = lockBank(entry.loaded->bank) ? this->entry(number) : std::nullopt;
        if (!stored)
            throw LedgerRefused({BankTitle,
                ledgerText("The entry %1 is no longer there: it may have been deleted on another "
                           "workstation. Nothing was saved.")
                    .arg(number),
                {}});
        if (!sameEntry(*stored, *entry.loaded))
            refuseChanged(ledgerText("The entry %1 was changed on %2 since it was loaded; "
                                     "nothing was saved. Load it again to see what is stored?"),
                number, stored->computer);
        // Bal is left stale here; the recompute that follows sets it for this entry and the later
        // ones before the commit.
        m_db.exec(u"UPDATE BStat SET Detail = ?, Deposite = ?, Withdrawal = ?, CompN = ? "
                  "WHERE NBR = ?"_s,
            {entry.details, storedMoney(deposited), storedMoney(withdrawn), m_computer, number});
        recompute(stored->bank, number);
    } else {
        // The lock doubles as the existence test, since checkEntry sees only that some bank was
        // chosen.
        if (!lockBank(*entry.bank))
            throw LedgerRefused({NoBankTitle, NoBankText, {}});
        // Under the bank's lock no other entry of the bank comes between this read and the
        // insert, and the number taken is above every number of the bank.
        const Decimal balance = currentBalance(*entry.bank) + deposited - withdrawn;
        number = allocateNumber(m_db, {u"BStat"_s, u"NBR"_s, {}, {}}, [&](qint64 n) {
            m_db.exec(u"INSERT INTO BStat (NBR, BSNO, Dat, Detail, Deposite, Withdrawal, Bal, "
                      "USR, CompN) VALUES (?, ?, ?, ?, ?, ?, ?, NULL, ?)"_s,
                {n, *entry.bank, entry.date, entry.details, storedMoney(deposited),
                    storedMoney(withdrawn), storedMoney(balance), m_computer});
        });
    }
    // Read after the balances are settled, so an edited entry comes back with its new balance and
    // with the bank and date it kept.
    if (saved)
        *saved = *this->entry(number);
    transaction.commit();
    return number;
}

bool BankLedger::deleteEntry(qint64 number)
{
    Transaction transaction(m_db);
    // This read only finds out which bank to lock, so the entry may still vanish before the lock
    // is held; the row count of the delete below catches that and gives false.
    const auto stored = entry(number);
    if (!stored || !lockBank(stored->bank))
        return false;
    if (m_db.execute(u"DELETE FROM BStat WHERE NBR = ?"_s, {number}) == 0)
        return false;
    // The number no longer exists, but it still marks the place: recompute goes on from the last
    // entry below it and rewrites those above.
    recompute(stored->bank, number);
    transaction.commit();
    return true;
}

// The last entry is the one with the highest number, not the latest date. Its stored balance is
// taken as it is, without summing, which holds only while every change to an entry is followed by
// recompute.
Decimal BankLedger::currentBalance(qint64 bank)
{
    const auto value = m_db.scalar(u"SELECT Bal FROM BStat WHERE BSNO = ? AND NBR = (SELECT "
                                   "MAX(NBR) FROM BStat WHERE BSNO = ?)"_s,
        {bank, bank});
    return value ? moneyOrZero(*value) : Decimal();
}

// With deposits of 100 and 50 and a withdrawal of 30, the balances are 100, 150, 120. If the
// second deposit becomes 80, a run from entry 2 starts at 100 and writes 180 and 150.
Decimal BankLedger::recompute(qint64 bank, std::optional<qint64> from)
{
    Transaction transaction(m_db);
    lockBank(bank);
    Decimal running;
    // Without `from` the start is 0 and the running balance begins at zero, so the book is rebuilt
    // from its first entry.
    const qint64 start = from.value_or(0);
    if (start > 0) {
        // The entries before `from` are right already: go on from the last one's balance.
        const auto before = m_db.scalar(u"SELECT Bal FROM BStat WHERE BSNO = ? AND NBR = (SELECT "
                                        "MAX(NBR) FROM BStat WHERE BSNO = ? AND NBR < ?)"_s,
            {bank, bank, start});
        if (before)
            running = moneyOrZero(*before);
    }
    // Changes are collected first and written after the query is finished, so no row is updated
    // while the result over the same table is still being read.
    QList<std::pair<qint64, Decimal>> changed;
    QSqlQuery rows = m_db.exec(u"SELECT NBR, COALESCE(Deposite, 0), COALESCE(Withdrawal, 0), Bal "
                               "FROM BStat WHERE BSNO = ? AND NBR >= ? ORDER BY NBR"_s,
        {bank, start});
    while (rows.next()) {
        running = running + moneyOrZero(rows.value(1)) - moneyOrZero(rows.value(2));
        if (Decimal::fromVariant(rows.value(3)) != running)
            changed.append({rows.value(0).toLongLong(), running});
    }
    rows.finish();
    for (const auto &[number, balance] : std::as_const(changed))
        m_db.exec(u"UPDATE BStat SET Bal = ? WHERE NBR = ?"_s, {storedMoney(balance), number});
    transaction.commit();
    return running;
}

// Each bank is recomputed in a transaction of its own unless the caller holds one, so a failure
// part way leaves the earlier banks done.
void BankLedger::recomputeAll()
{
    QList<qint64> banks;
    QSqlQuery rows = m_db.exec(u"SELECT BSNO FROM Bank ORDER BY BSNO"_s);
    while (rows.next())
        banks << rows.value(0).toLongLong();
    rows.finish();
    for (const qint64 bank : std::as_const(banks))
        recompute(bank);
}

QList<BankEntry> BankLedger::entries(qint64 bank)
{
    QList<BankEntry> list;
    QSqlQuery rows = m_db.exec(
        u"SELECT "_s + kEntryColumns + u" FROM BStat WHERE BSNO = ? ORDER BY NBR"_s, {bank});
    while (rows.next())
        list << readEntry(rows);
    return list;
}

std::optional<BankEntry> BankLedger::entry(qint64 number)
{
    QSqlQuery row =
        m_db.exec(u"SELECT "_s + kEntryColumns + u" FROM BStat WHERE NBR = ?"_s, {number});
    if (!row.next())
        return std::nullopt;
    return readEntry(row);
}

QString BankLedger::bankListQuery()
{
    // The innermost query finds each bank's highest entry number and the one around it reads that
    // entry's Bal: the same rule as currentBalance, so change both together.
    return u"SELECT Bank.BSNO, Bank.Name, Bank.AccNo, Bank.Contact, COALESCE((SELECT b.Bal FROM "
           "BStat b WHERE b.BSNO = Bank.BSNO AND b.NBR = (SELECT MAX(c.NBR) FROM BStat c WHERE "
           "c.BSNO = Bank.BSNO)), 0) AS bal FROM Bank ORDER BY Bank.BSNO"_s;
}

QString BankLedger::bankChoiceQuery()
{
    return u"SELECT BSNO, Name FROM Bank ORDER BY BSNO"_s;
}

std::pair<QString, QVariantList> BankLedger::entryListQuery(EntryKind kind, qint64 bank)
{
    // A column name cannot be bound, so it comes from these two literals. The "> 0" test drops
    // entries of the other kind, which saveEntry stores with zero here.
    const QString column = kind == EntryKind::Deposit ? u"Deposite"_s : u"Withdrawal"_s;
    return {u"SELECT NBR AS Nbr, Dat AS Dated, Detail, "_s + column + u" AS "_s + column +
            u", Bal AS Balance FROM BStat WHERE BSNO = ? AND "_s + column + u" > 0 ORDER BY NBR"_s,
        {bank}};
}

std::pair<QString, QVariantList> BankLedger::statementQuery(const StatementCriteria &criteria)
{
    // Both dates are inclusive. Balance is the stored one, so a filtered statement still reflects
    // the hidden entries: after +100, -30, +50 the deposits show 100 and 120.
    QString sql = u"SELECT NBR AS SNO, Dat AS Dated, Detail, Deposite AS A2, Withdrawal AS B2, "
                  "Bal AS Balance, USR FROM BStat WHERE BSNO = ? AND Dat >= ? AND Dat <= ?"_s;
    if (criteria.filter == EntryFilter::Deposits)
        sql += u" AND Deposite > 0"_s;
    else if (criteria.filter == EntryFilter::Withdrawals)
        sql += u" AND Withdrawal > 0"_s;
    // Without a bank, 0 is bound, the number checkEntry also treats as none.
    return {sql + u" ORDER BY NBR"_s, {criteria.bank.value_or(0), criteria.from, criteria.to}};
}

QString BankLedger::statementBankText(const QString &bankEntry)
{
    return u"Bank : "_s + bankEntry;
}

QString BankLedger::statementPeriodText(const StatementCriteria &criteria)
{
    // A new EntryFilter value would be labelled "Withdrawal" here while statementQuery left it
    // unfiltered; extend both.
    const QString type = criteria.filter == EntryFilter::All
        ? u"All Type Transactions"_s
        : (criteria.filter == EntryFilter::Deposits ? u"Deposite"_s : u"Withdrawal"_s);
    return u"From : "_s + criteria.from.toString(u"dd/MM/yyyy"_s) + u"   To :"_s +
        criteria.to.toString(u"dd/MM/yyyy"_s) + u",   Type : "_s + type;
}

} // namespace vireo::accounts
