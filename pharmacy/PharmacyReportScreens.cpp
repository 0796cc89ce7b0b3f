/*
 * Runs the sale and purchase report windows: reads the filter widgets, asks PharmacyReports for a
 * listing, and shows, prints or exports the result. In both windows a button leads to criteria(),
 * which turns ticked filters into set fields, then to a listing, then to showListing(), which
 * fills the grid and the totals. Printing builds its report from the listing just shown, while
 * exporting reads the grid itself and needs the m_numericColumns that showListing() stored with
 * it. criteria() can throw CommandRefused, so it is called inside runCommand.
 */
#include "PharmacyReportScreens.h"

#include "ui_frmPurchRep.h"
#include "ui_frmSale.h"

#include "Clock.h"
#include "CommandRunner.h"
#include "ListFillers.h"
#include "Messages.h"
#include "Rights.h"
#include "SpreadsheetExport.h"
#include "StockCard.h"
#include "Workstation.h"
#include "db/Connection.h"
#include "report/ReportLauncher.h"

#include <QDir>
#include <QHeaderView>
#include <QLineEdit>
#include <QTableWidget>

namespace vireo {

using namespace Qt::StringLiterals;
using namespace vireo::pharmacy;

namespace {

// The folder is a function, not a stored path, so the data folder is asked for at each export and
// not when the screen opens.
ExportHooks defaultHooks()
{
    return {[] { return QDir(workstation::dataFolder()).filePath(u"exports"_s); }, openWithDesktop};
}

// No selection gives nullopt rather than 0, so callers can tell "nothing chosen" from a real key
// and refuse the command.
std::optional<qint64> keyOf(const QComboBox *list)
{
    if (list->currentIndex() < 0)
        return std::nullopt;
    return list->currentData(ItemKeyRole).toLongLong();
}

// A "From:" or "To:" number: blank or not a number counts as 0.
qint64 numberOf(const QLineEdit *field)
{
    // toLongLong() also gives 0 for a number too large for 64 bits. A blank "To:" therefore ends
    // the range at 0; it does not leave it open.
    return field->text().trimmed().toLongLong();
}

void showTotals(QLineEdit *net, QLabel *units, const ReportListing &listing)
{
    // A listing without units, such as the invoice summary, empties the label, so the count of an
    // earlier list does not stay on screen.
    net->setText(totalText(listing.netTotal));
    units->setText(listing.units ? unitsText(listing.units) : QString());
}

// A filter's tick box enables its frame.
void linkTick(QCheckBox *tick, QWidget *frame)
{
    // toggled fires only when the state changes, so the starting state has to be applied by hand.
    frame->setEnabled(tick->isChecked());
    QObject::connect(tick, &QCheckBox::toggled, frame, &QWidget::setEnabled);
}

// "From:" starts at the first of this month, "To:" today.
void startThisMonth(QDateEdit *from, QDateEdit *to)
{
    // The day is read once, so both fields agree even if midnight passes in between. On 17 March
    // the range is 1 to 17 March.
    const QDate today = Clock::today();
    from->setDate(QDate(today.year(), today.month(), 1));
    to->setDate(today);
}

// The item's name shows beside its typed code.
void linkItemName(QWidget *screen, PharmacyReports &reports, QLineEdit *code, QLabel *name)
{
    // The captured reference is to the screen's own m_reports, and the screen is the context
    // object of both connections, so they end with it.
    auto showItemName = [&reports, code, name] {
        // Starts empty, so a blank or unknown code clears the name of the item typed before.
        QString found;
        runCommand([&] { found = reports.itemName(code->text()); }, u"Error"_s);
        name->setText(found);
    };
    QObject::connect(code, &QLineEdit::textChanged, screen, showItemName);
    // textChanged stays silent while the text is the same; this repeats the lookup when the user
    // presses Enter or leaves the field.
    QObject::connect(code, &QLineEdit::editingFinished, screen, showItemName);
}

} // namespace

// Replaces the whole content of the grid. Listing column c lands in grid column c + 1, because
// grid column 0 holds the serial number; code that passes column numbers between the two must
// shift them.
void fillReportGrid(QTableWidget *grid, const ReportListing &listing)
{
    // Painting is held back until the last cell is set; the matching call at the end must be
    // reached, or the grid stays frozen.
    grid->setUpdatesEnabled(false);
    // clear() drops items and header texts but keeps the row and column counts, so both counts are
    // set again below.
    grid->clear();
    grid->setColumnCount(int(listing.headers.size()) + 1);
    grid->setHorizontalHeaderLabels(QStringList {u"S.NO"_s} + listing.headers);
    grid->setRowCount(int(listing.rows.size()));
    for (int r = 0; r < listing.rows.size(); ++r) {
        // The grid takes ownership of each item passed to setItem() and deletes it on the next
        // clear().
        auto *serial = new QTableWidgetItem(QString::number(r + 1));
        serial->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
        grid->setItem(r, 0, serial);
        const QStringList &row = listing.rows[r];
        for (int c = 0; c < row.size(); ++c) {
            auto *item = new QTableWidgetItem(row[c]);
            // numericColumns counts the listing's columns, so it is tested with c and not with the
            // shifted grid column.
            item->setTextAlignment(
                (listing.numericColumns.contains(c) ? Qt::AlignRight : Qt::AlignLeft) |
                Qt::AlignVCenter);
            grid->setItem(r, c + 1, item);
        }
    }
    // Hidden but still present: exportReportGrid() counts it as column 0 and asks for it in the
    // file.
    grid->setColumnHidden(0, true);
    grid->setUpdatesEnabled(true);
}

void exportReportGrid(QTableWidget *grid, const QList<int> &numericColumns, QProgressBar *bar,
    const QString &base, const ExportHooks &hooks)
{
    // The test is on the grid, so it covers both a screen where nothing was listed yet and a
    // listing that found no rows.
    if (grid->rowCount() == 0) {
        Messages::instance().critical(
            QString(), QCoreApplication::translate("ReportScreens", "Zero records to export"));
        return;
    }
    // QProgressBar shows a busy indicator when minimum and maximum are both 0, hence the floor of
    // 1. A detailed sale list of 20 rows has 10 columns plus the serial one, giving 220 steps.
    bar->setMaximum(std::max(1, grid->rowCount() * grid->columnCount()));
    bar->setValue(0);
    bar->show();
    GridExportOptions options;
    options.withSerialColumn = true;
    options.hairlineData = true;
    // Grid columns again: the serial column is numeric, and each listing column moves up by one.
    // {1, 6, 7, 8, 9} becomes {0, 2, 7, 8, 9, 10}.
    options.numericColumns = {0};
    for (int c : numericColumns)
        options.numericColumns << c + 1;
    runCommand(
        [&] {
            const QString path = newExportPath(hooks.folder(), base, Clock::now());
            exportGridXlsx(
                path, base, grid, [bar](int done) { bar->setValue(done); }, options);
            // Reached only after the export has returned; an exception from it skips the opening.
            hooks.open(path);
        },
        u"Error"_s);
    // Placed after runCommand and not at the end of the lambda, where an exception from the export
    // would jump over it.
    bar->hide();
}

// ---- Sale Report --------------------------------------------------------------------------

frmSale::frmSale(QWidget *parent)
    : QWidget(parent)
    , ui(std::make_unique<Ui::frmSale>())
    , m_reports(SharedConnection())
    , m_hooks(defaultHooks())
{
    // Creates the widgets, so it has to come before every other use of ui.
    ui->setupUi(this);
    setObjectName(u"frmSale"_s);
    setWindowTitle(tr("Sale Report"));
    startThisMonth(ui->dtFrom, ui->dtTo);
    // With the dates above this covers whole days, from the first second of the first day to the
    // last second of the last.
    ui->tmFrom->setTime(QTime(0, 0, 0));
    ui->tmTo->setTime(QTime(23, 59, 59));
    ui->prgExport->hide();
    linkTick(ui->chkDate, ui->fraDate);
    linkTick(ui->chkInvoice, ui->fraInvoice);
    linkTick(ui->chkCompany, ui->fraCompany);
    linkTick(ui->chkPatient, ui->fraPatient);
    linkTick(ui->chkItem, ui->fraItem);
    ui->grdList->verticalHeader()->hide();
    // Otherwise Enter would add the typed text as an entry without a key, and criteria() would
    // find that entry and read its key as 0.
    ui->cboPatient->setInsertPolicy(QComboBox::NoInsert);

    // The same flag that PharmacyReports::saleListing() demands. The buttons are set once, when
    // the screen is built.
    const bool allowed = currentUser().rights.has(MedicineSection, Flag::RC);
    for (QPushButton *button : {ui->cmdShow, ui->cmdReport, ui->cmdExport})
        button->setEnabled(allowed);
    connect(ui->cmdShow, &QPushButton::clicked, this, &frmSale::showList);
    connect(ui->cmdReport, &QPushButton::clicked, this, &frmSale::showReport);
    connect(ui->cmdExport, &QPushButton::clicked, this, &frmSale::exportList);
    connect(ui->cmdClose, &QPushButton::clicked, this, &frmSale::closeRequested);
    // toggled fires both when the summary is chosen and when it is left, so this one connection
    // covers all three layouts.
    connect(ui->optSummary, &QRadioButton::toggled, this, &frmSale::switchKind);
    // textEdited reports only the user's typing. fillPatients() sets the text itself, and with
    // textChanged it would call itself again.
    connect(ui->cboPatient->lineEdit(), &QLineEdit::textEdited, this, &frmSale::fillPatients);
    linkItemName(this, m_reports, ui->txtItem, ui->lblItemName);

    // Offers the full invoice range, from 1 to the last number. A failing query skips the steps
    // after it.
    runCommand(
        [this] {
            ui->txtFrom->setText(u"1"_s);
            ui->txtTo->setText(QString::number(m_reports.lastInvoice()));
            fillEntries(ui->cboCompany, m_reports.saleCompanies());
        },
        u"Error"_s);
}

// Defined here because the unique_ptr needs the complete Ui::frmSale, which the header only
// declares.
frmSale::~frmSale() = default;

// Rebuilds the drop-down while the user types in the same box, so the text and the cursor must
// come out exactly as they went in.
void frmSale::fillPatients(const QString &typed)
{
    QLineEdit *edit = ui->cboPatient->lineEdit();
    const int cursor = edit->cursorPosition();
    QList<ListEntry> found;
    runCommand([&] { found = m_reports.patientsStartingWith(typed); }, u"Error"_s);
    // Keeps the combo box from announcing the index and text changes made during the rebuild.
    const QSignalBlocker blocker(ui->cboPatient);
    ui->cboPatient->clear();
    for (const ListEntry &entry : std::as_const(found))
        ui->cboPatient->addItem(entry.text, entry.key);
    // Adding to an empty combo box selects its first entry and puts that entry's text in the
    // field. Clearing the index and then restoring the typed text undoes this.
    ui->cboPatient->setCurrentIndex(-1);
    ui->cboPatient->setEditText(typed);
    edit->setCursorPosition(cursor);
}

void frmSale::switchKind()
{
    const bool summary = ui->optSummary->isChecked();
    ui->fraItemKind->setVisible(!summary);
    // The invoice summary cannot be filtered by company or item. Unticking also disables the
    // frames through linkTick(); going back to an item-wise layout enables the boxes but does not
    // tick them again.
    for (QCheckBox *tick : {ui->chkCompany, ui->chkItem}) {
        if (summary)
            tick->setChecked(false);
        tick->setEnabled(!summary);
    }
}

// A filter that is not ticked leaves its field unset, which PharmacyReports reads as "all". Throws
// CommandRefused when a ticked filter has no usable value.
SaleCriteria frmSale::criteria()
{
    SaleCriteria c;
    // Both ends belong to the period.
    if (ui->chkDate->isChecked())
        c.period = std::pair {QDateTime(ui->dtFrom->date(), ui->tmFrom->time()),
            QDateTime(ui->dtTo->date(), ui->tmTo->time())};
    if (ui->chkInvoice->isChecked())
        c.invoices = std::pair {numberOf(ui->txtFrom), numberOf(ui->txtTo)};
    c.layout = ui->optSummary->isChecked() ? SaleLayout::InvoiceSummary
        : ui->optGrouped->isChecked()      ? SaleLayout::Grouped
                                           : SaleLayout::Detailed;
    const bool itemWise = c.layout != SaleLayout::InvoiceSummary;
    if (itemWise && ui->chkCompany->isChecked()) {
        // A ticked box with nothing chosen is refused; an unset key would list every company
        // instead.
        c.company = keyOf(ui->cboCompany);
        if (!c.company)
            throw CommandRefused(u"Error"_s, tr("Choose a company from the list."));
    }
    if (ui->chkPatient->isChecked()) {
        // An entry of the list gives its key; a typed number is looked up.
        const QString text = ui->cboPatient->currentText();
        // Searched by text because fillPatients() leaves the current index at -1, even when the
        // typed text equals an entry.
        const int index = ui->cboPatient->findText(text, Qt::MatchExactly);
        c.patient = index >= 0 ? ui->cboPatient->itemData(index, ItemKeyRole).toLongLong()
                               : m_reports.typedPatient(text);
    }
    if (itemWise && ui->chkItem->isChecked())
        c.item = ui->txtItem->text().trimmed();
    c.choice = ui->optSale->isChecked() ? SaleChoice::Sale
        : ui->optReturn->isChecked()    ? SaleChoice::Return
                                        : SaleChoice::All;
    return c;
}

// The texts as displayed, for the printed labels only; the queries use the keys from criteria().
FilterTexts frmSale::filterTexts() const
{
    return {ui->cboCompany->currentText(), ui->cboPatient->currentText(), ui->lblItemName->text()};
}

void frmSale::showListing(const ReportListing &listing)
{
    fillReportGrid(ui->grdList, listing);
    // Kept for exportList(), which sees only the grid; it must be replaced together with the
    // grid's content.
    m_numericColumns = listing.numericColumns;
    // secondTotal has two meanings: the gross amount in the invoice summary, the profit in the
    // item-wise layouts.
    const bool summary = listing.report == u"rptSaleInvSum"_s;
    ui->lblSecond->setText(summary ? tr("Gross:") : tr("Net Profit :"));
    ui->txtSecond->setText(totalText(listing.secondTotal));
    showTotals(ui->txtNetTotal, ui->lblUnits, listing);
}

void frmSale::showList()
{
    // If the criteria or the query throw, showListing() is not reached and the previous list
    // stays.
    runCommand([this] { showListing(m_reports.saleListing(criteria())); }, u"Error"_s);
}

void frmSale::showReport()
{
    runCommand(
        [this] {
            // Read once, so the rows and the printed labels describe the same filters.
            const SaleCriteria c = criteria();
            const ReportListing listing = m_reports.saleListing(c, true);
            // The screen shows what is printed, footers included.
            showListing(listing);
            report::ShowReportOnWidePrinter(
                report::buildReport(listing.report, listing.data, true, true,
                    m_reports.saleLabels(c, filterTexts(), listing)),
                this);
        },
        u"Error"_s);
}

void frmSale::exportList()
{
    // Exporting reads the grid without calling PharmacyReports, so the right that saleListing()
    // would check is checked here.
    if (!currentUser().rights.has(MedicineSection, Flag::RC))
        return;
    exportReportGrid(ui->grdList, m_numericColumns, ui->prgExport, u"Sale Report"_s, m_hooks);
}

// ---- Purchase Report ----------------------------------------------------------------------

frmPurchRep::frmPurchRep(QWidget *parent)
    : QWidget(parent)
    , ui(std::make_unique<Ui::frmPurchRep>())
    , m_reports(SharedConnection())
    , m_hooks(defaultHooks())
{
    ui->setupUi(this);
    setObjectName(u"frmPurchRep"_s);
    setWindowTitle(tr("Purchase Report"));
    startThisMonth(ui->dtFrom, ui->dtTo);
    ui->prgExport->hide();
    linkTick(ui->chkDate, ui->fraDate);
    linkTick(ui->chkCard, ui->fraCard);
    linkTick(ui->chkCompany, ui->fraCompany);
    linkTick(ui->chkSupplier, ui->fraSupplier);
    linkTick(ui->chkItem, ui->fraItem);
    ui->grdList->verticalHeader()->hide();

    // Purchases have their own flag, RD, separate from the RC of the sale report.
    const bool allowed = currentUser().rights.has(MedicineSection, Flag::RD);
    for (QPushButton *button : {ui->cmdShow, ui->cmdReport, ui->cmdExport})
        button->setEnabled(allowed);
    connect(ui->cmdShow, &QPushButton::clicked, this, &frmPurchRep::showList);
    connect(ui->cmdReport, &QPushButton::clicked, this, &frmPurchRep::showReport);
    connect(ui->cmdExport, &QPushButton::clicked, this, &frmPurchRep::exportList);
    connect(ui->cmdClose, &QPushButton::clicked, this, &frmPurchRep::closeRequested);
    // The signal's row and column are dropped: a double click on any cell switches the view.
    connect(ui->grdList, &QTableWidget::cellDoubleClicked, this, &frmPurchRep::toggleWide);
    linkItemName(this, m_reports, ui->txtItem, ui->lblItemName);

    runCommand(
        [this] {
            ui->txtFrom->setText(u"1"_s);
            ui->txtTo->setText(QString::number(m_reports.lastCard()));
            fillEntries(ui->cboCompany, m_reports.purchaseCompanies());
            fillEntries(ui->cboSupplier, m_reports.suppliers());
        },
        u"Error"_s);
}

frmPurchRep::~frmPurchRep() = default;

// Follows the same rule as the sale screen: unticked means unset, and a ticked company or supplier
// without a choice is refused.
PurchaseCriteria frmPurchRep::criteria() const
{
    PurchaseCriteria c;
    if (ui->chkDate->isChecked())
        c.dates = std::pair {ui->dtFrom->date(), ui->dtTo->date()};
    if (ui->chkCard->isChecked())
        c.cards = std::pair {numberOf(ui->txtFrom), numberOf(ui->txtTo)};
    if (ui->chkCompany->isChecked()) {
        c.company = keyOf(ui->cboCompany);
        if (!c.company)
            throw CommandRefused(u"Error"_s, tr("Choose a company from the list."));
    }
    if (ui->chkSupplier->isChecked()) {
        c.supplier = keyOf(ui->cboSupplier);
        if (!c.supplier)
            throw CommandRefused(u"Error"_s, tr("Choose a supplier from the list."));
    }
    if (ui->chkItem->isChecked())
        c.item = ui->txtItem->text().trimmed();
    c.choice = ui->optPurchase->isChecked() ? PurchaseChoice::Purchase
        : ui->optPReturn->isChecked()       ? PurchaseChoice::Return
                                            : PurchaseChoice::All;
    c.summarized = ui->optSummarized->isChecked();
    return c;
}

FilterTexts frmPurchRep::filterTexts() const
{
    // The second text is the party of the report: the supplier here, the patient on the sale
    // screen.
    return {ui->cboCompany->currentText(), ui->cboSupplier->currentText(), ui->lblItemName->text()};
}

void frmPurchRep::showListing(const ReportListing &listing)
{
    fillReportGrid(ui->grdList, listing);
    m_numericColumns = listing.numericColumns;
    showTotals(ui->txtNetTotal, ui->lblUnits, listing);
}

void frmPurchRep::showList()
{
    runCommand([this] { showListing(m_reports.purchaseListing(criteria())); }, u"Error"_s);
}

void frmPurchRep::showReport()
{
    runCommand(
        [this] {
            const PurchaseCriteria c = criteria();
            const ReportListing listing = m_reports.purchaseListing(c, true);
            showListing(listing);
            report::ShowReportOnWidePrinter(
                report::buildReport(listing.report, listing.data, true, false,
                    m_reports.purchaseLabels(c, filterTexts(), listing)),
                this);
        },
        u"Error"_s);
}

void frmPurchRep::exportList()
{
    // As on the sale screen, the export does not pass through PharmacyReports and needs its own
    // check.
    if (!currentUser().rights.has(MedicineSection, Flag::RD))
        return;
    exportReportGrid(ui->grdList, m_numericColumns, ui->prgExport, u"Purchase Report"_s, m_hooks);
}

void frmPurchRep::toggleWide()
{
    m_wide = !m_wide;
    // The filters give way to the list; the commands stay.
    for (int i = 0; i < ui->filterColumn->count(); ++i) {
        QLayoutItem *entry = ui->filterColumn->itemAt(i);
        // The progress bar is left out because exportReportGrid() decides when it shows; leaving
        // the wide view would otherwise reveal it.
        if (entry->layout() == ui->commandRow || entry->widget() == ui->prgExport)
            continue;
        if (QWidget *widget = entry->widget())
            widget->setVisible(!m_wide);
        else if (QLayout *row = entry->layout()) {
            // A layout cannot be hidden itself, so its widgets are, one level deep. Widgets in a
            // layout nested further down would keep their visibility.
            for (int j = 0; j < row->count(); ++j) {
                if (QWidget *inner = row->itemAt(j)->widget())
                    inner->setVisible(!m_wide);
            }
        }
    }
    QFont font = ui->grdList->font();
    font.setBold(m_wide);
    ui->grdList->setFont(font);
}

} // namespace vireo
