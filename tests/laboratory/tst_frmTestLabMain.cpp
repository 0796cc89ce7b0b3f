// The result entry screen, driven offscreen with the keyboard.
#include "Clock.h"
#include "DataHelpers.h"
#include "LabFixture.h"
#include "LabOrders.h"
#include "MasterData.h"
#include "MessageRecorder.h"
#include "Registration.h"
#include "Rights.h"
#include "StatusLine.h"
#include "TestCatalogue.h"
#include "TestDatabase.h"
#include "TestWorkstation.h"
#include "Widgets.h"
#include "frmTestLabMain.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTableWidget>
#include <QTest>

using namespace vireo;
using namespace vireo::test;
using namespace Qt::StringLiterals;

// Exercises result entry end to end: keys and clicks go into the widgets, and the checks read both
// the grids and the rows written to the database. QtTest runs init() before each test slot and
// cleanup() after it, so a slot starts from the same catalogue, the same two invoices and a
// freshly opened screen on invoice 2. The slots reach widgets by object name through get(), and
// they read stored data over the shared connection. The expected invoice numbers, row numbers and
// texts all follow from what init() saves and from the order in which it saves it.
class tst_frmTestLabMain : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void alertWatchIntervals();
    void opensOnTheNewestInvoice();
    void resultsAreTypedOneAfterAnother();
    void theArrowKeysInTheTestsGridLoadTheTest();
    void remarksFlagsAndNavigation();
    void rights();

private:
    // Searches below the current m_screen. Once openScreen() has replaced the screen, widgets must
    // be fetched again, since the old pointers died with the old window.
    template<typename T> T *get(const char *name) { return requireChild<T>(m_screen.get(), name); }
    Database &db() { return SharedConnection(); }
    void order(const QString &name, const QStringList &codes)
    {
        // Takes the time from Clock, so init() has to fix the clock before it places any order.
        orderTests(db(), name, codes, Clock::now());
    }
    // Also replaces a screen that is already open: the new one is built first, then the assignment
    // deletes the old one. The window must be active before the tests rely on keyboard focus,
    // hence the wait. A failed QVERIFY returns from this helper only, not from its caller.
    void openScreen()
    {
        m_screen = std::make_unique<frmTestLabMain>();
        m_screen->show();
        QApplication::setActiveWindow(m_screen.get());
        QVERIFY(QTest::qWaitForWindowActive(m_screen.get()));
    }

    std::unique_ptr<TestWorkstation> m_workstation;
    std::unique_ptr<MessageRecorder> m_messages;
    std::unique_ptr<frmTestLabMain> m_screen;
};

// The steps build on each other: connection, clock, catalogue, orders, rights, and the screen
// last, because it loads its data and applies the rights when it opens.
void tst_frmTestLabMain::init()
{
    m_workstation = std::make_unique<TestWorkstation>(u"lab-1"_s);
    m_workstation->openSharedConnection();
    Clock::setFixed(QDateTime(QDate(2026, 12, 13), QTime(10, 0)));
    addConsultant(db());
    TestCatalogue catalogue(db());
    catalogue.saveReportHeading(1, u"Haematology"_s);
    catalogue.saveSinglePageTest(
        {u"CBC"_s, u"Blood Count"_s, Decimal::fromInt(600), TestKind::A, 1, 0});
    // The returned value ties the three parameters below to this heading. They are added in the
    // order the tests expect: Haemoglobin in row 0, RBC in row 1, HCT in row 2.
    const int cells = catalogue.addHeading(u"CBC"_s, u"Red cells"_s);
    for (const QString &parameter : {u"Haemoglobin"_s, u"RBC"_s, u"HCT"_s})
        catalogue.addParameter(u"CBC"_s, cells, parameter, {}, u"."_s, {});
    catalogue.saveSingleLineTest({u"GLU"_s, u"Glucose"_s, Decimal::fromInt(150), TestKind::C, 1, 0},
        {u"mg/dl"_s, u"."_s, u"70-140"_s});
    // The first order becomes invoice 1 and the second invoice 2. BILAL's tests are ordered GLU
    // before CBC on purpose of the checks: the screen lists CBC first, so its sorting by code is
    // visible.
    order(u"AYESHA"_s, {u"CBC"_s});
    order(u"BILAL"_s, {u"GLU"_s, u"CBC"_s});
    // Starts from an empty user so that only the three flags below are granted. rights() later
    // takes one of them away.
    currentUser() = {};
    for (Flag flag : {Flag::Rvw, Flag::Rg, Flag::Rh})
        currentUser().rights.set(5, flag, true);
    m_messages = std::make_unique<MessageRecorder>();
    openScreen();
}

