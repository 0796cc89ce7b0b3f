// "Invoice Section" and "Invoice Return", driven offscreen through their widgets as a clerk
// types at the counter.
#include "Clock.h"
#include "DataHelpers.h"
#include "MedicineRights.h"
#include "MessageRecorder.h"
#include "PurchaseCard.h"
#include "Rights.h"
#include "SaleDocument.h"
#include "Schema.h"
#include "TestDatabase.h"
#include "Widgets.h"
#include "frmInv.h"
#include "frmInvR.h"

#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSqlRecord>
#include <QTableWidget>
#include <QTest>

using namespace vireo;
using namespace vireo::test;
using namespace Qt::StringLiterals;

// Drives the sale and return forms through their named child widgets, then checks field texts and
// focus, the messages raised and the rows left in the database. Qt Test runs init() and cleanup()
// around each test slot, so a slot starts with its own database, a fixed clock, one user and three
// purchased batches. Input goes in through type() and enter(), answers to questions are placed in
// m_messages beforehand, and rows() reads back what was stored. The helpers work on the global
// SharedConnection(), which init() must have opened first.
class tst_frmInv : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void aSaleIsTypedAsAClerkWould();
    void aReturnIsPreparedFromTheSale();
    void thePackQtyIsCheckedAgainstTheStock();
    void anUnsavedInvoiceAsksBeforeClearing();
    void costPanelsAreToggled();
    void anEditLeavesNothingToRestore();
    void anEditedLineOfAnEmptiedBatchIsTakenBackUnchanged();
    void aBatchShortAtCommitGoesBackToPackQty();
    void theSameGroupListAndTheTitle();
    void anEmptyPatientSearchesNothing();
    void leavingTheReturnBatchFillsRetail();

private:
    // Widgets are found by object name at run time, so renaming one in a form breaks these tests
    // when they run, not when they compile.
    template<typename T> static T *get(QWidget *screen, const char *name)
    {
        return requireChild<T>(screen, name);
    }
    // Sends one key event per character, so a form that checks while the clerk types does so after
    // each key. The field is emptied first, so a value the form proposed there is replaced, not
    // appended to.
    static void type(QWidget *screen, const char *name, const QString &text)
    {
        auto *field = get<QLineEdit>(screen, name);
        field->setFocus();
        field->clear();
        QTest::keyClicks(field, text);
    }
    // Return is what makes a form act on a field: look something up, check it, move the focus or
    // commit the line. As type() clears the field, a value that is to be confirmed as it stands
    // needs a bare keyClick instead.
    static void enter(QWidget *screen, const char *name, const QString &text)
    {
        type(screen, name, text);
        QTest::keyClick(get<QLineEdit>(screen, name), Qt::Key_Return);
    }
    // Asks the window for its focus child, not the application for its focus widget, so the answer
    // also holds while the offscreen window is not active.
    static QString focused(QWidget *screen)
    {
        QWidget *focus = screen->focusWidget();
        return focus ? focus->objectName() : QString();
    }
    // Counts from the top down to the first row with no item in column 1, so blank rows below the
    // lines are not counted.
    static int lineCount(QWidget *screen)
    {
        auto *grid = get<QTableWidget>(screen, "grdLines");
        int count = 0;
        while (count < grid->rowCount() && grid->item(count, 1))
            ++count;
        return count;
    }
    void buy(const QString &code, const QString &batch, int qty);
    // A saved invoice of one line, typed on another workstation.
    static qint64 sell(qint64 pid, const QString &code, const QString &batch, const QString &qty);
    // "Edit" by its key, the number, Enter.
    static void loadWithEdit(QWidget *screen, qint64 number);
    // The rows of a query, amounts written the same on both engines ("229", "67.5").
    static QStringList rows(const QString &sql)
    {
        QStringList found;
        QSqlQuery query = SharedConnection().exec(sql);
        while (query.next()) {
            QStringList cells;
            for (int c = 0; c < query.record().count(); ++c) {
                const QVariant value = query.value(c);
                // Dates are kept out of the decimal conversion. They, and text that is no number,
                // such as "P1", fall through to toString().
                const auto amount =
                    value.typeId() == QMetaType::QDate ? std::nullopt : Decimal::fromVariant(value);
                cells << (amount ? amount->toShortString() : value.toString());
            }
            found << cells.join(u'|');
        }
        return found;
    }
    std::unique_ptr<TestDatabase> m_test;
    // Records messages in shown and replies to questions from answers, so an answer has to be set
    // before the key or click that raises its question.
    std::unique_ptr<MessageRecorder> m_messages;
};

