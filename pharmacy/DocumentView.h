#pragma once

#include "Decimal.h"
#include "SaleDocument.h"
#include "db/Database.h"

#include <QCoreApplication>
#include <QDate>
#include <QStringList>

#include <optional>

// The read-only views of saved pharmacy documents: a sale invoice, a sale return, a purchase
// card or a purchase return card, one at a time, with paging by number. Showing a document
// reads only; the one write is the recount of an invoice whose line values were never
// computed (every line's Net 0), in its own transaction. No scratch row is touched, so a
// workstation's unsaved lines stay restorable. Rights of the Medicine section are checked
// here, where the commands run.
namespace vireo::pharmacy {

enum class DocumentKind { Sale, SaleReturn, Purchase, PurchaseReturn };

// A grid as the view shows it: headings and display texts, amounts already formatted.
struct DocumentGrid
{
    QStringList headers;
    QList<QStringList> rows;
    // Columns whose cells are numbers (aligned right).
    QList<int> numericColumns;
};

struct ShownDocument
{
    qint64 number = 0;
    bool found = false;
    QDate date;
    DocumentGrid grid;
    Decimal total;
    // Sale documents.
    qint64 pid = 0;
    QString patientName;
    QString address;
    QString mrNumber;
    QString remarks;
    QString time;
    DiscountKind discountKind = DiscountKind::Amount;
    Decimal discount;
    Decimal netAmount;
    Decimal received;
    Decimal returned;
    Decimal profit;
    QList<Decimal> lineProfits;
    // Purchase documents.
    qint64 supplier = 0;
    QString supplierName;
    Decimal balance;
    QString refNo;

    int lineCount() const { return int(grid.rows.size()); }
};

class DocumentView
{
    Q_DECLARE_TR_FUNCTIONS(DocumentView)

public:
    DocumentView(Database &db, DocumentKind kind);

    DocumentKind kind() const { return m_kind; }
    bool isSale() const
    {
        return m_kind == DocumentKind::Sale || m_kind == DocumentKind::SaleReturn;
    }
    QString headerTable() const;
    QString lineTable() const;

    // The highest document number; 0 when there is none. The purchase return view pages
    // between the lowest and the highest card that has lines.
    qint64 highestNumber();
    qint64 lowestNumber();
    // The number Up and Down step to from `current`; no value where paging stops. The
    // invoice and purchase views step by one (a missing number shows an empty document); the
    // purchase return view steps to the next card that has lines.
    std::optional<qint64> next(qint64 current);
    std::optional<qint64> previous(qint64 current);

    // The document: its header, lines and totals; `found` false and no lines when there is
    // no such document. Database errors are thrown.
    ShownDocument show(qint64 number);
    bool exists(qint64 number);

    // Rights of the view's buttons.
    void requirePrint() const; // "Report Invoices"
    void requireEdit() const; // sales: "Edit"; purchases: RF
    void requireReturn() const; // "Stock Return"

private:
    void readSale(ShownDocument &shown);
    void readPurchase(ShownDocument &shown);
    // An invoice whose lines' Net add up to exactly 0 had its line values never computed:
    // each line is given its value by the counter's own line formula, in one transaction.
    void recomputeUncountedLines(qint64 number);

    Database &m_db;
    DocumentKind m_kind;
};

} // namespace vireo::pharmacy
