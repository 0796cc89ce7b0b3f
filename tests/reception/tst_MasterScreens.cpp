// "Departments" and "Consultants", driven offscreen through their widgets.
#include "DataHelpers.h"
#include "MasterData.h"
#include "MessageRecorder.h"
#include "Rights.h"
#include "StatusLine.h"
#include "TestWorkstation.h"
#include "frmConsultants.h"
#include "frmDepartment.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTableWidget>
#include <QTest>

using namespace vireo;
using namespace vireo::test;
using namespace Qt::StringLiterals;

// Drives the two master data screens by clicking their buttons and typing in their fields, then
// checks the widgets, the messages, the status line and the stored rows. Screens and tests work on
// the same shared connection, opened in init(). Message boxes go to a MessageRecorder, which keeps
// what was shown and gives the answers queued beforehand. The rights of the current user are
// global, so they have to be set before a screen is built.
class tst_MasterScreens : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void departmentsAreNumberedSavedAndGuarded();
    void aDepartmentWithoutANameIsRefused();
    void theDepartmentsGridFitsAndDoesNotScrollOnAClick();
    void consultantChecksInTheirOrder();
    void aConsultantIsSavedWithItsDepartmentKey();
    void withoutRightsTheCommandsStayShut();

private:
    // Finds the button by its object name, which must match exactly, since the result of
    // findChild() is used unchecked. A disabled button does not react to the click, so the rights
    // set in init() matter here.
    static void click(QWidget *screen, const char *name)
    {
        QTest::mouseClick(
            screen->findChild<QPushButton *>(QLatin1StringView(name)), Qt::LeftButton);
    }
    Database &db() { return SharedConnection(); }
    std::unique_ptr<TestWorkstation> m_workstation;
    std::unique_ptr<MessageRecorder> m_messages;
};

void tst_MasterScreens::init()
{
    m_workstation = std::make_unique<TestWorkstation>();
    m_workstation->openSharedConnection();
    m_messages = std::make_unique<MessageRecorder>();
    // Cleared first, so that no flag from an earlier test remains in the global user.
    currentUser().rights = {};
    for (Flag flag : {Flag::Rvw, Flag::RSav, Flag::REDT, Flag::Rdlt, Flag::RRPt})
        currentUser().rights.set(11, flag, true);
}

void tst_MasterScreens::cleanup()
{
    // Taken down in the reverse order of init(): the recorder goes while the workstation still
    // exists.
    m_messages.reset();
    m_workstation.reset();
}

void tst_MasterScreens::departmentsAreNumberedSavedAndGuarded()
{
    for (int id : {1, 2, 4})
        saveDepartment(db(), {id, u"Dept %1"_s.arg(id)}, SaveAs::New);
    frmDepartment screen;
    auto *id = screen.findChild<QLineEdit *>(u"txtDepID"_s);
    auto *name = screen.findChild<QLineEdit *>(u"txtDepName"_s);
    auto *grid = screen.findChild<QTableWidget *>(u"grdDepartments"_s);
    // 1, 2 and 4 are taken, so a newly opened screen offers 3.
    QCOMPARE(id->text(), u"3"_s);
    QCOMPARE(grid->rowCount(), 3);
    QSignalSpy status(&StatusLine::instance(), &StatusLine::posted);
    name->setText(u"Radiology"_s);
    click(&screen, "cmdSave");
    QVERIFY(m_messages->shown.isEmpty());
    QCOMPARE(status.size(), 1);
    // takeFirst() also empties the spy, so the next size check counts only what was posted after
    // this save.
    QCOMPARE(status.takeFirst().at(0).toString(), u"Department saved: Radiology"_s);
    QCOMPARE(grid->rowCount(), 4);
    QCOMPARE(LookupValue(db(), u"Departments"_s, u"DepName"_s, u"DepID = 3"_s).get().toString(),
        u"Radiology"_s);

    // A department with a consultant stays.
    saveConsultant(db(), {1, u"DR A"_s, 1, u"Physician"_s, {}, {}, 0, true}, SaveAs::New);
    // Row 0 is department 1, the one that has just been given a consultant.
    grid->selectRow(0);
    click(&screen, "cmdDelete");
    QCOMPARE(m_messages->shown.last().title, u"Records"_s);
    QCOMPARE(m_messages->shown.last().text,
        u"There are some records attached to this department. Cannot be deleted."_s);
    QCOMPARE(m_messages->shown.last().icon, Messages::Icon::Critical);

    // Row 1 is department 2, which has no records attached, so this time the screen asks before it
    // deletes.
    grid->selectRow(1);
    // The answer must be queued before the click, because the question is asked and answered while
    // the click is being handled.
    m_messages->answers = {Messages::Answer::Yes};
    click(&screen, "cmdDelete");
    QCOMPARE(m_messages->shown.last().title, u"Delete"_s);
    QCOMPARE(m_messages->shown.last().text, u"Do you want to delete this record?"_s);
    QCOMPARE(grid->rowCount(), 3);
    QCOMPARE(id->text(), u"2"_s); // the freed number is offered again

    // Edit loads a row; saving then changes it.
    grid->selectRow(0);
    click(&screen, "cmdEdit");
    QCOMPARE(id->text(), u"1"_s);
    name->setText(u"Medicine"_s);
    click(&screen, "cmdSave");
    // Still exactly one entry, although two delete clicks lie between the saves: neither the
    // refused nor the confirmed deletion posted to the status line.
    QCOMPARE(status.size(), 1);
    QCOMPARE(status.takeFirst().at(0).toString(), u"Department saved: Medicine"_s);
    QCOMPARE(LookupValue(db(), u"Departments"_s, u"DepName"_s, u"DepID = 1"_s).get().toString(),
        u"Medicine"_s);
    // Departments 1, 3 and 4 remain, so saving after Edit changed the row instead of adding one.
    QCOMPARE(CountRecords(db(), u"Departments"_s, {}), 3);
}

