// Lab tests ordered at reception: invoices, result rows, specimens, postings and alerts, on
// the engine of this run.
#include "CommandRunner.h"
#include "DataHelpers.h"
#include "Golden.h"
#include "LabOrders.h"
#include "MasterData.h"
#include "Registration.h"
#include "Schema.h"
#include "TestCatalogue.h"
#include "TestDatabase.h"

#include <QSqlRecord>
#include <QTest>

using namespace vireo;
using namespace vireo::test;
using namespace Qt::StringLiterals;

// Lines are first collected per visit through addLine() and reach the invoice tables only with
// save(). The held lines passed to save() tell it which stored lines this counter knew, so it can
// tell a line taken off here from one that another counter added.
class tst_LabOrders : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void testsAreFoundByCodeOrNameStart_data();
    void testsAreFoundByCodeOrNameStart();
    void entriesAreRefused_data();
    void entriesAreRefused();
    void pricesAreRoundedToWholeNumbersHalvesToEven();
    void savingWritesTheInvoiceItsRowsSpecimensAndPostings();
    void savingAgainKeepsResultsAndAlertsTheLaboratory();
    void linesWithResultsOrOfAnotherSessionStay();
    void aLineTakenOffTakesItsRowsAlong();
    void anInvoiceSavedWithNoLinesKeepsItsRow();
    void aTestOrderedTwiceGetsTwoSetsOfRows();
    void aPrintOrderChangeKeepsTheOrderedTest();
    void twoWorkstationsGetTwoInvoices();
    void alertsOfOtherInvoicesStay();
    void reloadingGivesTheSavedLines();
    void aSaveLeavesTestsAnotherCounterAdded();
    void aTestWithResultsIsNotTakenOffBySave();
    void linesStoredWithoutTagsAreMatchedByCode();
    void aResaveKeepsDatesOfUnchangedPostingsAndTheEnteredFlag();
    void testsSlip();

private:
    Database &db() { return m_test->db(); }
    // Amounts are given as text so that they never pass through a double. The text must be a valid
    // number, because the parse result is dereferenced unchecked.
    static Decimal money(const char *text) { return *Decimal::parse(QString::fromLatin1(text)); }
    // Takes the connection as an argument, so that a visit can also be registered from a second
    // workstation.
    QString visit(Database &on, const QString &name)
    {
        Registration reg(on, u"WS"_s + name);
        PatientDetails patient;
        patient.name = name;
        VisitDetails details;
        details.date = m_today;
        details.departmentId = 1;
        details.consultantId = 1;
        details.age = u"34"_s;
        return reg.saveNewVisit(std::nullopt, patient, details, 7).mrNumber;
    }
    // The tag "LABTAG" ends up in RNDT of each posting, and the time 10:15 in the invoice row,
    // where the tests look for them.
    LabInvoiceOwner owner(const QString &mr, const QString &name = u"AYESHA"_s)
    {
        return {mr, 1, 7, u"LABTAG"_s, name, QDateTime(m_today, QTime(10, 15))};
    }
    // Goes through findTests() as a counter would, so name and price come from the catalogue. The
    // code must exist, because the first hit is used unchecked. The final 1 is the session that
    // deleteRefusal() later compares.
    LabLine add(LabOrders &orders, const QString &mr, qint64 invoice, const QString &code,
        const char *discount = "0", const QString &specimen = u"Blood"_s)
    {
        const auto found = orders.findTests(code);
        return orders.addLine(mr, invoice,
            {code, found.first().name, found.first().price, money(discount), specimen}, 1);
    }
    QStringList rows(const QString &sql, const QVariantList &values = {})
    {
        return queryRows(db(), sql, values);
    }
    qint64 count(const QString &table, const QString &criteria, const QVariantList &values)
    {
        return CountRecords(db(), table, criteria, values);
    }

    // Declared before m_orders, which works on its connection, so the members are destroyed in the
    // right order even without cleanup().
    std::unique_ptr<TestDatabase> m_test;
    std::unique_ptr<LabOrders> m_orders;
    HeldLines m_held; // what the first counter's screen holds
    QString m_mr;
    const QDate m_today {2026, 12, 13};
};

