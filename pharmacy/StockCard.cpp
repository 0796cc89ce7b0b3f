/*
 * Keeps the Stock table for the pharmacy: opening, saving, deleting and numbering items, editing
 * them in the item list, and building the stock, order and expiry reports. Writes that take
 * several statements share one transaction, in which the stored row is read under a lock before it
 * is judged and changed. Quantities are left to StockLedger, which is called after the item's own
 * columns are written and before the commit. Typed input is parsed before the first write, so a
 * refusal can say that nothing was saved. The reports build a condition with placeholders and pass
 * it to one of two shared row readers.
 */
#include "StockCard.h"

#include "CommandRunner.h"
#include "DataHelpers.h"
#include "ListFillers.h"
#include "Settings.h"
#include "StockLedger.h"
#include "db/NumberAllocator.h"
#include "db/Transaction.h"

namespace vireo::pharmacy {

using namespace Qt::StringLiterals;

namespace {

// stockRows reads these columns by position (Code is 0, Pack is 8) and appends the valuation price
// as 9, so a change of order here must be carried over there.
const QString kStockColumns = u"Code, Name, Retail, TP, Disc, Cost, Qty, Units, Pack"_s;

QString moneyText(Decimal value)
{
    return value.toString(4);
}

// A price typed into the list: empty is 0, anything else must be a number.
Decimal typedPrice(const QString &text, const QString &caption)
{
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty())
        return {};
    const auto value = Decimal::parse(trimmed);
    if (!value)
        throw CommandRefused(caption,
            StockCard::tr("%1 \"%2\" is not a number. Nothing was saved.").arg(caption, trimmed));
    return *value;
}

// The refusal says that nothing was saved, which holds because the callers parse before they
// write. Keep that order in a new caller.
qint64 typedWhole(const QString &text, const QString &caption)
{
    const std::optional<qint64> value = typedWholeNumber(text);
    if (!value)
        throw CommandRefused(caption,
            StockCard::tr("%1 \"%2\" is not a whole number. Nothing was saved.")
                .arg(caption, text.trimmed()));
    return *value;
}

// The list's columns spelled as its query writes them, on both engines.
report::ReportData withHeadingsAsWritten(report::ReportData data, const QString &query)
{
    // PostgreSQL folds unquoted column names to lower case, so each heading takes its spelling
    // from the query text instead of the result.
    for (QString &column : data.columns)
        column = headingAsWritten(query, column);
    return data;
}

} // namespace

StockCard::StockCard(Database &db)
    : m_db(db)
{ }

// Throws instead of returning a result. Methods that need a right call it as their first
// statement, before a transaction is opened or a row is read.
void StockCard::require(Flag flag)
{
    if (!currentUser().rights.has(MedicineSection, flag))
        throw CommandRefused(refusalTitle(Refusal::NotGranted), refusalText(Refusal::NotGranted));
}

void StockCard::repairOnOpening()
{
    // Rows written by older versions or by hand; the schema keeps new rows whole.
    m_db.exec(u"UPDATE Stock SET MinQty = 0 WHERE MinQty IS NULL"_s);
    m_db.exec(u"UPDATE Stock SET Units = 0 WHERE Units IS NULL"_s);
    // Pack is the divisor between pieces and packs, so 0 is replaced as well as NULL.
    m_db.exec(u"UPDATE Stock SET Pack = 1 WHERE Pack IS NULL OR Pack = 0"_s);
}

// The number is only a forecast for display: save() does not insert it but reads back the serial
// the stored row received.
qint64 StockCard::nextSerial()
{
    return NextNumber(m_db, u"Stock"_s, u"SNO"_s);
}

// Looks up the item whose serial is exactly one below the shown one: 58 shown reads the code of
// serial 57. When no item has that serial the result is empty.
QString StockCard::lastCode(qint64 shownSerial)
{
    return LookupValue(m_db, u"Stock"_s, u"Code"_s, u"SNO = ?"_s, {shownSerial - 1})
        .valueOr(QString())
        .toString();
}

