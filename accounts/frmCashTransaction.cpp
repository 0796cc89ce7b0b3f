/*
 * Lists and prints cash movements in two ways: for a period with its opening and closing balances,
 * and by an optional date range and head. The period methods pass through periodIsValid first,
 * while the account methods collect their limits in criteria(), where an unset part means no
 * limit. A list goes through FillGrid and then shapeList into a grid; a print builds a report from
 * its own query, so no list has to be shown before it. The rights are checked at each of these
 * actions, besides the buttons being disabled at the start.
 */
#include "frmCashTransaction.h"

#include "ui_frmCashTransaction.h"

#include "Clock.h"
#include "CommandRunner.h"
#include "DataHelpers.h"
#include "ListFillers.h"
#include "Messages.h"
#include "Rights.h"
#include "Settings.h"
#include "report/ReportLauncher.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QLabel>
#include <QPushButton>
#include <QTabWidget>
#include <QTableWidget>

namespace vireo {

using namespace Qt::StringLiterals;
using namespace vireo::accounts;

namespace {

constexpr int kAccounts = 1;

// Widths from column 1 on, dates as "dd-MM-yyyy", amounts whole and right-aligned, details
// left-aligned.
void shapeList(QTableWidget *grid, std::initializer_list<int> twips)
{
    int column = 1;
    for (const int width : twips)
        grid->setColumnWidth(column++, twipsToPixels(width));
    // Serves both grids, so both list queries must give the date in column 2, the details in 3 and
    // the amounts in 4 and 5. FillGrid has to run first, as the items are used directly.
    for (int row = 0; row < grid->rowCount(); ++row) {
        QTableWidgetItem *date = grid->item(row, 2);
        // The time is cut off: "2024-03-05 10:20:00" becomes "05-03-2024". Text that is no date
        // becomes empty.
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
    , ui(std::make_unique<Ui::frmCashTransaction>())
{
    ui->setupUi(this);
    connect(ui->cmdClose, &QPushButton::clicked, this, &frmCashTransaction::closeRequested);
    connect(ui->cmdShowList, &QPushButton::clicked, this, &frmCashTransaction::showList);
    connect(ui->cmdPrint, &QPushButton::clicked, this, &frmCashTransaction::print);
    // criteria() reads the same check boxes, so a date or head that is greyed out does not limit
    // the result.
    connect(ui->chkDate, &QCheckBox::toggled, ui->dtpRepFrom, &QWidget::setEnabled);
    connect(ui->chkDate, &QCheckBox::toggled, ui->dtpRepTo, &QWidget::setEnabled);
    connect(ui->chkHead, &QCheckBox::toggled, ui->cboHead, &QWidget::setEnabled);
    connect(ui->cmdRepShowList, &QPushButton::clicked, this, &frmCashTransaction::showAccountList);
    connect(ui->cmdRepPrint, &QPushButton::clicked, this, &frmCashTransaction::printAccounts);

    const QDate today = Clock::today();
    // The first of the current month: on the 5th, 1 - 5 gives -4 days, which is the 1st.
    const QDate first = today.addDays(1 - today.day());
    ui->dtpFrom->setDate(first);
    ui->dtpRepFrom->setDate(first);
    ui->dtpTo->setDate(today);
    ui->dtpRepTo->setDate(today);
    const bool mayReport = currentUser().rights.has(kAccounts, Flag::RRPt);
    for (QPushButton *button : {ui->cmdShowList, ui->cmdPrint, ui->cmdRepShowList, ui->cmdRepPrint})
        button->setEnabled(mayReport);
    load();
}

frmCashTransaction::~frmCashTransaction() = default;

void frmCashTransaction::load()
{
    // The heads are the view's own rules: no movement is read to list them.
    ui->cboHead->clear();
    ui->cboHead->addItems(CashBook::heads());
    ui->cboHead->setCurrentIndex(0);
}

// Turns the exception from checkPeriod into a plain answer. The message has been shown and the end
// date has the focus by the time it returns false, so callers just stop.
bool frmCashTransaction::periodIsValid()
{
    try {
        CashBook::checkPeriod(ui->dtpFrom->date(), ui->dtpTo->date());
        return true;
    } catch (const LedgerRefused &refused) {
        Messages::instance().critical(refused.title(), refused.text());
        ui->dtpTo->setFocus();
        return false;
    }
}

void frmCashTransaction::showList()
{
    // The right is tested first, so a user without it sees no message about the dates.
    if (!checkRight({kAccounts, Flag::RRPt}) || !periodIsValid())
        return;
    runCommand([this] {
        Database &db = SharedConnection();
        const auto [sql, values] =
            CashBook::periodListQuery(ui->dtpFrom->date(), ui->dtpTo->date());
        FillGrid(db, sql, values, ui->grdCash);
        shapeList(ui->grdCash, {2235, 1245, 8500, 1200, 1200});
        // The balances come from a separate call for the same two dates and are shown without
        // decimals.
        const auto [opening, closing] =
            CashBook(db).periodBalances(ui->dtpFrom->date(), ui->dtpTo->date());
        ui->lblOpening->setText(u"Opening Balance : "_s + opening.toString(0));
        ui->lblClosing->setText(u"Closing Balance : "_s + closing.toString(0));
    });
}

void frmCashTransaction::print()
{
    if (!checkRight({kAccounts, Flag::RRPt}) || !periodIsValid())
        return;
    runCommand([this] {
        Database &db = SharedConnection();
        // Computed again and not taken from the labels, which may be empty or belong to another
        // period.
        const auto [opening, closing] =
            CashBook(db).periodBalances(ui->dtpFrom->date(), ui->dtpTo->date());
        report::ReportContext context;
        context.labelTexts = {{u"lblOpening"_s, u"Opening Balance : "_s + opening.toString(0)},
            {u"lblPeriod"_s, CashBook::periodText(ui->dtpFrom->date(), ui->dtpTo->date())},
            {u"lblClosing"_s, u"Closing Balance : "_s + closing.toString(0)},
            {u"lblReportDate"_s, Clock::today().toString(u"dd/MM/yyyy"_s)}};
        // A missing setting counts as 0, which is off. The one flag feeds both switches of
        // buildReport.
        const bool heading = SettingValue(db, 2, u"CHK"_s).valueOr(0).toInt() != 0;
        const auto [sql, values] =
            CashBook::periodReportQuery(ui->dtpFrom->date(), ui->dtpTo->date());
        report::ShowReportOnWidePrinter(
            report::buildReport(db, u"rptCashTrans"_s, sql, values, heading, heading, context),
            this);
    });
}

AccountCriteria frmCashTransaction::criteria() const
{
    AccountCriteria c;
    // Left unset when the box is not ticked, which showAccountList and printAccounts read as a
    // request without a date limit.
    if (ui->chkDate->isChecked())
        c.dates = std::pair {ui->dtpRepFrom->date(), ui->dtpRepTo->date()};
    // A ticked box with no head selected counts as no limit on the head.
    if (ui->chkHead->isChecked() && !ui->cboHead->currentText().isEmpty())
        c.head = ui->cboHead->currentText();
    return c;
}

void frmCashTransaction::showAccountList()
{
    if (!checkRight({kAccounts, Flag::RRPt}))
        return;
    runCommand([this] {
        Database &db = SharedConnection();
        // Read once, so that the query and the note below it judge the same choice.
        const AccountCriteria c = criteria();
        const auto [sql, values] = CashBook::accountListQuery(db.dialect(), c);
        FillGrid(db, sql, values, ui->grdAccounts);
        shapeList(ui->grdAccounts, {1600, 1000, 6100, 900, 900});
        // A list of exactly ListLimit rows also gets the note, as the row count cannot tell a full
        // list from a cut one. In other cases the empty text removes an earlier note.
        ui->lblNote->setText(!c.dates && ui->grdAccounts->rowCount() >= CashBook::ListLimit
                ? tr("The list shows the newest %1 movements; the report prints them all.")
                      .arg(CashBook::ListLimit)
                : QString());
    });
}

void frmCashTransaction::printAccounts()
{
    if (!checkRight({kAccounts, Flag::RRPt}))
        return;
    // Read before the question and captured by value, so the report prints the choice that the
    // user was asked about.
    const AccountCriteria c = criteria();
    // Without a date the report reads every movement ever recorded: only when asked for.
    if (!c.dates &&
        Messages::instance().ask(tr("Print"),
            tr("Without a date the report holds every movement recorded, which may take a long "
               "time. Print them all?"),
            Messages::Answer::No) != Messages::Answer::Yes)
        return;
    runCommand([this, c] {
        const QString head = CashBook::accountHeadText(c);
        report::ReportContext context;
        context.labelTexts = {{u"lblRange"_s, CashBook::accountRangeText(c)},
            {u"lblHead"_s, head + u", "_s},
            {u"lblReportDate"_s, Clock::today().toString(u"dd/MM/yyyy"_s)}};
        const auto [sql, values] = CashBook::accountReportQuery(c);
        // Both switches are fixed to true here, whereas print() takes them from the setting.
        report::ShowReportOnWidePrinter(report::buildReport(SharedConnection(), u"rptAccTransRep"_s,
                                            sql, values, true, true, context),
            this);
    });
}

} // namespace vireo
