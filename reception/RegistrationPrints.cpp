/*
 * Builds the printable layouts for a registered visit from stored rows, found by MR number. Each
 * layout builder starts with readVisit and returns nullopt when the visit has no row. It then
 * fills a ReportContext with label texts and hidden items and passes it to report::buildReport
 * with the SQL for the detail lines. patientLabels has to run before a builder sets its own
 * labels, because later inserts replace earlier ones under the same name. The layouts are
 * returned, not shown, and counting a print is a separate step the builders don't take.
 */
#include "RegistrationPrints.h"

#include "DataHelpers.h"
#include "Decimal.h"
#include "Settings.h"
#include "db/Connection.h"
#include "report/ReportLauncher.h"

#include <QLocale>
#include <QSqlRecord>

namespace vireo {

using namespace Qt::StringLiterals;
using report::ReportContext;

namespace {

// value() lowers the name it is given, so any spelling of a column works there. Code that reads
// the map directly must use lower case, as in "rgdate" or "did". An unknown column gives an empty
// text, not an error.
struct VisitHeading
{
    QHash<QString, QVariant> values; // QPatientRecord's columns by lower-case name
    QString value(const QString &column) const { return values.value(column.toLower()).toString(); }
};

std::optional<VisitHeading> readVisit(Database &db, const QString &mrNumber)
{
    QSqlQuery row = db.exec(u"SELECT * FROM QPatientRecord WHERE PRNo = ?"_s, {mrNumber});
    if (!row.next())
        return std::nullopt;
    VisitHeading visit;
    const QSqlRecord record = row.record();
    // The whole row is copied, so the labels can be made without the query. Lower-casing the names
    // here is what lets value("PName") find its column whatever case the database reports.
    for (int c = 0; c < record.count(); ++c)
        visit.values.insert(record.fieldName(c).toLower(), row.value(c));
    return visit;
}

QString visitDate(const VisitHeading &visit, const QString &format)
{
    // The C locale keeps month names English on any workstation, as in 05-Dec-2026. The raw
    // variant goes to StoredDate, not its text.
    return QLocale::c().toString(StoredDate(visit.values.value(u"rgdate"_s)), format);
}

// The patient's labels every registration slip carries.
void patientLabels(ReportContext &context, const VisitHeading &visit, const QString &date)
{
    context.labelTexts.insert(u"LbName"_s, visit.value(u"PName"_s));
    context.labelTexts.insert(u"LbAge"_s, visit.value(u"Age"_s));
    context.labelTexts.insert(u"LbRef"_s, visit.value(u"Refby"_s));
    context.labelTexts.insert(u"LbAddress"_s, visit.value(u"Address"_s));
    context.labelTexts.insert(u"LbDate"_s, date);
    context.labelTexts.insert(u"LbGender"_s, visit.value(u"Gender"_s));
    context.labelTexts.insert(u"LbConsult"_s, visit.value(u"DName"_s));
    context.labelTexts.insert(u"LbPhNo"_s, visit.value(u"PRNo"_s));
    context.labelTexts.insert(u"LbPrNo"_s, visit.value(u"PRNo"_s));
    // The same number between asterisks: 202612-00007 becomes *202612-00007*.
    context.labelTexts.insert(u"Label12"_s, u"*"_s + visit.value(u"PRNo"_s) + u"*"_s);
    context.labelTexts.insert(u"LbWt"_s, visit.value(u"PWeight"_s));
    const QString department = visit.value(u"DepName"_s);
    // A visit without a department prints "..". The Accounts statement puts the stored text back
    // afterwards.
    context.labelTexts.insert(u"LbDep"_s, department.isEmpty() ? u".."_s : department);
    // BP 120/80 with a group stored as "B+ " gives "120/80 (B+)". The brackets stay even when both
    // are empty.
    context.labelTexts.insert(u"LbBlood"_s,
        visit.value(u"BP"_s) + u" ("_s + visit.value(u"BloodGroup"_s).trimmed() + u")"_s);
}

// The consultant's name, title, qualification and registration number in the heading, when
// settings row 5 asks for them; otherwise the frame around them is left out.
void doctorBlock(
    Database &db, ReportContext &context, const VisitHeading &visit, const QStringList &frameItems)
{
    // No setting, or one that is not a number, counts as 0 and so hides the block.
    if (SettingValue(db, 5, u"CHK"_s).valueOr(0).toInt() != 1) {
        for (const QString &item : frameItems)
            context.hidden.insert(item);
        // The four labels are the same on each report that uses this block; only the frame items
        // differ, so the caller passes those.
        for (const QString &label : {u"Label4"_s, u"Label2"_s, u"Label3"_s, u"Label10"_s})
            context.hidden.insert(label);
        return;
    }
    QSqlQuery doctor =
        db.exec(u"SELECT DName, profTag, Degree, PMDC FROM Consultants WHERE DID = ?"_s,
            {visit.values.value(u"did"_s)});
    // With no matching consultant the four labels get neither a text nor a hidden mark here.
    if (!doctor.next())
        return;
    context.labelTexts.insert(u"Label4"_s, doctor.value(0).toString());
    context.labelTexts.insert(u"Label2"_s, doctor.value(1).toString());
    context.labelTexts.insert(u"Label3"_s, doctor.value(2).toString());
    context.labelTexts.insert(u"Label10"_s, doctor.value(3).toString());
}

} // namespace

std::optional<report::ReportLayout> prescriptionSlip(Database &db, const QString &mrNumber)
{
    const auto visit = readVisit(db, mrNumber);
    if (!visit)
        return std::nullopt;
    ReportContext context;
    patientLabels(
        context, *visit, visitDate(*visit, u"dd-MMM-yyyy"_s) + u"  "_s + visit->value(u"RTime"_s));
    doctorBlock(db, context, *visit, {u"Shape2"_s, u"line32"_s, u"Shape7"_s});
    const bool heading = Session().PrescriptionHeadingFlag;
    return report::buildReport(db, u"rptParchi1"_s,
        u"SELECT History, Medicine, Tests, Advice FROM PHistory "
        "WHERE PRNo = ?"_s,
        {mrNumber}, heading, heading, context);
}

// Both sizes list the same postings, the visit's PAccount rows with LOC 4 in SNO order. They
// differ in the report used, in the label that takes the token number and in the doctor's block,
// which the small one never asks for.
std::optional<report::ReportLayout> opdReceipt(Database &db, const QString &mrNumber, bool small)
{
    const auto visit = readVisit(db, mrNumber);
    if (!visit)
        return std::nullopt;
    ReportContext context;
    const QString date =
        visitDate(*visit, u"dd-MMM-yyyy"_s) + u"("_s + visit->value(u"RTime"_s) + u")"_s;
    patientLabels(context, *visit, date);
    const QString token = visit->value(u"DSNo"_s);
    const bool heading = Session().PrescriptionHeadingFlag;
    // The receipt shows what the ledger holds for the visit.
    if (small) {
        context.hidden.insert(u"Label3"_s);
        context.hidden.insert(u"Text2"_s);
        // Label2 carries the token on this report, while doctorBlock uses that name for the
        // consultant's title. Calling doctorBlock on this path would overwrite or hide the token.
        context.labelTexts.insert(u"Label2"_s, u"No : "_s + token);
        return report::buildReport(db, u"rptParchi3"_s,
            u"SELECT Details, AmountIn AS Net, 0 AS Qty FROM PAccount "
            "WHERE PRNo = ? AND LOC = 4 ORDER BY SNO"_s,
            {mrNumber}, heading, heading, context);
    }
    context.labelTexts.insert(u"Label23"_s, u"No : "_s + token);
    doctorBlock(db, context, *visit, {u"Shape2"_s, u"Shape6"_s});
    return report::buildReport(db, u"rptParchi2"_s,
        u"SELECT Details, AmountIn AS Net FROM PAccount "
        "WHERE PRNo = ? AND LOC = 4 ORDER BY SNO"_s,
        {mrNumber}, heading, heading, context);
}

// Unlike the receipts, the statement takes in the visit's postings whatever their LOC, both in the
// detail lines and in the balance.
std::optional<report::ReportLayout> patientStatement(
    Database &db, const QString &mrNumber, StatementStyle style)
{
    const auto visit = readVisit(db, mrNumber);
    if (!visit)
        return std::nullopt;
    ReportContext context;
    if (style == StatementStyle::Accounts) {
        patientLabels(context, *visit,
            visitDate(*visit, u"dd-MMM-yyyy"_s) + u"  "_s + visit->value(u"RTime"_s));
        // Must follow patientLabels, whose ".." it replaces.
        context.labelTexts.insert(u"LbDep"_s, visit->value(u"DepName"_s));
        context.labelTexts.insert(u"Label29"_s, u" "_s);
    } else {
        patientLabels(context, *visit,
            visitDate(*visit, u"dd-MMM-yyyy"_s) + u" ("_s + visit->value(u"RTime"_s) + u")"_s);
        // The bed is found by patient id, not by MR number. No bed gives a single blank, the same
        // text the Accounts style uses.
        const QString bed = LookupValue(
            db, u"QPatBedInfo"_s, u"BedLoc"_s, u"PID = ?"_s, {visit->values.value(u"pid"_s)})
                                .valueOr(QString())
                                .toString();
        context.labelTexts.insert(u"Label29"_s, bed.isEmpty() ? u" "_s : bed);
    }
    // Two heading blocks from settings rows 5-7 and 8-10, each switched by its row's CHK.
    const bool first = SettingValue(db, 5, u"CHK"_s).valueOr(0).toInt() == 1;
    const bool second = SettingValue(db, 8, u"CHK"_s).valueOr(0).toInt() == 1;
    const QStringList firstLabels {u"Label4"_s, u"Label2"_s, u"Label3"_s};
    const QStringList secondLabels {u"Label9"_s, u"Label10"_s, u"Label11"_s};
    // Each pass fills one line of both blocks: i = 2 reads rows 7 and 10. Only the CHK of rows 5
    // and 8 is asked, so the other rows have no switch of their own. A block that is off gets
    // empty texts instead of being hidden.
    for (int i = 0; i < 3; ++i) {
        context.labelTexts.insert(firstLabels[i],
            first ? SettingValue(db, 5 + i, u"Valu"_s).valueOr(QString()).toString() : QString());
        context.labelTexts.insert(secondLabels[i],
            second ? SettingValue(db, 8 + i, u"Valu"_s).valueOr(QString()).toString() : QString());
    }
    // One block in use is enough to keep the frame.
    if (!first && !second) {
        context.hidden.insert(u"Shape2"_s);
        context.hidden.insert(u"line32"_s);
    }
    // The balance is charged minus received over all the visit's postings: 500 with 200 received,
    // then 300 with nothing received, gives 600. An amount that can't be read as a number counts
    // as zero, so the other amounts still add up.
    Decimal due;
    QSqlQuery sums = db.exec(u"SELECT AmountIn, AmtRec FROM PAccount WHERE PRNo = ?"_s, {mrNumber});
    while (sums.next())
        due += Decimal::fromVariant(sums.value(0)).value_or(Decimal()) -
            Decimal::fromVariant(sums.value(1)).value_or(Decimal());
    context.labelTexts.insert(u"Label27"_s, due.toString(0));
    return report::buildReport(db, u"rptPAccounts"_s,
        u"SELECT Dat, Details, Amount, Disc, AmountIn, AmtRec FROM PAccount "
        "WHERE PRNo = ? ORDER BY SNO"_s,
        {mrNumber}, Session().ReportHeadingFlag, Session().ReportHeadingFlag, context);
}

void countReceiptPrint(Database &db, const QString &mrNumber)
{
    // The database does the addition, so a count read earlier can't be written over a newer one.
    // These are the rows opdReceipt lists: a visit with three of them has each raised by one.
    db.exec(u"UPDATE PAccount SET Prints = Prints + 1 WHERE PRNo = ? AND LOC = 4"_s, {mrNumber});
}

} // namespace vireo
