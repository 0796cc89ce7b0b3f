/*
 * Builds the page that stores the one opening capital and adjusts the cash in hand, above a grid
 * of today's movements. Both saves take the same path: a right check, then a CashBook call inside
 * runCommand(), where a LedgerRefused becomes a warning and a successful save refills the grid.
 * The opening capital goes one way: once it is stored its box and button are disabled, and nothing
 * here enables them again. The adjustment button instead follows the text of its two boxes, so it
 * changes with each edit.
 */
#include "frmCashTr.h"

#include "CashBook.h"
#include "Clock.h"
#include "CommandRunner.h"
#include "KeyFilters.h"
#include "ListFillers.h"
#include "Messages.h"
#include "Rights.h"

#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

namespace vireo {

using namespace Qt::StringLiterals;
using namespace vireo::accounts;

namespace {

// The button state and both saves look up rights under this same number, so what is offered and
// what is accepted stay in step.
constexpr int kAccounts = 1;

// The starting text "0" makes an untouched pair of adjustment boxes count as nil, which keeps
// their Save button disabled.
QLineEdit *amountBox(QWidget *parent, const QString &name)
{
    auto *box = new QLineEdit(u"0"_s, parent);
    box->setObjectName(name);
    installFocusHighlight(box); // selects the whole text on focus
    installEnterMovesNext(box);
    return box;
}

// Reads the right without a message, for setting button states; the save slots call checkRight()
// themselves before they write.
bool mayCreate()
{
    return currentUser().rights.has(kAccounts, Flag::RSav);
}

} // namespace

frmCashTr::frmCashTr(QWidget *parent)
    : QWidget(parent)
{
    setObjectName(u"frmCashTr"_s);
    setWindowTitle(u"Cash Transactions"_s);
    auto *heading = new QLabel(u"Cash Adjustment"_s, this);
    heading->setObjectName(u"lblHeading"_s);
    heading->setStyleSheet(u"font-size: 14pt; font-weight: bold;"_s);

    auto *openingFrame = new QGroupBox(u"Opening Capital"_s, this);
    m_opening = amountBox(openingFrame, u"txtOpening"_s);
    installKeyFilter(m_opening, KeyFilterKind::DigitsOnly);
    m_saveOpening = commandButton(openingFrame, u"cmdSaveOpening"_s, u"Save"_s);
    auto *openingForm = new QFormLayout(openingFrame);
    openingForm->addRow(u"Total Amount As Opening Capital"_s, m_opening);
    openingForm->addRow(QString(), m_saveOpening);

    auto *adjustFrame = new QGroupBox(u"Adjustments"_s, this);
    // The adjustment boxes take any text; what is not an amount is refused at save.
    m_add = amountBox(adjustFrame, u"txtAdd"_s);
    m_deduct = amountBox(adjustFrame, u"txtDeduct"_s);
    m_saveAdjustment = commandButton(adjustFrame, u"cmdSaveAdjustment"_s, u"Save"_s);
    m_saveAdjustment->setEnabled(false);
    auto *adjustForm = new QFormLayout(adjustFrame);
    adjustForm->addRow(u"+ (Add the amount to final Cash)"_s, m_add);
    adjustForm->addRow(u"- (Deduct the amount from final Cash)"_s, m_deduct);
    adjustForm->addRow(QString(), m_saveAdjustment);

    m_today = new QTableWidget(this);
    m_today->setObjectName(u"grdToday"_s);
    m_today->setEditTriggers(QAbstractItemView::NoEditTriggers);
    auto *close = commandButton(this, u"cmdClose"_s, u"Close"_s);
    auto *frames = new QHBoxLayout;
    frames->addWidget(openingFrame);
    frames->addWidget(adjustFrame);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(heading, 0, Qt::AlignHCenter);
    layout->addLayout(frames);
    layout->addWidget(m_today, 1);
    layout->addWidget(close, 0, Qt::AlignRight);

    connect(m_saveOpening, &QPushButton::clicked, this, &frmCashTr::saveOpening);
    connect(m_saveAdjustment, &QPushButton::clicked, this, &frmCashTr::saveAdjustment);
    connect(m_add, &QLineEdit::textChanged, this, &frmCashTr::updateAdjustmentSave);
    connect(m_deduct, &QLineEdit::textChanged, this, &frmCashTr::updateAdjustmentSave);
    connect(close, &QPushButton::clicked, this, &frmCashTr::closeRequested);

    // The right is tested first, so the ledger is asked about a stored opening capital only for a
    // user who could save one.
    runCommand([this] {
        if (mayCreate() && CashBook(SharedConnection()).openingCapitalSaved())
            lockOpening();
    });
    // The boxes got their "0" before textChanged was connected, so the button state has to be
    // worked out once by hand.
    updateAdjustmentSave();
    fillToday();
}

// Reached on three paths: the capital was already stored when the page opened, it has just been
// saved, or a save was refused because a record exists.
void frmCashTr::lockOpening()
{
    m_opening->setEnabled(false);
    m_saveOpening->setEnabled(false);
}

void frmCashTr::updateAdjustmentSave()
{
    // Anything but two amounts of 0 may be saved: what is not an amount is then explained.
    m_saveAdjustment->setEnabled(
        mayCreate() && !CashBook::adjustmentIsNil(m_add->text(), m_deduct->text()));
}

// Refills the grid, then rewrites cells in place. It relies on the column order of todayQuery():
// the date in column 2 and amounts in columns 4 and 5, with an item in each of those cells.
void frmCashTr::fillToday()
{
    runCommand([this] {
        const auto [sql, values] = CashBook::todayQuery(Clock::today());
        FillGrid(SharedConnection(), sql, values, m_today);
        // Column 0 keeps its width: 600 goes to column 1 and the last 1400 to column 5.
        int column = 1;
        for (const int width : {600, 1500, 8100, 1400, 1400})
            m_today->setColumnWidth(column++, twipsToPixels(width));
        for (int row = 0; row < m_today->rowCount(); ++row) {
            QTableWidgetItem *date = m_today->item(row, 2);
            // Only the first ten characters are parsed, so a time part is dropped:
            // "2024-03-05T00:00:00" becomes "05-03-2024". Text that is no ISO date leaves the cell
            // empty.
            date->setText(
                QDate::fromString(date->text().left(10), Qt::ISODate).toString(u"dd-MM-yyyy"_s));
            for (const int money : {4, 5})
                m_today->item(row, money)
                    ->setText(Decimal::fromVariant(m_today->item(row, money)->text())
                                  .value_or(Decimal())
                                  .toShortString());
        }
    });
}

void frmCashTr::saveOpening()
{
    if (!checkRight({kAccounts, Flag::RSav}))
        return;
    runCommand([this] {
        try {
            CashBook(SharedConnection()).saveOpeningCapital(m_opening->text(), Clock::today());
        } catch (const LedgerRefused &refused) {
            Messages::instance().show(Messages::Icon::Warning, refused.title(), refused.text());
            // A record that already exists cannot be cured by retyping, so the input is locked;
            // after any other refusal the user can correct the amount.
            if (refused.title() == RecordExistsTitle)
                lockOpening();
            else
                m_opening->setFocus();
            // Leaves only the lambda, and so skips the lock and the refill that belong to a
            // successful save.
            return;
        }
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
            CashBook(SharedConnection())
                .saveAdjustment(m_add->text(), m_deduct->text(), Clock::today());
        } catch (const LedgerRefused &refused) {
            // The refusal names the box at fault; any field other than "deduct" sends the focus to
            // the add box.
            Messages::instance().show(Messages::Icon::Warning, refused.title(), refused.text());
            (refused.field == u"deduct"_s ? m_deduct : m_add)->setFocus();
            return;
        }
        // Each reset that changes a text fires textChanged and so updateAdjustmentSave(). Once
        // both boxes are back at 0 the button is disabled, so another click cannot store the same
        // adjustment twice.
        m_add->setText(u"0"_s);
        m_deduct->setText(u"0"_s);
        fillToday();
    });
}

} // namespace vireo
