#pragma once

#include "Database.h"

namespace vireo {

// A scoped transaction: open it, do every write of the document, commit(). If an error
// escapes first, the destructor rolls everything back. Inside another Transaction it is a
// savepoint, so a part of a document can be tried again without losing the rest.
class Transaction
{
public:
    explicit Transaction(Database &db);
    ~Transaction();
    Transaction(const Transaction &) = delete;
    Transaction &operator=(const Transaction &) = delete;

    void commit();
    void rollback();

private:
    bool stillOurs() const;

    Database &m_db;
    quint64 m_generation;
    int m_depth;
    bool m_done = false;
};

} // namespace vireo
