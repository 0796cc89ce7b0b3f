// The doctor's page on the engine of this run: whose visits a user sees, which notes he may
// change and when, how notes are stored, the patient's history and the patient's accounts.
#include "Clock.h"
#include "CommandRunner.h"
#include "DataHelpers.h"
#include "DoctorsPage.h"
#include "Golden.h"
#include "MasterData.h"
#include "PatientAccounts.h"
#include "Registration.h"
#include "Schema.h"
#include "TestDatabase.h"
#include "TestReports.h"
#include "db/Connection.h"

#include <QTest>

using namespace vireo;
using namespace vireo::test;
using namespace Qt::StringLiterals;

// The settings row holding the combined-report choice.
constexpr int kCombinedRow = 25;

// Each test, and each row of a data-driven test, runs between its own init() and cleanup(), so it
// starts from a new database holding the same four visits and may change them freely. Tests write
// through DoctorsPage or PatientAccounts and then read the tables back with SQL, so a wrong value
// cannot hide behind the class that wrote it.
class tst_DoctorsPage : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void theDoctorLinkedToTheUserSeesHisVisits_data();
    void theDoctorLinkedToTheUserSeesHisVisits();
    void whatMayBeEdited_data();
    void whatMayBeEdited();
    void savingWritesTheManagedNotesAsTyped();
    void savingIsRefusedOnAnotherDayOrWithoutRights_data();
    void savingIsRefusedOnAnotherDayOrWithoutRights();
    void aSaveKeepsNotesAnotherDeskSavedMeanwhile();
    void emptyNotesAreMarkedForThatPatientOnly();
    void earlierVisitsAndLabInvoices();
    void medicinesByCodeOrNameStart();
    void theHistoryReport();
    void accountsAddUpExactly();
    void readOnlyResultsRefuseEveryWrite();

private:
    // Without a patient id a new patient is registered under the name. With an id the name is not
    // used and the visit is added to that patient.
    SavedVisit visit(const QString &name, const QDate &date, qint64 doctor,
        std::optional<qint64> patient = std::nullopt);
    QStringList notesOf(const QString &mrNumber);
    static SectionRights consultation(std::initializer_list<Flag> flags);
    Database &db() { return m_test->db(); }

    // Owns the database that db() hands out, so db() may be called only between init() and
    // cleanup().
    std::unique_ptr<TestDatabase> m_test;
    // The day the clock is fixed to and the day passed to the page as today. Golden texts and
    // expected messages contain it, so changing it means changing them too.
    const QDate m_today {2026, 12, 13};
    SavedVisit m_yesterday; // Ayesha's first visit, doctor 3
    SavedVisit m_ayesha; // her visit today, doctor 3
    SavedVisit m_bilal; // today, doctor 5
    SavedVisit m_chand; // today, doctor 1234
};

void tst_DoctorsPage::init()
{
    // Saves are stamped from this clock, so it must show the same day as m_today, which the tests
    // pass as the current day.
    Clock::setFixed(QDateTime(m_today, QTime(11, 30, 5)));
    m_test = std::make_unique<TestDatabase>();
    schema::initDatabase(db(), {u"/tmp/"_s, {}, m_today});
    // Fixed heading values, because the reports made by these tests are compared with stored
    // golden text.
    Session().ClinicName = u"AL-SHIFA CLINIC"_s;
    Session().ClinicAddress = u"12 Mall Road, Lahore"_s;
    Session().ClinicPhone = u"042-1234567"_s;
    Session().ReportHeadingFlag = true;
    saveDepartment(db(), {1, u"Medicine"_s}, SaveAs::New);
    // The consultants name department 1, so it is saved before them. The id 1234 is there to show
    // that a number longer than one digit is read in full from a user's setting.
    for (const auto &[id, name] :
        {std::pair {3, u"DR THREE"_s}, std::pair {5, u"DR FIVE"_s}, std::pair {1234, u"DR LONG"_s}})
        saveConsultant(db(), {id, name, 1, {}, {}, {}, 500, true}, SaveAs::New);
    // Yesterday's visit comes first because it creates the patient whose id the next visit reuses.
    // Ayesha therefore has two visits under one patient id but with two MR numbers.
    m_yesterday = visit(u"AYESHA KHAN"_s, m_today.addDays(-1), 3);
    m_ayesha = visit({}, m_today, 3, m_yesterday.patientId);
    m_bilal = visit(u"BILAL"_s, m_today, 5);
    m_chand = visit(u"CHAND"_s, m_today, 1234);
}

