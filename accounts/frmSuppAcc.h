/*
 * Declares the supplier voucher screen and the state it keeps between keystrokes. The lines being
 * typed live in m_sheet, while m_ledger reads and writes stored entries; the widgets only show
 * them. The Column values tie the grid to the sheet and are used by all methods that touch a cell.
 */
#pragma once

#include "SupplierLedger.h"

#include <QWidget>

#include <optional>

class QDateEdit;
class QFrame;
class QLabel;
class QLineEdit;
class QPushButton;
class QTableWidget;

namespace vireo {

// "Supplier Accounts": payment vouchers typed line by line on the workstation's sheet, saved,
// loaded again by entry number and changed, and the ledger of a supplier printed.
class frmSuppAcc : public QWidget
{
    Q_OBJECT

public:
    // The voucher grid's columns.
    enum Column {
        // The order must match the header labels and the widths set in the constructor.
        LineColumn,
        CodeColumn,
        NameColumn,
        DetailsColumn,
        DateColumn,
        PreviousColumn,
        PaidColumn,
        ReceivedColumn,
        BalanceColumn,
        UserColumn,
        ComputerColumn,
        OriginColumn,
        // Not a column: it gives the grid its size and has to stay last.
        ColumnCount
    };

    explicit frmSuppAcc(QWidget *parent = nullptr);

signals:
    void closeRequested();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void buildSearchFrame();
    void clearVoucher();
    void showLines();
    void showLine(int row);
    void showTotals();
    bool gridKey(int key, const QString &text, Qt::KeyboardModifiers modifiers);
    void enterInGrid(int row, int column);
    void enterCode(int row);
    void enterReceived(int row);
    void takeTypedCells(int row);
    void openSearch();
    void closeSearch();
    void searchSuppliers();
    void pickFromSearch();
    void save();
    void loadEntry(qint64 entry);
    void loadTypedEntry();
    void previousEntry();
    void nextEntry();
    void edit();
    void report();
    void enableSave();
    qint64 shownEntry() const;

    accounts::SupplierLedger m_ledger;
    accounts::VoucherSheet m_sheet;
    // Empty while a new voucher is typed; otherwise the entry as it was loaded, which save() sends
    // back with the changes.
    std::optional<accounts::LoadedVoucher> m_loaded;
    // The tag for a new voucher, renewed by clearVoucher().
    QString m_tag;
    QDateEdit *m_date;
    QLineEdit *m_entry;
    QPushButton *m_prev;
    QPushButton *m_next;
    QTableWidget *m_grid;
    // Declared before the two search widgets, which are created as its children.
    QFrame *m_search;
    QLineEdit *m_searchName;
    QTableWidget *m_searchList;
    QLabel *m_totalPaid;
    QLabel *m_entryPaid;
    QLabel *m_entryReceived;
    QPushButton *m_save;
};

} // namespace vireo
