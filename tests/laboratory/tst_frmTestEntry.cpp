// The test catalogue screen, driven offscreen: grids edited in place with the keyboard.
#include "DataHelpers.h"
#include "LayoutSample.h"
#include "ListFillers.h"
#include "MessageRecorder.h"
#include "Rights.h"
#include "TestDatabase.h"
#include "TestWorkstation.h"
#include "Widgets.h"
#include "frmTestEntry.h"

#include <QApplication>
#include <QComboBox>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QSqlRecord>
#include <QTabWidget>
#include <QTableWidget>
#include <QTest>

using namespace vireo;
using namespace vireo::test;
using namespace Qt::StringLiterals;

// Works the catalogue screen as a user would, with keys and clicks on its real widgets, and then
// checks what reached the tables, what the widgets show and which message came up. The fixture
// opens the shared connection, plants two report headings, grants the rights and then shows the
// screen, so a test starts with a filled and unlocked form. An edit in a grid counts as done once
// gridReloaded arrives, and the reply to a question is laid ready before the click that asks it.
class tst_frmTestEntry : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void aBloodCountBuiltThroughTheGrids();
    void singleLineTests();
    void validations_data();
    void validations();
    void testsOpenOnTheTabOfTheirKind();
    void deletingATest();
    void reportHeadings();
    void savingAHeadingKeepsTheOpenTestsHeading();
    void testsMoveAmongThoseShown();
    void rights();
    void theLayoutSample_data();
    void theLayoutSample();

private:
    template<typename T> T *get(const char *name) { return requireChild<T>(m_screen.get(), name); }
    Database &db() { return SharedConnection(); }
    // Types into a grid cell as a user does: the first key opens the editor, Enter commits.
    void typeInCell(QTableWidget *grid, int row, int column, const QString &text)
    {
        grid->setFocus();
        grid->setCurrentCell(row, column);
        // text must not be empty, as its first letter is what opens the editor. The editor then
        // has the focus, so the remaining letters and Enter go to the focus widget and no longer
        // to the grid.
        QTest::keyClick(grid, text.at(0).toLatin1());
        QTest::keyClicks(QApplication::focusWidget(), text.mid(1));
        // The spy listens before Enter is pressed, or a reload within the key press would be
        // missed; QTRY_VERIFY also waits for one that comes later through the event loop.
        QSignalSpy reloaded(m_screen.get(), &frmTestEntry::gridReloaded);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        QTRY_VERIFY(reloaded.count() > 0);
    }
    // One string for each row of the query, columns joined by a bar, such as 1|Red cells|1; an
    // empty column leaves nothing between its bars.
    QStringList rows(const QString &sql) { return queryRows(db(), sql); }
    // Starts from a user with no rights, so what is not listed is taken away. For a screen already
    // open, resetAll() has to follow, as in rights().
    void grant(std::initializer_list<Flag> flags)
    {
        currentUser() = {};
        for (Flag flag : flags)
            currentUser().rights.set(5, flag, true);
    }
    // resetAll() comes first, so that nothing typed before is saved along. The fields not set here
    // keep the screen's defaults, such as report heading 1 and a single dot for the range.
    void saveLineTest(const QString &code, const QString &name)
    {
        m_screen->resetAll();
        get<QLineEdit>("txtLineCode")->setText(code);
        get<QLineEdit>("txtLineName")->setText(name);
        get<QPushButton>("cmdSaveLine")->click();
    }

    // The three are declared in the order they are made, so they also go in reverse: the screen
    // first, the connection last.
    std::unique_ptr<TestWorkstation> m_workstation;
    std::unique_ptr<MessageRecorder> m_messages;
    std::unique_ptr<frmTestEntry> m_screen;
};