void tst_DoctorsPage::cleanup()
{
    // The fixed time is shared by the whole process and not tied to the database, so it has to be
    // undone separately or it would reach whatever runs next.
    m_test.reset();
    Clock::reset();
}

SavedVisit tst_DoctorsPage::visit(
    const QString &name, const QDate &date, qint64 doctor, std::optional<qint64> patient)
{
    // For a known patient the stored details are loaded first, so that saving does not blank the
    // name. The id must exist, because the result of loadPatient() is dereferenced unchecked.
    Registration reg(db(), u"WS1"_s);
    PatientDetails p;
    if (patient)
        p = *reg.loadPatient(*patient);
    else
        p.name = name;
    p.address = u"12 MALL ROAD"_s;
    p.contact = u"0300-1234567"_s;
    p.cnic = u"35202-1234567-1"_s;
    VisitDetails v;
    v.date = date;
    v.departmentId = 1;
    v.consultantId = doctor;
    v.age = u"34"_s;
    return reg.saveNewVisit(patient, p, v, 0);
}

QStringList tst_DoctorsPage::notesOf(const QString &mrNumber)
{
    // COALESCE keeps a note never written apart from one written as empty. A row reads
    // "NULL|NULL|NULL|NULL" before the first save, and "|X-RAY CHEST||Walk daily" when history and
    // medicine were saved empty.
    return queryRows(db(),
        u"SELECT COALESCE(History, 'NULL'), COALESCE(Tests, 'NULL'), COALESCE(Medicine, 'NULL'), "
        "COALESCE(Advice, 'NULL') FROM PHistory WHERE PRNo = ?"_s,
        {mrNumber});
}

SectionRights tst_DoctorsPage::consultation(std::initializer_list<Flag> flags)
{
    // Starts with nothing granted, so a test has exactly the flags it lists and a missing one
    // shows up as a refusal or an unwritten note.
    SectionRights rights;
    for (Flag flag : flags)
        rights.set(ConsultationSection, flag, true);
    return rights;
}

// The stored setting is a text that starts with the doctor's number and goes on with padding and a
// name. The number 0 stands for every doctor and -1 for none.
void tst_DoctorsPage::theDoctorLinkedToTheUserSeesHisVisits_data()
{
    QTest::addColumn<QString>("seePat");
    QTest::addColumn<qint64>("doctor");
    QTest::addColumn<QStringList>("listed");
    QTest::newRow("doctor 3") << u"3      DR THREE"_s << qint64(3)
                              << QStringList {u"AYESHA KHAN"_s};
    // The spaces after the number do not shrink for a longer one, so the number has to be read up
    // to the first space and not from a fixed width.
    QTest::newRow("doctor 1234, four digits")
        << u"1234      DR LONG"_s << qint64(1234) << QStringList {u"CHAND"_s};
    // The names are expected in the reverse of the order in which init() registered the visits.
    QTest::newRow("all doctors") << u"0      All"_s << qint64(0)
                                 << QStringList {u"CHAND"_s, u"BILAL"_s, u"AYESHA KHAN"_s};
    QTest::newRow("none") << u"-1     None"_s << qint64(-1) << QStringList {};
    // A user with no setting is treated like doctor 0 and sees the visits of all doctors, not an
    // empty list.
    QTest::newRow("no value") << QString() << qint64(0)
                              << QStringList {u"CHAND"_s, u"BILAL"_s, u"AYESHA KHAN"_s};
}

