/*
 * Turns item codes and copy counts into rows of Code 39 labels. The choices are kept in numbered
 * option rows; the layout and the thermal columns settle the labels across, and with them the
 * report, the cell names and the longest code. A print checks its slots first, places the copies
 * on rows, stores those under the computer's name, reads them back as report data and adds the
 * name line last. Row width, cell names and report have to agree, because a row is read by
 * position as pairs of bar code and caption.
 */
#include "BarcodeLabels.h"

#include "CommandRunner.h"
#include "DataHelpers.h"
#include "Settings.h"
#include "StockCard.h"
#include "db/Transaction.h"
#include "report/Barcode.h"
#include "report/ReportDefinition.h"

#include <algorithm>
#include <cmath>

namespace vireo::pharmacy {

using namespace Qt::StringLiterals;

namespace {

// The option rows of the label screen.
constexpr int NameRow = 9;
constexpr int CodeRow = 10; // its own cell, Valu3: Valu1 is the general charges receipt's
constexpr int RetailRow = 11;
constexpr int ContentRow = 12;
constexpr int LayoutRow = 13;
constexpr int ColumnsRow = 14;

const QString kCodeCell = u"Valu3"_s;

// Every character Code 39 holds besides the digits and capitals.
bool code39Character(QChar c)
{
    // The asterisk is left out because Code 39 uses it as start and stop sign, and print() adds it
    // itself. Small letters fail, so the caller passes the code in capitals.
    return (c >= u'0' && c <= u'9') || (c >= u'A' && c <= u'Z') ||
        QStringView(u" -.$/+%").contains(c);
}

} // namespace

BarcodeLabels::BarcodeLabels(Database &db, const QString &computerName)
    : m_db(db)
    , m_computerName(computerName)
{ }

// The fallback counts only for a cell that is found but null. A lookup without a value, or a
// database error, gives false whatever the fallback, so a failed read does not stop the other
// choices from loading.
bool BarcodeLabels::readSwitch(int row, bool fallback)
{
    try {
        const LookupResult value = OptionValue(m_db, row, u"Valu1"_s);
        if (value.state() != LookupResult::State::Value)
            return false;
        return value.get().isNull() ? fallback : value.get().toString().trimmed() == u"1"_s;
    } catch (const DbError &) {
        return false;
    }
}

LabelOptions BarcodeLabels::loadOptions()
{
    LabelOptions options;
    options.printName = readSwitch(NameRow, false);
    options.printRetail = readSwitch(RetailRow, false);
    options.byCode = readSwitch(ContentRow, false);
    try {
        // Ticked until it is first unticked.
        const LookupResult code = OptionValue(m_db, CodeRow, kCodeCell);
        // Here the test is against 0, not for 1 as in readSwitch(), so a null or blank cell counts
        // as ticked.
        options.printCode = code.state() == LookupResult::State::Value &&
            (code.get().isNull() || code.get().toString().trimmed() != u"0"_s);
    } catch (const DbError &) {
        options.printCode = false;
    }
    // Gives 0 for no usable choice: a lookup without a value, an error, text that is no number, or
    // a number outside 1 to 3. A stored 4 thus becomes 0, the tests below skip it and the default
    // stays.
    const auto choice = [&](int row) -> int {
        try {
            const LookupResult value = OptionValue(m_db, row, u"Valu1"_s);
            if (value.state() != LookupResult::State::Value)
                return 0;
            bool ok = false;
            const int number = value.get().toString().trimmed().toInt(&ok);
            return ok && number >= 1 && number <= 3 ? number : 0;
        } catch (const DbError &) {
            return 0;
        }
    };
    if (const int layout = choice(LayoutRow))
        options.layout = LabelLayout(layout);
    if (const int columns = choice(ColumnsRow))
        options.columns = columns;
    return options;
}

void BarcodeLabels::storePrintName(bool on)
{
    WriteOption(m_db, NameRow, u"Valu1"_s, on ? u"1"_s : u"0"_s);
}

void BarcodeLabels::storePrintCode(bool on)
{
    WriteOption(m_db, CodeRow, kCodeCell, on ? u"1"_s : u"0"_s);
}

void BarcodeLabels::storePrintRetail(bool on)
{
    WriteOption(m_db, RetailRow, u"Valu1"_s, on ? u"1"_s : u"0"_s);
}

void BarcodeLabels::storeByCode(bool byCode)
{
    WriteOption(m_db, ContentRow, u"Valu1"_s, byCode ? u"1"_s : u"0"_s);
}

void BarcodeLabels::storeLayout(LabelLayout layout)
{
    // Saves the enum's number, which loadOptions() casts straight back, so renumbering LabelLayout
    // would change the meaning of choices already stored.
    WriteOption(m_db, LayoutRow, u"Valu1"_s, QString::number(int(layout)));
}

void BarcodeLabels::storeColumns(int columns)
{
    WriteOption(m_db, ColumnsRow, u"Valu1"_s, QString::number(columns));
}

QString BarcodeLabels::storedName(const QString &clinicName)
{
    const QString stored = SettingValue(m_db, 2, u"Valu1"_s).valueOr(QString()).toString();
    return (stored.trimmed().isEmpty() ? clinicName : stored).toUpper();
}

void BarcodeLabels::storeName(const QString &text)
{
    if (text.trimmed().isEmpty())
        return;
    WriteSetting(m_db, 2, u"Valu1"_s, text.trimmed());
}

QList<ItemMatch> BarcodeLabels::search(const QString &text)
{
    const QString typed = text.trimmed();
    QList<ItemMatch> matches;
    if (typed.isEmpty())
        return matches;
    // The left join keeps items whose company has no row. Of these, company 0 is shown as General
    // and any other number with an empty name.
    QSqlQuery rows = m_db.exec(
        u"SELECT Stock.Code, Stock.Name, Stock.Retail, Stock.CMP, Company.Name FROM Stock "
        "LEFT JOIN Company ON Stock.CMP = Company.ID WHERE Stock.Code = ? OR "_s +
            m_db.dialect().likePredicate(u"Stock.Name"_s) + u" ORDER BY Stock.Name, Stock.Code"_s,
        {typed, Dialect::prefixPattern(typed)});
    while (rows.next())
        matches.append({rows.value(0).toString(), rows.value(1).toString(),
            moneyOrZero(rows.value(2)), rows.value(3).toLongLong(),
            rows.value(3).toLongLong() == 0 && rows.value(4).isNull() ? tr("General")
                                                                      : rows.value(4).toString()});
    return matches;
}

QString BarcodeLabels::captionPreview(const QString &code)
{
    const QString typed = code.trimmed();
    if (typed.isEmpty())
        return {};
    const Decimal retail = moneyOrZero(
        LookupValue(m_db, u"Stock"_s, u"Retail"_s, u"Code = ?"_s, {typed}).valueOr(QVariant()));
    // Shows the code as it was given, not the trimmed text used for the lookup. With a price of
    // 45.5, A12 becomes "A12  Rs. 45.50"; a price of 0 leaves the code alone.
    return retail > Decimal() ? code + u"  Rs. "_s + retail.toString(2) : code;
}

QString BarcodeLabels::caption(
    const LabelOptions &options, const QString &code, const QString &name, Decimal retail)
{
    // byCode picks code or name, but printCode decides whether that text appears at all. With
    // printCode off only the price can remain, and with both off the caption is a single blank.
    const QString content = options.byCode ? code : name;
    if (options.printCode && options.printRetail)
        return content + u"  Rs. "_s + retail.toShortString();
    if (options.printCode)
        return content;
    if (options.printRetail)
        return u"Rs. "_s + retail.toShortString();
    return u" "_s;
}

int BarcodeLabels::labelsPerRow(const LabelOptions &options)
{
    switch (options.layout) {
    case LabelLayout::FullPageLarge:
        return 3;
    case LabelLayout::FullPageSmall:
        return 4;
    case LabelLayout::Thermal:
        // place() divides by this number and the thermal reports are made for one to three across,
        // so columns has to stay within 1 to 3.
        return options.columns;
    }
    return 3;
}

QString BarcodeLabels::reportName(const LabelOptions &options)
{
    switch (options.layout) {
    case LabelLayout::FullPageLarge:
        return u"rptBC"_s;
    case LabelLayout::FullPageSmall:
        return u"rptBarcode"_s;
    case LabelLayout::Thermal:
        return options.columns == 1 ? u"rptBCThermal"_s
            : options.columns == 2  ? u"rptTBC2"_s
                                    : u"rptTBC3"_s;
    }
    return {};
}

QStringList BarcodeLabels::cells(const LabelOptions &options)
{
    // The list is twice as long as the labels per row. With two across, F1 and A1 hold the first
    // label's bar code and caption, B1 and C1 the second's. print() inserts and selects in this
    // order, so swapping two names would put a caption in a bar code's cell.
    switch (labelsPerRow(options)) {
    case 1:
        return {u"Typ"_s, u"Des"_s};
    case 2:
        return {u"F1"_s, u"A1"_s, u"B1"_s, u"C1"_s};
    case 4:
        return {u"Des"_s, u"A1"_s, u"B1"_s, u"C1"_s, u"D1"_s, u"E1"_s, u"F1"_s, u"G1"_s};
    default:
        return {u"F1"_s, u"A1"_s, u"B1"_s, u"C1"_s, u"D1"_s, u"E1"_s};
    }
}

QList<QList<Label>> BarcodeLabels::place(const QList<SlotLabels> &labelSlots, int perRow)
{
    // The count i restarts with each slot. With perRow 3, a slot of 5 copies followed by one of 2
    // gives three rows holding 3, 2 and 2 labels. A slot of 0 copies adds no row.
    QList<QList<Label>> rows;
    for (const SlotLabels &slot : labelSlots) {
        for (int i = 0; i < slot.copies; ++i) {
            if (i % perRow == 0)
                rows.append(QList<Label>(perRow));
            rows.last()[i % perRow] = slot.label;
        }
    }
    return rows;
}

double BarcodeLabels::barcodeWidthMm(const LabelOptions &options)
{
    // The width comes from the report definition, so changing the report also changes which codes
    // are accepted. Only the first bar code of the detail band is measured; those beside it must
    // not be narrower.
    const report::ReportDefinition definition = report::ReportDefinition::load(reportName(options));
    for (const report::ReportItem &item : definition.detail.items) {
        if (item.kind == report::ItemKind::Barcode)
            return item.rect.width();
    }
    return 0;
}

int BarcodeLabels::longestCode(const LabelOptions &options)
{
    // A code of n characters is 13 (n + 2) - 1 narrow bars wide, and the quiet zones.
    const double modules = barcodeWidthMm(options) / MinimumBarMm;
    // Solves that formula for n and rounds down, so the bars never fall below the minimum. A code
    // of 5 characters needs 13 * 7 - 1 = 90 narrow bars, or 27 mm at 0.30 mm, before the quiet
    // zones. The clamp turns a negative result into 0.
    const int longest = int(std::floor((modules + 1 - 2 * report::Code39QuietModules) / 13)) - 2;
    return std::clamp(longest, 0, MaximumCodeLength);
}

LabelPrint BarcodeLabels::print(
    const QList<LabelSlot> &labelSlots, const QString &nameText, const LabelOptions &options)
{
    if (!currentUser().rights.has(MedicineSection, Flag::RC))
        throw CommandRefused(refusalTitle(Refusal::NotGranted), refusalText(Refusal::NotGranted));
    const int perRow = labelsPerRow(options);
    // Code 39 reads in capitals; the two- and three-across layouts store the code so, the
    // others as the item has it.
    const bool capitals = perRow == 2 || perRow == 3;
    const double width = barcodeWidthMm(options);

    // Every slot is checked before anything is written.
    QList<SlotLabels> labels;
    int total = 0;
    for (qsizetype s = 0; s < labelSlots.size(); ++s) {
        const int number = int(s) + 1;
        const QString typed = labelSlots.at(s).code.trimmed();
        if (typed.isEmpty())
            continue;
        const QString copiesText = labelSlots.at(s).copies.trimmed();
        // Blank copies mean 0, so ok starts true for them and toInt() is not called. Such a slot
        // still has its item and code checked, though it prints nothing.
        bool ok = copiesText.isEmpty();
        const int copies = copiesText.isEmpty() ? 0 : copiesText.toInt(&ok);
        if (!ok || copies < 0)
            throw CommandRefused(LabelsTitle,
                tr("Slot %1: the copies \"%2\" are not a whole number. Nothing was printed.")
                    .arg(number)
                    .arg(copiesText));
        if (copies > MaximumCopies)
            throw CommandRefused(LabelsTitle,
                tr("Slot %1: at most %2 copies are printed in one run. Nothing was printed.")
                    .arg(number)
                    .arg(MaximumCopies));
        QSqlQuery item =
            m_db.exec(u"SELECT Code, Name, Retail FROM Stock WHERE Code = ?"_s, {typed});
        if (!item.next())
            throw CommandRefused(LabelsTitle,
                tr("Slot %1: there is no item with the code \"%2\". Nothing was printed.")
                    .arg(number)
                    .arg(typed));
        const QString code = item.value(0).toString();
        const QString name = item.value(1).toString();
        const Decimal retail = moneyOrZero(item.value(2));
        // The values are copied out by now, so the statement can be released before the next
        // slot's query and the delete below use the same connection.
        item.finish();
        bool encodable = !code.isEmpty();
        for (const QChar c : code.toUpper())
            encodable = encodable && code39Character(c);
        // A count of 0 stands for a code that cannot be drawn. Refusing it here also keeps the
        // division below from a zero divisor.
        const int modules = encodable ? report::code39Modules(code) : 0;
        if (modules == 0)
            throw CommandRefused(LabelsTitle,
                tr("Slot %1: the code \"%2\" cannot be printed as a bar code: Code 39 holds only "
                   "the letters A to Z, the digits, the blank and - . $ / + %. Nothing was "
                   "printed.")
                    .arg(number)
                    .arg(code));
        // A bar code 45 mm wide leaves about 0.28 mm for each of 160 modules, which is refused,
        // and about 0.35 mm for each of 130, which passes.
        if (width / modules < MinimumBarMm)
            throw CommandRefused(LabelsTitle,
                tr("Slot %1: the code \"%2\" is too long for these labels: its bars would be too "
                   "thin to scan. These labels take codes of at most %3 characters. Nothing was "
                   "printed.")
                    .arg(number)
                    .arg(code)
                    .arg(longestCode(options)));
        const QString barcode = u'*' + (capitals ? code.toUpper() : code) + u'*';
        labels.append({{barcode, caption(options, code, name, retail)}, copies});
        total += copies;
    }
    // Thrown before the delete, so a run without labels leaves the rows of the previous print in
    // place.
    if (total == 0)
        throw CommandRefused(LabelsTitle,
            tr("There are no labels to print: give an item code and the copies (above 0) in at "
               "least one slot."));

    const QString nameLine = nameText.trimmed().toUpper();
    const QStringList columns = cells(options);
    const QList<QList<Label>> rows = place(labels, perRow);
    QList<QVariantList> stored;
    for (qsizetype r = 0; r < rows.size(); ++r) {
        QVariantList values {qint64(r + 1), m_computerName};
        for (const Label &label : rows.at(r)) {
            // A null bar code marks an empty position, and the name line below depends on it. The
            // caption cannot serve as the mark, since a filled label may have just a blank for
            // one.
            values << (label.barcode.isEmpty() ? QVariant() : QVariant(label.barcode));
            values << (label.barcode.isEmpty() ? QVariant() : QVariant(label.caption));
        }
        stored.append(values);
    }

    LabelPrint result;
    result.report = reportName(options);
    {
        // The delete is limited to this computer's name, so other workstations' labels stay. Two
        // workstations sharing a name would replace each other's rows. SNO restores the placing
        // order when the rows are read back.
        Transaction transaction(m_db);
        m_db.exec(u"DELETE FROM General WHERE CompN = ?"_s, {m_computerName});
        InsertRows(m_db, u"General"_s, QStringList {u"SNO"_s, u"CompN"_s} + columns, stored);
        result.data = report::ReportData::fromQuery(m_db,
            u"SELECT "_s + columns.join(u", "_s) + u" FROM General WHERE CompN = ? ORDER BY SNO"_s,
            {m_computerName});
        transaction.commit();
    }
    // The name line stands above every filled label, and only there.
    for (int p = 0; p < perRow; ++p)
        result.data.columns << (perRow == 1 ? u"LbName"_s : u"LbName%1"_s.arg(p + 1));
    for (QVariantList &row : result.data.rows) {
        // Bar codes stand at the even places and the names are appended behind all pairs, so 2 * p
        // stays valid. With three across, the bar codes are at 0, 2 and 4 and the names go to 6, 7
        // and 8.
        for (int p = 0; p < perRow; ++p)
            row << (row.at(2 * p).toString().isEmpty() ? QString() : nameLine);
    }
    // The name columns stay in the data and are only hidden, so these names must match the ones
    // added above.
    if (!options.printName) {
        for (int p = 0; p < perRow; ++p)
            result.context.hidden.insert(perRow == 1 ? u"LbName"_s : u"LbName%1"_s.arg(p + 1));
    }
    return result;
}

} // namespace vireo::pharmacy
