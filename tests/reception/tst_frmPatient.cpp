// The registration screen, driven offscreen with the keyboard.
#include "Clock.h"
#include "DataHelpers.h"
#include "MasterData.h"
#include "MessageRecorder.h"
#include "Rights.h"
#include "StatusLine.h"
#include "TestDatabase.h"
#include "TestWorkstation.h"
#include "Widgets.h"
#include "frmPatient.h"

#include <QApplication>
#include <QComboBox>
#include <QDateEdit>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QToolButton>

using namespace vireo;
using namespace vireo::test;
using namespace Qt::StringLiterals;

// Drives a real frmPatient through key presses and mouse clicks, then compares its fields, the
// recorded messages and the database rows. init() builds the surroundings in order: workstation
// and connection, clock, master data, rights, message recorder, and the screen last, because the
// screen shows previews as soon as it opens. MessageRecorder supplies the answers to questions and
// keeps what was shown, so a test sets answers before the action that asks. registerByKeyboard()
// is the common path to a saved visit. cleanup() takes things down with the screen first, while
// the connection still exists.
class tst_frmPatient : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void opensWithPreviews();
    void threePatientsAndASecondVisitWithTheKeyboardAlone();
    void anEmptyNameIsRefused();
    void savesAreConfirmedInTheStatusBar();
    void cnicGetsItsDashesAsTyped();
    void deletingAsks();
    void theVisitDateIsTypedAsWrittenAndNotAfterToday();
    void rightsAndLockedVisits();

private:
    // The name is the widget's object name in the form, so renaming a widget there breaks the
    // lookups here.
    template<typename T> T *get(const char *name) { return requireChild<T>(m_screen.get(), name); }
    void registerByKeyboard(const QString &name);
    Database &db() { return SharedConnection(); }

    std::unique_ptr<TestWorkstation> m_workstation;
    std::unique_ptr<MessageRecorder> m_messages;
    std::unique_ptr<frmPatient> m_screen;
};

// The rights are cleared and granted again for each test because currentUser() outlives the
// screen; rightsAndLockedVisits() leaves it with none. The window must be active before a test
// starts, since QApplication::focusWidget() is what the keyboard helper follows.
void tst_frmPatient::init()
{
    m_workstation = std::make_unique<TestWorkstation>(u"counter-1"_s);
    m_workstation->openSharedConnection();
    Clock::setFixed(QDateTime(QDate(2026, 12, 13), QTime(10, 0)));
    saveDepartment(db(), {1, u"Medicine"_s}, SaveAs::New);
    saveConsultant(db(), {1, u"DR SAIMA"_s, 1, u"Physician"_s, {}, {}, 500, true}, SaveAs::New);
    currentUser() = {};
    for (Flag flag : {Flag::Rvw, Flag::RSav, Flag::REDT, Flag::Rdlt, Flag::RRPt})
        currentUser().rights.set(2, flag, true);
    m_messages = std::make_unique<MessageRecorder>();
    m_screen = std::make_unique<frmPatient>();
    m_screen->show();
    QApplication::setActiveWindow(m_screen.get());
    QVERIFY(QTest::qWaitForWindowActive(m_screen.get()));
}

void tst_frmPatient::cleanup()
{
    m_screen.reset();
    m_messages.reset();
    Clock::reset();
    m_workstation.reset();
}

// Types the name and presses Return until the focus stands on "cmdSave". The limit of 40 presses
// keeps a broken focus chain from looping for ever; the comparison after the loop then reports
// where it stopped. The answer is queued before the last Return, because that key press opens the
// question at once.
void tst_frmPatient::registerByKeyboard(const QString &name)
{
    auto *nameBox = get<QLineEdit>("txtName");
    nameBox->setFocus();
    QTest::keyClicks(nameBox, name);
    // Enter walks through the patient, visit and attendant fields to "Save" ...
    for (int i = 0; i < 40 && QApplication::focusWidget() != get<QPushButton>("cmdSave"); ++i)
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    QCOMPARE(QApplication::focusWidget(), get<QPushButton>("cmdSave"));
    // ... and presses it; the question is answered Yes.
    m_messages->answers = {Messages::Answer::Yes};
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
}