QString StockCard::proposedCode(qint64 shownSerial, bool numericSwitch)
{
    // The switch works the other way round from its caption, as the clinics know it.
    if (numericSwitch)
        return {};
    const QString last = lastCode(shownSerial);
    // The numeric value of a code: its leading digits, as a numeric conversion reads them.
    qsizetype digits = 0;
    // "120A" has the leading digits 120 and proposes 121, while "A12" or an empty code has none,
    // reads as 0 and proposes 1. Leading zeros are lost: "007" proposes 8. The proposal is not
    // checked against stored codes; save() finds a code that is already taken.
    const QString trimmed = last.trimmed();
    while (digits < trimmed.size() && trimmed.at(digits).isDigit())
        ++digits;
    return QString::number(trimmed.left(digits).toLongLong() + 1);
}

// Two workstations can read the same number here, so a caller that stores it first takes the
// "Stock.CmpSNO" series lock inside its transaction.
qint64 StockCard::nextCompanySerial(qint64 company)
{
    return NextNumberWhere(m_db, u"Stock"_s, u"CmpSNO"_s, u"CMP = ?"_s, {company});
}

bool StockCard::numericSwitch()
{
    // A missing setting reads as 0, which is off.
    return SettingValue(m_db, 9, u"Valu2"_s).valueOr(0).toInt() != 0;
}

void StockCard::setNumericSwitch(bool on)
{
    require(Flag::RSav);
    WriteSetting(m_db, 9, u"Valu2"_s, on ? u"1"_s : u"0"_s);
}

std::optional<StockItem> StockCard::load(const QString &code)
{
    // The values below are read by position and must follow the order of this SELECT. Quantities
    // are not among them, since an item is saved without touching them directly.
    QSqlQuery row =
        m_db.exec(u"SELECT SNO, Code, Name, Packing, Retail, Cdisc, TP, Disc, Cost, Stax, "
                  "PackPrice, Pack, CMP, CmpSNO FROM Stock WHERE Code = ?"_s,
            {code.trimmed()});
    if (!row.next())
        return std::nullopt;
    StockItem item;
    item.sno = row.value(0).toLongLong();
    item.code = row.value(1).toString();
    item.name = row.value(2).toString();
    item.packing = row.value(3).toString();
    item.retail = moneyOrZero(row.value(4));
    item.companyDiscount = moneyOrZero(row.value(5));
    item.tradePrice = moneyOrZero(row.value(6));
    item.extraDiscount = moneyOrZero(row.value(7));
    item.cost = moneyOrZero(row.value(8));
    item.salesTax = moneyOrZero(row.value(9));
    item.packPrice = moneyOrZero(row.value(10));
    item.pack = packOrOne(row.value(11));
    item.company = row.value(12).toLongLong();
    item.companySerial = row.value(13).toLongLong();
    return item;
}

// Sale or return lines with loose pieces fix the pack size, because a piece's share of a pack
// depends on it: 3 pieces are 0.3 of a pack of 10 but 0.15 of a pack of 20. Lines of whole packs
// alone do not lock it.
bool StockCard::packLocked(const QString &code)
{
    return HasRowsWhere(m_db, u"Invoice"_s, u"Code"_s, u"Code = ? AND Units > 0"_s, {code}) ||
        HasRowsWhere(m_db, u"InvoiceR"_s, u"Code"_s, u"Code = ? AND Units > 0"_s, {code});
}

void StockCard::refuseLockedPackChange(const QString &code, qint64 storedPack, qint64 newPack)
{
    // The sizes are compared first, so an unchanged pack is accepted without searching the invoice
    // tables.
    if (storedPack != newPack && packLocked(code))
        throw CommandRefused(tr("Pieces in One Pack"), PackLockedText);
}

