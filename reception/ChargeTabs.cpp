/*
 * Two tabs bill a registered visit: one lists special diagnostics, the other general charges. Each
 * tab keeps the visit and the postings held since loading, while the lines themselves are read
 * again through a short-lived logic object. Loading a visit fills the held postings, line commands
 * work on the lines by tag, and saving compares the held postings with the ledger before it
 * writes. The commands that change lines end in refresh, which redraws the grid and total and then
 * sets the buttons by visit, lock and rights. A successful save emits ledgerChanged.
 */
#include "ChargeTabs.h"

#include "Billing.h"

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

#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>
#include <QTableWidget>
#include <QToolButton>
#include <QVBoxLayout>

namespace vireo {

using namespace Qt::StringLiterals;

namespace {

// In the two line grids this role holds the line's tag. In the list of diagnostic heads it holds
// the account number instead, on column 0 only.
constexpr int TagRole = Qt::UserRole;
// Index of "Disc" among the headings given to the diagnostics grid: ACTNo is 0, Price 3, Disc 4,
// Net 5. It must move with them, since both the editable cells and the handling of edits go by it.
constexpr int DiagnosticDiscountColumn = 4;

// Rights are read from the current user at each call, so the buttons follow them at the next
// applyRights.
bool granted(int section, Flag flag)
{
    return currentUser().rights.has(section, flag);
}

// The row must exist already, so callers set the row count first. Every cell carries the tag, not
// just the first, because discountEdited reads it from the cell that was edited. The grid owns the
// items and deletes those they replace.
void fillRow(QTableWidget *grid, int row, const QStringList &cells, const QString &tag)
{
    for (int c = 0; c < cells.size(); ++c) {
        auto *item = new QTableWidgetItem(cells[c]);
        item->setData(TagRole, tag);
        grid->setItem(row, c, item);
    }
}

// An empty result means that no row is selected, and callers stop on it. It must not be passed on
// unchecked, since for a receipt an empty tag stands for all charges.
QString selectedTag(const QTableWidget *grid)
{
    const int row = grid->currentRow();
    if (row < 0 || !grid->item(row, 0))
        return {};
    return grid->item(row, 0)->data(TagRole).toString();
}

// Print options of a slip: copies and direct printing.
void printSlip(const report::ReportLayout &layout, int copiesRow, int directRow, QWidget *parent)
{
    Database &db = SharedConnection();
    // One option row can serve both settings: Valu2 equal to 1 means direct printing, Valu1 is the
    // number of copies. Without a value the slip is shown instead of printed.
    const bool direct = OptionValue(db, directRow, u"Valu2"_s).valueOr(0).toInt() == 1;
    // A stored 0 or negative number still gives one copy. Only direct printing uses the number.
    const int copies = std::max(1, OptionValue(db, copiesRow, u"Valu1"_s).valueOr(1).toInt());
    if (direct)
        report::printDirect(layout, copies, parent);
    else
        report::ShowReportOnWidePrinter(layout, parent);
}

} // namespace

// ---- Special diagnostics ----

SpecialDiagnosticsTab::SpecialDiagnosticsTab(QWidget *parent)
    : QWidget(parent)
{
    m_search = entryField(this, u"txtSearchJob"_s);
    m_heads = listGrid(this, u"grdJobs"_s, {u"Title"_s, u"SNO"_s, u"JobTitle"_s, u"Amount"_s});
    m_heads->horizontalHeader()->setSectionResizeMode(2, QHeaderView::Stretch);
    m_grid = listGrid(this, u"grdSplDg"_s,
        {u"ACTNo"_s, u"AccTitle"_s, u"Details"_s, u"Price"_s, u"Disc"_s, u"Net"_s});
    m_grid->horizontalHeader()->setSectionResizeMode(2, QHeaderView::Stretch);
    // These triggers only say how editing may start. Which cells accept it is decided by the item
    // flags that refresh sets, so here just the discount column opens.
    m_grid->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed |
        QAbstractItemView::AnyKeyPressed);
    installDiscountColumn(m_grid, DiagnosticDiscountColumn);
    m_total = new QLabel(this);
    m_total->setObjectName(u"lblSplDgTotal"_s);
    m_add = commandButton(this, u"cmdAddJob"_s, u"Add/Update"_s);
    m_add->setToolTip(u"Put the selected task to list"_s);
    m_delete = commandButton(this, u"cmdDeleteJob"_s, u"Delete"_s);
    m_delete->setToolTip(u"Delete the selected Task in list above"_s);
    m_save = commandButton(this, u"cmdSaveSplDg"_s, u"Save"_s);
    m_save->setToolTip(u"Save the above tasks"_s);
    m_print = new QToolButton(this);
    m_print->setObjectName(u"cmdPrintSplDg"_s);
    m_print->setText(u"Print"_s);
    m_print->setPopupMode(QToolButton::InstantPopup);
    auto *menu = new QMenu(m_print);
    menu->addAction(u"Print Group"_s, this, [this] { print(true); })
        ->setObjectName(u"mnuPrintGroup"_s);
    menu->addAction(u"Print selected"_s, this, [this] { print(false); })
        ->setObjectName(u"mnuPrintSelected"_s);
    m_print->setMenu(menu);
    m_details = commandButton(this, u"cmdAddDetails"_s, u"Add Details"_s);