// Nothing is saved yet, so these numbers are previews: the first MR number of December 2026, the
// first patient and the first token. The combo box shows code, name and fee in one text, while
// currentData() carries the bare consultant code.
void tst_frmPatient::opensWithPreviews()
{
    QCOMPARE(m_screen->windowTitle(), u"Registration Form"_s);
    QCOMPARE(get<QLineEdit>("txtMRNo")->text(), u"202612-00001"_s);
    QCOMPARE(get<QLineEdit>("txtPatientID")->text(), u"1"_s);
    QCOMPARE(get<QLineEdit>("txtToken")->text(), u"1"_s);
    QCOMPARE(get<QComboBox>("cboDepartment")->currentText(), u"1      Medicine"_s);
    QCOMPARE(get<QComboBox>("cboConsultant")->currentText(), u"1      DR SAIMA      500"_s);
    QCOMPARE(get<QComboBox>("cboConsultant")->currentData().toInt(), 1);
    QCOMPARE(get<QLineEdit>("txtTime")->text(), u"10:00:00"_s);
}

// Three patients and a return visit give four visits but three patients. The fourth row reads
// "202612-00004 4 1 4": new visit numbers, with PID 1 again.
void tst_frmPatient::threePatientsAndASecondVisitWithTheKeyboardAlone()
{
    registerByKeyboard(u"ayesha khan"_s);
    QCOMPARE(m_messages->shown.last().title, u"Save OPD"_s);
    QCOMPARE(m_messages->shown.last().text, u"Do you want to save this record?"_s);
    QCOMPARE(get<QLineEdit>("txtName")->text(), u"AYESHA KHAN"_s);
    QCOMPARE(get<QLineEdit>("txtMRNo")->text(), u"202612-00001"_s);
    // The apostrophe in "o'neil" would end a string literal if the name were pasted into SQL. It
    // must come back as O'NEIL, in the capitals the screen gives to names.
    for (const QString &name : {u"bilal"_s, u"o'neil"_s}) {
        QTest::mouseClick(get<QPushButton>("cmdClear"), Qt::LeftButton);
        registerByKeyboard(name);
    }
    // A second visit of the first patient: Enter in "Patient ID:" loads the patient.
    QTest::mouseClick(get<QPushButton>("cmdClear"), Qt::LeftButton);
    auto *patientId = get<QLineEdit>("txtPatientID");
    patientId->setText(u"1"_s);
    QTest::keyClick(patientId, Qt::Key_Return);
    QCOMPARE(get<QLineEdit>("txtName")->text(), u"AYESHA KHAN"_s);
    // The loaded patient needs no typing, so the focus goes straight to the button instead of
    // walking through the fields.
    get<QPushButton>("cmdSave")->setFocus();
    m_messages->answers = {Messages::Answer::Yes};
    QTest::keyClick(get<QPushButton>("cmdSave"), Qt::Key_Return);

    QCOMPARE(CountRecords(db(), u"Patients"_s, {}), 3);
    QSqlQuery visits =
        db().exec(u"SELECT PRNo, DSNo, PID, MSNO, Mont FROM PHistory ORDER BY SNO"_s);
    QStringList seen;
    while (visits.next())
        seen << u"%1 %2 %3 %4 %5"_s.arg(visits.value(0).toString(), visits.value(1).toString(),
            visits.value(2).toString(), visits.value(3).toString(), visits.value(4).toString());
    QCOMPARE(seen,
        (QStringList {u"202612-00001 1 1 1 Dec-2026"_s, u"202612-00002 2 2 2 Dec-2026"_s,
            u"202612-00003 3 3 3 Dec-2026"_s, u"202612-00004 4 1 4 Dec-2026"_s}));
    QCOMPARE(
        LookupValue(db(), u"Patients"_s, u"PName"_s, u"PID = 3"_s).get().toString(), u"O'NEIL"_s);

    // Browse back to the first visit.
    for (int i = 0; i < 3; ++i)
        QTest::mouseClick(get<QToolButton>("cmdPrevious"), Qt::LeftButton);
    // Three steps back from the fourth visit lead to the first, where "cmdPrevious" is disabled
    // because nothing lies before it.
    QCOMPARE(get<QLineEdit>("txtMRNo")->text(), u"202612-00001"_s);
    QCOMPARE(get<QLineEdit>("txtName")->text(), u"AYESHA KHAN"_s);
    QVERIFY(!get<QToolButton>("cmdPrevious")->isEnabled());
    QVERIFY(get<QPushButton>("cmdSave")->isEnabled()); // today's visit: not locked
}

