#pragma once

#include "Decimal.h"
#include "db/Database.h"

#include <QDate>
#include <QVariant>

#include <array>

// The general-purpose lookups every screen uses. Table and column names come only from
// code; criteria use '?' placeholders whose values are bound, never pasted into SQL text.
// An empty criteria reads the whole table.
namespace vireo {

// The outcome of LookupValue: a value (which may be null), no row, or a failed query.
class LookupResult
{
public:
    enum class State { Value, NoRow, Failed };

    static LookupResult value(const QVariant &v) { return LookupResult(State::Value, v); }
    static LookupResult noRow() { return LookupResult(State::NoRow, {}); }
    static LookupResult failed() { return LookupResult(State::Failed, {}); }

    State state() const { return m_state; }
    bool hasRow() const { return m_state == State::Value; }
    // The value; a failed query gives an empty value; using a missing row is an error.
    QVariant get() const;
    // The value, or `previous` when there was no row: a screen that ignores errors keeps
    // what its field showed before.
    QVariant valueOr(const QVariant &previous) const;

private:
    LookupResult(State state, const QVariant &v)
        : m_state(state)
        , m_value(v)
    { }
    State m_state;
    QVariant m_value;
};

using SharedValueArray = std::array<QVariant, 10>;

// A value read from the database as a whole number: nearest integer, ties to even.
qint64 ToWholeNumber(const QVariant &value);

// A date column's value: a date on PostgreSQL, ISO text on SQLite.
QDate StoredDate(const QVariant &value);

LookupResult LookupValue(Database &db, const QString &table, const QString &field,
    const QString &criteria, const QVariantList &values = {});
// Number of rows matching; 0 when the query fails.
qint64 CountRecords(
    Database &db, const QString &table, const QString &criteria, const QVariantList &values = {});
// Largest value of the column among the matching rows; 0 when there is none.
qint64 LargestNumber(Database &db, const QString &table, const QString &field,
    const QString &criteria = {}, const QVariantList &values = {});
// Largest value of the column plus one; 1 for an empty table.
qint64 NextNumber(Database &db, const QString &table, const QString &field);
qint64 NextNumberWhere(Database &db, const QString &table, const QString &field,
    const QString &criteria, const QVariantList &values = {});
// The field of the last row in `order` (columns with optional ASC/DESC, comma separated);
// 0 when there is no row; an empty value when the query fails.
QVariant LastValueWhere(Database &db, const QString &table, const QString &field,
    const QString &criteria, const QVariantList &values, const QString &order);
bool HasRowsWhere(Database &db, const QString &table, const QString &field, const QString &criteria,
    const QVariantList &values = {});
bool HasRows(Database &db, const QString &query, const QVariantList &values = {});
// The first number from `start` on that the column does not hold.
qint64 FirstFreeNumber(Database &db, const QString &table, const QString &field, qint64 start);
// The same among the rows that match `criteria` (a token per consultant and day).
qint64 FirstFreeNumberWhere(Database &db, const QString &table, const QString &field,
    const QString &criteria, const QVariantList &values, qint64 start);
// Sum of the first column, exact. One row: its value (null counts 0, text is an error);
// several rows: numeric values only; no row: 0.
Decimal SumQueryValue(Database &db, const QString &query, const QVariantList &values = {});
// SumQueryValue formatted with no decimals ("0" format).
QString SumQuery(Database &db, const QString &query, const QVariantList &values = {});
// The first row's first n columns, a null or a missing row giving " " (one blank).
SharedValueArray LoadRowValues(
    Database &db, const QString &query, const QVariantList &values, int n);
// Rewrites the column of the matching rows, in its own order, as 1, 2, 3 ...
void Renumber(Database &db, const QString &table, const QString &field, const QString &criteria,
    const QVariantList &values = {});

// Writes rows (each a value per column) into the table with as few multi-row INSERTs as the
// engine's limit on bound values allows: one for the few rows of a document.
void InsertRows(Database &db, const QString &table, const QStringList &columns,
    const QList<QVariantList> &rows);
// "?, ?, ?" for n values bound to an IN list.
QString Placeholders(qsizetype n);

// "ORDER BY a, b DESC" reversed: "a DESC, b ASC".
QString ReverseOrder(const QString &order);

} // namespace vireo
