#pragma once

#include "ReportData.h"
#include "ReportLayout.h"

class QWidget;

// Running a named report on a query with the clinic's heading and logo.
namespace vireo::report {

// The clinic's name, address and phone into the heading labels "Lbsc", "Lbadr", "Lbph".
void SetHeaderLabels(ReportContext &context);

// Lays out a named report (reports/<name>.json) on a query: with the heading labels when
// `withHeader`, with the workstation's logo as "image1" when `withLogo`.
ReportLayout buildReport(Database &db, const QString &report, const QString &sql,
    const QVariantList &values, bool withHeader, bool withLogo, ReportContext context = {});

// The same on rows already read (a report with related child rows).
ReportLayout buildReport(const QString &report, const ReportData &data, bool withHeader,
    bool withLogo, ReportContext context = {});

// Shows a report in its preview window, on the workstation's current printer, or on the
// first page-wide printer for a page-size report. With no printer installed the preview
// says so and still saves PDF files.
void ShowReportOnWidePrinter(const ReportLayout &layout, QWidget *parent);

// `SetReportHeader`: buildReport then showReport.
void SetReportHeader(Database &db, const QString &report, const QString &sql,
    const QVariantList &values, bool withHeader, bool withLogo, bool preview,
    QWidget *parent = nullptr);

// Prints a receipt straight to the workstation's current printer in `copies` copies; with no
// printer installed it goes to the preview. Returns true when it was printed.
bool printDirect(const ReportLayout &layout, int copies, QWidget *parent = nullptr);

inline const QString NoPrinterText = QStringLiteral(
    "No printer is installed on this workstation. The report is shown in the preview, where it "
    "can be saved as PDF.");

} // namespace vireo::report
