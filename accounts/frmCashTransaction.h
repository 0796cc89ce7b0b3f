#pragma once

#include "CashBook.h"

#include <QWidget>

class QCheckBox;
class QComboBox;
class QDateEdit;
class QLabel;
class QTableWidget;

namespace vireo {

// "Cash Transactions": the cash book of a period with its opening and closing balances, and
// the movements of one account head.
class frmCashTransaction : public QWidget
{
    Q_OBJECT

public:
    explicit frmCashTransaction(QWidget *parent = nullptr);

signals:
    void closeRequested();

private:
    QWidget *buildCashTab();
    QWidget *buildReportTab();
    void load();
    bool periodIsValid();
    void showList();
    void print();
    accounts::AccountCriteria criteria() const;
    void showAccountList();
    void printAccounts();

    QDateEdit *m_from;
    QDateEdit *m_to;
    QTableWidget *m_list;
    QLabel *m_opening;
    QLabel *m_closing;
    QCheckBox *m_byDate;
    QDateEdit *m_reportFrom;
    QDateEdit *m_reportTo;
    QCheckBox *m_byHead;
    QComboBox *m_head;
    QTableWidget *m_accounts;
    QLabel *m_note;
};

} // namespace vireo