void tst_frmInv::init()
{
    // Names the workstation for this slot. buy() and sell() pass WS9 themselves, so their
    // documents are not made under this name.
    qputenv("VIREO_COMPUTER_NAME", "counter-1");
    m_test = std::make_unique<TestDatabase>();
    // The tables have to exist before the inserts below run over the shared connection, which
    // opens on the same database.
    schema::initDatabase(m_test->db(), {u"/tmp/"_s, {}, QDate(2026, 12, 14)});
    SharedConnection().open(m_test->url());
    Clock::setFixed(QDateTime(QDate(2026, 12, 14), QTime(11, 0)));
    m_messages = std::make_unique<MessageRecorder>();
    currentUser().id = 1;
    currentUser().name = u"Asma"_s;
    // Emptied first, so the user starts from no rights before the medicine rights are granted.
    currentUser().rights = {};
    grantAllMedicineRights();
    Database &db = SharedConnection();
    db.exec(u"INSERT INTO Company (ID, Name) VALUES (7, 'Abbott')"_s);
    db.exec(u"INSERT INTO Supplier (SID, Name, Address, Balance) VALUES "
            "(1, 'Medi Traders', 'Saddar', 0)"_s);
    // The pack sizes drive the figures in the tests: 10 for Panadol, 1 for Brufen, which cannot be
    // split, and 3 for the two Arinac items, whose common prefix makes a search by name ambiguous.
    // Item 104 is never purchased.
    db.exec(u"INSERT INTO Stock (Code, Name, CMP, Pack) VALUES "
            "('101', 'Panadol', 7, 10), ('102', 'Brufen', 7, 1), ('103', 'Arinac', 7, 3), "
            "('104', 'Arinac Forte', 7, 3)"_s);
    db.exec(u"INSERT INTO Departments (DepID, DepName) VALUES (1, 'Medicine')"_s);
    db.exec(u"INSERT INTO Consultants (DID, DName, DepID) VALUES (1, 'Dr. Saleem', 1)"_s);
    db.exec(u"INSERT INTO Patients (PID, PName, Gender, Address) VALUES "
            "(1, 'Ahmed Raza', 'Male', 'Street 4'), (2, 'Bilal Khan', 'Male', 'Canal Road')"_s);
    db.exec(u"INSERT INTO PHistory (PRNo, PID, DID, DepID, Age) VALUES "
            "('26/11/0007', 1, 1, 1, '40'), ('26/12/0001', 1, 1, 1, '40'), "
            "('26/12/0002', 2, 1, 1, '33')"_s);
    // In pieces this gives 50 of item 101 (5 packs of 10), 20 of item 102 and 12 of item 103 (4
    // packs of 3).
    buy(u"101"_s, u"P1"_s, 5);
    buy(u"102"_s, u"B1"_s, 20);
    buy(u"103"_s, u"A1"_s, 4);
}

void tst_frmInv::cleanup()
{
    // The shared connection is closed before m_test goes, because it is open on that database. The
    // clock, the variable and the user are global, so they are put back to keep one slot from
    // affecting the next.
    m_messages.reset();
    Clock::reset();
    SharedConnection().close();
    m_test.reset();
    qunsetenv("VIREO_COMPUTER_NAME");
    currentUser() = {};
}

// Goes through the purchase card instead of inserting rows, so stock and batches are written by
// the application's own logic. A pack costs 40 and retails at 50; the loss, the totals and the
// cost label checked in the tests rest on these two prices.
void tst_frmInv::buy(const QString &code, const QString &batch, int qty)
{
    pharmacy::PurchaseCard card(SharedConnection(), pharmacy::CardKind::Purchase, u"WS9"_s, 1);
    card.setSupplier(1);
    pharmacy::TypedLine line;
    line.code = code;
    line.batch = batch;
    line.expiry = QDate(2028, 3, 1);
    line.retail = u"50"_s;
    line.tradePrice = u"40"_s;
    line.qty = QString::number(qty);
    card.commitLine(line);
    card.save();
}

