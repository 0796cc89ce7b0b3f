// Payment vouchers of the supplier ledger: saving, loading, and the workstation's sheet.
#include "CommandRunner.h"
#include "DataHelpers.h"
#include "SupplierLedger.h"
#include "db/NumberAllocator.h"
#include "db/Transaction.h"

#include <QCoreApplication>
#include <QHash>
#include <QSet>

#include <algorithm>

namespace vireo::accounts {

using namespace Qt::StringLiterals;

namespace {

QString voucherText(const char *text)
{
    // Translations are looked up under the fixed context "SupplierLedger". If the context or the
    // wording changes, the lookup finds nothing and the text appears as written here.
    return QCoreApplication::translate("SupplierLedger", text);
}

const QString kRefusalTitle = QStringLiteral("Accounts");

// An amount that was not entered is bound as NULL, not as zero, so that storedLines can tell an
// empty cell from a typed 0.
QVariant boundMoney(const std::optional<Decimal> &value)
{
    return value ? QVariant(storedMoney(*value)) : QVariant();
}

// Blank sheet lines have no date; they are stored as NULL.
QVariant boundDate(const QDate &date)
{
    return date.isValid() ? QVariant(date) : QVariant();
}

// The reverse of boundMoney: NULL comes back as no value at all.
std::optional<Decimal> optionalMoney(const QVariant &value)
{
    if (value.isNull())
        return std::nullopt;
    return Decimal::fromVariant(value);
}

// A supplier's balance as the sheet takes it for "Prev.Bal": rounded to three places, so that
// the line's balance is worked out from the figure shown. The stored balances stay exact.
Decimal sheetBalance(Decimal balance)
{
    // For example 1200.4567 becomes 1200.457. If the rounded text did not parse, the exact balance
    // would be used.
    return Decimal::parse(balance.toString(3)).value_or(balance);
}

// A missing previous balance counts as zero. So 0 or nothing gives the opening adjustment, and 350
// gives "Cash Transaction".
QString openingDetails(const std::optional<Decimal> &previous)
{
    return previous.value_or(Decimal()) == Decimal() ? u"Opening Bal Adjustment"_s
                                                     : u"Cash Transaction"_s;
}

// The supplier is dereferenced without a check, so the lines must have come through
// completeVoucherLines. Line order and duplicates are kept.
QList<qint64> suppliersOf(const QList<VoucherLine> &lines)
{
    QList<qint64> suppliers;
    for (const VoucherLine &line : lines)
        suppliers << *line.supplier;
    return suppliers;
}

} // namespace

// A line takes part in the save only with both a supplier and a balance; the others are dropped
// without a message. Only the presence of the balance is tested, so a balance of 0 still counts.
// Two worked-out lines and one blank line give two lines.
QList<VoucherLine> completeVoucherLines(const QList<VoucherLine> &lines)
{
    QList<VoucherLine> complete;
    for (const VoucherLine &line : lines) {
        if (line.supplier && line.balance)
            complete << line;
    }
    return complete;
}

bool SupplierLedger::maySaveVouchers() const
{
    return m_rights.has(SupplierLedgerSection, Flag::RD);
}

// Checks the right and the lines before the transaction starts, then either rewrites the loaded
// entry or takes a new one. Returns the entry number under which the voucher is stored.
qint64 SupplierLedger::saveVoucher(const VoucherSave &voucher)
{
    if (!maySaveVouchers())
        throw CommandRefused(refusalTitle(Refusal::NotGranted), refusalText(Refusal::NotGranted));
    const QList<VoucherLine> lines = completeVoucherLines(voucher.lines);
    if (lines.isEmpty())
        throw CommandRefused(kRefusalTitle,
            voucherText("The voucher has no complete line: enter a supplier and an amount on a "
                        "line and press Enter in \"Received\". Nothing was saved."));
    // One supplier may stand on one line only, because the rest of the save finds lines by
    // supplier: changeLoadedVoucher matches a line to its stored row by that code alone.
    QSet<qint64> seen;
    for (const VoucherLine &line : lines) {
        if (seen.contains(*line.supplier))
            throw CommandRefused(kRefusalTitle,
                voucherText("Supplier %1 is on more than one line of the voucher. Nothing was "
                            "saved.")
                    .arg(*line.supplier));
        seen.insert(*line.supplier);
    }

    Transaction transaction(m_db);
    qint64 entry = 0;
    if (voucher.loadedEntry) {
        changeLoadedVoucher(voucher, lines);
        entry = *voucher.loadedEntry;
    } else {
        entry = saveNewVoucher(voucher, lines);
    }
    // The workstation's sheet rows are removed in the same commit as the ledger rows are written,
    // so the work table is emptied only together with a stored voucher.
    m_db.exec(
        u"DELETE FROM TempSupp WHERE CompN = ? AND UID = ?"_s, {voucher.computer, voucher.user});
    transaction.commit();
    return entry;
}

// Received money goes to Debit and paid money to Credit. RefNo is 0 because loadVoucher takes
// another value as the mark of a card posting. Balance is written as 0 and is left to recompute,
// which must run for the supplier before the transaction is committed.
void SupplierLedger::insertVoucherLine(const VoucherSave &voucher, const VoucherLine &line,
    qint64 entry, int lineNumber, int origin, qint64 serial, const QString &tag)
{
    m_db.exec(u"INSERT INTO SuppAcc (SNO, EntSNO, Dat, RefNo, SID, Entry, Details, BillTot, Debit, "
              "Credit, Ret, Balance, UID, RNDT, CompN, Loc) VALUES (?, ?, ?, 0, ?, ?, ?, 0, ?, ?, "
              "0, 0, ?, ?, ?, ?)"_s,
        {serial, lineNumber, voucher.date, *line.supplier, entry, line.details,
            storedMoney(line.received.value_or(Decimal())),
            storedMoney(line.paid.value_or(Decimal())), voucher.user, tag, voucher.computer,
            origin});
}

// Adds a line to an entry whose number is already settled, so only the supplier's own serial is
// allocated here. SNO belongs to the supplier's ledger, while EntSNO is the place on the voucher.
void SupplierLedger::addVoucherLine(const VoucherSave &voucher, const VoucherLine &line,
    qint64 entry, int lineNumber, int origin, const QString &tag)
{
    allocateWithRetry(
        m_db, [&] { return nextSerial(*line.supplier); },
        [&](qint64 serial) {
            insertVoucherLine(voucher, line, entry, lineNumber, origin, serial, tag);
        });
}

qint64 SupplierLedger::saveNewVoucher(const VoucherSave &voucher, const QList<VoucherLine> &lines)
{
    // The suppliers are locked in one call before the first serial is read, as the serials and
    // balances that follow depend on their rows.
    lockSuppliers(suppliersOf(lines));
    // The entry is taken with the first line, in the one series of card postings and
    // vouchers; the line's serial is read again with it after a conflict.
    const VoucherLine &first = lines.first();
    const int origin = int(PostingOrigin::Voucher);
    // Declared outside the two lambdas because the first one sets it on each attempt and the
    // second one writes it.
    qint64 serial = 0;
    const qint64 entry = allocateWithRetry(
        m_db,
        [&] {
            serial = nextSerial(*first.supplier);
            return nextEntry();
        },
        [&](qint64 number) {
            insertVoucherLine(voucher, first, number, 1, origin, serial, voucher.tag);
        });
    for (int i = 1; i < lines.size(); ++i)
        addVoucherLine(voucher, lines.at(i), entry, i + 1, origin, voucher.tag);
    // Balances run from row to row in date order, so a voucher dated before existing rows changes
    // theirs too. The recompute therefore starts at the voucher's date, after the last line is in.
    for (const qint64 supplier : suppliersOf(lines))
        recompute(supplier, voucher.date);
    return entry;
}

// Gives the rows in the same form and order as loadVoucher puts them into its stored list. Both
// must convert alike, or changeLoadedVoucher would see a change where there is none. Balance is
// not part of the row, so a balance moved by other entries does not count as a change of this
// voucher.
QList<StoredVoucherRow> SupplierLedger::storedVoucherRows(qint64 entry)
{
    QList<StoredVoucherRow> rows;
    QSqlQuery query = m_db.exec(u"SELECT SID, SNO, EntSNO, Dat, Details, Credit, Debit, CompN "
                                "FROM SuppAcc WHERE Entry = ? ORDER BY EntSNO"_s,
        {entry});
    while (query.next())
        rows.append({query.value(0).toLongLong(), query.value(1).toLongLong(),
            query.value(2).toInt(), StoredDate(query.value(3)), query.value(4).toString(),
            moneyOrZero(query.value(5)), moneyOrZero(query.value(6)), query.value(7).toString()});
    return rows;
}

// Rewrites a stored entry under its old number: lock, check, delete the lines taken off, renumber
// and update the kept ones, insert the new ones, then recompute. The checks throw before the first
// write. It must run inside the caller's transaction.
void SupplierLedger::changeLoadedVoucher(
    const VoucherSave &voucher, const QList<VoucherLine> &lines)
{
    const qint64 entry = *voucher.loadedEntry;
    // The loaded rows count as well as the present lines, because a supplier taken off the voucher
    // has its ledger changed too.
    QList<qint64> suppliers = suppliersOf(lines);
    for (const StoredVoucherRow &row : voucher.loadedRows)
        suppliers << row.supplier;
    lockSuppliers(suppliers);

    // A single posting row refuses the whole entry, even when its other rows are plain voucher
    // lines. The question is put to the database again and does not rely on what was found at
    // loading.
    if (HasRowsWhere(m_db, u"SuppAcc"_s, u"Entry"_s,
            u"Entry = ? AND (RefNo <> 0 OR Loc IN (1, 2))"_s, {entry}))
        throw CommandRefused(kRefusalTitle,
            voucherText("Entry %1 holds a purchase or return posting: it is changed on its card, "
                        "not as a voucher. Nothing was saved.")
                .arg(entry));
    const QList<StoredVoucherRow> stored = storedVoucherRows(entry);
    if (stored.isEmpty())
        throw CommandRefused(kRefusalTitle,
            voucherText("Voucher %1 is no longer stored. Nothing was saved.").arg(entry));
    // Another workstation saved this voucher since it was loaded: its work is not overwritten.
    if (!voucher.loadedRows.isEmpty() && stored != voucher.loadedRows) {
        // Names the computer of a stored row that was not there at loading; with several such rows
        // the last one wins. If rows have only disappeared, no name is found and the general
        // wording is used.
        QString where;
        for (const StoredVoucherRow &row : stored) {
            if (!voucher.loadedRows.contains(row))
                where = row.computer;
        }
        throw VoucherChangedMeanwhile(kRefusalTitle,
            voucherText("Voucher %1 was changed on %2 since it was loaded; nothing was saved. "
                        "Load it again to see what is stored?")
                .arg(entry)
                .arg(where.isEmpty() ? voucherText("another workstation") : where),
            entry);
    }

    QHash<qint64, StoredVoucherRow> kept;
    // The recompute must start at the older of the new and the stored dates. Moved from 10 March
    // to 15 March, the voucher also changes the balances between those days, so the start is 10
    // March.
    QDate earliest = voucher.date;
    for (const StoredVoucherRow &row : stored) {
        kept.insert(row.supplier, row);
        earliest = std::min(earliest, row.date);
    }
    QSet<qint64> onVoucher;
    for (const VoucherLine &line : lines)
        onVoucher.insert(*line.supplier);
    // Removed lines go first, so that their line numbers are free before the kept lines are
    // renumbered.
    for (const StoredVoucherRow &row : stored) {
        if (!onVoucher.contains(row.supplier))
            m_db.exec(
                u"DELETE FROM SuppAcc WHERE SID = ? AND SNO = ?"_s, {row.supplier, row.serial});
    }
    // Kept lines take their new line numbers in two steps, so that no two rows of the entry
    // share a number on the way.
    for (int pass = 0; pass < 2; ++pass) {
        for (int i = 0; i < lines.size(); ++i) {
            const VoucherLine &line = lines.at(i);
            const auto row = kept.constFind(*line.supplier);
            if (row == kept.cend())
                continue;
            const int number = pass == 0 ? -(i + 1) : i + 1;
            m_db.exec(u"UPDATE SuppAcc SET EntSNO = ?, Dat = ?, Details = ?, Debit = ?, "
                      "Credit = ?, UID = ?, CompN = ? WHERE SID = ? AND SNO = ?"_s,
                {number, voucher.date, line.details, storedMoney(line.received.value_or(Decimal())),
                    storedMoney(line.paid.value_or(Decimal())), voucher.user, voucher.computer,
                    row->supplier, row->serial});
        }
    }
    // An empty tag is replaced by one already stored in the entry, so that added lines carry the
    // same tag as the rows that were kept.
    const QString tag = voucher.tag.isEmpty()
        ? LookupValue(m_db, u"SuppAcc"_s, u"RNDT"_s, u"Entry = ?"_s, {entry})
              .valueOr(QVariant())
              .toString()
        : voucher.tag;
    // New lines are inserted after the kept ones have their final numbers. The number is the place
    // among all lines: if the second of three lines is new, it takes the 2 that the passes above
    // left free.
    for (int i = 0; i < lines.size(); ++i) {
        const VoucherLine &line = lines.at(i);
        if (!kept.contains(*line.supplier))
            addVoucherLine(voucher, line, entry, i + 1,
                line.origin.value_or(int(PostingOrigin::Voucher)), tag);
    }
    // Suppliers taken off the voucher are recomputed along with those still on it. A QSet has no
    // fixed order, so the codes are sorted to make the order the same on each save.
    QSet<qint64> touched = onVoucher;
    for (const StoredVoucherRow &row : stored)
        touched.insert(row.supplier);
    QList<qint64> ordered(touched.cbegin(), touched.cend());
    std::sort(ordered.begin(), ordered.end());
    for (const qint64 supplier : std::as_const(ordered))
        recompute(supplier, earliest);
}

// Reads an entry in two forms at once: lines for the sheet, and the stored rows that
// changeLoadedVoucher later compares with the database. An entry number without rows gives no
// value.
std::optional<LoadedVoucher> SupplierLedger::loadVoucher(qint64 entry)
{
    QSqlQuery rows = m_db.exec(u"SELECT SID, SNO, EntSNO, Dat, Details, Credit, Debit, Balance, "
                               "Loc, RefNo, RNDT, CompN FROM SuppAcc WHERE Entry = ? ORDER BY "
                               "EntSNO"_s,
        {entry});
    LoadedVoucher voucher;
    voucher.entry = entry;
    while (rows.next()) {
        VoucherLine line;
        // The sheet numbers the lines from 1 without gaps, whatever EntSNO holds; the stored
        // number is kept in the stored row below.
        line.number = int(voucher.lines.size()) + 1;
        line.supplier = rows.value(0).toLongLong();
        line.date = StoredDate(rows.value(3));
        line.details = rows.value(4).toString();
        const Decimal paid = moneyOrZero(rows.value(5));
        const Decimal received = moneyOrZero(rows.value(6));
        const Decimal balance = moneyOrZero(rows.value(7));
        line.paid = paid;
        line.received = received;
        line.balance = balance;
        // The previous balance is not stored, so it is worked backwards. A balance of 700 after
        // 300 paid and 0 received gives 1000, from which completeLines arrives at 700 again.
        line.previous = balance + paid - received;
        line.origin = rows.value(8).toInt();
        // One posting row marks the whole entry as something other than a voucher, and no later
        // row takes the mark back.
        if (rows.value(9).toLongLong() != 0 || *line.origin == int(PostingOrigin::Purchase) ||
            *line.origin == int(PostingOrigin::PurchaseReturn))
            voucher.isVoucher = false;
        // The voucher's date and tag are those of its first line; the other lines keep their own
        // dates.
        if (voucher.lines.isEmpty()) {
            voucher.date = line.date;
            voucher.tag = rows.value(10).toString();
        }
        voucher.stored.append({*line.supplier, rows.value(1).toLongLong(), rows.value(2).toInt(),
            line.date, line.details, paid, received, rows.value(11).toString()});
        voucher.totalPaid += paid;
        voucher.totalReceived += received;
        voucher.lines << line;
    }
    if (voucher.lines.isEmpty())
        return std::nullopt;
    // A supplier that is no longer on file leaves the name empty; the line itself is kept.
    for (VoucherLine &line : voucher.lines)
        line.name = supplierName(*line.supplier).value_or(QString());
    return voucher;
}

bool SupplierLedger::entryExists(qint64 entry)
{
    // Counts each ledger row with this number, so an entry made by a card posting exists here as
    // well.
    return CountRecords(m_db, u"SuppAcc"_s, u"Entry = ?"_s, {entry}) > 0;
}

// Only reads the next number; nothing is reserved until a row with it is inserted. That is why
// saveNewVoucher calls this inside allocateWithRetry.
qint64 SupplierLedger::nextEntry()
{
    return NextNumber(m_db, u"SuppAcc"_s, u"Entry"_s);
}

// The typed text is bound as a pattern value and not joined into the SQL. Codes of 0 and below are
// left out of the matches.
QList<SupplierMatch> SupplierLedger::searchSuppliers(const QString &text, int limit)
{
    const Dialect &d = m_db.dialect();
    QSqlQuery rows = m_db.exec(u"SELECT SID, Name, Address, Balance FROM Supplier WHERE "_s +
            d.likePredicate(u"Name"_s) + u" AND SID > 0 ORDER BY "_s + d.prefixOrder(u"Name"_s) +
            d.limitClause(limit),
        {Dialect::prefixPattern(text)});
    QList<SupplierMatch> matches;
    while (rows.next())
        matches.append({rows.value(0).toLongLong(), rows.value(1).toString(),
            rows.value(2).toString(), moneyOrZero(rows.value(3))});
    return matches;
}

// No value means that there is no such supplier, and the sheet reports it as unknown. An empty
// name still counts as found.
std::optional<QString> SupplierLedger::supplierName(qint64 supplier)
{
    const auto name = m_db.scalar(u"SELECT Name FROM Supplier WHERE SID = ?"_s, {supplier});
    if (!name)
        return std::nullopt;
    return name->toString();
}

// ---- the sheet ---------------------------------------------------------------------------

VoucherSheet::VoucherSheet(Database &db, const QString &computer, qint64 user)
    : m_db(db)
    , m_computer(computer)
    , m_user(user)
    , m_ledger(db)
{ }

// Clears what this user left on this computer and lays out blank lines; rows of other users and
// computers stay. Run it, or fill, before using a line by its index.
void VoucherSheet::prepare()
{
    m_db.exec(u"DELETE FROM TempSupp WHERE CompN = ? AND UID = ?"_s, {m_computer, m_user});
    m_lines.clear();
    insertLines(1, PreparedLines);
}

// Both ends are included. LineKey is filled in by the database, so the new rows are read back to
// learn their keys. The range in the query keeps lines already in m_lines from being added twice.
void VoucherSheet::insertLines(int from, int to)
{
    QList<QVariantList> rows;
    for (int number = from; number <= to; ++number)
        rows.append({number, m_user, m_computer});
    InsertRows(m_db, u"TempSupp"_s, {u"SNO"_s, u"UID"_s, u"CompN"_s}, rows);
    QSqlQuery keys = m_db.exec(u"SELECT LineKey, SNO FROM TempSupp WHERE CompN = ? AND UID = ? "
                               "AND SNO BETWEEN ? AND ? ORDER BY SNO"_s,
        {m_computer, m_user, from, to});
    while (keys.next()) {
        VoucherLine line;
        line.key = keys.value(0).toLongLong();
        line.number = keys.value(1).toInt();
        m_lines << line;
    }
}

void VoucherSheet::fill(const QList<VoucherLine> &lines)
{
    prepare();
    // At least one blank line always remains at the end. When the lines exactly fill the prepared
    // ones, one more is added; with two lines too many, three are added.
    if (lines.size() >= PreparedLines)
        insertLines(PreparedLines + 1, int(lines.size()) + 1);
    for (int i = 0; i < lines.size(); ++i) {
        VoucherLine line = lines.at(i);
        // The key and number belong to the sheet's own row. Without them store would look for the
        // incoming line's key and miss the row.
        line.key = m_lines.at(i).key;
        line.number = m_lines.at(i).number;
        m_lines[i] = line;
        store(i);
    }
}

// Reads the work table rather than m_lines. NULL cells come back as empty optionals, so a cell
// never filled stays different from 0.
QList<VoucherLine> VoucherSheet::storedLines()
{
    QList<VoucherLine> lines;
    QSqlQuery rows = m_db.exec(u"SELECT LineKey, SNO, SID, Name, Details, Dat, PrevB, Credit, "
                               "Debit, Bal, Loc FROM TempSupp WHERE CompN = ? AND UID = ? ORDER "
                               "BY SNO"_s,
        {m_computer, m_user});
    while (rows.next()) {
        VoucherLine line;
        line.key = rows.value(0).toLongLong();
        line.number = rows.value(1).toInt();
        if (!rows.value(2).isNull())
            line.supplier = rows.value(2).toLongLong();
        line.name = rows.value(3).toString();
        line.details = rows.value(4).toString();
        line.date = StoredDate(rows.value(5));
        line.previous = optionalMoney(rows.value(6));
        line.paid = optionalMoney(rows.value(7));
        line.received = optionalMoney(rows.value(8));
        line.balance = optionalMoney(rows.value(9));
        if (!rows.value(10).isNull())
            line.origin = rows.value(10).toInt();
        lines << line;
    }
    return lines;
}

// Copies a line from m_lines to its row, so it is called after the change in memory. It only
// updates: the row must have come from insertLines.
void VoucherSheet::store(int index)
{
    const VoucherLine &line = m_lines.at(index);
    m_db.exec(u"UPDATE TempSupp SET SID = ?, Name = ?, Details = ?, Dat = ?, PrevB = ?, "
              "Credit = ?, Debit = ?, Bal = ?, Loc = ? WHERE LineKey = ? AND CompN = ? AND "
              "UID = ?"_s,
        {line.supplier ? QVariant(*line.supplier) : QVariant(), line.name, line.details,
            boundDate(line.date), boundMoney(line.previous), boundMoney(line.paid),
            boundMoney(line.received), boundMoney(line.balance),
            line.origin ? QVariant(*line.origin) : QVariant(), line.key, m_computer, m_user});
}

// Lines without a supplier never match, because an empty optional is not equal to a code.
bool VoucherSheet::onAnotherLine(int index, qint64 supplier) const
{
    for (int i = 0; i < m_lines.size(); ++i) {
        if (i != index && m_lines.at(i).supplier == supplier)
            return true;
    }
    return false;
}

// Handles a code typed on a line. A blank code changes nothing. An accepted code that differs from
// the line's supplier also brings a fresh previous balance, details and date.
VoucherSheet::CodeOutcome VoucherSheet::enterSupplierCode(
    int index, const QString &code, const QDate &voucherDate)
{
    VoucherLine &line = m_lines[index];
    const QString text = code.trimmed();
    if (text.isEmpty())
        return CodeOutcome::Blank;
    bool isNumber = false;
    // Letters, or a number too large for 64 bits, leave isNumber false, and the code ends as
    // unknown.
    const qint64 supplier = text.toLongLong(&isNumber);
    // Entering the code the line already holds keeps its previous balance, details and date, which
    // the user may have changed.
    const bool changed = !isNumber || line.supplier != supplier;
    const std::optional<QString> name =
        isNumber ? m_ledger.supplierName(supplier) : std::optional<QString>();
    if (!name || onAnotherLine(index, supplier)) {
        // The line has no supplier of its own any more.
        if (changed || name) {
            line.supplier.reset();
            line.name.clear();
            store(index);
        }
        return name ? CodeOutcome::Duplicate : CodeOutcome::Unknown;
    }
    // Without a balance the line has not been worked out yet and is marked as added. A line loaded
    // from the ledger has a balance and keeps its stored origin.
    if (!line.balance)
        line.origin = int(PostingOrigin::VoucherLineAdded);
    line.supplier = supplier;
    line.name = *name;
    if (changed) {
        line.previous = sheetBalance(m_ledger.balance(supplier));
        line.details = u"Cash Paid"_s;
        line.date = voucherDate;
    }
    store(index);
    return CodeOutcome::Filled;
}

// Takes a supplier chosen from a list. Unlike a typed code, a refused choice leaves the line as it
// was, and an accepted one sets the previous balance, date and details anew even for the same
// supplier.
VoucherSheet::CodeOutcome VoucherSheet::pickSupplier(
    int index, qint64 supplier, const QDate &voucherDate)
{
    if (onAnotherLine(index, supplier))
        return CodeOutcome::Duplicate;
    const std::optional<QString> name = m_ledger.supplierName(supplier);
    if (!name)
        return CodeOutcome::Unknown;
    VoucherLine &line = m_lines[index];
    if (!line.balance)
        line.origin = int(PostingOrigin::VoucherLineAdded);
    line.supplier = supplier;
    line.name = *name;
    line.previous = sheetBalance(m_ledger.balance(supplier));
    line.date = voucherDate;
    // This zero holds the place until completeLines works out the real balance.
    line.balance = Decimal();
    line.details = openingDetails(line.previous);
    store(index);
    return CodeOutcome::Filled;
}

// Only the previous balance is read again. The line's own balance follows at the next
// completeLines.
void VoucherSheet::refreshPreviousBalance(int index)
{
    VoucherLine &line = m_lines[index];
    if (!line.supplier)
        return;
    line.previous = sheetBalance(m_ledger.balance(*line.supplier));
    store(index);
}

// The row stays in the sheet with its key and number and only its cells are emptied, so the
// indexes of the other lines do not shift.
void VoucherSheet::removeLine(int index)
{
    VoucherLine blank;
    blank.key = m_lines.at(index).key;
    blank.number = m_lines.at(index).number;
    m_lines[index] = blank;
    store(index);
}

void VoucherSheet::setDetails(int index, const QString &details)
{
    m_lines[index].details = details;
    store(index);
}

// No value empties the cell. The line's balance does not follow until completeLines runs.
void VoucherSheet::setPaid(int index, std::optional<Decimal> paid)
{
    m_lines[index].paid = paid;
    store(index);
}

void VoucherSheet::setReceived(int index, std::optional<Decimal> received)
{
    m_lines[index].received = received;
    store(index);
}

// Blank text is a valid answer and means no amount. The refusal names the line number the user
// sees, not the index.
std::optional<Decimal> VoucherSheet::typedAmount(int index, const QString &text) const
{
    if (text.trimmed().isEmpty())
        return std::nullopt;
    const std::optional<Decimal> amount = Decimal::parse(text);
    if (!amount)
        throw CommandRefused(kRefusalTitle,
            voucherText("Line %1: \"%2\" is not an amount.")
                .arg(m_lines.at(index).number)
                .arg(text.trimmed()));
    return amount;
}

// Brings a line into step with the text standing in its cells, or refuses it. The code and both
// amounts are checked before the first setter runs, so a refused line stays unchanged.
void VoucherSheet::takeTypedCells(int index, const TypedCells &cells)
{
    const VoucherLine &line = m_lines.at(index);
    const QString code = cells.code.trimmed();
    const QString nothingSaved = voucherText(" Nothing was saved.");
    // Without a supplier and without a code there is nothing to take over. A code that was typed
    // but not accepted is refused, with separate texts for an unknown supplier and for a known
    // one.
    if (!line.supplier) {
        if (code.isEmpty())
            return;
        bool isNumber = false;
        const qint64 typed = code.toLongLong(&isNumber);
        if (!isNumber || !m_ledger.supplierName(typed))
            throw CommandRefused(kRefusalTitle,
                voucherText("Line %1: there is no supplier %2. Correct the code or remove the "
                            "line with Ctrl+Del.")
                        .arg(line.number)
                        .arg(code) +
                    nothingSaved);
        throw CommandRefused(kRefusalTitle,
            voucherText("Line %1: supplier %2 is not taken on the line: press Enter on its "
                        "code.")
                    .arg(line.number)
                    .arg(code) +
                nothingSaved);
    }
    if (code.isEmpty())
        throw CommandRefused(kRefusalTitle,
            voucherText("Line %1 has no code but holds supplier %2: type the code again and "
                        "press Enter, or remove the line with Ctrl+Del.")
                    .arg(line.number)
                    .arg(*line.supplier) +
                nothingSaved);
    // The comparison is made on text, so "007" does not pass for supplier 7.
    if (code != QString::number(*line.supplier))
        throw CommandRefused(kRefusalTitle,
            voucherText("Line %1 shows the code \"%2\" but holds supplier %3: press Enter on "
                        "the code, or remove the line with Ctrl+Del.")
                    .arg(line.number)
                    .arg(code)
                    .arg(*line.supplier) +
                nothingSaved);
    std::optional<Decimal> paid;
    std::optional<Decimal> received;
    // Both amounts are parsed before either is stored. The refusal is caught only to add that
    // nothing was saved.
    try {
        paid = typedAmount(index, cells.paid);
        received = typedAmount(index, cells.received);
    } catch (const CommandRefused &refusal) {
        throw CommandRefused(refusal.title(), refusal.text() + nothingSaved);
    }
    // Only cells that differ are set, as each setter writes the row to the database.
    if (cells.details != line.details)
        setDetails(index, cells.details);
    if (paid != line.paid)
        setPaid(index, paid);
    if (received != line.received)
        setReceived(index, received);
}

VoucherSheet::ReceivedOutcome VoucherSheet::enterReceived(int index)
{
    const VoucherLine &line = m_lines.at(index);
    // The line is not worked out while nothing is received and the paid cell is empty. A typed 0
    // in the paid cell counts as filled.
    if (line.received.value_or(Decimal()) == Decimal() && !line.paid)
        return {true, index};
    // A new blank line is added only when the last line is in use. The index returned below is
    // held within the sheet for the case that none was added.
    if (index == lineCount() - 1 && line.supplier)
        insertLines(m_lines.last().number + 1, m_lines.last().number + 1);
    completeLines();
    return {false, std::min(index + 1, lineCount() - 1)};
}

// Works out each line that has a supplier, filling empty amounts with 0. With 1000 before, 300
// paid and 50 received the balance is 750.
void VoucherSheet::completeLines()
{
    for (int i = 0; i < m_lines.size(); ++i) {
        VoucherLine &line = m_lines[i];
        if (!line.supplier)
            continue;
        // Kept for comparison, so that lines which come out the same are not written again.
        const VoucherLine before = line;
        if (line.details.trimmed().isEmpty())
            line.details = openingDetails(line.previous);
        line.previous = line.previous.value_or(Decimal());
        line.paid = line.paid.value_or(Decimal());
        line.received = line.received.value_or(Decimal());
        line.balance = *line.previous - *line.paid + *line.received;
        if (!(line == before))
            store(i);
    }
}

// Amounts can remain on a line whose supplier was cleared; they are not counted.
Decimal VoucherSheet::totalPaid() const
{
    Decimal total;
    for (const VoucherLine &line : m_lines) {
        if (line.supplier)
            total += line.paid.value_or(Decimal());
    }
    return total;
}

// Unlike prepare, this leaves the sheet without lines, so prepare or fill must run before a line
// is used again.
void VoucherSheet::clear()
{
    m_db.exec(u"DELETE FROM TempSupp WHERE CompN = ? AND UID = ?"_s, {m_computer, m_user});
    m_lines.clear();
}

} // namespace vireo::accounts
