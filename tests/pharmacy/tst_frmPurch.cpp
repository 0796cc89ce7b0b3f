// "Purchase Section" and "Purchase Return", driven offscreen through their widgets.
#include "Clock.h"
#include "DataHelpers.h"
#include "MessageRecorder.h"
#include "PharmacyMasters.h"
#include "Rights.h"
#include "Schema.h"
#include "StockCard.h"
#include "TestDatabase.h"
#include "Widgets.h"
#include "frmPurch.h"
#include "frmPurchRet.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalSpy>
#include <QTableWidget>
#include <QTest>

using namespace vireo;
using namespace vireo::test;
using namespace Qt::StringLiterals;

// Drives the purchase and purchase return screens as a user would: text goes into named fields,
// keys and buttons trigger the work, and the results are read back from the widgets and the
// database tables. The fixture gives each test a fresh database, opens the shared connection on it
// and installs a message recorder, so a test queues its answers first, acts, and then inspects
// what was shown. The small static helpers carry the typing, with Enter in the discount field as
// the step that commits a line. Screens are built inside the tests because they depend on the
// connection, user and rights set up beforehand.
class tst_frmPurch : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void aTwoLinePurchaseIsTypedAndSaved();
    // Qt Test pairs this with the test of the same name by the _data suffix, so the two must be
    // renamed together.
    void aLineIsRefusedWithItsMessage_data();
    void aLineIsRefusedWithItsMessage();
    void aReturnOverTheBatchIsRefused();
    void aCardIsLoadedAndALineDeletedFromTheGrid();
    void theLedgerButtonsFollowTheirRight();
    void unsavedLinesAreRestoredAndRemovedByCode();
    void aNewSupplierIsPaidLessWhatWentBack();
    void enterInTheLockedCardNumberKeepsTheCard();
    void restoredLinesGetAFreshNumber();
    void anUnknownSupplierIsNamedBeforeTheQuestion();
    void aLoadedCardShowsItsOwnDate();
    void aLoadedCardKeepsItsCreditWhenSavedAgain();
    void theSupplierShownIsTheOneTyped();
    void theSupplierListClosesWhenLeft();
    void theSearchPanelOnlyReads();

private:
    // Looks a child widget up by object name and type, so the tests depend on the names the
    // screens give their widgets and not on their layout.
    template<typename T> static T *get(QWidget *screen, const char *name)
    {
        return requireChild<T>(screen, name);
    }
    // Replaces the whole text at once and then presses Enter, so the field's Enter handling sees
    // the finished value. Whatever an earlier step left in the field is overwritten, not appended
    // to.
    static void enter(QWidget *screen, const char *name, const QString &text)
    {
        auto *field = get<QLineEdit>(screen, name);
        field->setText(text);
        QTest::keyClick(field, Qt::Key_Return);
    }
    // Types one line through the entry row, Enter after each field.
    static void typeLine(QWidget *screen, const QString &code, const QString &batch,
        const QString &qty, const QString &bonus = u"0"_s)
    {
        enter(screen, "txtCode", code);
        enter(screen, "txtBatch", batch);
        enter(screen, "txtRetail", u"120"_s);
        enter(screen, "txtCDisc", u"0"_s);
        enter(screen, "txtTP", u"100"_s);
        enter(screen, "txtQty", qty);
        enter(screen, "txtBonus", bonus);
        enter(screen, "txtDisc", u"10"_s);
    }
    // Reads a column from the top and stops at the first row that has no item there, so blank rows
    // below the lines are left out and a grid without lines gives an empty list.
    static QStringList gridColumn(QWidget *screen, int column)
    {
        auto *grid = get<QTableWidget>(screen, "grdLines");
        QStringList cells;
        for (int r = 0; r < grid->rowCount() && grid->item(r, column); ++r)
            cells << grid->item(r, column)->text();
        return cells;
    }
    Database &db() { return SharedConnection(); }
    // A query without a row and a query with a null value both come out as zero, so a comparison
    // with zero does not prove that a row exists.
    Decimal money(const QString &sql, const QVariantList &values = {})
    {
        return moneyOrZero(db().scalar(sql, values).value_or(QVariant()));
    }
    // The shared connection is opened on this database's URL, so it has to be closed before this
    // object is released.
    std::unique_ptr<TestDatabase> m_test;
    // Collects the messages in shown and takes the replies from answers. Nothing empties shown
    // between the steps of a test, so a test clears it before it counts again.
    std::unique_ptr<MessageRecorder> m_messages;
};