void tst_frmInv::aSaleIsTypedAsAClerkWould()
{
    frmInv screen;
    screen.show();
    QVERIFY(QTest::qWaitForWindowExposed(&screen));
    QCOMPARE(screen.windowTitle(), u"Invoice Section"_s);
    QCOMPARE(get<QLabel>(&screen, "lblHeading")->text(), u"Sale Invoice"_s);
    QCOMPARE(get<QLabel>(&screen, "lblStatus")->text(), u"Saved"_s);
    QCOMPARE(get<QLineEdit>(&screen, "txtInvNo")->text(), u"1"_s);

    // The patient by name: two visits, one patient, the latest MR number.
    enter(&screen, "txtPID", u"Ahmed"_s);
    QCOMPARE(get<QLineEdit>(&screen, "txtPName")->text(), u"Ahmed Raza"_s);
    QCOMPARE(get<QLineEdit>(&screen, "txtMRNo")->text(), u"26/12/0001"_s);
    QCOMPARE(get<QLineEdit>(&screen, "txtAddress")->text(), u"Street 4"_s);
    QCOMPARE(focused(&screen), u"txtCode"_s);

    // An item by its code: its batch is proposed and Pack Qty is next.
    enter(&screen, "txtCode", u"101"_s);
    QCOMPARE(get<QLineEdit>(&screen, "txtName")->text(), u"Panadol"_s);
    QCOMPARE(get<QLineEdit>(&screen, "txtBatch")->text(), u"P1"_s);
    QCOMPARE(get<QLineEdit>(&screen, "txtRetail")->text(), u"50.00"_s);
    QCOMPARE(get<QLabel>(&screen, "sbUpper5")->text(), u"Packing:    10"_s);
    // Batch, packs, loose pieces in brackets and expiry: buy() brought in 5 whole packs that
    // expire in March 2028.
    QCOMPARE(get<QLabel>(&screen, "sbLower1")->text(), u"P1 : 5 (0)   :Mar-28"_s);
    QCOMPARE(get<QLabel>(&screen, "lblStatus")->text(), u"Not Saved"_s);
    QCOMPARE(focused(&screen), u"txtPackQty"_s);
    enter(&screen, "txtPackQty", u"1"_s);
    QCOMPARE(focused(&screen), u"txtUnitQty"_s);
    // Twelve loose pieces of a pack of ten: refused at the second key.
    type(&screen, "txtUnitQty", u"12"_s);
    QCOMPARE(m_messages->shown.size(), 1);
    QCOMPARE(m_messages->shown[0].title, u"Units??"_s);
    QCOMPARE(m_messages->shown[0].text, u"Loose units should be less than packing of 10"_s);
    // The refused 12 does not stay in the field, so a later Enter cannot commit it.
    QCOMPARE(get<QLineEdit>(&screen, "txtUnitQty")->text(), u"0"_s);
    enter(&screen, "txtUnitQty", u"5"_s);
    QCOMPARE(focused(&screen), u"txtDisc"_s);
    enter(&screen, "txtDisc", u"10"_s);
    QCOMPARE(lineCount(&screen), 1);
    // 1 pack and 5 pieces of 10 are 1.5 packs: 1.5 x 50 = 75, less 10 percent is 67.50. The line
    // discount is therefore a percentage.
    QCOMPARE(get<QTableWidget>(&screen, "grdLines")->item(0, 9)->text(), u"67.50"_s);
    QCOMPARE(focused(&screen), u"txtCode"_s);

    // An item by its name; a pack of 1 takes no loose pieces.
    enter(&screen, "txtCode", u"Bruf"_s);
    QCOMPARE(get<QLineEdit>(&screen, "txtCode")->text(), u"102"_s);
    QVERIFY(get<QLineEdit>(&screen, "txtUnitQty")->isReadOnly());
    enter(&screen, "txtPackQty", u"2"_s);
    // Unit Qty is read-only for this item, so Enter in Pack Qty skips it and goes on to the
    // discount.
    QCOMPARE(focused(&screen), u"txtDisc"_s);
    // Below cost: the loss question, answered No, keeps the line in the entry row.
    type(&screen, "txtRetail", u"35"_s);
    // Two packs at 35 bring 70 against a cost of 80, hence the -10.00 in the question.
    m_messages->answers = {Messages::Answer::No};
    enter(&screen, "txtDisc", u"0"_s);
    QCOMPARE(m_messages->shown.last().icon, Messages::Icon::Question);
    QCOMPARE(
        m_messages->shown.last().text, u"There is loss of Rs: -10.00. Do you want to continue?"_s);
    QCOMPARE(lineCount(&screen), 1);
    QCOMPARE(get<QLineEdit>(&screen, "txtCode")->text(), u"102"_s);
    // At 60 the line is above its cost and is committed: 2 x 60 = 120.
    type(&screen, "txtRetail", u"60"_s);
    enter(&screen, "txtDisc", u"0"_s);
    QCOMPARE(lineCount(&screen), 2);

    // A third item through the search panel, by name.
    enter(&screen, "txtCode", u"arin"_s);
    // Two names contain "arin", so the panel opens with the typed text carried over, whereas
    // "Bruf" matched one item and filled the row at once. Arinac Forte is listed although none was
    // ever bought.
    QVERIFY(get<QWidget>(&screen, "fraSearch")->isVisible());
    QCOMPARE(get<QLineEdit>(&screen, "txtSearch")->text(), u"arin"_s);
    auto *items = get<QTableWidget>(&screen, "grdItems");
    QCOMPARE(items->rowCount(), 2);
    QCOMPARE(get<QLabel>(&screen, "lblRecords")->text(), u"Records : 2"_s);
    items->setFocus();
    items->setCurrentCell(0, 0);
    QTest::keyClick(items, Qt::Key_Return);
    QCOMPARE(get<QLineEdit>(&screen, "txtName")->text(), u"Arinac"_s);
    enter(&screen, "txtPackQty", u"1"_s);
    enter(&screen, "txtUnitQty", u"1"_s);
    enter(&screen, "txtDisc", u"0"_s);
    QCOMPARE(lineCount(&screen), 3);
    // 67.50 + 120 + 66.67 (one pack and one piece of three at 50) makes 254.17, shown as 254.
    QCOMPARE(get<QLineEdit>(&screen, "txtTotal")->text(), u"254"_s);

    // 10 "%age" off, 300 received.
    get<QComboBox>(&screen, "cboDiscType")->setCurrentIndex(1);
    enter(&screen, "txtDiscount", u"10"_s);
    // 254 less 10 percent is 228.6, shown as 229; of the 300 received, 71 goes back.
    QCOMPARE(get<QLineEdit>(&screen, "txtNetAmount")->text(), u"229"_s);
    QCOMPARE(focused(&screen), u"txtReceived"_s);
    enter(&screen, "txtReceived", u"300"_s);
    QCOMPARE(get<QLineEdit>(&screen, "txtReturned")->text(), u"71"_s);
    QCOMPARE(focused(&screen), u"cmdSave"_s);
    // Earlier messages are dropped so that the count below shows that saving asks one question and
    // raises nothing else.
    m_messages->shown.clear();
    m_messages->answers = {Messages::Answer::Yes};
    QTest::keyClick(get<QPushButton>(&screen, "cmdSave"), Qt::Key_F5);
    QCOMPARE(m_messages->shown.size(), 1);
    QCOMPARE(m_messages->shown[0].title, u"Accounts"_s);
    QCOMPARE(m_messages->shown[0].text, u"Do you want to save these records?"_s);
    QCOMPARE(get<QLabel>(&screen, "lblStatus")->text(), u"Saved"_s);
    QVERIFY(!get<QPushButton>(&screen, "cmdSave")->isEnabled());
    QCOMPARE(rows(u"SELECT InvNo, PID, PRNo, Total, Net, Rec, Returned FROM InvM"_s),
        QStringList({u"1|1|26/12/0001|254|229|300|71"_s}));
    QCOMPARE(rows(u"SELECT Code, Qty, Units FROM Invoice ORDER BY SNO"_s),
        QStringList({u"101|1|5"_s, u"102|2|0"_s, u"103|1|1"_s}));
    // Stock is reduced in pieces and written back as packs and units: 50 - 15 = 35 is 3 packs and
    // 5, and 12 - 4 = 8 is 2 packs of 3 and 2.
    QCOMPARE(rows(u"SELECT Code, Batch, Qty, Units FROM BatchExpiry ORDER BY Code"_s),
        QStringList({u"101|P1|3|5"_s, u"102|B1|18|0"_s, u"103|A1|2|2"_s}));
    // The ledger takes the net amount of 229, not the 300 handed over.
    QCOMPARE(rows(u"SELECT LOC, RefNo, PRNo, AmountIn FROM PAccount"_s),
        QStringList({u"11|1|26/12/0001|229"_s}));
    // Saving again says so, with the buttons as the save left them.
    QTest::keyClick(get<QPushButton>(&screen, "cmdPrint"), Qt::Key_F5);
    QCOMPARE(m_messages->shown.last().title, u"Already Saved"_s);
    QCOMPARE(m_messages->shown.last().text, u"Invoice is already saved."_s);
}

