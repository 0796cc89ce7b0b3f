/*
 * Runs the laboratory result entry screen: the user picks an invoice, walks through its tests and
 * types a result and remarks for each parameter. Control runs downwards: loadInvoice puts the
 * number in the invoice box and fills the header, fillTests lists the tests, fillResults reads the
 * rows of the current test and selectResult puts one row in the edit boxes. The lower steps read
 * the invoice back from the box and the test from the grid, so these must be set first. m_rows
 * mirrors the results grid row by row, and m_editing is the index in it that the save methods
 * write. Beside this, a timer polls the saved alerts and blinks a label that opens their list.
 */
#include "frmTestLabMain.h"

#include "Clock.h"
#include "CommandRunner.h"
#include "KeyFilters.h"
#include "LabAlerts.h"
#include "LabScreenParts.h"
#include "Rights.h"
#include "StatusLine.h"
#include "db/Connection.h"

#include <QFrame>
#include <QGridLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QTimer>

namespace vireo {

using namespace Qt::StringLiterals;

namespace {

constexpr int kLaboratory = 5;

// Only reads the right, to enable or disable controls. The actions themselves call checkRight when
// they run.
bool granted(Flag flag)
{
    return currentUser().rights.has(kLaboratory, flag);
}

// The row must already exist, so callers set the row count first. The grid takes ownership of each
// new item and deletes the one it replaces, which lets the same row be filled again and again.
void setRow(QTableWidget *grid, int row, const QStringList &cells)
{
    for (int c = 0; c < cells.size(); ++c)
        grid->setItem(row, c, new QTableWidgetItem(cells[c]));
}

// Tests the Ctrl bit alone, so Ctrl+Shift+S counts as well.
bool isCtrlS(const QKeyEvent *key)
{
    return key->key() == Qt::Key_S && (key->modifiers() & Qt::ControlModifier);
}

} // namespace

// Works out how the alert label looks until the next poll. With no alerts the label is hidden and
// the quiet interval applies; otherwise each call flips the colour, so the blinking comes from the
// polling itself. Three alerts give "New: 3", in red on one tick and in the other colour on the
// next.
AlertWatch::State AlertWatch::tick(qint64 alerts)
{
    if (alerts == 0)
        return {false, {}, false, QuietInterval};
    m_red = !m_red;
    return {true, u"New: "_s + QString::number(alerts), m_red, BlinkInterval};
}

// The order matters: build creates the widgets that refreshHighest fills and applyRights enables
// or disables. The timer starts at one second, and after its first tick checkAlerts sets the
// interval.
frmTestLabMain::frmTestLabMain(QWidget *parent)
    : QWidget(parent)
    , m_alertTimer(new QTimer(this))
{
    setObjectName(u"frmTestLabMain"_s);
    setWindowTitle(u"Result Entry"_s);
    build();
    // Alerts of invoices older than 30 days go when the screen opens.
    runCommand([] { purgeOldAlerts(SharedConnection(), Clock::today()); });
    refreshHighest();
    applyRights();
    connect(m_alertTimer, &QTimer::timeout, this, &frmTestLabMain::checkAlerts);
    m_alertTimer->start(1000);
}

// Makes a new object over the shared connection for each call, so the screen keeps no entry state
// between commands.
ResultEntry frmTestLabMain::entry() const
{
    return ResultEntry(SharedConnection());
}

void frmTestLabMain::build()
{
    m_invoice = labNumberField(this);
    m_previous = commandButton(this, u"cmdPrevious"_s, u"<"_s);
    m_next = commandButton(this, u"cmdNext"_s, u">"_s);
    m_search = commandButton(this, u"cmdSearch"_s, u"Search"_s);
    auto *visits = commandButton(this, u"cmdVisits"_s, u"Visits"_s);
    m_mrNumber = shownValue(this, u"lblMRNo"_s);
    m_contact = shownValue(this, u"lblContact"_s);
    m_savingDate = shownValue(this, u"lblSavingDate"_s);
    m_patient = shownValue(this, u"lblPatientName"_s);
    m_doctor = shownValue(this, u"lblDoctor"_s);
    m_reportDate = shownValue(this, u"lblReportDate"_s);
    m_testsRequired = shownValue(this, u"lblTestRequired"_s);
    // The first column must stay the test code, because fillResults reads it from there to fetch
    // the rows.
    m_tests = listGrid(this, u"grdTests"_s, {u"Code"_s, u"Name"_s, u"RType"_s, u"Specimen"_s});
    // Columns are addressed by position elsewhere: saveResult rewrites column 6, the result, and
    // togglePrintFlag rewrites column 8, the print flag. A change of order here must be carried
    // over to both and to the row built in fillResults.
    m_results = listGrid(this, u"grdResults"_s,
        {u"TSNO"_s, u"Code"_s, u"TName"_s, u"Heading"_s, u"Des"_s, u"Unit"_s, u"Result"_s,
            u"HeadName"_s, u"PRT"_s});
    m_detail =
        listGrid(this, u"grdDetail"_s, {u"TName"_s, u"Des"_s, u"Unit"_s, u"Result"_s, u"RnSNO"_s});
    m_result = new QPlainTextEdit(this);
    m_result->setObjectName(u"txtResult"_s);
    m_remarks = new QPlainTextEdit(this);
    m_remarks->setObjectName(u"txtRemarks"_s);
    // A few lines each: the grids above are what the technician reads.
    // Tab leaves the box, so the tests can be walked from the keyboard.
    for (QPlainTextEdit *box : {m_result, m_remarks}) {
        box->setMaximumHeight(72);
        box->setTabChangesFocus(true);
    }
    m_saveResult = commandButton(this, u"cmdSaveResult"_s, u"Save"_s);
    m_saveResult->setToolTip(u"Ctl + S"_s);
    m_saveRemarks = commandButton(this, u"cmdSaveRemarks"_s, u"Save"_s);
    m_saveRemarks->setToolTip(u"Ctl + S"_s);
    m_refresh = commandButton(this, u"cmdRefresh"_s, u"Refresh"_s);
    m_edit = commandButton(this, u"cmdEdit"_s, u"Edit"_s);
    m_report = commandButton(this, u"cmdReport"_s, u"Report"_s);
    auto *close = commandButton(this, u"cmdClose"_s, u"Close"_s);
    m_newTest = new QLabel(u"NEW TEST"_s, this);
    m_newTest->setObjectName(u"lblNewTest"_s);
    m_newTest->hide();
    m_alerts = new QListWidget(this);
    m_alerts->setObjectName(u"lstAlerts"_s);
    m_alerts->hide();
    m_searchFrame = new QFrame(this);
    m_searchFrame->setObjectName(u"fraSearch"_s);
    m_searchText = new QLineEdit(m_searchFrame);
    m_searchText->setObjectName(u"txtSearch"_s);
    // The invoice has to stay in column 6, where the double-click handler reads it.
    m_searchList = listGrid(m_searchFrame, u"grdSearch"_s,
        {u"MRNO"_s, u"PID"_s, u"PName"_s, u"Gender"_s, u"Address"_s, u"PContactNo"_s, u"Invno"_s});
    auto *searchLayout = new QVBoxLayout(m_searchFrame);
    searchLayout->addWidget(new QLabel(u"Search"_s, m_searchFrame));
    searchLayout->addWidget(m_searchText);
    searchLayout->addWidget(m_searchList);
    m_searchFrame->hide();
    m_visits = new QListWidget(this);
    m_visits->setObjectName(u"lstVisits"_s);
    m_visits->hide();

    auto *header = new QGridLayout;
    header->addWidget(new QLabel(u"Lab No."_s, this), 0, 0);
    header->addWidget(m_invoice, 0, 1);
    header->addWidget(m_previous, 0, 2);
    header->addWidget(m_next, 0, 3);
    header->addWidget(m_search, 0, 4);
    header->addWidget(visits, 0, 5);
    header->addWidget(m_newTest, 0, 6);
    const QList<std::pair<QString, QLabel *>> shown {{u"MR.No:"_s, m_mrNumber},
        {u"Contact #"_s, m_contact}, {u"Saving Date:"_s, m_savingDate},
        {u"Patient Name:"_s, m_patient}, {u"Doctor:"_s, m_doctor},
        {u"Report Date:"_s, m_reportDate}, {u"Test Required:"_s, m_testsRequired}};
    for (int i = 0; i < shown.size(); ++i) {
        header->addWidget(new QLabel(shown[i].first, this), 1 + i / 3, (i % 3) * 2);
        header->addWidget(shown[i].second, 1 + i / 3, (i % 3) * 2 + 1);
    }
    auto *entryBoxes = new QGridLayout;
    entryBoxes->addWidget(new QLabel(u"Result :"_s, this), 0, 0);
    entryBoxes->addWidget(m_result, 0, 1);
    entryBoxes->addWidget(m_saveResult, 0, 2);
    entryBoxes->addWidget(new QLabel(u"Remarks:"_s, this), 1, 0);
    entryBoxes->addWidget(m_remarks, 1, 1);
    entryBoxes->addWidget(m_saveRemarks, 1, 2);
    auto *commands = new QHBoxLayout;
    for (QPushButton *button : {m_refresh, m_edit, m_report, close})
        commands->addWidget(button);
    commands->addStretch();
    auto *lists = new QHBoxLayout;
    lists->addWidget(m_alerts);
    lists->addWidget(m_searchFrame);
    lists->addWidget(m_visits);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(header);
    layout->addLayout(lists);
    layout->addWidget(m_tests, 1);
    layout->addWidget(m_results, 2);
    layout->addWidget(m_detail, 1);
    layout->addLayout(entryBoxes);
    layout->addLayout(commands);

    // Only the widgets listed here pass their events to eventFilter; a new shortcut there also
    // needs its widget in this list.
    for (QObject *watched : {static_cast<QObject *>(m_invoice), static_cast<QObject *>(m_result),
             static_cast<QObject *>(m_remarks), static_cast<QObject *>(m_previous),
             static_cast<QObject *>(m_next), static_cast<QObject *>(m_saveResult),
             static_cast<QObject *>(m_saveRemarks), static_cast<QObject *>(m_newTest),
             static_cast<QObject *>(m_searchText), static_cast<QObject *>(m_searchList)})
        watched->installEventFilter(this);
    connect(m_previous, &QPushButton::clicked, this, [this] { step(-1); });
    connect(m_next, &QPushButton::clicked, this, [this] { step(+1); });
    connect(m_refresh, &QPushButton::clicked, this, &frmTestLabMain::refreshHighest);
    connect(m_saveResult, &QPushButton::clicked, this, &frmTestLabMain::saveResult);
    connect(m_saveRemarks, &QPushButton::clicked, this, &frmTestLabMain::saveRemarks);
    connect(m_report, &QPushButton::clicked, this, [this] {
        if (checkRight({kLaboratory, Flag::Rh}))
            emit reportRequested(invoiceNumber());
    });
    connect(close, &QPushButton::clicked, this, &frmTestLabMain::closeRequested);
    connect(m_search, &QPushButton::clicked, this, &frmTestLabMain::showSearch);
    connect(visits, &QPushButton::clicked, this, &frmTestLabMain::showVisits);
    // Any change of the current test, by a click or by the arrow keys, loads its rows.
    connect(
        m_tests, &QTableWidget::currentCellChanged, this, [this](int row, int, int previousRow) {
            // Moving sideways within a row keeps the same test, so nothing is read again and the
            // text being typed stays.
            if (row != previousRow)
                fillResults(0);
        });
    connect(
        m_results, &QTableWidget::currentCellChanged, this, [this](int row) { selectResult(row); });
    connect(m_results, &QTableWidget::cellDoubleClicked, this,
        [this](int row) { togglePrintFlag(row); });
    connect(m_searchText, &QLineEdit::textChanged, this, &frmTestLabMain::fillSearch);
    connect(m_searchList, &QTableWidget::cellDoubleClicked, this, [this](int row) {
        const qint64 invoice = m_searchList->item(row, 6)->text().toLongLong();
        m_searchFrame->hide();
        loadInvoice(invoice);
    });
    connect(m_alerts, &QListWidget::itemDoubleClicked, this, [this](QListWidgetItem *item) {
        m_alerts->hide();
        loadInvoice(item->data(Qt::UserRole).toLongLong());
    });
    connect(m_visits, &QListWidget::itemDoubleClicked, this, [this](QListWidgetItem *item) {
        const qint64 invoice = item->data(Qt::UserRole).toLongLong();
        m_visits->hide();
        // Choosing the invoice already on screen only closes the list, without a reload that would
        // replace the text in the edit boxes.
        if (invoice != invoiceNumber())
            loadInvoice(invoice);
    });
}

// Handles the keyboard shortcuts of the screen and the click on the alert label, which is a plain
// QLabel without a clicked signal. Returning true ends the event here; whatever isn't handled goes
// on to the base class.
bool frmTestLabMain::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::MouseButtonPress && watched == m_newTest) {
        showAlerts();
        return true;
    }
    // The filter runs before the box handles its own focus and mouse events, and a click would
    // then clear the selection. Selecting from a zero timer happens after those events.
    if (event->type() == QEvent::FocusIn && watched == m_invoice)
        QTimer::singleShot(0, m_invoice, &QLineEdit::selectAll);
    if (event->type() != QEvent::KeyPress)
        return QWidget::eventFilter(watched, event);
    const auto *key = static_cast<QKeyEvent *>(event);
    const bool enter = key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter;
    if (watched == m_invoice) {
        // Enter in an empty box is passed on, since there is no number to load.
        if (enter && !m_invoice->text().isEmpty()) {
            loadInvoice(invoiceNumber());
            return true;
        }
        // The arrow keys change the invoice here and so don't move the text cursor in the box.
        if (key->key() == Qt::Key_Left || key->key() == Qt::Key_Right) {
            step(key->key() == Qt::Key_Left ? -1 : +1);
            return true;
        }
    }
    if ((watched == m_previous || watched == m_next) &&
        (enter || key->key() == Qt::Key_Left || key->key() == Qt::Key_Right)) {
        // An arrow key gives its own direction whichever button has the focus, while Enter follows
        // the button: Right on the previous button steps +1, Enter on it steps -1.
        step(key->key() == Qt::Key_Left || (enter && watched == m_previous) ? -1 : +1);
        return true;
    }
    if ((watched == m_result && isCtrlS(key)) || (watched == m_saveResult && enter)) {
        saveResult();
        return true;
    }
    if ((watched == m_remarks && isCtrlS(key)) || (watched == m_saveRemarks && enter)) {
        saveRemarks();
        return true;
    }
    if ((watched == m_searchText || watched == m_searchList) && key->key() == Qt::Key_Escape) {
        m_searchFrame->hide();
        m_invoice->setFocus();
        return true;
    }
    if (watched == m_searchList && enter && m_searchList->currentRow() >= 0) {
        // Enter raises the grid's own double-click signal, so keyboard and mouse open the invoice
        // through the same handler.
        emit m_searchList->cellDoubleClicked(m_searchList->currentRow(), 0);
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

// Sets the enabled state from the user's rights as they are when the screen is built; nothing here
// calls it again later.
void frmTestLabMain::applyRights()
{
    const bool entering = granted(Flag::Rg);
    for (QWidget *command : {static_cast<QWidget *>(m_refresh), static_cast<QWidget *>(m_edit),
             static_cast<QWidget *>(m_saveResult), static_cast<QWidget *>(m_saveRemarks),
             static_cast<QWidget *>(m_previous), static_cast<QWidget *>(m_next),
             static_cast<QWidget *>(m_result)})
        command->setEnabled(entering);
    m_report->setEnabled(granted(Flag::Rh));
    m_search->setEnabled(granted(Flag::Rh));
}

// The invoice box is the one place the current number is kept. Empty or non-numeric text gives 0.
qint64 frmTestLabMain::invoiceNumber() const
{
    return m_invoice->text().toLongLong();
}

// Reads the upper limit for step and opens that invoice. Invoices added afterwards can't be
// reached by stepping until this runs again, through the Refresh button.
void frmTestLabMain::refreshHighest()
{
    runCommand([this] { m_highest = entry().highestInvoice(); });
    loadInvoice(m_highest);
}

// Stays between 1 and m_highest and does nothing at either end. With a highest invoice of 250, a
// step forward from 249 loads 250, and another one is ignored.
void frmTestLabMain::step(int direction)
{
    const qint64 current = invoiceNumber();
    if (direction < 0 && current > 1)
        loadInvoice(current - 1);
    else if (direction > 0 && m_highest > current)
        loadInvoice(current + 1);
}

void frmTestLabMain::loadInvoice(qint64 invoice)
{
    // Must come before fillTests, which takes the invoice from this box rather than from the
    // parameter.
    m_invoice->setText(QString::number(invoice));
    runCommand([this, invoice] {
        ResultEntry results = entry();
        if (const auto header = results.header(invoice, Clock::now().time())) {
            m_mrNumber->setText(header->mrNumber);
            m_patient->setText(header->patientName);
            m_contact->setText(header->contact);
            m_doctor->setText(header->doctor);
            m_savingDate->setText(header->savingDate);
            m_reportDate->setText(header->reportDate);
            // Kept for showVisits, which looks up the patient's invoices by this id.
            m_patientId = header->patientId;
        }
        m_testsRequired->setText(results.testsRequired(invoice));
    });
    fillTests();
}

// Lists the tests of the current invoice, makes the first one current and loads its rows. With no
// tests, fillResults still runs and empties the lower grids and boxes.
void frmTestLabMain::fillTests()
{
    QList<OrderedTest> tests;
    runCommand([&] { tests = entry().tests(invoiceNumber()); });
    {
        // Filling moves the current test; the first test's rows are loaded once, below.
        const QSignalBlocker quiet(m_tests);
        m_tests->setRowCount(int(tests.size()));
        for (int row = 0; row < tests.size(); ++row)
            setRow(m_tests, row,
                {tests[row].code, tests[row].name, tests[row].reportType, tests[row].specimen});
        if (!tests.isEmpty())
            m_tests->selectRow(0);
    }
    fillResults(0);
}

// Reads the rows of the current test again and selects the given one. Callers pass 0 for a newly
// chosen test, or the row being worked on after a save so that the user keeps their place.
void frmTestLabMain::fillResults(int selectRow)
{
    // Without a current test the first one is used; the row count check below covers an empty
    // grid.
    const int testRow = m_tests->currentRow() < 0 ? 0 : m_tests->currentRow();
    m_rows.clear();
    if (m_tests->rowCount() > 0)
        runCommand(
            [&] { m_rows = entry().results(invoiceNumber(), m_tests->item(testRow, 0)->text()); });
    // Signals stay blocked until the method returns, so refilling the grid doesn't call
    // selectResult for rows in passing. That is why it is called directly at the end.
    const QSignalBlocker quiet(m_results);
    m_results->setRowCount(int(m_rows.size()));
    for (int row = 0; row < m_rows.size(); ++row) {
        const ResultRow &r = m_rows[row];
        setRow(m_results, row,
            {QString::number(r.line), r.code, r.testName, r.headingText, r.name, r.unit, r.result,
                r.reportHeading, r.printFlag});
    }
    // No row is being edited from here until selectResult picks one, and both save methods refuse
    // to write while this is -1.
    m_editing = -1;
    m_detail->setRowCount(0);
    m_result->clear();
    m_remarks->clear();
    if (!m_rows.isEmpty()) {
        // The list may be shorter than when the row was chosen: row 7 of a list that now has 5
        // rows becomes 4. The check for an empty list has to come first, since std::clamp needs
        // its upper bound to be no lower than 0.
        const int row = std::clamp(selectRow, 0, int(m_rows.size()) - 1);
        m_results->setCurrentCell(row, 0);
        selectResult(row);
    }
}

// Makes a row the one the save methods write, and copies it to the detail line and the edit boxes.
// It reads m_rows, not the grid, so that list must be up to date before the call.
void frmTestLabMain::selectResult(int row)
{
    // An emptied grid reports its current row as -1, and m_rows may be shorter than the grid while
    // a fill is under way.
    if (row < 0 || row >= m_rows.size())
        return;
    const ResultRow &r = m_rows[row];
    m_editing = row;
    m_detail->setRowCount(1);
    setRow(m_detail, 0, {r.testName, r.name, r.unit, r.result, QString::number(r.running)});
    m_result->setPlainText(r.result);
    m_result->selectAll(); // typing replaces the old result
    m_remarks->setPlainText(r.remarks);
}

void frmTestLabMain::saveResult()
{
    // The right is tested here as well because Ctrl+S reaches this method without the button.
    if (m_editing < 0 || !checkRight({kLaboratory, Flag::Rg}))
        return;
    // Kept in a local because selectResult below moves m_editing on to the next row.
    const int row = m_editing;
    const QString typed = m_result->toPlainText().trimmed();
    // Starts as false, so the screen takes over the typed text only when the entry object reports
    // that it was written.
    bool saved = false;
    runCommand([&] { saved = entry().saveResult(m_rows[row], typed); });
    if (!saved) {
        // The row was not written: what is shown is read again from the database.
        fillResults(row);
        return;
    }
    StatusLine::post(tr("Result saved: %1").arg(m_rows[row].name));
    // The list and the grid cell are updated by hand, which saves reading the whole test again.
    // Both must change, since selectResult takes its text from the list.
    m_rows[row].result = typed;
    m_results->item(row, 6)->setText(typed);
    // On to the next parameter, so that its result can be typed at once.
    const int next = row + 1 < m_rows.size() ? row + 1 : row;
    m_results->setCurrentCell(next, 0);
    // The grid signals only a real change of cell. On the last parameter the row stays the same,
    // so this direct call is what refreshes the detail line and the box.
    selectResult(next);
    m_result->setFocus();
}

// Writes the remarks by invoice and line, then reads the rows again, so that the remarks held in
// m_rows come from the database.
void frmTestLabMain::saveRemarks()
{
    if (m_editing < 0 || !checkRight({kLaboratory, Flag::Rg}))
        return;
    const int row = m_editing;
    runCommand([&] {
        entry().saveRemarks(m_rows[row].invoice, m_rows[row].line, m_remarks->toPlainText());
        StatusLine::post(tr("Remarks saved: %1").arg(m_rows[row].name));
    });
    fillResults(row);
}

// Takes the new flag from the entry object and shows it in the grid, so the switching rule itself
// lives there and not in the screen.
void frmTestLabMain::togglePrintFlag(int row)
{
    if (row < 0 || row >= m_rows.size() || !checkRight({kLaboratory, Flag::Rg}))
        return;
    runCommand([&] { m_rows[row].printFlag = entry().togglePrintFlag(m_rows[row]); });
    m_results->item(row, 8)->setText(m_rows[row].printFlag);
}

// Runs on each timer tick: counts the alerts, lets m_watch decide on the look of the label and
// sets the time to the next tick. The count starts at 0, which hides the label if no count is
// obtained.
void frmTestLabMain::checkAlerts()
{
    qint64 alerts = 0;
    runCommand([&] { alerts = entry().savedAlertCount(); });
    const AlertWatch::State state = m_watch.tick(alerts);
    m_newTest->setVisible(state.visible);
    m_newTest->setText(state.text);
    m_newTest->setStyleSheet(state.red ? u"color: red"_s : u"color: #0000C0"_s);
    m_alertTimer->setInterval(state.nextInterval);
}

void frmTestLabMain::showAlerts()
{
    m_alerts->clear();
    runCommand([this] {
        for (const TestAlertRow &alert : entry().savedAlerts()) {
            // Passing the list as parent adds the item to it and hands over ownership. The three
            // texts go into one arg call, so a percent sign in one of them isn't taken as a
            // placeholder for the next.
            auto *item = new QListWidgetItem(u"%1   %2   %3   %4"_s.arg(alert.invoice)
                                                 .arg(alert.mrNumber, alert.code, alert.testName),
                m_alerts);
            // The double-click handler loads the invoice from this value and doesn't have to parse
            // the text shown.
            item->setData(Qt::UserRole, alert.invoice);
        }
    });
    m_alerts->show();
    m_alerts->setFocus();
}

void frmTestLabMain::showSearch()
{
    if (!checkRight({kLaboratory, Flag::Rh}))
        return;
    m_searchText->clear();
    // Clearing the box signals a change only if it held text. When it was already empty, this call
    // is what fills the list.
    fillSearch();
    m_searchFrame->show();
    m_searchText->setFocus();
}

// Runs on every change of the search text and replaces the whole list with the matches for it.
void frmTestLabMain::fillSearch()
{
    QList<LabPatientRow> found;
    runCommand([&] { found = entry().searchInvoices(m_searchText->text()); });
    m_searchList->setRowCount(int(found.size()));
    for (int row = 0; row < found.size(); ++row) {
        const LabPatientRow &p = found[row];
        setRow(m_searchList, row,
            {p.mrNumber, QString::number(p.patientId), p.name, p.gender, p.address, p.contact,
                QString::number(p.invoice)});
    }
}

// Lists the invoices of the patient last loaded, each item carrying its invoice number for the
// double-click handler.
void frmTestLabMain::showVisits()
{
    QList<InvoiceVisit> visits;
    runCommand([&] { visits = entry().patientInvoices(m_patientId); });
    m_visits->clear();
    if (visits.size() <= 1)
        return; // a single invoice needs no list
    for (const InvoiceVisit &visit : std::as_const(visits)) {
        auto *item = new QListWidgetItem(
            u"%1   %2   %3"_s.arg(visit.date, visit.mrNumber).arg(visit.invoice), m_visits);
        item->setData(Qt::UserRole, visit.invoice);
    }
    m_visits->show();
    m_visits->setFocus();
}

} // namespace vireo
