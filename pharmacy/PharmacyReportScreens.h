#pragma once

#include "PharmacyReports.h"

#include <QWidget>

#include <functional>
#include <memory>

class QComboBox;
class QProgressBar;
class QTableWidget;

namespace Ui {
class frmSale;
class frmPurchRep;
} // namespace Ui

namespace vireo {

// Where "Export to Excel" writes (a new file each time) and how it opens the file; tests
// replace them.
struct ExportHooks
{
    std::function<QString()> folder;
    std::function<void(const QString &)> open;
};

// "Sale Report": sale invoices and sale returns over a period, item wise (detailed or
// grouped) or per invoice, listed, printed or exported. The logic is PharmacyReports'.
class frmSale : public QWidget
{
    Q_OBJECT

public:
    explicit frmSale(QWidget *parent = nullptr);
    ~frmSale() override;

    void setExportHooks(ExportHooks hooks) { m_hooks = std::move(hooks); }

    void showList();
    void showReport();
    void exportList();
    // Fills the patient list with the patients the typed text starts.
    void fillPatients(const QString &typed);

signals:
    void closeRequested();

private:
    pharmacy::SaleCriteria criteria();
    pharmacy::FilterTexts filterTexts() const;
    void showListing(const pharmacy::ReportListing &listing);
    void switchKind();

    std::unique_ptr<Ui::frmSale> ui;
    pharmacy::PharmacyReports m_reports;
    QList<int> m_numericColumns;
    ExportHooks m_hooks;
};

// "Purchase Report": purchase cards and purchase returns, detailed or summarized per item.
class frmPurchRep : public QWidget
{
    Q_OBJECT

public:
    explicit frmPurchRep(QWidget *parent = nullptr);
    ~frmPurchRep() override;

    void setExportHooks(ExportHooks hooks) { m_hooks = std::move(hooks); }
    bool isWide() const { return m_wide; }

    void showList();
    void showReport();
    void exportList();
    // Double-clicking the list: over the whole screen in bold, and back.
    void toggleWide();

signals:
    void closeRequested();

private:
    pharmacy::PurchaseCriteria criteria() const;
    pharmacy::FilterTexts filterTexts() const;
    void showListing(const pharmacy::ReportListing &listing);

    std::unique_ptr<Ui::frmPurchRep> ui;
    pharmacy::PharmacyReports m_reports;
    QList<int> m_numericColumns;
    ExportHooks m_hooks;
    bool m_wide = false;
};

// The grid of a listed report: a hidden serial column "S.NO", then the listing's columns.
void fillReportGrid(QTableWidget *grid, const pharmacy::ReportListing &listing);
// "Export to Excel" of a report grid: "Zero records to export" when it has no row; otherwise
// a new .xlsx with the serial column, the bar showing the cells written, then opened.
void exportReportGrid(QTableWidget *grid, const QList<int> &numericColumns, QProgressBar *bar,
    const QString &base, const ExportHooks &hooks);

inline const QString ZeroRecordsText = QStringLiteral("Zero records to export");

} // namespace vireo