// Returns whether the company exists. The shared lock lasts until the transaction ends, so this
// must be called inside the transaction that stores the company on an item. On the other engine it
// is a plain existence check.
bool StockCard::lockCompany(qint64 company)
{
    // Company 0 is "General Items" and needs no row.
    if (company == 0)
        return true;
    // Shared: items of one company are saved side by side, while a delete of the company
    // (which locks it for itself) waits, and then finds them.
    return m_db
        .exec(u"SELECT ID FROM Company WHERE ID = ?"_s +
                (m_db.dialect().isPostgres() ? u" FOR SHARE"_s : QString()),
            {company})
        .next();
}

// A result with `saved` false means that the code belongs to an item other than the loaded one;
// `existingName` then names it, and the caller can call again with `overwrite`. Other failures
// throw. When the code is not stored yet a new item is inserted, even if `loadedCode` names an
// existing one, whose row stays as it is.
StockCard::SaveResult StockCard::save(
    const StockItem &item, const QString &loadedCode, bool overwrite)
{
    require(Flag::RSav);
    const QString code = item.code.trimmed();
    // A pack below 1 is stored as 1 here, whereas saveListRow refuses it.
    const qint64 pack = item.pack < 1 ? 1 : item.pack;
    SaveResult result;
    Transaction transaction(m_db);
    if (!lockCompany(item.company))
        throw CommandRefused(
            tr("Company"), tr("There is no company %1. Nothing was saved.").arg(item.company));
    QSqlQuery stored =
        m_db.exec(u"SELECT SNO, CMP, CmpSNO, Pack, Name FROM Stock WHERE Code = ?"_s +
                m_db.dialect().forUpdateClause(),
            {code});
    const bool exists = stored.next();
    // Everything needed from the row is copied out before finish() releases the result.
    const qint64 storedCompany = exists ? stored.value(1).toLongLong() : 0;
    const qint64 storedSerial = exists ? stored.value(2).toLongLong() : 0;
    const qint64 storedPack = exists ? packOrOne(stored.value(3)) : 1;
    const QString storedName = exists ? stored.value(4).toString() : QString();
    stored.finish();
    // Case is ignored, so an item loaded as "ab1" and saved as "AB1" is not taken for a clash with
    // another item.
    const bool sameItem = QString::compare(loadedCode.trimmed(), code, Qt::CaseInsensitive) == 0;
    if (exists && !overwrite && !sameItem) {
        result.existingName = storedName;
        return result; // the transaction rolls back; nothing was written
    }
    // The company serial counts within one company. A new item, or one moved to another company,
    // takes the next number there; otherwise the item keeps its own.
    const bool companyChanged = !exists || storedCompany != item.company;
    if (companyChanged) {
        // The lock comes before the number is read; otherwise two saves at the same time could
        // both take the same serial.
        lockNumberSeries(m_db, u"Stock.CmpSNO"_s);
        result.companySerial = nextCompanySerial(item.company);
    } else {
        result.companySerial = storedSerial;
    }
    // Both statements below share this list: their first twelve placeholders stand in this order,
    // and the code is appended as the thirteenth, for the WHERE of the UPDATE and the Code column
    // of the INSERT. A new column must be added at the same place in all three.
    const QVariantList values {item.name.trimmed(),
        item.packing.trimmed().isEmpty() ? u"1x1"_s : item.packing.trimmed(),
        moneyText(item.retail), moneyText(item.companyDiscount), moneyText(item.tradePrice),
        moneyText(item.extraDiscount), moneyText(item.cost), moneyText(item.salesTax),
        moneyText(item.packPrice), result.companySerial, item.company, pack};
    if (exists) {
        refuseLockedPackChange(code, storedPack, pack);
        m_db.exec(u"UPDATE Stock SET Name = ?, Packing = ?, Retail = ?, Cdisc = ?, TP = ?, "
                  "Disc = ?, Cost = ?, Stax = ?, PackPrice = ?, CmpSNO = ?, CMP = ?, Pack = ? "
                  "WHERE Code = ?"_s,
            values + QVariantList {code});
    } else {
        m_db.exec(u"INSERT INTO Stock (Name, Packing, Retail, Cdisc, TP, Disc, Cost, Stax, "
                  "PackPrice, CmpSNO, CMP, Pack, Code, OpQty, OpUnits, Qty, Units, MinQty) "
                  "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, 0, 0, 0, 0, 0)"_s,
            values + QVariantList {code});
    }
    // The recount follows the write because the split into packs and loose pieces depends on the
    // pack size just stored.
    StockLedger(m_db).updateQty(code);
    // The INSERT gives no SNO, so the row's serial is read back, still within the transaction.
    result.sno = m_db.scalar(u"SELECT SNO FROM Stock WHERE Code = ?"_s, {code})
                     .value_or(QVariant())
                     .toLongLong();
    transaction.commit();
    result.saved = true;
    return result;
}

