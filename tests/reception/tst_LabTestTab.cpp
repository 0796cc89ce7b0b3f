// The registration screen's "Lab Test" tab, driven offscreen with the keyboard.
#include "Clock.h"
#include "DataHelpers.h"
#include "FakePrinters.h"
#include "MasterData.h"
#include "MessageRecorder.h"
#include "Rights.h"
#include "StatusLine.h"
#include "TestCatalogue.h"
#include "TestWorkstation.h"
#include "Widgets.h"
#include "frmPatient.h"

#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QSignalSpy>
#include <QTabWidget>
#include <QTableWidget>
#include <QTest>
#include <QToolButton>

using namespace vireo;
using namespace vireo::test;
using namespace Qt::StringLiterals;

// Exercises lab ordering through the form's own widgets, then checks the outcome in the grid, the
// recorded messages and the database. Qt Test runs init before and cleanup after every test slot,
// so each starts from a fresh workstation, form and set of rights. The tests begin with saveVisit,
// or call it after checking the locked state, because the entry controls stay disabled until a
// visit is stored. Answers to questions have to be queued in m_messages before the click that
// raises them.
class tst_LabTestTab : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void theTabOrdersOnlyForASavedVisit();
    void twoTestsOrderedSavedAndPrintedFromTheKeyboard();
    void refusalsAndQuestions();
    void aLoadedVisitShowsItsInvoice();
    void discountsAreTypedInTheGrid();

private:
    // Looks widgets up by object name below the form, so renaming a control there breaks these
    // tests at run time, not at compile time. Valid only between init and cleanup, while m_screen
    // exists.
    template<typename T> T *get(const char *name) { return requireChild<T>(m_screen.get(), name); }
    Database &db() { return SharedConnection(); }
    // Leaves the form with a stored visit and the lab tab in front. The Yes is queued first
    // because click() returns only after the save has run. Switching the tab matters too: a widget
    // on a hidden page cannot take the keyboard focus that typeCode and the focus checks rely on.
    void saveVisit()
    {
        get<QLineEdit>("txtName")->setText(u"AYESHA"_s);
        m_messages->answers = {Messages::Answer::Yes};
        get<QPushButton>("cmdSave")->click();
        get<QTabWidget>("tabBill")->setCurrentWidget(get<QWidget>("tabLabTest"));
    }
    // Replaces the code in one step, then sends a real Return, which starts the lookup. Depending
    // on the matches, the form then fills the entry line or opens the pick list.
    void typeCode(const QString &code)
    {
        auto *box = get<QLineEdit>("txtTestCode");
        box->setFocus();
        box->setText(code);
        QTest::keyClick(box, Qt::Key_Return);
    }
    // Triggers the entry directly, without opening the menu, which would wait for input. A text
    // that matches no entry does nothing, so callers must check the effect.
    void printWith(const QString &action)
    {
        for (QAction *item : get<QToolButton>("cmdPrintLab")->menu()->actions()) {
            if (item->text() == action)
                item->trigger();
        }
    }
    // Reads column 1 from top to bottom, so comparisons also check the order in which tests were
    // added.
    QStringList gridCodes()
    {
        auto *grid = get<QTableWidget>("grdLab");
        QStringList codes;
        for (int row = 0; row < grid->rowCount(); ++row)
            codes << grid->item(row, 1)->text();
        return codes;
    }

    // Members are destroyed in reverse order, so the form goes first and the workstation last, the
    // same order cleanup uses.
    std::unique_ptr<TestWorkstation> m_workstation;
    std::unique_ptr<MessageRecorder> m_messages;
    std::unique_ptr<FakePrinters> m_printers;
    std::unique_ptr<frmPatient> m_screen;
};

