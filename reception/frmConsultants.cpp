/*
 * Lets the user add, change, delete and print consultant records through an entry form and a grid.
 * The constructor builds the fields, hands them to layOutMasterScreen for the command buttons,
 * then proposes a new record and fills the grid. m_mode links the steps: clearFields() sets it to
 * New, while typing an ID, editing a row or a finished save sets it to Existing, and save() passes
 * it on to saveConsultant. Editing copies text out of the grid, so the grid query's column order,
 * the widths and the cell numbers must change together.
 */
#include "frmConsultants.h"

#include "CommandRunner.h"
#include "DataHelpers.h"
#include "KeyFilters.h"
#include "ListFillers.h"
#include "MasterScreens.h"
#include "Messages.h"
#include "Rights.h"
#include "StatusLine.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

namespace vireo {

using namespace Qt::StringLiterals;

namespace {

constexpr int kMasterRecords = MasterRecordsSection;

// Columns land in the grid in this order, one place further right because of the serial column.
// The inner join leaves out a consultant whose DepID matches no department.
const QString kGridQuery =
    u"SELECT Consultants.DID, Consultants.DName AS Doctor, Departments.DepID, "
    "Departments.DepName AS Department, Consultants.profTag AS Professional, "
    "Consultants.Degree, Consultants.PMDC, Consultants.Fee, Consultants.Act "
    "FROM Consultants INNER JOIN Departments ON Consultants.DepID = Departments.DepID "
    "ORDER BY Consultants.DID, Consultants.DName, Departments.DepID"_s;

// Unlike the grid, the printed list leaves out inactive consultants. Rows are ordered by
// department alone, so the order within a department is not fixed.
const QString kReportQuery =
    u"SELECT Consultants.DID, Consultants.DName, Departments.DepName, Consultants.profTag, "
    "Consultants.Degree, Consultants.Fee FROM Consultants INNER JOIN Departments ON "
    "Consultants.DepID = Departments.DepID WHERE Consultants.Act = 1 "
    "ORDER BY Departments.DepID"_s;

void setActiveCaption(QCheckBox *box)
{
    box->setText(box->isChecked() ? u"Active (Yes)"_s : u"Active (No)"_s);
}

// Grid columns after the hidden serial: 1 DID, 2 Doctor, 3 DepID, 4 Department,
// 5 Professional, 6 Degree, 7 PMDC, 8 Fee, 9 Act.
QString cell(const QTableWidget *grid, int row, int column)
{
    return grid->item(row, column)->text();
}

} // namespace

frmConsultants::frmConsultants(QWidget *parent)
    : QDialog(parent)
    , m_id(new QLineEdit(this))
    , m_name(new QLineEdit(this))
    , m_department(new QComboBox(this))
    , m_tag(new QLineEdit(this))
    , m_degree(new QLineEdit(this))
    , m_pmdc(new QLineEdit(this))
    , m_fee(new QLineEdit(this))
    , m_active(new QCheckBox(this))
    , m_grid(new QTableWidget(this))
{
    setObjectName(u"frmConsultants"_s);
    setWindowTitle(u"Consultants"_s);
    setModal(true);
    const std::pair<QLineEdit *, QString> fields[] = {{m_id, u"txtDID"_s}, {m_name, u"txtDName"_s},
        {m_tag, u"txtProfTag"_s}, {m_degree, u"txtDegree"_s}, {m_pmdc, u"txtPMDC"_s},
        {m_fee, u"txtFee"_s}};
    for (const auto &[field, name] : fields) {
        field->setObjectName(name);
        installFocusHighlight(field);
        installEnterMovesNext(field);
    }
    m_department->setObjectName(u"cboDepartment"_s);
    m_department->setEditable(false);
    m_active->setObjectName(u"chkActive"_s);
    m_grid->setObjectName(u"grdConsultants"_s);
    m_grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    installKeyFilter(m_id, KeyFilterKind::DigitsOnly);
    installKeyFilter(m_fee, KeyFilterKind::DigitsOnly);
    m_fee->setMaxLength(4);
    connect(m_name, &QLineEdit::textEdited, this, [this](const QString &text) {
        const int at = m_name->cursorPosition();
        // Turns the name into capitals as it is typed. setText() puts the cursor at the end, so
        // its place is saved and restored; it emits textChanged rather than textEdited, so this
        // handler does not call itself.
        m_name->setText(text.toUpper());
        m_name->setCursorPosition(at);
    });
    // An ID typed by hand means a change to that record. textEdited stays silent for setText(), so
    // the number proposed by clearFields() leaves the mode at New.
    connect(m_id, &QLineEdit::textEdited, this, [this] { m_mode = SaveAs::Existing; });
    connect(m_active, &QCheckBox::toggled, this, [this] { setActiveCaption(m_active); });

    auto *form = new QFormLayout;
    form->addRow(u"ID:"_s, m_id);
    form->addRow(u"Doctor Name:"_s, m_name);
    form->addRow(u"Department Name:"_s, m_department);
    form->addRow(u"Professional Tag:"_s, m_tag);
    form->addRow(u"Qualification:"_s, m_degree);
    form->addRow(u"PMDC Reg #"_s, m_pmdc);
    form->addRow(u"Doctor's Fee:"_s, m_fee);
    form->addRow(QString(), m_active);
    const MasterCommands commands = layOutMasterScreen(this, form, m_grid);
    connect(commands.save, &QPushButton::clicked, this, &frmConsultants::save);
    connect(commands.edit, &QPushButton::clicked, this, &frmConsultants::editSelected);
    connect(commands.remove, &QPushButton::clicked, this, &frmConsultants::deleteSelected);
    connect(commands.print, &QPushButton::clicked, this, &frmConsultants::print);
    connect(commands.clear, &QPushButton::clicked, this, &frmConsultants::clearFields);
    resize(900, 600);
    clearFields();
    refreshGrid();
}

void frmConsultants::refreshGrid()
{
    runCommand([this] {
        FillGrid(SharedConnection(), kGridQuery, {}, m_grid);
        // widths[c] belongs to column c + 1: the 2760 at index 1 goes to column 2, Doctor.
        const int widths[] = {600, 2760, 0, 1650, 2670, 2175, 2085, 1035, 600};
        for (int c = 0; c < 9; ++c)
            m_grid->setColumnWidth(c + 1, twipsToPixels(widths[c]));
        // Hidden but still needed: editSelected() reads the department number from this column to
        // choose the combo entry.
        m_grid->setColumnHidden(3, true);
    });
}

void frmConsultants::clearFields()
{
    runCommand([this] {
        Database &db = SharedConnection();
        for (QLineEdit *field : {m_name, m_tag, m_degree, m_pmdc})
            field->clear();
        m_id->setText(QString::number(proposedConsultantId(db)));
        FillList(db, u"SELECT DepID, DepName FROM Departments ORDER BY DepID"_s, {}, m_department,
            true, false);
        m_fee->setText(u"0"_s);
        m_active->setChecked(true);
        setActiveCaption(m_active);
        m_mode = SaveAs::New;
    });
}

void frmConsultants::save()
{
    if (!checkRight({kMasterRecords, Flag::RSav}))
        return;
    Messages &messages = Messages::instance();
    if (m_name->text().trimmed().isEmpty()) {
        messages.show(Messages::Icon::Warning, u"Consultant"_s, u"Enter Consultant Name Please."_s);
        m_name->setFocus();
        return;
    }
    // With no entry chosen, as when there are no departments, currentData() gives an invalid
    // variant and nothing is saved.
    const QVariant department = m_department->currentData(ItemKeyRole);
    if (!department.isValid()) {
        messages.information(
            u"Deparments ??"_s, u"Enter deprtments first and then try to add consultant."_s);
        return;
    }
    if (m_tag->text().trimmed().isEmpty()) {
        messages.show(
            Messages::Icon::Warning, u"Prof Tag"_s, u"Enter Professional Tag Name Please."_s);
        m_tag->setFocus();
        return;
    }
    runCommand([this, department] {
        const Consultant consultant {m_id->text().toLongLong(), m_name->text(),
            department.toLongLong(), m_tag->text(), m_degree->text(), m_pmdc->text(),
            m_fee->text().toLongLong(), m_active->isChecked()};
        // The mode changes after saveConsultant returns, so an exception there leaves a new record
        // still New. Afterwards the returned number goes into the ID box, and a second Save is
        // passed on as Existing for that number.
        const qint64 saved = saveConsultant(SharedConnection(), consultant, m_mode);
        StatusLine::post(tr("Consultant saved: %1").arg(m_name->text().trimmed()));
        m_id->setText(QString::number(saved));
        m_mode = SaveAs::Existing;
        refreshGrid();
    });
}

qint64 frmConsultants::selectedId() const
{
    const int row = m_grid->currentRow();
    // Column 1 is DID; -1 stands for no selected row.
    return row < 0 ? -1 : cell(m_grid, row, 1).toLongLong();
}

void frmConsultants::editSelected()
{
    const int row = m_grid->currentRow();
    if (!checkRight({kMasterRecords, Flag::REDT}) || row < 0)
        return;
    m_id->setText(cell(m_grid, row, 1));
    m_name->setText(cell(m_grid, row, 2));
    // A department missing from the list gives index -1, which empties the combo, and save() then
    // refuses until one is chosen.
    m_department->setCurrentIndex(m_department->findData(cell(m_grid, row, 3).toLongLong()));
    m_tag->setText(cell(m_grid, row, 5));
    m_degree->setText(cell(m_grid, row, 6));
    m_pmdc->setText(cell(m_grid, row, 7));
    m_fee->setText(QString::number(ToWholeNumber(cell(m_grid, row, 8))));
    // Anything but the text 0 counts as active, so 1 ticks the box and so does an empty cell.
    m_active->setChecked(cell(m_grid, row, 9) != u"0"_s);
    m_mode = SaveAs::Existing;
}

void frmConsultants::deleteSelected()
{
    const qint64 id = selectedId();
    // The callbacks hold the id by value, so they keep to the row chosen at the click even after
    // the grid is refilled. The last one refills the grid and returns the form to New.
    deleteMasterRecord(
        id, [id](Database &db) { return consultantDeleteRefusal(db, id); },
        [id](Database &db) { deleteConsultant(db, id); },
        [this] {
            refreshGrid();
            clearFields();
        });
}

void frmConsultants::print()
{
    printMasterList(this, u"rptConsultants"_s, kReportQuery);
}

} // namespace vireo