void tst_DoctorsPage::theDoctorLinkedToTheUserSeesHisVisits()
{
    QFETCH(QString, seePat);
    QFETCH(qint64, doctor);
    QFETCH(QStringList, listed);
    // An empty QVariant binds NULL, so the "no value" row tests a user whose setting was never
    // filled in, not one with an empty text.
    db().exec(u"INSERT INTO Users (Name, Act, SeePat) VALUES ('DOC', 1, ?)"_s,
        {seePat.isEmpty() ? QVariant() : seePat});
    // The new user has the highest UID, which is how the test learns the number the database gave
    // him.
    const qint64 user = LargestNumber(db(), u"Users"_s, u"UID"_s);
    DoctorsPage page(db());
    QCOMPARE(page.seePat(user), seePat);
    // The lookup works in two steps: seePat() returns the stored text unchanged and doctorNumber()
    // takes the number from it. That number is what the visit queries filter by.
    QCOMPARE(DoctorsPage::doctorNumber(page.seePat(user)), doctor);
    QStringList names;
    for (const DayVisit &v : page.dayVisits(m_today, doctor))
        names << v.name;
    QCOMPARE(names, listed);
    // A visit chosen in patient search is listed when it is the doctor's.
    const qint64 shown = page.visitWithMrNumber(m_bilal.mrNumber, doctor).size();
    // Bilal's visit belongs to doctor 5. Doctors 3 and 1234 and the setting -1 get no row for his
    // MR number, while 0 gets one, so search cannot get round the filter of the day's list.
    QCOMPARE(shown, qint64(doctor == 0 || doctor == 5 ? 1 : 0));
}

// Each flag opens one kind of note: rA the history, RB the proposals, RD the prescription, and RC
// the lab tests and other records. The rows then vary the day, the selection and the lab invoice
// to show which of these each kind also depends on.
void tst_DoctorsPage::whatMayBeEdited_data()
{
    QTest::addColumn<bool>("today");
    QTest::addColumn<bool>("selected");
    QTest::addColumn<QList<int>>("flags");
    QTest::addColumn<bool>("labInvoice");
    // history, proposals, prescription, lab tests, other records
    QTest::addColumn<QList<bool>>("expected");
    const QList<int> all {int(Flag::rA), int(Flag::RB), int(Flag::RC), int(Flag::RD)};
    QTest::newRow("today, every right")
        << true << true << all << true << QList<bool> {true, true, true, true, true};
    // The three notes close once the visit's day is over, but lab tests and other records stay
    // open, as they do not depend on the day.
    QTest::newRow("yesterday, every right")
        << false << true << all << true << QList<bool> {false, false, false, true, true};
    // Without a selected visit nothing can be edited, whatever the rights are.
    QTest::newRow("no visit selected")
        << true << false << all << true << QList<bool> {false, false, false, false, false};
    QTest::newRow("history only") << true << true << QList<int> {int(Flag::rA)} << true
                                  << QList<bool> {true, false, false, false, false};
    QTest::newRow("proposals only") << true << true << QList<int> {int(Flag::RB)} << true
                                    << QList<bool> {false, true, false, false, false};
    QTest::newRow("prescription only") << true << true << QList<int> {int(Flag::RD)} << true
                                       << QList<bool> {false, false, true, false, false};
    // RC alone opens the other records. The lab tests also need a lab invoice on the visit, so
    // here they stay closed.
    QTest::newRow("lab record, no invoice") << true << true << QList<int> {int(Flag::RC)} << false
                                            << QList<bool> {false, false, false, false, true};
    QTest::newRow("yesterday, history only") << false << true << QList<int> {int(Flag::rA)} << false
                                             << QList<bool> {false, false, false, false, false};
}

// noteEditing() decides from its four arguments alone, so this test uses neither the page nor the
// visits in the database.
void tst_DoctorsPage::whatMayBeEdited()
{
    QFETCH(bool, today);
    QFETCH(bool, selected);
    QFETCH(QList<int>, flags);
    QFETCH(bool, labInvoice);
    QFETCH(QList<bool>, expected);
    SectionRights rights;
    for (int flag : flags)
        rights.set(ConsultationSection, Flag(flag), true);
    const NoteEditing e = noteEditing(rights, today, selected, labInvoice);
    // The outer parentheses keep the preprocessor from splitting the braced list at its commas
    // into several macro arguments.
    QCOMPARE((QList<bool> {e.history, e.proposals, e.prescription, e.labTests, e.otherRecords}),
        expected);
}

