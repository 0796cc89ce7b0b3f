// Several reception counters registering at the same moment, and counters killed in the
// middle of their work: nothing collides, nothing is lost, nothing is half-written.
#include "DataHelpers.h"
#include "ExpenseBook.h"
#include "MasterData.h"
#include "Schema.h"
#include "TestCatalogue.h"
#include "TestDatabase.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <QRandomGenerator>
#include <QTest>

#include <csignal>

using namespace vireo;
using namespace vireo::test;
using namespace Qt::StringLiterals;

class tst_Concurrency : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void countersRegisteringAtOnceNeverCollide();
    void countersKilledMidSaveLeaveWholeVisits();

private:
    QList<QProcess *> startCounters(int count, int visitsEach);
    void checkEveryVisitIsWhole();
    Database &db() { return m_test->db(); }
    std::unique_ptr<TestDatabase> m_test;
};

void tst_Concurrency::init()
{
    m_test = std::make_unique<TestDatabase>();
    schema::initDatabase(db(), {u"/tmp/"_s, {}, QDate::currentDate()});
    saveDepartment(db(), {1, u"Medicine"_s}, SaveAs::New);
    saveConsultant(db(), {1, u"DR SAIMA"_s, 1, u"Physician"_s, {}, {}, 500, true}, SaveAs::New);
    saveConsultant(db(), {2, u"DR ALI"_s, 1, u"Physician"_s, {}, {}, 500, true}, SaveAs::New);
    saveChargeHead(db(),
        {ChargeKind::GeneralCharges, std::nullopt, u"File"_s, *Decimal::parse(u"50"_s), true});
    // The two tests every visit orders: a count of two parameters and a one-line test.
    TestCatalogue catalogue(db());
    catalogue.saveReportHeading(1, u"Pathology"_s);
    catalogue.saveSinglePageTest(
        {u"CBC"_s, u"Blood Count"_s, Decimal::fromInt(300), TestKind::A, 1, 0});
    const int heading = catalogue.addHeading(u"CBC"_s, u"Blood"_s);
    catalogue.addParameter(u"CBC"_s, heading, u"Haemoglobin"_s, u"g/dl"_s, u"."_s, u"12-16"_s);
    catalogue.addParameter(u"CBC"_s, heading, u"WBC"_s, u"/ul"_s, u"."_s, u"4000-11000"_s);
    catalogue.saveSingleLineTest(
        {u"GLU"_s, u"Glucose"_s, Decimal::fromInt(150), TestKind::C, 1, 0}, {u"mg/dl"_s, {}, {}});
}

void tst_Concurrency::cleanup()
{
    m_test.reset();
}

QList<QProcess *> tst_Concurrency::startCounters(int count, int visitsEach)
{
    QList<QProcess *> counters;
    for (int c = 1; c <= count; ++c) {
        auto *process = new QProcess(this);
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(u"VIREO_COMPUTER_NAME"_s, u"COUNTER%1"_s.arg(c));
        process->setProcessEnvironment(env);
        process->setProcessChannelMode(QProcess::ForwardedErrorChannel);
        process->start(QCoreApplication::applicationDirPath() + u"/visit_worker"_s,
            {m_test->url().toDisplayString(), QString::number(visitsEach)});
        counters << process;
    }
    return counters;
}

