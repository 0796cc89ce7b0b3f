// Registering visits: numbers taken at save, loading, browsing and deleting, on the engine
// of this run.
#include "Clock.h"
#include "CommandRunner.h"
#include "DataHelpers.h"
#include "MasterData.h"
#include "Registration.h"
#include "Schema.h"
#include "TestDatabase.h"
#include "db/Transaction.h"

#include <QTest>

using namespace vireo;
using namespace vireo::test;
using namespace Qt::StringLiterals;

// Runs Registration against a real test database and checks its results by reading the tables
// back. Qt Test calls init and cleanup around each test function and each data row, so a test
// starts with empty visit tables, department 1 and consultants 1 and 2. Most tests save through
// registerVisit, arrange special states with direct SQL, then load, update, browse or delete
// through a new Registration. The clock is shared state: init fixes it at 31 January 2027, and a
// visit dated later than the clock is refused.
class tst_Registration : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void serialsAreConsecutiveAndRestartEachMonth();
    void aMonthStopsAtItsLastSerial();
    void tokensFillGapsPerConsultantAndDay();
    void aVisitSavedWhenEveryTokenIsTakenHasNone();
    void aNewConsultantGivesTheSavedVisitHisFirstFreeToken();
    void theConsultantOfAnEarlierSessionsVisitStays();
    void aSaveAfterAnotherDesksSaveIsRefused();
    void aNewPatientAndAVisitOfAKnownOne();
    void aPreviewedNumberTakenMeanwhileIsNotOverwritten();
    void emptyFieldsGetTheirStoredDefaults();
    void namesRoundTripExactly_data();
    void namesRoundTripExactly();
    void browsingSkipsAdmittedAndDeletedVisits();
    void oldVisitsAreLocked();
    void deletingAVisit();
    void deletingAVisitTakesItsAlertsAndSparesPharmacyPostings();
    void cnicDashes_data();
    void cnicDashes();

private:
    // Saves a visit in department 1 with just a name, a date and a consultant; other fields keep
    // their defaults. Without a patient id the save adds a new patient, with one it updates that
    // patient. Passing `on` saves through a second connection, as another desk would.
    SavedVisit registerVisit(const QString &name, const QDate &date, qint64 consultant = 1,
        std::optional<qint64> patient = std::nullopt, Database *on = nullptr)
    {
        Registration reg(on ? *on : db(), u"WS1"_s);
        PatientDetails p;
        p.name = name;
        VisitDetails v;
        v.date = date;
        v.departmentId = 1;
        v.consultantId = consultant;
        return reg.saveNewVisit(patient, p, v, 0);
    }
    // Dereferences m_test, so it may be called only between init and cleanup.
    Database &db() { return m_test->db(); }
    // Builds a new object per call, so nothing held in a Registration object carries over from one
    // step of a test to the next.
    Registration reg() { return Registration(db(), u"WS1"_s); }
    std::unique_ptr<TestDatabase> m_test;
    // This is the tests' working day, not the clock's date. The clock stands at 31 January 2027,
    // so m_today.addDays(1) can still be saved.
    const QDate m_today {2026, 12, 13};
};

void tst_Registration::init()
{
    // Visits are dated up to today; these tests register some in the next month.
    Clock::setFixed(QDateTime(QDate(2027, 1, 31), QTime(9, 0)));
    // The database object must exist before the next lines, because db() reaches the connection
    // through it.
    m_test = std::make_unique<TestDatabase>();
    schema::initDatabase(db(), {u"/tmp/"_s, {}, m_today});
    saveDepartment(db(), {1, u"Medicine"_s}, SaveAs::New);
    saveConsultant(db(), {1, u"DR SAIMA"_s, 1, u"Physician"_s, {}, {}, 500, true}, SaveAs::New);
    saveConsultant(db(), {2, u"DR ALI"_s, 1, u"Physician"_s, {}, {}, 700, true}, SaveAs::New);
}

void tst_Registration::cleanup()
{
    // The fixed time is not held by m_test, so dropping the database would not undo it.
    Clock::reset();
    m_test.reset();
}