// The notes are given in the order history, proposals, prescription, advice, which is also the
// column order of notesOf(). Empty input is treated in two ways: history and prescription are
// overwritten with it, while proposals and advice keep what is stored.
void tst_DoctorsPage::savingWritesTheManagedNotesAsTyped()
{
    DoctorsPage page(db());
    // Gives the visit proposals and advice to lose. It runs before notes() is called, so the copy
    // handed to the save matches the stored row.
    db().exec(u"UPDATE PHistory SET Tests = 'CBC', Advice = 'REST' WHERE PRNo = ?"_s,
        {m_ayesha.mrNumber});
    const SectionRights all = consultation({Flag::RSav, Flag::rA, Flag::RB, Flag::RC, Flag::RD});
    // Empty proposals and advice leave what is stored; an apostrophe is stored as typed.
    page.saveNotes(m_ayesha.mrNumber, page.notes(m_ayesha.mrNumber),
        {u"Pain in the knee's joint \n"_s, u"  "_s, u"PANADOL\nBRUFEN\n"_s, {}}, all, m_today);
    // Outer white space is trimmed, so "joint \n" is stored as "joint", but the line break between
    // the two medicines stays. The proposals typed as two spaces count as empty, so CBC survives.
    QCOMPARE(notesOf(m_ayesha.mrNumber),
        QStringList {u"Pain in the knee's joint|CBC|PANADOL\nBRUFEN|REST"_s});
    // An empty history is written.
    page.saveNotes(m_ayesha.mrNumber, page.notes(m_ayesha.mrNumber),
        {{}, u"X-RAY CHEST"_s, {}, u"Walk daily"_s}, all, m_today);
    // The prescription was passed empty, so PANADOL and BRUFEN are gone, while the filled
    // proposals and advice replace CBC and REST.
    QCOMPARE(notesOf(m_ayesha.mrNumber), QStringList {u"|X-RAY CHEST||Walk daily"_s});
    // Only the notes the user manages: the history here, not the prescription.
    page.saveNotes(m_ayesha.mrNumber, page.notes(m_ayesha.mrNumber),
        {u"Fever"_s, u"LFT"_s, u"ASPIRIN"_s, u"Rest"_s}, consultation({Flag::RSav, Flag::rA}),
        m_today);
    // Four new texts were passed but only rA is granted, so only "Fever" arrives. The others are
    // skipped without an exception.
    QCOMPARE(notesOf(m_ayesha.mrNumber), QStringList {u"Fever|X-RAY CHEST||Walk daily"_s});
    // The other visits are untouched.
    QCOMPARE(notesOf(m_bilal.mrNumber), QStringList {u"NULL|NULL|NULL|NULL"_s});
    // Yesterday's visit has the same patient, so this also shows that a save goes by MR number and
    // not by patient.
    QCOMPARE(notesOf(m_yesterday.mrNumber), QStringList {u"NULL|NULL|NULL|NULL"_s});
}

// Each row breaks one condition and meets the others, so the expected text shows which check
// refused the save.
void tst_DoctorsPage::savingIsRefusedOnAnotherDayOrWithoutRights_data()
{
    QTest::addColumn<bool>("yesterday");
    QTest::addColumn<QList<int>>("flags");
    QTest::addColumn<QString>("refusal");
    const QList<int> all {
        int(Flag::RSav), int(Flag::rA), int(Flag::RB), int(Flag::RC), int(Flag::RD)};
    QTest::newRow("yesterday's visit") << true << all << NotesOfTodayText;
    QTest::newRow("no right to save")
        << false << QList<int> {int(Flag::rA), int(Flag::RB), int(Flag::RD)}
        << refusalText(Refusal::NotGranted);
    // RC covers lab records, not notes. With only RSav and RC there is no note this user could
    // write, so the save is refused instead of ending without effect.
    QTest::newRow("no note managed")
        << false << QList<int> {int(Flag::RSav), int(Flag::RC)} << NoNotesRightText;
}

