/*
 * Gathers the choices on the stock report screen, has StockPositions work out the chosen report
 * and sends the result to the wide printer. The constructor sets the default dates, enables
 * buttons by the user's rights, connects the signals and fills the lists last. The four movement
 * buttons share printMovements(), while the present stock and ledger buttons ask for their reports
 * directly; all of them end in showReport(). A StockPositions is made for each command, so no
 * report state stays on the screen between clicks.
 */
#include "frmStockReport.h"

#include "Clock.h"
#include "CommandRunner.h"
#include "KeyFilters.h"
#include "report/ReportLauncher.h"
#include "ui_frmStockReport.h"

namespace vireo {

using namespace Qt::StringLiterals;
using namespace vireo::pharmacy;

frmStockReport::frmStockReport(QWidget *parent)
    : QWidget(parent)
    , ui(std::make_unique<Ui::frmStockReport>())
{
    ui->setupUi(this);
    const QDate today = Clock::today();
    // The periods start out as the current month so far: opened on 17 March, they run from 1 March
    // to 17 March.
    const QDate first(today.year(), today.month(), 1);
    for (QDateEdit *from : {ui->dtpPurchFrom, ui->dtpSaleFrom, ui->dtpMainFrom})
        from->setDate(first);
    for (QDateEdit *to : {ui->dtpPurchTo, ui->dtpSaleTo, ui->dtpMainTo})
        to->setDate(today);

    for (QLineEdit *field : {ui->txtPurchCode, ui->txtSaleCode, ui->txtMainCode, ui->txtSubCode})
        installFocusHighlight(field);
    const SectionRights &rights = currentUser().rights;
    // RRPt opens the purchase, purchase return and main store reports, RC the sale, sale return
    // and sub-section ones. These are the rights StockPositions names for the same reports, so a
    // change has to be made in both places. The present stock button isn't switched here.
    const bool reports = rights.has(MedicineSection, Flag::RRPt);
    const bool stock = rights.has(MedicineSection, Flag::RC);
    ui->cmdPurchReport->setEnabled(reports);
    ui->cmdReturnReport->setEnabled(reports);
    ui->cmdMainReport->setEnabled(reports);
    ui->cmdSaleReport->setEnabled(stock);
    ui->cmdSaleReturnReport->setEnabled(stock);
    ui->cmdSubReport->setEnabled(stock);

    // The item boxes of the movement lists: ticked to use, the item's name under them.
    const struct
    {
        QCheckBox *tick;
        QLineEdit *code;
        QLabel *name;
        QPushButton *first;
    } items[] = {{ui->chkPurchItem, ui->txtPurchCode, ui->lblPurchName, ui->cmdPurchReport},
        {ui->chkSaleItem, ui->txtSaleCode, ui->lblSaleName, ui->cmdSaleReport}};
    for (const auto &item : items) {
        // toggled fires only when the tick changes, so the starting state of the code box is set
        // by hand.
        item.code->setEnabled(false);
        // The lambdas outlive the local array, so each takes its own copy of the pointers; a
        // reference to item would dangle once the constructor returns.
        connect(item.tick, &QCheckBox::toggled, this, [item](bool on) {
            item.code->setEnabled(on);
            if (!on)
                item.name->clear();
        });
        // The name is looked up at every change of the text here, but for the two ledger codes
        // only when editing finishes.
        connect(item.code, &QLineEdit::textChanged, this, [item](const QString &code) {
            runCommand(
                [&] { item.name->setText(StockPositions(SharedConnection()).itemName(code)); });
        });
        connect(item.code, &QLineEdit::returnPressed, item.first,
            [button = item.first] { button->setFocus(); });
    }
    connect(ui->txtMainCode, &QLineEdit::editingFinished, this, [this] {
        runCommand([this] {
            ui->lblMainName->setText(
                StockPositions(SharedConnection()).itemName(ui->txtMainCode->text()));
        });
    });
    connect(ui->txtSubCode, &QLineEdit::editingFinished, this, [this] {
        runCommand([this] {
            ui->lblSubName->setText(
                StockPositions(SharedConnection()).itemName(ui->txtSubCode->text()));
        });
    });
    connect(ui->txtMainCode, &QLineEdit::returnPressed, this,
        [this] { ui->cmdMainReport->setFocus(); });
    connect(
        ui->txtSubCode, &QLineEdit::returnPressed, this, [this] { ui->cmdSubReport->setFocus(); });

    connect(ui->cmdPresent, &QPushButton::clicked, this, [this] {
        runCommand([this] {
            showReport(StockPositions(SharedConnection())
                           .presentStock(chosenKey(ui->cboCompany),
                               ui->cboCompany->currentText().section(u"      "_s, 0, 0)));
        });
    });
    connect(ui->cmdPurchReport, &QPushButton::clicked, this,
        [this] { printMovements(Movement::Purchases); });
    connect(ui->cmdReturnReport, &QPushButton::clicked, this,
        [this] { printMovements(Movement::PurchaseReturns); });
    connect(ui->cmdSaleReport, &QPushButton::clicked, this,
        [this] { printMovements(Movement::Sales); });
    connect(ui->cmdSaleReturnReport, &QPushButton::clicked, this,
        [this] { printMovements(Movement::SaleReturns); });
    connect(ui->cmdMainReport, &QPushButton::clicked, this, [this] {
        runCommand([this] {
            showReport(StockPositions(SharedConnection())
                           .mainStoreLedger(ui->txtMainCode->text(), ui->dtpMainFrom->date(),
                               ui->dtpMainTo->date()));
        });
    });
    connect(ui->cmdSubReport, &QPushButton::clicked, this, [this] {
        runCommand([this] {
            showReport(StockPositions(SharedConnection())
                           .subSectionLedger(ui->txtSubCode->text(), chosenKey(ui->cboSubSection)));
        });
    });
    connect(ui->cmdClose, &QPushButton::clicked, this, &frmStockReport::closeRequested);
    fillLists();
}

frmStockReport::~frmStockReport() = default;

qint64 frmStockReport::chosenKey(const QComboBox *list)
{
    // A list with nothing selected counts as AllCompanies; otherwise the key is the data kept with
    // the entry, not its text.
    return list->currentIndex() < 0 ? AllCompanies : list->currentData().toLongLong();
}

void frmStockReport::fillLists()
{
    runCommand([this] {
        StockPositions positions(SharedConnection());
        const QList<ListEntry> present = positions.presentStockCompanies();
        fillEntries(ui->cboCompany, present, 0);
        const QList<ListEntry> movement = positions.movementCompanies();
        // The entry for all companies closes this list but opens the present stock list, hence the
        // different default index. With 12 companies and that entry the size is 13 and the index
        // 12.
        fillEntries(ui->cboPurchCompany, movement, movement.size() - 1);
        fillEntries(ui->cboSaleCompany, movement, movement.size() - 1);
        const QList<ListEntry> sections = positions.sections();
        fillEntries(ui->cboSection, sections, 0);
        fillEntries(ui->cboSubSection, sections, 0);
    });
}

// Sales and sale returns read the sale controls, the two purchase kinds read the purchase
// controls; kind then tells movementList() which of the pair is wanted.
void frmStockReport::printMovements(Movement kind)
{
    const bool sales = kind == Movement::Sales || kind == Movement::SaleReturns;
    const QComboBox *company = sales ? ui->cboSaleCompany : ui->cboPurchCompany;
    MovementChoice choice;
    choice.kind = kind;
    choice.company = chosenKey(company);
    // Here the ID comes first, the reverse of the present stock list, so everything after the
    // first separator is the name: "-1      All Companies" gives "All Companies".
    choice.companyName = company->currentText().section(u"      "_s, 1).trimmed();
    choice.from = (sales ? ui->dtpSaleFrom : ui->dtpPurchFrom)->date();
    choice.to = (sales ? ui->dtpSaleTo : ui->dtpPurchTo)->date();
    choice.byItem = (sales ? ui->chkSaleItem : ui->chkPurchItem)->isChecked();
    // The code is passed even when the item box isn't ticked; byItem says whether it was chosen.
    choice.code = (sales ? ui->txtSaleCode : ui->txtPurchCode)->text();
    runCommand([&] { showReport(StockPositions(SharedConnection()).movementList(choice)); });
}

void frmStockReport::showReport(const PositionReport &report)
{
    // The parameter report doesn't get in the way of the namespace, because a name before :: is
    // looked up only among namespaces and types.
    report::ReportContext context;
    context.labelTexts = report.labels;
    report::ShowReportOnWidePrinter(
        report::buildReport(report.report, report.data, true, true, context), this);
}

} // namespace vireo
