/*
 * Finds patient visits from a row of search boxes and reports the chosen one by a signal, then
 * closes. refresh() reads the boxes, stores the result in m_found and draws one grid row per
 * entry, so a grid row number is also an index into m_found. The address, MR number and CNIC boxes
 * search on each change and the name box on Enter. chooseCurrent() is reached by double click,
 * Insert or a key in the list, and m_mode decides which signal it sends.
 */
#include "frmPSearch.h"

#include "Clock.h"
#include "CommandRunner.h"
#include "KeyFilters.h"
#include "ListFillers.h"
#include "Messages.h"

#include <QGridLayout>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QTableWidget>
#include <QVBoxLayout>

namespace vireo {

using namespace Qt::StringLiterals;

namespace {

QLineEdit *searchBox(QWidget *parent, const QString &name)
{
    auto *edit = new QLineEdit(parent);
    edit->setObjectName(name);
    installFocusHighlight(edit);
    return edit;
}

// refresh() fills cells by position, so its cell list must keep this order.
const QStringList kColumns {u"S.NO"_s, u"SNO"_s, u"MSNO"_s, u"PRNo"_s, u"PID"_s, u"PName"_s,
    u"Gender"_s, u"Address"_s, u"PContactNo"_s, u"DepName"_s, u"RgDate"_s, u"RTime"_s,
    u"Admit Status"_s, u"DID"_s, u"DName"_s};
// Widths in twips after the S.NO column; 0 is hidden, -1 the grid's own width.
const int kWidths[] = {600, 0, 1200, 440, 2500, 700, 2500, 1065, 975, 990, 1005, 1000, -1, -1};

} // namespace

frmPSearch::frmPSearch(SearchMode mode, qint64 doctor, QWidget *parent)
    : QDialog(parent)
    , m_mode(mode)
    , m_doctor(doctor)
{
    // refresh() reads the boxes that build() creates, so this order is needed. With the boxes
    // still empty it gives the opening list.
    build();
    refresh();
    // Centred on the screen.
    resize(1000, 520);
    // rect() must already have its final size. On a 1920 x 1080 area starting at 0,0 the centre is
    // 959,539 and that of the 1000 x 520 dialog is 499,259, so it moves to 460,280.
    if (const QScreen *screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
}

void frmPSearch::build()
{
    setObjectName(u"frmPSearch"_s);
    setWindowTitle(u"Patient Search"_s);
    m_name = searchBox(this, u"txtName"_s);
    m_contact = searchBox(this, u"txtContact"_s);
    m_address = searchBox(this, u"txtAddress"_s);
    m_mrNumber = searchBox(this, u"txtMRNo"_s);
    m_cnic = searchBox(this, u"txtCNIC"_s);
    m_list = new QTableWidget(0, int(kColumns.size()), this);
    m_list->setObjectName(u"grdList"_s);
    m_list->setHorizontalHeaderLabels(kColumns);
    m_list->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_list->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_list->setSelectionMode(QAbstractItemView::SingleSelection);
    m_list->verticalHeader()->hide();
    m_list->setColumnHidden(0, true);
    // kWidths starts at column 1, as column 0 is hidden above: kWidths[1] = 0 hides column 2,
    // MSNO, and kWidths[3] = 440 sets column 4, PID. For -1 neither branch runs.
    for (int c = 0; c < int(std::size(kWidths)); ++c) {
        if (kWidths[c] == 0)
            m_list->setColumnHidden(c + 1, true);
        else if (kWidths[c] > 0)
            m_list->setColumnWidth(c + 1, twipsToPixels(kWidths[c]));
    }
    auto *insert = commandButton(this, u"cmdInsert"_s, u"Insert"_s);
    auto *close = commandButton(this, u"cmdClose"_s, u"Close"_s);

    auto *boxes = new QGridLayout;
    const std::pair<QString, QLineEdit *> fields[] = {{u"Name:"_s, m_name},
        {u"Contact #:"_s, m_contact}, {u"Address:"_s, m_address}, {u"MRNo:"_s, m_mrNumber},
        {u"CNIC:"_s, m_cnic}};
    int column = 0;
    for (const auto &[label, edit] : fields) {
        boxes->addWidget(new QLabel(label, this), 0, column);
        boxes->addWidget(edit, 1, column++);
    }
    auto *commands = new QHBoxLayout;
    commands->addStretch();
    commands->addWidget(insert);
    commands->addWidget(close);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(boxes);
    layout->addWidget(m_list, 1);
    layout->addLayout(commands);

    for (QObject *watched : {static_cast<QObject *>(m_name), static_cast<QObject *>(m_contact),
             static_cast<QObject *>(m_address), static_cast<QObject *>(m_list)})
        watched->installEventFilter(this);
    connect(m_name, &QLineEdit::textEdited, this, [this](const QString &text) {
        // The cursor keeps its place, which setText() alone would move to the end. Typing a name
        // does not start a search; Enter does that.
        const int at = m_name->cursorPosition();
        m_name->setText(text.toUpper());
        m_name->setCursorPosition(at);
    });
    connect(m_address, &QLineEdit::textChanged, this, &frmPSearch::refresh);
    connect(m_mrNumber, &QLineEdit::textChanged, this, &frmPSearch::refresh);
    connect(m_cnic, &QLineEdit::textChanged, this, &frmPSearch::refresh);
    connect(m_list, &QTableWidget::cellDoubleClicked, this, &frmPSearch::chooseCurrent);
    connect(insert, &QPushButton::clicked, this, &frmPSearch::chooseCurrent);
    connect(close, &QPushButton::clicked, this, &QDialog::close);
}

bool frmPSearch::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() != QEvent::KeyPress)
        return QDialog::eventFilter(watched, event);
    auto *key = static_cast<QKeyEvent *>(event);
    const bool enter = key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter;
    if (watched == m_list) {
        // Enter or a character chooses; the arrow and page keys still move the current row.
        const bool character = !key->text().isEmpty() && key->text().at(0).isPrint();
        // Enter needs its own test because its text is a control character, which isPrint()
        // rejects. Escape fails both tests and still reaches the dialog.
        if (enter || character) {
            chooseCurrent();
            return true;
        }
        return false;
    }
    if (!enter)
        return false;
    if (watched == m_name)
        refresh();
    m_list->setFocus();
    // refresh() already makes the first row current; this covers a list that has rows but no
    // current one.
    if (m_list->currentRow() < 0 && m_list->rowCount() > 0)
        m_list->setCurrentCell(0, 1);
    // Consumed, so QDialog does not also press its default button on Enter.
    return true;
}