// Runs before each test function and before each data row. The schema has to exist before the
// shared connection is opened, and the user and rights have to be in place before a test builds a
// screen.
void tst_frmPurch::init()
{
    // The restore test inserts an unsaved line with this same computer name in compN, so the two
    // values must stay equal.
    qputenv("VIREO_COMPUTER_NAME", "pharmacy-1");
    m_test = std::make_unique<TestDatabase>();
    schema::initDatabase(m_test->db(), {u"/tmp/"_s, {}, QDate(2026, 12, 13)});
    SharedConnection().open(m_test->url());
    m_messages = std::make_unique<MessageRecorder>();
    // The hand-written TempPurch row in restoredLinesGetAFreshNumber carries this id as its UID.
    currentUser().id = 1;
    currentUser().rights = {};
    // Grants every flag of the section, so a test that needs a missing right takes just that one
    // away before it builds its screen.
    for (int f = 0; f < FlagCount; ++f)
        currentUser().rights.set(pharmacy::MedicineSection, Flag(f), true);
    db().exec(u"INSERT INTO Company (ID, Name) VALUES (7, 'Abbott')"_s);
    // Both names begin with "Medi", so that text finds two suppliers and opens the list, while a
    // code such as 1 finds one directly.
    db().exec(u"INSERT INTO Supplier (SID, Name, Address, Balance) VALUES "
              "(1, 'Medi Traders', 'Saddar', 0), (2, 'Medicare', 'Mall Road', 0)"_s);
    // "Panadol" matches items 101 and 103 but not 102, which gives the search panel exactly two
    // rows. No quantity is set, so the stock the tests read later comes from the documents they
    // save.
    db().exec(
        u"INSERT INTO Stock (Code, Name, CMP, Pack) VALUES "
        "('101', 'Panadol', 7, 10), ('102', 'Brufen', 7, 1), ('103', 'Panadol Extra', 7, 1)"_s);
}

// Undoes init in an order that keeps dependencies alive: the connection is closed while its
// database still exists. The clock, environment variable and user are process-wide, so leaving
// them set would leak into the next test.
void tst_frmPurch::cleanup()
{
    m_messages.reset();
    Clock::reset();
    SharedConnection().close();
    m_test.reset();
    qunsetenv("VIREO_COMPUTER_NAME");
    currentUser() = {};
}

// Follows one card from an empty screen to the next number. The status label marks the stages: S
// on a fresh card, N once a line is typed, and S again after saving.
void tst_frmPurch::aTwoLinePurchaseIsTypedAndSaved()
{
    frmPurch screen;
    screen.show();
    QVERIFY(QTest::qWaitForWindowExposed(&screen));
    QCOMPARE(screen.windowTitle(), u"Purchase Section"_s);
    QCOMPARE(get<QLabel>(&screen, "lblStatus")->text(), u"S"_s);
    QCOMPARE(get<QLineEdit>(&screen, "txtCard")->text(), u"1"_s);
    // "Medi" names two suppliers: the search grid lists them and Enter picks one.
    enter(&screen, "txtSupplier", u"Medi"_s);
    auto *suppliers = get<QTableWidget>(&screen, "grdSuppliers");
    QVERIFY(suppliers->isVisible());
    QCOMPARE(suppliers->rowCount(), 2);
    suppliers->setCurrentCell(0, 0);
    QTest::keyClick(suppliers, Qt::Key_Return);
    QCOMPARE(get<QLineEdit>(&screen, "txtSupplier")->text(), u"1"_s);
    // A supplier picked from the list shows the name alone here, while a code typed with Enter
    // shows name and address joined by two spaces, as later tests expect.
    QCOMPARE(get<QLabel>(&screen, "lblSupplierName")->text(), u"Medi Traders"_s);
    enter(&screen, "txtRef", u"B-77"_s);

    // The space in "P 1" is deliberate: the grid is expected to show the batch as P1.
    typeLine(&screen, u"101"_s, u"P 1"_s, u"10"_s, u"2"_s);
    QVERIFY(m_messages->shown.isEmpty());
    QCOMPARE(get<QLabel>(&screen, "lblStatus")->text(), u"N"_s);
    // "Panadol" names two items: the search panel lists them.
    enter(&screen, "txtCode", u"Panadol"_s);
    QVERIFY(get<QWidget>(&screen, "fraSearch")->isVisible());
    auto *items = get<QTableWidget>(&screen, "grdItems");
    QCOMPARE(items->rowCount(), 2);
    items->setCurrentCell(0, 0);
    QTest::keyClick(items, Qt::Key_Return);
    QCOMPARE(get<QLineEdit>(&screen, "txtCode")->text(), u"101"_s);
    QCOMPARE(get<QLineEdit>(&screen, "txtName")->text(), u"Panadol"_s);
    // Overwrites the item just picked from the panel, so the pick of 101 leaves no line of its own
    // behind.
    typeLine(&screen, u"102"_s, u"C1"_s, u"5"_s);
    QVERIFY(m_messages->shown.isEmpty());

    // Newest line first; the total of both.
    QCOMPARE(gridColumn(&screen, 0), QStringList({u"2"_s, u"1"_s}));
    QCOMPARE(gridColumn(&screen, 1), QStringList({u"102"_s, u"101"_s}));
    QCOMPARE(gridColumn(&screen, 3), QStringList({u"C1"_s, u"P1"_s}));
    // Line amounts leave the free packs out: 5 x 100 less 10 % is 450.00, and 10 x 100 less 10 %
    // is 900.00.
    QCOMPARE(gridColumn(&screen, 13), QStringList({u"450.00"_s, u"900.00"_s}));
    // The cost of one pack spreads the amount over the free packs too: 900 / (10 + 2) = 75.00 for
    // item 101, and 450 / 5 = 90.00 for item 102, which has none.
    QCOMPARE(gridColumn(&screen, 17), QStringList({u"90.00"_s, u"75.00"_s}));
    QCOMPARE(get<QLabel>(&screen, "lblTotal")->text(), u"1350.00"_s);

    // The answer is queued before the key press because the question is asked and answered while
    // the key is being handled.
    m_messages->answers = {Messages::Answer::Yes};
    QTest::keyClick(get<QLineEdit>(&screen, "txtCode"), Qt::Key_F5);
    QCOMPARE(m_messages->shown.size(), 1);
    QCOMPARE(m_messages->shown[0].title, u"Accounts"_s);
    QCOMPARE(m_messages->shown[0].text, u"Do you want to save these records?"_s);
    QCOMPARE(get<QLabel>(&screen, "lblStatus")->text(), u"S"_s);
    QCOMPARE(get<QLabel>(&screen, "lblBalanceCaption")->text(), u"New Balance"_s);
    // Save stays disabled on a saved card until F12 starts a new one, which is checked below.
    QVERIFY(!get<QPushButton>(&screen, "cmdSave")->isEnabled());
    QCOMPARE(CountRecords(db(), u"PurchM"_s, u"SID = 1 AND RefNO = 'B-77'"_s), 1);
    QCOMPARE(CountRecords(db(), u"Purchase"_s, {}), 2);
    // Free packs count as stock: 10 bought and 2 free make 12.
    QCOMPARE(db().scalar(u"SELECT Qty FROM Stock WHERE Code = '101'"_s)->toLongLong(), 12);

    // F12 starts the next card.
    QTest::keyClick(get<QLineEdit>(&screen, "txtCode"), Qt::Key_F12);
    QCOMPARE(get<QLineEdit>(&screen, "txtCard")->text(), u"2"_s);
    QVERIFY(get<QPushButton>(&screen, "cmdSave")->isEnabled());
    QCOMPARE(gridColumn(&screen, 0), QStringList());
}

