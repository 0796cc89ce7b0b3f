// "Expenses Details" and "Manage Sub Accouts", driven offscreen through their widgets.
#include "DataHelpers.h"
#include "ExpenseBook.h"
#include "FakePrinters.h"
#include "MessageRecorder.h"
#include "Rights.h"
#include "TestWorkstation.h"
#include "Widgets.h"
#include "frmExp.h"
#include "frmSubAcc.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTableWidget>
#include <QTest>

using namespace vireo;
using namespace vireo::test;
using namespace Qt::StringLiterals;

// Builds the expense and charge-head screens in memory, finds their widgets by object name, and
// clicks, types and double-clicks as a user would. The outcome is then checked in two places: the
// messages caught by the recorder, and the rows in the shared database, which the tests also write
// to directly to play another workstation. init() opens that database and grants the rights before
// a screen is built, and cleanup() takes both helpers down again after each test. The recorder's
// `shown` list grows through a test, hence the many checks on its last entry.
class tst_AccountScreens : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void anExpenseNeedsHeadDetailsAndAmount();
    void expensesAreSavedListedEditedAndDeleted();
    void headsAreAddedInTheirGrid();
    void searchAndReport();
    void chargeHeads();
    void chargeHeadDeleteChecks();
    void aHeadCodeInUseIsRenamedOnlyWhenAsked();
    void deleteAfterClearLeavesOtherWorkstationsRows();

private:
    // Widgets are looked up by object name at run time, so renaming one in a screen breaks these
    // tests when they run, not when they compile.
    template<typename T> static T *get(QWidget *screen, const char *name)
    {
        return requireChild<T>(screen, name);
    }
    static void click(QWidget *screen, const char *name)
    {
        // Buttons on tabs that are not in front are pressed as the keyboard would.
        get<QPushButton>(screen, name)->click();
    }
    // The screens are built without being handed a connection; the tests check and prepare rows
    // through the shared one that init() opens.
    Database &db() { return SharedConnection(); }
    std::unique_ptr<TestWorkstation> m_workstation;
    std::unique_ptr<MessageRecorder> m_messages;
};

// The current user is global, so it is cleared before the five rights for section 1 are set.
// Without that, the delete right that chargeHeadDeleteChecks() takes away would stay lost for the
// tests after it.
void tst_AccountScreens::init()
{
    m_workstation = std::make_unique<TestWorkstation>();
    m_workstation->openSharedConnection();
    m_messages = std::make_unique<MessageRecorder>();
    currentUser() = {};
    currentUser().id = 0;
    for (Flag flag : {Flag::Rvw, Flag::RSav, Flag::REDT, Flag::Rdlt, Flag::RRPt})
        currentUser().rights.set(1, flag, true);
}

// Released in the reverse order of init(): the recorder goes before the workstation it was created
// after.
void tst_AccountScreens::cleanup()
{
    m_messages.reset();
    m_workstation.reset();
}

// The checks come one at a time in a fixed order: head, details, amount. With no head stored, the
// save also brings the tab at index 2 to the front. A second screen is built after the head is
// saved, so that it starts with a head to choose.
void tst_AccountScreens::anExpenseNeedsHeadDetailsAndAmount()
{
    frmExp screen;
    click(&screen, "cmdSave");
    QCOMPARE(m_messages->shown.last().title, u"Exp"_s);
    QCOMPARE(m_messages->shown.last().text, u"Enter expense head Please"_s);
    QCOMPARE(get<QTabWidget>(&screen, "tabExpenses")->currentIndex(), 2);

    saveExpenseHead(db(), 1, u"Electricity"_s);
    frmExp again;
    click(&again, "cmdSave");
    QCOMPARE(m_messages->shown.last().text, u"Enter Details Please"_s);
    get<QPlainTextEdit>(&again, "txtDetails")->setPlainText(u"Bill"_s);
    click(&again, "cmdSave");
    QCOMPARE(m_messages->shown.last().text, u"Enter Amount Please"_s);
    QCOMPARE(CountRecords(db(), u"Exp"_s, {}), 0);
}

