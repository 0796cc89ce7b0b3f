/*
 * Shows saved pharmacy documents in two screens, one for sales and one for purchases, each serving
 * its plain kind and its return kind. A number passes through showNumber, which reads a
 * ShownDocument by way of DocumentView, then clears the widgets and fills them again. The result
 * is kept in m_shown; paging, printing and editing start from it and not from the text in the
 * number field. Database work runs inside runCommand, whose false result means the step failed and
 * its output must not be used. Edit and return requests only emit signals with the number.
 */
#include "InvoiceViewScreen.h"

#include "ui_InvoiceViewScreen.h"
#include "ui_PurchaseViewScreen.h"

#include "Clock.h"
#include "CommandRunner.h"
#include "KeyFilters.h"
#include "Messages.h"
#include "Rights.h"
#include "StockCard.h"
#include "Workstation.h"
#include "db/Connection.h"
#include "report/ReportLauncher.h"

#include <QHeaderView>
#include <QKeyEvent>
#include <QLocale>
#include <QTableWidget>
#include <QTimer>

#include <optional>

namespace vireo {

using namespace Qt::StringLiterals;
using namespace vireo::pharmacy;

namespace {

void fillDocumentGrid(QTableWidget *grid, const DocumentGrid &lines)
{
    // clear() drops the old cells and headings but keeps the table's dimensions, so both counts
    // are set again; the column count comes before the labels because headings need existing
    // columns.
    grid->clear();
    grid->setColumnCount(int(lines.headers.size()));
    grid->setHorizontalHeaderLabels(lines.headers);
    grid->setRowCount(int(lines.rows.size()));
    for (int r = 0; r < lines.rows.size(); ++r) {
        for (int c = 0; c < lines.rows[r].size(); ++c) {
            // setItem passes ownership to the table, which deletes the item at the next clear().
            auto *item = new QTableWidgetItem(lines.rows[r][c]);
            if (lines.numericColumns.contains(c))
                item->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
            grid->setItem(r, c, item);
        }
    }
}

// Reads the current user's right in the Medicine section. The constructors use it once to enable
// widgets; the commands check again through DocumentView.
bool has(Flag flag)
{
    return currentUser().rights.has(MedicineSection, flag);
}

// The C locale keeps month names English whatever the system language: 5 March 2024 becomes
// "05-Mar-2024". An invalid date gives an empty text.
QString dateText(const QDate &date)
{
    return date.isValid() ? QLocale::c().toString(date, u"dd-MMM-yyyy"_s) : QString();
}

// The number a view's number field holds, when a document of that number exists.
std::optional<qint64> typedNumber(DocumentView &view, const QLineEdit *field)
{
    // An empty or overflowing text converts to 0, and exists() then decides about 0 like any other
    // number.
    const qint64 number = field->text().trimmed().toLongLong();
    bool found = false;
    // runCommand must come first in the condition, because it is what sets `found`.
    if (runCommand([&] { found = view.exists(number); }, u"Error"_s) && found)
        return number;
    return std::nullopt;
}

// No value means either that paging stops here or that the query failed; in both cases the caller
// leaves the screen as it is.
std::optional<qint64> nextNumber(DocumentView &view, qint64 shown)
{
    std::optional<qint64> next;
    if (runCommand([&] { next = view.next(shown); }, u"Error"_s))
        return next;
    return std::nullopt;
}

std::optional<qint64> previousNumber(DocumentView &view, qint64 shown)
{
    std::optional<qint64> previous;
    if (runCommand([&] { previous = view.previous(shown); }, u"Error"_s))
        return previous;
    return std::nullopt;
}

// The keys of a view's number field: Enter shows the typed number, Up and Down page, Escape
// goes to the lines. False for any other key.
template<typename Screen> bool numberFieldKey(Screen *screen, int key, QWidget *grid)
{
    // One template serves both screens, so each must offer showTyped, stepUp and stepDown where
    // this function can reach them.
    switch (key) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
        screen->showTyped();
        return true;
    case Qt::Key_Up:
        screen->stepUp();
        return true;
    case Qt::Key_Down:
        screen->stepDown();
        return true;
    case Qt::Key_Escape:
        grid->setFocus();
        return true;
    // False tells the event filter to pass the key on, so digits and editing keys still reach the
    // field.
    default:
        return false;
    }
}

} // namespace

