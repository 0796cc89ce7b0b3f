// "Supplier Accounts" driven offscreen through its widgets: a voucher typed, saved, loaded.
#include "DataHelpers.h"
#include "MessageRecorder.h"
#include "Rights.h"
#include "StatusLine.h"
#include "SupplierLedger.h"
#include "TestDatabase.h"
#include "TestWorkstation.h"
#include "Widgets.h"
#include "frmSuppAcc.h"
#include "report/ReportPreview.h"

#include <QDateEdit>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTableWidget>
#include <QTest>

using namespace vireo;
using namespace vireo::test;
using namespace Qt::StringLiterals;

// Drives the voucher screen with simulated keys and clicks, then checks three things against each
// other: the cells and buttons, the messages the screen raised, and the rows in SuppAcc. Every
// test starts from the same state, two suppliers with a zero balance and a user holding one right,
// which init() builds and cleanup() takes down. Answers to the screen's questions are set in
// m_messages before the click that raises them, and what was shown is read back from its list.
// Some tests also use SupplierLedger directly, either to read balances or to act as a second
// workstation.
class tst_frmSuppAcc : public QObject
{
    Q_OBJECT

private slots:
    void theCursorStartsOnTheFirstLinesCode();
    void init();
    void cleanup();
    void aVoucherIsTypedSavedAndLoadedAgain();
    void aSupplierIsPickedFromTheSearch();
    void aSaveTakesOnlyWhatTheGridShows_data();
    void aSaveTakesOnlyWhatTheGridShows();
    void theReportNeedsASupplier();
    void aSupplierDeletedMeanwhileIsNamed();
    void aVoucherChangedOnAnotherDeskIsOfferedAgain();
    void savingNeedsTheRight();

private:
    // Looks a child widget up by object name, so renaming a widget in the screen breaks these
    // tests at run time and not when they are compiled.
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
    // A line for a supplier paid an amount, typed as a user types it.
    static void typePaidLine(QTableWidget *grid, int row, const QString &code, const QString &paid)
    {
        grid->setCurrentCell(row, frmSuppAcc::CodeColumn);
        typeAndEnter(grid, code);
        QTest::keyClick(grid, Qt::Key_Return);
        typeAndEnter(grid, paid);
        QTest::keyClick(grid, Qt::Key_Return);
    }
    // A cell that never got an item reads as an empty string, the same as a cell holding empty
    // text, so checks for a blank cell need not tell the two apart.
    static QString cell(QTableWidget *grid, int row, int column)
    {
        return grid->item(row, column) ? grid->item(row, column)->text() : QString();
    }
    Database &db() { return SharedConnection(); }
    std::unique_ptr<TestWorkstation> m_workstation;
    std::unique_ptr<MessageRecorder> m_messages;
};

// Qt Test runs this before every test function and again before every data row. The shared
// connection has to be open before the INSERT, because db() hands out that same connection.
void tst_frmSuppAcc::init()
{
    m_workstation = std::make_unique<TestWorkstation>();
    m_workstation->openSharedConnection();
    m_messages = std::make_unique<MessageRecorder>();
    currentUser() = {};
    currentUser().id = 0;
    // This single right is enough for the saves in these tests to go through;
    // savingNeedsTheRight() clears it to get the refusal.
    currentUser().rights.set(accounts::SupplierLedgerSection, Flag::RD, true);
    db().exec(u"INSERT INTO Supplier (SID, Name, Address, Balance) VALUES (5, 'City Traders', "
              "'Lahore', 0), (6, 'Zam Zam', 'Multan', 0)"_s);
}

// Takes things down in the reverse order of init(). The user is global, so it is emptied here to
// keep one test's rights from reaching the next.
void tst_frmSuppAcc::cleanup()
{
    m_messages.reset();
    m_workstation.reset();
    currentUser() = {};
}