// Sale, sale return, purchase and purchase return lines each keep an item from being deleted. No
// value means that none was found. deleteItem calls this while it holds the item's row lock, so
// that the answer still stands when the rows are deleted.
std::optional<QString> StockCard::deleteRefusal(const QString &code)
{
    try {
        for (const QString &table : {u"Invoice"_s, u"InvoiceR"_s, u"Purchase"_s, u"PReturn"_s}) {
            if (HasRowsWhere(m_db, table, u"Code"_s, u"Code = ?"_s, {code}))
                return ItemInUseText;
        }
    } catch (const DbError &) {
        // A check that cannot be made refuses.
        return ItemInUseText;
    }
    return std::nullopt;
}

void StockCard::deleteItem(const QString &code)
{
    require(Flag::Rdlt);
    Transaction transaction(m_db);
    // The item row is locked first, so a sale saved meanwhile either came before the check
    // (and is found) or waits for the delete (and then finds no item).
    m_db.exec(u"SELECT SNO FROM Stock WHERE Code = ?"_s + m_db.dialect().forUpdateClause(), {code});
    if (const auto refusal = deleteRefusal(code))
        throw CommandRefused(tr("Can not Delete"), *refusal);
    // The item's batches go in the same transaction, so neither they nor the item can be removed
    // without the other.
    m_db.exec(u"DELETE FROM BatchExpiry WHERE Code = ?"_s, {code});
    m_db.exec(u"DELETE FROM Stock WHERE Code = ?"_s, {code});
    transaction.commit();
}

int StockCard::refreshAll()
{
    require(Flag::REDT);
    return StockLedger(m_db).refreshAll();
}

report::ReportData StockCard::itemList(const QString &nameText, qint64 company)
{
    // The constant condition lets each optional filter be appended with AND, whichever of them are
    // present. A value is added along with its placeholder, so both stay in the same order.
    QString sql = u"SELECT SNO, Code, Name, Retail, Cost, CDisc, TP, Disc, Stax, cmp, OpQty, "
                  "OpUnits, Qty, Units, Pack FROM Stock WHERE 1 = 1"_s;
    QVariantList values;
    if (!nameText.isEmpty()) {
        sql += u" AND "_s + m_db.dialect().likePredicate(u"Name"_s);
        values << Dialect::containsPattern(nameText);
    }
    if (company != AllCompanies) {
        sql += u" AND CMP = ?"_s;
        values << company;
    }
    return withHeadingsAsWritten(
        report::ReportData::fromQuery(m_db, sql + u" ORDER BY Name, SNO"_s, values), sql);
}

