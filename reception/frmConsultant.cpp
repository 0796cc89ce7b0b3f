/*
 * Runs the doctor's screen: the visits of a day on the left, and on the right tabs with the
 * selected visit's notes and the patient's earlier visits. listVisits fills the list and clears
 * the selection; a change of row leads to selectVisit, which loads the notes and keeps them in
 * m_loadedNotes as the baseline. notesPending compares the boxes with that baseline before another
 * date, row, search result or refresh replaces them, and save hands the baseline on so that
 * changes from another desk are noticed. A filled m_caption is what counts as a selected visit,
 * and applyEditing derives from it what may be edited.
 */
#include "frmConsultant.h"

#include "Clock.h"
#include "CommandRunner.h"
#include "KeyFilters.h"
#include "ListFillers.h"
#include "Messages.h"
#include "RegistrationPrints.h"
#include "Workstation.h"
#include "frmLabExtra.h"
#include "frmPSearch.h"
#include "frmTestRep.h"
#include "report/ReportLauncher.h"

#include <QDateEdit>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStyle>
#include <QTabWidget>
#include <QTableWidget>
#include <QToolButton>
#include <QVBoxLayout>

namespace vireo {

using namespace Qt::StringLiterals;

namespace {

// Builds an empty table that cannot be edited and in which a click selects one whole row. The
// headings set the number of columns, so cells written later must follow their order.
QTableWidget *grid(QWidget *parent, const QString &name, const QStringList &columns)
{
    auto *table = new QTableWidget(0, int(columns.size()), parent);
    table->setObjectName(name);
    table->setHorizontalHeaderLabels(columns);
    table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table->setSelectionBehavior(QAbstractItemView::SelectRows);
    table->setSelectionMode(QAbstractItemView::SingleSelection);
    table->verticalHeader()->hide();
    return table;
}

// Widths in twips; 0 hides the column.
void setWidths(QTableWidget *table, std::initializer_list<int> widths)
{
    // Widths go to columns by position, and a hidden column still takes its place in the list: {0,
    // 405} hides column 0 and gives 405 twips to column 1.
    int column = 0;
    for (int width : widths) {
        if (width == 0)
            table->setColumnHidden(column, true);
        else
            table->setColumnWidth(column, twipsToPixels(width));
        ++column;
    }
}

QPlainTextEdit *notesBox(QWidget *parent, const QString &name, bool readOnly = false)
{
    auto *box = new QPlainTextEdit(parent);
    box->setObjectName(name);
    box->setReadOnly(readOnly);
    return box;
}

QLineEdit *entryBox(QWidget *parent, const QString &name)
{
    auto *box = new QLineEdit(parent);
    box->setObjectName(name);
    installFocusHighlight(box);
    return box;
}

QToolButton *iconCommand(
    QWidget *parent, const QString &name, QStyle::StandardPixmap icon, const QString &tip)
{
    auto *button = new QToolButton(parent);
    button->setObjectName(name);
    button->setIcon(parent->style()->standardIcon(icon));
    button->setToolTip(tip);
    button->setAutoRaise(false);
    button->setIconSize(QSize(32, 32));
    return button;
}

// Used to enable buttons when the screen opens. The print and result commands test the right again
// through checkRight when they run.
bool granted(Flag flag)
{
    return currentUser().rights.has(ConsultationSection, flag);
}

} // namespace

frmConsultant::frmConsultant(QWidget *parent)
    : QWidget(parent)
{
    build();
    {
        // Signals are blocked because the dateChanged handler from build would list visits before
        // clearAll has set m_doctor, which the list query takes. For the same reason clearAll must
        // come before listVisits.
        const QSignalBlocker quiet(m_date);
        m_date->setDate(Clock::today());
    }
    clearAll();
    listVisits();
    m_tabs->setCurrentIndex(0);
    m_save->setEnabled(granted(Flag::RSav));
    m_print->setEnabled(granted(Flag::RRPt));
    m_printPrevious->setEnabled(granted(Flag::RRPt));
    // Moving the current cell fires the handler that calls selectVisit, so the screen opens with
    // the first visit's notes loaded.
    if (m_patients->rowCount() > 0)
        m_patients->setCurrentCell(0, 1);
}

// QWidget's destructor deletes the child widgets after this class's members are gone, while the
// handlers connected in build use those members. The connections are therefore cut here, while the
// members still exist.
frmConsultant::~frmConsultant()
{
    // What the boxes signal while they go is no longer the screen's to handle.
    for (QObject *child : findChildren<QObject *>())
        child->disconnect(this);
}

// Makes a new DoctorsPage on the shared connection at each call; the screen keeps none between
// calls.
DoctorsPage frmConsultant::page() const
{
    return DoctorsPage(SharedConnection(), workstation::computerName());
}

// Creates the widgets first and connects the date, table and tab signals at the end, so that
// adding tabs and setting up tables runs none of those handlers.
void frmConsultant::build()
{
    setObjectName(u"frmConsultant"_s);
    setWindowTitle(u"Doctor's Page"_s);
    auto *heading = new QLabel(u"DOCTOR SECTION"_s, this);
    heading->setStyleSheet(u"font-size: 14pt; font-weight: bold;"_s);

    m_doctorName = entryBox(this, u"txtDoctorName"_s);
    m_doctorName->setReadOnly(true); // typing is ignored
    m_date = new QDateEdit(this);
    m_date->setObjectName(u"dtpDate"_s);
    m_date->setDisplayFormat(u"dd-MMM-yyyy"_s);
    m_date->setCalendarPopup(true);
    auto *search = commandButton(this, u"cmdSearch"_s, u"Search"_s);
    search->setToolTip(u"Search for Editing"_s);
    m_patients = grid(this, u"grdPatients"_s,
        {u"S.NO"_s, u"Patient Name"_s, u"Gender"_s, u"Age"_s, u"OPD"_s, u"Doctor"_s, u"MRNO"_s,
            u"SNO"_s, u"DID"_s, u"PID"_s});
    setWidths(m_patients, {600, 2100, 700, 750, 1300, 1300, 800, 0, 0, 0});
    m_total = new QLabel(u"TOTAL : 0"_s, this);
    m_total->setObjectName(u"lblTotal"_s);

    m_caption = new QLabel(this);
    m_caption->setObjectName(u"lblCaption"_s);
    m_tabs = new QTabWidget(this);
    m_tabs->setObjectName(u"tabNotes"_s);

    auto *historyTab = new QWidget(m_tabs);
    m_history = notesBox(historyTab, u"txtHistory"_s);
    auto *historyLayout = new QVBoxLayout(historyTab);
    historyLayout->addWidget(new QLabel(u"History:"_s, historyTab));
    historyLayout->addWidget(m_history, 1);
    m_tabs->addTab(historyTab, u"History"_s);

    auto *testsTab = new QWidget(m_tabs);
    m_tests = notesBox(testsTab, u"txtTests"_s);
    auto *testsLayout = new QVBoxLayout(testsTab);
    testsLayout->addWidget(m_tests, 1);
    m_tabs->addTab(testsTab, u"Lab Proposals"_s);

    m_tabs->addTab(buildPrescriptionTab(), u"Prescription"_s);

    auto *labTab = new QWidget(m_tabs);
    auto *labLayout = new QVBoxLayout(labTab);
    m_labTests = commandButton(labTab, u"cmdLabTests"_s, u"Laboratory Tests"_s);
    labLayout->addWidget(m_labTests);
    const std::pair<QString, QString> others[] = {{u"cmdUltrasound"_s, u"Ultrasound"_s},
        {u"cmdXray"_s, u"X-RAY"_s}, {u"cmdECG"_s, u"ECG"_s}, {u"cmdCTScan"_s, u"CT SCan"_s},
        {u"cmdMRI"_s, u"MRI"_s}};
    // The number is captured by value and reaches frmLabExtra::showReadOnly as the tab to open:
    // Ultrasound gives 0, X-RAY 1 and MRI 4. Reordering the array changes which tab a button
    // opens.
    int tab = 0;
    for (const auto &[name, caption] : others) {
        auto *button = commandButton(labTab, name, caption);
        m_otherRecords << button;
        labLayout->addWidget(button);
        connect(button, &QPushButton::clicked, this, [this, tab] { openSpecialDiagnostics(tab); });
        ++tab;
    }
    labLayout->addStretch();
    m_tabs->addTab(labTab, u"Lab Record"_s);

    m_previousTab = new QWidget(m_tabs);
    m_visits = grid(m_previousTab, u"grdVisits"_s,
        {u"S.NO"_s, u"SrNo"_s, u"Department"_s, u"DID"_s, u"Doctor"_s, u"Dated"_s, u"MRNO"_s});
    setWidths(m_visits, {0, 405, 1665, 0, 3150, 1035, 1350});
    m_previousHistory = notesBox(m_previousTab, u"txtPrevHistory"_s, true);
    m_previousTests = notesBox(m_previousTab, u"txtPrevTests"_s, true);
    m_previousMedicine = notesBox(m_previousTab, u"txtPrevMedicine"_s, true);
    m_previousAdvice = notesBox(m_previousTab, u"txtPrevAdvice"_s, true);
    auto *previousLayout = new QGridLayout(m_previousTab);
    previousLayout->addWidget(new QLabel(u"Visits"_s, m_previousTab), 0, 0, 1, 2);
    previousLayout->addWidget(m_visits, 1, 0, 1, 2);
    const std::pair<QString, QPlainTextEdit *> previous[] = {{u"History"_s, m_previousHistory},
        {u"Lab Proposals"_s, m_previousTests}, {u"Prescription"_s, m_previousMedicine},
        {u"Prevention and Advice"_s, m_previousAdvice}};
    // Sets the boxes two by two, each under its label: at = 0 puts the label in row 2 and the box
    // in row 3 of column 0, at = 3 puts them in rows 4 and 5 of column 1.
    int at = 0;
    for (const auto &[label, box] : previous) {
        previousLayout->addWidget(new QLabel(label, m_previousTab), 2 + (at / 2) * 2, at % 2);
        previousLayout->addWidget(box, 3 + (at / 2) * 2, at % 2);
        ++at;
    }
    m_tabs->addTab(m_previousTab, u"Previous Record"_s);

    m_save = iconCommand(this, u"cmdSave"_s, QStyle::SP_DialogSaveButton, u"Savethis record"_s);
    m_print = iconCommand(this, u"cmdPrint"_s, QStyle::SP_FileDialogDetailedView, u"Print"_s);
    auto *clear =
        iconCommand(this, u"cmdClear"_s, QStyle::SP_DialogResetButton, u"Clear All and Refresh"_s);
    auto *close = iconCommand(this, u"cmdClose"_s, QStyle::SP_DialogCloseButton, u"Close"_s);
    auto *refresh =
        iconCommand(this, u"cmdRefresh"_s, QStyle::SP_BrowserReload, u"Refresh Patient List"_s);
    m_printPrevious = commandButton(this, u"cmdPrintPrevious"_s, u"Print Previous Record"_s);
    m_printPrevious->setVisible(false);

    auto *left = new QGridLayout;
    left->addWidget(new QLabel(u"Doctor's Name"_s, this), 0, 0);
    left->addWidget(m_doctorName, 0, 1, 1, 2);
    left->addWidget(new QLabel(u"Date:"_s, this), 1, 0);
    left->addWidget(m_date, 1, 1);
    left->addWidget(search, 1, 2);
    left->addWidget(m_patients, 2, 0, 1, 3);
    left->addWidget(m_total, 3, 0, 1, 3);
    auto *right = new QVBoxLayout;
    right->addWidget(m_caption);
    right->addWidget(m_tabs, 1);
    auto *body = new QHBoxLayout;
    body->addLayout(left, 1);
    body->addLayout(right, 1);
    auto *commands = new QHBoxLayout;
    for (QWidget *command :
        std::initializer_list<QWidget *> {m_save, m_print, clear, close, refresh, m_printPrevious})
        commands->addWidget(command);
    commands->addStretch();
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(heading);
    layout->addLayout(body, 1);
    layout->addLayout(commands);

    // These four widgets are created by buildPrescriptionTab, so the filter can be installed only
    // after that call.
    for (QObject *watched :
        {static_cast<QObject *>(m_medicineSearch), static_cast<QObject *>(m_medicineList),
            static_cast<QObject *>(m_manualMedicine), static_cast<QObject *>(m_adviceEntry)})
        watched->installEventFilter(this);
    connect(m_date, &QDateEdit::dateChanged, this, [this] {
        // The box already shows the new date when this runs. A refusal therefore puts back the
        // date of the visits still listed, with signals blocked so that the question is not asked
        // a second time.
        if (mayDiscardNotes()) {
            listVisits();
            return;
        }
        const QSignalBlocker quiet(m_date);
        m_date->setDate(m_listedDate);
    });
    connect(m_patients, &QTableWidget::currentCellChanged, this,
        [this](int row, int, int previousRow, int previousColumn) {
            // Moving between columns of one row fires this signal too. The visit is the same, so
            // nothing is asked or loaded.
            if (row == previousRow)
                return;
            if (mayDiscardNotes()) {
                selectVisit(row);
                return;
            }
            // The current row has already moved, so it is put back. With signals on, the way back
            // would run this handler again.
            const QSignalBlocker quiet(m_patients);
            m_patients->setCurrentCell(previousRow, previousColumn);
        });
    connect(m_visits, &QTableWidget::currentCellChanged, this,
        [this](int row, int, int previousRow, int) {
            if (row != previousRow)
                showEarlierVisit(row);
        });
    connect(m_tabs, &QTabWidget::currentChanged, this,
        [this] { m_printPrevious->setVisible(m_tabs->currentWidget() == m_previousTab); });
    connect(m_medicineList, &QTableWidget::cellDoubleClicked, this, &frmConsultant::pickMedicine);
    connect(search, &QPushButton::clicked, this, &frmConsultant::openSearch);
    connect(m_labTests, &QPushButton::clicked, this, &frmConsultant::openLabResults);
    connect(m_save, &QToolButton::clicked, this, &frmConsultant::save);
    connect(m_print, &QToolButton::clicked, this, &frmConsultant::printSlip);
    connect(m_printPrevious, &QPushButton::clicked, this, &frmConsultant::printHistory);
    connect(clear, &QToolButton::clicked, this, &frmConsultant::clearAll);
    connect(close, &QToolButton::clicked, this, &frmConsultant::closeRequested);
    connect(refresh, &QToolButton::clicked, this, [this] {
        if (mayDiscardNotes())
            listVisits();
    });
}

QWidget *frmConsultant::buildPrescriptionTab()
{
    auto *tab = new QWidget(m_tabs);
    m_medicineSearch = entryBox(tab, u"txtMedicineSearch"_s);
    m_medicineList =
        grid(tab, u"grdMedicines"_s, {u"S.NO"_s, u"SNO"_s, u"Code"_s, u"Name"_s, u"CompanyName"_s});
    setWidths(m_medicineList, {0, 0, 1000, 3100, 1600});
    // Stays hidden until findMedicines has matches to show.
    m_medicineList->hide();
    m_manualMedicine = entryBox(tab, u"txtManualMedicine"_s);
    m_medicine = notesBox(tab, u"txtMedicine"_s);
    m_adviceEntry = entryBox(tab, u"txtAdviceEntry"_s);
    m_advice = notesBox(tab, u"txtAdvice"_s);
    auto *layout = new QVBoxLayout(tab);
    layout->addWidget(new QLabel(u"Medicine from Database"_s, tab));
    layout->addWidget(m_medicineSearch);
    layout->addWidget(m_medicineList);
    layout->addWidget(new QLabel(u"Medicine: (Manual)"_s, tab));
    layout->addWidget(m_manualMedicine);
    layout->addWidget(m_medicine, 1);
    layout->addWidget(new QLabel(u"Prevention and Advice :"_s, tab));
    layout->addWidget(m_adviceEntry);
    layout->addWidget(m_advice, 1);
    return tab;
}

// Handles Enter for the four watched widgets, and Escape and loss of focus for the medicine list.
// Enter is consumed even when nothing was added, for instance because a box is read-only; other
// keys go on to the base class.
bool frmConsultant::eventFilter(QObject *watched, QEvent *event)
{
    // The picks are dropped as soon as the list loses focus. Returning false lets the table still
    // process the event itself.
    if (watched == m_medicineList && event->type() == QEvent::FocusOut) {
        hideMedicines();
        return false;
    }
    if (event->type() != QEvent::KeyPress)
        return QWidget::eventFilter(watched, event);
    const int key = static_cast<QKeyEvent *>(event)->key();
    const bool enter = key == Qt::Key_Return || key == Qt::Key_Enter;
    if (watched == m_medicineList && key == Qt::Key_Escape) {
        hideMedicines();
        m_medicineSearch->setFocus();
        return true;
    }
    if (!enter)
        return QWidget::eventFilter(watched, event);
    if (watched == m_medicineSearch) {
        findMedicines();
    } else if (watched == m_medicineList) {
        pickMedicine(m_medicineList->currentRow());
    } else if (watched == m_manualMedicine) {
        // The typed text stays in the entry when it cannot be added, and is cleared once it stands
        // in the notes.
        if (visitSelected() && !m_manualMedicine->isReadOnly()) {
            appendLine(m_medicine, m_manualMedicine->text());
            m_manualMedicine->clear();
        }
    } else if (watched == m_adviceEntry) {
        if (!m_adviceEntry->isReadOnly())
            appendLine(m_advice, m_adviceEntry->text());
    }
    return true;
}

// Empties the boxes and the selection but keeps the listed rows, so the grid still matches
// m_listed and a visit can be chosen again. applyEditing comes last because it reads the cleared
// caption.
void frmConsultant::clearAll()
{
    for (QPlainTextEdit *box : {m_history, m_tests, m_medicine, m_advice, m_previousHistory,
             m_previousTests, m_previousMedicine, m_previousAdvice})
        box->clear();
    for (QLineEdit *box : {m_medicineSearch, m_manualMedicine, m_adviceEntry})
        box->clear();
    hideMedicines();
    m_caption->clear();
    m_mrNumber = u"0"_s;
    m_patientId = 0;
    m_loadedNotes = {};
    // Notes added and not saved are gone: the list may be used again, and a click on the
    // row still highlighted selects its visit anew.
    m_patients->setEnabled(true);
    {
        const QSignalBlocker quiet(m_patients);
        m_patients->setCurrentCell(-1, -1);
    }
    runCommand([this] {
        // The same seePat text gives the name shown and, through doctorNumber, the number used to
        // list and search visits, so the two agree.
        const QString seePat = page().seePat(currentUser().id);
        m_doctorName->setText(seePat);
        m_doctor = DoctorsPage::doctorNumber(seePat);
    });
    applyEditing();
}

// Without an MR number this lists the visits of the date in the box. With one it looks for that
// visit, moves the box to the given date and selects the first row found.
void frmConsultant::listVisits(const QString &mrNumber, const QDate &date)
{
    m_listed.clear();
    runCommand([&] {
        if (mrNumber.isEmpty()) {
            m_listed = page().dayVisits(m_date->date(), m_doctor);
        } else {
            // Signals are blocked because dateChanged would list the whole day instead. The date
            // has to be set all the same, as applyEditing compares it with today.
            const QSignalBlocker quiet(m_date);
            m_date->setDate(date);
            m_listed = page().visitWithMrNumber(mrNumber, m_doctor);
        }
    });
    {
        const QSignalBlocker quiet(m_patients);
        m_patients->setRowCount(0);
        m_patients->setRowCount(int(m_listed.size()));
        for (int row = 0; row < m_listed.size(); ++row) {
            // Grid row and index in m_listed are the same number, and selectVisit relies on that,
            // so the grid must not be sorted on its own.
            const DayVisit &v = m_listed[row];
            const QStringList cells {QString::number(row + 1), v.name, v.gender, v.age,
                v.department, v.doctor, v.mrNumber, QString::number(v.serial),
                QString::number(v.doctorId), QString::number(v.patientId)};
            for (int c = 0; c < cells.size(); ++c)
                m_patients->setItem(row, c, new QTableWidgetItem(cells[c]));
        }
        // With no current row, choosing the first row counts as a change and reaches selectVisit.
        m_patients->setCurrentCell(-1, -1);
    }
    // The date to return to when a later change of date is refused.
    m_listedDate = m_date->date();
    m_total->setText(u"TOTAL : "_s + QString::number(m_listed.size()));
    // No visit is selected now: nothing typed belongs to one, nor does the patient.
    m_caption->clear();
    for (QPlainTextEdit *box : {m_history, m_tests, m_medicine, m_advice})
        box->clear();
    m_loadedNotes = {};
    m_mrNumber = u"0"_s;
    m_patientId = 0;
    m_patients->setEnabled(true);
    applyEditing();
    // Signals are on here, so this leads to selectVisit. The caption was cleared above, so
    // notesPending reports nothing and no question appears.
    if (!mrNumber.isEmpty() && !m_listed.isEmpty())
        m_patients->setCurrentCell(0, 1);
}

void frmConsultant::selectVisit(int row)
{
    // Row -1, which the grid reports when no cell is current, ends here too.
    if (row < 0 || row >= m_listed.size())
        return;
    const DayVisit visit = m_listed[row];
    // The caption and m_mrNumber must be set before applyEditing runs: it takes the first as the
    // sign of a selected visit and looks up the lab invoice by the second.
    m_caption->setText(u"MRNO : "_s + visit.mrNumber + u"    Patient Name : "_s + visit.name +
        u"   OPD : "_s + visit.department);
    // The keyboard selects as a click does: the visit and its patient.
    m_mrNumber = visit.mrNumber;
    m_patientId = visit.patientId;
    m_patients->setEnabled(true);
    applyEditing();
    m_earlier.clear();
    runCommand([&] {
        DoctorsPage doctors = page();
        const VisitNotes notes = doctors.notes(visit.mrNumber);
        // The notes as read are the baseline for notesPending and for saveNotes.
        m_loadedNotes = notes;
        m_history->setPlainText(notes.history);
        m_medicine->setPlainText(notes.medicine);
        m_advice->setPlainText(notes.advice);
        m_tests->setPlainText(notes.tests);
        m_earlier = doctors.earlierVisits(visit.patientId);
    });
    {
        // The grid is filled with signals blocked and the first row is then shown by a direct
        // call, so its notes are loaded once. Column 1 is made current because column 0 is hidden.
        const QSignalBlocker quiet(m_visits);
        m_visits->setRowCount(0);
        m_visits->setRowCount(int(m_earlier.size()));
        for (int r = 0; r < m_earlier.size(); ++r) {
            const EarlierVisit &v = m_earlier[r];
            const QStringList cells {QString::number(r + 1), QString::number(v.number),
                v.department, QString::number(v.doctorId), v.doctor,
                v.date.toString(u"dd.MM.yyyy"_s), v.mrNumber};
            for (int c = 0; c < cells.size(); ++c)
                m_visits->setItem(r, c, new QTableWidgetItem(cells[c]));
        }
        if (!m_earlier.isEmpty())
            m_visits->setCurrentCell(0, 1);
    }
    if (!m_earlier.isEmpty())
        showEarlierVisit(0);
}

void frmConsultant::showEarlierVisit(int row)
{
    if (row < 0 || row >= m_earlier.size())
        return;
    const QString mrNumber = m_earlier[row].mrNumber;
    runCommand([&] {
        DoctorsPage doctors = page();
        // Runs before the notes are read, so the boxes show the state it leaves. It takes the
        // patient of the selected visit, while the notes come from the earlier visit in the row.
        doctors.markEmptyNotes(m_patientId);
        const VisitNotes notes = doctors.notes(mrNumber);
        m_previousHistory->setPlainText(notes.history);
        m_previousTests->setPlainText(notes.tests);
        m_previousAdvice->setPlainText(notes.advice);
        m_previousMedicine->setPlainText(notes.medicine);
    });
}

// The caption decides, not the grid's current row: selectVisit fills it, clearAll and listVisits
// empty it. Code that drops the selection must clear the caption as well.
bool frmConsultant::visitSelected() const
{
    return !m_caption->text().isEmpty() && m_patients->rowCount() > 0;
}

bool frmConsultant::notesPending() const
{
    if (!visitSelected())
        return false;
    // Stored notes are trimmed, and "..." marks a note never written.
    const auto written = [](const QString &note) {
        // A stored "..." thus equals an empty box, and "Fever" equals "Fever" with a line break
        // after it, while "Fever, cough" counts as a change.
        const QString trimmed = note.trimmed();
        return trimmed == u"..."_s ? QString() : trimmed;
    };
    const std::pair<const QPlainTextEdit *, QString> notes[] = {{m_history, m_loadedNotes.history},
        {m_tests, m_loadedNotes.tests}, {m_medicine, m_loadedNotes.medicine},
        {m_advice, m_loadedNotes.advice}};
    for (const auto &[box, loaded] : notes) {
        if (written(box->toPlainText()) != written(loaded))
            return true;
    }
    return false;
}

// Asks only when something is pending. True means that the caller may replace the notes; nothing
// is cleared here.
bool frmConsultant::mayDiscardNotes()
{
    return !notesPending() || Messages::instance().confirm(u"Not saved"_s, UnsavedNotesText);
}

// Sets boxes and buttons from the user's rights, the listed date being today, a visit being
// selected and its lab invoice. It must run again whenever the visit or the date changes.
// findMedicines, pickMedicine and eventFilter rely on the read-only state set here before they add
// or look up text.
void frmConsultant::applyEditing()
{
    const bool selected = visitSelected();
    bool labInvoice = false;
    // Without a visit m_mrNumber is "0", so the invoice is not looked up and counts as absent.
    if (selected)
        runCommand([&] { labInvoice = page().hasLabInvoice(m_mrNumber); });
    const NoteEditing editing =
        noteEditing(currentUser().rights, m_date->date() == Clock::today(), selected, labInvoice);
    m_history->setReadOnly(!editing.history);
    m_tests->setReadOnly(!editing.proposals);
    for (QLineEdit *box : {m_medicineSearch, m_manualMedicine, m_adviceEntry})
        box->setReadOnly(!editing.prescription);
    m_medicine->setReadOnly(!editing.prescription);
    m_advice->setReadOnly(!editing.prescription);
    m_labTests->setEnabled(editing.labTests);
    for (QPushButton *button : std::as_const(m_otherRecords))
        button->setEnabled(editing.otherRecords);
}

// Keeps the doctor on this visit while an added line is unsaved. save, clearAll, listVisits and
// selectVisit enable the list again.
void frmConsultant::lockList()
{
    m_patients->setEnabled(false);
}

void frmConsultant::appendLine(QPlainTextEdit *notes, const QString &line)
{
    QString text = notes->toPlainText();
    // The mark of an unwritten note gives way to the first line. Adding "Rest" to "..." gives
    // "Rest" and a line break, so a following "Drink water" starts on its own line.
    if (text == u"..."_s)
        text.clear();
    notes->setPlainText(text + line + u'\n');
    lockList();
}

void frmConsultant::findMedicines()
{
    if (m_medicineSearch->isReadOnly())
        return;
    m_picked.clear();
    runCommand([this] { m_picked = page().medicines(m_medicineSearch->text()); });
    if (m_picked.isEmpty())
        return; // the focus stays in the box
    // Row and index in m_picked are the same number, which pickMedicine relies on. Cells left from
    // an earlier search are replaced by setItem.
    m_medicineList->setRowCount(int(m_picked.size()));
    for (int row = 0; row < m_picked.size(); ++row) {
        const PickedMedicine &m = m_picked[row];
        const QStringList cells {
            QString::number(row + 1), QString::number(m.serial), m.code, m.name, m.company};
        for (int c = 0; c < cells.size(); ++c)
            m_medicineList->setItem(row, c, new QTableWidgetItem(cells[c]));
    }
    m_medicineList->show();
    // Column 2, the code, is the first visible one. With the focus in the list, Enter picks the
    // current row and Escape returns to the search box.
    m_medicineList->setCurrentCell(0, 2);
    m_medicineList->setFocus();
}

void frmConsultant::pickMedicine(int row)
{
    if (row < 0 || row >= m_picked.size() || m_medicine->isReadOnly())
        return;
    // The name must be used before the focus moves. Leaving the list sends FocusOut, which
    // eventFilter answers with hideMedicines, and that empties m_picked.
    appendLine(m_medicine, m_picked[row].name);
    m_medicineSearch->clear();
    m_medicineSearch->setFocus();
    hideMedicines();
}

void frmConsultant::hideMedicines()
{
    // Hiding the list while it has the focus can send FocusOut and enter this method again through
    // eventFilter. That does no harm, as each step can be repeated. Rows and m_picked are emptied
    // together so that no row refers to an old match.
    m_medicineList->hide();
    m_medicineList->setRowCount(0);
    m_picked.clear();
}

void frmConsultant::save()
{
    if (!visitSelected())
        return;
    VisitNotes notes;
    notes.history = m_history->toPlainText();
    notes.tests = m_tests->toPlainText();
    notes.medicine = m_medicine->toPlainText();
    notes.advice = m_advice->toPlainText();
    // Set once saveNotes has returned; otherwise the success message is skipped.
    bool saved = false;
    runCommand([&] {
        try {
            // The baseline goes in as what the doctor started from and is replaced by what
            // saveNotes returns, so notesPending and the next save measure from this save on. The
            // user's rights are passed along because this method tests none itself.
            m_loadedNotes = page().saveNotes(
                m_mrNumber, m_loadedNotes, notes, currentUser().rights, Clock::today());
            saved = true;
        } catch (const NotesChangedElsewhere &changed) {
            // Nothing was written; the doctor may load what the other desk saved.
            if (Messages::instance().confirm(changed.title(), changed.text())) {
                // Loading the visit again replaces both the typed notes and the baseline. If the
                // doctor declines, the text stays in the boxes and the old baseline is kept.
                m_patients->setEnabled(true);
                selectVisit(m_patients->currentRow());
            }
        }
    });
    if (!saved)
        return;
    m_patients->setEnabled(true);
    Messages::instance().information(u"Saved"_s, SavedSuccessfullyText);
}

void frmConsultant::printSlip()
{
    if (!checkRight({ConsultationSection, Flag::RRPt}) || !visitSelected())
        return;
    runCommand([this] {
        // Without a layout nothing is printed and no message appears, unlike in printHistory.
        if (const auto layout = prescriptionSlip(SharedConnection(), m_mrNumber))
            report::ShowReportOnWidePrinter(*layout, this);
    });
}

void frmConsultant::printHistory()
{
    if (!checkRight({ConsultationSection, Flag::RRPt}))
        return;
    runCommand([this] {
        // The report goes by patient, not by visit, so it takes m_patientId, which selectVisit
        // sets and which is 0 while no visit is selected.
        const auto layout = page().historyReport(m_patientId);
        if (!layout) {
            Messages::instance().critical(u"No record"_s, RecordNotFoundText);
            return;
        }
        report::ShowReportOnWidePrinter(*layout, this);
    });
}

frmPSearch *frmConsultant::openSearch()
{
    // The window deletes itself when closed, so the returned pointer is valid only until then.
    auto *search = new frmPSearch(SearchMode::Doctor, m_doctor, this);
    search->setWindowFlag(Qt::Window);
    search->setAttribute(Qt::WA_DeleteOnClose);
    connect(search, &frmPSearch::doctorChosen, this,
        [this](const QString &mrNumber, const QDate &date) {
            // Asked when a visit is chosen, since that is when the notes would be replaced. A
            // refusal leaves the list and the boxes as they are.
            if (!mayDiscardNotes())
                return;
            listVisits(mrNumber, date);
            window()->raise();
        });
    search->show();
    return search;
}

frmTestRep *frmConsultant::openLabResults()
{
    // The result is null when the right is missing or no visit is selected, so callers must test
    // it.
    if (!checkRight({ConsultationSection, Flag::RC}) || !visitSelected())
        return nullptr;
    auto *results = new frmTestRep(m_mrNumber, this);
    results->setWindowFlag(Qt::Window);
    results->setAttribute(Qt::WA_DeleteOnClose);
    // The form asks to be closed by a signal. Tied to close, the signal also frees the window
    // through WA_DeleteOnClose.
    connect(results, &frmTestRep::closeRequested, results, &QWidget::close);
    results->show();
    return results;
}

frmLabExtra *frmConsultant::openSpecialDiagnostics(int tab)
{
    if (!checkRight({ConsultationSection, Flag::RC}) || !visitSelected())
        return nullptr;
    // The findings and pictures of the visit, to read: the window keeps the doctor until it
    // is closed.
    auto *extra = new frmLabExtra(this);
    extra->setWindowFlag(Qt::Window);
    // Set before show, because Qt does not apply a new modality to a window that is already
    // visible.
    extra->setWindowModality(Qt::ApplicationModal);
    extra->setAttribute(Qt::WA_DeleteOnClose);
    connect(extra, &frmLabExtra::closeRequested, extra, &QWidget::close);
    // The visit and the tab are handed over before the window appears, so it does not open empty
    // first.
    extra->showReadOnly(m_mrNumber, tab);
    extra->show();
    return extra;
}

} // namespace vireo