void tst_frmSuppAcc::theCursorStartsOnTheFirstLinesCode()
{
    frmSuppAcc screen;
    screen.show();
    screen.activateWindow();
    // A widget gets the application's focus only while its window is active, so without this wait
    // focusWidget() below could still be null.
    QVERIFY(QTest::qWaitForWindowActive(&screen));
    auto *grid = get<QTableWidget>(&screen, "grdVoucher");
    QCOMPARE(QApplication::focusWidget(), grid);
    QCOMPARE(grid->currentRow(), 0);
    QCOMPARE(grid->currentColumn(), 1);
}

// One long session on a single screen, in which each part relies on what the part before left in
// the grid and the database: type two lines, save, clear, load, change, save in place, print, and
// step between entries.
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
    // The stray letter is typed on purpose: the amount cell drops it and keeps the digits, so
    // "5x00" becomes 500.
    typeAndEnter(grid, u"5x00"_s);
    QCOMPARE(cell(grid, 0, frmSuppAcc::PaidColumn), u"500"_s);
    QTest::keyClick(grid, Qt::Key_Return);
    // The balance is the previous one plus received minus paid: 0 + 0 - 500 = -500. Leaving
    // Received is also what moves the cursor on to the next line's code.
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
    // The refused code stays in the cell, so it has to be erased before another can be typed;
    // otherwise the 6 would be added to the 5.
    QTest::keyClick(grid, Qt::Key_Backspace);
    typeAndEnter(grid, u"6"_s);
    QCOMPARE(cell(grid, 1, frmSuppAcc::NameColumn), u"Zam Zam"_s);
    QTest::keyClick(grid, Qt::Key_Return); // details
    QTest::keyClick(grid, Qt::Key_Return); // paid, blank
    QTest::keyClick(grid, Qt::Key_Return); // received, blank
    // Leaving Received with both amounts blank is what raises this message, and the cursor is sent
    // back to Paid.
    QCOMPARE(m_messages->shown.last().title, u"Amount"_s);
    QCOMPARE(m_messages->shown.last().text, u"Enter Amount   please"_s);
    QCOMPARE(grid->currentColumn(), int(frmSuppAcc::PaidColumn));
    // Paid is left blank this time and the 20 goes into Received, so the balance rises: 0 + 20 =
    // 20.
    QTest::keyClick(grid, Qt::Key_Return);
    typeAndEnter(grid, u"20"_s);
    QCOMPARE(m_messages->shown.size(), 2);
    QCOMPARE(cell(grid, 1, frmSuppAcc::BalanceColumn), u"20"_s);
    QCOMPARE(get<QLabel>(&screen, "lblTotalPaid")->text(), u"500"_s);

    // Saved after the question; No does nothing.
    m_messages->answers = {Messages::Answer::No};
    get<QPushButton>(&screen, "cmdSave")->click();
    // The count covers the whole table, so it would also catch a save that had stored only one of
    // the two lines.
    QCOMPARE(CountRecords(db(), u"SuppAcc"_s, {}), 0);
    m_messages->answers = {Messages::Answer::Yes};
    // The spy has to exist before the click, since it records only signals sent after it is
    // created.
    QSignalSpy status(&StatusLine::instance(), &StatusLine::posted);
    get<QPushButton>(&screen, "cmdSave")->click();
    QCOMPARE(status.size(), 1);
    QVERIFY2(status.takeFirst().at(0).toString().startsWith(u"Voucher 1 saved at "_s),
        "a working save says so in the status bar");
    // A successful save shows two messages, the question and then the confirmation, so the
    // question is the last but one in the list.
    QCOMPARE(m_messages->shown.at(m_messages->shown.size() - 2).title, u"Accounts"_s);
    QCOMPARE(m_messages->shown.at(m_messages->shown.size() - 2).text,
        u"Do you want to save these records?"_s);
    QCOMPARE(m_messages->shown.last().icon, Messages::Icon::Information);
    QCOMPARE(m_messages->shown.last().title, u"Save"_s);
    QCOMPARE(m_messages->shown.last().text, u"Record Saved"_s);
    QVERIFY(!get<QPushButton>(&screen, "cmdSave")->isEnabled());
    // The amount paid to the supplier is stored in Credit and the amount received in Debit, with
    // EntSNO numbering the lines within the voucher.
    QCOMPARE(queryRows(db(),
                 u"SELECT Entry, EntSNO, SID, Details, Credit, Debit FROM SuppAcc "
                 "ORDER BY EntSNO"_s),
        (QStringList {u"1|1|5|Cash Paid|500|0"_s, u"1|2|6|Cash Paid|0|20"_s}));
    accounts::SupplierLedger ledger(db());
    QCOMPARE(ledger.balance(5).toString(2), u"-500.00"_s);

    // Cleared, then entry 1 loaded again through "&Edit".
    get<QPushButton>(&screen, "cmdClear")->click();
    // Clearing moves on to the next free entry number, which is 2 now that voucher 1 is stored.
    QCOMPARE(entry->text(), u"2"_s);
    QCOMPARE(cell(grid, 0, frmSuppAcc::CodeColumn), QString());
    get<QPushButton>(&screen, "cmdEdit")->click();
    QVERIFY(!entry->isReadOnly());
    QVERIFY(get<QPushButton>(&screen, "cmdNext")->isEnabled());
    // Entry 9 was never saved; the message shows that a number can be typed freely but loads only
    // if it is stored.
    entry->setText(u"9"_s);
    QTest::keyClick(entry, Qt::Key_Return);
    QCOMPARE(m_messages->shown.last().title, u"Record?"_s);
    QCOMPARE(m_messages->shown.last().text, u"Record does not exist"_s);
    entry->setText(u"1"_s);
    QTest::keyClick(entry, Qt::Key_Return);
    QCOMPARE(cell(grid, 0, frmSuppAcc::CodeColumn), u"5"_s);
    // Previous shows the balance as it was before this voucher, 0, and not the supplier's current
    // -500, which already includes the voucher being edited.
    QCOMPARE(cell(grid, 0, frmSuppAcc::PreviousColumn), u"0"_s);
    QCOMPARE(cell(grid, 1, frmSuppAcc::ReceivedColumn), u"20"_s);
    QCOMPARE(get<QLabel>(&screen, "lblEntryPaid")->text(), u"500"_s);
    QCOMPARE(get<QLabel>(&screen, "lblEntryReceived")->text(), u"20"_s);
    QVERIFY(get<QPushButton>(&screen, "cmdSave")->isEnabled());

    // Zam Zam's line removed, City Traders paid 450: saved in place.
    grid->setCurrentCell(1, frmSuppAcc::CodeColumn);
    // Ctrl+Del takes the whole line out, while the plain Backspace used below erases one character
    // of a cell.
    QTest::keyClick(grid, Qt::Key_Delete, Qt::ControlModifier);
    grid->setCurrentCell(0, frmSuppAcc::PaidColumn);
    // Three presses for the three digits of "500"; a digit left behind would become part of the
    // new amount.
    for (int i = 0; i < 3; ++i)
        QTest::keyClick(grid, Qt::Key_Backspace);
    typeAndEnter(grid, u"450"_s);
    QTest::keyClick(grid, Qt::Key_Return);
    m_messages->answers = {Messages::Answer::Yes};
    get<QPushButton>(&screen, "cmdSave")->click();
    QCOMPARE(m_messages->shown.last().text, u"Record Saved"_s);
    // The entry keeps its number and supplier 5 keeps serial 1, while the row of the removed line
    // is gone. The balances follow: -450 for supplier 5 and back to 0 for supplier 6.
    QCOMPARE(queryRows(db(), u"SELECT Entry, EntSNO, SID, SNO, Credit FROM SuppAcc"_s),
        QStringList {u"1|1|5|1|450"_s});
    QCOMPARE(ledger.balance(5).toString(2), u"-450.00"_s);
    QCOMPARE(ledger.balance(6), Decimal());

    // City Traders' ledger printed from the line.
    grid->setCurrentCell(0, frmSuppAcc::CodeColumn);
    get<QPushButton>(&screen, "cmdReport")->click();
    // The preview is searched for among the screen's children by type and object name, since the
    // click returns nothing to hold on to.
    auto *preview = screen.findChild<report::ReportPreview *>(u"ReportPreview"_s);
    QVERIFY(preview);
    QCOMPARE(preview->windowTitle(), u"Party Accounts Details"_s);
    // The layout is dumped as text, so the printed wording can be checked without comparing
    // pictures.
    const QString printed = preview->layout().dump();
    QVERIFY(printed.contains(u"\"Supplier : 5 / City Traders\""_s));
    QVERIFY(printed.contains(u"\"Cash Paid\""_s));
    QVERIFY(printed.contains(u"\"Rs : -450.00\""_s));
    preview->close();

    // "Next >>" goes only to an entry that exists; "<<Prev" not below 1.
    get<QPushButton>(&screen, "cmdNext")->click();
    QCOMPARE(entry->text(), u"1"_s);
    get<QPushButton>(&screen, "cmdPrev")->click();
    QCOMPARE(entry->text(), u"1"_s);
    // A purchase card posted straight through the ledger becomes entry 2, which gives "Next >>"
    // somewhere to go. It is not on cash, and its details text is put together from the card
    // number, the supplier's name and the supplier's code.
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
    // The lock belongs to the entry on show and not to the screen: going back to a real voucher
    // makes Save available again.
    QVERIFY(get<QPushButton>(&screen, "cmdSave")->isEnabled());
}

