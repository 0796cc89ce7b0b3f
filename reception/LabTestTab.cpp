/*
 * Drives the entry, listing, saving and printing of a visit's laboratory tests. A code typed in
 * the entry line is looked up, taken into the fields and added as a line, and the grid is then
 * redrawn from the lines LabOrders keeps for this workstation, not from a copy in the tab. The tab
 * itself remembers the visit, the held lines of the stored invoice and whether what is shown
 * counts as saved. Adding, deleting or changing a discount clears that saved mark, and printing is
 * refused until a save or a visit load sets it again.
 */
#include "LabTestTab.h"

#include "Clock.h"
#include "CommandRunner.h"
#include "DiscountColumn.h"
#include "KeyFilters.h"
#include "Messages.h"
#include "ReceptionScreenParts.h"
#include "Rights.h"
#include "Settings.h"
#include "StatusLine.h"
#include "Workstation.h"
#include "db/Connection.h"
#include "report/ReportLauncher.h"

#include <QComboBox>
#include <QGridLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QTableWidget>
#include <QToolButton>

namespace vireo {

using namespace Qt::StringLiterals;

namespace {

constexpr int kReception = 2;
// Grid cells carry the line's tag and serial under these roles, so handlers find the line without
// relying on its row. The pick list uses SerialRole too, but there it holds the test's serial, not
// an invoice line number.
constexpr int TagRole = Qt::UserRole;
constexpr int SerialRole = Qt::UserRole + 1;
// Must match the order of the grid's headings: ACTNo is 0, Code 1, AccTitle 2, Specimen 3, Price
// 4, Disc 5, Net 6. The delegate, the edit flags in refresh() and discountEdited() all depend on
// it.
constexpr int DiscountColumn = 5;

// The first entry is the default, because clearEntry() selects index 0. The box is editable, so
// other text can be typed and is passed on as it stands.
const QStringList Specimens {u"."_s, u"Urine"_s, u"Blood"_s};

// Reads the current user's rights at each call. The widgets follow a change of rights only when
// applyRights() runs again, which refresh() does at its end.
bool granted(Flag flag)
{
    return currentUser().rights.has(kReception, flag);
}

} // namespace

LabTestTab::LabTestTab(QWidget *parent)
    : QWidget(parent)
{
    build();
}

// Makes a new LabOrders for each use, bound to the shared connection and this computer's name.
// Nothing is lost between calls, since the lines live in the database and the held lines in
// m_held.
LabOrders LabTestTab::orders() const
{
    return LabOrders(SharedConnection(), workstation::computerName());
}

// Creates the widgets before the layouts and connections that use them, and ends with
// clearEntry(), which touches the entry fields, the specimen box and the pick list and so needs
// them all to exist.
void LabTestTab::build()
{
    m_code = entryField(this, u"txtTestCode"_s);
    m_name = entryField(this, u"txtTestName"_s);
    installKeyFilter(m_name, KeyFilterKind::DigitsOnly);
    m_price = entryField(this, u"txtTestPrice"_s);
    installKeyFilter(m_price, KeyFilterKind::Numeric);
    m_discount = entryField(this, u"txtTestDisc"_s);
    installKeyFilter(m_discount, KeyFilterKind::DigitsOnly);
    m_net = entryField(this, u"txtTestNet"_s);
    m_net->setReadOnly(true);
    m_specimen = new QComboBox(this);
    m_specimen->setObjectName(u"cmbSpecimen"_s);
    m_specimen->setEditable(true);
    m_invoice = entryField(this, u"txtLabNo"_s);
    m_invoice->setReadOnly(true);
    m_invoices = new QListWidget(this);
    m_invoices->setObjectName(u"lstLabInvoice"_s);

    m_grid = new QTableWidget(0, 7, this);
    m_grid->setObjectName(u"grdLab"_s);
    m_grid->setHorizontalHeaderLabels(
        {u"ACTNo"_s, u"Code"_s, u"AccTitle"_s, u"Specimen"_s, u"Price"_s, u"Disc"_s, u"Net"_s});
    m_grid->verticalHeader()->hide();
    // These triggers only say how editing starts. Which cells accept it is decided cell by cell
    // through the item flags set in refresh().
    m_grid->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed |
        QAbstractItemView::AnyKeyPressed);
    m_grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_grid->horizontalHeader()->setSectionResizeMode(2, QHeaderView::Stretch);
    installDiscountColumn(m_grid, DiscountColumn);

