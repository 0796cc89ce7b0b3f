/*
 * Keeps one pharmacy sale or return in memory while a clerk enters it, then stores it, loads it
 * again and prepares its receipt. The document's kind picks the tables, rights and limits. Typed
 * lines pass checkedLine into m_lines and, until the first save, also into scratch rows, from
 * which restoreUnsaved can rebuild them. save() writes header, lines, stock and patient ledger in
 * one transaction. The m_loaded members hold the document as last stored, so a later save knows
 * which pieces it already took and whether another workstation changed it.
 */
#include "SaleDocument.h"

#include "Billing.h"
#include "Clock.h"
#include "DataHelpers.h"
#include "Settings.h"
#include "Tags.h"
#include "db/NumberAllocator.h"
#include "db/Transaction.h"
#include "report/ReportLauncher.h"

#include <QLocale>

#include <algorithm>

namespace vireo::pharmacy {

using namespace Qt::StringLiterals;

namespace {

// Used by postToPatientLedger for sales and returns alike; the sign of the amounts tells them
// apart.
const int kLedgerAccount = 108;
// Line values are kept to the cent: the lines shown add up to the sum stored.
const int kLineDecimals = 2;

// The caption serves twice, as the refusal's title and as the start of its message, so the clerk
// sees which box to correct. Throws instead of returning a default, because a count silently read
// as zero would change the line.
qint64 typedCount(const QString &text, const QString &caption, const QString &what)
{
    const std::optional<qint64> value = typedWholeNumber(text);
    if (!value)
        throw CommandRefused(caption,
            SaleDocument::tr("%1 \"%2\" is not a whole number of %3.")
                .arg(caption, text.trimmed(), what));
    return *value;
}

// Brings a typed batch to one spelling: " ab12 " becomes "AB12". batch(), checkedLine, lineOf and
// returnablePieces pass typed text through here before they compare it.
QString batchText(const QString &batch)
{
    return batch.trimmed().toUpper();
}

// Reads by position, so the first eleven columns of a query must stand in this order. kItemColumns
// keeps it, and sameGroup repeats it in its own SELECT before adding columns of its own.
SaleItem itemOf(const QSqlQuery &row)
{
    // Code, Name, Retail, Cost, TP, Stax, Disc, Pack, Qty, Units, GID
    SaleItem item;
    item.code = row.value(0).toString();
    item.name = row.value(1).toString();
    item.retail = moneyOrZero(row.value(2));
    item.cost = moneyOrZero(row.value(3));
    item.tradePrice = moneyOrZero(row.value(4));
    item.salesTax = moneyOrZero(row.value(5));
    item.discount = moneyOrZero(row.value(6));
    item.pack = packOrOne(row.value(7));
    item.onHand = {row.value(8).toLongLong(), row.value(9).toLongLong()};
    item.group = row.value(10).toLongLong();
    return item;
}

// Stops before the WHERE clause; the caller adds its own condition and order.
const QString kItemColumns =
    u"SELECT Code, Name, Retail, Cost, TP, Stax, Disc, Pack, Qty, Units, GID FROM Stock "_s;

// Fills SaleBatch by position on both sides: the columns follow kBatchColumns, and the values
// follow the order in which the struct declares its members. Reordering either one needs the same
// change here.
SaleBatch batchOf(const QSqlQuery &row)
{
    // Batch, ExpDate, Retail, Qty, Units, Pack
    return {row.value(0).toString(), StoredDate(row.value(1)), moneyOrZero(row.value(2)),
        {row.value(3).toLongLong(), row.value(4).toLongLong()}, packOrOne(row.value(5))};
}

// Ends inside the WHERE clause with the code as first bound value. Callers append further AND
// conditions or an ORDER BY, and bind their own values after the code.
const QString kBatchColumns =
    u"SELECT Batch, ExpDate, Retail, Qty, Units, Pack FROM QBatchExpiry WHERE Code = ?"_s;

} // namespace

std::optional<qint64> typedPieces(const QString &text)
{
    return typedWholeNumber(text);
}

// Takes the labels and rows gathered by SaleDocument::printout and queries nothing itself, so one
// printout can be laid out with or without the header.
report::ReportLayout receiptLayout(const SalePrintout &printout, bool withHeader)
{
    report::ReportContext context;
    context.labelTexts = printout.labels;
    return report::buildReport(printout.report, printout.data, withHeader, false, context);
}

// The kind is settled here, along with the scratch table that goes with it. Rows left from an
// unsaved document are not read by this constructor: a caller who wants them calls restoreUnsaved
// before committing a line, because the first line of a fresh document clears them.
SaleDocument::SaleDocument(Database &db, SaleKind kind, const QString &computer, int user)
    : m_db(db)
    , m_kind(kind)
    , m_computer(computer)
    , m_user(user)
    , m_scratch(db,
          kind == SaleKind::Sale ? ScratchLines::Table::Sale : ScratchLines::Table::SaleReturn,
          computer, user)
{ }

// The name is pasted into SQL text, where a bound value cannot stand for a table, so it has to
// come from fixed names such as these and not from input.
QString SaleDocument::headerTable() const
{
    return m_kind == SaleKind::Sale ? u"InvM"_s : u"InvR"_s;
}

QString SaleDocument::lineTable() const
{
    return m_kind == SaleKind::Sale ? u"Invoice"_s : u"InvoiceR"_s;
}

// Throws when the right is missing, so callers put it ahead of the change it guards.
void SaleDocument::require(Flag flag) const
{
    if (!currentUser().rights.has(MedicineSection, flag))
        throw CommandRefused(refusalTitle(Refusal::NotGranted), refusalText(Refusal::NotGranted));
}

// Asked for each committed line as well as by save(), so a user without the right is stopped at
// the first line and not after typing a whole document.
void SaleDocument::requireSave()
{
    require(m_kind == SaleKind::Sale ? Flag::RSav : Flag::RB);
}

void SaleDocument::requirePrint()
{
    require(Flag::RRPt);
}

// Asked by load before it empties the present document; save() asks requireSave for new and
// changed documents alike.
void SaleDocument::requireEdit()
{
    require(Flag::REDT);
}

// A return passes without the right, so a discount that loadInvForRet copies from an invoice can
// be saved by a user who may not grant one.
bool SaleDocument::mayDiscount() const
{
    return m_kind == SaleKind::Return || currentUser().rights.has(MedicineSection, Flag::rA);
}

// Empties the document in memory and leaves the scratch rows alone. restoreUnsaved relies on that,
// and dropUnsaved is the call that removes the rows.
void SaleDocument::clear()
{
    m_lines.clear();
    m_loadedLines.clear();
    m_loadedHeader.clear();
    // Zero marks a document not yet stored: commitLine mirrors its lines into scratch rows and
    // save() inserts it instead of updating.
    m_loaded = 0;
    // A patient number of -1 means no patient is picked; it is written to the scratch header as
    // NULL and refused by save().
    m_pid = -1;
    m_loadedPid = -1;
    m_mrNumber.clear();
    m_remarks.clear();
    m_discountKind = DiscountKind::Amount;
    m_discount = {};
    m_loadedDiscount = {};
    m_received = {};
    m_tag.clear();
    m_loadedDate = {};
}

// A preview for display. insertHeader asks for a number again while saving, so the stored number
// can differ when another workstation saves in between.
qint64 SaleDocument::predictedNumber()
{
    return NextNumber(m_db, headerTable(), u"InvNo"_s);
}

// Removes the scratch rows but leaves m_lines and the other members as they are; clear() empties
// those.
void SaleDocument::dropUnsaved()
{
    m_scratch.clear();
}

// ---- patient -----------------------------------------------------------------------------

QList<SalePatient> SaleDocument::searchPatients(const QString &text)
{
    // The query's inner join needs a latest visit, so a patient without a PHistory row is not
    // found here, though patient() still finds one by number. Department and consultant are outer
    // joined and may come back empty.
    const QString typed = text.trimmed();
    // Nothing typed searches nothing: every patient would match.
    if (typed.isEmpty())
        return {};
    // Text that is no number parses as 0, so -1 is bound in its place to keep a name from matching
    // a patient number. Typing "12" searches both ways, as the number 12 and as the start of a
    // name.
    bool isNumber = false;
    const qint64 pid = typed.toLongLong(&isNumber);
    // One row per patient, from the patient's latest visit.
    QSqlQuery rows = m_db.exec(
        u"SELECT Patients.PID, Patients.PName, Patients.Gender, PHistory.Age, "
        "Departments.DepName, Consultants.DName, PHistory.PRNo, Patients.Address FROM Patients "
        "INNER JOIN PHistory ON PHistory.SNO = (SELECT MAX(SNO) FROM PHistory WHERE "
        "PHistory.PID = Patients.PID) LEFT OUTER JOIN Departments ON Departments.DepID = "
        "PHistory.DepID LEFT OUTER JOIN Consultants ON Consultants.DID = PHistory.DID "
        "WHERE Patients.PID = ? OR "_s +
            m_db.dialect().likePredicate(u"Patients.PName"_s) +
            u" ORDER BY PHistory.SNO, Patients.PName DESC"_s,
        {isNumber ? pid : qint64(-1), Dialect::prefixPattern(typed)});
    QList<SalePatient> found;
    while (rows.next())
        found << SalePatient {rows.value(0).toLongLong(), rows.value(1).toString(),
            rows.value(2).toString(), rows.value(3).toString(), rows.value(4).toString(),
            rows.value(5).toString(), rows.value(6).toString(), rows.value(7).toString()};
    return found;
}

// Fills number, name, gender, address and the latest visit's PRNo. Age, department and consultant,
// which searchPatients reads, are not set on this path.
std::optional<SalePatient> SaleDocument::patient(qint64 pid)
{
    QSqlQuery row =
        m_db.exec(u"SELECT PID, PName, Gender, Address FROM Patients WHERE PID = ?"_s, {pid});
    if (!row.next())
        return std::nullopt;
    SalePatient patient;
    patient.pid = row.value(0).toLongLong();
    patient.name = row.value(1).toString();
    patient.gender = row.value(2).toString();
    patient.address = row.value(3).toString();
    // The values needed are already copied, so the first result is released before the next query
    // runs.
    row.finish();
    // The highest SNO is the latest visit. A patient without visits is still returned, with an
    // empty mrNumber.
    const auto latest = m_db.scalar(u"SELECT PRNo FROM PHistory WHERE PID = ? ORDER BY SNO DESC"_s +
            m_db.dialect().limitClause(1),
        {pid});
    patient.mrNumber = latest ? latest->toString() : QString();
    return patient;
}

// Finds the visit that carries the number and then loads its patient.
std::optional<SalePatient> SaleDocument::patientOfMrNumber(const QString &mrNumber)
{
    const auto pid =
        m_db.scalar(u"SELECT PID FROM PHistory WHERE PRNo = ?"_s, {mrNumber.trimmed()});
    if (!pid || pid->isNull())
        return std::nullopt;
    auto found = patient(pid->toLongLong());
    // patient() fills in the number of the latest visit. With visits "A1" and later "B2", typing
    // "A1" would otherwise come back as "B2", so the typed number is put back.
    if (found)
        found->mrNumber = mrNumber.trimmed();
    return found;
}

// The number is not looked up here; save() refuses a patient that does not exist. Lines of a
// return entered earlier are not measured against the new patient until save() runs
// checkReturnLimits.
void SaleDocument::setPatient(qint64 pid, const QString &mrNumber)
{
    m_pid = pid;
    m_mrNumber = mrNumber.trimmed();
    // Without lines there are no scratch rows to update, and commitLine copies the header with the
    // first one. A stored document is not mirrored, so it is left out too.
    if (!m_lines.isEmpty() && m_loaded == 0)
        copyHeaderToScratch();
}

// ---- items and batches -------------------------------------------------------------------

QList<SaleItem> SaleDocument::searchItems(const QString &text)
{
    // Unlike the patient search, blank text is still sent to the query.
    const QString typed = text.trimmed();
    QSqlQuery rows = m_db.exec(kItemColumns + u"WHERE Code = ? OR "_s +
            m_db.dialect().likePredicate(u"Name"_s) + u" ORDER BY Name, Code"_s,
        {typed, Dialect::prefixPattern(typed)});
    QList<SaleItem> items;
    while (rows.next())
        items << itemOf(rows);
    return items;
}

// Gives the item's present stock, prices and pack. checkedLine takes the code's stored spelling
// from here.
std::optional<SaleItem> SaleDocument::item(const QString &code)
{
    QSqlQuery row = m_db.exec(kItemColumns + u"WHERE Code = ?"_s, {code.trimmed()});
    if (!row.next())
        return std::nullopt;
    return itemOf(row);
}

// The item asked for is listed as well when its own ISNA is 0. An unknown code or an item without
// a group makes the inner SELECT NULL, which equals nothing, so the list is empty.
QList<SaleItem> SaleDocument::sameGroup(const QString &code)
{
    QSqlQuery rows = m_db.exec(u"SELECT Code, Name, Retail, Cost, TP, Stax, Disc, Pack, Qty, "
                               "Units, GID, STP, Batch, Location FROM Stock WHERE ISNA = 0 AND "
                               "GID = (SELECT GID FROM Stock WHERE Code = ?) ORDER BY Name"_s,
        {code.trimmed()});
    QList<SaleItem> items;
    while (rows.next()) {
        SaleItem item = itemOf(rows);
        // Columns 11 to 13 are the ones this query adds after those itemOf reads.
        item.shelfPrice = moneyOrZero(rows.value(11));
        item.batch = rows.value(12).toString();
        item.location = rows.value(13).toString();
        items << item;
    }
    return items;
}

// A sale is offered the batch with the most pieces, then the earliest expiry, with undated batches
// last. Of 40 pieces expiring in June, 60 in December and 60 in September, it takes the 60 of
// September. A return is offered the lowest SNO that has stock. Without a stocked batch nothing is
// proposed.
std::optional<SaleBatch> SaleDocument::proposedBatch(const QString &code)
{
    // The CASE puts undated batches last explicitly, because databases differ on where NULL sorts.
    const QString order = m_kind == SaleKind::Sale
        ? u" ORDER BY TUnits DESC, CASE WHEN ExpDate IS NULL THEN 1 ELSE 0 END, ExpDate, SNO"_s
        : u" ORDER BY SNO"_s;
    QSqlQuery row = m_db.exec(
        kBatchColumns + u" AND TUnits > 0"_s + order + m_db.dialect().limitClause(1), {code});
    if (!row.next())
        return std::nullopt;
    return batchOf(row);
}

// Finds a batch whether or not it has stock, so callers can tell an unknown batch from an empty
// one.
std::optional<SaleBatch> SaleDocument::batch(const QString &code, const QString &batch)
{
    QSqlQuery row = m_db.exec(kBatchColumns + u" AND Batch = ?"_s, {code, batchText(batch)});
    if (!row.next())
        return std::nullopt;
    return batchOf(row);
}

// Leaves out batches without stock and starts at the lowest SNO, the order proposedBatch uses for
// a return.
QList<SaleBatch> SaleDocument::batchesWithStock(const QString &code, int limit)
{
    QSqlQuery rows = m_db.exec(
        kBatchColumns + u" AND TUnits > 0 ORDER BY SNO"_s + m_db.dialect().limitClause(limit),
        {code});
    QList<SaleBatch> batches;
    while (rows.next())
        batches << batchOf(rows);
    return batches;
}

// Includes empty batches and starts at the highest SNO, the reverse of batchesWithStock.
QList<SaleBatch> SaleDocument::allBatches(const QString &code)
{
    QSqlQuery rows = m_db.exec(kBatchColumns + u" ORDER BY SNO DESC"_s, {code});
    QList<SaleBatch> batches;
    while (rows.next())
        batches << batchOf(rows);
    return batches;
}

// Counts what the stored version of this document holds of a batch. It reads m_loadedLines and not
// m_lines, so edits made since loading do not alter the result, and a fresh document gives 0.
qint64 SaleDocument::ownLoadedPieces(const QString &code, const QString &batch) const
{
    qint64 pieces = 0;
    for (const SaleLine &line : m_loadedLines)
        if (sameText(line.code, code) && sameText(line.batch, batch))
            pieces += line.pieces();
    return pieces;
}

// The same sum as availablePieces, but over all batches of the item.
qint64 SaleDocument::availableItemPieces(const SaleItem &stocked) const
{
    qint64 own = 0;
    for (const SaleLine &line : m_loadedLines)
        if (sameText(line.code, stocked.code))
            own += line.pieces();
    return std::max<qint64>(stocked.pieces(), 0) + own;
}

// Pieces an invoice already holds may be sold on it again. With 5 in stock and 10 on the loaded
// invoice, a line may take 15. Stock below zero counts as none, so -3 in stock and 10 loaded gives
// 10. An unknown batch adds nothing to the loaded pieces.
qint64 SaleDocument::availablePieces(const QString &code, const QString &batchName)
{
    const auto found = batch(code, batchName);
    const qint64 inStock = found ? std::max<qint64>(found->pieces(), 0) : 0;
    return inStock + ownLoadedPieces(code, batchName);
}

// Floored at zero for display and limits; checkEditKeepsReturns calls soldLessReturned directly
// because it needs the negative result.
qint64 SaleDocument::returnablePiecesOf(qint64 pid, const QString &code, const QString &batch)
{
    // A return being changed does not count its own stored lines.
    return std::max<qint64>(
        soldLessReturned(pid, code, batch, m_kind == SaleKind::Return ? m_loaded : -1), 0);
}

// What the patient bought of a batch less what came back, in pieces, over all stored documents.
// With a pack of 10, sales of 3 packs and 4 units against returns of 1 pack and 6 units give 34 -
// 16 = 18. The result is below zero when more came back than was sold. exceptReturn names a return
// to leave out, and -1 leaves out none.
qint64 SaleDocument::soldLessReturned(
    qint64 pid, const QString &code, const QString &batch, qint64 exceptReturn)
{
    // An item no longer in stock is counted with a pack of 1.
    const auto found = item(code);
    const qint64 pack = found ? found->pack : 1;
    // Pieces are counted at today's pack, as the stock recount counts them. The patient's
    // documents are read first: the code and batch compare as their columns do (without
    // regard to case), written so that no plan starts from the item's lines instead, which
    // for a busy batch are thousands.
    const QString sameLine = u" AND LOWER(%1.Code) = LOWER(?) AND LOWER(%1.Batch) = LOWER(?)"_s;
    // Values are bound in the order of the marks: patient, code and batch for the sales, then
    // patient, excluded return, code and batch for the returns.
    QSqlQuery sums = m_db.exec(
        u"SELECT sold.Packs, sold.Pieces, back.Packs, back.Pieces FROM (SELECT "
        "COALESCE(SUM(Invoice.Qty), 0) AS Packs, COALESCE(SUM(Invoice.Units), 0) AS Pieces FROM "
        "InvM INNER JOIN Invoice ON Invoice.InvNo = InvM.InvNo WHERE InvM.PID = ?"_s +
            sameLine.arg(u"Invoice"_s) +
            u") sold, (SELECT COALESCE(SUM(InvoiceR.Qty), 0) AS Packs, "
            "COALESCE(SUM(InvoiceR.Units), 0) AS Pieces FROM InvR INNER JOIN InvoiceR ON "
            "InvoiceR.InvNo = InvR.InvNo WHERE InvR.PID = ? AND InvR.InvNo <> ?"_s +
            sameLine.arg(u"InvoiceR"_s) + u") back"_s,
        {pid, code, batch, pid, exceptReturn, code, batch});
    // Both sides are sums without grouping, so one row comes back even when nothing matches, and
    // COALESCE makes its values zero.
    sums.next();
    const qint64 sold = sums.value(0).toLongLong() * pack + sums.value(1).toLongLong();
    const qint64 returned = sums.value(2).toLongLong() * pack + sums.value(3).toLongLong();
    return sold - returned;
}

// Measured for the patient now set, so setPatient has to come first.
qint64 SaleDocument::returnablePieces(const QString &code, const QString &batch)
{
    return returnablePiecesOf(m_pid, code, batchText(batch));
}

// ---- lines -------------------------------------------------------------------------------

SaleLine SaleDocument::checkedLine(const TypedSaleLine &typed, std::optional<int> changing)
{
    // An index outside the list is treated as a new line. The checks below run in a needed order:
    // the item gives the pack, the batch gives the spelling, and the counts use both before stock
    // or return limits are tested. Nothing in the document changes, so a refusal leaves it as it
    // was.
    if (changing && (*changing < 0 || *changing >= m_lines.size()))
        changing.reset();
    SaleLine line;
    line.code = typed.code.trimmed();
    const auto stocked = item(line.code);
    if (!stocked)
        throw CommandRefused(
            tr("No Item found"), tr("Item with code : %1 does not exist").arg(line.code));
    // The stored spelling replaces the typed one, so the line is saved as the stock writes it.
    line.code = stocked->code;
    line.name = stocked->name;
    line.pack = stocked->pack;
    line.salesTax = stocked->salesTax;
    line.cost = stocked->cost;
    line.tradePrice = stocked->tradePrice;
    // Applies while the line keeps its item; changing it to another item takes that item's present
    // cost and trade price. Pack and sales tax come from the stock in both cases.
    if (changing && sameText(m_lines.at(*changing).code, line.code)) {
        // A line taken back keeps the cost it was sold at.
        line.cost = m_lines.at(*changing).cost;
        line.tradePrice = m_lines.at(*changing).tradePrice;
    }
    line.batch = batchText(typed.batch);
    if (line.batch.isEmpty())
        throw CommandRefused(tr("Batch"), tr("Enter Item Batch Please."));
    // Stock is tested line by line, so a batch may stand on one line only: with 10 in stock, two
    // lines of 8 would each pass. The line being changed is skipped, and -1 matches no index when
    // the line is new.
    for (qsizetype i = 0; i < m_lines.size(); ++i)
        if (i != changing.value_or(-1) && sameText(m_lines.at(i).code, line.code) &&
            sameText(m_lines.at(i).batch, line.batch))
            throw CommandRefused(tr("Double"), tr("This Item with this batch is already entered."));
    // An unknown batch is refused at once on a return. On a sale it goes on to the stock test,
    // where it has no pieces beyond those a loaded invoice already holds.
    const auto known = batch(line.code, line.batch);
    if (known)
        line.batch = known->batch;
    else if (m_kind == SaleKind::Return)
        throw CommandRefused(tr("Batch ??"),
            tr("Item with given batch does not exit is record. Please correct Batch."));

    line.quantity.qty = typedCount(typed.qty, tr("Pack Qty"), tr("packs"));
    line.quantity.units = typedCount(typed.units, tr("Unit Qty"), tr("units"));
    // With a pack of 10, up to 9 loose units are accepted and 10 must be typed as one pack. An
    // item with a pack of 1 takes no loose units at all.
    if (line.quantity.units > 0 && line.quantity.units >= line.pack)
        throw CommandRefused(
            tr("Units??"), tr("Loose units should be less than packing of %1").arg(line.pack));
    if (line.pieces() == 0)
        throw CommandRefused(tr("Quantity"), tr("Enter Quantity please."));
    line.retail = typedAmount(typed.retail, tr("Retail"));
    line.discount = typedAmount(typed.discount, tr("Disc"));
    if (line.discount > Decimal::fromInt(100))
        throw CommandRefused(
            tr("Disc"), tr("Disc %1 is above 100 %.").arg(line.discount.toShortString()));

    // A sale is limited by the stock, a return by what the patient bought. A return without a
    // patient passes here; save() demands a patient and repeats the limit.
    if (m_kind == SaleKind::Sale) {
        const qint64 available = availablePieces(line.code, line.batch);
        if (line.pieces() > available) {
            const QuantityPair left = pairOf(available, line.pack);
            throw CommandRefused(LessQtyTitle,
                tr("The given Batch of item has Qty : %1 and Units : %2. Please re-verify and "
                   "try again.")
                    .arg(left.qty)
                    .arg(left.units));
        }
    } else if (m_pid >= 0) {
        refuseReturnBeyondLimit(line);
    }
    // Worked out last, because both need the pack, quantity and cost settled above.
    line.net = saleLineNet(
        line.retail, line.discount, line.salesTax, line.quantity, line.pack, kLineDecimals);
    line.profit = saleLineProfit(
        line.retail, line.discount, line.cost, line.quantity, line.pack, kLineDecimals);
    return line;
}

// restoreUnsaved reads these names back, so a field added here must be added there. Retail goes
// under STP. Net and Profit are written too, but restoring works them out anew.
QVariantMap SaleDocument::scratchValues(const SaleLine &line) const
{
    return {{u"code"_s, line.code}, {u"Name"_s, line.name}, {u"Batch"_s, line.batch},
        {u"STP"_s, storedMoney(line.retail)}, {u"TP"_s, storedMoney(line.tradePrice)},
        {u"Qty"_s, line.quantity.qty}, {u"Units"_s, line.quantity.units}, {u"Pack"_s, line.pack},
        {u"Disc"_s, storedMoney(line.discount)}, {u"Stax"_s, storedMoney(line.salesTax)},
        {u"Net"_s, storedMoney(line.net)}, {u"Cost"_s, storedMoney(line.cost)},
        {u"Profit"_s, storedMoney(line.profit)}};
}

// Only the patient is mirrored. Discount, amount received and remarks are not, so a restored
// document starts without them.
void SaleDocument::copyHeaderToScratch()
{
    m_scratch.copyHeader({{u"PID"_s, m_pid >= 0 ? QVariant(m_pid) : QVariant()}});
}

// Gives the index of the line, or nothing when the clerk turns down a loss, in which case neither
// memory nor scratch rows have changed. Refusals from the checks are thrown.
std::optional<int> SaleDocument::commitLine(const TypedSaleLine &typed, std::optional<int> changing,
    const std::function<bool(const Decimal &)> &acceptLoss)
{
    requireSave();
    // checkedLine receives a copy of the index, so dropping a bad one there does not reach this
    // method; the uses of m_lines.at below need it dropped here as well.
    if (changing && (*changing < 0 || *changing >= m_lines.size()))
        changing.reset();
    SaleLine line = checkedLine(typed, changing);
    // A profit of exactly zero is asked about too. Without a callback the line is taken without
    // asking.
    if (line.profit <= Decimal() && acceptLoss && !acceptLoss(line.profit))
        return std::nullopt;
    // Only a fresh document is mirrored into the scratch rows. A stored one being changed is
    // not: its rows, restored as a new document, would sell or take back its lines again.
    if (m_loaded == 0) {
        // The line and the header go to the scratch rows together. m_lines is changed after the
        // commit, so a failed write leaves the lines in memory as they were.
        Transaction transaction(m_db);
        // A key of 0 means the line has no scratch row yet and one must be added.
        line.key = changing ? m_lines.at(*changing).key : 0;
        if (line.key != 0) {
            m_scratch.change(line.key, scratchValues(line));
        } else {
            // The first line of a fresh document starts this workstation's scratch rows afresh.
            if (m_lines.isEmpty())
                m_scratch.clear();
            line.key = m_scratch.add(scratchValues(line));
        }
        // Copied with each line, since a patient picked before the first line had no scratch row
        // to go to.
        copyHeaderToScratch();
        transaction.commit();
    }
    if (changing) {
        m_lines[*changing] = line;
        return changing;
    }
    m_lines << line;
    return int(m_lines.size() - 1);
}

// An index outside the list is ignored. On a loaded document this changes memory only; the stored
// rows are replaced at the next save.
void SaleDocument::removeLine(int index)
{
    if (index < 0 || index >= m_lines.size())
        return;
    // Lines without a scratch row, such as those just saved, have key 0.
    if (m_lines.at(index).key != 0)
        m_scratch.remove(m_lines.at(index).key);
    m_lines.removeAt(index);
}

// Without a batch the first line of the item is found, whichever batch it has.
std::optional<int> SaleDocument::lineOf(const QString &code, const QString &batch) const
{
    for (qsizetype i = 0; i < m_lines.size(); ++i)
        if (sameText(m_lines.at(i).code, code.trimmed()) &&
            (batch.isEmpty() || sameText(m_lines.at(i).batch, batchText(batch))))
            return int(i);
    return std::nullopt;
}

// ---- totals ------------------------------------------------------------------------------

void SaleDocument::setDiscount(DiscountKind kind, const Decimal &value)
{
    // Zero of the kind already set passes without the right, and so does the value a loaded
    // document carries, so that such a document can be edited in other ways. Otherwise require()
    // throws before the assignment and the old discount stays.
    if ((value != Decimal() || kind != m_discountKind) && !mayDiscount() &&
        !(m_loaded != 0 && value == m_loadedDiscount))
        require(Flag::rA);
    m_discountKind = kind;
    m_discount = value;
}

// Adds the net values already rounded to the cent on each line, so the sum matches the lines the
// clerk sees.
Decimal SaleDocument::lineSum() const
{
    Decimal sum;
    for (const SaleLine &line : m_lines)
        sum += line.net;
    return sum;
}

// The payable sum is whole money: lines of 74.60 and 45.80 add up to 120.40 and give 120.
Decimal SaleDocument::total() const
{
    return Decimal::fromInt(lineSum().roundedToWhole());
}

// The discount is taken from the whole total, not from the line sum. A total of 120 less 3 % is
// 116.4; divided by 10000 and kept to four places it is 0.0116, or 116 units, and multiplying the
// units by 10000 gives 116.
Decimal SaleDocument::netAmount() const
{
    const Decimal whole = total();
    const Exact given = m_discountKind == DiscountKind::Percent
        ? Exact(whole) * Exact(m_discount) / Exact(100)
        : Exact(m_discount);
    // Rounded once, to whole money: (value / 10000) to four places is value to none.
    return Decimal::fromUnits(((Exact(whole) - given) / Exact(10000)).rounded().units() * 10000);
}

Decimal SaleDocument::profitSum() const
{
    Decimal sum;
    for (const SaleLine &line : m_lines)
        sum += line.profit;
    return sum;
}

// The discount on the whole document comes off a sale's profit here; the line profits that
// writeLines stores do not include it.
Decimal SaleDocument::shownProfit() const
{
    return m_kind == SaleKind::Sale ? profitSum() - discountAmount() : profitSum();
}

// Zero until an amount is received, and zero when nothing is payable. For a net of 116, receiving
// 200 gives 84, and receiving 100 gives -16, the sum still owed.
Decimal SaleDocument::changeDue() const
{
    const Decimal net = netAmount();
    if (m_received > Decimal() && net > Decimal())
        return Decimal::fromInt((m_received - net).roundedToWhole());
    return {};
}

// A discount equal to the total, or of 100 %, is accepted and leaves a net of zero. Run by save()
// and not by setDiscount, because adding or removing lines afterwards changes the total it is
// measured against.
void SaleDocument::checkDiscount() const
{
    const bool tooLarge = m_discount < Decimal() ||
        (m_discountKind == DiscountKind::Percent && m_discount > Decimal::fromInt(100)) ||
        (m_discountKind == DiscountKind::Amount && m_discount > total());
    if (tooLarge)
        throw CommandRefused(u"Extra L Disc"_s, ExtraDiscountText);
}

// ---- restore and load --------------------------------------------------------------------

bool SaleDocument::restoreUnsaved()
{
    // The document in memory is emptied even when there are no rows to restore, and the caller
    // then gets false.
    const QList<QVariantMap> rows = m_scratch.restore();
    clear();
    if (rows.isEmpty())
        return false;
    // The patient is taken from the first row. The scratch header holds no visit number, so the
    // latest visit supplies it.
    const QVariant pid = rows.first().value(u"PID"_s);
    if (!pid.isNull()) {
        m_pid = pid.toLongLong();
        const auto found = patient(m_pid);
        m_mrNumber = found ? found->mrNumber : QString();
    }
    for (const QVariantMap &row : rows) {
        SaleLine line;
        // Keeping the key lets later changes and removals reach the same scratch row. The document
        // still counts as fresh, because clear() set m_loaded to 0.
        line.key = row.value(u"LineKey"_s).toLongLong();
        line.code = row.value(u"code"_s).toString();
        line.name = row.value(u"Name"_s).toString();
        line.batch = row.value(u"Batch"_s).toString();
        line.retail = moneyOrZero(row.value(u"STP"_s));
        line.tradePrice = moneyOrZero(row.value(u"TP"_s));
        line.quantity = {row.value(u"Qty"_s).toLongLong(), row.value(u"Units"_s).toLongLong()};
        line.pack = packOrOne(row.value(u"Pack"_s));
        line.discount = moneyOrZero(row.value(u"Disc"_s));
        line.salesTax = moneyOrZero(row.value(u"Stax"_s));
        line.cost = moneyOrZero(row.value(u"Cost"_s));
        // Worked out from the restored values, not read from the row's Net and Profit.
        line.net = saleLineNet(
            line.retail, line.discount, line.salesTax, line.quantity, line.pack, kLineDecimals);
        line.profit = saleLineProfit(
            line.retail, line.discount, line.cost, line.quantity, line.pack, kLineDecimals);
        m_lines << line;
    }
    return true;
}

// The right is asked first, so a refusal keeps the present document. An unknown number gives false
// and leaves the document empty, with the scratch rows untouched.
bool SaleDocument::load(qint64 number)
{
    requireEdit();
    clear();
    {
        // The column that sales have in addition comes last, so the positions before it hold for
        // both kinds.
        QSqlQuery header =
            m_db.exec(u"SELECT PID, PRNo, RefNO, DiscType, Disc, RNDT, Dat%1 FROM "
                      "%2 WHERE InvNo = ?"_s.arg(
                          m_kind == SaleKind::Sale ? u", Rec"_s : QString(), headerTable()),
                {number});
        if (!header.next())
            return false;
        m_pid = header.value(0).isNull() ? -1 : header.value(0).toLongLong();
        // Kept apart from m_pid, which setPatient may change. The next save compares it with the
        // stored patient and checks that patient's returns against it.
        m_loadedPid = m_pid;
        m_mrNumber = header.value(1).toString();
        m_remarks = header.value(2).toString();
        // headerValues stores the enum's own number, so Percent has to keep the value 2 for a
        // saved document to read back correctly.
        m_discountKind =
            header.value(3).toInt() == 2 ? DiscountKind::Percent : DiscountKind::Amount;
        m_discount = moneyOrZero(header.value(4));
        m_loadedDiscount = m_discount;
        m_tag = header.value(5).toString();
        m_loadedDate = StoredDate(header.value(6));
        if (m_kind == SaleKind::Sale)
            m_received = moneyOrZero(header.value(7));
    }
    // A loaded document starts this workstation afresh: no unsaved rows of another document
    // are left to be restored beside it.
    m_scratch.clear();
    QSqlQuery rows =
        m_db.exec(u"SELECT Code, Name, Batch, STP, Qty, Units, Pack, Stax, Disc, Cost, TP, Net, "
                  "Profit FROM %1 WHERE InvNo = ? ORDER BY SNO"_s.arg(lineTable()),
            {number});
    while (rows.next()) {
        SaleLine line;
        line.code = rows.value(0).toString();
        line.name = rows.value(1).toString();
        line.batch = rows.value(2).toString();
        line.retail = moneyOrZero(rows.value(3));
        line.quantity = {rows.value(4).toLongLong(), rows.value(5).toLongLong()};
        line.pack = packOrOne(rows.value(6));
        line.salesTax = moneyOrZero(rows.value(7));
        line.discount = moneyOrZero(rows.value(8));
        line.cost = moneyOrZero(rows.value(9));
        line.tradePrice = moneyOrZero(rows.value(10));
        // Net and profit are taken as stored, not worked out again: refuseChangedElsewhere
        // compares the net with the stored rows, and a recalculated value could differ without
        // anybody having changed the document.
        line.net = moneyOrZero(rows.value(11));
        line.profit = moneyOrZero(rows.value(12));
        m_lines << line;
    }
    m_loaded = number;
    // From here on this is the picture of the stored document that the next save compares and
    // counts against, while m_lines is edited.
    m_loadedLines = m_lines;
    m_loadedHeader = storedHeader(number);
    return true;
}

// Starts a new return from an invoice. It asks for the right to save, not to edit, because
// m_loaded stays 0 and save() inserts a new document. Earlier returns are not subtracted here;
// checkReturnLimits refuses the excess when saving. An unknown invoice gives false before clear(),
// so the present document survives.
bool SaleReturn::loadInvForRet(qint64 invoice)
{
    requireSave();
    QSqlQuery header =
        m_db.exec(u"SELECT PID, DiscType, Disc FROM InvM WHERE InvNo = ?"_s, {invoice});
    if (!header.next())
        return false;
    const qint64 pid = header.value(0).isNull() ? -1 : header.value(0).toLongLong();
    const DiscountKind kind =
        header.value(1).toInt() == 1 ? DiscountKind::Amount : DiscountKind::Percent;
    const Decimal discount = moneyOrZero(header.value(2));
    header.finish();
    clear();
    if (pid >= 0) {
        const auto found = patient(pid);
        // There are no lines yet, so this writes nothing to the scratch header; that follows below
        // with the lines.
        setPatient(pid, found ? found->mrNumber : QString());
    }
    // A percentage follows the lines that stay on the return. A fixed amount is copied whole: if
    // 50 was given and lines are removed until the total is 40, checkDiscount refuses it until it
    // is lowered.
    m_discountKind = kind;
    m_discount = discount;

    // The invoice is only read: its lines go into this workstation's scratch rows at today's
    // pack size.
    QList<SaleLine> lines;
    {
        QSqlQuery rows = m_db.exec(u"SELECT Invoice.Code, Invoice.Name, Invoice.Batch, "
                                   "Invoice.STP, Invoice.Qty, Invoice.Units, Stock.Pack, "
                                   "Invoice.Stax, Invoice.Disc, Invoice.Cost, Invoice.TP, "
                                   "Invoice.Pack FROM Invoice LEFT OUTER JOIN Stock ON "
                                   "Stock.Code = Invoice.Code WHERE Invoice.InvNo = ? "
                                   "ORDER BY Invoice.SNO"_s,
            {invoice});
        while (rows.next()) {
            SaleLine line;
            line.code = rows.value(0).toString();
            line.name = rows.value(1).toString();
            line.batch = rows.value(2).toString();
            line.retail = moneyOrZero(rows.value(3));
            // An item no longer in stock keeps the pack it was sold with. As an example of the
            // count below, 1 pack and 8 units with today's pack at 6 make 14 pieces, entered as 2
            // packs and 2 units.
            line.pack =
                rows.value(6).isNull() ? packOrOne(rows.value(11)) : packOrOne(rows.value(6));
            // Counted at today's pack, as the stock counts the sale: loose units that reach it
            // become packs.
            line.quantity = pairOf(
                piecesOf({rows.value(4).toLongLong(), rows.value(5).toLongLong()}, line.pack),
                line.pack);
            line.salesTax = moneyOrZero(rows.value(7));
            line.discount = moneyOrZero(rows.value(8));
            line.cost = moneyOrZero(rows.value(9));
            line.tradePrice = moneyOrZero(rows.value(10));
            // Not copied from the invoice, because quantity and pack may have changed above.
            line.net = saleLineNet(
                line.retail, line.discount, line.salesTax, line.quantity, line.pack, kLineDecimals);
            line.profit = saleLineProfit(
                line.retail, line.discount, line.cost, line.quantity, line.pack, kLineDecimals);
            lines << line;
        }
    }
    // Old scratch rows are replaced in one step, and m_lines follows after the commit, so a
    // failure does not leave half an invoice to be restored.
    Transaction transaction(m_db);
    m_scratch.clear();
    for (SaleLine &line : lines)
        line.key = m_scratch.add(scratchValues(line));
    copyHeaderToScratch();
    transaction.commit();
    m_lines = lines;
    return true;
}

// ---- save --------------------------------------------------------------------------------

QList<StockKey> SaleDocument::touchedKeys() const
{
    // Covers the lines as they are now and as they were loaded, so a batch taken off the document
    // is recounted too. Changing a line from batch A to B yields A and B. An empty batch stands
    // for the item as a whole.
    QList<StockKey> keys;
    for (const QList<SaleLine> *list : {&m_lines, &m_loadedLines})
        for (const SaleLine &line : *list) {
            keys << StockKey {line.code, {}};
            keys << StockKey {line.code, line.batch};
        }
    return keys;
}

// Follows the order of the lines, so both lists compared must be ordered alike. Stored rows are
// read by SNO, which writeLines numbers in the order of m_lines.
QString SaleDocument::stockSignature(const QList<SaleLine> &lines) const
{
    QStringList parts;
    for (const SaleLine &line : lines)
        parts << u"%1|%2|%3|%4|%5"_s.arg(line.code, line.batch)
                     .arg(line.quantity.qty)
                     .arg(line.quantity.units)
                     .arg(line.net.toString(4));
    return parts.join(u';');
}

QString SaleDocument::storedHeader(qint64 number)
{
    // The header's values a save writes, as stored: a change made elsewhere to any of them is
    // seen by the next save of the document as loaded here.
    QSqlQuery header = m_db.exec(
        u"SELECT PID, PRNo, DiscType, Disc, DiscAmount, Net, RefNO%1 FROM %2 WHERE "
        "InvNo = ?"_s.arg(
            m_kind == SaleKind::Sale ? u", Rec, Returned, Total"_s : QString(), headerTable()),
        {number});
    if (!header.next())
        return {};
    // Time, workstation and user are left out, so a save elsewhere that leaves the listed values
    // alone does not count as a change.
    QStringList values {header.value(0).toString(), header.value(1).toString(),
        QString::number(header.value(2).toInt())};
    // Passing money through moneyOrZero and four places gives equal amounts equal text, however
    // the database returns them.
    for (int column : {3, 4, 5})
        values << moneyOrZero(header.value(column)).toString(4);
    values << header.value(6).toString();
    if (m_kind == SaleKind::Sale)
        for (int column : {7, 8, 9})
            values << moneyOrZero(header.value(column)).toString(4);
    return values.join(u'|');
}

void SaleDocument::refuseChangedElsewhere()
{
    // The document is changed only as it was loaded: another workstation's save in between
    // would otherwise be overwritten unseen.
    QString computer;
    // Starts at the marker for no patient, the same value load gives a NULL PID, so the two can be
    // compared directly.
    qint64 storedPid = -1;
    {
        // Runs inside save()'s transaction with the dialect's clause for locking rows; where the
        // database honours it, the header compared here stays unchanged until updateHeader
        // overwrites it.
        QSqlQuery header =
            m_db.exec(u"SELECT PID, CompN FROM %1 WHERE InvNo = ?"_s.arg(headerTable()) +
                    m_db.dialect().forUpdateClause(),
                {m_loaded});
        const QString what = m_kind == SaleKind::Sale ? tr("Invoice") : tr("Return");
        if (!header.next())
            throw CommandRefused(tr("Record?"),
                tr("%1 %2 is no longer stored. Nothing was saved.").arg(what).arg(m_loaded));
        storedPid = header.value(0).isNull() ? -1 : header.value(0).toLongLong();
        computer = header.value(1).toString();
    }
    QList<SaleLine> stored;
    {
        QSqlQuery rows = m_db.exec(
            u"SELECT Code, Batch, Qty, Units, Net FROM %1 WHERE InvNo = ? ORDER BY SNO"_s.arg(
                lineTable()),
            {m_loaded});
        while (rows.next()) {
            SaleLine line;
            line.code = rows.value(0).toString();
            line.batch = rows.value(1).toString();
            line.quantity = {rows.value(2).toLongLong(), rows.value(3).toLongLong()};
            line.net = moneyOrZero(rows.value(4));
            stored << line;
        }
    }
    // Any one difference is enough. Patient and lines are compared with what load or the last save
    // kept, and the header text covers discount, sums and remarks.
    if (storedPid != m_loadedPid || stockSignature(stored) != stockSignature(m_loadedLines) ||
        storedHeader(m_loaded) != m_loadedHeader) {
        const QString what = m_kind == SaleKind::Sale ? tr("Invoice") : tr("Return");
        throw CommandRefused(tr("Changed"),
            tr("%1 %2 was saved again on %3 after it was loaded here. Nothing was saved; load "
               "it again to change it.")
                .arg(what)
                .arg(m_loaded)
                .arg(computer));
    }
}

// The order must match headerColumns, since insertHeader and updateHeader pair the two by
// position. The values found only on sales come last in both.
QVariantList SaleDocument::headerValues() const
{
    // Blank remarks are stored as three dots, and load brings those dots back as the remarks.
    const QString remarks = m_remarks.trimmed().isEmpty() ? u"..."_s : m_remarks.trimmed();
    QVariantList values {Clock::now().toString(u"HH:mm:ss"_s), m_pid, m_mrNumber.trimmed(), remarks,
        int(m_discountKind), storedMoney(m_discount), storedMoney(discountAmount()),
        storedMoney(netAmount()), m_computer, m_user};
    if (m_kind == SaleKind::Sale)
        values << storedMoney(m_received) << storedMoney(changeDue()) << storedMoney(total());
    return values;
}

namespace {

// updateHeader splits this text at a comma followed by one blank, so the names must be separated
// in exactly that way.
QString headerColumns(SaleKind kind)
{
    return kind == SaleKind::Sale ? u"InvTime, PID, PRNo, RefNO, DiscType, Disc, DiscAmount, "
                                    "Net, CompN, UID, Rec, Returned, Total"_s
                                  : u"InvTime, PID, PRNo, RefNO, DiscType, Disc, DiscAmount, "
                                    "Net, CompN, UID"_s;
}

} // namespace

// Makes the tag that writeLines and postToPatientLedger put on their rows, so it must run before
// them. The values are gathered before a number is asked for, and the callback only adds the
// number it is handed.
qint64 SaleDocument::insertHeader()
{
    m_tag = NewRandomTag(m_db, 20, headerTable(), u"PAccount"_s);
    const QVariantList values = headerValues();
    return allocateNumber(m_db, {headerTable(), u"InvNo"_s, {}, {}}, [&](qint64 number) {
        m_db.exec(u"INSERT INTO %1 (InvNo, RNDT, Dat, %2) VALUES (?, ?, ?, %3)"_s.arg(
                      headerTable(), headerColumns(m_kind), Placeholders(values.size())),
            QVariantList {number, m_tag, Clock::today()} + values);
    });
}

// Number, tag and date are not among headerColumns and keep their stored values, while time,
// workstation and user are renewed. writeLines must follow in the same transaction, because the
// old lines are deleted here.
void SaleDocument::updateHeader()
{
    QStringList sets;
    for (const QString &column : headerColumns(m_kind).split(u", "_s))
        sets << column + u" = ?"_s;
    m_db.exec(u"UPDATE %1 SET %2 WHERE InvNo = ?"_s.arg(headerTable(), sets.join(u", "_s)),
        headerValues() + QVariantList {m_loaded});
    // The lines are this document's own: they are written again below.
    m_db.exec(u"DELETE FROM %1 WHERE InvNo = ?"_s.arg(lineTable()), {m_loaded});
}

// SNO counts from 1 in the order of m_lines, and load and the printout read the lines back in that
// order. The values must stay in the order of the column names given to InsertRows.
void SaleDocument::writeLines(qint64 number)
{
    QList<QVariantList> rows;
    for (qsizetype i = 0; i < m_lines.size(); ++i) {
        const SaleLine &line = m_lines.at(i);
        rows.append(
            {qint64(i + 1), m_tag, line.code, line.name, line.batch, storedMoney(line.retail),
                line.quantity.qty, line.quantity.units, storedMoney(line.salesTax),
                storedMoney(line.discount), storedMoney(line.net), line.pack, number,
                storedMoney(line.cost), storedMoney(line.tradePrice), storedMoney(line.profit)});
    }
    InsertRows(m_db, lineTable(),
        {u"SNO"_s, u"RNDT"_s, u"Code"_s, u"Name"_s, u"Batch"_s, u"STP"_s, u"Qty"_s, u"Units"_s,
            u"Stax"_s, u"Disc"_s, u"Net"_s, u"Pack"_s, u"InvNo"_s, u"Cost"_s, u"TP"_s, u"Profit"_s},
        rows);
}

// With a total of 120 and a net of 114, a sale posts amount 120, discount 6 and 114 coming in; a
// return posts -120, 6 and -114.
void SaleDocument::postToPatientLedger(qint64 number)
{
    DocumentPosting posting;
    posting.location = ledgerLocation();
    posting.refNo = number;
    posting.account = kLedgerAccount;
    posting.date = Clock::today();
    posting.tag = m_tag;
    posting.mrNumber = m_mrNumber.trimmed();
    posting.computer = m_computer;
    posting.user = m_user;
    const Decimal whole = total();
    const Decimal net = netAmount();
    if (m_kind == SaleKind::Sale) {
        posting.details = u"Medicine Invoice"_s;
        posting.amount = whole;
        posting.discount = whole - net;
        posting.amountIn = net;
    } else {
        posting.details = u"Medicine (Returned)"_s;
        posting.amount = -whole;
        // The discount of a return is posted as a positive figure, whichever of the two sums is
        // larger.
        posting.discount = whole - net < Decimal() ? net - whole : whole - net;
        posting.amountIn = -net;
    }
    // Posted as settled in full: the cash typed into m_received plays no part in the ledger.
    posting.received = posting.amountIn;
    postDocument(m_db, posting);
}

// Ends by throwing, so save() does not go on to post or commit after a shortage.
void SaleDocument::refuseShortage(const StockShortage &shortage)
{
    // The batch the clerk picked is named, with what this document may take of it.
    const SaleLine *named = nullptr;
    // A shortage of the whole item carries an empty batch, and the first line of that item then
    // lends its batch and pack to the message.
    for (const SaleLine &line : std::as_const(m_lines))
        if (sameText(line.code, shortage.key.code) &&
            (shortage.key.batch.isEmpty() || sameText(line.batch, shortage.key.batch))) {
            named = &line;
            break;
        }
    const QString batchName = named ? named->batch : shortage.key.batch;
    const qint64 pack = named ? named->pack : 1;
    const QString name = shortage.name.isEmpty() && named ? named->name : shortage.name;
    const qint64 onHand = std::max<qint64>(piecesOf(shortage.onHand, pack), 0);
    // Pieces the stored version already held are added, as availablePieces does. With a pack of
    // 10, 5 pieces on hand and 10 loaded, the message says 1 pack and 5 units.
    const QuantityPair left = pairOf(onHand + ownLoadedPieces(shortage.key.code, batchName), pack);
    const QString text = m_kind == SaleKind::Sale
        ? tr("Only %1 packs and %2 units of %3 (%4), batch %5, are left. The invoice is not "
             "saved.")
        : tr("Only %1 packs and %2 units of %3 (%4), batch %5, are left. The return is not "
             "saved.");
    throw CommandRefused(
        LessQtyTitle, text.arg(left.qty).arg(left.units).arg(name, shortage.key.code, batchName));
}

// A return line takes back at most what its patient bought of that batch, less what was
// returned already.
void SaleDocument::refuseReturnBeyondLimit(const SaleLine &line)
{
    // Used when a line is typed and again when saving. If 18 pieces of a pack of 10 remain, a line
    // of 19 is refused and the message offers 1 pack and 8 units.
    const qint64 returnable = returnablePiecesOf(m_pid, line.code, line.batch);
    if (line.pieces() > returnable) {
        const QuantityPair left = pairOf(returnable, line.pack);
        throw CommandRefused(ReturnQtyTitle,
            tr("Only %1 packs and %2 units of %3 (%4), batch %5, can be returned by this "
               "patient.")
                .arg(left.qty)
                .arg(left.units)
                .arg(line.name, line.code, line.batch));
    }
}

// Repeats at saving what checkedLine tested at entry, since another return may have been stored or
// the patient changed in the meantime. It also covers lines entered before a patient was picked
// and lines copied from an invoice.
void SaleDocument::checkReturnLimits()
{
    for (const SaleLine &line : std::as_const(m_lines)) {
        refuseReturnBeyondLimit(line);
    }
}

void SaleDocument::checkEditKeepsReturns()
{
    // Run with the lines and the header written again: what the patient the invoice was made
    // for has bought of each batch it held must still cover what that patient returned.
    QStringList checked;
    // Goes through the loaded lines, because a batch removed or reduced by the edit is what can
    // leave a return uncovered.
    for (const SaleLine &loaded : std::as_const(m_loadedLines)) {
        // A batch held on several loaded lines is checked once, without regard to case.
        const QString key = loaded.code.toUpper() + u'|' + loaded.batch.toUpper();
        if (checked.contains(key))
            continue;
        checked << key;
        // Below zero means more has come back than the stored invoices now sell. No return is left
        // out of the count.
        const qint64 balance = soldLessReturned(m_loadedPid, loaded.code, loaded.batch, -1);
        if (balance >= 0)
            continue;
        const auto found = item(loaded.code);
        const qint64 pack = found ? found->pack : loaded.pack;
        qint64 kept = 0;
        // An invoice moved to another patient no longer sells anything to the first one, so
        // nothing on it counts as kept.
        if (m_pid == m_loadedPid)
            for (const SaleLine &line : std::as_const(m_lines))
                if (sameText(line.code, loaded.code) && sameText(line.batch, loaded.batch))
                    kept += piecesOf(line.quantity, pack);
        // The balance is negative, so subtracting it adds what is lacking. If 15 pieces came back
        // and the line was cut from 20 to 12, the balance is -3 and the least is 12 + 3 = 15, or 1
        // pack and 5 units of a pack of 10.
        const QuantityPair least = pairOf(kept - balance, pack);
        throw CommandRefused(ReturnQtyTitle,
            tr("%1 (%2), batch %3: this patient has returned more than the invoice would then "
               "sell. At least %4 packs and %5 units must stay on it. The invoice is not saved.")
                .arg(loaded.name, loaded.code, loaded.batch)
                .arg(least.qty)
                .arg(least.units));
    }
}

// Stores the document, new or changed, and gives its number and sums; without lines it stores
// nothing and gives an empty result. Rights, patient and discount are tested before the
// transaction opens. Every refusal after that is thrown before the commit, and the m_loaded
// members are set after it, so the clerk can correct the document and save again.
SavedSale SaleDocument::save()
{
    requireSave();
    if (m_lines.isEmpty())
        return {};
    if (m_pid < 0)
        throw CommandRefused(tr("Patients"), tr("Enter Patients Code Please"));
    if (!patient(m_pid))
        throw CommandRefused(
            tr("Patients"), tr(" Patients with code %1 does not exist.").arg(m_pid));
    // The rule of setDiscount, asked again because load and loadInvForRet set the discount without
    // passing through it.
    if (m_discount != Decimal() && !mayDiscount() &&
        !(m_loaded != 0 && m_discount == m_loadedDiscount))
        require(Flag::rA);
    checkDiscount();

    SavedSale saved;
    Transaction transaction(m_db);
    StockLedger ledger(m_db);
    // touched also holds the batches of the stored version, whose stock changes when a line is
    // taken off; needed holds only the batches on the document now.
    const QList<StockKey> touched = touchedKeys();
    QList<StockKey> needed;
    for (const SaleLine &line : std::as_const(m_lines))
        needed << StockKey {line.code, line.batch};
    try {
        // Comes before the comparisons and writes below, which rely on stock and documents not
        // shifting under them.
        ledger.lockForSave(needed, touched);
    } catch (const StockMissing &missing) {
        if (missing.key.batch.isEmpty())
            throw CommandRefused(tr("No Item found"),
                tr("Item with code : %1 does not exist").arg(missing.key.code));
        throw CommandRefused(tr("Batch ??"),
            tr("Item with given batch does not exit is record. Please correct Batch."));
    }
    // Must come before updateHeader, which overwrites the values compared.
    if (m_loaded != 0)
        refuseChangedElsewhere();
    // Done before the lines are written. When a stored return is changed, soldLessReturned leaves
    // out its old lines, so they do not count against it.
    if (m_kind == SaleKind::Return)
        checkReturnLimits();
    if (m_loaded == 0) {
        saved.number = insertHeader();
    } else {
        saved.number = m_loaded;
        updateHeader();
    }
    writeLines(saved.number);
    // Reads the stored tables, so the new lines must already be written. A new invoice can only
    // add to what the patient bought and needs no such check.
    if (m_kind == SaleKind::Sale && m_loaded != 0)
        checkEditKeepsReturns();
    try {
        // The recount follows writeLines so that it sees the document's new lines; a shortage
        // found here is turned into a refusal and nothing is committed.
        ledger.recountForSave(touched);
    } catch (const StockShortage &shortage) {
        refuseShortage(shortage);
    }
    postToPatientLedger(saved.number);
    // Inside the transaction, so the scratch rows go only if the document is really stored. A
    // loaded document has none of its own.
    if (m_loaded == 0)
        m_scratch.clear();
    // Read before the commit, while the row is still as this save wrote it. Read later, it could
    // already hold another workstation's change, which the next save would then take for its own.
    const QString header = storedHeader(saved.number);
    transaction.commit();

    saved.total = total();
    saved.netAmount = netAmount();
    // The document as stored: saving it again changes it in place.
    if (m_loaded == 0)
        m_loadedDate = Clock::today();
    m_loaded = saved.number;
    m_loadedPid = m_pid;
    m_loadedDiscount = m_discount;
    m_loadedHeader = header;
    // The scratch rows are gone, so the keys no longer point to anything.
    for (SaleLine &line : m_lines)
        line.key = 0;
    m_loadedLines = m_lines;
    return saved;
}

// ---- printing ----------------------------------------------------------------------------

SalePrintout SaleDocument::printout(qint64 number)
{
    // Prints what is stored under the number, not what is in memory, so unsaved edits do not
    // appear.
    requirePrint();
    SalePrintout printout;
    const bool sale = m_kind == SaleKind::Sale;
    printout.report = sale ? u"rptInvTherm1"_s : u"rptInvThermSR"_s;
    {
        QSqlQuery header = m_db.exec(u"SELECT PName, PID, Address, Invno, InvTime, Dat, CompN, "
                                     "UserName, DiscAmount, Net FROM %1 WHERE Invno = ?"_s.arg(
                                         sale ? u"Invlog"_s : u"InvRlog"_s),
            {number});
        if (!header.next())
            throw CommandRefused(tr("Record?"), tr("Record does not exist"));
        // A sale shows the user name stored with the invoice, a return the name of the user now
        // logged in.
        const QString user = sale ? header.value(7).toString() : currentUser().name;
        printout.labels = {
            {u"lblPatient"_s,
                header.value(0).toString() + u"--"_s +
                    QString::number(header.value(1).toLongLong())},
            {u"lblAddress"_s, header.value(2).toString()},
            {u"lblInvNo"_s, QString::number(header.value(3).toLongLong())},
            {u"lblTime"_s,
                header.value(4).toString() + u"/"_s +
                    QLocale::c().toString(StoredDate(header.value(5)), u"dd-MMM-yy"_s)},
            {u"lblComputer"_s, header.value(6).toString()},
            {u"lblUser"_s, user + u" / "_s + QString::number(m_user)},
            // The Total, as stored: the Net Amount and the discount given.
            {u"lblTotal"_s,
                (moneyOrZero(header.value(9)) + moneyOrZero(header.value(8))).toString(2)},
            {u"lblDisc"_s, moneyOrZero(header.value(8)).toString(2)},
            // The amount payable is the Net Amount stored with the document.
            {u"lblPayable"_s, moneyOrZero(header.value(9)).toString(2)},
        };
    }
    // Takes the lines in SNO order, as they were entered.
    printout.data = report::ReportData::fromQuery(m_db,
        u"SELECT Name, STP, Qty, Units, Disc, Net FROM %1 WHERE InvNo = ? ORDER BY SNO"_s.arg(
            lineTable()),
        {number});
    // Sales and returns have their own option rows, so copies and direct printing can be set
    // separately for each.
    const int copiesRow = sale ? 5 : 6;
    const int directRow = sale ? 8 : 9;
    printout.direct = OptionValue(m_db, directRow, u"Valu2"_s).valueOr(0).toInt() == 1;
    // Without a setting one copy is printed. A stored 0 becomes 1 and 400 becomes 255.
    printout.copies =
        std::clamp(int(OptionValue(m_db, copiesRow, u"Valu1"_s).valueOr(1).toInt()), 1, 255);
    return printout;
}

// Reads stored rows for today's date, so a document not yet saved does not count.
Decimal SaleDocument::dayProfit()
{
    return SumQueryValue(
        m_db, u"SELECT SUM(Profit) FROM SaleAndReturn WHERE dat = ?"_s, {Clock::today()});
}

} // namespace vireo::pharmacy