// A sale of 2 Panadol and 3 Brufen packs is saved first, in its own block so that the sale form is
// gone before the return form opens. As the first invoice of a new database it gets number 1,
// which loadInvForRet(1) relies on.
void tst_frmInv::aReturnIsPreparedFromTheSale()
{
    {
        frmInv sale;
        enter(&sale, "txtPID", u"2"_s);
        enter(&sale, "txtCode", u"101"_s);
        enter(&sale, "txtPackQty", u"2"_s);
        enter(&sale, "txtUnitQty", u"0"_s);
        enter(&sale, "txtDisc", u"0"_s);
        enter(&sale, "txtCode", u"102"_s);
        enter(&sale, "txtPackQty", u"3"_s);
        enter(&sale, "txtDisc", u"0"_s);
        m_messages->answers = {Messages::Answer::Yes};
        get<QPushButton>(&sale, "cmdSave")->click();
        QCOMPARE(rows(u"SELECT COUNT(*) FROM InvM"_s), QStringList({u"1"_s}));
    }
    // Kept aside to show at the end that the return leaves the rows of the sale as they were.
    const QStringList invoice = rows(u"SELECT * FROM Invoice ORDER BY SNO"_s);
    frmInvR screen;
    screen.show();
    QVERIFY(QTest::qWaitForWindowExposed(&screen));
    QCOMPARE(screen.windowTitle(), u"Invoice Return"_s);
    QCOMPARE(get<QLabel>(&screen, "lblNumberCaption")->text(), u"InvR. No:"_s);
    QCOMPARE(get<QPushButton>(&screen, "cmdSave")->text(), u"&Save"_s);
    // isVisible() is false for every child of a window that is not shown, so this check has
    // meaning only after show().
    QVERIFY(!get<QLineEdit>(&screen, "txtReceived")->isVisible());
    screen.loadInvForRet(1);
    QCOMPARE(get<QLineEdit>(&screen, "txtPName")->text(), u"Bilal Khan"_s);
    QCOMPARE(lineCount(&screen), 2);
    // The Brufen line (on top) is not returned.
    auto *grid = get<QTableWidget>(&screen, "grdLines");
    grid->setFocus();
    grid->setCurrentCell(0, 0);
    m_messages->answers = {Messages::Answer::Yes};
    QTest::keyClick(grid, Qt::Key_Delete);
    QCOMPARE(m_messages->shown.last().text, u"Do you want to delete this item?"_s);
    QCOMPARE(lineCount(&screen), 1);
    // A batch the item never had.
    enter(&screen, "txtCode", u"101"_s);
    enter(&screen, "txtBatch", u"zz"_s);
    QCOMPARE(m_messages->shown.last().title, u"Batch ??"_s);
    QCOMPARE(m_messages->shown.last().text,
        u"Item with given batch does not exit is record. Please correct Batch."_s);
    // The entry row still holds item 101 with the refused batch. It is not part of the return:
    // just the one line left in the grid is saved, giving a net of 2 x 50 = 100.
    m_messages->answers = {Messages::Answer::Yes};
    get<QPushButton>(&screen, "cmdSave")->click();
    QCOMPARE(rows(u"SELECT InvNo, PID, Net FROM InvR"_s), QStringList({u"1|2|100"_s}));
    // The sale stands under LOC 11 with 2 x 50 + 3 x 50 = 250, and the return under LOC 12 as a
    // negative AmountIn.
    QCOMPARE(rows(u"SELECT LOC, AmountIn FROM PAccount ORDER BY LOC"_s),
        QStringList({u"11|250"_s, u"12|-100"_s}));
    // Five packs, less the 2 sold, plus the 2 returned.
    QCOMPARE(
        rows(u"SELECT Qty, Units FROM BatchExpiry WHERE Code = '101'"_s), QStringList({u"5|0"_s}));
    QCOMPARE(rows(u"SELECT * FROM Invoice ORDER BY SNO"_s), invoice);
}