    auto *searchRow = new QHBoxLayout;
    searchRow->addWidget(new QLabel(u"Search:"_s, this));
    searchRow->addWidget(m_search, 1);
    searchRow->addWidget(m_add);
    auto *commands = new QHBoxLayout;
    // The casts give the braced list a single element type, without which the loop would not
    // compile.
    for (QWidget *w : {static_cast<QWidget *>(m_delete), static_cast<QWidget *>(m_save),
             static_cast<QWidget *>(m_print), static_cast<QWidget *>(m_details)})
        commands->addWidget(w);
    commands->addStretch();
    commands->addWidget(new QLabel(u"TOTAL:"_s, this));
    commands->addWidget(m_total);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(searchRow);
    layout->addWidget(m_heads, 1);
    layout->addWidget(m_grid, 1);
    layout->addLayout(commands);

    connect(m_search, &QLineEdit::textChanged, this, &SpecialDiagnosticsTab::fillHeads);
    connect(m_heads, &QTableWidget::cellDoubleClicked, this, &SpecialDiagnosticsTab::addJob);
    connect(m_add, &QPushButton::clicked, this, &SpecialDiagnosticsTab::addJob);
    connect(m_delete, &QPushButton::clicked, this, &SpecialDiagnosticsTab::deleteJob);
    connect(m_save, &QPushButton::clicked, this, &SpecialDiagnosticsTab::save);
    // This signal also comes when code changes a cell, not only when a user types, hence the
    // m_refreshing guard in the handler.
    connect(m_grid, &QTableWidget::itemChanged, this, &SpecialDiagnosticsTab::discountEdited);
    connect(m_details, &QPushButton::clicked, this, [] {
        Messages::instance().information(
            QString(), tr("This part of Vireo is not built yet (%1).").arg(u"frmDetailRep"_s));
    });
    // Both calls need the widgets built above. clearVisit runs last so that the tab starts with
    // its buttons set for no visit.
    fillHeads();
    clearVisit();
}

// Each command gets a new object, so nothing can be kept in it from one command to the next. What
// must last between them is in m_visit and m_held.
SpecialDiagnostics SpecialDiagnosticsTab::logic() const
{
    return SpecialDiagnostics(SharedConnection(), workstation::computerName());
}

void SpecialDiagnosticsTab::clearVisit()
{
    m_visit.reset();
    m_held.clear();
    refresh();
}

void SpecialDiagnosticsTab::loadVisit(const ChargesVisit &visit)
{
    clearVisit();
    HeldPostings held;
    if (!runCommand([&] { held = logic().reload(visit.mrNumber); }))
        return;
    // Set only once the reload has succeeded, because refresh reads lines and applyRights opens
    // the buttons as soon as m_visit has a value.
    m_visit = visit;
    m_held = held;
    refresh();
}

// Runs at each change of the search text. If the query fails the list stays empty, so no head from
// an earlier search can be added by mistake.
void SpecialDiagnosticsTab::fillHeads()
{
    QList<DiagnosticHead> heads;
    runCommand([&] { heads = logic().heads(m_search->text()); });
    m_heads->setRowCount(int(heads.size()));
    for (int row = 0; row < heads.size(); ++row) {
        const DiagnosticHead &h = heads[row];
        fillRow(m_heads, row, {h.title, QString::number(h.head), h.name, shownAmount(h.amount)},
            QString());
        // Replaces the empty tag from fillRow with the account number, which no column shows.
        // addJob needs it to identify the head.
        m_heads->item(row, 0)->setData(TagRole, h.account);
    }
    // Selecting the first match lets the Add button work straight after a search, without a click
    // in the list.
    if (!heads.isEmpty())
        m_heads->selectRow(0);
}