// ---- sale invoices and sale returns ---------------------------------------------------------

InvoiceViewScreen::InvoiceViewScreen(DocumentKind kind, QWidget *parent)
    : QWidget(parent)
    , ui(std::make_unique<Ui::InvoiceViewScreen>())
    , m_view(SharedConnection(), kind)
    , m_clock(new QTimer(this))
{
    ui->setupUi(this);
    const bool sale = kind == DocumentKind::Sale;
    ui->lblHeading->setText(sale ? tr("Invoice View") : tr("Invoice Return View"));
    // Only an invoice can be turned into a return; makeReturn checks the kind again for callers
    // that don't use the button.
    ui->cmdReturn->setVisible(sale);
    if (!sale)
        ui->cmdPrint->setText(tr("&Pint  "));
    // Disabling a button does not cover the keyboard, since F4 calls print() directly; the right
    // is therefore checked again inside the command.
    ui->cmdPrint->setEnabled(has(Flag::RRPt));
    ui->cmdEdit->setEnabled(has(Flag::REDT));
    ui->cmdReturn->setEnabled(has(Flag::RB));
    installKeyFilter(ui->txtInvNo, KeyFilterKind::DigitsOnly);
    // Both the field and the grid are watched, so F4 and F8 work from either.
    ui->txtInvNo->installEventFilter(this);
    ui->grdLines->installEventFilter(this);
    ui->grdLines->verticalHeader()->hide();
    connect(ui->cmdPrint, &QPushButton::clicked, this, &InvoiceViewScreen::print);
    connect(ui->cmdEdit, &QPushButton::clicked, this, &InvoiceViewScreen::edit);
    connect(ui->cmdReturn, &QPushButton::clicked, this, &InvoiceViewScreen::makeReturn);
    connect(ui->cmdExit, &QPushButton::clicked, this, &InvoiceViewScreen::closeRequested);
    connect(ui->grdLines, &QTableWidget::currentCellChanged, this,
        [this](int row) { showLineProfit(row); });
    connect(m_clock, &QTimer::timeout, this, &InvoiceViewScreen::refreshClock);

    // Gives the widgets and m_shown a defined empty state that remains if the first read below
    // fails.
    clearScreen();
    qint64 highest = 0;
    // The clock starts only when the highest number could be read. It starts even if showing that
    // document fails, as showNumber handles its own errors.
    if (runCommand([&] { highest = m_view.highestNumber(); }, u"Error"_s)) {
        ui->lblHighest->setText(QString::number(highest));
        showNumber(highest);
        m_clock->start(1000);
    }
}

// Defined here because destroying the unique_ptr needs the complete Ui class, which the header
// only declares.
InvoiceViewScreen::~InvoiceViewScreen() = default;

bool InvoiceViewScreen::isRefreshing() const
{
    return m_clock->isActive();
}

void InvoiceViewScreen::refreshClock()
{
    // The time is written before the query, so after a failure the label keeps the time of the
    // last attempt.
    ui->lblClock->setText(QLocale::c().toString(Clock::now().time(), u"hh:mm:ss AP"_s));
    // A failing refresh says so once and stops: a message a second would bury the screen.
    m_clock->stop();
    // The timer restarts only after the query has succeeded, so the next second counts from its
    // end and slow queries cannot pile up.
    if (runCommand([this] { ui->lblHighest->setText(QString::number(m_view.highestNumber())); },
            u"Error"_s))
        m_clock->start(1000);
}

void InvoiceViewScreen::clearScreen()
{
    // Reset before the grid is emptied, so that a currentCellChanged sent meanwhile finds no line
    // profits. Number 0 and `found` false also make print and edit do nothing.
    m_shown = {};
    for (QLineEdit *field : {ui->txtPID, ui->txtCustomer, ui->txtAddress, ui->txtMRNo,
             ui->txtRemarks, ui->txtDate, ui->txtTime})
        field->clear();
    for (QLineEdit *field : {ui->txtTotal, ui->txtDisc, ui->txtNet, ui->txtRec, ui->txtReturned})
        field->setText(u"0.00"_s);
    ui->optAmount->setChecked(true);
    ui->txtInvNo->setText(u"0"_s);
    ui->grdLines->clear();
    ui->grdLines->setRowCount(0);
    ui->grdLines->setColumnCount(0);
    ui->lblItems->setText(tr("Total Items : ") + u"0"_s);
    ui->lblInvProfit->setText(tr("Inv                : "));
    ui->lblItemProfit->setText(tr("Item             : "));
}