void tst_LabOrders::init()
{
    m_test = std::make_unique<TestDatabase>();
    schema::initDatabase(db(), {u"/tmp/"_s, {}, m_today});
    saveDepartment(db(), {1, u"Pathology"_s}, SaveAs::New);
    saveConsultant(db(), {1, u"DR SAIMA"_s, 1, u"Physician"_s, {}, {}, 500, true}, SaveAs::New);
    TestCatalogue catalogue(db());
    catalogue.saveReportHeading(1, u"Haematology"_s);
    catalogue.saveReportHeading(2, u"Chemistry"_s);
    // A blood count of two headings and three parameters, and two single-line tests.
    catalogue.saveSinglePageTest({u"CBC"_s, u"Blood Count"_s, money("600"), TestKind::A, 1, 0});
    // The heading number returned here ties the parameters to their heading. "Red cells" gets two
    // and "White cells" one, so a blood count makes three result rows.
    const int cells = catalogue.addHeading(u"CBC"_s, u"Red cells"_s);
    catalogue.addParameter(u"CBC"_s, cells, u"Haemoglobin"_s, u"g/dl"_s, u"."_s, u"12-16"_s);
    catalogue.addParameter(u"CBC"_s, cells, u"RBC"_s, u"m/ul"_s, u"."_s, u"4.5-5.5"_s);
    const int white = catalogue.addHeading(u"CBC"_s, u"White cells"_s);
    catalogue.addParameter(u"CBC"_s, white, u"WBC"_s, u"/ul"_s, u"."_s, u"4000-11000"_s);
    // The "." among the parameter's values becomes the first content of its result row. HbA1c
    // below has none, so its result starts empty. The tests tell the two apart.
    catalogue.saveSingleLineTest({u"GLU"_s, u"Glucose Random"_s, money("150"), TestKind::C, 2, 0},
        {u"mg/dl"_s, u"."_s, u"70-140"_s});
    catalogue.saveSingleLineTest(
        {u"HBA"_s, u"HbA1c"_s, money("1200"), TestKind::C, 2, 0}, {u"%"_s, {}, {}});
    // The invoices need a registered visit, so its MR number is made before any lines are added.
    m_mr = visit(db(), u"AYESHA"_s);
    m_orders = std::make_unique<LabOrders>(db(), u"WS1"_s);
}

void tst_LabOrders::cleanup()
{
    // The orders go first because they use the database that the next line destroys.
    m_orders.reset();
    m_test.reset();
}

// A test is found when its code or its name starts with the typed text, in capitals or not. Text
// from the middle of a name finds nothing.
void tst_LabOrders::testsAreFoundByCodeOrNameStart_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QStringList>("codes");
    QTest::newRow("code") << u"GLU"_s << QStringList {u"GLU"_s};
    QTest::newRow("name start, by name") << u"b"_s << QStringList {u"CBC"_s};
    // Both the code GLU and the name "Glucose Random" start with G, yet the test is listed once.
    QTest::newRow("two names") << u"G"_s << QStringList {u"GLU"_s};
    // The heading "Haematology" and the parameter "Haemoglobin" also start with H, but only the
    // tests themselves are searched.
    QTest::newRow("H starts one name") << u"h"_s << QStringList {u"HBA"_s};
    QTest::newRow("a % is a character") << u"%"_s << QStringList {};
    QTest::newRow("middle of a name") << u"Count"_s << QStringList {};
}

void tst_LabOrders::testsAreFoundByCodeOrNameStart()
{
    QFETCH(QString, typed);
    QFETCH(QStringList, codes);
    QStringList found;
    for (const FoundTest &test : m_orders->findTests(typed))
        found << test.code;
    QCOMPARE(found, codes);
}

// The refusal is carried as an int, with -1 for an accepted entry, so that one column can hold
// both outcomes.
void tst_LabOrders::entriesAreRefused_data()
{
    QTest::addColumn<QString>("code");
    QTest::addColumn<QString>("discount");
    QTest::addColumn<int>("refusal"); // -1: accepted
    // A discount equal to the price of 150 is still accepted. The last row goes 0.01 above it and
    // is refused.
    QTest::newRow("known") << u"GLU"_s << u"150"_s << -1;
    QTest::newRow("unknown") << u"XYZ"_s << u"0"_s << int(AddRefusal::UnknownTest);
    QTest::newRow("name, not code")
        << u"Glucose Random"_s << u"0"_s << int(AddRefusal::UnknownTest);
    QTest::newRow("discount above price")
        << u"GLU"_s << u"150.01"_s << int(AddRefusal::DiscountTooLarge);
}

void tst_LabOrders::entriesAreRefused()
{
    QFETCH(QString, code);
    QFETCH(QString, discount);
    QFETCH(int, refusal);
    const auto refused =
        m_orders->addRefusal({code, {}, money("150"), *Decimal::parse(discount), u"."_s});
    QCOMPARE(refused.has_value() ? int(*refused) : -1, refusal);
}

void tst_LabOrders::pricesAreRoundedToWholeNumbersHalvesToEven()
{
    const LabLine low = m_orders->addLine(
        m_mr, 1, {u"GLU"_s, u"Glucose"_s, money("100.5"), money("0.25"), QString()}, 1);
    const LabLine high = m_orders->addLine(
        m_mr, 1, {u"GLU"_s, u"Glucose"_s, money("101.5"), money("0"), u"Urine"_s}, 1);
    QCOMPARE(low.price, money("100"));
    QCOMPARE(low.net, money("99.75"));
    // A specimen left empty is stored as a dot.
    QCOMPARE(low.specimen, u"."_s);
    QCOMPARE(high.price, money("102"));
    QCOMPARE(m_orders->total(m_mr), money("201.75"));
    // The same code was added twice and both lines count, so isOnInvoice() only informs and does
    // not block a second order.
    QCOMPARE(m_orders->lines(m_mr).size(), 2);
    QVERIFY(m_orders->isOnInvoice(m_mr, u"GLU"_s));
    QVERIFY(!m_orders->isOnInvoice(m_mr, u"CBC"_s));
}

