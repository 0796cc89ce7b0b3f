#include "Transaction.h"

namespace vireo {

Transaction::Transaction(Database &db)
    : m_db(db)
{
    m_db.beginTransaction();
    m_generation = m_db.generation();
    m_depth = m_db.transactionDepth();
}

Transaction::~Transaction()
{
    if (m_done)
        return;
    if (!stillOurs()) {
        m_db.endLostTransaction();
        return;
    }
    try {
        m_db.rollbackTransaction();
    } catch (const DbError &) {
        // The connection is gone or the server refused: the server rolls back on its own.
    }
}

bool Transaction::stillOurs() const
{
    // After a lost connection was re-opened the transaction no longer exists.
    return m_db.generation() == m_generation && m_db.transactionDepth() == m_depth;
}

void Transaction::commit()
{
    if (m_done)
        return;
    if (!stillOurs())
        throw DbError(DbError::Kind::TransactionLost, transactionLostText());
    m_db.commitTransaction();
    m_done = true;
}

void Transaction::rollback()
{
    if (m_done)
        return;
    m_done = true;
    if (stillOurs())
        m_db.rollbackTransaction();
    else
        m_db.endLostTransaction();
}

} // namespace vireo