    m_pickList = new QTableWidget(0, 3, this);
    m_pickList->setObjectName(u"grdPickTest"_s);
    m_pickList->setHorizontalHeaderLabels({u"Code"_s, u"Name"_s, u"Price"_s});
    m_pickList->verticalHeader()->hide();
    m_pickList->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_pickList->setSelectionBehavior(QAbstractItemView::SelectRows);
    // Stays hidden until lookUp() finds more than one test.
    m_pickList->hide();

    m_total = new QLabel(this);
    m_total->setObjectName(u"lblLabTotal"_s);
    m_add = commandButton(this, u"cmdAddTest"_s, u"Add"_s);
    m_clearEntry = commandButton(this, u"cmdClearTest"_s, u"Clear"_s);
    m_clearEntry->setToolTip(u"Clear the above list"_s);
    m_newInvoice = commandButton(this, u"cmdNewLab"_s, u"New"_s);
    m_newInvoice->setToolTip(u"Clear the above list"_s);
    m_delete = commandButton(this, u"cmdDeleteTest"_s, u"Delete"_s);
    m_delete->setToolTip(u"Delete the selected test in list above"_s);
    m_save = commandButton(this, u"cmdSaveLab"_s, u"Save"_s);
    m_save->setToolTip(u"Save the above tasks"_s);
    m_print = new QToolButton(this);
    m_print->setObjectName(u"cmdPrintLab"_s);
    m_print->setText(u"Print"_s);
    m_print->setToolTip(u"Print the Tests Slip"_s);
    // A click opens the menu at once, so the button has no print action of its own and the user
    // must choose between all lines and the selected ones.
    m_print->setPopupMode(QToolButton::InstantPopup);
    auto *printMenu = new QMenu(m_print);
    printMenu->addAction(u"Print All"_s, this, [this] { print(false); });
    printMenu->addAction(u"Print Selected"_s, this, [this] { print(true); });
    m_print->setMenu(printMenu);

    auto *entry = new QGridLayout;
    const QList<std::pair<QString, QWidget *>> fields {{u"Code:"_s, m_code},
        {u"Test Name:"_s, m_name}, {u"Price:"_s, m_price}, {u"Disc:"_s, m_discount},
        {u"Net:"_s, m_net}, {u"Specimen:"_s, m_specimen}, {u"Lab #"_s, m_invoice}};
    for (int i = 0; i < fields.size(); ++i) {
        entry->addWidget(new QLabel(fields[i].first, this), 0, i);
        entry->addWidget(fields[i].second, 1, i);
    }
    entry->setColumnStretch(1, 3);
    auto *commands = new QHBoxLayout;
    for (QWidget *command : {static_cast<QWidget *>(m_add), static_cast<QWidget *>(m_clearEntry),
             static_cast<QWidget *>(m_newInvoice), static_cast<QWidget *>(m_delete),
             static_cast<QWidget *>(m_save), static_cast<QWidget *>(m_print)})
        commands->addWidget(command);
    commands->addStretch();
    commands->addWidget(new QLabel(u"TOTAL:"_s, this));
    commands->addWidget(m_total);
    auto *invoices = new QVBoxLayout;
    invoices->addWidget(new QLabel(u"Lab Invoice"_s, this));
    invoices->addWidget(m_invoices, 1);
    auto *lists = new QHBoxLayout;
    auto *gridColumn = new QVBoxLayout;
    gridColumn->addWidget(m_pickList);
    gridColumn->addWidget(m_grid, 1);
    lists->addLayout(gridColumn, 1);
    lists->addLayout(invoices);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(entry);
    layout->addLayout(lists, 1);
    layout->addLayout(commands);