// Each row supplies one bad value and keeps the others acceptable, so just one check can refuse
// the line. For example, the row with discount 150 uses the existing item 101 and a batch.
void tst_frmPurch::aLineIsRefusedWithItsMessage_data()
{
    QTest::addColumn<QString>("code");
    QTest::addColumn<QString>("batch");
    QTest::addColumn<QString>("disc");
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("text");
    QTest::newRow("unknown item") << u"999"_s << u"X"_s << u"0"_s << u"No Item found"_s
                                  << u"Item with code : 999 does not exist"_s;
    QTest::newRow("no batch") << u"101"_s << u""_s << u"0"_s << u"Batch"_s
                              << u"Enter  Batch and Expiry Please."_s;
    QTest::newRow("discount above 100")
        << u"101"_s << u"X"_s << u"150"_s << u"Disc"_s << u"Disc 150 is above 100 %."_s;
}

// Checks that a refused line leaves no trace, neither in the grid nor in TempPurch, where unsaved
// lines are kept.
void tst_frmPurch::aLineIsRefusedWithItsMessage()
{
    QFETCH(QString, code);
    QFETCH(QString, batch);
    QFETCH(QString, disc);
    frmPurch screen;
    screen.show();
    // These fields are filled without Enter, so their own handlers do not report first. The single
    // Enter in txtDisc makes the commit do the checking, which is why exactly one message is
    // expected.
    get<QLineEdit>(&screen, "txtCode")->setText(code);
    get<QLineEdit>(&screen, "txtBatch")->setText(batch);
    get<QLineEdit>(&screen, "txtTP")->setText(u"100"_s);
    get<QLineEdit>(&screen, "txtQty")->setText(u"1"_s);
    enter(&screen, "txtDisc", disc);
    QCOMPARE(m_messages->shown.size(), 1);
    QTEST(m_messages->shown[0].title, "title");
    QTEST(m_messages->shown[0].text, "text");
    QCOMPARE(gridColumn(&screen, 0), QStringList());
    QCOMPARE(CountRecords(db(), u"TempPurch"_s, {}), 0);
}

// A return may not take more packs from a batch than it holds. The purchase puts 5 packs into R1,
// 6 are refused twice, and 2 are then accepted.
void tst_frmPurch::aReturnOverTheBatchIsRefused()
{
    {
        frmPurch purchase;
        purchase.show();
        enter(&purchase, "txtSupplier", u"2"_s);
        typeLine(&purchase, u"102"_s, u"R1"_s, u"5"_s);
        m_messages->answers = {Messages::Answer::Yes};
        QTest::mouseClick(get<QPushButton>(&purchase, "cmdSave"), Qt::LeftButton);
        // The save question has been recorded too; clearing it lets the return screen's messages
        // be counted from zero.
        m_messages->shown.clear();
    }
    frmPurchRet screen;
    screen.show();
    QCOMPARE(screen.windowTitle(), u"Purchase Return"_s);
    QCOMPARE(get<QPushButton>(&screen, "cmdSave")->text(), u"&Save  "_s);
    QCOMPARE(get<QPushButton>(&screen, "cmdEdit")->text(), u"Edit"_s);
    enter(&screen, "txtSupplier", u"2"_s);
    // The oldest batch with packs is proposed.
    enter(&screen, "txtCode", u"102"_s);
    QCOMPARE(get<QLineEdit>(&screen, "txtBatch")->text(), u"R1"_s);
    // The check already runs on Enter in the quantity. The 6 stays in the field after the message,
    // so the commit further down meets the same value.
    enter(&screen, "txtQty", u"6"_s);
    QCOMPARE(m_messages->shown.size(), 1);
    QCOMPARE(m_messages->shown[0].title, u"Less Qty"_s);
    QCOMPARE(m_messages->shown[0].text,
        u"The given Batch of item has Qty : 5. Please re-verify and try again."_s);
    // Committing repeats the check: nothing is stored.
    enter(&screen, "txtDisc", u"0"_s);
    QCOMPARE(m_messages->shown.size(), 2);
    QCOMPARE(m_messages->shown[1].title, u"Less Qty"_s);
    QCOMPARE(m_messages->shown[1].text, m_messages->shown[0].text);
    QCOMPARE(gridColumn(&screen, 0), QStringList());
    QCOMPARE(CountRecords(db(), u"TempPR"_s, {}), 0);
    // Two packs go back on debit.
    get<QLineEdit>(&screen, "txtQty")->setText(u"2"_s);
    enter(&screen, "txtDisc", u"0"_s);
    QCOMPARE(gridColumn(&screen, 0), QStringList({u"1"_s}));
    m_messages->answers = {Messages::Answer::Yes};
    QTest::keyClick(get<QLineEdit>(&screen, "txtCode"), Qt::Key_F5);
    QCOMPARE(CountRecords(db(), u"PRetM"_s, {}), 1);
    // The batch held 5 packs and 2 went back, which leaves 3.
    QCOMPARE(db().scalar(u"SELECT Qty FROM BatchExpiry WHERE Code = '102'"_s)->toLongLong(), 3);
}