void tst_frmInv::thePackQtyIsCheckedAgainstTheStock()
{
    frmInv screen;
    screen.show();
    QVERIFY(QTest::qWaitForWindowExposed(&screen));
    enter(&screen, "txtPID", u"2"_s);
    enter(&screen, "txtCode", u"103"_s);
    // The check works in pieces: 5 packs of 3 are 15, more than the 12 in stock.
    enter(&screen, "txtPackQty", u"5"_s);
    QCOMPARE(m_messages->shown.last().title, u"Less Quantity"_s);
    QCOMPARE(
        m_messages->shown.last().text, u"There are only 12 Items in this item. Can not proceed."_s);
    QCOMPARE(focused(&screen), u"txtPackQty"_s);
    // With both quantities at zero the line is refused on Enter in Unit Qty, and the focus goes
    // back to Pack Qty, the first of the two.
    enter(&screen, "txtPackQty", u"0"_s);
    enter(&screen, "txtUnitQty", u"0"_s);
    QCOMPARE(m_messages->shown.last().title, u"Quantity"_s);
    QCOMPARE(m_messages->shown.last().text, u"Enter Quantity Please"_s);
    QCOMPARE(focused(&screen), u"txtPackQty"_s);
}

// Covers both answers to the question. In between, a second form picks up the same lines while the
// first still shows them, so they are held outside the form; answering Yes leaves TempInv empty as
// well as the grid.
void tst_frmInv::anUnsavedInvoiceAsksBeforeClearing()
{
    frmInv screen;
    screen.show();
    QVERIFY(QTest::qWaitForWindowExposed(&screen));
    enter(&screen, "txtPID", u"2"_s);
    enter(&screen, "txtCode", u"102"_s);
    enter(&screen, "txtPackQty", u"1"_s);
    enter(&screen, "txtDisc", u"0"_s);
    QCOMPARE(lineCount(&screen), 1);
    m_messages->answers = {Messages::Answer::No};
    get<QPushButton>(&screen, "cmdClear")->click();
    QCOMPARE(m_messages->shown.last().text, u"The invoice is not saved. Do you want to refresh?"_s);
    QCOMPARE(lineCount(&screen), 1);
    QCOMPARE(focused(&screen), u"txtCode"_s);
    // Restore brings the lines back as a new invoice.
    frmInv other;
    m_messages->answers = {};
    other.restoreUnsaved();
    QCOMPARE(lineCount(&other), 1);
    // Restoring writes a small "s" where typing an item writes "Not Saved"; the comparison is
    // exact, so the two must not be unified here alone.
    QCOMPARE(get<QLabel>(&other, "lblStatus")->text(), u"Not saved"_s);
    QCOMPARE(get<QLineEdit>(&other, "txtPName")->text(), u"Bilal Khan"_s);
    m_messages->answers = {Messages::Answer::Yes};
    get<QPushButton>(&screen, "cmdClear")->click();
    QCOMPARE(lineCount(&screen), 0);
    QCOMPARE(rows(u"SELECT COUNT(*) FROM TempInv"_s), QStringList({u"0"_s}));
}

