// "Bank Ledger", "Cash Adjustment" and "Cash Transactions", driven offscreen through their
// widgets.
#include "BankLedger.h"
#include "CashBook.h"
#include "Clock.h"
#include "DataHelpers.h"
#include "KeyFilters.h"
#include "ListFillers.h"
#include "MessageRecorder.h"
#include "Rights.h"
#include "Schema.h"
#include "StatusLine.h"
#include "TestDatabase.h"
#include "Widgets.h"
#include "frmBank.h"
#include "frmCashTr.h"
#include "frmCashTransaction.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QFile>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProcess>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalSpy>
#include <QTabWidget>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>

#include <functional>
#include <memory>

using namespace vireo;
using namespace vireo::accounts;
using namespace vireo::test;
using namespace Qt::StringLiterals;

// Each test runs on its own database with a fixed clock and a user holding the rights it needs,
// all prepared by init(). The tests fill the widgets of a screen, press its buttons and then
// compare three things: what the screen shows, which messages were recorded, and what the ledger
// classes read back from the database.
class tst_BankScreens : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void banksEntriesAndACorrectedDeposit();
    void entryInputIsChecked();
    void statementListAndExport();
    void openingCapitalAndAdjustments();
    void cashBookOfAPeriod();
    void choosingAnotherBankStartsANewEntry();
    void aChangeFromAnotherWorkstationIsOfferedAgain();
    void aFailingStatementWhileChoosingABankIsShown();
    void badAdjustmentsAreExplained_data();
    void badAdjustmentsAreExplained();
    void captionsAreAsWritten();
    void gridWidthsAreAsWritten();
    void enterAndTabMoveOn_data();
    void enterAndTabMoveOn();
    void theBankDropDownsTakeNoTyping();
    void adjustmentSavesNeedTheRight();
    void savesAreConfirmedInTheStatusLine();
    void enterOnAFocusedButtonPressesIt();
    void aLoadedEntryShowsItsOwnDate();

private:
    // Widgets are found by their object names, so renaming one in a screen breaks the tests that
    // look for it.
    template<typename T> static T *get(QWidget *screen, const char *name)
    {
        return requireChild<T>(screen, name);
    }
    // For push buttons only; the export button is a QToolButton and is fetched with get(). A click
    // on a disabled button does nothing, so a test that expects a save must have the button
    // enabled first.
    static void click(QWidget *screen, const char *name)
    {
        get<QPushButton>(screen, name)->click();
    }
    // Rows and columns count from 0. The cell must hold an item, since item() returns null for a
    // cell that was never filled.
    static QString cell(QWidget *screen, const char *grid, int row, int column)
    {
        return get<QTableWidget>(screen, grid)->item(row, column)->text();
    }
    // Leaves the form cleared, so that a second call starts from empty boxes and adds another
    // bank. The account number is made from the name, "AC-First" for "First".
    void addBank(frmBank &screen, const QString &name)
    {
        get<QTabWidget>(&screen, "tabBank")->setCurrentIndex(0);
        get<QLineEdit>(&screen, "txtName")->setText(name);
        get<QLineEdit>(&screen, "txtAccNo")->setText(u"AC-"_s + name);
        get<QLineEdit>(&screen, "txtContact")->setText(u"0300"_s);
        click(&screen, "cmdSaveBank");
        click(&screen, "cmdClearBank");
    }
    // Chooses a bank on the entry tab and saves an entry there.
    void enter(frmBank &screen, int tab, int bankIndex, const QString &amount)
    {
        // The two entry tabs use the same widget names apart from this part: name("cbo", "Bank")
        // gives "cboDepBank" on tab 1 and "cboWdBank" on tab 2.
        const QByteArray prefix = tab == 1 ? "Dep" : "Wd";
        const auto name = [&](const char *part, const char *rest) {
            return QByteArray(part) + prefix + rest;
        };
        get<QTabWidget>(&screen, "tabBank")->setCurrentIndex(tab);
        auto *bank = get<QComboBox>(&screen, name("cbo", "Bank").constData());
        bank->setCurrentIndex(bankIndex);
        // Setting the index from code does not send activated(), which Qt keeps for a choice by
        // the user, so it is sent by hand.
        emit bank->activated(bankIndex);
        get<QPlainTextEdit>(&screen, name("txt", "Details").constData())->setPlainText(u"Cash"_s);
        auto *box = get<QLineEdit>(&screen, name("txt", "Amount").constData());
        box->clear();
        // Typed key by key, not set as a whole, so that the box can turn away characters as it
        // does for a user.
        QTest::keyClicks(box, amount);
        click(&screen, name("cmd", "Save").constData());
        // Without this the next save would correct the entry just saved instead of adding one, as
        // choosingAnotherBankStartsANewEntry() shows.
        click(&screen, name("cmd", "Clear").constData());
    }
    // Chooses a bank on an entry tab as a click in the drop-down does.
    static void chooseBank(frmBank &screen, const char *list, int index)
    {
        auto *bank = get<QComboBox>(&screen, list);
        bank->setCurrentIndex(index);
        emit bank->activated(index);
    }
    // The connection the screens work on. A test that needs a second workstation asks m_test for
    // another one.
    Database &db() { return SharedConnection(); }
    std::unique_ptr<TestDatabase> m_test;
    std::unique_ptr<MessageRecorder> m_messages;
};

// The order matters: the tables must exist before the shared connection is opened on them, and the
// clock must stand still before a screen reads the date.
void tst_BankScreens::init()
{
    // The expected dates and the "saved at 10:00" texts in the tests rest on this moment.
    Clock::setFixed(QDateTime(QDate(2026, 12, 14), QTime(10, 0)));
    qputenv("VIREO_COMPUTER_NAME", "front-desk");
    m_test = std::make_unique<TestDatabase>();
    schema::initDatabase(m_test->db(), {u"/tmp/"_s, {}, QDate(2026, 12, 13)});
    SharedConnection().open(m_test->url());
    // Keeps each message in `shown` and takes the replies to questions from `answers`, so a reply
    // must be set before the click that leads to the question.
    m_messages = std::make_unique<MessageRecorder>();
    // The user is shared by the whole program. Starting from an empty one keeps the rights changed
    // by one test out of the next.
    currentUser() = {};
    currentUser().id = 0;
    for (Flag flag : {Flag::Rvw, Flag::RSav, Flag::REDT, Flag::Rdlt, Flag::RRPt})
        currentUser().rights.set(1, flag, true);
}

// Qt Test calls this after a failed test too, so the next one starts clean. The shared connection
// is closed before the database it points to is given up.
void tst_BankScreens::cleanup()
{
    m_messages.reset();
    SharedConnection().close();
    m_test.reset();
    qunsetenv("VIREO_COMPUTER_NAME");
    Clock::reset();
}

