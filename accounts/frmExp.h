/*
 * Declares the expenses screen, a widget that keeps pointers to the controls its build methods
 * create, so that its handlers can move data between them and the database.
 */
#pragma once

#include "ExpenseBook.h"

#include <QWidget>

class QCheckBox;
class QComboBox;
class QDateEdit;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QTabWidget;
class QTableWidget;

namespace vireo {

// "Expenses Details": expenses entered under the clinic's own heads, listed and reported by
// date, head and user.
class frmExp : public QWidget
{
    Q_OBJECT

public:
    explicit frmExp(QWidget *parent = nullptr);

    void clearFields();

signals:
    void closeRequested();

private:
    QWidget *buildAddTab();
    QWidget *buildSearchTab();
    QWidget *buildHeadTab();
    void fillLists();
    void refreshList();
    void save();
    void editRow(int row);
    void deleteCurrent();
    ExpenseCriteria criteria() const;
    void showSearchList();
    void report();
    void refreshHeads();
    void headCellChanged(int row, int column);

    QTabWidget *m_tabs;
    // Shows a stored expense's number or a preview of the next one; its dynamic property "loaded"
    // tells which.
    QLineEdit *m_number;
    QDateEdit *m_date;
    QComboBox *m_head;
    QPlainTextEdit *m_details;
    QLineEdit *m_amount;
    QDateEdit *m_listFrom;
    QTableWidget *m_list;
    QLabel *m_listTotal;
    QCheckBox *m_byDate;
    QDateEdit *m_from;
    QDateEdit *m_to;
    QCheckBox *m_byHead;
    QComboBox *m_searchHead;
    QCheckBox *m_byUser;
    QComboBox *m_user;
    QTableWidget *m_results;
    QLabel *m_resultTotal;
    QTableWidget *m_heads;
    // True while refreshHeads() fills the grid, so that headCellChanged() ignores the signals this
    // causes.
    bool m_loadingHeads = false;
};

} // namespace vireo
