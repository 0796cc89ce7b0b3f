/*
 * Builds the voucher screen and drives it from the keyboard. Keys pressed in the grid go through
 * eventFilter() to gridKey(), where typing changes the cell's text only; Enter hands the cell to
 * m_sheet, and the row is then drawn again from the sheet. Saving first collects the typed cells
 * of every line into the sheet and passes the lines to m_ledger, which also finds and loads
 * entries. m_loaded decides whether a save changes an existing entry or makes a new one, so
 * clearVoucher() and loadEntry() set it before they call enableSave().
 */
#include "frmSuppAcc.h"

#include "Clock.h"
#include "CommandRunner.h"
#include "KeyFilters.h"
#include "Messages.h"
#include "Rights.h"
#include "StatusLine.h"
#include "SupplierLedgerReport.h"
#include "Tags.h"
#include "Workstation.h"
#include "report/ReportLauncher.h"

#include <QDateEdit>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

namespace vireo {

using namespace Qt::StringLiterals;
using namespace vireo::accounts;

namespace {

// A missing amount gives an empty cell, not a zero.
QString amountText(const std::optional<Decimal> &amount)
{
    return amount ? amount->toShortString() : QString();
}

// These are the same four columns that takeTypedCells() reads back into the sheet. A column made
// typeable here also needs a case in enterInGrid() and a place in takeTypedCells(), or its text is
// lost at the next redraw.
bool isTypedColumn(int column)
{
    return column == frmSuppAcc::CodeColumn || column == frmSuppAcc::DetailsColumn ||
        column == frmSuppAcc::PaidColumn || column == frmSuppAcc::ReceivedColumn;
}

// A cell that was never filled has no item in the grid and item() gives null; it reads as empty
// text here, so callers need no check of their own.
QString cellText(QTableWidget *grid, int row, int column)
{
    const QTableWidgetItem *item = grid->item(row, column);
    return item ? item->text() : QString();
}

// Creates the item on first use and reuses it afterwards. The grid owns the item once setItem()
// has taken it, so nothing here deletes it.
void setCell(QTableWidget *grid, int row, int column, const QString &text)
{
    QTableWidgetItem *item = grid->item(row, column);
    if (!item) {
        item = new QTableWidgetItem;
        grid->setItem(row, column, item);
    }
    item->setText(text);
}

} // namespace

frmSuppAcc::frmSuppAcc(QWidget *parent)
    : QWidget(parent)
    , m_ledger(SharedConnection(), currentUser().rights)
    , m_sheet(SharedConnection(), workstation::computerName(), currentUser().id)
    , m_date(new QDateEdit(Clock::today(), this))
    , m_entry(new QLineEdit(this))
    , m_prev(commandButton(this, u"cmdPrev"_s, tr("<<Prev")))
    , m_next(commandButton(this, u"cmdNext"_s, tr("Next >>")))
    , m_grid(new QTableWidget(0, ColumnCount, this))
    , m_search(new QFrame(this))
    , m_searchName(new QLineEdit(m_search))
    , m_searchList(new QTableWidget(0, 4, m_search))
    , m_totalPaid(new QLabel(this))
    , m_entryPaid(new QLabel(this))
    , m_entryReceived(new QLabel(this))
    , m_save(commandButton(this, u"cmdSave"_s, tr("&Save")))
{
    setObjectName(u"frmSuppAcc"_s);
    auto *heading = new QLabel(tr("Supplier Accounts"), this);
    heading->setObjectName(u"lblHeading"_s);
    heading->setStyleSheet(u"font-size: 14pt; font-weight: bold;"_s);
    auto *currency = new QLabel(tr("Active Currency:     Rupee"), this);
    currency->setObjectName(u"lblCurrency"_s);

    m_date->setObjectName(u"dtpDate"_s);
    m_date->setDisplayFormat(u"dd-MMM-yyyy"_s);
    m_date->setCalendarPopup(true);
    m_entry->setObjectName(u"txtEntry"_s);
    // The entry number can be typed only after edit() has lifted this; eventFilter() sets it back
    // when the field loses the focus.
    m_entry->setReadOnly(true);
    installKeyFilter(m_entry, KeyFilterKind::DigitsOnly);
    installFocusHighlight(m_entry);
    m_entry->installEventFilter(this);
    connect(m_entry, &QLineEdit::returnPressed, this, &frmSuppAcc::loadTypedEntry);
    connect(m_prev, &QPushButton::clicked, this, &frmSuppAcc::previousEntry);
    connect(m_next, &QPushButton::clicked, this, &frmSuppAcc::nextEntry);

    m_grid->setObjectName(u"grdVoucher"_s);
    m_grid->setHorizontalHeaderLabels(
        {tr("S.No"), tr("Code"), tr("Name"), tr("Details"), tr("Date"), tr("Prev.Bal"), tr("Paid"),
            tr("Received"), tr("Balance"), u"UID"_s, u"CompN"_s, u"Loc"_s});
    // The grid's own cell editors stay off, because gridKey() does the typing. With an editor
    // open, the keys would go to the editor and pass the column rules by.
    m_grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_grid->setSelectionMode(QAbstractItemView::SingleSelection);
    m_grid->verticalHeader()->hide();
    // Widths in twips as the sheet was laid out, at 15 twips a pixel.
    const int widths[] = {800, 800, 2000, 2000, 0, 1300, 1300, 1300, 1300};
    // The list covers the first nine columns, up to the balance; the three after it are hidden
    // below and need no width. A width of 1300 becomes 1300 / 15 = 86 pixels.
    for (int column = 0; column < int(std::size(widths)); ++column)
        m_grid->setColumnWidth(column, widths[column] / 15);
    for (int hidden : {DateColumn, UserColumn, ComputerColumn, OriginColumn})
        m_grid->setColumnHidden(hidden, true);
    m_grid->installEventFilter(this);

    buildSearchFrame();

    m_totalPaid->setObjectName(u"lblTotalPaid"_s);
    m_entryPaid->setObjectName(u"lblEntryPaid"_s);
    m_entryReceived->setObjectName(u"lblEntryReceived"_s);
    auto *report = commandButton(this, u"cmdReport"_s, tr("&Report"));
    auto *editButton = commandButton(this, u"cmdEdit"_s, tr("&Edit"));
    auto *clear = commandButton(this, u"cmdClear"_s, tr("&Clear"));
    auto *exit = commandButton(this, u"cmdExit"_s, tr("E&xit"));
    connect(m_save, &QPushButton::clicked, this, &frmSuppAcc::save);
    connect(report, &QPushButton::clicked, this, &frmSuppAcc::report);
    connect(editButton, &QPushButton::clicked, this, &frmSuppAcc::edit);
    connect(clear, &QPushButton::clicked, this, [this] {
        runCommand([this] { clearVoucher(); });
        m_grid->setFocus();
    });
    // The screen does not close itself; it only passes the wish on to whoever is connected to the
    // signal.
    connect(exit, &QPushButton::clicked, this, &frmSuppAcc::closeRequested);

    auto *top = new QHBoxLayout;
    top->addWidget(heading);
    top->addStretch();
    top->addWidget(currency);
    auto *header = new QHBoxLayout;
    header->addWidget(new QLabel(tr("Date:"), this));
    header->addWidget(m_date);
    header->addWidget(new QLabel(tr("Entry No.:"), this));
    header->addWidget(m_entry);
    header->addWidget(m_prev);
    header->addWidget(m_next);
    header->addStretch();
    auto *totals = new QHBoxLayout;
    totals->addWidget(new QLabel(tr("Total Paid:"), this));
    totals->addWidget(m_totalPaid);
    totals->addStretch();
    totals->addWidget(new QLabel(tr("Entry Paid:"), this));
    totals->addWidget(m_entryPaid);
    totals->addWidget(new QLabel(tr("Entry Received:"), this));
    totals->addWidget(m_entryReceived);
    auto *buttons = new QHBoxLayout;
    for (QPushButton *button : {m_save, report, editButton, clear, exit})
        buttons->addWidget(button);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addLayout(header);
    layout->addWidget(m_grid, 1);
    layout->addWidget(m_search);
    layout->addLayout(totals);
    layout->addLayout(buttons);

    // Typed texts show in Arial bold, as on the clinic's other accounts screens.
    QFont typed(u"Arial"_s);
    typed.setBold(true);
    for (QWidget *field : std::initializer_list<QWidget *> {m_date, m_entry, m_grid, m_searchName})
        field->setFont(typed);

    // Needs the grid, the labels and the buttons to exist already. It ends in enableSave(), so the
    // line that switches "&Save" on has to come after it to have an effect.
    runCommand([this] { clearVoucher(); });
    // Opened, the screen offers "&Save" to everyone; saving still asks for the right.
    m_save->setEnabled(true);
    // A clerk opens the screen to type a voucher: the cursor starts on the first line's code,
    // as after "&Clear", not in the date.
    m_grid->setFocus();
}

void frmSuppAcc::buildSearchFrame()
{
    m_search->setObjectName(u"fraSearch"_s);
    m_search->setFrameShape(QFrame::StyledPanel);
    m_searchName->setObjectName(u"txtName"_s);
    m_searchList->setObjectName(u"grdSearch"_s);
    m_searchList->setHorizontalHeaderLabels({tr("SID"), tr("Name"), tr("Address"), tr("Balance")});
    m_searchList->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_searchList->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_searchList->verticalHeader()->hide();
    m_searchName->installEventFilter(this);
    m_searchList->installEventFilter(this);
    // The list is searched again at each change of the name, without waiting for Enter.
    connect(m_searchName, &QLineEdit::textChanged, this, [this] { searchSuppliers(); });
    auto *layout = new QGridLayout(m_search);
    layout->addWidget(new QLabel(tr("Search"), m_search), 0, 0, 1, 2);
    layout->addWidget(new QLabel(tr("Name:"), m_search), 1, 0);
    layout->addWidget(m_searchName, 1, 1);
    layout->addWidget(m_searchList, 2, 0, 1, 2);
    m_search->hide();
}

// Starts a new voucher: the sheet is prepared afresh, the date goes back to today and the entry
// number shown is the next one the ledger expects. That number is only a preview, since save()
// replaces it with the one saveVoucher() returns. Nothing is asked before the lines on the screen
// are dropped.
void frmSuppAcc::clearVoucher()
{
    // Has to be empty before enableSave() runs, which would otherwise judge the new voucher by the
    // entry loaded before it. It also makes save() treat the lines as a new entry.
    m_loaded.reset();
    m_sheet.prepare();
    // The tag goes with this new voucher when it is saved; a loaded voucher is saved under its own
    // tag instead.
    m_tag = NewRandomTag(SharedConnection(), 20, u"SuppAcc"_s, u"PurchM"_s);
    m_date->setDate(Clock::today());
    m_entry->setText(QString::number(m_ledger.nextEntry()));
    // Paging through entries stays off until edit() is pressed.
    m_prev->setEnabled(false);
    m_next->setEnabled(false);
    // These two labels show the totals of a loaded entry, and a new voucher has none yet.
    m_entryPaid->clear();
    m_entryReceived->clear();
    showLines();
    enableSave();
    m_grid->setCurrentCell(0, CodeColumn);
}

// "&Save" goes with the "Manage Supplier Accounts" right; an entry holding a purchase or
// return posting is shown, never saved here.
void frmSuppAcc::enableSave()
{
    m_save->setEnabled(m_ledger.maySaveVouchers() && (!m_loaded || m_loaded->isVoucher));
}

// The grid gets exactly as many rows as the sheet has lines, so a row number in the grid is also
// the line's index in the sheet. The other methods rely on this when they pass the current row to
// m_sheet.
void frmSuppAcc::showLines()
{
    m_grid->setRowCount(m_sheet.lineCount());
    for (int row = 0; row < m_sheet.lineCount(); ++row)
        showLine(row);
    showTotals();
}

// Overwrites every cell of the row with what the sheet holds. Text that was typed but not yet
// handed to the sheet disappears, so callers store the cell first and call this afterwards.
void frmSuppAcc::showLine(int row)
{
    const VoucherLine &line = m_sheet.line(row);
    setCell(m_grid, row, LineColumn, QString::number(line.number));
    setCell(m_grid, row, CodeColumn, line.supplier ? QString::number(*line.supplier) : QString());
    setCell(m_grid, row, NameColumn, line.name);
    setCell(m_grid, row, DetailsColumn, line.details);
    setCell(m_grid, row, DateColumn, line.date.toString(Qt::ISODate));
    setCell(m_grid, row, PreviousColumn, amountText(line.previous));
    setCell(m_grid, row, PaidColumn, amountText(line.paid));
    setCell(m_grid, row, ReceivedColumn, amountText(line.received));
    setCell(m_grid, row, BalanceColumn, amountText(line.balance));
    setCell(m_grid, row, UserColumn, QString::number(currentUser().id));
    setCell(m_grid, row, ComputerColumn, workstation::computerName());
    setCell(m_grid, row, OriginColumn, line.origin ? QString::number(*line.origin) : QString());
}

void frmSuppAcc::showTotals()
{
    m_totalPaid->setText(m_sheet.totalPaid().toShortString());
}

// Watches the entry field, the grid and the two search widgets. Returning true swallows the event;
// returning false lets the widget handle it as usual.
bool frmSuppAcc::eventFilter(QObject *watched, QEvent *event)
{
    // Leaving the field locks it again, so the next change of the number needs edit() once more.
    // The event still goes on, as the line edit has its own work to do when the focus leaves.
    if (watched == m_entry && event->type() == QEvent::FocusOut) {
        m_entry->setReadOnly(true);
        return false;
    }
    if (event->type() != QEvent::KeyPress)
        return QWidget::eventFilter(watched, event);
    // The cast is valid only because other event types have returned above.
    auto *key = static_cast<QKeyEvent *>(event);
    if (watched == m_grid)
        return gridKey(key->key(), key->text(), key->modifiers());
    if (watched == m_searchName || watched == m_searchList) {
        if (key->key() == Qt::Key_Escape) {
            closeSearch();
            return true;
        }
        const bool enter = key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter;
        // Enter or Down in the name field moves on to the list. The first match becomes current
        // only when no row is, so a row chosen earlier keeps its place; with no matches just the
        // focus moves.
        if (watched == m_searchName && (enter || key->key() == Qt::Key_Down)) {
            m_searchList->setFocus();
            if (m_searchList->rowCount() > 0 && m_searchList->currentRow() < 0)
                m_searchList->setCurrentCell(0, 0);
            return true;
        }
        if (watched == m_searchList && enter) {
            pickFromSearch();
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

// Typing happens on the grid's cells themselves: codes and amounts take digits, the details
// any text; the other columns take nothing.
bool frmSuppAcc::gridKey(int key, const QString &text, Qt::KeyboardModifiers modifiers)
{
    // Keys act on the current cell. Without one there is nothing to type into, and the key is left
    // to the grid.
    const int row = m_grid->currentRow();
    const int column = m_grid->currentColumn();
    if (row < 0 || column < 0)
        return false;
    if (key == Qt::Key_Tab || key == Qt::Key_Backtab)
        return false;
    // F1 opens the supplier search from the code column only, but is swallowed in the other
    // columns too.
    if (key == Qt::Key_F1) {
        if (column == CodeColumn)
            openSearch();
        return true;
    }
    if (key == Qt::Key_Return || key == Qt::Key_Enter) {
        runCommand([&] { enterInGrid(row, column); });
        return true;
    }
    // Ctrl+Delete removes the line from the sheet and then redraws this row and the totals from
    // it. Delete without Ctrl changes nothing, since it brings no printable text or digit to the
    // code further down.
    if (key == Qt::Key_Delete && modifiers.testFlag(Qt::ControlModifier)) {
        runCommand([&] {
            m_sheet.removeLine(row);
            showLine(row);
            showTotals();
        });
        return true;
    }
    // The cursor cannot go down from a blank cell; a cell holding only spaces counts as blank.
    // This has to stand before the arrow keys are let through below.
    if (key == Qt::Key_Down && cellText(m_grid, row, column).trimmed().isEmpty())
        return true;
    if (key == Qt::Key_Up || key == Qt::Key_Down || key == Qt::Key_Left || key == Qt::Key_Right ||
        key == Qt::Key_Home || key == Qt::Key_End || key == Qt::Key_PageUp ||
        key == Qt::Key_PageDown)
        return false;
    // Keys that reach this point would change text, so in a column that is not typed they are
    // swallowed without effect.
    if (!isTypedColumn(column))
        return true;
    // Typing works at the end of the text only: with "12" in the cell, the key 5 gives "125" and
    // Backspace then gives "12" again. Backspace on an empty cell leaves it empty.
    QString cell = cellText(m_grid, row, column);
    if (key == Qt::Key_Backspace) {
        cell.chop(1);
    } else if (column == DetailsColumn) {
        // Keys such as Shift bring no text and control characters are not printable; neither may
        // end up in the details.
        if (text.isEmpty() || !text.at(0).isPrint())
            return true;
        cell += text;
    } else {
        // A single digit is accepted at a time, so a decimal point, a minus sign or a letter never
        // gets into a code or an amount by typing.
        if (text.size() != 1 || !text.at(0).isDigit())
            return true;
        cell += text;
    }
    setCell(m_grid, row, column, cell);
    return true;
}

// Enter stores the current cell in the sheet, redraws the row and moves on: code, details, paid,
// received, then the line the sheet names next. The value goes into the sheet before showLine(),
// which would otherwise put the old one back.
void frmSuppAcc::enterInGrid(int row, int column)
{
    switch (column) {
    case CodeColumn:
        enterCode(row);
        return;
    case DetailsColumn:
        m_sheet.setDetails(row, cellText(m_grid, row, DetailsColumn));
        m_sheet.refreshPreviousBalance(row);
        showLine(row);
        m_grid->setCurrentCell(row, PaidColumn);
        return;
    case PaidColumn:
        m_sheet.setPaid(row, m_sheet.typedAmount(row, cellText(m_grid, row, PaidColumn)));
        m_sheet.refreshPreviousBalance(row);
        showLine(row);
        m_grid->setCurrentCell(row, ReceivedColumn);
        return;
    case ReceivedColumn:
        enterReceived(row);
        return;
    // The columns that are not typed only pass the cursor on, at most to Received. From Name (2)
    // it goes to Details (3); from Balance (8) it goes back to Received, as min(9, 7) is 7.
    default:
        m_sheet.refreshPreviousBalance(row);
        showLine(row);
        m_grid->setCurrentCell(row, std::min(column + 1, int(ReceivedColumn)));
    }
}

// Only a filled line is redrawn and moves the cursor on to the details. A blank, unknown or
// repeated code leaves the cursor and the typed code where they are for correction; for the last
// two the name is emptied, so that no earlier supplier's name stands beside the code.
void frmSuppAcc::enterCode(int row)
{
    const QString code = cellText(m_grid, row, CodeColumn);
    switch (m_sheet.enterSupplierCode(row, code, m_date->date())) {
    case VoucherSheet::CodeOutcome::Blank:
        return;
    case VoucherSheet::CodeOutcome::Unknown:
        setCell(m_grid, row, NameColumn, QString());
        return;
    case VoucherSheet::CodeOutcome::Duplicate:
        Messages::instance().critical(DoubleCodeTitle, DoubleCodeText);
        setCell(m_grid, row, NameColumn, QString());
        return;
    case VoucherSheet::CodeOutcome::Filled:
        showLine(row);
        m_grid->setCurrentCell(row, DetailsColumn);
        return;
    }
}

// Ends a line. Both amounts are read from the cells again, so a paid amount typed without Enter
// counts as well.
void frmSuppAcc::enterReceived(int row)
{
    const std::optional<Decimal> paid = m_sheet.typedAmount(row, cellText(m_grid, row, PaidColumn));
    const std::optional<Decimal> received =
        m_sheet.typedAmount(row, cellText(m_grid, row, ReceivedColumn));
    m_sheet.setPaid(row, paid);
    m_sheet.setReceived(row, received);
    m_sheet.refreshPreviousBalance(row);
    const VoucherSheet::ReceivedOutcome outcome = m_sheet.enterReceived(row);
    // A refused line is not redrawn: the typed amounts stay in view and the cursor goes back to
    // Paid.
    if (outcome.refused) {
        Messages::instance().critical(AmountTitle, EnterAmountText);
        m_grid->setCurrentCell(row, PaidColumn);
        return;
    }
    // The whole grid is redrawn before the cursor moves, because the row for nextIndex must exist
    // by then.
    showLines();
    m_grid->setCurrentCell(outcome.nextIndex, CodeColumn);
}

// What is on a line's cells is what the voucher holds, also when Enter was not pressed.
void frmSuppAcc::takeTypedCells(int row)
{
    m_sheet.takeTypedCells(row,
        {cellText(m_grid, row, CodeColumn), cellText(m_grid, row, DetailsColumn),
            cellText(m_grid, row, PaidColumn), cellText(m_grid, row, ReceivedColumn)});
}

// Clearing the name starts a search only if there was text in it, as textChanged is not sent
// otherwise. The call to searchSuppliers() fills the list in the other case too.
void frmSuppAcc::openSearch()
{
    m_search->show();
    m_searchName->clear();
    searchSuppliers();
    m_searchName->setFocus();
}

// Leaves the voucher as it is and returns to the code column of the current row, or of the first
// row when none is current.
void frmSuppAcc::closeSearch()
{
    m_search->hide();
    m_grid->setFocus();
    m_grid->setCurrentCell(std::max(m_grid->currentRow(), 0), CodeColumn);
}

void frmSuppAcc::searchSuppliers()
{
    runCommand([this] {
        const QList<SupplierMatch> matches = m_ledger.searchSuppliers(m_searchName->text());
        m_searchList->setRowCount(int(matches.size()));
        for (int row = 0; row < matches.size(); ++row) {
            const SupplierMatch &match = matches.at(row);
            setCell(m_searchList, row, 0, QString::number(match.id));
            setCell(m_searchList, row, 1, match.name);
            setCell(m_searchList, row, 2, match.address);
            setCell(m_searchList, row, 3, match.balance.toString(0));
        }
    });
}

// Takes the supplier id from the first column of the list and puts it into the grid's current row,
// which has stayed the same while the search was open. Without a current row on either side
// nothing happens. After a duplicate the search stays open, so that another supplier can be
// picked.
void frmSuppAcc::pickFromSearch()
{
    const int found = m_searchList->currentRow();
    const int row = m_grid->currentRow();
    if (found < 0 || row < 0)
        return;
    const qint64 supplier = cellText(m_searchList, found, 0).toLongLong();
    runCommand([&] {
        switch (m_sheet.pickSupplier(row, supplier, m_date->date())) {
        case VoucherSheet::CodeOutcome::Duplicate:
            Messages::instance().critical(DoubleCodeTitle, DoubleCodeText);
            return;
        case VoucherSheet::CodeOutcome::Filled:
            showLine(row);
            m_search->hide();
            m_grid->setFocus();
            m_grid->setCurrentCell(row, DetailsColumn);
            return;
        default:
            return;
        }
    });
}

// Collects the cells, completes the lines, saves and then shows the result. Typed cells have to be
// taken from all lines before completeLines() runs, or text typed without Enter would be missing
// from the voucher.
void frmSuppAcc::save()
{
    if (!Messages::instance().confirm(tr("Accounts"), tr("Do you want to save these records?")))
        return;
    runCommand([this] {
        for (int row = 0; row < m_sheet.lineCount(); ++row)
            takeTypedCells(row);
        m_sheet.completeLines();
        VoucherSave voucher;
        // A loaded voucher goes back with its entry number, its tag and the rows as they were
        // read; a new one carries only the tag made by clearVoucher().
        if (m_loaded) {
            voucher.loadedEntry = m_loaded->entry;
            voucher.loadedRows = m_loaded->stored;
            voucher.tag = m_loaded->tag;
        } else {
            voucher.tag = m_tag;
        }
        voucher.date = m_date->date();
        voucher.user = currentUser().id;
        voucher.computer = workstation::computerName();
        voucher.lines = m_sheet.lines();
        qint64 entry = 0;
        try {
            entry = m_ledger.saveVoucher(voucher);
        } catch (const VoucherChangedMeanwhile &changed) {
            // Nothing has been reported as saved at this point. With Yes the entry is loaded again
            // and replaces what was typed; with any other answer the typed lines stay on the
            // screen. Either way the method ends here.
            if (Messages::instance().ask(changed.title(), changed.text(), Messages::Answer::Yes) ==
                Messages::Answer::Yes)
                loadEntry(changed.entry);
            return;
        }
        m_entry->setText(QString::number(entry));
        showLines();
        // The voucher just saved cannot be saved a second time from here; clearVoucher() or
        // loadEntry() decides about the button again.
        m_save->setEnabled(false);
        Messages::instance().information(tr("Save"), tr("Record Saved"));
        StatusLine::post(StatusLine::savedAt(tr("Voucher %1").arg(entry)));
    });
}

// An empty field or one without a number gives 0. previousEntry() then does nothing and
// nextEntry() looks for entry 1.
qint64 frmSuppAcc::shownEntry() const
{
    return m_entry->text().trimmed().toLongLong();
}

void frmSuppAcc::loadTypedEntry()
{
    runCommand([this] { loadEntry(shownEntry()); });
}

void frmSuppAcc::loadEntry(qint64 entry)
{
    // Read into a local value first, so that an entry that does not exist leaves the voucher on
    // the screen and m_loaded untouched.
    std::optional<LoadedVoucher> loaded = m_ledger.loadVoucher(entry);
    if (!loaded) {
        Messages::instance().critical(NoRecordTitle, NoRecordText);
        return;
    }
    // The sheet, the date and the totals below are all filled from m_loaded, and enableSave()
    // reads it as well, so it has to be set first.
    m_loaded = std::move(loaded);
    m_sheet.fill(m_loaded->lines);
    m_entry->setText(QString::number(entry));
    m_date->setDate(m_loaded->date);
    showLines();
    m_entryPaid->setText(m_loaded->totalPaid.toShortString());
    m_entryReceived->setText(m_loaded->totalReceived.toShortString());
    enableSave();
    m_grid->setFocus();
    m_grid->setCurrentCell(0, CodeColumn);
}

void frmSuppAcc::previousEntry()
{
    const qint64 entry = shownEntry();
    // Entry 1 is the lowest that can be reached: from 2 this loads 1, from 1 it does nothing. A
    // gap in the numbers brings the "no record" message of loadEntry().
    if (entry > 1)
        runCommand([&] { loadEntry(entry - 1); });
}

void frmSuppAcc::nextEntry()
{
    const qint64 entry = shownEntry();
    runCommand([&] {
        // Checked first, so that going past the last entry does nothing instead of showing a
        // message.
        if (m_ledger.entryExists(entry + 1))
            loadEntry(entry + 1);
    });
}

// Opens the entry number for typing and switches the paging buttons on; the voucher's lines do not
// depend on it. The number is selected, so typing replaces it, and Enter loads the entry.
void frmSuppAcc::edit()
{
    m_entry->setReadOnly(false);
    m_prev->setEnabled(true);
    m_next->setEnabled(true);
    m_entry->setFocus();
    m_entry->selectAll();
}

void frmSuppAcc::report()
{
    const int row = m_grid->currentRow();
    // The supplier comes from the sheet, not from the cell, so a code typed without Enter does not
    // count yet. The row is checked against the sheet before the line is read.
    const std::optional<qint64> supplier =
        row >= 0 && row < m_sheet.lineCount() ? m_sheet.line(row).supplier : std::nullopt;
    if (!supplier) {
        Messages::instance().show(
            Messages::Icon::None, tr("Invalid"), tr("Select a valid ID please"));
        return;
    }
    runCommand(
        [&] {
            report::ShowReportOnWidePrinter(
                supplierLedgerReport(SharedConnection(), *supplier, LedgerClosing::HighestEntry),
                window());
        },
        tr("Error"));
}

} // namespace vireo
