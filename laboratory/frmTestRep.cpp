/*
 * Shows one lab invoice with its tests and prints them one kind at a time or as a combined report.
 * Typing, stepping, the search list and the MR number all end in loadInvoice(), which writes the
 * lab number into its field; the other methods read the current invoice back from there. m_listed
 * and m_found mirror the rows of the test grid and the search grid, so a row number is also an
 * index into them. Queries, stored choices and printing run inside runCommand(). A screen opened
 * for one visit runs the same code with m_readOnly set, which locks the fields and turns commands
 * away.
 */
#include "frmTestRep.h"

#include "Clock.h"
#include "CommandRunner.h"
#include "DataHelpers.h"
#include "KeyFilters.h"
#include "LabScreenParts.h"
#include "Messages.h"
#include "ResultEntry.h"
#include "Rights.h"
#include "Settings.h"
#include "Workstation.h"
#include "db/Connection.h"
#include "report/ReportLauncher.h"

#include <QCheckBox>
#include <QFrame>
#include <QGridLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPushButton>
#include <QRadioButton>
#include <QTableWidget>
#include <QTimer>

namespace vireo {

using namespace Qt::StringLiterals;

namespace {

constexpr int kLaboratory = 5;

// Decides only whether buttons are enabled. moveTest() and printReport() ask checkRight() again
// when they run, because a double click on the grid reaches printReport() without going through
// its button.
bool granted(Flag flag)
{
    return currentUser().rights.has(kLaboratory, flag);
}

} // namespace

frmTestRep::frmTestRep(QWidget *parent)
    : QWidget(parent)
    , m_highestTimer(new QTimer(this))
{
    start();
}

frmTestRep::frmTestRep(const QString &visitMrNumber, QWidget *parent)
    : QWidget(parent)
    , m_highestTimer(new QTimer(this))
    , m_readOnly(true)
    , m_visitMrNumber(visitMrNumber)
{
    // Called from the body, not earlier, because start() reads m_readOnly and m_visitMrNumber,
    // which the initialisers above have set by now.
    start();
}

// Shared by both constructors. The order matters: build() creates the widgets everything else
// touches, and refreshHighest() must run before loadInvoice(m_highest), or the screen would open
// on invoice 0.
void frmTestRep::start()
{
    setObjectName(u"frmTestRep"_s);
    setWindowTitle(u"Test Report"_s);
    build();
    runCommand([this] {
        const bool combined = reports().combinedChosen();
        // Ticking the box from the stored choice would otherwise fire toggled and make
        // combinedToggled() store the same choice again. With the signal blocked, the visibility
        // of the reports line has to be set here by hand.
        const QSignalBlocker quiet(m_combined);
        m_combined->setChecked(combined);
        m_reportsLine->setVisible(!combined);
    });
    refreshHighest();
    if (m_readOnly) {
        // Locked to the visit before anything is shown: no other patient's results appear.
        m_invoice->setReadOnly(true);
        m_mrNumber->setReadOnly(true);
        // Read-only fields still accept setText(), so loadInvoice() can fill them. The MR number
        // is put in first, so it shows even when the visit has no invoice to load.
        m_mrNumber->setText(m_visitMrNumber);
        m_search->setEnabled(false);
        lookUpMrNumber(m_visitMrNumber);
    } else {
        loadInvoice(m_highest);
    }
    applyRights();
    connect(m_highestTimer, &QTimer::timeout, this, &frmTestRep::refreshHighest);
    // The highest lab number is read again every 4 seconds, so that "next" can reach invoices
    // saved while this screen is open.
    m_highestTimer->start(4000);
}

// Builds a new object for each use and passes the screen's read-only state on to it. Code here
// should get its TestReports from this method, or that state is lost.
TestReports frmTestRep::reports() const
{
    TestReports printing(SharedConnection(), workstation::computerName());
    printing.setReadOnly(m_readOnly);
    return printing;
}

void frmTestRep::build()
{
    m_invoice = labNumberField(this);
    m_previous = commandButton(this, u"cmdPrevious"_s, u"<"_s);
    m_next = commandButton(this, u"cmdNext"_s, u">"_s);
    m_search = commandButton(this, u"cmdSearch"_s, u"Search"_s);
    m_mrNumber = new QLineEdit(this);
    m_mrNumber->setObjectName(u"txtMRNo"_s);
    m_mrNumber->setMaxLength(12);
    m_contact = shownValue(this, u"lblContact"_s);
    m_savingDate = shownValue(this, u"lblSavingDate"_s);
    m_patient = shownValue(this, u"lblPatientName"_s);
    m_doctor = shownValue(this, u"lblDoctor"_s);
    m_reportDate = shownValue(this, u"lblReportDate"_s);
    m_testsRequired = shownValue(this, u"lblTestRequired"_s);
    m_showAll = new QRadioButton(u"Show All"_s, this);
    m_showAll->setObjectName(u"optShowAll"_s);
    m_showAll->setChecked(true);
    m_showNew = new QRadioButton(u"Show New Only"_s, this);
    m_showNew->setObjectName(u"optShowNew"_s);
    m_reportsLine = new QLabel(u"Reports : "_s, this);
    m_reportsLine->setObjectName(u"lblReports"_s);
    m_tests = listGrid(this, u"grdTests"_s, {u"Code"_s, u"Name"_s, u"RTYpe"_s, u"HeadName"_s});
    m_tests->setToolTip(u"Double click to show test report"_s);
    m_testUp = commandButton(this, u"cmdTestUp"_s, u"Test Up"_s);
    m_testDown = commandButton(this, u"cmdTestDown"_s, u"Test Down"_s);
    m_combined = new QCheckBox(u"Combined Report"_s, this);
    m_combined->setObjectName(u"chkCombined"_s);
    m_report = commandButton(this, u"cmdReport"_s, u"Report"_s);
    auto *close = commandButton(this, u"cmdClose"_s, u"Close"_s);
    // Hidden until the search button: the newest visits with a lab invoice.
    m_searchFrame = new QFrame(this);
    m_searchFrame->setObjectName(u"fraSearch"_s);
    m_searchFrame->setFrameShape(QFrame::StyledPanel);
    m_searchText = new QLineEdit(m_searchFrame);
    m_searchText->setObjectName(u"txtSearch"_s);
    m_searchList = listGrid(m_searchFrame, u"grdSearch"_s,
        {u"MRNO"_s, u"PID"_s, u"PName"_s, u"Gender"_s, u"Address"_s, u"PContactNo"_s, u"Invno"_s});
    auto *searchLayout = new QVBoxLayout(m_searchFrame);
    searchLayout->addWidget(new QLabel(u"Search"_s, m_searchFrame));
    searchLayout->addWidget(m_searchText);
    searchLayout->addWidget(m_searchList);
    m_searchFrame->hide();

    auto *header = new QGridLayout;
    header->addWidget(new QLabel(u"Tests Printing"_s, this), 0, 0, 1, 6);
    header->addWidget(new QLabel(u"Lab No."_s, this), 1, 0);
    header->addWidget(m_invoice, 1, 1);
    header->addWidget(m_previous, 1, 2);
    header->addWidget(m_next, 1, 3);
    header->addWidget(m_search, 1, 4);
    header->addWidget(new QLabel(u"MR.No:"_s, this), 1, 5);
    header->addWidget(m_mrNumber, 1, 6);
    const QList<std::pair<QString, QLabel *>> shown {{u"Contact #"_s, m_contact},
        {u"Saving Date:"_s, m_savingDate}, {u"Patient Name:"_s, m_patient},
        {u"Doctor:"_s, m_doctor}, {u"Report Date:"_s, m_reportDate},
        {u"Test Required:"_s, m_testsRequired}};
    // Three caption and value pairs to a row, starting at grid row 2. For example i = 4, "Report
    // Date:", gives row 2 + 4 / 3 = 3, with the caption in column (4 % 3) * 2 = 2 and the value in
    // column 3.
    for (int i = 0; i < shown.size(); ++i) {
        header->addWidget(new QLabel(shown[i].first, this), 2 + i / 3, (i % 3) * 2);
        header->addWidget(shown[i].second, 2 + i / 3, (i % 3) * 2 + 1);
    }
    auto *options = new QHBoxLayout;
    options->addWidget(m_showAll);
    options->addWidget(m_showNew);
    options->addWidget(m_reportsLine, 1);
    auto *commands = new QHBoxLayout;
    for (QWidget *command : {static_cast<QWidget *>(m_testUp), static_cast<QWidget *>(m_testDown),
             static_cast<QWidget *>(m_combined), static_cast<QWidget *>(m_report),
             static_cast<QWidget *>(close)})
        commands->addWidget(command);
    commands->addStretch();
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(header);
    layout->addWidget(m_searchFrame, 1);
    layout->addLayout(options);
    layout->addWidget(m_tests, 1);
    layout->addLayout(commands);

    for (QObject *watched : {static_cast<QObject *>(m_invoice), static_cast<QObject *>(m_mrNumber),
             static_cast<QObject *>(m_previous), static_cast<QObject *>(m_next),
             static_cast<QObject *>(m_searchText), static_cast<QObject *>(m_searchList)})
        watched->installEventFilter(this);
    // Another invoice, however it was reached (typed, picked, stepped to), starts on "Show All".
    connect(m_invoice, &QLineEdit::textChanged, this, [this] { m_showAll->setChecked(true); });
    connect(m_previous, &QPushButton::clicked, this, [this] { step(-1); });
    connect(m_next, &QPushButton::clicked, this, [this] { step(+1); });
    // The radio buttons use clicked, not toggled: the setChecked() made when the lab number
    // changes must not start a second load from inside loadInvoice().
    connect(m_showAll, &QRadioButton::clicked, this,
        [this] { loadInvoice(m_invoice->text().toLongLong()); });
    connect(m_showNew, &QRadioButton::clicked, this,
        [this] { loadInvoice(m_invoice->text().toLongLong()); });
    connect(m_testUp, &QPushButton::clicked, this, [this] { moveTest(-1); });
    connect(m_testDown, &QPushButton::clicked, this, [this] { moveTest(+1); });
    connect(m_combined, &QCheckBox::toggled, this, &frmTestRep::combinedToggled);
    connect(m_report, &QPushButton::clicked, this, &frmTestRep::printReport);
    // The signal's row and column are dropped; printReport() takes the grid's current row instead.
    connect(m_tests, &QTableWidget::cellDoubleClicked, this, &frmTestRep::printReport);
    connect(close, &QPushButton::clicked, this, &frmTestRep::closeRequested);
    connect(m_search, &QPushButton::clicked, this, &frmTestRep::showSearch);
    connect(m_searchText, &QLineEdit::textChanged, this, &frmTestRep::fillSearch);
    connect(m_searchList, &QTableWidget::cellDoubleClicked, this, &frmTestRep::pickSearchRow);
}

// Handles keys for the six widgets registered in build(). Returning true swallows the key;
// whatever is not handled goes on to QWidget, so ordinary typing still works.
bool frmTestRep::eventFilter(QObject *watched, QEvent *event)
{
    // Going back to the lab or MR number leaves the search.
    if (event->type() == QEvent::FocusIn && (watched == m_invoice || watched == m_mrNumber))
        closeSearch();
    if (event->type() != QEvent::KeyPress)
        return QWidget::eventFilter(watched, event);
    const int key = static_cast<QKeyEvent *>(event)->key();
    const bool enter = key == Qt::Key_Return || key == Qt::Key_Enter;
    if (watched == m_invoice && !m_readOnly) {
        if (enter && !m_invoice->text().isEmpty()) {
            loadInvoice(m_invoice->text().toLongLong());
            return true;
        }
        // In the lab number field the left and right arrows change the invoice instead of moving
        // the text cursor.
        if (key == Qt::Key_Left || key == Qt::Key_Right) {
            step(key == Qt::Key_Left ? -1 : +1);
            return true;
        }
    }
    if (watched == m_mrNumber && enter && !m_readOnly) {
        lookUpMrNumber(m_mrNumber->text().trimmed());
        return true;
    }
    // A push button reacts to the space bar by itself, but Enter depends on its being a default
    // button in a dialog, so Enter is handled here.
    if ((watched == m_previous || watched == m_next) && enter) {
        step(watched == m_previous ? -1 : +1);
        return true;
    }
    if ((watched == m_searchText || watched == m_searchList) && key == Qt::Key_Escape) {
        closeSearch();
        m_invoice->setFocus();
        return true;
    }
    if (watched == m_searchList && enter && m_searchList->currentRow() >= 0) {
        pickSearchRow(m_searchList->currentRow());
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

// Stepping through invoices needs the same right as printing, while reordering tests needs its
// own. Read-only mode overrides both, whatever the user has been granted.
void frmTestRep::applyRights()
{
    for (QPushButton *button : {m_report, m_previous, m_next})
        button->setEnabled(granted(Flag::Rh) && !m_readOnly);
    m_testUp->setEnabled(granted(Flag::RC) && !m_readOnly);
    m_testDown->setEnabled(granted(Flag::RC) && !m_readOnly);
    m_combined->setEnabled(!m_readOnly);
}

// m_highest is assigned only after the query has returned, so a query that fails leaves the last
// known number in place.
void frmTestRep::refreshHighest()
{
    runCommand([this] { m_highest = ResultEntry(SharedConnection()).highestInvoice(); });
}

// Keeps steps between 1 and m_highest. With m_highest at 120, "next" on 120 does nothing and
// "previous" on 1 does nothing. An empty field counts as 0, so "previous" is ignored and "next"
// loads invoice 1.
void frmTestRep::step(int direction)
{
    if (m_readOnly)
        return; // the lab number is locked
    const qint64 current = m_invoice->text().toLongLong();
    if (direction < 0 && current > 1)
        loadInvoice(current - 1);
    else if (direction > 0 && current < m_highest)
        loadInvoice(current + 1);
}

bool frmTestRep::newOnly() const
{
    return m_showNew->isChecked();
}

void frmTestRep::loadInvoice(qint64 invoice)
{
    // Must come first. fillTests() reads the number from this field, and a changed text switches
    // back to "Show All" before newOnly() is asked. Loading the same number again leaves the text
    // unchanged, so "Show New Only" survives a reload.
    m_invoice->setText(QString::number(invoice));
    fillTests();
    runCommand([this, invoice] {
        TestReports printing = reports();
        const auto header =
            ResultEntry(SharedConnection())
                .header(invoice, Clock::now().time(), ResultEntry::HeaderStyle::Report);
        if (header) {
            m_mrNumber->setText(header->mrNumber);
            m_patient->setText(header->patientName);
            m_contact->setText(header->contact);
            m_doctor->setText(header->doctor);
            m_savingDate->setText(header->savingDate);
            m_reportDate->setText(header->reportDate);
        }
        // Filled even while the label is hidden by the combined choice, so it is already right
        // when the box is unticked.
        m_reportsLine->setText(printing.reportsLine(invoice, newOnly()));
        m_testsRequired->setText(printing.testNames(invoice, newOnly()).join(u",  "_s));
    });
}

void frmTestRep::fillTests()
{
    // Emptied first, so that a failed query leaves an empty grid and not the tests of the previous
    // invoice.
    m_listed.clear();
    runCommand([this] { m_listed = reports().tests(m_invoice->text().toLongLong(), newOnly()); });
    m_tests->setRowCount(int(m_listed.size()));
    for (int row = 0; row < m_listed.size(); ++row) {
        const PrintableTest &test = m_listed[row];
        const QStringList cells {test.code, test.name, test.reportType, test.reportHeading};
        for (int c = 0; c < cells.size(); ++c)
            m_tests->setItem(row, c, new QTableWidgetItem(cells[c]));
    }
    // Gives moveTest() and printReport(), which work on the current row, a test to start from.
    if (!m_listed.isEmpty())
        m_tests->selectRow(0);
}

// The read-only check also covers calls from outside, since the method is public: an MR number
// other than the locked one is ignored. When no invoice is found the number stays 0 and the screen
// keeps what it shows.
void frmTestRep::lookUpMrNumber(const QString &mrNumber)
{
    if (m_readOnly && mrNumber != m_visitMrNumber)
        return;
    qint64 invoice = 0;
    runCommand([&] { invoice = reports().newestInvoiceOf(mrNumber); });
    if (invoice > 0)
        loadInvoice(invoice);
}

// Swaps the selected test with the one listed above (-1) or below (+1). From row 2 a step of -1
// swaps with row 1; from row 0 the neighbour would be -1 and nothing happens. The bounds are
// tested before checkRight(), so a move past either end stops without asking for the right.
void frmTestRep::moveTest(int step)
{
    const int row = m_tests->currentRow();
    const int neighbour = row + step;
    if (row < 0 || neighbour < 0 || neighbour >= m_listed.size() ||
        !checkRight({kLaboratory, Flag::RC}))
        return;
    if (m_readOnly) {
        Messages::instance().critical(u"Read only"_s, ReadOnlyResultsText);
        return;
    }
    // A copy, because fillTests() replaces m_listed. The code is then used to find the test in its
    // new row.
    const QString code = m_listed[row].code;
    runCommand(
        [&] { TestCatalogue(SharedConnection()).swapTests(code, m_listed[neighbour].code); });
    fillTests();
    // fillTests() has selected row 0; this puts the selection back on the moved test, so repeated
    // clicks keep moving the same one.
    for (int r = 0; r < m_listed.size(); ++r) {
        if (m_listed[r].code == code)
            m_tests->selectRow(r);
    }
}

void frmTestRep::showSearch()
{
    if (m_readOnly)
        return;
    {
        // clear() would run fillSearch() through textChanged, but only if there was text to clear.
        // Blocking the signal and calling fillSearch() below gives exactly one query in both
        // cases.
        const QSignalBlocker quiet(m_searchText);
        m_searchText->clear();
    }
    fillSearch();
    m_searchFrame->show();
    m_searchText->setFocus();
}

// Runs when the search opens and again on each change of its text. The rows are written in the
// order of m_found, which pickSearchRow() relies on.
void frmTestRep::fillSearch()
{
    m_found.clear();
    runCommand(
        [this] { m_found = ResultEntry(SharedConnection()).searchInvoices(m_searchText->text()); });
    m_searchList->setRowCount(int(m_found.size()));
    for (int row = 0; row < m_found.size(); ++row) {
        const LabPatientRow &visit = m_found[row];
        const QStringList cells {visit.mrNumber, QString::number(visit.patientId), visit.name,
            visit.gender, visit.address, visit.contact, QString::number(visit.invoice)};
        for (int c = 0; c < cells.size(); ++c)
            m_searchList->setItem(row, c, new QTableWidgetItem(cells[c]));
    }
}

void frmTestRep::pickSearchRow(int row)
{
    if (m_readOnly || row < 0 || row >= m_found.size())
        return;
    // Taken before closeSearch(), which empties m_found.
    const qint64 invoice = m_found[row].invoice;
    closeSearch();
    loadInvoice(invoice);
}

void frmTestRep::closeSearch()
{
    // May be called with the search already closed, as happens whenever the lab or MR number gains
    // focus. isHidden() looks at the frame's own state, so the result does not depend on whether
    // the screen itself is visible.
    if (m_searchFrame->isHidden())
        return;
    m_searchFrame->hide();
    m_searchList->setRowCount(0);
    m_found.clear();
}

// Stores the choice and hides the line of separate reports while the combined one is chosen.
void frmTestRep::combinedToggled(bool on)
{
    if (m_readOnly)
        return;
    runCommand([this, on] { reports().chooseCombined(on); });
    m_reportsLine->setVisible(!on);
}

// Stamps the delivery first, then prints either the combined report or the kind report of the
// selected test. Invoice and row are read once before the command starts, so every step inside
// works on the same ones.
void frmTestRep::printReport()
{
    if (!checkRight({kLaboratory, Flag::Rh}))
        return;
    const qint64 invoice = m_invoice->text().toLongLong();
    const int row = m_tests->currentRow();
    runCommand([&] {
        TestReports printing = reports();
        printing.stampDelivery(invoice, Clock::now().time());
        const bool heading = printing.clinicHeadingChosen();
        if (m_combined->isChecked()) {
            const auto combined = printing.combinedReport(invoice, heading, newOnly());
            if (!combined) {
                Messages::instance().critical(u"No Record."_s, NoRecordToPrintText);
                return;
            }
            report::ShowReportOnWidePrinter(*combined, this);
            return;
        }
        if (row < 0 || row >= m_listed.size())
            return;
        report::ShowReportOnWidePrinter(
            printing.kindReport(invoice, m_listed[row], heading, newOnly()), this);
        // Counted after the report has been shown, so a report that fails with an exception is not
        // counted.
        printing.countKindPrint(invoice, m_listed[row]);
    });
    // The list of new tests is read again after printing. The lab number stays the same, so the
    // "Show New Only" choice is kept.
    if (newOnly())
        loadInvoice(invoice);
}

} // namespace vireo