void tst_frmTestEntry::init()
{
    m_workstation = std::make_unique<TestWorkstation>(u"lab-1"_s);
    m_workstation->openSharedConnection();
    // The numbers leave a gap at 2, which reportHeadings() expects the screen to offer for the
    // next heading.
    db().exec(u"INSERT INTO TestRepHeading (HID, HeadName) VALUES (1, 'Haematology')"_s);
    db().exec(u"INSERT INTO TestRepHeading (HID, HeadName) VALUES (3, 'Chemistry')"_s);
    grant({Flag::Rvw, Flag::RB, Flag::RC, Flag::RD});
    // Keeps the messages in shown and takes replies from answers, so no box waits for a user. It
    // is in place before the screen can ask anything.
    m_messages = std::make_unique<MessageRecorder>();
    m_screen = std::make_unique<frmTestEntry>();
    m_screen->show();
    // Typed keys go to the focus widget, and focusWidget() is null unless a window of the
    // application is active.
    QApplication::setActiveWindow(m_screen.get());
    QVERIFY(QTest::qWaitForWindowActive(m_screen.get()));
}

void tst_frmTestEntry::cleanup()
{
    m_screen.reset();
    m_messages.reset();
    m_workstation.reset();
}

void tst_frmTestEntry::aBloodCountBuiltThroughTheGrids()
{
    QCOMPARE(get<QLabel>("lblSerial")->text(), u"1"_s);
    QCOMPARE(get<QComboBox>("cmbReportHeading")->currentText(), u"1      Haematology"_s);
    QCOMPARE(get<QComboBox>("cmbPageType")->currentText(), u"A     One Test on one page"_s);
    auto *headings = get<QTableWidget>("grdHeadings");
    auto *parameters = get<QTableWidget>("grdParameters");
    // The grids open step by step: headings once the test is saved, parameters once a heading is
    // chosen, since a parameter is stored under its heading's number.
    QVERIFY(!headings->isEnabled());
    get<QLineEdit>("txtCode")->setText(u"CBC"_s);
    get<QLineEdit>("txtName")->setText(u"Blood Count"_s);
    get<QLineEdit>("txtPrice")->setText(u"600"_s);
    get<QPushButton>("cmdSavePage")->click();
    QCOMPARE(get<QLabel>("lblSerial")->text(), u"1"_s);
    QVERIFY(headings->isEnabled());
    QVERIFY(!parameters->isEnabled()); // no heading yet

    typeInCell(headings, 0, 1, u"Red cells"_s);
    typeInCell(headings, 1, 1, u"White cells"_s);
    QCOMPARE(rows(u"SELECT HSNO, HEADING, HPNo FROM THeading ORDER BY HSNO"_s),
        (QStringList {u"1|Red cells|1"_s, u"2|White cells|2"_s}));
    QCOMPARE(headings->rowCount(), 3); // with the empty row for the next one

    // The parameter grid belongs to the current heading, so what follows is stored under heading
    // 1.
    headings->setCurrentCell(0, 1);
    QVERIFY(parameters->isEnabled());
    // The name creates the row, the unit and range then fill in the same one: three edits leave
    // one parameter.
    typeInCell(parameters, 0, 1, u"Haemoglobin"_s);
    typeInCell(parameters, 0, 2, u"g/dl"_s);
    typeInCell(parameters, 0, 4, u"12-16"_s);
    typeInCell(parameters, 1, 1, u"RBC"_s);
    QCOMPARE(rows(u"SELECT HSNO, DSNO, DES, UNIT, Range, DPNO FROM TDes ORDER BY DSNO"_s),
        (QStringList {u"1|1|Haemoglobin|g/dl|12-16|1"_s, u"1|2|RBC|||2"_s}));

    // The range opens in a box of its own; leaving it saves what was typed.
    parameters->setCurrentCell(1, 4);
    emit parameters->cellDoubleClicked(1, 4);
    auto *rangeBox = get<QPlainTextEdit>("txtRangeBox");
    QVERIFY(rangeBox->isVisible());
    QTest::keyClicks(rangeBox, u"Men 4.5-5.5"_s);
    // Escape saves here rather than giving up the edit, so a reload is to be waited for.
    QSignalSpy reloaded(m_screen.get(), &frmTestEntry::gridReloaded);
    QTest::keyClick(rangeBox, Qt::Key_Escape);
    QTRY_VERIFY(reloaded.count() > 0);
    QVERIFY(!rangeBox->isVisible());
    QCOMPARE(rows(u"SELECT Range FROM TDes WHERE DSNO = 2"_s), QStringList {u"Men 4.5-5.5"_s});

    // Down on the first parameter swaps it with the second; Down on the last does nothing.
    parameters->setCurrentCell(0, 1);
    get<QPushButton>("cmdParameterDown")->click();
    QCOMPARE(parameters->item(0, 1)->text(), u"RBC"_s);
    QCOMPARE(parameters->item(1, 1)->text(), u"Haemoglobin"_s);
    // The selection has moved along with Haemoglobin to the last row, so this is Down on the last.
    // Had it stayed on row 0, the click would swap the two back and the query would give
    // Haemoglobin|1, RBC|2.
    get<QPushButton>("cmdParameterDown")->click();
    QCOMPARE(rows(u"SELECT DES, DPNO FROM TDes ORDER BY DPNO"_s),
        (QStringList {u"RBC|1"_s, u"Haemoglobin|2"_s}));
    // The second heading moved up becomes the first.
    headings->setCurrentCell(1, 1);
    get<QPushButton>("cmdHeadingUp")->click();
    QCOMPARE(headings->item(0, 1)->text(), u"White cells"_s);
    QCOMPARE(rows(u"SELECT HEADING, HPNo FROM THeading ORDER BY HPNo"_s),
        (QStringList {u"White cells|1"_s, u"Red cells|2"_s}));

    // Saving the test again asks first; No changes nothing.
    get<QLineEdit>("txtPrice")->setText(u"700"_s);
    // The reply has to wait in answers before the click, because the question is asked while the
    // click is still running.
    m_messages->answers = {Messages::Answer::No};
    get<QPushButton>("cmdSavePage")->click();
    QCOMPARE(m_messages->shown.last().title, u"Change?"_s);
    QCOMPARE(m_messages->shown.last().text,
        u"A test with this code is already exist. Do you want to change?"_s);
    QCOMPARE(rows(u"SELECT CAST(Price AS INTEGER) FROM TMain"_s), QStringList {u"600"_s});
}