void frmPSearch::refresh()
{
    SearchBoxes boxes;
    boxes.name = m_name->text();
    boxes.contact = m_contact->text();
    boxes.address = m_address->text();
    boxes.mrNumber = m_mrNumber->text();
    boxes.cnic = m_cnic->text();
    // Emptied first, so if find() throws, no visit of the earlier search can still be chosen.
    m_found.clear();
    runCommand(
        [&] { m_found = PatientSearch(SharedConnection()).find(boxes, m_mode, Clock::today()); });
    m_list->setRowCount(int(m_found.size()));
    for (int row = 0; row < m_found.size(); ++row) {
        const FoundVisit &v = m_found[row];
        const QStringList cells {QString::number(row + 1), QString::number(v.serial),
            QString::number(v.monthSerial), v.mrNumber, QString::number(v.patientId), v.name,
            v.gender, v.address, v.contact, v.department, v.date.toString(u"dd/MM/yyyy"_s), v.time,
            v.admitStatus, QString::number(v.doctorId), v.doctor};
        for (int c = 0; c < cells.size(); ++c)
            m_list->setItem(row, c, new QTableWidgetItem(cells[c]));
    }
    // Column 0 is hidden, so the current cell goes in column 1. Insert can then take the first
    // match without a click in the list.
    if (!m_found.isEmpty())
        m_list->setCurrentCell(0, 1);
}

void frmPSearch::chooseCurrent()
{
    const int row = m_list->currentRow();
    if (row < 0 || row >= m_found.size())
        return;
    // A copy, so the values stay good while the signal's receivers run, even if the list is
    // searched again.
    const FoundVisit visit = m_found[row];
    // Each mode sends a different key: the patient for a new visit, the visit's serial for an
    // edit, the MR number with its date for the doctor.
    switch (m_mode) {
    case SearchMode::NewVisit:
        emit newVisitChosen(visit.patientId);
        break;
    case SearchMode::Edit:
        emit editChosen(visit.serial);
        break;
    case SearchMode::Doctor:
        // A refusal returns before close(), so the dialog stays open for another choice.
        if (const auto refusal = doctorRefusal(m_doctor, visit.doctorId)) {
            Messages::instance().critical(SeePatientsRefusalTitle, *refusal);
            return;
        }
        emit doctorChosen(visit.mrNumber, visit.date);
        break;
    }
    close();
}

} // namespace vireo