// Follows one save through its four tables. In LabTest the first column runs through the invoice,
// SNO is the line, HSNO the heading and DSNO the parameter within its heading. The blood count
// gives 1/1, 1/2 and 2/1, and the glucose starts again at 1/1.
void tst_LabOrders::savingWritesTheInvoiceItsRowsSpecimensAndPostings()
{
    QCOMPARE(m_orders->latestInvoice(m_mr), 0); // a visit without lab invoices
    // The preview shows the next number without reserving it. The number that counts is the one
    // save() returns.
    const qint64 shown = m_orders->previewInvoice();
    QCOMPARE(shown, 1);
    add(*m_orders, m_mr, shown, u"CBC"_s, "100");
    add(*m_orders, m_mr, shown, u"GLU"_s, "0", u"Urine"_s);
    // Nothing is alerted for an invoice not yet saved.
    QCOMPARE(count(u"TestAlert"_s, {}, {}), 0);
    const qint64 invoice = m_orders->save(owner(m_mr), shown, m_held);
    QCOMPARE(invoice, 1);

    QCOMPARE(rows(u"SELECT PRNo FROM Lab"_s), QStringList {m_mr});
    QSqlQuery lab = db().exec(u"SELECT Specimen, BillT, Disc, Rec, DispName, STime, Dat FROM Lab "
                              "WHERE InvNo = 1"_s);
    QVERIFY(lab.next());
    QCOMPARE(lab.value(0).toString(), u".."_s);
    // 600 + 150 = 750 before discount, less 100 leaves 650 received.
    QCOMPARE(Decimal::fromVariant(lab.value(1)), money("750"));
    QCOMPARE(Decimal::fromVariant(lab.value(2)), money("100"));
    QCOMPARE(Decimal::fromVariant(lab.value(3)), money("650"));
    QCOMPARE(lab.value(4).toString(), u"AYESHA"_s);
    QCOMPARE(lab.value(5).toString(), u"10:15:00"_s);

    // One result row per parameter, in print order, numbered through the invoice.
    QCOMPARE(rows(u"SELECT RnSNO, SNO, Code, HSNO, DSNO, Result, Remarks, PRT, TrackR FROM "
                  "LabTest WHERE InvNo = 1 ORDER BY RnSNO"_s),
        (QStringList {u"1|1|CBC|1|1|.|...|Y|0"_s, u"2|1|CBC|1|2|.|...|Y|0"_s,
            u"3|1|CBC|2|1|.|...|Y|0"_s, u"4|2|GLU|1|1|.|...|Y|0"_s}));
    QCOMPARE(rows(u"SELECT Code, Specimen FROM TestSpecimen WHERE InvNo = 1 ORDER BY Code"_s),
        (QStringList {u"CBC|Blood"_s, u"GLU|Urine"_s}));
    // RefNo holds the line number, so this order is the order of the lines on the invoice.
    QSqlQuery postings = db().exec(u"SELECT ACTNo, Code, Details, Amount, Disc, AmountIn, AmtRec, "
                                   "RefNo, LabNo, RNDT, DID, UID, CompN FROM PAccount WHERE "
                                   "LOC = 3 ORDER BY RefNo"_s);
    QStringList seen;
    while (postings.next()) {
        QCOMPARE(postings.value(0).toInt(), LabTestAccount);
        QCOMPARE(postings.value(8).toInt(), 1);
        QCOMPARE(postings.value(9).toString(), u"LABTAG"_s);
        seen << postings.value(1).toString() + u':' + postings.value(2).toString() + u':' +
                Decimal::fromVariant(postings.value(5))->toString(0) + u':' +
                Decimal::fromVariant(postings.value(6))->toString(0) + u':' +
                postings.value(7).toString();
    }
    // The blood count is posted at 600 less its discount of 100, so 500 is both the net amount and
    // the amount received.
    QCOMPARE(
        seen, (QStringList {u"CBC:Blood Count:500:500:1"_s, u"GLU:Glucose Random:150:150:2"_s}));
    QCOMPARE(m_orders->invoices(m_mr), QList<qint64> {1});
    QCOMPARE(m_orders->latestInvoice(m_mr), 1);
    QVERIFY(m_orders->isSavedInvoice(1, m_mr));
    // The number alone is not enough: an invoice counts as saved only for the visit it belongs to.
    QVERIFY(!m_orders->isSavedInvoice(1, u"other"_s));
}