// One warning and no question: the name is checked before the screen asks whether to save, and no
// visit row is written.
void tst_frmPatient::anEmptyNameIsRefused()
{
    QTest::mouseClick(get<QPushButton>("cmdSave"), Qt::LeftButton);
    QCOMPARE(m_messages->shown.size(), 1);
    QCOMPARE(m_messages->shown[0].icon, Messages::Icon::Warning);
    QCOMPARE(m_messages->shown[0].title, u"Name"_s);
    QCOMPARE(m_messages->shown[0].text, u"Enter Patient Name Please."_s);
    QCOMPARE(CountRecords(db(), u"PHistory"_s, {}), 0);
}

// The spy counts the status messages. A refused save posts none, and takeFirst() empties the list
// again, so a size of 1 after the second save means one new message. The clock moves on 32
// minutes, from 10:00 to 10:32, which shows that the time is taken at each save.
void tst_frmPatient::savesAreConfirmedInTheStatusBar()
{
    QSignalSpy status(&StatusLine::instance(), &StatusLine::posted);
    QTest::mouseClick(get<QPushButton>("cmdSave"), Qt::LeftButton); // no name: refused
    QCOMPARE(status.size(), 0);
    registerByKeyboard(u"ayesha"_s);
    QCOMPARE(status.size(), 1);
    QCOMPARE(status.takeFirst().at(0).toString(), u"Visit 202612-00001 saved at 10:00"_s);
    // Saving the visit shown again commits its bill.
    Clock::advance(32 * 60 * 1000);
    QTest::mouseClick(get<QPushButton>("cmdSave"), Qt::LeftButton);
    QCOMPARE(status.size(), 1);
    QCOMPARE(status.takeFirst().at(0).toString(), u"Bill of visit 202612-00001 saved at 10:32"_s);
}

// Thirteen digits are typed without dashes; the box puts them in after the fifth and the twelfth
// digit.
void tst_frmPatient::cnicGetsItsDashesAsTyped()
{
    auto *cnic = get<QLineEdit>("txtCNIC");
    cnic->setFocus();
    QTest::keyClicks(cnic, u"3520212345671"_s);
    QCOMPARE(cnic->text(), u"35202-1234567-1"_s);
}

void tst_frmPatient::deletingAsks()
{
    registerByKeyboard(u"temp"_s);
    m_messages->answers = {Messages::Answer::Yes};
    QTest::mouseClick(get<QPushButton>("cmdDelete"), Qt::LeftButton);
    QCOMPARE(m_messages->shown.last().title, u"Delete"_s);
    QCOMPARE(m_messages->shown.last().text, u"Do you want to delete this record?"_s);
    QCOMPARE(CountRecords(db(), u"PHistory"_s, {}), 0);
    QCOMPARE(CountRecords(db(), u"Patients"_s, {}), 0);
    // The screen starts a new visit: nothing of the deleted one is left to save again.
    QCOMPARE(get<QLineEdit>("txtName")->text(), QString());
    // The deleted visit held the first number of the month, so the preview offers 202612-00001
    // again.
    QCOMPARE(get<QLineEdit>("txtMRNo")->text(), u"202612-00001"_s);
    QVERIFY(!get<QPushButton>("cmdDelete")->isEnabled());
    registerByKeyboard(u"next"_s);
    // A single ledger row, the fee of the new visit, shows that the deleted visit's bill neither
    // stayed in PAccount nor was saved again with the next patient.
    QCOMPARE(queryRows(db(), u"SELECT PRNo, Details, AmountIn FROM PAccount"_s).size(), 1);
    QCOMPARE(LookupValue(db(), u"PAccount"_s, u"Details"_s, u"LOC = 4"_s).get().toString(),
        u"Doctor Fee"_s);

    // A visit with a pharmacy sale under its number is not deleted.
    db().exec(u"INSERT INTO PAccount (LOC, RefNo, ACTNo, PRNo, Amount) VALUES "
              "(11, 31, 108, '202612-00001', 250)"_s);
    // Clearing the recorder makes the count below cover this click alone. The one message is the
    // refusal itself, so the screen does not ask first when other postings exist.
    m_messages->shown.clear();
    m_messages->answers = {Messages::Answer::Yes};
    QTest::mouseClick(get<QPushButton>("cmdDelete"), Qt::LeftButton);
    QCOMPARE(m_messages->shown.size(), 1);
    QCOMPARE(m_messages->shown[0].title, u"Delete"_s);
    QCOMPARE(m_messages->shown[0].text, OtherPostingsText);
    QCOMPARE(CountRecords(db(), u"PHistory"_s, {}), 1);
    QCOMPARE(get<QLineEdit>("txtName")->text(), u"NEXT"_s);
}

