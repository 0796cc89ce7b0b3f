/*
 * Form for keeping the laboratory's test catalogue, spread over six tabs. User actions arrive as
 * signals or through eventFilter, are turned into TestCatalogue calls on the shared connection,
 * and the lists they affect are then filled again from the database. openTest picks the tab by the
 * test's kind. The heading and parameter grids of a single-page test write each cell edit as it is
 * made: m_currentCode names the test they belong to, and m_loadingGrids silences their signals
 * while code fills them. The tabs must be built before resetAll, which touches widgets on all of
 * them.
 */
#include "frmTestEntry.h"

#include "CommandRunner.h"
#include "DataHelpers.h"
#include "KeyFilters.h"
#include "LayoutSample.h"
#include "ListFillers.h"
#include "Messages.h"
#include "Rights.h"
#include "db/Connection.h"
#include "report/ReportLauncher.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QFrame>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollArea>
#include <QStyle>
#include <QTabWidget>
#include <QTableWidget>

namespace vireo {

using namespace Qt::StringLiterals;

namespace {

// The section number under which this form's rights are looked up, both by granted and by the
// checkRight calls in the slots.
constexpr int kLaboratory = 5;
constexpr int NumberRole = Qt::UserRole;

// The first letter of an entry is the kind, read back by kindOf. The order matters too: openTest
// chooses index 0 for kind A and index 1 for the other single-page kind, and in LineKinds index 0
// for C and 1 for the other.
const QStringList PageKinds {u"A     One Test on one page"_s, u"B     Multi Tests on one page"_s};
const QStringList LineKinds {u"C     Mixed Short Reults"_s, u"D     Mixed Long Results"_s};

// The values are column indexes of the headings grid, so their order must match the header
// captions given in buildSinglePageTab.
enum HeadingColumn { HeadingNumber, HeadingText, HeadingPosition };
// Column indexes of the parameters grid, in the order of its header captions. Number and position
// must stay first and last, because loadParameters loops from one to the other when it builds the
// blank row.
enum ParameterColumn {
    ParameterNumber,
    ParameterName,
    ParameterUnit,
    ParameterResult,
    ParameterRange,
    ParameterPosition
};

// Asks for a right without any dialog, for enabling widgets and cells. The save and delete slots
// call checkRight themselves before they write.
bool granted(Flag flag)
{
    return currentUser().rights.has(kLaboratory, flag);
}

QLineEdit *field(QWidget *parent, const QString &name)
{
    auto *edit = new QLineEdit(parent);
    edit->setObjectName(name);
    installFocusHighlight(edit);
    return edit;
}

QComboBox *choiceList(QWidget *parent, const QString &name)
{
    auto *list = new QComboBox(parent);
    list->setObjectName(name);
    return list;
}

// A read-only list whose rows are chosen whole. It gets no columns here; they come with the query
// that fills it, which is why values are read from it by header caption, through gridText, and not
// by index.
QTableWidget *listGrid(QWidget *parent, const QString &name)
{
    auto *grid = new QTableWidget(parent);
    grid->setObjectName(name);
    grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    grid->setSelectionMode(QAbstractItemView::SingleSelection);
    grid->verticalHeader()->hide();
    return grid;
}

// A grid edited cell by cell, by double click, edit key or plain typing. These triggers only offer
// editing; whether a given cell accepts it depends on the flags that cell() puts on its item.
QTableWidget *editGrid(QWidget *parent, const QString &name, const QStringList &headers)
{
    auto *grid = new QTableWidget(0, int(headers.size()), parent);
    grid->setObjectName(name);
    grid->setHorizontalHeaderLabels(headers);
    grid->verticalHeader()->hide();
    grid->setSelectionBehavior(QAbstractItemView::SelectItems);
    grid->setSelectionMode(QAbstractItemView::SingleSelection);
    grid->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed |
        QAbstractItemView::AnyKeyPressed);
    return grid;
}

// The text of a list grid's column (by its header) in a row.
QString gridText(const QTableWidget *grid, int row, const QString &column)
{
    // Captions are compared without regard to case and the first match wins. An unknown caption
    // and a cell without an item both give an empty string, so callers need no null checks.
    for (int c = 0; c < grid->columnCount(); ++c) {
        const QTableWidgetItem *header = grid->horizontalHeaderItem(c);
        if (header && header->text().compare(column, Qt::CaseInsensitive) == 0)
            return grid->item(row, c) ? grid->item(row, c)->text() : QString();
    }
    return {};
}

// Empty when the grid has no current row, which the deleting, moving and assigning slots take as
// nothing chosen.
QString currentCodeOf(const QTableWidget *grid)
{
    const int row = grid->currentRow();
    return row < 0 ? QString() : gridText(grid, row, u"CODE"_s);
}

// The heading number at the start of a heading list's entry.
qint64 headingOf(const QComboBox *list)
{
    // With no entry chosen, currentData gives an invalid QVariant, which converts to 0.
    return list->currentData(ItemKeyRole).toLongLong();
}

// Only the first letter counts: "B     Multi Tests on one page" is looked up as "B". The saving
// callers supply a fallback kind with value_or for a list that yields none.
std::optional<TestKind> kindOf(const QComboBox *list)
{
    return kindFromLetter(list->currentText().left(1));
}

// Only the editable flag is changed. A locked cell keeps its other flags, so it can still be
// selected and its row can still become the current one.
QTableWidgetItem *cell(const QString &text, bool editable)
{
    auto *item = new QTableWidgetItem(text);
    item->setFlags(
        editable ? item->flags() | Qt::ItemIsEditable : item->flags() & ~Qt::ItemIsEditable);
    return item;
}

// Both tabs' saves need a code and a name; a missing one is said and its field focused.
bool codeAndNameGiven(QLineEdit *code, QLineEdit *name)
{
    // The code is checked before the name and the first gap ends the loop, so with both empty only
    // the code is reported. Spaces alone count as missing.
    for (const auto &[field, title, text] :
        {std::tuple {code, u"Code"_s, u"Enter Test Code please."_s},
            std::tuple {name, u"Name"_s, u"Enter Test Name please."_s}}) {
        if (field->text().trimmed().isEmpty()) {
            Messages::instance().critical(title, text);
            field->setFocus();
            return false;
        }
    }
    return true;
}

// The pair is what the TestCatalogue query methods return: the SQL text first, then the values
// bound to it.
void fillGrid(QTableWidget *grid, const std::pair<QString, QVariantList> &query)
{
    runCommand([&] { FillGrid(SharedConnection(), query.first, query.second, grid); });
}

} // namespace

