#pragma once

#include "CommandRunner.h"
#include "Decimal.h"
#include "Workstation.h"
#include "db/Database.h"

#include <QDate>
#include <QList>
#include <QString>

#include <optional>

// The clinic's bank accounts: banks, and per bank a book of deposits and withdrawals whose
// every entry keeps the bank's balance after it, in entry number order.
namespace vireo::accounts {

enum class EntryKind { Deposit, Withdrawal };

// What a field of a screen failed: the message, its title and the field to go to.
struct InputProblem
{
    QString title;
    QString text;
    QString field; // object name of the box to focus; empty for none
    bool operator==(const InputProblem &) const = default;
};

// A refused command: nothing was stored.
class LedgerRefused : public CommandRefused
{
public:
    explicit LedgerRefused(const InputProblem &problem)
        : CommandRefused(problem.title, problem.text)
        , field(problem.field)
    { }
    QString field;
};

// A bank as the ledger holds it; `computer` is the workstation that saved it last.
struct BankRecord
{
    qint64 number = 0;
    QString name;
    QString accountNo;
    QString contact;
    QString computer;
    bool operator==(const BankRecord &) const = default;
};

// A bank as the "Add Remove Bank" tab saves it. `loaded` is the bank as the screen loaded it
// by a double-click; none for a new bank, which takes its number at save.
struct BankSave
{
    std::optional<BankRecord> loaded;
    QString name;
    QString accountNo;
    QString contact;
};

// An entry as the ledger holds it; `computer` is the workstation that saved it last.
struct BankEntry
{
    qint64 number = 0;
    qint64 bank = 0;
    QDate date;
    QString details;
    Decimal deposit;
    Decimal withdrawal;
    Decimal balance;
    QString computer;
    bool operator==(const BankEntry &) const = default;
};

// An entry as a deposit or withdrawal tab saves it, in the boxes' own text. `loaded` is the
// entry as the screen loaded it by a double-click (or saved it last); none for a new entry.
struct EntrySave
{
    EntryKind kind = EntryKind::Deposit;
    std::optional<BankEntry> loaded;
    QString numberText; // "TSNO." (a preview for a new entry)
    std::optional<qint64> bank; // the chosen bank; none when the list is empty
    QDate date;
    QString details;
    QString amountText;
};

// A loaded bank or entry that another workstation saved or deleted since it was loaded:
// nothing is stored, and the screen offers to load it again.
class ChangedMeanwhile : public CommandRefused
{
public:
    ChangedMeanwhile(const QString &title, const QString &text, qint64 changed)
        : CommandRefused(title, text)
        , number(changed)
    { }
    qint64 number;
};

// The criteria of the "Reports" tab.
enum class EntryFilter { All, Deposits, Withdrawals };
struct StatementCriteria
{
    std::optional<qint64> bank; // none: a blank drop-down, which lists nothing
    QDate from;
    QDate to;
    EntryFilter filter = EntryFilter::All;
};

inline const QString BankTitle = QStringLiteral("Bank");
inline const QString EnterBoxText = QStringLiteral("Enter the Box please");
inline const QString InvalidBankText = QStringLiteral("Enter a valid Bank  please");
inline const QString BankInUseText =
    QStringLiteral("Bank Can not be deleted. Some records are attached to the Bank.");
inline const QString FillBoxText = QStringLiteral("Fill the box Please");
inline const QString EnterAmountTitle = QStringLiteral("Null Value");
inline const QString EnterBankAmountText = QStringLiteral("Enter the Amount, please");
inline const QString NoBankTitle = QStringLiteral("Bank ?");
inline const QString NoBankText =
    QStringLiteral("Bank does not exist. Enter the Bank Name, please");
inline const QString DeleteEntryText = QStringLiteral("Are you sure to delete the Entry?");

class BankLedger
{
public:
    // `computer` is recorded on what this ledger saves (this workstation by default).
    explicit BankLedger(Database &db, QString computer = workstation::computerName());

    // Previews: the numbers a new bank and a new entry would get now (taken at save).
    qint64 nextBankNumber();
    qint64 nextEntryNumber();

    // The first box a bank's save finds blank, or none.
    static std::optional<InputProblem> checkBank(const BankSave &bank);
    // Saves a bank: a new one gets its number at save; a loaded one is changed in place.
    // Refuses blank boxes, a loaded bank deleted meanwhile, and (ChangedMeanwhile) one that
    // another workstation saved since it was loaded. Returns the bank's number; `saved` gets
    // the bank as stored.
    qint64 saveBank(const BankSave &bank, BankRecord *saved = nullptr);
    std::optional<BankRecord> bank(qint64 number);
    // Deletes a bank without entries; the check and the delete are one transaction with the
    // bank locked, so an entry added meanwhile keeps the bank. Refuses an unknown bank and a
    // bank with entries.
    void deleteBank(qint64 bank);

    // The first thing an entry's save refuses, in the order the boxes are checked, or none.
    // An amount must be a number above 0.
    static std::optional<InputProblem> checkEntry(const EntrySave &entry);
    // Saves a deposit or withdrawal in one transaction with its bank locked. A new entry takes
    // its number at save and the bank's last balance plus (minus) its amount; a loaded entry
    // is changed in place, keeping its number, bank and date, and every later balance of its
    // bank follows. Refuses bad input, a bank that does not exist, and (ChangedMeanwhile) a
    // loaded entry that another workstation changed or deleted since it was loaded. Returns
    // the entry's number; `saved` gets the entry as stored.
    qint64 saveEntry(const EntrySave &entry, BankEntry *saved = nullptr);
    // Deletes an entry; the later balances of its bank follow. False when it was not there.
    bool deleteEntry(qint64 number);

    // The bank's balance after its last entry; 0 without entries.
    Decimal currentBalance(qint64 bank);
    // Rewrites the balances of the bank's entries from entry `from` on (all when none), with
    // the bank locked, in the caller's transaction or its own. Returns the final balance.
    Decimal recompute(qint64 bank, std::optional<qint64> from = {});
    // Recomputes every bank; rows already right are not written.
    void recomputeAll();

    QList<BankEntry> entries(qint64 bank);
    std::optional<BankEntry> entry(qint64 number);

    // The bank list: BSNO, Name, AccNo, Contact, bal (the last entry's balance, 0 without).
    static QString bankListQuery();
    // The drop-downs: BSNO, Name by number.
    static QString bankChoiceQuery();
    // A bank's deposits or withdrawals: Nbr, Dated, Detail, Deposite (Withdrawal), Balance.
    static std::pair<QString, QVariantList> entryListQuery(EntryKind kind, qint64 bank);
    // The statement: SNO, Dated, Detail, A2, B2, Balance, USR in entry order.
    static std::pair<QString, QVariantList> statementQuery(const StatementCriteria &criteria);
    // The two page-header texts of the statement.
    static QString statementBankText(const QString &bankEntry);
    static QString statementPeriodText(const StatementCriteria &criteria);

private:
    // Locks the bank's row until the transaction ends; false when it does not exist.
    bool lockBank(qint64 bank);
    Database &m_db;
    QString m_computer;
};

// The amount typed in a box: a number, exact; none when it is not one.
std::optional<Decimal> typedAmount(const QString &text);

} // namespace vireo::accounts