void tst_DoctorsPage::savingIsRefusedOnAnotherDayOrWithoutRights()
{
    QFETCH(bool, yesterday);
    QFETCH(QList<int>, flags);
    QFETCH(QString, refusal);
    SectionRights rights;
    for (int flag : flags)
        rights.set(ConsultationSection, Flag(flag), true);
    const QString mr = yesterday ? m_yesterday.mrNumber : m_ayesha.mrNumber;
    try {
        DoctorsPage(db()).saveNotes(mr, {}, {u"H"_s, u"T"_s, u"M"_s, u"A"_s}, rights, m_today);
        // QFAIL returns from the test, so a save that goes through is reported here and not as a
        // difference in the notes below.
        QFAIL("saved");
    } catch (const CommandRefused &refused) {
        QCOMPARE(refused.text(), refusal);
    }
    // A refusal must come before any write: all four columns are still NULL, not only the one that
    // caused it.
    QCOMPARE(notesOf(mr), QStringList {u"NULL|NULL|NULL|NULL"_s});
}

// A save receives the notes as its desk loaded them and compares them with the stored ones before
// writing. If another desk changed them in between, it throws and writes nothing. The notes
// returned by a successful save are the base for that desk's next one.
void tst_DoctorsPage::aSaveKeepsNotesAnotherDeskSavedMeanwhile()
{
    const SectionRights all = consultation({Flag::RSav, Flag::rA, Flag::RB, Flag::RD});
    // A second connection to the same database plays the other desk. It is declared before the
    // page that uses it, so it is destroyed after it.
    const auto other = m_test->connectAgain();
    DoctorsPage room(db(), u"room-1"_s);
    DoctorsPage assistant(*other, u"room-2"_s);
    const QString mr = m_ayesha.mrNumber;
    // Both desks load before either saves, which is what makes the later of the two saves a
    // conflict.
    const VisitNotes roomLoaded = room.notes(mr);
    VisitNotes assistantLoaded = assistant.notes(mr);

    // Showing an earlier visit marks the unwritten notes "...": that is no change.
    room.markEmptyNotes(m_ayesha.patientId);
    // Moves the clock on from the 11:30:05 of init(), so that the time in the message can only be
    // that of the assistant's save.
    Clock::setFixed(QDateTime(m_today, QTime(11, 40, 0)));
    assistantLoaded = assistant.saveNotes(
        mr, assistantLoaded, {u"A's history"_s, u"CBC"_s, u"PANADOL"_s, u"Rest"_s}, all, m_today);
    QCOMPARE(assistantLoaded.history, u"A's history"_s);
    try {
        room.saveNotes(mr, roomLoaded, {u"B"_s, {}, u"BRUFEN"_s, {}}, all, m_today);
        QFAIL("saved over the other desk's notes");
    } catch (const NotesChangedElsewhere &changed) {
        QCOMPARE(changed.title(), u"Changed"_s);
        // The desk and the time come from the assistant's save, not from the room that is being
        // refused.
        QCOMPARE(changed.text(),
            u"The notes of this visit were saved at room-2 on 13/12/2026 11:40:00, after you "
            "opened them. Your changes are not saved. Do you want to load the visit's notes "
            "again?"_s);
        QCOMPARE(changed.workstation(), u"room-2"_s);
    }
    QCOMPARE(notesOf(mr), QStringList {u"A's history|CBC|PANADOL|Rest"_s});

    // Loaded again, the room's save goes through; the assistant's copy is now the stale one,
    // and his own earlier save does not make it current.
    room.saveNotes(mr, room.notes(mr), {u"B"_s, {}, u"BRUFEN"_s, {}}, all, m_today);
    // The room typed no proposals or advice, so the assistant's CBC and Rest remain, while history
    // and prescription are replaced.
    QCOMPARE(notesOf(mr), QStringList {u"B|CBC|BRUFEN|Rest"_s});
    QVERIFY_THROWS_EXCEPTION(NotesChangedElsewhere,
        assistant.saveNotes(mr, assistantLoaded, {u"C"_s, {}, {}, {}}, all, m_today));
    QCOMPARE(notesOf(mr), QStringList {u"B|CBC|BRUFEN|Rest"_s});
    // A desk saving twice in a row compares with what it saved itself.
    const VisitNotes saved = room.saveNotes(mr, room.notes(mr), {u"D"_s, {}, {}, {}}, all, m_today);
    room.saveNotes(mr, saved, {u"E"_s, {}, {}, {}}, all, m_today);
    // BRUFEN is gone because both saves passed an empty prescription, which is written. CBC and
    // Rest stay because empty proposals and advice are not.
    QCOMPARE(notesOf(mr), QStringList {u"E|CBC||Rest"_s});
}

