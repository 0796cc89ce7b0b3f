/*
 * Builds the pharmacy's stock reports and the choice lists that go with them: present stock with
 * its value, purchase and sale movements over a period, and item ledgers for the main store or one
 * section. A report method returns a PositionReport with the report's name, rows and labels. The
 * movement lists and both ledgers first check the user's right with require(), and may have
 * StockLedger recount the item. The ledgers share one path: requireItem() refuses an unknown code,
 * the lines of several tables are gathered as LedgerRow, and sortLedger() orders them before they
 * are numbered.
 */
#include "StockPositions.h"

#include "Clock.h"
#include "DataHelpers.h"
#include "StockLedger.h"

#include <algorithm>

namespace vireo::pharmacy {

using namespace Qt::StringLiterals;

namespace {

QString longDate(const QDate &date)
{
    // The C locale keeps the month name in English whatever the workstation's language: 5 March
    // 2024 gives 05-Mar-2024.
    return QLocale::c().toString(date, u"dd-MMM-yyyy"_s);
}

QString shortDate(const QDate &date)
{
    return QLocale::c().toString(date, u"dd-MM-yyyy"_s);
}

void addReportingDate(QHash<QString, QString> &labels)
{
    labels.insert(u"lblReportDate"_s, QLocale::c().toString(Clock::today(), u"dd/MM/yyyy"_s));
}

// One movement of a ledger, as it is sorted and printed.
struct LedgerRow
{
    bool opening = false;
    QDate date;
    QString details;
    qint64 number = 0;
    QString type;
    // The meaning of the four places depends on the ledger. The main store uses place 0 for packs
    // in and 1 for packs out; a section uses 0 and 1 for packs and pieces in, 2 and 3 for packs
    // and pieces out.
    qint64 quantities[4] = {0, 0, 0, 0};
};

// Opening first, then by date and document number; movements of one date and number keep
// the order of their lists.
void sortLedger(QList<LedgerRow> &rows)
{
    // The sort must be stable, because the comparison calls two lines equal when date and number
    // match. A purchase 7 and an issue 7 of the same day then stay in the order their queries were
    // run, purchase first.
    std::stable_sort(rows.begin(), rows.end(), [](const LedgerRow &a, const LedgerRow &b) {
        // Exactly one of the two is the opening here, so it goes first whichever side it is on.
        // The dates are not looked at, which matters for the section ledger, whose opening row has
        // no date.
        if (a.opening != b.opening)
            return a.opening;
        if (a.date != b.date)
            return a.date < b.date;
        return a.number < b.number;
    });
}

} // namespace

StockPositions::StockPositions(Database &db)
    : m_db(db)
{ }

// Returns only if the user holds the right in the medicine section; otherwise the exception ends
// the report. Callers run it before they read or recount anything.
void StockPositions::require(Flag flag)
{
    if (!currentUser().rights.has(MedicineSection, flag))
        throw CommandRefused(refusalTitle(Refusal::NotGranted), refusalText(Refusal::NotGranted));
}

qint64 StockPositions::sum(const QString &sql, const QVariantList &values)
{
    // A sum over no rows is null: it counts 0.
    const QVariant value = m_db.scalar(sql, values).value_or(QVariant());
    // Null and empty text are caught before the conversion, so an item without purchases adds 0 to
    // an opening balance.
    return value.isNull() || value.toString().isEmpty() ? 0 : ToWholeNumber(value);
}

QList<ListEntry> StockPositions::presentStockCompanies()
{
    // The entry for all companies carries AllCompanies as its value, which presentStock() compares
    // with to leave out the company filter.
    QList<ListEntry> entries {{u"All      -1"_s, AllCompanies}};
    QSqlQuery rows = m_db.exec(u"SELECT Name, ID FROM Company ORDER BY Name, ID"_s);
    while (rows.next())
        entries.append({rows.value(0).toString() + u"      "_s + rows.value(1).toString(),
            rows.value(1).toLongLong()});
    return entries;
}

QList<ListEntry> StockPositions::movementCompanies()
{
    QList<ListEntry> entries;
    QSqlQuery rows = m_db.exec(u"SELECT ID, Name FROM Company ORDER BY Name, ID"_s);
    while (rows.next())
        entries.append({rows.value(0).toString() + u"      "_s + rows.value(1).toString(),
            rows.value(0).toLongLong()});
    // Here the entry for all companies comes last and the texts start with the number, unlike
    // presentStockCompanies(); the value behind it is the same AllCompanies.
    entries.append({u"-1      All Companies"_s, AllCompanies});
    return entries;
}

QList<ListEntry> StockPositions::sections()
{
    // The main store is put in by hand so that it comes first, and the query leaves its number out
    // so that it cannot be listed twice if IssuePoints has a row for it.
    QList<ListEntry> entries {{u"0      "_s + tr("Main Store"), MainStoreSection}};
    QSqlQuery rows = m_db.exec(
        u"SELECT IssID, IssName FROM IssuePoints WHERE IssID <> ? ORDER BY IssName, IssID"_s,
        {MainStoreSection});
    while (rows.next())
        entries.append({rows.value(0).toString() + u"      "_s + rows.value(1).toString(),
            rows.value(0).toLongLong()});
    return entries;
}

QString StockPositions::itemName(const QString &code)
{
    // Falls back to an empty text when the lookup yields nothing, so a ledger heading still prints
    // with the code alone.
    return LookupValue(m_db, u"Stock"_s, u"Name"_s, u"Code = ?"_s, {code.trimmed()})
        .valueOr(QString())
        .toString();
}

QString StockPositions::movementTitle(Movement kind)
{
    switch (kind) {
    case Movement::Purchases:
        return tr("STOCK PURCHASE");
    case Movement::PurchaseReturns:
        return tr("PURCHASE RETURN");
    case Movement::Sales:
        return tr("STOCK SALE");
    case Movement::SaleReturns:
        return tr("SALE RETURN");
    }
    return {};
}

PositionReport StockPositions::presentStock(qint64 company, const QString &companyName)
{
    // The rows are read by position below, so the order of these columns must stay in step with
    // the row.at() numbers. The quantities are those stored in Stock; no recount is run for this
    // report.
    QString sql = u"SELECT Code, Name, Retail, TP, Disc, Cost, Qty, Units, Pack FROM Stock"_s;
    QVariantList values;
    if (company != AllCompanies) {
        sql += u" WHERE CMP = ?"_s;
        values << company;
    }
    const report::ReportData stored =
        report::ReportData::fromQuery(m_db, sql + u" ORDER BY Name, Code"_s, values);
    PositionReport result;
    result.report = u"rptStock"_s;
    result.data.columns = {u"Code"_s, u"Name"_s, u"Retail"_s, u"TP"_s, u"Disc"_s, u"Cost"_s,
        u"Qty"_s, u"Units"_s, u"Net"_s, u"Pack"_s};
    // Cost times whole packs: loose pieces and bonus packs are not valued here.
    for (const QVariantList &row : stored.rows) {
        // An item that costs 12.50 with 4 packs and 7 loose pieces in stock is valued at 4 x 12.50
        // = 50.
        const Decimal net = moneyOrZero(row.at(5)) * Decimal::fromInt(row.at(6).toLongLong());
        // The value goes in as the ninth column, before the pack size, so the ninth column read
        // (Pack) becomes the tenth printed. This order must match the column names set above.
        result.data.rows.append({row.at(0), row.at(1), row.at(2), row.at(3), row.at(4), row.at(5),
            row.at(6), row.at(7), net.toString(4), packOrOne(row.at(8))});
    }
    result.labels.insert(u"lblTitle"_s,
        tr("Main Store,     Company : ") +
            (company == AllCompanies ? tr("All") : companyName.trimmed()));
    return result;
}

// Chooses the tables by the kind of movement, builds one query over document headers, their lines
// and Stock, and names the result's columns for one of two report layouts. Both dates of the
// period are included.
PositionReport StockPositions::movementList(const MovementChoice &choice)
{
    const bool sales = choice.kind == Movement::Sales || choice.kind == Movement::SaleReturns;
    // Sales and their returns need a different right from purchases and theirs.
    require(sales ? Flag::RC : Flag::RRPt);
    const QString code = choice.code.trimmed();
    // The counts these lists sit beside are brought up to date first (a blank code: none).
    if (choice.kind != Movement::PurchaseReturns && !code.isEmpty())
        StockLedger(m_db).updateQty(code);

    struct Source
    {
        QString header;
        QString lines;
        QString number;
        QString columns;
    };
    // The table and column names put into the SQL text come from this fixed list alone. What the
    // user chose (dates, company, code) is bound as values instead.
    const Source source = [&]() -> Source {
        switch (choice.kind) {
        case Movement::Purchases:
            return {u"PurchM"_s, u"Purchase"_s, u"Crd"_s, u"Qty, %1.Net"_s};
        case Movement::PurchaseReturns:
            return {u"PRetM"_s, u"PReturn"_s, u"Crd"_s, u"Qty, %1.Net"_s};
        case Movement::Sales:
            return {u"InvM"_s, u"Invoice"_s, u"InvNo"_s, u"Qty, %1.Units, %1.Net"_s};
        case Movement::SaleReturns:
            return {u"InvR"_s, u"InvoiceR"_s, u"InvNo"_s, u"Qty, %1.Units, %1.Net"_s};
        }
        return {};
    }();
    const QString &h = source.header;
    const QString &l = source.lines;
    // The first part ends in "%2." so that the line table's name lands before Qty, the first of
    // source.columns. For purchases this gives "... Purchase.Batch, Purchase.Qty, Purchase.Net
    // FROM PurchM INNER JOIN Purchase ON PurchM.Crd = Purchase.Crd". The join to Stock supplies
    // the company for the filter below, and leaves out lines whose item has no row there.
    QString sql =
        u"SELECT %1.Dat, %1.%3, %2.Code, %2.Name, %2.Batch, %2."_s.arg(h, l, source.number) +
        source.columns.arg(l) +
        u" FROM %1 INNER JOIN %2 ON %1.%3 = %2.%3 INNER JOIN Stock ON %2.Code = Stock.Code "
        "WHERE %1.Dat >= ? AND %1.Dat <= ?"_s.arg(h, l, source.number);
    // The values are bound by position, so each condition added below must append its value in the
    // same step: dates, then company, then code.
    QVariantList values {choice.from, choice.to};
    if (choice.company != AllCompanies) {
        sql += u" AND Stock.CMP = ?"_s;
        values << choice.company;
    }
    // A blank code adds no condition, so the list then covers the items of the chosen company or
    // companies.
    if (choice.byItem && !code.isEmpty()) {
        sql += u" AND %1.Code = ?"_s.arg(l);
        values << code;
    }
    sql += u" ORDER BY %1.Dat, %1.%3, %2.SNO"_s.arg(h, l, source.number);

    PositionReport result;
    result.report = sales ? u"rptStockSale"_s : u"rptStockPurch"_s;
    result.data = report::ReportData::fromQuery(m_db, sql, values);
    // Replaces the query's own column names by those of the report. The lists must match the
    // SELECT in number and order: eight columns for sales, which have Units, and seven for
    // purchases.
    result.data.columns = sales
        ? QStringList {u"Dat"_s, u"InvNo"_s, u"Code"_s, u"Name"_s, u"Batch"_s, u"Qty"_s, u"Units"_s,
              u"Net"_s}
        : QStringList {u"Dat"_s, u"CRD"_s, u"Code"_s, u"Name"_s, u"Batch"_s, u"Qty"_s, u"Net"_s};
    result.labels.insert(u"Label3"_s, movementTitle(choice.kind));
    result.labels.insert(u"Label14"_s,
        tr("Company : ") +
            (choice.company == AllCompanies ? tr("All Companies") : choice.companyName.trimmed()));
    QString period = tr("From : %1  To : %2").arg(longDate(choice.from), longDate(choice.to));
    // The code is filled into its own piece of text, so a percent sign in it cannot be mistaken
    // for a place of the period text.
    if (choice.byItem)
        period += tr(",    Item Code : %1").arg(code);
    result.labels.insert(u"Label6"_s, period);
    addReportingDate(result.labels);
    return result;
}

// Returns only when the item exists, and in the given section if there is one. The code must come
// already trimmed, as both ledgers pass it.
void StockPositions::requireItem(const QString &code, std::optional<qint64> section)
{
    if (code.isEmpty())
        throw CommandRefused(LedgerTitle, tr("Enter the item code first. Nothing was printed."));
    const bool found = section
        ? CountRecords(m_db, u"Stock"_s, u"Code = ? AND IssID = ?"_s, {code, *section}) > 0
        : CountRecords(m_db, u"Stock"_s, u"Code = ?"_s, {code}) > 0;
    if (found)
        return;
    // Runs only after the search failed, to tell an item kept in another section from a code that
    // does not exist, so the user gets the fitting message.
    if (section && CountRecords(m_db, u"Stock"_s, u"Code = ?"_s, {code}) > 0)
        throw CommandRefused(LedgerTitle,
            tr("The item %1 is not kept in section %2. Nothing was printed.")
                .arg(code)
                .arg(*section));
    throw CommandRefused(LedgerTitle,
        tr("There is no item with the code \"%1\" in the stock. Nothing was printed.").arg(code));
}

// Lists what came into and went out of the main store in whole packs, with a running balance.
// Everything dated before the period is folded into the opening row; documents inside it get a row
// per line.
PositionReport StockPositions::mainStoreLedger(
    const QString &typedCode, const QDate &from, const QDate &to)
{
    require(Flag::RRPt);
    const QString code = typedCode.trimmed();
    // Must come before the recount: updateQty() accepts a code without a row silently, and the
    // ledger would then print with nothing but zeros.
    requireItem(code, std::nullopt);
    StockLedger(m_db).updateQty(code);

    // Packs in stock at the start of the first day. With opening 10 + 2 bonus, 20 bought, 15
    // issued, 3 returned by sections and 5 sent back to suppliers before that day: 12 + 20 - 15 +
    // 3 - 5 = 15. The "before" test here and the "from this day on" test of the queries below meet
    // without a gap or overlap, so no document counts twice.
    const qint64 opening = sum(u"SELECT OpQty + OpBonus FROM Stock WHERE Code = ?"_s, {code}) +
        sum(u"SELECT SUM(Purchase.Qty + Purchase.Bon) FROM Purchase INNER JOIN PurchM ON "
            "Purchase.Crd = PurchM.Crd WHERE Purchase.Code = ? AND PurchM.Dat < ?"_s,
            {code, from}) -
        sum(u"SELECT SUM(IssueDet.Qty) FROM IssueM INNER JOIN IssueDet ON IssueM.IssNo = "
            "IssueDet.IssNo WHERE IssueDet.Code = ? AND IssueM.IssDate < ?"_s,
            {code, from}) +
        sum(u"SELECT SUM(IssRetDet.Qty) FROM IssRM INNER JOIN IssRetDet ON IssRM.IRNo = "
            "IssRetDet.IRNo WHERE IssRetDet.Code = ? AND IssRM.IRDate < ?"_s,
            {code, from}) -
        sum(u"SELECT SUM(PReturn.Qty + PReturn.Bon) FROM PReturn INNER JOIN PRetM ON "
            "PReturn.Crd = PRetM.Crd WHERE PReturn.Code = ? AND PRetM.Dat < ?"_s,
            {code, from});

    QList<LedgerRow> rows;
    LedgerRow first;
    first.opening = true;
    first.date = from;
    first.details = tr("Opening Stock");
    first.type = tr("Opening");
    first.quantities[0] = opening;
    rows.append(first);
    struct Source
    {
        QString sql;
        QString type;
        bool in;
    };
    // Each query must give date, name, number and packs in this order and take code, from and to
    // as its values. The names come by LEFT JOIN, so a document whose supplier or section has no
    // row still appears, with blank details, and the balance stays complete. The order of the list
    // decides ties between documents of one date and number.
    const Source sources[] = {
        {u"SELECT PurchM.Dat, Supplier.Name, PurchM.Crd, Purchase.Qty + Purchase.Bon FROM "
         "Purchase INNER JOIN PurchM ON Purchase.Crd = PurchM.Crd LEFT JOIN Supplier ON "
         "PurchM.SID = Supplier.SID WHERE Purchase.Code = ? AND PurchM.Dat >= ? AND "
         "PurchM.Dat <= ? ORDER BY PurchM.Dat, PurchM.Crd, Purchase.SNO"_s,
            tr("Purchse"), true},
        {u"SELECT IssueM.IssDate, IssuePoints.IssName, IssueM.IssNo, IssueDet.Qty FROM IssueM "
         "INNER JOIN IssueDet ON IssueM.IssNo = IssueDet.IssNo LEFT JOIN IssuePoints ON "
         "IssueM.IssID = IssuePoints.IssID WHERE IssueDet.Code = ? AND IssueM.IssDate >= ? AND "
         "IssueM.IssDate <= ? ORDER BY IssueM.IssDate, IssueM.IssNo, IssueDet.SNO"_s,
            tr("Stock Issue"), false},
        {u"SELECT IssRM.IRDate, IssuePoints.IssName, IssRM.IRNo, IssRetDet.Qty FROM IssRM "
         "INNER JOIN IssRetDet ON IssRM.IRNo = IssRetDet.IRNo LEFT JOIN IssuePoints ON "
         "IssRM.IssID = IssuePoints.IssID WHERE IssRetDet.Code = ? AND IssRM.IRDate >= ? AND "
         "IssRM.IRDate <= ? ORDER BY IssRM.IRDate, IssRM.IRNo, IssRetDet.SNO"_s,
            tr("Issue Return"), true},
        {u"SELECT PRetM.Dat, Supplier.Name, PRetM.Crd, PReturn.Qty + PReturn.Bon FROM PReturn "
         "INNER JOIN PRetM ON PReturn.Crd = PRetM.Crd LEFT JOIN Supplier ON PRetM.SID = "
         "Supplier.SID WHERE PReturn.Code = ? AND PRetM.Dat >= ? AND PRetM.Dat <= ? "
         "ORDER BY PRetM.Dat, PRetM.Crd, PReturn.SNO"_s,
            tr("Purch Return"), false},
    };
    for (const Source &source : sources) {
        QSqlQuery moved = m_db.exec(source.sql, {code, from, to});
        while (moved.next()) {
            LedgerRow row;
            row.date = StoredDate(moved.value(0));
            row.details = moved.value(1).toString();
            row.number = moved.value(2).toLongLong();
            row.type = source.type;
            row.quantities[source.in ? 0 : 1] = ToWholeNumber(moved.value(3));
            rows.append(row);
        }
    }
    // Has to happen before the balance is added up, since each balance depends on the rows above
    // it.
    sortLedger(rows);

    PositionReport result;
    result.report = u"rptStockPosition"_s;
    result.data.columns = {
        u"ID"_s, u"Dat"_s, u"A1"_s, u"NBR"_s, u"Details"_s, u"A2"_s, u"B2"_s, u"C2"_s};
    qint64 balance = 0;
    for (qsizetype k = 0; k < rows.size(); ++k) {
        const LedgerRow &row = rows.at(k);
        // The opening row is first and brings its quantity in like a receipt. An opening of 15,
        // then 10 in, then 4 out gives balances of 15, 25 and 21.
        balance += row.quantities[0] - row.quantities[1];
        result.data.rows.append({qint64(k + 1), row.date, row.type, row.number, row.details,
            row.quantities[0], row.quantities[1], balance});
    }
    result.labels.insert(u"Label1"_s, tr("Item : %1 / %2").arg(code, itemName(code)));
    result.labels.insert(u"Label2"_s, tr("From : %1 To : %2").arg(shortDate(from), shortDate(to)));
    addReportingDate(result.labels);
    return result;
}

// Lists an item's movements for one section over all dates, with packs and pieces in separate
// columns. There is no running balance; the closing quantity is read from Stock and printed as a
// label.
PositionReport StockPositions::subSectionLedger(const QString &typedCode, qint64 section)
{
    require(Flag::RC);
    const QString code = typedCode.trimmed();
    requireItem(code, section);
    // Needed before the closing quantity is read at the end, which would otherwise show the count
    // as last stored.
    StockLedger(m_db).updateQty(code);

    QList<LedgerRow> rows;
    LedgerRow first;
    first.opening = true;
    first.details = tr("Opening Stock");
    first.type = tr("Opening");
    first.quantities[0] =
        sum(u"SELECT OpQty FROM Stock WHERE Code = ? AND IssID = ?"_s, {code, section});
    first.quantities[1] =
        sum(u"SELECT OpUnits FROM Stock WHERE Code = ? AND IssID = ?"_s, {code, section});
    rows.append(first);
    // Unlike the main store's sources, each carries its own values, because the queries for sales
    // and sale returns take the code alone while the others also take the section.
    struct Source
    {
        QString sql;
        QVariantList values;
        QString details;
        QString type;
        int packsAt; // where the packs go (A2 in, C2 out); the pieces go beside them
        // False for issues and issue returns, which move whole packs here; their queries select a
        // constant 0 in the fourth column to keep the same shape.
        bool pieces;
    };
    const Source sources[] = {
        {u"SELECT IssueM.IssDate, IssueM.IssNo, IssueDet.Qty, 0 FROM IssueDet INNER JOIN "
         "IssueM ON IssueDet.IssNo = IssueM.IssNo WHERE IssueDet.Code = ? AND IssueM.IssID = ? "
         "ORDER BY IssueM.IssDate, IssueM.IssNo, IssueDet.SNO"_s,
            {code, section}, tr("Stock Issued"), tr("Issued"), 0, false},
        // Sales and sale returns of the item are all of them, whichever section sold them.
        {u"SELECT InvM.Dat, InvM.InvNo, Invoice.Qty, Invoice.Units FROM InvM INNER JOIN "
         "Invoice ON InvM.InvNo = Invoice.InvNo WHERE Invoice.Code = ? "
         "ORDER BY InvM.Dat, InvM.InvNo, Invoice.SNO"_s,
            {code}, tr("Sale"), tr("Sale "), 2, true},
        {u"SELECT InvR.Dat, InvR.InvNo, InvoiceR.Qty, InvoiceR.Units FROM InvR INNER JOIN "
         "InvoiceR ON InvR.InvNo = InvoiceR.InvNo WHERE InvoiceR.Code = ? "
         "ORDER BY InvR.Dat, InvR.InvNo, InvoiceR.SNO"_s,
            {code}, tr("Sale Return"), tr("Sale Return"), 0, true},
        {u"SELECT IssRM.IRDate, IssRM.IRNo, IssRetDet.Qty, 0 FROM IssRetDet INNER JOIN IssRM "
         "ON IssRetDet.IRNo = IssRM.IRNo WHERE IssRetDet.Code = ? AND IssRM.IssID = ? "
         "ORDER BY IssRM.IRDate, IssRM.IRNo, IssRetDet.SNO"_s,
            {code, section}, tr("Issue Return"), tr("Issue Return"), 2, false},
    };
    for (const Source &source : sources) {
        QSqlQuery moved = m_db.exec(source.sql, source.values);
        while (moved.next()) {
            LedgerRow row;
            row.date = StoredDate(moved.value(0));
            row.number = moved.value(1).toLongLong();
            row.details = source.details;
            row.type = source.type;
            // A sale of 2 packs and 5 pieces has packsAt 2, so it fills places 2 and 3 (C2 = 2, D2
            // = 5). A sale return of the same size has packsAt 0 and fills A2 and B2.
            row.quantities[source.packsAt] = ToWholeNumber(moved.value(2));
            if (source.pieces)
                row.quantities[source.packsAt + 1] = ToWholeNumber(moved.value(3));
            rows.append(row);
        }
    }
    sortLedger(rows);

    PositionReport result;
    result.report = u"rptStUnitPosition"_s;
    result.data.columns = {
        u"ID"_s, u"Dat"_s, u"A1"_s, u"NBR"_s, u"Details"_s, u"A2"_s, u"B2"_s, u"C2"_s, u"D2"_s};
    for (qsizetype k = 0; k < rows.size(); ++k) {
        const LedgerRow &row = rows.at(k);
        // The opening row was given no date, so a null is printed in its place rather than an
        // invalid date.
        result.data.rows.append({qint64(k + 1), row.opening ? QVariant() : QVariant(row.date),
            row.type, row.number, row.details, row.quantities[0], row.quantities[1],
            row.quantities[2], row.quantities[3]});
    }
    QSqlQuery closing =
        m_db.exec(u"SELECT Qty, Units FROM Stock WHERE Code = ? AND IssID = ?"_s, {code, section});
    // If no row comes back, for example because the item was deleted since requireItem() found it,
    // the label shows blanks instead of a quantity.
    const bool found = closing.next();
    const QString qty = found ? closing.value(0).toString() : u" "_s;
    const QString units = found ? closing.value(1).toString() : u" "_s;
    result.labels.insert(u"Label1"_s, tr("Item : %1 / %2").arg(code, itemName(code)));
    result.labels.insert(u"Label2"_s, tr("Closing Stock :  Qty =%1,  Units =%2").arg(qty, units));
    addReportingDate(result.labels);
    return result;
}

} // namespace vireo::pharmacy