void tst_frmTestEntry::singleLineTests()
{
    m_messages->answers = {};
    get<QTabWidget>("tabTests")->setCurrentIndex(1);
    get<QLineEdit>("txtLineCode")->setText(u"GLU"_s);
    get<QLineEdit>("txtLineName")->setText(u"Glucose"_s);
    get<QLineEdit>("txtUnit")->setText(u"mg/dl"_s);
    // Entry 1 is Chemistry, whose number is 3: the table gets HID 3, not the position in the box.
    get<QComboBox>("cmbLineHeading")->setCurrentIndex(1);
    get<QComboBox>("cmbLineType")->setCurrentIndex(1);
    get<QPushButton>("cmdSaveLine")->click();
    QCOMPARE(m_messages->shown.last().title, u"Saved"_s);
    QCOMPARE(m_messages->shown.last().text, u"Record Saved."_s);
    QCOMPARE(rows(u"SELECT CODE, NAME, POP, HID, CAST(Price AS INTEGER) FROM TMain"_s),
        QStringList {u"GLU|Glucose|D|3|0"_s});
    // The untouched range is stored as a single dot and the result as nothing, hence the two bars
    // before the dot.
    QCOMPARE(
        rows(u"SELECT DES, UNIT, RESULT, Range FROM TDes"_s), QStringList {u"Glucose|mg/dl||."_s});
    QCOMPARE(get<QTableWidget>("grdLineTests")->rowCount(), 1);
    QCOMPARE(get<QLabel>("lblRecords")->text(), u"Records:  1"_s);
    get<QLineEdit>("txtLineSearch")->setText(u"x"_s);
    QCOMPARE(get<QLabel>("lblRecords")->text(), u"Records:  0"_s);

    // The code of a test of pages is refused here.
    db().exec(u"INSERT INTO TMain (CODE, SNO, NAME, Price, POP, HID) VALUES "
              "('CBC', 5, 'Blood Count', 600, 'A', 1)"_s);
    saveLineTest(u"CBC"_s, u"Count"_s);
    QCOMPARE(m_messages->shown.last().title, u"Code"_s);
    QCOMPARE(m_messages->shown.last().text, SinglePageCodeText);
}

