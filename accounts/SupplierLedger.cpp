/*
 * Keeps each supplier's running balance in step with the postings in SuppAcc. postCard locks the
 * suppliers involved, inserts or updates the card's row, then calls recompute, which walks the
 * rows in ledger order and rewrites the balances that changed, ending with the supplier's own. The
 * balance rule sits in balanceAfter alone, shared by recompute and the read-only fullRecompute, so
 * both follow the same arithmetic. Row order matters throughout: each balance builds on the one
 * before it.
 */
#include "SupplierLedger.h"

#include "DataHelpers.h"
#include "db/NumberAllocator.h"
#include "db/Transaction.h"

#include <QCoreApplication>

#include <algorithm>

namespace vireo::accounts {

using namespace Qt::StringLiterals;

namespace {

// recompute finds its starting row with the exact reverse of this order; changing one without the
// other would start the running balance from the wrong row.
const QString kLedgerOrder = u" ORDER BY Dat, Entry, SNO"_s;

// One row as the running balance reads it.
struct LedgerRow
{
    qint64 serial = 0;
    Decimal billTotal;
    int origin = 0;
    Decimal credit;
    Decimal debit;
    Decimal returned;
    Decimal stored;
};

// A card's total counts for purchases and returns alike; a row without one (a voucher line,
// or a card of total 0) moves the balance by what was paid and received.
Decimal balanceAfter(const Decimal &before, const LedgerRow &row)
{
    // Starting from 100: a credit purchase of 50 gives 100 - 0 + 50 = 150, and a cash purchase of
    // 50 gives 100 - 50 + 50 = 100. A return of 30 on debit gives 70, while a cash return has Ret
    // 0 and leaves 100. A voucher line paying 40 gives 60.
    if (row.billTotal > Decimal()) {
        if (row.origin == int(PostingOrigin::PurchaseReturn))
            return before - row.returned;
        return before - row.credit + row.billTotal;
    }
    return before - row.credit + row.debit;
}

QList<LedgerRow> readRows(Database &db, const QString &criteria, const QVariantList &values)
{
    // Values are read by position, so the SELECT list and the LedgerRow fields must keep the same
    // order. All rows are collected before returning, which lets recompute update the table while
    // it walks them.
    QList<LedgerRow> rows;
    QSqlQuery query =
        db.exec(u"SELECT SNO, BillTot, Loc, Credit, Debit, Ret, Balance FROM SuppAcc WHERE "_s +
                criteria + kLedgerOrder,
            values);
    while (query.next())
        rows.append({query.value(0).toLongLong(), moneyOrZero(query.value(1)),
            query.value(2).toInt(), moneyOrZero(query.value(3)), moneyOrZero(query.value(4)),
            moneyOrZero(query.value(5)), moneyOrZero(query.value(6))});
    return rows;
}

QString ledgerText(const char *text)
{
    return QCoreApplication::translate("SupplierLedger", text);
}

} // namespace

// The exception's what() carries this short text; text() gives the longer message, which also says
// that nothing was saved.
UnknownSupplier::UnknownSupplier(qint64 sid)
    : std::runtime_error(ledgerText("There is no supplier %1 any more.").arg(sid).toStdString())
    , supplier(sid)
{ }

QString UnknownSupplier::text() const
{
    return ledgerText("There is no supplier %1 any more: it may have been deleted on another "
                      "workstation. Nothing was saved.")
        .arg(supplier);
}

// Card 12 from supplier 7 named N reads "12: Purchase from N (7)"; a return names the supplier
// only.
QString cardPostingDetails(const CardPosting &posting)
{
    if (posting.origin == PostingOrigin::PurchaseReturn)
        return u"Stock Return from "_s + posting.supplierName;
    return QString::number(posting.card) + u": Purchase from "_s + posting.supplierName + u" ("_s +
        QString::number(posting.supplier) + u')';
}

// Leaves the rights at their default; posting and recomputing here do not consult them.
SupplierLedger::SupplierLedger(Database &db)
    : m_db(db)
{ }

SupplierLedger::SupplierLedger(Database &db, const SectionRights &rights)
    : m_db(db)
    , m_rights(rights)
{ }

Decimal SupplierLedger::balance(qint64 supplier)
{
    const auto value = m_db.scalar(u"SELECT Balance FROM Supplier WHERE SID = ?"_s, {supplier});
    return value ? moneyOrZero(*value) : Decimal();
}

void SupplierLedger::lockSuppliers(QList<qint64> suppliers)
{
    // Sorting gives every caller the same locking order, so two saves sharing suppliers do not
    // wait for each other in a circle. Duplicates are dropped: 7, 3, 7 locks 3 and then 7.
    std::sort(suppliers.begin(), suppliers.end());
    suppliers.erase(std::unique(suppliers.begin(), suppliers.end()), suppliers.end());
    for (const qint64 supplier : std::as_const(suppliers)) {
        QSqlQuery row = m_db.exec(
            u"SELECT SID FROM Supplier WHERE SID = ?"_s + m_db.dialect().forUpdateClause(),
            {supplier});
        // Locks already taken on earlier suppliers stay with the caller's transaction until it
        // ends.
        if (!row.next())
            throw UnknownSupplier(supplier);
    }
}

Decimal SupplierLedger::recompute(qint64 supplier, std::optional<QDate> from)
{
    Transaction transaction(m_db);
    // Holds the supplier row so that two recomputes of one ledger do not interleave where the
    // dialect supports row locks. Unlike lockSuppliers, a missing row raises nothing here.
    m_db.exec(
        u"SELECT SID FROM Supplier WHERE SID = ?"_s + m_db.dialect().forUpdateClause(), {supplier});
    Decimal running;
    QList<LedgerRow> rows;
    if (from) {
        // The rows before the date are right already: start from the last one's balance.
        QSqlQuery before = m_db.exec(u"SELECT Balance FROM SuppAcc WHERE SID = ? AND Dat < ? "
                                     "ORDER BY Dat DESC, Entry DESC, SNO DESC"_s +
                m_db.dialect().limitClause(1),
            {supplier, *from});
        // With no earlier row the running balance stays at zero, as in a full recompute.
        if (before.next())
            running = moneyOrZero(before.value(0));
        rows = readRows(m_db, u"SID = ? AND Dat >= ?"_s, {supplier, *from});
    } else {
        rows = readRows(m_db, u"SID = ?"_s, {supplier});
    }
    for (const LedgerRow &row : std::as_const(rows)) {
        running = balanceAfter(running, row);
        // Unchanged rows are skipped, but the walk goes on to the end, since a later row may still
        // hold a wrong balance.
        if (running != row.stored)
            m_db.exec(u"UPDATE SuppAcc SET Balance = ? WHERE SID = ? AND SNO = ?"_s,
                {storedMoney(running), supplier, row.serial});
    }
    // Written even when no rows were read: the supplier then gets the balance of the last row
    // before the date, or zero for an empty ledger.
    m_db.exec(u"UPDATE Supplier SET Balance = ? WHERE SID = ?"_s, {storedMoney(running), supplier});
    transaction.commit();
    return running;
}

// Without rows the list stays empty and the final balance is zero.
SupplierLedger::Check SupplierLedger::fullRecompute(qint64 supplier)
{
    Check check;
    for (const LedgerRow &row : readRows(m_db, u"SID = ?"_s, {supplier})) {
        check.final = balanceAfter(check.final, row);
        check.rows << check.final;
    }
    return check;
}

// Uses the same criteria and order as fullRecompute, so entries at the same index belong to the
// same row and can be compared directly.
QList<Decimal> SupplierLedger::storedBalances(qint64 supplier)
{
    QList<Decimal> balances;
    for (const LedgerRow &row : readRows(m_db, u"SID = ?"_s, {supplier}))
        balances << row.stored;
    return balances;
}

qint64 SupplierLedger::nextSerial(qint64 supplier)
{
    return NextNumberWhere(m_db, u"SuppAcc"_s, u"SNO"_s, u"SID = ?"_s, {supplier});
}

std::optional<SupplierLedger::PostingKey> SupplierLedger::findCardPosting(
    PostingOrigin origin, qint64 card)
{
    // Purchase and return cards both keep their number in RefNo, so Loc is needed to tell card 12
    // of one from card 12 of the other. If several rows match, the lowest entry is taken.
    QSqlQuery row = m_db.exec(
        u"SELECT Entry, SNO, SID FROM SuppAcc WHERE RefNo = ? AND Loc = ? ORDER BY Entry"_s,
        {card, int(origin)});
    if (!row.next())
        return std::nullopt;
    return PostingKey {
        row.value(0).toLongLong(), row.value(1).toLongLong(), row.value(2).toLongLong()};
}

namespace {

struct CardAmounts
{
    Decimal credit;
    Decimal debit;
    Decimal returned;
};

// The total goes into exactly one of the three columns, and cash is tested first because it means
// Credit for purchases and returns alike.
CardAmounts amountsOf(const CardPosting &posting)
{
    CardAmounts amounts;
    if (posting.onCash)
        amounts.credit = posting.total;
    else if (posting.origin == PostingOrigin::PurchaseReturn)
        amounts.returned = posting.total;
    else
        amounts.debit = posting.total;
    return amounts;
}

} // namespace

qint64 SupplierLedger::insertPosting(const CardPosting &posting)
{
    const CardAmounts amounts = amountsOf(posting);
    qint64 serial = 0;
    // The serial travels to the insert through the captured variable, while the entry is passed as
    // the argument and returned.
    return allocateWithRetry(
        m_db,
        [&] {
            // Both numbers are read again after a conflict on either.
            serial = nextSerial(posting.supplier);
            return NextNumber(m_db, u"SuppAcc"_s, u"Entry"_s);
        },
        [&](qint64 entry) {
            // Balance is stored as 0 only as a placeholder; the recompute that follows in postCard
            // fills it in.
            m_db.exec(u"INSERT INTO SuppAcc (SNO, EntSNO, Dat, RefNo, SID, Entry, Details, "
                      "BillTot, Debit, Credit, Ret, Balance, UID, RNDT, CompN, Loc) VALUES (?, 1, "
                      "?, ?, ?, ?, ?, ?, ?, ?, ?, 0, ?, ?, ?, ?)"_s,
                {serial, posting.date, posting.card, posting.supplier, entry,
                    cardPostingDetails(posting), storedMoney(posting.total),
                    storedMoney(amounts.debit), storedMoney(amounts.credit),
                    storedMoney(amounts.returned), posting.user, posting.tag, posting.computer,
                    int(posting.origin)});
        });
}

PostingResult SupplierLedger::postCard(const CardPosting &posting)
{
    Transaction transaction(m_db);
    // This first look only tells which suppliers to lock; the row may change before the locks are
    // held, so its result is not used for the update.
    const auto seen = findCardPosting(posting.origin, posting.card);
    QList<qint64> suppliers {posting.supplier};
    if (seen)
        suppliers << seen->supplier;
    lockSuppliers(suppliers);
    // Read again under the locks: the posting as it is now.
    const auto previous = findCardPosting(posting.origin, posting.card);
    if (previous && !suppliers.contains(previous->supplier))
        lockSuppliers({previous->supplier});

    PostingResult result;
    if (!previous) {
        result.entry = insertPosting(posting);
        // Starting at the posting's date is enough, because earlier rows do not depend on it. Rows
        // after it are corrected when a card is posted with a past date.
        result.balance = recompute(posting.supplier, posting.date);
        transaction.commit();
        return result;
    }

    // An edited card keeps its entry, serial, tag and date; moved to another supplier it
    // takes that supplier's next serial, and both ledgers are recomputed.
    const QDate dated =
        StoredDate(*m_db.scalar(u"SELECT Dat FROM SuppAcc WHERE SID = ? AND SNO = ?"_s,
            {previous->supplier, previous->serial}));
    const CardAmounts amounts = amountsOf(posting);
    // The order matches the placeholders in setAmounts; the row keys are appended after these
    // values in both updates.
    const QVariantList amountValues {cardPostingDetails(posting), storedMoney(posting.total),
        storedMoney(amounts.debit), storedMoney(amounts.credit), storedMoney(amounts.returned),
        posting.user, posting.computer};
    const QString setAmounts = u"Details = ?, BillTot = ?, Debit = ?, Credit = ?, Ret = ?, "
                               "UID = ?, CompN = ?"_s;
    if (previous->supplier == posting.supplier) {
        m_db.exec(u"UPDATE SuppAcc SET "_s + setAmounts + u" WHERE SID = ? AND SNO = ?"_s,
            amountValues + QVariantList {previous->supplier, previous->serial});
    } else {
        allocateWithRetry(
            m_db, [&] { return nextSerial(posting.supplier); },
            [&](qint64 serial) {
                // The new supplier and serial are set while the WHERE still names the old pair, so
                // the values must run new key first, old key last.
                m_db.exec(u"UPDATE SuppAcc SET "_s + setAmounts +
                        u", SID = ?, SNO = ? WHERE SID = ? AND SNO = ?"_s,
                    amountValues +
                        QVariantList {
                            posting.supplier, serial, previous->supplier, previous->serial});
            });
        // Runs after the row has left, so the old supplier's later balances close the gap from
        // that date on.
        recompute(previous->supplier, dated);
    }
    result.entry = previous->entry;
    // Uses the row's stored date, not posting.date, because an edit leaves Dat alone and the
    // balances change from that row onward.
    result.balance = recompute(posting.supplier, dated);
    transaction.commit();
    return result;
}

} // namespace vireo::accounts
