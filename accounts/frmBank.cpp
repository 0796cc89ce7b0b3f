/*
 * Runs a four-tab window on top of BankLedger: banks, deposits, withdrawals and a statement. The
 * two entry tabs share one set of methods, each working on an EntryTab that bundles the tab's
 * widgets with its loaded entry, and both follow the single bank in m_bank, which bankChosen sets.
 * A double-clicked row is read again from the ledger and kept as the loaded record; a later save
 * hands it back, and ChangedMeanwhile reports a conflict. After a save or delete the affected
 * grids are filled again. The constructor has to bundle the widgets before it wires, clears and
 * fills the tabs.
 */
#include "frmBank.h"

#include "ui_frmBank.h"

#include "Clock.h"
#include "CommandRunner.h"
#include "DataHelpers.h"
#include "KeyFilters.h"
#include "ListFillers.h"
#include "Messages.h"
#include "Rights.h"
#include "SpreadsheetExport.h"
#include "StatusLine.h"
#include "report/ReportLauncher.h"

#include <QComboBox>
#include <QDateEdit>
#include <QFileDialog>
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

namespace vireo {

using namespace Qt::StringLiterals;
using namespace vireo::accounts;

namespace {

// The rights section named in each permission check of this window.
constexpr int kAccounts = 1;
// The values must follow the page order of tabBank, because tabChanged compares them with the
// index the tab widget reports.
enum Tab { BankTab, DepositTab, WithdrawalTab, ReportTab };

// Column 0 is skipped: with {600, 2500} column 1 gets 600 twips and column 2 gets 2500, each
// converted to pixels.
void setWidths(QTableWidget *grid, std::initializer_list<int> twips)
{
    int column = 1;
    for (const int width : twips)
        grid->setColumnWidth(column++, twipsToPixels(width));
}

// Dates of a grid column as "dd-MM-yy"; amounts of the given columns as "0.00", right-aligned.
void formatColumns(QTableWidget *grid, int dateColumn, std::initializer_list<int> moneyColumns)
{
    for (int row = 0; row < grid->rowCount(); ++row) {
        // A dateColumn of 0 means that the grid has no date to format.
        if (dateColumn > 0) {
            QTableWidgetItem *item = grid->item(row, dateColumn);
            // The first ten characters hold the ISO date, so a time behind it is cut off:
            // "2024-03-05 00:00:00" becomes "05-03-24". Text that is no date stays as it is.
            const QDate date = QDate::fromString(item->text().left(10), Qt::ISODate);
            if (date.isValid())
                item->setText(date.toString(u"dd-MM-yy"_s));
        }
        // Expects a filled grid: each cell of these columns must hold an item.
        for (const int column : moneyColumns) {
            QTableWidgetItem *item = grid->item(row, column);
            item->setText(moneyOrZero(item->text()).toString(2));
            item->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
        }
    }
}

// Gives no bank when nothing is selected or the item carries no key. The test matters because
// toLongLong would turn an invalid QVariant into 0, which would pass for a bank number.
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
    , ui(std::make_unique<Ui::frmBank>())
    , m_choosePath([this] {
        // A cancelled dialog returns an empty path, which exportStatement takes as a request to
        // stop.
        return QFileDialog::getSaveFileName(this, tr("Export"), QString(), u"Excel (*.xlsx)"_s);
    })
    , m_open(openWithDesktop)
{
    ui->setupUi(this);
    ui->lblDate->setText(QLocale::c().toString(Clock::today(), u"MMM dd,yyyy"_s));
    setUpBankTab();
    // setUpEntryTab keeps the address of this member in its connections, so both tabs are assigned
    // before it runs and have to live as long as the form.
    m_deposit = {.kind = EntryKind::Deposit,
        .bank = ui->cboDepBank,
        .number = ui->txtDepNo,
        .date = ui->dtpDepDate,
        .details = ui->txtDepDetails,
        .amount = ui->txtDepAmount,
        .banner = ui->lblDepBank,
        .balance = ui->lblDepBalance,
        .grid = ui->grdDepEntries,
        .save = ui->cmdDepSave,
        .remove = ui->cmdDepDelete,
        .clear = ui->cmdDepClear,
        .loaded = std::nullopt};
    m_withdrawal = {.kind = EntryKind::Withdrawal,
        .bank = ui->cboWdBank,
        .number = ui->txtWdNo,
        .date = ui->dtpWdDate,
        .details = ui->txtWdDetails,
        .amount = ui->txtWdAmount,
        .banner = ui->lblWdBank,
        .balance = ui->lblWdBalance,
        .grid = ui->grdWdEntries,
        .save = ui->cmdWdSave,
        .remove = ui->cmdWdDelete,
        .clear = ui->cmdWdClear,
        .loaded = std::nullopt};
    setUpEntryTab(m_deposit);
    setUpEntryTab(m_withdrawal);
    setUpReportTab();
    // Connected after setupUi, so a page selected while the widgets are built does not reach
    // tabChanged.
    connect(ui->tabBank, &QTabWidget::currentChanged, this, &frmBank::tabChanged);
    connect(ui->cmdExit, &QPushButton::clicked, this, &frmBank::closeRequested);

    clearAll();
    // Runs before the lists are filled, so that the grids and balance labels are read after the
    // recomputation.
    runCommand([] { BankLedger(SharedConnection()).recomputeAll(); });
    fillBankList();
    // Filling this list also selects a bank and, through bankChosen, fills both entry grids and
    // brings the withdrawal tab's list to the same bank.
    fillBankChoice(m_deposit.bank);
    applyRights();
}

frmBank::~frmBank() = default;

// Replaces both hooks together. exportStatement calls them without testing them, so neither may be
// an empty function.
void frmBank::setExportHooks(
    std::function<QString()> choosePath, std::function<void(const QString &)> open)
{
    m_choosePath = std::move(choosePath);
    m_open = std::move(open);
}

void frmBank::setUpBankTab()
{
    for (QLineEdit *box : {ui->txtCode, ui->txtName, ui->txtAccNo, ui->txtContact}) {
        installFocusHighlight(box);
        installEnterMovesNext(box);
    }
    connect(ui->cmdSaveBank, &QPushButton::clicked, this, &frmBank::saveBank);
    // "Clear" on one tab empties the boxes of all tabs, since clearAll works on the whole form.
    connect(ui->cmdClearBank, &QPushButton::clicked, this, &frmBank::clearAll);
    connect(ui->cmdDeleteBank, &QPushButton::clicked, this, &frmBank::deleteBank);
    // The bank list's "&Report" has no action of its own.
    connect(ui->grdBanks, &QTableWidget::cellDoubleClicked, this,
        [this](int row, int) { loadBank(row); });
}

void frmBank::setUpEntryTab(EntryTab &entry)
{
    // A bank is chosen from the list only.
    installNoTyping(entry.bank);
    for (QLineEdit *box : {entry.number, entry.amount}) {
        installFocusHighlight(box);
        installEnterMovesNext(box);
        installKeyFilter(box, KeyFilterKind::DigitsOnly);
    }
    entry.date->setDate(Clock::today());

    // The lambdas hold a pointer to the member and not a copy, so they see whichever entry is
    // loaded at the time of the click.
    EntryTab *self = &entry;
    connect(entry.save, &QPushButton::clicked, this, [this, self] { saveEntry(*self); });
    connect(entry.remove, &QPushButton::clicked, this, [this, self] { deleteEntry(*self); });
    connect(entry.clear, &QPushButton::clicked, this, &frmBank::clearAll);
    // QComboBox sends activated for a user's choice and not for setCurrentIndex. bankChosen can
    // therefore move the other tab's list without being called again.
    connect(entry.bank, &QComboBox::activated, this, [this, self] { bankChosen(self->bank); });
    connect(entry.grid, &QTableWidget::cellDoubleClicked, this,
        [this, self](int row, int) { loadEntry(*self, row); });
}

void frmBank::setUpReportTab()
{
    installNoTyping(ui->cboRepBank);
    ui->dtpFrom->setDate(Clock::today());
    ui->dtpTo->setDate(Clock::today());
    ui->cmdExport->setIcon(style()->standardIcon(QStyle::SP_DialogSaveButton));
    connect(ui->cmdList, &QPushButton::clicked, this, &frmBank::listStatement);
    connect(ui->cmdReport, &QPushButton::clicked, this, &frmBank::printStatement);
    connect(ui->cmdExport, &QToolButton::clicked, this, &frmBank::exportStatement);
    // Refilling this list from code sends no activated signal, which is why tabChanged calls
    // listStatement itself once the dates are set.
    connect(ui->cboRepBank, &QComboBox::activated, this, &frmBank::listStatement);
}

// Runs at the end of the constructor, so the buttons keep the state of that moment. The save,
// delete and print slots test the right again when they are used.
void frmBank::applyRights()
{
    const SectionRights &rights = currentUser().rights;
    const bool save = rights.has(kAccounts, Flag::RSav);
    const bool remove = rights.has(kAccounts, Flag::Rdlt);
    const bool report = rights.has(kAccounts, Flag::RRPt);
    for (QPushButton *button : {ui->cmdSaveBank, ui->cmdDepSave, ui->cmdWdSave})
        button->setEnabled(save);
    for (QPushButton *button : {ui->cmdDeleteBank, ui->cmdDepDelete, ui->cmdWdDelete})
        button->setEnabled(remove);
    for (QPushButton *button : {ui->cmdBankReport, ui->cmdList, ui->cmdReport})
        button->setEnabled(report);
}

void frmBank::tabChanged(int index)
{
    if (index == DepositTab || index == WithdrawalTab) {
        EntryTab &entry = index == DepositTab ? m_deposit : m_withdrawal;
        // Picks up banks added or deleted on the first tab and, through bankChosen, refreshes both
        // entry grids.
        fillBankChoice(entry.bank);
    } else if (index == ReportTab) {
        fillBankChoice(ui->cboRepBank);
        const QDate today = Clock::today();
        // Steps back to the first of the month: on the 17th, 1 - 17 gives -16 days, which is the
        // 1st.
        ui->dtpFrom->setDate(today.addDays(1 - today.day()));
        ui->dtpTo->setDate(today);
        listStatement();
    }
    // Each change of tab drops unsaved input and the loaded records. The chosen bank and the
    // report dates survive, as clearAll does not touch them.
    clearAll();
}

void frmBank::clearAll()
{
    // findChildren also returns the inner line edit of a QDateEdit or an editable QComboBox.
    // Clearing that one would blank the date or the chosen text, so boxes with such a parent are
    // skipped.
    for (QLineEdit *box : findChildren<QLineEdit *>()) {
        if (!qobject_cast<QDateEdit *>(box->parentWidget()) &&
            !qobject_cast<QComboBox *>(box->parentWidget()))
            box->clear();
    }
    // With loaded empty, the next save creates an entry instead of changing the last one.
    for (EntryTab *entry : {&m_deposit, &m_withdrawal}) {
        entry->details->clear();
        entry->date->setDate(Clock::today());
        entry->loaded.reset();
    }
    m_loadedBank.reset();
    runCommand([this] {
        BankLedger ledger(SharedConnection());
        // Deposits and withdrawals draw on one run of numbers, so both tabs show the same next
        // number. saveEntry later puts in the number that was really given.
        const QString entry = QString::number(ledger.nextEntryNumber());
        m_deposit.number->setText(entry);
        m_withdrawal.number->setText(entry);
        ui->txtCode->setText(QString::number(ledger.nextBankNumber()));
    });
}

void frmBank::fillBankList()
{
    runCommand([this] {
        FillGrid(SharedConnection(), BankLedger::bankListQuery(), {}, ui->grdBanks);
        setWidths(ui->grdBanks, {600, 2500, 1700, 1700, 1200});
        formatColumns(ui->grdBanks, 0, {5});
    });
}

void frmBank::fillBankChoice(QComboBox *list)
{
    // The key is remembered before FillList refills the list, because the position of a bank can
    // change.
    const QVariant kept = list->currentData(ItemKeyRole);
    runCommand([&] {
        FillList(SharedConnection(), BankLedger::bankChoiceQuery(), {}, list, true, false);
    });
    const int index = kept.isValid() ? list->findData(kept, ItemKeyRole) : -1;
    // Selects the kept bank if it is still listed, else the first one, and nothing in an empty
    // list. If bank 7 has gone from 3, 7, 9, findData gives -1 and index 0 selects bank 3.
    list->setCurrentIndex(index >= 0 ? index : (list->count() > 0 ? 0 : -1));
    // setCurrentIndex sends no activated signal, so the entry tabs are told here. The report list
    // is left out because the statement may be for a bank other than m_bank.
    if (list != ui->cboRepBank)
        bankChosen(list);
}

void frmBank::bankChosen(QComboBox *list)
{
    runCommand([&] {
        const std::optional<qint64> chosen = chosenBank(list);
        // An empty choice also differs from the loaded entry's bank and drops the entry. With an
        // entry of bank 3 loaded, choosing bank 5 resets it, while choosing bank 3 again keeps it.
        for (EntryTab *entry : {&m_deposit, &m_withdrawal}) {
            // An entry loaded or saved on another bank is never changed from this one: the
            // next save is a new entry of the chosen bank.
            if (entry->loaded && chosen != std::optional(entry->loaded->bank)) {
                entry->loaded.reset();
                entry->number->setText(
                    QString::number(BankLedger(SharedConnection()).nextEntryNumber()));
            }
        }
        // Has to be set before bankLedger runs below, which takes the bank from this member.
        m_bank = chosen;
        // One bank serves both entry tabs.
        for (EntryTab *entry : {&m_deposit, &m_withdrawal}) {
            if (entry->bank != list && m_bank) {
                // The other tab's list may not have been filled yet or may lack a new bank, so it
                // is refilled before the key is looked up.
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

void frmBank::bankLedger()
{
    runCommand([this] {
        Database &db = SharedConnection();
        // With no bank chosen, the queries below run with 0 as the bank's key.
        const qint64 bank = m_bank.value_or(0);
        for (EntryTab *entry : {&m_deposit, &m_withdrawal}) {
            const auto [sql, values] = BankLedger::entryListQuery(entry->kind, bank);
            FillGrid(db, sql, values, entry->grid);
            setWidths(entry->grid, {800, 1200, 4500, 1500, 1500});
            formatColumns(entry->grid, 2, {4, 5});
        }
        // A bank without entries shows a plain "0" and its balance is not asked for; one with
        // entries shows two decimals, such as "1500.00".
        const bool hasEntries = CountRecords(db, u"BStat"_s, u"BSNO = ?"_s, {bank}) > 0;
        const QString balance =
            hasEntries ? BankLedger(db).currentBalance(bank).toString(2) : u"0"_s;
        // The balance belongs to the bank and not to one kind of entry, so both tabs show the same
        // figure.
        m_deposit.balance->setText(balance);
        m_withdrawal.balance->setText(balance);
    });
}

// A null focus leaves the cursor where it is. Callers pass null when the refusal names no box they
// know.
void frmBank::refuse(const LedgerRefused &refused, QWidget *focus)
{
    Messages::instance().critical(refused.title(), refused.text());
    if (focus)
        focus->setFocus();
}

void frmBank::saveBank()
{
    if (!checkRight({kAccounts, Flag::RSav}))
        return;
    // Carries the typed text together with the record last shown. An empty m_loadedBank makes this
    // a new bank.
    const BankSave bank {
        m_loadedBank, ui->txtName->text(), ui->txtAccNo->text(), ui->txtContact->text()};
    runCommand([&] {
        try {
            // Filled by the ledger with the stored record, which then becomes m_loadedBank, so
            // pressing "Save" again changes this bank instead of adding a second one.
            BankRecord saved;
            const qint64 number = BankLedger(SharedConnection()).saveBank(bank, &saved);
            ui->txtCode->setText(QString::number(number));
            m_loadedBank = saved;
            StatusLine::post(StatusLine::savedAt(tr("Bank %1").arg(number)));
        } catch (const ChangedMeanwhile &changed) {
            // "Yes" replaces the typed text with the stored bank, and the next save is compared
            // with that. Any other answer keeps the text and the older record, so the next save is
            // still compared with the older one.
            if (Messages::instance().ask(changed.title(), changed.text(), Messages::Answer::Yes) ==
                Messages::Answer::Yes)
                showBank(changed.number);
            return;
        } catch (const LedgerRefused &refused) {
            // Translates the refusal's field name into a box; for an unknown name QHash::value
            // gives null.
            const QHash<QString, QWidget *> boxes {{u"name"_s, ui->txtName},
                {u"accountNo"_s, ui->txtAccNo}, {u"contact"_s, ui->txtContact}};
            refuse(refused, boxes.value(refused.field));
            return;
        }
        // Reached only after a successful save, since both handlers return. The other tabs refill
        // their bank lists when they are opened.
        fillBankList();
    });
}

void frmBank::loadBank(int row)
{
    if (row < 0 || !checkRight({kAccounts, Flag::REDT}))
        return;
    // The grid supplies just the number from column 1; the details are read from the ledger, as
    // the row may be out of date.
    showBank(ui->grdBanks->item(row, 1)->text().toLongLong());
}

void frmBank::showBank(qint64 number)
{
    // The boxes show the bank as stored now; its save compares with what was shown.
    runCommand([&] {
        const auto bank = BankLedger(SharedConnection()).bank(number);
        // The bank may have been deleted since the grid was filled. The grid is then refreshed and
        // the boxes keep their text.
        if (!bank) {
            fillBankList();
            return;
        }
        ui->txtCode->setText(QString::number(bank->number));
        ui->txtName->setText(bank->name);
        ui->txtAccNo->setText(bank->accountNo);
        ui->txtContact->setText(bank->contact);
        m_loadedBank = bank;
    });
}

void frmBank::deleteBank()
{
    if (!checkRight({kAccounts, Flag::Rdlt}))
        return;
    runCommand([this] {
        // A missing selection is thrown as LedgerRefused too, so it takes the same way to the user
        // as a refusal by the ledger and puts the focus on the name box.
        try {
            // Only a bank loaded from the list: the code shown after "Clear" is a preview.
            if (!m_loadedBank)
                throw LedgerRefused({BankTitle, InvalidBankText, u"name"_s});
            BankLedger(SharedConnection()).deleteBank(m_loadedBank->number);
            StatusLine::post(tr("Bank %1 deleted").arg(m_loadedBank->number));
        } catch (const LedgerRefused &refused) {
            refuse(refused, refused.field.isEmpty() ? nullptr : ui->txtName);
            return;
        }
        // Comes after the status message, because clearAll resets m_loadedBank, from which the
        // message takes its number.
        clearAll();
        fillBankList();
    });
}

void frmBank::saveEntry(EntryTab &entry)
{
    if (!checkRight({kAccounts, Flag::RSav}))
        return;
    // The bank comes from m_bank and not from the tab's own list; bankChosen keeps the two in
    // step. An empty loaded entry asks for a new one.
    const EntrySave save {entry.kind, entry.loaded, entry.number->text(), m_bank,
        entry.date->date(), entry.details->toPlainText(), entry.amount->text()};
    runCommand([&] {
        try {
            // Becomes entry.loaded after the save. "Save" then keeps changing this entry until
            // "Clear", another bank or another tab resets it.
            BankEntry saved;
            const qint64 number = BankLedger(SharedConnection()).saveEntry(save, &saved);
            entry.number->setText(QString::number(number));
            StatusLine::post(StatusLine::savedAt(
                (entry.kind == EntryKind::Deposit ? tr("Deposit %1") : tr("Withdrawal %1"))
                    .arg(number)));
            // Saved again, the entry is corrected in place, as on the other entry screens.
            entry.loaded = saved;
        } catch (const ChangedMeanwhile &changed) {
            // Unless the answer is "Yes", the typed values stay and entry.loaded remains the older
            // record.
            if (Messages::instance().ask(changed.title(), changed.text(), Messages::Answer::Yes) ==
                Messages::Answer::Yes)
                showEntry(entry, changed.number);
            return;
        } catch (const LedgerRefused &refused) {
            // A refused number unlocks its box, so that the user can type another one.
            if (refused.field == u"number"_s)
                entry.number->setReadOnly(false);
            const QHash<QString, QWidget *> boxes {{u"number"_s, entry.number},
                {u"details"_s, entry.details}, {u"amount"_s, entry.amount}};
            refuse(refused, boxes.value(refused.field));
            return;
        }
        // One entry alters the balance shown on both entry tabs, and the bank list has an amount
        // column as well, so both are read again.
        bankLedger();
        fillBankList();
        if (entry.kind == EntryKind::Withdrawal)
            entry.number->setFocus();
    });
}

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
        // The entry has gone since the grid was filled: the grids are refreshed and the boxes stay
        // unchanged.
        if (!stored) {
            bankLedger();
            return;
        }
        entry.number->setText(QString::number(stored->number));
        // The entry keeps its own date when saved again: the box shows that date.
        entry.date->setDate(stored->date);
        entry.details->setPlainText(stored->details);
        // The amount sits in one of two fields: with deposit 0 and withdrawal 250, the box shows
        // 250.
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
    // Any answer other than "Yes" keeps the entry.
    if (messages.ask(QString(), DeleteEntryText, Messages::Answer::No) != Messages::Answer::Yes)
        return;
    runCommand([&] {
        // A false result means the entry was not found. The form is cleared and refreshed in that
        // case too, so the stale row leaves the grid.
        if (BankLedger(SharedConnection()).deleteEntry(entry.loaded->number))
            StatusLine::post(tr("Entry %1 deleted").arg(entry.loaded->number));
        else
            Messages::instance().critical(BankTitle,
                tr("The entry %1 is no longer there: it may have been deleted on another "
                   "workstation.")
                    .arg(entry.loaded->number));
        // Resets entry.loaded, so it must follow the messages that quote the entry's number.
        clearAll();
        bankLedger();
        fillBankList();
    });
}

StatementCriteria frmBank::criteria() const
{
    StatementCriteria c;
    // Taken from the report tab's own list, so the statement does not depend on m_bank.
    c.bank = chosenBank(ui->cboRepBank);
    c.from = ui->dtpFrom->date();
    c.to = ui->dtpTo->date();
    // With neither radio button checked, entries of both kinds are included.
    c.filter = ui->optDeposite->isChecked()
        ? EntryFilter::Deposits
        : (ui->optWithdrawal->isChecked() ? EntryFilter::Withdrawals : EntryFilter::All);
    return c;
}

void frmBank::listStatement()
{
    runCommand([this] {
        const auto [sql, values] = BankLedger::statementQuery(criteria());
        FillGrid(SharedConnection(), sql, values, ui->grdReport);
        // Column 2 holds the date and columns 4 to 6 hold amounts, so a change to the statement
        // query's column order has to be followed here.
        formatColumns(ui->grdReport, 2, {4, 5, 6});
    });
}

void frmBank::printStatement()
{
    if (!checkRight({kAccounts, Flag::RRPt}))
        return;
    runCommand(
        [this] {
            // Read once, so that the printed period and the rows come from the same choice. The
            // rows are queried anew, whatever the grid shows.
            const StatementCriteria c = criteria();
            report::ReportContext context;
            context.labelTexts = {
                {u"lblBank"_s, BankLedger::statementBankText(ui->cboRepBank->currentText())},
                {u"lblPeriod"_s, BankLedger::statementPeriodText(c)},
                {u"lblReportDate"_s, Clock::today().toString(u"dd/MM/yyyy"_s)}};
            const auto [sql, values] = BankLedger::statementQuery(c);
            report::ShowReportOnWidePrinter(report::buildReport(SharedConnection(),
                                                u"rptBankStat"_s, sql, values, true, true, context),
                this);
        },
        u"Error"_s);
}

void frmBank::exportStatement()
{
    // The maximum is the number of cells: 20 rows of 7 columns give 140. It is kept at 1 or more
    // because a QProgressBar with the range 0 to 0 shows a busy indicator.
    ui->prgExport->setMaximum(
        std::max(1, ui->grdReport->rowCount() * ui->grdReport->columnCount()));
    ui->prgExport->setValue(0);
    // The export writes what the grid holds, so the statement has to be listed first.
    if (ui->grdReport->rowCount() == 0) {
        Messages::instance().information(QString(), tr("Zero records to export"));
        return;
    }
    const QString path = m_choosePath();
    if (path.isEmpty())
        return;
    ui->prgExport->show();
    runCommand(
        [&] {
            exportGridXlsx(path, u"Bank Statement"_s, ui->grdReport,
                [this](int done) { ui->prgExport->setValue(done); });
            // Runs after the file is written; an exception from the export skips it.
            m_open(path);
        },
        u"Error"_s);
    ui->prgExport->hide();
}

} // namespace vireo
