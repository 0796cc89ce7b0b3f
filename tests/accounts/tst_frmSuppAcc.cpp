// "Supplier Accounts" driven offscreen through its widgets: a voucher typed, saved, loaded.
#include "DataHelpers.h"
#include "MessageRecorder.h"
#include "Rights.h"
#include "SupplierLedger.h"
#include "TestDatabase.h"
#include "TestWorkstation.h"
#include "Widgets.h"
#include "frmSuppAcc.h"

#include <QDateEdit>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QTest>

using namespace vireo;
using namespace vireo::test;
using namespace Qt::StringLiterals;

class tst_frmSuppAcc : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void aVoucherIsTypedSavedAndLoadedAgain();
    void aSupplierIsPickedFromTheSearch();
    void theReportNeedsASupplier();
    void savingNeedsTheRight();

private:
    template<typename T> static T *get(QWidget *screen, const char *name)
    {
        return requireChild<T>(screen, name);
    }
    // Types into the grid's current cell and presses Enter.
    static void typeAndEnter(QTableWidget *grid, const QString &text)
    {
        QTest::keyClicks(grid, text);
        QTest::keyClick(grid, Qt::Key_Return);
    }
    static QString cell(QTableWidget *grid, int row, int column)
    {
        return grid->item(row, column) ? grid->item(row, column)->text() : QString();
    }
    Database &db() { return SharedConnection(); }
    std::unique_ptr<TestWorkstation> m_workstation;
    std::unique_ptr<MessageRecorder> m_messages;
};

void tst_frmSuppAcc::init()
{
    m_workstation = std::make_unique<TestWorkstation>();
    m_workstation->openSharedConnection();
    m_messages = std::make_unique<MessageRecorder>();
    currentUser() = {};
    currentUser().id = 0;
    currentUser().rights.set(accounts::SupplierLedgerSection, Flag::RD, true);
    db().exec(u"INSERT INTO Supplier (SID, Name, Address, Balance) VALUES (5, 'City Traders', "
              "'Lahore', 0), (6, 'Zam Zam', 'Multan', 0)"_s);
}

void tst_frmSuppAcc::cleanup()
{
    m_messages.reset();
    m_workstation.reset();
    currentUser() = {};
}

