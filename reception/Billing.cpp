/*
 * Keeps a reception bill as scratch lines in TempAcc, separated by workstation name, and turns it
 * into postings in PAccount. A bill starts from the default charges or from the postings already
 * stored, is then changed by fee and discount edits, and is written back by commit, which matches
 * lines to postings by account and head. Lines are found by MR number, so a bill begun under a
 * preview number has to be renumbered before it is read or committed under the saved one. The
 * ledger and balance read PAccount alone and do not see scratch lines until they are committed.
 */
#include "Billing.h"

#include "DataHelpers.h"
#include "Tags.h"
#include "db/Transaction.h"

#include <QRegularExpression>
#include <QSet>

namespace vireo {

using namespace Qt::StringLiterals;

Billing::Billing(Database &db, const QString &computerName)
    : m_db(db)
    , m_computer(computerName)
{ }

// Draws until three tags are held. A draw equal to the tag just before it is discarded, so the
// loop can run more than three times.
QStringList Billing::drawTags(Database &db)
{
    QStringList tags;
    while (tags.size() < 3) {
        const QString tag = NewRandomTag(db, 20, u"InvM"_s, u"PAccount"_s);
        if (tags.isEmpty() || tags.last() != tag)
            tags << tag;
    }
    return tags;
}

// Starts from three fresh tags and replaces each one for which the patient already has a stored
// tag. The position in the list carries the meaning: index 0 belongs to location 4, index 1 to
// location 3 and index 2 to location 7, so the order of the array must not change.
QStringList Billing::visitTags(Database &db, const QString &mrNumber)
{
    QStringList tags = drawTags(db);
    const int locations[] = {4, 3, 7};
    for (int i = 0; i < 3; ++i) {
        const QString stored = LookupValue(
            db, u"PAccount"_s, u"RNDT"_s, u"PRNo = ? AND LOC = ?"_s, {mrNumber, locations[i]})
                                   .valueOr(QString())
                                   .toString();
        if (!stored.isEmpty())
            tags[i] = stored;
    }
    return tags;
}

// Clearing goes by workstation and not by patient, so an uncommitted bill of another patient on
// this computer is dropped too. The clearing and the copy share one transaction, which keeps a
// failed copy from leaving the tables half changed.
void Billing::openNewBill(const QString &mrNumber, qint64 session)
{
    Transaction transaction(m_db);
    for (const QString &scratch : {u"TempAcc"_s, u"TempExtraLabAcc"_s, u"TempLabAcc"_s})
        m_db.exec(u"DELETE FROM "_s + scratch + u" WHERE CompN = ?"_s, {m_computer});
    // The default charges, copied in one statement in the order of their heads.
    m_db.exec(u"INSERT INTO TempAcc (PRNO, ACTNo, AccTitle, Details, CompN, SecID, Price, Disc, "
              "Net, AccTID, SnID, SNO2) SELECT ?, 3, ExpName, ExpName, ?, 4, Amount, 0, Amount, "
              "3, ?, SNO FROM SubAccounts WHERE AccTID = 3 AND LDef = 1 ORDER BY SNO"_s,
        {mrNumber, m_computer, session});
    transaction.commit();
}

void Billing::reloadBill(const QString &mrNumber)
{
    Transaction transaction(m_db);
    for (const QString &scratch : {u"TempAcc"_s, u"TempExtraLabAcc"_s, u"TempLabAcc"_s})
        m_db.exec(u"DELETE FROM "_s + scratch + u" WHERE CompN = ?"_s, {m_computer});
    // The posting's Details fills both the title and the details, and AmountIn becomes Net. SnID
    // keeps the session stored with the posting, so setDiscount later refuses lines that were
    // posted in a different session.
    m_db.exec(u"INSERT INTO TempAcc (PRNO, ACTNo, AccTitle, Details, CompN, SecID, Price, Disc, "
              "Net, AccTID, SnID, SNO2) SELECT PRNo, ACTNo, Details, Details, ?, 4, Amount, "
              "Disc, AmountIn, ACTNo, SnId, SNO2 FROM PAccount WHERE PRNo = ? AND LOC = 4 "
              "ORDER BY SNO"_s,
        {m_computer, mrNumber});
    transaction.commit();
}

// Adds the fee line if there is none and the fee is above zero, then sets the price on the line of
// this session. A fee line of another session is left as it is. A fee of zero sets the price to 0,
// and the cleanup that follows removes the line.
void Billing::setConsultantFee(const QString &mrNumber, const Decimal &fee, qint64 session)
{
    Transaction transaction(m_db);
    const QString mine = u"CompN = ? AND ACTNo = 113 AND PRNO = ?"_s;
    if (CountRecords(m_db, u"TempAcc"_s, mine, {m_computer, mrNumber}) == 0 && fee > Decimal())
        m_db.exec(u"INSERT INTO TempAcc (PRNO, ACTNo, AccTitle, Details, SecID, Price, Disc, Net, "
                  "CompN, AccTID, SnID) VALUES (?, 113, 'Doctor Fee', 'Doctor Fee', 4, ?, 0, ?, "
                  "?, 113, ?)"_s,
            {mrNumber, storedMoney(fee), storedMoney(fee), m_computer, session});
    // The discount already given stays: a fee of 500 on a line with Disc 50 gives Net 450. The
    // placeholders of the shared criteria come last, so their values must follow the session.
    m_db.exec(u"UPDATE TempAcc SET Price = ?, Net = ? - Disc WHERE SnID = ? AND "_s + mine,
        {storedMoney(fee), storedMoney(fee), session, m_computer, mrNumber});
    dropZeroPriceLines();
    transaction.commit();
}

void Billing::renumber(const QString &previewMr, const QString &savedMr)
{
    if (previewMr != savedMr)
        m_db.exec(u"UPDATE TempAcc SET PRNO = ? WHERE PRNO = ? AND CompN = ?"_s,
            {savedMr, previewMr, m_computer});
}

void Billing::dropZeroPriceLines()
{
    // Only this workstation's lines: another counter's bill is none of ours.
    m_db.exec(u"DELETE FROM TempAcc WHERE Price <= 0 AND CompN = ?"_s, {m_computer});
}

// A null SNO2 reads as head 0, which agrees with the COALESCE(SNO2, 0) used in the discount and
// posting criteria.
QList<BillLine> Billing::lines(const QString &mrNumber)
{
    QList<BillLine> result;
    QSqlQuery rows = m_db.exec(u"SELECT ACTNo, SNO2, AccTitle, Details, Price, Disc, Net, SnID "
                               "FROM TempAcc WHERE PRNO = ? AND SecID = 4 AND CompN = ? "
                               "ORDER BY ACTNo DESC, SNO2"_s,
        {mrNumber, m_computer});
    while (rows.next())
        result.append({rows.value(0).toInt(), rows.value(1).toLongLong(), rows.value(2).toString(),
            rows.value(3).toString(), moneyOrZero(rows.value(4)), moneyOrZero(rows.value(5)),
            moneyOrZero(rows.value(6)), rows.value(7).toLongLong()});
    return result;
}

Decimal Billing::total(const QString &mrNumber)
{
    return SumQueryValue(
        m_db, u"SELECT Net FROM TempAcc WHERE CompN = ? AND PRNO = ?"_s, {m_computer, mrNumber});
}

// The table name and criteria go into the SQL as text, and only the key values are bound. The
// criteria should single out one line, because price and session are read from the first match
// while the update reaches every match.
DiscountResult setLineDiscount(Database &db, const QString &scratchTable,
    const QString &lineCriteria, const QVariantList &key, const Decimal &discount,
    qint64 currentSession)
{
    QSqlQuery row =
        db.exec(u"SELECT Price, SnID FROM "_s + scratchTable + u" WHERE "_s + lineCriteria, key);
    // A line that does not exist gives the same result as one entered in another session.
    if (!row.next() || row.value(1).toLongLong() != currentSession)
        return DiscountResult::OtherSession;
    const Decimal price = moneyOrZero(row.value(0));
    // A discount equal to the price is accepted and leaves Net at 0.
    if (price < discount)
        return DiscountResult::TooLarge;
    // The two new amounts are bound ahead of the key because SET precedes WHERE.
    db.exec(u"UPDATE "_s + scratchTable + u" SET Disc = ?, Net = ? WHERE "_s + lineCriteria,
        QVariantList {storedMoney(discount), storedMoney(price - discount)} + key);
    return DiscountResult::Changed;
}

DiscountResult Billing::setDiscount(const QString &mrNumber, int account, qint64 head,
    const Decimal &discount, qint64 currentSession)
{
    return setLineDiscount(m_db, u"TempAcc"_s,
        u"CompN = ? AND PRNO = ? AND ACTNo = ? AND COALESCE(SNO2, 0) = ?"_s,
        {m_computer, mrNumber, account, head}, discount, currentSession);
}

// Opens no transaction itself, so the caller must hold one if the updates, inserts and deletes are
// to succeed or fail together. An empty bill removes all of the visit's postings at location 4.
void Billing::commit(qint64 visitSerial, const QDate &visitDate, const QString &mrNumber,
    qint64 consultant, qint64 user, const QString &tag)
{
    const QList<BillLine> bill = lines(mrNumber);
    // The slash keeps pairs apart that would otherwise run together: account 11 with head 3 gives
    // "11/3", account 1 with head 13 gives "1/13".
    const auto keyOf = [](const QVariant &account, const QVariant &head) {
        return account.toString() + u'/' + head.toString();
    };
    // The visit's stored postings, read once: each line updates its own or adds one, and a
    // line taken off the bill takes its posting with it.
    QList<std::pair<QString, qint64>> stored;
    QSet<QString> storedKeys;
    {
        QSqlQuery postings = m_db.exec(u"SELECT SNO, ACTNo, COALESCE(SNO2, 0) FROM PAccount "
                                       "WHERE RefNo = ? AND LOC = 4 ORDER BY SNO"_s,
            {visitSerial});
        while (postings.next()) {
            const QString key = keyOf(postings.value(1), postings.value(2));
            stored.append({key, postings.value(0).toLongLong()});
            storedKeys.insert(key);
        }
    }
    const QString posting = u"RefNo = ? AND ACTNo = ? AND LOC = 4 AND COALESCE(SNO2, 0) = ?"_s;
    QSet<QString> kept;
    QList<QVariantList> added;
    QHash<QString, qsizetype> pending; // a line's key to its row in `added`
    for (const BillLine &line : bill) {
        const QString key = keyOf(line.account, line.head);
        // The order must match both the SET list of the update and the first nine columns of the
        // insert. Net is given twice, for AmountIn and AmtRec, so a committed line counts as fully
        // received and adds nothing to the balance.
        const QVariantList values {u"OPD"_s, consultant, storedMoney(line.price),
            storedMoney(line.discount), storedMoney(line.net), storedMoney(line.net), m_computer,
            user, line.session};
        if (storedKeys.contains(key)) {
            m_db.exec(u"UPDATE PAccount SET Code = ?, DID = ?, Amount = ?, Disc = ?, AmountIn = ?, "
                      "AmtRec = ?, CompN = ?, UID = ?, SnId = ? WHERE "_s +
                    posting,
                values + QVariantList {visitSerial, line.account, line.head});
        } else if (pending.contains(key)) {
            // A second line of the same head: its amounts are the ones written.
            QVariantList &row = added[pending.value(key)];
            // Only these leading columns are replaced; the title, tag, date and other trailing
            // values stay those of the first line.
            for (qsizetype i = 0; i < values.size(); ++i)
                row[i] = values[i];
        } else {
            // The size before the append is the index the new row will get, so this has to come
            // first.
            pending.insert(key, added.size());
            // Head 0 is stored as null again. The tag, date and title are written only here, so an
            // updated posting keeps those it had.
            added.append(values +
                QVariantList {4, visitSerial, visitDate, line.title, line.account, tag, mrNumber,
                    line.head == 0 ? QVariant() : QVariant(line.head), 0});
        }
        kept.insert(key);
    }
    InsertRows(m_db, u"PAccount"_s,
        {u"Code"_s, u"DID"_s, u"Amount"_s, u"Disc"_s, u"AmountIn"_s, u"AmtRec"_s, u"CompN"_s,
            u"UID"_s, u"SnId"_s, u"LOC"_s, u"RefNo"_s, u"Dat"_s, u"Details"_s, u"ACTNo"_s,
            u"RNDT"_s, u"PRNo"_s, u"SNO2"_s, u"Prints"_s},
        added);
    for (const auto &[key, sno] : std::as_const(stored)) {
        if (!kept.contains(key))
            m_db.exec(u"DELETE FROM PAccount WHERE SNO = ?"_s, {sno});
    }
}

QList<LedgerRow> Billing::ledger(const QString &mrNumber)
{
    QList<LedgerRow> rows;
    QSqlQuery query = m_db.exec(u"SELECT SNO, Dat, Details, Amount, Disc, AmountIn, AmtRec "
                                "FROM PAccount WHERE PRNo = ? ORDER BY SNO"_s,
        {mrNumber});
    while (query.next()) {
        rows.append({query.value(0).toLongLong(), StoredDate(query.value(1)),
            query.value(2).toString(), moneyOrZero(query.value(3)), moneyOrZero(query.value(4)),
            moneyOrZero(query.value(5)), moneyOrZero(query.value(6))});
    }
    return rows;
}

// Updates the posting of this location and reference, and inserts one only if no row was changed.
// A repeated call therefore rewrites the amounts but leaves Dat and Prints alone. Both statements
// bind the same leading values, so their column order must stay alike.
void postDocument(Database &db, const DocumentPosting &posting)
{
    const QVariantList values {posting.mrNumber, posting.details, posting.tag,
        storedMoney(posting.amount), storedMoney(posting.discount), storedMoney(posting.amountIn),
        storedMoney(posting.received), posting.computer, posting.user, posting.account};
    const int updated = db.execute(u"UPDATE PAccount SET PRNo = ?, Details = ?, RNDT = ?, "
                                   "Amount = ?, Disc = ?, AmountIn = ?, AmtRec = ?, CompN = ?, "
                                   "UID = ?, ACTNo = ? WHERE LOC = ? AND RefNo = ?"_s,
        values + QVariantList {posting.location, posting.refNo});
    if (updated > 0)
        return;
    db.exec(u"INSERT INTO PAccount (PRNo, Details, RNDT, Amount, Disc, AmountIn, AmtRec, CompN, "
            "UID, ACTNo, LOC, RefNo, Dat, Prints) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, "
            "0)"_s,
        values + QVariantList {posting.location, posting.refNo, posting.date});
}

QString shownAmount(const Decimal &amount)
{
    return amount.toShortString();
}

// Blank text means no discount, while text that is not a plain number gives nullopt. "12.5"
// passes; "-5", ".5", "5." and "1,000" do not.
std::optional<Decimal> typedDiscount(const QString &text)
{
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty())
        return Decimal();
    static const QRegularExpression plainNumber(u"^[0-9]+(\\.[0-9]+)?$"_s);
    if (!plainNumber.match(trimmed).hasMatch())
        return std::nullopt;
    return Decimal::parse(trimmed);
}

// Covers the patient's postings at every location, since the ledger does not filter by LOC. A row
// with net 500 and 300 received adds 200; a patient without postings owes zero.
Decimal Billing::balance(const QString &mrNumber)
{
    Decimal due;
    for (const LedgerRow &row : ledger(mrNumber))
        due += row.net - row.received;
    return due;
}

} // namespace vireo
