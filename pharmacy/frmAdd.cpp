/*
 * A screen with two tabs that lists, adds, edits, deletes and prints companies and suppliers. The
 * list rows carry their database key; a double click loads the row into the fields and keeps its
 * id in m_loadedCompany or m_loadedSupplier. Those ids steer the shared buttons: with one set, a
 * save replaces that row and a delete is possible; without one, the code on show is only a
 * proposal and a save adds a row. Database work goes through the PharmacyMasters object that
 * masters() makes, in lambdas handed to runCommand.
 */
#include "frmAdd.h"

#include "CommandRunner.h"
#include "KeyFilters.h"
#include "ListFillers.h"
#include "Messages.h"
#include "PharmacyMasters.h"
#include "StatusLine.h"
#include "report/ReportLauncher.h"

#include <QComboBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QInputDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTableWidget>
#include <QVBoxLayout>

namespace vireo {

using namespace Qt::StringLiterals;

namespace {

// Builds a read-only list in which one whole row is selected at a time. The headers fix the number
// of columns, so the cells given to showRows must come in the same order.
QTableWidget *listGrid(QWidget *parent, const QString &name, const QStringList &headers)
{
    auto *grid = new QTableWidget(parent);
    grid->setObjectName(name);
    grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    grid->setSelectionMode(QAbstractItemView::SingleSelection);
    grid->verticalHeader()->hide();
    grid->setColumnCount(int(headers.size()));
    grid->setHorizontalHeaderLabels(headers);
    return grid;
}

// Shows rows whose first cell carries the row's key as item data.
void showRows(QTableWidget *grid, const QList<std::pair<qint64, QStringList>> &rows,
    const QList<int> &widthsInTwips)
{
    // Going through zero rows drops the old items, so no cell of an earlier list stays behind.
    grid->setRowCount(0);
    grid->setRowCount(int(rows.size()));
    for (int r = 0; r < rows.size(); ++r) {
        const QStringList &cells = rows[r].second;
        for (int c = 0; c < cells.size(); ++c) {
            auto *item = new QTableWidgetItem(cells[c]);
            // The key goes on every cell of the row, though keyOfRow reads only column 0.
            item->setData(ItemKeyRole, rows[r].first);
            grid->setItem(r, c, item);
        }
    }
    // Twips are 1440 to the inch. The widths are set again on each refresh, which undoes any width
    // the user dragged.
    for (int c = 0; c < widthsInTwips.size(); ++c)
        grid->setColumnWidth(c, twipsToPixels(widthsInTwips[c]));
}

std::optional<qint64> keyOfRow(const QTableWidget *grid, int row)
{
    // Row -1 and a row without an item in column 0 both give no value, so callers test the result
    // before using it.
    const QTableWidgetItem *item = row < 0 ? nullptr : grid->item(row, 0);
    if (!item)
        return std::nullopt;
    return item->data(ItemKeyRole).toLongLong();
}

QLineEdit *field(QWidget *parent, const QString &name, KeyFilterKind filter)
{
    auto *edit = new QLineEdit(parent);
    edit->setObjectName(name);
    installKeyFilter(edit, filter);
    installFocusHighlight(edit);
    return edit;
}

QPushButton *nextButton(QWidget *parent, const QString &name)
{
    auto *button = commandButton(parent, name, u">>"_s);
    button->setFixedWidth(36);
    return button;
}

// Cancel gives no value, while OK on an empty box gives an empty string; callers can tell the two
// apart.
std::optional<QString> inputBox(
    QWidget *parent, const QString &title, const QString &prompt, const QString &defaultText)
{
    bool ok = false;
    const QString text =
        QInputDialog::getText(parent, title, prompt, QLineEdit::Normal, defaultText, &ok);
    if (!ok)
        return std::nullopt;
    return text;
}

} // namespace

frmAdd::frmAdd(QWidget *parent)
    : QWidget(parent)
    , m_tabs(new QTabWidget(this))
{
    setObjectName(u"frmAdd"_s);
    setWindowTitle(tr("Additin Section"));
    // copyCompanies asks through this member and not through the dialog directly, so the way of
    // asking can be exchanged without touching that method.
    m_prompt = [this](const QString &title, const QString &prompt, const QString &text) {
        return inputBox(this, title, prompt, text);
    };
    m_tabs->setObjectName(u"tabAdd"_s);
    // Company must stay the first tab: onCompanyTab tests for index 0, and save, delete and print
    // choose their table by it.
    m_tabs->addTab(buildCompanyTab(), tr("Company"));
    m_tabs->addTab(buildSupplierTab(), tr("Supplier"));

    // The Enter handlers made while building the tabs use m_save too. They capture this and read
    // the member when Enter is pressed, by which time it is set.
    m_save = commandButton(this, u"cmdSave"_s, tr("Add / &Save"));
    m_delete = commandButton(this, u"cmdDelete"_s, tr("&Delete"));
    m_clear = commandButton(this, u"cmdClear"_s, tr("&Clear"));
    m_print = commandButton(this, u"cmdPrint"_s, tr("&Print"));
    auto *exitButton = commandButton(this, u"cmdExit"_s, tr("E&xit"));
    connect(m_save, &QPushButton::clicked, this, &frmAdd::save);
    connect(m_delete, &QPushButton::clicked, this, &frmAdd::deleteRow);
    connect(m_clear, &QPushButton::clicked, this, &frmAdd::clearFields);
    connect(m_print, &QPushButton::clicked, this, &frmAdd::print);
    connect(exitButton, &QPushButton::clicked, this, &frmAdd::closeRequested);

    auto *commands = new QVBoxLayout;
    for (QPushButton *button : {m_save, m_delete, m_clear, m_print, exitButton})
        commands->addWidget(button);
    commands->addStretch(1);
    auto *centre = new QHBoxLayout;
    centre->addWidget(m_tabs, 1);
    centre->addLayout(commands);
    auto *outer = new QVBoxLayout(this);
    outer->addStretch(1);
    outer->addLayout(centre, 8);
    outer->addStretch(1);

    // These connections wait until both tabs are built. Adding the first tab and filling m_order
    // already emit change signals, and refreshCompanies would then run before m_companies exists.
    connect(m_tabs, &QTabWidget::currentChanged, this, &frmAdd::tabChanged);
    connect(m_search, &QLineEdit::textChanged, this, &frmAdd::refreshCompanies);
    connect(m_order, &QComboBox::currentIndexChanged, this, &frmAdd::refreshCompanies);
    connect(m_companies, &QTableWidget::cellDoubleClicked, this,
        [this](int row, int) { loadCompany(row); });
    connect(m_suppliers, &QTableWidget::cellDoubleClicked, this,
        [this](int row, int) { loadSupplier(row); });

    refreshCompanies();
    refreshSuppliers();
    // The refresh methods call runCommand themselves, but the propose methods do not, so whoever
    // calls those has to wrap them.
    runCommand([this] {
        proposeCompanyCode();
        proposeSupplierCode();
    });
    enableCommands();
}

frmAdd::~frmAdd() = default;

QWidget *frmAdd::buildCompanyTab()
{
    // Made without a parent: addTab hands it to m_tabs, which then owns it together with the
    // widgets inside.
    auto *tab = new QWidget;
    tab->setObjectName(u"tabCompany"_s);
    m_companyCode = field(tab, u"txtCompanyCode"_s, KeyFilterKind::SafeText);
    // The code is never typed. It comes from a proposal, a loaded row or a save, which keeps it in
    // step with m_loadedCompany.
    m_companyCode->setReadOnly(true);
    m_companyName = field(tab, u"txtCompanyName"_s, KeyFilterKind::SafeText);
    m_shortName = field(tab, u"txtShortName"_s, KeyFilterKind::SafeText);
    // The limit holds for setText as well, so a loaded short name is shown with at most three
    // characters.
    m_shortName->setMaxLength(3);
    m_companyAddress = field(tab, u"txtCompanyAddress"_s, KeyFilterKind::SafeText);
    m_companyContact = field(tab, u"txtCompanyContact"_s, KeyFilterKind::SafeText);
    // The contact field is left out because it is the last one: its Enter goes to the Save button
    // instead.
    for (QLineEdit *edit : {m_companyCode, m_companyName, m_shortName, m_companyAddress})
        installEnterMovesNext(edit);
    connect(m_companyContact, &QLineEdit::returnPressed, this, [this] { m_save->setFocus(); });

    auto *next = nextButton(tab, u"cmdNextCompany"_s);
    // After a row was loaded this keeps the other fields but drops the loaded id, so the next save
    // adds a new company with those details.
    connect(next, &QPushButton::clicked, this,
        [this] { runCommand([this] { proposeCompanyCode(); }); });
    auto *code = new QHBoxLayout;
    code->addWidget(m_companyCode);
    code->addWidget(next);
    auto *form = new QFormLayout;
    form->addRow(tr("Company Code"), code);
    form->addRow(tr("Company Name"), m_companyName);
    form->addRow(tr("Short Name"), m_shortName);
    form->addRow(tr("Address"), m_companyAddress);
    form->addRow(tr("Contact Number"), m_companyContact);
    auto *copy = nextButton(tab, u"cmdCopyToSuppliers"_s);
    connect(copy, &QPushButton::clicked, this, &frmAdd::copyCompanies);
    auto *fields = new QVBoxLayout;
    fields->addLayout(form);
    fields->addStretch(1);
    fields->addWidget(copy);

    m_search = new QLineEdit(tab);
    m_search->setObjectName(u"txtSearch"_s);
    installKeyFilter(m_search, KeyFilterKind::SafeText);
    m_order = new QComboBox(tab);
    m_order->setObjectName(u"cboOrder"_s);
    // The order of the entries matters: refreshCompanies takes index 1 as Serial and every other
    // index as Name.
    m_order->addItems({tr("Name"), tr("Serial")});
    m_companies = listGrid(
        tab, u"grdCompany"_s, {u"ID"_s, u"Name"_s, u"SHTName"_s, u"Address"_s, u"Contact"_s});
    auto *filter = new QHBoxLayout;
    filter->addWidget(new QLabel(tr("Search  Text"), tab));
    filter->addWidget(m_search, 1);
    filter->addWidget(new QLabel(tr("Order By"), tab));
    filter->addWidget(m_order);
    auto *list = new QGroupBox(tr("Serach List"), tab);
    auto *listLayout = new QVBoxLayout(list);
    listLayout->addLayout(filter);
    listLayout->addWidget(m_companies, 1);

    auto *columns = new QHBoxLayout(tab);
    columns->addLayout(fields, 2);
    columns->addWidget(list, 3);
    return tab;
}

QWidget *frmAdd::buildSupplierTab()
{
    auto *tab = new QWidget;
    tab->setObjectName(u"tabSupplier"_s);
    m_supplierCode = field(tab, u"txtSupplierCode"_s, KeyFilterKind::DigitsOnly);
    m_supplierCode->setReadOnly(true);
    m_supplierName = field(tab, u"txtSupplierName"_s, KeyFilterKind::SafeText);
    m_supplierAddress = field(tab, u"txtSupplierAddress"_s, KeyFilterKind::SafeText);
    m_supplierContact = field(tab, u"txtSupplierContact"_s, KeyFilterKind::SafeText);
    for (QLineEdit *edit : {m_supplierCode, m_supplierName, m_supplierAddress})
        installEnterMovesNext(edit);
    connect(m_supplierContact, &QLineEdit::returnPressed, this, [this] { m_save->setFocus(); });

    auto *next = nextButton(tab, u"cmdNextSupplier"_s);
    connect(next, &QPushButton::clicked, this,
        [this] { runCommand([this] { proposeSupplierCode(); }); });
    auto *code = new QHBoxLayout;
    code->addWidget(m_supplierCode);
    code->addWidget(next);
    auto *form = new QFormLayout;
    form->addRow(tr("Code"), code);
    form->addRow(tr("Name"), m_supplierName);
    form->addRow(tr("Address"), m_supplierAddress);
    form->addRow(tr("Contact"), m_supplierContact);
    auto *fields = new QVBoxLayout;
    fields->addLayout(form);
    fields->addStretch(1);

    // The balance is only listed; the form has no field for it.
    m_suppliers = listGrid(
        tab, u"grdSupplier"_s, {u"SID"_s, u"Name"_s, u"Address"_s, u"Contact"_s, u"Balance"_s});
    auto *list = new QGroupBox(tr("Search List"), tab);
    auto *listLayout = new QVBoxLayout(list);
    listLayout->addWidget(m_suppliers, 1);

    auto *columns = new QHBoxLayout(tab);
    columns->addLayout(fields, 2);
    columns->addWidget(list, 3);
    return tab;
}

bool frmAdd::onCompanyTab() const
{
    return m_tabs->currentIndex() == 0;
}

PharmacyMasters frmAdd::masters() const
{
    // Made anew on each call, so it gets the rights of whoever is the current user at that moment.
    return PharmacyMasters(SharedConnection(), currentUser().rights);
}

void frmAdd::enableCommands()
{
    // The rights are read when this runs, at the start and on each clear. Editing has a right of
    // its own, tested in loadCompany and loadSupplier.
    const SectionRights &rights = currentUser().rights;
    m_save->setEnabled(rights.has(MedicineSection, Flag::RSav));
    m_delete->setEnabled(rights.has(MedicineSection, Flag::Rdlt));
    m_print->setEnabled(rights.has(MedicineSection, Flag::RRPt));
}

void frmAdd::refreshCompanies()
{
    // Runs on each change of the search text, so every typed letter asks the database again.
    runCommand([this] {
        const CompanyOrder order =
            m_order->currentIndex() == 1 ? CompanyOrder::Serial : CompanyOrder::Name;
        QList<std::pair<qint64, QStringList>> rows;
        // Listed companies are expected to have an id; it serves as the first column and as the
        // row's key.
        for (const Company &c : masters().companies(m_search->text(), order))
            rows.append(
                {*c.id, {QString::number(*c.id), c.name, c.shortName, c.address, c.contact}});
        showRows(m_companies, rows, {800, 3500, 800, 2500, 2500});
    });
}

void frmAdd::refreshSuppliers()
{
    runCommand([this] {
        QList<std::pair<qint64, QStringList>> rows;
        for (const Supplier &s : masters().suppliers())
            rows.append({*s.id,
                {QString::number(*s.id), s.name, s.address, s.contact, s.balance.toString(2)}});
        showRows(m_suppliers, rows, {800, 3000, 2500, 2500, 1200});
    });
}

void frmAdd::proposeCompanyCode()
{
    // The number is fetched before the loaded id is dropped. If the query throws, the form still
    // shows the loaded row and still knows its id.
    m_companyCode->setText(QString::number(masters().nextCompanyId()));
    m_loadedCompany.reset();
}

void frmAdd::proposeSupplierCode()
{
    m_supplierCode->setText(QString::number(masters().nextSupplierId()));
    m_loadedSupplier.reset();
}

void frmAdd::clearFields()
{
    // This takes in the line edits of both tabs and the search box. If that held text, its
    // textChanged reloads the company list without a filter.
    for (QLineEdit *edit : findChildren<QLineEdit *>())
        edit->clear();
    // Dropped before new numbers are fetched: should that fail, a later save cannot replace the
    // row that was loaded before.
    m_loadedCompany.reset();
    m_loadedSupplier.reset();
    enableCommands();
    // Both codes show the numbers new rows would get, whichever tab is showing.
    runCommand([this] {
        proposeCompanyCode();
        proposeSupplierCode();
    });
    (onCompanyTab() ? m_companyName : m_supplierName)->setFocus();
}

void frmAdd::tabChanged()
{
    // Going back to the company tab fetches no new number; its code stays as it was left.
    if (onCompanyTab()) {
        m_companyName->setFocus();
        return;
    }
    // A supplier loaded for editing keeps its code.
    if (!m_loadedSupplier)
        runCommand([this] { proposeSupplierCode(); });
    m_supplierName->setFocus();
}

void frmAdd::loadCompany(int row)
{
    const std::optional<qint64> id = keyOfRow(m_companies, row);
    // Without the REDT right a double click does nothing and gives no message.
    if (!id || !currentUser().rights.has(MedicineSection, Flag::REDT))
        return;
    runCommand([&] {
        // The row is read again by its id because the list may be out of date. If the row has
        // gone, the fields stay as they are.
        const std::optional<Company> company = masters().loadCompany(*id);
        if (!company)
            return;
        m_companyCode->setText(QString::number(*company->id));
        m_companyName->setText(company->name);
        m_shortName->setText(company->shortName);
        m_companyAddress->setText(company->address);
        m_companyContact->setText(company->contact);
        m_loadedCompany = company->id;
        m_companyCode->setFocus();
    });
}

void frmAdd::loadSupplier(int row)
{
    const std::optional<qint64> id = keyOfRow(m_suppliers, row);
    if (!id || !currentUser().rights.has(MedicineSection, Flag::REDT))
        return;
    runCommand([&] {
        const std::optional<Supplier> supplier = masters().loadSupplier(*id);
        if (!supplier)
            return;
        m_supplierCode->setText(QString::number(*supplier->id));
        m_supplierName->setText(supplier->name);
        m_supplierAddress->setText(supplier->address);
        m_supplierContact->setText(supplier->contact);
        m_loadedSupplier = supplier->id;
        m_supplierName->setFocus();
    });
}

void frmAdd::save()
{
    if (onCompanyTab())
        saveCompany();
    else
        saveSupplier();
}

void frmAdd::saveCompany()
{
    Messages &messages = Messages::instance();
    // The field is read-only, so it is empty only when no number could be fetched for it; the >>
    // button tries again.
    if (m_companyCode->text().trimmed().isEmpty()) {
        messages.show(Messages::Icon::None, tr("Code"), tr("Company Code is invalid"));
        m_companyCode->setFocus();
        return;
    }
    if (m_companyName->text().trimmed().isEmpty()) {
        messages.show(Messages::Icon::None, tr("Name"), tr("Company name is invalid"));
        m_companyName->setFocus();
        return;
    }
    // The lambda holds local variables by reference, so it has to finish before this method
    // returns. The same goes for the other lambdas here that capture with [&].
    runCommand([&] {
        PharmacyMasters pharmacy = masters();
        if (m_loadedCompany) {
            if (const auto stored = pharmacy.company(*m_loadedCompany)) {
                // The question quotes the stored name and address, not the typed ones, so the user
                // sees which row is about to be replaced.
                const QString question = tr("Company exists with the name ") +
                    stored->name.toUpper() + u' ' + stored->address +
                    tr(". Do you want to replace?");
                if (!messages.confirm(tr("Company Exists"), question))
                    return;
            }
        }
        // The proposed code is not passed on. For a new company the id is empty, and the id that
        // comes back takes the place of the proposal in the field.
        const qint64 saved = pharmacy.saveCompany({m_loadedCompany, m_companyName->text(),
            m_shortName->text(), m_companyAddress->text(), m_companyContact->text()});
        m_companyCode->setText(QString::number(saved));
        // Keeping the id makes a second press of Save a change to the same company instead of
        // another new one.
        m_loadedCompany = saved;
        StatusLine::post(tr("Company saved: %1").arg(m_companyName->text().trimmed()));
        // With signals on, clearing a filled search box would reload the list through textChanged,
        // and the call below would load it a second time. The box is emptied so that the saved
        // company is not filtered out.
        m_search->blockSignals(true);
        m_search->clear();
        m_search->blockSignals(false);
        refreshCompanies();
        messages.show(Messages::Icon::None, tr("Saved"), tr("Record Saved "));
        m_clear->setFocus();
    });
}

void frmAdd::saveSupplier()
{
    Messages &messages = Messages::instance();
    if (m_supplierCode->text().trimmed().isEmpty()) {
        messages.show(Messages::Icon::None, tr("Code"), tr("Supplier Code is invalid"));
        m_supplierCode->setFocus();
        return;
    }
    if (m_supplierName->text().trimmed().isEmpty()) {
        messages.show(Messages::Icon::None, tr("Name"), tr("Supplier name is invalid"));
        m_supplierName->setFocus();
        return;
    }
    // An address is required here, while saveCompany makes no such check.
    if (m_supplierAddress->text().trimmed().isEmpty()) {
        messages.show(Messages::Icon::None, tr("Address"), tr("Supplier Address is invalid"));
        m_supplierAddress->setFocus();
        return;
    }
    runCommand([&] {
        PharmacyMasters pharmacy = masters();
        if (m_loadedSupplier) {
            if (const auto stored = pharmacy.supplier(*m_loadedSupplier)) {
                const QString question = tr("Supplier exists with the name ") +
                    stored->name.toUpper() + tr(". Do you want to replace?");
                if (!messages.confirm(tr("Supplier Exists"), question))
                    return;
            }
        }
        const qint64 saved = pharmacy.saveSupplier({m_loadedSupplier, m_supplierName->text(),
            m_supplierAddress->text(), m_supplierContact->text(), {}});
        m_supplierCode->setText(QString::number(saved));
        // As with companies, the next Save then changes this supplier and asks before replacing
        // it.
        m_loadedSupplier = saved;
        StatusLine::post(tr("Supplier saved: %1").arg(m_supplierName->text().trimmed()));
        refreshSuppliers();
        messages.show(Messages::Icon::None, tr("Saved"), tr("Record Saved "));
        m_clear->setFocus();
    });
}

void frmAdd::deleteRow()
{
    if (onCompanyTab())
        deleteCompany();
    else
        deleteSupplier();
}

void frmAdd::deleteCompany()
{
    // Only a row loaded from the list can go; a code that is only a proposal names none.
    if (!m_loadedCompany || m_companyCode->text().trimmed().isEmpty())
        return;
    const qint64 id = *m_loadedCompany;
    runCommand([&] {
        Messages &messages = Messages::instance();
        PharmacyMasters pharmacy = masters();
        // Asked before the question, so that the user does not confirm a deletion that is already
        // known to be refused.
        if (const auto refusal = pharmacy.companyDeleteRefusal(id)) {
            messages.critical(tr("Delete"), *refusal);
            return;
        }
        if (!messages.confirm(tr("Delete"), tr("Are you sure to delete the company?")))
            return;
        // The deletion can still be refused here, as other workstations may save while the
        // question is open.
        if (const auto refusal = pharmacy.deleteCompany(id)) {
            messages.critical(tr("Delete"), *refusal);
            return;
        }
        refreshCompanies();
        // Without this m_loadedCompany would still name the deleted row, and the next save would
        // pass its id. The codes are proposed again as well.
        clearFields();
        messages.show(Messages::Icon::None, tr("Delete"), tr("Record Deleted"));
    });
}

void frmAdd::deleteSupplier()
{
    if (!m_loadedSupplier || m_supplierCode->text().trimmed().isEmpty())
        return;
    const qint64 id = *m_loadedSupplier;
    runCommand([&] {
        Messages &messages = Messages::instance();
        PharmacyMasters pharmacy = masters();
        // The steps are those of deleteCompany: refusal, question, deletion, and each of them can
        // end the command with the form unchanged.
        if (const auto refusal = pharmacy.supplierDeleteRefusal(id)) {
            messages.show(Messages::Icon::None, tr("Delete"), *refusal);
            return;
        }
        if (!messages.confirm(tr("Delete"), tr("Are you sure to delete the Supplier?")))
            return;
        if (const auto refusal = pharmacy.deleteSupplier(id)) {
            messages.show(Messages::Icon::None, tr("Delete"), *refusal);
            return;
        }
        refreshSuppliers();
        clearFields();
        messages.show(Messages::Icon::None, tr("Delete"), tr("Record Deleted"));
    });
}

void frmAdd::print()
{
    // Read once, so that the query and the report name belong to the same tab.
    const bool companies = onCompanyTab();
    runCommand([&] {
        PharmacyMasters pharmacy = masters();
        const QString query =
            companies ? pharmacy.companyReportQuery() : pharmacy.supplierReportQuery();
        report::SetReportHeader(SharedConnection(), companies ? u"rptCompany"_s : u"rptSupp"_s,
            query, {}, true, true, false, window());
    });
}

void frmAdd::copyCompanies()
{
    const std::optional<QString> code = m_prompt(tr("Code"), tr("Enter code please."), u"000"_s);
    // Only Cancel stops here; an empty answer goes on to the copy.
    if (!code)
        return;
    runCommand([&] {
        // A false result leaves the supplier list and the proposed code alone, and no message is
        // shown.
        if (!masters().copyCompaniesToSuppliers(*code))
            return;
        refreshSuppliers();
        // The copied rows may have taken the number on show, so a new one is proposed, unless the
        // field holds the code of a supplier being edited.
        if (!m_loadedSupplier)
            proposeSupplierCode();
        Messages::instance().show(Messages::Icon::None, tr("Shifting"), tr("Record shifted."));
    });
}

} // namespace vireo
