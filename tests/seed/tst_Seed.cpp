// The demo clinic and the synthetic years, on the engine of this run: what they write is
// whole, and the clinic goes on working after them.
#include "AdminCommands.h"
#include "BankLedger.h"
#include "Billing.h"
#include "DataHelpers.h"
#include "DemoClinic.h"
#include "LabOrders.h"
#include "Registration.h"
#include "Rights.h"
#include "Schema.h"
#include "StockLedger.h"
#include "StockPositions.h"
#include "SupplierLedger.h"
#include "SyntheticClinic.h"
#include "TestDatabase.h"

#include <QFileInfo>
#include <QSqlQuery>
#include <QTest>

using namespace vireo;
using namespace vireo::test;
using namespace Qt::StringLiterals;

class tst_Seed : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void theDemoClinicUsesEveryLayoutKind();
    void syntheticDaysAreWholeAndTheClinicGoesOn();
    void thePharmacysCardsArePostedToTheirSuppliers();
    void aFillLetsTheWriteAheadLogBeEmptied();
    void seedCommandArguments_data();
    void seedCommandArguments();

private:
    Database &db() { return m_test->db(); }
    qint64 count(const QString &sql) { return db().scalar(sql)->toLongLong(); }
    std::unique_ptr<TestDatabase> m_test;
    const QDate m_today {2026, 12, 13};
};

void tst_Seed::init()
{
    m_test = std::make_unique<TestDatabase>();
    schema::initDatabase(db(), {u"/tmp/"_s, {}, m_today});
}

void tst_Seed::cleanup()
{
    m_test.reset();
}

void tst_Seed::theDemoClinicUsesEveryLayoutKind()
{
    QVERIFY(hasNoClinicData(db()));
    const DemoSummary demo = seedDemoClinic(db(), m_today);
    QCOMPARE(queryRows(db(), u"SELECT POP, COUNT(*) FROM TMain GROUP BY POP ORDER BY POP"_s),
        (QStringList {u"A|3"_s, u"B|5"_s, u"C|27"_s, u"D|5"_s}));
    QCOMPARE(demo.tests, 40);
    // Every test can be ordered: each has a report heading and at least one parameter.
    QCOMPARE(count(u"SELECT COUNT(DISTINCT CODE) FROM QTestMain"_s), 40);
    QCOMPARE(count(u"SELECT COUNT(*) FROM PHistory"_s), demo.visits);
    QCOMPARE(count(u"SELECT COUNT(*) FROM Lab"_s), demo.labInvoices);
    QCOMPARE(count(u"SELECT COUNT(*) FROM PHistory WHERE RgDate = '2026-12-11'"_s), 8);
    QCOMPARE(count(u"SELECT COUNT(*) FROM Users WHERE UID > 0"_s), 2);
    // A small pharmacy: items, sales to the demo patients, and a few batches about to expire.
    QCOMPARE(count(u"SELECT COUNT(*) FROM Stock"_s), 60);
    QCOMPARE(count(u"SELECT COUNT(*) FROM Company"_s), 10);
    QCOMPARE(count(u"SELECT COUNT(*) FROM Supplier"_s), 4); // with 0, "General"
    QCOMPARE(count(u"SELECT COUNT(*) FROM InvM"_s), demo.sales);
    QVERIFY(demo.sales > 0);
    QCOMPARE(db().scalar(u"SELECT COUNT(*) FROM QExpiryM WHERE ExpDate <= ? AND Qty + Units > 0"_s,
                     {m_today.addDays(30)})
                 ->toInt(),
        3);
    // Expiries are months, stored as their first days, and the purchase lines name the same.
    QCOMPARE(count(u"SELECT COUNT(*) FROM BatchExpiry WHERE "_s +
                 db().dialect().dayOf(u"ExpDate"_s) + u" <> 1"_s),
        0);
    QSqlQuery batches = db().exec(u"SELECT BatchExpiry.ExpDate, Purchase.Expiry FROM BatchExpiry "
                                  "INNER JOIN Purchase ON Purchase.Code = BatchExpiry.Code AND "
                                  "Purchase.Batch = BatchExpiry.Batch"_s);
    while (batches.next())
        QCOMPARE(batches.value(1).toString(), batches.value(0).toDate().toString(u"MMM-yyyy"_s));
    QCOMPARE(
        count(u"SELECT COUNT(*) FROM InvM WHERE PRNo NOT IN (SELECT PRNo FROM PHistory)"_s), 0);
    QVERIFY(!hasNoClinicData(db()));
}