// Compares the row as the list showed it with the row as edited, then rereads it under a lock and
// writes only the changed cells. If the list showed Qty 12, the user typed 15 and a sale has since
// made it 11, the edit is refused. An edit of the Retail alone goes through in that case, as Qty
// is then not compared.
void StockCard::saveListRow(const ListEdit &loaded, const ListEdit &edited)
{
    require(Flag::REDT);
    // The columns as the list's query reads them (SELECT below), and what a change holds.
    enum class Kind { Text, Money, Whole };
    struct Change
    {
        QString column;
        // Positions 0 (Code), 10 (Units) and 11 (Pack) of that SELECT are also read directly, so a
        // column added in the middle shifts both uses.
        int storedAt; // in the SELECT below
        Kind kind;
        QString caption;
        QString loadedText;
        QVariant value; // as it is bound
    };
    // Every changed cell is read before anything is written: bad input stores nothing.
    QList<Change> changes;
    const QString name = edited.name.trimmed();
    if (name != loaded.name.trimmed()) {
        if (name.isEmpty())
            throw CommandRefused(tr("Name"), tr("Enter Item Name please"));
        changes.append({u"Name"_s, 1, Kind::Text, tr("Name"), loaded.name, name});
    }
    struct MoneyCell
    {
        // These names are joined into the UPDATE text, so they must be literal column names of
        // Stock.
        const char *column;
        int storedAt;
        QString caption;
        QString ListEdit::*cell;
    };
    const MoneyCell moneyCells[] = {{"Retail", 2, tr("Retail"), &ListEdit::retail},
        {"Cost", 3, tr("Cost"), &ListEdit::cost},
        {"Cdisc", 4, tr("Comp. Disc"), &ListEdit::companyDiscount},
        {"TP", 5, tr("Trade Price"), &ListEdit::tradePrice},
        {"Disc", 6, tr("Extra Disc"), &ListEdit::extraDiscount},
        {"Stax", 7, tr("Sales Tax"), &ListEdit::salesTax}};
    for (const MoneyCell &money : moneyCells) {
        const Decimal value = typedPrice(edited.*money.cell, money.caption);
        if (Decimal::parse((loaded.*money.cell).trimmed()) != value)
            changes.append({QString::fromLatin1(money.column), money.storedAt, Kind::Money,
                money.caption, loaded.*money.cell, moneyText(value)});
    }
    // Returns a value only when the cell was changed, so `company`, `qty` and `pack` below also
    // tell whether their follow-up steps are due. The `ok` test matters for a loaded text that is
    // no number: it converts to 0 and would otherwise pass as equal to a typed 0.
    const auto changedWhole = [&](QString ListEdit::*cell, const QString &column, int storedAt,
                                  const QString &caption) -> std::optional<qint64> {
        const qint64 value = typedWhole(edited.*cell, caption);
        bool ok = false;
        if ((loaded.*cell).trimmed().toLongLong(&ok) == value && ok)
            return std::nullopt;
        changes.append({column, storedAt, Kind::Whole, caption, loaded.*cell, value});
        return value;
    };
    const auto company = changedWhole(&ListEdit::company, u"CMP"_s, 8, tr("Company"));
    const auto qty = changedWhole(&ListEdit::qty, u"Qty"_s, 9, tr("Qty"));
    const auto pack = changedWhole(&ListEdit::pack, u"Pack"_s, 11, tr("Pack"));
    if (pack && *pack < 1)
        throw CommandRefused(
            tr("Pack"), tr("Pieces in one pack must be at least 1. Nothing was saved."));
    // With nothing changed, no transaction is opened and no recount is made.
    if (changes.isEmpty())
        return;

    Transaction transaction(m_db);
    QSqlQuery stored = m_db.exec(u"SELECT Code, Name, Retail, Cost, Cdisc, TP, Disc, Stax, CMP, "
                                 "Qty, Units, Pack FROM Stock WHERE SNO = ?"_s +
            m_db.dialect().forUpdateClause(),
        {edited.sno});
    if (!stored.next())
        throw ListRowChanged(tr("Item List"),
            tr("The item is no longer in the stock list. Nothing was saved; the list shows the "
               "stored items again."));
    // Only what the user changed is written, and only over the value the list showed: a cell
    // changed meanwhile (a sale recounted the Qty, a purchase set the prices) refuses the row.
    for (const Change &change : std::as_const(changes)) {
        const QVariant now = stored.value(change.storedAt);
        const QString before = change.loadedText.trimmed();
        // Numbers are compared as values, so the way the list formats them does not count as a
        // change. A NULL in a whole-number column converts to 0 and matches a shown 0.
        const bool moved = change.kind == Kind::Text ? now.toString() != before
            : change.kind == Kind::Money             ? Decimal::parse(before) != moneyOrZero(now)
                                                     : before.toLongLong() != now.toLongLong();
        if (moved)
            throw ListRowChanged(tr("Item List"),
                tr("%1 of %2 was changed on another workstation after the list was filled. "
                   "Nothing was saved; the list shows the stored values again.")
                    .arg(change.caption, stored.value(1).toString()));
    }
    const QString code = stored.value(0).toString();
    const qint64 storedUnits = stored.value(10).toLongLong();
    const qint64 storedPack = packOrOne(stored.value(11));
    stored.finish();
    if (company) {
        if (!lockCompany(*company))
            throw CommandRefused(
                tr("Company"), tr("There is no company %1. Nothing was saved.").arg(*company));
        // CmpSNO is set before CMP is written further down. In the other order the item would
        // already belong to the new company, and its old serial would be counted among that
        // company's numbers.
        lockNumberSeries(m_db, u"Stock.CmpSNO"_s);
        m_db.exec(u"UPDATE Stock SET CmpSNO = ? WHERE SNO = ?"_s,
            {nextCompanySerial(*company), edited.sno});
    }
    // The stored pack was read under the row lock, so the comparison is with the current size and
    // not with the one the list showed.
    if (pack)
        refuseLockedPackChange(code, storedPack, *pack);
    QStringList assignments;
    QVariantList values;
    for (const Change &change : std::as_const(changes)) {
        if (change.column == u"Qty"_s)
            continue; // counted on the shelf: through the opening quantity, below
        assignments << change.column + u" = ?"_s;
        values << change.value;
    }
    // When only the Qty was edited there is nothing to assign, and an UPDATE with an empty SET
    // list would be invalid SQL.
    if (!assignments.isEmpty())
        m_db.exec(u"UPDATE Stock SET "_s + assignments.join(u", "_s) + u" WHERE SNO = ?"_s,
            values << edited.sno);
    StockLedger ledger(m_db);
    // A Qty typed here is what is on the shelf: kept as an adjustment of the opening quantity,
    // so the next recount keeps it.
    if (qty)
        ledger.setCountedQuantity(code, {*qty, storedUnits});
    else if (pack)
        ledger.updateQty(code);
    transaction.commit();
}