void tst_LabOrders::savingAgainKeepsResultsAndAlertsTheLaboratory()
{
    add(*m_orders, m_mr, 1, u"CBC"_s);
    add(*m_orders, m_mr, 1, u"GLU"_s);
    const qint64 invoice = m_orders->save(owner(m_mr), 1, m_held);
    // The laboratory writes results, a remark and leaves one row off the report.
    db().exec(u"UPDATE LabTest SET Result = '13.5', TrackR = 1, Remarks = 'Fasting', PRT = 'N' "
              "WHERE InvNo = ? AND Code = 'CBC' AND HSNO = 1 AND DSNO = 1"_s,
        {invoice});
    db().exec(u"UPDATE LabTest SET Result = '95', TrackR = 1, Prints = 2 WHERE InvNo = ? AND "
              "Code = 'GLU'"_s,
        {invoice});
    // Taken after the laboratory's changes and with the row numbers, so the second save must keep
    // content and position of the four existing rows.
    const QStringList before = rows(u"SELECT RnSNO, Code, HSNO, DSNO, Result, TrackR, Remarks, "
                                    "PRT, Prints FROM LabTest WHERE InvNo = ? ORDER BY RnSNO"_s,
        {invoice});

    // The invoice is already saved, so adding a test alerts the laboratory at once. The alert has
    // Sav 0 until the line is saved, and the save turns it to 1.
    add(*m_orders, m_mr, invoice, u"HBA"_s);
    QCOMPARE(rows(u"SELECT InvNo, PRNo, Code, SNO, TestName, Sav FROM TestAlert"_s),
        QStringList {u"1|%1|HBA|3|HbA1c|0"_s.arg(m_mr)});
    QCOMPARE(m_orders->save(owner(m_mr), invoice, m_held), invoice);

    const QStringList after = rows(u"SELECT RnSNO, Code, HSNO, DSNO, Result, TrackR, Remarks, "
                                   "PRT, Prints FROM LabTest WHERE InvNo = ? ORDER BY RnSNO"_s,
        {invoice});
    QCOMPARE(after.mid(0, before.size()), before);
    // The new test takes the next row number, 5, after the four rows already there. Its result is
    // empty because HbA1c has no preset one.
    QCOMPARE(after.mid(before.size()), QStringList {u"5|HBA|1|1||0|...|Y|0"_s});
    QCOMPARE(rows(u"SELECT Sav FROM TestAlert"_s), QStringList {u"1"_s});
    QCOMPARE(count(u"PAccount"_s, u"LOC = 3 AND LabNo = ?"_s, {invoice}), 3);
    QCOMPARE(m_orders->invoices(m_mr), QList<qint64> {1});
}

void tst_LabOrders::linesWithResultsOrOfAnotherSessionStay()
{
    const LabLine cbc = add(*m_orders, m_mr, 1, u"CBC"_s);
    // Added under session 99 while the test asks as session 1, so the line counts as one from an
    // earlier session and may not be deleted.
    const LabLine old =
        m_orders->addLine(m_mr, 1, {u"GLU"_s, u"Glucose"_s, money("150"), money("0"), u"."_s}, 99);
    QCOMPARE(m_orders->deleteRefusal(m_mr, cbc.tag, 1), std::nullopt);
    QCOMPARE(m_orders->deleteRefusal(m_mr, old.tag, 1), PreviousSessionText);
    m_orders->save(owner(m_mr), 1, m_held);
    // One entered result is enough to lock the whole test: only the second of the three blood
    // count rows is marked.
    db().exec(u"UPDATE LabTest SET TrackR = 1 WHERE Code = 'CBC' AND DSNO = 2"_s);
    QCOMPARE(m_orders->deleteRefusal(m_mr, cbc.tag, 1), ResultEnteredText);
}

void tst_LabOrders::aLineTakenOffTakesItsRowsAlong()
{
    add(*m_orders, m_mr, 1, u"CBC"_s);
    const LabLine glucose = add(*m_orders, m_mr, 1, u"GLU"_s);
    add(*m_orders, m_mr, 1, u"HBA"_s);
    // This save also updates m_held, so that the next one can see that the glucose line has since
    // gone.
    m_orders->save(owner(m_mr), 1, m_held);
    db().exec(u"UPDATE LabTest SET Result = '6.1', TrackR = 1 WHERE Code = 'HBA'"_s);

    // Only the collected line goes here. Its posting, result rows and specimen stay in the
    // database until the next save removes them.
    m_orders->deleteLine(m_mr, glucose.tag);
    QCOMPARE(m_orders->lines(m_mr).size(), 2);
    QCOMPARE(m_orders->lines(m_mr).last().serial, 2); // renumbered
    m_orders->save(owner(m_mr), 1, m_held);
    QCOMPARE(count(u"PAccount"_s, u"LOC = 3 AND Code = 'GLU'"_s, {}), 0);
    QCOMPARE(count(u"LabTest"_s, u"Code = 'GLU'"_s, {}), 0);
    QCOMPARE(count(u"TestSpecimen"_s, u"Code = 'GLU'"_s, {}), 0);
    // The remaining test keeps its result and follows its new line number.
    QCOMPARE(rows(u"SELECT SNO, Result, TrackR FROM LabTest WHERE Code = 'HBA'"_s),
        QStringList {u"2|6.1|1"_s});
    QCOMPARE(
        rows(u"SELECT RefNo FROM PAccount WHERE LOC = 3 AND Code = 'HBA'"_s), QStringList {u"2"_s});
}

