// The doctor's page, patient search and patient accounts, driven offscreen.
#include "Clock.h"
#include "DataHelpers.h"
#include "DoctorsPage.h"
#include "FakePrinters.h"
#include "MasterData.h"
#include "MessageRecorder.h"
#include "Registration.h"
#include "Rights.h"
#include "TestDatabase.h"
#include "TestWorkstation.h"
#include "Widgets.h"
#include "frmConsultant.h"
#include "frmLabExtra.h"
#include "frmPAccounts.h"
#include "frmPSearch.h"
#include "frmPatient.h"
#include "frmTestRep.h"

#include <QApplication>
#include <QDateEdit>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QTabWidget>
#include <QTableWidget>
#include <QTest>
#include <QToolButton>

using namespace vireo;
using namespace vireo::test;
using namespace Qt::StringLiterals;

// The settings row holding the combined-report choice.
constexpr int kCombinedRow = 25;

// Drives the doctor's page, patient search, registration and patient accounts windows as a user
// would, then compares what they show and what the database holds. init() builds the same small
// world for each run: a fixed clock, two doctors, four visits, a user tied to doctor 3, fake
// printers and a recorder that stands in for message boxes. A test adds its own rows and rights,
// opens a window into m_screen, finds the boxes by object name and sends keys, clicks or direct
// calls. Rows and rights must be in place before the window opens, since the tests check its first
// state. cleanup() takes it all down again, window first.
class tst_DoctorScreens : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void theDoctorSeesHisPatientsOfToday();
    void theKeyboardSelectsTheVisitAndItsPatient();
    void notesAddedWithEnterLockTheListUntilSaved();
    void aSaveOverAnotherDesksNotesIsRefusedWithAReload();
    void unsavedNotesAreNotDroppedByRelisting_data();
    void unsavedNotesAreNotDroppedByRelisting();
    void afterClearAClickSelectsTheHighlightedVisit();
    void medicinesArePickedFromThePharmacy();
    void anEarlierDayIsReadOnly();
    void printPreviousRecordBelongsToItsTab();
    void labResultsOpenReadOnlyAndWriteNothing();
    void specialDiagnosticsOpenReadOnlyAndWriteNothing();
    void searchRefusesAnotherDoctorsVisit();
    void searchRefreshesAsTypedAndChoosesWithAKey();
    void registrationSearchesForANewVisitOrAnEdit();
    void patientAccountsShowAVisitsPostings();

private:
    frmConsultant *openPage();
    SavedVisit visit(const QString &name, const QDate &date, qint64 doctor,
        std::optional<qint64> patient = std::nullopt, const QString &cnic = {});
    static QStringList column(const QTableWidget *grid, int column);
    // Usable only after init() has opened the shared connection.
    Database &db() { return SharedConnection(); }

    std::unique_ptr<TestWorkstation> m_workstation;
    std::unique_ptr<MessageRecorder> m_messages;
    std::unique_ptr<FakePrinters> m_printers;
    // The window under test. Resetting it destroys the window, so the raw pointers a test took
    // from it end with it.
    std::unique_ptr<QWidget> m_screen;
    // The clock is fixed to this day, so "today" in the tests doesn't depend on when they run.
    const QDate m_today {2026, 12, 13};
    SavedVisit m_ayesha; // today, doctor 3
    SavedVisit m_bilal; // today, doctor 3
    SavedVisit m_chand; // today, doctor 5
    // Must be saved before m_ayesha, which reuses the patient created here.
    SavedVisit m_ayeshaBefore; // her first visit, doctor 3
};

// Qt Test calls this before each test function, and again for each row of a data-driven one, so no
// test sees the rows or rights of another.
void tst_DoctorScreens::init()
{
    m_workstation =
        std::make_unique<TestWorkstation>(u"doctor-room"_s, TestWorkstation::Store::OnRunEngine);
    m_workstation->openSharedConnection();
    // Fixed before any visit is saved or window opened: the lists of today's patients and the
    // "10:00:00" in the refusal of a stale save both rest on it.
    Clock::setFixed(QDateTime(m_today, QTime(10, 0)));
    saveDepartment(db(), {1, u"Medicine"_s}, SaveAs::New);
    saveConsultant(db(), {3, u"DR THREE"_s, 1, {}, {}, {}, 500, true}, SaveAs::New);
    saveConsultant(db(), {5, u"DR FIVE"_s, 1, {}, {}, {}, 500, true}, SaveAs::New);
    // The saving order matters. Lists run newest first, so today's visits saved as AYESHA, BILAL,
    // CHAND appear in reverse, and the row numbers used in the tests count on that.
    m_ayeshaBefore = visit(u"AYESHA KHAN"_s, QDate(2026, 11, 20), 3, {}, u"35202-1111111-1"_s);
    // The name is left empty because visit() loads the details of an existing patient instead.
    m_ayesha = visit({}, m_today, 3, m_ayeshaBefore.patientId);
    m_bilal = visit(u"BILAL"_s, m_today, 3, {}, u"35202-2222222-2"_s);
    m_chand = visit(u"CHAND"_s, m_today, 5, {}, u"35202-3333333-3"_s);
    // The SeePat text ties user 7 to doctor 3. The page shows the same string, spaces included, in
    // its doctor box, so the two must match exactly.
    db().exec(u"INSERT INTO Users (UID, Name, Act, SeePat) VALUES (7, 'DR THREE', 1, ?)"_s,
        {u"3      DR THREE"_s});
    // currentUser() is global, so it is blanked first; otherwise rights granted by an earlier
    // test, such as those for sections 1, 2 and 5, would carry over.
    currentUser() = {};
    currentUser().id = 7;
    for (Flag flag : {Flag::Rvw, Flag::RSav, Flag::RRPt, Flag::rA, Flag::RB, Flag::RC, Flag::RD})
        currentUser().rights.set(ConsultationSection, flag, true);
    m_printers = std::make_unique<FakePrinters>(
        QList<InstalledPrinter> {{u"Office Laser"_s, FakePrinters::A4}}, u"Office Laser"_s);
    m_messages = std::make_unique<MessageRecorder>();
}