report::ReportData StockCard::minimumList(const QString &nameText, qint64 company)
{
    QString sql = u"SELECT SNO, Code, Name, MinQty FROM Stock WHERE CMP = ?"_s;
    QVariantList values {company};
    if (!nameText.isEmpty()) {
        sql += u" AND "_s + m_db.dialect().likePredicate(u"Name"_s);
        values << Dialect::containsPattern(nameText);
    }
    return withHeadingsAsWritten(
        report::ReportData::fromQuery(m_db, sql + u" ORDER BY SNO"_s, values), sql);
}

void StockCard::setMinimumQuantity(qint64 sno, const QString &typed)
{
    require(Flag::REDT);
    // Parsed before the statement runs, so an entry that is not a whole number leaves the stored
    // minimum as it was.
    const qint64 minimum = typedWhole(typed, tr("Min Qty"));
    m_db.exec(u"UPDATE Stock SET MinQty = ? WHERE SNO = ?"_s, {minimum, sno});
}

int StockCard::alertDays()
{
    // Without a stored option the answer is 0 days, and the alert then reaches up to today only.
    return OptionValue(m_db, 1, u"Valu3"_s).valueOr(0).toInt();
}

// Stores the new period and returns how many batches it covers, the last day included, so the
// caller need not count them separately.
qint64 StockCard::storeAlertDays(int days, const QDate &today)
{
    WriteOption(m_db, 1, u"Valu3"_s, QString::number(days));
    return expiringCount(today.addDays(days));
}

