#pragma once

#include "BankLedger.h"

#include <QWidget>

#include <functional>
#include <memory>

class QComboBox;
class QDateEdit;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QTableWidget;

namespace Ui {
class frmBank;
}

namespace vireo {

// "Bank Ledger": the clinic's banks, their deposits and withdrawals with running balances,
// and the bank statement with its spreadsheet export.
class frmBank : public QWidget
{
    Q_OBJECT

public:
    explicit frmBank(QWidget *parent = nullptr);
    ~frmBank() override;

    // Where an export is written (a save dialog by default) and how the written file is
    // opened (the desktop's handler by default).
    void setExportHooks(
        std::function<QString()> choosePath, std::function<void(const QString &)> open);

signals:
    void closeRequested();

private:
    // The widgets of the "Deposite" or "Withdrawal" tab.
    struct EntryTab
    {
        accounts::EntryKind kind = accounts::EntryKind::Deposit;
        QComboBox *bank = nullptr;
        QLineEdit *number = nullptr;
        QDateEdit *date = nullptr;
        QPlainTextEdit *details = nullptr;
        QLineEdit *amount = nullptr;
        QLabel *banner = nullptr;
        QLabel *balance = nullptr;
        QTableWidget *grid = nullptr;
        QPushButton *save = nullptr;
        QPushButton *remove = nullptr;
        QPushButton *clear = nullptr;
        // The entry as loaded by a double-click or saved last; none for a new entry.
        std::optional<accounts::BankEntry> loaded;
    };

    void setUpBankTab();
    void setUpEntryTab(EntryTab &tab);
    void setUpReportTab();
    void applyRights();
    void tabChanged(int index);
    void clearAll();
    void fillBankList();
    void fillBankChoice(QComboBox *list);
    void bankChosen(QComboBox *list);
    void bankLedger();
    void saveBank();
    void loadBank(int row);
    void showBank(qint64 number);
    void deleteBank();
    void saveEntry(EntryTab &tab);
    void loadEntry(EntryTab &tab, int row);
    void showEntry(EntryTab &tab, qint64 number);
    void deleteEntry(EntryTab &tab);
    accounts::StatementCriteria criteria() const;
    void listStatement();
    void printStatement();
    void exportStatement();
    void refuse(const accounts::LedgerRefused &refused, QWidget *focus);

    std::unique_ptr<Ui::frmBank> ui;
    // The bank as loaded by a double-click or saved last; none for a new bank.
    std::optional<accounts::BankRecord> m_loadedBank;
    EntryTab m_deposit;
    EntryTab m_withdrawal;
    // The bank the entry tabs work on; none until one is chosen.
    std::optional<qint64> m_bank;
    std::function<QString()> m_choosePath;
    std::function<void(const QString &)> m_open;
};

} // namespace vireo
