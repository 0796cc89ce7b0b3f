/*
 * Runs the bank screen: a tab for bank records, one each for deposits and withdrawals, and one for
 * statements that can be listed, printed or exported. Stored data is handled through BankLedger on
 * the shared connection. The two entry tabs are built by one function and share the chosen bank in
 * m_bank, so a choice on one moves the other and refills both grids. A loaded record is kept
 * beside the boxes and handed over at saving, where a change made meanwhile can be reported;
 * clearAll drops it. Buttons are found by object name when rights are applied, so the tabs must be
 * built first.
 */
#include "frmBank.h"

#include "Clock.h"
#include "CommandRunner.h"
#include "DataHelpers.h"
#include "KeyFilters.h"
#include "ListFillers.h"
#include "Messages.h"
#include "Rights.h"
#include "SpreadsheetExport.h"
#include "report/ReportLauncher.h"

#include <QComboBox>
#include <QDateEdit>
#include <QFileDialog>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QStyle>
#include <QTabWidget>
#include <QTableWidget>
#include <QToolButton>
#include <QVBoxLayout>

namespace vireo {

using namespace Qt::StringLiterals;
using namespace vireo::accounts;

namespace {

constexpr int kAccounts = 1;
// The values are the tab indexes, so their order must match the addTab calls in the constructor.
enum Tab { BankTab, DepositTab, WithdrawalTab, ReportTab };

QDateEdit *datePicker(QWidget *parent, const QString &name)
{
    auto *picker = new QDateEdit(Clock::today(), parent);
    picker->setObjectName(name);
    picker->setDisplayFormat(u"dd/MM/yyyy"_s);
    picker->setCalendarPopup(true);
    return picker;
}

QLineEdit *field(QWidget *parent, const QString &name)
{
    auto *box = new QLineEdit(parent);
    box->setObjectName(name);
    installFocusHighlight(box);
    installEnterMovesNext(box);
    return box;
}

// Cells cannot be edited because their text is used as data: loadBank and loadEntry read the
// record number from column 1.
QTableWidget *listGrid(QWidget *parent, const QString &name)
{
    auto *grid = new QTableWidget(parent);
    grid->setObjectName(name);
    grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    return grid;
}

// Widths start at column 1; column 0 keeps its own. The list 600, 2500 sets columns 1 and 2.
void setWidths(QTableWidget *grid, std::initializer_list<int> twips)
{
    int column = 1;
    for (const int width : twips)
        grid->setColumnWidth(column++, twipsToPixels(width));
}

// Dates of a grid column as "dd-MM-yy"; amounts of the given columns as "0.00", right-aligned.
void formatColumns(QTableWidget *grid, int dateColumn, std::initializer_list<int> moneyColumns)
{
    // The cells are used without a null check, so each row needs an item in the named columns. A
    // date column of 0 means that the grid has no date to format.
    for (int row = 0; row < grid->rowCount(); ++row) {
        if (dateColumn > 0) {
            QTableWidgetItem *item = grid->item(row, dateColumn);
            // The first ten characters are the date part: "2024-03-05T00:00:00" becomes
            // "05-03-24". Text that is not an ISO date stays as it is.
            const QDate date = QDate::fromString(item->text().left(10), Qt::ISODate);
            if (date.isValid())
                item->setText(date.toString(u"dd-MM-yy"_s));
        }
        for (const int column : moneyColumns) {
            QTableWidgetItem *item = grid->item(row, column);
            item->setText(moneyOrZero(item->text()).toString(2));
            item->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
        }
    }
}

// With nothing selected the list has no key, and the result is no bank rather than bank 0.
std::optional<qint64> chosenBank(const QComboBox *list)
{
    const QVariant key = list->currentData(ItemKeyRole);
    if (!key.isValid())
        return std::nullopt;
    return key.toLongLong();
}

} // namespace

frmBank::frmBank(QWidget *parent)
    : QWidget(parent)
    , m_tabs(new QTabWidget(this))
    , m_choosePath([this] {
        return QFileDialog::getSaveFileName(this, tr("Export"), QString(), u"Excel (*.xlsx)"_s);
    })
    , m_open(openWithDesktop)
{
    setObjectName(u"frmBank"_s);
    setWindowTitle(u"Bank Ledger"_s);
    auto *heading = new QLabel(u"Bank Section"_s, this);
    heading->setObjectName(u"lblHeading"_s);
    heading->setStyleSheet(u"font-size: 14pt; font-weight: bold;"_s);
    auto *today = new QLabel(QLocale::c().toString(Clock::today(), u"MMM dd,yyyy"_s), this);
    today->setObjectName(u"lblDate"_s);
    m_tabs->setObjectName(u"tabBank"_s);
    // The first tab added becomes current and makes the tab widget emit currentChanged. That
    // signal is therefore connected only after the last tab is built, since tabChanged calls
    // clearAll, which uses the boxes of both entry tabs.
    m_tabs->addTab(buildBankTab(), u"Add Remove Bank"_s);
    m_tabs->addTab(buildEntryTab(m_deposit, u"Dep"_s), u"Deposite"_s);
    m_tabs->addTab(buildEntryTab(m_withdrawal, u"Wd"_s), u"Withdrawal"_s);
    m_tabs->addTab(buildReportTab(), u"Reports"_s);
    connect(m_tabs, &QTabWidget::currentChanged, this, &frmBank::tabChanged);
    auto *exit = commandButton(this, u"cmdExit"_s, u"Exit"_s);
    connect(exit, &QPushButton::clicked, this, &frmBank::closeRequested);
    auto *top = new QHBoxLayout;
    top->addStretch();
    top->addWidget(heading);
    top->addStretch();
    top->addWidget(today);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addWidget(m_tabs, 1);
    layout->addWidget(exit, 0, Qt::AlignRight);

    clearAll();
    // Balances are worked out anew before the bank list and the entry grids are filled, so that
    // the first figures shown are the recomputed ones.
    runCommand([] { BankLedger(SharedConnection()).recomputeAll(); });
    fillBankList();
    // Filling the deposit list also selects a bank, and through bankChosen it fills the withdrawal
    // list and both grids.
    fillBankChoice(m_deposit.bank);
    applyRights();
}

// Replaces the file dialog and the opening of the finished file, for instance to export without a
// desktop. exportStatement calls both without a check, so neither may be empty.
void frmBank::setExportHooks(
    std::function<QString()> choosePath, std::function<void(const QString &)> open)
{
    m_choosePath = std::move(choosePath);
    m_open = std::move(open);
}

QWidget *frmBank::buildBankTab()
{
    auto *tab = new QWidget(this);
    // The code is only shown: clearAll puts the next number here, and saveBank the one that was
    // stored.
    m_code = field(tab, u"txtCode"_s);
    m_code->setReadOnly(true);
    m_name = field(tab, u"txtName"_s);
    m_accountNo = field(tab, u"txtAccNo"_s);
    m_contact = field(tab, u"txtContact"_s);
    auto *form = new QFormLayout;
    form->addRow(u"Code:"_s, m_code);
    form->addRow(u"Name:"_s, m_name);
    form->addRow(u"Account No."_s, m_accountNo);
    form->addRow(u"Contact #:"_s, m_contact);
    auto *save = commandButton(tab, u"cmdSaveBank"_s, u"&Save"_s);
    auto *clear = commandButton(tab, u"cmdClearBank"_s, u"&Clear"_s);
    auto *remove = commandButton(tab, u"cmdDeleteBank"_s, u"&Delete"_s);
    // The bank list's report has no action of its own.
    commandButton(tab, u"cmdBankReport"_s, u"&Report"_s);
    auto *buttons = new QHBoxLayout;
    // The buttons are found by the names given just above, and the order here is their order on
    // the screen.
    for (const char *name : {"cmdSaveBank", "cmdClearBank", "cmdDeleteBank", "cmdBankReport"})
        buttons->addWidget(tab->findChild<QPushButton *>(QLatin1StringView(name)));
    m_banks = listGrid(tab, u"grdBanks"_s);
    auto *layout = new QVBoxLayout(tab);
    layout->addLayout(form);
    layout->addLayout(buttons);
    layout->addWidget(m_banks, 1);
    connect(save, &QPushButton::clicked, this, &frmBank::saveBank);
    connect(clear, &QPushButton::clicked, this, &frmBank::clearAll);
    connect(remove, &QPushButton::clicked, this, &frmBank::deleteBank);
    connect(
        m_banks, &QTableWidget::cellDoubleClicked, this, [this](int row, int) { loadBank(row); });
    return tab;
}

// Builds one entry tab and fills the given struct with its widgets. The prefix goes into the
// object names: "Dep" gives cmdDepSave, which applyRights looks up, so a new prefix must be
// changed there as well.
QWidget *frmBank::buildEntryTab(EntryTab &entry, const QString &prefix)
{
    auto *tab = new QWidget(this);
    entry.bank = new QComboBox(tab);
    entry.bank->setObjectName(u"cbo"_s + prefix + u"Bank"_s);
    entry.bank->setEditable(false); // a bank is chosen from the list only
    entry.number = field(tab, u"txt"_s + prefix + u"No"_s);
    // The number is shown but not typed; saveEntry opens the box when the ledger refuses the
    // number.
    entry.number->setReadOnly(true);
    installKeyFilter(entry.number, KeyFilterKind::DigitsOnly);
    entry.date = datePicker(tab, u"dtp"_s + prefix + u"Date"_s);
    entry.details = new QPlainTextEdit(tab);
    entry.details->setObjectName(u"txt"_s + prefix + u"Details"_s);
    entry.details->setMaximumHeight(70);
    entry.amount = field(tab, u"txt"_s + prefix + u"Amount"_s);
    installKeyFilter(entry.amount, KeyFilterKind::DigitsOnly);
    auto *form = new QFormLayout;
    form->addRow(u"Bank Name:"_s, entry.bank);
    form->addRow(u"TSNO."_s, entry.number);
    form->addRow(u"Date:"_s, entry.date);
    form->addRow(u"Details:"_s, entry.details);
    form->addRow(u"Amount:"_s, entry.amount);
    auto *save = commandButton(tab, u"cmd"_s + prefix + u"Save"_s, u"Save"_s);
    auto *remove = commandButton(tab, u"cmd"_s + prefix + u"Delete"_s, u"Delete"_s);
    auto *clear = commandButton(tab, u"cmd"_s + prefix + u"Clear"_s, u"Clear"_s);
    auto *buttons = new QHBoxLayout;
    for (QPushButton *b : {save, remove, clear})
        buttons->addWidget(b);
    entry.banner = new QLabel(tab);
    entry.banner->setObjectName(u"lbl"_s + prefix + u"Bank"_s);
    entry.banner->setStyleSheet(u"font-size: 12pt; font-weight: bold;"_s);
    entry.balance = new QLabel(u"0"_s, tab);
    entry.balance->setObjectName(u"lbl"_s + prefix + u"Balance"_s);
    auto *bannerRow = new QHBoxLayout;
    bannerRow->addWidget(entry.banner, 1);
    bannerRow->addWidget(new QLabel(u"Current Balance:"_s, tab));
    bannerRow->addWidget(entry.balance);
    entry.grid = listGrid(tab, u"grd"_s + prefix + u"Entries"_s);
    auto *layout = new QVBoxLayout(tab);
    layout->addLayout(form);
    layout->addLayout(buttons);
    layout->addLayout(bannerRow);
    layout->addWidget(entry.grid, 1);

    // The lambdas keep this pointer after the function has returned, so the struct must be a
    // member of the form and not a local.
    EntryTab *self = &entry;
    connect(save, &QPushButton::clicked, this, [this, self] { saveEntry(*self); });
    connect(remove, &QPushButton::clicked, this, [this, self] { deleteEntry(*self); });
    connect(clear, &QPushButton::clicked, this, &frmBank::clearAll);
    // The activated signal comes only from a choice by the user. When bankChosen sets the other
    // list itself, it is not called again.
    connect(entry.bank, &QComboBox::activated, this, [this, self] { bankChosen(self->bank); });
    connect(entry.grid, &QTableWidget::cellDoubleClicked, this,
        [this, self](int row, int) { loadEntry(*self, row); });
    return tab;
}

QWidget *frmBank::buildReportTab()
{
    auto *tab = new QWidget(this);
    auto *frame = new QGroupBox(u"Criteria"_s, tab);
    m_reportBank = new QComboBox(frame);
    m_reportBank->setObjectName(u"cboRepBank"_s);
    m_from = datePicker(frame, u"dtpFrom"_s);
    m_to = datePicker(frame, u"dtpTo"_s);
    m_all = new QRadioButton(u"All"_s, frame);
    m_all->setObjectName(u"optAll"_s);
    // Radio buttons in one frame exclude each other, so one type is chosen from the start.
    // criteria treats "All" as the case left over when neither of the others is checked.
    m_all->setChecked(true);
    m_deposits = new QRadioButton(u"Deposite"_s, frame);
    m_deposits->setObjectName(u"optDeposite"_s);
    m_withdrawals = new QRadioButton(u"Withdrawal"_s, frame);
    m_withdrawals->setObjectName(u"optWithdrawal"_s);
    auto *types = new QHBoxLayout;
    for (QRadioButton *option : {m_all, m_deposits, m_withdrawals})
        types->addWidget(option);
    auto *form = new QFormLayout(frame);
    form->addRow(u"Bank :"_s, m_reportBank);
    form->addRow(u"From Date:"_s, m_from);
    form->addRow(u"To Date:"_s, m_to);
    form->addRow(u"Transaction Type:"_s, types);
    auto *list = commandButton(tab, u"cmdList"_s, u"List"_s);
    auto *report = commandButton(tab, u"cmdReport"_s, u"Report"_s);
    auto *exportButton = new QToolButton(tab);
    exportButton->setObjectName(u"cmdExport"_s);
    exportButton->setIcon(style()->standardIcon(QStyle::SP_DialogSaveButton));
    exportButton->setToolTip(tr("Export the list to a spreadsheet"));
    m_progress = new QProgressBar(tab);
    m_progress->setObjectName(u"prgExport"_s);
    // Hidden until exportStatement shows it for the length of an export.
    m_progress->hide();
    auto *buttons = new QHBoxLayout;
    buttons->addWidget(list);
    buttons->addWidget(report);
    buttons->addWidget(exportButton);
    buttons->addStretch();
    m_report = listGrid(tab, u"grdReport"_s);
    auto *layout = new QVBoxLayout(tab);
    layout->addWidget(frame);
    layout->addWidget(m_progress);
    layout->addLayout(buttons);
    layout->addWidget(m_report, 1);
    connect(list, &QPushButton::clicked, this, &frmBank::listStatement);
    connect(report, &QPushButton::clicked, this, &frmBank::printStatement);
    connect(exportButton, &QToolButton::clicked, this, &frmBank::exportStatement);
    // A choice of bank lists at once. A change of date or type waits for the "List" button.
    connect(m_reportBank, &QComboBox::activated, this, &frmBank::listStatement);
    return tab;
}

// Disables what the user may not do. The names must match those given when the tabs were built:
// findChild gives null for an unknown name, and the result is used unchecked.
void frmBank::applyRights()
{
    const SectionRights &rights = currentUser().rights;
    const bool save = rights.has(kAccounts, Flag::RSav);
    const bool remove = rights.has(kAccounts, Flag::Rdlt);
    const bool report = rights.has(kAccounts, Flag::RRPt);
    for (const char *name : {"cmdSaveBank", "cmdDepSave", "cmdWdSave"})
        findChild<QPushButton *>(QLatin1StringView(name))->setEnabled(save);
    for (const char *name : {"cmdDeleteBank", "cmdDepDelete", "cmdWdDelete"})
        findChild<QPushButton *>(QLatin1StringView(name))->setEnabled(remove);
    for (const char *name : {"cmdBankReport", "cmdList", "cmdReport"})
        findChild<QPushButton *>(QLatin1StringView(name))->setEnabled(report);
}

// Prepares the tab being opened. The entry tabs refill their bank list, so a bank added meanwhile
// appears; the report tab starts again with the current month.
void frmBank::tabChanged(int index)
{
    if (index == DepositTab || index == WithdrawalTab) {
        EntryTab &entry = index == DepositTab ? m_deposit : m_withdrawal;
        fillBankChoice(entry.bank);
    } else if (index == ReportTab) {
        fillBankChoice(m_reportBank);
        const QDate today = Clock::today();
        // Steps back to the first of the month: on the 17th, 1 - 17 = -16 days leads to the 1st.
        // Both dates are set before the listing, because criteria reads them from the pickers.
        m_from->setDate(today.addDays(1 - today.day()));
        m_to->setDate(today);
        listStatement();
    }
    // Runs on each change of tab, so a record loaded on the tab just left is no longer loaded, and
    // text not saved is gone.
    clearAll();
}

// Returns the entry and bank boxes to the state for a new record. The statement's bank, dates and
// type are left alone.
void frmBank::clearAll()
{
    // Date pickers and lists can hold line edits of their own as children. Those are skipped, as
    // clearing them would wipe the text of a picker or list behind its back.
    for (QLineEdit *box : findChildren<QLineEdit *>()) {
        if (!qobject_cast<QDateEdit *>(box->parentWidget()) &&
            !qobject_cast<QComboBox *>(box->parentWidget()))
            box->clear();
    }
    for (EntryTab *entry : {&m_deposit, &m_withdrawal}) {
        entry->details->clear();
        entry->date->setDate(Clock::today());
        // Without a loaded entry the next save is passed on as a new one.
        entry->loaded.reset();
    }
    m_loadedBank.reset();
    runCommand([this] {
        BankLedger ledger(SharedConnection());
        // Deposits and withdrawals share one series, so both tabs show the same next number. After
        // a save, saveEntry replaces it with the number really used.
        const QString entry = QString::number(ledger.nextEntryNumber());
        m_deposit.number->setText(entry);
        m_withdrawal.number->setText(entry);
        m_code->setText(QString::number(ledger.nextBankNumber()));
    });
}

void frmBank::fillBankList()
{
    runCommand([this] {
        FillGrid(SharedConnection(), BankLedger::bankListQuery(), {}, m_banks);
        setWidths(m_banks, {600, 2500, 1700, 1700, 1200});
        // The bank list has no date to format, hence the 0; column 5 is its only amount.
        formatColumns(m_banks, 0, {5});
    });
}

// Refills a bank list and keeps the choice if that bank is still in it. Otherwise the first bank
// is chosen, or none when the list is empty.
void frmBank::fillBankChoice(QComboBox *list)
{
    // The key is read before the refill, since the position of a bank can change when the list is
    // built again.
    const QVariant kept = list->currentData(ItemKeyRole);
    runCommand([&] {
        FillList(SharedConnection(), BankLedger::bankChoiceQuery(), {}, list, true, false);
    });
    const int index = kept.isValid() ? list->findData(kept, ItemKeyRole) : -1;
    list->setCurrentIndex(index >= 0 ? index : (list->count() > 0 ? 0 : -1));
    // Setting the index in code does not emit activated, so bankChosen is called directly. The
    // report list is left out because its bank is independent of m_bank.
    if (list != m_reportBank)
        bankChosen(list);
}

// Makes the list's bank the current one for both entry tabs. Entries loaded from another bank are
// released first, then the other list and both banners follow, and last the grids and the balance.
void frmBank::bankChosen(QComboBox *list)
{
    runCommand([&] {
        const std::optional<qint64> chosen = chosenBank(list);
        for (EntryTab *entry : {&m_deposit, &m_withdrawal}) {
            // An entry loaded or saved on another bank is never changed from this one: the
            // next save is a new entry of the chosen bank.
            if (entry->loaded && chosen != std::optional(entry->loaded->bank)) {
                entry->loaded.reset();
                entry->number->setText(
                    QString::number(BankLedger(SharedConnection()).nextEntryNumber()));
            }
        }
        m_bank = chosen;
        // One bank serves both entry tabs.
        for (EntryTab *entry : {&m_deposit, &m_withdrawal}) {
            // The other list may not hold the bank yet: after the constructor has filled the
            // deposit list, the withdrawal list is still empty. It is then filled before its index
            // is set.
            if (entry->bank != list && m_bank) {
                if (entry->bank->findData(*m_bank, ItemKeyRole) < 0)
                    FillList(SharedConnection(), BankLedger::bankChoiceQuery(), {}, entry->bank,
                        true, false);
                entry->bank->setCurrentIndex(entry->bank->findData(*m_bank, ItemKeyRole));
            }
            entry->banner->setText(list->currentText());
        }
        bankLedger();
    });
}

// Shows the entries of m_bank on both tabs, each with its own kind, and one balance for both. It
// changes nothing stored, so it also serves as the refresh after a save or a deletion.
void frmBank::bankLedger()
{
    runCommand([this] {
        Database &db = SharedConnection();
        // With no bank chosen the queries run for number 0.
        const qint64 bank = m_bank.value_or(0);
        for (EntryTab *entry : {&m_deposit, &m_withdrawal}) {
            const auto [sql, values] = BankLedger::entryListQuery(entry->kind, bank);
            FillGrid(db, sql, values, entry->grid);
            setWidths(entry->grid, {800, 1200, 4500, 1500, 1500});
            formatColumns(entry->grid, 2, {4, 5});
        }
        // A bank without entries shows a plain "0", while one whose entries cancel out shows
        // "0.00".
        const bool hasEntries = CountRecords(db, u"BStat"_s, u"BSNO = ?"_s, {bank}) > 0;
        const QString balance =
            hasEntries ? BankLedger(db).currentBalance(bank).toString(2) : u"0"_s;
        m_deposit.balance->setText(balance);
        m_withdrawal.balance->setText(balance);
    });
}

// Shows the refusal first and moves the focus afterwards, so that the user ends up in the box
// concerned. A null box leaves the focus where it is.
void frmBank::refuse(const LedgerRefused &refused, QWidget *focus)
{
    Messages::instance().critical(refused.title(), refused.text());
    if (focus)
        focus->setFocus();
}

// Stores the bank in the boxes, as a change of m_loadedBank or as a new bank if none is loaded.
// Only a successful save goes on to refill the list.
void frmBank::saveBank()
{
    if (!checkRight({kAccounts, Flag::RSav}))
        return;
    const BankSave bank {m_loadedBank, m_name->text(), m_accountNo->text(), m_contact->text()};
    runCommand([&] {
        try {
            BankRecord saved;
            const qint64 number = BankLedger(SharedConnection()).saveBank(bank, &saved);
            m_code->setText(QString::number(number));
            // The stored record becomes the loaded one, so saving again changes this bank and is
            // compared with what was just written.
            m_loadedBank = saved;
        } catch (const ChangedMeanwhile &changed) {
            // Yes replaces the typed text with the stored bank. No keeps the boxes and the old
            // loaded record, so the next save is compared with that old record again.
            if (Messages::instance().ask(changed.title(), changed.text(), Messages::Answer::Yes) ==
                Messages::Answer::Yes)
                showBank(changed.number);
            return;
        } catch (const LedgerRefused &refused) {
            // The keys are the field names a refusal carries. A name not listed gives a null
            // pointer, and refuse then leaves the focus alone.
            const QHash<QString, QWidget *> boxes {
                {u"name"_s, m_name}, {u"accountNo"_s, m_accountNo}, {u"contact"_s, m_contact}};
            refuse(refused, boxes.value(refused.field));
            return;
        }
        fillBankList();
    });
}

// Column 1 of the list holds the bank's number. The bank itself is read again by showBank and not
// taken from the grid, which may be out of date.
void frmBank::loadBank(int row)
{
    if (row < 0 || !checkRight({kAccounts, Flag::REDT}))
        return;
    showBank(m_banks->item(row, 1)->text().toLongLong());
}

void frmBank::showBank(qint64 number)
{
    // The boxes show the bank as stored now; its save compares with what was shown.
    runCommand([&] {
        const auto bank = BankLedger(SharedConnection()).bank(number);
        // The bank is gone: the list is refilled so that it disappears, and the boxes keep what
        // they had.
        if (!bank) {
            fillBankList();
            return;
        }
        m_code->setText(QString::number(bank->number));
        m_name->setText(bank->name);
        m_accountNo->setText(bank->accountNo);
        m_contact->setText(bank->contact);
        m_loadedBank = bank;
    });
}

void frmBank::deleteBank()
{
    if (!checkRight({kAccounts, Flag::Rdlt}))
        return;
    runCommand([this] {
        try {
            // Only a bank loaded from the list: the code shown after "Clear" is a preview.
            if (!m_loadedBank)
                throw LedgerRefused({BankTitle, InvalidBankText, u"name"_s});
            BankLedger(SharedConnection()).deleteBank(m_loadedBank->number);
        } catch (const LedgerRefused &refused) {
            // A refusal that names a field leads to the name box; one without a field only shows
            // its message.
            refuse(refused, refused.field.isEmpty() ? nullptr : m_name);
            return;
        }
        // Done only after a deletion. A refusal returns earlier and leaves the loaded bank in the
        // boxes.
        clearAll();
        fillBankList();
    });
}

// Stores a deposit or a withdrawal, depending on the tab's kind. With a loaded entry it is a
// correction, without one a new entry.
void frmBank::saveEntry(EntryTab &entry)
{
    if (!checkRight({kAccounts, Flag::RSav}))
        return;
    // The number and amount go over as typed text and the bank may be missing. Judging them is
    // left to BankLedger, whose refusals name the box to go back to.
    const EntrySave save {entry.kind, entry.loaded, entry.number->text(), m_bank,
        entry.date->date(), entry.details->toPlainText(), entry.amount->text()};
    runCommand([&] {
        try {
            BankEntry saved;
            const qint64 number = BankLedger(SharedConnection()).saveEntry(save, &saved);
            entry.number->setText(QString::number(number));
            // Saved again, the entry is corrected in place, as on the other entry screens.
            entry.loaded = saved;
        } catch (const ChangedMeanwhile &changed) {
            if (Messages::instance().ask(changed.title(), changed.text(), Messages::Answer::Yes) ==
                Messages::Answer::Yes)
                showEntry(entry, changed.number);
            return;
        } catch (const LedgerRefused &refused) {
            // The number box is normally read-only; when the number itself is refused it is
            // opened, so that the user can type another.
            if (refused.field == u"number"_s)
                entry.number->setReadOnly(false);
            const QHash<QString, QWidget *> boxes {{u"number"_s, entry.number},
                {u"details"_s, entry.details}, {u"amount"_s, entry.amount}};
            refuse(refused, boxes.value(refused.field));
            return;
        }
        // An entry changes both the grids with the balance and the amount column of the bank list,
        // so both are filled again.
        bankLedger();
        fillBankList();
        if (entry.kind == EntryKind::Withdrawal)
            entry.number->setFocus();
    });
}

// Column 1 of the entry grid holds the number; the entry is then read again from the ledger by
// showEntry.
void frmBank::loadEntry(EntryTab &entry, int row)
{
    if (row < 0 || !checkRight({kAccounts, Flag::REDT}))
        return;
    showEntry(entry, entry.grid->item(row, 1)->text().toLongLong());
}

void frmBank::showEntry(EntryTab &entry, qint64 number)
{
    // The boxes show the entry as stored now; its save compares with what was shown.
    runCommand([&] {
        const auto stored = BankLedger(SharedConnection()).entry(number);
        // The entry is gone: the grids are refilled so that its row disappears, and the boxes stay
        // as they were.
        if (!stored) {
            bankLedger();
            return;
        }
        entry.number->setText(QString::number(stored->number));
        entry.details->setPlainText(stored->details);
        // The single amount box serves both kinds. A deposit of 500 shows 500; with a deposit of 0
        // and a withdrawal of 200 it shows 200.
        const Decimal amount = stored->deposit != Decimal() ? stored->deposit : stored->withdrawal;
        entry.amount->setText(amount.toShortString());
        entry.loaded = stored;
    });
}

void frmBank::deleteEntry(EntryTab &entry)
{
    if (!checkRight({kAccounts, Flag::Rdlt}))
        return;
    // Only an entry loaded from the grid: the number shown after "Clear" is a preview.
    if (!entry.loaded)
        return;
    Messages &messages = Messages::instance();
    // No is the preset answer, so a stray Enter does not delete the entry.
    if (messages.ask(QString(), DeleteEntryText, Messages::Answer::No) != Messages::Answer::Yes)
        return;
    runCommand([&] {
        // A false result means there was nothing left to delete. That is reported, but the screen
        // is still refreshed below, so the vanished row goes from the grid.
        if (!BankLedger(SharedConnection()).deleteEntry(entry.loaded->number))
            Messages::instance().critical(BankTitle,
                tr("The entry %1 is no longer there: it may have been deleted on another "
                   "workstation.")
                    .arg(entry.loaded->number));
        // This resets entry.loaded, so it must come after the last use of the entry's number
        // above.
        clearAll();
        bankLedger();
        fillBankList();
    });
}

// Reads the statement's choices from the widgets. Listing and printing both use it, so they select
// by the same rules.
StatementCriteria frmBank::criteria() const
{
    StatementCriteria c;
    c.bank = chosenBank(m_reportBank);
    c.from = m_from->date();
    c.to = m_to->date();
    c.filter = m_deposits->isChecked()
        ? EntryFilter::Deposits
        : (m_withdrawals->isChecked() ? EntryFilter::Withdrawals : EntryFilter::All);
    return c;
}

void frmBank::listStatement()
{
    runCommand([this] {
        const auto [sql, values] = BankLedger::statementQuery(criteria());
        FillGrid(SharedConnection(), sql, values, m_report);
        // The statement's date is in column 2 and its amounts are in columns 4 to 6.
        formatColumns(m_report, 2, {4, 5, 6});
    });
}

void frmBank::printStatement()
{
    if (!checkRight({kAccounts, Flag::RRPt}))
        return;
    runCommand(
        [this] {
            // Read once and used for both the period label and the query, so the heading matches
            // the rows printed. The rows come from a new query, not from the grid.
            const StatementCriteria c = criteria();
            report::ReportContext context;
            context.labelTexts = {
                {u"lblBank"_s, BankLedger::statementBankText(m_reportBank->currentText())},
                {u"lblPeriod"_s, BankLedger::statementPeriodText(c)},
                {u"lblReportDate"_s, Clock::today().toString(u"dd/MM/yyyy"_s)}};
            const auto [sql, values] = BankLedger::statementQuery(c);
            report::ShowReportOnWidePrinter(report::buildReport(SharedConnection(),
                                                u"rptBankStat"_s, sql, values, true, true, context),
                this);
        },
        u"Error"_s);
}

// Writes the grid as it stands, including its formatted dates and amounts, without asking the
// database again. Choices changed since the last listing have no effect on the file.
void frmBank::exportStatement()
{
    // The maximum is the number of cells: 20 rows of 7 columns give 140. It is kept at 1 or more
    // because a bar with both limits at 0 shows a busy animation instead of progress.
    m_progress->setMaximum(std::max(1, m_report->rowCount() * m_report->columnCount()));
    m_progress->setValue(0);
    if (m_report->rowCount() == 0) {
        Messages::instance().information(QString(), tr("Zero records to export"));
        return;
    }
    const QString path = m_choosePath();
    // An empty path means that no file was chosen, and the export ends without a message.
    if (path.isEmpty())
        return;
    m_progress->show();
    runCommand(
        [&] {
            exportGridXlsx(path, u"Bank Statement"_s, m_report,
                [this](int done) { m_progress->setValue(done); });
            // Runs after the export call has returned, so the file is opened only once it has been
            // written.
            m_open(path);
        },
        u"Error"_s);
    m_progress->hide();
}

} // namespace vireo