void tst_Seed::syntheticDaysAreWholeAndTheClinicGoesOn()
{
    const ScaleSummary scale = seedScale(db(), m_today.addDays(-1), 3.0 / 365.25, 40);
    QCOMPARE(scale.days, 3);
    QCOMPARE(scale.visits, 120);
    QCOMPARE(scale.labInvoices, 60);
    QCOMPARE(count(u"SELECT COUNT(DISTINCT PRNo) FROM PHistory"_s), 120);
    QCOMPARE(
        count(u"SELECT COUNT(*) FROM (SELECT DISTINCT DID, RgDate, DSNo FROM PHistory) t"_s), 120);
    QCOMPARE(count(u"SELECT COUNT(*) FROM PAccount WHERE LOC = 4"_s), 240);
    QCOMPARE(count(u"SELECT COUNT(*) FROM PAccount WHERE LOC = 3"_s), 120);
    QCOMPARE(count(u"SELECT COUNT(*) FROM Lab WHERE (SELECT COUNT(*) FROM TestSpecimen WHERE "
                   "TestSpecimen.InvNo = Lab.InvNo) <> 2"_s),
        0);
    QCOMPARE(SumQueryValue(db(), u"SELECT BillT FROM Lab"_s),
        SumQueryValue(db(), u"SELECT AmountIn FROM PAccount WHERE LOC = 3"_s));

    // The pharmacy sold to those patients only what was on the shelf, and its counts are
    // those a recount gives.
    QVERIFY(scale.sales > 0);
    QCOMPARE(count(u"SELECT COUNT(*) FROM InvM"_s), scale.sales);
    QCOMPARE(
        count(u"SELECT COUNT(*) FROM InvM WHERE PRNo NOT IN (SELECT PRNo FROM PHistory)"_s), 0);
    QCOMPARE(count(u"SELECT COUNT(*) FROM PAccount WHERE LOC = 11"_s), scale.sales);
    QCOMPARE(SumQueryValue(db(), u"SELECT Net FROM InvM"_s),
        SumQueryValue(db(), u"SELECT AmountIn FROM PAccount WHERE LOC = 11"_s));
    QVERIFY(count(u"SELECT COUNT(*) FROM InvoiceR"_s) > 0);
    // Stored as the counter stores a sale: lines to the cent, and a whole Total and Net that
    // are the lines' sum rounded once.
    QMap<qint64, Decimal> lineSums;
    QMap<qint64, int> lineCounts;
    QSqlQuery lines = db().exec(u"SELECT InvNo, Net FROM Invoice"_s);
    while (lines.next()) {
        const std::optional<Decimal> net = Decimal::fromVariant(lines.value(1));
        QVERIFY(net && net->units() % 100 == 0);
        lineSums[lines.value(0).toLongLong()] += *net;
        ++lineCounts[lines.value(0).toLongLong()];
    }
    QSqlQuery headers = db().exec(u"SELECT InvNo, Total, Net FROM InvM"_s);
    while (headers.next()) {
        const Decimal whole =
            Decimal::fromInt(lineSums.value(headers.value(0).toLongLong()).roundedToWhole());
        QCOMPARE(Decimal::fromVariant(headers.value(1)), whole);
        QCOMPARE(Decimal::fromVariant(headers.value(2)), whole);
    }
    const int widest = *std::max_element(lineCounts.cbegin(), lineCounts.cend());
    QVERIFY2(widest <= 6, qPrintable(QString::number(widest)));
    QCOMPARE(count(u"SELECT COUNT(*) FROM Stock WHERE Qty < 0 OR Units < 0"_s), 0);
    QCOMPARE(count(u"SELECT COUNT(*) FROM BatchExpiry WHERE Qty < 0 OR Units < 0"_s), 0);
    QCOMPARE(pharmacy::StockLedger(db()).refreshAll(), 0);
    // The sub-sections got issues of their own items, whose ledgers print on these rows.
    QVERIFY(count(u"SELECT COUNT(*) FROM IssueDet"_s) >= 6);
    QCOMPARE(count(u"SELECT COUNT(*) FROM IssueDet INNER JOIN IssueM ON IssueM.IssNo = "
                   "IssueDet.IssNo INNER JOIN Stock ON Stock.Code = IssueDet.Code WHERE "
                   "Stock.IssID <> IssueM.IssID"_s),
        0);
    {
        const CurrentUser kept = currentUser();
        currentUser().rights.set(pharmacy::MedicineSection, Flag::RC, true);
        currentUser().rights.set(pharmacy::MedicineSection, Flag::RRPt, true);
        QSqlQuery issued = db().exec(u"SELECT IssueDet.Code, IssueM.IssID FROM IssueDet INNER "
                                     "JOIN IssueM ON IssueM.IssNo = IssueDet.IssNo"_s);
        QVERIFY(issued.next());
        const QString code = issued.value(0).toString();
        const qint64 section = issued.value(1).toLongLong();
        issued.finish();
        pharmacy::StockPositions positions(db());
        QVERIFY(positions.subSectionLedger(code, section).data.rows.size() >= 2);
        QVERIFY(
            positions.mainStoreLedger(code, m_today.addDays(-7), m_today).data.rows.size() >= 2);
        currentUser() = kept;
    }
    // Every purchase and return is on its supplier's ledger, whose balances are those a
    // recompute gives.
    QCOMPARE(count(u"SELECT COUNT(*) FROM SuppAcc WHERE Loc IN (1, 2)"_s),
        count(u"SELECT (SELECT COUNT(*) FROM PurchM) + (SELECT COUNT(*) FROM PRetM)"_s));
    accounts::SupplierLedger ledger(db());
    for (qint64 supplier = 1; supplier <= 40; ++supplier) {
        const accounts::SupplierLedger::Check check = ledger.fullRecompute(supplier);
        QCOMPARE(ledger.storedBalances(supplier), check.rows);
        QCOMPARE(ledger.balance(supplier), check.final);
    }

    // The clinic's own money: expenses, bank entries whose balances run right, the opening
    // capital once, and a cash book that reads them all.
    QVERIFY(count(u"SELECT COUNT(*) FROM Exp"_s) >= 3);
    QVERIFY(count(u"SELECT COUNT(*) FROM BStat"_s) >= 3);
    QCOMPARE(count(u"SELECT COUNT(*) FROM Cash WHERE Code = 0"_s), 1);
    accounts::BankLedger banks(db());
    for (const qint64 bank : {1, 2}) {
        Decimal running;
        for (const accounts::BankEntry &entry : banks.entries(bank)) {
            running = running + entry.deposit - entry.withdrawal;
            QCOMPARE(entry.balance, running);
        }
    }
    QVERIFY(count(u"SELECT COUNT(DISTINCT Typ) FROM QAccSummary"_s) >= 6);

    // A counter's next visit and lab order follow the seeded numbers.
    Registration registration(db(), u"WS1"_s);
    Billing billing(db(), u"WS1"_s);
    LabOrders lab(db(), u"WS1"_s);
    const QString preview = registration.previewMrNumber(m_today);
    billing.openNewBill(preview, 1);
    billing.setConsultantFee(preview, Decimal::fromInt(500), 1);
    PatientDetails patient;
    patient.name = u"AFTER SEED"_s;
    VisitDetails visit;
    visit.date = m_today;
    visit.departmentId = 1;
    visit.consultantId = 1;
    const SavedVisit saved =
        registration.saveNewVisit(std::nullopt, patient, visit, 1, [&](const SavedVisit &s) {
            billing.renumber(preview, s.mrNumber);
            billing.commit(s.serial, m_today, s.mrNumber, 1, 1, u"TAG"_s);
        });
    QCOMPARE(saved.serial, 121);
    QVERIFY(saved.patientId >
        count(u"SELECT MAX(PID) FROM Patients WHERE PID <> "_s + QString::number(saved.patientId)));
    const FoundTest test = lab.findTests(u"CBC"_s).first();
    lab.addLine(saved.mrNumber, 0, {test.code, test.name, test.price, Decimal(), u"Blood"_s}, 1);
    QCOMPARE(lab.save({saved.mrNumber, 1, 1, u"LAB"_s, u"AFTER SEED"_s, QDateTime()}, 0), 61);

    // Seeding twice is refused.
    QVERIFY_THROWS_EXCEPTION(DbError, seedScale(db(), m_today, 0.01, 10));
}

