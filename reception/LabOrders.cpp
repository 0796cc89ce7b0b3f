/*
 * Keeps the lab tests being ordered in this workstation's rows of TempLabAcc and turns them into a
 * stored invoice. A line's tag ties its scratch row, its PAccount posting (LOC 3) and its LabTest
 * rows together, because line numbers can move. reload fills the scratch rows from the postings
 * and returns a map of tag to test code; save needs that map to tell lines removed here from lines
 * another desk added. Within one transaction save takes off, posts, totals and then settles result
 * rows and specimens. Slips read the stored invoice, so they follow a save.
 */
#include "LabOrders.h"

#include "Clock.h"
#include "CommandRunner.h"
#include "DataHelpers.h"
#include "LabAlerts.h"
#include "Tags.h"
#include "db/Connection.h"
#include "db/NumberAllocator.h"
#include "db/Transaction.h"
#include "report/ReportLauncher.h"

#include <QLocale>
#include <QSet>

namespace vireo {

using namespace Qt::StringLiterals;

namespace {

// "?, ?, ?" for a list bound to an IN clause.
QString placeholders(qsizetype count)
{
    // A count of 0 gives an empty text, and standard SQL does not accept "IN ()", so the callers
    // leave the condition out when their list is empty.
    QStringList marks;
    for (qsizetype i = 0; i < count; ++i)
        marks << u"?"_s;
    return marks.join(u", "_s);
}

// "column NOT IN (?, ...)", or a condition true for every row when the list is empty.
QString notAmong(const QString &column, qsizetype count)
{
    return count == 0 ? u"1 = 1"_s : column + u" NOT IN ("_s + placeholders(count) + u")"_s;
}

QVariantList asValues(const QList<qint64> &numbers)
{
    QVariantList values;
    for (qint64 n : numbers)
        values << n;
    return values;
}

} // namespace

LabOrders::LabOrders(Database &db, const QString &computerName)
    : m_db(db)
    , m_computer(computerName)
{ }

QList<FoundTest> LabOrders::findTests(const QString &typed)
{
    QList<FoundTest> found;
    // The code must match in full, while the name needs only to start with the typed text.
    QSqlQuery rows = m_db.exec(u"SELECT SNO, CODE, NAME, Price FROM TMain WHERE CODE = ? OR "_s +
            m_db.dialect().likePredicate(u"NAME"_s) + u" ORDER BY NAME"_s,
        {typed, Dialect::prefixPattern(typed)});
    while (rows.next())
        found.append({rows.value(0).toLongLong(), rows.value(1).toString(),
            rows.value(2).toString(), moneyOrZero(rows.value(3))});
    return found;
}

qint64 LabOrders::previewInvoice()
{
    // Nothing is reserved by this: two counters can be shown the same number, and save allocates
    // the real one.
    return NextNumber(m_db, u"Lab"_s, u"InvNo"_s);
}

bool LabOrders::isSavedInvoice(qint64 invoice, const QString &mrNumber)
{
    // Both values must match. A previewed number that another counter has meanwhile used for
    // another patient therefore does not count as saved, and save allocates a new one.
    return CountRecords(m_db, u"Lab"_s, u"InvNo = ? AND PRNo = ?"_s, {invoice, mrNumber}) > 0;
}

qint64 LabOrders::latestInvoice(const QString &mrNumber)
{
    // Looks at the postings and not at the Lab rows, so an invoice without any LOC 3 posting is
    // not found here.
    return LargestNumber(m_db, u"PAccount"_s, u"LabNo"_s, u"PRNo = ? AND LOC = 3"_s, {mrNumber});
}

QList<qint64> LabOrders::invoices(const QString &mrNumber)
{
    QList<qint64> numbers;
    QSqlQuery rows =
        m_db.exec(u"SELECT InvNo FROM Lab WHERE PRNo = ? ORDER BY InvNo"_s, {mrNumber});
    while (rows.next())
        numbers << rows.value(0).toLongLong();
    return numbers;
}

std::optional<AddRefusal> LabOrders::addRefusal(const LabEntry &entry)
{
    if (CountRecords(m_db, u"TMain"_s, u"CODE = ?"_s, {entry.code}) == 0)
        return AddRefusal::UnknownTest;
    // A discount equal to the price is accepted: 500 on a price of 500 passes, 501 is refused.
    if (entry.price < entry.discount)
        return AddRefusal::DiscountTooLarge;
    return std::nullopt;
}

bool LabOrders::isOnInvoice(const QString &mrNumber, const QString &code)
{
    // Checks the scratch lines of this workstation only; a test that another desk put on the
    // stored invoice does not show up here.
    return CountRecords(m_db, u"TempLabAcc"_s, u"Code = ? AND PRNO = ? AND CompN = ?"_s,
               {code, mrNumber, m_computer}) > 0;
}

LabLine LabOrders::addLine(
    const QString &mrNumber, qint64 invoice, const LabEntry &entry, qint64 session)
{
    Transaction transaction(m_db);
    LabLine line;
    // The number is drawn over all scratch lines of this workstation, whatever their MR number.
    line.serial = NextNumberWhere(m_db, u"TempLabAcc"_s, u"SNO"_s, u"CompN = ?"_s, {m_computer});
    line.tag = NewTempTag(m_db, 15, u"PAccount"_s, u"TempLabAcc"_s);
    line.code = entry.code;
    line.title = entry.name;
    // A blank specimen becomes ".", the same mark reload uses for a posting without one.
    line.specimen = entry.specimen.trimmed().isEmpty() ? u"."_s : entry.specimen;
    // The price is made a whole number but the discount keeps its decimals, so a price of 500 with
    // a discount of 0.5 gives a net of 499.5.
    line.price = Decimal::fromInt(ToWholeNumber(storedMoney(entry.price)));
    line.discount = entry.discount;
    line.net = line.price - line.discount;
    line.session = session;
    // A code without a TMain row leaves TSNO null and does not stop the insert; addRefusal is the
    // check for unknown codes.
    const QVariant testSerial =
        LookupValue(m_db, u"TMain"_s, u"SNO"_s, u"CODE = ?"_s, {entry.code}).valueOr(QVariant());
    m_db.exec(u"INSERT INTO TempLabAcc (SNO, PRNO, ACTNo, AccTitle, Code, SecID, Price, Disc, "
              "Net, CompN, TSNO, SnID, Prints, TmpRNDT, Specimen) "
              "VALUES (?, ?, ?, ?, ?, 1, ?, ?, ?, ?, ?, ?, 0, ?, ?)"_s,
        {line.serial, mrNumber, LabTestAccount, line.title, line.code, storedMoney(line.price),
            storedMoney(line.discount), storedMoney(line.net), m_computer, testSerial, session,
            line.tag, line.specimen});
    // The laboratory may be working on the invoice already: tell it of the new test.
    if (isSavedInvoice(invoice, mrNumber))
        m_db.exec(u"INSERT INTO TestAlert (InvNo, PRNo, Code, SNO, TestName, Sav) "
                  "VALUES (?, ?, ?, ?, ?, 0)"_s,
            {invoice, mrNumber, line.code, line.serial, line.title});
    purgeOldAlerts(m_db, Clock::today());
    transaction.commit();
    return line;
}

QList<LabLine> LabOrders::lines(const QString &mrNumber)
{
    QList<LabLine> result;
    QSqlQuery rows = m_db.exec(u"SELECT SNO, Code, AccTitle, Specimen, Price, Disc, Net, SnID, "
                               "Prints, TmpRNDT FROM TempLabAcc WHERE PRNO = ? AND CompN = ? "
                               "ORDER BY SNO"_s,
        {mrNumber, m_computer});
    // The values fill LabLine by position, so the SELECT list and the struct's fields must change
    // together.
    while (rows.next())
        result.append({rows.value(0).toLongLong(), rows.value(1).toString(),
            rows.value(2).toString(), rows.value(3).toString(), moneyOrZero(rows.value(4)),
            moneyOrZero(rows.value(5)), moneyOrZero(rows.value(6)), rows.value(7).toLongLong(),
            rows.value(8).toInt(), rows.value(9).toString()});
    return result;
}

Decimal LabOrders::total(const QString &mrNumber)
{
    return SumQueryValue(
        m_db, u"SELECT Net FROM TempLabAcc WHERE PRNO = ? AND CompN = ?"_s, {mrNumber, m_computer});
}

DiscountResult LabOrders::setDiscount(
    const QString &mrNumber, const QString &tag, const Decimal &discount, qint64 session)
{
    // The line is found by its tag because deleteLine can change the numbers. The values must
    // follow the order of the marks in the criteria.
    return setLineDiscount(m_db, u"TempLabAcc"_s, u"PRNO = ? AND TmpRNDT = ? AND CompN = ?"_s,
        {mrNumber, tag, m_computer}, discount, session);
}

std::optional<QString> LabOrders::deleteRefusal(
    const QString &mrNumber, const QString &tag, qint64 session)
{
    const auto lineSession = LookupValue(m_db, u"TempLabAcc"_s, u"SnID"_s,
        u"PRNO = ? AND TmpRNDT = ? AND CompN = ?"_s, {mrNumber, tag, m_computer});
    // A line that is not in the scratch table passes this check, and the results are still looked
    // up by its tag.
    if (lineSession.hasRow() && lineSession.get().toLongLong() != session)
        return PreviousSessionText;
    // Result rows start with TrackR 0 (see syncResultRows), so a sum above 0 means the laboratory
    // has worked on the line.
    const Decimal results = SumQueryValue(m_db,
        u"SELECT SUM(TrackR) FROM QTrackTestResult WHERE TmpRNDT = ? AND PRNo = ?"_s,
        {tag, mrNumber});
    if (results > Decimal())
        return ResultEnteredText;
    return std::nullopt;
}

void LabOrders::deleteLine(const QString &mrNumber, const QString &tag)
{
    Transaction transaction(m_db);
    // Only the scratch line goes now. Its posting and result rows stay until save finds its tag
    // among the held lines but no longer among those shown.
    m_db.exec(u"DELETE FROM TempLabAcc WHERE PRNO = ? AND TmpRNDT = ? AND CompN = ?"_s,
        {mrNumber, tag, m_computer});
    // The remaining lines get new numbers, which the next save carries over to PAccount.RefNo and
    // LabTest.SNO.
    Renumber(m_db, u"TempLabAcc"_s, u"SNO"_s, u"PRNO = ? AND CompN = ?"_s, {mrNumber, m_computer});
    transaction.commit();
}

void LabOrders::clearLines()
{
    // Removes this workstation's lines of every MR number, not just those of one patient.
    m_db.exec(u"DELETE FROM TempLabAcc WHERE CompN = ?"_s, {m_computer});
}

HeldLines LabOrders::reload(const QString &mrNumber, qint64 invoice)
{
    // Clearing and refilling share one transaction, so the old lines are not given up unless the
    // new ones are all in.
    Transaction transaction(m_db);
    clearLines();
    // Outer joins keep a posting that has no specimen row, or whose code is no longer in TMain.
    QSqlQuery postings = m_db.exec(
        u"SELECT PAccount.ACTNo, PAccount.Code, PAccount.Details, PAccount.Amount, "
        "PAccount.Disc, PAccount.AmountIn, TMain.SNO, PAccount.SnId, PAccount.Prints, "
        "PAccount.TmpRNDT, TestSpecimen.Specimen FROM PAccount LEFT OUTER JOIN TestSpecimen ON "
        "PAccount.Code = TestSpecimen.Code AND PAccount.LabNo = TestSpecimen.InvNo "
        "LEFT OUTER JOIN TMain ON PAccount.Code = TMain.CODE "
        "WHERE PAccount.PRNo = ? AND PAccount.LOC = 3 AND PAccount.LabNo = ? "
        "ORDER BY PAccount.SNO"_s,
        {mrNumber, invoice});
    // The postings are copied out in full first, because the loop below runs further queries and
    // inserts on the same connection. Each copied row holds the 11 selected columns, addressed by
    // index from 0 to 10.
    QList<QVariantList> rows;
    while (postings.next()) {
        QVariantList row;
        for (int c = 0; c < 11; ++c)
            row << postings.value(c);
        rows << row;
    }
    HeldLines held;
    qint64 serial = 0;
    for (const QVariantList &row : std::as_const(rows)) {
        const QString specimen = row[10].toString().isEmpty() ? u"."_s : row[10].toString();
        // A posting stored before lines carried tags gets one now; its save matches it by code.
        QString tag = row[9].toString().trimmed();
        if (tag.isEmpty())
            tag = NewTempTag(m_db, 15, u"PAccount"_s, u"TempLabAcc"_s);
        // The code is kept beside the tag because adoptUntagged needs it to find a posting that
        // has no tag yet.
        held.insert(tag, row[1].toString());
        // The lines are numbered afresh from 1 in the order of their postings. Amount, Disc and
        // AmountIn come back as Price, Disc and Net.
        m_db.exec(u"INSERT INTO TempLabAcc (SNO, PRNO, ACTNo, Code, AccTitle, SecID, Price, Disc, "
                  "Net, CompN, TSNO, SnID, Prints, TmpRNDT, Specimen) "
                  "VALUES (?, ?, ?, ?, ?, 1, ?, ?, ?, ?, ?, ?, ?, ?, ?)"_s,
            {++serial, mrNumber, row[0], row[1], row[2], row[3], row[4], row[5], m_computer, row[6],
                row[7], row[8], tag, specimen});
    }
    transaction.commit();
    return held;
}

// `invoice` may be a preview; the returned number is the one the invoice is stored under and must
// replace it. `held` is read as the lines known from the last reload or save and is replaced with
// those now stored.
qint64 LabOrders::save(const LabInvoiceOwner &owner, qint64 invoice, HeldLines &held)
{
    Transaction transaction(m_db);
    const QList<LabLine> onInvoice = lines(owner.mrNumber);
    // Decides the whole path: an invoice not yet stored gets a number and a row, a stored one is
    // locked and updated.
    const bool saved = isSavedInvoice(invoice, owner.mrNumber);
    if (!saved) {
        // Nothing of an invoice that is not stored can be held.
        held.clear();
        // An empty new invoice uses up no number; the preview is handed back unchanged.
        if (onInvoice.isEmpty()) {
            transaction.commit();
            return invoice;
        }
        // A number shown before saving was a preview: the invoice takes its number now.
        // Counters saving at the same moment take their numbers one after the other.
        lockNumberSeries(m_db, u"Lab"_s);
        // The row is inserted with its number and MR number only, which claims the number;
        // writeInvoiceRow fills in the rest once the postings can be summed.
        invoice = allocateNumber(m_db, {u"Lab"_s, u"InvNo"_s, {}, {}}, [&](qint64 number) {
            m_db.exec(u"INSERT INTO Lab (InvNo, PRNo) VALUES (?, ?)"_s, {number, owner.mrNumber});
        });
    } else {
        // Two desks saving the same invoice take turns from here on.
        m_db.exec(u"SELECT InvNo FROM Lab WHERE InvNo = ?"_s + m_db.dialect().forUpdateClause(),
            {invoice});
    }

    HeldLines shown;
    for (const LabLine &line : onInvoice)
        shown.insert(line.tag, line.code);
    // Lines removed from the screen are included on purpose: an old posting of theirs needs its
    // tag before takeOff can find it.
    HeldLines mine = held;
    mine.insert(shown);
    adoptUntagged(owner.mrNumber, invoice, mine);

    // Held lines no longer shown are taken off, unless the laboratory has worked on them.
    QStringList gone;
    // Only lines this desk held can be taken off. With A and B held and B and C shown, A goes and
    // C is new, while a line D stored by another desk is in neither map and stays.
    for (auto it = held.cbegin(); it != held.cend(); ++it) {
        if (!shown.contains(it.key()))
            gone << it.key();
    }
    for (const QString &tag : std::as_const(gone)) {
        const Decimal results = SumQueryValue(m_db,
            u"SELECT SUM(TrackR) FROM LabTest WHERE InvNo = ? AND TmpRNDT = ?"_s, {invoice, tag});
        // Checked again here because results may have been entered since deleteRefusal allowed the
        // removal. The exception leaves before the commit, and the message names the test by its
        // posting, or by its code when there is none.
        if (results > Decimal()) {
            const QString name = LookupValue(m_db, u"PAccount"_s, u"Details"_s,
                u"PRNo = ? AND LOC = 3 AND LabNo = ? AND TmpRNDT = ?"_s,
                {owner.mrNumber, invoice, tag})
                                     .valueOr(held.value(tag))
                                     .toString();
            throw CommandRefused(u"Delete"_s, ResultEnteredOfText.arg(name));
        }
    }
    // Comes before the steps below, which read the remaining postings: the alerts, the invoice
    // totals and the specimens would otherwise still count the removed lines.
    takeOff(owner.mrNumber, invoice, gone);

    settleAlerts(invoice, onInvoice);
    postLines(owner, invoice, onInvoice);
    writeInvoiceRow(owner, invoice, !saved);
    syncResultRows(invoice, onInvoice);
    syncSpecimens(invoice, onInvoice, gone);
    transaction.commit();
    // Replaced only after the commit, so a failed save does not leave the map listing lines that
    // were not stored.
    held = shown;
    return invoice;
}

// Postings and result rows stored before lines carried tags take the tag of the held line
// of their test, one line each in the order they were stored.
void LabOrders::adoptUntagged(const QString &mrNumber, qint64 invoice, const HeldLines &lines)
{
    const QString untagged = u"(TmpRNDT IS NULL OR TmpRNDT = '')"_s;
    // Asked once for the invoice: almost every invoice has no untagged posting at all.
    if (lines.isEmpty() ||
        !HasRowsWhere(m_db, u"PAccount"_s, u"SNO"_s,
            u"PRNo = ? AND LOC = 3 AND LabNo = ? AND "_s + untagged, {mrNumber, invoice}))
        return;
    for (auto it = lines.cbegin(); it != lines.cend(); ++it) {
        // A tag that already has a posting on this invoice needs no adoption, which is the case
        // for lines saved before with their tag.
        if (HasRowsWhere(m_db, u"PAccount"_s, u"SNO"_s,
                u"PRNo = ? AND LOC = 3 AND LabNo = ? AND TmpRNDT = ?"_s,
                {mrNumber, invoice, it.key()}))
            continue;
        // The oldest untagged posting of the test is taken. Once updated it no longer matches, so
        // a second line of the same test gets the next one: with postings 10 and 14, the first tag
        // goes to 10 and the second to 14.
        QSqlQuery posting = m_db.exec(u"SELECT SNO, RefNo FROM PAccount WHERE PRNo = ? AND "
                                      "LOC = 3 AND LabNo = ? AND Code = ? AND "_s +
                untagged + u" ORDER BY SNO"_s,
            {mrNumber, invoice, it.value()});
        if (!posting.next())
            continue;
        const qint64 sno = posting.value(0).toLongLong();
        const QVariant serial = posting.value(1);
        // The values needed are copied out above, and the query is closed before its own table is
        // updated.
        posting.finish();
        m_db.exec(u"UPDATE PAccount SET TmpRNDT = ? WHERE SNO = ?"_s, {it.key(), sno});
        // The result rows of that line carry its line number; failing that, the first ones of
        // the test that have no tag.
        qint64 line = serial.toLongLong();
        if (!HasRowsWhere(m_db, u"LabTest"_s, u"InvNo"_s,
                u"InvNo = ? AND Code = ? AND SNO = ? AND "_s + untagged,
                {invoice, it.value(), line})) {
            QSqlQuery first = m_db.exec(
                u"SELECT MIN(SNO) FROM LabTest WHERE InvNo = ? AND Code = ? AND "_s + untagged,
                {invoice, it.value()});
            // MIN over no rows is NULL and reads as 0, the same number used when the query returns
            // nothing.
            line = first.next() ? first.value(0).toLongLong() : 0;
        }
        m_db.exec(
            u"UPDATE LabTest SET TmpRNDT = ? WHERE InvNo = ? AND Code = ? AND SNO = ? AND "_s +
                untagged,
            {it.key(), invoice, it.value(), line});
    }
}

// The postings and result rows of lines taken off.
void LabOrders::takeOff(const QString &mrNumber, qint64 invoice, const QStringList &tags)
{
    // Alerts and specimens are left alone here, since another line may still order the same test;
    // settleAlerts and syncSpecimens decide by the postings that remain.
    for (const QString &tag : tags) {
        m_db.exec(u"DELETE FROM PAccount WHERE PRNo = ? AND LOC = 3 AND LabNo = ? AND "
                  "TmpRNDT = ?"_s,
            {mrNumber, invoice, tag});
        m_db.exec(u"DELETE FROM LabTest WHERE InvNo = ? AND TmpRNDT = ?"_s, {invoice, tag});
    }
}

// The alerts of the tests shown are now saved ones; an unsaved alert of a test no longer on
// the invoice goes. Other invoices' alerts belong to other counters' work and stay.
void LabOrders::settleAlerts(qint64 invoice, const QList<LabLine> &lines)
{
    QStringList codes;
    for (const LabLine &line : lines)
        codes << line.code;
    QVariantList values {invoice};
    for (const QString &code : std::as_const(codes))
        values << code;
    // The codes shown are excluded by name because their postings may not be written yet. The NOT
    // EXISTS part protects tests that only another desk's lines have on this invoice. With no
    // lines shown, that part alone decides.
    m_db.exec(u"DELETE FROM TestAlert WHERE InvNo = ? AND Sav = 0 AND "_s +
            notAmong(u"Code"_s, codes.size()) +
            u" AND NOT EXISTS (SELECT 1 FROM PAccount WHERE PAccount.LOC = 3 AND "
            "PAccount.LabNo = TestAlert.InvNo AND PAccount.Code = TestAlert.Code)"_s,
        values);
    // Runs after the delete, so each alert still present for the invoice becomes a saved one.
    m_db.exec(u"UPDATE TestAlert SET Sav = 1 WHERE InvNo = ?"_s, {invoice});
}

// One posting per line, found again by its tag. A posting whose amounts did not change keeps
// its date and who wrote it, so a re-save does not move earlier revenue to today.
void LabOrders::postLines(const LabInvoiceOwner &owner, qint64 invoice, const QList<LabLine> &lines)
{
    if (lines.isEmpty())
        return;
    const QDate today = owner.now.date();
    // Shared by both updates below; `key` supplies its values and must come after those of the SET
    // list.
    const QString posting = u"PRNo = ? AND ACTNo = ? AND LOC = 3 AND TmpRNDT = ?"_s;
    // The stored postings of all the lines, read at once.
    struct Stored
    {
        std::optional<Decimal> amount, discount, net;
        QString code;
        qint64 invoice = 0;
        qint64 serial = 0;
    };
    QHash<QString, Stored> stored;
    {
        QVariantList values {owner.mrNumber, LabTestAccount};
        for (const LabLine &line : lines)
            values << line.tag;
        QSqlQuery rows = m_db.exec(u"SELECT TmpRNDT, Amount, Disc, AmountIn, Code, LabNo, RefNo "
                                   "FROM PAccount WHERE PRNo = ? AND ACTNo = ? AND LOC = 3 AND "
                                   "TmpRNDT IN ("_s +
                Placeholders(lines.size()) + u")"_s,
            values);
        while (rows.next()) {
            // Tags compare as the column does: without regard to case.
            const QString tag = rows.value(0).toString().toLower();
            // Should a tag have several postings, the first one read is the one compared.
            if (!stored.contains(tag))
                stored.insert(tag,
                    Stored {Decimal::fromVariant(rows.value(1)),
                        Decimal::fromVariant(rows.value(2)), Decimal::fromVariant(rows.value(3)),
                        rows.value(4).toString(), rows.value(5).toLongLong(),
                        rows.value(6).toLongLong()});
        }
    }
    QList<QVariantList> added;
    for (const LabLine &line : lines) {
        const QVariantList key {owner.mrNumber, LabTestAccount, line.tag};
        const auto found = stored.constFind(line.tag.toLower());
        if (found == stored.cend()) {
            // The order must match the column list of InsertRows below. The net appears twice, as
            // AmountIn and as AmtRec, and the 3 is the LOC by which lab postings are found.
            added.append({invoice, today, storedMoney(line.price), storedMoney(line.discount),
                storedMoney(line.net), storedMoney(line.net), line.code, m_computer, owner.user,
                line.serial, owner.consultant, line.session, line.prints, owner.mrNumber,
                LabTestAccount, line.tag, 3, line.title, owner.labTag});
            continue;
        }
        // The query does not filter by invoice, so a posting of this tag under another number
        // counts as changed and is moved to this invoice. An amount that is absent in the stored
        // row equals no price and is rewritten as well.
        const bool unchanged = found->amount == line.price && found->discount == line.discount &&
            found->net == line.net && found->code == line.code && found->invoice == invoice;
        // The line number may have moved when another line was taken off.
        if (unchanged) {
            // Only the line number is written here, so a line that moved from 3 to 2 keeps its
            // date and user.
            if (found->serial != line.serial)
                m_db.exec(u"UPDATE PAccount SET RefNo = ? WHERE "_s + posting,
                    QVariantList {line.serial} + key);
        } else {
            // Prints, Details and RNDT are not in the list, so a changed posting keeps its print
            // count, title and visit tag.
            m_db.exec(u"UPDATE PAccount SET LabNo = ?, Dat = ?, Amount = ?, Disc = ?, "
                      "AmountIn = ?, AmtRec = ?, Code = ?, CompN = ?, UID = ?, RefNo = ?, "
                      "DID = ?, SnId = ? WHERE "_s +
                    posting,
                QVariantList {invoice, today, storedMoney(line.price), storedMoney(line.discount),
                    storedMoney(line.net), storedMoney(line.net), line.code, m_computer, owner.user,
                    line.serial, owner.consultant, line.session} +
                    key);
        }
    }
    InsertRows(m_db, u"PAccount"_s,
        {u"LabNo"_s, u"Dat"_s, u"Amount"_s, u"Disc"_s, u"AmountIn"_s, u"AmtRec"_s, u"Code"_s,
            u"CompN"_s, u"UID"_s, u"RefNo"_s, u"DID"_s, u"SnId"_s, u"Prints"_s, u"PRNo"_s,
            u"ACTNo"_s, u"TmpRNDT"_s, u"LOC"_s, u"Details"_s, u"RNDT"_s},
        added);
}

// The invoice's own row, with the totals of all its postings (other desks' lines included).
// A stored invoice keeps its date, time and the laboratory's entered flag.
void LabOrders::writeInvoiceRow(const LabInvoiceOwner &owner, qint64 invoice, bool isNew)
{
    QSqlQuery sums = m_db.exec(u"SELECT SUM(Amount), SUM(Disc), SUM(AmountIn) FROM PAccount "
                               "WHERE PRNo = ? AND LOC = 3 AND LabNo = ?"_s,
        {owner.mrNumber, invoice});
    // A sum without GROUP BY always returns one row; without postings its values are NULL and
    // become zero.
    sums.next();
    const Decimal billed = moneyOrZero(sums.value(0));
    const Decimal discount = moneyOrZero(sums.value(1));
    const Decimal net = moneyOrZero(sums.value(2));
    sums.finish();
    // The marks and `values` must stay in the same order. Rec takes the net total and Bal is 0, so
    // the invoice is stored as fully received.
    const QString columns = u"PRNo = ?, Specimen = '..', DID = ?, BillT = ?, Disc = ?, Rec = ?, "
                            "Bal = 0, CompN = ?, UID = ?, isDnr = 0, DispName = ?"_s;
    const QVariantList values {owner.mrNumber, owner.consultant, storedMoney(billed),
        storedMoney(discount), storedMoney(net), m_computer, owner.user, owner.patientName};
    // Both cases are updates, because save has already inserted the row of a new invoice.
    if (isNew)
        m_db.exec(u"UPDATE Lab SET Dat = ?, STime = ?, DelDat = ?, EDT = 0, "_s + columns +
                u" WHERE InvNo = ?"_s,
            QVariantList {owner.now.date(), owner.now.toString(u"HH:mm:ss"_s), owner.now.date()} +
                values + QVariantList {invoice});
    else
        m_db.exec(u"UPDATE Lab SET "_s + columns + u" WHERE InvNo = ?"_s,
            values + QVariantList {invoice});
}

// Result rows: one per parameter of each ordered test, made when the test is first saved on
// the invoice and kept from then on with whatever the laboratory wrote in them. Rows of lines
// taken off went with their postings; rows of other desks' lines are not touched.
void LabOrders::syncResultRows(qint64 invoice, const QList<LabLine> &lines)
{
    if (lines.isEmpty())
        return;
    // Tags are compared in lower case on both sides, as in postLines.
    QSet<QString> stored;
    {
        QSqlQuery rows =
            m_db.exec(u"SELECT DISTINCT TmpRNDT FROM LabTest WHERE InvNo = ?"_s, {invoice});
        while (rows.next())
            stored.insert(rows.value(0).toString().toLower());
    }
    QList<const LabLine *> added;
    QStringList codes;
    for (const LabLine &line : lines) {
        if (stored.contains(line.tag.toLower())) {
            // The line number may have moved when another line was taken off.
            m_db.exec(u"UPDATE LabTest SET SNO = ? WHERE InvNo = ? AND TmpRNDT = ?"_s,
                {line.serial, invoice, line.tag});
            continue;
        }
        added << &line;
        // A test ordered on two lines is looked up once; both lines then take their parameters
        // from the same list.
        if (!codes.contains(line.code, Qt::CaseInsensitive))
            codes << line.code;
    }
    if (added.isEmpty())
        return;
    // The parameters of every test added, read at once. A test is found by its code: a
    // print-order change since it was added must not make the line another test.
    QHash<QString, QList<QVariantList>> parameters;
    {
        QVariantList values;
        for (const QString &code : std::as_const(codes))
            values << code;
        // The sort order matters beyond reading: it decides the running numbers the result rows
        // get below.
        QSqlQuery rows = m_db.exec(u"SELECT SNO, CODE, HSNO, DSNO, RESULT FROM QTestMain "
                                   "WHERE CODE IN ("_s +
                Placeholders(codes.size()) + u") ORDER BY HPNo, DPNO, HSNO, DSNO"_s,
            values);
        while (rows.next())
            parameters[rows.value(1).toString().toLower()].append(
                {rows.value(0), rows.value(1), rows.value(2), rows.value(3), rows.value(4)});
    }
    // Numbers run on through all added lines. If the next number is 13, a test with 3 parameters
    // takes 13 to 15 and one with 2 after it takes 16 and 17.
    qint64 running = NextNumberWhere(m_db, u"LabTest"_s, u"RnSNO"_s, u"InvNo = ?"_s, {invoice});
    QList<QVariantList> rows;
    for (const LabLine *line : std::as_const(added)) {
        // A code without rows in QTestMain adds nothing, so its tag stays unknown in LabTest and
        // the next save looks for its parameters again. TrackR starts at 0, which is how the
        // delete checks recognise a line not yet worked on.
        for (const QVariantList &p : parameters.value(line->code.toLower()))
            rows.append({running++, line->serial, invoice, p[0], p[1], p[2], p[3], p[4], u"..."_s,
                line->prints, u"Y"_s, 0, line->tag});
    }
    InsertRows(m_db, u"LabTest"_s,
        {u"RnSNO"_s, u"SNO"_s, u"InvNo"_s, u"TSNO"_s, u"Code"_s, u"HSNO"_s, u"DSNO"_s, u"Result"_s,
            u"Remarks"_s, u"Prints"_s, u"PRT"_s, u"TrackR"_s, u"TmpRNDT"_s},
        rows);
}

// One specimen per test code of the invoice; the specimen of a test goes when no line of the
// invoice orders that test any more.
void LabOrders::syncSpecimens(qint64 invoice, const QList<LabLine> &lines, const QStringList &gone)
{
    QHash<QString, QString> stored; // code (lower case) to specimen
    // Without lines there is nothing to add or change, and only the clean-up at the end can apply.
    if (!lines.isEmpty()) {
        QSqlQuery rows =
            m_db.exec(u"SELECT Code, Specimen FROM TestSpecimen WHERE InvNo = ?"_s, {invoice});
        while (rows.next())
            stored.insert(rows.value(0).toString().toLower(), rows.value(1).toString());
    }
    // A test ordered twice keeps the specimen of its last line, as when each line was written
    // in turn.
    QStringList newCodes;
    QHash<QString, const LabLine *> newest;
    for (const LabLine &line : lines) {
        const QString code = line.code.toLower();
        const auto found = stored.constFind(code);
        if (found == stored.cend()) {
            if (!newest.contains(code))
                newCodes << code;
            // A later line of the same test replaces the earlier one, while its code is listed
            // once. Two new lines with "." and then "Serum" give one row with "Serum".
            newest.insert(code, &line);
        } else if (found.value() != line.specimen) {
            m_db.exec(u"UPDATE TestSpecimen SET Specimen = ? WHERE InvNo = ? AND Code = ?"_s,
                {line.specimen, invoice, line.code});
            // Keeps the map in step with the table, so that a further line of this test is
            // compared with the specimen just written.
            stored.insert(code, line.specimen);
        }
    }
    QList<QVariantList> rows;
    for (const QString &code : std::as_const(newCodes)) {
        const LabLine *line = newest.value(code);
        rows.append({invoice, line->code, line->specimen});
    }
    InsertRows(m_db, u"TestSpecimen"_s, {u"InvNo"_s, u"Code"_s, u"Specimen"_s}, rows);
    // Specimens can lose their test only when lines were taken off. By now the postings are final,
    // so a test still ordered by another desk's line keeps its specimen.
    if (gone.isEmpty())
        return;
    m_db.exec(u"DELETE FROM TestSpecimen WHERE InvNo = ? AND NOT EXISTS (SELECT 1 FROM PAccount "
              "WHERE PAccount.LOC = 3 AND PAccount.LabNo = TestSpecimen.InvNo AND "
              "PAccount.Code = TestSpecimen.Code)"_s,
        {invoice});
}

std::optional<report::ReportLayout> LabOrders::testsSlip(const QString &mrNumber, qint64 invoice,
    qint64 patientId, const QList<qint64> &serials, const QDateTime &now)
{
    // An empty selection means the whole invoice, so the condition is left out; the same holds for
    // the line filter below.
    const QString chosen =
        serials.isEmpty() ? QString() : u" AND sno IN ("_s + placeholders(serials.size()) + u")"_s;
    QSqlQuery head = m_db.exec(u"SELECT PRNo, Dat, PName, Age, Gender, PContactNo FROM "
                               "QInvTestPrice WHERE InvNo = ?"_s +
            chosen,
        QVariantList {invoice} + asValues(serials));
    // Without a matching row there is no slip, which includes the case where none of the chosen
    // line numbers is on the invoice.
    if (!head.next())
        return std::nullopt;
    // The C locale gives English month names whatever the workstation's settings, such as
    // 05-Mar-2024.
    const QLocale c = QLocale::c();
    report::ReportContext context;
    context.labelTexts.insert(u"Label12"_s, head.value(0).toString());
    context.labelTexts.insert(
        u"Label13"_s, c.toString(StoredDate(head.value(1)), u"dd-MMM-yyyy"_s));
    context.labelTexts.insert(u"Label14"_s,
        c.toString(now.date(), u"dd-MMM-yyyy"_s) + u" / "_s + now.toString(u"HH:mm:ss"_s));
    context.labelTexts.insert(u"Label16"_s, head.value(2).toString());
    context.labelTexts.insert(u"Label17"_s, head.value(3).toString());
    context.labelTexts.insert(u"Label18"_s, head.value(4).toString());
    context.labelTexts.insert(u"Label19"_s, head.value(5).toString());
    context.labelTexts.insert(u"Label20"_s, u"Lab # : "_s + QString::number(invoice));
    context.labelTexts.insert(u"Label21"_s, u"PID # : "_s + QString::number(patientId));
    // The slip shows what was saved for the invoice.
    const QString lineFilter = serials.isEmpty()
        ? QString()
        : u" AND RefNo IN ("_s + placeholders(serials.size()) + u")"_s;
    const bool heading = Session().ReportHeadingFlag;
    // The chosen line numbers are matched with RefNo, which postLines keeps equal to the scratch
    // line's number; after a renumbering the slip needs a save first to pick the right lines.
    return report::buildReport(m_db, u"rptRecTherm"_s,
        u"SELECT Details AS AccTitle, AmountIn AS Net FROM PAccount WHERE PRNo = ? AND LOC = 3 "
        "AND LabNo = ?"_s +
            lineFilter + u" ORDER BY Details"_s,
        QVariantList {mrNumber, invoice} + asValues(serials), heading, heading, context);
}

void LabOrders::countSlipPrint(const QString &mrNumber, const QList<qint64> &serials)
{
    Transaction transaction(m_db);
    const QString chosen =
        serials.isEmpty() ? QString() : u" AND SNO IN ("_s + placeholders(serials.size()) + u")"_s;
    // Used for the subquery and again for the second update, so both count the same lines.
    const QVariantList values = QVariantList {mrNumber, m_computer} + asValues(serials);
    // The postings are reached through the tags of the scratch lines, and the MR number is bound
    // twice, once outside and once inside the subquery. A line not yet posted is counted in the
    // scratch table alone, and its later posting takes over that count.
    m_db.exec(u"UPDATE PAccount SET Prints = Prints + 1 WHERE PRNo = ? AND LOC = 3 AND TmpRNDT "
              "IN (SELECT TmpRNDT FROM TempLabAcc WHERE PRNO = ? AND CompN = ?"_s +
            chosen + u")"_s,
        QVariantList {mrNumber} + values);
    m_db.exec(u"UPDATE TempLabAcc SET Prints = Prints + 1 WHERE PRNO = ? AND CompN = ?"_s + chosen,
        values);
    transaction.commit();
}

} // namespace vireo