// Caps Lock in the entry row hides the cost label but not the quantity label, and a click on the
// quantity label brings the cost back. The 40.00 is the trade price and the 5 the packs from
// init().
void tst_frmInv::costPanelsAreToggled()
{
    frmInv screen;
    screen.show();
    QVERIFY(QTest::qWaitForWindowExposed(&screen));
    enter(&screen, "txtCode", u"101"_s);
    QCOMPARE(get<QLabel>(&screen, "sbUpper1")->text(), u"Cst : 40.00"_s);
    QCOMPARE(get<QLabel>(&screen, "sbUpper3")->text(), u"Qty : 5 (0 )"_s);
    QVERIFY(get<QLabel>(&screen, "sbUpper1")->isVisible());
    QTest::keyClick(get<QLineEdit>(&screen, "txtPackQty"), Qt::Key_CapsLock);
    QVERIFY(!get<QLabel>(&screen, "sbUpper1")->isVisible());
    QVERIFY(get<QLabel>(&screen, "sbUpper3")->isVisible());
    QTest::mouseClick(get<QLabel>(&screen, "sbUpper3"), Qt::LeftButton);
    QVERIFY(get<QLabel>(&screen, "sbUpper1")->isVisible());
}

// Works on the sale document with no form involved, and returns the number that save() gave so
// that a test can load the invoice by it.
qint64 tst_frmInv::sell(qint64 pid, const QString &code, const QString &batch, const QString &qty)
{
    pharmacy::SaleInvoice invoice(SharedConnection(), u"WS9"_s, 1);
    invoice.setPatient(pid, {});
    invoice.commitLine({code, batch, u"50"_s, qty, u"0"_s, u"0"_s});
    return invoice.save().number;
}

// End in the code field moves to txtInvNo, and Enter on a number there loads that invoice. If the
// form holds unsaved lines the question comes up on the way, so its answer must be set before this
// call.
void tst_frmInv::loadWithEdit(QWidget *screen, qint64 number)
{
    QTest::keyClick(get<QLineEdit>(screen, "txtCode"), Qt::Key_End);
    QCOMPARE(focused(screen), u"txtInvNo"_s);
    enter(screen, "txtInvNo", QString::number(number));
}

void tst_frmInv::anEditLeavesNothingToRestore()
{
    const qint64 number = sell(2, u"102"_s, u"B1"_s, u"3"_s);
    frmInv screen;
    screen.show();
    QVERIFY(QTest::qWaitForWindowExposed(&screen));
    // Not the patient of the stored invoice, so the name on screen tells which of the two is
    // loaded.
    enter(&screen, "txtPID", u"1"_s);
    enter(&screen, "txtCode", u"103"_s);
    enter(&screen, "txtPackQty", u"1"_s);
    enter(&screen, "txtUnitQty", u"0"_s);
    enter(&screen, "txtDisc", u"0"_s);
    // Loading over unsaved lines asks first; No keeps them.
    m_messages->answers = {Messages::Answer::No};
    loadWithEdit(&screen, number);
    QCOMPARE(m_messages->shown.last().text, u"The invoice is not saved. Do you want to refresh?"_s);
    QCOMPARE(get<QLineEdit>(&screen, "txtPName")->text(), u"Ahmed Raza"_s);
    QCOMPARE(lineCount(&screen), 1);
    m_messages->answers = {Messages::Answer::Yes};
    loadWithEdit(&screen, number);
    QCOMPARE(get<QLineEdit>(&screen, "txtPName")->text(), u"Bilal Khan"_s);
    // The dropped lines are gone, and the loaded invoice has not been put in their place.
    QCOMPARE(rows(u"SELECT COUNT(*) FROM TempInv"_s), QStringList({u"0"_s}));
    // The edit is changed and left unsaved: nothing of it comes back as a new invoice.
    emit get<QTableWidget>(&screen, "grdLines")->cellDoubleClicked(0, 1);
    enter(&screen, "txtPackQty", u"2"_s);
    enter(&screen, "txtDisc", u"0"_s);
    // Restored lines become a new invoice, so a restored edit could be saved as a second copy of
    // the sale. This form must therefore find nothing.
    frmInv other;
    m_messages->shown.clear();
    other.restoreUnsaved();
    QCOMPARE(m_messages->shown.size(), 1);
    QCOMPARE(m_messages->shown[0].title, u"Record?"_s);
    QCOMPARE(m_messages->shown[0].text, u"Record does not exist"_s);
    QCOMPARE(lineCount(&other), 0);
}