void tst_AccountScreens::expensesAreSavedListedEditedAndDeleted()
{
    saveExpenseHead(db(), 1, u"Electricity"_s);
    frmExp screen;
    QCOMPARE(get<QLineEdit>(&screen, "txtSNO")->text(), u"1"_s);
    get<QPlainTextEdit>(&screen, "txtDetails")->setPlainText(u"November bill"_s);
    // Typed key by key, not set with setText(), so that the box's own input filter sees the
    // letter: "45a00" has to arrive as 4500, as the list total below confirms.
    QTest::keyClicks(get<QLineEdit>(&screen, "txtAmount"), u"45a00"_s);
    click(&screen, "cmdSave");
    QVERIFY(m_messages->shown.isEmpty());
    auto *list = get<QTableWidget>(&screen, "grdList");
    QCOMPARE(list->rowCount(), 1);
    QCOMPARE(get<QLabel>(&screen, "lblListTotal")->text(), u"4500"_s);

    // Saving again changes the same expense; Clear starts a new one.
    get<QLineEdit>(&screen, "txtAmount")->setText(u"4600"_s);
    click(&screen, "cmdSave");
    QCOMPARE(CountRecords(db(), u"Exp"_s, {}), 1);
    click(&screen, "cmdClear");
    QCOMPARE(get<QLineEdit>(&screen, "txtSNO")->text(), u"2"_s);

    // Emitting the grid's signal stands in for the mouse; it loads the expense of row 0 back into
    // the boxes, which is what gives the delete below a stored record to work on.
    list->cellDoubleClicked(0, 0);
    QCOMPARE(get<QLineEdit>(&screen, "txtSNO")->text(), u"1"_s);
    QCOMPARE(get<QLineEdit>(&screen, "txtAmount")->text(), u"4600"_s);
    m_messages->answers = {Messages::Answer::Yes};
    click(&screen, "cmdDelete");
    QCOMPARE(m_messages->shown.last().title, u"Exp"_s);
    QCOMPARE(m_messages->shown.last().text, u"Are you sure to delete this record?"_s);
    QCOMPARE(CountRecords(db(), u"Exp"_s, {}), 0);
    QCOMPARE(list->rowCount(), 0);
}

// Filling both cells of the empty last row is what saves a head; there is no button. The grid then
// grows a new empty row and the head combo is refilled. Those two effects are awaited with
// QTRY_COMPARE, as they may come only once the event loop runs.
void tst_AccountScreens::headsAreAddedInTheirGrid()
{
    frmExp screen;
    auto *heads = get<QTableWidget>(&screen, "grdHeads");
    QCOMPARE(heads->rowCount(), 1); // the empty row for a new head
    heads->setItem(0, 0, new QTableWidgetItem(u"1005"_s));
    heads->setItem(0, 1, new QTableWidgetItem(u"Repairs"_s));
    QTRY_COMPARE(heads->rowCount(), 2);
    QCOMPARE(LookupValue(db(), u"ExpHead"_s, u"HName"_s, u"EHd = 1005"_s).get().toString(),
        u"Repairs"_s);
    QTRY_COMPARE(get<QComboBox>(&screen, "cboHead")->currentText(), u"1005      Repairs"_s);
    // The combo shows code and name together, but carries the bare code as its item data;
    // searchAndReport() relies on the same data to pick a head.
    QCOMPARE(get<QComboBox>(&screen, "cboHead")->currentData().toInt(), 1005);
}

void tst_AccountScreens::searchAndReport()
{
    // Declared before the screen, so the fake printer is still in place while the screen and its
    // preview are destroyed.
    const FakePrinters printers({{u"Office Laser"_s, FakePrinters::A4}}, u"Office Laser"_s);
    saveExpenseHead(db(), 1, u"Electricity"_s);
    saveExpenseHead(db(), 2, u"Stationery"_s);
    saveExpense(
        db(), {std::nullopt, QDate(2026, 12, 1), 1, u"Bill"_s, *Decimal::parse(u"4500"_s), 0});
    saveExpense(
        db(), {std::nullopt, QDate(2026, 12, 2), 2, u"Pens"_s, *Decimal::parse(u"150"_s), 0});
    frmExp screen;
    get<QCheckBox>(&screen, "chkHead")->setChecked(true);
    auto *head = get<QComboBox>(&screen, "cboSearchHead");
    // Head 2 owns only the expense of 150, so a search that ignored the ticked head would list two
    // rows and a total of 4650.
    head->setCurrentIndex(head->findData(2));
    click(&screen, "cmdShowList");
    QCOMPARE(get<QTableWidget>(&screen, "grdResults")->rowCount(), 1);
    QCOMPARE(get<QLabel>(&screen, "lblResultTotal")->text(), u"150"_s);

    click(&screen, "cmdReport");
    auto *preview = screen.findChild<QDialog *>(u"ReportPreview"_s);
    // Stops the test here when no preview was opened; the lines below would otherwise use a null
    // pointer.
    QVERIFY(preview);
    QCOMPARE(preview->windowTitle(), u"Expense Report"_s);
    preview->close();
}