void tst_Registration::serialsAreConsecutiveAndRestartEachMonth()
{
    // The number is the year and month of the visit's date, a dash and a five-digit serial. The
    // dates 30 Dec, 31 Dec, 1 Jan and 31 Dec give 202612-00001, 202612-00002, 202701-00001 and
    // 202612-00003.
    QCOMPARE(registerVisit(u"A"_s, QDate(2026, 12, 30)).mrNumber, u"202612-00001"_s);
    QCOMPARE(registerVisit(u"B"_s, QDate(2026, 12, 31)).mrNumber, u"202612-00002"_s);
    QCOMPARE(registerVisit(u"C"_s, QDate(2027, 1, 1)).mrNumber, u"202701-00001"_s);
    // A back-dated visit takes its own month's next serial.
    QCOMPARE(registerVisit(u"D"_s, QDate(2026, 12, 31)).mrNumber, u"202612-00003"_s);
    QCOMPARE(LookupValue(db(), u"PHistory"_s, u"Mont"_s, u"PRNo = ?"_s, {u"202701-00001"_s})
                 .get()
                 .toString(),
        u"Jan-2027"_s);
    // A visit after today is no visit yet.
    try {
        // The clock says 31 January 2027, so 1 February is the first date that is refused.
        registerVisit(u"E"_s, QDate(2027, 2, 1));
        QFAIL("a visit of tomorrow was saved");
    } catch (const CommandRefused &refusal) {
        QCOMPARE(refusal.title(), u"Date"_s);
        QCOMPARE(refusal.text(), FutureVisitText);
    }
    // Four visits were saved above; the refused fifth must not have left a row.
    QCOMPARE(CountRecords(db(), u"PHistory"_s, {}), 4);
}

void tst_Registration::aMonthStopsAtItsLastSerial()
{
    const QDate day(2026, 12, 13);
    // Writes a visit row directly, past Registration, so that a month can be brought close to its
    // limit without saving tens of thousands of visits.
    auto storeVisit = [&](const QString &month, int serial, const QString &mr) {
        db().exec(u"INSERT INTO PHistory (Mont, MSNO, PRNo, RgDate, DID, DepID) "
                  "VALUES (?, ?, ?, ?, 1, 1)"_s,
            {month, serial, mr, day});
    };
    // With 99998 stored, the next save takes 99999, the largest serial that fits five digits. The
    // save after that has to be refused.
    storeVisit(u"Dec-2026"_s, 99998, u"202612-99998"_s);
    QCOMPARE(registerVisit(u"A"_s, day).mrNumber, u"202612-99999"_s);

    // Both counts are taken before the refused save. A new visit also adds a patient, so the
    // refusal must leave neither a visit nor a patient without one.
    const qint64 patients = CountRecords(db(), u"Patients"_s, {});
    const qint64 visits = CountRecords(db(), u"PHistory"_s, {});
    QString refusal;
    try {
        registerVisit(u"B"_s, day);
    } catch (const std::exception &error) {
        refusal = QString::fromUtf8(error.what());
    }
    QCOMPARE(refusal, u"No more visit numbers in Dec-2026: 99,999 visits are registered."_s);
    QCOMPARE(CountRecords(db(), u"Patients"_s, {}), patients);
    QCOMPARE(CountRecords(db(), u"PHistory"_s, {}), visits);

    // The serial repair leaves a full month full, and a malformed number of an earlier
    // version is never read as a serial the next save would take again.
    storeVisit(u"Nov-2026"_s, 100000, u"202611-100000"_s);
    reg().repairMonthSerials();
    QCOMPARE(LargestNumber(db(), u"PHistory"_s, u"MSNO"_s, u"Mont = ?"_s, {u"Dec-2026"_s}), 99999);
    QCOMPARE(LookupValue(db(), u"PHistory"_s, u"MSNO"_s, u"PRNo = ?"_s, {u"202611-100000"_s})
                 .get()
                 .toInt(),
        100000);
    // A full December does not block January, which has no visits yet and starts at 1.
    QCOMPARE(registerVisit(u"C"_s, QDate(2027, 1, 2)).mrNumber, u"202701-00001"_s);
}