// The order of the addTab calls is relied on elsewhere: openTest and clearSinglePage use index 0
// for the single-page tab and index 1 for the single-line tab. Moving a tab means changing those
// numbers as well.
frmTestEntry::frmTestEntry(QWidget *parent)
    : QWidget(parent)
{
    setObjectName(u"frmTestEntry"_s);
    m_tabs = new QTabWidget(this);
    m_tabs->setObjectName(u"tabTests"_s);
    m_tabs->addTab(buildSinglePageTab(), u"Single Page Test"_s);
    m_tabs->addTab(buildSingleLineTab(), u"Snigle Line Test"_s);
    m_tabs->addTab(buildTestListTab(), u"Test List"_s);
    m_tabs->addTab(buildHeadingsTab(), u"Test Headings"_s);
    m_tabs->addTab(buildPrintOrderTab(), u"Test Print Order"_s);
    m_tabs->addTab(buildReportTab(), u"Report"_s);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(m_tabs);
    // The choice lists take no typing: a choice is made from the list.
    for (QComboBox *list : {m_reportHeading, m_pageKind, m_lineHeading, m_lineKind})
        list->installEventFilter(this);
    // Comes last because it clears fields, fills lists and sets rights on widgets from all the
    // tabs, whose pointers exist only once the build methods have run.
    resetAll();
}

// A new catalogue object is made for each call, so no catalogue state is held between two actions;
// what lasts is in the database and in the form's own members.
TestCatalogue frmTestEntry::catalogue() const
{
    return TestCatalogue(SharedConnection());
}

// Creates the widgets first, then the layouts, and connects the signals at the end, so nothing
// reacts while the tab is half built. The sample frame is the one part left out of the layouts,
// since it has to lie over the others.
QWidget *frmTestEntry::buildSinglePageTab()
{
    auto *tab = new QWidget(this);
    m_singlePageTab = tab;
    m_serial = new QLabel(tab);
    m_serial->setObjectName(u"lblSerial"_s);
    m_code = field(tab, u"txtCode"_s);
    m_name = field(tab, u"txtName"_s);
    m_reportHeading = choiceList(tab, u"cmbReportHeading"_s);
    m_pageKind = choiceList(tab, u"cmbPageType"_s);
    m_price = field(tab, u"txtPrice"_s);
    installKeyFilter(m_price, KeyFilterKind::Numeric);
    m_saveSinglePage = commandButton(tab, u"cmdSavePage"_s, u"Save Test"_s);
    auto *clear = commandButton(tab, u"cmdClearPage"_s, u"Clear"_s);

    m_headings = editGrid(tab, u"grdHeadings"_s, {u"HSNO"_s, u"HEADING"_s, u"HPNo"_s});
    m_headings->horizontalHeader()->setSectionResizeMode(HeadingText, QHeaderView::Stretch);
    m_parameters = editGrid(tab, u"grdParameters"_s,
        {u"DSNO"_s, u"DES"_s, u"UNIT"_s, u"RESULT"_s, u"Range"_s, u"DPNO"_s});
    m_parameters->horizontalHeader()->setSectionResizeMode(ParameterRange, QHeaderView::Stretch);
    // One multi-line editor serves the Range cells of all parameters. It stays hidden until
    // openRangeBox shows it for a row, and the event filter closes it when it loses the focus.
    m_rangeBox = new QPlainTextEdit(tab);
    m_rangeBox->setObjectName(u"txtRangeBox"_s);
    m_rangeBox->hide();
    m_rangeBox->installEventFilter(this);
    m_headingUp = commandButton(tab, u"cmdHeadingUp"_s, u"Up"_s);
    m_headingDown = commandButton(tab, u"cmdHeadingDown"_s, u"Down"_s);
    m_parameterUp = commandButton(tab, u"cmdParameterUp"_s, u"Up"_s);
    m_parameterDown = commandButton(tab, u"cmdParameterDown"_s, u"Down"_s);
    auto *showSample = commandButton(tab, u"cmdSample"_s, {});
    showSample->setIcon(style()->standardIcon(QStyle::SP_FileDialogContentsView));
    showSample->setToolTip(tr("Sample of the chosen layout"));

    // The sample lies over the tab until it is clicked away.
    m_sample = new QFrame(tab);
    m_sample->setObjectName(u"fraSample"_s);
    m_sample->setFrameShape(QFrame::Box);
    m_sample->setAutoFillBackground(true);
    m_samplePicture = new QLabel(m_sample);
    m_samplePicture->setObjectName(u"imgSample"_s);
    m_samplePicture->setCursor(Qt::PointingHandCursor);
    // A label has no clicked signal, so the mouse release is caught in eventFilter, which hides
    // the sample.
    m_samplePicture->installEventFilter(this);
    auto *sampleScroll = new QScrollArea(m_sample);
    sampleScroll->setWidget(m_samplePicture);
    sampleScroll->setAlignment(Qt::AlignHCenter);
    auto *closeSample = commandButton(m_sample, u"cmdCloseSample"_s, tr("Click to Close"));
    closeSample->setFlat(true);
    auto *sampleLayout = new QVBoxLayout(m_sample);
    sampleLayout->addWidget(closeSample, 0, Qt::AlignRight);
    sampleLayout->addWidget(sampleScroll, 1);
    m_sample->hide();
    // No layout manages the sample frame, so the tab's resize events are watched to fit it to the
    // new size.
    tab->installEventFilter(this);

    auto *fields = new QFormLayout;
    fields->addRow(u"S.No."_s, m_serial);
    fields->addRow(u"Code:"_s, m_code);
    fields->addRow(u"Test Name:"_s, m_name);
    fields->addRow(u"Report Heading:"_s, m_reportHeading);
    fields->addRow(u"Type:"_s, m_pageKind);
    fields->addRow(u"Price:"_s, m_price);
    auto *commands = new QHBoxLayout;
    commands->addWidget(m_saveSinglePage);
    commands->addWidget(clear);
    commands->addWidget(showSample);
    commands->addStretch();
    auto *headingArrows = new QVBoxLayout;
    headingArrows->addWidget(m_headingUp);
    headingArrows->addWidget(m_headingDown);
    headingArrows->addStretch();
    auto *parameterArrows = new QVBoxLayout;
    parameterArrows->addWidget(m_parameterUp);
    parameterArrows->addWidget(m_parameterDown);
    parameterArrows->addStretch();
    auto *headingRow = new QHBoxLayout;
    headingRow->addWidget(m_headings, 1);
    headingRow->addLayout(headingArrows);
    auto *parameterRow = new QHBoxLayout;
    parameterRow->addWidget(m_parameters, 1);
    parameterRow->addLayout(parameterArrows);
    auto *layout = new QVBoxLayout(tab);
    layout->addLayout(fields);
    layout->addLayout(commands);
    layout->addWidget(new QLabel(u"Headings"_s, tab));
    layout->addLayout(headingRow, 1);
    layout->addWidget(new QLabel(u"Description"_s, tab));
    layout->addLayout(parameterRow, 2);
    layout->addWidget(m_rangeBox);
    layout->addWidget(new QLabel(
        u"HINT:  Double click the Range box to view vertically and then Esc to save"_s, tab));

    // Lets Enter in the code box open the test with that code.
    m_code->installEventFilter(this);
    connect(m_saveSinglePage, &QPushButton::clicked, this, &frmTestEntry::saveSinglePage);
    connect(clear, &QPushButton::clicked, this, &frmTestEntry::clearSinglePage);
    // The signal also fires on a move between columns of one row, so the parameters are read again
    // then too, not only when another heading is chosen.
    connect(m_headings, &QTableWidget::currentCellChanged, this, &frmTestEntry::headingChosen);
    connect(m_headings, &QTableWidget::itemChanged, this, &frmTestEntry::headingEdited);
    connect(m_parameters, &QTableWidget::itemChanged, this, &frmTestEntry::parameterEdited);
    connect(m_parameters, &QTableWidget::cellDoubleClicked, this, [this](int, int column) {
        if (column == ParameterRange)
            openRangeBox();
    });
    connect(m_headingUp, &QPushButton::clicked, this, [this] { moveHeading(-1); });
    connect(m_headingDown, &QPushButton::clicked, this, [this] { moveHeading(+1); });
    connect(m_parameterUp, &QPushButton::clicked, this, [this] { moveParameter(-1); });
    connect(m_parameterDown, &QPushButton::clicked, this, [this] { moveParameter(+1); });
    connect(showSample, &QPushButton::clicked, this, &frmTestEntry::showLayoutSample);
    connect(closeSample, &QPushButton::clicked, m_sample, &QWidget::hide);
    return tab;
}

