/*
 * Builds the expenses screen, whose three tabs enter expenses, search and report them, and
 * maintain the heads they are booked under. User actions run in handlers that check a right where
 * one is needed and then do their database work on the shared connection inside runCommand. The
 * entry tab shows one expense at a time, and a "loaded" property on the number field separates a
 * stored expense from a blank form with a preview number; save and delete both depend on it. The
 * search list and the report take their filters from the same criteria. Head edits are stored as
 * soon as a grid cell changes, after which the grid and the combos are read again.
 */
#include "frmExp.h"

#include "Clock.h"
#include "CommandRunner.h"
#include "DataHelpers.h"
#include "KeyFilters.h"
#include "ListFillers.h"
#include "Messages.h"
#include "Rights.h"
#include "report/ReportLauncher.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QFormLayout>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTableWidget>
#include <QVBoxLayout>

namespace vireo {

using namespace Qt::StringLiterals;

namespace {

// The section number passed to each rights check on this screen, paired with a flag for saving,
// editing, deleting or reporting.
constexpr int kAccounts = 1;
// Shared by both head combos and the head grid. Code first and name second is a fixed order:
// refreshHeads() reads the columns by position.
const QString kHeadList = u"SELECT EHd, HName FROM ExpHead ORDER BY EHd"_s;

QDateEdit *datePicker(QWidget *parent, const QString &name, const QDate &date)
{
    auto *picker = new QDateEdit(date, parent);
    picker->setObjectName(name);
    picker->setDisplayFormat(u"dd-MMM-yyyy"_s);
    picker->setCalendarPopup(true);
    return picker;
}

// Start date for the pickers that open a period: on 17 March it gives 1 March, so lists begin with
// the current month.
QDate firstOfMonth()
{
    const QDate today = Clock::today();
    return QDate(today.year(), today.month(), 1);
}

// Cells are read-only, which leaves the double click free to load a row, and a click selects the
// whole row.
QTableWidget *listGrid(QWidget *parent, const QString &name)
{
    auto *grid = new QTableWidget(parent);
    grid->setObjectName(name);
    grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    return grid;
}

// Dates in the lists read "dd/MM/yy", as the clinic's expense books do.
void formatDates(QTableWidget *grid, int column)
{
    // Only the first ten characters are parsed, so a time part does no harm: "2024-03-05T00:00:00"
    // is cut to "2024-03-05" and shown as "05/03/24". Text that is not an ISO date stays as it is,
    // which also makes a second pass over the same column harmless. Each row must already have an
    // item in the column.
    for (int row = 0; row < grid->rowCount(); ++row) {
        QTableWidgetItem *item = grid->item(row, column);
        const QDate date = QDate::fromString(item->text().left(10), Qt::ISODate);
        if (date.isValid())
            item->setText(date.toString(u"dd/MM/yy"_s));
    }
}

} // namespace

// The tabs are built first because the calls at the end write into widgets that the build methods
// create. The add tab must stay at index 0, the search tab at 1 and the head tab at 2, since other
// methods switch tabs by these numbers.
frmExp::frmExp(QWidget *parent)
    : QWidget(parent)
    , m_tabs(new QTabWidget(this))
{
    setObjectName(u"frmExp"_s);
    setWindowTitle(u"Expenses Details"_s);
    auto *heading = new QLabel(u"Expense Section"_s, this);
    heading->setObjectName(u"lblHeading"_s);
    heading->setStyleSheet(u"font-size: 14pt; font-weight: bold;"_s);
    auto *today = new QLabel(QLocale::c().toString(Clock::today(), u"MMM dd,yyyy"_s), this);
    today->setObjectName(u"lblDate"_s);
    m_tabs->setObjectName(u"tabExpenses"_s);
    m_tabs->addTab(buildAddTab(), u"Add Expenses"_s);
    m_tabs->addTab(buildSearchTab(), u"Search and Report"_s);
    m_tabs->addTab(buildHeadTab(), u"Expense Head"_s);
    // A click on the tab bar reads the combos again, so heads and users added meanwhile appear.
    // The signal comes from mouse clicks; setCurrentIndex(), as used by the Print button and by
    // save(), does not trigger it.
    connect(m_tabs, &QTabWidget::tabBarClicked, this, [this] { fillLists(); });
    auto *close = commandButton(this, u"cmdClose"_s, u"Close"_s);
    connect(close, &QPushButton::clicked, this, &frmExp::closeRequested);
    auto *top = new QHBoxLayout;
    top->addWidget(heading);
    top->addStretch();
    top->addWidget(today);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addWidget(m_tabs, 1);
    layout->addWidget(close, 0, Qt::AlignRight);

    // The first fill has to be explicit: the date picker's signal is connected after its date is
    // set, so nothing has loaded the list so far.
    fillLists();
    clearFields();
    refreshList();
    refreshHeads();
}

// Creates the entry form with the list of recent expenses below it. The widgets are stored in
// members that save(), editRow() and deleteCurrent() read later, so this has to run before any of
// them.
QWidget *frmExp::buildAddTab()
{
    auto *tab = new QWidget(this);
    m_number = new QLineEdit(tab);
    m_number->setObjectName(u"txtSNO"_s);
    m_number->setReadOnly(true);
    m_date = datePicker(tab, u"dtpDate"_s, Clock::today());
    m_head = new QComboBox(tab);
    m_head->setObjectName(u"cboHead"_s);
    m_details = new QPlainTextEdit(tab);
    m_details->setObjectName(u"txtDetails"_s);
    m_details->setMaximumHeight(70);
    m_amount = new QLineEdit(tab);
    m_amount->setObjectName(u"txtAmount"_s);
    installKeyFilter(m_amount, KeyFilterKind::DigitsOnly);
    installFocusHighlight(m_amount);
    installEnterMovesNext(m_amount);
    auto *form = new QFormLayout;
    form->addRow(u"SNO."_s, m_number);
    form->addRow(u"Date:"_s, m_date);
    form->addRow(u"Exp. Head:"_s, m_head);
    form->addRow(u"Details:"_s, m_details);
    form->addRow(u"Amount:"_s, m_amount);

    auto *save = commandButton(tab, u"cmdSave"_s, u"&Save"_s);
    auto *clear = commandButton(tab, u"cmdClear"_s, u"&Clear"_s);
    auto *edit = commandButton(tab, u"cmdEdit"_s, u"&Edit"_s);
    auto *remove = commandButton(tab, u"cmdDelete"_s, u"&Delete"_s);
    auto *print = commandButton(tab, u"cmdPrint"_s, u"&Print"_s);
    auto *buttons = new QHBoxLayout;
    for (QPushButton *b : {save, clear, edit, remove, print})
        buttons->addWidget(b);

    m_listFrom = datePicker(tab, u"dtpListFrom"_s, firstOfMonth());
    m_list = listGrid(tab, u"grdList"_s);
    m_listTotal = new QLabel(tab);
    m_listTotal->setObjectName(u"lblListTotal"_s);
    auto *listRow = new QHBoxLayout;
    listRow->addWidget(new QLabel(u"From Date:"_s, tab));
    listRow->addWidget(m_listFrom);
    listRow->addStretch();
    listRow->addWidget(new QLabel(u"Total:"_s, tab));
    listRow->addWidget(m_listTotal);

    auto *layout = new QVBoxLayout(tab);
    layout->addLayout(form);
    layout->addLayout(buttons);
    layout->addLayout(listRow);
    layout->addWidget(m_list, 1);
    layout->addWidget(new QLabel(u"Double Click the Entry to edit or Delete."_s, tab));

    // The buttons reflect the user's rights at the time the screen is built. The handlers check
    // again, which matters for editing: a double click in the list reaches editRow() without
    // passing the Edit button.
    const SectionRights &rights = currentUser().rights;
    save->setEnabled(rights.has(kAccounts, Flag::RSav));
    edit->setEnabled(rights.has(kAccounts, Flag::REDT));
    remove->setEnabled(rights.has(kAccounts, Flag::Rdlt));
    print->setEnabled(rights.has(kAccounts, Flag::RRPt));
    connect(save, &QPushButton::clicked, this, &frmExp::save);
    connect(clear, &QPushButton::clicked, this, &frmExp::clearFields);
    // currentRow() is -1 when no row is current; editRow() ignores negative rows.
    connect(edit, &QPushButton::clicked, this, [this] { editRow(m_list->currentRow()); });
    connect(remove, &QPushButton::clicked, this, &frmExp::deleteCurrent);
    // Print does not print from here: it opens the search tab, where the criteria are chosen and
    // the report is started.
    connect(print, &QPushButton::clicked, this, [this] { m_tabs->setCurrentIndex(1); });
    connect(m_list, &QTableWidget::cellDoubleClicked, this, [this](int row, int) { editRow(row); });
    connect(m_listFrom, &QDateEdit::dateChanged, this, &frmExp::refreshList);
    return tab;
}

QWidget *frmExp::buildSearchTab()
{
    auto *tab = new QWidget(this);
    m_byDate = new QCheckBox(u"Date"_s, tab);
    m_byDate->setObjectName(u"chkDate"_s);
    m_from = datePicker(tab, u"dtpFrom"_s, firstOfMonth());
    m_to = datePicker(tab, u"dtpTo"_s, Clock::today());
    m_byHead = new QCheckBox(u"Head"_s, tab);
    m_byHead->setObjectName(u"chkHead"_s);
    m_searchHead = new QComboBox(tab);
    m_searchHead->setObjectName(u"cboSearchHead"_s);
    m_byUser = new QCheckBox(u"User"_s, tab);
    m_byUser->setObjectName(u"chkUser"_s);
    m_user = new QComboBox(tab);
    m_user->setObjectName(u"cboUser"_s);
    // The list type is spelled out because the pointers are of different classes and a plain
    // braced list would not deduce a common one. All boxes start unticked, so their fields start
    // disabled; the connections below keep the two in step from then on.
    for (QWidget *w : std::initializer_list<QWidget *> {m_from, m_to, m_searchHead, m_user})
        w->setEnabled(false);
    connect(m_byDate, &QCheckBox::toggled, m_from, &QWidget::setEnabled);
    connect(m_byDate, &QCheckBox::toggled, m_to, &QWidget::setEnabled);
    connect(m_byHead, &QCheckBox::toggled, m_searchHead, &QWidget::setEnabled);
    connect(m_byUser, &QCheckBox::toggled, m_user, &QWidget::setEnabled);

    auto *criteriaBox = new QGridLayout;
    criteriaBox->addWidget(m_byDate, 0, 0);
    criteriaBox->addWidget(new QLabel(u"From:"_s, tab), 0, 1);
    criteriaBox->addWidget(m_from, 0, 2);
    criteriaBox->addWidget(new QLabel(u"To:"_s, tab), 0, 3);
    criteriaBox->addWidget(m_to, 0, 4);
    criteriaBox->addWidget(m_byHead, 1, 0);
    criteriaBox->addWidget(m_searchHead, 1, 1, 1, 4);
    criteriaBox->addWidget(m_byUser, 2, 0);
    criteriaBox->addWidget(m_user, 2, 1, 1, 4);
    auto *show = commandButton(tab, u"cmdShowList"_s, u"Show &List"_s);
    auto *report = commandButton(tab, u"cmdReport"_s, u"Report"_s);
    const bool mayReport = currentUser().rights.has(kAccounts, Flag::RRPt);
    show->setEnabled(mayReport);
    report->setEnabled(mayReport);
    connect(show, &QPushButton::clicked, this, &frmExp::showSearchList);
    connect(report, &QPushButton::clicked, this, &frmExp::report);
    criteriaBox->addWidget(show, 3, 3);
    criteriaBox->addWidget(report, 3, 4);

    m_results = listGrid(tab, u"grdResults"_s);
    m_resultTotal = new QLabel(tab);
    m_resultTotal->setObjectName(u"lblResultTotal"_s);
    auto *layout = new QVBoxLayout(tab);
    layout->addLayout(criteriaBox);
    layout->addWidget(m_results, 1);
    layout->addWidget(m_resultTotal, 0, Qt::AlignRight);
    return tab;
}

QWidget *frmExp::buildHeadTab()
{
    auto *tab = new QWidget(this);
    m_heads = new QTableWidget(tab);
    m_heads->setObjectName(u"grdHeads"_s);
    m_heads->setColumnCount(2);
    m_heads->setHorizontalHeaderLabels({u"EHd"_s, u"HName"_s});
    m_heads->verticalHeader()->hide();
    m_heads->setColumnWidth(0, twipsToPixels(800));
    m_heads->setColumnWidth(1, twipsToPixels(3500));
    // The grid has no save button: a finished cell edit goes straight to headCellChanged(). The
    // signal also fires when code fills cells, which is why refreshHeads() raises m_loadingHeads.
    connect(m_heads, &QTableWidget::cellChanged, this, &frmExp::headCellChanged);
    auto *layout = new QVBoxLayout(tab);
    layout->addWidget(m_heads, 1);
    return tab;
}

// The user combo is built from expenses joined to users, so it offers those who have at least one
// expense, each once. A user who has entered none cannot be picked as a filter.
void frmExp::fillLists()
{
    runCommand([this] {
        Database &db = SharedConnection();
        FillList(db, kHeadList, {}, m_head, true, false);
        FillList(db, kHeadList, {}, m_searchHead, true, false);
        FillList(db,
            u"SELECT DISTINCT Users.UID, Users.Name FROM Exp INNER JOIN Users ON "
            "Exp.UID = Users.UID ORDER BY Users.UID"_s,
            {}, m_user, true, false);
    });
}

// Puts the form into the state for a new expense. The number shown is the next one expected, not a
// reserved one, so "loaded" is set to false and save() will not treat it as an existing expense.
// Date and head keep their values.
void frmExp::clearFields()
{
    runCommand([this] {
        m_details->clear();
        m_amount->clear();
        m_number->setText(QString::number(nextExpenseNumber(SharedConnection())));
        m_number->setProperty("loaded", false);
    });
}

// Shows the expenses from the chosen date onwards. The total comes from a query of its own with
// that same start date and no end date, so a change to the list's condition has to be made in
// both. Column 2 of the filled grid holds the date.
void frmExp::refreshList()
{
    runCommand([this] {
        Database &db = SharedConnection();
        const auto [sql, values] = expensesFromQuery(m_listFrom->date());
        FillGrid(db, sql, values, m_list);
        formatDates(m_list, 2);
        m_listTotal->setText(
            SumQuery(db, u"SELECT Amount FROM Exp WHERE Dat >= ?"_s, {m_listFrom->date()}));
    });
}

void frmExp::save()
{
    if (!checkRight({kAccounts, Flag::RSav}))
        return;
    Messages &messages = Messages::instance();
    // An invalid key means that no head is selected. The user is taken to the head tab, index 2,
    // where one can be added.
    if (!m_head->currentData(ItemKeyRole).isValid()) {
        messages.critical(u"Exp"_s, u"Enter expense head Please"_s);
        m_tabs->setCurrentIndex(2);
        return;
    }
    if (m_details->toPlainText().trimmed().isEmpty()) {
        messages.critical(u"Exp"_s, u"Enter Details Please"_s);
        m_details->setFocus();
        return;
    }
    if (m_amount->text().trimmed().isEmpty()) {
        messages.critical(u"Exp"_s, u"Enter Amount Please"_s);
        m_amount->setFocus();
        return;
    }
    runCommand([this] {
        Database &db = SharedConnection();
        // A number shown before saving is a preview unless the expense was loaded.
        const bool loaded =
            HasRowsWhere(db, u"Exp"_s, u"SNO"_s, u"SNO = ?"_s, {m_number->text().toLongLong()}) &&
            m_number->property("loaded").toBool();
        // An expense that is not loaded is passed without a number, and saveExpense() returns the
        // one it was stored under. With a preview of 120 that another workstation has used
        // meanwhile, the row exists but "loaded" is false, so expense 120 is not addressed. A
        // loaded expense deleted elsewhere is also passed without a number. The user id is that of
        // whoever saves, also for an expense entered by someone else.
        const Expense expense {
            loaded ? std::optional<qint64>(m_number->text().toLongLong()) : std::nullopt,
            m_date->date(), m_head->currentData(ItemKeyRole).toLongLong(), m_details->toPlainText(),
            Decimal::parse(m_amount->text()).value_or(Decimal()), currentUser().id};
        m_number->setText(QString::number(saveExpense(db, expense)));
        // From here the form stands for a stored expense: another Save passes the same number, and
        // Delete accepts it.
        m_number->setProperty("loaded", true);
        refreshList();
    });
    // The Clear button is not kept in a member, so it is found by the object name given in
    // buildAddTab(). The two names must stay equal, because the result is used without a null
    // check.
    findChild<QPushButton *>(u"cmdClear"_s)->setFocus();
}

// Loads an expense into the form. The list supplies just the number, from column 1; the rest is
// read again from the database, so the form gets the stored values and not the list's shortened
// dates. If the expense has been deleted meanwhile, the form stays as it was.
void frmExp::editRow(int row)
{
    if (row < 0 || !checkRight({kAccounts, Flag::REDT}))
        return;
    runCommand([this, row] {
        const qint64 number = m_list->item(row, 1)->text().toLongLong();
        QSqlQuery expense = SharedConnection().exec(
            u"SELECT SNO, Dat, EHd, Details, Amount FROM Exp WHERE SNO = ?"_s, {number});
        if (!expense.next())
            return;
        m_number->setText(expense.value(0).toString());
        m_number->setProperty("loaded", true);
        m_date->setDate(expense.value(1).toDate());
        // A head that is not in the combo gives index -1, which clears the selection; save() then
        // asks for a head instead of booking under a wrong one.
        m_head->setCurrentIndex(m_head->findData(expense.value(2)));
        m_details->setPlainText(expense.value(3).toString());
        m_amount->setText(Decimal::fromVariant(expense.value(4)).value_or(Decimal()).toString(0));
    });
}

// Removes the expense on the form after a confirmation. Without a loaded expense, or when its row
// is already gone, it returns without a message. An expense just saved counts as loaded and can be
// deleted at once.
void frmExp::deleteCurrent()
{
    if (!checkRight({kAccounts, Flag::Rdlt}))
        return;
    runCommand([this] {
        Database &db = SharedConnection();
        // Only an expense loaded on the screen: after "Clear" the number shown is a preview,
        // which another workstation's new expense may have taken meanwhile.
        const qint64 number = m_number->text().toLongLong();
        if (!m_number->property("loaded").toBool() ||
            CountRecords(db, u"Exp"_s, u"SNO = ?"_s, {number}) == 0)
            return;
        if (!Messages::instance().confirm(u"Exp"_s, u"Are you sure to delete this record?"_s))
            return;
        deleteExpense(db, number);
        // This also resets "loaded", so pressing Delete again does nothing until another expense
        // is loaded or saved.
        clearFields();
        refreshList();
    });
}

// Turns the ticked boxes into a filter. A box that is unticked leaves its criterion unset, and so
// does a ticked head or user box with no item selected. With just "Head" ticked and head 4 chosen,
// the result has head 4 and neither dates nor user.
ExpenseCriteria frmExp::criteria() const
{
    ExpenseCriteria c;
    if (m_byDate->isChecked())
        c.dates = std::pair {m_from->date(), m_to->date()};
    if (m_byHead->isChecked() && m_searchHead->currentData(ItemKeyRole).isValid())
        c.head = m_searchHead->currentData(ItemKeyRole).toLongLong();
    if (m_byUser->isChecked() && m_user->currentData(ItemKeyRole).isValid())
        c.user = m_user->currentData(ItemKeyRole).toLongLong();
    return c;
}

void frmExp::showSearchList()
{
    if (!checkRight({kAccounts, Flag::RRPt}))
        return;
    runCommand([this] {
        Database &db = SharedConnection();
        // The criteria are read once and used for both the rows and the total, so the two describe
        // the same selection.
        const ExpenseCriteria c = criteria();
        const auto [sql, values] = expenseSearchQuery(c);
        FillGrid(db, sql, values, m_results);
        formatDates(m_results, 2);
        // Widths in twips for the seven data columns. They start at grid column 1, hence the col +
        // 1; column 0 is not sized here.
        const int widths[] = {600, 1200, 600, 1500, 2000, 800, 1200};
        for (int col = 0; col < 7; ++col)
            m_results->setColumnWidth(col + 1, twipsToPixels(widths[col]));
        m_resultTotal->setText(expenseTotal(db, c).toString(0));
    });
}

// Reads the criteria from the screen itself, so the list need not have been shown first. If the
// filters change after "Show List", the report follows the new ones.
void frmExp::report()
{
    if (!checkRight({kAccounts, Flag::RRPt}))
        return;
    runCommand([this] {
        const ExpenseCriteria c = criteria();
        const QStringList headings =
            expenseReportHeadings(c, m_searchHead->currentText(), m_user->currentText());
        report::ReportContext context;
        // The headings are taken by position: dates, head, user. expenseReportHeadings() must
        // return at least three entries in this order.
        context.labelTexts = {
            {u"lblDate"_s, headings[0]}, {u"lblHead"_s, headings[1]}, {u"lblUser"_s, headings[2]}};
        const auto [sql, values] = expenseSearchQuery(c);
        report::ShowReportOnWidePrinter(
            report::buildReport(SharedConnection(), u"rptExp"_s, sql, values, true, true, context),
            this);
    });
}

void frmExp::refreshHeads()
{
    // Setting items emits cellChanged. Without this flag, each name placed in the grid would look
    // like a user's edit and be written back to the database. It has to stay raised until the last
    // row is in.
    m_loadingHeads = true;
    runCommand([this] {
        QSqlQuery rows = SharedConnection().exec(kHeadList);
        m_heads->setRowCount(0);
        while (rows.next()) {
            const int row = m_heads->rowCount();
            m_heads->insertRow(row);
            auto *code = new QTableWidgetItem(rows.value(0).toString());
            code->setFlags(code->flags() & ~Qt::ItemIsEditable); // a head keeps its code
            m_heads->setItem(row, 0, code);
            m_heads->setItem(row, 1, new QTableWidgetItem(rows.value(1).toString()));
        }
        // The last, empty row adds a head.
        m_heads->insertRow(m_heads->rowCount());
    });
    m_loadingHeads = false;
}

// Stores a head once its row has both code and name. On the empty row, typing code 12 ends at the
// check below because the name item is still null; typing the name then saves the pair. A name
// that is blanked out on an existing row is not stored.
void frmExp::headCellChanged(int row, int)
{
    if (m_loadingHeads)
        return;
    const QTableWidgetItem *code = m_heads->item(row, 0);
    const QTableWidgetItem *name = m_heads->item(row, 1);
    if (!code || !name || code->text().trimmed().isEmpty() || name->text().trimmed().isEmpty())
        return;
    // With three heads in rows 0 to 2, row 3 is the empty one: a change there needs the right to
    // save, a change above it the right to edit.
    const bool isNew = row == m_heads->rowCount() - 1;
    if (!checkRight({kAccounts, isNew ? Flag::RSav : Flag::REDT})) {
        refreshHeads();
        return;
    }
    bool ok = false;
    const qint64 headCode = code->text().trimmed().toLongLong(&ok);
    if (!ok) {
        Messages::instance().critical(u"Exp"_s, tr("The head's code must be a number."));
        // The typed text stays in the grid so that it can be corrected. Codes of stored heads are
        // read-only, so this concerns the new row.
        return;
    }
    runCommand([&] {
        Database &db = SharedConnection();
        // The new row names a code that is in use: the head is renamed only when asked.
        const auto existing = LookupValue(db, u"ExpHead"_s, u"HName"_s, u"EHd = ?"_s, {headCode});
        if (isNew && existing.hasRow() &&
            !Messages::instance().confirm(u"Exp"_s,
                HeadInUseText.arg(headCode).arg(existing.get().toString(), name->text().trimmed())))
            return;
        saveExpenseHead(db, headCode, name->text());
    });
    // Rebuilding the grid destroys the items of the cell that is still reporting its change, so it
    // is queued until control is back in the event loop. It also runs when the user declines the
    // rename, which replaces the typed row with the stored heads. The combos are refilled so that
    // they offer the new name.
    QMetaObject::invokeMethod(
        this,
        [this] {
            refreshHeads();
            fillLists();
        },
        Qt::QueuedConnection);
}

} // namespace vireo