void tst_MasterScreens::aDepartmentWithoutANameIsRefused()
{
    frmDepartment screen;
    QSignalSpy status(&StatusLine::instance(), &StatusLine::posted);
    click(&screen, "cmdSave");
    QCOMPARE(status.size(), 0); // nothing saved, nothing announced
    QCOMPARE(m_messages->shown.size(), 1);
    QCOMPARE(m_messages->shown[0].icon, Messages::Icon::Warning);
    QCOMPARE(m_messages->shown[0].title, u"Department"_s);
    QCOMPARE(m_messages->shown[0].text, u"Enter Departments Name Please."_s);
    QCOMPARE(CountRecords(db(), u"Departments"_s, {}), 0);
}

void tst_MasterScreens::theDepartmentsGridFitsAndDoesNotScrollOnAClick()
{
    saveDepartment(db(), {1, u"Pathology and Clinical Laboratory Services"_s}, SaveAs::New);
    saveDepartment(db(), {2, u"Medicine"_s}, SaveAs::New);
    frmDepartment screen;
    screen.show();
    // The column widths can be checked only once the window is laid out and on screen.
    QVERIFY(QTest::qWaitForWindowExposed(&screen));
    auto *grid = screen.findChild<QTableWidget *>(u"grdDepartments"_s);
    // The right edge of the name column, the last one. When it equals the viewport's width, the
    // columns leave neither a gap nor anything to scroll to.
    const int used = grid->columnViewportPosition(2) + grid->columnWidth(2);
    QCOMPARE(used, grid->viewport()->width());
    QCOMPARE(grid->horizontalScrollBar()->maximum(), 0);
    // An item view takes its mouse events on the viewport, and visualRect() uses the viewport's
    // coordinates. The click lands on the long name, the cell most likely to make the grid scroll
    // sideways.
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, {},
        grid->visualRect(grid->model()->index(0, 2)).center());
    QCOMPARE(grid->currentRow(), 0);
    QCOMPARE(grid->horizontalScrollBar()->value(), 0);
    QCOMPARE(grid->columnViewportPosition(1), 0); // the number column stays in view
    // A position of 0 alone would not show that the column has any width.
    QVERIFY(grid->columnWidth(1) > 0);
}