void tst_LabOrders::anInvoiceSavedWithNoLinesKeepsItsRow()
{
    const LabLine line = add(*m_orders, m_mr, 1, u"GLU"_s);
    m_orders->save(owner(m_mr), 1, m_held);
    m_orders->deleteLine(m_mr, line.tag);
    // The line is still in m_held but no longer among the collected lines, so the save removes its
    // posting and result rows. The invoice row stays, which keeps its number in use.
    QCOMPARE(m_orders->save(owner(m_mr), 1, m_held), 1);
    QCOMPARE(count(u"Lab"_s, u"InvNo = 1"_s, {}), 1);
    QCOMPARE(count(u"PAccount"_s, u"LOC = 3"_s, {}), 0);
    QCOMPARE(count(u"LabTest"_s, {}, {}), 0);

    // An unsaved invoice with no lines stores nothing.
    m_orders->clearLines();
    // The number passed in comes back, but no invoice row is made for it: the count below is still
    // 1.
    QCOMPARE(m_orders->save(owner(m_mr), 2, m_held), 2);
    QCOMPARE(count(u"Lab"_s, {}, {}), 1);
}

void tst_LabOrders::aTestOrderedTwiceGetsTwoSetsOfRows()
{
    add(*m_orders, m_mr, 1, u"CBC"_s);
    add(*m_orders, m_mr, 1, u"CBC"_s);
    m_orders->save(owner(m_mr), 1, m_held);
    QCOMPARE(count(u"PAccount"_s, u"LOC = 3 AND Code = 'CBC'"_s, {}), 2);
    // Each line gets its own three rows, so results can be entered separately for both orders.
    QCOMPARE(rows(u"SELECT SNO, COUNT(*) FROM LabTest GROUP BY SNO ORDER BY SNO"_s),
        (QStringList {u"1|3"_s, u"2|3"_s}));
    // Specimens are kept per test code and not per line, so two blood counts share one.
    QCOMPARE(count(u"TestSpecimen"_s, {}, {}), 1);
}

void tst_LabOrders::aPrintOrderChangeKeepsTheOrderedTest()
{
    add(*m_orders, m_mr, 1, u"CBC"_s); // CBC has print order 1 when added
    // The blood count changes places with the glucose, so its print order goes from 1 to 2 while
    // the line is waiting to be saved.
    TestCatalogue(db()).moveTest(u"CBC"_s, +1);
    m_orders->save(owner(m_mr), 1, m_held);
    const qint64 serialNow =
        LookupValue(db(), u"TMain"_s, u"SNO"_s, u"CODE = 'CBC'"_s).get().toLongLong();
    QCOMPARE(serialNow, 2);
    // The rows must be built from the code. Had the save gone by the print order 1 noted earlier,
    // it would have written glucose rows under this line.
    QCOMPARE(rows(u"SELECT DISTINCT Code, TSNO FROM LabTest"_s), QStringList {u"CBC|2"_s});
}

void tst_LabOrders::twoWorkstationsGetTwoInvoices()
{
    auto other = m_test->connectAgain();
    const QString secondMr = visit(*other, u"BILAL"_s);
    LabOrders second(*other, u"WS2"_s);
    // Both counters were shown the same number before saving.
    QCOMPARE(m_orders->previewInvoice(), second.previewInvoice());
    add(*m_orders, m_mr, 1, u"GLU"_s);
    add(second, secondMr, 1, u"HBA"_s);
    // The second counter saves first and gets the number both were shown.
    QCOMPARE(second.save(owner(secondMr, u"BILAL"_s), 1), 1);
    // Number 1 now belongs to another visit, so the save takes the next free number. Callers must
    // go on with the returned number and not with the one they asked for.
    QCOMPARE(m_orders->save(owner(m_mr), 1, m_held), 2);
    QCOMPARE(rows(u"SELECT InvNo, PRNo FROM Lab ORDER BY InvNo"_s),
        (QStringList {u"1|"_s + secondMr, u"2|"_s + m_mr}));
    QCOMPARE(rows(u"SELECT DISTINCT InvNo, Code FROM LabTest ORDER BY InvNo"_s),
        (QStringList {u"1|HBA"_s, u"2|GLU"_s}));
    // A later test added on the first counter is no alert for the other visit's invoice.
    add(*m_orders, m_mr, 1, u"CBC"_s);
    // The line was added under number 1, which is Bilal's invoice and not one saved for this
    // visit, so no alert is made.
    QCOMPARE(count(u"TestAlert"_s, {}, {}), 0);
}

