// The prescription slip, the receipts and the patient statement, compared with their golden
// dumps on the engine of this run, and a receipt read back from its PDF.
#include "Billing.h"
#include "Clock.h"
#include "DataHelpers.h"
#include "ExpenseBook.h"
#include "Golden.h"
#include "MasterData.h"
#include "Registration.h"
#include "RegistrationPrints.h"
#include "Schema.h"
#include "Settings.h"
#include "TestDatabase.h"
#include "db/Connection.h"
#include "report/ReportPainter.h"

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

using namespace vireo;
using namespace vireo::test;
using namespace Qt::StringLiterals;

// Registers one visit with its bill in a new test database before a test runs, then checks the
// layouts and the PDF made from what was stored. init() fixes the clock, fills in the master data
// and leaves the saved visit in m_visit. The tests ask for their prints by its MR number, so they
// depend on the stored rows and not on the Billing object that made the bill. The clock and the
// Session() values outlive a test, so init() sets them again and cleanup() releases the clock.
class tst_RegistrationPrints : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void slipsOfASavedVisit_data();
    void slipsOfASavedVisit();
    void anUnsavedVisitPrintsNothing();
    void theReceiptShowsTheLedgerNotUnsavedDiscounts();
    void theReceiptAsPdf();

private:
    Database &db() { return m_test->db(); }
    std::unique_ptr<TestDatabase> m_test;
    SavedVisit m_visit;
};

// The clock is fixed before the schema is made, because Clock::today() goes into initDatabase()
// and later into the visit's date. With a running clock the dates compared with the golden files
// would change from day to day.
void tst_RegistrationPrints::init()
{
    m_test = std::make_unique<TestDatabase>();
    Clock::setFixed(QDateTime(QDate(2026, 12, 13), QTime(10, 15, 30)));
    schema::initDatabase(db(), {u"/tmp/"_s, {}, Clock::today()});
    Session().ClinicName = u"AL-SHIFA CLINIC"_s;
    Session().ClinicAddress = u"12 Mall Road, Lahore"_s;
    Session().ClinicPhone = u"042-1234567"_s;
    Session().PrescriptionHeadingFlag = true;
    Session().ReportHeadingFlag = true;
    WriteSetting(db(), 5, u"CHK"_s, 1);
    saveDepartment(db(), {1, u"Medicine"_s}, SaveAs::New);
    saveConsultant(db(),
        {1, u"DR SAIMA KHAN"_s, 1, u"Consultant Physician"_s, u"MBBS, FCPS"_s, u"12345-P"_s, 500,
            true},
        SaveAs::New);
    saveChargeHead(db(),
        {ChargeKind::GeneralCharges, std::nullopt, u"File"_s, *Decimal::parse(u"50"_s), true});

    // Until the visit has an MR number, its bill is kept under the key "preview".
    Billing bill(db(), u"WS1"_s);
    bill.openNewBill(u"preview"_s, 1);
    bill.setConsultantFee(u"preview"_s, *Decimal::parse(u"500"_s), 1);
    PatientDetails p;
    p.name = u"AYESHA KHAN"_s;
    p.gender = u"Female"_s;
    p.bloodGroup = u"B+ive"_s;
    VisitDetails v;
    v.date = Clock::today();
    v.departmentId = 1;
    v.consultantId = 1;
    v.age = u"34 Y"_s;
    v.bloodPressure = u"120/80"_s;
    // The callback receives the serial and MR number just given to the visit. renumber() must run
    // before commit(), since commit() looks for the bill under the new number and not under
    // "preview".
    m_visit =
        Registration(db(), u"WS1"_s).saveNewVisit(std::nullopt, p, v, 0, [&](const SavedVisit &s) {
            bill.renumber(u"preview"_s, s.mrNumber);
            bill.commit(s.serial, v.date, s.mrNumber, 1, 0, u"TAG"_s);
        });
    db().exec(u"UPDATE PHistory SET History = 'Fever for 3 days', Medicine = 'Paracetamol' "
              "WHERE SNO = ?"_s,
        {m_visit.serial});
}

void tst_RegistrationPrints::cleanup()
{
    m_test.reset();
    Clock::reset();
}

