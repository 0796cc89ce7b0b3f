/*
 * Recomputes the stored quantity of items and batches as opening pieces plus the net pieces moved
 * by purchases, sales and returns. For a save, lockForSave locks the rows and remembers their
 * counts in m_held; once the lines are written, recountForSave combines those counts with the
 * moved totals, stores the results and throws if stock ran short. The moved totals come from
 * StockMoved and BatchMoved, which refreshAll first compares with the lines themselves and
 * corrects. Throughout, an empty batch in a StockKey means the item's own row.
 */
#include "StockLedger.h"

#include "db/Transaction.h"

#include <algorithm>
#include <map>
#include <utility>

#include <QSet>

namespace vireo::pharmacy {

using namespace Qt::StringLiterals;

// The what() text is fixed and carries no detail; the readable texts are built on demand from the
// four fields by saleMessage() and text().
StockShortage::StockShortage(const StockKey &shortOf, const QString &itemName,
    const QuantityPair &wouldLeave, const QuantityPair &onHandBefore)
    : std::runtime_error("stock shortage")
    , key(shortOf)
    , name(itemName)
    , left(wouldLeave)
    , onHand(onHandBefore)
{ }

// Quotes the quantity on hand before the recount, where text() quotes what the refused save would
// have left.
StockShortage::Message StockShortage::saleMessage() const
{
    return {QCoreApplication::translate("StockLedger", "Less Qty"),
        QCoreApplication::translate("StockLedger",
            "The given Batch of item has Qty : %1 and Units : %2. Please re-verify and try again.")
            .arg(onHand.qty)
            .arg(onHand.units)};
}

QString StockShortage::text() const
{
    // The name comes from a left join and is empty for a batch whose item has no row; the code
    // stands in for it then.
    const QString item = name.isEmpty() ? key.code : name;
    const QString what = key.batch.isEmpty()
        ? item
        : QCoreApplication::translate("StockLedger", "%1 (batch %2)").arg(item, key.batch);
    return QCoreApplication::translate("StockLedger",
        "Not enough stock of %1: this would leave Qty : %2 and Units : %3. Nothing was saved; "
        "please re-verify and try again.")
        .arg(what)
        .arg(left.qty)
        .arg(left.units);
}

// Thrown by lockForSave when a row the save depends on is no longer there.
StockMissing::StockMissing(const StockKey &missing)
    : std::runtime_error("stock row missing")
    , key(missing)
{ }

QString StockMissing::text() const
{
    if (key.batch.isEmpty())
        return QCoreApplication::translate(
            "StockLedger", "There is no item %1 on the stock card any more. Nothing was saved.")
            .arg(key.code);
    return QCoreApplication::translate(
        "StockLedger", "There is no batch %1 of item %2 any more. Nothing was saved.")
        .arg(key.batch, key.code);
}

StockLedger::StockLedger(Database &db)
    : m_db(db)
{ }

// An exception from `work` leaves before commit() is reached. recountForSave depends on this: it
// stores new quantities first and throws the shortage afterwards.
void StockLedger::inTransaction(const std::function<void()> &work)
{
    // Inside the caller's transaction this is a savepoint; alone it is a short transaction.
    Transaction transaction(m_db);
    work();
    transaction.commit();
}

// The column order is the one readCount reads by position. With `forUpdate` the row is read under
// the dialect's lock clause, so the count can serve as the base of an update.
std::optional<StockLedger::Count> StockLedger::readItem(const QString &code, bool forUpdate)
{
    return readCount(u"SELECT Qty, Units, Pack, OpQty, OpUnits, Name FROM Stock WHERE Code = ?"_s +
            (forUpdate ? m_db.dialect().forUpdateClause() : QString()),
        {code});
}

// On PostgreSQL the lock must name BatchExpiry, because FOR UPDATE is refused on the nullable side
// of an outer join. The item's row is therefore not locked by this read; inLockOrder adds it as a
// key of its own.
std::optional<StockLedger::Count> StockLedger::readBatch(
    const QString &code, const QString &batch, bool forUpdate)
{
    // The batch's pack is its item's; a batch whose item has no row counts pieces as packs.
    return readCount(u"SELECT BatchExpiry.Qty, BatchExpiry.Units, Stock.Pack, "
                     "BatchExpiry.OpQty, BatchExpiry.OpUnits, Stock.Name FROM "
                     "BatchExpiry LEFT OUTER JOIN Stock ON Stock.Code = "
                     "BatchExpiry.Code WHERE BatchExpiry.Code = ? AND "
                     "BatchExpiry.Batch = ?"_s +
            (forUpdate && m_db.dialect().isPostgres() ? u" FOR UPDATE OF BatchExpiry"_s
                                                      : QString()),
        {code, batch});
}

// A row of: stored Qty, Units, the pack, opening Qty, Units, the item's name.
std::optional<StockLedger::Count> StockLedger::readCount(
    const QString &sql, const QVariantList &values)
{
    QSqlQuery row = m_db.exec(sql, values);
    // No row gives nullopt, which callers tell apart from a row with zero quantity.
    if (!row.next())
        return std::nullopt;
    Count count;
    // The pack is settled before the opening quantity, whose conversion to pieces needs it.
    count.pack = packOrOne(row.value(2));
    count.stored = {row.value(0).toLongLong(), row.value(1).toLongLong()};
    count.openingPieces =
        piecesOf({row.value(3).toLongLong(), row.value(4).toLongLong()}, count.pack);
    count.name = row.value(5).toString();
    return count;
}

// Purchases and their returns count whole packs, sales and their returns packs plus loose pieces.
// With a pack of 10, 5 bought, 1 sent back, 2 packs and 3 pieces sold and 1 piece returned: 4 * 10
// - 23 + 1 = 18. The pack passed in values earlier moves too, so a changed pack changes what past
// packs are worth.
qint64 StockLedger::Moved::pieces(qint64 pack) const
{
    return (bought - sentBack) * pack - (soldPacks * pack + soldPieces) +
        (backPacks * pack + backPieces);
}

// Same order as kMovedColumns, since setMoved binds these values by position.
QVariantList StockLedger::Moved::values() const
{
    return {bought, sentBack, soldPacks, soldPieces, backPacks, backPieces};
}

// Reads six adjacent columns starting at `first`, in the order of kMovedColumns; a query may put
// key columns before them.
StockLedger::Moved StockLedger::movedOf(const QSqlQuery &row, int first)
{
    return {row.value(first).toLongLong(), row.value(first + 1).toLongLong(),
        row.value(first + 2).toLongLong(), row.value(first + 3).toLongLong(),
        row.value(first + 4).toLongLong(), row.value(first + 5).toLongLong()};
}

namespace {

// The order is shared with movedOf and Moved::values, and setMoved splits the text at ", ". A
// column added or moved here has to change in those places too.
const QString kMovedColumns = u"Bought, SentBack, SoldQty, SoldUnits, BackQty, BackUnits"_s;

} // namespace

// A null `batch` asks for the item's totals, a pointer for that batch's. Without a totals row
// nothing has moved and the result is 0.
qint64 StockLedger::movedPieces(const QString &code, const QString *batch, qint64 pack)
{
    // The totals the line tables' triggers keep, under the same locks as the lines.
    QSqlQuery row = batch
        ? m_db.exec(
              u"SELECT "_s + kMovedColumns + u" FROM BatchMoved WHERE Code = ? AND Batch = ?"_s,
              {code, *batch})
        : m_db.exec(u"SELECT "_s + kMovedColumns + u" FROM StockMoved WHERE Code = ?"_s, {code});
    return row.next() ? movedOf(row, 0).pieces(pack) : 0;
}

// Rebuilds the totals from the four line tables and writes just the rows that are absent or
// differ. The caller holds the item's lock, as refreshAll does.
void StockLedger::checkMoves(const QString &code)
{
    // The item's lines, each table read once.
    QSqlQuery sums = m_db.exec(u"SELECT (SELECT COALESCE(SUM(Qty + Bon), 0) FROM Purchase "
                               "WHERE Code = ?), (SELECT COALESCE(SUM(Qty + Bon), 0) FROM "
                               "PReturn WHERE Code = ?), sold.Packs, sold.Pieces, back.Packs, "
                               "back.Pieces FROM (SELECT COALESCE(SUM(Qty), 0) AS Packs, "
                               "COALESCE(SUM(Units), 0) AS Pieces FROM Invoice WHERE Code = ?) "
                               "sold, (SELECT COALESCE(SUM(Qty), 0) AS Packs, "
                               "COALESCE(SUM(Units), 0) AS Pieces FROM InvoiceR WHERE Code = ?) "
                               "back"_s,
        {code, code, code, code});
    // Aggregates without GROUP BY give one row even when the item has no lines, and COALESCE makes
    // their sums 0, so the result needs no test.
    sums.next();
    const Moved fromLines = movedOf(sums, 0);
    QSqlQuery kept =
        m_db.exec(u"SELECT "_s + kMovedColumns + u" FROM StockMoved WHERE Code = ?"_s, {code});
    const bool hasRow = kept.next();
    // An item without a totals row gets one even if its totals are zero.
    if (!hasRow || movedOf(kept, 0) != fromLines)
        setMoved(u"StockMoved"_s, {code}, fromLines);

    // Its batches: every batch named on a line, and every batch with totals kept.
    std::map<QString, std::pair<QString, Moved>> batches; // by batch, as the columns compare
    // Finds or creates the entry of a batch. The lower-case key brings "A1" and "a1" together, and
    // the first spelling met is kept for writing the row.
    const auto slot = [&](const QString &batch) -> Moved & {
        auto &entry = batches[batch.toLower()];
        if (entry.first.isEmpty())
            entry.first = batch;
        return entry.second;
    };
    // The leading constant tells the source table: 0 Purchase, 1 PReturn, 2 Invoice, 3 InvoiceR.
    // Purchases have no loose pieces, hence their fixed 0 in the last column.
    QSqlQuery lines = m_db.exec(
        u"SELECT 0, Batch, SUM(Qty + Bon), 0 FROM Purchase WHERE Code = ? GROUP BY Batch "
        "UNION ALL SELECT 1, Batch, SUM(Qty + Bon), 0 FROM PReturn WHERE Code = ? GROUP BY Batch "
        "UNION ALL SELECT 2, Batch, SUM(Qty), SUM(Units) FROM Invoice WHERE Code = ? GROUP BY "
        "Batch UNION ALL SELECT 3, Batch, SUM(Qty), SUM(Units) FROM InvoiceR WHERE Code = ? "
        "GROUP BY Batch"_s,
        {code, code, code, code});
    while (lines.next()) {
        Moved &moved = slot(lines.value(1).toString());
        const qint64 packs = lines.value(2).toLongLong();
        const qint64 pieces = lines.value(3).toLongLong();
        switch (lines.value(0).toInt()) {
        case 0:
            // Added rather than assigned, here and below, because two spellings of one batch may
            // arrive as separate groups.
            moved.bought += packs;
            break;
        case 1:
            moved.sentBack += packs;
            break;
        case 2:
            moved.soldPacks += packs;
            moved.soldPieces += pieces;
            break;
        default:
            moved.backPacks += packs;
            moved.backPieces += pieces;
        }
    }
    std::map<QString, Moved> stored;
    QSqlQuery keptBatches = m_db.exec(
        u"SELECT Batch, "_s + kMovedColumns + u" FROM BatchMoved WHERE Code = ?"_s, {code});
    while (keptBatches.next()) {
        const QString batch = keptBatches.value(0).toString();
        // Called for its side effect: a batch with kept totals but no lines left gets an empty
        // entry, so the loop below resets its totals. Without it the old totals would stay.
        slot(batch);
        stored[batch.toLower()] = movedOf(keptBatches, 1);
    }
    for (const auto &[key, entry] : batches) {
        const auto found = stored.find(key);
        if (found == stored.end() || found->second != entry.second)
            setMoved(u"BatchMoved"_s, {code, entry.first}, entry.second);
    }
}

// Inserts the totals row or replaces its figures; `moved` holds full totals, not a change to add.
// ON CONFLICT needs a unique key on exactly the columns in `keys`. The placeholders are the key
// plus six totals: 7 for StockMoved, 8 for BatchMoved.
void StockLedger::setMoved(const QString &table, const QVariantList &key, const Moved &moved)
{
    const QString keys = key.size() == 1 ? u"Code"_s : u"Code, Batch"_s;
    QStringList sets;
    // Builds "Bought = excluded.Bought" and so on, where `excluded` is the row the insert tried to
    // add.
    for (const QString &column : kMovedColumns.split(u", "_s))
        sets << column + u" = excluded."_s + column;
    m_db.exec(u"INSERT INTO "_s + table + u" ("_s + keys + u", "_s + kMovedColumns +
            u") VALUES (?, ?, ?, ?, ?, ?"_s + (key.size() == 1 ? u""_s : u", ?"_s) +
            u", ?) ON CONFLICT ("_s + keys + u") DO UPDATE SET "_s + sets.join(u", "_s),
        key + moved.values());
}

// Stores opening plus moved pieces as packs and units. A shortage is only appended to the list and
// the update still runs, so the caller must throw to keep it from being committed. A null
// `shortages` accepts a negative result silently.
StockLedger::Recount StockLedger::store(
    const StockKey &key, const Count &count, qint64 movedPieces, QList<StockShortage> *shortages)
{
    const qint64 pieces = count.openingPieces + movedPieces;
    const QuantityPair after = pairOf(pieces, count.pack);
    // Reports only a save that makes things worse: from 4 pieces to -2 is a shortage, but from -5
    // to -3 is not, so a return or purchase can still be entered for an item already below zero.
    if (shortages && pieces < 0 && pieces < piecesOf(count.stored, count.pack))
        shortages->append(StockShortage(key, count.name, after, count.stored));
    // An unchanged count writes nothing.
    if (after != count.stored) {
        if (key.batch.isEmpty())
            m_db.exec(u"UPDATE Stock SET Qty = ?, Units = ? WHERE Code = ?"_s,
                {after.qty, after.units, key.code});
        else
            m_db.exec(u"UPDATE BatchExpiry SET Qty = ?, Units = ? WHERE Code = ? AND Batch = ?"_s,
                {after.qty, after.units, key.code, key.batch});
    }
    return Recount {count.stored, after};
}

// Locks and reads the row before the moved totals, so the totals are not older than the lock.
// Returns nullopt, with nothing written, when the item has no row.
std::optional<StockLedger::Recount> StockLedger::recountItem(
    const QString &code, QList<StockShortage> *shortages)
{
    const auto count = readItem(code, true);
    if (!count)
        return std::nullopt;
    return store({code, {}}, *count, movedPieces(code, nullptr, count->pack), shortages);
}

std::optional<StockLedger::Recount> StockLedger::recountBatch(
    const QString &code, const QString &batch, QList<StockShortage> *shortages)
{
    const auto count = readBatch(code, batch, true);
    if (!count)
        return std::nullopt;
    return store({code, batch}, *count, movedPieces(code, &batch, count->pack), shortages);
}

namespace {

// Codes and batches compare without regard to case, as their columns do.
QString keyText(const QString &code, const QString &batch)
{
    // The separator keeps code "A" with batch "B1" apart from code "AB" with batch "1". An empty
    // batch gives the key of the item itself.
    return code.toLower() + u'\x1f' + batch.toLower();
}

} // namespace

// Fetches the totals of many keys with at most two queries. Keys without a totals row are absent
// from the result, which recountForSave takes as nothing moved.
QHash<QString, StockLedger::Moved> StockLedger::movedOfKeys(const QList<StockKey> &keys)
{
    QHash<QString, Moved> moved;
    QStringList items;
    QStringList batches;
    QVariantList itemValues;
    QVariantList batchValues;
    for (const StockKey &key : keys) {
        if (key.batch.isEmpty()) {
            items << u"?"_s;
            itemValues << key.code;
        } else {
            batches << u"(Code = ? AND Batch = ?)"_s;
            batchValues << key.code << key.batch;
        }
    }
    // Skipped when empty, as the list inside IN would have no placeholder. The constant '' in the
    // query keeps the totals at column 2, as in the batch query.
    if (!items.isEmpty()) {
        QSqlQuery rows = m_db.exec(u"SELECT Code, '', "_s + kMovedColumns +
                u" FROM StockMoved WHERE Code IN ("_s + items.join(u", "_s) + u')',
            itemValues);
        while (rows.next())
            moved.insert(keyText(rows.value(0).toString(), QString()), movedOf(rows, 2));
    }
    if (!batches.isEmpty()) {
        QSqlQuery rows = m_db.exec(u"SELECT Code, Batch, "_s + kMovedColumns +
                u" FROM BatchMoved WHERE "_s + batches.join(u" OR "_s),
            batchValues);
        while (rows.next())
            moved.insert(
                keyText(rows.value(0).toString(), rows.value(1).toString()), movedOf(rows, 2));
    }
    return moved;
}

// Recounts one item without a shortage check and returns the new quantity, or nullopt when there
// is no such item.
std::optional<QuantityPair> StockLedger::updateQty(const QString &code)
{
    std::optional<Recount> result;
    inTransaction([&] { result = recountItem(code, nullptr); });
    return result ? std::optional(result->after) : std::nullopt;
}

std::optional<QuantityPair> StockLedger::updateBatchQty(const QString &code, const QString &batch)
{
    std::optional<Recount> result;
    inTransaction([&] { result = recountBatch(code, batch, nullptr); });
    return result ? std::optional(result->after) : std::nullopt;
}

namespace {

// Items first, each followed by its batches, all in code order: every workstation takes the
// locks in the same order, so two saves never wait for each other in a circle.
QList<StockKey> inLockOrder(QList<StockKey> keys)
{
    QList<StockKey> items;
    for (const StockKey &key : std::as_const(keys))
        items << StockKey {key.code, {}};
    // Adds the item of each batch key. Its empty batch sorts before the others, which puts the
    // item ahead of its batches: (B, 2), (A, 1) becomes A, (A, 1), B, (B, 2).
    keys << items;
    std::sort(keys.begin(), keys.end(), [](const StockKey &a, const StockKey &b) {
        const int byCode = QString::compare(a.code, b.code, Qt::CaseInsensitive);
        if (byCode != 0)
            return byCode < 0;
        return QString::compare(a.batch, b.batch, Qt::CaseInsensitive) < 0;
    });
    // std::unique drops only neighbours, so this relies on the sort above using the same
    // case-insensitive comparison.
    keys.erase(std::unique(keys.begin(), keys.end(),
                   [](const StockKey &a, const StockKey &b) {
                       return QString::compare(a.code, b.code, Qt::CaseInsensitive) == 0 &&
                           QString::compare(a.batch, b.batch, Qt::CaseInsensitive) == 0;
                   }),
        keys.end());
    return keys;
}

} // namespace

// Locks the row and remembers its count for recountForSave. A row that does not exist is not
// remembered.
std::optional<StockLedger::Count> StockLedger::lockRow(const StockKey &key)
{
    auto count =
        key.batch.isEmpty() ? readItem(key.code, true) : readBatch(key.code, key.batch, true);
    if (count)
        m_held.insert(keyText(key.code, key.batch), *count);
    return count;
}

// Takes the locks only: the counts are dropped, m_held stays as it was, and a missing row is
// passed over.
void StockLedger::lock(const QList<StockKey> &keys)
{
    for (const StockKey &key : inLockOrder(keys)) {
        if (key.batch.isEmpty())
            readItem(key.code, true);
        else
            readBatch(key.code, key.batch, true);
    }
}

// Rows for `keys` must exist, while those for `alsoLocked` may be gone. Both go through one
// ordered pass, since two passes would break the common lock order. Call it inside the save's
// transaction, or the locks end before the recount.
void StockLedger::lockForSave(const QList<StockKey> &keys, const QList<StockKey> &alsoLocked)
{
    QSet<QString> needed;
    // inLockOrder also adds the items, so a batch key demands its item's row as well.
    for (const StockKey &key : inLockOrder(keys))
        needed.insert(keyText(key.code, key.batch));
    for (const StockKey &key : inLockOrder(keys + alsoLocked)) {
        if (!lockRow(key) && needed.contains(keyText(key.code, key.batch)))
            throw StockMissing(key);
    }
}

// Call it after the save has written its lines, in the same transaction as lockForSave. The
// remembered counts are taken out of m_held at the start, so they are not used a second time even
// if this recount throws.
void StockLedger::recountForSave(const QList<StockKey> &touched)
{
    // What was read under the locks of this save is read once; they are released only with
    // the transaction, and a save changes no count but here.
    const QHash<QString, Count> held = std::exchange(m_held, {});
    inTransaction([&] {
        // Every row locked first, in code order; then what their lines moved, read at once.
        const QList<StockKey> keys = inLockOrder(touched);
        // Missing rows keep their place as nullopt, so that counts and keys share an index.
        QList<std::optional<Count>> counts;
        for (const StockKey &key : keys) {
            const auto found = held.constFind(keyText(key.code, key.batch));
            if (found != held.cend())
                counts << *found;
            else
                counts << (key.batch.isEmpty() ? readItem(key.code, true)
                                               : readBatch(key.code, key.batch, true));
        }
        const QHash<QString, Moved> moved = movedOfKeys(keys);
        QList<StockShortage> shortages;
        for (qsizetype i = 0; i < keys.size(); ++i) {
            // A touched row that no longer exists is passed over here; lockForSave is where a
            // required one is refused.
            if (!counts.at(i))
                continue;
            const StockKey &key = keys.at(i);
            const qint64 pieces =
                moved.value(keyText(key.code, key.batch)).pieces(counts.at(i)->pack);
            // Shortages are gathered instead of thrown at once: items come before their batches in
            // `keys`, so the first one found would often be the item.
            store(key, *counts.at(i), pieces, &shortages);
        }
        // The batch is what the clerk picked: name it rather than the item when both run short.
        for (const StockShortage &shortage : std::as_const(shortages))
            if (!shortage.key.batch.isEmpty())
                throw shortage;
        if (!shortages.isEmpty())
            throw shortages.first();
    });
}

// Returns how many item and batch rows changed, each counted once. Items are handled in separate
// transactions unless the caller has one open, so locks are held for one item at a time and a
// failure leaves the earlier items done.
int StockLedger::refreshAll(const std::function<void(int, int)> &progress)
{
    QStringList codes;
    // The second SELECT brings in codes that have batches but no item row; UNION drops the
    // duplicates.
    QSqlQuery rows = m_db.exec(u"SELECT Code FROM Stock UNION SELECT Code FROM BatchExpiry "
                               "ORDER BY 1"_s);
    while (rows.next())
        codes << rows.value(0).toString();
    int changed = 0;
    for (qsizetype i = 0; i < codes.size(); ++i) {
        const QString &code = codes.at(i);
        inTransaction([&] {
            // The kept totals are checked against every line first, under the item's lock.
            readItem(code, true);
            // Must come before the recounts, which read the totals corrected here.
            checkMoves(code);
            const auto item = recountItem(code, nullptr);
            changed += item && item->before != item->after ? 1 : 0;
            QStringList batches;
            QSqlQuery batchRows =
                m_db.exec(u"SELECT Batch FROM BatchExpiry WHERE Code = ? ORDER BY Batch"_s, {code});
            // The names are collected first, so the query is read to its end before the recounts
            // update the same table.
            while (batchRows.next())
                batches << batchRows.value(0).toString();
            for (const QString &batch : std::as_const(batches)) {
                const auto recount = recountBatch(code, batch, nullptr);
                changed += recount && recount->before != recount->after ? 1 : 0;
            }
        });
        if (progress)
            progress(int(i + 1), int(codes.size()));
    }
    return changed;
}

// Puts the difference between counted and computed stock into the opening quantity, as the moves
// themselves stay untouched. Opening 20 and moved 27 give 47 pieces; counted 50 makes the opening
// 23, and the recount yields 23 + 27 = 50. The item's batches are not adjusted.
void StockLedger::setCountedQuantity(const QString &code, const QuantityPair &counted)
{
    inTransaction([&] {
        // Brings the stored quantity up to date first; a difference taken from an outdated one
        // would leave the final count off. An unknown code ends here with nothing changed.
        if (!recountItem(code, nullptr))
            return;
        // Read again because the recount may just have changed the stored quantity.
        const auto count = readItem(code, true);
        const qint64 difference =
            piecesOf(counted, count->pack) - piecesOf(count->stored, count->pack);
        if (difference == 0)
            return;
        const QuantityPair opening = pairOf(count->openingPieces + difference, count->pack);
        m_db.exec(u"UPDATE Stock SET OpQty = ?, OpUnits = ? WHERE Code = ?"_s,
            {opening.qty, opening.units, code});
        // Only the opening was written above; this carries it into Qty and Units.
        recountItem(code, nullptr);
    });
}

} // namespace vireo::pharmacy