// Saves three lines, loads the card again, deletes the middle line and saves once more. The second
// save has to replace the stored lines and take the deleted item's packs out of stock.
void tst_frmPurch::aCardIsLoadedAndALineDeletedFromTheGrid()
{
    frmPurch screen;
    screen.show();
    enter(&screen, "txtSupplier", u"1"_s);
    typeLine(&screen, u"101"_s, u"A1"_s, u"1"_s);
    typeLine(&screen, u"102"_s, u"B1"_s, u"2"_s);
    typeLine(&screen, u"103"_s, u"C1"_s, u"3"_s);
    m_messages->answers = {Messages::Answer::Yes};
    QTest::keyClick(get<QLineEdit>(&screen, "txtCode"), Qt::Key_F5);
    QTest::keyClick(get<QLineEdit>(&screen, "txtCode"), Qt::Key_F12);
    m_messages->shown.clear();

    // The card number is read only until this button is pressed, so the click has to come before a
    // number is entered.
    QTest::mouseClick(get<QPushButton>(&screen, "cmdEdit"), Qt::LeftButton);
    QVERIFY(!get<QLineEdit>(&screen, "txtCard")->isReadOnly());
    enter(&screen, "txtCard", u"5"_s);
    QCOMPARE(m_messages->shown.size(), 1);
    QCOMPARE(m_messages->shown[0].title, u"Record?"_s);
    QCOMPARE(m_messages->shown[0].text, u"Record does not exist"_s);
    QTest::mouseClick(get<QPushButton>(&screen, "cmdEdit"), Qt::LeftButton);
    enter(&screen, "txtCard", u"1"_s);
    QCOMPARE(get<QLabel>(&screen, "lblStatus")->text(), u"N"_s);
    QCOMPARE(gridColumn(&screen, 1), QStringList({u"103"_s, u"102"_s, u"101"_s}));
    // Delete on the middle line asks, then the lines are numbered again.
    auto *grid = get<QTableWidget>(&screen, "grdLines");
    grid->setCurrentCell(1, 0);
    m_messages->answers = {Messages::Answer::Yes};
    QTest::keyClick(grid, Qt::Key_Delete);
    QCOMPARE(m_messages->shown.last().text, u"Do you want to delete this item?"_s);
    QCOMPARE(gridColumn(&screen, 0), QStringList({u"2"_s, u"1"_s}));
    QCOMPARE(gridColumn(&screen, 1), QStringList({u"103"_s, u"101"_s}));
    m_messages->answers = {Messages::Answer::Yes};
    QTest::keyClick(get<QLineEdit>(&screen, "txtCode"), Qt::Key_F5);
    QCOMPARE(queryRows(db(), u"SELECT SNO, Code FROM Purchase ORDER BY SNO"_s),
        QStringList({u"1|101"_s, u"2|103"_s}));
    // The first save brought in 2 packs of item 102. Saving the card without that line takes them
    // back to 0.
    QCOMPARE(db().scalar(u"SELECT Qty FROM Stock WHERE Code = '102'"_s)->toLongLong(), 0);
}

// The buttons are checked on a screen built with the right and on another built after it was
// withdrawn, so the test does not expect an open screen to follow a change of rights.
void tst_frmPurch::theLedgerButtonsFollowTheirRight()
{
    {
        frmPurchRet screen;
        QVERIFY(get<QPushButton>(&screen, "cmdLedger")->isEnabled());
        QVERIFY(get<QPushButton>(&screen, "cmdAccounts")->isEnabled());
        QVERIFY(get<QPushButton>(&screen, "cmdRestore")->isEnabled());
        // The spy has to be connected before the click, since it records only what is emitted
        // after that.
        QSignalSpy accounts(&screen, &PurchaseScreen::supplierAccountsRequested);
        QTest::mouseClick(get<QPushButton>(&screen, "cmdAccounts"), Qt::LeftButton);
        QCOMPARE(accounts.size(), 1);
    }
    currentUser().rights.set(pharmacy::MedicineSection, Flag::RL, false);
    frmPurchRet screen;
    QVERIFY(!get<QPushButton>(&screen, "cmdLedger")->isEnabled());
    QVERIFY(!get<QPushButton>(&screen, "cmdAccounts")->isEnabled());
    // A return's unsaved lines come back only with the same right; a purchase's always.
    QVERIFY(!get<QPushButton>(&screen, "cmdRestore")->isEnabled());
    frmPurch purchase;
    QVERIFY(purchase.findChild<QPushButton *>(u"cmdRestore"_s)->isEnabled());
}