// Follows two banks through entries, a correction and a deletion, and checks that the balance of
// one never moves with the entries of the other.
void tst_BankScreens::banksEntriesAndACorrectedDeposit()
{
    frmBank screen;
    QCOMPARE(screen.windowTitle(), u"Bank Ledger"_s);
    QCOMPARE(get<QLabel>(&screen, "lblDate")->text(), u"Dec 14,2026"_s);
    // The code of the bank to be added is shown before anything is saved.
    QCOMPARE(get<QLineEdit>(&screen, "txtCode")->text(), u"1"_s);
    addBank(screen, u"First"_s);
    addBank(screen, u"Second"_s);
    QVERIFY(m_messages->shown.isEmpty());
    QCOMPARE(get<QTableWidget>(&screen, "grdBanks")->rowCount(), 2);
    QCOMPARE(cell(&screen, "grdBanks", 1, 5), u"0.00"_s);

    // The entries get the numbers 1 to 5 across both banks, not a series for each bank.
    enter(screen, 1, 0, u"1000"_s);
    enter(screen, 1, 0, u"5x00"_s); // digits only: 500
    enter(screen, 2, 0, u"300"_s);
    enter(screen, 1, 1, u"700"_s);
    enter(screen, 2, 1, u"200"_s);
    QVERIFY(m_messages->shown.isEmpty());
    // 1000 + 500 - 300 = 1200 for the first bank and 700 - 200 = 500 for the second.
    QCOMPARE(BankLedger(db()).currentBalance(1).toShortString(), u"1200"_s);
    QCOMPARE(BankLedger(db()).currentBalance(2).toShortString(), u"500"_s);

    // The first bank's first deposit corrected: every later balance follows.
    get<QTabWidget>(&screen, "tabBank")->setCurrentIndex(1);
    auto *bank = get<QComboBox>(&screen, "cboDepBank");
    bank->setCurrentIndex(0);
    emit bank->activated(0);
    QCOMPARE(get<QLabel>(&screen, "lblDepBalance")->text(), u"1200.00"_s);
    auto *deposits = get<QTableWidget>(&screen, "grdDepEntries");
    QCOMPARE(deposits->rowCount(), 2);
    // A double-click on a row loads that entry into the boxes above; from then on "Save" corrects
    // it.
    emit deposits->cellDoubleClicked(0, 1);
    QCOMPARE(get<QLineEdit>(&screen, "txtDepNo")->text(), u"1"_s);
    QCOMPARE(get<QLineEdit>(&screen, "txtDepAmount")->text(), u"1000"_s);
    get<QLineEdit>(&screen, "txtDepAmount")->setText(u"1100"_s);
    click(&screen, "cmdDepSave");
    QVERIFY(m_messages->shown.isEmpty());
    // Still five rows: the correction changed entry 1 in place.
    QCOMPARE(CountRecords(db(), u"BStat"_s, {}), 5);
    QCOMPARE(cell(&screen, "grdDepEntries", 0, 5), u"1100.00"_s);
    // The balances run through both kinds of entry in order: 1100, then 1100 + 500 = 1600, then
    // 1600 - 300 = 1300 on the withdrawal tab.
    QCOMPARE(cell(&screen, "grdDepEntries", 1, 5), u"1600.00"_s);
    QCOMPARE(cell(&screen, "grdWdEntries", 0, 5), u"1300.00"_s);
    QCOMPARE(cell(&screen, "grdDepEntries", 0, 2), u"14-12-26"_s);
    // One save on the deposit tab has to refresh both entry tabs and the list of banks.
    QCOMPARE(get<QLabel>(&screen, "lblDepBalance")->text(), u"1300.00"_s);
    QCOMPARE(get<QLabel>(&screen, "lblWdBalance")->text(), u"1300.00"_s);
    QCOMPARE(cell(&screen, "grdBanks", 0, 5), u"1300.00"_s);

    // A bank with entries stays; an entry is deleted after the question.
    get<QTabWidget>(&screen, "tabBank")->setCurrentIndex(0);
    // Loads the first bank, so that "Delete" has one to work on.
    emit get<QTableWidget>(&screen, "grdBanks")->cellDoubleClicked(0, 1);
    click(&screen, "cmdDeleteBank");
    QCOMPARE(m_messages->shown.last().title, u"Bank"_s);
    QCOMPARE(m_messages->shown.last().text,
        u"Bank Can not be deleted. Some records are attached to the Bank."_s);
    get<QTabWidget>(&screen, "tabBank")->setCurrentIndex(2);
    auto *withdrawals = get<QTableWidget>(&screen, "grdWdEntries");
    emit withdrawals->cellDoubleClicked(0, 1);
    m_messages->answers = {Messages::Answer::Yes};
    click(&screen, "cmdWdDelete");
    QCOMPARE(m_messages->shown.last().text, u"Are you sure to delete the Entry?"_s);
    // With the withdrawal of 300 gone, the balance goes back from 1300 to 1600.
    QCOMPARE(BankLedger(db()).currentBalance(1).toShortString(), u"1600"_s);
    QCOMPARE(get<QLabel>(&screen, "lblWdBalance")->text(), u"1600.00"_s);
}

// The checks run in a fixed order, and each step here fills just enough to reach the next one:
// first the bank, then the details, then the amount.
void tst_BankScreens::entryInputIsChecked()
{
    {
        // No bank yet: the list is empty and nothing is saved.
        frmBank screen;
        // Details and amount are both filled, so the missing bank is the only reason left to
        // refuse the save.
        get<QTabWidget>(&screen, "tabBank")->setCurrentIndex(1);
        get<QPlainTextEdit>(&screen, "txtDepDetails")->setPlainText(u"Cash"_s);
        get<QLineEdit>(&screen, "txtDepAmount")->setText(u"10"_s);
        click(&screen, "cmdDepSave");
        QCOMPARE(m_messages->shown.last().title, u"Bank ?"_s);
        QCOMPARE(
            m_messages->shown.last().text, u"Bank does not exist. Enter the Bank Name, please"_s);
    }
    // Saved before the second screen is built, so that its lists already hold the bank.
    BankLedger(db()).saveBank({std::nullopt, u"First"_s, u"1"_s, u"1"_s});
    frmBank screen;
    get<QTabWidget>(&screen, "tabBank")->setCurrentIndex(0);
    click(&screen, "cmdSaveBank");
    QCOMPARE(m_messages->shown.last().title, u"Name"_s);
    QCOMPARE(m_messages->shown.last().text, u"Enter the Box please"_s);
    get<QTabWidget>(&screen, "tabBank")->setCurrentIndex(1);
    // Details and amount are both empty here, and the message is about the details: they are
    // checked first.
    click(&screen, "cmdDepSave");
    QCOMPARE(m_messages->shown.last().title, u"Details"_s);
    QCOMPARE(m_messages->shown.last().text, u"Fill the box Please"_s);
    QCOMPARE(m_messages->shown.last().icon, Messages::Icon::Critical);
    get<QPlainTextEdit>(&screen, "txtDepDetails")->setPlainText(u"Cash"_s);
    QTest::keyClicks(get<QLineEdit>(&screen, "txtDepAmount"), u"-abc"_s);
    // Neither the minus sign nor the letters are taken, which leaves the box empty and leads to
    // the "Null Value" message.
    QCOMPARE(get<QLineEdit>(&screen, "txtDepAmount")->text(), QString());
    click(&screen, "cmdDepSave");
    QCOMPARE(m_messages->shown.last().title, u"Null Value"_s);
    QCOMPARE(m_messages->shown.last().text, u"Enter the Amount, please"_s);
    // None of the refused saves above left a row behind.
    QCOMPARE(CountRecords(db(), u"BStat"_s, {}), 0);
    QVERIFY(!get<QComboBox>(&screen, "cboDepBank")->isEditable());
    // The list item carries the bank's number as data, apart from the text it shows.
    QCOMPARE(get<QComboBox>(&screen, "cboDepBank")->currentData(ItemKeyRole).toLongLong(), 1);
}

