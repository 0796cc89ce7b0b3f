/*
 * Shows cash movements on two tabs: one lists a period with its opening and closing balance, the
 * other lists movements narrowed by an optional date range and account head. CashBook supplies
 * each query as SQL text plus values, which go either through FillGrid() and shapeList() into a
 * table or through buildReport() to the printer. Each handler checks the report right before it
 * starts its database work in runCommand(). The constructor must build both tabs before it sets
 * dates, button states and heads, because the build functions create those widgets.
 */
#include "frmCashTransaction.h"

#include "Clock.h"
#include "CommandRunner.h"
#include "DataHelpers.h"
#include "KeyFilters.h"
#include "ListFillers.h"
#include "Messages.h"
#include "Rights.h"
#include "Settings.h"
#include "report/ReportLauncher.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QTabWidget>
#include <QTableWidget>
#include <QVBoxLayout>

namespace vireo {

using namespace Qt::StringLiterals;
using namespace vireo::accounts;

namespace {

constexpr int kAccounts = 1;

// Starts on today; the constructor later moves the two "from" pickers to the first of the month.
QDateEdit *datePicker(QWidget *parent, const QString &name)
{
    auto *picker = new QDateEdit(Clock::today(), parent);
    picker->setObjectName(name);
    picker->setDisplayFormat(u"dd/MM/yyyy"_s);
    picker->setCalendarPopup(true);
    return picker;
}

QTableWidget *listGrid(QWidget *parent, const QString &name)
{
    auto *grid = new QTableWidget(parent);
    grid->setObjectName(name);
    grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    return grid;
}

// Widths from column 1 on, dates as "dd-MM-yyyy", amounts whole and right-aligned, details
// left-aligned.
void shapeList(QTableWidget *grid, std::initializer_list<int> twips)
{
    // Column 0 is left alone: with {2235, 1245, 8500, 1200, 1200}, 2235 goes to column 1 and the
    // last 1200 to column 5.
    int column = 1;
    for (const int width : twips)
        grid->setColumnWidth(column++, twipsToPixels(width));
    for (int row = 0; row < grid->rowCount(); ++row) {
        // The positions are fixed, so each query shown through here must return the date in column
        // 2, details in 3 and amounts in 4 and 5. item() gives null for a cell without an item, so
        // these cells must all be filled.
        QTableWidgetItem *date = grid->item(row, 2);
        // Cuts off a time part before parsing: "2024-03-05 14:30" becomes "05-03-2024". Run this
        // once per fill: the rewritten text is no longer an ISO date, and a second pass would
        // blank it.
        date->setText(
            QDate::fromString(date->text().left(10), Qt::ISODate).toString(u"dd-MM-yyyy"_s));
        grid->item(row, 3)->setTextAlignment(Qt::AlignLeft | Qt::AlignVCenter);
        for (const int money : {4, 5}) {
            QTableWidgetItem *item = grid->item(row, money);
            item->setText(moneyOrZero(item->text()).toShortString());
            item->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
        }
    }
}

} // namespace

frmCashTransaction::frmCashTransaction(QWidget *parent)
    : QWidget(parent)
{
    setObjectName(u"frmCashTransaction"_s);
    setWindowTitle(u"Cash Transactions"_s);
    auto *tabs = new QTabWidget(this);
    tabs->setObjectName(u"tabCash"_s);
    tabs->addTab(buildCashTab(), u"Cash Transactions"_s);
    tabs->addTab(buildReportTab(), u"Reports"_s);
    auto *close = commandButton(this, u"cmdClose"_s, u"Close"_s);
    connect(close, &QPushButton::clicked, this, &frmCashTransaction::closeRequested);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(tabs, 1);
    layout->addWidget(close, 0, Qt::AlignRight);

    const QDate today = Clock::today();
    // Steps back to the first of the month: on the 17th it adds 1 - 17 = -16 days, and on the 1st
    // it adds 0.
    const QDate first = today.addDays(1 - today.day());
    m_from->setDate(first);
    m_reportFrom->setDate(first);
    m_to->setDate(today);
    m_reportTo->setDate(today);
    const bool mayReport = currentUser().rights.has(kAccounts, Flag::RRPt);
    // The buttons are local to the build functions, so they are found again by object name.
    // findChild() returns null for an unknown name and the result is used unchecked, so a renamed
    // button must be renamed in this list too.
    for (const char *name : {"cmdShowList", "cmdPrint", "cmdRepShowList", "cmdRepPrint"})
        findChild<QPushButton *>(QLatin1StringView(name))->setEnabled(mayReport);
    load();
}

// The two balance labels hold only their captions until showList() writes the amounts.
QWidget *frmCashTransaction::buildCashTab()
{
    auto *tab = new QWidget(this);
    auto *heading = new QLabel(u"Cash Transactions"_s, tab);
    heading->setObjectName(u"lblHeading"_s);
    heading->setStyleSheet(u"font-size: 14pt; font-weight: bold;"_s);
    m_from = datePicker(tab, u"dtpFrom"_s);
    m_to = datePicker(tab, u"dtpTo"_s);
    auto *show = commandButton(tab, u"cmdShowList"_s, u"Show List"_s);
    auto *print = commandButton(tab, u"cmdPrint"_s, u"Print"_s);
    m_opening = new QLabel(u"Opening Balance:"_s, tab);
    m_opening->setObjectName(u"lblOpening"_s);
    m_closing = new QLabel(u"Closing Balance:"_s, tab);
    m_closing->setObjectName(u"lblClosing"_s);
    m_list = listGrid(tab, u"grdCash"_s);
    auto *criteria = new QHBoxLayout;
    criteria->addWidget(new QLabel(u"From:"_s, tab));
    criteria->addWidget(m_from);
    criteria->addWidget(new QLabel(u"To:"_s, tab));
    criteria->addWidget(m_to);
    criteria->addWidget(show);
    criteria->addWidget(print);
    criteria->addStretch();
    criteria->addWidget(m_opening);
    auto *layout = new QVBoxLayout(tab);
    layout->addWidget(heading, 0, Qt::AlignHCenter);
    layout->addLayout(criteria);
    layout->addWidget(m_list, 1);
    layout->addWidget(m_closing, 0, Qt::AlignRight);
    connect(show, &QPushButton::clicked, this, &frmCashTransaction::showList);
    connect(print, &QPushButton::clicked, this, &frmCashTransaction::print);
    return tab;
}

QWidget *frmCashTransaction::buildReportTab()
{
    auto *tab = new QWidget(this);
    m_byDate = new QCheckBox(u"Date"_s, tab);
    m_byDate->setObjectName(u"chkDate"_s);
    // Ticked before toggled is connected, so no signal reaches the pickers. That works because
    // they start enabled; a box that started unticked would need its inputs disabled here as well.
    m_byDate->setChecked(true);
    m_reportFrom = datePicker(tab, u"dtpRepFrom"_s);
    m_reportTo = datePicker(tab, u"dtpRepTo"_s);
    m_byHead = new QCheckBox(u"Account Head"_s, tab);
    m_byHead->setObjectName(u"chkHead"_s);
    m_byHead->setChecked(true);
    m_head = new QComboBox(tab);
    m_head->setObjectName(u"cboHead"_s);
    // Unticking a filter greys out its inputs, matching criteria(), which then leaves that filter
    // out.
    connect(m_byDate, &QCheckBox::toggled, m_reportFrom, &QWidget::setEnabled);
    connect(m_byDate, &QCheckBox::toggled, m_reportTo, &QWidget::setEnabled);
    connect(m_byHead, &QCheckBox::toggled, m_head, &QWidget::setEnabled);
    auto *show = commandButton(tab, u"cmdRepShowList"_s, u"Show List"_s);
    auto *print = commandButton(tab, u"cmdRepPrint"_s, u"Print"_s);
    auto *grid = new QGridLayout;
    grid->addWidget(m_byDate, 0, 0);
    grid->addWidget(new QLabel(u"From:"_s, tab), 0, 1);
    grid->addWidget(m_reportFrom, 0, 2);
    grid->addWidget(new QLabel(u"To:"_s, tab), 0, 3);
    grid->addWidget(m_reportTo, 0, 4);
    grid->addWidget(m_byHead, 1, 0);
    grid->addWidget(m_head, 1, 1, 1, 4);
    grid->addWidget(show, 2, 3);
    grid->addWidget(print, 2, 4);
    m_accounts = listGrid(tab, u"grdAccounts"_s);
    m_note = new QLabel(tab);
    m_note->setObjectName(u"lblNote"_s);
    auto *layout = new QVBoxLayout(tab);
    layout->addLayout(grid);
    layout->addWidget(m_accounts, 1);
    layout->addWidget(m_note);
    connect(show, &QPushButton::clicked, this, &frmCashTransaction::showAccountList);
    connect(print, &QPushButton::clicked, this, &frmCashTransaction::printAccounts);
    return tab;
}

// Clearing first keeps a repeated call from listing the heads twice.
void frmCashTransaction::load()
{
    // The heads are the view's own rules: no movement is read to list them.
    m_head->clear();
    m_head->addItems(CashBook::heads());
    m_head->setCurrentIndex(0);
}

// Reports a refused period itself and puts the focus on the end date, so callers only have to stop
// on false. It runs outside runCommand() and therefore catches the refusal here.
bool frmCashTransaction::periodIsValid()
{
    try {
        CashBook::checkPeriod(m_from->date(), m_to->date());
        return true;
    } catch (const LedgerRefused &refused) {
        Messages::instance().critical(refused.title(), refused.text());
        m_to->setFocus();
        return false;
    }
}

void frmCashTransaction::showList()
{
    // The right is tested first, so a user without it is not asked to correct a period.
    if (!checkRight({kAccounts, Flag::RRPt}) || !periodIsValid())
        return;
    runCommand([this] {
        Database &db = SharedConnection();
        const auto [sql, values] = CashBook::periodListQuery(m_from->date(), m_to->date());
        FillGrid(db, sql, values, m_list);
        // Must follow FillGrid(), since it rewrites the cells that call has just put in.
        shapeList(m_list, {2235, 1245, 8500, 1200, 1200});
        // The balances come from their own CashBook call for the same two dates; they are not
        // added up from the listed rows.
        const auto [opening, closing] = CashBook(db).periodBalances(m_from->date(), m_to->date());
        m_opening->setText(u"Opening Balance : "_s + opening.toString(0));
        m_closing->setText(u"Closing Balance : "_s + closing.toString(0));
    });
}

// Takes the period from the pickers as they stand now, so no list has to be shown first, and dates
// changed since the last listing are the ones printed.
void frmCashTransaction::print()
{
    if (!checkRight({kAccounts, Flag::RRPt}) || !periodIsValid())
        return;
    runCommand([this] {
        Database &db = SharedConnection();
        const auto [opening, closing] = CashBook(db).periodBalances(m_from->date(), m_to->date());
        report::ReportContext context;
        // Each pair gives the name of a report label and the text to put in it.
        context.labelTexts = {{u"lblOpening"_s, u"Opening Balance : "_s + opening.toString(0)},
            {u"lblPeriod"_s, CashBook::periodText(m_from->date(), m_to->date())},
            {u"lblClosing"_s, u"Closing Balance : "_s + closing.toString(0)},
            {u"lblReportDate"_s, Clock::today().toString(u"dd/MM/yyyy"_s)}};
        // One setting drives both heading arguments of buildReport(); a setting without a value
        // reads as 0 and turns both off.
        const bool heading = SettingValue(db, 2, u"CHK"_s).valueOr(0).toInt() != 0;
        const auto [sql, values] = CashBook::periodReportQuery(m_from->date(), m_to->date());
        report::ShowReportOnWidePrinter(
            report::buildReport(db, u"rptCashTrans"_s, sql, values, heading, heading, context),
            this);
    });
}

// A filter that is not set stays empty, which means no restriction. With both boxes unticked the
// criteria cover every movement, the case printAccounts() asks about first.
AccountCriteria frmCashTransaction::criteria() const
{
    AccountCriteria c;
    if (m_byDate->isChecked())
        c.dates = std::pair {m_reportFrom->date(), m_reportTo->date()};
    if (m_byHead->isChecked() && !m_head->currentText().isEmpty())
        c.head = m_head->currentText();
    return c;
}

void frmCashTransaction::showAccountList()
{
    if (!checkRight({kAccounts, Flag::RRPt}))
        return;
    runCommand([this] {
        Database &db = SharedConnection();
        // Read once, so the query and the note below the grid judge the same filters.
        const AccountCriteria c = criteria();
        const auto [sql, values] = CashBook::accountListQuery(db.dialect(), c);
        FillGrid(db, sql, values, m_accounts);
        shapeList(m_accounts, {1600, 1000, 6100, 900, 900});
        // The note appears only without a date filter and once the row count reaches the limit. A
        // count equal to the limit cannot show whether rows were left out, so the note then
        // appears in either case. Otherwise the empty text clears a note from an earlier listing.
        m_note->setText(!c.dates && m_accounts->rowCount() >= CashBook::ListLimit
                ? tr("The list shows the newest %1 movements; the report prints them all.")
                      .arg(CashBook::ListLimit)
                : QString());
    });
}

void frmCashTransaction::printAccounts()
{
    if (!checkRight({kAccounts, Flag::RRPt}))
        return;
    // Taken before the question and copied into the lambda, so the report uses exactly the filters
    // the user was asked about.
    const AccountCriteria c = criteria();
    // Without a date the report reads every movement ever recorded: only when asked for.
    if (!c.dates &&
        Messages::instance().ask(tr("Print"),
            tr("Without a date the report holds every movement recorded, which may take a long "
               "time. Print them all?"),
            Messages::Answer::No) != Messages::Answer::Yes)
        return;
    // Reached with a date filter set or after an explicit Yes; any other answer has already
    // returned.
    runCommand([this, c] {
        const QString head = CashBook::accountHeadText(c);
        report::ReportContext context;
        context.labelTexts = {{u"lblRange"_s, CashBook::accountRangeText(c)},
            {u"lblHead"_s, head + u", "_s},
            {u"lblReportDate"_s, Clock::today().toString(u"dd/MM/yyyy"_s)}};
        const auto [sql, values] = CashBook::accountReportQuery(c);
        // Both heading arguments are fixed to true here, whereas print() takes them from the
        // setting.
        report::ShowReportOnWidePrinter(report::buildReport(SharedConnection(), u"rptAccTransRep"_s,
                                            sql, values, true, true, context),
            this);
    });
}

} // namespace vireo