// Typed lines are stored in TempPurch as they are committed, so they outlive the screen that was
// closed without saving and a new screen can fetch them.
void tst_frmPurch::unsavedLinesAreRestoredAndRemovedByCode()
{
    {
        // The workstation stops with two lines typed.
        frmPurch lost;
        lost.show();
        enter(&lost, "txtSupplier", u"2"_s);
        typeLine(&lost, u"101"_s, u"A1"_s, u"1"_s);
        typeLine(&lost, u"102"_s, u"B1"_s, u"2"_s);
    }
    frmPurch screen;
    screen.show();
    QTest::mouseClick(get<QPushButton>(&screen, "cmdRestore"), Qt::LeftButton);
    QVERIFY(m_messages->shown.isEmpty());
    // Restored lines count as unsaved, which is why the second press of the button has to ask.
    QCOMPARE(get<QLabel>(&screen, "lblStatus")->text(), u"N"_s);
    QCOMPARE(get<QLineEdit>(&screen, "txtSupplier")->text(), u"2"_s);
    QCOMPARE(get<QLineEdit>(&screen, "txtCard")->text(), u"1"_s);
    QCOMPARE(gridColumn(&screen, 1), QStringList({u"102"_s, u"101"_s}));
    // Restoring again over unsaved lines asks first; No keeps the card.
    QTest::mouseClick(get<QPushButton>(&screen, "cmdRestore"), Qt::LeftButton);
    QCOMPARE(m_messages->shown.size(), 1);
    QCOMPARE(m_messages->shown[0].title, u"Not Saved"_s);
    QCOMPARE(m_messages->shown[0].text,
        u"The current Purchase is not saved. Do you want to load unsaved Purchase?"_s);
    // Ctrl+Del in the code removes the line of that code after asking.
    auto *code = get<QLineEdit>(&screen, "txtCode");
    code->setText(u"101"_s);
    m_messages->answers = {Messages::Answer::Yes};
    QTest::keyClick(code, Qt::Key_Delete, Qt::ControlModifier);
    QCOMPARE(m_messages->shown.last().text, u"Do you want to delete this item from the invoice?"_s);
    QCOMPARE(gridColumn(&screen, 0), QStringList({u"1"_s}));
    QCOMPARE(gridColumn(&screen, 1), QStringList({u"102"_s}));
    QCOMPARE(queryRows(db(), u"SELECT sno, code FROM TempPurch"_s), QStringList({u"1|102"_s}));
}