// Undoes init() with the window first, while the connection, printers and message recorder it may
// still use exist. The workstation goes last for the same reason.
void tst_DoctorScreens::cleanup()
{
    m_screen.reset();
    m_messages.reset();
    m_printers.reset();
    Clock::reset();
    m_workstation.reset();
}

// Saves a visit through the same Registration class that other tests use to delete one, rather
// than by raw SQL. With a patient number the stored details are loaded and name and cnic are
// ignored; without one a new patient is made from them. The number must exist, as the loaded
// result is dereferenced unchecked.
SavedVisit tst_DoctorScreens::visit(const QString &name, const QDate &date, qint64 doctor,
    std::optional<qint64> patient, const QString &cnic)
{
    Registration reg(db(), u"front-desk"_s);
    PatientDetails p;
    if (patient) {
        p = *reg.loadPatient(*patient);
    } else {
        p.name = name;
        p.cnic = cnic;
    }
    VisitDetails v;
    v.date = date;
    v.departmentId = 1;
    v.consultantId = doctor;
    v.age = u"30"_s;
    return reg.saveNewVisit(patient, p, v, 0);
}

// Reads one column from top to bottom, so a single comparison checks row count, content and order.
// Each cell of that column must hold an item, since item() returns null for an unset cell.
QStringList tst_DoctorScreens::column(const QTableWidget *grid, int column)
{
    QStringList cells;
    for (int row = 0; row < grid->rowCount(); ++row)
        cells << grid->item(row, column)->text();
    return cells;
}

// Hands the page to m_screen and returns a plain pointer for the test to use. Activating the
// window matters for the tests that set focus and type, as no window manager does it offscreen.
frmConsultant *tst_DoctorScreens::openPage()
{
    auto *page = new frmConsultant();
    m_screen.reset(page);
    page->show();
    QApplication::setActiveWindow(page);
    return page;
}

void tst_DoctorScreens::theDoctorSeesHisPatientsOfToday()
{
    frmConsultant *page = openPage();
    QCOMPARE(page->windowTitle(), u"Doctor's Page"_s);
    QCOMPARE(requireChild<QLineEdit>(page, "txtDoctorName")->text(), u"3      DR THREE"_s);
    QCOMPARE(requireChild<QDateEdit>(page, "dtpDate")->text(), u"13-Dec-2026"_s);
    auto *patients = requireChild<QTableWidget>(page, "grdPatients");
    // Doctor 3 has two of today's three visits; CHAND belongs to doctor 5 and AYESHA's November
    // visit to another day. BILAL was saved after AYESHA and so comes first.
    QCOMPARE(column(patients, 1), (QStringList {u"BILAL"_s, u"AYESHA KHAN"_s}));
    QCOMPARE(requireChild<QLabel>(page, "lblTotal")->text(), u"TOTAL : 2"_s);
    // The first visit is selected.
    QCOMPARE(requireChild<QLabel>(page, "lblCaption")->text(),
        u"MRNO : "_s + m_bilal.mrNumber + u"    Patient Name : BILAL   OPD : Medicine"_s);
    QCOMPARE(requireChild<QTabWidget>(page, "tabNotes")->tabText(0), u"History"_s);
    QCOMPARE(requireChild<QToolButton>(page, "cmdSave")->toolTip(), u"Savethis record"_s);
    // Without lab invoices "Laboratory Tests" stays off; the other records follow the right.
    QVERIFY(!requireChild<QPushButton>(page, "cmdLabTests")->isEnabled());
    QVERIFY(requireChild<QPushButton>(page, "cmdMRI")->isEnabled());
}

// Moves from BILAL in row 0 to AYESHA in row 1 with the Down key alone, and checks that the visits
// grid, the selected patient and the previous notes all follow.
void tst_DoctorScreens::theKeyboardSelectsTheVisitAndItsPatient()
{
    frmConsultant *page = openPage();
    auto *patients = requireChild<QTableWidget>(page, "grdPatients");
    auto *visits = requireChild<QTableWidget>(page, "grdVisits");
    // Column 6 holds the MR number. BILAL, selected on opening, has a single visit.
    QCOMPARE(column(visits, 6), QStringList {m_bilal.mrNumber});
    patients->setFocus();
    QTest::keyClick(patients, Qt::Key_Down);
    QCOMPARE(page->selectedMrNumber(), m_ayesha.mrNumber);
    QCOMPARE(page->selectedPatient(), m_ayesha.patientId);
    // Her two visits, newest first, numbered from the first.
    QCOMPARE(column(visits, 6), (QStringList {m_ayesha.mrNumber, m_ayeshaBefore.mrNumber}));
    QCOMPARE(column(visits, 1), (QStringList {u"2"_s, u"1"_s}));
    QCOMPARE(column(visits, 5), (QStringList {u"13.12.2026"_s, u"20.11.2026"_s}));
    // Her empty notes are marked; nobody else's.
    QCOMPARE(requireChild<QPlainTextEdit>(page, "txtPrevHistory")->toPlainText(), u"..."_s);
    // Of the four visits only one still has a NULL History, and the next check pins it to CHAND,
    // whom this doctor doesn't see. The other three, BILAL's among them, hold a value by now.
    QCOMPARE(CountRecords(db(), u"PHistory"_s, u"History IS NULL"_s), 1);
    QCOMPARE(
        CountRecords(db(), u"PHistory"_s, u"History IS NULL AND PRNo = ?"_s, {m_chand.mrNumber}),
        1);
}