void tst_frmPatient::theVisitDateIsTypedAsWrittenAndNotAfterToday()
{
    auto *date = get<QDateEdit>("dtpDate");
    auto *mr = get<QLineEdit>("txtMRNo");
    QVERIFY(date->calendarPopup());
    // Focus leaves the date box and returns before typing, so a new date does not start in the
    // section where the last one ended.
    const auto type = [&](const QString &text) {
        get<QLineEdit>("txtPatientID")->setFocus();
        date->setFocus();
        QTest::keyClicks(date, text);
    };
    type(u"30/11/2026"_s);
    QCOMPARE(date->date(), QDate(2026, 11, 30));
    // The month in the previewed MR number follows the visit date, not today's: 30/11/2026 gives
    // 202611, though the clock stands in December.
    QCOMPARE(mr->text(), u"202611-00001"_s);
    type(u"05/12/2026"_s);
    QCOMPARE(date->date(), QDate(2026, 12, 5));
    QCOMPARE(mr->text(), u"202612-00001"_s);
    QVERIFY(m_messages->shown.isEmpty());

    // A day after today is not taken, and no month to come is previewed meanwhile.
    type(u"01/01/2027"_s);
    // While it is being typed, the future date stays in the box. Return ends the entry; then the
    // error appears and the date falls back to the fixed today, 13/12/2026, together with its MR
    // number.
    QCOMPARE(date->date(), QDate(2027, 1, 1));
    QVERIFY(!mr->text().startsWith(u"202701"_s)); // a past month on the way is previewed
    QTest::keyClick(date, Qt::Key_Return);
    QCOMPARE(m_messages->shown.size(), 1);
    QCOMPARE(m_messages->shown[0].icon, Messages::Icon::Critical);
    QCOMPARE(m_messages->shown[0].title, u"Date"_s);
    QCOMPARE(m_messages->shown[0].text, u"The visit date cannot be after today."_s);
    QCOMPARE(date->date(), QDate(2026, 12, 13));
    QCOMPARE(mr->text(), u"202612-00001"_s);
}

// Two separate locks are tried. Moving the clock to the next day locks a stored visit although the
// user's rights are unchanged; taking the rights away locks even a new, empty form.
void tst_frmPatient::rightsAndLockedVisits()
{
    registerByKeyboard(u"yesterday"_s);
    QVERIFY(get<QPushButton>("cmdDelete")->isEnabled());
    // The next day the visit can be viewed but not changed.
    Clock::setFixed(QDateTime(QDate(2026, 12, 14), QTime(9, 0)));
    // The visit is loaded again after the clock has moved, so the buttons are worked out for the
    // new day.
    m_screen->ClearAll();
    m_screen->LoadRecord(1, 0);
    QCOMPARE(get<QLineEdit>("txtName")->text(), u"YESTERDAY"_s);
    QVERIFY(!get<QPushButton>("cmdSave")->isEnabled());
    QVERIFY(!get<QPushButton>("cmdDelete")->isEnabled());
    QVERIFY(!get<QComboBox>("cboConsultant")->isEnabled());
    QVERIFY(get<QPushButton>("cmdPrint")->isEnabled()); // printing follows its right alone

    // Without the reception's save and delete rights nothing can be changed.
    currentUser().rights = {};
    m_screen->ClearAll();
    QVERIFY(!get<QPushButton>("cmdSave")->isEnabled());
    QVERIFY(!get<QPushButton>("cmdPrint")->isEnabled());
    get<QLineEdit>("txtName")->setText(u"NOBODY"_s);
    get<QPushButton>("cmdSave")->click();
    // click() does nothing on a disabled button, so the one row left is the visit saved at the
    // start.
    QCOMPARE(CountRecords(db(), u"PHistory"_s, {}), 1);
}

QTEST_MAIN(tst_frmPatient)
#include "tst_frmPatient.moc"