// Reached from the Add button and from a double click on a head.
void SpecialDiagnosticsTab::addJob()
{
    Messages &messages = Messages::instance();
    const int row = m_heads->currentRow();
    if (m_heads->rowCount() == 0 || row < 0) {
        messages.critical(u"No Job"_s, NoJobText);
        return;
    }
    // The lock is tested here as well as in applyRights, because a double click in the list does
    // not pass through the Add button.
    if (!m_visit || m_visit->locked)
        return;
    DiagnosticHead head;
    head.account = m_heads->item(row, 0)->data(TagRole).toInt();
    head.title = m_heads->item(row, 0)->text();
    head.head = m_heads->item(row, 1)->text().toLongLong();
    head.name = m_heads->item(row, 2)->text();
    runCommand([&] {
        SpecialDiagnostics desk = logic();
        // The amount is looked up again rather than parsed from the cell text. The search goes by
        // name, so account and head number must both match to pick out the same head. Without a
        // match the amount keeps its default.
        for (const DiagnosticHead &h : desk.heads(head.name)) {
            if (h.account == head.account && h.head == head.head)
                head.amount = h.amount;
        }
        // A duplicate is allowed once the user confirms it. Declining leaves only the lambda, and
        // the refresh below still runs.
        if (desk.isDuplicate(m_visit->mrNumber, head.account, head.head) &&
            !Messages::instance().confirm(u"Duplicate"_s, DuplicateDiagnosticText))
            return;
        desk.addLine(m_visit->mrNumber, head, m_visit->session);
    });
    refresh();
}

void SpecialDiagnosticsTab::deleteJob()
{
    const QString tag = selectedTag(m_grid);
    if (!m_visit || tag.isEmpty())
        return;
    runCommand([&] {
        SpecialDiagnostics desk = logic();
        // Asked before the confirmation, so that the user is not made to confirm a deletion that
        // is then refused.
        if (const auto refusal = desk.deleteRefusal(m_visit->mrNumber, tag, m_visit->session)) {
            Messages::instance().critical(u"Delete"_s, *refusal);
            return;
        }
        if (!Messages::instance().confirm(u"Delete"_s, DeleteProcessText))
            return;
        desk.deleteLine(m_visit->mrNumber, tag, m_visit->session);
    });
    refresh();
}

void SpecialDiagnosticsTab::save()
{
    if (!m_visit)
        return;
    bool saved = false;
    bool reload = false;
    runCommand([&] {
        // Caught inside the command because this refusal carries a question for the user. Left to
        // runCommand, it would be handled like other refusals and the answer would be lost.
        try {
            // The save works on a copy. m_held takes it over only after the save has returned, so
            // a save that throws leaves the loaded values for the next comparison.
            HeldPostings held = m_held;
            logic().save(
                {m_visit->mrNumber, currentUser().id, m_visit->tag, m_visit->locked}, held);
            m_held = held;
            saved = true;
        } catch (const ChargesChangedElsewhere &changed) {
            reload = Messages::instance().confirm(changed.title(), changed.text());
        }
    });
    if (reload)
        loadVisit(*m_visit);
    refresh();
    if (!saved)
        return;
    StatusLine::post(StatusLine::savedAt(tr("Special diagnostics of %1").arg(m_visit->mrNumber)));
    Messages::instance().information(u"Saved"_s, DiagnosticsSavedText);
    emit ledgerChanged();
}

void SpecialDiagnosticsTab::print(bool group)
{
    const int row = m_grid->currentRow();
    if (!m_visit || row < 0 || !m_grid->item(row, 0))
        return;
    // A group slip is chosen by the account number in column 0 of the selected row, a single one
    // by the line's tag. Just one of the two fields is set.
    SlipChoice choice;
    if (group)
        choice.account = m_grid->item(row, 0)->text().toInt();
    else
        choice.tag = selectedTag(m_grid);
    runCommand([&] {
        SpecialDiagnostics desk = logic();
        const auto slip = desk.slip(m_visit->mrNumber, choice);
        if (!slip) {
            Messages::instance().critical(u"No Record"_s, NoTestToPrintText);
            return;
        }
        // The number of copies comes from option row 8, the choice of direct printing from option
        // row 6.
        printSlip(*slip, 8, 6, this);
        // Counted after printSlip has returned, so an exception while printing leaves the count as
        // it was. The refresh below then reads the lines again.
        desk.countPrint(m_visit->mrNumber, choice);
    });
    refresh();
}