// Checks the statement on the screen, then opens the exported workbook and looks for the same
// texts and amounts in it.
void tst_BankScreens::statementListAndExport()
{
    BankLedger ledger(db());
    ledger.saveBank({std::nullopt, u"First"_s, u"1"_s, u"1"_s});
    // The second value is the entry as it was loaded; std::nullopt makes this a new one.
    ledger.saveEntry(
        {EntryKind::Deposit, std::nullopt, u"1"_s, 1, QDate(2026, 12, 2), u"Fees"_s, u"2500"_s});
    ledger.saveEntry({EntryKind::Withdrawal, std::nullopt, u"2"_s, 1, QDate(2026, 12, 3), u"Rent"_s,
        u"1000.50"_s});
    frmBank screen;
    QTemporaryDir dir;
    const QString path = dir.filePath(u"statement.xlsx"_s);
    QStringList opened;
    // The first hook supplies the path to write to, and the second records the file passed on once
    // the export is done, so the test needs no dialog and starts no other program.
    screen.setExportHooks([&] { return path; }, [&](const QString &file) { opened << file; });
    get<QTabWidget>(&screen, "tabBank")->setCurrentIndex(3);
    auto *report = get<QTableWidget>(&screen, "grdReport");
    // Opening the tab fills the list without a click on "List".
    QCOMPARE(report->rowCount(), 2);
    // 2500 - 1000.50 = 1499.50.
    QCOMPARE(cell(&screen, "grdReport", 1, 6), u"1499.50"_s);

    get<QToolButton>(&screen, "cmdExport")->click();
    QVERIFY(m_messages->shown.isEmpty());
    QCOMPARE(opened, QStringList {path});
    // No partial file may stay next to the finished one.
    QVERIFY(!QFile::exists(path + u".part"_s));
    // An xlsx file is a zip archive, and `unzip -p` prints one member of it to the standard
    // output. The program must be installed: without it the text comes back empty and the checks
    // below fail.
    const auto unzip = [&](const QString &member) {
        QProcess process;
        process.start(u"unzip"_s, {u"-p"_s, path, member});
        process.waitForFinished(30000);
        return QString::fromUtf8(process.readAllStandardOutput());
    };
    // The workbook keeps its texts in a table of their own, apart from the sheet, so texts and
    // numbers are looked for in different members.
    const QString strings = unzip(u"xl/sharedStrings.xml"_s);
    const QString sheet = unzip(u"xl/worksheets/sheet1.xml"_s);
    const QString styles = unzip(u"xl/styles.xml"_s);
    for (const QString &text :
        {u"SNO"_s, u"Dated"_s, u"Detail"_s, u"A2"_s, u"Balance"_s, u"Fees"_s, u"Rent"_s})
        QVERIFY2(strings.contains(text), qPrintable(text));
    QVERIFY(sheet.contains(u"<v>2500</v>"_s));
    // The amount is stored as a number, not as text, so 1000.50 loses its last zero.
    QVERIFY(sheet.contains(u"<v>1000.5</v>"_s));
    QVERIFY(styles.contains(u"<b/>"_s));
    QVERIFY(styles.contains(u"horizontal=\"right\""_s));
    QVERIFY(styles.contains(u"horizontal=\"left\""_s));

    // An empty list writes nothing.
    QFile::remove(path);
    opened.clear();
    // The only deposit is dated 2 December, so deposits from 3 December on give an empty list.
    get<QRadioButton>(&screen, "optDeposite")->setChecked(true);
    get<QDateEdit>(&screen, "dtpFrom")->setDate(QDate(2026, 12, 3));
    click(&screen, "cmdList");
    QCOMPARE(report->rowCount(), 0);
    get<QToolButton>(&screen, "cmdExport")->click();
    QCOMPARE(m_messages->shown.last().text, u"Zero records to export"_s);
    QVERIFY(!QFile::exists(path));
    // The second hook must not be called when there was nothing to write.
    QVERIFY(opened.isEmpty());
}

// Saves an adjustment before the opening capital, so the capital comes second in the day's list
// although it opens the cash book.
void tst_BankScreens::openingCapitalAndAdjustments()
{
    frmCashTr screen;
    QCOMPARE(screen.windowTitle(), u"Cash Transactions"_s);
    auto *saveAdjustment = get<QPushButton>(&screen, "cmdSaveAdjustment");
    // Both amounts start at 0, and there is nothing to save until one of them changes.
    QVERIFY(!saveAdjustment->isEnabled());
    get<QLineEdit>(&screen, "txtAdd")->setText(u"150"_s);
    get<QLineEdit>(&screen, "txtDeduct")->setText(u"20.5"_s);
    QVERIFY(saveAdjustment->isEnabled());
    saveAdjustment->click();
    // A save sets the boxes back to 0, which switches the button off again and so prevents the
    // same adjustment from being saved twice by a second click.
    QCOMPARE(get<QLineEdit>(&screen, "txtAdd")->text(), u"0"_s);
    QVERIFY(!saveAdjustment->isEnabled());

    auto *opening = get<QLineEdit>(&screen, "txtOpening");
    opening->clear();
    click(&screen, "cmdSaveOpening");
    QCOMPARE(m_messages->shown.last().title, u"Amount?"_s);
    QCOMPARE(m_messages->shown.last().text, u"Enter a reasonable amount plz."_s);
    QCOMPARE(m_messages->shown.last().icon, Messages::Icon::Warning);
    // The letter is dropped while typing, which leaves 25000.
    QTest::keyClicks(opening, u"25x000"_s);
    click(&screen, "cmdSaveOpening");
    // The opening capital can be saved once only, so its box is locked straight away.
    QVERIFY(!opening->isEnabled());
    // One row for the adjustment and one for the capital: the amounts added and deducted share a
    // row, in columns 4 and 5.
    QCOMPARE(get<QTableWidget>(&screen, "grdToday")->rowCount(), 2);
    QCOMPARE(cell(&screen, "grdToday", 1, 3), u"Opening Capital"_s);
    QCOMPARE(cell(&screen, "grdToday", 1, 4), u"25000"_s);
    QCOMPARE(cell(&screen, "grdToday", 0, 5), u"20.5"_s);
    QCOMPARE(cell(&screen, "grdToday", 0, 2), u"14-12-2026"_s);

    // Another screen opened now finds the opening capital saved.
    frmCashTr again;
    QVERIFY(!get<QLineEdit>(&again, "txtOpening")->isEnabled());
    QVERIFY(!get<QPushButton>(&again, "cmdSaveOpening")->isEnabled());
    // 25000 + 150 - 20.5 = 25129.5.
    QCOMPARE(CashBook(db()).closingBalance(QDate(2026, 12, 14)).toShortString(), u"25129.5"_s);
}