    // These widgets send their events through eventFilter() first, which gives the entry line its
    // keyboard path from code to discount to the Add button.
    for (QObject *watched : {static_cast<QObject *>(m_code), static_cast<QObject *>(m_discount),
             static_cast<QObject *>(m_pickList), static_cast<QObject *>(m_add),
             static_cast<QObject *>(m_clearEntry), static_cast<QObject *>(m_specimen)})
        watched->installEventFilter(this);
    connect(m_discount, &QLineEdit::textChanged, this, &LabTestTab::updateNet);
    connect(m_price, &QLineEdit::textChanged, this, &LabTestTab::updateNet);
    // The focus test limits the jump to changes made while the user is in the box. When
    // clearEntry() refills it with the focus elsewhere, this handler does nothing.
    connect(m_specimen, &QComboBox::editTextChanged, this, [this] {
        if (m_specimen->hasFocus())
            m_code->setFocus();
    });
    connect(m_pickList, &QTableWidget::cellDoubleClicked, this, &LabTestTab::pickFromList);
    connect(m_grid, &QTableWidget::itemChanged, this, &LabTestTab::discountEdited);
    connect(m_add, &QPushButton::clicked, this, &LabTestTab::addTest);
    connect(m_clearEntry, &QPushButton::clicked, this, &LabTestTab::clearEntry);
    connect(m_newInvoice, &QPushButton::clicked, this, &LabTestTab::newInvoice);
    connect(m_delete, &QPushButton::clicked, this, &LabTestTab::deleteTest);
    connect(m_save, &QPushButton::clicked, this, &LabTestTab::save);
    // The item's text is parsed back into the invoice number, so fillInvoiceList() must keep it a
    // bare number.
    connect(m_invoices, &QListWidget::itemDoubleClicked, this,
        [this](QListWidgetItem *item) { loadInvoice(item->text().toLongLong()); });
    clearEntry();
}