void tst_LabOrders::alertsOfOtherInvoicesStay()
{
    add(*m_orders, m_mr, 1, u"GLU"_s);
    m_orders->save(owner(m_mr), 1, m_held);
    const QString secondMr = visit(db(), u"BILAL"_s);
    LabOrders second(db(), u"WS2"_s);
    // Number 0 means that there is no invoice yet. The save below then gives it number 2, after
    // the first visit's invoice.
    add(second, secondMr, 0, u"HBA"_s);
    second.save(owner(secondMr, u"BILAL"_s), 0);
    // A test added to the first invoice, not saved yet; the second is saved meanwhile.
    add(*m_orders, m_mr, 1, u"CBC"_s);
    add(second, secondMr, 2, u"CBC"_s);
    // Both invoices have an open alert at this point. The save may mark only that of invoice 2, or
    // the laboratory would take the first visit's unsaved test for a saved one.
    second.save(owner(secondMr, u"BILAL"_s), 2);
    QCOMPARE(rows(u"SELECT InvNo, Sav FROM TestAlert ORDER BY InvNo"_s),
        (QStringList {u"1|0"_s, u"2|1"_s}));
}

void tst_LabOrders::reloadingGivesTheSavedLines()
{
    add(*m_orders, m_mr, 1, u"CBC"_s, "50");
    add(*m_orders, m_mr, 1, u"GLU"_s, "0", u"Urine"_s);
    m_orders->save(owner(m_mr), 1, m_held);
    const QList<LabLine> saved = m_orders->lines(m_mr);
    m_orders->clearLines();
    QVERIFY(m_orders->lines(m_mr).isEmpty());
    // The held lines are replaced together with the collected ones. With the old set, the next
    // save would compare against lines that are no longer on the screen.
    m_held = m_orders->reload(m_mr, 1);
    const QList<LabLine> reloaded = m_orders->lines(m_mr);
    QCOMPARE(reloaded.size(), 2);
    for (int i = 0; i < 2; ++i) {
        // The tags must survive storing and loading, because a line is matched with its posting
        // and result rows by its tag.
        QCOMPARE(reloaded[i].tag, saved[i].tag);
        QCOMPARE(reloaded[i].code, saved[i].code);
        QCOMPARE(reloaded[i].net, saved[i].net);
        QCOMPARE(reloaded[i].specimen, saved[i].specimen);
    }
    // Saved again unchanged, nothing moves.
    const QStringList before = rows(u"SELECT * FROM LabTest ORDER BY RnSNO"_s);
    m_orders->save(owner(m_mr), 1, m_held);
    // All columns are compared, so even a rewrite with new numbers or tags would show.
    QCOMPARE(rows(u"SELECT * FROM LabTest ORDER BY RnSNO"_s), before);
}

void tst_LabOrders::aSaveLeavesTestsAnotherCounterAdded()
{
    add(*m_orders, m_mr, 1, u"CBC"_s);
    const qint64 invoice = m_orders->save(owner(m_mr), 1, m_held);
    // A second counter opens the same invoice and adds a glucose.
    auto other = m_test->connectAgain();
    LabOrders second(*other, u"WS2"_s);
    // The second counter keeps its own held lines. m_held goes on describing what the first
    // counter saw, which is the blood count alone.
    HeldLines secondHeld = second.reload(m_mr, invoice);
    add(second, m_mr, invoice, u"GLU"_s);
    second.save(owner(m_mr), invoice, secondHeld);
    db().exec(u"UPDATE LabTest SET Result = '95', TrackR = 1 WHERE Code = 'GLU'"_s);

    // The first counter, still showing only the blood count, changes its discount and saves.
    const QString cbcTag = m_orders->lines(m_mr).first().tag;
    QCOMPARE(m_orders->setDiscount(m_mr, cbcTag, money("50"), 1), DiscountResult::Changed);
    // The glucose is neither on this counter's screen nor in m_held. The save therefore treats it
    // as added elsewhere and leaves it, with its result, as it is.
    m_orders->save(owner(m_mr), invoice, m_held);
    QCOMPARE(rows(u"SELECT Code, Disc FROM PAccount WHERE LOC = 3 ORDER BY Code"_s).size(), 2);
    QCOMPARE(
        rows(u"SELECT Result, TrackR FROM LabTest WHERE Code = 'GLU'"_s), QStringList {u"95|1"_s});
    QCOMPARE(count(u"TestSpecimen"_s, u"Code = 'GLU'"_s, {}), 1);
    // The invoice's totals are those of all its tests.
    QSqlQuery lab = db().exec(u"SELECT BillT, Disc, Rec FROM Lab WHERE InvNo = ?"_s, {invoice});
    QVERIFY(lab.next());
    // The totals are added up from all stored lines: 600 + 150 = 750, less 50 gives 700. From this
    // counter's lines alone it would be 600 and 550.
    QCOMPARE(Decimal::fromVariant(lab.value(0)), money("750"));
    QCOMPARE(Decimal::fromVariant(lab.value(1)), money("50"));
    QCOMPARE(Decimal::fromVariant(lab.value(2)), money("700"));
}