void tst_RegistrationPrints::slipsOfASavedVisit_data()
{
    QTest::addColumn<QString>("slip");
    QTest::addColumn<bool>("heading");
    QTest::newRow("prescription") << u"rptParchi1"_s << true;
    QTest::newRow("prescription without heading") << u"rptParchi1"_s << false;
    QTest::newRow("receipt") << u"rptParchi2"_s << true;
    QTest::newRow("small receipt") << u"rptParchi3"_s << true;
    QTest::newRow("statement") << u"rptPAccounts"_s << true;
}

// QtTest calls init() before each data row, so the flag and the setting changed here do not carry
// over to the next row.
void tst_RegistrationPrints::slipsOfASavedVisit()
{
    QFETCH(QString, slip);
    QFETCH(bool, heading);
    Session().PrescriptionHeadingFlag = heading;
    if (!heading)
        WriteSetting(db(), 5, u"CHK"_s, 0);
    std::optional<report::ReportLayout> layout;
    if (slip == u"rptParchi1"_s)
        layout = prescriptionSlip(db(), m_visit.mrNumber);
    else if (slip == u"rptPAccounts"_s)
        layout = patientStatement(db(), m_visit.mrNumber);
    else
        layout = opdReceipt(db(), m_visit.mrNumber, slip == u"rptParchi3"_s);
    QVERIFY(layout);
    const QString dump = layout->dump();
    // A statement is expected to name the clinic whatever the heading flag says; the other slips
    // follow the flag.
    QCOMPARE(dump.contains(u"AL-SHIFA CLINIC"_s), heading || slip == u"rptPAccounts"_s);
    QCOMPARE(dump.contains(u"DR SAIMA KHAN"_s), true);
    compareWithGolden(*layout, slip + (heading ? u""_s : u"-plain"_s) + u".txt"_s);
}

void tst_RegistrationPrints::anUnsavedVisitPrintsNothing()
{
    QVERIFY(!opdReceipt(db(), u"202612-99999"_s, false));
    QVERIFY(!prescriptionSlip(db(), u"202612-99999"_s));
    QVERIFY(!patientStatement(db(), u"202612-99999"_s));
}

// The discount of 200 is set on a reloaded bill but never committed. The receipt must therefore
// still show 500 + 50 = 550, the sum stored by init().
void tst_RegistrationPrints::theReceiptShowsTheLedgerNotUnsavedDiscounts()
{
    Billing bill(db(), u"WS1"_s);
    bill.reloadBill(m_visit.mrNumber);
    QCOMPARE(bill.setDiscount(m_visit.mrNumber, DoctorFeeAccount, 0, *Decimal::parse(u"200"_s), 1),
        DiscountResult::Changed);
    const QString dump = opdReceipt(db(), m_visit.mrNumber, false)->dump();
    QVERIFY(dump.contains(u"\"550\""_s)); // 500 + 50 as saved, not 350
    countReceiptPrint(db(), m_visit.mrNumber);
    // Counting one print marks both ledger rows of the visit: the doctor's fee and the "File"
    // charge.
    QCOMPARE(CountRecords(db(), u"PAccount"_s, u"Prints = 1"_s), 2);
}

// pdftotext writes to standard output because its last argument is "-". Checking its text proves
// that the words reached the PDF as text and not merely as shapes.
void tst_RegistrationPrints::theReceiptAsPdf()
{
    QTemporaryDir dir;
    const QString pdf = dir.filePath(u"receipt.pdf"_s);
    report::writePdf(*opdReceipt(db(), m_visit.mrNumber, true), pdf);
    QProcess text;
    text.start(u"pdftotext"_s, {u"-layout"_s, pdf, u"-"_s});
    QVERIFY(text.waitForFinished(30000));
    const QString content = QString::fromUtf8(text.readAllStandardOutput());
    for (const QString &expected : {u"AL-SHIFA CLINIC"_s, u"AYESHA KHAN"_s, m_visit.mrNumber,
             u"Doctor Fee"_s, u"550"_s, u"No : 1"_s})
        QVERIFY2(content.contains(expected), qPrintable(expected + u" in\n"_s + content));
}

QTEST_MAIN(tst_RegistrationPrints)
#include "tst_RegistrationPrints.moc"