void SpecialDiagnosticsTab::refresh()
{
    // Stays empty without a visit or when the read fails, which empties the grid and brings the
    // total to zero.
    QList<DiagnosticLine> lines;
    if (m_visit)
        runCommand([&] { lines = logic().lines(m_visit->mrNumber); });
    Decimal total;
    // Setting flags on cells already in the grid emits itemChanged. Without this mark
    // discountEdited would take the redraw for typing, store discounts and queue another refresh.
    m_refreshing = true;
    // Discounts are typed on the lines of this session of an open visit, by users allowed to.
    const bool discounts = m_visit && !m_visit->locked && granted(ReceptionSection, Flag::rA);
    m_grid->setRowCount(int(lines.size()));
    for (int row = 0; row < lines.size(); ++row) {
        const DiagnosticLine &l = lines[row];
        fillRow(m_grid, row,
            {QString::number(l.account), l.title, l.details, shownAmount(l.price),
                shownAmount(l.discount), shownAmount(l.net)},
            l.tag);
        for (int c = 0; c < m_grid->columnCount(); ++c) {
            QTableWidgetItem *item = m_grid->item(row, c);
            const bool editable =
                c == DiagnosticDiscountColumn && discounts && l.session == m_visit->session;
            // New table items are editable by default, so the flag has to be removed from the
            // other cells and not merely left unset.
            item->setFlags(editable ? item->flags() | Qt::ItemIsEditable
                                    : item->flags() & ~Qt::ItemIsEditable);
        }
        total += l.net;
    }
    m_refreshing = false;
    m_total->setText(shownAmount(total));
    // Must follow the filling of the grid, as some buttons depend on its row count.
    applyRights();
}

// Stores a typed discount at once, under the tag of the edited cell. The redraw is queued because
// refresh replaces the grid's items, including the one whose change is still being signalled here.
void SpecialDiagnosticsTab::discountEdited(QTableWidgetItem *item)
{
    if (m_refreshing || !m_visit || item->column() != DiagnosticDiscountColumn)
        return;
    const auto discount = typedDiscount(item->text());
    // This starting value shows no message. It remains when the text is not a discount or the
    // command fails, and the queued refresh then puts the stored value back.
    DiscountResult result = DiscountResult::OtherSession;
    if (discount)
        runCommand([&] {
            result = logic().setDiscount(
                m_visit->mrNumber, item->data(TagRole).toString(), *discount, m_visit->session);
        });
    if (result == DiscountResult::TooLarge)
        Messages::instance().critical(u"Extra L Disc"_s, ExtraDiscountText);
    // A refused discount goes back to what it was; an accepted one shows its new net.
    QMetaObject::invokeMethod(this, &SpecialDiagnosticsTab::refresh, Qt::QueuedConnection);
}

void SpecialDiagnosticsTab::applyRights()
{
    // A locked visit can still be printed, so the print button below depends on the visit alone
    // and not on this.
    const bool open = m_visit && !m_visit->locked;
    m_add->setEnabled(open && granted(ReceptionSection, Flag::RSav));
    m_delete->setEnabled(open && granted(ReceptionSection, Flag::Rdlt));
    const bool lines = m_grid->rowCount() > 0;
    // Saving needs the right in the accounts section, unlike adding and deleting. It does not
    // depend on the grid having rows, so the removal of the last line can be saved too.
    m_save->setEnabled(open && granted(AccountsSection, Flag::RSav));
    m_details->setEnabled(open && lines && granted(AccountsSection, Flag::RSav));
    m_print->setEnabled(m_visit && lines && granted(ReceptionSection, Flag::RRPt));
}

// ---- General charges ----