void tst_Concurrency::checkEveryVisitIsWhole()
{
    const auto count = [&](const QString &sql) {
        return db().scalar(sql)->toLongLong();
    };
    const qint64 visits = count(u"SELECT COUNT(*) FROM PHistory"_s);
    QCOMPARE(count(u"SELECT COUNT(DISTINCT PRNo) FROM PHistory"_s), visits);
    QCOMPARE(count(u"SELECT COUNT(*) FROM (SELECT DISTINCT DID, RgDate, DSNo FROM PHistory) t"_s),
        visits);
    QCOMPARE(count(u"SELECT COUNT(*) FROM Patients"_s), visits);
    // Every visit has exactly its fee and its default charge, and its two lab tests.
    QCOMPARE(count(u"SELECT COUNT(*) FROM PHistory WHERE (SELECT COUNT(*) FROM PAccount "
                   "WHERE PAccount.PRNo = PHistory.PRNo AND PAccount.LOC = 4) <> 2"_s),
        0);
    QCOMPARE(count(u"SELECT COUNT(*) FROM PHistory WHERE (SELECT COUNT(*) FROM PAccount "
                   "WHERE PAccount.PRNo = PHistory.PRNo AND PAccount.LOC = 3) <> 2"_s),
        0);
    // One lab invoice a visit, no number shared, each with one result row per parameter
    // and one specimen per test.
    QCOMPARE(count(u"SELECT COUNT(*) FROM Lab"_s), visits);
    QCOMPARE(count(u"SELECT COUNT(DISTINCT PRNo) FROM Lab"_s), visits);
    QCOMPARE(count(u"SELECT COUNT(DISTINCT LabNo) FROM PAccount WHERE LOC = 3"_s), visits);
    QCOMPARE(count(u"SELECT COUNT(*) FROM Lab WHERE (SELECT COUNT(*) FROM LabTest "
                   "WHERE LabTest.InvNo = Lab.InvNo) <> 3 OR (SELECT COUNT(*) FROM TestSpecimen "
                   "WHERE TestSpecimen.InvNo = Lab.InvNo) <> 2"_s),
        0);
    QCOMPARE(count(u"SELECT COUNT(*) FROM PAccount WHERE LOC = 3 AND LabNo NOT IN "
                   "(SELECT InvNo FROM Lab WHERE Lab.PRNo = PAccount.PRNo)"_s),
        0);
    QCOMPARE(
        count(u"SELECT COUNT(*) FROM PAccount WHERE PRNo NOT IN (SELECT PRNo FROM PHistory)"_s), 0);
    // The ledger adds up to what was billed: 550 a visit at the counter and 450 of lab
    // tests, all of it received.
    const Decimal billed = SumQueryValue(db(), u"SELECT AmountIn FROM PAccount"_s);
    const Decimal received = SumQueryValue(db(), u"SELECT AmtRec FROM PAccount"_s);
    QCOMPARE(billed, Decimal::fromInt(1000 * visits));
    QCOMPARE(SumQueryValue(db(), u"SELECT BillT FROM Lab"_s), Decimal::fromInt(450 * visits));
    QCOMPARE(received, billed);
}

void tst_Concurrency::countersRegisteringAtOnceNeverCollide()
{
    const bool postgres = backend() == Engine::PostgreSQL;
    const int counters = postgres ? 8 : 4;
    const int visitsEach = 200;
    QElapsedTimer timer;
    timer.start();
    for (QProcess *process : startCounters(counters, visitsEach)) {
        QVERIFY(process->waitForFinished(600000));
        QCOMPARE(process->exitStatus(), QProcess::NormalExit);
        QCOMPARE(process->exitCode(), 0);
    }
    qInfo(
        "%d counters registered %d visits each in %lld ms", counters, visitsEach, timer.elapsed());
    QCOMPARE(CountRecords(db(), u"PHistory"_s, {}), counters * visitsEach);
    for (int c = 1; c <= counters; ++c)
        QCOMPARE(CountRecords(db(), u"PAccount"_s, u"CompN = ?"_s, {u"COUNTER%1"_s.arg(c)}),
            4 * visitsEach);
    checkEveryVisitIsWhole();
}

void tst_Concurrency::countersKilledMidSaveLeaveWholeVisits()
{
    const QList<QProcess *> counters = startCounters(4, 100000);
    for (int c = 1; c <= counters.size(); ++c) {
        QProcess *process = counters[c - 1];
        QVERIFY(process->waitForStarted());
        // Let the counter get going first: on a loaded machine it may take a while to connect.
        QTRY_VERIFY_WITH_TIMEOUT(
            CountRecords(db(), u"TempAcc"_s, u"CompN = ?"_s, {u"COUNTER%1"_s.arg(c)}) > 0, 60000);
        // Then killed at a random moment, as by a power cut.
        QTest::qWait(QRandomGenerator::global()->bounded(900));
        ::kill(pid_t(process->processId()), SIGKILL);
    }
    for (QProcess *process : counters)
        QVERIFY(process->state() == QProcess::NotRunning || process->waitForFinished(60000));
    QVERIFY(CountRecords(db(), u"PHistory"_s, {}) > 0);
    checkEveryVisitIsWhole();
    // A killed counter finds its bill's lines where it left them.
    for (int c = 1; c <= 4; ++c)
        QVERIFY(CountRecords(db(), u"TempAcc"_s, u"CompN = ?"_s, {u"COUNTER%1"_s.arg(c)}) > 0);
}

QTEST_GUILESS_MAIN(tst_Concurrency)
#include "tst_Concurrency.moc"