void tst_LabTestTab::init()
{
    m_workstation = std::make_unique<TestWorkstation>(u"counter-1"_s);
    m_workstation->openSharedConnection();
    // Freezing the time makes the "saved at 10:00" status text exact.
    Clock::setFixed(QDateTime(QDate(2026, 12, 13), QTime(10, 0)));
    saveDepartment(db(), {1, u"Pathology"_s}, SaveAs::New);
    saveConsultant(db(), {1, u"DR SAIMA"_s, 1, u"Physician"_s, {}, {}, 500, true}, SaveAs::New);
    TestCatalogue catalogue(db());
    catalogue.saveReportHeading(1, u"Haematology"_s);
    const Decimal price = Decimal::fromInt(600);
    catalogue.saveSinglePageTest({u"CBC"_s, u"Blood Count"_s, price, TestKind::A, 1, 0});
    // The returned heading number ties both parameters below to this heading of CBC.
    const int heading = catalogue.addHeading(u"CBC"_s, u"Blood"_s);
    catalogue.addParameter(u"CBC"_s, heading, u"Haemoglobin"_s, u"g/dl"_s, u"."_s, u"12-16"_s);
    catalogue.addParameter(u"CBC"_s, heading, u"WBC"_s, u"/ul"_s, u"."_s, u"4000-11000"_s);
    catalogue.saveSingleLineTest(
        {u"GLU"_s, u"Glucose"_s, Decimal::fromInt(150), TestKind::C, 1, 0}, {u"mg/dl"_s, {}, {}});
    // Globulin and Glucose share their first two letters, so "gl" is ambiguous while either full
    // code is not.
    catalogue.saveSingleLineTest(
        {u"GLB"_s, u"Globulin"_s, Decimal(), TestKind::C, 1, 0}, {u"g/dl"_s, {}, {}});
    // The user is global and outlives the form; a right withdrawn by one test would otherwise
    // carry over into the next.
    currentUser() = {};
    for (Flag flag : {Flag::Rvw, Flag::RSav, Flag::REDT, Flag::Rdlt, Flag::RRPt, Flag::rA})
        currentUser().rights.set(2, flag, true);
    m_messages = std::make_unique<MessageRecorder>();
    // With no printers installed, a print request that gets past the form's own checks ends in a
    // "Printer" message.
    m_printers = std::make_unique<FakePrinters>(QList<InstalledPrinter> {});
    m_screen = std::make_unique<frmPatient>();
    m_screen->show();
    // QApplication::focusWidget() is only meaningful while the window is active, so the focus
    // checks depend on this and the wait below.
    QApplication::setActiveWindow(m_screen.get());
    QVERIFY(QTest::qWaitForWindowActive(m_screen.get()));
}

void tst_LabTestTab::cleanup()
{
    // The form goes before the printers, messages and database connection it works with.
    m_screen.reset();
    m_printers.reset();
    m_messages.reset();
    Clock::reset();
    m_workstation.reset();
}

void tst_LabTestTab::theTabOrdersOnlyForASavedVisit()
{
    QCOMPARE(get<QTabWidget>("tabBill")->tabText(1), u"Lab Test"_s);
    QCOMPARE(get<QLineEdit>("txtLabNo")->text(), u"1"_s);
    QVERIFY(!get<QLineEdit>("txtTestCode")->isEnabled());
    QVERIFY(!get<QPushButton>("cmdSaveLab")->isEnabled());
    saveVisit();
    QVERIFY(get<QLineEdit>("txtTestCode")->isEnabled());
    QVERIFY(get<QPushButton>("cmdSaveLab")->isEnabled());
    QVERIFY(!get<QToolButton>("cmdPrintLab")->isEnabled()); // no lines yet
    // "Save" without a line stores nothing and so says nothing.
    QSignalSpy status(&StatusLine::instance(), &StatusLine::posted);
    get<QPushButton>("cmdSaveLab")->click();
    QCOMPARE(status.size(), 0);
    QCOMPARE(CountRecords(db(), u"Lab"_s, {}), 0);
    // The number is not used up by an empty save.
    QCOMPARE(get<QLineEdit>("txtLabNo")->text(), u"1"_s);
}