void tst_Registration::tokensFillGapsPerConsultantAndDay()
{
    for (int i = 0; i < 4; ++i)
        registerVisit(u"P%1"_s.arg(i), m_today, 1);
    db().exec(u"DELETE FROM PHistory WHERE DSNo = 3"_s); // tokens 1, 2 and 4 remain
    // The preview is the lowest free number, not the highest plus one: with 1, 2 and 4 taken it is
    // 3, not 5.
    QCOMPARE(reg().previewToken(1, m_today), 3);
    QCOMPARE(registerVisit(u"NEXT"_s, m_today, 1).token, 3);
    // Tokens are counted per consultant and per day, so another consultant on the same day, or the
    // same consultant on the next day, starts at 1 again.
    QCOMPARE(registerVisit(u"OTHER DOCTOR"_s, m_today, 2).token, 1);
    QCOMPARE(registerVisit(u"TOMORROW"_s, m_today.addDays(1), 1).token, 1);
}

void tst_Registration::aVisitSavedWhenEveryTokenIsTakenHasNone()
{
    {
        Transaction transaction(db());
        // Tokens run from 1 to 999. These rows take all of them for consultant 2 on m_today, so
        // neither a gap nor a higher number is left.
        for (int token = 1; token <= 999; ++token)
            db().exec(u"INSERT INTO PHistory (PRNo, RgDate, DID, DSNo) VALUES (?, ?, 2, ?)"_s,
                {u"OLD-%1"_s.arg(token), m_today, token});
        transaction.commit();
    }
    QCOMPARE(reg().previewToken(2, m_today), 0);
    const SavedVisit saved = registerVisit(u"LATE"_s, m_today, 2);
    QCOMPARE(saved.token, 0);
    // "No token" has two forms: 0 in the values returned to the caller, NULL in the DSNo column.
    QCOMPARE(CountRecords(db(), u"PHistory"_s, u"SNO = ? AND DSNo IS NULL"_s, {saved.serial}), 1);
    // Another visit of the same day without a token is no clash.
    QCOMPARE(registerVisit(u"LATER"_s, m_today, 2).token, 0);
}

void tst_Registration::aNewConsultantGivesTheSavedVisitHisFirstFreeToken()
{
    const SavedVisit moved = registerVisit(u"MOVED"_s, m_today, 1);
    registerVisit(u"WAITING"_s, m_today, 2); // the new consultant's token 1 is taken
    // With -1 the search starts at the given serial itself and goes down, so an existing visit
    // that is not skipped is returned as is. The result may be empty and is dereferenced here
    // because the visit was just saved.
    Visit visit = *reg().loadVisit(moved.serial, -1);
    visit.details.consultantId = 2;
    // updateVisit returns the token the visit has after the save. Consultant 2 already has token 1
    // that day, so the moved visit gets 2.
    QCOMPARE(reg().updateVisit(visit, 1), 2);
    QCOMPARE(reg().loadVisit(moved.serial, -1)->token, 2);
    QCOMPARE(reg().loadVisit(moved.serial, -1)->details.consultantId, 2);
    QCOMPARE(reg().previewToken(1, m_today), 1); // the old consultant's token is free again

    // Saved again with the same consultant, the visit keeps its token.
    visit = *reg().loadVisit(moved.serial, -1);
    visit.details.age = u"40"_s;
    QCOMPARE(reg().updateVisit(visit, 1), 2);
    QCOMPARE(reg().loadVisit(moved.serial, -1)->details.age, u"40"_s);

    // A visit of another day takes the first free token of its own day.
    const SavedVisit earlier = registerVisit(u"EARLIER"_s, m_today.addDays(-1), 1);
    visit = *reg().loadVisit(earlier.serial, -1);
    visit.details.consultantId = 2;
    // Tokens 1 and 2 of consultant 2 are taken on 13 December but none on the 12th, so this visit
    // gets 1.
    QCOMPARE(reg().updateVisit(visit, 1), 1);
}

