/*
 * Works out how many packs and loose pieces of an item or batch are in stock and writes the result
 * to the stored counts. readItem or readBatch fetches the row, movedPieces sums the purchases,
 * sales and returns, and recountItem or recountBatch adds that to the opening quantity. The sums
 * are done in single pieces and split into packs and pieces at the end. A document save takes its
 * locks first, writes its lines and then calls recountForSave, which throws StockShortage if a
 * count was lowered below zero.
 */
#include "StockLedger.h"

#include "db/Transaction.h"

#include <algorithm>

namespace vireo::pharmacy {

using namespace Qt::StringLiterals;

StockShortage::StockShortage(const StockKey &shortOf, const QString &itemName,
    const QuantityPair &wouldLeave, const QuantityPair &onHandBefore)
    : std::runtime_error("stock shortage")
    , key(shortOf)
    , name(itemName)
    , left(wouldLeave)
    , onHand(onHandBefore)
{ }

// Quotes onHand, the count before the sale, where text() quotes left, the count the save would
// have ended at.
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
    // A batch whose item has no row has no name either, so the code stands in.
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

// If work throws, commit is not reached and the exception goes on to the caller.
void StockLedger::inTransaction(const std::function<void()> &work)
{
    // Inside the caller's transaction this is a savepoint; alone it is a short transaction.
    Transaction transaction(m_db);
    work();
    transaction.commit();
}

std::optional<StockLedger::Count> StockLedger::readItem(const QString &code, bool forUpdate)
{
    // readCount reads by position, so the columns here and in readBatch must keep the same order.
    return readCount(u"SELECT Qty, Units, Pack, OpQty, OpUnits, Name FROM Stock WHERE Code = ?"_s +
            (forUpdate ? m_db.dialect().forUpdateClause() : QString()),
        {code});
}

// The lock names BatchExpiry because PostgreSQL refuses FOR UPDATE on the nullable side of an
// outer join, which Stock is here. This read therefore does not lock the item's row.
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
    if (!row.next())
        return std::nullopt;
    Count count;
    // The pack comes first because the opening quantity is turned into pieces with it.
    count.pack = packOrOne(row.value(2));
    count.stored = {row.value(0).toLongLong(), row.value(1).toLongLong()};
    count.openingPieces =
        piecesOf({row.value(3).toLongLong(), row.value(4).toLongLong()}, count.pack);
    count.name = row.value(5).toString();
    return count;
}

// Net pieces moved, negative if more went out than came in. With a pack of 10, 12 packs bought, 2
// sent back, 3 packs and 4 pieces sold and 5 pieces returned by patients give (12 - 2) * 10 - 34 +
// 5 = 71.
qint64 StockLedger::movedPieces(const QString &code, const QString *batch, qint64 pack)
{
    const QString filter = batch ? u" WHERE Code = ? AND Batch = ?"_s : u" WHERE Code = ?"_s;
    QVariantList values;
    // The filter stands four times in the statement, so its values are bound four times: four
    // values for an item, eight for a batch.
    for (int i = 0; i < 4; ++i) {
        values << code;
        if (batch)
            values << *batch;
    }
    // Each table's lines of the item are read once: packs and pieces sold are added up in the
    // same pass, which halves the work for the busiest items.
    QSqlQuery sums = m_db.exec(u"SELECT (SELECT COALESCE(SUM(Qty + Bon), 0) FROM Purchase"_s +
            filter + u"), (SELECT COALESCE(SUM(Qty + Bon), 0) FROM PReturn"_s + filter +
            u"), sold.Packs, sold.Pieces, returned.Packs, returned.Pieces FROM "
            "(SELECT COALESCE(SUM(Qty), 0) AS Packs, COALESCE(SUM(Units), 0) AS Pieces "
            "FROM Invoice"_s +
            filter +
            u") sold, (SELECT COALESCE(SUM(Qty), 0) AS Packs, COALESCE(SUM(Units), 0) AS Pieces "
            "FROM InvoiceR"_s +
            filter + u") returned"_s,
        values);
    // Sums without GROUP BY give a row even when no line matches, and COALESCE makes them 0 then.
    sums.next();
    const qint64 bought = sums.value(0).toLongLong();
    const qint64 returnedToSupplier = sums.value(1).toLongLong();
    const qint64 soldPieces = sums.value(2).toLongLong() * pack + sums.value(3).toLongLong();
    const qint64 returnedPieces = sums.value(4).toLongLong() * pack + sums.value(5).toLongLong();
    return (bought - returnedToSupplier) * pack - soldPieces + returnedPieces;
}

std::optional<StockLedger::Recount> StockLedger::recountItem(
    const QString &code, QList<StockShortage> *shortages)
{
    // The row is read for update before the movements are summed, so that where rows are locked a
    // second recount of the item waits for the first.
    const auto count = readItem(code, true);
    if (!count)
        return std::nullopt;
    const qint64 pieces = count->openingPieces + movedPieces(code, nullptr, count->pack);
    const QuantityPair after = pairOf(pieces, count->pack);
    // Both tests are needed. Stored 2 pieces and now -1 is a shortage; stored -5 and now -3 is
    // not, so a save that improves an old negative count passes.
    if (shortages && pieces < 0 && pieces < piecesOf(count->stored, count->pack))
        shortages->append(StockShortage({code, {}}, count->name, after, count->stored));
    if (after != count->stored)
        m_db.exec(u"UPDATE Stock SET Qty = ?, Units = ? WHERE Code = ?"_s,
            {after.qty, after.units, code});
    return Recount {count->stored, after};
}