// Covers both tabs: the cash book between two dates, then the report, whose date and account head
// can be switched off separately.
void tst_BankScreens::cashBookOfAPeriod()
{
    CashBook book(db());
    book.saveOpeningCapital(u"1000"_s, QDate(2026, 11, 20));
    book.saveAdjustment(u"200"_s, u"0"_s, QDate(2026, 12, 2));
    book.saveAdjustment(u"0"_s, u"50"_s, QDate(2026, 12, 10));
    frmCashTransaction screen;
    // The period offered runs from the first of the current month to today, by the fixed clock.
    QCOMPARE(get<QDateEdit>(&screen, "dtpFrom")->date(), QDate(2026, 12, 1));
    QCOMPARE(get<QDateEdit>(&screen, "dtpTo")->date(), QDate(2026, 12, 14));
    click(&screen, "cmdShowList");
    // The capital of 20 November lies before the period. It is not listed, but it makes up the
    // opening balance of 1000, and 1000 + 200 - 50 closes at 1150.
    QCOMPARE(get<QTableWidget>(&screen, "grdCash")->rowCount(), 2);
    QCOMPARE(get<QLabel>(&screen, "lblOpening")->text(), u"Opening Balance : 1000"_s);
    QCOMPARE(get<QLabel>(&screen, "lblClosing")->text(), u"Closing Balance : 1150"_s);
    QCOMPARE(cell(&screen, "grdCash", 0, 1), u"Cash Adjustment"_s);
    QCOMPARE(cell(&screen, "grdCash", 0, 2), u"02-12-2026"_s);

    // One day before the start of 1 December, which makes the period run backwards.
    get<QDateEdit>(&screen, "dtpTo")->setDate(QDate(2026, 11, 30));
    click(&screen, "cmdShowList");
    QCOMPARE(m_messages->shown.last().title, u"Date"_s);
    QCOMPARE(m_messages->shown.last().text, u"Second date must not be less than first date."_s);
    QCOMPARE(get<QTableWidget>(&screen, "grdCash")->rowCount(), 2); // the list stays

    // Reports: a head ticked, then both criteria unticked.
    auto *head = get<QComboBox>(&screen, "cboHead");
    QCOMPARE(head->currentText(), u"Opening Capital"_s);
    get<QCheckBox>(&screen, "chkDate")->setChecked(false);
    QVERIFY(!get<QDateEdit>(&screen, "dtpRepFrom")->isEnabled());
    click(&screen, "cmdRepShowList");
    // With the date off and the head still on, the one opening capital is found although it lies
    // outside December.
    QCOMPARE(get<QTableWidget>(&screen, "grdAccounts")->rowCount(), 1);
    get<QCheckBox>(&screen, "chkHead")->setChecked(false);
    QVERIFY(!head->isEnabled());
    click(&screen, "cmdRepShowList");
    // With neither criterion, both adjustments and the capital are listed.
    QCOMPARE(get<QTableWidget>(&screen, "grdAccounts")->rowCount(), 3);
    // Without a date the newest movements come first.
    QCOMPARE(cell(&screen, "grdAccounts", 0, 2), u"10-12-2026"_s);
    QCOMPARE(cell(&screen, "grdAccounts", 2, 1), u"Opening Capital"_s);
    QVERIFY(get<QLabel>(&screen, "lblNote")->text().isEmpty());
    // Printing every movement is asked first; declined, nothing is read.
    const qsizetype shown = m_messages->shown.size();
    m_messages->answers = {Messages::Answer::No};
    click(&screen, "cmdRepPrint");
    // Exactly one more message: the question itself, and nothing after the refusal.
    QCOMPARE(m_messages->shown.size(), shown + 1);
    QCOMPARE(m_messages->shown.last().icon, Messages::Icon::Question);
    QCOMPARE(m_messages->shown.last().title, u"Print"_s);
    QCOMPARE(m_messages->shown.last().text,
        u"Without a date the report holds every movement recorded, which may take a long time. "
        "Print them all?"_s);
}

// Guards against an entry moving to another bank: the entry in the boxes belongs to the bank it
// was saved or loaded under, and choosing a bank has to let go of it.
void tst_BankScreens::choosingAnotherBankStartsANewEntry()
{
    frmBank screen;
    addBank(screen, u"First"_s);
    addBank(screen, u"Second"_s);
    get<QTabWidget>(&screen, "tabBank")->setCurrentIndex(1);
    chooseBank(screen, "cboDepBank", 0);
    get<QPlainTextEdit>(&screen, "txtDepDetails")->setPlainText(u"Cash"_s);
    get<QLineEdit>(&screen, "txtDepAmount")->setText(u"1000"_s);
    click(&screen, "cmdDepSave");
    // Saved again at once, the same entry is corrected, as on the other entry screens.
    get<QLineEdit>(&screen, "txtDepAmount")->setText(u"1200"_s);
    click(&screen, "cmdDepSave");
    // The second save replaced 1000 by 1200 in the same row; a second row would have brought the
    // balance to 2200.
    QCOMPARE(queryRows(db(), u"SELECT NBR, BSNO, Deposite FROM BStat ORDER BY NBR"_s).size(), 1);
    QCOMPARE(BankLedger(db()).currentBalance(1).toShortString(), u"1200"_s);

    // Without "Clear", another bank is chosen: the next save is a new entry of that bank.
    chooseBank(screen, "cboDepBank", 1);
    // The number has moved on from 1 to 2, which shows that the boxes no longer stand for the
    // saved entry.
    QCOMPARE(get<QLineEdit>(&screen, "txtDepNo")->text(), u"2"_s);
    get<QLineEdit>(&screen, "txtDepAmount")->setText(u"500"_s);
    click(&screen, "cmdDepSave");
    QVERIFY(m_messages->shown.isEmpty());
    QCOMPARE(BankLedger(db()).currentBalance(1).toShortString(), u"1200"_s);
    QCOMPARE(BankLedger(db()).currentBalance(2).toShortString(), u"500"_s);
    QCOMPARE(CountRecords(db(), u"BStat"_s, u"BSNO = 2"_s), 1);

    // An entry loaded by a double-click, then the other bank chosen: the loaded entry stays
    // as it was.
    chooseBank(screen, "cboDepBank", 0);
    emit get<QTableWidget>(&screen, "grdDepEntries")->cellDoubleClicked(0, 1);
    QCOMPARE(get<QLineEdit>(&screen, "txtDepAmount")->text(), u"1200"_s);
    chooseBank(screen, "cboDepBank", 1);
    QCOMPARE(get<QLineEdit>(&screen, "txtDepNo")->text(), u"3"_s);
    get<QLineEdit>(&screen, "txtDepAmount")->setText(u"300"_s);
    click(&screen, "cmdDepSave");
    QVERIFY(m_messages->shown.isEmpty());
    // The loaded entry of the first bank keeps its 1200, and the new one brings the second bank to
    // 500 + 300 = 800.
    QCOMPARE(BankLedger(db()).currentBalance(1).toShortString(), u"1200"_s);
    QCOMPARE(BankLedger(db()).currentBalance(2).toShortString(), u"800"_s);
    // One entry of the first bank and two of the second.
    QCOMPARE(CountRecords(db(), u"BStat"_s, {}), 3);
}