void tst_AccountScreens::chargeHeads()
{
    frmSubAcc screen;
    auto *kind = get<QComboBox>(&screen, "cboKind");
    QCOMPARE(kind->count(), 3);
    QCOMPARE(kind->itemText(0), u"1     X-RAY LIST"_s);
    // isHidden() is asked and not isVisible(), because the screen is never shown: isVisible()
    // would be false for the box in either state.
    QVERIFY(get<QCheckBox>(&screen, "chkDefault")->isHidden());
    kind->setCurrentIndex(2);
    QVERIFY(!get<QCheckBox>(&screen, "chkDefault")->isHidden());

    click(&screen, "cmdSave");
    QCOMPARE(m_messages->shown.last().title, u"Account Name"_s);
    QCOMPARE(m_messages->shown.last().text, u"Enter the name please"_s);
    get<QLineEdit>(&screen, "txtName")->setText(u"File charges"_s);
    click(&screen, "cmdSave");
    QCOMPARE(m_messages->shown.last().title, u"Amount"_s);
    QCOMPARE(m_messages->shown.last().text, u"Enter the Box please"_s);
    get<QLineEdit>(&screen, "txtCharges")->setText(u"50"_s);
    get<QCheckBox>(&screen, "chkDefault")->setChecked(true);
    click(&screen, "cmdSave");
    QCOMPARE(get<QTableWidget>(&screen, "grdList")->rowCount(), 1);
    // The third kind, at combo index 2, is stored as AccTID 3, and the first head of that kind
    // gets SNO 1. The ticked box is stored as LDef 1.
    QCOMPARE(
        LookupValue(db(), u"SubAccounts"_s, u"LDef"_s, u"AccTID = 3 AND SNO = 1"_s).get().toInt(),
        1);

    // A search for a typed wildcard matches it literally.
    get<QLineEdit>(&screen, "txtSearch")->setText(u"%"_s);
    QCOMPARE(get<QTableWidget>(&screen, "grdList")->rowCount(), 0);
    get<QLineEdit>(&screen, "txtSearch")->setText(u"FILE"_s);
    QCOMPARE(get<QTableWidget>(&screen, "grdList")->rowCount(), 1);
}

void tst_AccountScreens::chargeHeadDeleteChecks()
{
    saveChargeHead(
        db(), {ChargeKind::XRay, std::nullopt, u"Chest PA"_s, *Decimal::parse(u"800"_s)});
    // LOC 7 with ACTNo 1 ties this posting to the X-ray head numbered 1, which is enough to block
    // its deletion.
    db().exec(u"INSERT INTO PAccount (LOC, RefNo, ACTNo, PRNo) VALUES (7, 1, 1, 'x')"_s);
    frmSubAcc screen;
    get<QTableWidget>(&screen, "grdList")->cellDoubleClicked(0, 0);
    click(&screen, "cmdDelete");
    QCOMPARE(m_messages->shown.last().title, u"Head"_s);
    QCOMPARE(m_messages->shown.last().text,
        u"This Head Can not be deleted. Some records are attached to the Exp Head."_s);

    // The right is withdrawn while the screen is open and the posting still exists. That the
    // rights message now appears shows that rights are looked up at the click, and before the
    // check for attached records.
    currentUser().rights.set(1, Flag::Rdlt, false);
    click(&screen, "cmdDelete");
    QCOMPARE(m_messages->shown.last().title, u"User Rights"_s);
    QCOMPARE(m_messages->shown.last().text,
        u"You do not have the rights to Delete from this Section."_s);
    QCOMPARE(CountRecords(db(), u"SubAccounts"_s, {}), 1);
}