// Each row leaves out either the code or the name on one of the two tabs, so the message that
// comes up tells which check answered.
void tst_frmTestEntry::validations_data()
{
    QTest::addColumn<QString>("save");
    QTest::addColumn<QString>("code");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("text");
    QTest::newRow("page, no code")
        << "cmdSavePage" << QString() << u"X"_s << u"Code"_s << u"Enter Test Code please."_s;
    QTest::newRow("page, no name")
        << "cmdSavePage" << u"X"_s << QString() << u"Name"_s << u"Enter Test Name please."_s;
    QTest::newRow("line, no code")
        << "cmdSaveLine" << QString() << u"X"_s << u"Code"_s << u"Enter Test Code please."_s;
    QTest::newRow("line, no name")
        << "cmdSaveLine" << u"X"_s << QString() << u"Name"_s << u"Enter Test Name please."_s;
}

void tst_frmTestEntry::validations()
{
    QFETCH(QString, save);
    QFETCH(QString, code);
    QFETCH(QString, name);
    QFETCH(QString, title);
    QFETCH(QString, text);
    const bool line = save == u"cmdSaveLine"_s;
    get<QLineEdit>(line ? "txtLineCode" : "txtCode")->setText(code);
    get<QLineEdit>(line ? "txtLineName" : "txtName")->setText(name);
    // click() works on a button whose tab is not in front, so the tab is not changed for the line
    // rows.
    get<QPushButton>(qPrintable(save))->click();
    QCOMPARE(m_messages->shown.last().title, title);
    QCOMPARE(m_messages->shown.last().text, text);
    QCOMPARE(m_messages->shown.last().icon, Messages::Icon::Critical);
    QCOMPARE(CountRecords(db(), u"TMain"_s, {}), 0);
}

void tst_frmTestEntry::testsOpenOnTheTabOfTheirKind()
{
    saveLineTest(u"GLU"_s, u"Glucose"_s);
    db().exec(u"INSERT INTO TMain (CODE, SNO, NAME, Price, POP, HID) VALUES "
              "('CBC', 5, 'Blood Count', 600, 'B', 1)"_s);
    db().exec(u"INSERT INTO THeading (CODE, HSNO, HEADING, HPNo) VALUES ('CBC', 1, 'Cells', 1)"_s);
    // The CBC rows went in past the screen, so it is reset to start from the tables as they now
    // are.
    m_screen->resetAll();
    auto *tabs = get<QTabWidget>("tabTests");

    tabs->setCurrentIndex(0);
    auto *code = get<QLineEdit>("txtCode");
    code->setText(u"GLU"_s);
    // Enter in a code field loads the test with that code and brings up the tab of its kind: GLU,
    // a line test, is found from the page tab, and CBC of kind B the other way round.
    QTest::keyClick(code, Qt::Key_Return);
    QCOMPARE(tabs->currentIndex(), 1);
    QCOMPARE(get<QLineEdit>("txtLineName")->text(), u"Glucose"_s);
    QCOMPARE(get<QLineEdit>("txtRange")->text(), u"."_s);

    auto *lineCode = get<QLineEdit>("txtLineCode");
    lineCode->setText(u"CBC"_s);
    QTest::keyClick(lineCode, Qt::Key_Return);
    QCOMPARE(tabs->currentIndex(), 0);
    QCOMPARE(get<QLineEdit>("txtName")->text(), u"Blood Count"_s);
    QCOMPARE(get<QComboBox>("cmbPageType")->currentIndex(), 1);
    QCOMPARE(get<QTableWidget>("grdHeadings")->item(0, 1)->text(), u"Cells"_s);

    // An unknown code loads nothing and moves on to the name.
    code->setText(u"NEW"_s);
    QTest::keyClick(code, Qt::Key_Return);
    // Needs the page tab in front, where loading CBC left it: a field on a hidden tab takes no
    // focus.
    QCOMPARE(QApplication::focusWidget(), get<QLineEdit>("txtName"));
}

