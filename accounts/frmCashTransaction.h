#pragma once

#include "CashBook.h"

#include <QWidget>

#include <memory>

namespace Ui {
class frmCashTransaction;
}

namespace vireo {

// "Cash Transactions": the cash book of a period with its opening and closing balances, and
// the movements of one account head.
class frmCashTransaction : public QWidget
{
    Q_OBJECT

public:
    explicit frmCashTransaction(QWidget *parent = nullptr);
    ~frmCashTransaction() override;

signals:
    void closeRequested();

private:
    void load();
    bool periodIsValid();
    void showList();
    void print();
    accounts::AccountCriteria criteria() const;
    void showAccountList();
    void printAccounts();

    std::unique_ptr<Ui::frmCashTransaction> ui;
};

} // namespace vireo