void tst_DoctorScreens::notesAddedWithEnterLockTheListUntilSaved()
{
    frmConsultant *page = openPage();
    auto *patients = requireChild<QTableWidget>(page, "grdPatients");
    auto *manual = requireChild<QLineEdit>(page, "txtManualMedicine");
    auto *adviceEntry = requireChild<QLineEdit>(page, "txtAdviceEntry");
    // The apostrophe is deliberate input: it must reach the row unchanged through the save.
    requireChild<QPlainTextEdit>(page, "txtHistory")->setPlainText(u"Patient's cough"_s);
    QTest::keyClicks(manual, u"PANADOL 500"_s);
    QTest::keyClick(manual, Qt::Key_Return);
    QTest::keyClicks(manual, u"BRUFEN"_s);
    QTest::keyClick(manual, Qt::Key_Return);
    // Enter moves the typed line to the notes box and empties the entry, ready for the next one.
    // Each line added ends in a newline, so two entries give two newlines.
    QCOMPARE(manual->text(), QString());
    QCOMPARE(requireChild<QPlainTextEdit>(page, "txtMedicine")->toPlainText(),
        u"PANADOL 500\nBRUFEN\n"_s);
    // The list is locked so that no other visit can be picked while the added notes are unsaved.
    // The save further down unlocks it.
    QVERIFY(!patients->isEnabled());
    QTest::keyClicks(adviceEntry, u"Rest"_s);
    QTest::keyClick(adviceEntry, Qt::Key_Return);
    QCOMPARE(requireChild<QPlainTextEdit>(page, "txtAdvice")->toPlainText(), u"Rest\n"_s);
    QTest::mouseClick(requireChild<QToolButton>(page, "cmdSave"), Qt::LeftButton);
    // A count of one also shows that adding lines with Enter brought up no message.
    QCOMPARE(m_messages->shown.size(), 1);
    QCOMPARE(m_messages->shown[0].title, u"Saved"_s);
    QCOMPARE(m_messages->shown[0].text, u"Saved Successfully"_s);
    QCOMPARE(m_messages->shown[0].icon, Messages::Icon::Information);
    QVERIFY(patients->isEnabled());
    // queryRows() joins the columns of a row with "|". The last newline of the boxes isn't stored:
    // "Rest" and a newline on screen becomes plain "Rest" in the row.
    QCOMPARE(queryRows(db(), u"SELECT History, Medicine, Advice FROM PHistory WHERE PRNo = ?"_s,
                 {m_bilal.mrNumber}),
        QStringList {u"Patient's cough|PANADOL 500\nBRUFEN|Rest"_s});
}

// Two desks edit one visit. The page loads BILAL's notes, the assistant saves over them, and the
// doctor's save then starts from notes that are out of date. He answers No first and Yes second,
// so both ways out of the refusal are covered.
void tst_DoctorScreens::aSaveOverAnotherDesksNotesIsRefusedWithAReload()
{
    frmConsultant *page = openPage();
    auto *history = requireChild<QPlainTextEdit>(page, "txtHistory");
    auto *save = requireChild<QToolButton>(page, "cmdSave");
    // The assistant's desk saves the same visit's notes after the page loaded them.
    {
        // The assistant's rights are a separate object passed to saveNotes(), so the doctor's
        // rights in currentUser() stay as init() set them.
        SectionRights rights;
        for (Flag flag : {Flag::RSav, Flag::rA, Flag::RB, Flag::RD})
            rights.set(ConsultationSection, flag, true);
        DoctorsPage desk(db(), u"assistant-desk"_s);
        // The second argument is the notes as this desk just read them, so this save isn't stale.
        // It has to come after openPage(), or the page would load the assistant's text and there
        // would be no conflict.
        desk.saveNotes(m_bilal.mrNumber, desk.notes(m_bilal.mrNumber),
            {u"Assistant's history"_s, {}, u"ORS"_s, {}}, rights, m_today);
    }
    // The desk name comes from the DoctorsPage above, and the date and time from the fixed clock.
    const QString refusal = u"The notes of this visit were saved at assistant-desk on 13/12/2026 "
                            "10:00:00, after you opened them. Your changes are not saved. Do you "
                            "want to load the visit's notes again?"_s;
    history->setPlainText(u"Doctor's history"_s);
    // The answer has to be set before the click, because the question is put and answered while
    // the click is handled.
    m_messages->answers = {Messages::Answer::No};
    QTest::mouseClick(save, Qt::LeftButton);
    QCOMPARE(m_messages->shown.size(), 1);
    QCOMPARE(m_messages->shown[0].title, u"Changed"_s);
    QCOMPARE(m_messages->shown[0].text, refusal);
    QCOMPARE(m_messages->shown[0].icon, Messages::Icon::Question);
    // Nothing is overwritten, and the typed notes stay.
    QCOMPARE(queryRows(db(), u"SELECT History, Medicine FROM PHistory WHERE PRNo = ?"_s,
                 {m_bilal.mrNumber}),
        QStringList {u"Assistant's history|ORS"_s});
    QCOMPARE(history->toPlainText(), u"Doctor's history"_s);
    // Loaded again, the other desk's notes show and the next save goes through.
    m_messages->answers = {Messages::Answer::Yes};
    // The notes are still stale after No, so the same question returns. Yes replaces the doctor's
    // typed text with the stored notes.
    QTest::mouseClick(save, Qt::LeftButton);
    QCOMPARE(m_messages->shown.last().text, refusal);
    QCOMPARE(history->toPlainText(), u"Assistant's history"_s);
    QCOMPARE(requireChild<QPlainTextEdit>(page, "txtMedicine")->toPlainText(), u"ORS"_s);
    history->setPlainText(u"Assistant's history, seen by the doctor"_s);
    // This goes through without a question because the reload gave the page the current notes to
    // start from.
    QTest::mouseClick(save, Qt::LeftButton);
    QCOMPARE(m_messages->shown.last().text, u"Saved Successfully"_s);
    // NotesBy now names this workstation, the "doctor-room" from init(), in place of the
    // assistant's desk.
    QCOMPARE(queryRows(db(), u"SELECT History, Medicine, NotesBy FROM PHistory WHERE PRNo = ?"_s,
                 {m_bilal.mrNumber}),
        QStringList {u"Assistant's history, seen by the doctor|ORS|doctor-room"_s});
}

