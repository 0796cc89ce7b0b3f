#pragma once

#include "db/Database.h"

#include <QDate>
#include <QRandomGenerator>

// The sub-sections of the synthetic pharmacy: four issue points, each keeping about one item
// in forty of the stock card, with two or three issues a day from the main store and an issue
// return every Saturday. Written in bulk inside the caller's transaction of the day.
namespace vireo {

class SyntheticIssues
{
public:
    SyntheticIssues(Database &db, quint32 seed);

    // The issue points, and the items each keeps (after the items are written).
    void writeStart();
    void writeDay(const QDate &day);
    qint64 rows() const { return m_rows; }

private:
    Database &m_db;
    QRandomGenerator m_random;
    QList<QStringList> m_items; // by issue point 1 to 4
    qint64 m_issue = 0;
    qint64 m_return = 0;
    qint64 m_rows = 0;
};

} // namespace vireo