void tst_frmSuppAcc::aVoucherIsTypedSavedAndLoadedAgain()
{
    frmSuppAcc screen;
    QCOMPARE(get<QLabel>(&screen, "lblHeading")->text(), u"Supplier Accounts"_s);
    QCOMPARE(get<QLabel>(&screen, "lblCurrency")->text(), u"Active Currency:     Rupee"_s);
    auto *entry = get<QLineEdit>(&screen, "txtEntry");
    QCOMPARE(entry->text(), u"1"_s);
    QVERIFY(entry->isReadOnly());
    QVERIFY(!get<QPushButton>(&screen, "cmdPrev")->isEnabled());
    QVERIFY(get<QPushButton>(&screen, "cmdSave")->isEnabled());
    auto *grid = get<QTableWidget>(&screen, "grdVoucher");
    QCOMPARE(grid->rowCount(), 100);

    // Line 1: City Traders paid 500.
    grid->setCurrentCell(0, frmSuppAcc::CodeColumn);
    typeAndEnter(grid, u"5"_s);
    QCOMPARE(cell(grid, 0, frmSuppAcc::NameColumn), u"City Traders"_s);
    QCOMPARE(cell(grid, 0, frmSuppAcc::DetailsColumn), u"Cash Paid"_s);
    QCOMPARE(grid->currentColumn(), int(frmSuppAcc::DetailsColumn));
    QTest::keyClick(grid, Qt::Key_Return);
    QCOMPARE(grid->currentColumn(), int(frmSuppAcc::PaidColumn));
    typeAndEnter(grid, u"5x00"_s);
    QCOMPARE(cell(grid, 0, frmSuppAcc::PaidColumn), u"500"_s);
    QTest::keyClick(grid, Qt::Key_Return);
    QCOMPARE(cell(grid, 0, frmSuppAcc::BalanceColumn), u"-500"_s);
    QCOMPARE(grid->currentRow(), 1);
    QCOMPARE(grid->currentColumn(), int(frmSuppAcc::CodeColumn));

    // Line 2: the same supplier again is refused; Zam Zam with no amount is refused too.
    typeAndEnter(grid, u"5"_s);
    QCOMPARE(m_messages->shown.size(), 1);
    QCOMPARE(m_messages->shown.last().icon, Messages::Icon::Critical);
    QCOMPARE(m_messages->shown.last().title, u"Double"_s);
    QCOMPARE(m_messages->shown.last().text, u"The Code is already entered."_s);
    QCOMPARE(cell(grid, 1, frmSuppAcc::NameColumn), QString());
    QTest::keyClick(grid, Qt::Key_Backspace);
    typeAndEnter(grid, u"6"_s);
    QCOMPARE(cell(grid, 1, frmSuppAcc::NameColumn), u"Zam Zam"_s);
    QTest::keyClick(grid, Qt::Key_Return); // details
    QTest::keyClick(grid, Qt::Key_Return); // paid, blank
    QTest::keyClick(grid, Qt::Key_Return); // received, blank
    QCOMPARE(m_messages->shown.last().title, u"Amount"_s);
    QCOMPARE(m_messages->shown.last().text, u"Enter Amount   please"_s);
    QCOMPARE(grid->currentColumn(), int(frmSuppAcc::PaidColumn));
    QTest::keyClick(grid, Qt::Key_Return);
    typeAndEnter(grid, u"20"_s);
    QCOMPARE(m_messages->shown.size(), 2);
    QCOMPARE(cell(grid, 1, frmSuppAcc::BalanceColumn), u"20"_s);
    QCOMPARE(get<QLabel>(&screen, "lblTotalPaid")->text(), u"500"_s);

    // Saved after the question; No does nothing.
    m_messages->answers = {Messages::Answer::No};
    get<QPushButton>(&screen, "cmdSave")->click();
    QCOMPARE(CountRecords(db(), u"SuppAcc"_s, {}), 0);
    m_messages->answers = {Messages::Answer::Yes};
    get<QPushButton>(&screen, "cmdSave")->click();
    QCOMPARE(m_messages->shown.at(m_messages->shown.size() - 2).title, u"Accounts"_s);
    QCOMPARE(m_messages->shown.at(m_messages->shown.size() - 2).text,
        u"Do you want to save these records?"_s);
    QCOMPARE(m_messages->shown.last().icon, Messages::Icon::Information);
    QCOMPARE(m_messages->shown.last().title, u"Save"_s);
    QCOMPARE(m_messages->shown.last().text, u"Record Saved"_s);
    QVERIFY(!get<QPushButton>(&screen, "cmdSave")->isEnabled());
    QCOMPARE(queryRows(db(),
                 u"SELECT Entry, EntSNO, SID, Details, Credit, Debit FROM SuppAcc "
                 "ORDER BY EntSNO"_s),
        (QStringList {u"1|1|5|Cash Paid|500|0"_s, u"1|2|6|Cash Paid|0|20"_s}));
    accounts::SupplierLedger ledger(db());
    QCOMPARE(ledger.balance(5).toString(2), u"-500.00"_s);

    // Cleared, then entry 1 loaded again through "&Edit".
    get<QPushButton>(&screen, "cmdClear")->click();
    QCOMPARE(entry->text(), u"2"_s);
    QCOMPARE(cell(grid, 0, frmSuppAcc::CodeColumn), QString());
    get<QPushButton>(&screen, "cmdEdit")->click();
    QVERIFY(!entry->isReadOnly());
    QVERIFY(get<QPushButton>(&screen, "cmdNext")->isEnabled());
    entry->setText(u"9"_s);
    QTest::keyClick(entry, Qt::Key_Return);
    QCOMPARE(m_messages->shown.last().title, u"Record?"_s);
    QCOMPARE(m_messages->shown.last().text, u"Record does not exist"_s);
    entry->setText(u"1"_s);
    QTest::keyClick(entry, Qt::Key_Return);
    QCOMPARE(cell(grid, 0, frmSuppAcc::CodeColumn), u"5"_s);
    QCOMPARE(cell(grid, 0, frmSuppAcc::PreviousColumn), u"0"_s);
    QCOMPARE(cell(grid, 1, frmSuppAcc::ReceivedColumn), u"20"_s);
    QCOMPARE(get<QLabel>(&screen, "lblEntryPaid")->text(), u"500"_s);
    QCOMPARE(get<QLabel>(&screen, "lblEntryReceived")->text(), u"20"_s);
    QVERIFY(get<QPushButton>(&screen, "cmdSave")->isEnabled());

    // Zam Zam's line removed, City Traders paid 450: saved in place.
    grid->setCurrentCell(1, frmSuppAcc::CodeColumn);
    QTest::keyClick(grid, Qt::Key_Delete, Qt::ControlModifier);
    grid->setCurrentCell(0, frmSuppAcc::PaidColumn);
    for (int i = 0; i < 3; ++i)
        QTest::keyClick(grid, Qt::Key_Backspace);
    typeAndEnter(grid, u"450"_s);
    QTest::keyClick(grid, Qt::Key_Return);
    m_messages->answers = {Messages::Answer::Yes};
    get<QPushButton>(&screen, "cmdSave")->click();
    QCOMPARE(m_messages->shown.last().text, u"Record Saved"_s);
    QCOMPARE(queryRows(db(), u"SELECT Entry, EntSNO, SID, SNO, Credit FROM SuppAcc"_s),
        QStringList {u"1|1|5|1|450"_s});
    QCOMPARE(ledger.balance(5).toString(2), u"-450.00"_s);
    QCOMPARE(ledger.balance(6), Decimal());

    // "Next >>" goes only to an entry that exists; "<<Prev" not below 1.
    get<QPushButton>(&screen, "cmdNext")->click();
    QCOMPARE(entry->text(), u"1"_s);
    get<QPushButton>(&screen, "cmdPrev")->click();
    QCOMPARE(entry->text(), u"1"_s);
    accounts::CardPosting posting;
    posting.card = 77;
    posting.supplier = 6;
    posting.supplierName = u"Zam Zam"_s;
    posting.total = Decimal::fromInt(300);
    posting.onCash = false;
    posting.date = QDate(2026, 12, 1);
    ledger.postCard(posting);
    get<QPushButton>(&screen, "cmdNext")->click();
    QCOMPARE(entry->text(), u"2"_s);
    QCOMPARE(cell(grid, 0, frmSuppAcc::DetailsColumn), u"77: Purchase from Zam Zam (6)"_s);
    // A purchase's posting is shown, never saved as a voucher.
    QVERIFY(!get<QPushButton>(&screen, "cmdSave")->isEnabled());
    get<QPushButton>(&screen, "cmdPrev")->click();
    QCOMPARE(entry->text(), u"1"_s);
    QVERIFY(get<QPushButton>(&screen, "cmdSave")->isEnabled());
}