void tst_DoctorScreens::unsavedNotesAreNotDroppedByRelisting_data()
{
    QTest::addColumn<QString>("action");
    // Each string is both the row's name and the action to run. relist() compares it literally and
    // treats anything it doesn't know as "another visit", so a label changed here must be changed
    // there too.
    for (const char *action : {"Refresh Patient List", "Date:", "Search", "another visit"})
        QTest::newRow(action) << QString::fromLatin1(action);
}

// Runs one way of leaving the visit twice: first declined, when nothing may move, then accepted,
// when only the unsaved text may be lost.
void tst_DoctorScreens::unsavedNotesAreNotDroppedByRelisting()
{
    QFETCH(QString, action);
    frmConsultant *page = openPage();
    auto *patients = requireChild<QTableWidget>(page, "grdPatients");
    auto *history = requireChild<QPlainTextEdit>(page, "txtHistory");
    auto *caption = requireChild<QLabel>(page, "lblCaption");
    auto *date = requireChild<QDateEdit>(page, "dtpDate");
    const QString bilal = caption->text();
    const auto relist = [&] {
        if (action == u"Refresh Patient List"_s) {
            QTest::mouseClick(requireChild<QToolButton>(page, "cmdRefresh"), Qt::LeftButton);
        } else if (action == u"Date:"_s) {
            date->setDate(QDate(2026, 11, 20));
        } else if (action == u"Search"_s) {
            // A QPointer, because the window may be gone once a visit is chosen. When the user
            // declines to discard his notes it can still be open, and is then closed here.
            QPointer<frmPSearch> search = page->openSearch();
            requireChild<QLineEdit>(search.data(), "txtCNIC")->setText(u"1111111"_s);
            // The number finds both of AYESHA's visits; row 0 is the one of today.
            requireChild<QTableWidget>(search.data(), "grdList")->setCurrentCell(0, 1);
            search->chooseCurrent();
            if (search)
                search->close();
        } else {
            // Moving the current cell from code also works while the list is disabled, as it is on
            // the second run. A mouse click would be ignored then.
            patients->setCurrentCell(1, 1);
        }
    };

    // Declined: the typed notes, the visit and the list stay, and "Save" saves them.
    history->setPlainText(u"Typed history"_s);
    m_messages->answers = {Messages::Answer::No};
    relist();
    QCOMPARE(m_messages->shown.size(), 1);
    QCOMPARE(m_messages->shown[0].title, u"Not saved"_s);
    QCOMPARE(m_messages->shown[0].text,
        u"The notes of this visit are not saved. Do you want to discard them?"_s);
    QCOMPARE(history->toPlainText(), u"Typed history"_s);
    QCOMPARE(caption->text(), bilal);
    // In the "Date:" case the box was already changed to 20 November, so this checks that
    // declining puts the old date back.
    QCOMPARE(date->date(), m_today);
    QCOMPARE(patients->currentRow(), 0);
    // Shows that the page still has BILAL's visit selected and its notes open for saving, not
    // merely the old text on screen.
    QTest::mouseClick(requireChild<QToolButton>(page, "cmdSave"), Qt::LeftButton);
    QCOMPARE(m_messages->shown.last().text, u"Saved Successfully"_s);
    QCOMPARE(queryRows(db(), u"SELECT History FROM PHistory WHERE PRNo = ?"_s, {m_bilal.mrNumber}),
        QStringList {u"Typed history"_s});

    // Saved, nothing is asked; typed again (the list locked by Enter) and discarded, the page
    // lists again with the list usable.
    auto *manual = requireChild<QLineEdit>(page, "txtManualMedicine");
    QTest::keyClicks(manual, u"PANADOL"_s);
    QTest::keyClick(manual, Qt::Key_Return);
    QVERIFY(!patients->isEnabled());
    // Counted here so that the check below sees exactly one new question, whatever was shown
    // before.
    const qsizetype asked = m_messages->shown.size();
    m_messages->answers = {Messages::Answer::Yes};
    relist();
    QCOMPARE(m_messages->shown.size(), asked + 1);
    QVERIFY(patients->isEnabled());
    // Refreshing or changing the date leaves no visit selected and an empty caption; the other two
    // actions select AYESHA. In either case it is no longer BILAL.
    QVERIFY(caption->text() != bilal);
    // The saved history is kept and Medicine is still empty: the discarded line never reached the
    // row.
    QCOMPARE(queryRows(db(), u"SELECT History, Medicine FROM PHistory WHERE PRNo = ?"_s,
                 {m_bilal.mrNumber}),
        QStringList {u"Typed history|"_s});
    // With no visit selected the box must be empty, or the discarded medicine would still be on
    // screen and could end up with the next visit.
    if (caption->text().isEmpty())
        QCOMPARE(requireChild<QPlainTextEdit>(page, "txtMedicine")->toPlainText(), QString());
}

// Clearing the page must not leave the highlighted row dead. A click on the cell that is already
// current makes Qt report no change of cell, so selecting can't depend on that signal alone.
void tst_DoctorScreens::afterClearAClickSelectsTheHighlightedVisit()
{
    frmConsultant *page = openPage();
    auto *patients = requireChild<QTableWidget>(page, "grdPatients");
    auto *caption = requireChild<QLabel>(page, "lblCaption");
    const QString bilal = caption->text();
    QTest::mouseClick(requireChild<QToolButton>(page, "cmdClear"), Qt::LeftButton);
    QCOMPARE(caption->text(), QString());
    // Item views take mouse events on their viewport, and visualItemRect() gives its rectangle in
    // the same coordinates.
    QTest::mouseClick(patients->viewport(), Qt::LeftButton, {},
        patients->visualItemRect(patients->item(0, 1)).center());
    QCOMPARE(caption->text(), bilal);
    QCOMPARE(page->selectedPatient(), m_bilal.patientId);
    QVERIFY(!requireChild<QPlainTextEdit>(page, "txtHistory")->isReadOnly());
    // Listed again, no visit is selected: "Print Previous Record" names no patient.
    QTest::mouseClick(requireChild<QToolButton>(page, "cmdRefresh"), Qt::LeftButton);
    // 0 stands for no patient, the state in which printing the previous record must be refused.
    QCOMPARE(page->selectedPatient(), 0);
    requireChild<QTabWidget>(page, "tabNotes")->setCurrentIndex(4);
    QTest::mouseClick(requireChild<QPushButton>(page, "cmdPrintPrevious"), Qt::LeftButton);
    QCOMPARE(m_messages->shown.last().text, u"Record not found"_s);
}