// Covers the way to a supplier that needs no code: F1 on the code cell opens the search, typing
// narrows the list, Down moves into it and Enter takes the row.
void tst_frmSuppAcc::aSupplierIsPickedFromTheSearch()
{
    frmSuppAcc screen;
    auto *grid = get<QTableWidget>(&screen, "grdVoucher");
    auto *frame = get<QFrame>(&screen, "fraSearch");
    grid->setCurrentCell(0, frmSuppAcc::CodeColumn);
    QTest::keyClick(grid, Qt::Key_F1);
    QVERIFY(!frame->isHidden());
    auto *name = get<QLineEdit>(&screen, "txtName");
    // Typed in small letters and still finds "Zam Zam", so the search ignores case.
    QTest::keyClicks(name, u"zam"_s);
    auto *found = get<QTableWidget>(&screen, "grdSearch");
    QCOMPARE(found->rowCount(), 1);
    QCOMPARE(cell(found, 0, 1), u"Zam Zam"_s);
    QTest::keyClick(name, Qt::Key_Down);
    QTest::keyClick(found, Qt::Key_Return);
    QVERIFY(frame->isHidden());
    QCOMPARE(cell(grid, 0, frmSuppAcc::CodeColumn), u"6"_s);
    // A picked supplier gets different default details from a typed code, which fills in "Cash
    // Paid".
    QCOMPARE(cell(grid, 0, frmSuppAcc::DetailsColumn), u"Opening Bal Adjustment"_s);
    QCOMPARE(grid->currentColumn(), int(frmSuppAcc::DetailsColumn));

    // Picked again on another line: refused.
    grid->setCurrentCell(1, frmSuppAcc::CodeColumn);
    QTest::keyClick(grid, Qt::Key_F1);
    QTest::keyClicks(name, u"Zam"_s);
    // Enter in the name box leads into the list just as Down did above, so the second Enter is
    // sent to the list.
    QTest::keyClick(name, Qt::Key_Return);
    QTest::keyClick(found, Qt::Key_Return);
    QCOMPARE(m_messages->shown.last().title, u"Double"_s);
    // The double check applies to picked suppliers as well as typed ones, and the refused pick
    // leaves the code cell blank.
    QCOMPARE(cell(grid, 1, frmSuppAcc::CodeColumn), QString());
    QTest::keyClick(name, Qt::Key_Escape);
    QVERIFY(frame->isHidden());
}

