#pragma once

#include "CommandRunner.h"
#include "Decimal.h"
#include "PriceModel.h"
#include "PurchaseCard.h"
#include "Rights.h"
#include "ScratchLines.h"
#include "StockCard.h"
#include "StockLedger.h"
#include "db/Database.h"
#include "report/ReportData.h"
#include "report/ReportLayout.h"

#include <QCoreApplication>
#include <QDate>

#include <functional>
#include <optional>

// A sale invoice or a sale return at the pharmacy counter: its patient, its lines while they
// are typed (a fresh document's mirrored into the workstation's scratch rows so that it can be
// restored when interrupted), its checks, totals and its save in one transaction with the stock
// recount and the patient ledger posting. Rights of the Medicine section are checked here.
namespace vireo::pharmacy {

enum class SaleKind { Sale, Return };
enum class DiscountKind { Amount = 1, Percent = 2 };

// A committed line. Its serial on the document is its place in the list (1 for the first).
struct SaleLine
{
    qint64 key = 0; // the line's scratch row; 0 for a stored line of a loaded invoice
    QString code;
    QString name;
    QString batch;
    Decimal retail; // the sale price of one pack
    QuantityPair quantity;
    qint64 pack = 1;
    Decimal salesTax; // per pack
    Decimal discount; // percent
    Decimal cost; // per pack
    Decimal tradePrice;
    Decimal net;
    Decimal profit;
    qint64 pieces() const { return piecesOf(quantity, pack); }
};

// The entry row as typed.
struct TypedSaleLine
{
    QString code;
    QString batch;
    QString retail;
    QString qty;
    QString units;
    QString discount;
};

struct SalePatient
{
    qint64 pid = 0;
    QString name;
    QString gender;
    QString age;
    QString department;
    QString doctor;
    QString mrNumber; // of the patient's latest visit
    QString address;
};

struct SaleItem
{
    QString code;
    QString name;
    Decimal retail;
    Decimal cost;
    Decimal tradePrice;
    Decimal salesTax;
    Decimal discount; // the item's own discount, shown in the status bar
    qint64 pack = 1;
    QuantityPair onHand;
    qint64 group = 0;
    // Read by the list of the item's group only.
    Decimal shelfPrice;
    QString batch;
    QString location;
    qint64 pieces() const { return piecesOf(onHand, pack); }
};

struct SaleBatch
{
    QString batch;
    QDate expiry;
    Decimal retail;
    QuantityPair onHand;
    qint64 pack = 1;
    qint64 pieces() const { return piecesOf(onHand, pack); }
};

struct SavedSale
{
    qint64 number = 0;
    Decimal total;
    Decimal netAmount;
};

// What a receipt prints: its report, header labels, lines and where it goes.
struct SalePrintout
{
    QString report;
    QHash<QString, QString> labels;
    report::ReportData data;
    bool direct = false; // printed without the preview
    int copies = 1;
};

// Lays a receipt out, with the clinic heading when `withHeader`.
report::ReportLayout receiptLayout(const SalePrintout &printout, bool withHeader);

// The whole pieces of a typed quantity field; no value for anything but a whole number >= 0.
std::optional<qint64> typedPieces(const QString &text);

class SaleDocument
{
    Q_DECLARE_TR_FUNCTIONS(SaleDocument)

public:
    SaleDocument(Database &db, SaleKind kind, const QString &computer, int user);
    virtual ~SaleDocument() = default;

    SaleKind kind() const { return m_kind; }
    QString headerTable() const;
    QString lineTable() const;
    int ledgerLocation() const { return m_kind == SaleKind::Sale ? 11 : 12; }

    // A fresh document: no lines, no patient, not loaded. Scratch rows are left for restore.
    void clear();
    qint64 predictedNumber();
    // Empties this workstation's scratch rows ("Clear").
    void dropUnsaved();

    // Patient. One row per patient, with the latest visit's MR number.
    QList<SalePatient> searchPatients(const QString &text);
    std::optional<SalePatient> patient(qint64 pid);
    std::optional<SalePatient> patientOfMrNumber(const QString &mrNumber);
    void setPatient(qint64 pid, const QString &mrNumber);
    qint64 patientId() const { return m_pid; }
    QString mrNumber() const { return m_mrNumber; }
    void setRemarks(const QString &remarks) { m_remarks = remarks; }
    QString remarks() const { return m_remarks; }

    // Items whose code is the text or whose name starts with it: stored quantities, read only.
    QList<SaleItem> searchItems(const QString &text);
    std::optional<SaleItem> item(const QString &code);
    // Items of the same group as the code, that are not marked unavailable.
    QList<SaleItem> sameGroup(const QString &code);
    // The batch a line proposes: a sale takes the one with the most pieces (ties: earliest
    // expiry, then the oldest); a return the oldest that still has stock.
    std::optional<SaleBatch> proposedBatch(const QString &code);
    std::optional<SaleBatch> batch(const QString &code, const QString &batch);
    // The first `limit` batches with stock, oldest first (the lower status bar).
    QList<SaleBatch> batchesWithStock(const QString &code, int limit = 7);
    // Every batch of the item, newest first (the return's batch list).
    QList<SaleBatch> allBatches(const QString &code);