QWidget *frmTestEntry::buildSingleLineTab()
{
    auto *tab = new QWidget(this);
    m_lineSerial = new QLabel(tab);
    m_lineSerial->setObjectName(u"lblLineSerial"_s);
    m_lineCode = field(tab, u"txtLineCode"_s);
    m_lineName = field(tab, u"txtLineName"_s);
    m_unit = field(tab, u"txtUnit"_s);
    m_initialResult = field(tab, u"txtInitialResult"_s);
    m_linePrice = field(tab, u"txtLinePrice"_s);
    installKeyFilter(m_linePrice, KeyFilterKind::Numeric);
    m_lineHeading = choiceList(tab, u"cmbLineHeading"_s);
    m_range = field(tab, u"txtRange"_s);
    m_lineKind = choiceList(tab, u"cmbLineType"_s);
    m_saveSingleLine = commandButton(tab, u"cmdSaveLine"_s, u"Save Test"_s);
    auto *clear = commandButton(tab, u"cmdClearLine"_s, u"Clear"_s);
    m_lineSearch = field(tab, u"txtLineSearch"_s);
    m_lineList = listGrid(tab, u"grdLineTests"_s);
    m_lineCount = new QLabel(tab);
    m_lineCount->setObjectName(u"lblRecords"_s);

    auto *fields = new QFormLayout;
    fields->addRow(u"S.No."_s, m_lineSerial);
    fields->addRow(u"Code:"_s, m_lineCode);
    fields->addRow(u"Test Name:"_s, m_lineName);
    fields->addRow(u"Unit:"_s, m_unit);
    fields->addRow(u"Initial Result:"_s, m_initialResult);
    fields->addRow(u"Price:"_s, m_linePrice);
    fields->addRow(u"Heading:"_s, m_lineHeading);
    fields->addRow(u"Range:"_s, m_range);
    fields->addRow(u"Type:"_s, m_lineKind);
    auto *commands = new QHBoxLayout;
    commands->addWidget(m_saveSingleLine);
    commands->addWidget(clear);
    commands->addStretch();
    auto *search = new QHBoxLayout;
    search->addWidget(new QLabel(u"Search by Name:"_s, tab));
    search->addWidget(m_lineSearch, 1);
    search->addWidget(m_lineCount);
    auto *layout = new QVBoxLayout(tab);
    layout->addLayout(fields);
    layout->addLayout(commands);
    layout->addLayout(search);
    layout->addWidget(m_lineList, 1);

    // Enter moves on from these fields, as eventFilter decides for each. The range box is left
    // out, so Enter has no special effect there.
    for (QLineEdit *edit : {m_lineCode, m_lineName, m_unit, m_initialResult, m_linePrice})
        edit->installEventFilter(this);
    connect(m_saveSingleLine, &QPushButton::clicked, this, &frmTestEntry::saveSingleLine);
    // This Clear resets the whole form, every tab included, whereas the one on the single-page tab
    // runs only clearSinglePage.
    connect(clear, &QPushButton::clicked, this, &frmTestEntry::resetAll);
    connect(m_lineSearch, &QLineEdit::textChanged, this, &frmTestEntry::fillSingleLineList);
    connect(m_lineList, &QTableWidget::cellDoubleClicked, this,
        [this](int row) { openTest(gridText(m_lineList, row, u"CODE"_s)); });
    return tab;
}

QWidget *frmTestEntry::buildTestListTab()
{
    auto *tab = new QWidget(this);
    auto *by = new QGroupBox(u"Search Test by"_s, tab);
    m_byCode = new QRadioButton(u"Code"_s, by);
    m_byCode->setObjectName(u"optCode"_s);
    m_byName = new QRadioButton(u"Name"_s, by);
    m_byName->setObjectName(u"optName"_s);
    // The default button is checked and the kind list is filled before the signals are connected
    // below, so fillTestList does not run while the tab is still being built.
    m_byName->setChecked(true);
    auto *byRow = new QHBoxLayout(by);
    byRow->addWidget(m_byCode);
    byRow->addWidget(m_byName);
    m_listSearch = field(tab, u"txtListSearch"_s);
    m_listKind = choiceList(tab, u"cmbListType"_s);
    m_listKind->addItems({QString(), u"A"_s, u"B"_s, u"C"_s, u"D"_s});
    m_testList = listGrid(tab, u"grdTestList"_s);
    m_testDetails = listGrid(tab, u"grdTestDetails"_s);
    m_deleteTest = commandButton(tab, u"cmdDeleteTest"_s, u"Delete"_s);

    auto *filters = new QHBoxLayout;
    filters->addWidget(by);
    filters->addWidget(m_listSearch, 1);
    filters->addWidget(new QLabel(u"Type:"_s, tab));
    filters->addWidget(m_listKind);
    filters->addWidget(m_deleteTest);
    auto *layout = new QVBoxLayout(tab);
    layout->addLayout(filters);
    layout->addWidget(m_testList, 2);
    layout->addWidget(m_testDetails, 1);

    // The two buttons exclude each other, so a switch toggles both. Listening to one of them
    // refills the list once per switch instead of twice.
    connect(m_byCode, &QRadioButton::toggled, this, &frmTestEntry::fillTestList);
    connect(m_listSearch, &QLineEdit::textChanged, this, &frmTestEntry::fillTestList);
    connect(m_listKind, &QComboBox::currentIndexChanged, this, &frmTestEntry::fillTestList);
    connect(m_testList, &QTableWidget::currentCellChanged, this, &frmTestEntry::showTestDetails);
    connect(m_testList, &QTableWidget::cellDoubleClicked, this,
        [this](int row) { openTest(gridText(m_testList, row, u"CODE"_s)); });
    connect(m_deleteTest, &QPushButton::clicked, this, &frmTestEntry::deleteListedTest);
    return tab;
}