GeneralChargesTab::GeneralChargesTab(QWidget *parent)
    : QWidget(parent)
{
    m_code = entryField(this, u"txtExpCode"_s);
    m_details = entryField(this, u"txtExpDetails"_s);
    m_details->setReadOnly(true);
    m_rate = entryField(this, u"txtExpRate"_s);
    m_discount = entryField(this, u"txtExpDisc"_s);
    m_qty = entryField(this, u"txtExpQty"_s);
    for (QLineEdit *edit : {m_rate, m_discount, m_qty})
        installKeyFilter(edit, KeyFilterKind::DigitsOnly);
    m_net = entryField(this, u"txtExpNet"_s);
    m_net->setReadOnly(true);
    m_add = commandButton(this, u"cmdAddExp"_s, u"Add"_s);
    m_clear = commandButton(this, u"cmdClearExp"_s, u"Clear"_s);
    m_clear->setToolTip(u"Clear the above list"_s);
    m_pickList = listGrid(this, u"grdPickExp"_s, {u"SNO"_s, u"ExpName"_s, u"Amount"_s});
    m_pickList->hide();
    m_grid = listGrid(this, u"grdExp"_s,
        {u"S.NO"_s, u"Dated"_s, u"Code"_s, u"AccTitle"_s, u"Amount"_s, u"Disc"_s, u"Qty"_s,
            u"Net"_s});
    m_grid->horizontalHeader()->setSectionResizeMode(3, QHeaderView::Stretch);
    m_total = new QLabel(this);
    m_total->setObjectName(u"lblExpTotal"_s);
    m_delete = commandButton(this, u"cmdDeleteExp"_s, u"Delete"_s);
    m_delete->setToolTip(u"Delete the selected Record in list below"_s);
    m_edit = commandButton(this, u"cmdEditExp"_s, u"Edit"_s);
    m_edit->setToolTip(u"Update the selected record"_s);
    m_save = commandButton(this, u"cmdSaveExp"_s, u"Save"_s);
    m_save->setToolTip(u"Save the above tasks"_s);
    auto *printing = new QGroupBox(u"Receip Printing"_s, this);
    m_selectedOnly = new QRadioButton(u"Selected Only"_s, printing);
    m_selectedOnly->setObjectName(u"optSelectedOnly"_s);
    m_allCharges = new QRadioButton(u"All Charges"_s, printing);
    m_allCharges->setObjectName(u"optAllCharges"_s);
    m_allCharges->setChecked(true);
    m_printReceipt = commandButton(printing, u"cmdPrintExpReceipt"_s, u"Print Receipt"_s);
    auto *printRow = new QHBoxLayout(printing);
    printRow->addWidget(m_selectedOnly);
    printRow->addWidget(m_allCharges);
    printRow->addWidget(m_printReceipt);

    auto *entryRow = new QGridLayout;
    const QList<std::pair<QString, QWidget *>> fields {{u"Code"_s, m_code},
        {u"Charges Details"_s, m_details}, {u"Rate"_s, m_rate}, {u"Disc"_s, m_discount},
        {u"Qty"_s, m_qty}, {u"Net Amount"_s, m_net}};
    for (int i = 0; i < fields.size(); ++i) {
        entryRow->addWidget(new QLabel(fields[i].first, this), 0, i);
        entryRow->addWidget(fields[i].second, 1, i);
    }
    entryRow->addWidget(m_add, 1, int(fields.size()));
    entryRow->addWidget(m_clear, 1, int(fields.size()) + 1);
    entryRow->setColumnStretch(1, 3);
    auto *commands = new QHBoxLayout;
    for (QWidget *w : {static_cast<QWidget *>(m_delete), static_cast<QWidget *>(m_edit),
             static_cast<QWidget *>(m_save), static_cast<QWidget *>(printing)})
        commands->addWidget(w);
    commands->addStretch();
    commands->addWidget(m_total);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(entryRow);
    layout->addWidget(m_pickList);
    layout->addWidget(m_grid, 1);
    layout->addLayout(commands);

    for (QObject *watched : {static_cast<QObject *>(m_code), static_cast<QObject *>(m_rate),
             static_cast<QObject *>(m_discount), static_cast<QObject *>(m_qty),
             static_cast<QObject *>(m_pickList)})
        watched->installEventFilter(this);
    // The net also follows values set by code, so takeHead and edit need not compute it
    // themselves.
    for (QLineEdit *edit : {m_rate, m_discount, m_qty})
        connect(edit, &QLineEdit::textChanged, this, &GeneralChargesTab::updateNet);
    connect(m_qty, &QLineEdit::editingFinished, this, [this] {
        // Keeps the field in step with entry(), which counts an empty or zero quantity as 1.
        if (m_qty->text().trimmed().isEmpty() || m_qty->text().trimmed().toLongLong() == 0)
            m_qty->setText(u"1"_s);
    });
    connect(m_pickList, &QTableWidget::cellDoubleClicked, this, &GeneralChargesTab::pickFromList);
    connect(m_add, &QPushButton::clicked, this, &GeneralChargesTab::add);
    connect(m_clear, &QPushButton::clicked, this, &GeneralChargesTab::clearEntry);
    connect(m_grid, &QTableWidget::cellDoubleClicked, this, &GeneralChargesTab::edit);
    connect(m_edit, &QPushButton::clicked, this, &GeneralChargesTab::edit);
    connect(m_delete, &QPushButton::clicked, this, &GeneralChargesTab::deleteLine);
    connect(m_save, &QPushButton::clicked, this, &GeneralChargesTab::save);
    connect(m_printReceipt, &QPushButton::clicked, this, &GeneralChargesTab::printReceipt);
    clearVisit();
}

