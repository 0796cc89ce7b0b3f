// The laboratory's result entry on lab invoices ordered at reception, on the engine of this
// run.
#include "DataHelpers.h"
#include "LabFixture.h"
#include "LabOrders.h"
#include "MasterData.h"
#include "Registration.h"
#include "ResultEntry.h"
#include "Schema.h"
#include "TestCatalogue.h"
#include "TestDatabase.h"

#include <QTest>

using namespace vireo;
using namespace vireo::test;
using namespace Qt::StringLiterals;

// Follows a result from reception to the laboratory: tests are ordered, the invoice is looked up,
// values, remarks and print flags are saved, and the tables are read back with plain SQL. Each
// test function starts on a fresh database from init(), whose catalogue holds the page test CBC
// with two parameters and the one-line test GLU. Invoices come from order(), which registers a
// visit and saves its lab order, so init() must have run first. An order makes one LabTest row per
// parameter: two for CBC, one for GLU.
class tst_ResultEntry : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void anInvoiceIsShownWithItsTestsAndRows();
    void savingAResultMarksOnlyItsInvoice();
    void aResultForARowThatIsGoneIsNotSaved();
    void remarksAndPrintFlags();
    void alertsOfAddedTests();

private:
    Database &db() { return m_test->db(); }
    // A visit with a lab invoice of the given tests; returns the invoice number.
    qint64 order(const QString &name, const QStringList &codes)
    {
        return orderTests(db(), name, codes, QDateTime(m_today, QTime(9, 30))).invoice;
    }
    // Owns the database that m_entry is built on; declared before it, so destroyed after it.
    std::unique_ptr<TestDatabase> m_test;
    std::unique_ptr<ResultEntry> m_entry;
    const QDate m_today {2026, 12, 13};
};

// Qt Test runs this before each test function. orderTests() registers its visits with consultant 1
// of department 1, and both catalogue tests are filed under report heading 1, so these records go
// in first.
void tst_ResultEntry::init()
{
    m_test = std::make_unique<TestDatabase>();
    schema::initDatabase(db(), {u"/tmp/"_s, {}, m_today});
    addConsultant(db());
    TestCatalogue catalogue(db());
    catalogue.saveReportHeading(1, u"Haematology"_s);
    catalogue.saveSinglePageTest(
        {u"CBC"_s, u"Blood Count"_s, Decimal::fromInt(600), TestKind::A, 1, 0});
    const int cells = catalogue.addHeading(u"CBC"_s, u"Red cells"_s);
    catalogue.addParameter(u"CBC"_s, cells, u"Haemoglobin"_s, u"g/dl"_s, u"."_s, u"12-16"_s);
    catalogue.addParameter(u"CBC"_s, cells, u"RBC"_s, u"m/ul"_s, u"."_s, u"4.5-5.5"_s);
    catalogue.saveSingleLineTest({u"GLU"_s, u"Glucose"_s, Decimal::fromInt(150), TestKind::C, 1, 0},
        {u"mg/dl"_s, u"."_s, u"70-140"_s});
    m_entry = std::make_unique<ResultEntry>(db());
}

void tst_ResultEntry::cleanup()
{
    // The entry object goes before the database it was built on.
    m_entry.reset();
    m_test.reset();
}

void tst_ResultEntry::anInvoiceIsShownWithItsTestsAndRows()
{
    QCOMPARE(m_entry->highestInvoice(), 0);
    const qint64 invoice = order(u"AYESHA"_s, {u"GLU"_s, u"CBC"_s});
    QCOMPARE(m_entry->highestInvoice(), invoice);
    const auto header = m_entry->header(invoice, QTime(11, 5, 9));
    QVERIFY(header);
    QCOMPARE(header->patientName, u"1  : AYESHA"_s);
    QCOMPARE(header->doctor, u"DR SAIMA"_s);
    QCOMPARE(header->savingDate, u"13-Dec-2026(09:30:00)"_s);
    QCOMPARE(header->reportDate, u"13-Dec-2026(11:05:09)"_s);
    // Invoice 99 was never saved: the header is then empty, and further down results() gives an
    // empty list.
    QVERIFY(!m_entry->header(99, QTime()));

    const QList<OrderedTest> tests = m_entry->tests(invoice);
    QCOMPARE(tests.size(), 2);
    QCOMPARE(tests[0].code, u"CBC"_s);
    QCOMPARE(tests[0].reportType, u"Single Page"_s);
    QCOMPARE(tests[1].specimen, u"Blood"_s);
    QCOMPARE(m_entry->testsRequired(invoice), u"Blood Count,   Glucose"_s);

    const QList<ResultRow> rows = m_entry->results(invoice, u"CBC"_s);
    QCOMPARE(rows.size(), 2);
    QCOMPARE(rows[0].name, u"Haemoglobin"_s);
    QCOMPARE(rows[0].headingText, u"Red cells"_s);
    QCOMPARE(rows[0].line, 2);
    QCOMPARE(rows[0].printFlag, u"Y"_s);
    QCOMPARE(rows[1].name, u"RBC"_s);
    QVERIFY(m_entry->results(99, u"CBC"_s).isEmpty());
}

