#pragma once

#include "Decimal.h"
#include "db/Database.h"

#include <QDate>
#include <optional>

// The clinic's own money: expense heads and expenses, and the charge heads that reception
// bills (X-ray items, special diagnostics, general charges).
namespace vireo {

struct Expense
{
    std::optional<qint64> number; // none: a new expense, numbered at save
    QDate date;
    qint64 head = 0;
    QString details;
    Decimal amount;
    qint64 user = 0;
};

struct ExpenseCriteria
{
    std::optional<std::pair<QDate, QDate>> dates;
    std::optional<qint64> head;
    std::optional<qint64> user;
};

// The expense number the next new expense would get (a preview).
qint64 nextExpenseNumber(Database &db);
// Saves an expense: a new one gets its number at save; an existing number is changed in
// place. The head's name is copied at saving. Returns the number.
qint64 saveExpense(Database &db, const Expense &expense);
void deleteExpense(Database &db, qint64 number);
// The WHERE clause (with '?' placeholders) and values of the criteria; empty for all.
std::pair<QString, QVariantList> expenseFilter(const ExpenseCriteria &criteria);
Decimal expenseTotal(Database &db, const ExpenseCriteria &criteria);

// The list on the "Add Expenses" tab: expenses from a date on.
std::pair<QString, QVariantList> expensesFromQuery(const QDate &from);
// The "Search and Report" list: SNO, Dated, HD, Name, Details, Amount, UID.
std::pair<QString, QVariantList> expenseSearchQuery(const ExpenseCriteria &criteria);
// The report's three heading lines for the criteria ("All" where none is set).
QStringList expenseReportHeadings(
    const ExpenseCriteria &criteria, const QString &headEntry, const QString &userEntry);

// Saves an expense head (code typed by the user); an existing code is renamed.
void saveExpenseHead(Database &db, qint64 code, const QString &name);
// Asked before a head typed as new renames the head that has its code: %1 the code, %2 the
// stored name, %3 the typed one.
inline const QString HeadInUseText = QStringLiteral(
    "The head code %1 is already used for \"%2\". Do you want to rename it to \"%3\"?");

enum class ChargeKind { XRay = 1, SpecialDiagnostics = 2, GeneralCharges = 3 };
QString chargeKindTitle(ChargeKind kind); // "X-RAY LIST", "Special Diagnostics", "General Expenses"

struct ChargeHead
{
    ChargeKind kind = ChargeKind::XRay;
    std::optional<qint64> number; // none: a new head, numbered at save within its kind
    QString name;
    Decimal amount;
    bool loadByDefault = false; // general charges only
};

qint64 nextChargeHeadNumber(Database &db, ChargeKind kind);
// The heads of a kind whose name contains `search` (typed % and _ match themselves).
std::pair<QString, QVariantList> chargeHeadListQuery(
    const Dialect &dialect, ChargeKind kind, const QString &search);
qint64 saveChargeHead(Database &db, const ChargeHead &head);
// The refusal of a delete: a head that was billed stays; none when it may go.
std::optional<QString> chargeHeadDeleteRefusal(Database &db, ChargeKind kind, qint64 number);
void deleteChargeHead(Database &db, ChargeKind kind, qint64 number);

} // namespace vireo
