/*
 * Drives the pharmacy counter form for a sale or a return: typed text is gathered in one entry
 * row, checked, and handed to a document object that owns the committed lines, patient and totals.
 * Lookups and commands that may be refused run inside runCommand, and a false result leaves the
 * handler early where the next step depends on it. Signals cover the Enter key and edits, while
 * one event filter on the child widgets covers shortcuts. The entry row relies on the pack,
 * available pieces and changing index kept since the last lookup, and the saved flag decides when
 * questions, saving and printing apply.
 */
#include "SaleScreen.h"

#include "ui_SaleScreen.h"

#include "Clock.h"
#include "CommandRunner.h"
#include "KeyFilters.h"
#include "Messages.h"
#include "Rights.h"
#include "StatusLine.h"
#include "Workstation.h"
#include "db/Connection.h"
#include "report/ReportLauncher.h"

#include <QGuiApplication>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLocale>
#include <QTimer>

namespace vireo {

using namespace Qt::StringLiterals;
using namespace vireo::pharmacy;

namespace {

// Column order of the lines grid. The header labels, kGridWidths and the cell list in fillGrid are
// matched to it by position, so a new column has to be added at the same place in all four.
// GridColumns is the count and stays last.
enum GridColumn {
    GSno,
    GCode,
    GName,
    GBatch,
    GRetail,
    GPackQty,
    GUnitQty,
    GSTax,
    GDisc,
    GNet,
    GCost,
    GProfit,
    GTP,
    GridColumns
};

// Fewest rows the lines grid shows. Rows without a line are blank, so handlers must turn a row
// into a line through lineOfRow before using it.
constexpr int kGridRows = 16;
// Column widths in twips (15 twips a pixel); 0 hides the column.
const int kGridWidths[GridColumns] = {
    570, 1200, 4440, 1110, 1200, 1200, 1100, 1000, 1000, 1600, 0, 0, 0};

QString money(Decimal value)
{
    return value.toString(2);
}

// Qt reports the main Return key and the keypad Enter as different keys, and both have to confirm.
bool isEnter(const QKeyEvent *key)
{
    return key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter;
}

// Text that doesn't parse, an empty field included, counts as zero, so a caller can't tell it from
// a typed 0.
Decimal typedMoney(const QLineEdit *field)
{
    return Decimal::parse(field->text().trimmed()).value_or(Decimal());
}

} // namespace

// The kind picks the concrete document class, and loadInvForRet later relies on a Return screen
// owning a SaleReturn for its cast. The first branch is converted to the base pointer by hand
// because both branches of the conditional need a common type.
SaleScreen::SaleScreen(SaleKind kind, QWidget *parent)
    : QWidget(parent)
    , m_kind(kind)
    , ui(std::make_unique<Ui::SaleScreen>())
    , m_document(kind == SaleKind::Sale
              ? std::unique_ptr<SaleDocument>(std::make_unique<SaleInvoice>(
                    SharedConnection(), workstation::computerName(), int(currentUser().id)))
              : std::make_unique<SaleReturn>(
                    SharedConnection(), workstation::computerName(), int(currentUser().id)))
    , m_clock(new QTimer(this))
{
    // The widgets exist only after this call, so the field, grid and caption steps and the filter
    // loop have to follow it.
    ui->setupUi(this);
    setUpFields();
    setUpGrids();
    applyCaptions();
    // Key presses go to the focused child, not to this widget, so the filter sits on each child to
    // make shortcuts such as F5 work wherever the focus is.
    for (QWidget *child : findChildren<QWidget *>())
        child->installEventFilter(this);
    // Only the time ticks. The date label is written when a document is cleared or loaded.
    connect(m_clock, &QTimer::timeout, this, [this] {
        ui->lblTime->setText(QLocale::c().toString(Clock::now().time(), u"hh:mm:ss AP"_s));
    });
    m_clock->start(1000);
    applyRights();
    clearDocument();
}

// Defined here rather than in the header because the owning pointer needs the complete
// Ui::SaleScreen type to delete it.
SaleScreen::~SaleScreen() = default;

// Finds a status panel by its object name, sbUpper1 for panel 1. Callers use the result without a
// null check, so the form has to keep panels 1 to 7 under these names; the same holds for sbLower.
QLabel *SaleScreen::upper(int panel) const
{
    return findChild<QLabel *>(u"sbUpper%1"_s.arg(panel));
}

QLabel *SaleScreen::lower(int panel) const
{
    return findChild<QLabel *>(u"sbLower%1"_s.arg(panel));
}

// ---- building ------------------------------------------------------------------------------

void SaleScreen::setUpFields()
{
    for (QLineEdit *field : findChildren<QLineEdit *>())
        installFocusHighlight(field);
    installKeyFilter(ui->txtPID, KeyFilterKind::SafeText);
    installKeyFilter(ui->txtRemarks, KeyFilterKind::SafeText);
    installKeyFilter(ui->txtSearch, KeyFilterKind::SafeText);
    installKeyFilter(ui->txtInvNo, KeyFilterKind::DigitsOnly);
    for (QLineEdit *number : {ui->txtRetail, ui->txtPackQty, ui->txtUnitQty, ui->txtDisc,
             ui->txtDiscount, ui->txtReceived})
        installKeyFilter(number, KeyFilterKind::Numeric);
    ui->cboDiscType->addItems({tr("Amount"), tr("%age")});

    connect(ui->txtPID, &QLineEdit::returnPressed, this, &SaleScreen::searchPatient);
    // searchPatient reads the PID field only, so a typed name is moved there first.
    connect(ui->txtPName, &QLineEdit::returnPressed, this, [this] {
        ui->txtPID->setText(ui->txtPName->text());
        searchPatient();
    });
    connect(ui->txtRemarks, &QLineEdit::returnPressed, this, [this] { ui->txtCode->setFocus(); });
    connect(ui->txtInvNo, &QLineEdit::returnPressed, this, [this] {
        // Only a number unlocked by "Edit" is loaded.
        if (!ui->txtInvNo->isReadOnly())
            loadNumber(ui->txtInvNo->text().trimmed().toLongLong());
    });
    // Locks the number again on Enter or when the focus leaves. QLineEdit emits returnPressed
    // before editingFinished, so the handler above still finds the field unlocked.
    connect(ui->txtInvNo, &QLineEdit::editingFinished, this,
        [this] { ui->txtInvNo->setReadOnly(true); });
    connect(ui->txtCode, &QLineEdit::returnPressed, this, &SaleScreen::lookupItem);
    // setText puts the caret at the end, so its place is kept and restored to let the user edit in
    // the middle. It emits no textEdited, so this handler doesn't call itself.
    connect(ui->txtBatch, &QLineEdit::textEdited, this, [this](const QString &text) {
        const int caret = ui->txtBatch->cursorPosition();
        ui->txtBatch->setText(text.toUpper());
        ui->txtBatch->setCursorPosition(caret);
    });
    connect(ui->txtBatch, &QLineEdit::returnPressed, this, &SaleScreen::confirmBatch);
    connect(ui->txtRetail, &QLineEdit::returnPressed, this, [this] { ui->txtPackQty->setFocus(); });
    connect(ui->txtPackQty, &QLineEdit::returnPressed, this, [this] {
        if (!packQtyFits())
            return;
        // An item with one piece to the pack has no loose units, so that field is set to 0 and
        // skipped.
        if (m_pack == 1) {
            ui->txtUnitQty->setText(u"0"_s);
            ui->txtDisc->setFocus();
        } else {
            ui->txtUnitQty->setFocus();
        }
    });
    connect(ui->txtUnitQty, &QLineEdit::textEdited, this, &SaleScreen::checkLooseUnits);
    connect(ui->txtUnitQty, &QLineEdit::returnPressed, this, [this] {
        if (unitQtyFits())
            ui->txtDisc->setFocus();
    });
    connect(ui->txtDisc, &QLineEdit::returnPressed, this, &SaleScreen::commitLine);
    // textChanged also fires for values set by code, so the net follows a price filled in from a
    // batch as well as typing.
    for (QLineEdit *input : {ui->txtRetail, ui->txtPackQty, ui->txtUnitQty, ui->txtDisc})
        connect(input, &QLineEdit::textChanged, this, &SaleScreen::refreshNet);

    // This also fires when code changes the index. clearDocument therefore empties the discount
    // text before resetting the type, and showLoaded blocks the signal.
    connect(ui->cboDiscType, &QComboBox::currentIndexChanged, this, [this] { readDiscount(); });
    connect(ui->txtDiscount, &QLineEdit::textEdited, this, [this] { readDiscount(); });
    connect(ui->txtDiscount, &QLineEdit::returnPressed, this, [this] {
        if (m_kind == SaleKind::Sale)
            ui->txtReceived->setFocus();
        else
            ui->cmdSave->setFocus();
    });
    connect(ui->txtReceived, &QLineEdit::textEdited, this, [this] {
        m_document->setReceived(typedMoney(ui->txtReceived));
        fillTotals();
    });
    // Enter moves on to Save only once there is a patient and at least one line.
    connect(ui->txtReceived, &QLineEdit::returnPressed, this, [this] {
        if (m_document->patientId() >= 0 && !m_document->lines().isEmpty())
            ui->cmdSave->setFocus();
    });
    connect(ui->txtSearch, &QLineEdit::textChanged, this, &SaleScreen::fillSearchGrid);
    connect(ui->txtSearch, &QLineEdit::returnPressed, this, [this] {
        if (ui->grdItems->rowCount() == 0) {
            ui->fraSearch->hide();
            ui->txtCode->setFocus();
            return;
        }
        ui->grdItems->setFocus();
        ui->grdItems->setCurrentCell(0, 0);
    });

    connect(ui->cmdSave, &QPushButton::clicked, this, [this] { save(false); });
    connect(ui->cmdPrint, &QPushButton::clicked, this, &SaleScreen::print);
    connect(ui->cmdEdit, &QPushButton::clicked, this, [this] {
        ui->txtInvNo->setReadOnly(false);
        ui->txtInvNo->setFocus();
        ui->txtInvNo->selectAll();
    });
    connect(ui->cmdRestore, &QPushButton::clicked, this, &SaleScreen::restoreUnsaved);
    connect(ui->cmdClear, &QPushButton::clicked, this, [this] {
        // The question is asked only for unsaved work; answering no leaves both the screen and the
        // scratch rows as they are.
        if (!m_saved &&
            !Messages::instance().confirm(
                QString(), tr("The invoice is not saved. Do you want to refresh?"))) {
            ui->txtCode->setFocus();
            return;
        }
        // The scratch rows are emptied explicitly because clearDocument leaves them in place for
        // Restore.
        runCommand([this] { m_document->dropUnsaved(); });
        clearDocument();
    });
    connect(ui->cmdExit, &QPushButton::clicked, this, &SaleScreen::closeRequested);
}

void SaleScreen::setUpGrids()
{
    QTableWidget *grid = ui->grdLines;
    grid->setColumnCount(GridColumns);
    grid->setRowCount(kGridRows);
    grid->setHorizontalHeaderLabels({tr("S.No"), tr("Code"), tr("Item Name"), tr("Batch"),
        tr("Retail"), tr("Pack Qty"), tr("Unit Qty"), tr("S.Tax"), tr("Disc"), tr("Net Amount"),
        tr("Cost"), tr("Profit"), tr("TP")});
    // A width of 0 hides the column, others are turned into pixels: 570 / 15 gives 38 for the
    // serial number.
    for (int c = 0; c < GridColumns; ++c) {
        if (kGridWidths[c] == 0)
            grid->setColumnHidden(c, true);
        else
            grid->setColumnWidth(c, kGridWidths[c] / 15);
    }
    grid->verticalHeader()->hide();
    connect(
        grid, &QTableWidget::cellDoubleClicked, this, [this](int row, int) { takeLineBack(row); });
    // Moving through the grid shows that line's profit above and its item's batches below. Blank
    // rows map to -1 and change nothing.
    connect(grid, &QTableWidget::currentCellChanged, this, [this](int row) {
        const int index = lineOfRow(row);
        if (index < 0)
            return;
        const SaleLine &line = m_document->lines().at(index);
        upper(2)->setText(tr("Prof : ") + money(line.profit));
        runCommand([&] { showBatchesOf(line.code); });
    });

    // The seven columns match the cells built in searchPatient. The PID has to stay in column 0,
    // where the event filter reads it back on Enter.
    ui->grdPatients->setColumnCount(7);
    ui->grdPatients->setHorizontalHeaderLabels({tr("PID"), tr("Patient Name"), tr("Gender"),
        tr("Age"), tr("OPD"), tr("Doctor"), tr("PRNO")});
    showSearchColumns(false);
    for (QLabel *panel : findChildren<QLabel *>())
        if (panel->objectName().startsWith(u"sbUpper"_s))
            panel->installEventFilter(this);
}

void SaleScreen::applyCaptions()
{
    // The form carries the sale's captions, so only a return needs changes; it also hides the
    // fields for money received and change.
    if (m_kind == SaleKind::Sale)
        return;
    setObjectName(u"frmInvR"_s);
    ui->lblHeading->setText(tr("Sale Return"));
    ui->lblNumberCaption->setText(tr("InvR. No:"));
    ui->cmdSave->setText(tr("&Save"));
    ui->cmdPrint->setText(tr("&Print"));
    ui->cmdClear->setText(tr("&Clear"));
    const QList<QWidget *> absent {
        ui->lblReceivedCaption, ui->txtReceived, ui->lblReturnedCaption, ui->txtReturned};
    for (QWidget *widget : absent)
        widget->hide();
}

void SaleScreen::applyRights()
{
    // Save depends on RSav for a sale and on RB for a return. Its enabled state is also the switch
    // for entry: lookupItem and commitLine do nothing while it is disabled. A successful save
    // disables it, and clearDocument calls this method to set it from the rights again.
    const SectionRights &rights = currentUser().rights;
    ui->cmdSave->setEnabled(
        rights.has(MedicineSection, m_kind == SaleKind::Sale ? Flag::RSav : Flag::RB));
    ui->cmdPrint->setEnabled(rights.has(MedicineSection, Flag::RRPt));
    ui->cmdEdit->setEnabled(rights.has(MedicineSection, Flag::REDT));
    const bool discount = m_document->mayDiscount();
    ui->cboDiscType->setEnabled(discount);
    ui->txtDiscount->setEnabled(discount);
}

// ---- document ------------------------------------------------------------------------------

void SaleScreen::clearDocument()
{
    // The document is emptied first because the steps below read it: the next serial number, the
    // grid and the totals all come from its lines.
    m_document->clear();
    m_changing.reset();
    for (QLineEdit *field : {ui->txtPID, ui->txtPName, ui->txtAddress, ui->txtMRNo, ui->txtRemarks,
             ui->txtDiscount, ui->txtReceived, ui->txtReturned})
        field->clear();
    ui->txtPName->setReadOnly(false);
    ui->grdPatients->hide();
    ui->fraSearch->hide();
    ui->lstBatches->hide();
    ui->cboDiscType->setCurrentIndex(0);
    ui->txtInvNo->setReadOnly(true);
    // This number is only a forecast for display; save() on this screen replaces it with the
    // number the document really took.
    runCommand([this] { ui->txtInvNo->setText(QString::number(m_document->predictedNumber())); });
    ui->lblDate->setText(QLocale::c().toString(Clock::today(), u"dd-MMM-yyyy"_s));
    ui->lblTime->setText(QLocale::c().toString(Clock::now().time(), u"hh:mm:ss AP"_s));
    applyRights();
    clearEntryRow();
    fillGrid();
    // An empty document counts as saved, so Clear, loading and Restore don't ask about losing it.
    showStatus(true);
    ui->txtPID->setFocus();
}

void SaleScreen::showStatus(bool saved)
{
    // The flag does more than colour the label. While it is false, Clear, loadNumber and
    // restoreUnsaved ask before discarding, and print() does nothing; while it is true, save()
    // refuses a loaded document as already saved.
    m_saved = saved;
    ui->lblStatus->setText(saved ? tr("Saved") : tr("Not Saved"));
    ui->lblStatus->setStyleSheet(saved ? u"color: #008000;"_s : u"color: #FF0000;"_s);
}

void SaleScreen::showPatient(const SalePatient &patient)
{
    // Puts one patient on both the screen and the document. The name is locked because it now
    // belongs to the registered PID; searchPatient unlocks it when nothing is found.
    ui->txtPID->setText(QString::number(patient.pid));
    ui->txtPName->setText(patient.name);
    ui->txtPName->setReadOnly(true);
    ui->txtAddress->setText(patient.address);
    ui->txtMRNo->setText(patient.mrNumber);
    m_document->setPatient(patient.pid, patient.mrNumber);
    fillTotals();
}

void SaleScreen::searchPatient()
{
    runCommand([this] {
        // One match is taken at once, several are listed for choosing, and none opens the name
        // field. Choosing from the list writes the PID back into this field and runs the search
        // again, so both ways end in showPatient.
        const QList<SalePatient> found = m_document->searchPatients(ui->txtPID->text());
        if (found.isEmpty()) {
            // The name stays open for typing; saving still needs a registered patient.
            ui->txtPName->setReadOnly(false);
            // A PID of -1 stands for no patient. Without this, the document would keep the patient
            // found earlier while the screen shows other text.
            m_document->setPatient(-1, {});
            ui->txtPName->setFocus();
            return;
        }
        if (found.size() == 1) {
            ui->grdPatients->hide();
            showPatient(found.first());
            ui->txtCode->setFocus();
            return;
        }
        ui->grdPatients->setRowCount(int(found.size()));
        for (int r = 0; r < found.size(); ++r) {
            const SalePatient &p = found.at(r);
            const QStringList cells {QString::number(p.pid), p.name, p.gender, p.age, p.department,
                p.doctor, p.mrNumber};
            for (int c = 0; c < cells.size(); ++c)
                ui->grdPatients->setItem(r, c, new QTableWidgetItem(cells.at(c)));
        }
        ui->grdPatients->show();
        ui->grdPatients->setFocus();
        ui->grdPatients->setCurrentCell(0, 0);
    });
}

void SaleScreen::findPatientOfMrNumber()
{
    runCommand([this] {
        // An unknown MR number changes nothing: the patient already shown stays.
        if (const auto found = m_document->patientOfMrNumber(ui->txtMRNo->text())) {
            showPatient(*found);
            ui->txtCode->setFocus();
        }
    });
}

// ---- entry row -----------------------------------------------------------------------------

void SaleScreen::clearEntryRow()
{
    // Returns the entry row to the state for a new line. Call it after the document's lines have
    // changed, since the serial number shown is their count plus one: 4 when there are three
    // lines.
    for (QLineEdit *field : {ui->txtCode, ui->txtName, ui->txtBatch, ui->txtRetail, ui->txtPackQty,
             ui->txtUnitQty, ui->txtSTax, ui->txtDisc, ui->txtNet})
        field->clear();
    ui->lblBatchQty->clear();
    ui->txtUnitQty->setReadOnly(false);
    ui->txtSNo->setText(QString::number(m_document->lines().size() + 1));
    ui->txtSNo->setReadOnly(true);
    // Ends any change in progress, so the next commit adds a line instead of replacing one.
    m_changing.reset();
    m_pack = 1;
    m_available = 0;
    m_cost = {};
    clearStatusBars();
}

void SaleScreen::clearStatusBars()
{
    // Upper panel 7 is skipped because it holds a profit for the whole document or day, not for
    // the item being entered.
    for (int p = 1; p <= 7; ++p) {
        if (p != 7)
            upper(p)->clear();
        lower(p)->clear();
    }
}

void SaleScreen::showItem(const SaleItem &item)
{
    // Fills the entry row from an item and sets the pack, cost and available pieces that the
    // quantity checks use. The available pieces are those of the whole item at this point;
    // confirmBatch later replaces them with those of the chosen batch.
    ui->txtCode->setText(item.code);
    ui->txtName->setText(item.name);
    ui->txtSTax->setText(money(item.salesTax));
    // Quantity and discount get a 0 only when empty, so values already in the row survive a
    // lookup.
    if (ui->txtPackQty->text().trimmed().isEmpty())
        ui->txtPackQty->setText(u"0"_s);
    if (ui->txtDisc->text().trimmed().isEmpty())
        ui->txtDisc->setText(u"0"_s);
    m_pack = item.pack;
    m_cost = item.cost;
    // An edited invoice's own pieces of the item count as available.
    m_available = m_document->availableItemPieces(item);
    // With a pack of 1 each piece is a pack, so loose units are fixed at 0 and can't be typed.
    ui->txtUnitQty->setReadOnly(item.pack == 1);
    if (item.pack == 1)
        ui->txtUnitQty->setText(u"0"_s);
    upper(1)->setText(tr("Cst : ") + money(item.cost));
    upper(3)->setText(tr("Qty : %1 (%2 )").arg(item.onHand.qty).arg(item.onHand.units));
    upper(4)->setText(
        tr("Disc : %1 (%2)")
            .arg(money(item.discount), marginOnTradePrice(item.tradePrice, item.cost).toString(1)));
    upper(5)->setText(tr("Packing:    ") + QString::number(item.pack));
    showBatchesOf(item.code);
    if (const auto batch = m_document->proposedBatch(item.code))
        showBatch(*batch);
    else {
        // takeLineBack relies on the batch being empty here to know that none was proposed, and
        // then puts the line's own batch back.
        ui->txtBatch->clear();
        ui->lblBatchQty->clear();
    }
    // Looking an item up already marks the document as not saved, before any line is committed.
    showStatus(false);
    ui->txtPackQty->setFocus();
}

void SaleScreen::showBatch(const SaleBatch &batch)
{
    // The batch's own price replaces the one in the row, so a price typed before the batch is
    // chosen is lost.
    ui->txtBatch->setText(batch.batch);
    ui->txtRetail->setText(money(batch.retail));
    ui->lblBatchQty->setText(QString::number(batch.pieces()));
}

void SaleScreen::showBatchesOf(const QString &code)
{
    // The default limit of this query is seven, the same as the number of lower panels. Panels
    // without a batch are cleared so that nothing of the previous item stays visible.
    const QList<SaleBatch> batches = m_document->batchesWithStock(code);
    for (int p = 1; p <= 7; ++p) {
        if (p > batches.size()) {
            lower(p)->clear();
            continue;
        }
        const SaleBatch &b = batches.at(p - 1);
        lower(p)->setText(u"%1 : %2 (%3)   :%4"_s.arg(b.batch)
                              .arg(b.onHand.qty)
                              .arg(b.onHand.units)
                              .arg(QLocale::c().toString(b.expiry, u"MMM-yy"_s)));
    }
}

void SaleScreen::lookupItem()
{
    if (!ui->cmdSave->isEnabled() || ui->txtCode->text().trimmed().isEmpty())
        return;
    runCommand([this] {
        // One match goes straight into the entry row, several open the search panel with the same
        // text, and none leaves everything as it is.
        const QList<SaleItem> items = m_document->searchItems(ui->txtCode->text());
        if (items.isEmpty())
            return;
        if (items.size() > 1) {
            ui->fraSearch->show();
            ui->txtSearch->setText(ui->txtCode->text().trimmed());
            ui->txtSearch->setFocus();
            ui->txtSearch->setCursorPosition(int(ui->txtSearch->text().size()));
            // Setting the search text fills the grid through textChanged, but only if the text
            // differs. This call covers reopening the panel with the text it already holds.
            fillSearchGrid();
            return;
        }
        showItem(items.first());
    });
}

void SaleScreen::confirmBatch()
{
    const QString code = ui->txtCode->text().trimmed();
    // A return with no batch typed offers the item's batches to choose from; a sale goes on with
    // the empty batch.
    if (m_kind == SaleKind::Return && ui->txtBatch->text().trimmed().isEmpty()) {
        listBatches();
        return;
    }
    runCommand([&] {
        const auto duplicate = m_document->lineOf(code, ui->txtBatch->text());
        if (duplicate && duplicate != m_changing) {
            Messages::instance().information(
                tr("Double"), tr("This Item with this batch is already entered."));
            ui->txtBatch->selectAll();
            return;
        }
        const auto batch = m_document->batch(code, ui->txtBatch->text());
        // A return has to name a stored batch. A sale may go on with an unknown one, which then
        // shows a quantity of 0.
        if (m_kind == SaleKind::Return && !batch) {
            Messages::instance().information(tr("Batch ??"),
                tr("Item with given batch does not exit is record. Please correct Batch."));
            ui->txtBatch->selectAll();
            return;
        }
        if (batch)
            showBatch(*batch);
        // From here the quantity checks are held against this batch instead of the whole item.
        m_available = m_document->availablePieces(code, ui->txtBatch->text());
        if (!batch)
            ui->lblBatchQty->setText(u"0"_s);
        ui->txtRetail->setFocus();
    });
}

void SaleScreen::listBatches()
{
    runCommand([this] {
        const QList<SaleBatch> batches = m_document->allBatches(ui->txtCode->text().trimmed());
        // A single batch is taken without asking. With several, the list takes the focus, and
        // Enter or Escape there is handled in eventFilter.
        if (batches.size() == 1) {
            showBatch(batches.first());
            return;
        }
        ui->lstBatches->clear();
        for (const SaleBatch &batch : batches)
            ui->lstBatches->addItem(batch.batch);
        if (batches.isEmpty())
            return;
        ui->lstBatches->show();
        ui->lstBatches->setFocus();
        ui->lstBatches->setCurrentRow(0);
    });
}

bool SaleScreen::packQtyFits()
{
    // A return isn't limited by stock, so this check is for sales only. What the patient may give
    // back is the document's concern.
    if (m_kind == SaleKind::Return)
        return true;
    // Compares in pieces: 3 packs of 10 and 4 loose units ask for 34, which is refused when 30 are
    // available. Text that isn't a whole number counts as 0 here.
    const qint64 asked = typedPieces(ui->txtPackQty->text()).value_or(0) * m_pack +
        typedPieces(ui->txtUnitQty->text()).value_or(0);
    if (asked <= m_available)
        return true;
    Messages::instance().information(tr("Less Quantity"),
        tr("There are only %1 Items in this item. Can not proceed.").arg(m_available));
    return false;
}

void SaleScreen::checkLooseUnits()
{
    // The pack of the item in hand, not a text read back from the status bar.
    const qint64 units = typedPieces(ui->txtUnitQty->text()).value_or(0);
    // Keeps loose units below one pack: with a pack of 10, 9 is accepted while 10 is reset to 0,
    // since it should be typed as one more pack.
    if (units > 0 && units >= m_pack) {
        Messages::instance().information(
            tr("Units??"), tr("Loose units should be less than packing of %1").arg(m_pack));
        ui->txtUnitQty->setText(u"0"_s);
        ui->txtUnitQty->selectAll();
    }
}

bool SaleScreen::unitQtyFits()
{
    const qint64 packs = typedPieces(ui->txtPackQty->text()).value_or(0);
    const qint64 units = typedPieces(ui->txtUnitQty->text()).value_or(0);
    // Checked for returns as well: a line needs at least one pack or one unit.
    if (packs == 0 && units == 0) {
        Messages::instance().information(tr("Quantity"), tr("Enter Quantity Please"));
        ui->txtPackQty->setFocus();
        return false;
    }
    // Repeated after the pack check because the units were typed since. With 34 pieces available
    // in packs of 10, 3 packs pass, but adding 5 units makes 35 and is refused.
    if (m_kind == SaleKind::Sale && packs * m_pack + units > m_available) {
        Messages::instance().information(tr("Less Quantity"),
            tr("There are only %1 Units in this item. Can not proceed.").arg(m_available));
        return false;
    }
    return true;
}

void SaleScreen::refreshNet()
{
    const auto packs = typedPieces(ui->txtPackQty->text());
    const auto units = typedPieces(ui->txtUnitQty->text());
    const auto retail = Decimal::parse(ui->txtRetail->text().trimmed());
    const auto disc = Decimal::parse(
        ui->txtDisc->text().trimmed().isEmpty() ? u"0"_s : ui->txtDisc->text().trimmed());
    const Decimal tax = typedMoney(ui->txtSTax);
    // While a field is half typed the last net stays on show. An empty discount counts as 0, but
    // an empty quantity or price stops the update. The result is only a preview, as the net isn't
    // part of what commitLine passes on.
    if (!packs || !units || !retail || !disc)
        return;
    ui->txtNet->setText(money(saleLineNet(*retail, *disc, tax, {*packs, *units}, m_pack, 2)));
}

TypedSaleLine SaleScreen::typedLine() const
{
    // The values are matched by position to the members of TypedSaleLine. All are strings, so a
    // wrong order would still compile.
    return {ui->txtCode->text(), ui->txtBatch->text(), ui->txtRetail->text(),
        ui->txtPackQty->text(), ui->txtUnitQty->text(), ui->txtDisc->text()};
}

void SaleScreen::commitLine()
{
    if (!ui->cmdSave->isEnabled())
        return;
    if (ui->txtDisc->text().trimmed().isEmpty())
        ui->txtDisc->setText(u"0"_s);
    std::optional<int> committed;
    // Tells a loss the user declined apart from a refused command, since both end without a
    // committed index.
    bool askedNo = false;
    QString refusal;
    // The refusal's title is noted on its way out and the exception is thrown on, so runCommand
    // still deals with it while the code below can choose which field gets the focus.
    const bool done = runCommand([&] {
        try {
            committed = m_document->commitLine(typedLine(), m_changing, [&](const Decimal &profit) {
                const bool yes = Messages::instance().confirm(QString(),
                    tr("There is loss of Rs: %1. Do you want to continue?").arg(money(profit)));
                askedNo = !yes;
                return yes;
            });
        } catch (const CommandRefused &refused) {
            refusal = refused.title();
            throw;
        }
    });
    // Too many pieces of the batch: back to the quantity.
    if (refusal == LessQtyTitle || refusal == ReturnQtyTitle) {
        ui->txtPackQty->setFocus();
        ui->txtPackQty->selectAll();
        return;
    }
    if (!done || !committed) {
        // After a refusal for another reason, or a declined loss, the discount is the field to
        // correct. The row keeps its text in each failing case.
        if (askedNo || !done) {
            ui->txtDisc->setFocus();
            ui->txtDisc->selectAll();
        }
        return;
    }
    // Reached only after a commit. clearEntryRow has to come after it because it forgets which
    // line was being changed.
    showStatus(false);
    fillGrid();
    clearEntryRow();
    ui->txtCode->setFocus();
}

void SaleScreen::moveBack(QLineEdit *field)
{
    // The order in which Left at the start of a field walks back, so from the retail price it goes
    // to the batch. The loop starts at 1 because the code has no field before it, and names not
    // listed are ignored.
    static const QList<const char *> order {
        "txtCode", "txtBatch", "txtRetail", "txtPackQty", "txtUnitQty", "txtDisc"};
    for (qsizetype i = 1; i < order.size(); ++i)
        if (field->objectName() == QLatin1StringView(order.at(i))) {
            findChild<QLineEdit *>(QLatin1StringView(order.at(i - 1)))->setFocus();
            return;
        }
}

// ---- lines ---------------------------------------------------------------------------------

int SaleScreen::lineOfRow(int gridRow) const
{
    // The grid shows the newest line first, so rows and indexes run in opposite directions. With
    // three lines, row 0 is index 2, row 2 is index 0, and row 3 is blank and gives -1.
    const int count = int(m_document->lines().size());
    return gridRow >= 0 && gridRow < count ? count - 1 - gridRow : -1;
}

void SaleScreen::fillGrid()
{
    const QList<SaleLine> &lines = m_document->lines();
    const int count = int(lines.size());
    QTableWidget *grid = ui->grdLines;
    // Rebuilds the whole grid from the document, so call it after each change to the lines; it
    // refreshes the totals too.
    grid->clearContents();
    grid->setRowCount(std::max(kGridRows, count));
    // Beyond 16 lines the net column shrinks from 106 to 100 pixels, 1600 / 15 and 1500 / 15 in
    // whole numbers.
    grid->setColumnWidth(GNet, (count > kGridRows ? 1500 : 1600) / 15);
    for (int i = 0; i < count; ++i) {
        const SaleLine &line = lines.at(i);
        const QStringList cells {QString::number(i + 1), line.code, line.name, line.batch,
            money(line.retail), QString::number(line.quantity.qty),
            QString::number(line.quantity.units), money(line.salesTax), money(line.discount),
            money(line.net), money(line.cost), money(line.profit), money(line.tradePrice)};
        // The newest line is on top.
        const int row = count - 1 - i;
        for (int c = 0; c < GridColumns; ++c)
            grid->setItem(row, c, new QTableWidgetItem(cells.at(c)));
    }
    fillTotals();
}

void SaleScreen::fillTotals()
{
    // The totals are read from the document rather than added up from the grid. A zero change
    // shows as an empty field, and panel 7 is overwritten with the profit of this document.
    ui->txtTotal->setText(m_document->total().toString(0));
    ui->txtNetAmount->setText(m_document->netAmount().toString(0));
    const Decimal change = m_document->changeDue();
    ui->txtReturned->setText(change == Decimal() ? QString() : change.toString(0));
    upper(7)->setText(money(m_document->shownProfit()));
}

void SaleScreen::readDiscount()
{
    // Type and value go to the document together, since the same number means something else as a
    // percentage. Unreadable text gives a discount of 0; save() calls checkDiscount for the
    // limits.
    const DiscountKind kind =
        ui->cboDiscType->currentIndex() == 1 ? DiscountKind::Percent : DiscountKind::Amount;
    runCommand([&] { m_document->setDiscount(kind, typedMoney(ui->txtDiscount)); });
    fillTotals();
}

void SaleScreen::takeLineBack(int gridRow)
{
    const int index = lineOfRow(gridRow);
    if (index < 0)
        return;
    // A copy, so the values stay the line's own while the lookup below fills the same fields with
    // the item's current ones.
    const SaleLine line = m_document->lines().at(index);
    ui->txtSNo->setText(QString::number(index + 1));
    ui->txtCode->setText(line.code);
    ui->txtName->setText(line.name);
    ui->txtRetail->setText(money(line.retail));
    ui->txtPackQty->setText(QString::number(line.quantity.qty));
    ui->txtUnitQty->setText(QString::number(line.quantity.units));
    ui->txtSTax->setText(money(line.salesTax));
    ui->txtDisc->setText(money(line.discount));
    ui->txtNet->setText(money(line.net));
    // The item is looked up again: its batch is proposed once more, with its price.
    runCommand([&] {
        if (const auto item = m_document->item(line.code))
            showItem(*item);
    });
    // No batch has stock left: the line keeps its own, which an edited invoice may hold.
    if (ui->txtBatch->text().trimmed().isEmpty())
        ui->txtBatch->setText(line.batch);
    // Set again after the lookup so that the line's own quantity is what ends up in the row.
    ui->txtPackQty->setText(QString::number(line.quantity.qty));
    ui->txtUnitQty->setText(QString::number(line.quantity.units));
    // The line stays in the document while it is edited. The next commit replaces it in its place,
    // and clearing the row instead leaves it unchanged.
    m_changing = index;
}

void SaleScreen::removeGridLine(int gridRow)
{
    const int index = lineOfRow(gridRow);
    if (index < 0)
        return;
    if (!Messages::instance().confirm(QString(), tr("Do you want to delete this item?")))
        return;
    // Removing a line shifts the indexes after it, so the entry row is cleared too; otherwise a
    // remembered index could make the next commit replace a different line.
    if (runCommand([&] { m_document->removeLine(index); })) {
        showStatus(false);
        fillGrid();
        clearEntryRow();
    }
}

void SaleScreen::removeLineOfCode()
{
    // Only the code is passed, so the batch standing in the entry row plays no part in which line
    // is found.
    const auto index = m_document->lineOf(ui->txtCode->text());
    if (!index)
        return;
    if (!Messages::instance().confirm(
            QString(), tr("Do you want to delete this item from the invoice?")))
        return;
    if (runCommand([&] { m_document->removeLine(*index); })) {
        showStatus(false);
        fillGrid();
        clearEntryRow();
    }
}

// ---- item search panel ---------------------------------------------------------------------

void SaleScreen::showSearchColumns(bool group)
{
    // Both layouts keep the code in column 0, because choosing a row, listing its group and the
    // shortcuts on this grid read it from there.
    if (group)
        ui->grdItems->setColumnCount(10);
    else
        ui->grdItems->setColumnCount(7);
    ui->grdItems->setHorizontalHeaderLabels(group
            ? QStringList {tr("Code"), tr("Name"), tr("Retail"), tr("Cost"), tr("Stax"), tr("Qty"),
                  tr("STP"), tr("Batch"), tr("Pack"), tr("Location")}
            : QStringList {tr("Code"), tr("Name"), tr("Retail"), tr("Cost"), tr("Stax"),
                  tr("QtyUnits"), tr("Pack")});
}

void SaleScreen::fillSearchGrid()
{
    // Goes back to the plain seven columns, as a group listing may have left ten. Stock is given
    // in pieces here, while the group listing shows the pack count.
    showSearchColumns(false);
    runCommand([this] {
        const QList<SaleItem> items = m_document->searchItems(ui->txtSearch->text());
        ui->grdItems->setRowCount(int(items.size()));
        for (int r = 0; r < items.size(); ++r) {
            const SaleItem &item = items.at(r);
            const QStringList cells {item.code, item.name, money(item.retail), money(item.cost),
                money(item.salesTax), QString::number(item.pieces()), QString::number(item.pack)};
            for (int c = 0; c < cells.size(); ++c)
                ui->grdItems->setItem(r, c, new QTableWidgetItem(cells.at(c)));
        }
        ui->lblRecords->setText(tr("Records : ") + QString::number(items.size()));
    });
}

void SaleScreen::pickSearchRow()
{
    const int row = ui->grdItems->currentRow();
    if (row < 0 || !ui->grdItems->item(row, 0))
        return;
    const QString code = ui->grdItems->item(row, 0)->text();
    runCommand([&] {
        // The item is read afresh by its code instead of from the cells. If it can't be found, the
        // panel stays open.
        if (const auto item = m_document->item(code)) {
            ui->fraSearch->hide();
            showItem(*item);
        }
    });
}

void SaleScreen::listSameGroup()
{
    const int row = ui->grdItems->currentRow();
    if (row < 0 || !ui->grdItems->item(row, 0))
        return;
    // Taken before the grid is refilled below, which overwrites the selected row.
    const QString code = ui->grdItems->item(row, 0)->text();
    runCommand([&] {
        const QList<SaleItem> items = m_document->sameGroup(code);
        showSearchColumns(true);
        ui->grdItems->setRowCount(int(items.size()));
        for (int r = 0; r < items.size(); ++r) {
            const SaleItem &item = items.at(r);
            const QStringList cells {item.code, item.name, money(item.retail), money(item.cost),
                money(item.salesTax), QString::number(item.onHand.qty), money(item.shelfPrice),
                item.batch, QString::number(item.pack), item.location};
            for (int c = 0; c < cells.size(); ++c)
                ui->grdItems->setItem(r, c, new QTableWidgetItem(cells.at(c)));
        }
        ui->lblRecords->setText(tr("Records : ") + QString::number(items.size()));
    });
}

// ---- save, load, print ---------------------------------------------------------------------

void SaleScreen::save(bool thenPrint)
{
    // Said before anything else: the save leaves "Save" disabled.
    if (m_saved && m_document->isLoaded()) {
        Messages::instance().information(tr("Already Saved"), tr("Invoice is already saved."));
        return;
    }
    if (!ui->cmdSave->isEnabled())
        return;
    if (m_document->lines().isEmpty())
        return;
    // Covers a PID typed without pressing Enter: 125 is accepted as a patient number here, and the
    // command below checks that it exists. Other text stops the save.
    if (ui->txtPID->text().trimmed().isEmpty() || m_document->patientId() < 0) {
        bool isNumber = false;
        const qint64 typed = ui->txtPID->text().trimmed().toLongLong(&isNumber);
        if (!isNumber) {
            Messages::instance().information(tr("Patients"), tr("Enter Patients Code Please"));
            return;
        }
        m_document->setPatient(typed, ui->txtMRNo->text());
    }
    // Empty remarks are replaced by three dots, so that is what the document is given.
    if (ui->txtRemarks->text().trimmed().isEmpty())
        ui->txtRemarks->setText(u"..."_s);
    // Remarks reach the document only here, not while they are typed.
    m_document->setRemarks(ui->txtRemarks->text());
    m_document->setReceived(typedMoney(ui->txtReceived));
    // Who the patient is and whether the discount fits are said before the question.
    if (!runCommand([this] {
            if (!m_document->patient(m_document->patientId()))
                throw CommandRefused(tr("Patients"),
                    tr(" Patients with code %1 does not exist.").arg(m_document->patientId()));
            m_document->checkDiscount();
        }))
        return;
    if (Messages::instance().ask(tr("Accounts"), tr("Do you want to save these records?"),
            Messages::Answer::Yes) != Messages::Answer::Yes)
        return;
    SavedSale saved;
    // After a failed save, or one without a number, nothing on the screen changes, so the document
    // still counts as unsaved and can be tried again.
    if (!runCommand([&] { saved = m_document->save(); }) || saved.number == 0)
        return;
    ui->txtInvNo->setText(QString::number(saved.number));
    ui->txtInvNo->setReadOnly(true);
    // Stops entry as well as a second save until a document is cleared or loaded.
    ui->cmdSave->setEnabled(false);
    showStatus(true);
    fillGrid();
    // Has to follow fillGrid, whose totals write this document's profit into the same panel. The
    // day's profit stays until the totals are refreshed.
    runCommand([this] { upper(7)->setText(money(m_document->dayProfit())); });
    StatusLine::post(StatusLine::savedAt(
        (m_kind == SaleKind::Sale ? tr("Invoice %1") : tr("Return %1")).arg(saved.number)));
    ui->cmdPrint->setFocus();
    if (thenPrint)
        print();
}

void SaleScreen::print()
{
    // Prints only what is stored: a document with changes not yet saved, or without lines, is
    // silently left alone.
    if (!m_saved || !m_document->isLoaded() || m_document->lines().isEmpty())
        return;
    runCommand([this] {
        const SalePrintout printout = m_document->printout(m_document->loadedNumber());
        const report::ReportLayout layout = receiptLayout(printout, Session().ReportHeadingFlag);
        // A direct receipt goes out with its number of copies; otherwise the layout is handed over
        // without a copy count.
        if (printout.direct)
            report::printDirect(layout, printout.copies, this);
        else
            report::ShowReportOnWidePrinter(layout, this);
    });
}

void SaleScreen::showLoaded()
{
    runCommand([this] {
        // The fields are filled here instead of through showPatient, which would put the MR number
        // of the latest visit into the document in place of the one it holds.
        if (const auto patient = m_document->patient(m_document->patientId())) {
            ui->txtPID->setText(QString::number(patient->pid));
            ui->txtPName->setText(patient->name);
            ui->txtPName->setReadOnly(true);
            ui->txtAddress->setText(patient->address);
        }
    });
    ui->txtMRNo->setText(m_document->mrNumber());
    ui->txtRemarks->setText(m_document->remarks());
    {
        // Without the blocker, changing the type would run readDiscount while the discount field
        // is still empty and set the document's discount to 0 before it is shown below.
        const QSignalBlocker blockType(ui->cboDiscType);
        ui->cboDiscType->setCurrentIndex(
            m_document->discountKind() == DiscountKind::Percent ? 1 : 0);
    }
    ui->txtDiscount->setText(m_document->discount().toShortString());
    ui->txtReceived->setText(
        m_document->received() == Decimal() ? QString() : m_document->received().toShortString());
    fillGrid();
    clearEntryRow();
    // A document brought in for change counts as unsaved. Otherwise save() would turn a loaded one
    // away as already saved.
    showStatus(false);
    ui->txtCode->setFocus();
}

void SaleScreen::loadNumber(qint64 number)
{
    // Loading empties this workstation's unsaved lines, as Clear does: the same question first.
    if (!m_saved &&
        !Messages::instance().confirm(
            QString(), tr("The invoice is not saved. Do you want to refresh?"))) {
        // When the user declines, the typed number gives way to the one that belongs to the
        // document still on screen: its own if it is loaded, else the forecast.
        runCommand([this] {
            ui->txtInvNo->setText(
                QString::number(m_document->isLoaded() ? m_document->loadedNumber()
                                                       : m_document->predictedNumber()));
        });
        ui->txtInvNo->setReadOnly(true);
        ui->txtCode->setFocus();
        return;
    }
    clearDocument();
    // clearDocument has just written the forecast number here, so the requested one is put back.
    ui->txtInvNo->setText(QString::number(number));
    bool found = false;
    if (!runCommand([&] { found = m_document->load(number); }))
        return;
    if (!found) {
        Messages::instance().information(tr("Record?"), tr("Record does not exist"));
        // Clears again so that the number that wasn't found gives way to the forecast.
        clearDocument();
        return;
    }
    ui->lblDate->setText(QLocale::c().toString(m_document->loadedDate(), u"dd-MMM-yyyy"_s));
    ui->txtInvNo->setReadOnly(true);
    showLoaded();
}

void SaleScreen::restoreUnsaved()
{
    if (!m_saved &&
        !Messages::instance().confirm(tr("Not Saved"),
            tr("The current invoice is not saved. Do you want to load unsaved invoice?")))
        return;
    // Empties the screen but not the scratch rows, which are what is about to be read back.
    clearDocument();
    bool found = false;
    if (!runCommand([&] { found = m_document->restoreUnsaved(); }))
        return;
    if (!found) {
        Messages::instance().information(tr("Record?"), tr("Record does not exist"));
        return;
    }
    showLoaded();
    ui->lblStatus->setText(tr("Not saved"));
}

void SaleScreen::loadInvForRet(qint64 invoice)
{
    // The cast below is valid only for a return, whose document the constructor made as a
    // SaleReturn.
    if (m_kind != SaleKind::Return)
        return;
    clearDocument();
    bool found = false;
    if (!runCommand([&] { found = static_cast<SaleReturn &>(*m_document).loadInvForRet(invoice); }))
        return;
    if (!found) {
        Messages::instance().information(tr("Record?"), tr("Record does not exist"));
        return;
    }
    showLoaded();
}

void SaleScreen::toggleCostPanels()
{
    m_costShown = !m_costShown;
    // Hides or shows the panels with cost, profit and margin. Panels 3 and 5, stock and packing,
    // stay visible.
    for (int p : {1, 2, 4, 6, 7})
        upper(p)->setVisible(m_costShown);
}

// ---- keys ----------------------------------------------------------------------------------

bool SaleScreen::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::MouseButtonPress &&
        watched->objectName().startsWith(u"sbUpper"_s)) {
        toggleCostPanels();
        return true;
    }
    // This doesn't consume the event: it goes on to the base class below, so the field still loses
    // the focus normally. An unknown batch leaves the price alone.
    if (event->type() == QEvent::FocusOut && watched == ui->txtBatch &&
        m_kind == SaleKind::Return) {
        // Leaving the return's batch takes that batch's price.
        runCommand([this] {
            if (const auto batch =
                    m_document->batch(ui->txtCode->text().trimmed(), ui->txtBatch->text()))
                ui->txtRetail->setText(money(batch->retail));
        });
    }
    if (event->type() != QEvent::KeyPress)
        return QWidget::eventFilter(watched, event);
    auto *key = static_cast<QKeyEvent *>(event);
    const bool control = key->modifiers() & Qt::ControlModifier;
    auto *field = qobject_cast<QLineEdit *>(watched);
    switch (key->key()) {
    case Qt::Key_F5:
        save(false);
        return true;
    case Qt::Key_F4:
        // F4 saves and then prints while Save is enabled; once the document is saved and Save is
        // disabled, it prints the stored one.
        if (ui->cmdSave->isEnabled())
            save(true);
        else
            print();
        return true;
    case Qt::Key_F8:
    case Qt::Key_F12:
        // Goes through the button so that the question about unsaved work is asked here too.
        ui->cmdClear->click();
        return true;
    case Qt::Key_CapsLock:
        if (field) {
            toggleCostPanels();
            return true;
        }
        break;
    case Qt::Key_End:
        // Without the right to edit, End keeps its usual meaning of moving the caret to the end.
        if (field && ui->cmdEdit->isEnabled()) {
            ui->cmdEdit->click();
            return true;
        }
        break;
    default:
        break;
    }
    if (watched == ui->txtCode) {
        if (key->key() == Qt::Key_Up) {
            ui->txtPID->setFocus();
            return true;
        }
        // Left at the very start of the code opens the serial number, where a line can be called
        // back by its number.
        if (key->key() == Qt::Key_Left && ui->txtCode->cursorPosition() == 0) {
            ui->txtSNo->setReadOnly(false);
            ui->txtSNo->setFocus();
            return true;
        }
        if (control && key->key() == Qt::Key_F) {
            // takeLineBack expects a grid row, so the index is mirrored: with five lines, index 1
            // is row 3.
            if (const auto index = m_document->lineOf(ui->txtCode->text()))
                takeLineBack(int(m_document->lines().size()) - 1 - *index);
            return true;
        }
        if (control && key->key() == Qt::Key_Delete) {
            removeLineOfCode();
            return true;
        }
    } else if (watched == ui->txtSNo && isEnter(key)) {
        // A serial number counts from 1 and the grid runs backwards, so with five lines number 2
        // is row 3. Text that isn't a number reads as 0 and just returns to the code.
        const int number = ui->txtSNo->text().trimmed().toInt();
        ui->txtSNo->setReadOnly(true);
        if (number >= 1 && number <= m_document->lines().size())
            takeLineBack(int(m_document->lines().size()) - number);
        else
            ui->txtCode->setFocus();
        return true;
    } else if (watched == ui->txtAddress && key->key() == Qt::Key_Up) {
        ui->txtPName->setFocus();
        return true;
    } else if (watched == ui->txtMRNo && isEnter(key)) {
        findPatientOfMrNumber();
        return true;
    } else if (watched == ui->txtReceived &&
        (key->key() == Qt::Key_Escape || key->key() == Qt::Key_F9)) {
        // A readable amount is kept; anything else is replaced by the Total shown. Setting the
        // text from code emits no textEdited, so the document is told of the amount explicitly
        // below.
        if (!Decimal::parse(ui->txtReceived->text().trimmed()))
            ui->txtReceived->setText(ui->txtTotal->text());
        m_document->setReceived(typedMoney(ui->txtReceived));
        fillTotals();
        if (m_document->patientId() >= 0 && !m_document->lines().isEmpty())
            ui->cmdSave->setFocus();
        return true;
    } else if (field && key->key() == Qt::Key_Left && field->cursorPosition() == 0 &&
        field != ui->txtCode && field->parent() == this && !field->isReadOnly()) {
        // Only editable fields placed directly on the screen take part, which leaves out those
        // inside a panel.
        moveBack(field);
    } else if (watched == ui->grdLines && key->key() == Qt::Key_Delete) {
        removeGridLine(ui->grdLines->currentRow());
        return true;
    } else if (watched == ui->grdPatients) {
        // Enter is consumed even when no row is selected, so it never reaches the grid itself.
        if (isEnter(key)) {
            const int row = ui->grdPatients->currentRow();
            if (row >= 0 && ui->grdPatients->item(row, 0)) {
                ui->txtPID->setText(ui->grdPatients->item(row, 0)->text());
                ui->grdPatients->hide();
                searchPatient();
            }
            return true;
        }
        if (key->key() == Qt::Key_Escape) {
            ui->grdPatients->hide();
            ui->txtPID->setFocus();
            return true;
        }
    } else if (watched == ui->lstBatches) {
        if (isEnter(key)) {
            if (ui->lstBatches->currentItem())
                runCommand([this] {
                    // Takes the chosen batch with its price and gives the focus back to the batch
                    // field, where another Enter runs the duplicate check in confirmBatch.
                    if (const auto batch = m_document->batch(
                            ui->txtCode->text().trimmed(), ui->lstBatches->currentItem()->text()))
                        showBatch(*batch);
                });
            ui->lstBatches->hide();
            ui->txtBatch->setFocus();
            return true;
        }
        if (key->key() == Qt::Key_Escape) {
            ui->lstBatches->hide();
            ui->txtBatch->setFocus();
            return true;
        }
    } else if (watched == ui->txtSearch) {
        if (key->key() == Qt::Key_Down && ui->grdItems->rowCount() > 0) {
            ui->grdItems->setFocus();
            ui->grdItems->setCurrentCell(0, 0);
            return true;
        }
        if (key->key() == Qt::Key_Escape) {
            ui->txtSearch->clear();
            ui->fraSearch->hide();
            ui->txtCode->setFocus();
            return true;
        }
    } else if (watched == ui->grdItems) {
        if (isEnter(key)) {
            pickSearchRow();
            return true;
        }
        if (key->key() == Qt::Key_Escape) {
            ui->fraSearch->hide();
            ui->txtCode->setFocus();
            return true;
        }
        if (key->key() == Qt::Key_F7) {
            listSameGroup();
            return true;
        }
        const int row = ui->grdItems->currentRow();
        // Ctrl+F and Ctrl+Delete act on the document's line for the listed item. The code is
        // copied to the entry row first because removeLineOfCode reads it there. The panel closes
        // only when Ctrl+F finds a line.
        if (control && row >= 0 && ui->grdItems->item(row, 0) &&
            (key->key() == Qt::Key_F || key->key() == Qt::Key_Delete)) {
            ui->txtCode->setText(ui->grdItems->item(row, 0)->text());
            if (key->key() == Qt::Key_Delete) {
                removeLineOfCode();
            } else if (const auto index = m_document->lineOf(ui->txtCode->text())) {
                ui->fraSearch->hide();
                takeLineBack(int(m_document->lines().size()) - 1 - *index);
            }
            return true;
        }
    }
    // Keys not consumed above continue to the widget, so ordinary typing isn't affected.
    return QWidget::eventFilter(watched, event);
}

} // namespace vireo
