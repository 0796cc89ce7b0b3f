// Laboratory rooms adding pictures to one visit at the same moment, each a process with its
// own connection, on the engine of this run: every picture is stored, numbered 1, 2, 3 ...
// without a number twice.
#include "DataHelpers.h"
#include "MasterData.h"
#include "Registration.h"
#include "Schema.h"
#include "TestDatabase.h"

#include <QCoreApplication>
#include <QProcess>
#include <QTest>

using namespace vireo;
using namespace vireo::test;
using namespace Qt::StringLiterals;

// Sets up one visit, then starts four picture_worker processes that each add fifteen pictures to
// it, and checks the stored rows once all have ended. The workers get the database's address, the
// patient and the count as arguments, and their room name through the environment.
class tst_PictureRaces : public QObject
{
    Q_OBJECT

private slots:
    void roomsAddingAtOnceGetEveryNumberOnce();
};

void tst_PictureRaces::roomsAddingAtOnceGetEveryNumberOnce()
{
    TestDatabase test;
    Database &db = test.db();
    schema::initDatabase(db, {u"/tmp/"_s, {}, QDate::currentDate()});
    saveDepartment(db, {1, u"Radiology"_s}, SaveAs::New);
    saveConsultant(db, {1, u"DR SAIMA"_s, 1, {}, {}, {}, 500, true}, SaveAs::New);
    PatientDetails patient;
    patient.name = u"AYESHA"_s;
    VisitDetails visit;
    visit.date = QDate::currentDate();
    visit.departmentId = 1;
    visit.consultantId = 1;
    const SavedVisit saved =
        Registration(db, u"front-desk"_s).saveNewVisit(std::nullopt, patient, visit, 0);

    const int rooms = 4;
    const int each = 15;
    QList<QProcess *> workers;
    // All rooms are started before any is waited for; waiting inside this loop would run them one
    // after another, with no race to test.
    for (int r = 1; r <= rooms; ++r) {
        auto *process = new QProcess(this);
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(u"VIREO_COMPUTER_NAME"_s, u"ROOM%1"_s.arg(r));
        process->setProcessEnvironment(env);
        process->setProcessChannelMode(QProcess::ForwardedErrorChannel);
        process->start(QCoreApplication::applicationDirPath() + u"/picture_worker"_s,
            {test.url().toDisplayString(), QString::number(saved.patientId), saved.mrNumber,
                QString::number(each)});
        workers << process;
    }
    for (QProcess *process : std::as_const(workers)) {
        QVERIFY(process->waitForFinished(300000));
        // Checked before the exit code, which means nothing after a crash.
        QCOMPARE(process->exitStatus(), QProcess::NormalExit);
        QCOMPARE(process->exitCode(), 0);
    }
    QCOMPARE(CountRecords(db, u"TestImages"_s, {}), rooms * each);
    // Sixty different whole numbers between 1 and 60 leave no room for a gap or a repeat.
    QCOMPARE(queryRows(db, u"SELECT COUNT(DISTINCT SNO), MIN(SNO), MAX(SNO) FROM TestImages"_s),
        QStringList {u"%1|1|%1"_s.arg(rooms * each)});
    // The blank after the room's number keeps ROOM1 from matching a name such as ROOM10.
    for (int r = 1; r <= rooms; ++r)
        QCOMPARE(CountRecords(db, u"TestImages"_s, u"Description LIKE ?"_s, {u"ROOM%1 %"_s.arg(r)}),
            each);
}

QTEST_GUILESS_MAIN(tst_PictureRaces)
#include "tst_PictureRaces.moc"
