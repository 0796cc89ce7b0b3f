#pragma once

#include "Decimal.h"
#include "db/Database.h"

#include <QDate>
#include <QRandomGenerator>

// The clinic's own money in the synthetic years: the opening capital, an expense or two a day,
// the day's takings paid into one of two banks, a withdrawal and a cash adjustment a week.
// Written in bulk inside the caller's transaction of the day.
namespace vireo {

class SyntheticAccounts
{
public:
    SyntheticAccounts(Database &db, quint32 seed);

    // The banks, the expense heads and the opening capital on `firstDay`.
    void writeStart(const QDate &firstDay);
    void writeDay(const QDate &day);
    qint64 rows() const { return m_rows; }

private:
    Decimal bankBalance(qint64 bank);
    Database &m_db;
    QRandomGenerator m_random;
    qint64 m_expense = 0;
    qint64 m_entry = 0;
    qint64 m_cash = 0;
    Decimal m_balance[2];
    qint64 m_rows = 0;
};

} // namespace vireo