// The marking covers all visits of one patient, here today's and yesterday's. It fills only notes
// that are NULL, so the stored "Cough" stays.
void tst_DoctorsPage::emptyNotesAreMarkedForThatPatientOnly()
{
    db().exec(u"UPDATE PHistory SET History = 'Cough' WHERE PRNo = ?"_s, {m_ayesha.mrNumber});
    DoctorsPage(db()).markEmptyNotes(m_ayesha.patientId);
    QCOMPARE(notesOf(m_ayesha.mrNumber), QStringList {u"Cough|...|...|..."_s});
    QCOMPARE(notesOf(m_yesterday.mrNumber), QStringList {u"...|...|...|..."_s});
    QCOMPARE(notesOf(m_bilal.mrNumber), QStringList {u"NULL|NULL|NULL|NULL"_s});
    QCOMPARE(notesOf(m_chand.mrNumber), QStringList {u"NULL|NULL|NULL|NULL"_s});
}

void tst_DoctorsPage::earlierVisitsAndLabInvoices()
{
    DoctorsPage page(db());
    // The list includes today's visit and runs from newest to oldest, while the numbers count from
    // the oldest. Today's visit is therefore first with number 2.
    const QList<EarlierVisit> earlier = page.earlierVisits(m_ayesha.patientId);
    QCOMPARE(earlier.size(), 2);
    QCOMPARE(earlier[0].number, 2);
    QCOMPARE(earlier[0].mrNumber, m_ayesha.mrNumber);
    QCOMPARE(earlier[0].date, m_today);
    QCOMPARE(earlier[1].number, 1);
    QCOMPARE(earlier[1].date, m_today.addDays(-1));
    QCOMPARE(earlier[1].doctor, u"DR THREE"_s);
    QCOMPARE(earlier[1].department, u"Medicine"_s);
    // A lab invoice belongs to a visit through its MR number, so Bilal's invoice must not show up
    // for Ayesha.
    db().exec(u"INSERT INTO Lab (InvNo, PRNo) VALUES (7, ?)"_s, {m_bilal.mrNumber});
    QVERIFY(page.hasLabInvoice(m_bilal.mrNumber));
    QVERIFY(!page.hasLabInvoice(m_ayesha.mrNumber));
}

void tst_DoctorsPage::medicinesByCodeOrNameStart()
{
    db().exec(u"INSERT INTO Company (ID, Name) VALUES (1, 'GSK'), (2, 'ABBOTT')"_s);
    // The code X%1 contains a per cent sign on purpose, to show that one typed by the user is not
    // a wildcard in the search.
    db().exec(u"INSERT INTO Stock (Code, Name, CMP) VALUES ('PAN01', 'PANADOL', 1), "
              "('BRU01', 'BRUFEN', 2), ('X%1', 'PANADOL EXTRA', 1)"_s);
    DoctorsPage page(db());
    const auto names = [&](const QString &typed) {
        QStringList list;
        for (const PickedMedicine &m : page.medicines(typed))
            list << m.name + u'/' + m.company;
        return list;
    };
    // Capitals do not matter. PANADOL EXTRA is found by its name alone, since its code starts with
    // X.
    QCOMPARE(names(u"pan"_s), (QStringList {u"PANADOL/GSK"_s, u"PANADOL EXTRA/GSK"_s}));
    QCOMPARE(names(u"bru01"_s), QStringList {u"BRUFEN/ABBOTT"_s});
    QCOMPARE(names(u"x%"_s), QStringList {u"PANADOL EXTRA/GSK"_s});
    // As a wildcard this would list all three medicines. Taken as a character it finds none,
    // because no code or name starts with it.
    QCOMPARE(names(u"%"_s), QStringList {});
    QCOMPARE(names(u"nothing"_s), QStringList {});
}