// Runs a whole account through both screens: 5850 bought on credit, 180 returned on debit, 5670
// still owed. Stock, batches, ledger and the supplier's balance must all agree with that.
void tst_frmPurch::aNewSupplierIsPaidLessWhatWentBack()
{
    // A supplier and seven more items, added as a new user would before buying.
    const qint64 sid = PharmacyMasters(db(), currentUser().rights)
                           .saveSupplier({std::nullopt, u"Shifa Distributors"_s, u"Blue Area"_s,
                               u"051-111"_s, Decimal()});
    // With the three items from init this makes the codes 101 to 110 continuous, so the loops
    // below can compute a code from its index.
    for (int code = 104; code <= 110; ++code)
        db().exec(u"INSERT INTO Stock (Code, Name, CMP, Pack) VALUES (?, ?, 7, 1)"_s,
            {QString::number(code), u"Item %1"_s.arg(code)});

    Decimal bought;
    {
        frmPurch screen;
        screen.show();
        QTest::mouseClick(get<QRadioButton>(&screen, "optCredit"), Qt::LeftButton);
        enter(&screen, "txtSupplier", QString::number(sid));
        QCOMPARE(
            get<QLabel>(&screen, "lblSupplierName")->text(), u"Shifa Distributors  Blue Area"_s);
        enter(&screen, "txtRef", u"SD-1"_s);
        // Ten lines: 2 to 11 packs at 100 less 10 %, two free packs on the first.
        for (int i = 0; i < 10; ++i)
            typeLine(&screen, QString::number(101 + i), u"N%1"_s.arg(101 + i),
                QString::number(i + 2), i == 0 ? u"2"_s : u"0"_s);
        QVERIFY(m_messages->shown.isEmpty());
        QCOMPARE(gridColumn(&screen, 0).size(), 10);
        // The quantities 2 to 11 add up to 65 packs, and 65 x 90 = 5850.00. The two free packs add
        // nothing.
        QCOMPARE(get<QLabel>(&screen, "lblTotal")->text(), u"5850.00"_s);
        m_messages->answers = {Messages::Answer::Yes};
        QTest::keyClick(get<QLineEdit>(&screen, "txtCode"), Qt::Key_F5);
        QCOMPARE(m_messages->shown.size(), 1);
        QCOMPARE(get<QLabel>(&screen, "lblBalanceCaption")->text(), u"New Balance"_s);
        QCOMPARE(get<QLineEdit>(&screen, "txtBalance")->text(), u"5850.00"_s);
        bought = Decimal::fromInt(5850);
    }
    // The stock card's quantities and the batches: packs bought and the free ones.
    for (int i = 0; i < 10; ++i) {
        const QString code = QString::number(101 + i);
        // The first item has 2 bought and 2 free packs, so 4; the last has 11 and no free ones.
        const qint64 packs = i + 2 + (i == 0 ? 2 : 0);
        QCOMPARE(
            db().scalar(u"SELECT Qty FROM Stock WHERE Code = ?"_s, {code})->toLongLong(), packs);
        QCOMPARE(queryRows(db(), u"SELECT Batch, Qty FROM BatchExpiry WHERE Code = ?"_s, {code}),
            QStringList({u"N%1|%2"_s.arg(code).arg(packs)}));
    }
    // Two paid packs at 90 make 180, spread over 4 packs with the free ones: 45.00 each.
    QCOMPARE(money(u"SELECT Cost FROM Stock WHERE Code = '101'"_s).toString(2), u"45.00"_s);

    m_messages->shown.clear();
    {
        frmPurchRet screen;
        screen.show();
        auto *onDebit = get<QRadioButton>(&screen, "optCredit");
        QCOMPARE(onDebit->text(), u"On Debit"_s);
        QVERIFY(onDebit->isChecked());
        enter(&screen, "txtSupplier", QString::number(sid));
        QCOMPARE(get<QLineEdit>(&screen, "txtBalance")->text(), u"5850.00"_s);
        enter(&screen, "txtCode", u"101"_s);
        QCOMPARE(get<QLineEdit>(&screen, "txtBatch")->text(), u"N101"_s);
        // Enters the code and batch again along with the rest. Two packs at 90 give the 180.00
        // expected as the total.
        typeLine(&screen, u"101"_s, u"N101"_s, u"2"_s);
        QVERIFY(m_messages->shown.isEmpty());
        QCOMPARE(get<QLabel>(&screen, "lblTotal")->text(), u"180.00"_s);
        m_messages->answers = {Messages::Answer::Yes};
        QTest::keyClick(get<QLineEdit>(&screen, "txtCode"), Qt::Key_F5);
        QCOMPARE(m_messages->shown.size(), 1);
        QCOMPARE(get<QLineEdit>(&screen, "txtBalance")->text(), u"5670.00"_s);
    }
    QCOMPARE(db().scalar(u"SELECT Qty FROM Stock WHERE Code = '101'"_s)->toLongLong(), 2);
    QCOMPARE(db().scalar(u"SELECT Qty FROM BatchExpiry WHERE Code = '101'"_s)->toLongLong(), 2);
    // The ledger: bought on credit, returned on debit; the balance is the difference.
    QStringList ledger;
    // The order by date, entry and number puts the purchase before its return, which the running
    // balance relies on.
    QSqlQuery rows = db().exec(u"SELECT Loc, BillTot, Debit, Credit, Ret, Balance FROM SuppAcc "
                               "WHERE SID = ? ORDER BY Dat, Entry, SNO"_s,
        {sid});
    while (rows.next()) {
        // Loc is kept as plain text and tells the two rows apart, 1 for the purchase and 2 for the
        // return. The five amounts after it are written with two decimals, and a null would read
        // as 0.00.
        QStringList cells {rows.value(0).toString()};
        for (int c = 1; c <= 5; ++c)
            cells << moneyOrZero(rows.value(c)).toString(2);
        ledger << cells.join(u'|');
    }
    QCOMPARE(ledger,
        QStringList(
            {u"1|5850.00|5850.00|0.00|0.00|5850.00"_s, u"2|180.00|0.00|0.00|180.00|5670.00"_s}));
    QCOMPARE(money(u"SELECT Balance FROM Supplier WHERE SID = ?"_s, {sid}),
        bought - Decimal::fromInt(180));
}

// A stray Enter in the number must not reload the card, because that would drop the line that has
// been typed but not saved.
void tst_frmPurch::enterInTheLockedCardNumberKeepsTheCard()
{
    frmPurch screen;
    screen.show();
    enter(&screen, "txtSupplier", u"1"_s);
    typeLine(&screen, u"101"_s, u"A1"_s, u"1"_s);
    // The number is read only until "Edit Card" is pressed: Enter in it loads nothing.
    QVERIFY(get<QLineEdit>(&screen, "txtCard")->isReadOnly());
    QTest::keyClick(get<QLineEdit>(&screen, "txtCard"), Qt::Key_Return);
    QVERIFY(m_messages->shown.isEmpty());
    QCOMPARE(gridColumn(&screen, 1), QStringList({u"101"_s}));
    QCOMPARE(get<QLineEdit>(&screen, "txtSupplier")->text(), u"1"_s);
    QCOMPARE(get<QLabel>(&screen, "lblStatus")->text(), u"N"_s);
}

