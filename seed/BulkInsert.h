/*
 * Collects rows in memory and writes them with INSERT statements that carry several rows each.
 * add() only appends values, so the database sees them when flush() runs and the last add() needs
 * a flush() after it. A statement that cannot be prepared or run leaves flush() as a DbError.
 */
#pragma once

#include "db/Database.h"

#include <QSqlError>
#include <QSqlQuery>

namespace vireo {

using namespace Qt::StringLiterals;

// Rows of one table written many at a time with one prepared multi-row INSERT.
class BulkInsert
{
public:
    BulkInsert(Database &db, QString table, QStringList columns, int batch = 100)
        : m_db(db)
        , m_table(std::move(table))
        , m_columns(std::move(columns))
        , m_batch(batch)
        , m_full(db.handle())
    { }

    void add(const QVariantList &row)
    {
        // Appends the row's values to one flat list, so a row must hold exactly one value for each
        // column, in column order; flush() finds the row borders by dividing by the column count.
        m_pending += row;
        ++m_rows;
    }

    // Writes what was added, in full batches and one last smaller one.
    void flush()
    {
        const qsizetype width = m_columns.size();
        qsizetype done = 0;
        while (done < m_pending.size()) {
            const qsizetype rows = std::min<qsizetype>(m_batch, (m_pending.size() - done) / width);
            QSqlQuery partial(m_db.handle());
            QSqlQuery &query = rows == m_batch ? m_full : partial;
            // The full-size statement is prepared once and reused, the shorter last one when
            // needed: 250 rows with a batch of 100 go out as 100, 100 and 50.
            if (rows != m_batch || !m_prepared) {
                if (!query.prepare(statement(rows)))
                    throw DbError(DbError::Kind::Statement, query.lastError().text());
                m_prepared = m_prepared || rows == m_batch;
            }
            for (qsizetype i = done; i < done + rows * width; ++i)
                query.addBindValue(m_pending[i]);
            if (!query.exec())
                throw DbError(
                    DbError::Kind::Statement, m_table + u": "_s + query.lastError().text());
            done += rows * width;
        }
        m_pending.clear();
    }

    // Counts the rows added, written or not; flush() does not reset it.
    qint64 rows() const { return m_rows; }

private:
    QString statement(qsizetype rows) const
    {
        QStringList marks(m_columns.size(), u"?"_s);
        const QString one = u"("_s + marks.join(u", "_s) + u")"_s;
        QStringList all(rows, one);
        return u"INSERT INTO "_s + m_table + u" ("_s + m_columns.join(u", "_s) + u") VALUES "_s +
            all.join(u", "_s);
    }

    Database &m_db;
    QString m_table;
    QStringList m_columns;
    int m_batch;
    QSqlQuery m_full;
    bool m_prepared = false;
    QVariantList m_pending;
    qint64 m_rows = 0;
};

} // namespace vireo