// The batch stands at 0 packs, so the quantity checks have to count the 5 packs held by the
// invoice itself as available. Measured against the bare stock, the unchanged line would be
// refused.
void tst_frmInv::anEditedLineOfAnEmptiedBatchIsTakenBackUnchanged()
{
    // Invoice 1 took the whole of batch P1.
    const qint64 number = sell(2, u"101"_s, u"P1"_s, u"5"_s);
    frmInv screen;
    screen.show();
    QVERIFY(QTest::qWaitForWindowExposed(&screen));
    loadWithEdit(&screen, number);
    QCOMPARE(lineCount(&screen), 1);
    emit get<QTableWidget>(&screen, "grdLines")->cellDoubleClicked(0, 1);
    QCOMPARE(get<QLineEdit>(&screen, "txtBatch")->text(), u"P1"_s);
    QCOMPARE(get<QLineEdit>(&screen, "txtPackQty")->text(), u"5"_s);
    QCOMPARE(focused(&screen), u"txtPackQty"_s);
    m_messages->shown.clear();
    // Bare Return keys confirm the values as they were loaded; enter() would clear each field and
    // type it anew.
    QTest::keyClick(get<QLineEdit>(&screen, "txtPackQty"), Qt::Key_Return);
    QCOMPARE(focused(&screen), u"txtUnitQty"_s);
    QTest::keyClick(get<QLineEdit>(&screen, "txtUnitQty"), Qt::Key_Return);
    QCOMPARE(focused(&screen), u"txtDisc"_s);
    QTest::keyClick(get<QLineEdit>(&screen, "txtDisc"), Qt::Key_Return);
    QCOMPARE(m_messages->shown.size(), 0);
    QCOMPARE(lineCount(&screen), 1);
    m_messages->answers = {Messages::Answer::Yes};
    QTest::keyClick(get<QLineEdit>(&screen, "txtCode"), Qt::Key_F5);
    QCOMPARE(get<QLabel>(&screen, "lblStatus")->text(), u"Saved"_s);
    // Still one row under number 1, so the save replaced the line instead of adding another. The
    // batch below stays at 0 because the 5 packs given back cancel the 5 taken again.
    QCOMPARE(rows(u"SELECT InvNo, Code, Batch, Qty, Units FROM Invoice"_s),
        QStringList({u"1|101|P1|5|0"_s}));
    QCOMPARE(
        rows(u"SELECT Qty, Units FROM BatchExpiry WHERE Code = '101'"_s), QStringList({u"0|0"_s}));
}

void tst_frmInv::aBatchShortAtCommitGoesBackToPackQty()
{
    buy(u"101"_s, u"P2"_s, 1);
    frmInv screen;
    screen.show();
    QVERIFY(QTest::qWaitForWindowExposed(&screen));
    enter(&screen, "txtPID", u"2"_s);
    enter(&screen, "txtCode", u"101"_s);
    // The batch is typed over, not confirmed: the item's 60 pieces are what Pack Qty sees.
    type(&screen, "txtBatch", u"P2"_s);
    // 2 packs are 20 pieces, within the 60 of P1 and P2 together, so this passes. Committing the
    // line, on Enter in the discount field, looks at P2 alone, which has 10.
    enter(&screen, "txtPackQty", u"2"_s);
    enter(&screen, "txtUnitQty", u"0"_s);
    enter(&screen, "txtDisc", u"0"_s);
    QCOMPARE(m_messages->shown.last().title, u"Less Qty"_s);
    QCOMPARE(m_messages->shown.last().text,
        u"The given Batch of item has Qty : 1 and Units : 0. Please re-verify and try again."_s);
    QCOMPARE(focused(&screen), u"txtPackQty"_s);
    QCOMPARE(lineCount(&screen), 0);
}