void tst_frmTestEntry::deletingATest()
{
    saveLineTest(u"GLU"_s, u"Glucose"_s);
    saveLineTest(u"HBA"_s, u"HbA1c"_s);
    // An account entry with its code makes HbA1c a test in use, which must not be deleted.
    db().exec(u"INSERT INTO PAccount (LOC, ACTNo, Code, PRNo) VALUES (3, 120, 'HBA', 'X')"_s);
    m_screen->resetAll();
    auto *list = get<QTableWidget>("grdTestList");
    QCOMPARE(list->rowCount(), 2);
    list->setCurrentCell(1, 1); // HbA1c, by name
    get<QPushButton>("cmdDeleteTest")->click();
    QCOMPARE(m_messages->shown.last().title, u"Delete"_s);
    QCOMPARE(m_messages->shown.last().text, TestInUseText);

    list->setCurrentCell(0, 1);
    auto *details = get<QTableWidget>("grdTestDetails");
    QVERIFY(details->rowCount() > 0);
    // The same headings on both engines.
    QStringList headings;
    for (int c = 1; c < details->columnCount(); ++c)
        headings << details->horizontalHeaderItem(c)->text();
    QCOMPARE(headings,
        (QStringList {
            u"Code"_s, u"Heading"_s, u"Des"_s, u"Unit"_s, u"Range"_s, u"HPNo"_s, u"DPNO"_s}));
    m_messages->answers = {Messages::Answer::Yes};
    get<QPushButton>("cmdDeleteTest")->click();
    QCOMPARE(m_messages->shown.last().text, u"Do you want to delete this test record?"_s);
    QCOMPARE(rows(u"SELECT CODE FROM TMain"_s), QStringList {u"HBA"_s});
    QCOMPARE(CountRecords(db(), u"TDes"_s, u"CODE = 'GLU'"_s), 0);
    QCOMPARE(list->rowCount(), 1);
}

void tst_frmTestEntry::reportHeadings()
{
    get<QTabWidget>("tabTests")->setCurrentIndex(3);
    QCOMPARE(get<QLineEdit>("txtHeadID")->text(), u"2"_s); // the lowest free number
    get<QLineEdit>("txtHeadName")->setText(u"  Serology  "_s);
    get<QPushButton>("cmdSaveHeading")->click();
    QCOMPARE(rows(u"SELECT HID, HeadName FROM TestRepHeading ORDER BY HID"_s),
        (QStringList {u"1|Haematology"_s, u"2|Serology"_s, u"3|Chemistry"_s}));
    QCOMPARE(get<QComboBox>("cmbLineHeading")->count(), 3);

    saveLineTest(u"GLU"_s, u"Glucose"_s); // under heading 1
    get<QLineEdit>("txtHeadID")->setText(u"1"_s);
    get<QPushButton>("cmdDeleteHeading")->click();
    QCOMPARE(m_messages->shown.last().text, HeadingInUseText);
    get<QLineEdit>("txtHeadID")->setText(u"9"_s);
    get<QPushButton>("cmdDeleteHeading")->click();
    QCOMPARE(m_messages->shown.last().title, u"Delete"_s);
    QCOMPARE(m_messages->shown.last().text, u"Double click a heading to delete."_s);

    // A test moves to another heading from the list of the others.
    get<QComboBox>("cmbTestHeading")->setCurrentIndex(2); // Chemistry
    // The list shows tests under headings other than the chosen one: GLU is still under 1, so it
    // stands here until the button moves it to 3.
    auto *others = get<QTableWidget>("grdOtherTests");
    QCOMPARE(others->rowCount(), 1);
    others->setCurrentCell(0, 1);
    get<QPushButton>("cmdAddToHeading")->click();
    QCOMPARE(rows(u"SELECT HID FROM TMain"_s), QStringList {u"3"_s});
    QCOMPARE(get<QTableWidget>("grdHeadingTests")->rowCount(), 1);
}

