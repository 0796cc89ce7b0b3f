/*
 * Runs the entry screen for a purchase card or a purchase return. The widgets hold what is being
 * typed, while m_card holds the committed lines, so the usual path is field texts to typedLine(),
 * to m_card->commitLine(), and back to the grid through fillGrid(). Supplier, reference and
 * account choice are handed to m_card again just before a save. m_changing says whether the next
 * commit replaces a line or appends one, m_saved whether restoring must ask first, and the enabled
 * state of the save button decides whether items can be looked up, committed or saved. The key
 * handling at the end ties fields, lists and commands together.
 */
#include "PurchaseScreen.h"

#include "Clock.h"
#include "CommandRunner.h"
#include "KeyFilters.h"
#include "Messages.h"
#include "Rights.h"
#include "StatusLine.h"
#include "StockCard.h"
#include "SupplierLedgerReport.h"
#include "Workstation.h"
#include "report/ReportLauncher.h"

#include <QDateEdit>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPushButton>
#include <QRadioButton>
#include <QTableWidget>
#include <QVBoxLayout>

namespace vireo {

using namespace Qt::StringLiterals;
using namespace vireo::pharmacy;

namespace {

// The order is shared by four places: these values, kGridWidths, the header labels in buildGrid()
// and the cell list in fillGrid(). A new column must go in at the same position in all of them.
// GridColumns stays last because it serves as the count, 18 here.
enum GridColumn {
    GSno,
    GCode,
    GName,
    GBatch,
    GExpDate,
    GRetail,
    GCDisc,
    GTP,
    GQty,
    GBonus,
    GSTax,
    GDisc,
    GSTP,
    GNet,
    GPQty,
    GPCost,
    GCrd,
    GCost,
    GridColumns
};

// The least number of rows shown; fillGrid() adds rows when a card has more lines than this and
// goes back to it when lines are removed.
constexpr int kGridRows = 15;
// Column widths in twips, as the card lays them out (15 twips a pixel).
const int kGridWidths[GridColumns] = {
    570, 840, 3840, 990, 1110, 945, 660, 1070, 960, 825, 690, 675, 0, 1725, 0, 0, 0, 0};

// Used for the entry fields as well as for the tables, so a line taken back for change is
// committed again from its two-decimal text.
QString money(Decimal value)
{
    return value.toString(2);
}

// The object name is given as Latin-1 text. The parent owns the field, so callers keep a plain
// pointer and must not delete it.
QLineEdit *entryField(QWidget *parent, const char *name)
{
    auto *edit = new QLineEdit(parent);
    edit->setObjectName(QLatin1StringView(name));
    installFocusHighlight(edit);
    return edit;
}

QLabel *label(QWidget *parent, const char *name, const QString &text = {})
{
    auto *shown = new QLabel(text, parent);
    shown->setObjectName(QLatin1StringView(name));
    return shown;
}

// Qt reports the main Enter key as Key_Return and the keypad one as Key_Enter, so both have to be
// tested.
bool isEnter(const QKeyEvent *key)
{
    return key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter;
}

} // namespace

// The order of the steps matters. The builders add to the layout made first, buildGrid() places
// labels that buildEntryRow() creates, the event filter needs the finished widgets, and
// clearCard() writes to widgets from nearly all the builders, so it comes last.
PurchaseScreen::PurchaseScreen(CardKind kind, QWidget *parent)
    : QWidget(parent)
    , m_kind(kind)
    , m_card(std::make_unique<PurchaseCard>(
          SharedConnection(), kind, workstation::computerName(), int(currentUser().id)))
{
    auto *layout = new QVBoxLayout(this);
    auto *title = label(
        this, "lblTitle", kind == CardKind::Purchase ? tr("PURCHASE") : tr("PURCHASE  RETURN"));
    QFont big = title->font();
    big.setPointSize(big.pointSize() + 6);
    big.setBold(true);
    title->setFont(big);
    title->setAlignment(Qt::AlignCenter);
    layout->addWidget(title);
    buildHeader();
    buildEntryRow();
    buildGrid();
    buildSearchPanel();
    buildCommands();
    // Widgets created after this loop get no key handling from eventFilter(); a field added later
    // must install the filter itself.
    for (QWidget *child : findChildren<QWidget *>())
        if (qobject_cast<QLineEdit *>(child) || qobject_cast<QPushButton *>(child) ||
            qobject_cast<QTableWidget *>(child) || qobject_cast<QDateEdit *>(child))
            child->installEventFilter(this);
    // In SQL a sum with NULL is NULL, so a stock row without a quantity would stay without one
    // however many packs were added. This touches the whole Stock table each time a screen is
    // opened.
    runCommand([] { SharedConnection().exec(u"UPDATE Stock SET Qty = 0 WHERE Qty IS NULL"_s); });
    applyRights();
    clearCard();
}

PurchaseScreen::~PurchaseScreen() = default;

// ---- building ------------------------------------------------------------------------------

void PurchaseScreen::buildHeader()
{
    // Enter leads from supplier to reference to item code. The card number starts locked, and its
    // read-only state is also what loadCard() tests before it loads anything.
    auto *grid = new QGridLayout;
    m_supplier = entryField(this, "txtSupplier");
    m_supplierName = label(this, "lblSupplierName");
    m_address = label(this, "lblAddress");
    m_reference = entryField(this, "txtRef");
    installKeyFilter(m_reference, KeyFilterKind::SafeText);
    m_cardNumber = entryField(this, "txtCard");
    m_cardNumber->setReadOnly(true);
    installKeyFilter(m_cardNumber, KeyFilterKind::DigitsOnly);
    m_status = label(this, "lblStatus");
    m_date = label(this, "lblDate");
    m_balanceCaption = label(this, "lblBalanceCaption", tr("Prev Balance:"));
    m_balance = entryField(this, "txtBalance");
    m_balance->setReadOnly(true);
    m_onCash = new QRadioButton(tr("On Cash"), this);
    m_onCash->setObjectName(u"optCash"_s);
    m_onCredit =
        new QRadioButton(m_kind == CardKind::Purchase ? tr("On Credit") : tr("On Debit"), this);
    m_onCredit->setObjectName(u"optCredit"_s);
    auto *today = label(this, "lblToday", QLocale::c().toString(Clock::today(), u"MMM dd,yyyy"_s));
    grid->addWidget(new QLabel(tr("Supplier:"), this), 0, 0);
    grid->addWidget(m_supplier, 0, 1);
    grid->addWidget(m_supplierName, 0, 2, 1, 2);
    grid->addWidget(new QLabel(tr("Address:"), this), 1, 0);
    grid->addWidget(m_address, 1, 1, 1, 3);
    grid->addWidget(new QLabel(tr("Ref #:"), this), 2, 0);
    grid->addWidget(m_reference, 2, 1);
    grid->addWidget(new QLabel(tr("Card No:"), this), 0, 4);
    grid->addWidget(m_cardNumber, 0, 5);
    grid->addWidget(m_status, 0, 6);
    grid->addWidget(new QLabel(tr("Date:"), this), 1, 4);
    grid->addWidget(m_date, 1, 5);
    grid->addWidget(m_balanceCaption, 2, 4);
    grid->addWidget(m_balance, 2, 5);
    grid->addWidget(new QLabel(tr("Accounts"), this), 0, 7);
    grid->addWidget(m_onCash, 1, 7);
    grid->addWidget(m_onCredit, 2, 7);
    grid->addWidget(today, 0, 8);
    static_cast<QVBoxLayout *>(layout())->addLayout(grid);

    // Stays hidden until searchSupplier() finds more than one match; eventFilter() handles picking
    // a row and closing the list.
    m_suppliers = new QTableWidget(0, 4, this);
    m_suppliers->setObjectName(u"grdSuppliers"_s);
    m_suppliers->setHorizontalHeaderLabels({tr("SID"), tr("Name"), tr("Address"), tr("Balance")});
    m_suppliers->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_suppliers->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_suppliers->hide();
    layout()->addWidget(m_suppliers);

    connect(m_supplier, &QLineEdit::returnPressed, this, &PurchaseScreen::searchSupplier);
    // Fires on Enter and when the field loses focus. A number is looked up and its name, address
    // and balance shown, or blanked if no supplier has it. Other text is left to searchSupplier().
    // The card itself is not told here: commitLine() and save() read the field again.
    connect(m_supplier, &QLineEdit::editingFinished, this, [this] {
        bool isNumber = false;
        const qint64 sid = m_supplier->text().trimmed().toLongLong(&isNumber);
        if (!isNumber)
            return;
        // What is shown is always the supplier whose code is typed, never the one before.
        runCommand([&] {
            const auto found = m_card->supplier(sid);
            m_supplierName->setText(found ? found->name + u"  "_s + found->address : QString());
            m_address->setText(found ? found->address : QString());
            m_balance->setText(found ? money(found->balance) : QString());
        });
    });
    connect(m_reference, &QLineEdit::returnPressed, this, [this] { m_code->setFocus(); });
    connect(m_reference, &QLineEdit::editingFinished, this, [this] {
        // A reference left blank becomes "0" once the field has been visited; commitLine() puts
        // "..." in one that is still blank at the first line.
        if (m_reference->text().trimmed().isEmpty())
            m_reference->setText(u"0"_s);
    });
    connect(m_cardNumber, &QLineEdit::returnPressed, this, &PurchaseScreen::loadCard);
    // The clicked signal comes from the user, while setChecked() does not emit it. With toggled
    // instead, showing a loaded card's own choice would overwrite the remembered one.
    for (QRadioButton *choice : {m_onCash, m_onCredit})
        connect(choice, &QRadioButton::clicked, this, [this] {
            m_card->setOnCash(m_onCash->isChecked());
            runCommand([this] { m_card->rememberOnCash(m_onCash->isChecked()); });
        });
}

// Enter walks through the fields from code to extra discount, and Enter in the extra discount
// commits the line. Serial, name, expiry text, sales tax and net are read-only because they are
// filled from the item, the month picker or a calculation.
void PurchaseScreen::buildEntryRow()
{
    auto *row = new QGridLayout;
    m_sno = entryField(this, "txtSNo");
    m_sno->setReadOnly(true);
    m_code = entryField(this, "txtCode");
    m_name = entryField(this, "txtName");
    m_name->setReadOnly(true);
    m_batch = entryField(this, "txtBatch");
    m_month = new QDateEdit(this);
    m_month->setObjectName(u"dtpExpiry"_s);
    m_month->setDisplayFormat(u"MMM-yyyy"_s);
    // A return hides the picker and shows just the expiry text. That text, not the picker, is what
    // typedLine() reads for both kinds of card.
    m_month->setVisible(m_kind == CardKind::Purchase);
    m_expiry = entryField(this, "txtExpDate");
    m_expiry->setReadOnly(true);
    m_retail = entryField(this, "txtRetail");
    m_companyDiscount = entryField(this, "txtCDisc");
    m_tradePrice = entryField(this, "txtTP");
    m_qty = entryField(this, "txtQty");
    m_bonus = entryField(this, "txtBonus");
    m_salesTax = entryField(this, "txtSTax");
    m_salesTax->setReadOnly(true);
    m_extraDiscount = entryField(this, "txtDisc");
    m_net = entryField(this, "txtNet");
    m_net->setReadOnly(true);
    for (QLineEdit *number : {m_retail, m_companyDiscount, m_tradePrice, m_extraDiscount})
        installKeyFilter(number, KeyFilterKind::Numeric);
    for (QLineEdit *packs : {m_qty, m_bonus})
        installKeyFilter(packs, KeyFilterKind::DigitsOnly);
    // The position in this list is the layout column, with the caption in row 0 and the field in
    // row 1. Two numbers below depend on it: the month picker goes under the expiry at column 4,
    // and column 2, the item name, takes the spare width.
    const QList<std::pair<QString, QWidget *>> fields {{tr("S.No"), m_sno}, {tr("Code"), m_code},
        {tr("Item Name"), m_name}, {tr("Batch"), m_batch}, {tr("ExpDate"), m_expiry},
        {tr("Retail"), m_retail}, {tr("CDisc"), m_companyDiscount}, {tr("TP"), m_tradePrice},
        {tr("Qty"), m_qty}, {tr("Bonus"), m_bonus}, {tr("S.Tax"), m_salesTax},
        {tr("Disc"), m_extraDiscount}, {tr("Net"), m_net}};
    for (int i = 0; i < fields.size(); ++i) {
        row->addWidget(new QLabel(fields.at(i).first, this), 0, i);
        row->addWidget(fields.at(i).second, 1, i);
    }
    row->addWidget(m_month, 2, 4);
    row->setColumnStretch(2, 3);
    static_cast<QVBoxLayout *>(layout())->addLayout(row);

    // Blanks are swallowed in a batch; a known batch brings its expiry and retail price.
    connect(m_batch, &QLineEdit::textEdited, this, [this](const QString &text) {
        // setText() does not emit textEdited, so writing the cleaned text back does not call this
        // handler again. For the same reason batches filled in by the program do not start a
        // proposal.
        QString cleaned = text;
        cleaned.remove(u' ');
        if (cleaned != text)
            m_batch->setText(cleaned);
        proposeBatch();
    });
    connect(m_code, &QLineEdit::returnPressed, this, &PurchaseScreen::lookupItem);
    connect(m_batch, &QLineEdit::returnPressed, this, [this] {
        if (m_batch->text().trimmed().isEmpty()) {
            Messages::instance().information(tr("Batch"), tr("Enter Batch # Please"));
            return;
        }
        if (m_kind == CardKind::Purchase)
            m_month->setFocus();
        else
            m_retail->setFocus();
    });
    // dateChanged is emitted only when the date really differs, so code that needs the expiry text
    // refreshed in every case also sets it directly.
    connect(m_month, &QDateEdit::dateChanged, this,
        [this](const QDate &month) { m_expiry->setText(expiryText(month)); });
    connect(m_retail, &QLineEdit::returnPressed, this, [this] { m_companyDiscount->setFocus(); });
    // The trade price is proposed when Enter is pressed here, with a blank discount counting as 0.
    // A trade price typed over it stays until Enter is pressed in this field again. If either
    // number cannot be read the trade price is left alone, but focus still moves on.
    connect(m_companyDiscount, &QLineEdit::returnPressed, this, [this] {
        const auto retail = Decimal::parse(m_retail->text());
        const auto discount = Decimal::parse(
            m_companyDiscount->text().isEmpty() ? u"0"_s : m_companyDiscount->text());
        if (retail && discount)
            m_tradePrice->setText(money(proposedTradePrice(*retail, *discount, 2)));
        m_tradePrice->setFocus();
    });
    connect(m_tradePrice, &QLineEdit::returnPressed, this, [this] { m_qty->setFocus(); });
    connect(m_qty, &QLineEdit::returnPressed, this, [this] {
        // Blank text converts to 0, so an empty quantity and a typed 0 get the same message.
        if (m_qty->text().trimmed().toLongLong() == 0) {
            Messages::instance().information(tr("Quantity"), tr("Enter Quantity Please"));
            return;
        }
        if (m_kind == CardKind::Return) {
            bool fits = true;
            runCommand([&] {
                // An amount equal to the returnable packs passes. With 10 returnable, 10 goes on
                // to the bonus, while 12 shows the message and leaves focus in the quantity.
                const qint64 returnable =
                    m_card->returnablePacks(m_code->text().trimmed(), m_batch->text());
                if (m_qty->text().trimmed().toLongLong() > returnable) {
                    fits = false;
                    Messages::instance().information(LessQtyTitle,
                        tr("The given Batch of item has Qty : %1. Please re-verify and try "
                           "again.")
                            .arg(returnable));
                }
            });
            if (!fits)
                return;
        }
        m_bonus->setFocus();
    });
    connect(m_bonus, &QLineEdit::returnPressed, this, [this] { m_extraDiscount->setFocus(); });
    connect(m_extraDiscount, &QLineEdit::returnPressed, this, &PurchaseScreen::commitLine);
    // Net follows the price, the packs and the discount as they are typed.
    for (QLineEdit *input : {m_tradePrice, m_qty, m_extraDiscount, m_salesTax})
        connect(input, &QLineEdit::textChanged, this, [this] {
            // Blank discount and tax count as 0, and a blank quantity converts to 0 packs. If a
            // price, discount or tax cannot be read, the net shown before stays. The bonus is not
            // an input, since bonus packs do not change the amount of the line.
            const auto tp = Decimal::parse(m_tradePrice->text());
            const auto disc = Decimal::parse(
                m_extraDiscount->text().isEmpty() ? u"0"_s : m_extraDiscount->text());
            const auto tax =
                Decimal::parse(m_salesTax->text().isEmpty() ? u"0"_s : m_salesTax->text());
            if (tp && disc && tax)
                m_net->setText(money(
                    purchaseLineNet(*tp, *disc, *tax, m_qty->text().trimmed().toLongLong(), 2)));
        });

    // Created here but placed below the grid by buildGrid(), which therefore has to run after this
    // method.
    m_itemRetail = label(this, "lblItemRetail", tr("Retail : "));
    m_itemQty = label(this, "lblItemQty", tr("Qty : "));
    m_total = label(this, "lblTotal", u"0.00"_s);
}

// Rows are shown newest first, so a grid row is not a line index; lineOfRow() converts between
// them.
void PurchaseScreen::buildGrid()
{
    m_grid = new QTableWidget(kGridRows, GridColumns, this);
    m_grid->setObjectName(u"grdLines"_s);
    m_grid->setHorizontalHeaderLabels({tr("S.No"), tr("Code"), tr("Item Name"), tr("Batch"),
        tr("ExpDate"), tr("Retail"), tr("CDisc"), tr("TP"), tr("Qty"), tr("Bonus"), tr("S.Tax"),
        tr("Disc"), tr("STP"), tr("Net Amount"), tr("PQty"), tr("PCost"), tr("CRD"), tr("Cost")});
    for (int c = 0; c < GridColumns; ++c) {
        // A width of 0 means the column is filled but hidden, as for STP, PQty, PCost, CRD and
        // Cost. Other widths are divided by 15 to get pixels, so the item name's 3840 becomes 256.
        if (kGridWidths[c] == 0)
            m_grid->setColumnHidden(c, true);
        else
            m_grid->setColumnWidth(c, kGridWidths[c] / 15);
    }
    m_grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_grid->verticalHeader()->hide();
    connect(m_grid, &QTableWidget::cellDoubleClicked, this,
        [this](int row, int) { takeLineBack(row); });
    layout()->addWidget(m_grid);
    auto *below = new QHBoxLayout;
    below->addWidget(m_itemRetail);
    below->addWidget(m_itemQty);
    below->addStretch(1);
    below->addWidget(m_total);
    static_cast<QVBoxLayout *>(layout())->addLayout(below);
}

// The panel is opened by lookupItem() when a typed code or name fits several items. Its eight
// columns must keep the order used by fillSearchGrid() and listSameGroup(), and the code must stay
// in column 0, where the row handlers read it.
void PurchaseScreen::buildSearchPanel()
{
    m_searchPanel = new QWidget(this);
    m_searchPanel->setObjectName(u"fraSearch"_s);
    auto *panel = new QVBoxLayout(m_searchPanel);
    auto *top = new QHBoxLayout;
    top->addWidget(new QLabel(tr("Name:"), m_searchPanel));
    m_search = entryField(m_searchPanel, "txtSearch");
    top->addWidget(m_search, 1);
    m_itemCount = label(m_searchPanel, "lblRecords");
    top->addWidget(m_itemCount);
    panel->addLayout(top);
    m_items = new QTableWidget(0, 8, m_searchPanel);
    m_items->setObjectName(u"grdItems"_s);
    m_items->setHorizontalHeaderLabels({tr("Code"), tr("Name"), tr("Retail"), tr("CDisc"),
        tr("Cost"), tr("TP"), tr("Stax"), tr("Qty")});
    m_items->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_items->setSelectionBehavior(QAbstractItemView::SelectRows);
    panel->addWidget(m_items);
    m_searchPanel->hide();
    layout()->addWidget(m_searchPanel);
    connect(m_search, &QLineEdit::textChanged, this, &PurchaseScreen::fillSearchGrid);
    connect(m_search, &QLineEdit::returnPressed, this, [this] {
        // With nothing found, Enter closes the panel and returns to the code field instead of
        // moving into an empty table.
        if (m_items->rowCount() == 0) {
            m_searchPanel->hide();
            m_code->setFocus();
            return;
        }
        m_items->setFocus();
        // pickSearchRow() works on the current row, so the first one is made current and a second
        // Enter picks it.
        m_items->setCurrentCell(0, 0);
    });
}

// The captions and some rights depend on the kind of card. Whether a button is enabled is left to
// applyRights(), which clearCard() calls.
void PurchaseScreen::buildCommands()
{
    m_save = commandButton(
        this, u"cmdSave"_s, m_kind == CardKind::Purchase ? tr("&Save ") : tr("&Save  "));
    m_print = commandButton(this, u"cmdPrint"_s, tr("&Pint   "));
    m_edit = commandButton(
        this, u"cmdEdit"_s, m_kind == CardKind::Purchase ? tr("Edit Card") : tr("Edit"));
    m_clear = commandButton(this, u"cmdClear"_s, tr("&Clear"));
    m_restore = commandButton(this, u"cmdRestore"_s, tr("&Restore Unsaved"));
    m_exit = commandButton(this, u"cmdExit"_s, tr("&Exit "));
    m_ledger = commandButton(this, u"cmdLedger"_s, tr("R"));
    m_accounts = commandButton(this, u"cmdAccounts"_s, tr("A"));
    auto *row = new QHBoxLayout;
    for (QPushButton *button :
        {m_save, m_print, m_edit, m_clear, m_restore, m_exit, m_ledger, m_accounts})
        row->addWidget(button);
    static_cast<QVBoxLayout *>(layout())->addLayout(row);
    connect(m_save, &QPushButton::clicked, this, [this] { save(false); });
    connect(m_print, &QPushButton::clicked, this, &PurchaseScreen::print);
    // Unlocks the number and selects it, so typing replaces the predicted number. Nothing is
    // loaded until Enter is pressed in the field.
    connect(m_edit, &QPushButton::clicked, this, [this] {
        m_cardNumber->setReadOnly(false);
        m_cardNumber->setFocus();
        m_cardNumber->selectAll();
    });
    connect(m_clear, &QPushButton::clicked, this, &PurchaseScreen::clearCard);
    connect(m_restore, &QPushButton::clicked, this, &PurchaseScreen::restoreUnsaved);
    // The screen does not close itself; it emits closeRequested and leaves the closing to whoever
    // is connected.
    connect(m_exit, &QPushButton::clicked, this, &PurchaseScreen::closeRequested);
    // "R": the supplier's ledger, closed with its final balance.
    connect(m_ledger, &QPushButton::clicked, this, [this] {
        // Takes the supplier from the field as typed, so the ledger can be opened before any line
        // is committed. Text that is not a number does nothing.
        bool isNumber = false;
        const qint64 sid = m_supplier->text().trimmed().toLongLong(&isNumber);
        if (!isNumber)
            return;
        runCommand([&] {
            m_card->requireLedger();
            report::ShowReportOnWidePrinter(accounts::supplierLedgerReport(SharedConnection(), sid,
                                                accounts::LedgerClosing::FinalBalance),
                this);
        });
    });
    connect(m_accounts, &QPushButton::clicked, this, [this] {
        // The right is checked again at the click, and the signal goes out only if that check
        // succeeded.
        if (runCommand([this] { m_card->requireLedger(); }))
            emit supplierAccountsRequested();
    });
}

// Sets the buttons from the user's rights alone, which also undoes the disabling done by save().
// The save button doubles as a lock: lookupItem(), commitLine() and save() return at once while it
// is disabled.
void PurchaseScreen::applyRights()
{
    const SectionRights &rights = currentUser().rights;
    m_save->setEnabled(rights.has(MedicineSection, Flag::RSav));
    m_print->setEnabled(rights.has(MedicineSection, Flag::RRPt));
    m_edit->setEnabled(rights.has(MedicineSection, Flag::RF));
    // On a purchase restoring is open to every user of the screen; on a return it needs the RL
    // right.
    m_restore->setEnabled(m_kind == CardKind::Purchase || rights.has(MedicineSection, Flag::RL));
    m_accounts->setEnabled(rights.has(MedicineSection, Flag::RL));
    m_ledger->setEnabled(rights.has(MedicineSection, Flag::RL));
}

// ---- header --------------------------------------------------------------------------------

void PurchaseScreen::clearCard()
{
    // The card is emptied first because the number, the entry row and the grid below are all
    // filled from it. Its scratch rows stay, which is why restoreUnsaved() can call this method
    // and still find the lines.
    m_card->clear();
    m_changing.reset();
    for (QLineEdit *edit : {m_supplier, m_reference, m_balance})
        edit->clear();
    m_supplierName->clear();
    m_address->clear();
    m_suppliers->hide();
    m_searchPanel->hide();
    m_cardNumber->setReadOnly(true);
    // This is a forecast for display; a fresh card gets its real number while saving, and save()
    // then writes that one here. It has to be set before fillGrid(), which copies the field into
    // the hidden CRD column.
    runCommand([this] { m_cardNumber->setText(QString::number(m_card->predictedNumber())); });
    m_date->setText(QLocale::c().toString(Clock::today(), u"dd-MMM-yyyy"_s));
    m_balanceCaption->setText(tr("Prev. Balance"));
    // A fresh card starts with the remembered choice (a loaded one showed its own).
    runCommand([this] { showAccountChoice(m_card->rememberedOnCash()); });
    clearEntryRow();
    fillGrid();
    // Enables saving again after save() has disabled it, for users who have the right.
    applyRights();
    // An empty card counts as saved, so restoring over it asks no question.
    showStatus(true);
}

// Checking a button from code emits no clicked signal, so the card has to be told here. The choice
// is shown but not remembered, which lets a loaded card show its own without changing the default
// for fresh cards.
void PurchaseScreen::showAccountChoice(bool onCash)
{
    (onCash ? m_onCash : m_onCredit)->setChecked(true);
    m_card->setOnCash(onCash);
}

// Keeps the flag and the letter together: S in green for saved, N in red for not saved.
// restoreUnsaved() reads the flag to decide whether to ask.
void PurchaseScreen::showStatus(bool saved)
{
    m_saved = saved;
    m_status->setText(saved ? u"S"_s : u"N"_s);
    m_status->setStyleSheet(saved ? u"color: #008000;"_s : u"color: #FF0000;"_s);
}

// Sets the fields and the card's supplier together. Setting the text from code does not emit
// editingFinished, so this starts no second lookup.
void PurchaseScreen::showSupplier(const CardSupplier &supplier)
{
    m_supplier->setText(QString::number(supplier.sid));
    m_supplierName->setText(supplier.name);
    m_address->setText(supplier.address);
    m_balance->setText(money(supplier.balance));
    m_card->setSupplier(supplier.sid);
}

// No match changes nothing, a single match is taken at once and focus goes to the reference, and
// several matches fill the list for the user to choose from.
void PurchaseScreen::searchSupplier()
{
    runCommand([this] {
        const QList<CardSupplier> found = m_card->searchSuppliers(m_supplier->text());
        if (found.isEmpty())
            return;
        if (found.size() == 1) {
            showSupplier(found.first());
            m_reference->setFocus();
            return;
        }
        m_suppliers->setRowCount(int(found.size()));
        for (int r = 0; r < found.size(); ++r) {
            const CardSupplier &s = found.at(r);
            const QStringList cells {QString::number(s.sid), s.name, s.address, money(s.balance)};
            for (int c = 0; c < cells.size(); ++c)
                m_suppliers->setItem(r, c, new QTableWidgetItem(cells.at(c)));
        }
        m_suppliers->show();
        m_suppliers->setFocus();
        // The first row is made current so that Enter picks it without an arrow key first.
        m_suppliers->setCurrentCell(0, 0);
    });
}

// ---- entry row -----------------------------------------------------------------------------

void PurchaseScreen::clearEntryRow()
{
    // The net comes last in the list because clearing the price, the packs, the tax or the
    // discount runs the handler that can write to it.
    for (QLineEdit *edit : {m_code, m_name, m_batch, m_expiry, m_retail, m_companyDiscount,
             m_tradePrice, m_qty, m_bonus, m_salesTax, m_extraDiscount, m_net})
        edit->clear();
    // Shows the serial the next new line will get: with 3 lines on the card it is 4. The list must
    // already hold the committed line, or lack the removed one, when this runs.
    m_sno->setText(QString::number(m_card->lines().size() + 1));
    m_sno->setReadOnly(true);
    // From here on a commit appends. commitLine() must therefore have used the index before the
    // row is cleared.
    m_changing.reset();
    m_itemRetail->setText(tr("Retail : "));
    m_itemQty->setText(tr("Qty : "));
}

// Quantity and bonus keep what was typed. m_changing is left alone too, so an item looked up while
// a line is being changed takes that line's place on commit.
void PurchaseScreen::fillEntryFromItem(const CardItem &item)
{
    m_code->setText(item.code);
    m_name->setText(item.name);
    m_retail->setText(money(item.retail));
    m_companyDiscount->setText(money(item.companyDiscount));
    m_tradePrice->setText(money(item.tradePrice));
    m_salesTax->setText(money(item.salesTax));
    m_extraDiscount->setText(money(item.extraDiscount));
    m_batch->clear();
    m_itemRetail->setText(tr("Retail : ") + money(item.retail));
    m_itemQty->setText(tr("Qty : ") + QString::number(item.qty));
    // With no batch known yet, the expiry is proposed three years ahead; in May 2030 that gives
    // May-2033.
    m_month->setDate(Clock::today().addMonths(36));
    // Needed although the picker has its own handler: if the picker already stood at this date no
    // signal is emitted, and the text cleared with the entry row would stay empty.
    m_expiry->setText(expiryText(m_month->date()));
    if (m_kind == CardKind::Return) {
        // A return proposes the oldest batch that still has packs.
        if (const auto oldest = m_card->oldestBatchWithPacks(item.code)) {
            // Setting the text does not run proposeBatch(), so the retail price stays the item's
            // own. The expiry goes into the text alone, because that is what a return commits and
            // its picker is hidden.
            m_batch->setText(oldest->batch);
            if (oldest->expiry.isValid())
                m_expiry->setText(expiryText(oldest->expiry));
        }
    }
    m_batch->setFocus();
}

// Runs on every edit of the batch, so a half-typed batch is looked up as well. A known one brings
// its expiry and retail price. An unknown one puts the month back to three years ahead, so a month
// picked earlier is lost when the batch is edited afterwards.
void PurchaseScreen::proposeBatch()
{
    runCommand([this] {
        const auto known = m_card->knownBatch(m_code->text().trimmed(), m_batch->text());
        if (known) {
            if (known->expiry.isValid())
                m_month->setDate(known->expiry);
            m_retail->setText(money(known->retail));
        } else {
            m_month->setDate(Clock::today().addMonths(36));
        }
        // Set directly because the picker emits nothing when its date did not change.
        m_expiry->setText(expiryText(m_month->date()));
    });
}

// Enter in the code field. One match fills the entry row, several open the search panel with the
// same text, and none leaves focus on the code with a message.
void PurchaseScreen::lookupItem()
{
    if (!m_save->isEnabled() || m_code->text().trimmed().isEmpty())
        return;
    runCommand([this] {
        const QList<CardItem> items = m_card->findItems(m_code->text());
        if (items.isEmpty()) {
            Messages::instance().information(
                tr("New Item"), tr("Item Not found. Please add the item in stock card first."));
            m_code->setFocus();
            return;
        }
        if (items.size() == 1) {
            fillEntryFromItem(items.first());
            return;
        }
        m_searchPanel->show();
        m_search->setText(m_code->text().trimmed());
        // Setting the search text fills the table only if the text changed. When the same text is
        // looked up again no signal comes, and without this call the rows of the earlier search
        // would remain.
        fillSearchGrid();
        m_search->setFocus();
    });
}

// Collects the texts as they stand; reading the numbers and checking them is left to PurchaseCard.
// A blank expiry becomes an invalid QDate instead of going through expiryFromText().
TypedLine PurchaseScreen::typedLine() const
{
    TypedLine line;
    line.code = m_code->text();
    line.batch = m_batch->text();
    line.expiry = m_expiry->text().isEmpty() ? QDate() : expiryFromText(m_expiry->text());
    line.retail = m_retail->text();
    line.companyDiscount = m_companyDiscount->text();
    line.tradePrice = m_tradePrice->text();
    line.qty = m_qty->text();
    line.bonus = m_bonus->text();
    line.salesTax = m_salesTax->text();
    line.extraDiscount = m_extraDiscount->text();
    return line;
}

// Reached by Enter in the extra discount field. The header is handed over before the line, so that
// the card has its supplier and reference when it takes the line.
void PurchaseScreen::commitLine()
{
    if (!m_save->isEnabled())
        return;
    if (m_reference->text().trimmed().isEmpty())
        m_reference->setText(u"..."_s);
    bool isNumber = false;
    const qint64 sid = m_supplier->text().trimmed().toLongLong(&isNumber);
    // -1 is the card's own value for no supplier, so text that is not a number counts as none.
    m_card->setSupplier(isNumber ? sid : -1);
    m_card->setReference(m_reference->text().trimmed());
    const bool done = runCommand([this] { m_card->commitLine(typedLine(), m_changing); });
    // After a refusal the entry row and m_changing stay as they were, so the user can correct the
    // line and commit it to the same place. The batch is selected for retyping.
    if (!done) {
        m_batch->setFocus();
        m_batch->selectAll();
        return;
    }
    showStatus(false);
    fillGrid();
    clearEntryRow();
    m_code->setFocus();
}

// ---- lines ---------------------------------------------------------------------------------

int PurchaseScreen::lineOfRow(int gridRow) const
{
    // Turns a grid row into a line index, or -1 for a blank row. With 3 lines, row 0 is index 2,
    // row 2 is index 0 and row 3 gives -1. The same subtraction turns an index back into a row,
    // which eventFilter() uses.
    const int count = int(m_card->lines().size());
    return gridRow >= 0 && gridRow < count ? count - 1 - gridRow : -1;
}

// Rebuilds the whole grid and the total from the card's lines. It must be called after every
// change of the lines, because row positions shift with their number.
void PurchaseScreen::fillGrid()
{
    const QList<CardLine> &lines = m_card->lines();
    const int count = int(lines.size());
    m_grid->clearContents();
    m_grid->setRowCount(std::max(kGridRows, count));
    // Up to 15 lines the net column is 115 pixels wide (1725 / 15); with more lines it shrinks to
    // 100 (1500 / 15).
    m_grid->setColumnWidth(GNet, (count > kGridRows ? 1500 : 1725) / 15);
    const QString card = m_cardNumber->text();
    for (int i = 0; i < count; ++i) {
        const CardLine &line = lines.at(i);
        // Must hold exactly GridColumns entries in the order of the enum, since the loop below
        // reads one for each column. The empty entry and the two zeros fill hidden columns.
        const QStringList cells {QString::number(i + 1), line.code, line.name, line.batch,
            line.expiry.isValid() ? expiryText(line.expiry) : QString(), money(line.retail),
            money(line.companyDiscount), money(line.tradePrice), QString::number(line.qty),
            QString::number(line.bonus), money(line.salesTax), money(line.extraDiscount), {},
            money(line.net), u"0"_s, u"0"_s, card, money(line.costPerPack)};
        // The newest line is on top.
        const int row = count - 1 - i;
        for (int c = 0; c < GridColumns; ++c)
            m_grid->setItem(row, c, new QTableWidgetItem(cells.at(c)));
    }
    m_total->setText(money(m_card->total()));
}

// Takes a grid row, not a line index. The line stays on the card while it is being changed; the
// commit replaces it in place, and clearing the entry row abandons the change.
void PurchaseScreen::takeLineBack(int gridRow)
{
    const int index = lineOfRow(gridRow);
    if (index < 0)
        return;
    const CardLine &line = m_card->lines().at(index);
    m_changing = index;
    m_sno->setText(QString::number(index + 1));
    m_code->setText(line.code);
    m_name->setText(line.name);
    m_batch->setText(line.batch);
    m_expiry->setText(line.expiry.isValid() ? expiryText(line.expiry) : QString());
    // Moves the picker to the line's month, so the expiry can be adjusted from there. A line
    // without an expiry keeps a blank text and leaves the picker where it was.
    if (line.expiry.isValid())
        m_month->setDate(line.expiry);
    m_retail->setText(money(line.retail));
    m_companyDiscount->setText(money(line.companyDiscount));
    m_tradePrice->setText(money(line.tradePrice));
    m_qty->setText(QString::number(line.qty));
    m_bonus->setText(QString::number(line.bonus));
    m_salesTax->setText(money(line.salesTax));
    m_extraDiscount->setText(money(line.extraDiscount));
    // Written after the price, the packs, the tax and the discount, because setting those
    // recalculates the net. This way the field ends up with the line's own stored net.
    m_net->setText(money(line.net));
    m_retail->setFocus();
}

// Delete on a blank row does nothing. If the removal fails, the grid and the entry row are left as
// they were.
void PurchaseScreen::removeGridLine(int gridRow)
{
    const int index = lineOfRow(gridRow);
    if (index < 0)
        return;
    if (!Messages::instance().confirm(QString(), tr("Do you want to delete this item?")))
        return;
    if (runCommand([&] { m_card->removeLine(index); })) {
        showStatus(false);
        fillGrid();
        // Also forgets a line being changed, whose index may no longer fit: after removing index
        // 0, the line that was at 2 is at 1, and a commit would replace the wrong one.
        clearEntryRow();
    }
}

// Removes the first line with the code in the code field. If the same item is on two lines with
// different batches, the second one stays. The search table uses this too, after copying its code
// into that field.
void PurchaseScreen::removeLineOfCode()
{
    const auto index = m_card->lineOfCode(m_code->text());
    if (!index)
        return;
    const QString question = m_searchPanel->isVisible()
        ? tr("Do you want to delete this item from the Purchase?")
        : tr("Do you want to delete this item from the invoice?");
    if (!Messages::instance().confirm(QString(), question))
        return;
    if (runCommand([&] { m_card->removeLine(*index); })) {
        showStatus(false);
        fillGrid();
        clearEntryRow();
    }
}

// ---- item search panel ---------------------------------------------------------------------

void PurchaseScreen::fillSearchGrid()
{
    // Runs on every change of the search text, so it uses searchItems(), which only reads, and not
    // findItems(), which recounts stock on a purchase.
    runCommand([this] {
        const QList<CardItem> items = m_card->searchItems(m_search->text());
        m_items->setRowCount(int(items.size()));
        for (int r = 0; r < items.size(); ++r) {
            const CardItem &item = items.at(r);
            const QStringList cells {item.code, item.name, money(item.retail),
                money(item.companyDiscount), money(item.cost), money(item.tradePrice),
                money(item.salesTax), QString::number(item.qty)};
            for (int c = 0; c < cells.size(); ++c)
                m_items->setItem(r, c, new QTableWidgetItem(cells.at(c)));
        }
    });
}

void PurchaseScreen::pickSearchRow()
{
    const int row = m_items->currentRow();
    if (row < 0 || !m_items->item(row, 0))
        return;
    const QString code = m_items->item(row, 0)->text();
    runCommand([&] {
        // findItems() also matches the beginning of names, so code 12 could bring an item whose
        // name starts with 12. Only the row with exactly this code is taken; if there is none, the
        // panel stays open.
        for (const CardItem &item : m_card->findItems(code))
            if (item.code == code) {
                m_searchPanel->hide();
                fillEntryFromItem(item);
                return;
            }
    });
}

// Replaces the search result with the items that share the GID of the current row. If that item's
// GID is NULL, the comparison matches nothing and the table ends up empty.
void PurchaseScreen::listSameGroup()
{
    const int row = m_items->currentRow();
    if (row < 0 || !m_items->item(row, 0))
        return;
    runCommand([&] {
        Database &db = SharedConnection();
        QSqlQuery rows =
            db.exec(u"SELECT Code, Name, Retail, Cdisc, Cost, TP, Stax, Qty FROM Stock WHERE GID = "
                    "(SELECT GID FROM Stock WHERE Code = ?) ORDER BY Name"_s,
                {m_items->item(row, 0)->text()});
        // The rows may be cleared only after the query has run, because its parameter is read from
        // the current row.
        m_items->setRowCount(0);
        while (rows.next()) {
            const int r = m_items->rowCount();
            m_items->insertRow(r);
            for (int c = 0; c < 8; ++c) {
                // Columns 2 to 6, retail to sales tax, are amounts and get two decimals; code,
                // name and quantity are shown as the database gives them.
                const bool amount = c >= 2 && c <= 6;
                m_items->setItem(r, c,
                    new QTableWidgetItem(
                        amount ? money(moneyOrZero(rows.value(c))) : rows.value(c).toString()));
            }
        }
        m_itemCount->setText(tr("Records : ") + QString::number(m_items->rowCount()));
    });
}

// ---- card ----------------------------------------------------------------------------------

void PurchaseScreen::save(bool thenPrint)
{
    // The disabled button also stops the keys: after a successful save, F5 cannot save the same
    // card a second time until it is cleared or another one is loaded.
    if (!m_save->isEnabled() || m_card->lines().isEmpty())
        return;
    bool isNumber = false;
    const qint64 sid = m_supplier->text().trimmed().toLongLong(&isNumber);
    if (m_supplier->text().trimmed().isEmpty()) {
        Messages::instance().information(tr("Supplier"), tr("Enter Supplier Code Please"));
        return;
    }
    // The header is taken from the widgets again, since supplier, reference or account choice may
    // have been changed after the last line was committed.
    m_card->setSupplier(isNumber ? sid : -1);
    m_card->setReference(m_reference->text().trimmed());
    m_card->setOnCash(m_onCash->isChecked());
    // The supplier is checked before the question, so nobody confirms a save that would then be
    // refused.
    if (!runCommand([this] { m_card->requireKnownSupplier(); }))
        return;
    if (Messages::instance().ask(tr("Accounts"), tr("Do you want to save these records?"),
            Messages::Answer::Yes) != Messages::Answer::Yes)
        return;
    SavedCard saved;
    // If the save fails, the screen keeps its lines, its status and the enabled save button, so
    // the user can try again.
    if (!runCommand([&] { saved = m_card->save(); }) || saved.card == 0)
        return;
    m_cardNumber->setText(QString::number(saved.card));
    m_cardNumber->setReadOnly(true);
    // Locks lookup, commit and save until clearCard() applies the rights again; loading and
    // restoring go through clearCard() as well.
    m_save->setEnabled(false);
    m_print->setFocus();
    m_balanceCaption->setText(tr("New Balance"));
    m_balance->setText(money(saved.balance));
    // Filled again after the number is set, so that the CRD column carries the saved card's number
    // and not the predicted one.
    fillGrid();
    showStatus(true);
    StatusLine::post(StatusLine::savedAt(
        (m_kind == CardKind::Purchase ? tr("Purchase card %1") : tr("Purchase return %1"))
            .arg(saved.card)));
    if (thenPrint)
        print();
}

void PurchaseScreen::loadCard()
{
    // Only a number unlocked by "Edit Card" is loaded; Enter in the locked one keeps the card.
    if (m_cardNumber->isReadOnly())
        return;
    // Read before clearCard(), which overwrites the field with the predicted number and locks it.
    // Text that is not a number gives 0.
    const qint64 number = m_cardNumber->text().trimmed().toLongLong();
    clearCard();
    m_cardNumber->setText(QString::number(number));
    bool found = false;
    if (!runCommand([&] { found = m_card->load(number); }))
        return;
    if (!found) {
        Messages::instance().information(tr("Record?"), tr("Record does not exist"));
        clearCard();
        return;
    }
    runCommand([this] {
        if (const auto supplier = m_card->supplier(m_card->supplierId()))
            showSupplier(*supplier);
    });
    m_reference->setText(m_card->reference());
    // Shows the choice the card was saved with, replacing the remembered one that clearCard() has
    // just set.
    showAccountChoice(m_card->onCash());
    m_date->setText(QLocale::c().toString(m_card->loadedDate(), u"dd-MMM-yyyy"_s));
    m_cardNumber->setReadOnly(true);
    fillGrid();
    clearEntryRow();
    // A loaded card counts as not saved from the start, even before any change, so restoring over
    // it asks first.
    showStatus(false);
    m_code->setFocus();
}

// Entry point for opening a card by its number from code. The field is unlocked first because
// loadCard() ignores a locked one.
void PurchaseScreen::loadCardNumber(qint64 card)
{
    m_cardNumber->setReadOnly(false);
    m_cardNumber->setText(QString::number(card));
    loadCard();
}

// The question comes before anything is cleared, so declining keeps the current card. If there is
// nothing to restore, the screen is left with a fresh, empty card.
void PurchaseScreen::restoreUnsaved()
{
    if (!m_saved &&
        !Messages::instance().confirm(tr("Not Saved"),
            tr("The current Purchase is not saved. Do you want to load unsaved Purchase?")))
        return;
    clearCard();
    bool found = false;
    if (!runCommand([&] { found = m_card->restoreUnsaved(); }))
        return;
    if (!found) {
        Messages::instance().information(tr("Record?"), tr("Record does not exist"));
        return;
    }
    runCommand([this] {
        if (const auto supplier = m_card->supplier(m_card->supplierId()))
            showSupplier(*supplier);
    });
    fillGrid();
    clearEntryRow();
    showStatus(false);
}

void PurchaseScreen::print()
{
    // Printing goes by the card number m_card holds, not by the number field, which may show just
    // a prediction. 0 means the lines do not belong to a stored card, so nothing is printed.
    const qint64 card = m_card->loadedCard();
    if (card == 0)
        return;
    runCommand([&] {
        const CardPrintout printout = m_card->printout(card);
        report::ReportContext context;
        context.labelTexts = printout.labels;
        report::ShowReportOnWidePrinter(
            report::buildReport(u"rptPurch"_s, printout.data, true, true, context), this);
    });
}

// ---- keys ----------------------------------------------------------------------------------

bool PurchaseScreen::eventFilter(QObject *watched, QEvent *event)
{
    // The supplier list closes when it is left, as with Escape.
    if (watched == m_suppliers && event->type() == QEvent::FocusOut)
        m_suppliers->hide();
    // From here on only key presses count. Returning true consumes the key, so the widget does not
    // act on it as well.
    if (event->type() != QEvent::KeyPress)
        return QWidget::eventFilter(watched, event);
    auto *key = static_cast<QKeyEvent *>(event);
    const bool control = key->modifiers() & Qt::ControlModifier;
    // These keys come before the tests for single widgets, so they work from any field, button or
    // table that carries the filter.
    switch (key->key()) {
    case Qt::Key_F5:
        save(false);
        return true;
    case Qt::Key_F4:
        // F4 saves and then prints. Once the card is saved, or when the user may not save, it just
        // prints.
        if (m_save->isEnabled())
            save(true);
        else
            print();
        return true;
    case Qt::Key_F8:
        print();
        return true;
    case Qt::Key_F12:
        clearCard();
        return true;
    default:
        break;
    }
    if (watched == m_code) {
        if (key->key() == Qt::Key_Up) {
            m_supplier->setFocus();
            return true;
        }
        // Left moves out of the field only when the cursor is already at its start; otherwise it
        // moves the cursor as usual. The serial is unlocked so that a line can be called up by its
        // number.
        if (key->key() == Qt::Key_Left && m_code->cursorPosition() == 0) {
            m_sno->setReadOnly(false);
            m_sno->setFocus();
            return true;
        }
        if (control && key->key() == Qt::Key_F) {
            // takeLineBack() expects a grid row, so the index is mirrored: with 5 lines, index 1
            // is row 3.
            if (const auto index = m_card->lineOfCode(m_code->text()))
                takeLineBack(int(m_card->lines().size()) - 1 - *index);
            return true;
        }
        if (control && key->key() == Qt::Key_Delete) {
            removeLineOfCode();
            return true;
        }
    } else if (watched == m_sno && isEnter(key)) {
        // Serials start at 1 and the oldest line is at the bottom: with 5 lines, serial 1 is row 4
        // and serial 5 is row 0. A number outside the card goes back to the code field.
        const int number = m_sno->text().trimmed().toInt();
        if (number >= 1 && number <= m_card->lines().size())
            takeLineBack(int(m_card->lines().size()) - number);
        else
            m_code->setFocus();
        // Locked again whether or not a line was found; clearEntryRow() then writes the next
        // serial here.
        m_sno->setReadOnly(true);
        return true;
    } else if (watched == m_month && (isEnter(key) || key->key() == Qt::Key_Left)) {
        // Takes over the month even if it was not changed, a case in which the picker emits no
        // signal.
        m_expiry->setText(expiryText(m_month->date()));
        (isEnter(key) ? static_cast<QWidget *>(m_retail) : m_batch)->setFocus();
        return true;
    } else if (watched == m_retail && key->key() == Qt::Key_Left &&
        m_retail->cursorPosition() == 0 && m_kind == CardKind::Purchase) {
        // Steps back from the retail price to the month. A return has no visible picker, so the
        // condition leaves it out.
        m_month->setFocus();
        return true;
    } else if (watched == m_grid && key->key() == Qt::Key_Delete) {
        removeGridLine(m_grid->currentRow());
        return true;
    } else if (watched == m_suppliers) {
        if (isEnter(key)) {
            const int row = m_suppliers->currentRow();
            if (row >= 0) {
                const qint64 sid = m_suppliers->item(row, 0)->text().toLongLong();
                m_suppliers->hide();
                // The supplier is read again by its number, so the name, address and balance shown
                // are current and not those from the time of the search.
                runCommand([&] {
                    if (const auto supplier = m_card->supplier(sid))
                        showSupplier(*supplier);
                });
                m_code->setFocus();
            }
            return true;
        }
        if (key->key() == Qt::Key_Escape) {
            m_suppliers->hide();
            m_supplier->setFocus();
            return true;
        }
    } else if (watched == m_search) {
        if (key->key() == Qt::Key_Down && m_items->rowCount() > 0) {
            m_items->setFocus();
            m_items->setCurrentCell(0, 0);
            return true;
        }
        if (key->key() == Qt::Key_Escape) {
            // Clearing the text also refills the table through textChanged, here with an empty
            // search text.
            m_search->clear();
            m_searchPanel->hide();
            m_code->setFocus();
            return true;
        }
    } else if (watched == m_items) {
        if (isEnter(key)) {
            pickSearchRow();
            return true;
        }
        if (key->key() == Qt::Key_Escape) {
            m_searchPanel->hide();
            m_code->setFocus();
            return true;
        }
        if (key->key() == Qt::Key_F7) {
            listSameGroup();
            return true;
        }
        const int row = m_items->currentRow();
        if (control && row >= 0 && m_items->item(row, 0) &&
            (key->key() == Qt::Key_F || key->key() == Qt::Key_Delete)) {
            // The code is copied first because removeLineOfCode() and the lookup below read it
            // from the code field. On Ctrl+Delete the panel is still open, which selects the
            // question about the Purchase. On Ctrl+F it closes only if the card has a line with
            // that code.
            m_code->setText(m_items->item(row, 0)->text());
            if (key->key() == Qt::Key_Delete) {
                removeLineOfCode();
            } else if (const auto index = m_card->lineOfCode(m_code->text())) {
                m_searchPanel->hide();
                takeLineBack(int(m_card->lines().size()) - 1 - *index);
            }
            return true;
        }
    }
    // Keys not handled above go on to the watched widget, so typing and the arrow keys in tables
    // work as usual.
    return QWidget::eventFilter(watched, event);
}

} // namespace vireo