// Covers the three ends of a pharmacy search: nothing found, a medicine picked with Enter, and the
// list left with Esc.
void tst_DoctorScreens::medicinesArePickedFromThePharmacy()
{
    db().exec(u"INSERT INTO Company (ID, Name) VALUES (1, 'GSK')"_s);
    // CMP points to the company row above; its name is expected in column 4 of the list.
    db().exec(u"INSERT INTO Stock (Code, Name, CMP) VALUES ('PAN01', 'PANADOL', 1)"_s);
    frmConsultant *page = openPage();
    requireChild<QTabWidget>(page, "tabNotes")->setCurrentIndex(2);
    auto *search = requireChild<QLineEdit>(page, "txtMedicineSearch");
    auto *list = requireChild<QTableWidget>(page, "grdMedicines");
    search->setFocus();
    QTest::keyClicks(search, u"zzz"_s);
    QTest::keyClick(search, Qt::Key_Return);
    QVERIFY(list->isHidden()); // nothing found: the focus stays
    search->clear();
    // Lower-case text finds the upper-case stock name.
    QTest::keyClicks(search, u"pan"_s);
    QTest::keyClick(search, Qt::Key_Return);
    QVERIFY(list->isVisible());
    QCOMPARE(column(list, 3), QStringList {u"PANADOL"_s});
    QCOMPARE(column(list, 4), QStringList {u"GSK"_s});
    QTest::keyClick(list, Qt::Key_Return);
    QVERIFY(list->isHidden());
    QCOMPARE(search->text(), QString());
    // A picked medicine is added like a typed one, with a newline after it, and locks the patient
    // list in the same way.
    QCOMPARE(requireChild<QPlainTextEdit>(page, "txtMedicine")->toPlainText(), u"PANADOL\n"_s);
    QVERIFY(!requireChild<QTableWidget>(page, "grdPatients")->isEnabled());
    // Esc leaves the list without a pick.
    QTest::keyClicks(search, u"pan"_s);
    QTest::keyClick(search, Qt::Key_Return);
    // The notes keep their single line from the first pick.
    QTest::keyClick(list, Qt::Key_Escape);
    QVERIFY(list->isHidden());
    QCOMPARE(requireChild<QPlainTextEdit>(page, "txtMedicine")->toPlainText(), u"PANADOL\n"_s);
}

void tst_DoctorScreens::anEarlierDayIsReadOnly()
{
    frmConsultant *page = openPage();
    auto *date = requireChild<QDateEdit>(page, "dtpDate");
    // The day of AYESHA's first visit, the only one before today. The new list starts with no
    // visit selected, hence the empty caption until a row is chosen.
    date->setDate(QDate(2026, 11, 20));
    auto *patients = requireChild<QTableWidget>(page, "grdPatients");
    QCOMPARE(column(patients, 1), QStringList {u"AYESHA KHAN"_s});
    QCOMPARE(requireChild<QLabel>(page, "lblCaption")->text(), QString());
    patients->setCurrentCell(0, 1);
    QCOMPARE(page->selectedMrNumber(), m_ayeshaBefore.mrNumber);
    // The box's name is passed along so that a failure tells which of the four it was.
    for (const char *box : {"txtHistory", "txtTests", "txtMedicine", "txtAdvice"})
        QVERIFY2(requireChild<QPlainTextEdit>(page, box)->isReadOnly(), box);
    QVERIFY(requireChild<QLineEdit>(page, "txtManualMedicine")->isReadOnly());
    // Saving is refused by the logic as well.
    QTest::mouseClick(requireChild<QToolButton>(page, "cmdSave"), Qt::LeftButton);
    QCOMPARE(m_messages->shown.last().text, NotesOfTodayText);
}

// The print button shows only on tab 4. With a patient selected it opens a preview, and after
// "Clear" it gives an error instead.
void tst_DoctorScreens::printPreviousRecordBelongsToItsTab()
{
    frmConsultant *page = openPage();
    auto *tabs = requireChild<QTabWidget>(page, "tabNotes");
    auto *printPrevious = requireChild<QPushButton>(page, "cmdPrintPrevious");
    QVERIFY(printPrevious->isHidden());
    tabs->setCurrentIndex(4);
    QCOMPARE(tabs->tabText(4), u"Previous Record"_s);
    QVERIFY(printPrevious->isVisible());
    QTest::mouseClick(printPrevious, Qt::LeftButton);
    // The preview is looked up by object name as a child of the page, and the click must return
    // with it still open for this to find it.
    auto *preview = page->findChild<QDialog *>(u"ReportPreview"_s);
    QVERIFY(preview);
    QCOMPARE(preview->windowTitle(), u"Patient History"_s);
    preview->close();
    // After "Clear" no patient is chosen.
    QTest::mouseClick(requireChild<QToolButton>(page, "cmdClear"), Qt::LeftButton);
    QTest::mouseClick(printPrevious, Qt::LeftButton);
    QCOMPARE(m_messages->shown.last().title, u"No record"_s);
    QCOMPARE(m_messages->shown.last().text, u"Record not found"_s);
    QCOMPARE(m_messages->shown.last().icon, Messages::Icon::Critical);
    tabs->setCurrentIndex(0);
    QVERIFY(printPrevious->isHidden());
}