void tst_LabTestTab::twoTestsOrderedSavedAndPrintedFromTheKeyboard()
{
    saveVisit();
    // A code found once fills the entry line and moves to the add command; Enter adds.
    typeCode(u"CBC"_s);
    QCOMPARE(get<QLineEdit>("txtTestName")->text(), u"Blood Count"_s);
    QCOMPARE(get<QLineEdit>("txtTestPrice")->text(), u"600"_s);
    QVERIFY(get<QLineEdit>("txtTestPrice")->isReadOnly());
    QCOMPARE(QApplication::focusWidget(), get<QPushButton>("cmdAddTest"));
    // The key goes to whatever holds the focus, not to a named button, so this works only if the
    // form moved the focus itself.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    QCOMPARE(gridCodes(), QStringList {u"CBC"_s});
    QCOMPARE(QApplication::focusWidget(), get<QPushButton>("cmdClearTest"));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    QCOMPARE(get<QLineEdit>("txtTestCode")->text(), QString());

    // The start of two names opens the pick list; Down and Enter take the second.
    typeCode(u"gl"_s);
    auto *pick = get<QTableWidget>("grdPickTest");
    QVERIFY(pick->isVisible());
    QCOMPARE(pick->rowCount(), 2);
    QCOMPARE(QApplication::focusWidget(), pick);
    QTest::keyClick(pick, Qt::Key_Down);
    QTest::keyClick(pick, Qt::Key_Return);
    QVERIFY(!pick->isVisible());
    QCOMPARE(get<QLineEdit>("txtTestName")->text(), u"Glucose"_s);
    // A test taken from the list leads to the price box, whereas a code found once goes straight
    // to the add button.
    QCOMPARE(QApplication::focusWidget(), get<QLineEdit>("txtTestPrice"));
    auto *discount = get<QLineEdit>("txtTestDisc");
    discount->setFocus();
    // Selecting first makes the typed digits replace the old discount instead of extending it.
    discount->selectAll();
    QTest::keyClicks(discount, u"20"_s);
    // The net follows each keystroke, before Return: 150 less 20 is 130.
    QCOMPARE(get<QLineEdit>("txtTestNet")->text(), u"130"_s);
    QTest::keyClick(discount, Qt::Key_Return);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    QCOMPARE(gridCodes(), (QStringList {u"CBC"_s, u"GLU"_s}));
    // 600 for CBC plus the discounted 130 for GLU.
    QCOMPARE(get<QLabel>("lblLabTotal")->text(), u"730"_s);

    printWith(u"Print All"_s);
    QCOMPARE(m_messages->shown.last().title, u"Print"_s);
    QCOMPARE(m_messages->shown.last().text, u"Save the test record and then try to print."_s);

    QSignalSpy status(&StatusLine::instance(), &StatusLine::posted);
    get<QPushButton>("cmdSaveLab")->click();
    QCOMPARE(status.size(), 1);
    QCOMPARE(status.takeFirst().at(0).toString(), u"Lab invoice 1 saved at 10:00"_s);
    QCOMPARE(CountRecords(db(), u"Lab"_s, {}), 1);
    // Results are stored per parameter: two for CBC and one for GLU. The account below gets one
    // posting per ordered test instead.
    QCOMPARE(CountRecords(db(), u"LabTest"_s, {}), 3);
    QCOMPARE(CountRecords(db(), u"PAccount"_s, u"LOC = 3"_s), 2);
    QCOMPARE(get<QListWidget>("lstLabInvoice")->count(), 1);
    // The ledger tab shows the lab postings too.
    QCOMPARE(get<QTableWidget>("grdAccounts")->rowCount(), 3);

    m_messages->shown.clear();
    // Row 1 is GLU, the second test added.
    get<QTableWidget>("grdLab")->selectRow(1);
    printWith(u"Print Selected"_s);
    QCOMPARE(m_messages->shown.size(), 1); // the missing printer, then the preview
    QCOMPARE(m_messages->shown.last().title, u"Printer"_s);
    QDialog *preview = m_screen->findChild<QDialog *>(u"ReportPreview"_s);
    QVERIFY(preview);
    QCOMPARE(preview->windowTitle(), u"Tests Slip"_s);
    QSqlQuery prints =
        db().exec(u"SELECT Code, Prints FROM PAccount WHERE LOC = 3 ORDER BY RefNo"_s);
    QStringList counted;
    while (prints.next())
        counted << prints.value(0).toString() + u'=' + prints.value(1).toString();
    // Only the selected test's count rises, and opening the preview is enough to raise it.
    QCOMPARE(counted, (QStringList {u"CBC=0"_s, u"GLU=1"_s}));
}

