/*
 * Adds, renames, deletes and prints departments through a two-field form and a grid. Opening or
 * clearing the form proposes a number and sets m_mode to New; typing a number, editing a row or a
 * finished save sets it to Existing. save() hands both fields and the mode to saveDepartment, then
 * refills the grid. Grid column 1 holds the number and column 2 the name, which selectedId() and
 * editSelected() rely on.
 */
#include "frmDepartment.h"

#include "CommandRunner.h"
#include "KeyFilters.h"
#include "ListFillers.h"
#include "MasterScreens.h"
#include "Messages.h"
#include "Rights.h"
#include "StatusLine.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

namespace vireo {

using namespace Qt::StringLiterals;

namespace {
// Fills the grid and also the printed list, so a change here alters both.
const QString kListQuery = u"SELECT DepID, DepName FROM Departments ORDER BY DepID"_s;
constexpr int kMasterRecords = MasterRecordsSection;
} // namespace

frmDepartment::frmDepartment(QWidget *parent)
    : QDialog(parent)
    , m_id(new QLineEdit(this))
    , m_name(new QLineEdit(this))
    , m_grid(new QTableWidget(this))
{
    setObjectName(u"frmDepartment"_s);
    setWindowTitle(u"Departments"_s);
    setModal(true);
    m_id->setObjectName(u"txtDepID"_s);
    m_name->setObjectName(u"txtDepName"_s);
    m_grid->setObjectName(u"grdDepartments"_s);
    m_grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    installKeyFilter(m_id, KeyFilterKind::DigitsOnly);
    for (QLineEdit *field : {m_id, m_name}) {
        installFocusHighlight(field);
        installEnterMovesNext(field);
    }
    // A number typed by hand names the department to change.
    connect(m_id, &QLineEdit::textEdited, this, [this] { m_mode = SaveAs::Existing; });

    auto *form = new QFormLayout;
    form->addRow(u"Department ID:"_s, m_id);
    form->addRow(u"Department Name:"_s, m_name);
    const MasterCommands commands = layOutMasterScreen(this, form, m_grid);
    connect(commands.save, &QPushButton::clicked, this, &frmDepartment::save);
    connect(commands.edit, &QPushButton::clicked, this, &frmDepartment::editSelected);
    connect(commands.remove, &QPushButton::clicked, this, &frmDepartment::deleteSelected);
    connect(commands.print, &QPushButton::clicked, this, &frmDepartment::print);
    connect(commands.clear, &QPushButton::clicked, this, &frmDepartment::clearFields);
    resize(560, 460);
    clearFields();
    refreshGrid();
}

void frmDepartment::refreshGrid()
{
    runCommand([this] {
        FillGrid(SharedConnection(), kListQuery, {}, m_grid);
        // The name takes the width that is left, so the grid never needs to scroll sideways
        // (a click on a name would otherwise scroll the numbers out of sight).
        m_grid->setColumnWidth(1, twipsToPixels(1000));
        // The grid starts without columns, so column 2 can be set to stretch only after FillGrid
        // has made it.
        m_grid->horizontalHeader()->setSectionResizeMode(2, QHeaderView::Stretch);
    });
}

void frmDepartment::clearFields()
{
    runCommand([this] {
        m_name->clear();
        // Setting the number from code does not emit textEdited, so the constructor's handler
        // stays quiet and the form remains a new record.
        m_id->setText(QString::number(proposedDepartmentId(SharedConnection())));
        m_mode = SaveAs::New;
    });
}

void frmDepartment::save()
{
    if (!checkRight({kMasterRecords, Flag::RSav}))
        return;
    if (m_name->text().trimmed().isEmpty()) {
        Messages::instance().show(
            Messages::Icon::Warning, u"Department"_s, u"Enter Departments Name Please."_s);
        m_name->setFocus();
        return;
    }
    runCommand([this] {
        // If saveDepartment throws, the lines below are skipped and the mode stays as it was. Once
        // it returns, its number is put in the box and a further Save is sent as a change to that
        // number.
        const qint64 saved =
            saveDepartment(SharedConnection(), {m_id->text().toLongLong(), m_name->text()}, m_mode);
        StatusLine::post(tr("Department saved: %1").arg(m_name->text().trimmed()));
        m_id->setText(QString::number(saved));
        m_mode = SaveAs::Existing;
        refreshGrid();
    });
}

qint64 frmDepartment::selectedId() const
{
    const int row = m_grid->currentRow();
    // -1 stands for no selected row.
    return row < 0 ? -1 : m_grid->item(row, 1)->text().toLongLong();
}

void frmDepartment::editSelected()
{
    // The right is checked first, so a user without it is stopped even when no row is selected.
    if (!checkRight({kMasterRecords, Flag::REDT}) || m_grid->currentRow() < 0)
        return;
    m_id->setText(m_grid->item(m_grid->currentRow(), 1)->text());
    m_name->setText(m_grid->item(m_grid->currentRow(), 2)->text());
    m_mode = SaveAs::Existing;
}

void frmDepartment::deleteSelected()
{
    const qint64 id = selectedId();
    // The id is captured by value, so the callbacks do not depend on the grid's selection, which
    // the refill may change.
    deleteMasterRecord(
        id, [id](Database &db) { return departmentDeleteRefusal(db, id); },
        [id](Database &db) { deleteDepartment(db, id); },
        [this] {
            refreshGrid();
            clearFields();
        });
}

void frmDepartment::print()
{
    printMasterList(this, u"rptDepartments"_s, kListQuery);
}

} // namespace vireo