// Lines restored while a saved card is on screen must not take that card's number, or saving them
// would clash with card 1.
void tst_frmPurch::restoredLinesGetAFreshNumber()
{
    frmPurch screen;
    screen.show();
    enter(&screen, "txtSupplier", u"1"_s);
    typeLine(&screen, u"101"_s, u"A1"_s, u"1"_s);
    m_messages->answers = {Messages::Answer::Yes};
    QTest::keyClick(get<QLineEdit>(&screen, "txtCode"), Qt::Key_F5);
    QCOMPARE(get<QLineEdit>(&screen, "txtCard")->text(), u"1"_s);
    m_messages->shown.clear();
    // Card 1 is saved and shown; lines left unsaved here come back as the next card.
    db().exec(u"INSERT INTO TempPurch (sno, code, Name, Batch, Qty, Bon, TP, compN, UID, SID) "
              "VALUES (1, '102', 'Brufen', 'Z1', 1, 0, 100, 'pharmacy-1', 1, 2)"_s);
    QTest::mouseClick(get<QPushButton>(&screen, "cmdRestore"), Qt::LeftButton);
    // The card on screen is already saved, so restoring has nothing to ask about.
    QVERIFY(m_messages->shown.isEmpty());
    QCOMPARE(gridColumn(&screen, 1), QStringList({u"102"_s}));
    QCOMPARE(get<QLineEdit>(&screen, "txtCard")->text(), u"2"_s);
}

// The supplier is checked before the save question. A Yes is queued all the same, so if the
// question came first it would be recorded as well and the count of one message would fail.
void tst_frmPurch::anUnknownSupplierIsNamedBeforeTheQuestion()
{
    frmPurch screen;
    screen.show();
    enter(&screen, "txtSupplier", u"1"_s);
    typeLine(&screen, u"101"_s, u"A1"_s, u"1"_s);
    // Set without Enter, so the unknown code first meets a check when F5 is pressed.
    get<QLineEdit>(&screen, "txtSupplier")->setText(u"99"_s);
    m_messages->answers = {Messages::Answer::Yes};
    QTest::keyClick(get<QLineEdit>(&screen, "txtCode"), Qt::Key_F5);
    QCOMPARE(m_messages->shown.size(), 1);
    QCOMPARE(m_messages->shown[0].title, u"Supplier"_s);
    QCOMPARE(m_messages->shown[0].text, u" Supplier with code 99 does not exist."_s);
    QCOMPARE(CountRecords(db(), u"PurchM"_s, {}), 0);
    QCOMPARE(get<QLabel>(&screen, "lblStatus")->text(), u"N"_s);
}

// The card is saved on one fixed day and loaded on a later one. The label shows today for a fresh
// card and the card's own date after loading.
void tst_frmPurch::aLoadedCardShowsItsOwnDate()
{
    Clock::setFixed(QDateTime(QDate(2026, 11, 3), QTime(9, 0)));
    {
        frmPurch screen;
        screen.show();
        enter(&screen, "txtSupplier", u"1"_s);
        typeLine(&screen, u"101"_s, u"A1"_s, u"1"_s);
        m_messages->answers = {Messages::Answer::Yes};
        QTest::keyClick(get<QLineEdit>(&screen, "txtCode"), Qt::Key_F5);
    }
    // The clock is moved before the second screen is built, so that its fresh card starts with the
    // new date.
    Clock::setFixed(QDateTime(QDate(2026, 12, 14), QTime(9, 0)));
    frmPurch screen;
    screen.show();
    QCOMPARE(get<QLabel>(&screen, "lblDate")->text(), u"14-Dec-2026"_s);
    QTest::mouseClick(get<QPushButton>(&screen, "cmdEdit"), Qt::LeftButton);
    enter(&screen, "txtCard", u"1"_s);
    QCOMPARE(gridColumn(&screen, 1), QStringList({u"101"_s}));
    QCOMPARE(get<QLabel>(&screen, "lblDate")->text(), u"03-Nov-2026"_s);
}

// Payment has two sources: a loaded card brings its own, and a fresh card takes the remembered
// choice. The test sets them against each other, credit on card 1 and cash as the choice.
void tst_frmPurch::aLoadedCardKeepsItsCreditWhenSavedAgain()
{
    frmPurch screen;
    screen.show();
    QTest::mouseClick(get<QRadioButton>(&screen, "optCredit"), Qt::LeftButton);
    enter(&screen, "txtSupplier", u"1"_s);
    typeLine(&screen, u"101"_s, u"A1"_s, u"1"_s);
    m_messages->answers = {Messages::Answer::Yes};
    QTest::keyClick(get<QLineEdit>(&screen, "txtCode"), Qt::Key_F5);
    // The next cards are bought on cash.
    QTest::keyClick(get<QLineEdit>(&screen, "txtCode"), Qt::Key_F12);
    QTest::mouseClick(get<QRadioButton>(&screen, "optCash"), Qt::LeftButton);

    // Card 1 is loaded, a line changed and saved again: it stays on credit.
    QTest::mouseClick(get<QPushButton>(&screen, "cmdEdit"), Qt::LeftButton);
    enter(&screen, "txtCard", u"1"_s);
    QVERIFY(get<QRadioButton>(&screen, "optCredit")->isChecked());
    enter(&screen, "txtSNo", u"1"_s);
    get<QLineEdit>(&screen, "txtQty")->setText(u"2"_s);
    enter(&screen, "txtDisc", u"10"_s);
    m_messages->answers = {Messages::Answer::Yes};
    QTest::keyClick(get<QLineEdit>(&screen, "txtCode"), Qt::Key_F5);
    QCOMPARE(
        money(u"SELECT Debit FROM SuppAcc WHERE RefNo = 1 AND Loc = 1"_s).toString(2), u"180.00"_s);
    QCOMPARE(money(u"SELECT Credit FROM SuppAcc WHERE RefNo = 1 AND Loc = 1"_s), Decimal());
    // A fresh card starts with the remembered choice again.
    QTest::keyClick(get<QLineEdit>(&screen, "txtCode"), Qt::Key_F12);
    QVERIFY(get<QRadioButton>(&screen, "optCash")->isChecked());
    // Zero is the remembered cash choice. Loading and saving the credit card must not have
    // overwritten it.
    QCOMPARE(db().scalar(u"SELECT Valu1 FROM DefOptions WHERE SNO = 3"_s)->toInt(), 0);
}

