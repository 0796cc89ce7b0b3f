/*
 * Prepares printed lab results in two ways. A kind report reads its parent and child rows straight
 * from QLabTest, using the SQL that kindQueries chooses for the test's layout kind. The combined
 * report first copies the invoice's results into work tables under this computer's name, then
 * reads them back as report headings, tests and parameters. Both fill the same header labels
 * through headerContext. Methods that write call refuseWhenReadOnly first, so in read-only mode
 * kind reports can still be built, while the combined report, which needs the work tables, is
 * refused.
 */
#include "TestReports.h"

#include "CommandRunner.h"

#include "DataHelpers.h"
#include "Settings.h"
#include "db/Transaction.h"
#include "report/ReportLauncher.h"

#include <QLocale>

namespace vireo {

using namespace Qt::StringLiterals;
using report::ReportData;

namespace {

constexpr int CombinedSetting = 25; // TStack row: 1 when the combined report is chosen

// A result worth printing on a kind report: not empty, not blank.
const QString Printed = u"PRT = 'Y' AND Result IS NOT NULL AND TRIM(Result) <> ''"_s;

// A report's name with the SQL for its two levels of rows. kindReport binds one list of values to
// both queries, so parent and child must have the same placeholders in the same order.
struct KindQueries
{
    QString report;
    QString parent;
    QString child;
    bool oneTest; // kind A: the selected test alone
};

// The parent and child rows of each kind's report; RelKey ties a child row to its parent.
// Every query is filtered first by the bound kind, invoice and, for kind A, the test.
KindQueries kindQueries(TestKind kind)
{
    // The key joins test code and heading number, so code T1 with heading 2 gives "T1|2". HSNO
    // alone would not do, since headings of different tests can share a number.
    const QString headingKey = u"Code || '|' || HSNO AS RelKey"_s;
    const QString rowsOf = u" FROM QLabTest WHERE POP = ? AND InvNo = ?"_s;
    // The line is asked for besides the code, so that the same test ordered twice on an invoice
    // gives two separate reports.
    const QString oneTest = u" AND Code = ? AND NSNO = ?"_s;
    switch (kind) {
    case TestKind::A:
        // The parent asks only for PRT = 'Y', while the child also needs a result that is not
        // blank. A heading therefore appears even when none of its results has been filled in.
        return {u"rptSingle"_s,
            u"SELECT DISTINCT InvNo, TName, Heading, POP, Code, HSNO, HPNo, "_s + headingKey +
                rowsOf + oneTest + u" AND PRT = 'Y' ORDER BY HPNo, TName"_s,
            u"SELECT DISTINCT InvNo, Heading, Des, Result, POP, Code, HSNO, Unit, Range, DPNO, "_s +
                headingKey + rowsOf + oneTest + u" AND "_s + Printed + u" ORDER BY DPNO"_s,
            true};
    case TestKind::B:
        return {u"rptMulti"_s,
            u"SELECT DISTINCT InvNo, TName, HeadName, Heading, POP, Code, HSNO, HPNo, TSNO, "_s +
                headingKey + rowsOf + u" AND PRT = 'Y' ORDER BY TSNO, HPNo, TName"_s,
            u"SELECT DISTINCT InvNo, Heading, Des, Result, POP, Code, HSNO, DSNO, Unit, Range, "
            "DPNO, SNO, "_s +
                headingKey + rowsOf + u" AND "_s + Printed + u" ORDER BY SNO, DPNO"_s,
            false};
    case TestKind::C:
    case TestKind::D:
        // Kinds C and D differ only in the report's name. Their parent is the report heading
        // rather than a test, so there is no RelKey, and both levels need a filled result: a
        // heading with nothing to print is left out.
        return {kind == TestKind::C ? u"rptTestM"_s : u"rptTestMLR"_s,
            u"SELECT DISTINCT InvNo, HID, HeadName, POP"_s + rowsOf + u" AND "_s + Printed +
                u" ORDER BY HID, HeadName"_s,
            u"SELECT DISTINCT InvNo, Heading, Des, Result, POP, Code, HSNO, DSNO, Unit, Range, "
            "DPNO, HID, SNO"_s +
                rowsOf + u" AND "_s + Printed +
                u" ORDER BY SNO, Result, Unit DESC, Range DESC, DPNO"_s,
            false};
    }
    // The switch returns for each of the four kinds, so this is reached only with a value outside
    // the enumeration.
    return {};
}

QString stored(const QVariant &value)
{
    return value.isNull() ? QString() : value.toString();
}

} // namespace

TestReports::TestReports(Database &db, const QString &computerName)
    : m_db(db)
    , m_computer(computerName)
{ }

qint64 TestReports::newestInvoiceOf(const QString &mrNumber)
{
    // The MR number is matched against PRNo, the same column that headerContext prints as the MR
    // number.
    return LargestNumber(m_db, u"QLabMain"_s, u"InvNo"_s, u"PRNo = ?"_s, {mrNumber});
}

bool TestReports::combinedChosen()
{
    // Read only, an unset choice is read as "0" and left unset.
    if (!m_readOnly)
        m_db.exec(
            u"UPDATE TStack SET Valu = '0' WHERE SNO = ? AND Valu IS NULL"_s, {CombinedSetting});
    // The comparison is with the text "1", which is what chooseCombined writes; any other stored
    // text means that the combined report is not chosen.
    return SettingValue(m_db, CombinedSetting, u"Valu"_s).valueOr(0).toString() == u"1"_s;
}

bool TestReports::clinicHeadingChosen()
{
    return OptionValue(m_db, 7, u"Valu2"_s).valueOr(0).toInt() == 1;
}

void TestReports::refuseWhenReadOnly() const
{
    // This throws rather than returning a flag, so a caller cannot go on by mistake. It has to
    // stand before a method's first write.
    if (m_readOnly)
        throw CommandRefused(u"Read only"_s, ReadOnlyResultsText);
}

void TestReports::chooseCombined(bool combined)
{
    refuseWhenReadOnly();
    WriteSetting(m_db, CombinedSetting, u"Valu"_s, combined ? u"1"_s : u"0"_s);
}

QList<PrintableTest> TestReports::tests(qint64 invoice, bool newOnly)
{
    QList<PrintableTest> list;
    // The filter on PRNTS is fixed text with no placeholder, so the invoice is the only bound
    // value either way. With newOnly, just the tests whose print count is 0 are listed.
    QSqlQuery rows = m_db.exec(u"SELECT SNO, Code, Name, RType, HeadName, POP, OrdSNO, PRNTS "
                               "FROM QLabtestDone WHERE LabNo = ?"_s +
            (newOnly ? u" AND PRNTS = 0"_s : QString()) + u" ORDER BY OrdSNO, HID, Code"_s,
        {invoice});
    while (rows.next())
        list.append({rows.value(0).toLongLong(), rows.value(1).toString(), rows.value(2).toString(),
            rows.value(3).toString(), rows.value(4).toString(),
            kindFromLetter(rows.value(5).toString()).value_or(TestKind::A),
            rows.value(6).toLongLong(), rows.value(7).toInt()});
    return list;
}

QStringList TestReports::testNames(qint64 invoice, bool newOnly)
{
    QStringList names;
    for (const PrintableTest &test : tests(invoice, newOnly))
        names << test.name;
    // Removing duplicates keeps the first of each name, so the names stay in the order in which
    // tests() lists them.
    names.removeDuplicates();
    return names;
}

QString TestReports::reportsLine(qint64 invoice, bool newOnly)
{
    QStringList types;
    QSqlQuery rows = m_db.exec(u"SELECT DISTINCT RType FROM QTestInvGroup WHERE InvNo = ?"_s +
            (newOnly ? u" AND Prints = 0"_s : QString()) + u" ORDER BY RType"_s,
        {invoice});
    while (rows.next())
        types << QString::number(types.size() + 1) + u"--"_s + rows.value(0).toString();
    return u"Reports : "_s + types.join(u",  "_s);
}

void TestReports::stampDelivery(qint64 invoice, const QTime &now)
{
    refuseWhenReadOnly();
    // Only an empty or blank time is filled, so the first delivery's time stays when the report is
    // printed again.
    m_db.exec(u"UPDATE Lab SET DTime = ? WHERE InvNo = ? AND (DTime IS NULL OR TRIM(DTime) = '')"_s,
        {now.toString(u"HH:mm:ss"_s), invoice});
}

report::ReportContext TestReports::headerContext(
    qint64 invoice, const QString &requested, bool withHeading)
{
    report::ReportContext context;
    // These labels come from the arguments and are set before the query, so they are present even
    // when the invoice has no row in QLabMain.
    context.labelTexts.insert(u"lblLabNo"_s, QString::number(invoice));
    context.labelTexts.insert(u"lblReqTests"_s, requested);
    if (!withHeading)
        context.hidden.insert(u"lblClinicalLab"_s);
    QSqlQuery row = m_db.exec(u"SELECT PName, DName, Dat, STime, DelDat, DTime, Age, Gender, PRNo "
                              "FROM QLabMain WHERE InvNo = ?"_s,
        {invoice});
    if (!row.next())
        return context; // printed with an empty header
    // The C locale gives English month names whatever the language of the workstation, so the
    // printed dates look the same everywhere.
    const QLocale c = QLocale::c();
    context.labelTexts.insert(u"lblPatientName"_s, stored(row.value(0)));
    context.labelTexts.insert(u"lblReferredBy"_s, stored(row.value(1)));
    context.labelTexts.insert(u"lblRegDate"_s,
        c.toString(StoredDate(row.value(2)), u"dd-MMM-yyyy"_s) + u"  "_s + stored(row.value(3)));
    context.labelTexts.insert(u"lblRepDate"_s,
        c.toString(StoredDate(row.value(4)), u"dd-MMM-yyyy"_s) + u"  "_s + stored(row.value(5)));
    context.labelTexts.insert(u"lblAge"_s, stored(row.value(6)));
    context.labelTexts.insert(u"lblGender"_s, stored(row.value(7)));
    context.labelTexts.insert(u"lblMRNo"_s, stored(row.value(8)));
    // The MR number is put between asterisks: 123 becomes *123*.
    context.labelTexts.insert(u"Barcode"_s, u"*"_s + stored(row.value(8)) + u"*"_s);
    return context;
}

report::ReportLayout TestReports::kindReport(
    qint64 invoice, const PrintableTest &test, bool withHeading, bool newOnly)
{
    const KindQueries queries = kindQueries(test.kind);
    QStringList names;
    for (const PrintableTest &listed : tests(invoice, newOnly)) {
        // The names must match what the queries select: for kind A just the chosen line and code,
        // for the others each listed test of the same kind, as they are printed together.
        if (queries.oneTest ? listed.line == test.line && listed.code == test.code
                            : listed.kind == test.kind)
            names << listed.name.toUpper();
    }
    names.removeDuplicates();
    report::ReportContext context = headerContext(invoice, names.join(u", "_s), withHeading);
    // Kind D gets no remarks label. For the others the remark is that of the chosen test's line,
    // and the label is set to empty text when there is none.
    if (test.kind != TestKind::D)
        context.labelTexts.insert(u"lblRemarks"_s,
            LookupValue(m_db, u"QLabTest"_s, u"Remarks"_s, u"InvNo = ? AND NSNO = ?"_s,
                {invoice, test.line})
                .valueOr(QString())
                .toString());
    if (test.kind == TestKind::A)
        context.labelTexts.insert(u"lblReportHeading"_s,
            LookupValue(m_db, u"QLabTest"_s, u"HeadName"_s, u"InvNo = ? AND Code = ?"_s,
                {invoice, test.code})
                .valueOr(QString())
                .toString());
    // The order follows the placeholders in kindQueries: kind and invoice, then code and line. The
    // last two are added only for kind A, since the other queries have no placeholders for them.
    QVariantList values {kindLetter(test.kind), invoice};
    if (queries.oneTest)
        values << test.code << test.line;
    ReportData data = ReportData::fromQuery(m_db, queries.parent, values);
    data.addChild(u"L2"_s, ReportData::fromQuery(m_db, queries.child, values));
    return report::buildReport(queries.report, data, withHeading, withHeading, context);
}

void TestReports::countKindPrint(qint64 invoice, const PrintableTest &test)
{
    refuseWhenReadOnly();
    // The count follows what the report holds. Kind A prints one test, so one line is counted; the
    // others print all tests of their kind together, so each of those on the invoice goes up by
    // one. Adding in SQL keeps two workstations from overwriting each other's count.
    if (test.kind == TestKind::A)
        m_db.exec(u"UPDATE LabTest SET Prints = Prints + 1 WHERE InvNo = ? AND Code = ? AND "
                  "SNO = ?"_s,
            {invoice, test.code, test.line});
    else
        m_db.exec(u"UPDATE LabTest SET Prints = Prints + 1 WHERE InvNo = ? AND Code IN "
                  "(SELECT CODE FROM TMain WHERE POP = ?)"_s,
            {invoice, kindLetter(test.kind)});
}

// This workstation's rows of the report work tables, from every result row of the invoice.
// Other workstations' rows are never touched.
void TestReports::fillWorkTables(qint64 invoice)
{
    refuseWhenReadOnly();
    Transaction transaction(m_db);
    // Rows left by this computer's last report go first, or they would be mixed into the new one.
    // As the refill is in the same transaction, a failure does not leave the tables half filled.
    for (const QString &table : {u"TestRepMn"_s, u"TestRepDet"_s})
        m_db.exec(u"DELETE FROM "_s + table + u" WHERE CompN = ?"_s, {m_computer});
    const QString into = u"INSERT INTO TestRepMn (TSNO, HID, THeading, Code, TName, HSNO, "
                         "Heading, Result, ResultLong, Units, NRange, InvNo, POP, CompN) "_s;
    // CompN is the last column but its placeholder stands in the SELECT list, before the one in
    // WHERE, so the computer is bound ahead of the invoice. For these kinds ResultLong is left
    // empty.
    m_db.exec(into +
            u"SELECT TSNO, HID, HeadName, Code, NAME, HSNO, HEADING, Result, '', UNIT, "
            "Range, Invno, POP, ? FROM QJointRep WHERE Invno = ? AND POP <> 'D'"_s,
        {m_computer, invoice});
    // A long result goes to its own column.
    m_db.exec(into +
            u"SELECT TSNO, HID, HeadName, Code, NAME, HSNO, HEADING, ' ', Result, UNIT, "
            "Range, Invno, POP, ? FROM QJointRep WHERE Invno = ? AND POP = 'D'"_s,
        {m_computer, invoice});
    // Only kinds A and B get detail rows, because a single-line test carries its result in
    // TestRepMn itself.
    m_db.exec(u"INSERT INTO TestRepDet (TSNO, HID, THeading, Code, TName, HSNO, Heading, DSNO, "
              "TDes, Result, Units, NRange, InvNo, POP, CompN) SELECT TSNO, HID, HeadName, Code, "
              "NAME, HSNO, HEADING, DSNO, DES, Result, UNIT, Range, Invno, POP, ? FROM QJointRep "
              "WHERE Invno = ? AND POP IN ('A', 'B')"_s,
        {m_computer, invoice});
    transaction.commit();
}

std::optional<report::ReportLayout> TestReports::combinedReport(
    qint64 invoice, bool withHeading, bool newOnly)
{
    // An unknown invoice is turned away before the work tables are touched, so nullopt leaves them
    // as they were.
    if (!HasRows(m_db, u"SELECT InvNo FROM QLabMain WHERE InvNo = ?"_s, {invoice}))
        return std::nullopt;
    report::ReportContext context =
        headerContext(invoice, testNames(invoice, newOnly).join(u", "_s), withHeading);
    context.labelTexts.insert(u"lblNote"_s,
        u"NOTE : "_s +
            LookupValue(m_db, u"Lab"_s, u"Note"_s, u"InvNo = ?"_s, {invoice})
                .valueOr(QString())
                .toString());
    // This has to come before the three queries below, which read only the work tables and would
    // otherwise show the previous report's rows.
    fillWorkTables(invoice);

    // The computer's name limits each query to this workstation's rows. The lines query uses the
    // condition in both halves of its UNION, which is why it binds the name twice.
    const QString mine = u"CompN = ?"_s;
    // Lines and parameters build the key in the same way, so that they can be matched: heading 3,
    // code T1 and HSNO 2 give "3|T1|2".
    const QString testKey = u"HID || '|' || Code || '|' || HSNO AS RelKey"_s;
    ReportData headings = ReportData::fromQuery(m_db,
        u"SELECT HID, THeading FROM TestRepMn WHERE POP IS NOT NULL AND "_s + mine +
            u" GROUP BY HID, THeading ORDER BY HID"_s,
        {m_computer});
    // A test of pages gives one row per heading (its parameters follow); a single-line test
    // one row with its result.
    ReportData lines = ReportData::fromQuery(m_db,
        u"SELECT HID, TSNO, HSNO, THeading, Code, TName, Heading, ' ' AS Result, ' ' AS "
        "ResultLong, ' ' AS Units, ' ' AS NRange, "_s +
            testKey + u" FROM TestRepMn WHERE POP IN ('A', 'B') AND "_s + mine +
            u" GROUP BY HID, TSNO, HSNO, Heading, THeading, Code, TName UNION SELECT HID, TSNO, "
            "HSNO, THeading, Code, TName, Heading, Result, ResultLong, Units, NRange, "_s +
            testKey + u" FROM TestRepMn WHERE POP NOT IN ('A', 'B') AND "_s + mine +
            u" GROUP BY HID, TSNO, HSNO, Heading, THeading, Code, TName, Result, ResultLong, "
            "Units, NRange ORDER BY 1, 2, 3"_s,
        {m_computer, m_computer});
    // Grouping by each selected column folds identical rows into one. The result is read here for
    // tests of pages, whose rows in the lines query carry only blanks in its place.
    ReportData parameters = ReportData::fromQuery(m_db,
        u"SELECT HID, HSNO, DSNO, THeading, Code, TName, Heading, TDes, Result, Units, NRange, "_s +
            testKey + u" FROM TestRepDet WHERE "_s + mine +
            u" GROUP BY HID, HSNO, Heading, DSNO, THeading, Code, TName, TDes, Result, Units, "
            "NRange ORDER BY HID, Code, HSNO, DSNO"_s,
        {m_computer});
    // The levels are joined from the inside out: lines already has its parameters when it is
    // handed to headings, which gives heading, test and parameter as three nested levels.
    lines.addChild(u"L3"_s, parameters);
    headings.addChild(u"L2"_s, lines);
    return report::buildReport(u"rptJointRep2"_s, headings, withHeading, withHeading, context);
}

} // namespace vireo
