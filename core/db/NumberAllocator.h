#pragma once

#include "Database.h"

#include <functional>

namespace vireo {

// A series of numbers taken as "the largest plus one": MR serials, tokens, invoice numbers.
struct NumberSeries
{
    QString table;
    QString column;
    QString criteria; // '?' placeholders, may be empty
    QVariantList values;
};

// Makes the workstations that take numbers of `series` wait for each other until the
// caller's transaction ends, so that the largest number read is the largest stored. SQLite's
// write transactions already wait for each other; on PostgreSQL this is an advisory lock.
void lockNumberSeries(Database &db, const QString &series);

// Takes the next number of a series and writes the row that holds it, inside the caller's
// transaction (or one of its own). The column must carry a unique constraint: when another
// workstation stored the same number first, the insert is refused, undone to a savepoint and
// tried again with a fresh number, so two workstations never store the same one.
// `insertRow` writes the row with the number it is given. Returns the number stored.
qint64 allocateNumber(
    Database &db, const NumberSeries &series, const std::function<void(qint64)> &insertRow);

// The same for numbers the caller computes (formatted serials): `next` proposes a number
// after reading the current largest, `insertRow` stores it.
qint64 allocateWithRetry(Database &db, const std::function<qint64()> &next,
    const std::function<void(qint64)> &insertRow);

} // namespace vireo
