#pragma once

#include "CommandRunner.h"
#include "Decimal.h"
#include "PriceModel.h"
#include "Rights.h"
#include "ScratchLines.h"
#include "StockLedger.h"
#include "db/Database.h"
#include "report/ReportData.h"

#include <QCoreApplication>
#include <QDate>

#include <optional>

// A purchase card or a purchase return card: its lines while they are typed (mirrored into
// the workstation's scratch rows so that an interrupted card can be restored), its checks,
// and its save in one transaction. Rights of the Medicine section are checked here.
namespace vireo::pharmacy {

enum class CardKind { Purchase, Return };

// A committed line. Its serial on the card is its place in the list (1 for the first).
struct CardLine
{
    qint64 key = 0; // the line's scratch row; 0 for a stored line of a loaded purchase
    QString code;
    QString name;
    QString batch;
    QDate expiry; // the month, as its first day
    Decimal retail;
    Decimal companyDiscount;
    Decimal tradePrice;
    Decimal extraDiscount;
    Decimal salesTax;
    qint64 qty = 0;
    qint64 bonus = 0;
    Decimal net;
    Decimal costPerPack;
};

// The entry row as typed.
struct TypedLine
{
    QString code;
    QString batch;
    QDate expiry;
    QString retail;
    QString companyDiscount;
    QString tradePrice;
    QString qty;
    QString bonus;
    QString salesTax;
    QString extraDiscount;
};

struct CardItem
{
    QString code;
    QString name;
    Decimal retail;
    Decimal companyDiscount;
    Decimal tradePrice;
    Decimal extraDiscount;
    Decimal cost;
    Decimal salesTax;
    qint64 qty = 0; // packs in stock
};

struct BatchProposal
{
    QString batch;
    QDate expiry;
    Decimal retail;
};

struct CardSupplier
{
    qint64 sid = 0;
    QString name;
    QString address;
    Decimal balance;
};

struct SavedCard
{
    qint64 card = 0;
    Decimal total;
    Decimal balance; // the supplier's balance after the posting
};

// What "&Pint   " prints: the report's header labels and its lines.
struct CardPrintout
{
    QHash<QString, QString> labels;
    report::ReportData data;
};

// Cost of one pack of a purchase line: the bonus packs lower the cost of every pack.
Decimal cardLineCost(const CardLine &line, int decimals = 4);
// The "MMM-yyyy" text of an expiry month.
QString expiryText(const QDate &month);
QDate expiryFromText(const QString &text);

class PurchaseCard
{
    Q_DECLARE_TR_FUNCTIONS(PurchaseCard)

public:
    PurchaseCard(Database &db, CardKind kind, const QString &computer, int user);

    CardKind kind() const { return m_kind; }
    QString headerTable() const;
    QString lineTable() const;
    int ledgerOrigin() const { return m_kind == CardKind::Purchase ? 1 : 2; }

    // A fresh card: no lines, no supplier, not loaded. Scratch rows are left for restore.
    void clear();
    qint64 predictedNumber();

    // Header.
    // Suppliers whose name starts with the text, or whose SID is its number.
    QList<CardSupplier> searchSuppliers(const QString &text);
    std::optional<CardSupplier> supplier(qint64 sid);
    void setSupplier(qint64 sid) { m_supplier = sid; }
    qint64 supplierId() const { return m_supplier; }
    // Refuses a card without a supplier, or with a code no supplier has.
    void requireKnownSupplier();
    void setReference(const QString &reference) { m_reference = reference; }
    QString reference() const { return m_reference; }
    void setOnCash(bool onCash) { m_onCash = onCash; }
    bool onCash() const { return m_onCash; }
    // The remembered account choice (option row 3 Valu1: 0 cash, 1 credit or debit).
    bool rememberedOnCash();
    void rememberOnCash(bool onCash);

    // Items whose code is the text or whose name starts with it (a purchase recounts the
    // item of that code first).
    QList<CardItem> findItems(const QString &text);
    // The same items, only read: the search panel runs it on every key.
    QList<CardItem> searchItems(const QString &text);
    // A batch the item already has: its expiry and retail price.
    std::optional<BatchProposal> knownBatch(const QString &code, const QString &batch);
    // A return proposes the oldest batch that still has packs.
    std::optional<BatchProposal> oldestBatchWithPacks(const QString &code);

    // Lines.
    const QList<CardLine> &lines() const { return m_lines; }
    // Checks the typed line and commits it: a new line goes last, a changed one
    // (`changing`, its index) stays in its place. Mirrored into the scratch rows. Returns its
    // index.
    int commitLine(const TypedLine &typed, std::optional<int> changing = std::nullopt);
    void removeLine(int index);
    // The first line of the code, if any.
    std::optional<int> lineOfCode(const QString &code) const;
    Decimal total() const;
    // A return's packs of a batch that the return may still take: the batch's packs plus
    // what this card held of it when loaded.
    qint64 returnablePacks(const QString &code, const QString &batch);

    // Restores this workstation's unsaved lines as a new card.
    bool restoreUnsaved();
    bool isEditedCard() const { return m_loadedCard != 0; }
    qint64 loadedCard() const { return m_loadedCard; }
    // The date a loaded card was first saved on.
    QDate loadedDate() const { return m_loadedDate; }
    // Loads a saved card for change, with the cash or credit choice it was saved with; false
    // when there is none.
    bool load(qint64 card);

    // Saves the card in one transaction (number taken here for a fresh card).
    SavedCard save();

    // The printed card (report rptPurch) of a saved card; "Report Invoices" is needed.
    CardPrintout printout(qint64 card);

    // Rights of the commands the class does not run itself.
    void requirePrint();
    void requireLedger();

private:
    void require(Flag flag);
    CardLine checkedLine(const TypedLine &typed, std::optional<int> changing);
    QVariantMap scratchValues(const CardLine &line) const;
    void copyHeaderToScratch();
    void showStoredAccountChoice(qint64 card);
    QList<StockKey> touchedKeys() const;
    void lockSupplierForSave();
    Decimal postToSupplierLedger(qint64 card, Decimal total);
    qint64 insertHeader();
    void refuseChangedElsewhere();
    void updateHeader();
    void writeLines(qint64 card, const QString &tag);
    void findOrAddBatches();
    void addBatchesOneByOne();
    void setItemPrices();
    void writePurchaseTemp(qint64 card, const QString &tag);
    void refuseShortReturn(const StockShortage &shortage);
    qint64 ownPacksOnLoad(const QString &code, const QString &batch) const;

    Database &m_db;
    CardKind m_kind;
    QString m_computer;
    int m_user;
    ScratchLines m_scratch;
    QList<CardLine> m_lines;
    qint64 m_supplier = -1;
    qint64 m_loadedSupplier = -1; // the supplier of a loaded card as stored
    QString m_reference;
    bool m_onCash = true;
    qint64 m_loadedCard = 0;
    QString m_tag;
    QDate m_loadedDate;
    // Lines of a loaded card as stored (their items and batches are recounted on save, and a
    // return may take back its own packs).
    QList<CardLine> m_loadedLines;
};

inline const QString LessQtyTitle = QStringLiteral("Less Qty");

} // namespace vireo::pharmacy