void tst_Registration::theConsultantOfAnEarlierSessionsVisitStays()
{
    const SavedVisit saved = registerVisit(u"OLD SESSION"_s, m_today, 1);
    // A visit without a fee line counts as one of session 1.
    QVERIFY(reg().mayChangeConsultant(saved.serial, 1));
    QVERIFY(!reg().mayChangeConsultant(saved.serial, 2));
    // This fee line carries session 3, which now replaces the assumed session 1. Session 3 may
    // change the consultant and session 4 may not.
    db().exec(u"INSERT INTO PAccount (LOC, RefNo, ACTNo, PRNo, Amount, SnId) "
              "VALUES (4, ?, 113, ?, 500, 3)"_s,
        {saved.serial, saved.mrNumber});
    QVERIFY(reg().mayChangeConsultant(saved.serial, 3));
    QVERIFY(!reg().mayChangeConsultant(saved.serial, 4));

    Visit visit = *reg().loadVisit(saved.serial, -1);
    // The unary plus turns each lambda into a plain function pointer. Two lambdas have different
    // types, and the braced list needs one common type.
    for (auto change : {+[](Visit &v) { v.details.consultantId = 2; },
             +[](Visit &v) {
                 v.details.departmentId = 2;
             }}) {
        // Works on a copy, so the department is tried without the consultant change before it, and
        // `visit` stays unchanged for the correction below.
        Visit changed = visit;
        change(changed);
        try {
            reg().updateVisit(changed, 4);
            QFAIL("the consultant changed");
        } catch (const CommandRefused &refusal) {
            QCOMPARE(refusal.title(), u"Consultant"_s);
            QCOMPARE(refusal.text(), EarlierSessionConsultantText);
        }
    }
    QCOMPARE(reg().loadVisit(saved.serial, -1)->details.consultantId, 1);
    // The rest of the visit can still be corrected.
    visit.details.age = u"51"_s;
    QCOMPARE(reg().updateVisit(visit, 4), 1);
    QCOMPARE(reg().loadVisit(saved.serial, -1)->details.age, u"51"_s);
}

void tst_Registration::aSaveAfterAnotherDesksSaveIsRefused()
{
    const SavedVisit saved = registerVisit(u"AYESHA"_s, m_today);
    auto other = m_test->connectAgain();
    Registration desk1(db(), u"WS1"_s);
    Registration desk2(*other, u"WS2"_s);
    // Both desks load before either one saves. This makes the second desk's copy out of date once
    // the first has saved.
    Visit first = *desk1.loadVisit(saved.serial, -1);
    Visit second = *desk2.loadVisit(saved.serial, -1);

    // The refusal names the time of the first desk's save, so the clock is set to a recognisable
    // value just before it.
    Clock::setFixed(QDateTime(m_today, QTime(10, 5, 7)));
    first.details.age = u"40"_s;
    desk1.updateVisit(first, 1, [&] {
        db().exec(u"INSERT INTO PAccount (LOC, RefNo, ACTNo, PRNo, Amount, Disc) "
                  "VALUES (4, ?, 113, ?, 500, 100)"_s,
            {saved.serial, saved.mrNumber});
    });
    second.details.age = u"41"_s;
    bool billWritten = false;
    try {
        desk2.updateVisit(second, 1, [&] { billWritten = true; });
        QFAIL("the second desk overwrote the first one's save");
    } catch (const ChangedElsewhere &changed) {
        QCOMPARE(changed.workstation(), u"WS1"_s);
        QCOMPARE(changed.title(), u"Changed"_s);
        QCOMPARE(changed.text(), ChangedElsewhereText.arg(u"WS1"_s, u"13/12/2026 10:05:07"_s));
    }
    // The refusal comes before the callback runs, so a refused save writes no bill lines either.
    QVERIFY(!billWritten);
    QCOMPARE(desk1.loadVisit(saved.serial, -1)->details.age, u"40"_s);
    QCOMPARE(queryRows(db(), u"SELECT Disc FROM PAccount"_s).size(), 1);

    // Loaded again, the second desk saves on top of what the first one saved.
    second = *desk2.loadVisit(saved.serial, -1);
    second.details.age = u"41"_s;
    desk2.updateVisit(second, 1);
    QCOMPARE(desk1.loadVisit(saved.serial, -1)->details.age, u"41"_s);
    // `first` was loaded before the second desk's save, so the same rule now refuses desk 1.
    QVERIFY_THROWS_EXCEPTION(ChangedElsewhere, desk1.updateVisit(first, 1));
}

