/*
 * Fills three item slots, previews each code as bars and prints labels from them, while
 * BarcodeLabels does the searching, storing and label data. Typing in a code box redraws that
 * slot's preview, and Enter searches: one match fills the slot and moves on, several open the pick
 * grid, with m_pickSlot holding the slot that waits for the choice. The label choices are loaded
 * from storage at the start and each is written back when the user changes it.
 */
#include "frmBC.h"

#include "CommandRunner.h"
#include "KeyFilters.h"
#include "Workstation.h"
#include "db/Connection.h"
#include "report/Barcode.h"
#include "report/ReportLauncher.h"
#include "ui_frmBC.h"

#include <QKeyEvent>
#include <QPainter>

namespace vireo {

using namespace Qt::StringLiterals;
using namespace vireo::pharmacy;

frmBC::frmBC(QWidget *parent)
    : QWidget(parent)
    , ui(std::make_unique<Ui::frmBC>())
    , m_labels(SharedConnection(), workstation::computerName())
{
    ui->setupUi(this);
    // A slot's position here is the index the other methods take, and print() pairs the same index
    // with the copies boxes, so both lists must keep one order.
    m_slots = {{ui->txtCode1, ui->lblName1, ui->lblBar1, ui->lblCaption1},
        {ui->txtCode2, ui->lblName2, ui->lblBar2, ui->lblCaption2},
        {ui->txtCode3, ui->lblName3, ui->lblBar3, ui->lblCaption3}};
    for (QLineEdit *field : {ui->txtHospital, ui->txtCode1, ui->txtCode2, ui->txtCode3})
        installFocusHighlight(field);
    ui->grdPick->setColumnCount(3);
    ui->grdPick->setHorizontalHeaderLabels({tr("Code"), tr("Name"), tr("Company")});
    ui->grdPick->hide();
    // The grid's key presses pass through eventFilter first, which is how Enter takes a row and
    // Escape closes the grid.
    ui->grdPick->installEventFilter(this);
    connect(ui->grdPick, &QTableWidget::cellDoubleClicked, this, [this] { takePicked(); });
    loadChoices();

    connect(ui->txtHospital, &QLineEdit::editingFinished, this,
        [this] { store([this](BarcodeLabels &l) { l.storeName(ui->txtHospital->text()); }); });
    connect(ui->chkName, &QCheckBox::clicked, this,
        [this](bool on) { store([on](BarcodeLabels &l) { l.storePrintName(on); }); });
    // Setting a box in code emits no clicked signal, so loadChoices can fill the boxes without
    // writing the values back. For the same reason it has to set the state of fraContent itself.
    connect(ui->chkCode, &QCheckBox::clicked, this, [this](bool on) {
        ui->fraContent->setEnabled(on);
        store([on](BarcodeLabels &l) { l.storePrintCode(on); });
    });
    connect(ui->chkRetail, &QCheckBox::clicked, this,
        [this](bool on) { store([on](BarcodeLabels &l) { l.storePrintRetail(on); }); });
    connect(ui->optCode, &QRadioButton::clicked, this,
        [this] { store([](BarcodeLabels &l) { l.storeByCode(true); }); });
    connect(ui->optName, &QRadioButton::clicked, this,
        [this] { store([](BarcodeLabels &l) { l.storeByCode(false); }); });
    const QList<QRadioButton *> layouts {ui->optLayout1, ui->optLayout2, ui->optLayout3};
    for (int i = 0; i < 3; ++i) {
        connect(layouts[i], &QRadioButton::clicked, this, [this, i] {
            ui->fraColumns->setVisible(i == 2);
            // Buttons count from 0 and LabelLayout from 1: the third button has i = 2, stores
            // LabelLayout(3) and is the one that shows the column choice.
            store([i](BarcodeLabels &l) { l.storeLayout(LabelLayout(i + 1)); });
        });
    }
    const QList<QRadioButton *> columns {ui->optColumns1, ui->optColumns2, ui->optColumns3};
    for (int i = 0; i < 3; ++i) {
        connect(columns[i], &QRadioButton::clicked, this,
            [this, i] { store([i](BarcodeLabels &l) { l.storeColumns(i + 1); }); });
    }
    for (int s = 0; s < 3; ++s) {
        // This also fires when search() or takePicked() puts a code in the box, so neither has to
        // redraw the preview.
        connect(m_slots[s].code, &QLineEdit::textChanged, this, [this, s] { showPreview(s); });
        connect(m_slots[s].code, &QLineEdit::returnPressed, this, [this, s] { search(s); });
    }
    connect(ui->cmdPrint, &QPushButton::clicked, this, &frmBC::print);
    connect(ui->cmdClose, &QPushButton::clicked, this, &frmBC::closeRequested);
}

// Defined here because the header only declares Ui::frmBC, and unique_ptr needs the whole type to
// delete it.
frmBC::~frmBC() = default;

void frmBC::store(const std::function<void(BarcodeLabels &)> &write)
{
    runCommand([&] { write(m_labels); });
}

void frmBC::loadChoices()
{
    runCommand([this] { ui->txtHospital->setText(m_labels.storedName(Session().ClinicName)); });
    const LabelOptions stored = m_labels.loadOptions();
    ui->chkName->setChecked(stored.printName);
    ui->chkCode->setChecked(stored.printCode);
    ui->chkRetail->setChecked(stored.printRetail);
    (stored.byCode ? ui->optCode : ui->optName)->setChecked(true);
    ui->fraContent->setEnabled(stored.printCode);
    const QList<QRadioButton *> layouts {ui->optLayout1, ui->optLayout2, ui->optLayout3};
    // The stored layout and column count must both lie between 1 and 3, as they index these lists
    // after subtracting 1; 2 columns gives index 1, optColumns2.
    layouts[int(stored.layout) - 1]->setChecked(true);
    const QList<QRadioButton *> columns {ui->optColumns1, ui->optColumns2, ui->optColumns3};
    columns[stored.columns - 1]->setChecked(true);
    ui->fraColumns->setVisible(stored.layout == LabelLayout::Thermal);
}

LabelOptions frmBC::options() const
{
    LabelOptions chosen;
    chosen.printName = ui->chkName->isChecked();
    chosen.printCode = ui->chkCode->isChecked();
    chosen.printRetail = ui->chkRetail->isChecked();
    chosen.byCode = ui->optCode->isChecked();
    chosen.layout = ui->optLayout3->isChecked() ? LabelLayout::Thermal
        : ui->optLayout2->isChecked()           ? LabelLayout::FullPageSmall
                                                : LabelLayout::FullPageLarge;
    // With neither the first nor the third button checked the answer is 2 columns, just as the
    // layout falls back to FullPageLarge.
    chosen.columns = ui->optColumns1->isChecked() ? 1 : ui->optColumns3->isChecked() ? 3 : 2;
    return chosen;
}

void frmBC::showPreview(int slot)
{
    const Slot &s = m_slots[slot];
    const QString code = s.code->text().trimmed();
    runCommand([&] { s.caption->setText(m_labels.captionPreview(s.code->text())); });
    // The bars as the label prints them, quiet zones included.
    QPixmap bars(220, 40);
    bars.fill(Qt::white);
    const QList<QRectF> rects = report::code39Bars(code, QRectF(0, 0, bars.width(), bars.height()));
    {
        // The inner block ends the painter before the pixmap is handed to the label. A code that
        // yields no bars clears the label instead of showing a white box.
        QPainter painter(&bars);
        painter.setPen(Qt::NoPen);
        painter.setBrush(Qt::black);
        for (const QRectF &bar : rects)
            painter.drawRect(bar);
    }
    if (rects.isEmpty())
        s.bars->clear();
    else
        s.bars->setPixmap(bars);
}

void frmBC::search(int slot)
{
    const Slot &s = m_slots[slot];
    runCommand([&] {
        const QList<ItemMatch> found = m_labels.search(s.code->text());
        if (found.isEmpty()) {
            // Without a match the typed code stays and only the name goes, so the slot doesn't
            // show the name of an earlier item.
            s.name->clear();
            return;
        }
        if (found.size() == 1) {
            s.code->setText(found.first().code);
            s.name->setText(found.first().name);
            moveOn(slot);
            return;
        }
        ui->grdPick->setRowCount(int(found.size()));
        for (int r = 0; r < found.size(); ++r) {
            ui->grdPick->setItem(r, 0, new QTableWidgetItem(found[r].code));
            ui->grdPick->setItem(r, 1, new QTableWidgetItem(found[r].name));
            ui->grdPick->setItem(r, 2, new QTableWidgetItem(found[r].companyName));
        }
        ui->grdPick->setCurrentCell(0, 0);
        // Set before the grid can be used, since takePicked() does nothing while this is -1.
        m_pickSlot = slot;
        ui->grdPick->show();
        ui->grdPick->setFocus();
    });
}

void frmBC::takePicked()
{
    const int row = ui->grdPick->currentRow();
    if (m_pickSlot < 0 || row < 0)
        return;
    const Slot &s = m_slots[m_pickSlot];
    s.code->setText(ui->grdPick->item(row, 0)->text());
    s.name->setText(ui->grdPick->item(row, 1)->text());
    // closePick() resets m_pickSlot and puts the focus back on the same slot, so the number is
    // copied first and moveOn() has to come last.
    const int slot = m_pickSlot;
    closePick();
    moveOn(slot);
}

void frmBC::closePick()
{
    ui->grdPick->hide();
    ui->grdPick->setRowCount(0);
    const int slot = m_pickSlot;
    m_pickSlot = -1;
    if (slot >= 0)
        m_slots[slot].code->setFocus();
}

void frmBC::moveOn(int slot)
{
    // The last slot keeps the focus: from slot 2, min(3, 2) is 2.
    m_slots[std::min(slot + 1, 2)].code->setFocus();
}

bool frmBC::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == ui->grdPick && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent *>(event)->key();
        // Key_Return is the main key and Key_Enter the keypad's. Returning true keeps the press
        // from the table's own handling.
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            takePicked();
            return true;
        }
        if (key == Qt::Key_Escape) {
            closePick();
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

// Hands over all three slots, empty ones included, with the code and copies as the text on screen.
// The choices are read from the boxes, not from storage.
void frmBC::print()
{
    QList<LabelSlot> labelSlots;
    const QList<QSpinBox *> copies {ui->spnCopies1, ui->spnCopies2, ui->spnCopies3};
    for (int s = 0; s < 3; ++s)
        labelSlots.append({m_slots[s].code->text(), copies[s]->text()});
    runCommand([&] {
        const LabelPrint labels = m_labels.print(labelSlots, ui->txtHospital->text(), options());
        report::ShowReportOnWidePrinter(
            report::buildReport(labels.report, labels.data, false, false, labels.context), this);
    });
}

} // namespace vireo
