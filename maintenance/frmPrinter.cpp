/*
 * Manages which installed printers this workstation uses and which of them is current. Installed
 * printers fill the list on the left, and the assigned ones, filtered by computer name, fill the
 * grid. Commands change the stored assignments first and then rebuild the grid from the database,
 * so the grid is a view and not a source of truth. When the default may have changed,
 * publishCurrent() copies the stored choice into Session() and signals it. The user commands check
 * the printer right before they write.
 */
#include "frmPrinter.h"

#include "CommandRunner.h"
#include "KeyFilters.h"
#include "ListFillers.h"
#include "Messages.h"
#include "Printing.h"
#include "Rights.h"
#include "Settings.h"
#include "Workstation.h"
#include "db/Connection.h"

#include <QGridLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QTableWidget>

namespace vireo {

using namespace Qt::StringLiterals;

namespace {

// Grid columns: 0 serial (hidden), 1 SNO, 2 PrinterName, 3 Def, 4 CompN, 5 Typ.
constexpr int kSno = 1;
// These positions follow the select list in refreshGrid(), shifted by one for the serial column.
// Both must change together.
constexpr int kName = 2;
constexpr int kDef = 3;
constexpr int kType = 5;

// The printer list's writing commands need the "Printer Queue" right.
constexpr Right PrinterQueueRight {12, Flag::RC};

// The flag arrives as cell text, and 1, -1 and "true" in any letter case all count as set. Other
// text, such as "0", does not.
bool isDefault(const QString &def)
{
    return def == u"1"_s || def == u"-1"_s || def.compare(u"true"_s, Qt::CaseInsensitive) == 0;
}

} // namespace

frmPrinter::frmPrinter(QWidget *parent)
    : QWidget(parent)
    , m_installed(new QListWidget(this))
    , m_queue(new QTableWidget(this))
{
    setObjectName(u"frmPrinter"_s);
    setWindowTitle(u"Printer"_s);
    m_installed->setObjectName(u"lstInstalled"_s);
    m_queue->setObjectName(u"grdQueue"_s);
    m_queue->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_queue->setSelectionBehavior(QAbstractItemView::SelectRows);
    // With one selectable row at a time, selectedSno() can rely on the grid's current row.
    m_queue->setSelectionMode(QAbstractItemView::SingleSelection);

    auto *add = commandButton(this, u"cmdAdd"_s, u"Add"_s);
    auto *remove = commandButton(this, u"cmdRemove"_s, u"Remove"_s);
    auto *setDefault = commandButton(this, u"cmdSetDefault"_s, u"Set Selected as Default"_s);
    auto *close = commandButton(this, u"cmdClose"_s, u"Close"_s);
    auto *layout = new QGridLayout(this);
    layout->addWidget(new QLabel(u"Installed Printers"_s, this), 0, 0);
    layout->addWidget(new QLabel(u"Printer in Queue"_s, this), 0, 1, 1, 3);
    layout->addWidget(m_installed, 1, 0);
    layout->addWidget(m_queue, 1, 1, 1, 3);
    layout->addWidget(add, 2, 0);
    layout->addWidget(remove, 2, 1);
    layout->addWidget(setDefault, 2, 2);
    layout->addWidget(close, 2, 3);
    connect(add, &QPushButton::clicked, this, &frmPrinter::addSelected);
    connect(remove, &QPushButton::clicked, this, &frmPrinter::removeSelected);
    connect(setDefault, &QPushButton::clicked, this, &frmPrinter::setSelectedAsDefault);
    connect(close, &QPushButton::clicked, this, &frmPrinter::closeRequested);

    runCommand([this] {
        Database &db = SharedConnection();
        const QString computer = workstation::computerName();
        // The grid has to be filled before its row count can show whether the workstation has any
        // printers yet.
        refreshGrid();
        const QString systemDefault = GetSystemDefaultPrinter();
        // Selects the system default if it is installed. Without a match there is no current item,
        // and the automatic add below is skipped.
        fillInstalled(systemDefault);
        // An empty list starts with the system's default (opening needs the same right).
        if (m_queue->rowCount() == 0 && m_installed->currentItem())
            addPrinter(m_installed->currentItem()->text());
        // The workstation keeps its own current printer. Only a list without one takes the
        // system's default, when it is listed.
        QString current = currentAssignedPrinter(db, computer).name;
        if (current.isEmpty()) {
            for (int row = 0; row < m_queue->rowCount(); ++row) {
                if (m_queue->item(row, kName)->text() != systemDefault)
                    continue;
                // refreshGrid() rebuilds the rows this loop is walking through, so the loop must
                // end right after it. The SNO is read from the grid before that happens.
                setAssignedDefault(db, computer, m_queue->item(row, kSno)->text().toInt());
                refreshGrid();
                publishCurrent();
                current = systemDefault;
                break;
            }
        }
        // Finds the row by name, as the rebuilt grid no longer has the earlier selection.
        for (int row = 0; row < m_queue->rowCount(); ++row) {
            if (m_queue->item(row, kName)->text() == current) {
                m_queue->selectRow(row);
                break;
            }
        }
    });
}

void frmPrinter::refreshGrid()
{
    // A type that is null is fetched as -1, which keeps it distinct from a real type 0 once the
    // cell is converted to a number.
    FillGrid(SharedConnection(),
        u"SELECT SNO, PrinterName, Def, CompN, CASE WHEN Typ IS NULL THEN -1 ELSE Typ END AS Typ "
        "FROM DefaultPrinter WHERE CompN = ? ORDER BY SNO"_s,
        {workstation::computerName()}, m_queue);
    // Widths in twips, indexed by grid column. Entry 0 belongs to the serial column and is skipped
    // by the loop.
    const int widths[] = {0, 500, 2300, 700, 1200, 1000};
    for (int c = 1; c < 6; ++c)
        m_queue->setColumnWidth(c, twipsToPixels(widths[c]));
    const QColor current(95, 239, 215);
    for (int row = 0; row < m_queue->rowCount(); ++row) {
        // A row whose type was never recorded shows none.
        QTableWidgetItem *type = m_queue->item(row, kType);
        // The number has to be taken before the next line replaces the cell text with the type's
        // name. After this loop the column can no longer be parsed as a number.
        const int typeNumber = type->text().toInt();
        type->setText(typeNumber < 0 ? QString() : PrinterTypeName(typeNumber));
        if (!isDefault(m_queue->item(row, kDef)->text()))
            continue;
        for (int c = 1; c < 6; ++c)
            m_queue->item(row, c)->setBackground(current);
    }
}

// Rebuilds the list and selects the exact name given. If no installed printer has that name,
// nothing is selected. Each item is owned by the list, so clear() deletes the old ones.
void frmPrinter::fillInstalled(const QString &selected)
{
    m_installed->clear();
    for (const InstalledPrinter &printer : PrinterCatalog::instance().installed()) {
        auto *item = new QListWidgetItem(printer.name, m_installed);
        if (printer.name == selected)
            m_installed->setCurrentItem(item);
    }
}

// Gives -1 when no row is current, which the callers treat as nothing to do.
int frmPrinter::selectedSno() const
{
    const int row = m_queue->currentRow();
    return row < 0 ? -1 : m_queue->item(row, kSno)->text().toInt();
}

// Reads the choice back from the database rather than from the grid, so it does not matter whether
// the grid has been refreshed yet. Session() is updated before the signal, so its receivers
// already see the new values there.
void frmPrinter::publishCurrent()
{
    const PrinterSelection current =
        currentAssignedPrinter(SharedConnection(), workstation::computerName());
    Session().PrinterSlot = current.slot;
    Session().CurrentPrinterName = current.name;
    emit currentPrinterChanged(current.name);
}

void frmPrinter::addSelected()
{
    const QListWidgetItem *item = m_installed->currentItem();
    // Without a selection the method ends before checkRight() is even called.
    if (!item || !checkRight(PrinterQueueRight))
        return;
    addPrinter(item->text());
}

// Leaves the right to its callers, because the constructor also uses it to start an empty list. A
// printer that is already assigned is reported and the grid stays as it is.
void frmPrinter::addPrinter(const QString &name)
{
    runCommand([this, name] {
        if (!addAssignedPrinter(SharedConnection(), workstation::computerName(), name)) {
            Messages::instance().critical(
                u"Printer exist"_s, u"Selected printer already exist. Cannot add again"_s);
            return;
        }
        refreshGrid();
    });
}

void frmPrinter::removeSelected()
{
    // The number is taken now and captured by value, since the grid is rebuilt inside the command.
    const int sno = selectedSno();
    if (sno < 0 || !checkRight(PrinterQueueRight))
        return;
    runCommand([this, sno] {
        removeAssignedPrinter(SharedConnection(), workstation::computerName(), sno);
        refreshGrid();
        // The removed printer may have been the current one, so the choice is read again and
        // announced.
        publishCurrent();
    });
}

void frmPrinter::setSelectedAsDefault()
{
    const int sno = selectedSno();
    if (sno < 0 || !checkRight(PrinterQueueRight))
        return;
    runCommand([this, sno] {
        setAssignedDefault(SharedConnection(), workstation::computerName(), sno);
        // Must precede fillInstalled(), which takes the name to select from the session value set
        // here.
        publishCurrent();
        refreshGrid();
        fillInstalled(Session().CurrentPrinterName);
    });
}

} // namespace vireo