void tst_Registration::aNewPatientAndAVisitOfAKnownOne()
{
    const SavedVisit first = registerVisit(u"AYESHA"_s, m_today);
    QCOMPARE(first.patientId, 1);
    // A second visit of the loaded patient changes that patient instead of adding one.
    PatientDetails changed = *reg().loadPatient(first.patientId);
    changed.contact = u"0300-1234567"_s;
    VisitDetails v;
    v.date = m_today;
    v.departmentId = 1;
    v.consultantId = 2;
    const SavedVisit second = reg().saveNewVisit(first.patientId, changed, v, 0);
    QCOMPARE(second.patientId, first.patientId);
    QCOMPARE(CountRecords(db(), u"Patients"_s, {}), 1);
    QCOMPARE(CountRecords(db(), u"PHistory"_s, u"PID = ?"_s, {first.patientId}), 2);
    QCOMPARE(reg().loadPatient(first.patientId)->contact, u"0300-1234567"_s);
}

void tst_Registration::aPreviewedNumberTakenMeanwhileIsNotOverwritten()
{
    auto other = m_test->connectAgain();
    // Both counters show the same previews ...
    QCOMPARE(reg().previewMrNumber(m_today), u"202612-00001"_s);
    // A preview reserves nothing: both connections see 00001 until one of them saves. The final
    // numbers are settled at the save.
    QCOMPARE(Registration(*other, u"WS2"_s).previewMrNumber(m_today), u"202612-00001"_s);
    QCOMPARE(reg().nextPatientId(), 1);
    // ... and both save new patients: different MR numbers, tokens and patient numbers, and
    // nobody's patient is overwritten by the number the other screen showed.
    const SavedVisit a = registerVisit(u"FIRST"_s, m_today, 1);
    const SavedVisit b = registerVisit(u"SECOND"_s, m_today, 1, std::nullopt, other.get());
    QVERIFY(a.mrNumber != b.mrNumber);
    QVERIFY(a.token != b.token);
    QVERIFY(a.patientId != b.patientId);
    QCOMPARE(reg().loadPatient(a.patientId)->name, u"FIRST"_s);
    QCOMPARE(reg().loadPatient(b.patientId)->name, u"SECOND"_s);
}

void tst_Registration::emptyFieldsGetTheirStoredDefaults()
{
    registerVisit(u"PLAIN"_s, m_today);
    // The last argument is the number of columns to read; it and the row indexes below must follow
    // the SELECT list.
    const auto row = LoadRowValues(db(),
        u"SELECT Address, PContactNo, CNIC, Age, AttContactNo, Refby, "
        "Admitted FROM QPatientRecord WHERE PRNo = ?"_s,
        {u"202612-00001"_s}, 7);
    QCOMPARE(row[0].toString(), u".."_s);
    QCOMPARE(row[1].toString(), u"000"_s);
    QCOMPARE(row[2].toString(), u"00000-0000000-0"_s);
    QCOMPARE(row[3].toString(), u".."_s);
    QCOMPARE(row[4].toString(), u"000"_s);
    QCOMPARE(row[5].toString(), u".."_s);
    QCOMPARE(row[6].toInt(), 0);
}

