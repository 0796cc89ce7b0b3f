#pragma once

#include "DataHelpers.h"

#include <QSize>

class QLabel;

// Shared settings: numbered rows of TStack ("settings row n") and DefOptions ("option row n"),
// the printer types and the clinic logo kept in settings row 1.
namespace vireo {

// Settings row n, column `column` of TStack (behaves as LookupValue for a missing row).
LookupResult SettingValue(Database &db, int row, const QString &column);
// Option row n, column `column` of DefOptions.
LookupResult OptionValue(Database &db, int row, const QString &column);
// Writes one column of one settings or option row; a missing row changes nothing.
// Returns the rows changed (0 or 1).
int WriteSetting(Database &db, int row, const QString &column, const QVariant &value);
int WriteOption(Database &db, int row, const QString &column, const QVariant &value);

// Printer type by name: 2 Thermal, 0 Dot Matrix, 1 Full Page, 3 PDF, 4 Temp, 5 Generic,
// 6 Unknown.
int ClassifyPrinter(const QString &printerName);
QString PrinterTypeName(int type);

// Stores the bytes of a picture file as the clinic logo (settings row 1, created if missing).
void StoreLogo(Database &db, const QByteArray &jpegBytes);
// The stored logo's bytes, read chunk by chunk; empty when there is none.
QByteArray ReadLogo(Database &db);
// Shows the stored logo in `picture` (cleared when there is none), scaled down to fit
// `fit` keeping its proportions when a size is given. Errors are ignored.
void LoadLogo(Database &db, QLabel *picture, const QSize &fit = QSize());

} // namespace vireo