// The doctor may read his patient's lab results, but neither change them, print them nor move on
// to another patient. The controls are tried first as a user would, then past their disabled state
// by direct calls, and the tables are compared at the end.
void tst_DoctorScreens::labResultsOpenReadOnlyAndWriteNothing()
{
    // Inserted before the page opens, as the button for lab tests stays off for a visit without an
    // invoice.
    db().exec(u"INSERT INTO Lab (InvNo, PRNo, Dat, DID) VALUES (7, ?, ?, 3)"_s,
        {m_bilal.mrNumber, m_today});
    // A newer invoice of another patient, and the combined-report choice never set.
    db().exec(u"INSERT INTO Lab (InvNo, PRNo, Dat, DID) VALUES (8, ?, ?, 5)"_s,
        {m_chand.mrNumber, m_today});
    db().exec(u"UPDATE TStack SET Valu = NULL WHERE SNO = ?"_s, {kCombinedRow});
    // Proves that the settings row exists. An UPDATE that matches no row succeeds silently, and
    // the same count at the end would then mean nothing.
    QCOMPARE(CountRecords(db(), u"TStack"_s, u"SNO = ? AND Valu IS NULL"_s, {kCombinedRow}), 1);
    // With this right granted, the disabled report button below shows that read-only mode
    // outweighs it.
    currentUser().rights.set(5, Flag::Rh, true); // may print results elsewhere
    frmConsultant *page = openPage();
    auto *labTests = requireChild<QPushButton>(page, "cmdLabTests");
    QVERIFY(labTests->isEnabled());
    const QStringList before = queryRows(db(), u"SELECT InvNo, DTime FROM Lab"_s);
    QTest::mouseClick(labTests, Qt::LeftButton);
    auto *results = page->findChild<frmTestRep *>();
    QVERIFY(results);
    QVERIFY(results->isReadOnly());
    // Invoice 7 is BILAL's. A window that simply opened on the newest invoice would show 8,
    // CHAND's.
    QCOMPARE(requireChild<QLineEdit>(results, "txtLabNo")->text(), u"7"_s);
    QVERIFY(requireChild<QLineEdit>(results, "txtLabNo")->isReadOnly());
    QVERIFY(!requireChild<QPushButton>(results, "cmdReport")->isEnabled());
    // Called directly, since the disabled button can't be clicked. The method has to refuse by
    // itself.
    results->printReport();
    QCOMPARE(m_messages->shown.last().text, ReadOnlyResultsText);
    // Another patient's results cannot be reached: not by MR number, not by the search.
    auto *mrNumber = requireChild<QLineEdit>(results, "txtMRNo");
    QCOMPARE(mrNumber->text(), m_bilal.mrNumber);
    QVERIFY(mrNumber->isReadOnly());
    // setText() works on a read-only box, so this puts in a number the user couldn't type and
    // checks that Enter doesn't act on it.
    mrNumber->setText(m_chand.mrNumber);
    QTest::keyClick(mrNumber, Qt::Key_Return);
    QCOMPARE(requireChild<QLineEdit>(results, "txtLabNo")->text(), u"7"_s);
    results->lookUpMrNumber(m_chand.mrNumber);
    QCOMPARE(requireChild<QLineEdit>(results, "txtLabNo")->text(), u"7"_s);
    auto *search = requireChild<QPushButton>(results, "cmdSearch");
    QVERIFY(!search->isEnabled());
    // click() on a disabled button does nothing, so the search frame must stay hidden.
    search->click();
    QVERIFY(requireChild<QFrame>(results, "fraSearch")->isHidden());
    // DTime is compared too, so merely opening the results mustn't stamp the invoice.
    QCOMPARE(queryRows(db(), u"SELECT InvNo, DTime FROM Lab"_s), before);
    QCOMPARE(CountRecords(db(), u"TestRepMn"_s, {}), 0);
    QCOMPARE(CountRecords(db(), u"TStack"_s, u"SNO = ? AND Valu IS NULL"_s, {kCombinedRow}), 1);
}

void tst_DoctorScreens::specialDiagnosticsOpenReadOnlyAndWriteNothing()
{
    db().exec(u"UPDATE PHistory SET Xray = 'Chest clear' WHERE PRNo = ?"_s, {m_bilal.mrNumber});
    db().exec(u"INSERT INTO TestImages (SNO, PID, PRNo, Description, FileLength) VALUES "
              "(1, ?, ?, 'Sheet', 0)"_s,
        {m_bilal.patientId, m_bilal.mrNumber});
    frmConsultant *page = openPage();
    // Without a WHERE clause this reads the findings of all four visits, so a write to the wrong
    // visit would show as well.
    const QString visitRow = u"SELECT Ultrasound, Xray, ECG, CTScan, MRI FROM PHistory"_s;
    const QStringList before = queryRows(db(), visitRow);
    const QStringList pictures = queryRows(db(), u"SELECT SNO, PRNo FROM TestImages"_s);
    auto *xray = requireChild<QPushButton>(page, "cmdXray");
    QVERIFY(xray->isEnabled());
    QTest::mouseClick(xray, Qt::LeftButton);
    auto *extra = page->findChild<frmLabExtra *>();
    QVERIFY(extra);
    // Modal, yet the click has already returned: the window must be opened without a nested event
    // loop, or the test would wait here until it closed.
    QVERIFY(extra->isModal());
    // Tab 1 is the X-ray tab, so the window opens on the record whose button was clicked.
    QCOMPARE(requireChild<QTabWidget>(extra, "tabExtra")->currentIndex(), 1);
    QCOMPARE(requireChild<QLineEdit>(extra, "txtMRNo")->text(), m_bilal.mrNumber);
    QCOMPARE(requireChild<QPlainTextEdit>(extra, "txtXray")->toPlainText(), u"Chest clear"_s);
    // An empty finding is shown as a dot. The dot is for the screen only, and the comparison with
    // the earlier rows below makes sure it isn't stored.
    QCOMPARE(requireChild<QPlainTextEdit>(extra, "txtMRI")->toPlainText(), u"."_s);
    for (const char *box : {"txtUltrasound", "txtXray", "txtECG", "txtCTScan", "txtMRI"})
        QVERIFY(requireChild<QPlainTextEdit>(extra, box)->isReadOnly());
    for (const char *command :
        {"cmdSearch", "cmdSave", "cmdClear", "cmdAddImage", "cmdDeleteImage", "cmdPrintImage"})
        QVERIFY2(!requireChild<QPushButton>(extra, command)->isEnabled(), command);
    QCOMPARE(requireChild<QTableWidget>(extra, "grdImages")->rowCount(), 1);
    // Clicked through, nothing is written: not even the dots of empty findings.
    requireChild<QPushButton>(extra, "cmdSave")->click();
    QCOMPARE(queryRows(db(), visitRow), before);
    QCOMPARE(queryRows(db(), u"SELECT SNO, PRNo FROM TestImages"_s), pictures);
    extra->close();
}