std::optional<StockLedger::Recount> StockLedger::recountBatch(
    const QString &code, const QString &batch, QList<StockShortage> *shortages)
{
    const auto count = readBatch(code, batch, true);
    if (!count)
        return std::nullopt;
    // Only lines that carry this batch count, on top of the batch's own opening quantity.
    const qint64 pieces = count->openingPieces + movedPieces(code, &batch, count->pack);
    const QuantityPair after = pairOf(pieces, count->pack);
    if (shortages && pieces < 0 && pieces < piecesOf(count->stored, count->pack))
        shortages->append(StockShortage({code, batch}, count->name, after, count->stored));
    if (after != count->stored)
        m_db.exec(u"UPDATE BatchExpiry SET Qty = ?, Units = ? WHERE Code = ? AND Batch = ?"_s,
            {after.qty, after.units, code, batch});
    return Recount {count->stored, after};
}

std::optional<QuantityPair> StockLedger::updateQty(const QString &code)
{
    // Without a shortage list a negative count is stored and returned, not refused.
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
    // A batch brings its item along, so a caller that names only batch B7 of A1 also gets A1
    // itself locked or recounted.
    for (const StockKey &key : std::as_const(keys))
        items << StockKey {key.code, {}};
    keys << items;
    std::sort(keys.begin(), keys.end(), [](const StockKey &a, const StockKey &b) {
        const int byCode = QString::compare(a.code, b.code, Qt::CaseInsensitive);
        if (byCode != 0)
            return byCode < 0;
        return QString::compare(a.batch, b.batch, Qt::CaseInsensitive) < 0;
    });
    // unique drops only neighbours, so it needs the sort above and the same case-insensitive
    // comparison; "a1" and "A1" become one key.
    keys.erase(std::unique(keys.begin(), keys.end(),
                   [](const StockKey &a, const StockKey &b) {
                       return QString::compare(a.code, b.code, Qt::CaseInsensitive) == 0 &&
                           QString::compare(a.batch, b.batch, Qt::CaseInsensitive) == 0;
                   }),
        keys.end());
    return keys;
}

} // namespace

void StockLedger::lock(const QList<StockKey> &keys)
{
    // The reads are made for their locks alone, and a key without a row is passed over.
    for (const StockKey &key : inLockOrder(keys)) {
        if (key.batch.isEmpty())
            readItem(key.code, true);
        else
            readBatch(key.code, key.batch, true);
    }
}

void StockLedger::lockForSave(const QList<StockKey> &keys)
{
    for (const StockKey &key : inLockOrder(keys)) {
        const bool there = key.batch.isEmpty() ? readItem(key.code, true).has_value()
                                               : readBatch(key.code, key.batch, true).has_value();
        if (!there)
            throw StockMissing(key);
    }
}

void StockLedger::recountForSave(const QList<StockKey> &touched)
{
    inTransaction([&] {
        // The shortages are collected first because the item precedes its batches in lock order;
        // throwing at once would name the item.
        QList<StockShortage> shortages;
        for (const StockKey &key : inLockOrder(touched)) {
            if (key.batch.isEmpty())
                recountItem(key.code, &shortages);
            else
                recountBatch(key.code, key.batch, &shortages);
        }
        // The batch is what the clerk picked: name it rather than the item when both run short.
        for (const StockShortage &shortage : std::as_const(shortages))
            if (!shortage.key.batch.isEmpty())
                throw shortage;
        if (!shortages.isEmpty())
            throw shortages.first();
    });
}

int StockLedger::refreshAll(const std::function<void(int, int)> &progress)
{
    QStringList codes;
    // The UNION also brings in codes that have batches but no Stock row, and lists each code once.
    QSqlQuery rows = m_db.exec(u"SELECT Code FROM Stock UNION SELECT Code FROM BatchExpiry "
                               "ORDER BY 1"_s);
    while (rows.next())
        codes << rows.value(0).toString();
    int changed = 0;
    for (qsizetype i = 0; i < codes.size(); ++i) {
        const QString &code = codes.at(i);
        // If one code fails, the exception ends the run but the codes committed before it stay
        // recounted.
        inTransaction([&] {
            const auto item = recountItem(code, nullptr);
            changed += item && item->before != item->after ? 1 : 0;
            QStringList batches;
            QSqlQuery batchRows =
                m_db.exec(u"SELECT Batch FROM BatchExpiry WHERE Code = ? ORDER BY Batch"_s, {code});
            while (batchRows.next())
                batches << batchRows.value(0).toString();
            for (const QString &batch : std::as_const(batches)) {
                const auto recount = recountBatch(code, batch, nullptr);
                changed += recount && recount->before != recount->after ? 1 : 0;
            }
        });
        // Called after the commit, so a slow handler does not hold up the item's rows.
        if (progress)
            progress(int(i + 1), int(codes.size()));
    }
    return changed;
}

void StockLedger::setCountedQuantity(const QString &code, const QuantityPair &counted)
{
    inTransaction([&] {
        // Brings the stored count up to date with the movements, so the difference below starts
        // from a current figure. It also ends the call when the item has no row.
        if (!recountItem(code, nullptr))
            return;
        const auto count = readItem(code, true);
        const qint64 difference =
            piecesOf(counted, count->pack) - piecesOf(count->stored, count->pack);
        if (difference == 0)
            return;
        // With an opening of 20 pieces and movements of +15 the count is 35. If 32 were counted,
        // the difference is -3 and the opening becomes 17, so the last recount stores 32.
        const QuantityPair opening = pairOf(count->openingPieces + difference, count->pack);
        m_db.exec(u"UPDATE Stock SET OpQty = ?, OpUnits = ? WHERE Code = ?"_s,
            {opening.qty, opening.units, code});
        recountItem(code, nullptr);
    });
}

} // namespace vireo::pharmacy