void tst_Seed::seedCommandArguments_data()
{
    QTest::addColumn<bool>("demo");
    QTest::addColumn<QString>("years");
    QTest::addColumn<int>("exitCode");
    QTest::newRow("neither") << false << QString() << 2;
    QTest::newRow("both") << true << u"1"_s << 2;
    QTest::newRow("not a number") << false << u"ten"_s << 2;
    QTest::newRow("zero years") << false << u"0"_s << 2;
    QTest::newRow("demo") << true << QString() << 0;
}

void tst_Seed::seedCommandArguments()
{
    QFETCH(bool, demo);
    QFETCH(QString, years);
    QFETCH(int, exitCode);
    QString outText, errText;
    QTextStream out(&outText), err(&errText);
    AdminOptions options {m_test->url().toDisplayString(), {}};
    options.demo = demo;
    options.scaleYears = years;
    QCOMPARE(runAdminCommand(u"seed"_s, options, out, err), exitCode);
    out.flush();
    err.flush();
    QCOMPARE(outText.contains(u"password"_s), exitCode == 0);
    QCOMPARE(errText.isEmpty(), exitCode == 0);
}

void tst_Seed::aFillLetsTheWriteAheadLogBeEmptied()
{
    if (!db().dialect().isSQLite())
        QSKIP("the write-ahead log is SQLite's");
    // A read left open during the fill would keep every page ever written in the log: it grew
    // to twice the database in a month, and to 30 GB in ten years. Checkpoints now empty it, so
    // it stays well below the size of the database.
    seedScale(db(), m_today.addDays(-1), 30.0 / 365.25, 100);
    const QString file = m_test->url().path;
    const qint64 database = QFileInfo(file).size();
    const qint64 log = QFileInfo(file + u"-wal"_s).size();
    QVERIFY2(
        log < database, qPrintable(u"log %1 bytes for a database of %2"_s.arg(log).arg(database)));
}

