// The road of a visit with laboratory tests, end to end through the logic the screens call:
// register and bill, order two tests, enter their results, print the combined report to PDF.
#include "Billing.h"
#include "DataHelpers.h"
#include "ExpenseBook.h"
#include "LabOrders.h"
#include "MasterData.h"
#include "Registration.h"
#include "ResultEntry.h"
#include "Schema.h"
#include "TestCatalogue.h"
#include "TestDatabase.h"
#include "TestReports.h"
#include "report/ReportPainter.h"

#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

using namespace vireo;
using namespace vireo::test;
using namespace Qt::StringLiterals;

// Walks one patient through registration, billing and laboratory on one database: the visit is
// saved together with its bill, two tests are ordered under the new number, their results are
// typed and the combined report is written to a PDF. Each step hands a key to the next: the saved
// visit gives the MR number, the saved order gives the invoice, and the invoice leads to results
// and report. The outcome is judged by the account's total and by the text read back out of the
// PDF.
class tst_VisitRoad : public QObject
{
    Q_OBJECT

private slots:
    void aVisitWithTwoTestsFromRegistrationToItsReport();
};

void tst_VisitRoad::aVisitWithTwoTestsFromRegistrationToItsReport()
{
    TestDatabase test;
    Database &db = test.db();
    const QDate today(2026, 12, 13);
    schema::initDatabase(db, {u"/tmp/"_s, {}, today});
    saveDepartment(db, {1, u"Medicine"_s}, SaveAs::New);
    saveConsultant(db, {1, u"DR SAIMA KHAN"_s, 1, u"Physician"_s, {}, {}, 500, true}, SaveAs::New);
    saveChargeHead(
        db, {ChargeKind::GeneralCharges, std::nullopt, u"File"_s, Decimal::fromInt(50), true});
    TestCatalogue catalogue(db);
    catalogue.saveReportHeading(1, u"Haematology"_s);
    catalogue.saveReportHeading(2, u"Chemistry"_s);
    catalogue.saveSinglePageTest(
        {u"CBC"_s, u"Blood Count"_s, Decimal::fromInt(600), TestKind::A, 1, 0});
    const int cells = catalogue.addHeading(u"CBC"_s, u"Red cells"_s);
    catalogue.addParameter(u"CBC"_s, cells, u"Haemoglobin"_s, u"g/dl"_s, u"."_s, u"12-16"_s);
    catalogue.addParameter(u"CBC"_s, cells, u"Platelets"_s, u"/ul"_s, u"."_s, u"150000-450000"_s);
    catalogue.saveSingleLineTest(
        {u"GLU"_s, u"Glucose Random"_s, Decimal::fromInt(150), TestKind::C, 2, 0},
        {u"mg/dl"_s, u"."_s, u"70-140"_s});

    // Reception: the visit with its bill, then the lab order.
    Registration registration(db, u"COUNTER-1"_s);
    Billing billing(db, u"COUNTER-1"_s);
    // The real number comes with the saved visit, so the bill is first filled under a previewed
    // one.
    const QString preview = registration.previewMrNumber(today);
    billing.openNewBill(preview, 1);
    billing.setConsultantFee(preview, Decimal::fromInt(500), 1);
    PatientDetails patient;
    patient.name = u"AYESHA KHAN"_s;
    patient.gender = u"Female"_s;
    VisitDetails visit;
    visit.date = today;
    visit.departmentId = 1;
    visit.consultantId = 1;
    visit.age = u"34"_s;
    // Drawn once for both payments: the first tag goes to the visit's bill, the second to the lab
    // order.
    const QStringList tags = Billing::drawTags(db);
    // The callback runs with the visit's real numbers: the bill moves from the preview to them,
    // and must do so before commit() posts it under the new MR number.
    const SavedVisit saved =
        registration.saveNewVisit(std::nullopt, patient, visit, 1, [&](const SavedVisit &s) {
            billing.renumber(preview, s.mrNumber);
            billing.commit(s.serial, today, s.mrNumber, 1, 1, tags[0]);
        });
    LabOrders lab(db, u"COUNTER-1"_s);
    for (const QString &code : {u"CBC"_s, u"GLU"_s}) {
        const FoundTest found = lab.findTests(code).first();
        lab.addLine(saved.mrNumber, lab.previewInvoice(),
            {found.code, found.name, found.price, {}, u"Blood"_s}, 1);
    }
    const qint64 invoice =
        lab.save({saved.mrNumber, 1, 1, tags[1], patient.name, QDateTime(today, QTime(9, 40))}, 0);
    QCOMPARE(billing.balance(saved.mrNumber), Decimal::fromInt(0));
    // The consultant's fee 500, the file charge 50 and the tests 600 and 150 make 1300, entered
    // through two separate saves.
    QCOMPARE(SumQueryValue(db, u"SELECT AmountIn FROM PAccount WHERE PRNo = ?"_s, {saved.mrNumber}),
        Decimal::fromInt(1300));

    // Laboratory: the results, then the combined report.
    ResultEntry entry(db);
    // Taken in the order in which the tests and rows come: 13.2 for Haemoglobin, 250000 for
    // Platelets, 112 for Glucose. A further parameter in the catalogue needs a further value here,
    // or next runs past the end.
    const QStringList typed {u"13.2"_s, u"250000"_s, u"112"_s};
    int next = 0;
    for (const OrderedTest &ordered : entry.tests(invoice)) {
        for (const ResultRow &row : entry.results(invoice, ordered.code))
            QVERIFY(entry.saveResult(row, typed[next++]));
    }
    TestReports reports(db, u"LAB-1"_s);
    reports.stampDelivery(invoice, QTime(12, 15));
    const auto combined = reports.combinedReport(invoice, false, false);
    QVERIFY(combined);
    QTemporaryDir dir;
    const QString pdf = dir.filePath(u"report.pdf"_s);
    report::writePdf(*combined, pdf);
    QProcess text;
    text.start(u"pdftotext"_s, {u"-layout"_s, pdf, u"-"_s});
    QVERIFY(text.waitForFinished(30000));
    const QString content = QString::fromUtf8(text.readAllStandardOutput());
    for (const QString &expected :
        {u"AYESHA KHAN"_s, saved.mrNumber, u"DR SAIMA KHAN"_s, u"13-Dec-2026 12:15:00"_s,
            u"Haematology"_s, u"Haemoglobin"_s, u"13.2"_s, u"250000"_s, u"Chemistry"_s,
            u"Glucose Random"_s, u"112"_s, u"70-140"_s, u"Blood Count, Glucose Random"_s})
        QVERIFY2(content.contains(expected), qPrintable(expected + u" in\n"_s + content));
}

QTEST_MAIN(tst_VisitRoad)
#include "tst_VisitRoad.moc"