qint64 StockCard::expiringCount(const QDate &upTo)
{
    return CountRecords(m_db, u"QExpiryM"_s, u"ExpDate <= ? AND Qty + Units > 0"_s, {upTo});
}

// `criteria` is joined into the statement as SQL text, so it must come from code; typed or chosen
// values belong in `values`, in the order of their placeholders. `basis` picks the price that Net
// is worked out from.
report::ReportData StockCard::stockRows(
    const QString &criteria, const QVariantList &values, ValueBasis basis)
{
    const QString price = basis == ValueBasis::Cost ? u"Cost"_s
        : basis == ValueBasis::TradePrice           ? u"TP"_s
                                                    : u"Retail"_s;
    report::ReportData rows = report::ReportData::fromQuery(m_db,
        u"SELECT "_s + kStockColumns + u", "_s + price + u" FROM Stock WHERE "_s + criteria +
            u" ORDER BY Name, Code"_s,
        values);
    // Net is the value of the pair, loose pieces included: 3 pieces of a 10-piece pack are
    // 0.3 pack.
    report::ReportData data;
    data.columns = {u"Code"_s, u"Name"_s, u"Retail"_s, u"TP"_s, u"Disc"_s, u"Cost"_s, u"Qty"_s,
        u"Units"_s, u"Net"_s, u"Pack"_s};
    for (const QVariantList &row : std::as_const(rows.rows)) {
        const qint64 pack = packOrOne(row.at(8));
        // At a price of 50 for a pack of 10, 2 packs and 3 pieces are 2.3 packs, so Net is 115.
        const Decimal net = valueOfPair(
            moneyOrZero(row.at(9)), {row.at(6).toLongLong(), row.at(7).toLongLong()}, pack);
        // The output differs from the query: Net takes the place before Pack, and the appended
        // valuation price is used for Net but not passed on as a column.
        data.rows.append({row.at(0), row.at(1), row.at(2), row.at(3), row.at(4), row.at(5),
            row.at(6), row.at(7), net.toString(4), pack});
    }
    return data;
}

StockReport StockCard::allItemsReport()
{
    return {tr("All Items"), stockRows(u"1 = 1"_s, {}, ValueBasis::Cost)};
}

StockReport StockCard::minimumQuantityReport()
{
    require(Flag::RRPt);
    // Only whole packs are compared, loose pieces left aside. An item with a minimum of 0 is
    // listed too once its Qty is 0.
    return {tr("All Items , Minimum Quantity List"),
        stockRows(u"Qty <= MinQty"_s, {}, ValueBasis::Cost)};
}

QString StockCard::quantityTestText(QuantityTest test)
{
    switch (test) {
    case QuantityTest::GreaterThan:
        return tr("Greater than");
    case QuantityTest::LessThan:
        return tr("Less than");
    case QuantityTest::EqualTo:
        return tr("Equal to");
    case QuantityTest::NotEqualTo:
        return tr("Not Equal to");
    case QuantityTest::MinimumQuantity:
        return tr("Minimum Quantity");
    }
    return {};
}