// The first entry sets no answer, and the recorder then answers No. The question comes as soon as
// the name cell completes the row, so the message and the stored name can be checked without
// waiting; only the emptying of the row is awaited.
void tst_AccountScreens::aHeadCodeInUseIsRenamedOnlyWhenAsked()
{
    saveExpenseHead(db(), 1005, u"Repairs"_s);
    frmExp screen;
    auto *heads = get<QTableWidget>(&screen, "grdHeads");
    QCOMPARE(heads->rowCount(), 2);
    const QString question =
        u"The head code 1005 is already used for \"Repairs\". Do you want to rename it to "
        "\"Stationery\"?"_s;
    // Answered No: the stored head keeps its name.
    heads->setItem(1, 0, new QTableWidgetItem(u"1005"_s));
    heads->setItem(1, 1, new QTableWidgetItem(u"Stationery"_s));
    QCOMPARE(m_messages->shown.size(), 1);
    QCOMPARE(m_messages->shown[0].title, u"Exp"_s);
    QCOMPARE(m_messages->shown[0].text, question);
    QCOMPARE(LookupValue(db(), u"ExpHead"_s, u"HName"_s, u"EHd = 1005"_s).get().toString(),
        u"Repairs"_s);
    QTRY_COMPARE(heads->item(1, 1), nullptr); // the new row is empty again
    // Answered Yes: renamed.
    m_messages->answers = {Messages::Answer::Yes};
    heads->setItem(1, 0, new QTableWidgetItem(u"1005"_s));
    heads->setItem(1, 1, new QTableWidgetItem(u"Stationery"_s));
    QCOMPARE(LookupValue(db(), u"ExpHead"_s, u"HName"_s, u"EHd = 1005"_s).get().toString(),
        u"Stationery"_s);
    QCOMPARE(CountRecords(db(), u"ExpHead"_s, {}), 1);
}

// A number shown on an unsaved screen is just a preview and must not be taken for a loaded record.
// Both screens preview 1, another desk then stores a real 1, and Delete has to leave it alone: the
// expense screen stays silent, the head screen asks for a valid head.
void tst_AccountScreens::deleteAfterClearLeavesOtherWorkstationsRows()
{
    saveExpenseHead(db(), 1, u"Electricity"_s);
    frmExp expenses;
    click(&expenses, "cmdClear");
    QCOMPARE(get<QLineEdit>(&expenses, "txtSNO")->text(), u"1"_s);
    // Another workstation saves the expense whose number this screen previews.
    saveExpense(db(),
        {std::nullopt, QDate(2026, 12, 13), 1, u"Other desk"_s, *Decimal::parse(u"300"_s), 0});
    m_messages->answers = {Messages::Answer::Yes};
    click(&expenses, "cmdDelete");
    QVERIFY(m_messages->shown.isEmpty());
    QCOMPARE(CountRecords(db(), u"Exp"_s, {}), 1);

    frmSubAcc heads;
    QCOMPARE(get<QLineEdit>(&heads, "txtID")->text(), u"1"_s);
    saveChargeHead(
        db(), {ChargeKind::XRay, std::nullopt, u"Chest PA"_s, *Decimal::parse(u"800"_s)});
    click(&heads, "cmdDelete");
    QCOMPARE(m_messages->shown.size(), 1);
    QCOMPARE(m_messages->shown[0].title, u"Head"_s);
    QCOMPARE(m_messages->shown[0].text, u"Enter a valid Head  please"_s);
    QCOMPARE(CountRecords(db(), u"SubAccounts"_s, u"AccTID = 1"_s), 1);
    // Loaded from the list, it can be deleted.
    get<QLineEdit>(&heads, "txtSearch")->setText(u"Chest"_s);
    // The search typed above makes the list read the table again, bringing in the row stored after
    // this screen was built; only then is there a row 0 to load. No new answer is set for the
    // delete that follows: the Yes given for the expense is the last one.
    get<QTableWidget>(&heads, "grdList")->cellDoubleClicked(0, 0);
    click(&heads, "cmdDelete");
    QCOMPARE(m_messages->shown.last().title, u"Delete"_s);
    QCOMPARE(CountRecords(db(), u"SubAccounts"_s, u"AccTID = 1"_s), 0);
}

// The screens are widgets and need a full QApplication, which this macro creates.
QTEST_MAIN(tst_AccountScreens)
#include "tst_AccountScreens.moc"
