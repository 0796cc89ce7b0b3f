// The database server restarted while a counter is saving a visit with its bill.
#include "Billing.h"
#include "CommandRunner.h"
#include "DataHelpers.h"
#include "MasterData.h"
#include "MessageRecorder.h"
#include "Registration.h"
#include "Schema.h"
#include "TestDatabase.h"

#include <QProcess>
#include <QTest>

using namespace vireo;
using namespace vireo::test;
using namespace Qt::StringLiterals;

// Restarts the database server in the middle of a save and checks that no visit, patient or bill
// row stays behind, then repeats the save on the same Database object. Registration writes the
// visit and hands its final number to a callback, in which Billing commits the bill. The restart
// happens inside that callback, between the two. The command for it comes from the environment
// variable VIREO_TEST_PG_RESTART.
class tst_LostServer : public QObject
{
    Q_OBJECT

private slots:
    void aSaveInFlightFailsWholeAndTheNextOneSucceeds();
};

static void restartServer()
{
    // The first word is the program and the rest are its arguments.
    QStringList words = QProcess::splitCommand(qEnvironmentVariable("VIREO_TEST_PG_RESTART"));
    QVERIFY2(!words.isEmpty(), "VIREO_TEST_PG_RESTART is not set: run scripts/test.sh");
    QProcess restart;
    restart.start(words.takeFirst(), words);
    // Blocks for at most 60 seconds, so the bill's commit is not tried while the command is still
    // running.
    QVERIFY(restart.waitForFinished(60000));
    QCOMPARE(restart.exitCode(), 0);
}

void tst_LostServer::aSaveInFlightFailsWholeAndTheNextOneSucceeds()
{
    TestDatabase test;
    Database &db = test.db();
    schema::initDatabase(db, {u"/tmp/"_s, {}, QDate::currentDate()});
    saveDepartment(db, {1, u"Medicine"_s}, SaveAs::New);
    saveConsultant(db, {1, u"DR SAIMA"_s, 1, u"Physician"_s, {}, {}, 500, true}, SaveAs::New);
    MessageRecorder messages;
    Registration registration(db, u"WS1"_s);
    Billing billing(db, u"WS1"_s);
    PatientDetails patient;
    patient.name = u"AYESHA"_s;
    VisitDetails visit;
    visit.date = QDate::currentDate();
    visit.departmentId = 1;
    visit.consultantId = 1;

    auto save = [&](bool restartInTheMiddle) {
        const QString preview = registration.previewMrNumber(visit.date);
        billing.openNewBill(preview, 1);
        billing.setConsultantFee(preview, Decimal::fromInt(500), 1);
        registration.saveNewVisit(std::nullopt, patient, visit, 0, [&](const SavedVisit &s) {
            // The bill was opened under the preview number, so it has to move to the saved one
            // before commit() asks for it by s.mrNumber.
            billing.renumber(preview, s.mrNumber);
            if (restartInTheMiddle)
                restartServer();
            billing.commit(s.serial, visit.date, s.mrNumber, 1, 0, u"TAG"_s);
        });
    };

    QVERIFY(!runCommand([&] { save(true); }));
    QCOMPARE(messages.shown.size(), 1);
    QCOMPARE(messages.shown[0].title, u"Error"_s);
    QCOMPARE(messages.shown[0].text, transactionLostText());
    QCOMPARE(CountRecords(db, u"PHistory"_s, {}), 0);
    QCOMPARE(CountRecords(db, u"Patients"_s, {}), 0);
    QCOMPARE(CountRecords(db, u"PAccount"_s, {}), 0);

    // The same connection carries on: no new login.
    QVERIFY(runCommand([&] { save(false); }));
    QCOMPARE(CountRecords(db, u"PHistory"_s, {}), 1);
    QCOMPARE(CountRecords(db, u"PAccount"_s, {}), 1);
    // One reconnect served the counts and the second save.
    QCOMPARE(db.reconnectCount(), 1);
}

QTEST_GUILESS_MAIN(tst_LostServer)
#include "tst_LostServer.moc"