// Each row pairs a kind with the exact refusal expected. The kind must match a branch in the test
// below, because a misspelt one would run no branch and leave the grid empty before the save.
void tst_frmSuppAcc::aSaveTakesOnlyWhatTheGridShows_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("refusal");
    QTest::newRow("a loaded line given a code with no supplier")
        << u"unknown"_s
        << u"Line 1: there is no supplier 99. Correct the code or remove the line with Ctrl+Del. "
           "Nothing was saved."_s;
    QTest::newRow("a code typed without Enter")
        << u"no enter"_s
        << u"Line 2: supplier 5 is not taken on the line: press Enter on its code. Nothing was "
           "saved."_s;
    QTest::newRow("a supplier already on another line")
        << u"double"_s
        << u"Line 2: supplier 6 is not taken on the line: press Enter on its code. Nothing was "
           "saved."_s;
    QTest::newRow("an erased code")
        << u"erased"_s
        << u"Line 1 has no code but holds supplier 6: type the code again and press Enter, or "
           "remove the line with Ctrl+Del. Nothing was saved."_s;
    QTest::newRow("an amount too long")
        << u"too long"_s << u"Line 1: \"123456789012345\" is not an amount. Nothing was saved."_s;
}

// A line the user sees is never dropped or changed behind the user's back: what the sheet did
// not take is refused with the line named, and nothing is stored.
void tst_frmSuppAcc::aSaveTakesOnlyWhatTheGridShows()
{
    QFETCH(QString, kind);
    QFETCH(QString, refusal);
    frmSuppAcc screen;
    auto *grid = get<QTableWidget>(&screen, "grdVoucher");
    auto *save = get<QPushButton>(&screen, "cmdSave");
    typePaidLine(grid, 0, u"5"_s, u"500"_s);
    m_messages->answers = {Messages::Answer::Yes};
    save->click();
    QCOMPARE(m_messages->shown.last().text, u"Record Saved"_s);
    get<QPushButton>(&screen, "cmdClear")->click();
    const QStringList stored {u"1|1|5|500|-500"_s};
    const QString storedRows = u"SELECT Entry, EntSNO, SID, Credit, Balance FROM SuppAcc"_s;
    QCOMPARE(queryRows(db(), storedRows), stored);

    // The only case that edits the stored voucher: 5 is replaced by 99 on the loaded line, so the
    // final check proves that the old row survives a refused change.
    if (kind == u"unknown"_s) {
        get<QPushButton>(&screen, "cmdEdit")->click();
        auto *entry = get<QLineEdit>(&screen, "txtEntry");
        entry->setText(u"1"_s);
        QTest::keyClick(entry, Qt::Key_Return);
        grid->setCurrentCell(0, frmSuppAcc::CodeColumn);
        QTest::keyClick(grid, Qt::Key_Backspace);
        typeAndEnter(grid, u"99"_s);
    } else if (kind == u"no enter"_s) {
        typePaidLine(grid, 0, u"6"_s, u"20"_s);
        grid->setCurrentCell(1, frmSuppAcc::CodeColumn);
        QTest::keyClicks(grid, u"5"_s);
    } else if (kind == u"double"_s) {
        typePaidLine(grid, 0, u"6"_s, u"20"_s);
        grid->setCurrentCell(1, frmSuppAcc::CodeColumn);
        typeAndEnter(grid, u"6"_s);
        // The double is already reported when Enter is pressed; the save must refuse it again,
        // because the code still stands in the cell.
        QCOMPARE(m_messages->shown.last().text, u"The Code is already entered."_s);
    } else if (kind == u"erased"_s) {
        typePaidLine(grid, 0, u"6"_s, u"20"_s);
        grid->setCurrentCell(0, frmSuppAcc::CodeColumn);
        // Only the text of the code goes; the line still holds supplier 6 and its 20 received or
        // paid, which is why the refusal can name the supplier.
        QTest::keyClick(grid, Qt::Key_Backspace);
    } else if (kind == u"too long"_s) {
        grid->setCurrentCell(0, frmSuppAcc::CodeColumn);
        typeAndEnter(grid, u"6"_s);
        QTest::keyClick(grid, Qt::Key_Return);
        typeAndEnter(grid, u"123456789012345"_s);
        // The amount is refused once while typing and once more on saving, where the text also
        // says that nothing was saved.
        QCOMPARE(m_messages->shown.last().title, u"Accounts"_s);
        QCOMPARE(m_messages->shown.last().text, u"Line 1: \"123456789012345\" is not an amount."_s);
    }
    // Counted after the branches, since some have already raised messages. The save must add
    // exactly two, the question and the refusal.
    const qsizetype shown = m_messages->shown.size();
    m_messages->answers = {Messages::Answer::Yes};
    QSignalSpy status(&StatusLine::instance(), &StatusLine::posted);
    save->click();
    QCOMPARE(status.size(), 0);
    QCOMPARE(m_messages->shown.size(), shown + 2);
    QCOMPARE(m_messages->shown.last().icon, Messages::Icon::Critical);
    QCOMPARE(m_messages->shown.last().title, u"Accounts"_s);
    QCOMPARE(m_messages->shown.last().text, refusal);
    QCOMPARE(queryRows(db(), storedRows), stored);
    QCOMPARE(accounts::SupplierLedger(db()).balance(6), Decimal());
    // Save stays available so the user can correct the line and try again, unlike after a
    // successful save, which disables it.
    QVERIFY(save->isEnabled());
}