void tst_DoctorScreens::searchRefusesAnotherDoctorsVisit()
{
    frmConsultant *page = openPage();
    QPointer<frmPSearch> search = page->openSearch();
    QCOMPARE(search->windowTitle(), u"Patient Search"_s);
    auto *list = requireChild<QTableWidget>(search.data(), "grdList");
    requireChild<QLineEdit>(search.data(), "txtCNIC")->setText(u"3333333"_s);
    // The search itself lists another doctor's patient. The refusal comes only when the visit is
    // chosen, and the window stays open for another choice.
    QCOMPARE(column(list, 5), QStringList {u"CHAND"_s});
    search->chooseCurrent();
    QCOMPARE(m_messages->shown.size(), 1);
    QCOMPARE(m_messages->shown[0].title, u"Rights?"_s);
    QCOMPARE(m_messages->shown[0].text, u"User rights restriction to see patients."_s);
    QCOMPARE(m_messages->shown[0].icon, Messages::Icon::Critical);
    QVERIFY(search->isVisible());
    // His own patient's earlier visit is listed alone, with its date.
    requireChild<QLineEdit>(search.data(), "txtCNIC")->setText(u"1111111"_s);
    // Row 0 is her visit of today and row 1 the one of November, newest first.
    list->setCurrentCell(1, 1);
    QCOMPARE(list->item(1, 3)->text(), m_ayeshaBefore.mrNumber);
    search->chooseCurrent();
    // The window may close on a later turn of the event loop, so this waits. A null pointer means
    // it has been deleted already, which counts as closed.
    QTRY_VERIFY(search.isNull() || !search->isVisible());
    QCOMPARE(requireChild<QDateEdit>(page, "dtpDate")->date(), QDate(2026, 11, 20));
    // Only the chosen visit is listed, not the whole of that day.
    QCOMPARE(column(requireChild<QTableWidget>(page, "grdPatients"), 6),
        QStringList {m_ayeshaBefore.mrNumber});
    QCOMPARE(page->selectedMrNumber(), m_ayeshaBefore.mrNumber);
}

void tst_DoctorScreens::searchRefreshesAsTypedAndChoosesWithAKey()
{
    frmConsultant *page = openPage();
    QPointer<frmPSearch> search = page->openSearch();
    auto *list = requireChild<QTableWidget>(search.data(), "grdList");
    QCOMPARE(list->rowCount(), 4); // every visit, newest first
    // The contact number alone does not refresh; the next box that does applies both.
    QTest::keyClicks(requireChild<QLineEdit>(search.data(), "txtContact"), u"999"_s);
    QCOMPARE(list->rowCount(), 4);
    QTest::keyClicks(requireChild<QLineEdit>(search.data(), "txtMRNo"), u"2026"_s);
    QCOMPARE(list->rowCount(), 0);
    requireChild<QLineEdit>(search.data(), "txtContact")->clear();
    // Cleared after the contact box, because this is the one that refreshes the list, now without
    // either condition.
    requireChild<QLineEdit>(search.data(), "txtMRNo")->clear();
    // Names are typed in capitals; Enter refreshes and moves to the list.
    auto *name = requireChild<QLineEdit>(search.data(), "txtName");
    QTest::keyClicks(name, u"ayesha"_s);
    QCOMPARE(name->text(), u"AYESHA"_s);
    QTest::keyClick(name, Qt::Key_Return);
    QCOMPARE(column(list, 5), (QStringList {u"AYESHA KHAN"_s, u"AYESHA KHAN"_s}));
    // Arrows move; a character chooses.
    QTest::keyClick(list, Qt::Key_Down);
    QCOMPARE(list->currentRow(), 1);
    QVERIFY(search->isVisible());
    // In a plain Qt table a letter starts a keyboard search for a matching cell; here it chooses
    // the current row, which is her earlier visit.
    QTest::keyClick(list, Qt::Key_A);
    QTRY_VERIFY(search.isNull() || !search->isVisible());
    QCOMPARE(page->selectedMrNumber(), m_ayeshaBefore.mrNumber);
}

