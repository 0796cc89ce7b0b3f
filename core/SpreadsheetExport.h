#pragma once

#include <QStringList>
#include <QVariantList>

class QTableWidget;

// Lists exported as real .xlsx files: headers in bold, numbers as numbers, dates as dates,
// column widths from the longest text.
namespace vireo {

// Writes the sheet; throws std::runtime_error with the reason when it cannot.
void writeXlsx(const QString &path, const QString &sheetName, const QStringList &headers,
               const QList<QVariantList> &rows);
// The grid's visible columns with their headers; numeric text is written as a number.
void writeGridXlsx(const QString &path, const QString &sheetName, const QTableWidget *grid);
// Opens a written file with the desktop's handler.
void openWithDesktop(const QString &path);

} // namespace vireo
