/*
 * Takes the next number of a series and stores its row, trying again when the unique constraint
 * refuses it; lockNumberSeries is a separate step that callers take themselves, inside their
 * transaction.
 */
#include "NumberAllocator.h"

#include "../DataHelpers.h"
#include "Transaction.h"

#include <QCryptographicHash>

namespace vireo {

namespace {
constexpr int kMaxAttempts = 50;
}

void lockNumberSeries(Database &db, const QString &series)
{
    if (!db.dialect().isPostgres())
        return;
    // The lock wants a 64-bit key, so the name is cut to the first eight bytes of its digest, the
    // same on every workstation.
    const QByteArray digest = QCryptographicHash::hash(series.toUtf8(), QCryptographicHash::Sha1);
    qint64 key = 0;
    for (int i = 0; i < 8; ++i)
        key = (key << 8) | quint8(digest[i]);
    db.exec(QStringLiteral("SELECT pg_advisory_xact_lock(?)"), {key});
}

qint64 allocateWithRetry(
    Database &db, const std::function<qint64()> &next, const std::function<void(qint64)> &insertRow)
{
    Transaction outer(db);
    for (int attempt = 1;; ++attempt) {
        // Nested in outer, this is a savepoint. PostgreSQL refuses further statements after a
        // failed insert until it is rolled back.
        Transaction savepoint(db);
        const qint64 number = next();
        try {
            insertRow(number);
            savepoint.commit();
            outer.commit();
            return number;
        } catch (const DbError &error) {
            // The fiftieth refusal goes to the caller, as does any other error at once.
            if (error.kind() != DbError::Kind::UniqueViolation || attempt >= kMaxAttempts)
                throw;
            // Another workstation stored this number first; the savepoint's rollback
            // undoes our row and the next round reads the new largest.
        }
    }
}

qint64 allocateNumber(
    Database &db, const NumberSeries &series, const std::function<void(qint64)> &insertRow)
{
    return allocateWithRetry(
        db,
        [&] {
            return NextNumberWhere(db, series.table, series.column, series.criteria, series.values);
        },
        insertRow);
}

} // namespace vireo