void tst_Registration::namesRoundTripExactly_data()
{
    QTest::addColumn<QString>("name");
    // An apostrophe would end an SQL string literal if the name were pasted into the statement.
    QTest::newRow("apostrophe") << u"D'SOUZA"_s;
    QTest::newRow("urdu") << u"\u0645\u062D\u0645\u062F \u0639\u0644\u06CC"_s;
    QTest::newRow("arabic") << u"\u0639\u0628\u062F\u0627\u0644\u0644\u0647"_s;
}

void tst_Registration::namesRoundTripExactly()
{
    QFETCH(QString, name);
    const SavedVisit saved = registerVisit(name, m_today);
    // Names are stored in upper case. The Urdu and Arabic letters have no case, so for them
    // toUpper changes nothing and the text must come back exactly.
    QCOMPARE(reg().loadVisit(saved.serial, -1)->patient.name, name.toUpper());
}

void tst_Registration::browsingSkipsAdmittedAndDeletedVisits()
{
    // A new database numbers these visits 1 to 5, which is why the serials below can be written as
    // constants.
    for (int i = 1; i <= 5; ++i)
        registerVisit(u"P%1"_s.arg(i), m_today);
    db().exec(u"UPDATE PHistory SET Admitted = 1 WHERE SNO = 2"_s);
    reg().deleteVisit(4);
    QCOMPARE(reg().loadVisit(2, -1)->serial, 1); // down past the admitted visit
    QCOMPARE(reg().loadVisit(2, +1)->serial, 3);
    QCOMPARE(reg().loadVisit(4, +1)->serial, 5); // up past the deleted one
    QVERIFY(!reg().loadVisit(6, +1)); // past the last: nothing
    QVERIFY(!reg().loadVisit(0, -1));
}

void tst_Registration::oldVisitsAreLocked()
{
    const SavedVisit yesterday = registerVisit(u"OLD"_s, m_today.addDays(-1));
    Visit visit = *reg().loadVisit(yesterday.serial, -1);
    QVERIFY(reg().isLocked(visit, m_today));
    const SavedVisit today = registerVisit(u"NEW"_s, m_today);
    visit = *reg().loadVisit(today.serial, -1);
    QVERIFY(!reg().isLocked(visit, m_today));
    // Today's visit is locked once a newer visit has another date.
    registerVisit(u"FUTURE"_s, m_today.addDays(1));
    // `visit` was not loaded again; the answer changes because isLocked also looks at the newer
    // visits in the database.
    QVERIFY(reg().isLocked(visit, m_today));
}

void tst_Registration::deletingAVisit()
{
    const SavedVisit first = registerVisit(u"TWICE"_s, m_today);
    const SavedVisit second = registerVisit(u"TWICE"_s, m_today, 2, first.patientId);
    db().exec(
        u"INSERT INTO PAccount (LOC, RefNo, ACTNo, PRNo, Amount) VALUES (4, ?, 113, ?, 500)"_s,
        {second.serial, second.mrNumber});
    db().exec(u"INSERT INTO Lab (InvNo, PRNo) VALUES (7, ?)"_s, {second.mrNumber});
    // LabTest has no MR number here. It belongs to the visit only through InvNo 7 of the Lab row,
    // so the delete must follow that link.
    db().exec(u"INSERT INTO LabTest (RnSNO, InvNo, Code) VALUES (1, 7, 'CBC')"_s);
    db().exec(u"INSERT INTO TempAcc (PRNO, CompN) VALUES (?, 'WS1'), (?, 'WS2')"_s,
        {second.mrNumber, second.mrNumber});

    reg().deleteVisit(second.serial);
    QCOMPARE(CountRecords(db(), u"PHistory"_s, {}), 1);
    QCOMPARE(CountRecords(db(), u"PAccount"_s, {}), 0);
    QCOMPARE(CountRecords(db(), u"Lab"_s, {}), 0);
    QCOMPARE(CountRecords(db(), u"LabTest"_s, {}), 0);
    QCOMPARE(CountRecords(db(), u"TempAcc"_s, u"CompN = 'WS2'"_s), 1); // another workstation's
    QCOMPARE(CountRecords(db(), u"Patients"_s, {}), 1); // the first visit still needs the patient
    reg().deleteVisit(first.serial);
    QCOMPARE(CountRecords(db(), u"Patients"_s, {}), 0);

    const SavedVisit admitted = registerVisit(u"WARD"_s, m_today);
    db().exec(u"UPDATE PHistory SET OPDEmerg = 1 WHERE SNO = ?"_s, {admitted.serial});
    // value_or turns "no refusal" into an empty string, so a missing refusal fails the comparison
    // instead of dereferencing an empty optional.
    QCOMPARE(reg().deleteRefusal(admitted.serial).value_or(QString()), EmergencyVisitText);
}