void tst_frmTestEntry::savingAHeadingKeepsTheOpenTestsHeading()
{
    get<QTabWidget>("tabTests")->setCurrentIndex(1);
    get<QLineEdit>("txtLineCode")->setText(u"GLU"_s);
    get<QLineEdit>("txtLineName")->setText(u"Glucose"_s);
    auto *heading = get<QComboBox>("cmbLineHeading");
    // The entry is chosen by its number and not by its position: Serology will take number 2 and
    // push Chemistry from position 1 to 2.
    heading->setCurrentIndex(heading->findData(3, ItemKeyRole)); // Chemistry
    auto *pageHeading = get<QComboBox>("cmbReportHeading");
    pageHeading->setCurrentIndex(pageHeading->findData(3, ItemKeyRole));
    // A new report heading is saved meanwhile.
    get<QTabWidget>("tabTests")->setCurrentIndex(3);
    get<QLineEdit>("txtHeadName")->setText(u"Serology"_s);
    get<QPushButton>("cmdSaveHeading")->click();
    QCOMPARE(heading->count(), 3);
    // A box that kept its position through the refill would now stand on Serology, and the test
    // would be saved under the wrong heading.
    QCOMPARE(heading->currentData(ItemKeyRole).toInt(), 3);
    QCOMPARE(pageHeading->currentData(ItemKeyRole).toInt(), 3);
    get<QTabWidget>("tabTests")->setCurrentIndex(1);
    get<QPushButton>("cmdSaveLine")->click();
    QCOMPARE(rows(u"SELECT CODE, HID FROM TMain"_s), QStringList {u"GLU|3"_s});
}

void tst_frmTestEntry::testsMoveAmongThoseShown()
{
    // Numbers 1 to 4 go to kinds C, D, C, C, so the list of kind C shows GLU, UA and CHO, with a
    // gap at number 2.
    db().exec(u"INSERT INTO TMain (CODE, SNO, NAME, Price, POP, HID) VALUES "
              "('GLU', 1, 'Glucose', 100, 'C', 1), ('URE', 2, 'Urine Detail', 300, 'D', 1), "
              "('UA', 3, 'Uric Acid', 200, 'C', 1), ('CHO', 4, 'Cholesterol', 250, 'C', 1)"_s);
    get<QTabWidget>("tabTests")->setCurrentIndex(4);
    auto *kind = get<QComboBox>("cmbOrderType");
    kind->setCurrentIndex(kind->findText(u"C"_s));
    auto *order = get<QTableWidget>("grdPrintOrder");
    QCOMPARE(order->rowCount(), 3);
    // Uric acid goes up past glucose, the test above it in the list; the kind D test between
    // them in the catalogue keeps its place.
    order->setCurrentCell(1, 0);
    get<QPushButton>("cmdTestUp")->click();
    // UA and GLU trade their numbers 3 and 1, while URE keeps 2. Moving UA just one number up, to
    // 2, would have changed nothing in the list shown.
    QCOMPARE(rows(u"SELECT CODE, SNO FROM TMain ORDER BY SNO"_s),
        (QStringList {u"UA|1"_s, u"URE|2"_s, u"GLU|3"_s, u"CHO|4"_s}));
    // The selection follows the moved test, so the next Up meets the top of the list.
    QCOMPARE(order->currentRow(), 0);
    // At the top of the list nothing moves; down swaps with the next one shown.
    get<QPushButton>("cmdTestUp")->click();
    QCOMPARE(rows(u"SELECT CODE FROM TMain WHERE SNO = 1"_s), QStringList {u"UA"_s});
    // Row 1 is now GLU with number 3; Down trades it with CHO, number 4.
    order->setCurrentCell(1, 0);
    get<QPushButton>("cmdTestDown")->click();
    QCOMPARE(rows(u"SELECT CODE, SNO FROM TMain ORDER BY SNO"_s),
        (QStringList {u"UA|1"_s, u"URE|2"_s, u"CHO|3"_s, u"GLU|4"_s}));
}