// Expects a screen just cleared: for a missing document the header fields are not written and keep
// their cleared values, while number, grid and totals are set either way.
void InvoiceViewScreen::fill(const ShownDocument &shown)
{
    // Stored before the grid is filled, because showLineProfit looks up its rows in m_shown.
    m_shown = shown;
    ui->txtInvNo->setText(QString::number(shown.number));
    if (shown.found) {
        ui->txtPID->setText(QString::number(shown.pid));
        ui->txtCustomer->setText(shown.patientName);
        ui->txtAddress->setText(shown.address);
        ui->txtMRNo->setText(shown.mrNumber);
        ui->txtRemarks->setText(shown.remarks);
        ui->txtDate->setText(dateText(shown.date));
        ui->txtTime->setText(shown.time);
        (shown.discountKind == DiscountKind::Amount ? ui->optAmount : ui->optPercent)
            ->setChecked(true);
        ui->txtDisc->setText(shown.discount.toString(2));
        ui->txtRec->setText(shown.received.toString(2));
        ui->txtReturned->setText(shown.returned.toString(2));
    }
    fillDocumentGrid(ui->grdLines, shown.grid);
    ui->txtTotal->setText(shown.total.toString(2));
    ui->txtNet->setText(shown.netAmount.toString(2));
    ui->lblItems->setText(tr("Total Items : ") + QString::number(shown.lineCount()));
    ui->lblInvProfit->setText(tr("Inv                : ") + shown.profit.toString(2));
}

void InvoiceViewScreen::showLineProfit(int row)
{
    // The row is -1 when the grid has no current cell. Grid rows and lineProfits share their
    // index, so row 2 reads lineProfits[2]; a row without a profit leaves the label unchanged.
    if (row < 0 || row >= m_shown.lineProfits.size())
        return;
    ui->lblItemProfit->setText(tr("Item             : ") + m_shown.lineProfits[row].toString(2));
}

void InvoiceViewScreen::showNumber(qint64 number)
{
    // Read into a local first, so the widgets change only once the outcome is known.
    ShownDocument shown;
    if (!runCommand([&] { shown = m_view.show(number); }, u"Error"_s)) {
        // Nothing of a document half read stays on the screen.
        clearScreen();
        // The requested number stays visible for another try with Enter, although m_shown is empty
        // and its number is 0.
        ui->txtInvNo->setText(QString::number(number));
        return;
    }
    clearScreen();
    fill(shown);
}

// When no document has the typed number, nothing changes and the typed text stays in the field.
void InvoiceViewScreen::showTyped()
{
    if (const std::optional<qint64> number = typedNumber(m_view, ui->txtInvNo))
        showNumber(*number);
}

void InvoiceViewScreen::stepUp()
{
    // Steps from the shown document, not from the field: with invoice 120 shown and 95 typed but
    // not entered, Up goes to 121.
    if (const std::optional<qint64> next = nextNumber(m_view, m_shown.number))
        showNumber(*next);
}

void InvoiceViewScreen::stepDown()
{
    if (const std::optional<qint64> previous = previousNumber(m_view, m_shown.number))
        showNumber(*previous);
}

void InvoiceViewScreen::print()
{
    if (!m_shown.found)
        return;
    runCommand(
        [this] {
            // Stands first so that a refused right ends the command before anything is read or
            // printed.
            m_view.requirePrint();
            const SaleKind kind =
                m_view.kind() == DocumentKind::Sale ? SaleKind::Sale : SaleKind::Return;
            SaleDocument document(
                SharedConnection(), kind, workstation::computerName(), int(currentUser().id));
            // The printout is built from the document's number by SaleDocument, not from the texts
            // on the screen.
            const SalePrintout printout = document.printout(m_shown.number);
            const report::ReportLayout layout =
                receiptLayout(printout, Session().ReportHeadingFlag);
            // The number of copies is passed on only for direct printing.
            if (printout.direct)
                report::printDirect(layout, printout.copies, this);
            else
                report::ShowReportOnWidePrinter(layout, this);
        },
        u"Error"_s);
}

void InvoiceViewScreen::edit()
{
    if (m_shown.number <= 0)
        return;
    // The signal is emitted after runCommand has returned, so work done by its receivers does not
    // run inside this command.
    if (runCommand([this] { m_view.requireEdit(); }, u"Error"_s))
        emit editRequested(m_shown.number);
}

