/*
 * Saves an opening capital and cash adjustments through CashBook and shows today's cash rows in a
 * grid. The constructor wires the boxes, then sets the two save buttons from the user's rights and
 * from what is already stored or typed. Each save checks the right again, shows a LedgerRefused as
 * a warning, and refills the grid on success. Once an opening capital is known to exist, its box
 * and button stay locked for as long as the form lives.
 */
#include "frmCashTr.h"

#include "ui_frmCashTr.h"

#include "CashBook.h"
#include "Clock.h"
#include "CommandRunner.h"
#include "KeyFilters.h"
#include "ListFillers.h"
#include "Messages.h"
#include "Rights.h"
#include "StatusLine.h"

#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>

namespace vireo {

using namespace Qt::StringLiterals;
using namespace vireo::accounts;

namespace {

constexpr int kAccounts = 1;

// Asks for the right anew at each call, so the adjustment button follows the rights held when the
// text changes.
bool mayCreate()
{
    return currentUser().rights.has(kAccounts, Flag::RSav);
}

} // namespace

frmCashTr::frmCashTr(QWidget *parent)
    : QWidget(parent)
    , ui(std::make_unique<Ui::frmCashTr>())
{
    ui->setupUi(this);
    // Each amount box selects its whole text on focus. Only the opening capital's filters
    // keys; the adjustment boxes take any text, and what is not an amount is refused at save.
    for (QLineEdit *box : {ui->txtOpening, ui->txtAdd, ui->txtDeduct}) {
        installFocusHighlight(box);
        installEnterMovesNext(box);
    }
    installKeyFilter(ui->txtOpening, KeyFilterKind::DigitsOnly);

    connect(ui->cmdSaveOpening, &QPushButton::clicked, this, &frmCashTr::saveOpening);
    connect(ui->cmdSaveAdjustment, &QPushButton::clicked, this, &frmCashTr::saveAdjustment);
    connect(ui->txtAdd, &QLineEdit::textChanged, this, &frmCashTr::updateAdjustmentSave);
    connect(ui->txtDeduct, &QLineEdit::textChanged, this, &frmCashTr::updateAdjustmentSave);
    connect(ui->cmdClose, &QPushButton::clicked, this, &frmCashTr::closeRequested);

    // Without "Create Account head" neither "Save" can be used, so neither is offered.
    ui->cmdSaveOpening->setEnabled(mayCreate());
    // Without the right the button is already off, so the ledger is not asked.
    runCommand([this] {
        if (mayCreate() && CashBook(SharedConnection()).openingCapitalSaved())
            lockOpening();
    });
    // textChanged has not fired since it was connected, so the button is set here for the text the
    // boxes start with.
    updateAdjustmentSave();
    fillToday();
}

frmCashTr::~frmCashTr() = default;

void frmCashTr::lockOpening()
{
    ui->txtOpening->setEnabled(false);
    ui->cmdSaveOpening->setEnabled(false);
}

void frmCashTr::updateAdjustmentSave()
{
    // Anything but two amounts of 0 may be saved: what is not an amount is then explained.
    ui->cmdSaveAdjustment->setEnabled(
        mayCreate() && !CashBook::adjustmentIsNil(ui->txtAdd->text(), ui->txtDeduct->text()));
}

void frmCashTr::fillToday()
{
    runCommand([this] {
        const auto [sql, values] = CashBook::todayQuery(Clock::today());
        FillGrid(SharedConnection(), sql, values, ui->grdToday);
        int column = 1;
        for (const int width : {600, 1500, 8100, 1400, 1400})
            ui->grdToday->setColumnWidth(column++, twipsToPixels(width));
        for (int row = 0; row < ui->grdToday->rowCount(); ++row) {
            QTableWidgetItem *date = ui->grdToday->item(row, 2);
            // Takes the first ten characters as an ISO date; text that is no date becomes empty.
            date->setText(
                QDate::fromString(date->text().left(10), Qt::ISODate).toString(u"dd-MM-yyyy"_s));
            // Amounts right-aligned, as in the other grids of the accounts screens.
            for (const int money : {4, 5}) {
                QTableWidgetItem *item = ui->grdToday->item(row, money);
                // Text that cannot be read as a decimal is shown as zero.
                item->setText(
                    Decimal::fromVariant(item->text()).value_or(Decimal()).toShortString());
                item->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
            }
        }
    });
}

void frmCashTr::saveOpening()
{
    if (!checkRight({kAccounts, Flag::RSav}))
        return;
    runCommand([this] {
        try {
            CashBook(SharedConnection()).saveOpeningCapital(ui->txtOpening->text(), Clock::today());
        } catch (const LedgerRefused &refused) {
            Messages::instance().show(Messages::Icon::Warning, refused.title(), refused.text());
            // A capital is already stored, for instance from another workstation, so the box is
            // locked. After any other refusal it stays open for correction.
            if (refused.title() == RecordExistsTitle)
                lockOpening();
            else
                ui->txtOpening->setFocus();
            return;
        }
        StatusLine::post(StatusLine::savedAt(tr("Opening capital")));
        lockOpening();
        fillToday();
    });
}

void frmCashTr::saveAdjustment()
{
    if (!checkRight({kAccounts, Flag::RSav}))
        return;
    runCommand([this] {
        try {
            const qint64 number =
                CashBook(SharedConnection())
                    .saveAdjustment(ui->txtAdd->text(), ui->txtDeduct->text(), Clock::today());
            StatusLine::post(StatusLine::savedAt(tr("Cash adjustment %1").arg(number)));
        } catch (const LedgerRefused &refused) {
            // The focus goes to the deduction when the refusal names it, and to the addition in
            // all other cases.
            Messages::instance().show(Messages::Icon::Warning, refused.title(), refused.text());
            (refused.field == u"deduct"_s ? ui->txtDeduct : ui->txtAdd)->setFocus();
            return;
        }
        // Resetting the boxes fires textChanged, and updateAdjustmentSave then turns the button
        // off for two zeros. A second click cannot save the same adjustment again.
        ui->txtAdd->setText(u"0"_s);
        ui->txtDeduct->setText(u"0"_s);
        fillToday();
    });
}

} // namespace vireo
