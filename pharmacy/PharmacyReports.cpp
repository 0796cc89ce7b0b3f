/*
 * Builds the sale and purchase reports from the database and answers the lookups behind their
 * filter fields. A listing call first checks the user's right, turns the criteria into SQL
 * conditions with bound values, then walks the rows once, adding display texts, totals and, on
 * request, the raw values for printing. The label methods describe the same criteria in words and
 * must be given the criteria and listing that belong together. The remaining methods supply
 * choices, check typed patient numbers and find free export file names.
 */
#include "PharmacyReports.h"

#include "Clock.h"
#include "CommandRunner.h"
#include "DataHelpers.h"
#include "Rights.h"
#include "StockCard.h"

#include <QDir>
#include <QFileInfo>
#include <QLocale>
#include <QRegularExpression>
#include <QSqlQuery>

namespace vireo::pharmacy {

using namespace Qt::StringLiterals;

namespace {

// The C locale gives English month names whatever the computer's language: the format
// "dd-MMM-yyyy" yields 05-Mar and the year.
QString englishDate(const QDate &date, const QString &format)
{
    return QLocale::c().toString(date, format);
}

// A NULL number is displayed as 0, not as an empty cell.
QString wholeText(const QVariant &value)
{
    return QString::number(value.isNull() ? 0 : value.toLongLong());
}

// Amounts summed on the engine come back as whole ten-thousandths.
Decimal summed(const QVariant &units)
{
    // SUM gives NULL when it has no value to add, which counts as 0 here. A sum of 12.50 arrives
    // as 125000.
    return Decimal::fromUnits(units.isNull() ? 0 : units.toLongLong());
}

// Conditions and their bound values, grown together: the values must stand in the order of the
// placeholders in sql.
struct Filter
{
    QString sql;
    QVariantList values;
    // Each clause starts with " AND ", since the queries put the text straight after "WHERE 1 =
    // 1". An empty filter then leaves a valid query.
    void add(const QString &clause, const QVariantList &more)
    {
        sql += clause;
        values << more;
    }
};

// The documents' dates, read and written "dd-MM-yyyy" once per day: a month's list repeats
// each day thousands of times.
class DayTexts
{
public:
    // Also refreshes text(), so it must be called for a row before text() is read.
    QDate date(const QVariant &stored)
    {
        const QString raw = stored.toString();
        // Converts only when the stored value differs from the previous row's. The result is right
        // in any row order; the saving comes from the queries sorting by Dat.
        if (raw != m_raw) {
            m_raw = raw;
            m_date = StoredDate(stored);
            m_text = englishDate(m_date, u"dd-MM-yyyy"_s);
        }
        return m_date;
    }
    // The text of the day last read.
    const QString &text() const { return m_text; }

private:
    QString m_raw;
    QDate m_date;
    QString m_text;
};

// Used for both StockSale2 and QStokcSaleSummary, so a condition added for all layouts may name
// only columns that both have. Company and item are limited to the item-wise layouts.
Filter saleFilter(const Dialect &d, const SaleCriteria &c)
{
    Filter f;
    if (c.period) {
        // The date bounds let the date index find the period; the moments decide.
        const QString moment = d.momentParameter();
        // For 1 March 08:00 to 3 March 12:00, the Dat bounds admit all three days, and the TM
        // bounds then drop what lies before 08:00 on the first and after 12:00 on the last. The
        // values follow the placeholders: two dates, then two moments.
        f.add(u" AND Dat >= ? AND Dat <= ? AND TM >= "_s + moment + u" AND TM <= "_s + moment,
            {c.period->first.date(), c.period->second.date(), Dialect::momentValue(c.period->first),
                Dialect::momentValue(c.period->second)});
    }
    if (c.invoices)
        f.add(u" AND InvNo >= ? AND InvNo <= ?"_s, {c.invoices->first, c.invoices->second});
    // For the invoice summary a company or item is ignored even if the caller has set it.
    const bool itemWise = c.layout != SaleLayout::InvoiceSummary;
    if (itemWise && c.company)
        f.add(u" AND cmp = ?"_s, {*c.company});
    if (c.patient)
        f.add(u" AND PID = ?"_s, {*c.patient});
    if (itemWise && c.item)
        f.add(u" AND Code = ?"_s, {*c.item});
    // SaleChoice::All adds no condition, so sales and returns both come through.
    if (c.choice == SaleChoice::Sale)
        f.add(u" AND SType = ?"_s, {u"S"_s});
    else if (c.choice == SaleChoice::Return)
        f.add(u" AND SType = ?"_s, {u"R"_s});
    return f;
}

// Serves the detailed and the summarized purchase list, which read the same StockPurchase. The
// period is by whole days here, with no time of day.
Filter purchaseFilter(const PurchaseCriteria &c)
{
    Filter f;
    if (c.dates)
        f.add(u" AND Dat >= ? AND Dat <= ?"_s, {c.dates->first, c.dates->second});
    if (c.cards)
        f.add(u" AND Crd >= ? AND Crd <= ?"_s, {c.cards->first, c.cards->second});
    if (c.company)
        f.add(u" AND cmp = ?"_s, {*c.company});
    if (c.supplier)
        f.add(u" AND sID = ?"_s, {*c.supplier});
    if (c.item)
        f.add(u" AND Code = ?"_s, {*c.item});
    // In categ, 1 marks a purchase and 2 a return; the choice of both adds no condition.
    if (c.choice == PurchaseChoice::Purchase)
        f.add(u" AND categ = 1"_s, {});
    else if (c.choice == PurchaseChoice::Return)
        f.add(u" AND categ = 2"_s, {});
    return f;
}

// The query must give the key as its first column and the name as its second. The key is in the
// text, so equal names stay distinct, and also beside it, so callers need not parse it.
QList<ListEntry> entries(
    Database &db, const QString &sql, bool keyFirst, const QVariantList &values = {})
{
    QList<ListEntry> list;
    QSqlQuery rows = db.exec(sql, values);
    while (rows.next()) {
        const qint64 key = rows.value(0).toLongLong();
        const QString name = rows.value(1).toString();
        list << ListEntry {keyFirst ? QString::number(key) + u"      "_s + name
                                    : name + u"      "_s + QString::number(key),
            key};
    }
    return list;
}

// Throws instead of returning a result, so a caller that goes on has the right.
void requireFlag(Flag flag)
{
    if (!currentUser().rights.has(MedicineSection, flag))
        throw CommandRefused(refusalTitle(Refusal::NotGranted), refusalText(Refusal::NotGranted));
}

} // namespace

// Always two decimals, for the screen; the values for the printed report use toShortString()
// instead.
QString totalText(const Decimal &value)
{
    return value.toString(2);
}

// Unset units give an empty text, which differs from a counted zero, "Units : 0".
QString unitsText(const std::optional<qint64> &units)
{
    return units ? u"Units : "_s + QString::number(*units) : QString();
}

PharmacyReports::PharmacyReports(Database &db)
    : m_db(db)
{ }

void PharmacyReports::requireSaleReports() const
{
    requireFlag(Flag::RC);
}

void PharmacyReports::requirePurchaseReports() const
{
    requireFlag(Flag::RD);
}

// Fills one of three layouts. rows holds display texts in the order of headers; data, filled only
// with forReport, holds the values for the printed report in the order of data.columns. The two
// orders differ, so a new column has to be placed in each separately.
ReportListing PharmacyReports::saleListing(const SaleCriteria &criteria, bool forReport)
{
    DayTexts days;
    // Comes before any query, so a refused user causes no database work.
    requireSaleReports();
    const Dialect &d = m_db.dialect();
    const Filter filter = saleFilter(d, criteria);
    ReportListing listing;
    if (criteria.layout == SaleLayout::Detailed) {
        listing.report = u"rptSale"_s;
        listing.headers = {u"Dated"_s, u"InvNo"_s, u"SType"_s, u"Code"_s, u"Name"_s, u"InvTime"_s,
            u"Sale"_s, u"Unt1"_s, u"profit"_s, u"NetAmt"_s};
        // Zero-based positions in headers, here InvNo, Sale, Unt1, profit and NetAmt. They must be
        // adjusted whenever a header is added or moved.
        listing.numericColumns = {1, 6, 7, 8, 9};
        // The printed report has InvTime last and an extra Net2, so the value rows below follow
        // this list and not the headers.
        listing.data.columns = {u"Dat"_s, u"InvNo"_s, u"SType"_s, u"Code"_s, u"Name"_s, u"Sale"_s,
            u"Unt1"_s, u"profit"_s, u"NetAmt"_s, u"Net2"_s, u"InvTime"_s};
        qint64 units = 0;
        // Sorting past the invoice down to Typ and SNO keeps the lines of one invoice in a fixed
        // order.
        QSqlQuery rows = m_db.exec(u"SELECT Dat, InvNo, SType, Code, Name, InvTime, Qty1, UNT1, "
                                   "Prof1, Net1 FROM StockSale2 WHERE 1 = 1"_s +
                filter.sql + u" ORDER BY Dat, TM, InvNo, Typ, SNO"_s,
            filter.values);
        while (rows.next()) {
            // Called before the row is built, because days.text() there returns the day this call
            // has read.
            const QDate date = days.date(rows.value(0));
            const Decimal profit = moneyOrZero(rows.value(8));
            const Decimal net = moneyOrZero(rows.value(9));
            const qint64 qty = rows.value(6).toLongLong();
            // Totals grow in the same loop as the rows, so they match the list without a second
            // query.
            units += qty;
            listing.netTotal += net;
            listing.secondTotal += profit;
            listing.rows << QStringList {days.text(), wholeText(rows.value(1)),
                rows.value(2).toString(), rows.value(3).toString(), rows.value(4).toString(),
                rows.value(5).toString(), QString::number(qty), wholeText(rows.value(7)),
                profit.toString(2), net.toString(2)};
            // Net2 is the net amount less the profit: net 120 with profit 30 gives 90.
            if (forReport)
                listing.data.rows << QVariantList {date, rows.value(1).toLongLong(),
                    rows.value(2).toString(), rows.value(3).toString(), rows.value(4).toString(),
                    qty, rows.value(7).toLongLong(), profit.toShortString(), net.toShortString(),
                    (net - profit).toShortString(), rows.value(5).toString()};
        }
        listing.units = units;
    } else if (criteria.layout == SaleLayout::Grouped) {
        listing.report = u"rptSale2"_s;
        listing.headers = {
            u"SType"_s, u"Code"_s, u"Name"_s, u"Sale"_s, u"Units"_s, u"Profit"_s, u"NetAmt"_s};
        listing.numericColumns = {3, 4, 5, 6};
        listing.data.columns = {u"SType"_s, u"Code"_s, u"Name"_s, u"Sale"_s, u"Units"_s,
            u"Profit"_s, u"NetAmt"_s, u"Net2"_s};
        qint64 units = 0;
        // The engine does the summing. Grouping starts with SType, so sales and returns of an item
        // make separate lines, and it includes Name, so one code stored under two names gives two
        // lines.
        QSqlQuery rows = m_db.exec(u"SELECT SType, Code, Name, SUM(Qty1), SUM(UNT1), "_s +
                d.exactMoneySum(u"Prof1"_s) + u", "_s + d.exactMoneySum(u"Net1"_s) +
                u" FROM StockSale2 WHERE 1 = 1"_s + filter.sql +
                u" GROUP BY SType, Code, Name ORDER BY SType, Code, Name"_s,
            filter.values);
        while (rows.next()) {
            const qint64 qty = rows.value(3).toLongLong();
            // These columns come from exactMoneySum() as whole units, so they go through summed()
            // and not moneyOrZero() as in the detailed layout.
            const Decimal profit = summed(rows.value(5));
            const Decimal net = summed(rows.value(6));
            units += qty;
            listing.netTotal += net;
            listing.secondTotal += profit;
            listing.rows << QStringList {rows.value(0).toString(), rows.value(1).toString(),
                rows.value(2).toString(), QString::number(qty), wholeText(rows.value(4)),
                profit.toString(2), net.toString(2)};
            if (forReport)
                listing.data.rows << QVariantList {rows.value(0).toString(),
                    rows.value(1).toString(), rows.value(2).toString(), qty,
                    rows.value(4).toLongLong(), profit.toShortString(), net.toShortString(),
                    (net - profit).toShortString()};
        }
        listing.units = units;
    } else {
        // frmSale::showListing() compares this name to choose the caption of the second total;
        // renaming it here alone would label the gross amount as profit.
        listing.report = u"rptSaleInvSum"_s;
        listing.headers = {u"SType"_s, u"InvNo"_s, u"PID"_s, u"PName"_s, u"Dat"_s, u"InvTime"_s,
            u"GTotal"_s, u"DiscAmt"_s, u"NetTotal"_s};
        listing.numericColumns = {1, 2, 6, 7, 8};
        // PID is shown on the screen but not passed to the printed report, and the patient's name
        // comes after the time here.
        listing.data.columns = {u"SType"_s, u"InvNo"_s, u"Dat"_s, u"InvTime"_s, u"PName"_s,
            u"GTotal"_s, u"DiscAmt"_s, u"NetTotal"_s};
        // One row per invoice, with no item columns. The units stay unset in this layout, which
        // leaves the units label empty.
        QSqlQuery rows = m_db.exec(u"SELECT SType, InvNo, PID, PName, Dat, InvTime, GTotal, "
                                   "DiscAmt, NetTotal FROM QStokcSaleSummary WHERE 1 = 1"_s +
                filter.sql + u" ORDER BY Dat, TM, InvNo, SType"_s,
            filter.values);
        while (rows.next()) {
            const QDate date = days.date(rows.value(4));
            const Decimal gross = moneyOrZero(rows.value(6));
            const Decimal discount = moneyOrZero(rows.value(7));
            const Decimal net = moneyOrZero(rows.value(8));
            listing.netTotal += net;
            // The second total is the gross amount here, where the item-wise layouts add up the
            // profit.
            listing.secondTotal += gross;
            listing.rows << QStringList {rows.value(0).toString(), wholeText(rows.value(1)),
                wholeText(rows.value(2)), rows.value(3).toString(), days.text(),
                rows.value(5).toString(), gross.toString(2), discount.toString(2), net.toString(2)};
            if (forReport)
                listing.data.rows << QVariantList {rows.value(0).toString(),
                    rows.value(1).toLongLong(), date, rows.value(5).toString(),
                    rows.value(3).toString(), gross.toShortString(), discount.toShortString(),
                    net.toShortString()};
        }
    }
    return listing;
}

// The keys are the names of label fields in the report, so they must match it exactly. A filter
// that is unset is printed as "All"; the texts are used only where the matching criterion is set.
report::ReportContext PharmacyReports::saleLabels(
    const SaleCriteria &c, const FilterTexts &texts, const ReportListing &listing) const
{
    const bool itemWise = c.layout != SaleLayout::InvoiceSummary;
    report::ReportContext context;
    auto &labels = context.labelTexts;
    // "hh" together with "AP" gives a 12-hour clock: 14:05:00 prints as 02:05:00  PM.
    labels.insert(u"Label10"_s,
        c.period ? u"From Date : "_s + englishDate(c.period->first.date(), u"dd-MMM-yyyy"_s) +
                u"   To Date : "_s + englishDate(c.period->second.date(), u"dd-MMM-yyyy"_s) +
                u" (From : "_s + QLocale::c().toString(c.period->first.time(), u"hh:mm:ss  AP"_s) +
                u")"_s
                 : u"Date:  All"_s);
    labels.insert(u"Label11"_s,
        c.invoices ? u"From Inv No # "_s + QString::number(c.invoices->first) +
                u"  To Inv No # "_s + QString::number(c.invoices->second)
                   : u"Inv No #   All "_s);
    // saleFilter() ignores company and item for the invoice summary, so no label mentions them
    // there.
    if (itemWise) {
        labels.insert(u"Label13"_s,
            c.company ? u"Company : "_s + texts.company.toUpper() : u"Company : All"_s);
        labels.insert(u"Label16"_s,
            c.item ? u"Item Name : "_s + *c.item + u": "_s + texts.itemName : u"Name : All"_s);
    }
    labels.insert(
        u"Label14"_s, c.patient ? u"Patient : "_s + texts.party.toUpper() : u"Customer : All"_s);
    labels.insert(
        u"Label17"_s, u"Reporting Date : "_s + englishDate(Clock::today(), u"MMMM dd, yyyy"_s));
    // Follows the same three cases as the SType condition in saleFilter().
    labels.insert(u"Label6"_s,
        c.choice == SaleChoice::Sale         ? u"Sale Only"_s
            : c.choice == SaleChoice::Return ? u"Return Only"_s
                                             : u"Sale and Return"_s);
    if (c.layout == SaleLayout::Detailed) {
        // The figures the screen shows under its list.
        labels.insert(u"Label18"_s, totalText(listing.netTotal));
        labels.insert(u"Label20"_s, totalText(listing.secondTotal));
        labels.insert(u"Label22"_s, unitsText(listing.units));
    }
    return context;
}

// Both layouts give units and a net total; secondTotal is left untouched. As in saleListing(), the
// right is checked first and data is filled only with forReport.
ReportListing PharmacyReports::purchaseListing(const PurchaseCriteria &criteria, bool forReport)
{
    DayTexts days;
    requirePurchaseReports();
    const Filter filter = purchaseFilter(criteria);
    ReportListing listing;
    qint64 units = 0;
    if (!criteria.summarized) {
        listing.report = u"rptPurchRep"_s;
        listing.headers = {
            u"Dated"_s, u"Crd"_s, u"Code"_s, u"Name"_s, u"Purch"_s, u"Disc"_s, u"NetAmt"_s};
        listing.numericColumns = {1, 4, 5, 6};
        // Screen and printed report share one column order here, unlike the sale layouts.
        listing.data.columns = listing.headers;
        // The quantity shown is Qty and Bon together: 10 and 2 make 12 in the Purch column and in
        // the units.
        QSqlQuery rows = m_db.exec(u"SELECT Dat, Crd, Code, Name, Qty + Bon, Disc, Net "
                                   "FROM StockPurchase WHERE 1 = 1"_s +
                filter.sql + u" ORDER BY Dat, Crd, categ, SNO"_s,
            filter.values);
        while (rows.next()) {
            // The returned date is not needed; the call is made so that days.text() holds this
            // row's day.
            days.date(rows.value(0));
            const qint64 packs = rows.value(4).toLongLong();
            const Decimal discount = moneyOrZero(rows.value(5));
            const Decimal net = moneyOrZero(rows.value(6));
            units += packs;
            listing.netTotal += net;
            // Refers to the text inside days, which the next call of date() may change, so it is
            // good for this row only. The printed report also receives this text, where the sale
            // report receives a QDate.
            const QString &dated = days.text();
            listing.rows << QStringList {dated, wholeText(rows.value(1)), rows.value(2).toString(),
                rows.value(3).toString(), QString::number(packs), discount.toShortString(),
                net.toString(2)};
            if (forReport)
                listing.data.rows << QVariantList {dated, rows.value(1).toLongLong(),
                    rows.value(2).toString(), rows.value(3).toString(), packs,
                    discount.toShortString(), net.toShortString()};
        }
    } else {
        listing.report = u"rptPurchRep2"_s;
        listing.headers = {u"Code"_s, u"Name"_s, u"Purch"_s, u"NetAmt"_s};
        listing.numericColumns = {2, 3};
        listing.data.columns = listing.headers;
        // One line per code and name. Without a condition on categ, purchases and returns of an
        // item fall into the same line.
        QSqlQuery rows = m_db.exec(u"SELECT Code, Name, SUM(Qty + Bon), "_s +
                m_db.dialect().exactMoneySum(u"Net"_s) + u" FROM StockPurchase WHERE 1 = 1"_s +
                filter.sql + u" GROUP BY Code, Name ORDER BY Code, Name"_s,
            filter.values);
        while (rows.next()) {
            const qint64 packs = rows.value(2).toLongLong();
            // A whole-unit sum from exactMoneySum(), hence summed() and not moneyOrZero().
            const Decimal net = summed(rows.value(3));
            units += packs;
            listing.netTotal += net;
            listing.rows << QStringList {rows.value(0).toString(), rows.value(1).toString(),
                QString::number(packs), net.toString(2)};
            if (forReport)
                listing.data.rows << QVariantList {
                    rows.value(0).toString(), rows.value(1).toString(), packs, net.toShortString()};
        }
    }
    listing.units = units;
    return listing;
}

// Works as saleLabels() does, with the supplier as the party. Company and item are labelled in
// both layouts, because purchaseFilter() applies them in both.
report::ReportContext PharmacyReports::purchaseLabels(
    const PurchaseCriteria &c, const FilterTexts &texts, const ReportListing &listing) const
{
    report::ReportContext context;
    auto &labels = context.labelTexts;
    labels.insert(u"Label10"_s,
        c.dates ? u"From Date : "_s + englishDate(c.dates->first, u"dd-MMM-yyyy"_s) +
                u"   To Date : "_s + englishDate(c.dates->second, u"dd-MMM-yyyy"_s)
                : u"Date:  All"_s);
    labels.insert(u"Label11"_s,
        c.cards ? u"From Card No # "_s + QString::number(c.cards->first) + u"  To Card No # "_s +
                QString::number(c.cards->second)
                : u"Card No #   All "_s);
    labels.insert(
        u"Label13"_s, c.company ? u"Company : "_s + texts.company.toUpper() : u"Company : All"_s);
    labels.insert(
        u"Label14"_s, c.supplier ? u"Supplier : "_s + texts.party.toUpper() : u"Supplier : All"_s);
    labels.insert(u"Label16"_s,
        c.item ? u"Item Name : "_s + *c.item + u": "_s + texts.itemName : u"Name : All"_s);
    labels.insert(
        u"Label17"_s, u"Reporting Date : "_s + englishDate(Clock::today(), u"MMMM dd, yyyy"_s));
    labels.insert(u"Label6"_s,
        c.choice == PurchaseChoice::Purchase     ? u"Purchase Only"_s
            : c.choice == PurchaseChoice::Return ? u"P.Return Only"_s
                                                 : u"Purchase + P.Return"_s);
    labels.insert(u"Label18"_s, totalText(listing.netTotal));
    // The two reports carry the units in different fields: Label20 when summarized, Label22 when
    // detailed.
    labels.insert(c.summarized ? u"Label20"_s : u"Label22"_s, unitsText(listing.units));
    return context;
}

QList<ListEntry> PharmacyReports::saleCompanies()
{
    // Sorted by name, so the name leads the entry text; the purchase list below is sorted by ID
    // and leads with the number.
    return entries(m_db, u"SELECT ID, Name FROM Company ORDER BY Name, ID"_s, false);
}

QList<ListEntry> PharmacyReports::purchaseCompanies()
{
    return entries(m_db, u"SELECT ID, Name FROM Company ORDER BY ID"_s, true);
}

QList<ListEntry> PharmacyReports::suppliers()
{
    // The number leads the text although the order is by name.
    return entries(m_db, u"SELECT SID, Name FROM Supplier ORDER BY Name, SID"_s, true);
}

// Digits search by patient number, anything else by the beginning of the name. Blank text returns
// an empty list without a query.
QList<ListEntry> PharmacyReports::patientsStartingWith(const QString &text, int limit)
{
    const QString typed = text.trimmed();
    if (typed.isEmpty())
        return {};
    const Dialect &d = m_db.dialect();
    // Twelve digits at most keep all the products below well inside 64 bits. A longer run of
    // digits is searched as a name.
    static const QRegularExpression digits(u"^[0-9]{1,12}$"_s);
    if (digits.match(typed).hasMatch()) {
        // The numbers whose decimal digits begin with the typed ones: the number itself and,
        // for each further digit, one range of the key's index.
        const qint64 typedNumber = typed.toLongLong();
        QStringList ranges {u"PID = ?"_s};
        QVariantList values {typedNumber};
        // No number is written with a leading zero, so such input can only match itself: "007"
        // finds patient 7 and adds no ranges.
        if (!typed.startsWith(u'0')) {
            qint64 scale = 1;
            // For "42" the conditions are 42 itself, 420 to 429, 4200 to 4299 and so on, up to
            // numbers of twelve digits, which makes ten ranges.
            for (int extra = 1; typed.size() + extra <= 12; ++extra) {
                scale *= 10;
                ranges << u"PID BETWEEN ? AND ?"_s;
                // The upper end is one below the next prefix: (42 + 1) * 10 - 1 = 429. Two values
                // are added for the two placeholders of the range.
                values << typedNumber * scale << (typedNumber + 1) * scale - 1;
            }
        }
        // Ordering by number puts the shortest matches first, so the typed number itself leads if
        // it exists and the limit cuts off the longest ones.
        return entries(m_db,
            u"SELECT PID, PName FROM Patients WHERE "_s + ranges.join(u" OR "_s) +
                u" ORDER BY PID "_s + d.limitClause(limit),
            true, values);
    }
    return entries(m_db,
        u"SELECT PID, PName FROM Patients WHERE "_s + d.likePredicate(u"PName"_s) +
            u" ORDER BY "_s + d.prefixOrder(u"PName"_s) + u", PID "_s + d.limitClause(limit),
        true, {Dialect::prefixPattern(typed)});
}

// Returns the number of an existing patient or throws CommandRefused, so the caller never filters
// by an unknown number.
qint64 PharmacyReports::typedPatient(const QString &text)
{
    // The number must end the text or be followed by a space. "42" and a complete list entry such
    // as "42      Name" both give 42, while "42abc" is refused.
    static const QRegularExpression leadingNumber(u"^\\s*([0-9]{1,12})(\\s|$)"_s);
    const QRegularExpressionMatch match = leadingNumber.match(text);
    if (!match.hasMatch())
        throw CommandRefused(u"Error"_s,
            tr("Choose a patient from the list, or type a patient number: \"%1\" is not one.")
                .arg(text.trimmed()));
    const qint64 pid = match.captured(1).toLongLong();
    // Checked here so that a mistyped number gives a message and not an empty report.
    if (!HasRows(m_db, u"SELECT 1 FROM Patients WHERE PID = ?"_s, {pid}))
        throw CommandRefused(u"Error"_s, tr("There is no patient with the number %1.").arg(pid));
    return pid;
}

// Trims the code as the screens' criteria() do, so the name shown belongs to the code that is
// filtered. A blank or unknown code gives an empty name.
QString PharmacyReports::itemName(const QString &code)
{
    if (code.trimmed().isEmpty())
        return {};
    return LookupValue(m_db, u"Stock"_s, u"Name"_s, u"Code = ?"_s, {code.trimmed()})
        .valueOr(QString())
        .toString();
}

// One less than the number the next invoice would get. If that is 1, the result is 0 and the
// offered range of 1 to 0 matches no invoice.
qint64 PharmacyReports::lastInvoice()
{
    return NextNumber(m_db, u"InvM"_s, u"InvNo"_s) - 1;
}

qint64 PharmacyReports::lastCard()
{
    return NextNumber(m_db, u"PurchM"_s, u"Crd"_s) - 1;
}

// Creates the folder if needed and returns a path that did not exist when tested. The file itself
// is not created, so the caller should write it at once.
QString newExportPath(const QString &folder, const QString &base, const QDateTime &moment)
{
    QDir().mkpath(folder);
    const QString stem = base + u'-' + moment.toString(u"yyyyMMdd-HHmmss"_s);
    QString path = QDir(folder).filePath(stem + u".xlsx"_s);
    // Two exports within the same second would share a name, so the second gets "-2" before the
    // extension, the next "-3", and so on until a name is free.
    for (int n = 2; QFileInfo::exists(path); ++n)
        path = QDir(folder).filePath(stem + u'-' + QString::number(n) + u".xlsx"_s);
    return path;
}

} // namespace vireo::pharmacy