QWidget *frmTestEntry::buildHeadingsTab()
{
    auto *tab = new QWidget(this);
    m_headId = field(tab, u"txtHeadID"_s);
    // The filter deals with characters only; the range 1 to 100 is checked in saveReportHeading.
    installKeyFilter(m_headId, KeyFilterKind::DigitsOnly);
    m_headName = field(tab, u"txtHeadName"_s);
    m_headingList = listGrid(tab, u"grdHeadingList"_s);
    auto *newHeading = commandButton(tab, u"cmdNewHeading"_s, u"New"_s);
    m_saveHeading = commandButton(tab, u"cmdSaveHeading"_s, u"Save"_s);
    m_deleteHeading = commandButton(tab, u"cmdDeleteHeading"_s, u"Delete"_s);

    auto *frame = new QGroupBox(u"Add Test to Heading"_s, tab);
    m_testHeading = choiceList(frame, u"cmbTestHeading"_s);
    m_headingSearch = field(frame, u"txtHeadingSearch"_s);
    m_headingTests = listGrid(frame, u"grdHeadingTests"_s);
    m_otherSearch = field(frame, u"txtOtherSearch"_s);
    m_otherTests = listGrid(frame, u"grdOtherTests"_s);
    m_otherTests->setToolTip(u"Double Click to add to selected  Head"_s);
    m_addToHeading = commandButton(frame, u"cmdAddToHeading"_s, u"Add Test to Heading"_s);
    auto *frameLayout = new QGridLayout(frame);
    frameLayout->addWidget(new QLabel(u"Test Heading:"_s, frame), 0, 0);
    frameLayout->addWidget(m_testHeading, 0, 1);
    frameLayout->addWidget(m_addToHeading, 0, 3);
    frameLayout->addWidget(new QLabel(u"Search by Name:"_s, frame), 1, 0);
    frameLayout->addWidget(m_headingSearch, 1, 1);
    frameLayout->addWidget(new QLabel(u"Search:"_s, frame), 1, 2);
    frameLayout->addWidget(m_otherSearch, 1, 3);
    frameLayout->addWidget(m_headingTests, 2, 0, 1, 2);
    frameLayout->addWidget(m_otherTests, 2, 2, 1, 2);

    auto *fields = new QHBoxLayout;
    fields->addWidget(new QLabel(u"Head ID:"_s, tab));
    fields->addWidget(m_headId);
    fields->addWidget(new QLabel(u"H. Name:"_s, tab));
    fields->addWidget(m_headName, 1);
    fields->addWidget(newHeading);
    fields->addWidget(m_saveHeading);
    fields->addWidget(m_deleteHeading);
    auto *layout = new QVBoxLayout(tab);
    layout->addLayout(fields);
    layout->addWidget(m_headingList, 1);
    layout->addWidget(frame, 2);

    m_headId->installEventFilter(this);
    connect(newHeading, &QPushButton::clicked, this, &frmTestEntry::newReportHeading);
    connect(m_saveHeading, &QPushButton::clicked, this, &frmTestEntry::saveReportHeading);
    connect(m_deleteHeading, &QPushButton::clicked, this, &frmTestEntry::deleteReportHeading);
    // Copies the clicked heading into the two fields. Saving and deleting work on the number in
    // the ID field, not on the row selected in the list, so this is how an existing heading is
    // picked for either.
    connect(m_headingList, &QTableWidget::cellDoubleClicked, this, [this](int row) {
        m_headId->setText(gridText(m_headingList, row, u"HID"_s));
        m_headName->setText(gridText(m_headingList, row, u"HeadName"_s));
    });
    connect(m_testHeading, &QComboBox::currentIndexChanged, this, &frmTestEntry::fillHeadingTests);
    connect(m_headingSearch, &QLineEdit::textChanged, this, &frmTestEntry::fillHeadingTests);
    connect(m_otherSearch, &QLineEdit::textChanged, this, &frmTestEntry::fillHeadingTests);
    connect(m_addToHeading, &QPushButton::clicked, this, &frmTestEntry::addTestToHeading);
    // Without the right a double click does nothing at all, because the checkRight inside
    // addTestToHeading is not reached.
    connect(m_otherTests, &QTableWidget::cellDoubleClicked, this, [this] {
        if (granted(Flag::RB))
            addTestToHeading();
    });
    connect(m_headingTests, &QTableWidget::cellDoubleClicked, this,
        [this](int row) { openTest(gridText(m_headingTests, row, u"CODE"_s)); });
    return tab;
}

QWidget *frmTestEntry::buildPrintOrderTab()
{
    auto *tab = new QWidget(this);
    m_orderSearch = field(tab, u"txtOrderSearch"_s);
    m_orderKind = choiceList(tab, u"cmbOrderType"_s);
    m_orderKind->addItems({QString(), u"A"_s, u"B"_s, u"C"_s, u"D"_s});
    m_printOrder = listGrid(tab, u"grdPrintOrder"_s);
    m_testUp = commandButton(tab, u"cmdTestUp"_s, u"Test Up"_s);
    m_testDown = commandButton(tab, u"cmdTestDown"_s, u"Test Down"_s);
    auto *report = commandButton(tab, u"cmdPriceList"_s, u"Report"_s);
    auto *filters = new QHBoxLayout;
    filters->addWidget(new QLabel(u"Search by Name"_s, tab));
    filters->addWidget(m_orderSearch, 1);
    filters->addWidget(new QLabel(u"Type:"_s, tab));
    filters->addWidget(m_orderKind);
    filters->addWidget(m_testUp);
    filters->addWidget(m_testDown);
    filters->addWidget(report);
    auto *layout = new QVBoxLayout(tab);
    layout->addLayout(filters);
    layout->addWidget(m_printOrder, 1);
    connect(m_orderSearch, &QLineEdit::textChanged, this, &frmTestEntry::fillPrintOrder);
    connect(m_orderKind, &QComboBox::currentIndexChanged, this, &frmTestEntry::fillPrintOrder);
    connect(m_testUp, &QPushButton::clicked, this, [this] { moveTest(-1); });
    connect(m_testDown, &QPushButton::clicked, this, [this] { moveTest(+1); });
    // The search text and kind chosen on this tab are not handed over, so they do not narrow the
    // price list.
    connect(report, &QPushButton::clicked, this, [this] { printPriceList(false); });
    return tab;
}

QWidget *frmTestEntry::buildReportTab()
{
    auto *tab = new QWidget(this);
    auto *layout = new QVBoxLayout(tab);
    const QStringList captions {u"Single Test of Single Page"_s, u"Multi Test on Single Page"_s,
        u"Mixed Single Line"_s, u"Mixed Long Reults"_s};
    // The index stands for the kind, here in the object name (0 gives chkKindA, 3 gives chkKindD)
    // and again in printPriceList, which casts it to TestKind. The captions must therefore stay in
    // the order A, B, C, D.
    for (int i = 0; i < captions.size(); ++i) {
        auto *tick = new QCheckBox(captions[i], tab);
        tick->setObjectName(u"chkKind"_s + QChar(u'A' + i));
        m_kindTicks << tick;
        layout->addWidget(tick);
    }
    auto *report = commandButton(tab, u"cmdKindReport"_s, u"Report"_s);
    layout->addWidget(report);
    layout->addStretch();
    connect(report, &QPushButton::clicked, this, [this] { printPriceList(true); });
    return tab;
}