// The current line has no supplier, so the report button gives one message and asks nothing else.
void tst_frmSuppAcc::theReportNeedsASupplier()
{
    frmSuppAcc screen;
    get<QTableWidget>(&screen, "grdVoucher")->setCurrentCell(0, frmSuppAcc::CodeColumn);
    get<QPushButton>(&screen, "cmdReport")->click();
    QCOMPARE(m_messages->shown.size(), 1);
    QCOMPARE(m_messages->shown.last().title, u"Invalid"_s);
    QCOMPARE(m_messages->shown.last().text, u"Select a valid ID please"_s);
}

void tst_frmSuppAcc::aSupplierDeletedMeanwhileIsNamed()
{
    frmSuppAcc screen;
    auto *grid = get<QTableWidget>(&screen, "grdVoucher");
    typePaidLine(grid, 0, u"5"_s, u"500"_s);
    typePaidLine(grid, 1, u"6"_s, u"20"_s);
    // Deleted after both lines were accepted, so the check made while typing cannot catch it and
    // the save has to look again.
    db().exec(u"DELETE FROM Supplier WHERE SID = 6"_s);
    m_messages->answers = {Messages::Answer::Yes};
    get<QPushButton>(&screen, "cmdSave")->click();
    QCOMPARE(m_messages->shown.last().title, u"Error"_s);
    QCOMPARE(m_messages->shown.last().text,
        u"There is no supplier 6 any more: it may have been deleted on another workstation. "
        "Nothing was saved."_s);
    // Supplier 5's line was still good, but a voucher is stored whole or not at all, so the table
    // stays empty.
    QCOMPARE(CountRecords(db(), u"SuppAcc"_s, {}), 0);
    QVERIFY(get<QPushButton>(&screen, "cmdSave")->isEnabled());
}

