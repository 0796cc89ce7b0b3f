/*
 * Keeps one purchase card or purchase return in memory while it is edited, and stores it as one
 * transaction. Typed lines are checked against the item, the card's other lines and, for a return,
 * the batch's stock, then go into m_lines and into scratch rows from which an unsaved card can be
 * restored. load() also keeps a snapshot of the card as stored; save() uses it to notice a change
 * made elsewhere and to recount stock that the old lines touched. save() locks the supplier first
 * and the stock next, then writes header and lines, adds batches, recounts, sets prices and posts
 * to the supplier ledger. The card kind picks the tables, and batches, item prices and
 * PurchaseTemp are written for purchases alone.
 */
#include "PurchaseCard.h"

#include "Clock.h"
#include "DataHelpers.h"
#include "StockCard.h"
#include "StockLedger.h"
#include "SupplierLedger.h"
#include "Tags.h"
#include "db/NumberAllocator.h"
#include "db/Transaction.h"

#include <QHash>
#include <QLocale>
#include <QSet>

namespace vireo::pharmacy {

using namespace Qt::StringLiterals;

namespace {

// The order here is the order of the values in writeLines, which splits this text at comma and
// blank; a column added or moved must change in both places.
const QString kLineColumns = u"SNO, RNDT, Code, Name, Batch, Expiry, Retail, Cdisc, TP, Disc, "
                             "Stax, Cost, Qty, Bon, Net, Crd"_s;

// Blanks inside the text go too, so "AB 12 " becomes "AB12". checkedLine and knownBatch both pass
// a batch through here, so a batch typed with blanks still finds the one stored without them.
QString swallowBlanks(const QString &text)
{
    QString out;
    for (const QChar c : text)
        if (!c.isSpace())
            out += c;
    return out;
}

// typedAmount has already refused negative input, so the result lies between 0 and 100, both
// included; 100 itself passes.
Decimal typedPercent(const QString &text, const QString &caption)
{
    const Decimal value = typedAmount(text, caption);
    if (value > Decimal::fromInt(100))
        throw CommandRefused(
            caption, PurchaseCard::tr("%1 %2 is above 100 %.").arg(caption, value.toShortString()));
    return value;
}

// Blank text gives 0, which is accepted here. checkedLine refuses a quantity of 0 itself, while a
// bonus of 0 is normal.
qint64 typedPacks(const QString &text, const QString &caption)
{
    const std::optional<qint64> value = typedWholeNumber(text);
    if (!value)
        throw CommandRefused(caption,
            PurchaseCard::tr("%1 \"%2\" is not a whole number of packs.")
                .arg(caption, text.trimmed()));
    return *value;
}

QString lessQtyText(qint64 packs)
{
    return PurchaseCard::tr("The given Batch of item has Qty : %1. Please re-verify and try again.")
        .arg(packs);
}

} // namespace

// Sales tax is not part of the cost. With a trade price of 100, a discount of 10 %, 10 packs and 2
// bonus packs it is 90 × 10 / 12 = 75 a pack.
Decimal cardLineCost(const CardLine &line, int decimals)
{
    return purchaseCostPerPack(line.tradePrice, line.extraDiscount, line.qty, line.bonus, decimals);
}

// The C locale keeps the month names English whatever the workstation's language, so text stored
// by one workstation is read back by another through expiryFromText.
QString expiryText(const QDate &month)
{
    return QLocale::c().toString(month, u"MMM-yyyy"_s);
}

// The stored text has no day, so the first is put in front: "Mar-2026" is read as 01-Mar-2026.
// Empty or unreadable text gives an invalid date, which the card treats as no expiry.
QDate expiryFromText(const QString &text)
{
    return QLocale::c().toDate(u"01-"_s + text.trimmed(), u"dd-MMM-yyyy"_s);
}

// The scratch table follows the card kind, so an unsaved return is not restored as a purchase.
PurchaseCard::PurchaseCard(Database &db, CardKind kind, const QString &computer, int user)
    : m_db(db)
    , m_kind(kind)
    , m_computer(computer)
    , m_user(user)
    , m_scratch(db,
          kind == CardKind::Purchase ? ScratchLines::Table::Purchase
                                     : ScratchLines::Table::PurchaseReturn,
          computer, user)
{ }

// Table names cannot be bound as values, so this name is put into the statement text; it is one of
// these two literals and does not come from typed text.
QString PurchaseCard::headerTable() const
{
    return m_kind == CardKind::Purchase ? u"PurchM"_s : u"PRetM"_s;
}

QString PurchaseCard::lineTable() const
{
    return m_kind == CardKind::Purchase ? u"Purchase"_s : u"PReturn"_s;
}

// Throws instead of returning a result, so a caller that puts it first does nothing further when
// the right is missing.
void PurchaseCard::require(Flag flag)
{
    if (!currentUser().rights.has(MedicineSection, flag))
        throw CommandRefused(refusalTitle(Refusal::NotGranted), refusalText(Refusal::NotGranted));
}

void PurchaseCard::requirePrint()
{
    require(Flag::RRPt);
}

void PurchaseCard::requireLedger()
{
    require(Flag::RL);
}

// A loaded card number of 0 means a fresh card and a supplier of -1 means none chosen; commitLine
// and save() decide by these values. The scratch rows and m_onCash are left as they are.
void PurchaseCard::clear()
{
    m_lines.clear();
    m_loadedLines.clear();
    m_loadedCard = 0;
    m_supplier = -1;
    m_loadedSupplier = -1;
    m_reference.clear();
    m_tag.clear();
    m_loadedDate = {};
}

// For display: save() does not use this number but takes the one allocateNumber gives, so the two
// can differ when another workstation saves first.
qint64 PurchaseCard::predictedNumber()
{
    return NextNumber(m_db, headerTable(), u"Crd"_s);
}

// The text is tried as the start of a name and as a number at once. Text that is no number is
// searched as SID -1, because the failed conversion yields 0, which could be taken for a real
// number.
QList<CardSupplier> PurchaseCard::searchSuppliers(const QString &text)
{
    bool isNumber = false;
    const qint64 sid = text.trimmed().toLongLong(&isNumber);
    QSqlQuery rows = m_db.exec(u"SELECT SID, Name, Address, Balance FROM Supplier WHERE "_s +
            m_db.dialect().likePredicate(u"Name"_s) + u" OR SID = ? ORDER BY Name, SID"_s,
        {Dialect::prefixPattern(text.trimmed()), isNumber ? sid : qint64(-1)});
    QList<CardSupplier> found;
    while (rows.next())
        found << CardSupplier {rows.value(0).toLongLong(), rows.value(1).toString(),
            rows.value(2).toString(), moneyOrZero(rows.value(3))};
    return found;
}

std::optional<CardSupplier> PurchaseCard::supplier(qint64 sid)
{
    QSqlQuery row =
        m_db.exec(u"SELECT SID, Name, Address, Balance FROM Supplier WHERE SID = ?"_s, {sid});
    if (!row.next())
        return std::nullopt;
    return CardSupplier {row.value(0).toLongLong(), row.value(1).toString(),
        row.value(2).toString(), moneyOrZero(row.value(3))};
}

// save() does not call this: it checks for a chosen supplier itself and learns from
// lockSupplierForSave whether that supplier exists.
void PurchaseCard::requireKnownSupplier()
{
    if (m_supplier < 0)
        throw CommandRefused(tr("Supplier"), tr("Enter Supplier Code Please"));
    if (!supplier(m_supplier))
        throw CommandRefused(
            tr("Supplier"), tr(" Supplier with code %1 does not exist.").arg(m_supplier));
}

// The stored value is inverted: 0 stands for on cash and 1 for on account, as rememberOnCash
// writes it. When no value is found it counts as 0, so the choice falls to on cash.
bool PurchaseCard::rememberedOnCash()
{
    const auto value =
        m_db.scalar(u"SELECT Valu1 FROM DefOptions WHERE SNO = 3"_s).value_or(QVariant(0));
    return ToWholeNumber(value) == 0;
}

void PurchaseCard::rememberOnCash(bool onCash)
{
    m_db.exec(u"UPDATE DefOptions SET Valu1 = ? WHERE SNO = 3"_s, {onCash ? 0 : 1});
}

// For a purchase the ledger is called first, with the typed text taken as an item code, so that
// the Qty read by the search comes after that update. A return searches straight away.
QList<CardItem> PurchaseCard::findItems(const QString &text)
{
    if (m_kind == CardKind::Purchase)
        StockLedger(m_db).updateQty(text.trimmed());
    return searchItems(text);
}

// A code must match in full, while a name need only start with the text. The values are taken by
// position, so the selected columns and the fields of CardItem must stay in step.
QList<CardItem> PurchaseCard::searchItems(const QString &text)
{
    const QString typed = text.trimmed();
    QSqlQuery rows = m_db.exec(u"SELECT Code, Name, Retail, Cdisc, TP, Disc, Cost, Stax, Qty "
                               "FROM Stock WHERE Code = ? OR "_s +
            m_db.dialect().likePredicate(u"Name"_s) + u" ORDER BY Name, Code"_s,
        {typed, Dialect::prefixPattern(typed)});
    QList<CardItem> items;
    while (rows.next())
        items << CardItem {rows.value(0).toString(), rows.value(1).toString(),
            moneyOrZero(rows.value(2)), moneyOrZero(rows.value(3)), moneyOrZero(rows.value(4)),
            moneyOrZero(rows.value(5)), moneyOrZero(rows.value(6)), moneyOrZero(rows.value(7)),
            rows.value(8).toLongLong()};
    return items;
}

// No value means the batch is not stored for this item; the caller can then treat it as a new one.
std::optional<BatchProposal> PurchaseCard::knownBatch(const QString &code, const QString &batch)
{
    QSqlQuery row =
        m_db.exec(u"SELECT Batch, ExpDate, Retail FROM BatchExpiry WHERE Code = ? AND Batch = ?"_s,
            {code, swallowBlanks(batch)});
    if (!row.next())
        return std::nullopt;
    return BatchProposal {
        row.value(0).toString(), StoredDate(row.value(1)), moneyOrZero(row.value(2))};
}

// Oldest means the lowest serial, that is the batch added first for the item, not the one that
// expires first. A batch left with loose pieces but no whole pack is passed over.
std::optional<BatchProposal> PurchaseCard::oldestBatchWithPacks(const QString &code)
{
    QSqlQuery row = m_db.exec(u"SELECT Batch, ExpDate, Retail FROM BatchExpiry "
                              "WHERE Code = ? AND Qty > 0 ORDER BY SNO"_s +
            m_db.dialect().limitClause(1),
        {code});
    if (!row.next())
        return std::nullopt;
    return BatchProposal {
        row.value(0).toString(), StoredDate(row.value(1)), moneyOrZero(row.value(2))};
}

// Counts the lines as loaded, not as edited since, because the stored stock reflects the stored
// card. Bonus packs count too, as they moved stock like the others.
qint64 PurchaseCard::ownPacksOnLoad(const QString &code, const QString &batch) const
{
    qint64 packs = 0;
    for (const CardLine &line : m_loadedLines)
        if (sameText(line.code, code) && sameText(line.batch, batch))
            packs += line.qty + line.bonus;
    return packs;
}

// The packs a loaded return already took out are added back, since saving it again replaces those
// lines. With 5 packs on hand and 3 on the loaded card, up to 8 can be returned. A batch the
// ledger does not find counts as 0 on hand.
qint64 PurchaseCard::returnablePacks(const QString &code, const QString &batch)
{
    const auto counted = StockLedger(m_db).updateBatchQty(code, batch);
    return (counted ? counted->qty : 0) + ownPacksOnLoad(code, batch);
}

// Builds the line apart from the card and throws at the first failing check, so a refusal leaves
// m_lines and the scratch rows as they were. The duplicate check runs before the return check,
// which relies on it.
CardLine PurchaseCard::checkedLine(const TypedLine &typed, std::optional<int> changing)
{
    CardLine line;
    line.code = typed.code.trimmed();
    line.batch = swallowBlanks(typed.batch);
    if (line.batch.isEmpty())
        throw CommandRefused(tr("Batch"), tr("Enter  Batch and Expiry Please."));
    // Item and batch together identify a line; the same item in another batch is allowed. The line
    // being changed is skipped so that it does not clash with itself, and for a new line the -1
    // matches no position.
    for (qsizetype i = 0; i < m_lines.size(); ++i)
        if (i != changing.value_or(-1) && sameText(m_lines.at(i).code, line.code) &&
            sameText(m_lines.at(i).batch, line.batch))
            throw CommandRefused(tr("Double"), tr("This Item is already entered."));
    line.qty = typedPacks(typed.qty, tr("Qty"));
    if (line.qty == 0)
        throw CommandRefused(tr("Quantity"), tr("Enter Quantity Please"));
    Decimal itemTax;
    {
        // Read and let go: a read left open would keep SQLite from starting a write later on.
        QSqlQuery item =
            m_db.exec(u"SELECT Code, Name, Stax FROM Stock WHERE Code = ?"_s, {line.code});
        if (!item.next())
            throw CommandRefused(
                tr("No Item found"), tr("Item with code : %1 does not exist").arg(line.code));
        // The item's stored spelling of the code replaces the typed one, so the lines, the scratch
        // rows and later lookups all carry the same text.
        line.code = item.value(0).toString();
        line.name = item.value(1).toString();
        itemTax = moneyOrZero(item.value(2));
    }
    line.bonus = typedPacks(typed.bonus, tr("Bonus"));
    line.retail = typedAmount(typed.retail, tr("Retail"));
    line.companyDiscount = typedPercent(typed.companyDiscount, tr("CDisc"));
    line.tradePrice = typedAmount(typed.tradePrice, tr("TP"));
    line.extraDiscount = typedPercent(typed.extraDiscount, tr("Disc"));
    // A blank field takes the item's own tax, whereas a typed 0 means no tax.
    line.salesTax =
        typed.salesTax.trimmed().isEmpty() ? itemTax : typedAmount(typed.salesTax, tr("S.Tax"));
    // The day is dropped because the stored text holds month and year only: 17 March 2026 becomes
    // 1 March 2026, the same date that expiryFromText gives after a reload.
    line.expiry =
        typed.expiry.isValid() ? QDate(typed.expiry.year(), typed.expiry.month(), 1) : QDate();
    // Bonus packs do not enter the net amount: trade price 100, discount 10 %, tax 5 and 10 packs
    // give (90 + 5) × 10 = 950, with or without a bonus. They show in the cost per pack instead.
    line.net = purchaseLineNet(line.tradePrice, line.extraDiscount, line.salesTax, line.qty, 2);
    line.costPerPack = cardLineCost(line);
    // Duplicates were refused above, so this is the card's one line for the batch and can be
    // compared with the stock alone. Bonus packs leave the stock as well and are counted in.
    if (m_kind == CardKind::Return) {
        const qint64 returnable = returnablePacks(line.code, line.batch);
        if (line.qty + line.bonus > returnable)
            throw CommandRefused(LessQtyTitle, lessQtyText(returnable));
    }
    return line;
}

// restoreUnsaved reads these same names back, so a field added here needs its counterpart there.
// Net and Cost are written but not read back; they are computed again from the other values.
QVariantMap PurchaseCard::scratchValues(const CardLine &line) const
{
    return {{u"code"_s, line.code}, {u"Name"_s, line.name}, {u"Batch"_s, line.batch},
        {u"ExpDate"_s, line.expiry.isValid() ? QVariant(line.expiry) : QVariant()},
        {u"Retail"_s, storedMoney(line.retail)}, {u"Cdisc"_s, storedMoney(line.companyDiscount)},
        {u"Qty"_s, line.qty}, {u"Bon"_s, line.bonus}, {u"TP"_s, storedMoney(line.tradePrice)},
        {u"Disc"_s, storedMoney(line.extraDiscount)}, {u"Stax"_s, storedMoney(line.salesTax)},
        {u"Net"_s, storedMoney(line.net)}, {u"Cost"_s, storedMoney(line.costPerPack)},
        {u"PCost"_s, 0}, {u"PQty"_s, 0}};
}

// An empty reference is written as "...". Of these values restoreUnsaved takes back the supplier
// number.
void PurchaseCard::copyHeaderToScratch()
{
    m_scratch.copyHeader({{u"SID"_s, m_supplier}, {u"CRD"_s, m_loadedCard},
        {u"PRCH"_s, m_reference.isEmpty() ? u"..."_s : m_reference}, {u"dat"_s, Clock::today()}});
}

// Returns the line's position, whether it was changed or added. The check comes before any write,
// so a refused line alters neither the card nor the scratch rows.
int PurchaseCard::commitLine(const TypedLine &typed, std::optional<int> changing)
{
    require(Flag::RSav);
    // A position that no longer exists turns the change into an added line.
    if (changing && (*changing < 0 || *changing >= m_lines.size()))
        changing.reset();
    CardLine line = checkedLine(typed, changing);
    if (changing) {
        // A stored line of a loaded purchase has no scratch row and gets none.
        line.key = m_lines.at(*changing).key;
        if (line.key != 0)
            m_scratch.change(line.key, scratchValues(line));
        m_lines[*changing] = line;
    } else {
        // The first line of a fresh card starts this workstation's scratch rows afresh.
        if (m_lines.isEmpty() && m_loadedCard == 0)
            m_scratch.clear();
        // The key ties the line to its scratch row for later changes and removal; 0 means there is
        // no such row.
        line.key = m_scratch.add(scratchValues(line));
        m_lines << line;
    }
    copyHeaderToScratch();
    return changing ? *changing : int(m_lines.size() - 1);
}

// Only the card in memory and its scratch row change; a stored line disappears at the next save.
// m_loadedLines still holds it, so touchedKeys has its stock recounted then. A position out of
// range is ignored.
void PurchaseCard::removeLine(int index)
{
    if (index < 0 || index >= m_lines.size())
        return;
    // The scratch rows are numbered again with the lines, so both keep the same order.
    if (m_lines.at(index).key != 0)
        m_scratch.remove(m_lines.at(index).key);
    m_lines.removeAt(index);
}

// The batch is ignored, so for an item entered in several batches the first of its lines is found.
std::optional<int> PurchaseCard::lineOfCode(const QString &code) const
{
    for (qsizetype i = 0; i < m_lines.size(); ++i)
        if (sameText(m_lines.at(i).code, code.trimmed()))
            return int(i);
    return std::nullopt;
}

// A return rounds the sum, not each line: two lines of 10.40 give 20.80 and so 21, not 20. save()
// posts this same figure to the supplier.
Decimal PurchaseCard::total() const
{
    Decimal sum;
    for (const CardLine &line : m_lines)
        sum += line.net;
    // A return is settled in whole money.
    if (m_kind == CardKind::Return)
        return Decimal::fromInt(sum.roundedToWhole());
    return sum;
}

// Ends with an empty card and false when there are no scratch rows. A restored card has no loaded
// number, so save() stores it under a new one.
bool PurchaseCard::restoreUnsaved()
{
    if (m_kind == CardKind::Return)
        require(Flag::RL);
    const QList<QVariantMap> rows = m_scratch.restore();
    clear();
    if (rows.isEmpty())
        return false;
    // The header values are repeated on the scratch rows, so the first row is enough. A null
    // supplier becomes -1, which save() refuses until one is chosen.
    m_supplier =
        rows.first().value(u"SID"_s).isNull() ? -1 : rows.first().value(u"SID"_s).toLongLong();
    for (const QVariantMap &row : rows) {
        CardLine line;
        line.key = row.value(u"LineKey"_s).toLongLong();
        line.code = row.value(u"code"_s).toString();
        line.name = row.value(u"Name"_s).toString();
        line.batch = row.value(u"Batch"_s).toString();
        line.expiry = StoredDate(row.value(u"ExpDate"_s));
        line.retail = moneyOrZero(row.value(u"Retail"_s));
        line.companyDiscount = moneyOrZero(row.value(u"Cdisc"_s));
        line.tradePrice = moneyOrZero(row.value(u"TP"_s));
        line.extraDiscount = moneyOrZero(row.value(u"Disc"_s));
        line.salesTax = moneyOrZero(row.value(u"Stax"_s));
        line.qty = row.value(u"Qty"_s).toLongLong();
        line.bonus = row.value(u"Bon"_s).toLongLong();
        // Computed with the same formulas as in checkedLine, so a restored line shows the figures
        // it had when it was entered.
        line.net = purchaseLineNet(line.tradePrice, line.extraDiscount, line.salesTax, line.qty, 2);
        line.costPerPack = cardLineCost(line);
        m_lines << line;
    }
    return true;
}

// The card is emptied before the lookup, so an unknown number returns false and leaves an empty
// card, not the previous one. The header read ends with its block, before a return starts writing
// its scratch rows.
bool PurchaseCard::load(qint64 card)
{
    require(Flag::RF);
    clear();
    {
        QSqlQuery header = m_db.exec(
            u"SELECT SID, RefNO, RNDT, Dat FROM %1 WHERE Crd = ?"_s.arg(headerTable()), {card});
        if (!header.next())
            return false;
        m_supplier = header.value(0).toLongLong();
        m_loadedSupplier = m_supplier;
        m_reference = header.value(1).toString();
        m_tag = header.value(2).toString();
        m_loadedDate = StoredDate(header.value(3));
    }
    QList<CardLine> lines;
    {
        QSqlQuery rows =
            m_db.exec(u"SELECT Code, Name, Batch, Expiry, Retail, Cdisc, TP, Disc, Stax, "
                      "Cost, Qty, Bon, Net FROM %1 WHERE Crd = ? ORDER BY SNO"_s.arg(lineTable()),
                {card});
        while (rows.next()) {
            CardLine line;
            line.code = rows.value(0).toString();
            line.name = rows.value(1).toString();
            line.batch = rows.value(2).toString();
            line.expiry = expiryFromText(rows.value(3).toString());
            line.retail = moneyOrZero(rows.value(4));
            line.companyDiscount = moneyOrZero(rows.value(5));
            line.tradePrice = moneyOrZero(rows.value(6));
            line.extraDiscount = moneyOrZero(rows.value(7));
            line.salesTax = moneyOrZero(rows.value(8));
            line.costPerPack = moneyOrZero(rows.value(9));
            line.qty = rows.value(10).toLongLong();
            line.bonus = rows.value(11).toLongLong();
            // Net and cost are taken as stored and not computed again. refuseChangedElsewhere
            // compares this net with the database, and a figure computed anew could look like a
            // change made elsewhere.
            line.net = moneyOrZero(rows.value(12));
            lines << line;
        }
    }
    m_loadedCard = card;
    // The snapshot is taken before scratch keys are given out and does not follow later edits;
    // stock corrections and the check for outside changes are measured against it.
    m_loadedLines = lines;
    showStoredAccountChoice(card);
    if (m_kind == CardKind::Return) {
        // A loaded return becomes this workstation's scratch rows, so that the grid and the
        // scratch rows hold the same lines while it is changed.
        Transaction transaction(m_db);
        m_scratch.clear();
        for (CardLine &line : lines)
            line.key = m_scratch.add(scratchValues(line));
        copyHeaderToScratch();
        transaction.commit();
    }
    // A loaded purchase leaves the scratch rows alone: they may hold an unsaved card still to
    // be restored, and its stored lines restored as a new card would be bought twice.
    m_lines = lines;
    return true;
}

void PurchaseCard::showStoredAccountChoice(qint64 card)
{
    // A loaded card keeps its own choice when saved again: the remembered one could turn a
    // credit purchase into a paid one unnoticed.
    QSqlQuery posting =
        m_db.exec(u"SELECT BillTot, Credit FROM SuppAcc WHERE RefNo = ? AND Loc = ?"_s,
            {card, ledgerOrigin()});
    // A posting with a bill and a credit above 0 is read as paid in cash, one with a bill and no
    // credit as on account. Without a posting, or with a bill of 0, nothing can be told and
    // m_onCash stays as it is.
    if (posting.next() && moneyOrZero(posting.value(0)) > Decimal())
        m_onCash = moneyOrZero(posting.value(1)) > Decimal();
}

// Each line gives two keys, the item alone with an empty batch and the item with its batch. The
// loaded lines are included so that a line removed or moved to another batch has its old batch
// counted again: A/B1 changed to A/B2 yields A, A/B1 and A/B2, with A twice.
QList<StockKey> PurchaseCard::touchedKeys() const
{
    QList<StockKey> keys;
    for (const QList<CardLine> *list : {&m_lines, &m_loadedLines})
        for (const CardLine &line : *list) {
            keys << StockKey {line.code, {}};
            keys << StockKey {line.code, line.batch};
        }
    return keys;
}

void PurchaseCard::lockSupplierForSave()
{
    // The suppliers are held to the end of the save, before any stock row, as every save that
    // posts to a supplier does; a card moved to another supplier holds the old one too.
    QList<qint64> suppliers {m_supplier};
    // An unchanged supplier is not listed twice. If either one is gone, the refusal below names
    // the one that was not found.
    if (m_loadedCard != 0 && m_loadedSupplier != m_supplier)
        suppliers << m_loadedSupplier;
    try {
        accounts::SupplierLedger(m_db).lockSuppliers(suppliers);
    } catch (const accounts::UnknownSupplier &unknown) {
        throw CommandRefused(
            tr("Supplier"), tr(" Supplier with code %1 does not exist.").arg(unknown.supplier));
    }
}

// Needs m_tag, which insertHeader sets for a new card and load() for a stored one. The posting is
// dated today even when an older card is saved again. Returns the supplier's balance after the
// posting.
Decimal PurchaseCard::postToSupplierLedger(qint64 card, Decimal total)
{
    accounts::SupplierLedger ledger(m_db);
    accounts::CardPosting posting;
    posting.origin = m_kind == CardKind::Purchase ? accounts::PostingOrigin::Purchase
                                                  : accounts::PostingOrigin::PurchaseReturn;
    posting.card = card;
    posting.supplier = m_supplier;
    posting.supplierName = ledger.supplierName(m_supplier).value_or(QString());
    posting.total = total;
    posting.onCash = m_onCash;
    posting.date = Clock::today();
    posting.user = m_user;
    posting.computer = m_computer;
    posting.tag = m_tag;
    return ledger.postCard(posting).balance;
}

// Must run before the lines are written, because it sets the m_tag that the lines, PurchaseTemp
// and the ledger posting carry. The header is inserted inside the callback, under the number that
// allocateNumber passes in. An empty reference is stored as "0".
qint64 PurchaseCard::insertHeader()
{
    m_tag = NewRandomTag(m_db, 20, headerTable(), u"PAccount"_s);
    const QString reference = m_reference.trimmed().isEmpty() ? u"0"_s : m_reference.trimmed();
    return allocateNumber(m_db, {headerTable(), u"Crd"_s, {}, {}}, [&](qint64 number) {
        m_db.exec(u"INSERT INTO %1 (Crd, RNDT, Dat, SID, RefNO, CompN, UID) "
                  "VALUES (?, ?, ?, ?, ?, ?, ?)"_s.arg(headerTable()),
            {number, m_tag, Clock::today(), m_supplier, reference, m_computer, m_user});
    });
}

void PurchaseCard::refuseChangedElsewhere()
{
    // The card is changed only as it was loaded: another workstation's save in between would
    // otherwise be overwritten unseen.
    QString computer;
    // The comparison covers the supplier and, line by line, code, batch, packs, bonus and net
    // amount. It has to run before updateHeader, which deletes the stored lines.
    qint64 storedSupplier = -1;
    {
        // The dialect's locking clause is meant to hold the header row from here to the end of the
        // save's transaction, so that the card compared is the one overwritten.
        QSqlQuery header =
            m_db.exec(u"SELECT SID, CompN FROM %1 WHERE Crd = ?"_s.arg(headerTable()) +
                    m_db.dialect().forUpdateClause(),
                {m_loadedCard});
        if (!header.next())
            throw CommandRefused(tr("Record?"),
                tr("Card %1 is no longer stored. Nothing was saved.").arg(m_loadedCard));
        storedSupplier = header.value(0).toLongLong();
        computer = header.value(1).toString();
    }
    // Both sides become text in one format, the net amount to four places, so that a differing
    // number of stored decimals does not count as a change. Both lists are in SNO order, so lines
    // in another order do count.
    QStringList stored;
    {
        QSqlQuery rows =
            m_db.exec(u"SELECT Code, Batch, Qty, Bon, Net FROM %1 WHERE Crd = ? ORDER BY SNO"_s.arg(
                          lineTable()),
                {m_loadedCard});
        while (rows.next())
            stored << u"%1|%2|%3|%4|%5"_s.arg(rows.value(0).toString(), rows.value(1).toString())
                          .arg(rows.value(2).toLongLong())
                          .arg(rows.value(3).toLongLong())
                          .arg(moneyOrZero(rows.value(4)).toString(4));
    }
    QStringList loaded;
    for (const CardLine &line : std::as_const(m_loadedLines))
        loaded << u"%1|%2|%3|%4|%5"_s.arg(line.code, line.batch)
                      .arg(line.qty)
                      .arg(line.bonus)
                      .arg(line.net.toString(4));
    if (storedSupplier != m_loadedSupplier || stored != loaded)
        throw CommandRefused(tr("Changed"),
            tr("Card %1 was saved again on %2 after it was loaded here. Nothing was saved; "
               "load the card again to change it.")
                .arg(m_loadedCard)
                .arg(computer));
}

// The card's date and tag are not touched, so it keeps those of its first saving. The old lines
// are deleted here and writeLines must follow in the same transaction, or the card would be left
// without lines.
void PurchaseCard::updateHeader()
{
    const QString reference = m_reference.trimmed().isEmpty() ? u"0"_s : m_reference.trimmed();
    const int updated = m_db.execute(
        u"UPDATE %1 SET SID = ?, RefNO = ?, CompN = ?, UID = ? WHERE Crd = ?"_s.arg(headerTable()),
        {m_supplier, reference, m_computer, m_user, m_loadedCard});
    if (updated == 0)
        throw CommandRefused(
            tr("Record?"), tr("Card %1 is no longer stored. Nothing was saved.").arg(m_loadedCard));
    // The card's lines are this save's own: they are written again below.
    m_db.exec(u"DELETE FROM %1 WHERE Crd = ?"_s.arg(lineTable()), {m_loadedCard});
}

void PurchaseCard::writeLines(qint64 card, const QString &tag)
{
    QList<QVariantList> rows;
    for (qsizetype i = 0; i < m_lines.size(); ++i) {
        const CardLine &line = m_lines.at(i);
        // The values follow kLineColumns one for one, with the card number last. Lines are
        // numbered from 1 in the order shown, and load() sorts by that number, so the card comes
        // back in the same order.
        rows.append({qint64(i + 1), tag, line.code, line.name, line.batch,
            line.expiry.isValid() ? expiryText(line.expiry) : QString(), storedMoney(line.retail),
            storedMoney(line.companyDiscount), storedMoney(line.tradePrice),
            storedMoney(line.extraDiscount), storedMoney(line.salesTax),
            storedMoney(line.costPerPack), line.qty, line.bonus, storedMoney(line.net), card});
    }
    InsertRows(m_db, lineTable(), kLineColumns.split(u", "_s), rows);
}

// Gathers the distinct batches, reads in one query which are stored, updates the prices of those
// and inserts the others together. Pack counts of stored batches are left to the recount that
// save() runs next, which is why the batches must exist by then.
void PurchaseCard::findOrAddBatches()
{
    // Each batch of the card once: the first of its lines adds it, the last sets its prices.
    struct CardBatch
    {
        const CardLine *first;
        const CardLine *last;
    };
    // Lower case makes keys match as sameText does. The separator keeps different pairs apart:
    // without it, code "A" with batch "B1" and code "AB" with batch "1" would share a key.
    const auto keyOf = [](const QString &code, const QString &batch) {
        return code.toLower() + u'\x1f' + batch.toLower();
    };
    QStringList order;
    QHash<QString, CardBatch> batches;
    QStringList wanted;
    QVariantList values;
    QStringList codes;
    QVariantList codeValues;
    for (const CardLine &line : std::as_const(m_lines)) {
        const QString key = keyOf(line.code, line.batch);
        // checkedLine refuses a batch entered twice, but loaded and restored lines do not pass
        // through it, so repeats are handled here too.
        if (batches.contains(key)) {
            batches[key].last = &line;
            continue;
        }
        order << key;
        batches.insert(key, {&line, &line});
        wanted << u"(Code = ? AND Batch = ?)"_s;
        values << line.code << line.batch;
        if (!codes.contains(line.code.toLower())) {
            codes << line.code.toLower();
            codeValues << line.code;
        }
    }
    // The batches stored already and each item's last batch serial, read at once. The card's
    // items are locked by this save: no other save adds a batch of them meanwhile.
    QSet<QString> stored;
    QHash<QString, qint64> lastSerial;
    {
        // Rows marked 0 are batches already stored; rows marked 1 give each item's highest batch
        // serial. The bound values must come in the order of the placeholders, first the batch
        // pairs, then the item codes.
        QSqlQuery rows = m_db.exec(u"SELECT 0, Code, Batch, 0 FROM BatchExpiry WHERE "_s +
                wanted.join(u" OR "_s) +
                u" UNION ALL SELECT 1, Code, '', (SELECT MAX(Serials.SNO) FROM BatchExpiry "
                "Serials WHERE Serials.Code = Stock.Code) FROM Stock WHERE Code IN ("_s +
                Placeholders(codeValues.size()) + u")"_s,
            values + codeValues);
        while (rows.next()) {
            if (rows.value(0).toInt() == 0)
                stored.insert(keyOf(rows.value(1).toString(), rows.value(2).toString()));
            else
                lastSerial.insert(rows.value(1).toString().toLower(), rows.value(3).toLongLong());
        }
    }
    QList<QVariantList> added;
    for (const QString &key : std::as_const(order)) {
        const CardBatch &batch = batches.value(key);
        if (stored.contains(key)) {
            m_db.exec(u"UPDATE BatchExpiry SET Retail = ?, TP = ? WHERE Code = ? AND Batch = ?"_s,
                {storedMoney(batch.last->retail), storedMoney(batch.last->tradePrice),
                    batch.first->code, batch.first->batch});
            continue;
        }
        const CardLine &line = *batch.first;
        // The counter goes up with each new batch of the item: with a highest serial of 4, two new
        // batches get 5 and 6. The zeros are the loose pieces and the two opening quantities.
        added.append({++lastSerial[line.code.toLower()], line.code, line.batch,
            line.expiry.isValid() ? QVariant(line.expiry) : QVariant(),
            storedMoney(batch.last->retail), storedMoney(batch.last->tradePrice),
            line.qty + line.bonus, 0, 0, 0});
    }
    if (added.isEmpty())
        return;
    {
        // Nested in the save's transaction, so a failed insert is undone by itself and the rest of
        // the card stands. The block ends it before the fallback below starts writing.
        Transaction savepoint(m_db);
        try {
            InsertRows(m_db, u"BatchExpiry"_s,
                {u"SNO"_s, u"Code"_s, u"Batch"_s, u"ExpDate"_s, u"Retail"_s, u"TP"_s, u"Qty"_s,
                    u"Units"_s, u"OpQty"_s, u"OpUnits"_s},
                added);
            savepoint.commit();
            return;
        } catch (const DbError &error) {
            // A unique violation means that someone else added one of these batches, which the
            // fallback can handle; other errors end the save.
            if (error.kind() != DbError::Kind::UniqueViolation)
                throw;
        }
    }
    // A batch was added elsewhere without the item's lock: one by one, as each finds it.
    addBatchesOneByOne();
}

// Tries an update first and inserts when no row was met. It runs through the lines in order, so a
// later line of the same batch sets the prices last, as in the grouped way.
void PurchaseCard::addBatchesOneByOne()
{
    for (const CardLine &line : std::as_const(m_lines)) {
        // A batch two workstations buy at once is added once: the second insert meets the
        // unique (Code, Batch), is undone, and finds the first one's row.
        for (int attempt = 0;; ++attempt) {
            const int updated = m_db.execute(
                u"UPDATE BatchExpiry SET Retail = ?, TP = ? WHERE Code = ? AND Batch = ?"_s,
                {storedMoney(line.retail), storedMoney(line.tradePrice), line.code, line.batch});
            if (updated > 0)
                break;
            Transaction savepoint(m_db);
            try {
                // Read again on each attempt, since a row added meanwhile may have taken the
                // serial tried before.
                const qint64 serial =
                    NextNumberWhere(m_db, u"BatchExpiry"_s, u"SNO"_s, u"Code = ?"_s, {line.code});
                m_db.exec(u"INSERT INTO BatchExpiry (SNO, Code, Batch, ExpDate, Retail, TP, Qty, "
                          "Units, OpQty, OpUnits) VALUES (?, ?, ?, ?, ?, ?, ?, 0, 0, 0)"_s,
                    {serial, line.code, line.batch,
                        line.expiry.isValid() ? QVariant(line.expiry) : QVariant(),
                        storedMoney(line.retail), storedMoney(line.tradePrice),
                        line.qty + line.bonus});
                savepoint.commit();
                break;
            } catch (const DbError &error) {
                // Violations on attempts 0 to 19 lead to another try; one on attempt 20 is passed
                // on, so the loop cannot run forever.
                if (error.kind() != DbError::Kind::UniqueViolation || attempt >= 20)
                    throw;
            }
        }
    }
}

// The item's cost is rounded to two places, apart from the line's own cost per pack: at a trade
// price of 100 without discount, 10 packs and 2 bonus packs give 1000 / 12 = 83.33.
void PurchaseCard::setItemPrices()
{
    // The last line of an item sets its prices.
    for (const CardLine &line : std::as_const(m_lines))
        m_db.exec(u"UPDATE Stock SET Retail = ?, Cdisc = ?, Disc = ?, TP = ?, Stax = ?, Cost = ? "
                  "WHERE Code = ?"_s,
            {storedMoney(line.retail), storedMoney(line.companyDiscount),
                storedMoney(line.extraDiscount), storedMoney(line.tradePrice),
                storedMoney(line.salesTax), storedMoney(cardLineCost(line, 2)), line.code});
}

// Deleting first lets a card be saved again without doubling its rows. The column order differs
// from kLineColumns, so the values must follow the list given to InsertRows here.
void PurchaseCard::writePurchaseTemp(qint64 card, const QString &tag)
{
    m_db.exec(u"DELETE FROM PurchaseTemp WHERE Crd = ?"_s, {card});
    QList<QVariantList> rows;
    for (qsizetype i = 0; i < m_lines.size(); ++i) {
        const CardLine &line = m_lines.at(i);
        rows.append({qint64(i + 1), card, tag, line.code, line.name, line.batch,
            storedMoney(line.tradePrice), storedMoney(line.extraDiscount),
            storedMoney(line.salesTax), storedMoney(line.costPerPack), line.qty, line.bonus,
            storedMoney(line.net), line.expiry.isValid() ? expiryText(line.expiry) : QString(),
            storedMoney(line.companyDiscount), storedMoney(line.retail)});
    }
    InsertRows(m_db, u"PurchaseTemp"_s,
        {u"SNO"_s, u"Crd"_s, u"RNDT"_s, u"Code"_s, u"Name"_s, u"Batch"_s, u"TP"_s, u"Disc"_s,
            u"Stax"_s, u"Cost"_s, u"Qty"_s, u"Bon"_s, u"Net"_s, u"Expiry"_s, u"CDisc"_s,
            u"Retail"_s},
        rows);
}

// Throws on both paths, so save() never goes on after a shortage. For a return's batch the packs
// of the loaded card are added to those on hand, the same sum as in returnablePacks, so both
// refusals name the same kind of figure.
void PurchaseCard::refuseShortReturn(const StockShortage &shortage)
{
    if (m_kind == CardKind::Return && !shortage.key.batch.isEmpty())
        throw CommandRefused(LessQtyTitle,
            lessQtyText(
                shortage.onHand.qty + ownPacksOnLoad(shortage.key.code, shortage.key.batch)));
    throw CommandRefused(LessQtyTitle, shortage.text());
}

// Reads the stored card, so changes not yet saved do not appear. The outer join still prints a
// card whose supplier row is missing, with an empty name before the number.
CardPrintout PurchaseCard::printout(qint64 card)
{
    require(Flag::RRPt);
    CardPrintout printout;
    QSqlQuery header = m_db.exec(u"SELECT %1.SID, Supplier.Name, %1.Dat, %1.RefNO FROM %1 "
                                 "LEFT OUTER JOIN Supplier ON Supplier.SID = %1.SID "
                                 "WHERE %1.Crd = ?"_s.arg(headerTable()),
        {card});
    if (!header.next())
        throw CommandRefused(tr("Record?"), tr("Record does not exist"));
    printout.labels.insert(u"lblTitle"_s,
        m_kind == CardKind::Purchase ? tr("Purchase Card") : tr("Purchase Return Card"));
    printout.labels.insert(u"lblSupplier"_s,
        header.value(1).toString() + u" / "_s + QString::number(header.value(0).toLongLong()));
    printout.labels.insert(u"lblCard"_s, QString::number(card));
    printout.labels.insert(
        u"lblDate"_s, QLocale::c().toString(StoredDate(header.value(2)), u"dd-MMM-yyyy"_s));
    printout.labels.insert(u"lblEmpty"_s, QString());
    printout.labels.insert(u"lblRef"_s, header.value(3).toString());
    printout.data = report::ReportData::fromQuery(m_db,
        u"SELECT SNO, Code, Name, TP, Qty, Bon, Disc, Stax AS STax, Net FROM %1 WHERE Crd = ? "
        "ORDER BY SNO"_s.arg(lineTable()),
        {card});
    return printout;
}

// The steps run in one transaction, and leaving early by an exception stores nothing. A card
// without lines is not an error: it returns an empty result and writes nothing.
SavedCard PurchaseCard::save()
{
    require(Flag::RSav);
    if (m_lines.isEmpty())
        return {};
    if (m_supplier < 0)
        throw CommandRefused(tr("Supplier"), tr("Enter Supplier Code Please"));
    SavedCard saved;
    Transaction transaction(m_db);
    lockSupplierForSave();
    StockLedger ledger(m_db);
    const QList<StockKey> touched = touchedKeys();
    QList<StockKey> needed;
    // A return needs the batch itself to exist, while a purchase needs just the item, because
    // findOrAddBatches may still add the batch.
    for (const CardLine &line : std::as_const(m_lines))
        needed << StockKey {line.code, m_kind == CardKind::Return ? line.batch : QString()};
    try {
        ledger.lockForSave(needed, touched);
    } catch (const StockMissing &missing) {
        if (m_kind == CardKind::Return && !missing.key.batch.isEmpty())
            throw CommandRefused(LessQtyTitle, lessQtyText(0));
        throw CommandRefused(
            tr("No Item found"), tr("Item with code : %1 does not exist").arg(missing.key.code));
    }
    if (m_loadedCard == 0) {
        saved.card = insertHeader();
    } else {
        saved.card = m_loadedCard;
        refuseChangedElsewhere();
        updateHeader();
    }
    writeLines(saved.card, m_tag);
    if (m_kind == CardKind::Purchase)
        findOrAddBatches();
    try {
        // Must follow the writing of lines and batches, since it counts the card as now stored.
        // The keys include the lines as loaded, so stock that the old version had moved is
        // corrected too.
        ledger.recountForSave(touched);
    } catch (const StockShortage &shortage) {
        refuseShortReturn(shortage);
    }
    if (m_kind == CardKind::Purchase) {
        setItemPrices();
        writePurchaseTemp(saved.card, m_tag);
    }
    saved.total = total();
    saved.balance = postToSupplierLedger(saved.card, saved.total);
    // Cleared within the transaction, so a save that fails before the commit keeps the unsaved
    // lines for restoring.
    m_scratch.clear();
    transaction.commit();

    // The card as stored: saving it again changes it in place.
    m_loadedCard = saved.card;
    m_loadedSupplier = m_supplier;
    // The scratch rows are gone, and a key kept here would make commitLine or removeLine address a
    // row that no longer exists.
    for (CardLine &line : m_lines)
        line.key = 0;
    // The saved lines become the new snapshot, so the next save compares with this version and not
    // with the one first loaded.
    m_loadedLines = m_lines;
    return saved;
}

} // namespace vireo::pharmacy