// The screen loads a record, a second connection changes or deletes it, and the screen then tries
// to save or delete what it holds. Such a save must store nothing and offer the newer record
// instead.
void tst_BankScreens::aChangeFromAnotherWorkstationIsOfferedAgain()
{
    BankLedger(db()).saveBank({std::nullopt, u"First"_s, u"1"_s, u"1"_s});
    BankLedger(db()).saveEntry(
        {EntryKind::Deposit, std::nullopt, u"1"_s, 1, QDate(2026, 12, 2), u"Fees"_s, u"1000"_s});
    frmBank screen;
    get<QTabWidget>(&screen, "tabBank")->setCurrentIndex(1);
    chooseBank(screen, "cboDepBank", 0);
    // From here the screen holds the entry with 1000, and everything done through `there` happens
    // behind its back.
    emit get<QTableWidget>(&screen, "grdDepEntries")->cellDoubleClicked(0, 1);
    auto other = m_test->connectAgain();
    // The name given here is the one the question quotes as the workstation that made the change.
    BankLedger there(*other, u"desk-2"_s);
    // The entry is read afresh and passed along, which makes this a correction by someone who saw
    // the latest state.
    there.saveEntry({EntryKind::Deposit, there.entry(1), u"1"_s, 1, QDate(2026, 12, 2),
        u"Fees corrected"_s, u"1500"_s});

    get<QLineEdit>(&screen, "txtDepAmount")->setText(u"1100"_s);
    m_messages->answers = {Messages::Answer::Yes};
    click(&screen, "cmdDepSave");
    QCOMPARE(m_messages->shown.size(), 1);
    QCOMPARE(m_messages->shown.last().icon, Messages::Icon::Question);
    QCOMPARE(m_messages->shown.last().title, u"Bank"_s);
    QCOMPARE(m_messages->shown.last().text,
        u"The entry 1 was changed on desk-2 since it was loaded; nothing was saved. Load it "
        "again to see what is stored?"_s);
    // The other workstation's 1500 stands; the 1100 typed here was not stored.
    QCOMPARE(BankLedger(db()).currentBalance(1).toShortString(), u"1500"_s);
    // "Yes" replaced the typed amount by the stored one.
    QCOMPARE(get<QLineEdit>(&screen, "txtDepAmount")->text(), u"1500"_s);
    QCOMPARE(get<QPlainTextEdit>(&screen, "txtDepDetails")->toPlainText(), u"Fees corrected"_s);
    // Loaded again, the correction is saved.
    get<QLineEdit>(&screen, "txtDepAmount")->setText(u"1100"_s);
    click(&screen, "cmdDepSave");
    // No second question, because the screen now holds the entry as it is stored.
    QCOMPARE(m_messages->shown.size(), 1);
    QCOMPARE(BankLedger(db()).currentBalance(1).toShortString(), u"1100"_s);

    // An entry deleted elsewhere meanwhile: its delete here says so.
    emit get<QTableWidget>(&screen, "grdDepEntries")->cellDoubleClicked(0, 1);
    // Deleted after the screen loaded it again, so the row is still on the screen but no longer in
    // the table.
    QVERIFY(there.deleteEntry(1));
    m_messages->answers = {Messages::Answer::Yes};
    click(&screen, "cmdDepDelete");
    QCOMPARE(m_messages->shown.last().title, u"Bank"_s);
    QCOMPARE(m_messages->shown.last().text,
        u"The entry 1 is no longer there: it may have been deleted on another workstation."_s);

    // A bank renamed elsewhere: declined, the typed boxes stay and nothing is stored.
    get<QTabWidget>(&screen, "tabBank")->setCurrentIndex(0);
    emit get<QTableWidget>(&screen, "grdBanks")->cellDoubleClicked(0, 1);
    // The same conflict for a bank: the screen loaded "First" just before the name changes.
    there.saveBank({there.bank(1), u"First Renamed"_s, u"1"_s, u"1"_s});
    get<QLineEdit>(&screen, "txtName")->setText(u"Mine"_s);
    m_messages->answers = {Messages::Answer::No};
    click(&screen, "cmdSaveBank");
    QCOMPARE(m_messages->shown.last().text,
        u"The bank 1 was changed on desk-2 since it was loaded; nothing was saved. Load it "
        "again to see what is stored?"_s);
    QCOMPARE(get<QLineEdit>(&screen, "txtName")->text(), u"Mine"_s);
    QCOMPARE(BankLedger(db()).bank(1)->name, u"First Renamed"_s);
}

// A database error raised while a signal is handled must end in a message, since Qt does not
// support exceptions that leave a slot.
void tst_BankScreens::aFailingStatementWhileChoosingABankIsShown()
{
    BankLedger(db()).saveBank({std::nullopt, u"First"_s, u"1"_s, u"1"_s});
    frmBank screen;
    get<QTabWidget>(&screen, "tabBank")->setCurrentIndex(1);
    // A bank added elsewhere shows on this tab's list only; choosing it refills the other
    // tab's list, and that read fails.
    BankLedger(db()).saveBank({std::nullopt, u"Second"_s, u"2"_s, u"2"_s});
    get<QTabWidget>(&screen, "tabBank")->setCurrentIndex(2);
    // Only the list of the tab just opened was read again; the deposit tab's list still holds one
    // bank.
    QCOMPARE(get<QComboBox>(&screen, "cboWdBank")->count(), 2);
    db().exec(u"DELETE FROM Bank WHERE BSNO = 2"_s);
    // With the table under another name, any statement that reads Bank fails.
    db().exec(u"ALTER TABLE Bank RENAME TO BankGone"_s);
    // The second bank is gone from the database but still in this list, so it can be chosen.
    chooseBank(screen, "cboWdBank", 1);
    QVERIFY(!m_messages->shown.isEmpty());
    QCOMPARE(m_messages->shown.first().title, u"Error"_s);
    QCOMPARE(m_messages->shown.first().icon, Messages::Icon::Critical);
}

// Each row gives the two texts and the name of the box that must have the focus after the refusal,
// which is the one with the bad text.
void tst_BankScreens::badAdjustmentsAreExplained_data()
{
    QTest::addColumn<QString>("add");
    QTest::addColumn<QString>("deduct");
    QTest::addColumn<QString>("focus");
    // Digits at the start are not enough: the text must not be read as 12.
    QTest::newRow("letters after digits") << u"12abc"_s << u"0"_s << u"txtAdd"_s;
    QTest::newRow("a negative amount") << u"150"_s << u"-5"_s << u"txtDeduct"_s;
    QTest::newRow("no number") << u"0"_s << u"abc"_s << u"txtDeduct"_s;
}

void tst_BankScreens::badAdjustmentsAreExplained()
{
    QFETCH(QString, add);
    QFETCH(QString, deduct);
    QFETCH(QString, focus);
    frmCashTr screen;
    screen.show();
    // Active, so that the focus checked below is the application's on any display.
    screen.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&screen));
    auto *save = get<QPushButton>(&screen, "cmdSaveAdjustment");
    // Set as a whole, not typed, so that the letters surely reach the box.
    get<QLineEdit>(&screen, "txtAdd")->setText(add);
    get<QLineEdit>(&screen, "txtDeduct")->setText(deduct);
    // Bad text does not switch the button off; the mistake is explained on the click instead.
    QVERIFY(save->isEnabled());
    save->click();
    QCOMPARE(m_messages->shown.size(), 1);
    QCOMPARE(m_messages->shown.last().title, u"Amount?"_s);
    QCOMPARE(m_messages->shown.last().text, u"Enter a reasonable amount plz."_s);
    QCOMPARE(m_messages->shown.last().icon, Messages::Icon::Warning);
    QVERIFY(QApplication::focusWidget());
    QCOMPARE(QApplication::focusWidget()->objectName(), focus);
    // In the second row the 150 to add is valid, yet it is not stored either: the two amounts are
    // saved together or not at all.
    QCOMPARE(CountRecords(db(), u"Cash"_s, {}), 0);
    // Two amounts of 0 keep "Save" disabled.
    get<QLineEdit>(&screen, "txtAdd")->setText(u"0"_s);
    get<QLineEdit>(&screen, "txtDeduct")->setText(u"0"_s);
    QVERIFY(!save->isEnabled());
}

