#pragma once

#include "Decimal.h"
#include "ListEntry.h"
#include "db/Database.h"
#include "report/ReportData.h"
#include "report/ReportLayout.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QStringList>

#include <optional>

// The sale report (sale invoices and sale returns, line by line per item, grouped per item, or
// per invoice) and the purchase report (purchase cards and purchase returns, detailed or
// summarized per item). One read serves the screen's list, its totals and the printed report,
// so the printed figures are the listed ones. Everything only reads; every value is bound.
// Rights of the Medicine section are checked here.
namespace vireo::pharmacy {

enum class SaleChoice { Sale, Return, All };
enum class SaleLayout { Detailed, Grouped, InvoiceSummary };
enum class PurchaseChoice { Purchase, Return, All };

struct SaleCriteria
{
    // The documents' moments of saving, both ends included.
    std::optional<std::pair<QDateTime, QDateTime>> period;
    std::optional<std::pair<qint64, qint64>> invoices;
    std::optional<qint64> company; // item wise only
    std::optional<qint64> patient;
    std::optional<QString> item; // item wise only
    SaleChoice choice = SaleChoice::All;
    SaleLayout layout = SaleLayout::Detailed;
};

struct PurchaseCriteria
{
    std::optional<std::pair<QDate, QDate>> dates;
    std::optional<std::pair<qint64, qint64>> cards;
    std::optional<qint64> company;
    std::optional<qint64> supplier;
    std::optional<QString> item;
    PurchaseChoice choice = PurchaseChoice::All;
    bool summarized = false;
};

// A listed report: the grid's columns and display texts, its totals, and the printed
// report's name and rows.
struct ReportListing
{
    QStringList headers;
    QList<QStringList> rows;
    QList<int> numericColumns; // positions in `headers` holding numbers
    Decimal netTotal; // "Net Amount Total :"
    Decimal secondTotal; // "Net Profit :" or "Gross:" (sale report)
    std::optional<qint64> units; // "Units : "; none for the invoice summary
    QString report;
    report::ReportData data; // its columns always; its rows when read for the report
};

// What the screen shows of its filters, for the printed header.
struct FilterTexts
{
    QString company; // the chosen list entry
    QString party; // the patient or supplier entry
    QString itemName; // the item's name shown beside its code
};

// "0.00"; "Units : " lines.
QString totalText(const Decimal &value);
QString unitsText(const std::optional<qint64> &units);

class PharmacyReports
{
    Q_DECLARE_TR_FUNCTIONS(PharmacyReports)

public:
    explicit PharmacyReports(Database &db);

    // Sale report ("General Stock Reporting"). The printed report's rows are read along only
    // `forReport`.
    ReportListing saleListing(const SaleCriteria &criteria, bool forReport = false);
    report::ReportContext saleLabels(
        const SaleCriteria &criteria, const FilterTexts &texts, const ReportListing &listing) const;
    // Purchase report ("Manage Supplier Accounts").
    ReportListing purchaseListing(const PurchaseCriteria &criteria, bool forReport = false);
    report::ReportContext purchaseLabels(const PurchaseCriteria &criteria, const FilterTexts &texts,
        const ReportListing &listing) const;

    // Filter lists, each entry keyed by its number.
    QList<ListEntry> saleCompanies(); // "name      ID", in name order
    QList<ListEntry> purchaseCompanies(); // "ID      name", in ID order
    QList<ListEntry> suppliers(); // "SID      name", in name order
    // Patients whose name or number starts with the text, at most `limit`, "PID      PName".
    QList<ListEntry> patientsStartingWith(const QString &text, int limit = 100);
    // The patient a typed text names: its number (the digits it starts with) when the
    // patient exists. Refused with a message otherwise.
    qint64 typedPatient(const QString &text);
    QString itemName(const QString &code);
    // The last sale invoice and the last purchase card; 0 when there is none.
    qint64 lastInvoice();
    qint64 lastCard();

    void requireSaleReports() const; // RC
    void requirePurchaseReports() const; // RD

private:
    Database &m_db;
};

// A new file in `folder` named after `base` and the moment, never one that exists.
QString newExportPath(const QString &folder, const QString &base, const QDateTime &moment);

inline const QString SaleReportTitle = QStringLiteral("Sale Report");
inline const QString PurchaseReportTitle = QStringLiteral("Purchase Report");

} // namespace vireo::pharmacy