// Leaving the field has to refresh what is shown beside it, without Enter being pressed.
void tst_frmPurch::theSupplierShownIsTheOneTyped()
{
    db().exec(u"UPDATE Supplier SET Balance = 250 WHERE SID = 2"_s);
    frmPurch screen;
    screen.show();
    // Focus events reach the fields only while their window is active. Without this and the wait
    // below, moving the focus would not count as leaving the supplier field.
    QApplication::setActiveWindow(&screen);
    QVERIFY(QTest::qWaitForWindowActive(&screen));
    enter(&screen, "txtSupplier", u"1"_s);
    QCOMPARE(get<QLineEdit>(&screen, "txtBalance")->text(), u"0.00"_s);
    // Another code typed and left: its name, address and balance replace the first one's.
    auto *supplier = get<QLineEdit>(&screen, "txtSupplier");
    supplier->setFocus();
    supplier->setText(u"2"_s);
    get<QLineEdit>(&screen, "txtRef")->setFocus();
    QCOMPARE(get<QLabel>(&screen, "lblSupplierName")->text(), u"Medicare  Mall Road"_s);
    QCOMPARE(get<QLabel>(&screen, "lblAddress")->text(), u"Mall Road"_s);
    QCOMPARE(get<QLineEdit>(&screen, "txtBalance")->text(), u"250.00"_s);
    // A code no supplier has shows nothing beside it.
    supplier->setFocus();
    supplier->setText(u"99"_s);
    get<QLineEdit>(&screen, "txtRef")->setFocus();
    QCOMPARE(get<QLabel>(&screen, "lblSupplierName")->text(), QString());
    QCOMPARE(get<QLabel>(&screen, "lblAddress")->text(), QString());
    QCOMPARE(get<QLineEdit>(&screen, "txtBalance")->text(), QString());
    // An unknown code is passed over silently while moving between fields; it is named when the
    // card is saved.
    QVERIFY(m_messages->shown.isEmpty());
}

// The list may close in two ways, by focus moving elsewhere or by Escape, and just the second has
// to put the focus back on the supplier.
void tst_frmPurch::theSupplierListClosesWhenLeft()
{
    frmPurch screen;
    screen.show();
    QApplication::setActiveWindow(&screen);
    QVERIFY(QTest::qWaitForWindowActive(&screen));
    enter(&screen, "txtSupplier", u"Medi"_s);
    auto *suppliers = get<QTableWidget>(&screen, "grdSuppliers");
    QVERIFY(suppliers->isVisible());
    QVERIFY(suppliers->hasFocus());
    get<QLineEdit>(&screen, "txtRef")->setFocus();
    QVERIFY(!suppliers->isVisible());
    // Escape closes it too and returns to the supplier.
    enter(&screen, "txtSupplier", u"Medi"_s);
    QVERIFY(suppliers->isVisible());
    QTest::keyClick(suppliers, Qt::Key_Escape);
    QVERIFY(!suppliers->isVisible());
    QVERIFY(get<QLineEdit>(&screen, "txtSupplier")->hasFocus());
}

// Separates looking from choosing: typing in the search box must leave the stored count alone,
// while picking an item recalculates it from the documents.
void tst_frmPurch::theSearchPanelOnlyReads()
{
    // A count that no document stands behind: a recount would set it to 0.
    db().exec(u"UPDATE Stock SET Qty = 4 WHERE Code = '101'"_s);
    frmPurch screen;
    screen.show();
    enter(&screen, "txtCode", u"Panadol"_s);
    QVERIFY(get<QWidget>(&screen, "fraSearch")->isVisible());
    // Typing in the panel's box only reads.
    auto *search = get<QLineEdit>(&screen, "txtSearch");
    // Each step sets a longer text, as typing would, so the search runs for the partial codes as
    // well. Only item 101 matches the last one.
    for (const QString &typed : {u"1"_s, u"10"_s, u"101"_s})
        search->setText(typed);
    QCOMPARE(get<QTableWidget>(&screen, "grdItems")->rowCount(), 1);
    QCOMPARE(db().scalar(u"SELECT Qty FROM Stock WHERE Code = '101'"_s)->toLongLong(), 4);
    // Picking the item recounts it.
    auto *items = get<QTableWidget>(&screen, "grdItems");
    items->setCurrentCell(0, 0);
    QTest::keyClick(items, Qt::Key_Return);
    // No purchase of item 101 was saved, so the recount arrives at 0 and replaces the 4.
    QCOMPARE(db().scalar(u"SELECT Qty FROM Stock WHERE Code = '101'"_s)->toLongLong(), 0);
}

// Supplies main with a QApplication, which widgets need. The moc include below has to follow the
// class because Q_OBJECT is used inside a source file.
QTEST_MAIN(tst_frmPurch)
#include "tst_frmPurch.moc"