// Two patients order the same test, so a save that matched by code alone would also change invoice
// 2. Only the row with DSNO 1 of invoice 1 may change: its "." becomes the trimmed 13.5 and its
// TrackR 1, and EDT turns 1 on that invoice alone.
void tst_ResultEntry::savingAResultMarksOnlyItsInvoice()
{
    const qint64 first = order(u"AYESHA"_s, {u"CBC"_s});
    const qint64 second = order(u"BILAL"_s, {u"CBC"_s});
    const ResultRow row = m_entry->results(first, u"CBC"_s).first();
    QVERIFY(m_entry->saveResult(row, u"  13.5  "_s));
    QCOMPARE(queryRows(db(),
                 u"SELECT InvNo, DSNO, Result, TrackR FROM LabTest ORDER BY InvNo, "
                 "RnSNO"_s),
        (QStringList {u"1|1|13.5|1"_s, u"1|2|.|0"_s, u"2|1|.|0"_s, u"2|2|.|0"_s}));
    QCOMPARE(queryRows(db(), u"SELECT InvNo, EDT FROM Lab ORDER BY InvNo"_s),
        (QStringList {u"%1|1"_s.arg(first), u"%1|0"_s.arg(second)}));
    // Reception sees results now: the test can no longer be taken off.
    const QString tag =
        db().scalar(u"SELECT TmpRNDT FROM LabTest WHERE InvNo = ?"_s, {first})->toString();
    const QString mr = db().scalar(u"SELECT PRNo FROM Lab WHERE InvNo = ?"_s, {first})->toString();
    QCOMPARE(LabOrders(db(), u"WS1"_s).deleteRefusal(mr, tag, 1), ResultEnteredText);
}

void tst_ResultEntry::aResultForARowThatIsGoneIsNotSaved()
{
    const qint64 invoice = order(u"AYESHA"_s, {u"CBC"_s});
    ResultRow row = m_entry->results(invoice, u"CBC"_s).first();
    // No LabTest row has this running number, as if reception had removed the row after it was
    // read. The save must report false and leave both the invoice's EDT and the rows' TrackR at 0.
    row.running = 99;
    QVERIFY(!m_entry->saveResult(row, u"13.5"_s));
    QCOMPARE(db().scalar(u"SELECT EDT FROM Lab"_s)->toInt(), 0);
    QCOMPARE(db().scalar(u"SELECT SUM(TrackR) FROM LabTest"_s)->toInt(), 0);
}

void tst_ResultEntry::remarksAndPrintFlags()
{
    const qint64 invoice = order(u"AYESHA"_s, {u"GLU"_s, u"CBC"_s});
    m_entry->saveRemarks(invoice, 2, u"Fasting sample"_s);
    m_entry->saveRemarks(invoice, 1, u"   "_s);
    QCOMPARE(queryRows(db(), u"SELECT Code, Remarks FROM LabTest ORDER BY RnSNO"_s),
        (QStringList {u"GLU|..."_s, u"CBC|Fasting sample"_s, u"CBC|Fasting sample"_s}));
    ResultRow row = m_entry->results(invoice, u"CBC"_s).last();
    QCOMPARE(m_entry->togglePrintFlag(row), u"N"_s);
    // The toggle returns the new flag; the copy held here is brought in step by hand before it is
    // toggled back.
    row.printFlag = u"N"_s;
    QCOMPARE(m_entry->results(invoice, u"CBC"_s).last().printFlag, u"N"_s);
    QCOMPARE(m_entry->results(invoice, u"CBC"_s).first().printFlag, u"Y"_s);
    QCOMPARE(m_entry->togglePrintFlag(row), u"Y"_s);
}

void tst_ResultEntry::alertsOfAddedTests()
{
    const qint64 invoice = order(u"AYESHA"_s, {u"GLU"_s, u"CBC"_s});
    const QString mr = db().scalar(u"SELECT PRNo FROM Lab"_s)->toString();
    LabOrders lab(db(), u"WS1"_s);
    // The lines as they stood when the invoice was opened; the save below takes them along with
    // the invoice number.
    HeldLines held = lab.reload(mr, invoice);
    const FoundTest glucose = lab.findTests(u"GLU"_s).first();
    lab.addLine(mr, invoice, {glucose.code, glucose.name, glucose.price, {}, u"Urine"_s}, 1);
    QCOMPARE(m_entry->savedAlertCount(), 0); // not saved at reception yet
    // Reception takes the first line off: the added test's line number moves from 3 to 2.
    lab.deleteLine(mr, lab.lines(mr).first().tag);
    lab.save({mr, 1, 1, u"LAB"_s, u"AYESHA"_s, QDateTime(m_today, QTime(10, 0))}, invoice, held);
    QCOMPARE(m_entry->savedAlertCount(), 1);
    QCOMPARE(m_entry->savedAlerts().first().code, u"GLU"_s);
    QCOMPARE(m_entry->savedAlerts().first().invoice, invoice);
    // A result of the added test clears its alert although its line moved.
    QVERIFY(m_entry->saveResult(m_entry->results(invoice, u"GLU"_s).first(), u"95"_s));
    QCOMPARE(m_entry->savedAlertCount(), 0);
}

QTEST_GUILESS_MAIN(tst_ResultEntry)
#include "tst_ResultEntry.moc"