namespace {

// The caption a widget shows: a label's or button's text, a frame's title, a box's text, a
// tab widget's tab captions joined by "|".
QString captionOf(const QWidget *widget)
{
    if (const auto *label = qobject_cast<const QLabel *>(widget))
        return label->text();
    // This covers push buttons, tool buttons, check boxes and radio buttons alike, as they share
    // this base class.
    if (const auto *button = qobject_cast<const QAbstractButton *>(widget))
        return button->text();
    if (const auto *frame = qobject_cast<const QGroupBox *>(widget))
        return frame->title();
    if (const auto *box = qobject_cast<const QLineEdit *>(widget))
        return box->text();
    if (const auto *tabs = qobject_cast<const QTabWidget *>(widget)) {
        QStringList captions;
        for (int i = 0; i < tabs->count(); ++i)
            captions << tabs->tabText(i);
        return captions.join(u'|');
    }
    // Naming the class makes the failure message tell what was found under that object name.
    return u"(no caption: %1)"_s.arg(QString::fromLatin1(widget->metaObject()->className()));
}

// The object name is a byte array so that it can be put together from parts, as the captions of
// the entry tabs are.
struct Caption
{
    QByteArray object;
    QString text;
};

// A failed check returns from this helper only. The test is marked as failed, but the calling
// function goes on with its next line.
void compareCaptions(QWidget *screen, const QString &title, const QList<Caption> &captions)
{
    QCOMPARE(screen->windowTitle(), title);
    for (const Caption &caption : captions) {
        const QWidget *widget = requireChild<QWidget>(screen, caption.object.constData());
        // The text is compared as written, with the "&" that marks a button's shortcut key.
        QVERIFY2(captionOf(widget) == caption.text,
            qPrintable(u"%1: \"%2\", written \"%3\""_s.arg(
                QString::fromLatin1(caption.object), captionOf(widget), caption.text)));
    }
}

// Widths in twips from column 1 on.
void compareWidths(QWidget *screen, const char *grid, const QList<int> &twips)
{
    const auto *table = requireChild<QTableWidget>(screen, grid);
    // Column 0 has no width in the list, so the grid must have one column more than there are
    // values, and column 1 goes with twips[0].
    QCOMPARE(table->columnCount(), twips.size() + 1);
    for (int column = 1; column <= twips.size(); ++column)
        QVERIFY2(table->columnWidth(column) == twipsToPixels(twips[column - 1]),
            qPrintable(u"%1 column %2"_s.arg(QString::fromLatin1(grid)).arg(column)));
}

} // namespace

// Checks fresh screens, before anything is listed or chosen, which is why the balances still read
// "0" or show no amount.
void tst_BankScreens::captionsAreAsWritten()
{
    {
        frmBank screen;
        QList<Caption> captions {{"lblHeading", u"Bank Section"_s},
            {"tabBank", u"Add Remove Bank|Deposite|Withdrawal|Reports"_s}, {"lblCode", u"Code:"_s},
            {"lblName", u"Name:"_s}, {"lblAccNo", u"Account No."_s},
            {"lblContact", u"Contact #:"_s}, {"cmdSaveBank", u"&Save"_s},
            {"cmdClearBank", u"&Clear"_s}, {"cmdDeleteBank", u"&Delete"_s},
            {"cmdBankReport", u"&Report"_s}, {"fraCriteria", u"Criteria"_s},
            {"lblRepBank", u"Bank :"_s}, {"lblFrom", u"From Date:"_s}, {"lblTo", u"To Date:"_s},
            {"lblType", u"Transaction Type:"_s}, {"optAll", u"All"_s},
            {"optDeposite", u"Deposite"_s}, {"optWithdrawal", u"Withdrawal"_s},
            {"cmdList", u"List"_s}, {"cmdReport", u"Report"_s}, {"cmdExit", u"Exit"_s}};
        // The withdrawal tab is the deposit tab's mirror image.
        for (const char *tab : {"Dep", "Wd"}) {
            // Each pass adds the ten captions of one tab, such as "lblDepBankName" and then
            // "lblWdBankName".
            const QByteArray prefix(tab);
            captions += {{"lbl" + prefix + "BankName", u"Bank Name:"_s},
                {"lbl" + prefix + "No", u"TSNO."_s}, {"lbl" + prefix + "Date", u"Date:"_s},
                {"lbl" + prefix + "Details", u"Details:"_s},
                {"lbl" + prefix + "Amount", u"Amount:"_s}, {"cmd" + prefix + "Save", u"Save"_s},
                {"cmd" + prefix + "Delete", u"Delete"_s}, {"cmd" + prefix + "Clear", u"Clear"_s},
                {"lbl" + prefix + "BalanceCaption", u"Current Balance:"_s},
                {"lbl" + prefix + "Balance", u"0"_s}};
        }
        compareCaptions(&screen, u"Bank Ledger"_s, captions);
        // The numbers of banks and entries are given by the program and cannot be typed.
        QVERIFY(get<QLineEdit>(&screen, "txtCode")->isReadOnly());
        QVERIFY(get<QLineEdit>(&screen, "txtDepNo")->isReadOnly());
        QVERIFY(get<QLineEdit>(&screen, "txtWdNo")->isReadOnly());
        QVERIFY(get<QRadioButton>(&screen, "optAll")->isChecked());
        // The screen is never shown, so isVisible() would be false for every widget; isHidden()
        // tells whether this one was hidden on purpose.
        QVERIFY(get<QProgressBar>(&screen, "prgExport")->isHidden());
    }
    {
        frmCashTr screen;
        compareCaptions(&screen, u"Cash Transactions"_s,
            {{"lblHeading", u"Cash Adjustment"_s}, {"fraOpening", u"Opening Capital"_s},
                {"lblOpeningCaption", u"Total Amount As Opening Capital"_s}, {"txtOpening", u"0"_s},
                {"cmdSaveOpening", u"Save"_s}, {"fraAdjustments", u"Adjustments"_s},
                {"lblAddCaption", u"+ (Add the amount to final Cash)"_s}, {"txtAdd", u"0"_s},
                {"lblDeductCaption", u"- (Deduct the amount from final Cash)"_s},
                {"txtDeduct", u"0"_s}, {"cmdSaveAdjustment", u"Save"_s}, {"cmdClose", u"Close"_s}});
    }
    {
        frmCashTransaction screen;
        compareCaptions(&screen, u"Cash Transactions"_s,
            {{"tabCash", u"Cash Transactions|Reports"_s}, {"lblHeading", u"Cash Transactions"_s},
                {"lblFrom", u"From:"_s}, {"lblTo", u"To:"_s}, {"cmdShowList", u"Show List"_s},
                {"cmdPrint", u"Print"_s}, {"lblOpening", u"Opening Balance:"_s},
                {"lblClosing", u"Closing Balance:"_s}, {"chkDate", u"Date"_s},
                {"lblRepFrom", u"From:"_s}, {"lblRepTo", u"To:"_s}, {"chkHead", u"Account Head"_s},
                {"cmdRepShowList", u"Show List"_s}, {"cmdRepPrint", u"Print"_s},
                {"cmdClose", u"Close"_s}});
        QVERIFY(get<QCheckBox>(&screen, "chkDate")->isChecked());
        QVERIFY(get<QCheckBox>(&screen, "chkHead")->isChecked());
    }
}

