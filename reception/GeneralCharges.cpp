/*
 * Billing of a visit's charges runs through two tables: TempOPDExp holds the lines being edited on
 * this workstation, PAccount the posted ones. reload fills the first from the second and returns
 * the postings it found; addLine, updateLine and deleteLine then touch TempOPDExp alone. save
 * compares the lines, the postings held since reload and the postings stored now, and writes the
 * differences to PAccount. The lower-case tag of a line is what links it to its posting, so it
 * must survive every edit. receipt reads PAccount, which is why it asks whether the lines are
 * saved.
 */
#include "GeneralCharges.h"

#include "Clock.h"
#include "DataHelpers.h"
#include "Tags.h"
#include "db/Connection.h"
#include "db/Transaction.h"
#include "report/ReportLauncher.h"

#include <QLocale>
#include <QSet>

namespace vireo {

using namespace Qt::StringLiterals;

namespace {

// Limits a statement to one visit on one workstation, so that two desks working on the same visit
// do not touch each other's lines. Its two placeholders take the MR number and then the computer
// name; placeholders written before or after it shift the value list accordingly.
const QString kMine = u"PRNO = ? AND CompN = ?"_s;

} // namespace

GeneralCharges::GeneralCharges(Database &db, const QString &computerName)
    : m_db(db)
    , m_computer(computerName)
{ }

// The discount is per unit, taken off before multiplying: rate 500, discount 50 and quantity 3
// give 450 x 3 = 1350. A discount above the rate would give a negative net; addLine and updateLine
// rule that out through addRefusal before they store the result.
Decimal GeneralCharges::net(const Decimal &rate, const Decimal &discount, qint64 quantity)
{
    return (rate - discount) * Decimal::fromInt(quantity);
}

// Typing "12" finds head number 12 as well as heads whose name starts with "12". Heads of other
// account types and default charges are left out by the same conditions that addRefusal checks, so
// a head offered here is also accepted there.
QList<GeneralChargeHead> GeneralCharges::findHeads(const QString &typed)
{
    bool isNumber = false;
    const qint64 number = typed.trimmed().toLongLong(&isNumber);
    QList<GeneralChargeHead> found;
    QSqlQuery rows = m_db.exec(u"SELECT SNO, ExpName, Amount FROM SubAccounts WHERE AccTID = 3 "
                               "AND LDef = 0 AND (SNO = ? OR "_s +
            m_db.dialect().likePredicate(u"ExpName"_s) + u") ORDER BY ExpName"_s,
        {isNumber ? number : qint64(-1), Dialect::prefixPattern(typed)});
    // Text that is not a whole number sends -1 as the number, which keeps the placeholder filled
    // and leaves the match to the name.
    while (rows.next())
        found.append(
            {rows.value(0).toLongLong(), rows.value(1).toString(), moneyOrZero(rows.value(2))});
    return found;
}

// The code is checked first, so an entry wrong in both ways reports the unknown code. Rate and
// discount are compared per unit, without the quantity; a discount equal to the rate passes and
// gives a net of 0.
std::optional<ChargeRefusal> GeneralCharges::addRefusal(const ChargeEntry &entry)
{
    if (CountRecords(
            m_db, u"SubAccounts"_s, u"SNO = ? AND AccTID = 3 AND LDef = 0"_s, {entry.code}) == 0)
        return ChargeRefusal::UnknownCode;
    if (entry.rate < entry.discount)
        return ChargeRefusal::DiscountTooLarge;
    return std::nullopt;
}

// Answers the question without refusing anything: addLine does not call it, so the caller has to
// ask before adding if the user is to be warned about a second line.
bool GeneralCharges::isDuplicate(const QString &mrNumber, qint64 code, const QDate &day)
{
    return CountRecords(m_db, u"TempOPDExp"_s, kMine + u" AND Code = ? AND Dat = ?"_s,
               {mrNumber, m_computer, code, day}) > 0;
}

// Right and entry are checked before the transaction opens, so a refused entry writes nothing. The
// returned line carries the number and tag just stored, and its print count stays at the default
// 0, as in the inserted row.
ChargeLine GeneralCharges::addLine(
    const QString &mrNumber, const ChargeEntry &entry, qint64 session, const QDate &day)
{
    requireRight({ReceptionSection, Flag::RSav});
    if (const auto refusal = addRefusal(entry)) {
        if (*refusal == ChargeRefusal::UnknownCode)
            throw CommandRefused(u"Exp"_s, UnknownChargeText);
        throw CommandRefused(u"Disc???"_s, ChargeDiscountText);
    }
    Transaction transaction(m_db);
    ChargeLine line;
    QString tag;
    // Draws again until no scratch line of any visit or workstation has the tag. Tags must be
    // unique because editing, deleting and posting find a line by its tag.
    while (tag.isEmpty() || CountRecords(m_db, u"TempOPDExp"_s, u"OPRNDT = ?"_s, {tag}) > 0)
        tag = NewRandomTag(m_db, 20, u"InvM"_s, u"PAccount"_s);
    line.serial = NextNumberWhere(m_db, u"TempOPDExp"_s, u"SNO"_s, kMine, {mrNumber, m_computer});
    line.date = day;
    line.code = entry.code;
    line.details = entry.details.trimmed();
    line.rate = entry.rate;
    line.discount = entry.discount;
    line.quantity = entry.quantity;
    line.net = net(entry.rate, entry.discount, entry.quantity);
    line.session = session;
    line.tag = tag;
    m_db.exec(u"INSERT INTO TempOPDExp (SNO, Dat, PRNO, ACTNo, AccTitle, Code, SecID, Amount, "
              "Disc, Qty, Net, CompN, OPRNDT, SnID, Prints) "
              "VALUES (?, ?, ?, 119, ?, ?, 3, ?, ?, ?, ?, ?, ?, ?, 0)"_s,
        {line.serial, day, mrNumber, line.details, line.code, storedMoney(line.rate),
            storedMoney(line.discount), line.quantity, storedMoney(line.net), m_computer, tag,
            session});
    transaction.commit();
    return line;
}

// A line of session 41 is refused while session 42 is open. A line that does not exist or has no
// session gives no refusal, because the missing value arrives here as a null variant.
std::optional<QString> GeneralCharges::editRefusal(
    const QString &mrNumber, const QString &tag, qint64 session)
{
    const QVariant lineSession =
        m_db.scalar(u"SELECT SnID FROM TempOPDExp WHERE OPRNDT = ? AND "_s + kMine,
                {tag, mrNumber, m_computer})
            .value_or(QVariant());
    if (!lineSession.isNull() && lineSession.toLongLong() != session)
        return PreviousSessionUpdateText;
    return std::nullopt;
}

// The session rule is checked again here, so it holds even if the caller did not ask editRefusal
// first. Date, session, line number and tag are left as they are; keeping the tag lets save
// recognise the line as a change to its posting instead of a new charge.
void GeneralCharges::updateLine(
    const QString &mrNumber, const QString &tag, const ChargeEntry &entry, qint64 session)
{
    requireRight({ReceptionSection, Flag::REDT});
    if (const auto refusal = editRefusal(mrNumber, tag, session))
        throw CommandRefused(u"Previous Session"_s, *refusal);
    if (const auto refusal = addRefusal(entry)) {
        if (*refusal == ChargeRefusal::UnknownCode)
            throw CommandRefused(u"Exp"_s, UnknownChargeText);
        throw CommandRefused(u"Disc???"_s, ChargeDiscountText);
    }
    m_db.exec(u"UPDATE TempOPDExp SET Code = ?, AccTitle = ?, Amount = ?, Disc = ?, Qty = ?, "
              "Net = ? WHERE OPRNDT = ? AND "_s +
            kMine,
        {entry.code, entry.details.trimmed(), storedMoney(entry.rate), storedMoney(entry.discount),
            entry.quantity, storedMoney(net(entry.rate, entry.discount, entry.quantity)), tag,
            mrNumber, m_computer});
}

// Closes gaps in the line numbers after a deletion. It opens no transaction of its own, so
// deleteLine calls it inside the one that removed the line.
void GeneralCharges::renumber(const QString &mrNumber)
{
    Renumber(m_db, u"TempOPDExp"_s, u"SNO"_s, kMine, {mrNumber, m_computer});
}

void GeneralCharges::deleteLine(const QString &mrNumber, const QString &tag)
{
    requireRight({ReceptionSection, Flag::Rdlt});
    Transaction transaction(m_db);
    m_db.exec(
        u"DELETE FROM TempOPDExp WHERE OPRNDT = ? AND "_s + kMine, {tag, mrNumber, m_computer});
    renumber(mrNumber);
    transaction.commit();
}

QList<ChargeLine> GeneralCharges::lines(const QString &mrNumber)
{
    QList<ChargeLine> result;
    QSqlQuery rows = m_db.exec(u"SELECT SNO, Dat, Code, AccTitle, Amount, Disc, Qty, Net, SnID, "
                               "Prints, OPRNDT FROM TempOPDExp WHERE "_s +
            kMine + u" ORDER BY SNO"_s,
        {mrNumber, m_computer});
    // The values are placed by position, so the column order of the query must follow the member
    // order of ChargeLine from serial to tag. A change to one needs the same change to the other.
    while (rows.next())
        result.append({rows.value(0).toLongLong(), StoredDate(rows.value(1)),
            rows.value(2).toLongLong(), rows.value(3).toString(), moneyOrZero(rows.value(4)),
            moneyOrZero(rows.value(5)), rows.value(6).toLongLong(), moneyOrZero(rows.value(7)),
            rows.value(8).toLongLong(), rows.value(9).toInt(), rows.value(10).toString()});
    return result;
}

// Adds up the net stored on each line, so lines not yet posted count too.
Decimal GeneralCharges::total(const QString &mrNumber)
{
    return SumQueryValue(
        m_db, u"SELECT Net FROM TempOPDExp WHERE "_s + kMine, {mrNumber, m_computer});
}

// Replaces the scratch lines with the stored postings and hands back the copy that save later
// needs as `held`. Changes not yet saved are lost, so the caller must settle them before calling.
HeldPostings GeneralCharges::reload(const QString &mrNumber)
{
    Transaction transaction(m_db);
    // Clears this workstation's lines of every visit, not just this one, so no leftovers of an
    // earlier visit remain.
    m_db.exec(u"DELETE FROM TempOPDExp WHERE CompN = ?"_s, {m_computer});
    const HeldPostings held = charges::storedPostings(m_db, mrNumber, GeneralChargesLocation);
    QHash<qint64, QString> tags;
    // Turns the lookup round, from tag to serial into serial to tag, so that each posting read
    // below can find the key it is held under.
    for (auto it = held.cbegin(); it != held.cend(); ++it)
        tags.insert(it->serial, it.key());
    QSqlQuery postings = m_db.exec(u"SELECT SNO, RefNo, Dat, Details, SNO2, Amount, Disc, Qty, "
                                   "AmtRec, SnId, Prints, TmpRNDT FROM PAccount WHERE PRNo = ? "
                                   "AND LOC = 17 ORDER BY SNO"_s,
        {mrNumber});
    QList<QVariantList> rows;
    qint64 number = 0;
    while (postings.next()) {
        const qint64 serial = postings.value(0).toLongLong();
        // The stored tag as written (held keys are lower case).
        QString tag = postings.value(11).toString().trimmed();
        // Keeps the stored spelling when it differs from the held key only in case: "AbC1" stays
        // for the key "abc1". Otherwise, as with a posting that has no tag, the line takes the
        // held key, so that save can match the two.
        if (tags.value(serial) != tag.toLower())
            tag = tags.value(serial);
        ++number;
        // Lines are numbered afresh from 1 in the order of the posting serials, whatever RefNo
        // says. A posting without a quantity counts as 1, and the net is the amount received as
        // stored, not recalculated. The order of values must match the column list passed to
        // InsertRows.
        rows.append({number, postings.value(2), mrNumber, postings.value(3), postings.value(4),
            postings.value(5), postings.value(6),
            postings.value(7).isNull() ? QVariant(1) : postings.value(7), postings.value(8),
            m_computer, tag, postings.value(9), postings.value(10)});
    }
    postings.finish();
    InsertRows(m_db, u"TempOPDExp"_s,
        {u"SNO"_s, u"Dat"_s, u"PRNO"_s, u"AccTitle"_s, u"Code"_s, u"Amount"_s, u"Disc"_s, u"Qty"_s,
            u"Net"_s, u"CompN"_s, u"OPRNDT"_s, u"SnID"_s, u"Prints"_s},
        rows);
    m_db.exec(
        u"UPDATE TempOPDExp SET ACTNo = 119, SecID = 2 WHERE "_s + kMine, {mrNumber, m_computer});
    transaction.commit();
    return held;
}

// With a, b and c held and a, c and d on screen, b is deleted, a and c are compared with what is
// stored, and d is inserted. `held` must come from reload or from the previous save of the same
// visit.
void GeneralCharges::save(const QString &mrNumber, qint64 user, HeldPostings &held)
{
    requireRight({ReceptionSection, Flag::RSav});
    Transaction transaction(m_db);
    // Runs before any write, so a posting changed elsewhere stops the save while PAccount is still
    // untouched.
    const HeldPostings stored = charges::checkHeld(m_db, mrNumber, GeneralChargesLocation, held);
    const QList<ChargeLine> shown = lines(mrNumber);
    QSet<QString> shownTags;
    // Held keys are lower case, so line tags are lowered before each comparison; a tag in mixed
    // case would otherwise look like a removed posting and a new charge.
    for (const ChargeLine &line : shown)
        shownTags.insert(line.tag.toLower());
    bool wrote = false;
    // Goes through the held postings rather than the stored ones, so a charge posted by another
    // workstation since the reload is not deleted for being absent from this screen.
    for (auto it = held.cbegin(); it != held.cend(); ++it) {
        if (!shownTags.contains(it.key())) {
            m_db.exec(u"DELETE FROM PAccount WHERE SNO = ? AND LOC = 17"_s, {it->serial});
            wrote = true;
        }
    }
    // The serial identifies a posting even when its stored tag is blank, so stored amounts are
    // looked up by serial.
    QHash<qint64, HeldPosting> storedBySerial;
    for (const HeldPosting &posting : stored)
        storedBySerial.insert(posting.serial, posting);
    const qint64 consultant = charges::visitConsultant(m_db, mrNumber);
    const QDate today = Clock::today();
    QList<QVariantList> added;
    for (const ChargeLine &line : shown) {
        const QString key = line.tag.toLower();
        if (held.contains(key)) {
            const HeldPosting now = storedBySerial.value(held.value(key).serial);
            // Compares every value the user can edit. Only a real difference rewrites the amounts
            // together with the workstation and user; a new line number alone goes to the lighter
            // update below.
            const bool unchanged = now.amount == line.rate && now.discount == line.discount &&
                now.quantity == line.quantity && now.net == line.net &&
                now.details == line.details && now.head == line.code;
            if (!unchanged) {
                m_db.exec(u"UPDATE PAccount SET SNO2 = ?, Details = ?, Amount = ?, Disc = ?, "
                          "Qty = ?, AmountIn = ?, AmtRec = ?, CompN = ?, UID = ?, RefNo = ?, "
                          "DID = ?, TmpRNDT = ?, RNDT = ? WHERE SNO = ?"_s,
                    {line.code, line.details, storedMoney(line.rate), storedMoney(line.discount),
                        line.quantity, storedMoney(line.net), storedMoney(line.net), m_computer,
                        user, line.serial, consultant, line.tag, line.tag, now.serial});
                wrote = true;
            } else {
                // The line number may have moved, the consultant changed, an untagged posting
                // takes the line's tag; amounts and print counts stay as stored.
                m_db.exec(u"UPDATE PAccount SET RefNo = ?, DID = ?, TmpRNDT = ? WHERE SNO = ? "
                          "AND (RefNo IS NULL OR RefNo <> ? OR DID IS NULL OR DID <> ? OR "
                          "TmpRNDT IS NULL OR TmpRNDT <> ?)"_s,
                    {line.serial, consultant, line.tag, now.serial, line.serial, consultant,
                        line.tag});
            }
            continue;
        }
        // A posting already stored under this tag that the screen does not hold is not its
        // to change, nor posted a second time.
        if (stored.contains(key))
            continue;
        // A new posting is dated today, even if its line was added on an earlier day, but keeps
        // the session of the line. The order of values must follow the column list below.
        added.append({mrNumber, GeneralChargeAccount, line.code, line.details, line.tag, line.tag,
            today, line.session, 0, storedMoney(line.rate), storedMoney(line.discount),
            line.quantity, storedMoney(line.net), storedMoney(line.net), m_computer, user,
            GeneralChargesLocation, line.serial, consultant, line.prints});
    }
    InsertRows(m_db, u"PAccount"_s,
        {u"PRNo"_s, u"ACTNo"_s, u"SNO2"_s, u"Details"_s, u"RNDT"_s, u"TmpRNDT"_s, u"Dat"_s,
            u"SnId"_s, u"LabNo"_s, u"Amount"_s, u"Disc"_s, u"Qty"_s, u"AmountIn"_s, u"AmtRec"_s,
            u"CompN"_s, u"UID"_s, u"LOC"_s, u"RefNo"_s, u"DID"_s, u"Prints"_s},
        added);
    // The visit is stamped when postings were deleted, changed or added. A mere shift of line
    // number, consultant or tag does not set `wrote` and leaves the stamp alone.
    if (wrote || !added.isEmpty())
        charges::stampSave(m_db, mrNumber, m_computer);
    // Read again after the writes, because the inserted postings have serials that the next save
    // needs. The caller's copy is replaced after the commit, so a save that throws leaves `held`
    // as it was.
    HeldPostings now = charges::storedPostings(m_db, mrNumber, GeneralChargesLocation);
    transaction.commit();
    held = now;
}

// An empty tag prints the whole visit; a given tag narrows both the check for rows and the report
// itself, which share `condition` and `values`.
std::optional<report::ReportLayout> GeneralCharges::receipt(
    const QString &mrNumber, const QString &tag, bool saved)
{
    requireRight({ReceptionSection, Flag::RRPt});
    if (!saved)
        throw CommandRefused(u"Save??"_s, SaveBeforeReceiptText);
    QString condition;
    QVariantList values {mrNumber};
    if (!tag.isEmpty()) {
        condition = u" AND TmpRNDT = ?"_s;
        values << tag;
    }
    // Checked before the report is built, so that no blank receipt comes out when the visit has no
    // posting or the tag matches none.
    if (!HasRows(
            m_db, u"SELECT SNO FROM PAccount WHERE PRNo = ? AND LOC = 17"_s + condition, values))
        return std::nullopt;
    report::ReportContext context;
    QSqlQuery visit = m_db.exec(
        u"SELECT PName, PRNo, RgDate, DName, DepName, DSNo FROM QPatientRecord WHERE PRNo = ?"_s,
        {mrNumber});
    // A visit not found in QPatientRecord still prints its charges, with these labels left as the
    // report has them.
    if (visit.next()) {
        context.labelTexts.insert(u"Label2"_s, u"No :"_s + visit.value(5).toString());
        context.labelTexts.insert(u"LbName"_s, visit.value(0).toString());
        context.labelTexts.insert(u"LbPrNo"_s, visit.value(1).toString());
        // The C locale gives English month names on every workstation, as in 05-Mar-2024.
        context.labelTexts.insert(
            u"LbDate"_s, QLocale::c().toString(StoredDate(visit.value(2)), u"dd-MMM-yyyy"_s));
        context.labelTexts.insert(u"LbConsult"_s, visit.value(3).toString().trimmed());
        context.labelTexts.insert(u"LbDep"_s, visit.value(4).toString().trimmed());
    }
    visit.finish();
    const bool heading = Session().PrescriptionHeadingFlag;
    return report::buildReport(m_db, u"rptParchi3"_s,
        u"SELECT Details, AmtRec AS Net, CAST(Qty AS INTEGER) AS Qty FROM PAccount WHERE "
        "PRNo = ? AND LOC = 17"_s +
            condition + u" ORDER BY RefNo, SNO"_s,
        values, heading, heading, context);
}

} // namespace vireo
