#pragma once

#include "BankLedger.h"

#include <QWidget>

#include <functional>

class QComboBox;
class QDateEdit;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QProgressBar;
class QRadioButton;
class QTabWidget;
class QTableWidget;

namespace vireo {

// "Bank Ledger": the clinic's banks, their deposits and withdrawals with running balances,
// and the bank statement with its spreadsheet export.
class frmBank : public QWidget
{
    Q_OBJECT

public:
    explicit frmBank(QWidget *parent = nullptr);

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
        explicit EntryTab(accounts::EntryKind entryKind)
            : kind(entryKind)
        { }
        accounts::EntryKind kind;
        QComboBox *bank = nullptr;
        QLineEdit *number = nullptr;
        QDateEdit *date = nullptr;
        QPlainTextEdit *details = nullptr;
        QLineEdit *amount = nullptr;
        QLabel *banner = nullptr;
        QLabel *balance = nullptr;
        QTableWidget *grid = nullptr;
        // The entry as loaded by a double-click or saved last; none for a new entry.
        std::optional<accounts::BankEntry> loaded;
    };

    QWidget *buildBankTab();
    QWidget *buildEntryTab(EntryTab &tab, const QString &prefix);
    QWidget *buildReportTab();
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

    QTabWidget *m_tabs;
    QLineEdit *m_code;
    QLineEdit *m_name;
    QLineEdit *m_accountNo;
    QLineEdit *m_contact;
    QTableWidget *m_banks;
    // The bank as loaded by a double-click or saved last; none for a new bank.
    std::optional<accounts::BankRecord> m_loadedBank;
    EntryTab m_deposit {accounts::EntryKind::Deposit};
    EntryTab m_withdrawal {accounts::EntryKind::Withdrawal};
    // The bank the entry tabs work on; none until one is chosen.
    std::optional<qint64> m_bank;
    QComboBox *m_reportBank;
    QDateEdit *m_from;
    QDateEdit *m_to;
    QRadioButton *m_all;
    QRadioButton *m_deposits;
    QRadioButton *m_withdrawals;
    QTableWidget *m_report;
    QProgressBar *m_progress;
    std::function<QString()> m_choosePath;
    std::function<void(const QString &)> m_open;
};

} // namespace vireo