// Takes things down in the opposite order to init(): the screen goes while the recorder, the fixed
// clock and the workstation still exist.
void tst_frmTestLabMain::cleanup()
{
    m_screen.reset();
    m_messages.reset();
    Clock::reset();
    m_workstation.reset();
}

// Needs no screen, only the AlertWatch state. A count of 0 gives a hidden alert and the quiet
// interval; a count of 2 gives the text "New: 2" and the blink interval.
void tst_frmTestLabMain::alertWatchIntervals()
{
    AlertWatch watch;
    const auto quiet = watch.tick(0);
    QVERIFY(!quiet.visible);
    QCOMPARE(quiet.nextInterval, AlertWatch::QuietInterval);
    const auto first = watch.tick(2);
    // The same count is passed twice so that a change of colour can only come from the tick
    // itself.
    const auto second = watch.tick(2);
    QVERIFY(first.visible);
    QCOMPARE(first.text, u"New: 2"_s);
    QCOMPARE(first.nextInterval, AlertWatch::BlinkInterval);
    QVERIFY(first.red != second.red); // the colours take turns
}

void tst_frmTestLabMain::opensOnTheNewestInvoice()
{
    QCOMPARE(m_screen->windowTitle(), u"Result Entry"_s);
    QCOMPARE(get<QLineEdit>("txtLabNo")->text(), u"2"_s);
    QCOMPARE(get<QLabel>("lblPatientName")->text(), u"2  : BILAL"_s);
    // Follows the order of the grid, Blood Count before Glucose, although glucose was ordered
    // first.
    QCOMPARE(get<QLabel>("lblTestRequired")->text(), u"Blood Count,   Glucose"_s);
    auto *tests = get<QTableWidget>("grdTests");
    QCOMPARE(tests->rowCount(), 2);
    // Three rows are the three CBC parameters; glucose would fill only one.
    QCOMPARE(get<QTableWidget>("grdResults")->rowCount(), 3); // CBC first, by code
    QCOMPARE(get<QPlainTextEdit>("txtResult")->toPlainText(), u"."_s);
}

// Types three results without touching the grid. This works only if each save makes the next row
// current and selects its old text, otherwise the values would pile up in one row.
void tst_frmTestLabMain::resultsAreTypedOneAfterAnother()
{
    auto *result = get<QPlainTextEdit>("txtResult");
    auto *results = get<QTableWidget>("grdResults");
    result->setFocus();
    // Must exist before the first save, as a spy records only signals emitted after its
    // construction.
    QSignalSpy status(&StatusLine::instance(), &StatusLine::posted);
    // The old result is selected: typing replaces it. Ctrl+S saves and moves on.
    for (const QString &typed : {u"13.5"_s, u"4.8"_s, u"41"_s}) {
        QTest::keyClicks(result, typed);
        QTest::keyClick(result, Qt::Key_S, Qt::ControlModifier);
    }
    QStringList announced;
    for (const QList<QVariant> &line : std::as_const(status))
        announced << line.at(0).toString();
    QCOMPARE(announced,
        (QStringList {
            u"Result saved: Haemoglobin"_s, u"Result saved: RBC"_s, u"Result saved: HCT"_s}));
    QCOMPARE(results->currentRow(), 2); // the last row stays current
    QCOMPARE(results->item(2, 6)->text(), u"41"_s);
    // Each row comes back as one string joined by bars: "2|4.8|1" is DSNO 2, Result 4.8, TrackR 1.
    QCOMPARE(queryRows(db(),
                 u"SELECT DSNO, Result, TrackR FROM LabTest WHERE InvNo = 2 AND "
                 "Code = 'CBC' ORDER BY DSNO"_s),
        (QStringList {u"1|13.5|1"_s, u"2|4.8|1"_s, u"3|41|1"_s}));
    // Invoice 1 holds a CBC as well, so its EDT of 0 shows that saving touched invoice 2 only.
    QCOMPARE(queryRows(db(), u"SELECT InvNo, EDT FROM Lab ORDER BY InvNo"_s),
        (QStringList {u"1|0"_s, u"2|1"_s}));
}