void tst_LabTestTab::refusalsAndQuestions()
{
    saveVisit();
    get<QLineEdit>("txtTestCode")->setText(u"XYZ"_s);
    // Clicking without Return skips the lookup, so the add command has to check the code itself.
    get<QPushButton>("cmdAddTest")->click();
    QCOMPARE(m_messages->shown.last().title, u"Invalid test"_s);
    QCOMPARE(m_messages->shown.last().text,
        u"The Test with Code : XYZ' does not exit. Please enter correct code."_s);

    typeCode(u"GLU"_s);
    // One more than the price of 150, the smallest whole discount that is refused.
    get<QLineEdit>("txtTestDisc")->setText(u"151"_s);
    get<QPushButton>("cmdAddTest")->click();
    QCOMPARE(m_messages->shown.last().title, u"Discount??"_s);
    QCOMPARE(m_messages->shown.last().text, u"Discount should not be greater that total price."_s);
    QVERIFY(gridCodes().isEmpty());

    // The refusal keeps the entry line filled, so correcting the discount is enough to add the
    // test.
    get<QLineEdit>("txtTestDisc")->setText(u"0"_s);
    get<QPushButton>("cmdAddTest")->click();
    typeCode(u"GLU"_s);
    m_messages->answers = {Messages::Answer::No};
    get<QPushButton>("cmdAddTest")->click();
    QCOMPARE(m_messages->shown.last().title, u"Duplicate"_s);
    QCOMPARE(m_messages->shown.last().text,
        u"This test is already entered. Do you want to add another test?"_s);
    QCOMPARE(gridCodes(), QStringList {u"GLU"_s});

    // A test with results cannot be taken off; one without asks first.
    get<QPushButton>("cmdSaveLab")->click();
    // Changed behind the form's back without a reload, so the refusal shows that deleting consults
    // the table and not just the grid.
    db().exec(u"UPDATE LabTest SET TrackR = 1"_s);
    get<QTableWidget>("grdLab")->selectRow(0);
    get<QPushButton>("cmdDeleteTest")->click();
    QCOMPARE(m_messages->shown.last().title, u"Delete"_s);
    QCOMPARE(
        m_messages->shown.last().text, u"The test result is already entered. Cannot be deleted."_s);
    db().exec(u"UPDATE LabTest SET TrackR = 0"_s);
    m_messages->answers = {Messages::Answer::Yes};
    get<QPushButton>("cmdDeleteTest")->click();
    QCOMPARE(m_messages->shown.last().text, u"Do you want to delete the selected test entry?"_s);
    QVERIFY(gridCodes().isEmpty());
}

void tst_LabTestTab::aLoadedVisitShowsItsInvoice()
{
    saveVisit();
    typeCode(u"CBC"_s);
    get<QPushButton>("cmdAddTest")->click();
    get<QPushButton>("cmdSaveLab")->click();
    get<QPushButton>("cmdClear")->click();
    QVERIFY(gridCodes().isEmpty());
    // Invoice 1 is now stored, so the cleared form offers the next number.
    QCOMPARE(get<QLineEdit>("txtLabNo")->text(), u"2"_s);
    m_screen->LoadRecord(1, 0);
    QCOMPARE(get<QLineEdit>("txtLabNo")->text(), u"1"_s);
    QCOMPARE(gridCodes(), QStringList {u"CBC"_s});
    // A loaded invoice counts as saved: its slip prints at once.
    m_messages->shown.clear();
    printWith(u"Print All"_s);
    // The title "Printer" instead of "Print" shows that the request got past the unsaved check.
    QCOMPARE(m_messages->shown.last().title, u"Printer"_s);
}

void tst_LabTestTab::discountsAreTypedInTheGrid()
{
    saveVisit();
    typeCode(u"CBC"_s);
    get<QPushButton>("cmdAddTest")->click();
    auto *grid = get<QTableWidget>("grdLab");
    QVERIFY(!(grid->item(0, 4)->flags() & Qt::ItemIsEditable)); // only the discount
    QVERIFY(grid->item(0, 5)->flags() & Qt::ItemIsEditable);
    // Setting the item's text raises the table's change signal just as an edit would; 700 exceeds
    // the price of 600.
    grid->item(0, 5)->setText(u"700"_s);
    QCOMPARE(m_messages->shown.last().title, u"Extra L Disc"_s);
    QCOMPARE(m_messages->shown.last().text, u"Extra Large Discount."_s);
    // Polled, because the form may correct the cell only after control returns to the event loop.
    QTRY_COMPARE(grid->item(0, 5)->text(), u"0"_s);
    grid->item(0, 5)->setText(u"100"_s);
    // Column 6 is the net: 600 less 100.
    QTRY_COMPARE(grid->item(0, 6)->text(), u"500"_s);
    QCOMPARE(get<QLabel>("lblLabTotal")->text(), u"500"_s);
    get<QPushButton>("cmdSaveLab")->click();
    // The account receives the net amount, not the list price.
    QCOMPARE(SumQueryValue(db(), u"SELECT AmountIn FROM PAccount WHERE LOC = 3"_s),
        Decimal::fromInt(500));

    // Without the discount right the column takes nothing.
    currentUser().rights.set(2, Flag::rA, false);
    // Loading the visit again applies the changed right to the grid's cells.
    m_screen->LoadRecord(1, 0);
    QVERIFY(!(grid->item(0, 5)->flags() & Qt::ItemIsEditable));
}

// Supplies main() with a QApplication, which widgets need. The moc file is included below because
// the Q_OBJECT class is defined in a source file.
QTEST_MAIN(tst_LabTestTab)
#include "tst_LabTestTab.moc"