// Compares the grids as they stand on opening, and those of the cash book after a list was shown,
// so that filling a grid must not lose its widths.
void tst_BankScreens::gridWidthsAreAsWritten()
{
    {
        frmBank screen;
        compareWidths(&screen, "grdBanks", {600, 2500, 1700, 1700, 1200});
        compareWidths(&screen, "grdDepEntries", {800, 1200, 4500, 1500, 1500});
        compareWidths(&screen, "grdWdEntries", {800, 1200, 4500, 1500, 1500});
    }
    {
        frmCashTr screen;
        compareWidths(&screen, "grdToday", {600, 1500, 8100, 1400, 1400});
        // The serial column is hidden.
        QVERIFY(get<QTableWidget>(&screen, "grdToday")->isColumnHidden(0));
    }
    {
        frmCashTransaction screen;
        click(&screen, "cmdShowList");
        compareWidths(&screen, "grdCash", {2235, 1245, 8500, 1200, 1200});
        click(&screen, "cmdRepShowList");
        compareWidths(&screen, "grdAccounts", {1600, 1000, 6100, 900, 900});
    }
}

// Each row names a screen, a tab, the field to start in, the key pressed there and the field that
// must have the focus next. The tab counts for frmBank only.
void tst_BankScreens::enterAndTabMoveOn_data()
{
    QTest::addColumn<QString>("screen");
    QTest::addColumn<int>("tab");
    QTest::addColumn<QString>("from");
    QTest::addColumn<int>("key");
    QTest::addColumn<QString>("to");
    const QString bank = u"frmBank"_s;
    const QString cash = u"frmCashTr"_s;
    QTest::newRow("code") << bank << 0 << u"txtCode"_s << int(Qt::Key_Return) << u"txtName"_s;
    QTest::newRow("name") << bank << 0 << u"txtName"_s << int(Qt::Key_Return) << u"txtAccNo"_s;
    QTest::newRow("account") << bank << 0 << u"txtAccNo"_s << int(Qt::Key_Return)
                             << u"txtContact"_s;
    // Key_Enter is the key of the number pad, Key_Return the main one; both have to move on.
    QTest::newRow("contact") << bank << 0 << u"txtContact"_s << int(Qt::Key_Enter)
                             << u"cmdSaveBank"_s;
    QTest::newRow("deposit number")
        << bank << 1 << u"txtDepNo"_s << int(Qt::Key_Return) << u"dtpDepDate"_s;
    QTest::newRow("deposit details, Tab")
        << bank << 1 << u"txtDepDetails"_s << int(Qt::Key_Tab) << u"txtDepAmount"_s;
    QTest::newRow("deposit amount")
        << bank << 1 << u"txtDepAmount"_s << int(Qt::Key_Return) << u"cmdDepSave"_s;
    QTest::newRow("withdrawal number")
        << bank << 2 << u"txtWdNo"_s << int(Qt::Key_Return) << u"dtpWdDate"_s;
    QTest::newRow("withdrawal details, Tab")
        << bank << 2 << u"txtWdDetails"_s << int(Qt::Key_Tab) << u"txtWdAmount"_s;
    QTest::newRow("withdrawal amount")
        << bank << 2 << u"txtWdAmount"_s << int(Qt::Key_Return) << u"cmdWdSave"_s;
    QTest::newRow("opening capital")
        << cash << 0 << u"txtOpening"_s << int(Qt::Key_Return) << u"cmdSaveOpening"_s;
    QTest::newRow("amount to add")
        << cash << 0 << u"txtAdd"_s << int(Qt::Key_Return) << u"txtDeduct"_s;
}

void tst_BankScreens::enterAndTabMoveOn()
{
    QFETCH(QString, screen);
    QFETCH(int, tab);
    QFETCH(QString, from);
    QFETCH(int, key);
    QFETCH(QString, to);
    // Saved before the screen is built, so that the entry tabs have a bank to offer.
    BankLedger(db()).saveBank({std::nullopt, u"First"_s, u"1"_s, u"1"_s});
    std::unique_ptr<QWidget> window;
    if (screen == u"frmBank"_s)
        window = std::make_unique<frmBank>();
    else
        window = std::make_unique<frmCashTr>();
    // frmCashTr has no "tabBank" to look up; its rows carry 0 and skip this.
    if (tab > 0)
        get<QTabWidget>(window.get(), "tabBank")->setCurrentIndex(tab);
    window->show();
    // Active, so that the focus checked below is the application's on any display.
    window->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(window.get()));
    QWidget *field = get<QWidget>(window.get(), from.toLatin1().constData());
    field->setFocus();
    // Makes sure the field has the focus to begin with, or the check after the key would prove
    // little.
    QCOMPARE(QApplication::focusWidget(), field);
    QTest::keyClick(field, Qt::Key(key));
    QVERIFY(QApplication::focusWidget());
    QCOMPARE(QApplication::focusWidget()->objectName(), to);
    // Runs for the two details boxes only. They hold several lines, so Tab must leave them without
    // adding a tab character, and Enter must stay inside.
    if (auto *details = qobject_cast<QPlainTextEdit *>(field)) {
        // Tab leaves the details as they were; Enter there is a new line.
        QCOMPARE(details->toPlainText(), QString());
        details->setFocus();
        QTest::keyClicks(details, u"Cash"_s);
        QTest::keyClick(details, Qt::Key_Return);
        QTest::keyClicks(details, u"Fees"_s);
        QCOMPARE(details->toPlainText(), u"Cash\nFees"_s);
        QCOMPARE(QApplication::focusWidget(), details);
    }
}

// Goes through the three bank lists in turn. Typing must neither change the bank nor count as a
// choice, while the arrow keys must do both.
void tst_BankScreens::theBankDropDownsTakeNoTyping()
{
    BankLedger ledger(db());
    ledger.saveBank({std::nullopt, u"First"_s, u"1"_s, u"1"_s});
    ledger.saveBank({std::nullopt, u"Second"_s, u"2"_s, u"2"_s});
    // The only entry belongs to the first bank, so on the report tab one row means the first bank
    // and none means the second.
    ledger.saveEntry(
        {EntryKind::Deposit, std::nullopt, u"1"_s, 1, QDate(2026, 12, 2), u"Fees"_s, u"2500"_s});
    frmBank screen;
    struct List
    {
        const char *name;
        int tab;
        // Null for the report tab, where the number of rows in the list shows the choice instead.
        const char *banner; // what shows the bank chosen
    };
    for (const List &choice : {List {"cboDepBank", 1, "lblDepBank"},
             List {"cboWdBank", 2, "lblWdBank"}, List {"cboRepBank", 3, nullptr}}) {
        get<QTabWidget>(&screen, "tabBank")->setCurrentIndex(choice.tab);
        auto *list = get<QComboBox>(&screen, choice.name);
        QVERIFY2(!list->isEditable(), choice.name);
        QCOMPARE(list->count(), 2);
        chooseBank(screen, choice.name, 0);
        int chosen = 0;
        // Connected after chooseBank(), which sends activated() itself and would otherwise be
        // counted.
        const QMetaObject::Connection counting =
            connect(list, &QComboBox::activated, this, [&chosen] { ++chosen; });
        // The items begin with the bank's number: typed, it would jump to the second bank.
        QTest::keyClicks(list, u"2S"_s);
        QVERIFY2(list->currentIndex() == 0, choice.name);
        QCOMPARE(chosen, 0);
        if (choice.banner)
            QCOMPARE(get<QLabel>(&screen, choice.banner)->text(), list->itemText(0));
        else
            QCOMPARE(get<QTableWidget>(&screen, "grdReport")->rowCount(), 1);
        // The list's own keys still choose.
        QTest::keyClick(list, Qt::Key_Down);
        QVERIFY2(list->currentIndex() == 1, choice.name);
        // One key press is one choice, not two.
        QCOMPARE(chosen, 1);
        if (choice.banner)
            QCOMPARE(get<QLabel>(&screen, choice.banner)->text(), list->itemText(1));
        else
            QCOMPARE(get<QTableWidget>(&screen, "grdReport")->rowCount(), 0);
        // The counter lives in this pass of the loop only, and the connection holds a reference to
        // it, so it must go before the pass ends.
        disconnect(counting);
    }
}

