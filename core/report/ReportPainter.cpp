/*
 * Converts a laid-out report from millimetres to device dots and draws it, item by item. Printing
 * and PDF output both set the paper to the layout's size with no margins and then go through
 * paintReport, which calls paintPage for one page after another. Because the page origin is then
 * the paper's corner, an item's position needs only a multiplication by the dots per millimetre.
 * Text takes a detour through the fixed text resolution in paintText.
 */
#include "ReportPainter.h"

#include "Barcode.h"
#include "ReportPreview.h"
#include "ReportText.h"

#include <QFileInfo>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QPrinter>
#include <QPrinterInfo>

#include <stdexcept>

namespace vireo::report {

using namespace Qt::StringLiterals;

namespace {

QRectF scaled(const QRectF &mm, double dotsPerMm)
{
    return QRectF(
        mm.x() * dotsPerMm, mm.y() * dotsPerMm, mm.width() * dotsPerMm, mm.height() * dotsPerMm);
}

// The height is at least 10 mm, so a roll with almost no content still gets a usable page: 80 x 4
// mm becomes 80 x 10 mm. ExactMatch keeps such sizes from being replaced by a standard size close
// to them.
QPageSize pageSizeOf(const ReportLayout &layout)
{
    return QPageSize(QSizeF(layout.page.widthMm(), std::max(layout.pageHeightMm, 10.0)),
        QPageSize::Millimeter, layout.name, QPageSize::ExactMatch);
}

void preparePrinter(QPrinter &printer, const ReportLayout &layout)
{
    printer.setPageSize(pageSizeOf(layout));
    printer.setPageOrientation(QPageLayout::Portrait);
    // Puts the origin at the paper's corner instead of the printable area's, which is where the
    // layout measures from.
    printer.setFullPage(true);
    printer.setPageMargins(QMarginsF(0, 0, 0, 0), QPageLayout::Millimeter);
    printer.setDocName(layout.title);
}

// Text is drawn at the resolution the layout measured it at (ReportText.h), scaled to the
// device, so that it breaks into the lines the layout made room for, at the size the layout
// chose for it. Nothing is clipped: the layout gave every text the room it shows in.
void paintText(QPainter &painter, const LaidItem &item, double dotsPerMm)
{
    painter.save();
    // On a 600 dpi printer the factor is 23.62 / 11.81 = 2: a text at 10 mm is placed at 118.1
    // text units and lands on dot 236.2.
    painter.scale(dotsPerMm / TextDotsPerMm, dotsPerMm / TextDotsPerMm);
    painter.setFont(reportFont(item.fontSize, item.bold, item.italic));
    painter.setPen(Qt::black);
    painter.drawText(scaled(item.rect, TextDotsPerMm), reportTextFlags(item.align), item.text);
    painter.restore();
}

} // namespace

void paintPage(QPainter &painter, const ReportLayout &layout, int page, double dotsPerMm)
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, true);
    // A page number out of range yields an empty page from value(), so nothing is drawn.
    for (const LaidItem &item : layout.pages.value(page).items) {
        const QRectF rect = scaled(item.rect, dotsPerMm);
        switch (item.kind) {
        case ItemKind::Line: {
            painter.setPen(QPen(Qt::black, item.lineWidth * dotsPerMm));
            painter.drawLine(rect.topLeft(), rect.topLeft() + QPointF(rect.width(), rect.height()));
            break;
        }
        case ItemKind::Box:
            painter.setPen(QPen(Qt::black, item.lineWidth * dotsPerMm));
            // Pen and brush carry over from item to item, so without this a box after a barcode
            // would be filled black.
            painter.setBrush(Qt::NoBrush);
            painter.drawRect(rect);
            break;
        case ItemKind::Picture: {
            // The picture keeps its proportions and sits at the top left of its box: 200 x 100
            // pixels in a 400 x 400 dot box become 400 x 200, with the rest left blank below.
            const QImage fitted = item.picture.scaled(
                rect.size().toSize(), Qt::KeepAspectRatio, Qt::SmoothTransformation);
            painter.drawImage(QPointF(rect.x(), rect.y()), fitted);
            break;
        }
        case ItemKind::Barcode:
            // An outline would widen the bars and narrow the gaps between them.
            painter.setPen(Qt::NoPen);
            painter.setBrush(Qt::black);
            for (const QRectF &bar : code39Bars(item.text, item.rect))
                painter.drawRect(scaled(bar, dotsPerMm));
            break;
        default:
            paintText(painter, item, dotsPerMm);
            break;
        }
    }
    painter.restore();
}

void paintReport(QPagedPaintDevice &device, const ReportLayout &layout)
{
    QPainter painter(&device);
    const double dotsPerMm = device.logicalDpiX() / 25.4;
    for (int p = 0; p < layout.pages.size(); ++p) {
        // The device already starts on its first page, so a new one is begun only between pages.
        if (p > 0)
            device.newPage();
        paintPage(painter, layout, p, dotsPerMm);
    }
}

void writePdf(const ReportLayout &layout, const QString &path)
{
    QPdfWriter writer(path);
    // Equals the text resolution, so paintText scales by 1 here.
    writer.setResolution(300);
    writer.setPageSize(pageSizeOf(layout));
    writer.setPageMargins(QMarginsF(0, 0, 0, 0), QPageLayout::Millimeter);
    writer.setTitle(layout.title);
    writer.setCreator(u"Vireo"_s);
    paintReport(writer, layout);
    if (!QFileInfo::exists(path))
        throw std::runtime_error(("the PDF file " + path + " could not be written").toStdString());
}

void printReport(const ReportLayout &layout, const QString &printerName, int copies)
{
    QPrinter printer(QPrinterInfo::printerInfo(printerName), QPrinter::HighResolution);
    preparePrinter(printer, layout);
    // Zero or negative counts print one copy.
    printer.setCopyCount(std::max(1, copies));
    paintReport(printer, layout);
}

void previewReport(const ReportLayout &layout, const QString &printerName, QWidget *parent)
{
    auto *preview = new ReportPreview(layout, printerName, parent);
    preview->setAttribute(Qt::WA_DeleteOnClose);
    preview->show();
}

} // namespace vireo::report
