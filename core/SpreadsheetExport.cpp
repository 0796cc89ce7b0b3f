/*
 * Writes lists and table widgets to .xlsx files through libxlsxwriter. There are two routes:
 * writeXlsx takes typed values, and writeGridXlsx feeds it the texts of a grid's visible columns,
 * while exportGridXlsx writes a grid's cells itself to add borders, alignment and progress. On
 * both routes row 0 holds the headings, so data row r lands on sheet row r + 1, and column widths
 * grow while cells are written and are set at the end. The file is produced by workbook_close, so
 * its result decides whether the export worked; failures are thrown as std::runtime_error.
 */
#include "SpreadsheetExport.h"

#include "Decimal.h"

#include <QDate>
#include <QDesktopServices>
#include <QFile>
#include <QHeaderView>
#include <QTableWidget>
#include <QUrl>

#include <xlsxwriter.h>

#include <cstdint>
#include <stdexcept>

namespace vireo {

using namespace Qt::StringLiterals;

namespace {

lxw_datetime toLxw(const QDateTime &moment)
{
    const QDate d = moment.date();
    const QTime t = moment.time();
    return {d.year(), d.month(), d.day(), t.hour(), t.minute(), double(t.second())};
}

void check(lxw_error error, const char *what)
{
    if (error != LXW_NO_ERROR)
        throw std::runtime_error(std::string(what) + ": " + lxw_strerror(error));
}

} // namespace

void writeXlsx(const QString &path, const QString &sheetName, const QStringList &headers,
    const QList<QVariantList> &rows)
{
    const QByteArray file = path.toUtf8();
    lxw_workbook *workbook = workbook_new(file.constData());
    if (!workbook)
        throw std::runtime_error("the spreadsheet " + file.toStdString() + " cannot be created");
    // Excel allows at most 31 characters in a sheet name, and workbook_add_worksheet refuses a
    // longer one.
    const QByteArray sheetTitle = sheetName.left(31).toUtf8();
    lxw_worksheet *sheet = workbook_add_worksheet(workbook, sheetTitle.constData());
    lxw_format *bold = workbook_add_format(workbook);
    format_set_bold(bold);
    lxw_format *dateFormat = workbook_add_format(workbook);
    format_set_num_format(dateFormat, "dd/mm/yyyy");

    // Widths are counted in characters, with 8 as the minimum for short columns.
    QList<int> widths(headers.size(), 8);
    for (int c = 0; c < headers.size(); ++c) {
        worksheet_write_string(sheet, 0, lxw_col_t(c), headers[c].toUtf8().constData(), bold);
        widths[c] = std::max(widths[c], int(headers[c].size()));
    }
    for (int r = 0; r < rows.size(); ++r) {
        const auto row = lxw_row_t(r + 1);
        // The headings fix the number of columns: values beyond them are dropped, and a shorter
        // row leaves its last cells blank.
        for (int c = 0; c < rows[r].size() && c < headers.size(); ++c) {
            const QVariant &value = rows[r][c];
            const auto col = lxw_col_t(c);
            if (value.isNull() || !value.isValid())
                continue;
            // A plain date becomes a date-time at midnight. The cell format shows just the day,
            // which takes 10 characters whatever the value's own text would be.
            if (value.typeId() == QMetaType::QDate || value.typeId() == QMetaType::QDateTime) {
                lxw_datetime moment = toLxw(value.toDateTime());
                worksheet_write_datetime(sheet, row, col, &moment, dateFormat);
                widths[c] = std::max(widths[c], 10);
                continue;
            }
            const QString text = value.toString();
            const auto number = value.typeId() == QMetaType::QString ? Decimal::parse(text)
                                                                     : Decimal::fromVariant(value);
            // Phone numbers and codes with a leading zero stay text.
            const bool leadingZero =
                text.size() > 1 && text.startsWith(u'0') && !text.startsWith(u"0.");
            // "0171" stays text, while "0" and "0.5" become numbers: the length test spares the
            // single zero and the "0." test spares decimals. The same test applies to values that
            // were not strings.
            if (number && !leadingZero)
                worksheet_write_number(sheet, row, col, number->toDouble(), nullptr);
            else
                worksheet_write_string(sheet, row, col, text.toUtf8().constData(), nullptr);
            widths[c] = std::max(widths[c], int(text.size()));
        }
    }
    // Two characters of margin are added and the result is capped at 60, so a longest text of 10
    // gives 12 and one of 70 gives 60.
    for (int c = 0; c < headers.size(); ++c)
        worksheet_set_column(
            sheet, lxw_col_t(c), lxw_col_t(c), std::min(widths[c] + 2, 60), nullptr);
    // workbook_close writes the file and frees the workbook with its sheets and formats, so none
    // of those pointers may be used afterwards.
    check(workbook_close(workbook), "the spreadsheet could not be written");
}

void writeGridXlsx(const QString &path, const QString &sheetName, const QTableWidget *grid)
{
    QList<int> columns;
    QStringList headers;
    for (int c = 0; c < grid->columnCount(); ++c) {
        if (grid->isColumnHidden(c))
            continue;
        columns << c;
        const QTableWidgetItem *header = grid->horizontalHeaderItem(c);
        // A column without a header item is headed by its position in the grid counted from 1,
        // hidden columns included.
        headers << (header ? header->text() : QString::number(c + 1));
    }
    QList<QVariantList> rows;
    for (int r = 0; r < grid->rowCount(); ++r) {
        QVariantList row;
        for (int c : std::as_const(columns)) {
            const QTableWidgetItem *item = grid->item(r, c);
            // A cell without an item becomes an invalid value, which writeXlsx leaves blank.
            row << (item ? QVariant(item->text()) : QVariant());
        }
        rows << row;
    }
    writeXlsx(path, sheetName, headers, rows);
}

namespace {

// The sheet's horizontal alignment of a grid column, read from its first cell.
uint8_t sheetAlignment(const QTableWidget *grid, int column)
{
    const QTableWidgetItem *item = grid->rowCount() > 0 ? grid->item(0, column) : nullptr;
    // The mask drops the vertical flags. A missing item or one without horizontal flags gives 0,
    // which ends as left alignment.
    const int align = item ? item->textAlignment() & Qt::AlignHorizontal_Mask : 0;
    if (align & Qt::AlignRight)
        return LXW_ALIGN_RIGHT;
    if (align & Qt::AlignHCenter)
        return LXW_ALIGN_CENTER;
    return LXW_ALIGN_LEFT;
}

} // namespace

bool exportGridXlsx(const QString &path, const QString &sheetName, const QTableWidget *grid,
    const std::function<void(int)> &progress, const GridExportOptions &options)
{
    if (grid->rowCount() == 0)
        return false;
    QList<int> columns;
    for (int c = 0; c < grid->columnCount(); ++c) {
        // Hidden columns are left out, except that the serial column 0 can be asked for.
        if (!grid->isColumnHidden(c) || (c == 0 && options.withSerialColumn))
            columns << c;
    }
    // The temporary file sits in the target's folder, so the final rename stays on one file
    // system. A leftover from an interrupted export is removed first.
    const QString partial = path + u".part"_s;
    QFile::remove(partial);
    const QByteArray file = partial.toUtf8();
    lxw_workbook *workbook = workbook_new(file.constData());
    if (!workbook)
        throw std::runtime_error("the spreadsheet " + path.toStdString() + " cannot be created");
    const QByteArray sheetTitle = sheetName.left(31).toUtf8();
    lxw_worksheet *sheet = workbook_add_worksheet(workbook, sheetTitle.constData());
    lxw_format *header = workbook_add_format(workbook);
    format_set_bold(header);
    format_set_border(header, LXW_BORDER_THIN);
    // Both lists are indexed by sheet column i, while columns[i] is the grid column. With grid
    // column 0 left out and column 1 visible, grid column 1 is sheet column 0.
    QList<lxw_format *> cellFormats;
    QList<int> widths;
    for (int i = 0; i < columns.size(); ++i) {
        const int c = columns[i];
        lxw_format *cell = workbook_add_format(workbook);
        format_set_border(cell, options.hairlineData ? LXW_BORDER_HAIR : LXW_BORDER_THIN);
        format_set_align(cell, sheetAlignment(grid, c));
        cellFormats << cell;
        const QTableWidgetItem *heading = grid->horizontalHeaderItem(c);
        const QString text = heading ? heading->text() : QString::number(c + 1);
        worksheet_write_string(sheet, 0, lxw_col_t(i), text.toUtf8().constData(), header);
        widths << std::max(8, int(text.size()));
    }
    int done = 0;
    for (int r = 0; r < grid->rowCount(); ++r) {
        for (int i = 0; i < columns.size(); ++i) {
            const QTableWidgetItem *item = grid->item(r, columns[i]);
            const QString text = item ? item->text() : QString();
            const bool typed = !options.numericColumns.isEmpty();
            // With numericColumns given, a listed column is parsed and "007" becomes 7, while an
            // unlisted column stays text even for "12". Text that does not parse is written as
            // text in either mode.
            const auto number = !typed || options.numericColumns.contains(columns[i])
                ? Decimal::parse(text)
                : std::nullopt;
            // Untyped: phone numbers and codes with a leading zero stay text.
            const bool leadingZero =
                !typed && text.size() > 1 && text.startsWith(u'0') && !text.startsWith(u"0.");
            const auto row = lxw_row_t(r + 1);
            // Cells without an item are written too, as empty text, because the border comes with
            // the cell's format.
            if (number && !leadingZero)
                worksheet_write_number(
                    sheet, row, lxw_col_t(i), number->toDouble(), cellFormats[i]);
            else
                worksheet_write_string(
                    sheet, row, lxw_col_t(i), text.toUtf8().constData(), cellFormats[i]);
            widths[i] = std::max(widths[i], int(text.size()));
            // Counts cells, not rows: 10 rows of 3 columns report 1 to 30. The call runs inside
            // the loop, so a slow callback slows the export.
            if (progress)
                progress(++done);
        }
    }
    for (int i = 0; i < columns.size(); ++i)
        worksheet_set_column(
            sheet, lxw_col_t(i), lxw_col_t(i), std::min(widths[i] + 2, 60), nullptr);
    const lxw_error closed = workbook_close(workbook);
    // The partial file is removed before check, which throws here, so the rename below is reached
    // only with a completely written file.
    if (closed != LXW_NO_ERROR) {
        QFile::remove(partial);
        check(closed, "the spreadsheet could not be written");
    }
    // QFile::rename does not overwrite an existing file, so an earlier export under this name has
    // to go first.
    QFile::remove(path);
    if (!QFile::rename(partial, path)) {
        QFile::remove(partial);
        throw std::runtime_error("the spreadsheet " + path.toStdString() + " could not be saved");
    }
    return true;
}

void openWithDesktop(const QString &path)
{
    // fromLocalFile turns a plain path into a file URL, which takes care of blanks and drive
    // letters.
    QDesktopServices::openUrl(QUrl::fromLocalFile(path));
}

} // namespace vireo