void tst_LabOrders::aTestWithResultsIsNotTakenOffBySave()
{
    add(*m_orders, m_mr, 1, u"CBC"_s);
    const LabLine glucose = add(*m_orders, m_mr, 1, u"GLU"_s);
    // Puts the glucose into m_held, so that its absence at the next save counts as a deletion.
    const qint64 invoice = m_orders->save(owner(m_mr), 1, m_held);
    // Taken off on the screen before the laboratory entered its result: the save refuses.
    m_orders->deleteLine(m_mr, glucose.tag);
    db().exec(u"UPDATE LabTest SET Result = '95', TrackR = 1 WHERE Code = 'GLU'"_s);
    const QStringList before = rows(u"SELECT * FROM PAccount ORDER BY SNO"_s);
    try {
        // deleteLine() ran while no result was stored, so the check has to be made again at the
        // save. It stops the whole save, not just the one deletion.
        m_orders->save(owner(m_mr), invoice, m_held);
        QFAIL("the save went through");
    } catch (const CommandRefused &refusal) {
        QCOMPARE(refusal.title(), u"Delete"_s);
        QCOMPARE(refusal.text(),
            u"The test result of Glucose Random is already entered. Cannot be deleted."_s);
    }
    QCOMPARE(rows(u"SELECT * FROM PAccount ORDER BY SNO"_s), before);
    QCOMPARE(rows(u"SELECT Result FROM LabTest WHERE Code = 'GLU'"_s), QStringList {u"95"_s});
    QCOMPARE(count(u"TestSpecimen"_s, u"Code = 'GLU'"_s, {}), 1);
    QVERIFY(m_held.contains(glucose.tag)); // still held: the screen can put it back
}

void tst_LabOrders::linesStoredWithoutTagsAreMatchedByCode()
{
    add(*m_orders, m_mr, 1, u"CBC"_s);
    add(*m_orders, m_mr, 1, u"GLU"_s);
    add(*m_orders, m_mr, 1, u"HBA"_s);
    const qint64 invoice = m_orders->save(owner(m_mr), 1, m_held);
    // As stored before lines carried tags.
    db().exec(u"UPDATE PAccount SET TmpRNDT = NULL WHERE LOC = 3"_s);
    // Postings and result rows both lose their tags, so the code is all that is left to connect
    // them.
    db().exec(u"UPDATE LabTest SET TmpRNDT = NULL"_s);
    db().exec(u"UPDATE LabTest SET Result = '13.5', TrackR = 1 WHERE Code = 'CBC' AND DSNO = 1"_s);
    const QStringList results = rows(u"SELECT RnSNO, Code, Result, TrackR FROM LabTest ORDER BY "
                                     "RnSNO"_s);

    m_orders->clearLines();
    m_held = m_orders->reload(m_mr, invoice);
    // Lines without a stored tag are given one when loaded, so each of the three can be held like
    // any other.
    QCOMPARE(m_held.size(), 3);
    m_orders->save(owner(m_mr), invoice, m_held);
    // Matching by code must find the existing rows. If they were made anew, the 13.5 would be
    // lost.
    QCOMPARE(rows(u"SELECT RnSNO, Code, Result, TrackR FROM LabTest ORDER BY RnSNO"_s), results);
    QCOMPARE(count(u"PAccount"_s, u"LOC = 3"_s, {}), 3);
    // Each posting and its result rows now carry the tag of their line.
    for (const LabLine &line : m_orders->lines(m_mr)) {
        QCOMPARE(rows(u"SELECT Code FROM PAccount WHERE TmpRNDT = ?"_s, {line.tag}),
            QStringList {line.code});
        QVERIFY(count(u"LabTest"_s, u"TmpRNDT = ? AND Code = ?"_s, {line.tag, line.code}) > 0);
    }
    QCOMPARE(count(u"LabTest"_s, u"TmpRNDT IS NULL"_s, {}), 0);

    // Taking one off now takes only that one.
    m_orders->deleteLine(m_mr, m_orders->lines(m_mr)[1].tag);
    // After the resave a deletion goes by tag again, so the other two tests stay.
    m_orders->save(owner(m_mr), invoice, m_held);
    QCOMPARE(rows(u"SELECT DISTINCT Code FROM LabTest ORDER BY Code"_s),
        (QStringList {u"CBC"_s, u"HBA"_s}));
    QCOMPARE(rows(u"SELECT Code FROM PAccount WHERE LOC = 3 ORDER BY Code"_s),
        (QStringList {u"CBC"_s, u"HBA"_s}));
}