void tst_DoctorScreens::registrationSearchesForANewVisitOrAnEdit()
{
    // Rights for section 2 are needed here on top of those from init(), and are granted before the
    // form is built.
    currentUser().rights.set(2, Flag::Rvw, true);
    currentUser().rights.set(2, Flag::RSav, true);
    auto *registration = new frmPatient();
    m_screen.reset(registration);
    registration->show();
    // A new visit: visits of other days only.
    QPointer<frmPSearch> search = registration->openSearch(SearchMode::NewVisit);
    auto *list = requireChild<QTableWidget>(search.data(), "grdList");
    // Of the four visits only AYESHA's of 20 November lies on another day, so she is listed once
    // although she has two.
    QCOMPARE(column(list, 5), QStringList {u"AYESHA KHAN"_s});
    QTest::keyClick(list, Qt::Key_Return);
    QTRY_VERIFY(search.isNull() || !search->isVisible());
    // Both of her visits share one patient, so the number of today's visit is the right one to
    // expect.
    QCOMPARE(requireChild<QLineEdit>(registration, "txtPatientID")->text(),
        QString::number(m_ayesha.patientId));
    QCOMPARE(requireChild<QLineEdit>(registration, "txtName")->text(), u"AYESHA KHAN"_s);
    // An edit: today's visits.
    search = registration->openSearch(SearchMode::Edit);
    list = requireChild<QTableWidget>(search.data(), "grdList");
    QCOMPARE(column(list, 5), (QStringList {u"CHAND"_s, u"BILAL"_s, u"AYESHA KHAN"_s}));
    // Row 1 of CHAND, BILAL, AYESHA.
    list->setCurrentCell(1, 1);
    requireChild<QPushButton>(search.data(), "cmdInsert")->click();
    QTRY_VERIFY(search.isNull() || !search->isVisible());
    QCOMPARE(requireChild<QLineEdit>(registration, "txtMRNo")->text(), m_bilal.mrNumber);
    QCOMPARE(requireChild<QLineEdit>(registration, "txtName")->text(), u"BILAL"_s);
    // A listed visit deleted at another desk before it is chosen: no neighbour is loaded
    // in its place.
    search = registration->openSearch(SearchMode::Edit);
    list = requireChild<QTableWidget>(search.data(), "grdList");
    // Loads AYESHA first, so that the form holds a known visit that must survive the failed choice
    // below.
    list->setCurrentCell(2, 1);
    search->chooseCurrent();
    QCOMPARE(requireChild<QLineEdit>(registration, "txtName")->text(), u"AYESHA KHAN"_s);
    search = registration->openSearch(SearchMode::Edit);
    list = requireChild<QTableWidget>(search.data(), "grdList");
    // Deleted after the list was filled, so row 0 still shows CHAND although his visit is gone.
    // BILAL's is the neighbour that must not be loaded in its place.
    Registration(db(), u"front-desk-2"_s).deleteVisit(m_chand.serial);
    list->setCurrentCell(0, 1);
    const qsizetype shown = m_messages->shown.size();
    search->chooseCurrent();
    QCOMPARE(m_messages->shown.size(), shown + 1);
    QCOMPARE(m_messages->shown.last().title, u"Search"_s);
    QCOMPARE(m_messages->shown.last().text,
        u"The chosen visit cannot be opened: it was deleted at another workstation, or the "
        "patient has been admitted."_s);
    // The failed choice leaves the form as it was, on AYESHA's visit of today.
    QCOMPARE(requireChild<QLineEdit>(registration, "txtName")->text(), u"AYESHA KHAN"_s);
    QCOMPARE(requireChild<QLineEdit>(registration, "txtMRNo")->text(), m_ayesha.mrNumber);
    if (search)
        search->close();
}

void tst_DoctorScreens::patientAccountsShowAVisitsPostings()
{
    currentUser().rights.set(1, Flag::RRPt, true);
    // Two identical postings of 10.5 each for BILAL, which make the totals of 21 checked below.
    for (int i = 0; i < 2; ++i)
        db().exec(u"INSERT INTO PAccount (LOC, RefNo, ACTNo, Dat, Details, PRNo, DID, Amount, "
                  "Disc, AmountIn, CompN, UID) VALUES (4, 1, 3, ?, 'Dressing', ?, 3, 10.5, 0, "
                  "10.5, 'front-desk', 0)"_s,
            {m_today, m_bilal.mrNumber});
    auto *accounts = new frmPAccounts();
    m_screen.reset(accounts);
    accounts->show();
    QCOMPARE(accounts->windowTitle(), u"Patient Accounts"_s);
    auto *typed = requireChild<QLineEdit>(accounts, "txtCNIC");
    // The full number 35202-3333333-3 has 15 characters, so the box holds only its first 12 on
    // opening: 35202-333333.
    QCOMPARE(typed->maxLength(), 12);
    // It opens on the newest patient, whose visit has no postings.
    QCOMPARE(typed->text(), u"35202-333333"_s);
    QCOMPARE(requireChild<QLabel>(accounts, "lblPatientName")->text(),
        QString::number(m_chand.patientId) + u"/ CHAND"_s);
    // Setting the text is enough to search, with no Enter. Seven digits from the middle of the
    // number find the patient, and the label shows it in full.
    typed->setText(u"2222222"_s);
    QCOMPARE(requireChild<QLabel>(accounts, "lblPatientName")->text(),
        QString::number(m_bilal.patientId) + u"/ BILAL"_s);
    QCOMPARE(requireChild<QLabel>(accounts, "lblCNIC")->text(), u"35202-2222222-2"_s);
    auto *postings = requireChild<QTableWidget>(accounts, "grdPostings");
    QCOMPARE(postings->rowCount(), 2);
    // 10.5 + 10.5, shown as "21" without a decimal part.
    QCOMPARE(requireChild<QLabel>(accounts, "lblTotalAmount")->text(), u"21"_s);
    QCOMPARE(requireChild<QLabel>(accounts, "lblTotalAmountIn")->text(), u"21"_s);
    // Nothing found: the labels empty, the grid keeps its rows.
    typed->setText(u"9999999"_s);
    QCOMPARE(requireChild<QLabel>(accounts, "lblPatientName")->text(), QString());
    QCOMPARE(postings->rowCount(), 2);
    // The last search found nobody, yet printing still opens the preview.
    QTest::mouseClick(requireChild<QPushButton>(accounts, "cmdPrint"), Qt::LeftButton);
    auto *preview = accounts->findChild<QDialog *>(u"ReportPreview"_s);
    QVERIFY(preview);
    QCOMPARE(preview->windowTitle(), u"Patient Account"_s);
}

// The windows need a QApplication, which this macro creates before the tests run.
QTEST_MAIN(tst_DoctorScreens)
#include "tst_DoctorScreens.moc"
