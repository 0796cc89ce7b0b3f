#pragma once

#include "ListEntry.h"
#include "StockCard.h"
#include "db/Database.h"
#include "report/ReportData.h"

#include <QCoreApplication>
#include <QDate>
#include <QHash>

// The stock reports of the main store and its sub-sections: present stock valued at cost,
// the lists of purchases, purchase returns, sales and sale returns over a period, and the
// quantity ledgers of one item. Ledgers are worked out in memory, so workstations never share
// or mix their rows; every value is bound. Rights of the Medicine section are checked here.
namespace vireo::pharmacy {

// The main store's number where sections are listed.
constexpr qint64 MainStoreSection = 0;

enum class Movement { Purchases, PurchaseReturns, Sales, SaleReturns };

struct MovementChoice
{
    Movement kind = Movement::Purchases;
    qint64 company = AllCompanies;
    QString companyName; // "All Companies" for every company
    QDate from;
    QDate to;
    bool byItem = false; // "Item code" ticked
    QString code;
};

// A report ready to print: its definition, its rows and the texts of its named labels.
struct PositionReport
{
    QString report;
    report::ReportData data;
    QHash<QString, QString> labels;
};

class StockPositions
{
    Q_DECLARE_TR_FUNCTIONS(StockPositions)

public:
    explicit StockPositions(Database &db);

    // "Company:" of present stock: "All      -1" first, then name + six blanks + ID.
    QList<ListEntry> presentStockCompanies();
    // The movement lists' company list: ID + six blanks + name, then "-1      All Companies".
    QList<ListEntry> movementCompanies();
    // "Section:": the main store first ("0      Main Store"), then the sub-sections.
    QList<ListEntry> sections();
    // The item's name, empty when the code has no item.
    QString itemName(const QString &code);

    // "Present Report": every item of the company (AllCompanies: all), valued at cost times
    // whole packs.
    PositionReport presentStock(qint64 company, const QString &companyName);
    // "Purchase Report", "Return Report" (right RRPt), "Sale Report", "Sale Return Report"
    // (right RC). The item is recounted first where its list is of stock that the count
    // holds.
    PositionReport movementList(const MovementChoice &choice);
    // "Quanty Report" of the main store (right RRPt): the opening balance before `from`, then
    // each purchase, issue, issue return and purchase return from `from` to `to` (both
    // included) by date and document number, with the running balance.
    PositionReport mainStoreLedger(const QString &code, const QDate &from, const QDate &to);
    // "Quanty Report" of a sub-section (right RC): its whole history in packs and pieces, with
    // the closing stock.
    PositionReport subSectionLedger(const QString &code, qint64 section);

    static QString movementTitle(Movement kind);

private:
    void require(Flag flag);
    // A ledger of an item without a stock row is refused with a word, nothing printed.
    void requireItem(const QString &code, std::optional<qint64> section);
    qint64 sum(const QString &sql, const QVariantList &values);

    Database &m_db;
};

inline const QString LedgerTitle = QStringLiteral("Stock Position");

} // namespace vireo::pharmacy