void InvoiceViewScreen::makeReturn()
{
    if (m_view.kind() != DocumentKind::Sale)
        return;
    bool found = false;
    if (runCommand(
            [&] {
                m_view.requireReturn();
                // Asked again at this moment, because the invoice may have been deleted since it
                // was shown.
                found = m_view.exists(m_shown.number);
            },
            u"Error"_s) &&
        found)
        emit returnRequested(m_shown.number);
}

bool InvoiceViewScreen::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() != QEvent::KeyPress)
        return QWidget::eventFilter(watched, event);
    const int key = static_cast<QKeyEvent *>(event)->key();
    // The key is consumed even when print() finds nothing to print.
    if (key == Qt::Key_F4) {
        print();
        return true;
    }
    if (key == Qt::Key_F8) {
        emit closeRequested();
        return true;
    }
    if (watched == ui->grdLines && (key == Qt::Key_Up || key == Qt::Key_Down)) {
        // The grid moves first; the line's profit follows through currentCellChanged.
        return QWidget::eventFilter(watched, event);
    }
    // The field is tested first, so Enter, Escape and paging keys pressed in the grid never reach
    // numberFieldKey.
    if (watched == ui->txtInvNo && numberFieldKey(this, key, ui->grdLines))
        return true;
    return QWidget::eventFilter(watched, event);
}

// Only fixes the kind and the window's names; all behaviour comes from the base class.
frmInvVw::frmInvVw(QWidget *parent)
    : InvoiceViewScreen(DocumentKind::Sale, parent)
{
    setObjectName(u"frmInvVw"_s);
    setWindowTitle(tr("Invoice View"));
}

frmInvRVw::frmInvRVw(QWidget *parent)
    : InvoiceViewScreen(DocumentKind::SaleReturn, parent)
{
    setObjectName(u"frmInvRVw"_s);
    setWindowTitle(tr("Invoice Return View"));
}

// ---- purchase cards and purchase returns ----------------------------------------------------

PurchaseViewScreen::PurchaseViewScreen(DocumentKind kind, QWidget *parent)
    : QWidget(parent)
    , ui(std::make_unique<Ui::PurchaseViewScreen>())
    , m_view(SharedConnection(), kind)
{
    ui->setupUi(this);
    const bool purchase = kind == DocumentKind::Purchase;
    ui->lblHeading->setText(purchase ? tr("Purchase View") : tr("Purchase Return  View"));
    ui->cmdEdit->setText(purchase ? tr("Edit Purchase") : tr("Edit"));
    ui->cmdExit->setText(purchase ? tr("&Exit  (F8)") : tr("&Exit  "));
    // The number field needs the print right too. While disabled it takes neither focus nor keys,
    // so typing a number and paging are closed to users without it.
    ui->txtCard->setEnabled(has(Flag::RRPt));
    ui->cmdPrint->setEnabled(has(Flag::RRPt));
    ui->cmdEdit->setEnabled(has(Flag::RF));
    installKeyFilter(ui->txtCard, KeyFilterKind::DigitsOnly);
    ui->txtCard->installEventFilter(this);
    ui->grdLines->installEventFilter(this);
    ui->grdLines->verticalHeader()->hide();
    connect(ui->cmdPrint, &QPushButton::clicked, this, &PurchaseViewScreen::print);
    connect(ui->cmdEdit, &QPushButton::clicked, this, &PurchaseViewScreen::edit);
    connect(ui->cmdExit, &QPushButton::clicked, this, &PurchaseViewScreen::closeRequested);

    clearScreen();
    qint64 highest = 0;
    // Read once at opening; unlike the invoice screen, no timer refreshes it.
    if (runCommand([&] { highest = m_view.highestNumber(); }, u"Error"_s))
        showNumber(highest);
}

PurchaseViewScreen::~PurchaseViewScreen() = default;

void PurchaseViewScreen::clearScreen()
{
    m_shown = {};
    for (QLineEdit *field : {ui->txtSID, ui->txtSupplier, ui->txtBalance, ui->txtDate, ui->txtRef})
        field->clear();
    ui->txtCard->setText(u"0"_s);
    ui->txtTotal->setText(u"0.00"_s);
    ui->grdLines->clear();
    ui->grdLines->setRowCount(0);
    ui->grdLines->setColumnCount(0);
    ui->lblItems->setText(tr("Total Items : ") + u"0"_s);
}