void tst_frmTestEntry::rights()
{
    grant({Flag::Rvw});
    m_screen->resetAll();
    for (const char *name : {"cmdSavePage", "cmdSaveLine", "cmdSaveHeading", "cmdAddToHeading",
             "cmdParameterUp", "cmdHeadingDown", "cmdTestUp", "cmdDeleteTest", "cmdDeleteHeading"})
        QVERIFY2(!get<QPushButton>(name)->isEnabled(), name);
    QVERIFY(!get<QLineEdit>("txtCode")->isEnabled());
    QVERIFY(get<QPushButton>("cmdHeadingUp")->isEnabled()); // not gated
    // RB opens the page tab's save button, but not the code field of the line tab.
    grant({Flag::RB});
    m_screen->resetAll();
    QVERIFY(get<QPushButton>("cmdSavePage")->isEnabled());
    QVERIFY(!get<QLineEdit>("txtLineCode")->isEnabled());
}

void tst_frmTestEntry::theLayoutSample_data()
{
    QTest::addColumn<int>("entry"); // of "Type:"
    QTest::addColumn<char>("kindChar");
    QTest::addColumn<char>("otherChar");
    QTest::addColumn<QString>("reportName");
    QTest::addColumn<bool>("byPicture");
    QTest::newRow("A, closed by its caption") << 0 << 'A' << 'B' << u"rptSingle"_s << false;
    QTest::newRow("B, closed by the picture") << 1 << 'B' << 'A' << u"rptMulti"_s << true;
}

void tst_frmTestEntry::theLayoutSample()
{
    QFETCH(int, entry);
    QFETCH(char, kindChar);
    QFETCH(char, otherChar);
    const TestKind kind = *kindFromLetter(QString(QChar::fromLatin1(kindChar)));
    const TestKind other = *kindFromLetter(QString(QChar::fromLatin1(otherChar)));
    QFETCH(QString, reportName);
    QFETCH(bool, byPicture);
    get<QTabWidget>("tabTests")->setCurrentIndex(0);
    auto *sample = get<QFrame>("fraSample");
    QVERIFY(sample->isHidden());
    get<QComboBox>("cmbPageType")->setCurrentIndex(entry);
    get<QPushButton>("cmdSample")->click();
    QVERIFY(sample->isVisible());
    QCOMPARE(get<QPushButton>("cmdCloseSample")->text(), u"Click to Close"_s);
    // The sample lies over the grids of the tab.
    auto *headings = get<QTableWidget>("grdHeadings");
    // childAt() gives the topmost widget at the middle of the headings grid, in the coordinates of
    // the grid's parent; it must be a part of the sample, or the grid would still show there.
    QVERIFY(sample->isAncestorOf(headings->parentWidget()->childAt(headings->geometry().center())));
    // It is a page of the chosen kind's own report.
    QCOMPARE(LayoutSample::report(kind).name, reportName);
    auto *picture = get<QLabel>("imgSample");
    // QImage compares formats as well as pixels, so the picture is brought to RGB32 before it is
    // held against the one LayoutSample draws.
    const QImage shown = picture->pixmap().toImage().convertToFormat(QImage::Format_RGB32);
    QVERIFY(!shown.isNull());
    QCOMPARE(shown, LayoutSample::picture(kind, shown.width()));
    // The other kind's picture must differ, or the comparison above would pass for either kind.
    QVERIFY(shown != LayoutSample::picture(other, shown.width()));

    if (byPicture)
        QTest::mouseClick(picture, Qt::LeftButton);
    else
        get<QPushButton>("cmdCloseSample")->click();
    QVERIFY(sample->isHidden());
}

QTEST_MAIN(tst_frmTestEntry)
#include "tst_frmTestEntry.moc"