void tst_Seed::thePharmacysCardsArePostedToTheirSuppliers()
{
    // Two weeks: purchases every day, a purchase return each week.
    seedScale(db(), m_today.addDays(-1), 14.0 / 365.25, 10);
    QCOMPARE(
        count(u"SELECT COUNT(*) FROM Purchase"_s), 10 * count(u"SELECT COUNT(*) FROM PurchM"_s));
    QCOMPARE(count(u"SELECT COUNT(*) FROM SuppAcc WHERE Loc = 1"_s),
        count(u"SELECT COUNT(*) FROM PurchM"_s));
    QCOMPARE(count(u"SELECT COUNT(*) FROM SuppAcc WHERE Loc = 2"_s),
        count(u"SELECT COUNT(*) FROM PRetM"_s));
    QVERIFY(count(u"SELECT COUNT(*) FROM PRetM"_s) > 0);
    // A posting's total is its card's, to the last digit.
    QHash<qint64, Decimal> cardTotals;
    QSqlQuery lines = db().exec(u"SELECT Crd, Net FROM Purchase"_s);
    while (lines.next())
        cardTotals[lines.value(0).toLongLong()] += moneyOrZero(lines.value(1));
    QSqlQuery postings = db().exec(u"SELECT RefNo, BillTot FROM SuppAcc WHERE Loc = 1"_s);
    while (postings.next())
        QCOMPARE(moneyOrZero(postings.value(1)), cardTotals.value(postings.value(0).toLongLong()));
    accounts::SupplierLedger ledger(db());
    for (qint64 supplier = 0; supplier <= 40; ++supplier) {
        const accounts::SupplierLedger::Check check = ledger.fullRecompute(supplier);
        QCOMPARE(ledger.storedBalances(supplier), check.rows);
        QCOMPARE(ledger.balance(supplier), check.final);
    }
}

QTEST_GUILESS_MAIN(tst_Seed)
#include "tst_Seed.moc"