void tst_Registration::deletingAVisitTakesItsAlertsAndSparesPharmacyPostings()
{
    const SavedVisit visit = registerVisit(u"AYESHA"_s, m_today);
    const SavedVisit other = registerVisit(u"BILAL"_s, m_today);
    db().exec(u"INSERT INTO Lab (InvNo, PRNo) VALUES (7, ?)"_s, {visit.mrNumber});
    // A saved alert and an unsaved one of the visit, one of another visit.
    db().exec(u"INSERT INTO TestAlert (InvNo, PRNo, Code, SNO, TestName, Sav) VALUES "
              "(7, ?, 'GLU', 1, 'Glucose', 1), (7, ?, 'CBC', 2, 'Blood Count', 0), "
              "(8, ?, 'GLU', 1, 'Glucose', 0)"_s,
        {visit.mrNumber, visit.mrNumber, other.mrNumber});
    reg().deleteVisit(visit.serial);
    // Comparing the list of MR numbers checks both how many alerts remain and whose they are.
    QCOMPARE(queryRows(db(), u"SELECT PRNo FROM TestAlert"_s), QStringList {other.mrNumber});

    // A pharmacy sale posted under the MR number keeps the visit, asked before or at delete.
    db().exec(u"INSERT INTO PAccount (LOC, RefNo, ACTNo, PRNo, Amount) VALUES "
              "(4, ?, 113, ?, 500), (11, 31, 108, ?, 250)"_s,
        {other.serial, other.mrNumber, other.mrNumber});
    QCOMPARE(reg().deleteRefusal(other.serial).value_or(QString()), OtherPostingsText);
    try {
        reg().deleteVisit(other.serial);
        QFAIL("the visit was deleted");
    } catch (const CommandRefused &refusal) {
        QCOMPARE(refusal.title(), u"Delete"_s);
        QCOMPARE(refusal.text(), OtherPostingsText);
    }
    // A refused delete must change nothing: the visit, both postings and its alert are still
    // there.
    QCOMPARE(CountRecords(db(), u"PHistory"_s, u"SNO = ?"_s, {other.serial}), 1);
    QCOMPARE(CountRecords(db(), u"PAccount"_s, {}), 2);
    QCOMPARE(CountRecords(db(), u"TestAlert"_s, {}), 1);
}

void tst_Registration::cnicDashes_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("shown");
    QTest::newRow("4 digits") << u"3520"_s << u"3520"_s;
    // Digits are grouped 5-7-1, and the dash appears as soon as a group is full: 4 digits get
    // none, 5 get one, 12 get two. Non-digits are dropped before grouping, and digits after the
    // 13th are cut off.
    QTest::newRow("5 digits") << u"35202"_s << u"35202-"_s;
    QTest::newRow("12 digits") << u"352021234567"_s << u"35202-1234567-"_s;
    QTest::newRow("13 digits") << u"3520212345671"_s << u"35202-1234567-1"_s;
    QTest::newRow("too many") << u"35202123456712"_s << u"35202-1234567-1"_s;
    QTest::newRow("letters dropped") << u"35a202"_s << u"35202-"_s;
}

void tst_Registration::cnicDashes()
{
    QFETCH(QString, typed);
    // QTEST fetches the "shown" column itself, so only "typed" is fetched above.
    QTEST(formatCnic(typed), "shown");
}

// The guiless main creates a QCoreApplication, so these tests need no display.
QTEST_GUILESS_MAIN(tst_Registration)
#include "tst_Registration.moc"
