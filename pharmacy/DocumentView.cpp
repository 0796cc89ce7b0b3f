/*
 * Reads stored sales, purchases and their returns for display, and steps from one number to the
 * next. The kind given at construction chooses the tables and the key column: InvNo for sales and
 * sale returns, Crd for purchases and purchase returns. show() fills one ShownDocument through the
 * sale or the purchase reader, which take header, grid and total in turn. Showing is not purely
 * reading, because a sale whose lines carry no net amounts has them worked out and stored first.
 * The rights checks are separate calls that throw, so callers make them before they act.
 */
#include "DocumentView.h"

#include "DataHelpers.h"
#include "PriceModel.h"
#include "Rights.h"
#include "StockCard.h"
#include "SupplierLedger.h"
#include "db/Transaction.h"

#include <QSqlQuery>

namespace vireo::pharmacy {

using namespace Qt::StringLiterals;

namespace {

QString money(const QVariant &value, int decimals = 2)
{
    return moneyOrZero(value).toString(decimals);
}

QString whole(const QVariant &value)
{
    return QString::number(value.isNull() ? 0 : value.toLongLong());
}

} // namespace

DocumentView::DocumentView(Database &db, DocumentKind kind)
    : m_db(db)
    , m_kind(kind)
{ }

QString DocumentView::headerTable() const
{
    switch (m_kind) {
    case DocumentKind::Sale:
        return u"InvM"_s;
    case DocumentKind::SaleReturn:
        return u"InvR"_s;
    case DocumentKind::Purchase:
        return u"PurchM"_s;
    case DocumentKind::PurchaseReturn:
        return u"PRetM"_s;
    }
    return {};
}

QString DocumentView::lineTable() const
{
    switch (m_kind) {
    case DocumentKind::Sale:
        return u"Invoice"_s;
    case DocumentKind::SaleReturn:
        return u"InvoiceR"_s;
    case DocumentKind::Purchase:
        return u"Purchase"_s;
    case DocumentKind::PurchaseReturn:
        return u"PReturn"_s;
    }
    return {};
}

qint64 DocumentView::highestNumber()
{
    // Purchase returns take their numbers from the lines in PReturn, not from the header table.
    // exists(), next() and previous() look there too, so all of them agree on which returns there
    // are.
    if (m_kind == DocumentKind::PurchaseReturn)
        return LargestNumber(m_db, u"PReturn"_s, u"Crd"_s);
    return LargestNumber(m_db, headerTable(), isSale() ? u"InvNo"_s : u"Crd"_s);
}

qint64 DocumentView::lowestNumber()
{
    if (m_kind != DocumentKind::PurchaseReturn)
        return 1;
    // MIN over an empty table gives null, so 0 means that there are no purchase returns yet.
    const auto lowest = m_db.scalar(u"SELECT MIN(Crd) FROM PReturn"_s);
    return lowest && !lowest->isNull() ? lowest->toLongLong() : 0;
}

std::optional<qint64> DocumentView::next(qint64 current)
{
    // Purchase return numbers may have gaps, so the next one is looked up: with returns 3 and 7,
    // next(3) gives 7 and next(7) gives nothing.
    if (m_kind == DocumentKind::PurchaseReturn) {
        const auto found = m_db.scalar(u"SELECT MIN(Crd) FROM PReturn WHERE Crd > ?"_s, {current});
        if (!found || found->isNull())
            return std::nullopt;
        return found->toLongLong();
    }
    // The other kinds count on by one up to the highest number without looking whether a document
    // has it, so the result can be a number for which exists() is false.
    if (current < highestNumber())
        return current + 1;
    return std::nullopt;
}

std::optional<qint64> DocumentView::previous(qint64 current)
{
    if (m_kind == DocumentKind::PurchaseReturn) {
        const auto found = m_db.scalar(u"SELECT MAX(Crd) FROM PReturn WHERE Crd < ?"_s, {current});
        if (!found || found->isNull())
            return std::nullopt;
        return found->toLongLong();
    }
    // Stops at 1, the lowestNumber() of these kinds.
    if (current > 1)
        return current - 1;
    return std::nullopt;
}

bool DocumentView::exists(qint64 number)
{
    if (m_kind == DocumentKind::PurchaseReturn)
        return HasRows(m_db, u"SELECT 1 FROM PReturn WHERE Crd = ?"_s, {number});
    return HasRows(m_db,
        u"SELECT 1 FROM %1 WHERE %2 = ?"_s.arg(headerTable(), isSale() ? u"InvNo"_s : u"Crd"_s),
        {number});
}

ShownDocument DocumentView::show(qint64 number)
{
    ShownDocument shown;
    // The number is set before reading, since both readers query by it. When nothing is stored
    // under it they return early and do not set found.
    shown.number = number;
    if (isSale())
        readSale(shown);
    else
        readPurchase(shown);
    return shown;
}

// Works out Net for the lines of a sale that has lines but no net amounts. It looks lines up by
// InvNo, so it suits only the sale tables.
void DocumentView::recomputeUncountedLines(qint64 number)
{
    const QString lines = lineTable();
    const QString sum = m_db.dialect().exactMoneySum(u"Net"_s);
    auto uncounted = [&] {
        QSqlQuery totals =
            m_db.exec(u"SELECT COUNT(*), %1 FROM %2 WHERE InvNo = ?"_s.arg(sum, lines), {number});
        totals.next();
        const qint64 count = totals.value(0).toLongLong();
        const qint64 units = totals.value(1).isNull() ? 0 : totals.value(1).toLongLong();
        // A null sum, from lines whose Net was never filled, counts as 0. A document without lines
        // is not uncounted, as there is nothing to fill. One line with an amount is enough to
        // leave all the lines as they are.
        return count > 0 && units == 0;
    };
    if (!uncounted())
        return;
    Transaction transaction(m_db);
    // Checked again inside the transaction: another desk may have counted it meanwhile.
    if (!uncounted())
        return;
    struct Line
    {
        qint64 sno;
        Decimal net;
    };
    // The new amounts are collected first and written after the query has gone out of scope, so no
    // row is updated while the same table is still being read.
    QList<Line> counted;
    {
        QSqlQuery rows = m_db.exec(u"SELECT SNO, STP, Disc, Stax, Qty, Units, Pack FROM %1 "
                                   "WHERE InvNo = ? ORDER BY SNO"_s.arg(lines),
            {number});
        while (rows.next()) {
            const QuantityPair pair {rows.value(4).toLongLong(), rows.value(5).toLongLong()};
            counted << Line {rows.value(0).toLongLong(),
                saleLineNet(moneyOrZero(rows.value(1)), moneyOrZero(rows.value(2)),
                    moneyOrZero(rows.value(3)), pair, packOrOne(rows.value(6)))};
        }
    }
    // A line is found by invoice and SNO together, so SNO has to be unique within an invoice;
    // otherwise one line's amount would overwrite another's.
    for (const Line &line : std::as_const(counted))
        m_db.exec(u"UPDATE %1 SET Net = ? WHERE InvNo = ? AND SNO = ?"_s.arg(lines),
            {storedMoney(line.net), number, line.sno});
    transaction.commit();
}

void DocumentView::readSale(ShownDocument &shown)
{
    const bool sale = m_kind == DocumentKind::Sale;
    const QString header = headerTable();
    {
        // The left join keeps a document whose patient has no row; name and address are then
        // empty. Rec and Returned are added at the end for a sale only, so columns 10 and 11 must
        // not be read for a sale return.
        QSqlQuery row = m_db.exec(
            u"SELECT %1.Dat, %1.PID, Patients.PName, Patients.Address, %1.InvTime, %1.PRNo, "
            "%1.RefNO, %1.DiscType, %1.Disc, %1.Net%2 FROM %1 LEFT OUTER JOIN Patients ON "
            "Patients.PID = %1.PID WHERE %1.InvNo = ?"_s.arg(
                header, sale ? u", InvM.Rec, InvM.Returned"_s : QString()),
            {shown.number});
        if (!row.next())
            return;
        shown.found = true;
        shown.date = StoredDate(row.value(0));
        shown.pid = row.value(1).toLongLong();
        shown.patientName = row.value(2).toString();
        shown.address = row.value(3).toString();
        shown.time = row.value(4).toString();
        shown.mrNumber = row.value(5).toString();
        shown.remarks = row.value(6).toString();
        // Only a stored 1 means an amount; null or any other number is read as a percentage.
        shown.discountKind =
            row.value(7).toInt() == 1 ? DiscountKind::Amount : DiscountKind::Percent;
        shown.discount = moneyOrZero(row.value(8));
        if (sale) {
            shown.received = moneyOrZero(row.value(10));
            shown.returned = moneyOrZero(row.value(11));
        }
    }
    // Has to come before the lines are read, or the grid and the total would still show the empty
    // amounts.
    if (sale)
        recomputeUncountedLines(shown.number);

    shown.grid.headers = {u"SNO"_s, u"Code"_s, u"Name"_s, u"Batch"_s, u"STP"_s, u"Qty"_s,
        u"Units"_s, u"Stax"_s, u"Disc"_s, u"Net"_s, u"Prof"_s};
    shown.grid.numericColumns = {0, 4, 5, 6, 7, 8, 9, 10};
    Decimal lineSum;
    QSqlQuery lines =
        m_db.exec(u"SELECT SNO, Code, Name, Batch, STP, Qty, Units, Stax, Disc, "
                  "Net, Profit FROM %1 WHERE InvNo = ? ORDER BY SNO"_s.arg(lineTable()),
            {shown.number});
    while (lines.next()) {
        const Decimal net = moneyOrZero(lines.value(9));
        const Decimal profit = moneyOrZero(lines.value(10));
        lineSum += net;
        shown.profit += profit;
        shown.lineProfits << profit;
        shown.grid.rows << QStringList {whole(lines.value(0)), lines.value(1).toString(),
            lines.value(2).toString(), lines.value(3).toString(), money(lines.value(4)),
            whole(lines.value(5)), whole(lines.value(6)), money(lines.value(7)),
            moneyOrZero(lines.value(8)).toShortString(), net.toString(2), profit.toString(2)};
    }
    // The counter's own totals: the lines' sum to whole money, the discount taken once.
    shown.total = Decimal::fromInt(lineSum.roundedToWhole());
    // Worked in Exact and rounded once at the end, so no rounding of the discount slips in. Lines
    // adding up to 249.60 make a total of 250; 10 percent takes off 25 and leaves 225, while an
    // amount of 30 leaves 220.
    const Exact given = shown.discountKind == DiscountKind::Percent
        ? Exact(shown.total) * Exact(shown.discount) / Exact(100)
        : Exact(shown.discount);
    shown.netAmount = (Exact(shown.total) - given).rounded();
}

void DocumentView::readPurchase(ShownDocument &shown)
{
    const QString header = headerTable();
    const bool purchase = m_kind == DocumentKind::Purchase;
    const QString lines = lineTable();
    // The lines decide whether the card exists, not the header. A card with lines but no header
    // row is still shown, without supplier, date and reference.
    if (!HasRows(m_db, u"SELECT 1 FROM %1 WHERE Crd = ?"_s.arg(lines), {shown.number}))
        return;
    shown.found = true;
    {
        QSqlQuery row = m_db.exec(u"SELECT %1.SID, Supplier.Name, %1.Dat, %1.RefNO FROM %1 "
                                  "LEFT OUTER JOIN Supplier ON Supplier.SID = %1.SID "
                                  "WHERE %1.Crd = ?"_s.arg(header),
            {shown.number});
        if (row.next()) {
            shown.supplier = row.value(0).toLongLong();
            shown.supplierName = row.value(1).toString();
            shown.date = StoredDate(row.value(2));
            // A card saved without a reference shows 0.
            shown.refNo = row.value(3).isNull() ? u"0"_s : row.value(3).toString();
            // The balance is asked of the supplier's ledger when the card is shown; it is not read
            // from the card.
            shown.balance = accounts::SupplierLedger(m_db).balance(shown.supplier);
        }
    }
    QSqlQuery rows;
    if (purchase) {
        shown.grid.headers = {u"SNO"_s, u"Code"_s, u"Name"_s, u"Batch"_s, u"Retail"_s, u"CDisc"_s,
            u"TP"_s, u"Qty"_s, u"Bon"_s, u"Stax"_s, u"Disc"_s, u"Net"_s};
        shown.grid.numericColumns = {0, 4, 5, 6, 7, 8, 9, 10, 11};
        rows = m_db.exec(u"SELECT SNO, Code, Name, Batch, Retail, CDisc, TP, Qty, Bon, Stax, "
                         "Disc, Net FROM Purchase WHERE Crd = ? ORDER BY SNO"_s,
            {shown.number});
    } else {
        shown.grid.headers = {u"SNO"_s, u"Code"_s, u"Name"_s, u"Batch"_s, u"TP"_s, u"Qty"_s,
            u"Bon"_s, u"Stax"_s, u"STP"_s, u"Disc"_s, u"Net"_s};
        shown.grid.numericColumns = {0, 4, 5, 6, 7, 8, 9, 10};
        rows = m_db.exec(u"SELECT SNO, Code, Name, Batch, TP, Qty, Bon, Stax, Retail, Disc, Net "
                         "FROM PReturn WHERE Crd = ? ORDER BY SNO"_s,
            {shown.number});
    }
    // Net is the last column of both queries and Disc the one before it, which the loop below
    // relies on. A column added to a query must also be added to the headers and the numeric
    // columns, and these positions moved with it.
    const int netColumn = purchase ? 11 : 10;
    while (rows.next()) {
        QStringList cells;
        for (int c = 0; c <= netColumn; ++c) {
            const QVariant value = rows.value(c);
            // The first four cells are the number and plain text. Qty and Bon are whole numbers,
            // at 7 and 8 for a purchase but at 5 and 6 for a return, which has no Retail and CDisc
            // before TP. Disc is written in short form and the rest with two decimals.
            if (c <= 3)
                cells << (c == 0 ? whole(value) : value.toString());
            else if ((purchase && (c == 7 || c == 8)) || (!purchase && (c == 5 || c == 6)))
                cells << whole(value);
            else if (c == netColumn - 1)
                cells << moneyOrZero(value).toShortString();
            else
                cells << money(value);
        }
        // The exact sum of the stored Net, as the card's own total.
        shown.total += moneyOrZero(rows.value(netColumn));
        shown.grid.rows << cells;
    }
}

void DocumentView::requirePrint() const
{
    // Refuses by throwing, as the two checks below do, so a caller that goes on has the right.
    if (!currentUser().rights.has(MedicineSection, Flag::RRPt))
        throw CommandRefused(refusalTitle(Refusal::NotGranted), refusalText(Refusal::NotGranted));
}

void DocumentView::requireEdit() const
{
    // Sales and sale returns share one right for editing, purchases and purchase returns another.
    const Flag flag = isSale() ? Flag::REDT : Flag::RF;
    if (!currentUser().rights.has(MedicineSection, flag))
        throw CommandRefused(refusalTitle(Refusal::NotGranted), refusalText(Refusal::NotGranted));
}

void DocumentView::requireReturn() const
{
    if (!currentUser().rights.has(MedicineSection, Flag::RB))
        throw CommandRefused(refusalTitle(Refusal::NotGranted), refusalText(Refusal::NotGranted));
}

} // namespace vireo::pharmacy