// The rights are set before each screen is built, and a second screen is used to see the effect of
// granting them.
void tst_BankScreens::adjustmentSavesNeedTheRight()
{
    currentUser().rights.set(1, Flag::RSav, false);
    frmCashTr screen;
    QVERIFY(!get<QPushButton>(&screen, "cmdSaveOpening")->isEnabled());
    get<QLineEdit>(&screen, "txtAdd")->setText(u"150"_s);
    // The amount alone would enable the button, as openingCapitalAndAdjustments() shows; the
    // missing right keeps it off.
    QVERIFY(!get<QPushButton>(&screen, "cmdSaveAdjustment")->isEnabled());
    // With the right, the opening capital's "Save" is offered until it is saved.
    currentUser().rights.set(1, Flag::RSav, true);
    frmCashTr granted;
    QVERIFY(get<QPushButton>(&granted, "cmdSaveOpening")->isEnabled());
    QVERIFY(get<QLineEdit>(&granted, "txtOpening")->isEnabled());
}

void tst_BankScreens::savesAreConfirmedInTheStatusLine()
{
    QSignalSpy status(&StatusLine::instance(), &StatusLine::posted);
    // Hands over the lines posted since the last call and empties the spy, so each comparison sees
    // only what the steps just before it caused.
    const auto lines = [&status] {
        QStringList texts;
        for (const QList<QVariant> &line : std::as_const(status))
            texts << line.first().toString();
        status.clear();
        return texts;
    };
    {
        frmBank screen;
        addBank(screen, u"First"_s);
        // Exactly one line for saving and clearing: "Clear" posts nothing.
        QCOMPARE(lines(), QStringList {u"Bank 1 saved at 10:00"_s});
        enter(screen, 1, 0, u"1000"_s);
        enter(screen, 2, 0, u"300"_s);
        QCOMPARE(lines(),
            (QStringList {u"Deposit 1 saved at 10:00"_s, u"Withdrawal 2 saved at 10:00"_s}));
        emit get<QTableWidget>(&screen, "grdWdEntries")->cellDoubleClicked(0, 1);
        m_messages->answers = {Messages::Answer::Yes};
        click(&screen, "cmdWdDelete");
        QCOMPARE(lines(), QStringList {u"Entry 2 deleted"_s});
        // A refused save says nothing there.
        click(&screen, "cmdWdSave");
        QCOMPARE(m_messages->shown.last().title, u"Details"_s);
        QCOMPARE(lines(), QStringList());
    }
    frmCashTr cash;
    get<QLineEdit>(&cash, "txtOpening")->setText(u"5000"_s);
    click(&cash, "cmdSaveOpening");
    get<QLineEdit>(&cash, "txtAdd")->setText(u"150"_s);
    click(&cash, "cmdSaveAdjustment");
    // The adjustment has number 2 because the opening capital took the first one.
    QCOMPARE(lines(),
        (QStringList {u"Opening capital saved at 10:00"_s, u"Cash adjustment 2 saved at 10:00"_s}));
    // The day's amounts are right-aligned.
    for (const int column : {4, 5})
        QCOMPARE(get<QTableWidget>(&cash, "grdToday")->item(0, column)->textAlignment(),
            int(Qt::AlignRight | Qt::AlignVCenter));
}

// Two presses of Enter are needed to save from the last field: one to reach the button and one to
// press it.
void tst_BankScreens::enterOnAFocusedButtonPressesIt()
{
    // Set on the application object, so it also reaches buttons of screens built later.
    installEnterPressesFocusedButton(qApp);
    frmBank screen;
    screen.show();
    screen.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&screen));
    get<QTabWidget>(&screen, "tabBank")->setCurrentIndex(0);
    get<QLineEdit>(&screen, "txtName")->setText(u"First"_s);
    get<QLineEdit>(&screen, "txtAccNo")->setText(u"AC-1"_s);
    get<QLineEdit>(&screen, "txtContact")->setText(u"0300"_s);
    // Enter in the last field moves onto "Save"; Enter there saves the bank.
    auto *contact = get<QLineEdit>(&screen, "txtContact");
    contact->setFocus();
    QTest::keyClick(contact, Qt::Key_Return);
    QCOMPARE(QApplication::focusWidget()->objectName(), u"cmdSaveBank"_s);
    // The first Enter only moved the focus; nothing may be stored yet.
    QCOMPARE(CountRecords(db(), u"Bank"_s, {}), 0);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    QCOMPARE(CountRecords(db(), u"Bank"_s, {}), 1);
    // A disabled button stays unpressed.
    auto *save = get<QPushButton>(&screen, "cmdSaveBank");
    save->setFocus();
    save->setEnabled(false);
    // The key is sent straight to the button, whatever has the focus once it is disabled.
    QTest::keyClick(save, Qt::Key_Enter);
    QCOMPARE(CountRecords(db(), u"Bank"_s, {}), 1);
}

// An entry is saved on the 14th and corrected on the 20th. The correction must keep the day of the
// entry and not take over the current one.
void tst_BankScreens::aLoadedEntryShowsItsOwnDate()
{
    frmBank screen;
    addBank(screen, u"First"_s);
    enter(screen, 1, 0, u"1000"_s);
    // Moved after the entry is saved; the screen built next takes the 20th as today.
    Clock::setFixed(QDateTime(QDate(2026, 12, 20), QTime(9, 0)));
    frmBank later;
    get<QTabWidget>(&later, "tabBank")->setCurrentIndex(1);
    chooseBank(later, "cboDepBank", 0);
    // A new entry is offered with today's date, until a stored one is loaded.
    QCOMPARE(get<QDateEdit>(&later, "dtpDepDate")->date(), QDate(2026, 12, 20));
    emit get<QTableWidget>(&later, "grdDepEntries")->cellDoubleClicked(0, 1);
    QCOMPARE(get<QDateEdit>(&later, "dtpDepDate")->date(), QDate(2026, 12, 14));
    get<QLineEdit>(&later, "txtDepAmount")->setText(u"1100"_s);
    click(&later, "cmdDepSave");
    QVERIFY(m_messages->shown.isEmpty());
    // Read straight from the table, since the box on the screen could show the right date while
    // another was stored.
    QCOMPARE(db().scalar(u"SELECT Dat FROM BStat WHERE NBR = 1"_s)->toDate(), QDate(2026, 12, 14));
}

// Starts a QApplication, which widgets need, and runs the private slots. The moc output is
// included below because the class with Q_OBJECT is declared in this source file and not in a
// header.
QTEST_MAIN(tst_BankScreens)
#include "tst_BankScreens.moc"
