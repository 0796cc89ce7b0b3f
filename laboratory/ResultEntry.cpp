/*
 * Reads a laboratory invoice's header, tests and results for the entry screen and writes back
 * results, remarks and print flags. Each method runs its own query on the shared database and
 * caches nothing. The rows from results() carry the key values by which saveResult and
 * togglePrintFlag find the same LabTest row again. Saving a result touches three tables and
 * therefore runs in a transaction, while the other writes are single statements.
 */
#include "ResultEntry.h"

#include "DataHelpers.h"
#include "db/Transaction.h"

#include <QLocale>

namespace vireo {

using namespace Qt::StringLiterals;

ResultEntry::ResultEntry(Database &db)
    : m_db(db)
{ }

qint64 ResultEntry::highestInvoice()
{
    return LargestNumber(m_db, u"Lab"_s, u"InvNo"_s);
}

// Gives no header when QLabMain has no row for the invoice. That view joins Lab to the patient
// record, so an invoice without a patient record counts as missing too.
std::optional<InvoiceHeader> ResultEntry::header(
    qint64 invoice, const QTime &now, HeaderStyle style)
{
    QSqlQuery row = m_db.exec(u"SELECT PRNo, PID, PName, PContactNo, DName, Rdate, Dat, STime, "
                              "DelDat FROM QLabMain WHERE InvNo = ?"_s,
        {invoice});
    if (!row.next())
        return std::nullopt;
    const bool report = style == HeaderStyle::Report;
    const QLocale c = QLocale::c();
    // The C locale keeps month names in English on every workstation. The report style gives
    // "05-Mar-2026 (09:30:00 )", the other style "05-Mar-2026(09:30:00)".
    const auto dated = [&](const QVariant &date, const QString &time) {
        return c.toString(StoredDate(date), u"dd-MMM-yyyy"_s) +
            (report ? u" ("_s + time + u" )"_s : u'(' + time + u')');
    };
    InvoiceHeader header;
    header.mrNumber = row.value(0).toString();
    header.patientId = row.value(1).toLongLong();
    header.patientName =
        row.value(1).toString() + (report ? u" : "_s : u"  : "_s) + row.value(2).toString();
    header.contact = row.value(3).toString();
    header.doctor = row.value(4).toString();
    // A report shows the invoice's own date (Dat), the other style the Rdate of the patient
    // record; the time is the invoice's STime in both cases.
    header.savingDate = dated(row.value(report ? 6 : 5), row.value(7).toString());
    // The stored delivery date is paired with the time passed in as `now`, not with a stored time.
    header.reportDate = dated(row.value(8), now.toString(u"HH:mm:ss"_s));
    return header;
}

// The inner join leaves out a test that has no TestSpecimen row for this invoice. testsRequired
// reads without that join, so it can name a test that is absent here.
QList<OrderedTest> ResultEntry::tests(qint64 invoice)
{
    QList<OrderedTest> tests;
    QSqlQuery rows = m_db.exec(
        u"SELECT QTestInvGroup.Code, QTestInvGroup.NAME, QTestInvGroup.RType, "
        "TestSpecimen.Specimen FROM QTestInvGroup INNER JOIN TestSpecimen ON "
        "QTestInvGroup.InvNo = TestSpecimen.InvNo AND QTestInvGroup.Code = TestSpecimen.Code "
        "WHERE QTestInvGroup.InvNo = ? ORDER BY QTestInvGroup.Code"_s,
        {invoice});
    while (rows.next())
        tests.append({rows.value(0).toString(), rows.value(1).toString(), rows.value(2).toString(),
            rows.value(3).toString()});
    return tests;
}

QString ResultEntry::testsRequired(qint64 invoice)
{
    QStringList names;
    QSqlQuery rows = m_db.exec(
        u"SELECT NAME FROM QTestInvGroup WHERE InvNo = ? ORDER BY OrdSNO, Code"_s, {invoice});
    while (rows.next())
        names << rows.value(0).toString();
    return names.join(u",   "_s);
}

// ResultRow is filled by position, so a column added to or moved in the select list needs the same
// change in the initialiser below.
QList<ResultRow> ResultEntry::results(qint64 invoice, const QString &code)
{
    QList<ResultRow> rows;
    QSqlQuery query = m_db.exec(u"SELECT InvNo, NSNO, Code, TName, HSNO, Heading, DSNO, Des, "
                                "Unit, Result, HeadName, Remarks, PRT, RnSNO FROM QLabTestWOR "
                                "WHERE InvNo = ? AND Code = ? ORDER BY NSNO, HPNo, DPNO, HID, "
                                "TName, Heading"_s,
        {invoice, code});
    while (query.next())
        rows.append({query.value(0).toLongLong(), query.value(1).toLongLong(),
            query.value(2).toString(), query.value(3).toString(), query.value(4).toInt(),
            query.value(5).toString(), query.value(6).toInt(), query.value(7).toString(),
            query.value(8).toString(), query.value(9).toString(), query.value(10).toString(),
            query.value(11).toString(), query.value(12).toString(), query.value(13).toLongLong()});
    return rows;
}

// Stores the result, clears the test's alerts and marks the invoice as one unit. The row is found
// by its key values as they were when it was read, so it may have gone in the meantime.
bool ResultEntry::saveResult(const ResultRow &row, const QString &result)
{
    Transaction transaction(m_db);
    // The result is trimmed first, so input of blanks alone is stored as empty text.
    const int written = m_db.execute(u"UPDATE LabTest SET Result = ?, TrackR = 1 WHERE InvNo = ? "
                                     "AND Code = ? AND HSNO = ? AND DSNO = ? AND RnSNO = ?"_s,
        {result.trimmed(), row.invoice, row.code, row.heading, row.parameter, row.running});
    // SQLite and PostgreSQL count matched rows, not changed ones, so saving the same text again
    // still counts as written.
    if (written == 0)
        return false; // the row is gone: nothing is shown as saved
    // The test's alerts go by its code: reception may have renumbered its line since.
    m_db.exec(u"DELETE FROM TestAlert WHERE InvNo = ? AND Code = ?"_s, {row.invoice, row.code});
    m_db.exec(u"UPDATE Lab SET EDT = 1 WHERE InvNo = ?"_s, {row.invoice});
    transaction.commit();
    return true;
}

void ResultEntry::saveRemarks(qint64 invoice, qint64 line, const QString &remarks)
{
    // Blank remarks are stored as "..."; other text keeps its outer spaces, since trimming serves
    // only the test for blankness.
    const QString text = remarks.trimmed().isEmpty() ? u"..."_s : remarks;
    m_db.exec(
        u"UPDATE LabTest SET Remarks = ? WHERE InvNo = ? AND SNO = ?"_s, {text, invoice, line});
}

// The new flag comes from the row passed in, not from the database. The caller must put the
// returned value into its row, or the next call writes the same flag again. Anything but "Y", an
// empty flag included, turns into "Y".
QString ResultEntry::togglePrintFlag(const ResultRow &row)
{
    const QString flag = row.printFlag == u"Y"_s ? u"N"_s : u"Y"_s;
    m_db.exec(u"UPDATE LabTest SET PRT = ? WHERE InvNo = ? AND Code = ? AND HSNO = ? AND "
              "DSNO = ? AND RnSNO = ?"_s,
        {flag, row.invoice, row.code, row.heading, row.parameter, row.running});
    return flag;
}

// Newest visit first. A visit without a laboratory invoice is left out, and one with two invoices
// appears twice.
QList<InvoiceVisit> ResultEntry::patientInvoices(qint64 patientId)
{
    QList<InvoiceVisit> visits;
    QSqlQuery rows = m_db.exec(u"SELECT PHistory.RgDate, PHistory.PRNo, Lab.InvNo FROM PHistory "
                               "INNER JOIN Lab ON PHistory.PRNo = Lab.PRNo WHERE PHistory.PID = ? "
                               "ORDER BY PHistory.RgDate DESC, Lab.InvNo DESC"_s,
        {patientId});
    while (rows.next())
        visits.append({QLocale::c().toString(StoredDate(rows.value(0)), u"dd MMM yyyy"_s),
            rows.value(1).toString(), rows.value(2).toLongLong()});
    return visits;
}

// Finds invoices by the start of the patient's name or by any part of the PRNo: "0001" finds PRNo
// 2601-00001, but a name only if it begins with those digits. Blank text adds no condition and
// lists the latest rows.
QList<LabPatientRow> ResultEntry::searchInvoices(const QString &text)
{
    const Dialect &d = m_db.dialect();
    QString sql = u"SELECT QPatientRecord.PRNo, QPatientRecord.PID, QPatientRecord.PName, "
                  "QPatientRecord.Gender, QPatientRecord.Address, QPatientRecord.PContactNo, "
                  "Lab.InvNo FROM QPatientRecord INNER JOIN Lab ON QPatientRecord.PRNo = "
                  "Lab.PRNo"_s;
    QVariantList values;
    if (!text.trimmed().isEmpty()) {
        sql += u" WHERE ("_s + d.likePredicate(u"QPatientRecord.PName"_s) + u" OR "_s +
            d.likePredicate(u"QPatientRecord.PRNo"_s) + u")"_s;
        // The values must follow the order of the two predicates above: name first, then PRNo.
        values << Dialect::prefixPattern(text.trimmed())
               << Dialect::containsPattern(text.trimmed());
    }
    QList<LabPatientRow> found;
    // Sorting comes before the limit, so the 200 rows kept are those with the highest SNO.
    QSqlQuery rows = m_db.exec(
        sql + u" ORDER BY QPatientRecord.SNO DESC, Lab.InvNo DESC"_s + d.limitClause(200), values);
    while (rows.next())
        found.append({rows.value(0).toString(), rows.value(1).toLongLong(),
            rows.value(2).toString(), rows.value(3).toString(), rows.value(4).toString(),
            rows.value(5).toString(), rows.value(6).toLongLong()});
    return found;
}

// Uses the same condition as savedAlerts, so the count agrees with the length of that list while
// the table is unchanged.
qint64 ResultEntry::savedAlertCount()
{
    return CountRecords(m_db, u"TestAlert"_s, u"Sav = 1"_s);
}

// An alert leaves this list when saveResult stores a result for its test, or when purgeOldAlerts
// removes it by the invoice's age.
QList<TestAlertRow> ResultEntry::savedAlerts()
{
    QList<TestAlertRow> alerts;
    QSqlQuery rows = m_db.exec(u"SELECT InvNo, PRNo, Code, TestName FROM TestAlert WHERE Sav = 1 "
                               "ORDER BY InvNo DESC"_s);
    while (rows.next())
        alerts.append({rows.value(0).toLongLong(), rows.value(1).toString(),
            rows.value(2).toString(), rows.value(3).toString()});
    return alerts;
}

} // namespace vireo