// Two desks hold voucher 1 at once: the screen loads it with 500, another user stores 450, and the
// screen then tries to save 400 over it. The later save must not overwrite the earlier one unseen.
void tst_frmSuppAcc::aVoucherChangedOnAnotherDeskIsOfferedAgain()
{
    frmSuppAcc screen;
    auto *grid = get<QTableWidget>(&screen, "grdVoucher");
    auto *save = get<QPushButton>(&screen, "cmdSave");
    typePaidLine(grid, 0, u"5"_s, u"500"_s);
    m_messages->answers = {Messages::Answer::Yes};
    save->click();
    get<QPushButton>(&screen, "cmdEdit")->click();
    auto *entry = get<QLineEdit>(&screen, "txtEntry");
    entry->setText(u"1"_s);
    QTest::keyClick(entry, Qt::Key_Return);

    // The back office pays 450 on the same voucher first.
    SectionRights managing;
    managing.set(accounts::SupplierLedgerSection, Flag::RD, true);
    // This ledger is given its own rights, so the other desk's save does not depend on the current
    // user of the screen.
    accounts::SupplierLedger ledger(db(), managing);
    accounts::VoucherSheet sheet(db(), u"back-office"_s, 9);
    const std::optional<accounts::LoadedVoucher> loaded = ledger.loadVoucher(1);
    QVERIFY(loaded);
    sheet.fill(loaded->lines);
    sheet.setPaid(0, Decimal::fromInt(450));
    sheet.enterReceived(0);
    accounts::VoucherSave other;
    // Naming the loaded entry makes this a change to voucher 1 and not a new one; the queries
    // below still find a single row.
    other.loadedEntry = 1;
    other.loadedRows = loaded->stored;
    other.date = loaded->date;
    other.tag = loaded->tag;
    other.user = 9;
    other.computer = u"back-office"_s;
    other.lines = sheet.lines();
    ledger.saveVoucher(other);

    // This desk's 400 is not stored; declining the reload keeps its sheet.
    grid->setCurrentCell(0, frmSuppAcc::PaidColumn);
    for (int i = 0; i < 3; ++i)
        QTest::keyClick(grid, Qt::Key_Backspace);
    typeAndEnter(grid, u"400"_s);
    QTest::keyClick(grid, Qt::Key_Return);
    const QString question = u"Voucher 1 was changed on back-office since it was loaded; "
                             "nothing was saved. Load it again to see what is stored?"_s;
    // Two questions come up in a row: Yes to saving, then No to loading the voucher again.
    m_messages->answers = {Messages::Answer::Yes, Messages::Answer::No};
    save->click();
    QCOMPARE(m_messages->shown.last().icon, Messages::Icon::Question);
    QCOMPARE(m_messages->shown.last().title, u"Accounts"_s);
    QCOMPARE(m_messages->shown.last().text, question);
    QCOMPARE(queryRows(db(), u"SELECT Entry, SID, Credit, CompN FROM SuppAcc"_s),
        QStringList {u"1|5|450|back-office"_s});
    // Declining costs the user nothing: the typed 400 stays in the grid although the table holds
    // 450.
    QCOMPARE(cell(grid, 0, frmSuppAcc::PaidColumn), u"400"_s);

    // Taking the reload shows what is stored, and saving that works again.
    m_messages->answers = {Messages::Answer::Yes, Messages::Answer::Yes};
    save->click();
    QCOMPARE(m_messages->shown.last().text, question);
    // Accepting the reload replaces the typed 400 with the stored 450, so the user's own change
    // has to be typed again if it is still wanted.
    QCOMPARE(cell(grid, 0, frmSuppAcc::PaidColumn), u"450"_s);
    QCOMPARE(get<QLabel>(&screen, "lblEntryPaid")->text(), u"450"_s);
    m_messages->answers = {Messages::Answer::Yes};
    save->click();
    QCOMPARE(m_messages->shown.last().text, u"Record Saved"_s);
    // The amount is the same as before, but CompN now names this desk, which proves that the row
    // was written again.
    QCOMPARE(queryRows(db(), u"SELECT Entry, SID, Credit, CompN FROM SuppAcc"_s),
        QStringList {u"1|5|450|front-desk"_s});
}