// Returning true consumes a key, so the widget never sees it; whatever is not handled here goes on
// to the base class or back to the widget.
bool LabTestTab::eventFilter(QObject *watched, QEvent *event)
{
    // The pick list closes as soon as it loses the focus, however that happens. The event is not
    // consumed and still reaches the list.
    if (event->type() == QEvent::FocusOut && watched == m_pickList)
        hidePickList();
    if (event->type() != QEvent::KeyPress)
        return QWidget::eventFilter(watched, event);
    const int key = static_cast<QKeyEvent *>(event)->key();
    const bool enter = key == Qt::Key_Return || key == Qt::Key_Enter;
    // An empty code is left out, as searching for a blank start of a name would not narrow the
    // tests.
    if (watched == m_code && enter && !m_code->text().trimmed().isEmpty()) {
        lookUp();
        return true;
    }
    if (watched == m_discount && enter) {
        m_add->setFocus();
        return true;
    }
    // Outside a dialog a push button answers Space but not Enter, so Enter is turned into a click.
    // click() does nothing on a disabled button.
    if ((watched == m_add || watched == m_clearEntry) && enter) {
        static_cast<QPushButton *>(watched)->click();
        return true;
    }
    if (watched == m_specimen && key == Qt::Key_Right) {
        m_code->setFocus();
        return true;
    }
    // Enter takes the selected test and Escape returns to the code. Up and Down return false so
    // that the table moves its selection itself. Other keys move the focus to a button, and the
    // resulting FocusOut closes the list.
    if (watched == m_pickList) {
        if (enter) {
            pickFromList();
        } else if (key == Qt::Key_Escape) {
            hidePickList();
            m_code->setFocus();
        } else if (key != Qt::Key_Up && key != Qt::Key_Down) {
            (m_add->isEnabled() ? static_cast<QWidget *>(m_add) : m_clearEntry)->setFocus();
        } else {
            return false;
        }
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

// A single match is taken at once, several are offered in the pick list, and none changes nothing.
// The result stays empty unless the search filled it, so a search that did not complete ends like
// one without matches.
void LabTestTab::lookUp()
{
    QList<FoundTest> found;
    runCommand([&] { found = orders().findTests(m_code->text().trimmed()); });
    if (found.size() == 1) {
        takeTest(found.first());
        (m_add->isEnabled() ? static_cast<QWidget *>(m_add) : m_clearEntry)->setFocus();
        return;
    }
    if (found.isEmpty())
        return; // the focus stays in "Code:"
    m_pickList->setRowCount(int(found.size()));
    for (int row = 0; row < found.size(); ++row) {
        const FoundTest &test = found[row];
        const QStringList cells {test.code, test.name, test.price.toString(0)};
        for (int c = 0; c < 3; ++c) {
            auto *item = new QTableWidgetItem(cells[c]);
            item->setData(SerialRole, test.serial);
            m_pickList->setItem(row, c, item);
        }
    }
    // A row is selected before the list gets the focus, so Enter works straight away without an
    // arrow key.
    m_pickList->selectRow(0);
    m_pickList->show();
    m_pickList->setFocus();
}

// Fills the entry line from a found test. A price above zero is locked, while a test priced 0
// leaves the field open for typing: 500 is read-only, 0 is not. Setting the price and discount
// texts also updates the net through their textChanged signals.
void LabTestTab::takeTest(const FoundTest &test)
{
    m_code->setText(test.code);
    m_name->setText(test.name);
    m_price->setText(test.price.toString(0));
    m_price->setReadOnly(test.price > Decimal());
    m_discount->setText(u"0"_s);
}

void LabTestTab::pickFromList()
{
    const int row = m_pickList->currentRow();
    // The test is read from the cells before hidePickList() removes the rows; the other way round
    // there would be nothing left to read. A price text that does not parse becomes zero, which
    // leaves the price open for typing.
    if (row >= 0)
        takeTest({m_pickList->item(row, 0)->data(SerialRole).toLongLong(),
            m_pickList->item(row, 0)->text(), m_pickList->item(row, 1)->text(),
            Decimal::parse(m_pickList->item(row, 2)->text()).value_or(Decimal())});
    hidePickList();
    m_price->setFocus();
}

// Drops the rows as well as hiding the table, so no selection from an earlier search is left for
// pickFromList().
void LabTestTab::hidePickList()
{
    m_pickList->setRowCount(0);
    m_pickList->hide();
}

// Shows price less discount without decimals, so 500 with a discount of 50 shows 450. It is
// display only: addTest() sends the price and discount, not this net, and the check for too large
// a discount is made there.
void LabTestTab::updateNet()
{
    m_net->setText((typedAmount(m_price) - typedAmount(m_discount)).toString(0));
}

// Checks the entry, then adds it to the workstation's lines; the ledger is not touched until
// save(). A return inside the lambda leaves only the lambda, so each refusal keeps the typed entry
// for correction.
void LabTestTab::addTest()
{
    const QString code = m_code->text().trimmed();
    // The right is asked for again at the click, besides the disabling of the button in
    // applyRights().
    if (code.isEmpty() || !m_visit.editable || !checkRight({kReception, Flag::RSav}))
        return;
    Messages &messages = Messages::instance();
    const LabEntry entry {code, m_name->text().trimmed(), typedAmount(m_price),
        typedAmount(m_discount), m_specimen->currentText().trimmed()};
    runCommand([&] {
        LabOrders lab = orders();
        const auto refusal = lab.addRefusal(entry);
        if (refusal == AddRefusal::UnknownTest) {
            messages.critical(u"Invalid test"_s,
                u"The Test with Code : "_s + code +
                    u"' does not exit. Please enter correct code."_s);
            m_code->setFocus();
            return;
        }
        // The line needs a number to be added under. This one is only a preview, and save() shows
        // the number really given.
        if (m_invoice->text().isEmpty())
            showInvoice(lab.previewInvoice());
        if (refusal == AddRefusal::DiscountTooLarge) {
            messages.critical(
                u"Discount??"_s, u"Discount should not be greater that total price."_s);
            m_discount->setFocus();
            return;
        }
        // A repeated test is allowed once the user confirms it, so a code can occur on several
        // lines and a line must be identified by its tag.
        if (lab.isOnInvoice(m_visit.mrNumber, code) &&
            !messages.confirm(u"Duplicate"_s,
                u"This test is already entered. Do you want to add another test?"_s))
            return;
        // The shown number is passed along because adding to an invoice that is already stored
        // also alerts the laboratory.
        lab.addLine(m_visit.mrNumber, invoiceNumber(), entry, m_visit.session);
        m_saved = false;
        refresh();
        m_clearEntry->setFocus();
    });
}

// Resets the entry line only; the lines in the grid stay. The price must be unlocked here, since
// takeTest() may have made it read-only for the previous test.
void LabTestTab::clearEntry()
{
    m_code->clear();
    m_name->clear();
    m_price->setText(u"0"_s);
    m_price->setReadOnly(false);
    m_discount->setText(u"0"_s);
    m_net->setText(u"0"_s);
    m_specimen->clear();
    m_specimen->addItems(Specimens);
    m_specimen->setCurrentIndex(0);
    hidePickList();
    m_code->setFocus();
}

// Starts an empty invoice under a preview number. The previous invoice remains stored, as only the
// workstation's lines are cleared.
void LabTestTab::newInvoice()
{
    if (!m_visit.editable || !checkRight({kReception, Flag::RSav}))
        return;
    runCommand([this] {
        LabOrders lab = orders();
        showInvoice(lab.previewInvoice());
        lab.clearLines();
        // The held lines belong to the invoice being left. If they stayed, the next save would
        // count them as lines taken off.
        m_held.clear();
    });
    clearEntry();
    m_saved = false;
    refresh();
}

// Removes the line from the workstation's lines only. m_held is deliberately left alone: it still
// names the line, and that is how the next save knows to take off its posting and result rows.
void LabTestTab::deleteTest()
{
    const int row = m_grid->currentRow();
    if (row < 0 || !m_visit.editable || !checkRight({kReception, Flag::Rdlt}))
        return;
    const QString tag = m_grid->item(row, 0)->data(TagRole).toString();
    Messages &messages = Messages::instance();
    runCommand([&] {
        LabOrders lab = orders();
        // The refusal comes before the question, so the user is not asked to confirm a deletion
        // that cannot be made.
        if (const auto refusal = lab.deleteRefusal(m_visit.mrNumber, tag, m_visit.session)) {
            messages.critical(u"Delete"_s, *refusal);
            return;
        }
        if (!messages.confirm(u"Delete"_s, u"Do you want to delete the selected test entry?"_s))
            return;
        lab.deleteLine(m_visit.mrNumber, tag);
        m_saved = false;
    });
    refresh();
}

// Stores the shown lines and hands over m_held, which LabOrders compares with them and then sets
// to the lines now stored. The save also runs without lines, because held postings may still have
// to go.
void LabTestTab::save()
{
    if (!m_visit.editable || !checkRight({kReception, Flag::RSav}))
        return;
    runCommand([this] {
        LabOrders lab = orders();
        const LabInvoiceOwner owner {m_visit.mrNumber, m_visit.consultant, currentUser().id,
            m_visit.labTag, m_visit.patientName, Clock::now()};
        // An invoice without lines is not saved: nothing to report, nothing to print.
        const bool hasLines = !lab.lines(m_visit.mrNumber).isEmpty();
        const qint64 invoice = lab.save(owner, invoiceNumber(), m_held);
        if (!hasLines)
            return;
        StatusLine::post(StatusLine::savedAt(tr("Lab invoice %1").arg(invoice)));
        // A new invoice gets its number during the save, which can differ from the preview shown
        // until now.
        showInvoice(invoice);
        m_saved = true;
    });
    fillInvoiceList();
    refresh();
    // Sent after a save without lines too, since that can have taken postings off the ledger.
    emit ledgerChanged();
}

// Prints the slip of the stored invoice, which is why unsaved changes are refused first. The print
// count is raised after the slip has been handed to the printer or shown.
void LabTestTab::print(bool selectedOnly)
{
    Messages &messages = Messages::instance();
    if (!m_saved) {
        messages.critical(u"Print"_s, SaveBeforePrintText);
        return;
    }
    QList<qint64> serials;
    if (selectedOnly) {
        const QModelIndexList rows = m_grid->selectionModel()->selectedRows();
        for (const QModelIndex &index : rows)
            serials << m_grid->item(index.row(), 0)->data(SerialRole).toLongLong();
        // An empty list of serials means all lines to testsSlip(), so an empty selection has to
        // stop here or it would print the whole invoice.
        if (serials.isEmpty()) {
            messages.critical(u"No Record"_s, u"No test record to print."_s);
            return;
        }
    }
    runCommand([&] {
        Database &db = SharedConnection();
        LabOrders lab = orders();
        const auto slip = lab.testsSlip(
            m_visit.mrNumber, invoiceNumber(), m_visit.patientId, serials, Clock::now());
        if (!slip) {
            messages.critical(u"No Record"_s, u"No test record to print."_s);
            return;
        }
        const bool direct = OptionValue(db, 5, u"Valu2"_s).valueOr(0).toInt() == 1;
        // At least one copy is printed: a stored 0 gives 1, a stored 3 gives 3. The count is used
        // for direct printing only.
        const int copies = std::max(1, OptionValue(db, 7, u"Valu1"_s).valueOr(1).toInt());
        if (direct)
            report::printDirect(*slip, copies, this);
        else
            report::ShowReportOnWidePrinter(*slip, this);
        lab.countSlipPrint(m_visit.mrNumber, serials);
    });
    refresh();
}

// Reads the lines again and rebuilds every cell, so it is called after each change instead of
// patching single rows.
void LabTestTab::refresh()
{
    QList<LabLine> lines;
    runCommand([&] { lines = orders().lines(m_visit.mrNumber); });
    Decimal total; // the lines just read hold it
    for (const LabLine &line : std::as_const(lines))
        total += line.net;
    // Discounts are typed on the lines of this session of a loaded, unlocked visit, by users
    // allowed to.
    const bool discounts = m_visit.editable && granted(Flag::rA);
    // Filling cells raises itemChanged as typing does. While this is set, discountEdited() ignores
    // the signal, so redrawing writes no discounts back.
    m_refreshing = true;
    m_grid->setRowCount(int(lines.size()));
    for (int row = 0; row < lines.size(); ++row) {
        const LabLine &line = lines[row];
        const QStringList cells {QString::number(LabTestAccount), line.code, line.title,
            line.specimen, shownAmount(line.price), shownAmount(line.discount),
            shownAmount(line.net)};
        for (int c = 0; c < cells.size(); ++c) {
            auto *item = new QTableWidgetItem(cells[c]);
            item->setData(TagRole, line.tag);
            item->setData(SerialRole, line.serial);
            const bool editable =
                c == DiscountColumn && discounts && line.session == m_visit.session;
            item->setFlags(editable ? item->flags() | Qt::ItemIsEditable
                                    : item->flags() & ~Qt::ItemIsEditable);
            m_grid->setItem(row, c, item);
        }
    }
    m_refreshing = false;
    m_total->setText(shownAmount(total));
    // Comes last because the Print button depends on the number of rows just set.
    applyRights();
}

// Sends a discount typed in the grid to the line with the cell's tag. The redraw is queued, since
// it replaces the very item whose signal is being handled here.
void LabTestTab::discountEdited(QTableWidgetItem *item)
{
    if (m_refreshing || item->column() != DiscountColumn)
        return;
    const auto discount = typedDiscount(item->text());
    // This starting value brings no message and leaves the saved mark alone. It is what remains
    // when the text is not a valid discount, and the redraw then restores the old figure.
    DiscountResult result = DiscountResult::OtherSession;
    if (discount)
        runCommand([&] {
            result = orders().setDiscount(
                m_visit.mrNumber, item->data(TagRole).toString(), *discount, m_visit.session);
        });
    if (result == DiscountResult::TooLarge)
        Messages::instance().critical(u"Extra L Disc"_s, ExtraDiscountText);
    if (result == DiscountResult::Changed)
        m_saved = false;
    // A refused discount goes back to what it was; an accepted one shows its new net.
    QMetaObject::invokeMethod(this, &LabTestTab::refresh, Qt::QueuedConnection);
}

void LabTestTab::fillInvoiceList()
{
    m_invoices->clear();
    if (m_visit.mrNumber.isEmpty())
        return;
    runCommand([this] {
        for (qint64 invoice : orders().invoices(m_visit.mrNumber))
            m_invoices->addItem(QString::number(invoice));
    });
}

// Code, Add, New and Save need an editable visit and the saving right, and the discount needs a
// further right. Delete has its own right. Print does not look at whether the visit is editable,
// so a locked visit can still be printed. Clear is never disabled, which makes it the fallback for
// the focus when Add is.
void LabTestTab::applyRights()
{
    const bool editable = m_visit.editable && granted(Flag::RSav);
    for (QWidget *entry : {static_cast<QWidget *>(m_code), static_cast<QWidget *>(m_add),
             static_cast<QWidget *>(m_newInvoice), static_cast<QWidget *>(m_save)})
        entry->setEnabled(editable);
    m_discount->setEnabled(editable && granted(Flag::rA));
    m_delete->setEnabled(m_visit.editable && granted(Flag::Rdlt));
    m_print->setEnabled(m_grid->rowCount() > 0 && granted(Flag::RSav));
}

void LabTestTab::showInvoice(qint64 invoice)
{
    m_invoice->setText(QString::number(invoice));
}

// Reads the number back from the read-only field, which is its only store in the tab. An empty
// field gives 0.
qint64 LabTestTab::invoiceNumber() const
{
    return m_invoice->text().toLongLong();
}

// Empties the tab for no visit. The visit is reset first, so the refresh at the end no longer
// reads the old visit's lines.
void LabTestTab::clearVisit()
{
    m_visit = {};
    m_held.clear();
    runCommand([this] { showInvoice(orders().previewInvoice()); });
    m_invoices->clear();
    clearEntry();
    m_saved = false;
    refresh();
}

// Shows the visit's newest invoice, or a preview number when it has none. m_held is emptied before
// the reload, so lines of the previous visit cannot remain held if nothing is loaded.
void LabTestTab::loadVisit(const LabVisit &visit)
{
    m_visit = visit;
    m_held.clear();
    runCommand([this] {
        LabOrders lab = orders();
        const qint64 invoice = lab.latestInvoice(m_visit.mrNumber);
        if (invoice > 0)
            m_held = lab.reload(m_visit.mrNumber, invoice);
        showInvoice(invoice > 0 ? invoice : lab.previewInvoice());
    });
    fillInvoiceList();
    clearEntry();
    m_saved = true;
    refresh();
}

// Takes over the visit's new details but keeps the lines, held lines and invoice number, so tests
// entered before the visit was saved stay. The refresh applies the new session and editable state
// to the grid and buttons.
void LabTestTab::visitSaved(const LabVisit &visit)
{
    m_visit = visit;
    refresh();
}

// Brings an older invoice of the same visit into the grid. The held lines are replaced with those
// of this invoice, so a later save compares against the right one.
void LabTestTab::loadInvoice(qint64 invoice)
{
    if (m_visit.mrNumber.isEmpty())
        return;
    m_held.clear();
    runCommand([this, invoice] { m_held = orders().reload(m_visit.mrNumber, invoice); });
    showInvoice(invoice);
    m_saved = false;
    refresh();
}

// A disabled field cannot take the focus, so for a locked visit or a user without the saving right
// the focus stays where it is.
void LabTestTab::focusEntry()
{
    if (m_code->isEnabled())
        m_code->setFocus();
}

} // namespace vireo