GeneralCharges GeneralChargesTab::logic() const
{
    return GeneralCharges(SharedConnection(), workstation::computerName());
}

// Enter moves the user through the entry: code, rate, discount, quantity, Add. Returning true
// consumes the key, and whatever is not handled goes to the base class.
bool GeneralChargesTab::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() != QEvent::KeyPress)
        return QWidget::eventFilter(watched, event);
    const int key = static_cast<QKeyEvent *>(event)->key();
    const bool enter = key == Qt::Key_Return || key == Qt::Key_Enter;
    auto zeroWhenEmpty = [](QLineEdit *edit) {
        if (edit->text().trimmed().isEmpty())
            edit->setText(u"0"_s);
    };
    // Enter in an empty code field is not consumed and starts no search.
    if (watched == m_code && enter && !m_code->text().trimmed().isEmpty()) {
        lookUp();
        return true;
    }
    if (watched == m_rate && enter) {
        zeroWhenEmpty(m_rate);
        m_discount->setFocus();
        return true;
    }
    if (watched == m_discount && enter) {
        zeroWhenEmpty(m_discount);
        if (m_add->isEnabled())
            m_qty->setFocus();
        return true;
    }
    if (watched == m_qty && enter) {
        // The 0 written here does not bill nothing: entry() reads it as a quantity of 1.
        zeroWhenEmpty(m_qty);
        if (m_add->isEnabled())
            m_add->setFocus();
        return true;
    }
    // Left goes to the previous field wherever the cursor stands in the text, so it cannot be used
    // to move within rate, discount or quantity. In the code field and the pick list it keeps its
    // usual effect.
    if (key == Qt::Key_Left) {
        QLineEdit *back = watched == m_rate ? m_code
            : watched == m_discount         ? m_rate
            : watched == m_qty              ? m_discount
                                            : nullptr;
        if (back) {
            back->setFocus();
            return true;
        }
    }
    if (watched == m_pickList && enter) {
        pickFromList();
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

void GeneralChargesTab::clearVisit()
{
    m_visit.reset();
    m_held.clear();
    // Without a visit there is nothing to save. Set before refresh, because applyRights reads it
    // for the Save button.
    m_saved = true;
    clearEntry();
    refresh();
}

void GeneralChargesTab::loadVisit(const ChargesVisit &visit)
{
    clearVisit();
    HeldPostings held;
    if (!runCommand([&] { held = logic().reload(visit.mrNumber); }))
        return;
    m_visit = visit;
    m_held = held;
    m_saved = true;
    refresh();
}

// One match is taken directly, several are offered in the pick list, and none, or a failed search,
// returns the focus to the code.
void GeneralChargesTab::lookUp()
{
    QList<GeneralChargeHead> heads;
    runCommand([&] { heads = logic().findHeads(m_code->text().trimmed()); });
    if (heads.isEmpty()) {
        m_code->setFocus();
        return;
    }
    if (heads.size() == 1) {
        takeHead(heads.first());
        return;
    }
    m_pickList->setRowCount(int(heads.size()));
    for (int row = 0; row < heads.size(); ++row)
        fillRow(m_pickList, row,
            {QString::number(heads[row].code), heads[row].name, shownAmount(heads[row].amount)},
            QString());
    m_pickList->selectRow(0);
    m_pickList->show();
    m_pickList->setFocus();
}

void GeneralChargesTab::takeHead(const GeneralChargeHead &head)
{
    m_code->setText(QString::number(head.code));
    m_details->setText(head.name);
    m_rate->setText(shownAmount(head.amount));
    m_discount->setText(u"0"_s);
    // A quantity typed before the lookup is kept; only an empty one becomes 1.
    if (m_qty->text().trimmed().isEmpty())
        m_qty->setText(u"1"_s);
    const bool mayEdit = granted(ReceptionSection, Flag::REDT);
    m_rate->setReadOnly(!mayEdit);
    m_discount->setEnabled(granted(ReceptionSection, Flag::rA));
    // Focus goes to the first field this user may change, and to Add when neither rate nor
    // discount is open to them.
    if (mayEdit)
        m_rate->setFocus();
    else if (m_discount->isEnabled())
        m_discount->setFocus();
    else
        m_add->setFocus();
}

void GeneralChargesTab::pickFromList()
{
    const int row = m_pickList->currentRow();
    if (row >= 0 && m_pickList->item(row, 0)) {
        m_qty->setText(u"1"_s);
        // The amount is read back from the cell, so shownAmount must write text that
        // Decimal::parse understands; otherwise the rate falls back to the default Decimal.
        takeHead({m_pickList->item(row, 0)->text().toLongLong(), m_pickList->item(row, 1)->text(),
            Decimal::parse(m_pickList->item(row, 2)->text()).value_or(Decimal())});
    }
    // Only after takeHead, since removing the rows deletes the items whose text it was given.
    m_pickList->setRowCount(0);
    m_pickList->hide();
}

// Empty or unreadable numbers convert to 0, and a quantity below 1 becomes 1: "3" gives 3, while
// "" and "0" give 1. The preview in updateNet and the line stored by add both use this, so they
// agree.
ChargeEntry GeneralChargesTab::entry() const
{
    const qint64 qty = m_qty->text().trimmed().toLongLong();
    return {m_code->text().trimmed().toLongLong(), m_details->text(), typedAmount(m_rate),
        typedAmount(m_discount), qty > 0 ? qty : 1};
}

void GeneralChargesTab::updateNet()
{
    const ChargeEntry e = entry();
    m_net->setText(shownAmount(GeneralCharges::net(e.rate, e.discount, e.quantity)));
}

// Adds a new line, or rewrites the one taken by edit while m_editing is set. On a refusal or a
// declined duplicate the entry stays as typed, so that it can be corrected.
void GeneralChargesTab::add()
{
    if (!m_visit || m_code->text().trimmed().isEmpty())
        return;
    const ChargeEntry typed = entry();
    bool added = false;
    runCommand([&] {
        GeneralCharges desk = logic();
        if (const auto refusal = desk.addRefusal(typed)) {
            if (*refusal == ChargeRefusal::UnknownCode) {
                Messages::instance().critical(u"Exp"_s, UnknownChargeText);
            } else {
                Messages::instance().critical(u"Disc???"_s, ChargeDiscountText);
                m_discount->setFocus();
            }
            return;
        }
        if (m_editing) {
            desk.updateLine(m_visit->mrNumber, m_tag, typed, m_visit->session);
        } else {
            // Asked for new lines only, as a line being edited would itself count as the
            // duplicate. It looks for the same code on today's date.
            if (desk.isDuplicate(m_visit->mrNumber, typed.code, Clock::today()) &&
                !Messages::instance().confirm(u"Duplicated"_s, DuplicateChargeText))
                return;
            desk.addLine(m_visit->mrNumber, typed, m_visit->session, Clock::today());
        }
        added = true;
    });
    if (!added)
        return;
    // Also ends editing, so the next Add makes a new line.
    clearEntry();
    m_saved = false;
    refresh();
}

void GeneralChargesTab::clearEntry()
{
    for (QLineEdit *edit : {m_code, m_details, m_rate, m_discount, m_net})
        edit->clear();
    m_qty->setText(u"1"_s);
    // Flag and tag are reset together. If the flag stayed set, the next Add would be taken as an
    // update of a line and not as a new one.
    m_editing = false;
    m_tag.clear();
    m_code->setFocus();
}

void GeneralChargesTab::edit()
{
    const QString tag = selectedTag(m_grid);
    // The right is checked here too, because a double click in the grid arrives without going
    // through the Edit button.
    if (!m_visit || tag.isEmpty() || !checkRight({ReceptionSection, Flag::REDT}))
        return;
    std::optional<QString> refusal;
    runCommand([&] { refusal = logic().editRefusal(m_visit->mrNumber, tag, m_visit->session); });
    if (refusal) {
        Messages::instance().critical(u"Previous Session"_s, *refusal);
        return;
    }
    const int row = m_grid->currentRow();
    // Columns 2 to 6 are code, title, amount, discount and quantity, in the order refresh fills
    // them. The quantity comes last, and each change updates the net.
    m_code->setText(m_grid->item(row, 2)->text());
    m_details->setText(m_grid->item(row, 3)->text());
    m_rate->setText(m_grid->item(row, 4)->text());
    m_discount->setText(m_grid->item(row, 5)->text());
    m_qty->setText(m_grid->item(row, 6)->text());
    m_tag = tag;
    m_editing = true;
    // Taking a line for editing already counts as unsaved, so Save is enabled and isSaved() is
    // false before Add writes the change.
    m_saved = false;
    applyRights();
}

void GeneralChargesTab::deleteLine()
{
    const QString tag = selectedTag(m_grid);
    if (!m_visit || tag.isEmpty())
        return;
    if (!Messages::instance().confirm(u"Delete"_s, DeleteChargeText))
        return;
    // A deletion that fails leaves the saved state as it was, so it does not enable Save by
    // itself.
    if (runCommand([&] { logic().deleteLine(m_visit->mrNumber, tag); }))
        m_saved = false;
    refresh();
}

void GeneralChargesTab::save()
{
    if (!m_visit || m_saved)
        return;
    bool saved = false;
    bool reload = false;
    runCommand([&] {
        try {
            HeldPostings held = m_held;
            logic().save(m_visit->mrNumber, currentUser().id, held);
            m_held = held;
            saved = true;
        } catch (const ChargesChangedElsewhere &changed) {
            reload = Messages::instance().confirm(changed.title(), changed.text());
        }
    });
    if (reload) {
        loadVisit(*m_visit);
        return;
    }
    if (!saved)
        return;
    // Set before refresh, so that applyRights disables Save until the next change.
    m_saved = true;
    refresh();
    StatusLine::post(StatusLine::savedAt(tr("General charges of %1").arg(m_visit->mrNumber)));
    Messages::instance().information(u"Save"_s, u"Saved"_s);
    emit ledgerChanged();
}

void GeneralChargesTab::printReceipt()
{
    if (!m_visit)
        return;
    const QString tag = m_selectedOnly->isChecked() ? selectedTag(m_grid) : QString();
    // Needed because an empty tag means all charges: "Selected Only" without a selected row would
    // otherwise print the whole visit.
    if (m_selectedOnly->isChecked() && tag.isEmpty())
        return;
    runCommand([&] {
        // A receipt can be printed before saving, so the logic is told whether the lines are
        // saved.
        const auto receipt = logic().receipt(m_visit->mrNumber, tag, m_saved);
        // Copies and direct printing both come from option row 10, in its two value columns.
        if (receipt)
            printSlip(*receipt, 10, 10, this);
    });
}

// Unlike the diagnostics grid, this one has no handler for changed cells, so it is filled without
// a guard. A failed read leaves it empty with a zero total.
void GeneralChargesTab::refresh()
{
    QList<ChargeLine> lines;
    if (m_visit)
        runCommand([&] { lines = logic().lines(m_visit->mrNumber); });
    Decimal total;
    m_grid->setRowCount(int(lines.size()));
    for (int row = 0; row < lines.size(); ++row) {
        const ChargeLine &l = lines[row];
        fillRow(m_grid, row,
            {QString::number(l.serial), l.date.toString(u"dd.MM.yyyy"_s), QString::number(l.code),
                l.details, shownAmount(l.rate), shownAmount(l.discount),
                QString::number(l.quantity), shownAmount(l.net)},
            l.tag);
        total += l.net;
    }
    m_total->setText(shownAmount(total));
    applyRights();
}

void GeneralChargesTab::applyRights()
{
    const bool open = m_visit && !m_visit->locked;
    const bool lines = m_grid->rowCount() > 0;
    m_add->setEnabled(open && granted(ReceptionSection, Flag::RSav));
    m_edit->setEnabled(open && lines && granted(ReceptionSection, Flag::REDT));
    m_delete->setEnabled(open && lines && granted(ReceptionSection, Flag::Rdlt));
    // Needs unsaved changes but no rows, so that deleting the last line can still be saved.
    m_save->setEnabled(open && !m_saved && granted(ReceptionSection, Flag::RSav));
    m_printReceipt->setEnabled(m_visit.has_value() && granted(ReceptionSection, Flag::RRPt));
    // takeHead sets the same two fields, by the same rights. A rule changed in one place must be
    // changed in the other, or the fields would differ after the next refresh.
    m_rate->setReadOnly(!granted(ReceptionSection, Flag::REDT));
    m_discount->setEnabled(granted(ReceptionSection, Flag::rA));
}

} // namespace vireo