void tst_LabOrders::aResaveKeepsDatesOfUnchangedPostingsAndTheEnteredFlag()
{
    // The first save is dated yesterday at 9:00, so that dates kept and dates renewed can be told
    // apart after the second save.
    const LabInvoiceOwner yesterday {
        m_mr, 1, 7, u"LABTAG"_s, u"AYESHA"_s, QDateTime(m_today.addDays(-1), QTime(9, 0))};
    add(*m_orders, m_mr, 1, u"CBC"_s);
    const LabLine glucose = add(*m_orders, m_mr, 1, u"GLU"_s);
    const qint64 invoice = m_orders->save(yesterday, 1, m_held);
    db().exec(u"UPDATE Lab SET EDT = 1"_s); // the laboratory has entered the invoice

    add(*m_orders, m_mr, invoice, u"HBA"_s);
    // Changes the glucose posting and leaves the blood count as it was, so the second save meets
    // an unchanged, a changed and a new line.
    QCOMPARE(m_orders->setDiscount(m_mr, glucose.tag, money("20"), 1), DiscountResult::Changed);
    m_orders->save(owner(m_mr), invoice, m_held);
    const QString before = m_today.addDays(-1).toString(Qt::ISODate);
    const QString today = m_today.toString(Qt::ISODate);
    QStringList dates;
    QSqlQuery postings =
        db().exec(u"SELECT Code, Dat FROM PAccount WHERE LOC = 3 ORDER BY RefNo"_s);
    while (postings.next())
        dates << postings.value(0).toString() + u' ' +
                StoredDate(postings.value(1)).toString(Qt::ISODate);
    // Only the untouched blood count keeps yesterday's date. The changed glucose and the new HbA1c
    // are dated with the day of the second save.
    QCOMPARE(dates, (QStringList {u"CBC "_s + before, u"GLU "_s + today, u"HBA "_s + today}));
    QSqlQuery lab = db().exec(u"SELECT EDT, Dat, STime FROM Lab WHERE InvNo = ?"_s, {invoice});
    QVERIFY(lab.next());
    // The invoice row keeps the laboratory's flag and also its first date and time, although the
    // second save was given a later one.
    QCOMPARE(lab.value(0).toInt(), 1);
    QCOMPARE(StoredDate(lab.value(1)), m_today.addDays(-1));
    QCOMPARE(lab.value(2).toString(), u"09:00:00"_s);
}

void tst_LabOrders::testsSlip()
{
    add(*m_orders, m_mr, 1, u"GLU"_s);
    add(*m_orders, m_mr, 1, u"CBC"_s, "100");
    add(*m_orders, m_mr, 1, u"HBA"_s);
    m_orders->save(owner(m_mr), 1, m_held);
    const QDateTime printed(m_today, QTime(11, 30, 5));
    // An empty choice of lines puts the whole invoice on the slip.
    const auto all = m_orders->testsSlip(m_mr, 1, 1, {}, printed);
    QVERIFY(all);
    compareWithGolden(*all, u"rptRecTherm.txt"_s);

    const QString chosen = m_orders->testsSlip(m_mr, 1, 1, {1, 3}, printed)->dump();
    QVERIFY(chosen.contains(u"Glucose Random"_s));
    QVERIFY(chosen.contains(u"HbA1c"_s));
    QVERIFY(!chosen.contains(u"Blood Count"_s));
    // There is no slip when none of the chosen lines exists, nor, as the next check shows, for an
    // invoice that was not saved.
    QVERIFY(!m_orders->testsSlip(m_mr, 1, 1, {9}, printed));
    QVERIFY(!m_orders->testsSlip(m_mr, 2, 1, {}, printed));

    // Counted separately from building the slip, so making a layout does not raise the number. The
    // count goes up in the postings and in the collected lines, which have to agree.
    m_orders->countSlipPrint(m_mr, {1, 3});
    QCOMPARE(rows(u"SELECT Code, Prints FROM PAccount WHERE LOC = 3 ORDER BY RefNo"_s),
        (QStringList {u"GLU|1"_s, u"CBC|0"_s, u"HBA|1"_s}));
    QCOMPARE(rows(u"SELECT Code, Prints FROM TempLabAcc ORDER BY SNO"_s),
        (QStringList {u"GLU|1"_s, u"CBC|0"_s, u"HBA|1"_s}));
}

// No window is used here, so the tests run with a core application and need no display.
QTEST_GUILESS_MAIN(tst_LabOrders)
#include "tst_LabOrders.moc"
