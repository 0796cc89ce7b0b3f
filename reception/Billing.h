#pragma once

#include "Decimal.h"
#include "db/Database.h"

#include <QDate>
#include <optional>

// The consultation bill of the visit on the registration screen: its lines live in this
// workstation's scratch table until the visit is saved, then they are posted to the patient
// ledger in the same transaction.
namespace vireo {

constexpr int DoctorFeeAccount = 113;
constexpr int DefaultChargeAccount = 3;

struct BillLine
{
    int account = 0; // 113 for the doctor's fee, 3 for a default charge
    qint64 head = 0; // the charge head (SubAccounts.SNO) of a default charge; 0 for the fee
    QString title;
    QString details;
    Decimal price;
    Decimal discount;
    Decimal net;
    qint64 session = 0;
};

struct LedgerRow
{
    qint64 serial;
    QDate date;
    QString details;
    Decimal amount;
    Decimal discount;
    Decimal net;
    Decimal received;
};

enum class DiscountResult { Changed, OtherSession, TooLarge };

// A discount typed on one scratch line of a bill (found by `lineCriteria` and `key`): refused
// for a line of another session or above the line's price; otherwise its net follows.
DiscountResult setLineDiscount(Database &db, const QString &scratchTable,
    const QString &lineCriteria, const QVariantList &key, const Decimal &discount,
    qint64 currentSession);

class Billing
{
public:
    Billing(Database &db, const QString &computerName);

    // Three 20-character tags, each different from the one before.
    static QStringList drawTags(Database &db);
    // A saved visit's tags (consultation, lab, special diagnostics) from its postings; a new
    // one is drawn for each the visit has none of.
    static QStringList visitTags(Database &db, const QString &mrNumber);

    // A new bill: this workstation's scratch lines emptied, the default charges put on it.
    void openNewBill(const QString &mrNumber, qint64 session);
    // The bill of a saved visit, from its consultation postings.
    void reloadBill(const QString &mrNumber);
    // The doctor's fee line follows the chosen consultant; a fee of 0 adds no line, and a
    // line of an earlier session is never repriced.
    void setConsultantFee(const QString &mrNumber, const Decimal &fee, qint64 session);
    // Puts the bill under the MR number the visit was saved with.
    void renumber(const QString &previewMr, const QString &savedMr);

    QList<BillLine> lines(const QString &mrNumber);
    Decimal total(const QString &mrNumber);
    DiscountResult setDiscount(const QString &mrNumber, int account, qint64 head,
        const Decimal &discount, qint64 currentSession);

    // Posts the bill to the ledger (inside the caller's transaction): one posting per line,
    // found again by its account and head; postings of lines no longer on the bill go.
    void commit(qint64 visitSerial, const QDate &visitDate, const QString &mrNumber,
        qint64 consultant, qint64 user, const QString &tag);

    QList<LedgerRow> ledger(const QString &mrNumber);
    Decimal balance(const QString &mrNumber);

private:
    void dropZeroPriceLines();

    Database &m_db;
    QString m_computer;
};

// The ledger posting of a pharmacy document (a sale, a sale return): one row, found again by
// its origin (`LOC`) and the document's number (`RefNo`). Saving the document again updates
// that row, its MR number included, so an edited document never posts twice.
struct DocumentPosting
{
    int location = 0;
    qint64 refNo = 0;
    int account = 0;
    QDate date; // of a new posting; an updated one keeps its own
    QString details;
    QString tag;
    QString mrNumber;
    Decimal amount;
    Decimal discount;
    Decimal amountIn;
    Decimal received;
    QString computer;
    qint64 user = 0;
};
void postDocument(Database &db, const DocumentPosting &posting);

inline const QString ExtraDiscountText = QStringLiteral("Extra Large Discount.");

// An amount of a bill as stored: whole amounts without decimals ("500"), others with the
// decimals they have ("0.5", "499.25"), so a grid never shows a rounded discount or net.
QString shownAmount(const Decimal &amount);
// A discount as typed in a grid cell: digits with an optional decimal part (empty is 0);
// anything else is no discount.
std::optional<Decimal> typedDiscount(const QString &text);

} // namespace vireo
