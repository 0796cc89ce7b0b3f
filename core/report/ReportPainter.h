#pragma once

#include "ReportLayout.h"

class QPainter;
class QPagedPaintDevice;
class QPrinter;
class QWidget;

namespace vireo::report {

// Paints one laid-out page; `dotsPerMm` is the device's resolution.
void paintPage(QPainter &painter, const ReportLayout &layout, int page, double dotsPerMm);
// Paints every page on a paged device (a printer or a PDF writer) set to the report's size.
void paintReport(QPagedPaintDevice &device, const ReportLayout &layout);
// Writes the report as a PDF file; throws std::runtime_error when it cannot be written.
void writePdf(const ReportLayout &layout, const QString &path);
// Prints the report on the named printer in `copies` copies.
void printReport(const ReportLayout &layout, const QString &printerName, int copies);
// Shows the report in its preview window (ReportPreview), deleted when closed.
void previewReport(const ReportLayout &layout, const QString &printerName, QWidget *parent);

} // namespace vireo::report