void tst_frmInv::theSameGroupListAndTheTitle()
{
    // A common GID puts both items in the list that F7 opens. STP is 52, unlike the retail of 50
    // and the cost of 40, so a swapped column would show up below.
    SharedConnection().exec(
        u"UPDATE Stock SET GID = 4, Location = 'Shelf 2', STP = 52, Batch = 'A1' WHERE Code IN "
        "('103', '104')"_s);
    for (const bool sale : {true, false}) {
        // Both branches are wrapped as QWidget pointers so that the conditional has a single type.
        std::unique_ptr<QWidget> screen =
            sale ? std::unique_ptr<QWidget>(new frmInv) : std::unique_ptr<QWidget>(new frmInvR);
        QCOMPARE(get<QLabel>(screen.get(), "lblTitle")->text(), u"Pharmacy"_s);
    }
    frmInv screen;
    screen.show();
    QVERIFY(QTest::qWaitForWindowExposed(&screen));
    enter(&screen, "txtCode", u"arin"_s);
    auto *items = get<QTableWidget>(&screen, "grdItems");
    items->setFocus();
    items->setCurrentCell(0, 0);
    QTest::keyClick(items, Qt::Key_F7);
    QStringList captions;
    for (int c = 0; c < items->columnCount(); ++c)
        captions << items->horizontalHeaderItem(c)->text();
    QCOMPARE(captions,
        QStringList({u"Code"_s, u"Name"_s, u"Retail"_s, u"Cost"_s, u"Stax"_s, u"Qty"_s, u"STP"_s,
            u"Batch"_s, u"Pack"_s, u"Location"_s}));
    QCOMPARE(items->rowCount(), 2);
    QStringList first;
    for (int c = 0; c < items->columnCount(); ++c)
        first << items->item(0, c)->text();
    // Retail, cost and the 4 packs come from the purchase in init(); STP and location come from
    // the update above.
    QCOMPARE(first,
        QStringList({u"103"_s, u"Arinac"_s, u"50.00"_s, u"40.00"_s, u"0.00"_s, u"4"_s, u"52.00"_s,
            u"A1"_s, u"3"_s, u"Shelf 2"_s}));
    // Typing in the box lists by name again, with its own columns.
    type(&screen, "txtSearch", u"Pan"_s);
    QCOMPARE(items->columnCount(), 7);
    QCOMPARE(items->horizontalHeaderItem(5)->text(), u"QtyUnits"_s);
}

void tst_frmInv::anEmptyPatientSearchesNothing()
{
    frmInv screen;
    screen.show();
    QVERIFY(QTest::qWaitForWindowExposed(&screen));
    // Spaces count as no patient: no list opens, no message is raised, and the focus moves to the
    // name field, which stays writable so that a name can be typed.
    enter(&screen, "txtPID", u"  "_s);
    QVERIFY(!get<QWidget>(&screen, "grdPatients")->isVisible());
    QCOMPARE(focused(&screen), u"txtPName"_s);
    QVERIFY(!get<QLineEdit>(&screen, "txtPName")->isReadOnly());
    QCOMPARE(m_messages->shown.size(), 0);
}

void tst_frmInv::leavingTheReturnBatchFillsRetail()
{
    buy(u"101"_s, u"P2"_s, 1);
    // P2 gets a price of its own, so 55.00 at the end can only come from that batch and not from
    // the 50.00 of P1 proposed first.
    SharedConnection().exec(u"UPDATE BatchExpiry SET Retail = 55 WHERE Batch = 'P2'"_s);
    frmInvR screen;
    screen.show();
    // The retail is filled when the batch field loses the focus, and focus events are delivered
    // only in an active window. Waiting for exposure, as the other tests do, would not be enough.
    screen.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&screen));
    enter(&screen, "txtPID", u"2"_s);
    enter(&screen, "txtCode", u"101"_s);
    QCOMPARE(get<QLineEdit>(&screen, "txtBatch")->text(), u"P1"_s);
    QCOMPARE(get<QLineEdit>(&screen, "txtRetail")->text(), u"50.00"_s);
    // Lower case must still find batch P2. Return is not pressed: moving the focus on the next
    // line is what triggers the lookup.
    type(&screen, "txtBatch", u"p2"_s);
    get<QLineEdit>(&screen, "txtPackQty")->setFocus();
    QCOMPARE(get<QLineEdit>(&screen, "txtRetail")->text(), u"55.00"_s);
}

// Creates the QApplication that the widgets need and runs the slots. The moc output is included
// below because the Q_OBJECT class is declared in a source file, not in a header.
QTEST_MAIN(tst_frmInv)
#include "tst_frmInv.moc"