// The condition, its values and the title grow side by side. A company with "Less than" 5 gives "1
// = 1 AND CMP = ? AND Qty < ?" with the company and then 5 as values, and a title that ends in
// "Less than 5 Based on Cost Price" for the cost basis.
StockReport StockCard::stockReport(const StockReportChoice &choice)
{
    QString criteria = u"1 = 1"_s;
    QVariantList values;
    QString title;
    if (choice.company) {
        criteria += u" AND CMP = ?"_s;
        values << *choice.company;
        title += tr("Company : ") + choice.companyEntry;
    }
    if (choice.quantity) {
        switch (*choice.quantity) {
        case QuantityTest::GreaterThan:
            criteria += u" AND Qty > ?"_s;
            break;
        case QuantityTest::LessThan:
            criteria += u" AND Qty < ?"_s;
            break;
        case QuantityTest::EqualTo:
            criteria += u" AND Qty = ?"_s;
            break;
        case QuantityTest::NotEqualTo:
            criteria += u" AND Qty <> ?"_s;
            break;
        case QuantityTest::MinimumQuantity:
            criteria += u" AND Qty <= MinQty"_s;
            break;
        }
        // The minimum test compares two columns and has no placeholder; a number bound for it
        // would leave more values than placeholders.
        if (*choice.quantity != QuantityTest::MinimumQuantity)
            values << choice.number;
        title += u' ' + quantityTestText(*choice.quantity);
        if (*choice.quantity != QuantityTest::MinimumQuantity)
            title += u' ' + QString::number(choice.number);
    }
    title += choice.basis == ValueBasis::Cost    ? tr(" Based on Cost Price")
        : choice.basis == ValueBasis::TradePrice ? tr(" Based on Trade Price")
                                                 : tr(" Based on Retail Price");
    // Without a company the title starts with the space put before the next part, which trimmed()
    // removes.
    return {title.trimmed(), stockRows(criteria, values, choice.basis)};
}

StockReport StockCard::orderReport(qint64 company, const QString &companyEntry)
{
    require(Flag::RRPt);
    // RQty is what is missing up to the minimum, bonus stock counted in: a minimum of 20 with Qty
    // 12 and Bonus 3 gives 5. An item exactly at its minimum is listed with 0.
    return {tr("Company: ") + companyEntry,
        report::ReportData::fromQuery(m_db,
            u"SELECT Code, Name, Packing, MinQty - (Qty + Bonus) AS RQty FROM Stock "
            "WHERE Qty + Bonus <= MinQty AND CMP = ? ORDER BY Name, Code"_s,
            {company})};
}

// Callers give only the date and company condition. The stock condition is added here, so batches
// with neither packs nor pieces left stay out of both expiry reports.
report::ReportData StockCard::expiryRows(const QString &criteria, const QVariantList &values)
{
    // The names compare as their columns do, without regard to case; on PostgreSQL through
    // their lower case, which sorts the many batches of a long list far faster.
    const Dialect &d = m_db.dialect();
    return report::ReportData::fromQuery(m_db,
        u"SELECT CmpName, Code, Name, Batch, ExpDate, Qty, Units FROM QExpiryM WHERE "_s +
            criteria + u" AND Qty + Units > 0 ORDER BY "_s + d.prefixOrder(u"CmpName"_s) + u", "_s +
            d.prefixOrder(u"Name"_s) + u", ExpDate, "_s + d.prefixOrder(u"Batch"_s),
        values);
}

StockReport StockCard::expiryReport(qint64 company, const QString &companyName, const QDate &month)
{
    // Batches are stored by the first day of their month: those before the picked month.
    const QDate limit(month.year(), month.month(), 1);
    QString criteria = u"ExpDate < ?"_s;
    QVariantList values {limit};
    if (company != AllCompanies) {
        criteria += u" AND ID = ?"_s;
        values << company;
    }
    // The C locale keeps the month name in English whatever the workstation's language is.
    return {tr("Company : %1   ( Expiry Upto : %2)")
                .arg(companyName, QLocale::c().toString(month, u"MMM-yyyy"_s)),
        expiryRows(criteria, values)};
}

StockReport StockCard::expiryAlertReport(const QDate &today)
{
    require(Flag::RRPt);
    // The last day is included, and the conditions are those of expiringCount, so for the same day
    // and period the report has as many rows as that count.
    const QDate upTo = today.addDays(alertDays());
    return {
        tr("Company : All   ( Expiry Upto : %1)").arg(QLocale::c().toString(upTo, u"MMM-yyyy"_s)),
        expiryRows(u"ExpDate <= ?"_s, {upTo})};
}

} // namespace vireo::pharmacy