    // Pieces of the batch a sale line may take: what is in stock plus what a loaded invoice
    // holds of it.
    qint64 availablePieces(const QString &code, const QString &batch);
    // Pieces of the item a sale line may take: in stock plus what a loaded invoice holds of it.
    qint64 availableItemPieces(const SaleItem &stocked) const;
    // Pieces of the batch a return line may take back from the patient: sold to the patient
    // less returned by the patient, the loaded return's own lines aside.
    qint64 returnablePieces(const QString &code, const QString &batch);

    // Lines.
    const QList<SaleLine> &lines() const { return m_lines; }
    // Checks the typed line, asks `acceptLoss` when it sells at a loss, and commits it: a new
    // line goes last, a changed one (`changing`, its index) stays in its place. Mirrored into
    // the scratch rows. Returns its index, or no value when the loss was not accepted.
    std::optional<int> commitLine(const TypedSaleLine &typed, std::optional<int> changing = {},
        const std::function<bool(const Decimal &profit)> &acceptLoss = {});
    // The line as it would be committed (the checks, no change).
    SaleLine checkedLine(const TypedSaleLine &typed, std::optional<int> changing = {});
    void removeLine(int index);
    std::optional<int> lineOf(const QString &code, const QString &batch = {}) const;

    // Totals.
    void setDiscount(DiscountKind kind, const Decimal &value);
    DiscountKind discountKind() const { return m_discountKind; }
    Decimal discount() const { return m_discount; }
    void setReceived(const Decimal &received) { m_received = received; }
    Decimal received() const { return m_received; }
    Decimal lineSum() const;
    // Sum of the lines' Net, whole (halves away from zero).
    Decimal total() const;
    // Total less the discount, whole.
    Decimal netAmount() const;
    // The discount given in money: Total less Net Amount.
    Decimal discountAmount() const { return total() - netAmount(); }
    Decimal profitSum() const;
    // The profit shown in the status bar: a sale's less the discount, a return's as summed.
    Decimal shownProfit() const;
    // The change to give back: Received less Net Amount when both are above 0, whole.
    Decimal changeDue() const;
    // Refuses a negative discount, a percentage above 100 and an amount above the Total.
    void checkDiscount() const;

    // Restores this workstation's unsaved lines as a new document.
    bool restoreUnsaved();
    bool isLoaded() const { return m_loaded != 0; }
    qint64 loadedNumber() const { return m_loaded; }
    QDate loadedDate() const { return m_loadedDate; }
    // Loads a saved document for change; false when there is none. This workstation's scratch
    // rows are emptied, and the changes are not mirrored there.
    bool load(qint64 number);

    // Saves the document in one transaction (number taken here for a fresh one).
    SavedSale save();

    // The receipt of a saved document; "Report Invoices" is needed. Writes nothing.
    SalePrintout printout(qint64 number);
    // Profit of the day's sales and returns.
    Decimal dayProfit();

    void requireSave();
    void requirePrint();
    void requireEdit();
    bool mayDiscount() const;

protected:
    void require(Flag flag) const;
    QVariantMap scratchValues(const SaleLine &line) const;
    void copyHeaderToScratch();
    Database &m_db;

private:
    QList<StockKey> touchedKeys() const;
    qint64 ownLoadedPieces(const QString &code, const QString &batch) const;
    qint64 returnablePiecesOf(qint64 pid, const QString &code, const QString &batch);
    // Pieces of the batch sold to the patient less those returned (may be below 0), at today's
    // pack; the return `exceptReturn` is left out.
    qint64 soldLessReturned(
        qint64 pid, const QString &code, const QString &batch, qint64 exceptReturn);
    void checkEditKeepsReturns();
    void refuseReturnBeyondLimit(const SaleLine &line);
    void checkReturnLimits();
    void refuseShortage(const StockShortage &shortage);
    void refuseChangedElsewhere();
    QString storedHeader(qint64 number);
    qint64 insertHeader();
    void updateHeader();
    void writeLines(qint64 number);
    void postToPatientLedger(qint64 number);
    QVariantList headerValues() const;
    QString stockSignature(const QList<SaleLine> &lines) const;

protected:
    SaleKind m_kind;
    QString m_computer;
    int m_user;
    ScratchLines m_scratch;
    QList<SaleLine> m_lines;
    qint64 m_pid = -1;
    QString m_mrNumber;
    QString m_remarks;
    DiscountKind m_discountKind = DiscountKind::Amount;
    Decimal m_discount;
    Decimal m_received;
    qint64 m_loaded = 0;
    QString m_tag;
    QDate m_loadedDate;
    qint64 m_loadedPid = -1;
    Decimal m_loadedDiscount;
    // Lines of a loaded document as stored: their batches are recounted on save, and an
    // edited invoice may take its own pieces again.
    QList<SaleLine> m_loadedLines;
    // The stored header of a loaded document, as loaded (or as this workstation saved it).
    QString m_loadedHeader;
};

class SaleInvoice : public SaleDocument
{
public:
    SaleInvoice(Database &db, const QString &computer, int user)
        : SaleDocument(db, SaleKind::Sale, computer, user)
    { }
};

class SaleReturn : public SaleDocument
{
public:
    SaleReturn(Database &db, const QString &computer, int user)
        : SaleDocument(db, SaleKind::Return, computer, user)
    { }
    // A fresh return of a saved invoice's lines at today's pack sizes, in this workstation's
    // scratch rows; the invoice is only read. False when there is no such invoice.
    bool loadInvForRet(qint64 invoice);
};

inline const QString ReturnQtyTitle = QStringLiteral("Return Qty");

} // namespace vireo::pharmacy
