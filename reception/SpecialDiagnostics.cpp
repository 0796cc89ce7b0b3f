/*
 * Keeps a visit's diagnostic charges in the scratch table TempExtraLabAcc and moves them to and
 * from the ledger table PAccount. reload copies the ledger postings into scratch and returns the
 * set the screen holds; addLine, setDiscount and deleteLine then work on scratch lines, and save
 * compares those with the held set to delete, update or insert postings, after which scratch is
 * rebuilt from the ledger. A scratch row points to its posting through SvSNO, which is -1 while it
 * has none, and the line methods find it by its tag. slip and countPrint select ledger postings,
 * so a line has to be saved before it can print.
 */
#include "SpecialDiagnostics.h"

#include "Clock.h"
#include "DataHelpers.h"
#include "LabOrders.h"
#include "Tags.h"
#include "db/Connection.h"
#include "db/Transaction.h"
#include "report/ReportLauncher.h"

#include <QLocale>

#include <algorithm>

namespace vireo {

using namespace Qt::StringLiterals;

namespace {

// Any account but XrayAccount gets the second title. heads reads accounts 1 and 2 alone, so there
// it means account 2.
QString headTitle(int account)
{
    return account == XrayAccount ? u"X-Ray"_s : u"Special Diagnostics"_s;
}

// Limits a scratch query to one visit on one workstation. It brings two placeholders, so the MR
// number and then the computer name are bound at the place where the text is joined in: first in
// isDuplicate, after the tag in deleteLine.
const QString kMine = u"PRNO = ? AND CompN = ?"_s;

} // namespace

// The database is held by reference and must outlive this object.
SpecialDiagnostics::SpecialDiagnostics(Database &db, const QString &computerName)
    : m_db(db)
    , m_computer(computerName)
{ }

QList<DiagnosticHead> SpecialDiagnostics::heads(const QString &search)
{
    QString filter;
    QVariantList values;
    if (!search.isEmpty()) {
        filter = u" AND "_s + m_db.dialect().likePredicate(u"ExpName"_s);
        values << Dialect::containsPattern(search);
    }
    QList<DiagnosticHead> found;
    // The parentheses matter once the filter is appended. AND binds tighter than OR, so without
    // them a search would narrow account 1 and still return every head of account 2.
    QSqlQuery rows = m_db.exec(u"SELECT AccTID, SNO, ExpName, Amount FROM SubAccounts "
                               "WHERE (AccTID = 2 OR AccTID = 1)"_s +
            filter + u" ORDER BY AccTID, ExpName"_s,
        values);
    while (rows.next()) {
        const int account = rows.value(0).toInt();
        found.append({account, headTitle(account), rows.value(1).toLongLong(),
            rows.value(2).toString(), moneyOrZero(rows.value(3))});
    }
    return found;
}

bool SpecialDiagnostics::isDuplicate(const QString &mrNumber, int account, qint64 head)
{
    // The scratch rows counted include lines loaded from the ledger as well as those just added.
    // addLine does not make this test and will add a second line of the same head, so a caller
    // that wants to ask the user must do so first.
    return CountRecords(m_db, u"TempExtraLabAcc"_s, kMine + u" AND ACTNo = ? AND ID = ?"_s,
               {mrNumber, m_computer, account, head}) > 0;
}

DiagnosticLine SpecialDiagnostics::addLine(
    const QString &mrNumber, const DiagnosticHead &head, qint64 session)
{
    requireRight({ReceptionSection, Flag::RSav});
    // The line number, the tag and the insert share one transaction.
    Transaction transaction(m_db);
    DiagnosticLine line;
    line.serial =
        NextNumberWhere(m_db, u"TempExtraLabAcc"_s, u"SNO"_s, kMine, {mrNumber, m_computer});
    line.account = head.account;
    line.title = head.title;
    line.head = head.head;
    line.details = head.name;
    // A new line has no discount, so net equals price: a head of 800 gives price 800, discount 0
    // and net 800.
    line.price = head.amount;
    line.net = head.amount;
    line.session = session;
    // The tag identifies the line in setDiscount and deleteLine. save copies it to
    // PAccount.TmpRNDT, where slip and countPrint look for it.
    line.tag = NewTempTag(m_db, 15, u"PAccount"_s, u"TempExtraLabAcc"_s);
    m_db.exec(u"INSERT INTO TempExtraLabAcc (SNO, SvSNO, PRNO, ID, TmpRNDT, ACTNo, AccTitle, "
              "Details, Price, Disc, Net, CompN, SnID, Prints) "
              "VALUES (?, -1, ?, ?, ?, ?, ?, ?, ?, 0, ?, ?, ?, 0)"_s,
        {line.serial, mrNumber, line.head, line.tag, line.account, line.title, line.details,
            storedMoney(line.price), storedMoney(line.net), m_computer, session});
    transaction.commit();
    return line;
}

QList<DiagnosticLine> SpecialDiagnostics::lines(const QString &mrNumber)
{
    QList<DiagnosticLine> result;
    QSqlQuery rows = m_db.exec(u"SELECT SNO, SvSNO, ACTNo, AccTitle, ID, Details, Price, Disc, "
                               "Net, SnID, Prints, TmpRNDT FROM TempExtraLabAcc WHERE "_s +
            kMine + u" ORDER BY SNO"_s,
        {mrNumber, m_computer});
    // The values fill DiagnosticLine by position, so the SELECT list, the indexes and the order of
    // the struct's fields must change together.
    while (rows.next())
        result.append(
            {rows.value(0).toLongLong(), rows.value(1).toLongLong(), rows.value(2).toInt(),
                rows.value(3).toString(), rows.value(4).toLongLong(), rows.value(5).toString(),
                moneyOrZero(rows.value(6)), moneyOrZero(rows.value(7)), moneyOrZero(rows.value(8)),
                rows.value(9).toLongLong(), rows.value(10).toInt(), rows.value(11).toString()});
    return result;
}

Decimal SpecialDiagnostics::total(const QString &mrNumber)
{
    // Sums the scratch lines, so lines and discounts not yet saved are counted.
    return SumQueryValue(
        m_db, u"SELECT Net FROM TempExtraLabAcc WHERE "_s + kMine, {mrNumber, m_computer});
}

DiscountResult SpecialDiagnostics::setDiscount(
    const QString &mrNumber, const QString &tag, const Decimal &discount, qint64 session)
{
    requireRight({ReceptionSection, Flag::rA});
    return setLineDiscount(m_db, u"TempExtraLabAcc"_s, u"TmpRNDT = ? AND "_s + kMine,
        {tag, mrNumber, m_computer}, discount, session);
}

std::optional<QString> SpecialDiagnostics::deleteRefusal(
    const QString &mrNumber, const QString &tag, qint64 session)
{
    // A line that is not found and a line with a null SnID both give a null value here, and
    // neither is refused. A line of session 12 is refused while session 14 is at work.
    const QVariant lineSession =
        m_db.scalar(u"SELECT SnID FROM TempExtraLabAcc WHERE TmpRNDT = ? AND "_s + kMine,
                {tag, mrNumber, m_computer})
            .value_or(QVariant());
    if (!lineSession.isNull() && lineSession.toLongLong() != session)
        return PreviousSessionText;
    return std::nullopt;
}

void SpecialDiagnostics::deleteLine(const QString &mrNumber, const QString &tag, qint64 session)
{
    requireRight({ReceptionSection, Flag::Rdlt});
    // Tested again here, so the rule holds even if the caller did not ask deleteRefusal first. The
    // ledger posting stays until save finds that its serial is no longer among the lines.
    if (const auto refusal = deleteRefusal(mrNumber, tag, session))
        throw CommandRefused(u"Delete"_s, *refusal);
    m_db.exec(u"DELETE FROM TempExtraLabAcc WHERE TmpRNDT = ? AND "_s + kMine,
        {tag, mrNumber, m_computer});
}

void SpecialDiagnostics::rebuildLines(const QString &mrNumber)
{
    // Clears this workstation's lines of whichever visit, unsaved ones included, so save may call
    // this only after its postings are written. There is no transaction here; reload and save open
    // one around the call.
    m_db.exec(u"DELETE FROM TempExtraLabAcc WHERE CompN = ?"_s, {m_computer});
    // A posting whose head was deleted since keeps its line under its own details.
    QSqlQuery postings = m_db.exec(
        u"SELECT PAccount.SNO, PAccount.RefNo, PAccount.TmpRNDT, PAccount.ACTNo, PAccount.Code, "
        "SubAccounts.ExpName, PAccount.Details, PAccount.Amount, PAccount.Disc, "
        "PAccount.AmountIn, PAccount.SnId, PAccount.Prints, PAccount.SNO2 FROM PAccount "
        "LEFT OUTER JOIN SubAccounts ON PAccount.ACTNo = SubAccounts.AccTID AND "
        "PAccount.SNO2 = SubAccounts.SNO WHERE PAccount.PRNo = ? AND PAccount.LOC = 7 "
        "ORDER BY PAccount.SNO"_s,
        {mrNumber});
    // The rows are collected first and inserted after postings.finish(), so the read is closed
    // before the scratch table is written.
    QList<QVariantList> rows;
    qint64 number = 0;
    while (postings.next()) {
        const qint64 serial = postings.value(0).toLongLong();
        QString tag = postings.value(2).toString().trimmed();
        // The line methods need a tag to find a row, so a posting without one gets a tag made from
        // its serial. The next save writes it to the posting.
        if (tag.isEmpty())
            tag = charges::untaggedTag(serial);
        const QString name = postings.value(5).isNull() ? postings.value(6).toString()
                                                        : postings.value(5).toString();
        // SNO2 names the head, and RefNo stands in where SNO2 is null. save fills both with the
        // same head.
        const QVariant head = postings.value(12).isNull() ? postings.value(1) : postings.value(12);
        rows.append({++number, serial, mrNumber, head, tag, postings.value(3), postings.value(4),
            name, postings.value(7), postings.value(8), postings.value(9), m_computer,
            postings.value(10), postings.value(11)});
    }
    postings.finish();
    InsertRows(m_db, u"TempExtraLabAcc"_s,
        {u"SNO"_s, u"SvSNO"_s, u"PRNO"_s, u"ID"_s, u"TmpRNDT"_s, u"ACTNo"_s, u"AccTitle"_s,
            u"Details"_s, u"Price"_s, u"Disc"_s, u"Net"_s, u"CompN"_s, u"SnID"_s, u"Prints"_s},
        rows);
}

HeldPostings SpecialDiagnostics::reload(const QString &mrNumber)
{
    // The lines and the held set are taken in one transaction because save matches them by posting
    // serial.
    Transaction transaction(m_db);
    rebuildLines(mrNumber);
    HeldPostings held = charges::storedPostings(m_db, mrNumber, SpecialDiagnosticsLocation);
    transaction.commit();
    return held;
}

// Works in three passes: held postings without a line are deleted, lines of held postings are
// updated where they differ, and lines without a posting are collected and inserted together at
// the end.
void SpecialDiagnostics::save(const ChargesOwner &owner, HeldPostings &held)
{
    requireRight({AccountsSection, Flag::RSav});
    if (owner.locked)
        throw CommandRefused(u"Save"_s, LockedVisitText);
    Transaction transaction(m_db);
    const HeldPostings stored =
        charges::checkHeld(m_db, owner.mrNumber, SpecialDiagnosticsLocation, held);
    const QList<DiagnosticLine> shown = lines(owner.mrNumber);
    // The pointers refer to elements of shown, which is const and outlives the hash.
    QHash<qint64, const DiagnosticLine *> shownBySerial;
    for (const DiagnosticLine &line : shown) {
        if (line.posting > 0)
            shownBySerial.insert(line.posting, &line);
    }
    bool wrote = false;
    // Held postings whose lines were taken off; nothing else of the visit's postings.
    for (const HeldPosting &posting : std::as_const(held)) {
        // With postings 40 and 42 held and only 40 still among the lines, 42 is deleted.
        if (!shownBySerial.contains(posting.serial)) {
            m_db.exec(u"DELETE FROM PAccount WHERE SNO = ? AND LOC = 7"_s, {posting.serial});
            wrote = true;
        }
    }
    QHash<qint64, const HeldPosting *> storedBySerial;
    for (const HeldPosting &posting : stored)
        storedBySerial.insert(posting.serial, &posting);
    const qint64 consultant = charges::visitConsultant(m_db, owner.mrNumber);
    const QDate today = Clock::today();
    QList<QVariantList> added;
    for (const DiagnosticLine &line : shown) {
        // A line of a posting this screen does not hold is neither changed nor posted
        // again: only what the screen loaded or added is its to write.
        const bool isHeld = line.posting > 0 &&
            std::any_of(held.cbegin(), held.cend(),
                [&](const HeldPosting &h) { return h.serial == line.posting; });
        if (line.posting > 0 && !isHeld)
            continue;
        const HeldPosting *now = isHeld ? storedBySerial.value(line.posting) : nullptr;
        if (now) {
            // If 500, 0 and 500 are stored and the line has price 500, discount 50 and net 450,
            // the discount differs: Disc becomes 50, and AmountIn and AmtRec both become 450.
            // Prints is left out of the update, so the count survives.
            const bool unchanged = now->amount == line.price && now->discount == line.discount &&
                now->net == line.net && now->details == line.details;
            if (!unchanged) {
                m_db.exec(u"UPDATE PAccount SET Details = ?, Amount = ?, Disc = ?, AmountIn = ?, "
                          "AmtRec = ?, CompN = ?, UID = ?, DID = ?, TmpRNDT = ? WHERE SNO = ?"_s,
                    {line.details, storedMoney(line.price), storedMoney(line.discount),
                        storedMoney(line.net), storedMoney(line.net), m_computer, owner.user,
                        consultant, line.tag, line.posting});
                wrote = true;
            } else {
                // The visit's consultant and the line's tag follow; amounts and print counts
                // stay as stored.
                m_db.exec(u"UPDATE PAccount SET DID = ?, TmpRNDT = ? WHERE SNO = ? AND "
                          "(DID IS NULL OR DID <> ? OR TmpRNDT IS NULL OR TmpRNDT <> ?)"_s,
                    {consultant, line.tag, line.posting, consultant, line.tag});
            }
            // Keeps a line that already has a posting out of the insert list.
            continue;
        }
        // The net goes to AmountIn and AmtRec, and the title to Code, from which rebuildLines
        // reads it back. The order must match the column list below.
        added.append({owner.mrNumber, line.account, owner.tag, line.session, line.head,
            line.details, today, storedMoney(line.price), storedMoney(line.discount),
            storedMoney(line.net), storedMoney(line.net), line.title, m_computer, line.tag,
            owner.user, SpecialDiagnosticsLocation, line.head, consultant, line.prints});
    }
    InsertRows(m_db, u"PAccount"_s,
        {u"PRNo"_s, u"ACTNo"_s, u"RNDT"_s, u"SnId"_s, u"SNO2"_s, u"Details"_s, u"Dat"_s,
            u"Amount"_s, u"Disc"_s, u"AmountIn"_s, u"AmtRec"_s, u"Code"_s, u"CompN"_s, u"TmpRNDT"_s,
            u"UID"_s, u"LOC"_s, u"RefNo"_s, u"DID"_s, u"Prints"_s},
        added);
    // A change of consultant or tag alone does not set wrote, so it brings no stamp.
    if (wrote || !added.isEmpty())
        charges::stampSave(m_db, owner.mrNumber, m_computer);
    // The rebuilt lines carry the serials of the new postings in SvSNO, so the next save updates
    // them instead of inserting them again.
    rebuildLines(owner.mrNumber);
    HeldPostings now = charges::storedPostings(m_db, owner.mrNumber, SpecialDiagnosticsLocation);
    transaction.commit();
    // Assigned after the commit, so a save that throws leaves the caller's set as it was.
    held = now;
}

// Appends one value for the one placeholder in the returned text, so the values before it must
// already be in place. An account takes precedence over the tag. Both columns exist in PAccount
// and in TempExtraLabAcc, which lets countPrint use the text on either table.
QString SpecialDiagnostics::slipCondition(const SlipChoice &choice, QVariantList &values) const
{
    if (choice.account) {
        values << *choice.account;
        return u" AND ACTNo = ?"_s;
    }
    values << choice.tag;
    return u" AND TmpRNDT = ?"_s;
}

std::optional<report::ReportLayout> SpecialDiagnostics::slip(
    const QString &mrNumber, const SlipChoice &choice)
{
    requireRight({ReceptionSection, Flag::RRPt});
    QVariantList values {mrNumber};
    const QString condition = slipCondition(choice, values);
    if (!HasRows(
            m_db, u"SELECT SNO FROM PAccount WHERE PRNo = ? AND LOC = 7"_s + condition, values))
        return std::nullopt;
    QSqlQuery visit = m_db.exec(u"SELECT PRNo, RgDate, PName, Age, Gender, PContactNo FROM "
                                "QPatientRecord WHERE PRNo = ?"_s,
        {mrNumber});
    report::ReportContext context;
    if (visit.next()) {
        // The C locale gives English month names whatever the system's language.
        const QString date = QLocale::c().toString(StoredDate(visit.value(1)), u"dd-MMM-yyyy"_s);
        context.labelTexts.insert(u"Label12"_s, visit.value(0).toString());
        context.labelTexts.insert(u"Label13"_s, date);
        context.labelTexts.insert(u"Label14"_s, date);
        context.labelTexts.insert(u"Label16"_s, visit.value(2).toString());
        context.labelTexts.insert(u"Label17"_s, visit.value(3).toString());
        context.labelTexts.insert(u"Label18"_s, visit.value(4).toString());
        context.labelTexts.insert(u"Label19"_s, visit.value(5).toString());
    }
    visit.finish();
    const bool heading = Session().ReportHeadingFlag;
    return report::buildReport(m_db, u"rptSplDg"_s,
        u"SELECT Details, AmountIn FROM PAccount WHERE PRNo = ? AND LOC = 7"_s + condition +
            u" ORDER BY SNO"_s,
        values, heading, heading, context);
}

void SpecialDiagnostics::countPrint(const QString &mrNumber, const SlipChoice &choice)
{
    Transaction transaction(m_db);
    QVariantList values {mrNumber};
    const QString condition = slipCondition(choice, values);
    m_db.exec(u"UPDATE PAccount SET Prints = Prints + 1 WHERE PRNo = ? AND LOC = 7"_s + condition,
        values);
    // The last entry of values is the one slipCondition added; it follows the two that kMine
    // needs. SvSNO > 0 leaves out unsaved lines, which may share the account but were not on the
    // slip.
    QVariantList mine {mrNumber, m_computer};
    mine << values.last();
    m_db.exec(u"UPDATE TempExtraLabAcc SET Prints = Prints + 1 WHERE "_s + kMine + condition +
            u" AND SvSNO > 0"_s,
        mine);
    transaction.commit();
}

} // namespace vireo