void tst_frmTestLabMain::theArrowKeysInTheTestsGridLoadTheTest()
{
    auto *tests = get<QTableWidget>("grdTests");
    auto *results = get<QTableWidget>("grdResults");
    auto *result = get<QPlainTextEdit>("txtResult");
    // Reads the grid afresh at each call, so it can be compared after every reload.
    const auto shownCodes = [results] {
        QStringList codes;
        for (int row = 0; row < results->rowCount(); ++row)
            codes << results->item(row, 1)->text();
        return codes;
    };
    tests->setFocus();
    QTest::keyClick(tests, Qt::Key_Down);
    QCOMPARE(tests->currentRow(), 1);
    QCOMPARE(shownCodes(), QStringList {u"GLU"_s});
    QCOMPARE(get<QTableWidget>("grdDetail")->item(0, 0)->text(), u"Glucose"_s);
    // "Result :" now edits the glucose row, not the blood count's.
    result->setFocus();
    QTest::keyClicks(result, u"95"_s);
    QTest::keyClick(result, Qt::Key_S, Qt::ControlModifier);
    // The query does not filter by code, so a save that landed in a blood count row would show up
    // as an extra line.
    QCOMPARE(queryRows(db(),
                 u"SELECT Code, Result, TrackR FROM LabTest WHERE InvNo = 2 AND TrackR = 1"_s),
        QStringList {u"GLU|95|1"_s});

    QTest::keyClick(tests, Qt::Key_Up);
    QCOMPARE(shownCodes(), (QStringList {u"CBC"_s, u"CBC"_s, u"CBC"_s}));
    QCOMPARE(result->toPlainText(), u"."_s);
    // A click on a row loads it just the same.
    QTest::mouseClick(tests->viewport(), Qt::LeftButton, {},
        tests->visualRect(tests->model()->index(1, 0)).center());
    QCOMPARE(shownCodes(), QStringList {u"GLU"_s});
    QCOMPARE(result->toPlainText(), u"95"_s);
    // Another invoice starts again on its first test.
    QTest::keyClick(get<QLineEdit>("txtLabNo"), Qt::Key_Left);
    QCOMPARE(tests->currentRow(), 0);
    QCOMPARE(shownCodes(), (QStringList {u"CBC"_s, u"CBC"_s, u"CBC"_s}));
}

void tst_frmTestLabMain::remarksFlagsAndNavigation()
{
    auto *remarks = get<QPlainTextEdit>("txtRemarks");
    // Remarks of blanks alone are stored as "...", which the check after the save expects.
    remarks->setPlainText(u"  "_s);
    QSignalSpy status(&StatusLine::instance(), &StatusLine::posted);
    get<QPushButton>("cmdSaveRemarks")->click();
    QCOMPARE(remarks->toPlainText(), u"..."_s);
    QCOMPARE(status.size(), 1);
    QCOMPARE(status.at(0).at(0).toString(), u"Remarks saved: Haemoglobin"_s);
    // Tab leaves the box instead of typing a tab.
    remarks->setFocus();
    QTest::keyClick(remarks, Qt::Key_Tab);
    QVERIFY(!remarks->hasFocus());
    QCOMPARE(remarks->toPlainText(), u"..."_s);
    auto *results = get<QTableWidget>("grdResults");
    // Emits the signal directly, so no mouse position is involved. Row 1 is RBC, and its print
    // mark turns to N.
    emit results->cellDoubleClicked(1, 0);
    QCOMPARE(results->item(1, 8)->text(), u"N"_s);
    // Counts over all invoices, so exactly one row may have changed.
    QCOMPARE(db().scalar(u"SELECT COUNT(*) FROM LabTest WHERE PRT = 'N'"_s)->toInt(), 1);

    auto *labNo = get<QLineEdit>("txtLabNo");
    get<QPushButton>("cmdNext")->click(); // already the newest
    QCOMPARE(labNo->text(), u"2"_s);
    QTest::keyClick(labNo, Qt::Key_Left);
    QCOMPARE(labNo->text(), u"1"_s);
    QCOMPARE(get<QLabel>("lblPatientName")->text(), u"1  : AYESHA"_s);
    get<QPushButton>("cmdPrevious")->click(); // there is no invoice 0
    QCOMPARE(labNo->text(), u"1"_s);
    labNo->setText(u"9"_s);
    // No invoice 9 exists: the tests grid empties while the patient label keeps the last invoice
    // that was found.
    QTest::keyClick(labNo, Qt::Key_Return);
    QCOMPARE(get<QTableWidget>("grdTests")->rowCount(), 0);
    QCOMPARE(get<QLabel>("lblPatientName")->text(), u"1  : AYESHA"_s); // header kept
}

// Without Rg the saving, stepping and refresh buttons are disabled, while the report button stays
// usable with the two flags that remain.
void tst_frmTestLabMain::rights()
{
    currentUser().rights.set(5, Flag::Rg, false);
    // The screen from init() was opened with Rg granted, so a new one is opened under the reduced
    // rights.
    openScreen();
    for (const char *name :
        {"cmdSaveResult", "cmdSaveRemarks", "cmdPrevious", "cmdNext", "cmdRefresh"})
        QVERIFY2(!get<QPushButton>(name)->isEnabled(), name);
    QVERIFY(get<QPushButton>("cmdReport")->isEnabled());
}

// Supplies main() with the application object. The moc file is included after it because the
// Q_OBJECT class is declared in this source file and not in a header.
QTEST_MAIN(tst_frmTestLabMain)
#include "tst_frmTestLabMain.moc"