void PurchaseViewScreen::fill(const ShownDocument &shown)
{
    m_shown = shown;
    ui->txtCard->setText(QString::number(shown.number));
    // A missing card shows only its number. The rest, including the empty grid and the "0.00"
    // total, is what clearScreen left, so that must run before.
    if (!shown.found)
        return;
    ui->txtSID->setText(QString::number(shown.supplier));
    ui->txtSupplier->setText(shown.supplierName);
    ui->txtBalance->setText(shown.balance.toString(2));
    ui->txtDate->setText(dateText(shown.date));
    ui->txtRef->setText(shown.refNo);
    fillDocumentGrid(ui->grdLines, shown.grid);
    ui->txtTotal->setText(shown.total.toString(2));
    ui->lblItems->setText(tr("Total Items : ") + QString::number(shown.lineCount()));
}

void PurchaseViewScreen::showNumber(qint64 number)
{
    ShownDocument shown;
    const bool done = runCommand([&] { shown = m_view.show(number); }, u"Error"_s);
    // Clears after the read whether it succeeded or not, so a failed read never leaves the
    // previous card under the new number.
    clearScreen();
    if (!done) {
        ui->txtCard->setText(QString::number(number));
        return;
    }
    fill(shown);
}

void PurchaseViewScreen::showTyped()
{
    if (const std::optional<qint64> number = typedNumber(m_view, ui->txtCard))
        showNumber(*number);
}

void PurchaseViewScreen::stepUp()
{
    // The purchase return view may skip numbers here: from card 12 it goes to 15 when 13 and 14
    // have no lines.
    if (const std::optional<qint64> next = nextNumber(m_view, m_shown.number))
        showNumber(*next);
}

void PurchaseViewScreen::stepDown()
{
    if (const std::optional<qint64> previous = previousNumber(m_view, m_shown.number))
        showNumber(*previous);
}

void PurchaseViewScreen::print()
{
    if (!m_shown.found)
        return;
    runCommand(
        [this] {
            m_view.requirePrint();
            const bool purchase = m_view.kind() == DocumentKind::Purchase;
            PurchaseCard card(SharedConnection(), purchase ? CardKind::Purchase : CardKind::Return,
                workstation::computerName(), int(currentUser().id));
            // Reads the card again by number; its label texts travel in the report context, its
            // rows as the report's data.
            const CardPrintout printout = card.printout(m_shown.number);
            report::ReportContext context;
            context.labelTexts = printout.labels;
            report::ShowReportOnWidePrinter(
                report::buildReport(purchase ? u"rptPurch"_s : u"rptPurchRet"_s, printout.data,
                    true, true, context),
                this);
        },
        u"Error"_s);
}

void PurchaseViewScreen::edit()
{
    // Number 0 is the cleared screen, with no card to hand over.
    if (m_shown.number <= 0)
        return;
    if (runCommand([this] { m_view.requireEdit(); }, u"Error"_s))
        emit editRequested(m_shown.number);
}

bool PurchaseViewScreen::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() != QEvent::KeyPress)
        return QWidget::eventFilter(watched, event);
    const int key = static_cast<QKeyEvent *>(event)->key();
    const bool returnView = m_view.kind() == DocumentKind::PurchaseReturn;
    // F6 prints only in the return view; in the purchase view it passes on as an ordinary key.
    if (key == Qt::Key_F4 || (returnView && key == Qt::Key_F6)) {
        print();
        return true;
    }
    if (key == Qt::Key_F8) {
        emit closeRequested();
        return true;
    }
    if (watched == ui->txtCard && numberFieldKey(this, key, ui->grdLines))
        return true;
    return QWidget::eventFilter(watched, event);
}

frmPurchVw::frmPurchVw(QWidget *parent)
    : PurchaseViewScreen(DocumentKind::Purchase, parent)
{
    setObjectName(u"frmPurchVw"_s);
    setWindowTitle(tr("Purchase View"));
}

frmPurchRetVw::frmPurchRetVw(QWidget *parent)
    : PurchaseViewScreen(DocumentKind::PurchaseReturn, parent)
{
    setObjectName(u"frmPurchRetVw"_s);
    setWindowTitle(tr("Purchase View"));
}

} // namespace vireo
