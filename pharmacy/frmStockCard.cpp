/*
 * Builds the stock card screen, a widget of five tabs over the StockCard logic. The constructor
 * builds the pages first, then reads company lists and settings from the database, applies the
 * user's rights and fills the item list. On the card, m_loadedCode tells save which stored item is
 * being changed, empty for a new one. In the two grids typing only marks a row, in m_editedRow or
 * m_minimumEditedRow; it is written when the row, the grid or the tab is left, or before a refill.
 * m_filling marks cell changes made by the program, so they are not taken for typing.
 */
#include "frmStockCard.h"

#include "Clock.h"
#include "CommandRunner.h"
#include "KeyFilters.h"
#include "ListFillers.h"
#include "Messages.h"
#include "Rights.h"
#include "StatusLine.h"
#include "report/ReportLauncher.h"

#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QDateEdit>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpressionValidator>
#include <QSpinBox>
#include <QStyledItemDelegate>
#include <QTabWidget>
#include <QTableWidget>
#include <QVBoxLayout>

namespace vireo {

using namespace Qt::StringLiterals;
using namespace vireo::pharmacy;

namespace {

// Columns of the item list as the logic reads them; the grid shows them in this order.
enum ListColumn {
    // The numbers double as column numbers in the data of itemList, which showListRow reads by the
    // same index, so a column moved here must move there and in kListWidths too.
    LSno,
    LCode,
    LName,
    LRetail,
    LCost,
    LCDisc,
    LTP,
    LDisc,
    LStax,
    LCmp,
    LOpQty,
    LOpUnits,
    LQty,
    LUnits,
    LPack,
    // Not a column but their count, 15; the fill loops run up to it and kListWidths must hold as
    // many entries.
    ListColumns
};
// The text a cell was filled with.
constexpr int LoadedTextRole = Qt::UserRole + 1;

// Widths in twips, one for each ListColumn in order; refreshList turns them into pixels.
const int kListWidths[] = {
    500, 800, 3000, 800, 850, 800, 850, 865, 1050, 600, 1000, 600, 800, 800, 600};

// The ten columns allowed here are the ones listRowLeft puts into a ListEdit beside the serial. A
// column opened for typing without a place there would take text that is never saved.
bool listColumnEditable(int column)
{
    return (column >= LName && column <= LCmp) || column == LQty || column == LPack;
}

// Relies on the prices and discounts standing next to each other in ListColumn, from LRetail to
// LStax.
bool moneyColumn(int column)
{
    return column >= LRetail && column <= LStax;
}

// A null shows as "0" in text columns too. Both grids fill their cells through this, so a loaded
// text and a later one of the same value are written alike and can be compared.
QString cellText(const QVariant &value, bool money)
{
    if (value.isNull())
        return u"0"_s;
    return money ? moneyOrZero(value).toShortString() : value.toString();
}

// The object name is set from Latin-1 text, and the parent owns the field.
QLineEdit *field(QWidget *parent, const char *name)
{
    auto *edit = new QLineEdit(parent);
    edit->setObjectName(QLatin1StringView(name));
    installFocusHighlight(edit);
    return edit;
}

// Enter in a cell of the item list keeps what was typed and moves on to the next column, as
// Tab does.
class EnterMovesOnDelegate : public QStyledItemDelegate
{
public:
    using QStyledItemDelegate::QStyledItemDelegate;

protected:
    // The typed text is committed before the editor is closed, since closing first would drop it.
    // Returning true keeps Enter from the base class, which would otherwise handle the key a
    // second time in its own way.
    bool eventFilter(QObject *object, QEvent *event) override
    {
        auto *editor = qobject_cast<QWidget *>(object);
        if (editor && event->type() == QEvent::KeyPress) {
            const int key = static_cast<QKeyEvent *>(event)->key();
            if (key == Qt::Key_Return || key == Qt::Key_Enter) {
                emit commitData(editor);
                emit closeEditor(editor, QAbstractItemDelegate::EditNextItem);
                return true;
            }
        }
        return QStyledItemDelegate::eventFilter(object, event);
    }
};

// Enter on a cell that is not being edited moves to the next column (the first of the next
// row after the last).
class EnterMovesOnFilter : public QObject
{
public:
    explicit EnterMovesOnFilter(QTableWidget *grid)
        : QObject(grid)
        , m_grid(grid)
    { }

protected:
    // From column 14 of row 3 the column becomes 15, past the end, so the move goes to column 0 of
    // row 4. On the last cell of the last row there is nowhere to go and the current cell stays,
    // yet the key still counts as handled and does not reach the grid. With no current cell the
    // row is -1 and nothing moves.
    bool eventFilter(QObject *, QEvent *event) override
    {
        // A cell being typed into has its editor; the delegate takes Enter there.
        if (event->type() != QEvent::KeyPress || m_grid->indexWidget(m_grid->currentIndex()))
            return false;
        const int key = static_cast<QKeyEvent *>(event)->key();
        if (key != Qt::Key_Return && key != Qt::Key_Enter)
            return false;
        int row = m_grid->currentRow();
        int column = m_grid->currentColumn() + 1;
        if (column >= m_grid->columnCount()) {
            column = 0;
            ++row;
        }
        if (row >= 0 && row < m_grid->rowCount())
            m_grid->setCurrentCell(row, column);
        return true;
    }

private:
    // The grid is also the filter's parent, so this pointer stays valid while the filter lives.
    QTableWidget *m_grid;
};

// A cell that takes digits only.
class DigitsOnlyDelegate : public QStyledItemDelegate
{
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    // The pattern also accepts an empty text, so a cell can be emptied, and it sets no upper
    // limit. The validator belongs to the line edit and goes with it; an editor of another kind is
    // returned as it is.
    QWidget *createEditor(QWidget *parent, const QStyleOptionViewItem &option,
        const QModelIndex &index) const override
    {
        QWidget *editor = QStyledItemDelegate::createEditor(parent, option, index);
        if (auto *line = qobject_cast<QLineEdit *>(editor))
            line->setValidator(
                new QRegularExpressionValidator(QRegularExpression(u"[0-9]*"_s), line));
        return editor;
    }
};

// Keeps loaded, proposed and saved prices on the card in one format. The proposals are also
// rounded to 3 places, so the text shows their full value.
QString threeDecimals(Decimal value)
{
    return value.toString(3);
}

// A list with nothing chosen gives AllCompanies, which refreshMinimum uses as "no filter". Callers
// that need a real company must check currentIndex first, as save and the order report do.
qint64 chosenKey(const QComboBox *list)
{
    const QVariant key = list->currentData(ItemKeyRole);
    return key.isValid() ? key.toLongLong() : AllCompanies;
}

} // namespace

// A new StockCard is made on each call, so what has to outlast one command, such as the loaded
// code or the row being edited, is kept in this widget.
StockCard frmStockCard::logic()
{
    return StockCard(SharedConnection());
}

// The order of the steps matters. The pages create the widgets that the bottom row, the focus
// watch and the database reads below use, and the tab signal is connected after the tabs are
// added, so adding them does not set it off.
frmStockCard::frmStockCard(QWidget *parent)
    : QWidget(parent)
    , m_tabs(new QTabWidget(this))
{
    setObjectName(u"frmStockCard"_s);
    setWindowTitle(tr("Stock Card"));
    m_tabs->setObjectName(u"tabStock"_s);
    // Pages are addressed by position: 0 is the card in deleteItem and loadListRow, 2 the minimum
    // quantities in the tab handler below. Another order of tabs needs those numbers changed.
    m_tabs->addTab(buildCardPage(), tr("Item Card"));
    m_tabs->addTab(buildListPage(), tr("Item List"));
    m_tabs->addTab(buildMinimumPage(), tr("Minimum Quantity"));
    m_tabs->addTab(buildExpiryPage(), tr("Expiry"));
    m_tabs->addTab(buildReportPage(), tr("Stock Report"));
    auto *exit = commandButton(this, u"cmdExit"_s, tr("E&xit"));
    // A row still being edited is written before the close is asked for, since the destructor
    // writes nothing.
    connect(exit, &QPushButton::clicked, this, [this] {
        saveTypedRows();
        emit closeRequested();
    });
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(m_tabs, 1);
    auto *bottom = new QHBoxLayout;
    // Below the pages: "Delete" takes the card's item on the card, else the list's row.
    bottom->addWidget(m_delete);
    bottom->addStretch(1);
    bottom->addWidget(exit);
    layout->addLayout(bottom);
    // The minimum grid is not filled by the constructor; it gets its rows here, and again each
    // time its tab is opened, so it shows items saved on other pages in the meantime.
    connect(m_tabs, &QTabWidget::currentChanged, this, [this](int page) {
        saveTypedRows();
        if (page == 2)
            refreshMinimum();
    });
    // A row typed into is written when the grid is left for another field, as when the user
    // moves to another row.
    m_focusWatch =
        connect(qApp, &QApplication::focusChanged, this, [this](QWidget *from, QWidget *to) {
            // An open cell editor is a descendant of its grid, so focus passing between the grid
            // and its editor counts as staying inside. When the whole application loses focus the
            // new widget is null, which counts as outside, and the row is written.
            const auto inside = [](QWidget *widget, QWidget *grid) {
                return widget && (widget == grid || grid->isAncestorOf(widget));
            };
            for (QTableWidget *grid : {m_list, m_minimum}) {
                if (inside(from, grid) && !inside(to, grid))
                    saveTypedRows();
            }
        });

    runCommand([this] {
        StockCard card = logic();
        // Runs before the lists and settings are read, so that they are read from the repaired
        // data.
        card.repairOnOpening();
        // Only the list page's box gets a blank first entry; refreshList relies on it by taking
        // index 0 as every company. The expiry page fills its own box.
        for (QComboBox *list : {m_company, m_listCompany, m_minimumCompany, m_reportCompany})
            fillCompanyList(list, {}, list == m_listCompany);
        // Stored values are being shown, not changed. Without the block, the handlers of the
        // switch and of the alert days would write the same values straight back to the database.
        m_numericSwitch->blockSignals(true);
        m_numericSwitch->setChecked(card.numericSwitch());
        m_numericSwitch->blockSignals(false);
        m_storedAlertDays = card.alertDays();
        m_alertDays->blockSignals(true);
        m_alertDays->setValue(m_storedAlertDays);
        m_alertDays->blockSignals(false);
    });
    // The field shows just month and year, but the date handed to the expiry report still has
    // today's day in it.
    m_expiryMonth->setDate(Clock::today().addMonths(12));
    // Stands outside the command above, so the rights are in force even when the database reads
    // failed. clearCard applies them again, but only if its own reads succeed.
    applyRights();
    clearCard();
    refreshList();
}

// ---- item card ----------------------------------------------------------------------------

QWidget *frmStockCard::buildCardPage()
{
    // Made without a parent; addTab in the constructor takes the page over. The same holds for the
    // other four build methods.
    auto *page = new QWidget;
    m_sno = field(page, "txtSNo");
    m_sno->setReadOnly(true);
    m_company = new QComboBox(page);
    m_company->setObjectName(u"cboCompany"_s);
    m_companySearch = field(page, "txtCompanySearch");
    m_companySerial = new QLabel(page);
    m_companySerial->setObjectName(u"lblCmpSNO"_s);
    m_lastCode = new QLabel(page);
    m_lastCode->setObjectName(u"lblLastCode"_s);
    m_code = field(page, "txtCode");
    m_name = field(page, "txtName");
    m_packing = field(page, "txtPacking");
    m_retail = field(page, "txtRetail");
    m_companyDiscount = field(page, "txtCDisc");
    m_tradePrice = field(page, "txtTP");
    // Nobody types here: the price comes from loadCode or from proposeTradePrice. On a new item
    // that means pressing Enter in the company discount, without which save stops for want of a
    // trade price.
    m_tradePrice->setReadOnly(true);
    m_extraDiscount = field(page, "txtDisc");
    m_cost = field(page, "txtCost");
    m_salesTax = field(page, "txtStax");
    m_packPrice = field(page, "txtPackPrice");
    m_pack = field(page, "txtPack");
    installKeyFilter(m_code, KeyFilterKind::SafeText);
    installKeyFilter(m_packing, KeyFilterKind::SafeText);
    // The filter narrows what can be typed, but save still parses each price through fieldValue
    // before it uses it.
    for (QLineEdit *number :
        {m_retail, m_companyDiscount, m_extraDiscount, m_cost, m_salesTax, m_packPrice, m_pack})
        installKeyFilter(number, KeyFilterKind::Numeric);
    // Codes carry no blanks; names keep the slash but none of ' * & ; : " ,
    connect(m_code, &QLineEdit::textEdited, this, [this](const QString &text) {
        // textEdited is sent for the user's typing and pasting but not for setText, so putting the
        // cleaned text back does not call this again, and a code loaded from the database is shown
        // as stored. "AB 12" becomes "AB12". The text is replaced only if something was removed,
        // because setText moves the cursor to the end.
        QString cleaned = text;
        cleaned.remove(u' ');
        if (cleaned != text)
            m_code->setText(cleaned);
    });
    connect(m_name, &QLineEdit::textEdited, this, [this](const QString &text) {
        QString cleaned = text;
        // For example "Syrup: 5/10, red" becomes "Syrup 5/10 red".
        for (QChar c : {u'\'', u'*', u'&', u';', u':', u'"', u','})
            cleaned.remove(c);
        if (cleaned != text)
            m_name->setText(cleaned);
    });
    // Enter and Tab go down the card: the company search, the company, the code (Enter on the
    // company goes there), and on to the pieces in one pack.
    const QList<QWidget *> order {m_companySearch, m_company, m_code, m_name, m_packing, m_retail,
        m_companyDiscount, m_tradePrice, m_extraDiscount, m_cost, m_salesTax, m_packPrice, m_pack};
    // Links neighbours pair by pair from the top, 12 links for 13 fields. The chain comes out
    // right only when the calls follow the order of the list.
    for (qsizetype i = 1; i < order.size(); ++i)
        QWidget::setTabOrder(order.at(i - 1), order.at(i));
    // The code, both discounts and the cost are left out, because Enter in them has work to do
    // before the focus moves; they get their own handlers below.
    for (QWidget *next : {static_cast<QWidget *>(m_company), static_cast<QWidget *>(m_name),
             static_cast<QWidget *>(m_packing), static_cast<QWidget *>(m_retail),
             static_cast<QWidget *>(m_tradePrice), static_cast<QWidget *>(m_salesTax),
             static_cast<QWidget *>(m_packPrice), static_cast<QWidget *>(m_pack),
             static_cast<QWidget *>(m_companySearch)})
        installEnterMovesNext(next);
    connect(m_code, &QLineEdit::returnPressed, this, &frmStockCard::loadCode);
    // The trade price is worked out on Enter only. Leaving the discount with Tab or the mouse
    // keeps the trade price as it was.
    connect(m_companyDiscount, &QLineEdit::returnPressed, this, [this] {
        proposeTradePrice();
        focusNextField(m_companyDiscount);
    });
    // Extra discount and cost each follow from the other, and the field in which Enter is pressed
    // is taken as the given one. setText sends no returnPressed, so the two handlers do not set
    // each other off.
    connect(m_extraDiscount, &QLineEdit::returnPressed, this, [this] {
        proposeCost();
        focusNextField(m_extraDiscount);
    });
    connect(m_cost, &QLineEdit::returnPressed, this, [this] {
        proposeExtraDiscount();
        focusNextField(m_cost);
    });
    // Empty text, "0", "-3" and "2.5" all end as "1": the first and last do not read as whole
    // numbers and give 0, which is below 1 like the others.
    connect(m_pack, &QLineEdit::editingFinished, this, [this] {
        if (m_pack->text().trimmed().toLongLong() < 1)
            m_pack->setText(u"1"_s);
    });
    connect(m_companySearch, &QLineEdit::textChanged, this,
        [this](const QString &text) { fillCompanyList(m_company, text, false); });
    // activated comes from the user's choice only. Refilling the list or choosing an entry in
    // loadCode does not recompute the serial; that code sets the label itself.
    connect(m_company, &QComboBox::activated, this, &frmStockCard::showCompanySerial);

    m_save = commandButton(page, u"cmdSave"_s, tr("&Save"));
    m_clear = commandButton(page, u"cmdClear"_s, tr("&Clear"));
    // Made with the card page but not placed in its layout. The constructor puts the button in the
    // row below the tabs, so it stays in sight on the other pages.
    m_delete = commandButton(page, u"cmdDelete"_s, tr("Delete"));
    m_refresh = commandButton(page, u"cmdRefresh"_s, tr("Refresh Quantity"));
    m_numericSwitch = new QCheckBox(tr("Load Item Code as Numeric Serial"), page);
    m_numericSwitch->setObjectName(u"chkNumericCode"_s);
    connect(m_save, &QPushButton::clicked, this, &frmStockCard::save);
    connect(m_clear, &QPushButton::clicked, this, &frmStockCard::clearCard);
    connect(m_delete, &QPushButton::clicked, this, &frmStockCard::deleteItem);
    connect(m_refresh, &QPushButton::clicked, this, &frmStockCard::refreshQuantity);
    // When the setting cannot be stored the box goes back to its former state, so it keeps showing
    // what the database holds. Signals are blocked for that, or the step back would itself be
    // stored as a new choice.
    connect(m_numericSwitch, &QCheckBox::toggled, this, [this](bool on) {
        if (!runCommand([&] { logic().setNumericSwitch(on); })) {
            m_numericSwitch->blockSignals(true);
            m_numericSwitch->setChecked(!on);
            m_numericSwitch->blockSignals(false);
        }
    });

    auto *form = new QFormLayout;
    form->addRow(tr("S.No:"), m_sno);
    auto *company = new QHBoxLayout;
    company->addWidget(m_company, 2);
    company->addWidget(new QLabel(tr("Search:"), page));
    company->addWidget(m_companySearch, 1);
    form->addRow(tr("Company:"), company);
    form->addRow(tr("Company SNO."), m_companySerial);
    form->addRow(tr("Last Code:"), m_lastCode);
    form->addRow(tr("Item Code:"), m_code);
    form->addRow(tr("Item Name:"), m_name);
    form->addRow(tr("Packing:"), m_packing);
    form->addRow(tr("Retail:"), m_retail);
    form->addRow(tr("Comp. Disc:"), m_companyDiscount);
    form->addRow(tr("Trade Price:"), m_tradePrice);
    form->addRow(tr("Extra Disc:"), m_extraDiscount);
    form->addRow(tr("Cost Price:"), m_cost);
    form->addRow(tr("Sales Tax:"), m_salesTax);
    form->addRow(tr("Pack Sale Price:"), m_packPrice);
    form->addRow(tr("Pieces in One Pack:"), m_pack);
    auto *buttons = new QHBoxLayout;
    for (QPushButton *b : {m_save, m_clear, m_refresh})
        buttons->addWidget(b);
    buttons->addStretch(1);
    auto *layout = new QVBoxLayout(page);
    layout->addLayout(form);
    layout->addWidget(m_numericSwitch);
    layout->addLayout(buttons);
    layout->addStretch(1);
    return page;
}

// The list's signals are blocked during the refill, so it starts no refresh of a grid; a caller
// that wants one asks for it, as the search box on the list page does. The former block state is
// put back, in case the caller had already blocked the list.
void frmStockCard::fillCompanyList(QComboBox *list, const QString &search, bool blankFirst)
{
    runCommand([&] {
        Database &db = SharedConnection();
        const bool blocked = list->blockSignals(true);
        // The search text goes in as a bound pattern, not as part of the statement. On the card
        // "med" finds names beginning with it; in the other lists it also finds names that have it
        // further in.
        if (search.isEmpty())
            FillList(db, u"SELECT ID, Name FROM Company ORDER BY ID"_s, {}, list, true, blankFirst);
        else
            FillList(db,
                u"SELECT ID, Name FROM Company WHERE "_s + db.dialect().likePredicate(u"Name"_s) +
                    u" ORDER BY ID"_s,
                {list == m_company ? Dialect::prefixPattern(search)
                                   : Dialect::containsPattern(search)},
                list, true, blankFirst);
        list->blockSignals(blocked);
    });
}

// Must run after the pages are built, since it touches widgets of three of them. It can be
// repeated at will: each state is set from the rights, not toggled.
void frmStockCard::applyRights()
{
    const SectionRights &rights = currentUser().rights;
    m_save->setEnabled(rights.has(MedicineSection, Flag::RSav));
    m_numericSwitch->setEnabled(rights.has(MedicineSection, Flag::RSav));
    m_delete->setEnabled(rights.has(MedicineSection, Flag::Rdlt));
    m_refresh->setEnabled(rights.has(MedicineSection, Flag::REDT));
    // Without the report right the item list is still filled, but its filters cannot be used.
    const bool reports = rights.has(MedicineSection, Flag::RRPt);
    for (QWidget *w : {static_cast<QWidget *>(m_listSearch),
             static_cast<QWidget *>(m_listCompanySearch), static_cast<QWidget *>(m_listCompany)})
        w->setEnabled(reports);
    // Typing edits a cell; a double click loads the row's item into the card.
    m_list->setEditTriggers(rights.has(MedicineSection, Flag::REDT)
            ? QAbstractItemView::EditKeyPressed | QAbstractItemView::AnyKeyPressed
            : QAbstractItemView::NoEditTriggers);
    // A double click has no other use in this grid, so here it opens the cell.
    m_minimum->setEditTriggers(rights.has(MedicineSection, Flag::REDT)
            ? QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed |
                QAbstractItemView::AnyKeyPressed
            : QAbstractItemView::NoEditTriggers);
}

void frmStockCard::showCompanySerial()
{
    runCommand([this] {
        const qint64 company = chosenKey(m_company);
        if (m_company->currentIndex() < 0) {
            m_companySerial->clear();
            return;
        }
        // The item is read again, so the user can change the company and come back. With an item
        // of company 4 and serial 7 loaded, choosing company 9 shows the next serial there, and
        // choosing 4 again shows 7.
        const auto loaded = m_loadedCode.isEmpty() ? std::nullopt : logic().load(m_loadedCode);
        // The item's own serial while it stays with its company; the next one otherwise
        // (taken again at save).
        m_companySerial->setText(QString::number(loaded && loaded->company == company
                ? loaded->companySerial
                : logic().nextCompanySerial(company)));
    });
}

// Turns the card into that of a new item: empty fields, no company, and a proposed serial and
// code. The company search keeps its text, so the company list stays as narrowed as it was.
void frmStockCard::clearCard()
{
    runCommand([this] {
        StockCard card = logic();
        for (QLineEdit *e : {m_code, m_name, m_packing, m_retail, m_companyDiscount, m_tradePrice,
                 m_extraDiscount, m_cost, m_salesTax, m_packPrice, m_pack})
            e->clear();
        // loadCode may have locked this field for the item shown before.
        m_pack->setReadOnly(false);
        // With no entry chosen, save insists on a company rather than keeping that of the previous
        // item.
        m_company->setCurrentIndex(-1);
        m_companySerial->clear();
        m_loadedCode.clear();
        // Only a proposal for display; save shows the serial that the item really got.
        const qint64 serial = card.nextSerial();
        m_sno->setText(QString::number(serial));
        m_lastCode->setText(card.lastCode(serial));
        m_code->setText(card.proposedCode(serial, m_numericSwitch->isChecked()));
        applyRights();
    });
    // Outside the command, so the cursor lands on the code even when a read above failed.
    m_code->setFocus();
}

// Reached by Enter in the code field and from loadListRow. It decides whether the card now stands
// for a stored item or for a new one, and leaves the answer in m_loadedCode.
void frmStockCard::loadCode()
{
    const QString code = m_code->text().trimmed();
    if (code.isEmpty())
        return;
    runCommand([&] {
        StockCard card = logic();
        const auto item = card.load(code);
        // An unknown code is no error. Forgetting m_loadedCode matters here: if it were kept, save
        // would hand over the card as a change to the item loaded before.
        if (!item) {
            // A new item with this code: the serials of a new item, the fields as typed.
            m_loadedCode.clear();
            m_pack->setReadOnly(false);
            const qint64 serial = card.nextSerial();
            m_sno->setText(QString::number(serial));
            m_lastCode->setText(card.lastCode(serial));
            if (m_company->currentIndex() >= 0)
                m_companySerial->setText(
                    QString::number(card.nextCompanySerial(chosenKey(m_company))));
            else
                m_companySerial->clear();
            return;
        }
        m_loadedCode = item->code;
        m_sno->setText(QString::number(item->sno));
        m_code->setText(item->code);
        m_name->setText(item->name);
        // An item without packing shows a single blank; save trims the field, so the blank does
        // not get stored.
        m_packing->setText(item->packing.isEmpty() ? u" "_s : item->packing);
        m_retail->setText(threeDecimals(item->retail));
        m_companyDiscount->setText(item->companyDiscount.toShortString());
        m_tradePrice->setText(threeDecimals(item->tradePrice));
        m_extraDiscount->setText(item->extraDiscount.toShortString());
        m_cost->setText(threeDecimals(item->cost));
        m_packPrice->setText(threeDecimals(item->packPrice));
        m_salesTax->setText(threeDecimals(item->salesTax));
        m_pack->setText(QString::number(item->pack));
        // The logic decides for which items the pieces per pack may no longer change. clearCard
        // and the branch for a new item above open the field again.
        m_pack->setReadOnly(card.packLocked(item->code));
        // The entry is found by company number and not by text, as the text also holds the name.
        int index = m_company->findData(item->company, ItemKeyRole);
        if (index < 0) {
            // A company without a name (0, or one no longer listed) shows as the general items;
            // the item keeps its company number.
            m_company->addItem(u"0    "_s + tr("General Items"), item->company);
            index = m_company->count() - 1;
        }
        m_company->setCurrentIndex(index);
        // Choosing the entry by program does not send activated, so showCompanySerial has not run
        // and the label is set here.
        m_companySerial->setText(QString::number(item->companySerial));
        m_save->setEnabled(currentUser().rights.has(MedicineSection, Flag::RSav));
    });
    // Also reached for a new code, because the return above leaves only the lambda. The user goes
    // on with the name in both cases.
    m_name->setFocus();
}

// Tells an empty field, which is 0, from one that is no number, which gives none after a warning.
// The message says that nothing was saved, so a caller must read its fields before it writes
// anything and stop at the first none.
std::optional<Decimal> frmStockCard::fieldValue(QLineEdit *edit, const QString &caption)
{
    const QString text = edit->text().trimmed();
    if (text.isEmpty())
        return Decimal();
    const auto value = Decimal::parse(text);
    if (!value) {
        Messages::instance().show(Messages::Icon::Warning, caption,
            tr("%1 \"%2\" is not a number. Nothing was saved.").arg(caption, text));
        edit->setFocus();
    }
    return value;
}

// If the retail price or the discount does not read as a number, nothing is proposed and no
// message appears; save is where such a field is reported.
void frmStockCard::proposeTradePrice()
{
    // An empty retail price is 0, as it is saved.
    const auto retail =
        Decimal::parse(m_retail->text().trimmed().isEmpty() ? u"0"_s : m_retail->text().trimmed());
    const auto discount = Decimal::parse(
        m_companyDiscount->text().trimmed().isEmpty() ? u"0"_s : m_companyDiscount->text());
    if (!retail || !discount)
        return;
    m_tradePrice->setText(threeDecimals(proposedTradePrice(*retail, *discount, 3)));
    // The pack price follows the trade price only while it is empty, 0 or not a number. A pack
    // price of "150" stays, whatever trade price comes out.
    const auto packPrice = Decimal::parse(m_packPrice->text().trimmed());
    if (!packPrice || *packPrice == Decimal())
        m_packPrice->setText(m_tradePrice->text());
}

// An empty discount counts as 0. Without a readable trade price the cost stays as it is, so a
// typed cost is not wiped out.
void frmStockCard::proposeCost()
{
    const auto tradePrice = Decimal::parse(m_tradePrice->text().trimmed());
    const auto discount = Decimal::parse(
        m_extraDiscount->text().trimmed().isEmpty() ? u"0"_s : m_extraDiscount->text());
    if (tradePrice && discount)
        m_cost->setText(threeDecimals(costAfterDiscount(*tradePrice, *discount, 3)));
}

// The way back from proposeCost: the trade price and a typed cost give the discount. Nothing
// changes if either of the two cannot be read.
void frmStockCard::proposeExtraDiscount()
{
    const auto tradePrice = Decimal::parse(m_tradePrice->text().trimmed());
    const auto cost = Decimal::parse(m_cost->text().trimmed());
    if (!tradePrice || !cost)
        return;
    // A trade price of 0 gives no discount to work out: the one typed stays.
    if (const auto discount = proposedExtraDiscount(*tradePrice, *cost, 3))
        m_extraDiscount->setText(threeDecimals(*discount));
}

// Works in four steps: required fields, numbers, tidying of the fields, and the write. The first
// fault found gets a message and the focus and ends the save, so the database is not touched until
// the whole card has been read.
void frmStockCard::save()
{
    Messages &messages = Messages::instance();
    if (m_company->currentIndex() < 0) {
        messages.show(Messages::Icon::Warning, tr("Company"), tr("Enter company please"));
        m_company->setFocus();
        return;
    }
    if (m_code->text().trimmed().isEmpty()) {
        messages.show(Messages::Icon::Warning, tr("Code"), tr("Enter Item Code please"));
        m_code->setFocus();
        return;
    }
    if (m_name->text().trimmed().isEmpty()) {
        messages.show(Messages::Icon::Warning, tr("Name"), tr("Enter Item Name please"));
        m_name->setFocus();
        return;
    }
    // Trade price and cost must be filled in, though a typed 0 is accepted. The other prices may
    // stay empty and then count as 0.
    if (m_tradePrice->text().trimmed().isEmpty()) {
        messages.show(Messages::Icon::Warning, tr("TP"), tr("Enter Trade Price please"));
        m_tradePrice->setFocus();
        return;
    }
    if (m_cost->text().trimmed().isEmpty()) {
        messages.show(Messages::Icon::Warning, tr("Cost"), tr("Enter Cost Price please"));
        m_cost->setFocus();
        return;
    }
    StockItem item;
    item.code = m_code->text().trimmed();
    item.name = m_name->text().trimmed();
    item.packing = m_packing->text().trimmed();
    // The check at the top guarantees a chosen company, so this cannot fall back to AllCompanies.
    item.company = chosenKey(m_company);
    // Ties a field to its caption and to the member of the item that takes its value, so that one
    // loop can read all seven numbers.
    struct Price
    {
        QLineEdit *field;
        QString caption;
        Decimal *value;
    };
    for (const Price &price : {Price {m_retail, tr("Retail"), &item.retail},
             Price {m_companyDiscount, tr("Comp. Disc"), &item.companyDiscount},
             Price {m_tradePrice, tr("Trade Price"), &item.tradePrice},
             Price {m_extraDiscount, tr("Extra Disc"), &item.extraDiscount},
             Price {m_cost, tr("Cost Price"), &item.cost},
             Price {m_salesTax, tr("Sales Tax"), &item.salesTax},
             Price {m_packPrice, tr("Pack Sale Price"), &item.packPrice}}) {
        // On a bad number the item, a local only partly filled by then, is dropped.
        const auto value = fieldValue(price.field, price.caption);
        if (!value)
            return;
        *price.value = *value;
    }
    // The same lower limit as when the field is left, needed again because Alt+S can start a save
    // while the cursor is still in the field. Text that is no whole number gives 0 and so becomes
    // 1.
    item.pack = std::max<qint64>(1, m_pack->text().trimmed().toLongLong());
    if (m_packing->text().trimmed().isEmpty())
        m_packing->setText(u"1x1"_s);
    m_pack->setText(QString::number(item.pack));
    // The fields are rewritten to show what goes into the item: an empty price appears as zero,
    // the others with three decimals.
    for (QLineEdit *money : {m_retail, m_tradePrice, m_cost, m_packPrice, m_salesTax})
        money->setText(threeDecimals(Decimal::parse(money->text()).value_or(Decimal())));
    if (m_extraDiscount->text().trimmed().isEmpty())
        m_extraDiscount->setText(u"0"_s);

    runCommand([&] {
        StockCard card = logic();
        // The first try does not allow overwriting. If another item holds the code, the result
        // comes back unsaved with that item's name for the question below.
        StockCard::SaveResult result = card.save(item, m_loadedCode, false);
        // Answering no leaves the lambda with the card untouched, so the user can enter another
        // code and save again.
        if (!result.saved) {
            // Another item has this code: saving over it is the user's choice.
            if (!messages.confirm(tr("Overwrite?"),
                    tr("Item code %1 is already used by \"%2\". Do you want to overwrite that "
                       "item with this card?")
                        .arg(item.code, result.existingName)))
                return;
            result = card.save(item, m_loadedCode, true);
        }
        // From here on the card stands for a stored item, so a second save changes it and does not
        // ask about its own code.
        m_loadedCode = item.code;
        // The serials shown until now were proposals; these are the ones the item was given.
        m_sno->setText(QString::number(result.sno));
        m_companySerial->setText(QString::number(result.companySerial));
        // Fills the list anew so that it shows the saved item; a row still being edited there is
        // written first.
        refreshList();
        StatusLine::post(tr("Item saved: %1").arg(item.name));
        messages.information(tr("Saved"), tr("Record Saved"));
        m_clear->setFocus();
    });
}

void frmStockCard::deleteItem()
{
    QString code;
    if (m_tabs->currentIndex() == 0) {
        code = m_code->text().trimmed();
    } else if (m_list->currentRow() >= 0) {
        code = m_list->item(m_list->currentRow(), LCode)->text();
    }
    if (code.isEmpty())
        return;
    Messages &messages = Messages::instance();
    runCommand([&] {
        StockCard card = logic();
        // Asked before the question to the user, so nobody confirms a deletion that is then
        // refused.
        if (const auto refusal = card.deleteRefusal(code)) {
            messages.critical(tr("Can not Delete"), *refusal);
            return;
        }
        if (!messages.confirm(tr("Delete?"), tr("Are you sure to delete the selected Item?")))
            return;
        card.deleteItem(code);
        refreshList();
        // The card is cleared only if it shows the deleted item, so deleting from the list leaves
        // another card being filled in alone. Upper and lower case count as equal: deleting "AB1"
        // clears a card with "ab1".
        if (QString::compare(code, m_code->text().trimmed(), Qt::CaseInsensitive) == 0)
            clearCard();
    });
}

// The list has to be filled again after the recount. Its cells would otherwise keep the old
// quantities, and a row saved later is compared with the stored values.
void frmStockCard::refreshQuantity()
{
    runCommand([this] {
        const int changed = logic().refreshAll();
        StatusLine::post(tr("Quantities recounted; %1 changed.").arg(changed));
        refreshList();
    });
}

// ---- item list ----------------------------------------------------------------------------

QWidget *frmStockCard::buildListPage()
{
    auto *page = new QWidget;
    m_listSearch = field(page, "txtListSearch");
    m_listCompanySearch = field(page, "txtListCompanySearch");
    m_listCompany = new QComboBox(page);
    m_listCompany->setObjectName(u"cboListCompany"_s);
    m_list = new QTableWidget(page);
    m_list->setObjectName(u"grdItems"_s);
    m_list->setSelectionBehavior(QAbstractItemView::SelectItems);
    m_listCount = new QLabel(page);
    m_listCount->setObjectName(u"lblFilteredCount"_s);
    auto *report = commandButton(page, u"cmdListReport"_s, tr("Report"));

    connect(m_listSearch, &QLineEdit::textChanged, this, &frmStockCard::refreshList);
    // fillCompanyList blocks the signals of the box, so the grid would not notice a changed
    // choice; it is refreshed by hand.
    connect(m_listCompanySearch, &QLineEdit::textChanged, this, [this](const QString &text) {
        fillCompanyList(m_listCompany, text, true);
        refreshList();
    });
    connect(m_listCompany, &QComboBox::currentIndexChanged, this, &frmStockCard::refreshList);
    // itemChanged also comes when the program fills cells, which m_filling tells apart. One row
    // number is enough, because an edited row is written as soon as the current cell moves to
    // another row.
    connect(m_list, &QTableWidget::itemChanged, this, [this](QTableWidgetItem *item) {
        if (!m_filling)
            m_editedRow = item->row();
    });
    // After typing in row 5, moving to another column of row 5 writes nothing, while moving to row
    // 6 writes row 5. Rows passed through without typing are not written.
    connect(m_list, &QTableWidget::currentCellChanged, this,
        [this](int row, int, int previousRow, int) {
            if (previousRow >= 0 && previousRow != row && previousRow == m_editedRow)
                listRowLeft(previousRow);
        });
    connect(m_list, &QTableWidget::cellDoubleClicked, this, &frmStockCard::loadListRow);
    // Enter is handled in two places: the delegate sees it while a cell is open, the event filter
    // while the grid itself has the focus.
    m_list->setItemDelegate(new EnterMovesOnDelegate(m_list));
    m_list->installEventFilter(new EnterMovesOnFilter(m_list));
    // The typed row is written first, so that the printed report includes it.
    connect(report, &QPushButton::clicked, this, [this] {
        saveTypedRows();
        runCommand([this] { printReport(u"rptStock"_s, logic().allItemsReport(), u"lblTitle"_s); });
    });

    auto *filters = new QHBoxLayout;
    filters->addWidget(new QLabel(tr("Search By Name:"), page));
    filters->addWidget(m_listSearch, 2);
    filters->addWidget(new QLabel(tr("Company:"), page));
    filters->addWidget(m_listCompany, 2);
    filters->addWidget(new QLabel(tr("Search:"), page));
    filters->addWidget(m_listCompanySearch, 1);
    auto *bottom = new QHBoxLayout;
    bottom->addWidget(m_listCount);
    bottom->addStretch(1);
    bottom->addWidget(report);
    auto *layout = new QVBoxLayout(page);
    layout->addLayout(filters);
    layout->addWidget(m_list, 1);
    layout->addLayout(bottom);
    return page;
}

// The common way out of both grids, used by Exit, closing, tab changes, reports and loss of focus.
// The two methods it calls reset their row number at once, so a repeated call finds nothing to do.
// While a grid is being filled its cells are no user input, hence the early return.
void frmStockCard::saveTypedRows()
{
    if (m_filling)
        return;
    if (m_editedRow >= 0)
        listRowLeft(m_editedRow);
    if (m_minimumEditedRow >= 0)
        minimumRowLeft(m_minimumEditedRow);
}

// Writes no typed rows; Exit and closeEvent have done that by now. The focus watch hangs on the
// application object, which outlives this widget.
frmStockCard::~frmStockCard()
{
    // The widgets go after this part of the object: what they signal then (focus leaving a
    // grid, an open cell committed, the alert days left) is no command of the user's.
    disconnect(m_focusWatch);
    for (QObject *sender :
        std::initializer_list<QObject *> {m_list, m_minimum, m_tabs, m_alertDays})
        disconnect(sender, nullptr, this, nullptr);
}

// Covers closing the window by other means than the Exit button, which writes the row itself.
void frmStockCard::closeEvent(QCloseEvent *event)
{
    saveTypedRows();
    QWidget::closeEvent(event);
}

// Runs on each change of a filter and after saves, deletions and recounts. The guard stops a
// refill from being started by signals of the one in progress.
void frmStockCard::refreshList()
{
    if (m_filling)
        return;
    // A row typed into is written before the list is filled again.
    if (m_editedRow >= 0)
        listRowLeft(m_editedRow);
    runCommand([this] {
        // Index 0 is the blank entry and -1 means no choice; both stand for every company.
        const report::ReportData items = logic().itemList(m_listSearch->text(),
            m_listCompany->currentIndex() <= 0 ? AllCompanies : chosenKey(m_listCompany));
        // Set only after the query has succeeded, so a failed read leaves the old rows in the
        // grid.
        m_filling = true;
        // The rows are about to be renumbered, so an old row number would point at another item.
        m_editedRow = -1;
        // clear also removes the header texts, which is why they are set again on each fill.
        m_list->clear();
        m_list->setColumnCount(ListColumns);
        m_list->setHorizontalHeaderLabels(items.columns);
        m_list->verticalHeader()->hide();
        m_list->setRowCount(int(items.rows.size()));
        for (int row = 0; row < items.rows.size(); ++row) {
            for (int column = 0; column < ListColumns; ++column) {
                auto *cell = new QTableWidgetItem;
                if (!listColumnEditable(column))
                    cell->setFlags(cell->flags() & ~Qt::ItemIsEditable);
                m_list->setItem(row, column, cell);
            }
            // showListRow writes into existing cells, so the whole row of cells has to be in place
            // first.
            showListRow(row, items, row);
        }
        for (int column = 0; column < ListColumns; ++column)
            m_list->setColumnWidth(column, twipsToPixels(kListWidths[column]));
        m_listCount->setText(tr("Filtered Items : %1").arg(items.rows.size()));
        m_filling = false;
    });
    // Repeated outside the command for the case that filling broke off halfway. If the flag stayed
    // set, later typing would go unnoticed and neither grid would refill.
    m_filling = false;
}

// Puts one row of data into one row of the grid. The two numbers differ when a single row is
// refreshed: in a filtered list an item may stand in grid row 2 but in row 140 of the data.
void frmStockCard::showListRow(int row, const report::ReportData &items, int itemRow)
{
    // The former value is kept because refreshList calls this with the flag already set, and
    // listRowLeft with it clear.
    const bool filling = m_filling;
    m_filling = true;
    for (int column = 0; column < ListColumns; ++column) {
        QTableWidgetItem *cell = m_list->item(row, column);
        const QString text = cellText(items.value(itemRow, column), moneyColumn(column));
        cell->setText(text);
        // What the row showed when filled: a save writes only the cells changed from it, and
        // only while the stored values still match it.
        cell->setData(LoadedTextRole, text);
    }
    m_filling = filling;
}

// Writes an edited row and then shows what the database holds for it. Each cell carries two texts,
// the one it was filled with and the present one, and both sets go to saveListRow so that it can
// compare them with the stored item.
void frmStockCard::listRowLeft(int row)
{
    // Cleared before anything else, so that a message taking the focus away from the grid cannot
    // have the same row written a second time.
    m_editedRow = -1;
    // Reads the whole row by role: LoadedTextRole gives the texts as filled, DisplayRole those
    // shown now. The serial cannot be edited, so it is the same in both.
    const auto edit = [&](int role) {
        const auto text = [&](int column) {
            return m_list->item(row, column)->data(role).toString();
        };
        return ListEdit {text(LSno).toLongLong(), text(LName), text(LRetail), text(LCost),
            text(LCDisc), text(LTP), text(LDisc), text(LStax), text(LCmp), text(LQty), text(LPack)};
    };
    const ListEdit loaded = edit(LoadedTextRole);
    const ListEdit edited = edit(Qt::DisplayRole);
    bool changedMeanwhile = false;
    runCommand([&] {
        // The exception is noted and passed on: runCommand still deals with it as a failure, while
        // the flag tells the code below which kind of failure it was.
        try {
            logic().saveListRow(loaded, edited);
        } catch (const ListRowChanged &) {
            changedMeanwhile = true;
            throw;
        }
    });
    if (changedMeanwhile) {
        // Other rows may be as old as this one: the whole list is filled again, once the grid
        // has finished moving to the new cell.
        QMetaObject::invokeMethod(this, &frmStockCard::refreshList, Qt::QueuedConnection);
        return;
    }
    // The row shows what is stored: the values saved, or the old ones after a refusal.
    runCommand([&] {
        // Read without the filters of the page, since the edit itself may have taken the item out
        // of them. After renaming an item in a list searched by name, the row is still found and
        // stays until the next refill.
        const report::ReportData stored = logic().itemList({}, AllCompanies);
        for (int r = 0; r < stored.rows.size(); ++r) {
            // The serial finds the item; code and position would not do, as positions differ in a
            // filtered list. If the item is gone, the row keeps its texts.
            if (stored.value(r, LSno).toLongLong() == edited.sno)
                showListRow(row, stored, r);
        }
    });
}

// The order counts: changing the tab writes a row still being edited, and only then does loadCode
// read the item, so the card shows the values just typed.
void frmStockCard::loadListRow(int row)
{
    if (row < 0)
        return;
    m_code->setText(m_list->item(row, LCode)->text());
    m_tabs->setCurrentIndex(0);
    loadCode();
}

// ---- minimum quantities -------------------------------------------------------------------

QWidget *frmStockCard::buildMinimumPage()
{
    auto *page = new QWidget;
    auto *note = new QLabel(tr("Set here the minimum quantity for each product to be included in "
                               "shortage of stock alert report."),
        page);
    m_minimumSearch = field(page, "txtMinSearch");
    m_minimumCompany = new QComboBox(page);
    m_minimumCompany->setObjectName(u"cboMinCompany"_s);
    m_minimum = new QTableWidget(page);
    m_minimum->setObjectName(u"grdMinimum"_s);
    // Column 3 holds the minimum quantity, the one column of this grid that can be edited.
    m_minimum->setItemDelegateForColumn(3, new DigitsOnlyDelegate(m_minimum));
    auto *minReport = commandButton(page, u"cmdMinReport"_s, tr("Min Qty Report"));
    auto *order = commandButton(page, u"cmdOrder"_s, tr("Order to Company"));
    // Read once while the page is built; applyRights does not touch these two buttons.
    const bool reports = currentUser().rights.has(MedicineSection, Flag::RRPt);
    minReport->setEnabled(reports);
    order->setEnabled(reports);
    connect(m_minimumSearch, &QLineEdit::textChanged, this, &frmStockCard::refreshMinimum);
    connect(m_minimumCompany, &QComboBox::currentIndexChanged, this, &frmStockCard::refreshMinimum);
    connect(m_minimum, &QTableWidget::itemChanged, this, [this](QTableWidgetItem *item) {
        if (!m_filling)
            m_minimumEditedRow = item->row();
    });
    connect(m_minimum, &QTableWidget::currentCellChanged, this,
        [this](int row, int, int previousRow, int) {
            if (previousRow >= 0 && previousRow != row && previousRow == m_minimumEditedRow)
                minimumRowLeft(previousRow);
        });
    connect(minReport, &QPushButton::clicked, this, [this] {
        saveTypedRows();
        runCommand(
            [this] { printReport(u"rptStock"_s, logic().minimumQuantityReport(), u"lblTitle"_s); });
    });
    connect(order, &QPushButton::clicked, this, [this] {
        saveTypedRows();
        // Without this check chosenKey would return AllCompanies, and the order would not be for
        // one company.
        if (m_minimumCompany->currentIndex() < 0)
            return;
        runCommand([this] {
            printReport(u"rptStockOrder"_s,
                logic().orderReport(chosenKey(m_minimumCompany), m_minimumCompany->currentText()),
                u"lblTitle"_s);
        });
    });
    auto *filters = new QHBoxLayout;
    filters->addWidget(new QLabel(tr("Company:"), page));
    filters->addWidget(m_minimumCompany, 2);
    filters->addWidget(new QLabel(tr("Search:"), page));
    filters->addWidget(m_minimumSearch, 1);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(minReport);
    buttons->addWidget(order);
    auto *layout = new QVBoxLayout(page);
    layout->addWidget(note);
    layout->addLayout(filters);
    layout->addWidget(m_minimum, 1);
    layout->addLayout(buttons);
    return page;
}

// Follows the pattern of refreshList: write the edited row, read, then fill under m_filling. With
// no company chosen, chosenKey gives AllCompanies, so the items of every company are listed.
void frmStockCard::refreshMinimum()
{
    if (m_filling)
        return;
    if (m_minimumEditedRow >= 0)
        minimumRowLeft(m_minimumEditedRow);
    runCommand([this] {
        const report::ReportData items =
            logic().minimumList(m_minimumSearch->text(), chosenKey(m_minimumCompany));
        m_filling = true;
        m_minimumEditedRow = -1;
        m_minimum->clear();
        m_minimum->setColumnCount(4);
        m_minimum->setHorizontalHeaderLabels(items.columns);
        m_minimum->verticalHeader()->hide();
        m_minimum->setRowCount(int(items.rows.size()));
        for (int row = 0; row < items.rows.size(); ++row) {
            // minimumRowLeft reads the serial back from column 0 and the quantity from column 3,
            // so these two places are fixed.
            for (int column = 0; column < 4; ++column) {
                auto *cell = new QTableWidgetItem(cellText(items.value(row, column), false));
                if (column != 3)
                    cell->setFlags(cell->flags() & ~Qt::ItemIsEditable);
                m_minimum->setItem(row, column, cell);
            }
        }
        m_filling = false;
    });
    m_filling = false;
}

// After a successful write the cell keeps the typed text. After a refusal the stored quantity is
// read and put back, so the grid does not show a number that was not saved.
void frmStockCard::minimumRowLeft(int row)
{
    m_minimumEditedRow = -1;
    const qint64 sno = m_minimum->item(row, 0)->text().toLongLong();
    const QString typed = m_minimum->item(row, 3)->text();
    if (!runCommand([&] { logic().setMinimumQuantity(sno, typed); })) {
        runCommand([&] {
            // If the item no longer exists there is no row to read, and the cell shows 0.
            const QVariant stored = SharedConnection()
                                        .scalar(u"SELECT MinQty FROM Stock WHERE SNO = ?"_s, {sno})
                                        .value_or(QVariant(0));
            // Keeps the restored text from being taken for a new edit, which would be written
            // again on leaving the row.
            m_filling = true;
            m_minimum->item(row, 3)->setText(stored.toString());
            m_filling = false;
        });
    }
}

// ---- expiry page --------------------------------------------------------------------------

QWidget *frmStockCard::buildExpiryPage()
{
    auto *page = new QWidget;
    m_expiryCompany = new QComboBox(page);
    m_expiryCompany->setObjectName(u"cboExpiryCompany"_s);
    m_expiryMonth = new QDateEdit(page);
    m_expiryMonth->setObjectName(u"dtpExpiryUpto"_s);
    m_expiryMonth->setDisplayFormat(u"MMM-yyyy"_s);
    auto *show = commandButton(page, u"cmdExpiryReport"_s, tr("Show Expiry Report"));
    m_alertDays = new QSpinBox(page);
    m_alertDays->setObjectName(u"spnAlertDays"_s);
    m_alertDays->setRange(0, 999);

    // Filled here and not by fillCompanyList, because this box is sorted by name, puts the name
    // before the number and has an entry for all companies.
    runCommand([this] {
        // "Name      ID" entries; "All" (every company) last and chosen.
        QSqlQuery rows = SharedConnection().exec(u"SELECT ID, Name FROM Company ORDER BY Name"_s);
        while (rows.next())
            m_expiryCompany->addItem(
                rows.value(1).toString() + u"      "_s + rows.value(0).toString(), rows.value(0));
    });
    // Added outside the command, so the entry is there and can be chosen even if the companies
    // could not be read.
    m_expiryCompany->addItem(u"All      -1"_s, AllCompanies);
    m_expiryCompany->setCurrentIndex(m_expiryCompany->count() - 1);

    connect(show, &QPushButton::clicked, this, [this] {
        runCommand([this] {
            const qint64 company = chosenKey(m_expiryCompany);
            // Cuts the number off again at the six blanks put in above: "Alpha      12" gives
            // "Alpha". The separator must be the same in both places.
            const QString name = company == AllCompanies
                ? tr("All")
                : m_expiryCompany->currentText().section(u"      "_s, 0, 0);
            printReport(u"rptStockExpiry"_s,
                logic().expiryReport(company, name, m_expiryMonth->date()), u"Label14"_s);
        });
    });
    // The arrows store the days; leaving the field also recounts for the main window.
    connect(m_alertDays, &QSpinBox::valueChanged, this,
        [this](int days) { runCommand([&] { logic().storeAlertDays(days, Clock::today()); }); });
    connect(m_alertDays, &QSpinBox::editingFinished, this, &frmStockCard::storeAlertDays);

    auto *report = new QGroupBox(tr("Short Expiry Report"), page);
    auto *reportForm = new QFormLayout(report);
    reportForm->addRow(tr("Company:"), m_expiryCompany);
    reportForm->addRow(tr("Expiry Upto:"), m_expiryMonth);
    reportForm->addRow(show);
    auto *alert = new QGroupBox(tr("Expiry Alert Schedule"), page);
    auto *alertForm = new QFormLayout(alert);
    alertForm->addRow(tr("Show alert for expiry within days :"), m_alertDays);
    auto *layout = new QVBoxLayout(page);
    layout->addWidget(report);
    layout->addWidget(alert);
    layout->addStretch(1);
    return page;
}

// The signal is sent only after the days were stored; if storing fails, the lambda is left earlier
// and listeners keep their old count.
void frmStockCard::storeAlertDays()
{
    runCommand([this] {
        const qint64 count = logic().storeAlertDays(m_alertDays->value(), Clock::today());
        m_storedAlertDays = m_alertDays->value();
        emit expiryCountChanged(count);
    });
}

// ---- stock report page --------------------------------------------------------------------

QWidget *frmStockCard::buildReportPage()
{
    auto *page = new QWidget;
    m_reportSearch = field(page, "txtReportSearch");
    m_reportByCompany = new QCheckBox(tr("Company"), page);
    m_reportByCompany->setObjectName(u"chkReportCompany"_s);
    m_reportCompany = new QComboBox(page);
    m_reportCompany->setObjectName(u"cboReportCompany"_s);
    m_reportByQuantity = new QCheckBox(tr("Quantity"), page);
    m_reportByQuantity->setObjectName(u"chkReportQuantity"_s);
    m_reportByQuantity->setChecked(true);
    m_reportTest = new QComboBox(page);
    m_reportTest->setObjectName(u"cboReportTest"_s);
    // Each entry carries its enumerator as data, and the report reads that, so the order or
    // wording of the entries can change without changing the result.
    for (QuantityTest test : {QuantityTest::GreaterThan, QuantityTest::LessThan,
             QuantityTest::EqualTo, QuantityTest::NotEqualTo, QuantityTest::MinimumQuantity})
        m_reportTest->addItem(StockCard::quantityTestText(test), int(test));
    m_reportTest->setCurrentIndex(0);
    m_reportNumber = field(page, "txtReportNumber");
    installKeyFilter(m_reportNumber, KeyFilterKind::DigitsOnly);
    m_reportNumber->setText(u"0"_s);
    m_basisCost = new QRadioButton(tr("Cost"), page);
    m_basisCost->setObjectName(u"optCost"_s);
    m_basisTradePrice = new QRadioButton(tr("TP"), page);
    m_basisTradePrice->setObjectName(u"optTP"_s);
    m_basisRetail = new QRadioButton(tr("Retail"), page);
    m_basisRetail->setObjectName(u"optRetail"_s);
    // The three buttons share one parent and so exclude each other; with one ticked from the start
    // there is always a basis.
    m_basisRetail->setChecked(true);
    auto *report = commandButton(page, u"cmdStockReport"_s, tr("Report"));
    connect(m_reportSearch, &QLineEdit::textChanged, this,
        [this](const QString &text) { fillCompanyList(m_reportCompany, text, false); });
    connect(report, &QPushButton::clicked, this, [this] {
        // Only what is ticked gets filled in; the other members keep the defaults of
        // StockReportChoice.
        StockReportChoice choice;
        // A ticked company box with nothing chosen in the list counts as not ticked.
        if (m_reportByCompany->isChecked() && m_reportCompany->currentIndex() >= 0) {
            choice.company = chosenKey(m_reportCompany);
            choice.companyEntry = m_reportCompany->currentText();
        }
        if (m_reportByQuantity->isChecked()) {
            choice.quantity = QuantityTest(m_reportTest->currentData().toInt());
            // An empty number field reads as 0.
            choice.number = m_reportNumber->text().toLongLong();
        }
        // Retail is the remaining case, so its button need not be asked.
        choice.basis = m_basisCost->isChecked() ? ValueBasis::Cost
            : m_basisTradePrice->isChecked()    ? ValueBasis::TradePrice
                                                : ValueBasis::Retail;
        runCommand([&] { printReport(u"rptStock"_s, logic().stockReport(choice), u"lblTitle"_s); });
    });

    auto *grid = new QGridLayout;
    grid->addWidget(new QLabel(tr("Search "), page), 0, 0);
    grid->addWidget(m_reportSearch, 0, 1);
    grid->addWidget(m_reportByCompany, 1, 0);
    grid->addWidget(m_reportCompany, 1, 1);
    grid->addWidget(m_reportByQuantity, 2, 0);
    grid->addWidget(m_reportTest, 2, 1);
    grid->addWidget(m_reportNumber, 2, 2);
    auto *basis = new QHBoxLayout;
    basis->addWidget(new QLabel(tr("Value Based on "), page));
    basis->addWidget(m_basisCost);
    basis->addWidget(m_basisTradePrice);
    basis->addWidget(m_basisRetail);
    grid->addLayout(basis, 3, 0, 1, 3);
    grid->addWidget(report, 4, 2);
    auto *layout = new QVBoxLayout(page);
    layout->addLayout(grid);
    layout->addStretch(1);
    return page;
}

// The name of the title label is passed in because the report layouts differ: the expiry report
// uses Label14, the others lblTitle. Callers run this inside runCommand, which deals with a
// failure while building or showing the report.
void frmStockCard::printReport(
    const QString &name, const StockReport &stock, const QString &titleLabel)
{
    report::ReportContext context;
    context.labelTexts.insert(titleLabel, stock.title);
    report::ShowReportOnWidePrinter(
        report::buildReport(name, stock.data, true, true, context), this);
}

} // namespace vireo
