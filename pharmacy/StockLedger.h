#pragma once

#include "PriceModel.h"
#include "db/Database.h"

#include <QCoreApplication>
#include <QHash>

#include <functional>
#include <stdexcept>

namespace vireo::pharmacy {

// An item, or one batch of it (batch not empty).
struct StockKey
{
    QString code;
    QString batch;
    auto operator<=>(const StockKey &) const = default;
};

// A save that would take an item or a batch below zero. Nothing of the save is stored: the
// caller's transaction is rolled back as the exception leaves it.
class StockShortage : public std::runtime_error
{
public:
    StockShortage(const StockKey &shortOf, const QString &itemName, const QuantityPair &wouldLeave,
        const QuantityPair &onHandBefore = {});
    StockKey key;
    QString name;
    QuantityPair left; // what the save would have left
    QuantityPair onHand; // what was in stock before this document, as last counted
    // "Not enough stock of <name> (batch <batch>) ..." in words.
    QString text() const;

    struct Message
    {
        QString title;
        QString text;
    };
    // The sale screen's words for it: "The given Batch of item has Qty : ... and Units : ...
    // . Please re-verify and try again." (title "Less Qty"), with the stock on hand.
    Message saleMessage() const;
};

// A save names an item or batch that has no row: deleted after the screen looked it up, or
// never there. Nothing of the save is stored (the caller's transaction is rolled back as the
// exception leaves it).
class StockMissing : public std::runtime_error
{
public:
    explicit StockMissing(const StockKey &missing);
    StockKey key;
    // "There is no item <code> on the stock card any more ..." in words.
    QString text() const;
};

// The quantity in stock of items and batches, counted from their opening quantities and every
// saved movement: purchased packs with their bonus packs, minus packs returned to suppliers
// (bonus packs too), minus packs and pieces sold, plus packs and pieces patients returned.
// Counts are never added to or taken from; they are recounted, inside the caller's
// transaction, with the rows locked in code order, so two workstations saving at once can
// never both take the last pack. A recount reads what the item's or batch's lines add up to
// from StockMoved / BatchMoved, which the line tables' triggers keep in the same transaction as
// the lines; "Refresh Quantity" checks those totals against every line first.
class StockLedger
{
    Q_DECLARE_TR_FUNCTIONS(StockLedger)

public:
    explicit StockLedger(Database &db);

    // Recounts an item (Stock.Qty, Stock.Units). A code without a row is no error. Returns
    // the count stored, or no value when the item has no row.
    std::optional<QuantityPair> updateQty(const QString &code);
    // Recounts one batch of an item (BatchExpiry.Qty, Units); a batch without a row is no
    // error.
    std::optional<QuantityPair> updateBatchQty(const QString &code, const QString &batch);

    // The recount a document save runs after writing its lines: every item of `touched`, and
    // every batch named there, locked and recounted in code order. A count that ends below
    // zero and below what was stored before (the save lowered it) refuses the save with
    // StockShortage; a save that lowers no count is never refused.
    void recountForSave(const QList<StockKey> &touched);

    // Locks the item rows (and batch rows) in code order for the caller's transaction, so
    // that a save can read quantities that no other workstation changes until it ends.
    void lock(const QList<StockKey> &keys);
    // The same locks for a document save, before it writes its lines: an item or batch of
    // `keys` whose row is not there refuses the save with StockMissing. A delete of the item
    // that came first has then taken it; one that comes later waits and finds the lines. The
    // rows of `alsoLocked` are locked in the same pass, in code order, as lock() does.
    // The rows read under these locks are taken by the next recountForSave of this ledger,
    // which must run in the same transaction.
    void lockForSave(const QList<StockKey> &keys, const QList<StockKey> &alsoLocked = {});

    // "Refresh Quantity": every item and every batch, one item per short transaction.
    // Returns the number of items and batches whose stored count changed.
    int refreshAll(const std::function<void(int done, int total)> &progress = {});

    // Sets an item's quantity in stock to what was counted on the shelf, by changing its
    // opening quantity by the difference, in one transaction with the recount (so the next
    // recount keeps it).
    void setCountedQuantity(const QString &code, const QuantityPair &counted);

private:
    struct Count
    {
        QuantityPair stored;
        qint64 pack = 1;
        qint64 openingPieces = 0;
        QString name;
    };
    // Packs and pieces an item or batch has moved, as kept in StockMoved / BatchMoved or as
    // added up from its lines.
    struct Moved
    {
        qint64 bought = 0; // purchased packs with their bonus packs
        qint64 sentBack = 0; // packs returned to suppliers, bonus packs too
        qint64 soldPacks = 0;
        qint64 soldPieces = 0;
        qint64 backPacks = 0; // brought back by patients
        qint64 backPieces = 0;
        bool operator==(const Moved &) const = default;
        qint64 pieces(qint64 pack) const;
        QVariantList values() const;
    };
    static Moved movedOf(const QSqlQuery &row, int first);
    std::optional<Count> readItem(const QString &code, bool forUpdate);
    std::optional<Count> readBatch(const QString &code, const QString &batch, bool forUpdate);
    std::optional<Count> readCount(const QString &sql, const QVariantList &values);
    qint64 movedPieces(const QString &code, const QString *batch, qint64 pack);
    // Sets the item's and its batches' kept totals (StockMoved, BatchMoved) to what their
    // lines add up to, where they differ.
    void checkMoves(const QString &code);
    void setMoved(const QString &table, const QVariantList &key, const Moved &moved);
    struct Recount
    {
        QuantityPair before;
        QuantityPair after;
    };
    // Stores the count of an item or batch whose row `count` was read and locked, given what
    // its lines moved. With `shortages`, a count it lowered below zero is added to it.
    Recount store(const StockKey &key, const Count &count, qint64 movedPieces,
        QList<StockShortage> *shortages);
    // What the lines of each key moved, by its key text; a key without totals has none.
    QHash<QString, Moved> movedOfKeys(const QList<StockKey> &keys);
    // With `shortages`, a count the recount lowered below zero is added to it.
    std::optional<Recount> recountItem(const QString &code, QList<StockShortage> *shortages);
    std::optional<Recount> recountBatch(
        const QString &code, const QString &batch, QList<StockShortage> *shortages);
    void inTransaction(const std::function<void()> &work);

    // Reads and locks a row for lockForSave, which remembers it for the recount.
    std::optional<Count> lockRow(const StockKey &key);

    Database &m_db;
    QHash<QString, Count> m_held; // rows read under this save's locks, by key text
};

} // namespace vireo::pharmacy