void tst_frmSuppAcc::aSupplierIsPickedFromTheSearch()
{
    frmSuppAcc screen;
    auto *grid = get<QTableWidget>(&screen, "grdVoucher");
    auto *frame = get<QFrame>(&screen, "fraSearch");
    grid->setCurrentCell(0, frmSuppAcc::CodeColumn);
    QTest::keyClick(grid, Qt::Key_F1);
    QVERIFY(!frame->isHidden());
    auto *name = get<QLineEdit>(&screen, "txtName");
    QTest::keyClicks(name, u"zam"_s);
    auto *found = get<QTableWidget>(&screen, "grdSearch");
    QCOMPARE(found->rowCount(), 1);
    QCOMPARE(cell(found, 0, 1), u"Zam Zam"_s);
    QTest::keyClick(name, Qt::Key_Down);
    QTest::keyClick(found, Qt::Key_Return);
    QVERIFY(frame->isHidden());
    QCOMPARE(cell(grid, 0, frmSuppAcc::CodeColumn), u"6"_s);
    QCOMPARE(cell(grid, 0, frmSuppAcc::DetailsColumn), u"Opening Bal Adjustment"_s);
    QCOMPARE(grid->currentColumn(), int(frmSuppAcc::DetailsColumn));

    // Picked again on another line: refused.
    grid->setCurrentCell(1, frmSuppAcc::CodeColumn);
    QTest::keyClick(grid, Qt::Key_F1);
    QTest::keyClicks(name, u"Zam"_s);
    QTest::keyClick(name, Qt::Key_Return);
    QTest::keyClick(found, Qt::Key_Return);
    QCOMPARE(m_messages->shown.last().title, u"Double"_s);
    QCOMPARE(cell(grid, 1, frmSuppAcc::CodeColumn), QString());
    QTest::keyClick(name, Qt::Key_Escape);
    QVERIFY(frame->isHidden());
}

void tst_frmSuppAcc::theReportNeedsASupplier()
{
    frmSuppAcc screen;
    get<QTableWidget>(&screen, "grdVoucher")->setCurrentCell(0, frmSuppAcc::CodeColumn);
    get<QPushButton>(&screen, "cmdReport")->click();
    QCOMPARE(m_messages->shown.size(), 1);
    QCOMPARE(m_messages->shown.last().title, u"Invalid"_s);
    QCOMPARE(m_messages->shown.last().text, u"Select a valid ID please"_s);
}

void tst_frmSuppAcc::savingNeedsTheRight()
{
    currentUser().rights = {};
    frmSuppAcc screen;
    QVERIFY(!get<QPushButton>(&screen, "cmdSave")->isEnabled());
    get<QPushButton>(&screen, "cmdClear")->click();
    QVERIFY(!get<QPushButton>(&screen, "cmdSave")->isEnabled());
}

QTEST_MAIN(tst_frmSuppAcc)
#include "tst_frmSuppAcc.moc"