void tst_DoctorsPage::theHistoryReport()
{
    const SectionRights all = consultation({Flag::RSav, Flag::rA, Flag::RB, Flag::RD});
    // Written with SQL because saveNotes() refuses a visit of another day. The report then has an
    // older visit with notes to show beside today's.
    db().exec(u"UPDATE PHistory SET History = 'Cough for a week', Tests = 'CBC', Medicine = "
              "'SYRUP', Advice = 'Warm water' WHERE PRNo = ?"_s,
        {m_yesterday.mrNumber});
    DoctorsPage page(db());
    page.saveNotes(m_ayesha.mrNumber, {},
        {u"Cough better, patient's fever gone"_s, u"None"_s, u"PANADOL\nBRUFEN"_s, u"Rest"_s}, all,
        m_today);
    const auto layout = page.historyReport(m_ayesha.patientId);
    QVERIFY(layout);
    compareWithGolden(*layout, u"rptPatHistory.txt"_s);
    // A patient without visits gives no layout at all, so callers must test the result before they
    // print.
    QVERIFY(!page.historyReport(999));
}

void tst_DoctorsPage::accountsAddUpExactly()
{
    // Two equal postings of 10.5 less 0.25, which leaves 10.25 each. The totals below are twice
    // that: 21.00, 0.50 and 20.50.
    for (int i = 0; i < 2; ++i)
        db().exec(u"INSERT INTO PAccount (LOC, RefNo, ACTNo, Dat, Details, PRNo, DID, Amount, "
                  "Disc, AmountIn, CompN, UID) VALUES (4, 1, 3, ?, 'Dressing', ?, 3, 10.5, 0.25, "
                  "10.25, 'WS1', 0)"_s,
            {m_today, m_ayesha.mrNumber});
    PatientAccounts accounts(db());
    const QList<Posting> postings = accounts.postings(m_ayesha.mrNumber);
    QCOMPARE(postings.size(), 2);
    const PostingTotals totals = PatientAccounts::totals(postings);
    QCOMPARE(totals.amount.toString(2), u"21.00"_s);
    QCOMPARE(totals.discount.toString(2), u"0.50"_s);
    QCOMPARE(totals.amountIn.toString(2), u"20.50"_s);
    QCOMPARE(accounts.newestPostingMrNumber(), m_ayesha.mrNumber);
    const auto statement = accounts.statement(m_ayesha.mrNumber);
    QVERIFY(statement);
    compareWithGolden(*statement, u"rptPAccounts-accounts.txt"_s);
    // An MR number without postings gives no statement, not an empty one.
    QVERIFY(!accounts.statement(u"209912-00001"_s));
}

// In read-only mode each call that would write must throw before it touches a table, while lookups
// still work. The Lab rows are compared before and after, because an exception alone would not
// prove that nothing was stored.
void tst_DoctorsPage::readOnlyResultsRefuseEveryWrite()
{
    db().exec(u"INSERT INTO Lab (InvNo, PRNo) VALUES (7, ?)"_s, {m_bilal.mrNumber});
    db().exec(u"UPDATE TStack SET Valu = NULL WHERE SNO = ?"_s, {kCombinedRow});
    const QStringList before = queryRows(db(), u"SELECT InvNo, DTime FROM Lab"_s);
    TestReports reports(db(), u"WS1"_s);
    reports.setReadOnly(true);
    QCOMPARE(reports.newestInvoiceOf(m_bilal.mrNumber), qint64(7));
    QVERIFY_THROWS_EXCEPTION(CommandRefused, reports.stampDelivery(7, QTime(12, 0)));
    QVERIFY_THROWS_EXCEPTION(CommandRefused, reports.chooseCombined(true));
    QVERIFY_THROWS_EXCEPTION(CommandRefused, reports.combinedReport(7, true, false));
    QVERIFY_THROWS_EXCEPTION(CommandRefused, reports.countKindPrint(7, PrintableTest {}));
    QCOMPARE(queryRows(db(), u"SELECT InvNo, DTime FROM Lab"_s), before);
    // A choice that is unset reads as not chosen.
    QVERIFY(!reports.combinedChosen());
    // Reading the choice leaves an unset one unset.
    QCOMPARE(CountRecords(db(), u"TStack"_s, u"SNO = ? AND Valu IS NULL"_s, {kCombinedRow}), 1);
}

// The class with Q_OBJECT is defined in this .cpp, so the moc output has to be included here,
// after the class.
QTEST_MAIN(tst_DoctorsPage)
#include "tst_DoctorsPage.moc"
