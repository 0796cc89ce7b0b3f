#pragma once

#include <QStringList>
#include <QVariantList>

#include <functional>

class QTableWidget;

// Lists exported as real .xlsx files: headers in bold, numbers as numbers, dates as dates,
// column widths from the longest text.
namespace vireo {

// Writes the sheet; throws std::runtime_error with the reason when it cannot.
void writeXlsx(const QString &path, const QString &sheetName, const QStringList &headers,
    const QList<QVariantList> &rows);
// The grid's visible columns with their headers; numeric text is written as a number.
void writeGridXlsx(const QString &path, const QString &sheetName, const QTableWidget *grid);
// The export of a report grid as its screen shows it: the visible columns with their headers
// in bold, every cell with a thin border, numbers as numbers, and each column aligned as the
// grid's cells are (left, centre or right). `progress` is told the cells written so far. The
// file is written under a temporary name and renamed when complete, so a failure leaves no
// file under `path`. Returns false, writing nothing, for a grid without rows.
struct GridExportOptions
{
    // The grid's hidden serial column (column 0, "S.NO") is written too, as column A.
    bool withSerialColumn = false;
    // Data cells get hairline borders (header cells keep the thin one).
    bool hairlineData = false;
    // When not empty, the grid columns written as numbers; every other column is text, so a
    // column keeps one type whatever its cells look like. Empty: each cell by its text.
    QList<int> numericColumns;
};
bool exportGridXlsx(const QString &path, const QString &sheetName, const QTableWidget *grid,
    const std::function<void(int)> &progress = {}, const GridExportOptions &options = {});
// Opens a written file with the desktop's handler.
void openWithDesktop(const QString &path);

} // namespace vireo