void tst_frmSuppAcc::savingNeedsTheRight()
{
    // Cleared before the screen is built, so the screen never sees the right that init() granted.
    currentUser().rights = {};
    frmSuppAcc screen;
    // Offered on opening; the save itself is refused without the right.
    QVERIFY(get<QPushButton>(&screen, "cmdSave")->isEnabled());
    auto *grid = get<QTableWidget>(&screen, "grdVoucher");
    typePaidLine(grid, 0, u"5"_s, u"500"_s);
    m_messages->answers = {Messages::Answer::Yes};
    get<QPushButton>(&screen, "cmdSave")->click();
    // The expected wording comes from the shared refusal functions, so a change of text there does
    // not break this test.
    QCOMPARE(m_messages->shown.last().title, refusalTitle(Refusal::NotGranted));
    QCOMPARE(m_messages->shown.last().text, refusalText(Refusal::NotGranted));
    QCOMPARE(CountRecords(db(), u"SuppAcc"_s, {}), 0);
    get<QPushButton>(&screen, "cmdClear")->click();
    // After clearing, the button follows the missing right, unlike on opening.
    QVERIFY(!get<QPushButton>(&screen, "cmdSave")->isEnabled());
}

// Widgets need a full QApplication, which this macro creates; the guiless variant would not do
// here.
QTEST_MAIN(tst_frmSuppAcc)
#include "tst_frmSuppAcc.moc"