// Gathers the form's special mouse, resize, focus and key handling. Returning true swallows the
// event, false or the base call lets the widget have it. Mouse, resize and focus events are tested
// first, since everything after the KeyPress check casts the event to QKeyEvent.
bool frmTestEntry::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_samplePicture && event->type() == QEvent::MouseButtonRelease) {
        m_sample->hide();
        return true;
    }
    // The event is not swallowed: it goes on to the base call below, as a resize is no key press.
    if (watched == m_singlePageTab && event->type() == QEvent::Resize)
        placeLayoutSample();
    if (event->type() == QEvent::FocusOut && watched == m_rangeBox) {
        // The text is taken over here, and false is returned so that the box still handles its own
        // loss of focus.
        closeRangeBox();
        return false;
    }
    if (event->type() != QEvent::KeyPress)
        return QWidget::eventFilter(watched, event);
    const int key = static_cast<QKeyEvent *>(event)->key();
    const bool enter = key == Qt::Key_Return || key == Qt::Key_Enter;
    // Enter and the arrow keys are swallowed along with letters. Tab and Backtab pass, or the
    // keyboard focus could not leave the list.
    if (qobject_cast<QComboBox *>(watched))
        return key != Qt::Key_Tab && key != Qt::Key_Backtab; // typing is discarded
    // Escape does not save by itself. Moving the focus to the grid sends the box a FocusOut, and
    // that branch calls closeRangeBox, which writes the text back.
    if (watched == m_rangeBox && key == Qt::Key_Escape) {
        m_parameters->setFocus();
        return true;
    }
    if (!enter)
        return QWidget::eventFilter(watched, event);
    // With an empty code the condition fails and Enter is passed on to the base class, so no
    // lookup is made for blank text.
    if (watched == m_code && !m_code->text().trimmed().isEmpty()) {
        openTest(m_code->text().trimmed());
        return true;
    }
    // Unlike the single-page code box, Enter moves on even when the code is empty, so the entry
    // fields can be walked through from the keyboard.
    if (watched == m_lineCode) {
        if (!m_lineCode->text().trimmed().isEmpty())
            openTest(m_lineCode->text().trimmed());
        focusNextField(m_lineCode);
        return true;
    }
    // The heading list lies between price and range, and Enter skips it by naming the range box
    // directly.
    if (watched == m_linePrice) {
        m_range->setFocus();
        return true;
    }
    if (watched == m_lineName || watched == m_unit || watched == m_initialResult) {
        focusNextField(static_cast<QWidget *>(watched));
        return true;
    }
    if (watched == m_headId) {
        m_headName->setFocus();
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

// Turns the user's rights into enabled widgets: Flag::RB for saving and adding, Flag::RC for the
// code boxes and reordering, Flag::RD for deleting. Cells are not covered here; loadHeadings and
// loadParameters ask for the rights again when they decide which cells can be edited.
void frmTestEntry::applyRights()
{
    const bool saving = granted(Flag::RB);
    const bool editing = granted(Flag::RC);
    m_saveSinglePage->setEnabled(saving);
    m_saveSingleLine->setEnabled(saving);
    m_saveHeading->setEnabled(saving);
    m_addToHeading->setEnabled(saving);
    m_code->setEnabled(editing);
    m_lineCode->setEnabled(editing);
    m_parameterUp->setEnabled(editing);
    m_parameterDown->setEnabled(editing);
    m_headingDown->setEnabled(editing);
    m_testUp->setEnabled(editing);
    m_testDown->setEnabled(editing);
    m_deleteTest->setEnabled(granted(Flag::RD));
    m_deleteHeading->setEnabled(granted(Flag::RD));
}

// Brings the form to its starting state. The heading boxes are filled before clearSinglePage,
// because they keep an earlier choice and clearSinglePage then sets them to the first entry. The
// last line sets the focus after clearSinglePage and newReportHeading have each moved it
// elsewhere.
void frmTestEntry::resetAll()
{
    for (QLineEdit *edit : {m_code, m_name, m_price, m_lineCode, m_lineName, m_unit,
             m_initialResult, m_linePrice, m_range, m_lineSearch, m_headId, m_headName,
             m_headingSearch, m_otherSearch, m_listSearch, m_orderSearch})
        edit->clear();
    m_pageKind->clear();
    m_pageKind->addItems(PageKinds);
    m_lineKind->clear();
    m_lineKind->addItems(LineKinds);
    fillHeadingBoxes();
    // Both tabs show the same next serial, and only as a preview: the number that counts is the
    // one returned by the save, which then replaces it on the label.
    runCommand([this] {
        const QString next = QString::number(catalogue().nextSerial());
        m_serial->setText(next);
        m_lineSerial->setText(next);
    });
    clearSinglePage();
    fillHeadingLists();
    newReportHeading();
    fillSingleLineList();
    fillTestList();
    fillPrintOrder();
    applyRights();
    m_lineCode->setFocus();
}

// ---- single-page tests ----

void frmTestEntry::showLayoutSample()
{
    constexpr int SampleWidth = 560; // pixels: an A4 page still readable on a small screen
    const TestKind kind = kindOf(m_pageKind).value_or(TestKind::A);
    m_samplePicture->setPixmap(QPixmap::fromImage(LayoutSample::picture(kind, SampleWidth)));
    // The scroll area does not resize its widget, so the label must take the size of its new
    // picture itself or the scroll range would be wrong.
    m_samplePicture->adjustSize();
    placeLayoutSample();
    m_sample->show();
    m_sample->raise();
}

void frmTestEntry::placeLayoutSample()
{
    // Leaves a margin of 8 pixels on each side: in a tab of 800 by 600 the frame starts at 8, 8
    // and measures 784 by 584.
    m_sample->setGeometry(m_singlePageTab->rect().adjusted(8, 8, -8, -8));
}

// Leaves no test open: m_currentCode is emptied and both grids are emptied and disabled, so no
// edit can be stored until a test is opened or saved again. The kind and heading lists of the
// single-line tab are reset here as well.
void frmTestEntry::clearSinglePage()
{
    m_code->clear();
    m_name->clear();
    m_price->setText(u"0"_s);
    m_currentCode.clear();
    // Removing rows can move the current cell, which would call headingChosen and load parameters
    // in the middle of the clearing.
    m_loadingGrids = true;
    m_headings->setRowCount(0);
    m_parameters->setRowCount(0);
    m_loadingGrids = false;
    m_headings->setEnabled(false);
    m_parameters->setEnabled(false);
    runCommand([this] { m_serial->setText(QString::number(catalogue().nextSerial())); });
    // On a list without entries, index 0 cannot be chosen and the index stays at -1, the state
    // saveSingleLine tests for.
    for (QComboBox *list : {m_reportHeading, m_lineHeading, m_pageKind, m_lineKind})
        list->setCurrentIndex(0);
    (m_tabs->currentIndex() == 1 ? m_lineCode : m_code)->setFocus();
}

// Reads all it needs first and touches the fields afterwards, so an unknown code leaves what is on
// screen as it was. Single-line tests fill the second tab; single-page tests fill the first tab
// and its grids.
void frmTestEntry::openTest(const QString &code)
{
    std::optional<CatalogueTest> test;
    bool headed = false;
    std::optional<SingleLineDetails> details;
    runCommand([&] {
        TestCatalogue tests = catalogue();
        test = tests.load(code);
        if (test) {
            headed = tests.hasReportHeading(code);
            details = tests.singleLineDetails(code);
        }
    });
    // No such test yet: the typed code stays and the focus goes to the name, ready for entering a
    // new test under that code.
    if (!test) {
        (m_tabs->currentIndex() == 1 ? m_lineName : m_name)->setFocus();
        return;
    }
    if (!isSinglePage(test->kind)) {
        m_lineCode->setText(test->code);
        m_lineSerial->setText(QString::number(test->serial));
        m_lineName->setText(test->name);
        // Missing details blank the three fields, or those of the test opened before would remain
        // and be saved with this one.
        m_unit->setText(details ? details->unit : QString());
        m_initialResult->setText(details ? details->initialResult : QString());
        m_range->setText(details ? details->range : QString());
        m_linePrice->setText(test->price.toString(0));
        // findData gives -1 for a heading that is not in the list, which leaves no entry chosen;
        // saveSingleLine then asks for one instead of storing a wrong heading.
        m_lineHeading->setCurrentIndex(m_lineHeading->findData(test->reportHeading, ItemKeyRole));
        m_lineKind->setCurrentIndex(test->kind == TestKind::C ? 0 : 1);
        m_tabs->setCurrentIndex(1);
        return;
    }
    if (!headed)
        return; // a test whose report heading is gone cannot be opened
    m_code->setText(test->code);
    m_serial->setText(QString::number(test->serial));
    m_name->setText(test->name);
    m_price->setText(test->price.toString(0));
    m_pageKind->setCurrentIndex(test->kind == TestKind::A ? 0 : 1);
    m_reportHeading->setCurrentIndex(m_reportHeading->findData(test->reportHeading, ItemKeyRole));
    // Must be set before loadHeadings, which reads the headings of m_currentCode and not of the
    // code box.
    m_currentCode = test->code;
    loadHeadings(0);
    m_tabs->setCurrentIndex(0);
}

// Stores the code, name, price, kind and report heading. The headings and parameters of the test
// are not part of this save: they are stored one by one as their cells are edited.
void frmTestEntry::saveSinglePage()
{
    if (!checkRight({kLaboratory, Flag::RB}))
        return;
    Messages &messages = Messages::instance();
    const QString code = m_code->text().trimmed();
    if (!codeAndNameGiven(m_code, m_name))
        return;
    if (m_price->text().trimmed().isEmpty())
        m_price->setText(u"0"_s);
    runCommand([&] {
        TestCatalogue tests = catalogue();
        // An existing code means the save would change that test, so the user is asked first. On a
        // no, the return leaves the lambda, which skips the save and also the refills below it.
        if (tests.load(code) &&
            !messages.confirm(
                u"Change?"_s, u"A test with this code is already exist. Do you want to change?"_s))
            return;
        // A price that cannot be read is stored as zero, and a kind list without a valid letter
        // counts as kind A.
        const CatalogueTest test {code, m_name->text().trimmed(),
            Decimal::parse(m_price->text().trimmed()).value_or(Decimal()),
            kindOf(m_pageKind).value_or(TestKind::A), headingOf(m_reportHeading), 0};
        m_serial->setText(QString::number(tests.saveSinglePageTest(test)));
        // From here the grids belong to the saved test. loadHeadings enables them for a code that
        // is not empty, so a new test must be saved once before headings can be typed in.
        m_currentCode = code;
        loadHeadings(0);
        fillSingleLineList();
        fillTestList();
        fillPrintOrder();
    });
}

// The headings of the open test, with an empty row for a new one when the user may add;
// `current` is the heading to stay on (0: the first).
void frmTestEntry::loadHeadings(int current)
{
    QList<HeadingRow> rows;
    runCommand([&] { rows = catalogue().headings(m_currentCode); });
    const bool adding = granted(Flag::RB);
    const bool changing = granted(Flag::RC);
    // Setting items emits itemChanged, and without the guard headingEdited would write each loaded
    // heading back to the database.
    m_loadingGrids = true;
    // With three headings and the right to add, the grid gets four rows and row 3 is the blank
    // one.
    m_headings->setRowCount(int(rows.size()) + (adding ? 1 : 0));
    int currentRow = 0;
    for (int row = 0; row < rows.size(); ++row) {
        m_headings->setItem(row, HeadingNumber, cell(QString::number(rows[row].number), false));
        m_headings->setItem(row, HeadingText, cell(rows[row].text, changing));
        m_headings->setItem(row, HeadingPosition, cell(QString::number(rows[row].position), false));
        if (rows[row].number == current)
            currentRow = row;
    }
    // The empty number marks this row as new: headingEdited adds a heading for it and renames for
    // the others.
    if (adding) {
        const int row = int(rows.size());
        m_headings->setItem(row, HeadingNumber, cell(QString(), false));
        m_headings->setItem(row, HeadingText, cell(QString(), true));
        m_headings->setItem(row, HeadingPosition, cell(QString(), false));
    }
    m_loadingGrids = false;
    m_headings->setEnabled(!m_currentCode.isEmpty());
    m_headings->setCurrentCell(currentRow, HeadingText);
    // Called outright because setCurrentCell emits nothing when that cell was already the current
    // one, and the parameters of the earlier test would then stay in the grid.
    headingChosen();
}

// Gives 0 both when no row is current and on the blank row, whose empty number converts to 0.
// Callers read 0 as no stored heading.
int frmTestEntry::currentHeading() const
{
    const int row = m_headings->currentRow();
    if (row < 0 || !m_headings->item(row, HeadingNumber))
        return 0;
    return m_headings->item(row, HeadingNumber)->text().toInt();
}

void frmTestEntry::headingChosen()
{
    if (m_loadingGrids)
        return;
    loadParameters(0);
}

// Fills the parameters of the current heading and stays on the one numbered current, or on the
// first row if none matches. On the blank heading row there is nothing to attach a parameter to,
// so no query is run, no blank row is added and the grid is disabled.
void frmTestEntry::loadParameters(int current)
{
    const int heading = currentHeading();
    QList<ParameterRow> rows;
    if (heading > 0)
        runCommand([&] { rows = catalogue().parameters(m_currentCode, heading); });
    const bool adding = granted(Flag::RB) && heading > 0;
    const bool changing = granted(Flag::RC);
    m_loadingGrids = true;
    m_parameters->setRowCount(int(rows.size()) + (adding ? 1 : 0));
    int currentRow = 0;
    for (int row = 0; row < rows.size(); ++row) {
        const ParameterRow &p = rows[row];
        m_parameters->setItem(row, ParameterNumber, cell(QString::number(p.number), false));
        m_parameters->setItem(row, ParameterName, cell(p.name, changing));
        m_parameters->setItem(row, ParameterUnit, cell(p.unit, changing));
        m_parameters->setItem(row, ParameterResult, cell(p.initialResult, changing));
        m_parameters->setItem(row, ParameterRange, cell(p.range, changing));
        m_parameters->setItem(row, ParameterPosition, cell(QString::number(p.position), false));
        if (p.number == current)
            currentRow = row;
    }
    if (adding) {
        const int row = int(rows.size());
        // In the blank row the number and the position stay locked, since they are not typed by
        // the user; the four columns between them can be filled in.
        for (int c = ParameterNumber; c <= ParameterPosition; ++c)
            m_parameters->setItem(
                row, c, cell(QString(), c != ParameterNumber && c != ParameterPosition));
    }
    m_loadingGrids = false;
    m_parameters->setEnabled(heading > 0);
    if (m_parameters->rowCount() > 0)
        m_parameters->setCurrentCell(currentRow, ParameterName);
}

// Runs after a cell edit by the user. A row without a number becomes a new heading, unless its
// text is blank; a row with a number is renamed. In both cases the grid is then read again, so it
// shows what is stored and gets a fresh blank row.
void frmTestEntry::headingEdited(QTableWidgetItem *item)
{
    if (m_loadingGrids || item->column() != HeadingText || m_currentCode.isEmpty())
        return;
    const QString text = item->text().trimmed();
    const QString number = m_headings->item(item->row(), HeadingNumber)->text();
    int heading = number.toInt();
    runCommand([&] {
        TestCatalogue tests = catalogue();
        if (number.isEmpty()) {
            if (text.isEmpty())
                return;
            heading = tests.addHeading(m_currentCode, text);
        } else {
            tests.renameHeading(m_currentCode, heading, text);
        }
    });
    // The reload replaces the grid's items, among them the one whose change is being reported
    // right now, so it is queued until this signal has been dealt with. The heading number is
    // captured by value because the local is gone by then.
    QMetaObject::invokeMethod(
        this,
        [this, heading] {
            loadHeadings(heading);
            emit gridReloaded();
        },
        Qt::QueuedConnection);
}

// Stores the whole row on any cell edit. A new row is added only once it has a name: a unit typed
// first is not stored, and the reload empties the cell again, so the name has to be entered before
// the rest.
void frmTestEntry::parameterEdited(QTableWidgetItem *item)
{
    if (m_loadingGrids || item->column() == ParameterNumber || item->column() == ParameterPosition)
        return;
    const int row = item->row();
    const auto text = [&](int column) {
        return m_parameters->item(row, column) ? m_parameters->item(row, column)->text().trimmed()
                                               : QString();
    };
    const int heading = currentHeading();
    const QString number = text(ParameterNumber);
    int parameter = number.toInt();
    runCommand([&] {
        TestCatalogue tests = catalogue();
        if (number.isEmpty()) {
            if (text(ParameterName).isEmpty())
                return;
            parameter = tests.addParameter(m_currentCode, heading, text(ParameterName),
                text(ParameterUnit), text(ParameterResult), text(ParameterRange));
        } else {
            tests.updateParameter(m_currentCode, heading, parameter, text(ParameterName),
                text(ParameterUnit), text(ParameterResult), text(ParameterRange));
        }
    });
    QMetaObject::invokeMethod(
        this,
        [this, parameter] {
            loadParameters(parameter);
            emit gridReloaded();
        },
        Qt::QueuedConnection);
}

// The heading keeps its number while its position changes, so loading with that number keeps the
// moved heading selected and the button can be pressed repeatedly.
void frmTestEntry::moveHeading(int step)
{
    const int heading = currentHeading();
    if (heading <= 0)
        return;
    runCommand([&] { catalogue().moveHeading(m_currentCode, heading, step); });
    loadHeadings(heading);
}

void frmTestEntry::moveParameter(int step)
{
    const int heading = currentHeading();
    const int row = m_parameters->currentRow();
    // The blank row has no number and so no stored parameter that could be moved.
    if (heading <= 0 || row < 0 || m_parameters->item(row, ParameterNumber)->text().isEmpty())
        return;
    const int parameter = m_parameters->item(row, ParameterNumber)->text().toInt();
    runCommand([&] { catalogue().moveParameter(m_currentCode, heading, parameter, step); });
    loadParameters(parameter);
}

void frmTestEntry::openRangeBox()
{
    const int row = m_parameters->currentRow();
    if (row < 0 || !m_parameters->item(row, ParameterRange))
        return;
    m_rangeBox->setPlainText(m_parameters->item(row, ParameterRange)->text());
    // The row is remembered with the box, because a click on another cell changes the grid's
    // current row before the box is closed.
    m_rangeBox->setProperty("row", row);
    m_rangeBox->show();
    m_rangeBox->setFocus();
}

void frmTestEntry::closeRangeBox()
{
    // A focus loss that arrives when the box is already hidden must not write its old text again.
    if (!m_rangeBox->isVisible())
        return;
    const int row = m_rangeBox->property("row").toInt();
    m_rangeBox->hide();
    // item() gives null for a row that is no longer in the grid, and nothing is written then.
    // Unchanged text is not set either, which spares a save and a reload.
    if (QTableWidgetItem *range = m_parameters->item(row, ParameterRange);
        range && range->text() != m_rangeBox->toPlainText())
        range->setText(m_rangeBox->toPlainText()); // saved through the grid's edit
}

// ---- single-line tests ----

void frmTestEntry::saveSingleLine()
{
    if (!checkRight({kLaboratory, Flag::RB}))
        return;
    Messages &messages = Messages::instance();
    const QString code = m_lineCode->text().trimmed();
    if (!codeAndNameGiven(m_lineCode, m_lineName))
        return;
    // Happens when the list is empty or when the opened test's heading was not found in it.
    if (m_lineHeading->currentIndex() < 0) {
        messages.critical(u"Head Name"_s, u"Enter Test heading please."_s);
        m_lineHeading->setFocus();
        return;
    }
    const CatalogueTest test {code, m_lineName->text().trimmed(),
        Decimal::parse(m_linePrice->text().trimmed()).value_or(Decimal()),
        kindOf(m_lineKind).value_or(TestKind::C), headingOf(m_lineHeading), 0};
    const SingleLineDetails details {
        m_unit->text().trimmed(), m_initialResult->text().trimmed(), m_range->text().trimmed()};
    bool saved = false;
    // One failure is handled here, recognised by its message text: the user is told and sent back
    // to the code box with all fields kept. Any other DbError is thrown on.
    try {
        m_lineSerial->setText(QString::number(catalogue().saveSingleLineTest(test, details)));
        saved = true;
    } catch (const DbError &error) {
        if (error.message() != SinglePageCodeText)
            throw;
        messages.critical(u"Code"_s, SinglePageCodeText);
        m_lineCode->setFocus();
    }
    // After a refused code there is neither the saved message nor a refill of the lists.
    if (!saved)
        return;
    messages.information(u"Saved"_s, SavedText);
    fillSingleLineList();
    fillTestList();
    fillPrintOrder();
}

void frmTestEntry::fillSingleLineList()
{
    fillGrid(m_lineList, catalogue().singleLineListQuery(m_lineSearch->text()));
    // Reads the row count after the refill, so the label tells how many tests match the search and
    // not how many exist.
    m_lineCount->setText(u"Records:  "_s + QString::number(m_lineList->rowCount()));
}

// ---- test list ----

void frmTestEntry::fillTestList()
{
    fillGrid(m_testList,
        catalogue().testListQuery(
            m_byCode->isChecked() ? TestCatalogue::SearchBy::Code : TestCatalogue::SearchBy::Name,
            m_listSearch->text(), kindFromLetter(m_listKind->currentText())));
    // The refill replaces the rows, so the details are brought in line with whatever row is
    // current now; with none, an empty code is passed on.
    showTestDetails();
}

void frmTestEntry::showTestDetails()
{
    fillGrid(m_testDetails, TestCatalogue::testGroupQuery(currentCodeOf(m_testList)));
}

// The refusal is looked up before the question, so the user is not asked to confirm a deletion
// that cannot take place. The lists are refilled afterwards whatever the outcome.
void frmTestEntry::deleteListedTest()
{
    const QString code = currentCodeOf(m_testList);
    if (code.isEmpty() || !checkRight({kLaboratory, Flag::RD}))
        return;
    Messages &messages = Messages::instance();
    runCommand([&] {
        TestCatalogue tests = catalogue();
        if (const auto refusal = tests.deleteRefusal(code)) {
            messages.critical(u"Delete"_s, *refusal);
            return;
        }
        if (!messages.confirm(u"Delete"_s, u"Do you want to delete this test record?"_s))
            return;
        tests.deleteTest(code);
    });
    fillTestList();
    fillSingleLineList();
    fillPrintOrder();
}

// ---- report headings ----

void frmTestEntry::fillHeadingLists()
{
    fillGrid(m_headingList, TestCatalogue::reportHeadingsQuery());
    fillHeadingTests();
}

// One query method serves both lists: true asks for the tests under the chosen heading, false for
// the others. Each list has its own search text.
void frmTestEntry::fillHeadingTests()
{
    const qint64 heading = headingOf(m_testHeading);
    TestCatalogue tests = catalogue();
    fillGrid(m_headingTests, tests.headingTestsQuery(heading, true, m_headingSearch->text()));
    fillGrid(m_otherTests, tests.headingTestsQuery(heading, false, m_otherSearch->text()));
}

void frmTestEntry::newReportHeading()
{
    m_headName->clear();
    runCommand([this] {
        // When no number is proposed, the ID field keeps its present content.
        if (const auto free = catalogue().proposeReportHeading())
            m_headId->setText(QString::number(*free));
    });
    m_headName->setFocus();
}

void frmTestEntry::saveReportHeading()
{
    if (!checkRight({kLaboratory, Flag::RB}))
        return;
    Messages &messages = Messages::instance();
    if (m_headName->text().trimmed().isEmpty()) {
        messages.critical(u"Head Name"_s, u"Enter Test Head name please."_s);
        m_headName->setFocus();
        return;
    }
    const qint64 id = m_headId->text().toLongLong();
    // An empty field converts to 0 and is turned away here too, as are 101 and above.
    if (id < 1 || id > 100) {
        messages.critical(u"Head ID"_s, HeadingNumberText);
        m_headId->setFocus();
        return;
    }
    runCommand([&] { catalogue().saveReportHeading(id, m_headName->text()); });
    fillHeadingLists();
    // The lists for choosing a heading on the other tabs hold copies of the names, so they are
    // refilled for a new or renamed heading to appear there.
    fillHeadingBoxes();
}

void frmTestEntry::fillHeadingBoxes()
{
    const auto [headings, values] = TestCatalogue::reportHeadingsQuery();
    runCommand([&] {
        for (QComboBox *list : {m_reportHeading, m_lineHeading, m_testHeading}) {
            // The open test keeps its heading: a refilled list would otherwise show the
            // first one, and the next "Save Test" would store that.
            const QVariant chosen = list->currentData(ItemKeyRole);
            // Refilling changes the current index several times, and for the third list each
            // change would run fillHeadingTests on a half-filled list. The signals are held back
            // and the method calls it once at the end.
            const QSignalBlocker quiet(list);
            FillList(SharedConnection(), headings, values, list, true, false);
            // On the first fill nothing was chosen before, so the entry FillList leaves current is
            // kept.
            const int at = chosen.isValid() ? list->findData(chosen, ItemKeyRole) : -1;
            if (at >= 0)
                list->setCurrentIndex(at);
        }
    });
    fillHeadingTests();
}

void frmTestEntry::deleteReportHeading()
{
    if (!checkRight({kLaboratory, Flag::RD}))
        return;
    Messages &messages = Messages::instance();
    const qint64 id = m_headId->text().toLongLong();
    runCommand([&] {
        TestCatalogue tests = catalogue();
        // The number may have been typed or proposed for a new heading, so it is checked against
        // the stored ones; an empty field is looked up as 0.
        if (!tests.reportHeadingExists(id)) {
            messages.information(u"Delete"_s, u"Double click a heading to delete."_s);
            return;
        }
        if (const auto refusal = tests.reportHeadingDeleteRefusal(id)) {
            messages.critical(u"Delete"_s, *refusal);
            return;
        }
        if (!messages.confirm(u"Delete"_s, u"DO you want to delete the selected record?"_s))
            return;
        tests.deleteReportHeading(id);
    });
    fillHeadingLists();
}

void frmTestEntry::addTestToHeading()
{
    if (!checkRight({kLaboratory, Flag::RB}))
        return;
    const QString code = currentCodeOf(m_otherTests);
    if (code.isEmpty())
        return;
    runCommand([&] { catalogue().assignReportHeading(code, headingOf(m_testHeading)); });
    // Both lists are read again, because the test leaves the one and appears in the other.
    fillHeadingTests();
}

// ---- print order and price lists ----

void frmTestEntry::fillPrintOrder()
{
    fillGrid(m_printOrder,
        catalogue().printOrderQuery(
            m_orderSearch->text(), kindFromLetter(m_orderKind->currentText())));
}

void frmTestEntry::moveTest(int step)
{
    const QString code = currentCodeOf(m_printOrder);
    if (code.isEmpty() || !checkRight({kLaboratory, Flag::RC}))
        return;
    // The neighbour is the one the user sees: with a kind or a search chosen, tests between
    // them in the whole catalogue keep their places.
    const int row = m_printOrder->currentRow();
    // On row 3 a step up gives 2. On row 0 it gives -1, and on the last row a step down gives the
    // row count; the check below stops both, so the ends do not wrap round.
    const int other = row + (step < 0 ? -1 : 1);
    if (row < 0 || other < 0 || other >= m_printOrder->rowCount())
        return;
    const QString neighbour = gridText(m_printOrder, other, u"CODE"_s);
    runCommand([&] { catalogue().swapTests(code, neighbour); });
    fillPrintOrder();
    // The refill loses the selection, so the moved test is looked up by its code and selected at
    // its new place. Further presses then go on moving the same test.
    for (int at = 0; at < m_printOrder->rowCount(); ++at) {
        if (gridText(m_printOrder, at, u"CODE"_s) == code)
            m_printOrder->selectRow(at);
    }
}

// Prints from either tab: with byKind the ticked kinds are passed to the query, otherwise the
// query is asked for without any. If nothing is ticked, an empty list is passed on as it is.
void frmTestEntry::printPriceList(bool byKind)
{
    QList<TestKind> ticked;
    for (int i = 0; i < m_kindTicks.size(); ++i) {
        if (m_kindTicks[i]->isChecked())
            ticked << TestKind(i);
    }
    const auto [sql, values] =
        byKind ? TestCatalogue::priceListQuery(ticked) : TestCatalogue::priceListQuery();
    runCommand([&] {
        const bool heading = Session().ReportHeadingFlag;
        report::SetReportHeader(
            SharedConnection(), u"rptTestPrice"_s, sql, values, heading, heading, true, this);
    });
}

} // namespace vireo
