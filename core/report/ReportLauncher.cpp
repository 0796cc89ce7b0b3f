/*
 * Turns a report name plus a query or ready rows into a laid-out report, then shows it in the
 * preview or prints it. The buildReport overload taking a query reads the rows and hands over to
 * the one taking data, which loads the definition, completes the context and runs the layout. The
 * finished layout's page tells whether a wide printer is needed, so layout comes before the choice
 * of printer.
 */
#include "ReportLauncher.h"

#include "Messages.h"
#include "Printing.h"
#include "ReportPainter.h"
#include "Workstation.h"
#include "db/Connection.h"

namespace vireo::report {

using namespace Qt::StringLiterals;

// Overwrites texts already in the context under these names; a label with no entry there prints
// the text of its definition.
void SetHeaderLabels(ReportContext &context)
{
    context.labelTexts.insert(u"Lbsc"_s, Session().ClinicName);
    context.labelTexts.insert(u"Lbadr"_s, Session().ClinicAddress);
    context.labelTexts.insert(u"Lbph"_s, Session().ClinicPhone);
}

ReportLayout buildReport(Database &db, const QString &report, const QString &sql,
    const QVariantList &values, bool withHeader, bool withLogo, ReportContext context)
{
    return buildReport(
        report, ReportData::fromQuery(db, sql, values), withHeader, withLogo, std::move(context));
}

ReportLayout buildReport(const QString &report, const ReportData &data, bool withHeader,
    bool withLogo, ReportContext context)
{
    const ReportDefinition definition = ReportDefinition::load(report);
    if (withHeader)
        SetHeaderLabels(context);
    if (withLogo) {
        const QImage logo(LocalFiles().path(localfile::Logo));
        // An unreadable logo adds no entry, and the layout skips a picture item without an image
        // instead of failing.
        if (!logo.isNull())
            context.pictures.insert(u"image1"_s, logo);
    }
    return layoutReport(definition, data, context);
}

namespace {

bool anyPrinterInstalled()
{
    return !PrinterCatalog::instance().installed().isEmpty();
}

} // namespace

void ShowReportOnWidePrinter(const ReportLayout &layout, QWidget *parent)
{
    // The message does not end the call: the preview still opens after it.
    if (!anyPrinterInstalled())
        Messages::instance().information(u"Printer"_s, NoPrinterText);
    previewReport(layout,
        printerForReport(layout.page.needsWidePrinter(), Session().CurrentPrinterName), parent);
}

void SetReportHeader(Database &db, const QString &report, const QString &sql,
    const QVariantList &values, bool withHeader, bool withLogo, bool preview, QWidget *parent)
{
    // Previewed or not, the report opens in its window; the printer differs only in being
    // chosen wide enough for a page-size report.
    Q_UNUSED(preview);
    ShowReportOnWidePrinter(buildReport(db, report, sql, values, withHeader, withLogo), parent);
}

bool printDirect(const ReportLayout &layout, int copies, QWidget *parent)
{
    if (!anyPrinterInstalled()) {
        // The user is told here as well, because this call repeats the printer check; `copies`
        // plays no part in the preview.
        ShowReportOnWidePrinter(layout, parent);
        return false;
    }
    printReport(layout,
        printerForReport(layout.page.needsWidePrinter(), Session().CurrentPrinterName), copies);
    return true;
}

} // namespace vireo::report