// Each save stops at the first failing check, so filling one gap brings up the next message: name,
// then department, then professional tag.
void tst_MasterScreens::consultantChecksInTheirOrder()
{
    frmConsultants screen;
    click(&screen, "cmdSave");
    QCOMPARE(m_messages->shown.last().title, u"Consultant"_s);
    QCOMPARE(m_messages->shown.last().text, u"Enter Consultant Name Please."_s);
    screen.findChild<QLineEdit *>(u"txtDName"_s)->setText(u"DR SAIMA"_s);
    // No department exists yet, so the name passes and the department check is the one that
    // refuses.
    click(&screen, "cmdSave");
    QCOMPARE(m_messages->shown.last().icon, Messages::Icon::Information);
    QCOMPARE(m_messages->shown.last().title, u"Deparments ??"_s);
    QCOMPARE(
        m_messages->shown.last().text, u"Enter deprtments first and then try to add consultant."_s);

    saveDepartment(db(), {1, u"Medicine"_s}, SaveAs::New);
    // The department was added while the screen was already open. The fields are cleared before
    // the next try, so the name has to be entered again.
    screen.clearFields();
    screen.findChild<QLineEdit *>(u"txtDName"_s)->setText(u"DR SAIMA"_s);
    click(&screen, "cmdSave");
    QCOMPARE(m_messages->shown.last().title, u"Prof Tag"_s);
    QCOMPARE(m_messages->shown.last().text, u"Enter Professional Tag Name Please."_s);
    QCOMPARE(CountRecords(db(), u"Consultants"_s, {}), 0);
}

void tst_MasterScreens::aConsultantIsSavedWithItsDepartmentKey()
{
    // A number of four digits shows whether the whole key is saved: a key cut from a fixed count
    // of leading characters could lose part of it.
    saveDepartment(db(), {1005, u"Cardiology"_s}, SaveAs::New);
    frmConsultants screen;
    screen.show();
    auto *name = screen.findChild<QLineEdit *>(u"txtDName"_s);
    name->setFocus();
    // Typed key by key, because the capitals are expected to appear during typing.
    QTest::keyClicks(name, u"dr. khan"_s);
    QCOMPARE(name->text(), u"DR. KHAN"_s);
    auto *department = screen.findChild<QComboBox *>(u"cboDepartment"_s);
    QCOMPARE(department->currentText(), u"1005      Cardiology"_s);
    screen.findChild<QLineEdit *>(u"txtProfTag"_s)->setText(u"Cardiologist"_s);
    auto *fee = screen.findChild<QLineEdit *>(u"txtFee"_s);
    fee->clear();
    // The letter is dropped and the field is full after four digits: of 12a345 it keeps 1, 2, 3
    // and 4, and the 5 is refused.
    QTest::keyClicks(fee, u"12a345"_s);
    QCOMPARE(fee->text(), u"1234"_s);
    auto *active = screen.findChild<QCheckBox *>(u"chkActive"_s);
    QCOMPARE(active->text(), u"Active (Yes)"_s);
    QSignalSpy status(&StatusLine::instance(), &StatusLine::posted);
    click(&screen, "cmdSave");
    QVERIFY(m_messages->shown.isEmpty());
    QCOMPARE(status.size(), 1);
    QCOMPARE(status.takeFirst().at(0).toString(), u"Consultant saved: DR. KHAN"_s);
    // The table was empty, so the first consultant gets number 1.
    const auto saved = loadConsultant(db(), 1);
    QVERIFY(saved);
    QCOMPARE(saved->departmentId, 1005); // the key, not the first characters of the item
    QCOMPARE(saved->fee, 1234);
    QCOMPARE(saved->degree, u".."_s);
    QCOMPARE(screen.findChild<QTableWidget *>(u"grdConsultants"_s)->rowCount(), 1);
}

void tst_MasterScreens::withoutRightsTheCommandsStayShut()
{
    // Takes away what init() granted, before the screen is built.
    currentUser().rights = {};
    frmDepartment screen;
    // The button's name is passed as the message, so a failure tells which one was open.
    for (const char *name : {"cmdSave", "cmdEdit", "cmdDelete", "cmdPrint"})
        QVERIFY2(!screen.findChild<QPushButton *>(QLatin1StringView(name))->isEnabled(), name);
    QVERIFY(screen.findChild<QPushButton *>(u"cmdClose"_s)->isEnabled());
}

QTEST_MAIN(tst_MasterScreens)
#include "tst_MasterScreens.moc"
