/*
 * Builds SQL text for lookups, counts, numbering, sums and bulk writes, and runs it through the
 * Database passed in. Table, field and criteria are joined into the statement as they stand, while
 * values are bound in the order of their question marks. LookupValue, CountRecords and
 * LastValueWhere turn a failed query into a fallback result, except when the connection failed;
 * the other functions let the error reach the caller. Numbers read back pass through Decimal, so
 * integer, floating and text columns are treated alike.
 */
#include "DataHelpers.h"

#include "db/Transaction.h"

#include <QSqlRecord>

#include <cmath>

namespace vireo {

using namespace Qt::StringLiterals;

namespace {

// Criteria of blanks count as empty. The text is not put in parentheses, so a caller that appends
// a further AND must add them itself, as FirstFreeNumberWhere does.
QString whereClause(const QString &criteria)
{
    return criteria.trimmed().isEmpty() ? QString() : u" WHERE "_s + criteria;
}

qint64 maxPlusOne(Database &db, const QString &table, const QString &field, const QString &criteria,
    const QVariantList &values)
{
    return LargestNumber(db, table, field, criteria, values) + 1;
}

} // namespace

// MAX over no rows still returns one row, holding null, so the null test is what gives 0 for an
// empty table and lets maxPlusOne start at 1.
qint64 LargestNumber(Database &db, const QString &table, const QString &field,
    const QString &criteria, const QVariantList &values)
{
    const QVariant largest =
        db.scalar(u"SELECT MAX("_s + field + u") FROM "_s + table + whereClause(criteria), values)
            .value_or(QVariant());
    if (largest.isNull() || !largest.isValid())
        return 0;
    return ToWholeNumber(largest);
}

QVariant LookupResult::get() const
{
    if (m_state == State::NoRow)
        throw DbError(DbError::Kind::NoRow, u"No current record."_s);
    return m_value;
}

QVariant LookupResult::valueOr(const QVariant &previous) const
{
    return m_state == State::NoRow ? previous : m_value;
}

// Text that does not convert directly is cut to its first ten characters, so a time after the date
// is ignored. Unreadable text gives an invalid date.
QDate StoredDate(const QVariant &value)
{
    return value.toDate().isValid() ? value.toDate()
                                    : QDate::fromString(value.toString().left(10), Qt::ISODate);
}

// Null and non-numeric values throw a type mismatch, so a caller that may meet null must test for
// it first, as LargestNumber does.
qint64 ToWholeNumber(const QVariant &value)
{
    const auto number = Decimal::fromVariant(value);
    if (!number)
        throw DbError(DbError::Kind::TypeMismatch,
            u"Type mismatch: \"%1\" is not a number."_s.arg(value.toString()));
    const qint64 units = number->units();
    qint64 whole = units / Decimal::Scale;
    const qint64 rest = units % Decimal::Scale;
    const qint64 half = Decimal::Scale / 2;
    // Exact halves move to the even neighbour: 2.5 is 25000 units, whole 2 and rest 5000, and
    // stays 2, while 3.5 becomes 4. The direction comes from units because whole has no sign when
    // it is 0: -0.75 gives whole 0 and rest -7500, and must become -1.
    if (std::llabs(rest) > half || (std::llabs(rest) == half && (whole % 2) != 0))
        whole += units < 0 ? -1 : 1;
    return whole;
}

LookupResult LookupValue(Database &db, const QString &table, const QString &field,
    const QString &criteria, const QVariantList &values)
{
    try {
        const auto value = db.scalar(u"SELECT "_s + field + u" FROM "_s + table +
                whereClause(criteria) + db.dialect().limitClause(1),
            values);
        // An empty optional means no row. A null in an existing row is still a value, so hasRow()
        // is true for it.
        return value ? LookupResult::value(*value) : LookupResult::noRow();
    } catch (const DbError &error) {
        // A lost connection is not "no value": the command, and any save, ends here.
        if (isConnectionFailure(error))
            throw;
        return LookupResult::failed();
    }
}

qint64 CountRecords(
    Database &db, const QString &table, const QString &criteria, const QVariantList &values)
{
    try {
        return db.scalar(u"SELECT COUNT(*) FROM "_s + table + whereClause(criteria), values)
            .value_or(0)
            .toLongLong();
    } catch (const DbError &error) {
        // A lost connection is not "no value": the command, and any save, ends here.
        if (isConnectionFailure(error))
            throw;
        return 0;
    }
}

qint64 NextNumber(Database &db, const QString &table, const QString &field)
{
    return maxPlusOne(db, table, field, {}, {});
}

qint64 NextNumberWhere(Database &db, const QString &table, const QString &field,
    const QString &criteria, const QVariantList &values)
{
    return maxPlusOne(db, table, field, criteria, values);
}

// Splits at commas, so a term must not contain one of its own, as a function call with two
// arguments would. A term without a direction is ascending by SQL's default and therefore becomes
// DESC.
QString ReverseOrder(const QString &order)
{
    QStringList reversed;
    for (QString term : order.split(u',', Qt::SkipEmptyParts)) {
        term = term.trimmed();
        const QString upper = term.toUpper();
        if (upper.endsWith(u" DESC"_s))
            reversed << term.chopped(5).trimmed() + u" ASC"_s;
        else if (upper.endsWith(u" ASC"_s))
            reversed << term.chopped(4).trimmed() + u" DESC"_s;
        else
            reversed << term + u" DESC"_s;
    }
    return reversed.join(u", "_s);
}

QVariant LastValueWhere(Database &db, const QString &table, const QString &field,
    const QString &criteria, const QVariantList &values, const QString &order)
{
    try {
        // The last row is fetched as the first row of the reversed order, so one row is enough.
        // The order must not be empty, because ORDER BY is written regardless.
        const auto value =
            db.scalar(u"SELECT "_s + field + u" FROM "_s + table + whereClause(criteria) +
                    u" ORDER BY "_s + ReverseOrder(order) + db.dialect().limitClause(1),
                values);
        return value ? *value : QVariant(0);
    } catch (const DbError &error) {
        // A lost connection is not "no value": the command, and any save, ends here.
        if (isConnectionFailure(error))
            throw;
        return QVariant();
    }
}

// Unlike CountRecords, a failing query throws here, so false means that no row matched and not
// that the question went unanswered.
bool HasRowsWhere(Database &db, const QString &table, const QString &field, const QString &criteria,
    const QVariantList &values)
{
    return db
        .scalar(u"SELECT "_s + field + u" FROM "_s + table + whereClause(criteria) +
                db.dialect().limitClause(1),
            values)
        .has_value();
}

bool HasRows(Database &db, const QString &query, const QVariantList &values)
{
    return db.exec(query, values).next();
}

qint64 FirstFreeNumber(Database &db, const QString &table, const QString &field, qint64 start)
{
    return FirstFreeNumberWhere(db, table, field, {}, {}, start);
}

// Walks the used numbers upwards and stops at the first gap. With start 5 and 5, 6, 8 in use, the
// candidate goes to 6, then 7, and 8 ends the loop with 7 as the result.
qint64 FirstFreeNumberWhere(Database &db, const QString &table, const QString &field,
    const QString &criteria, const QVariantList &values, qint64 start)
{
    // The parentheses keep an OR inside the criteria from escaping the lower bound on the field.
    const QString extra = criteria.trimmed().isEmpty() ? QString() : u" AND ("_s + criteria + u')';
    // The start value is bound first because its question mark precedes those of the criteria. The
    // ascending order is needed for the loop to recognise a gap.
    QSqlQuery query = db.exec(u"SELECT DISTINCT "_s + field + u" FROM "_s + table + u" WHERE "_s +
            field + u" >= ?"_s + extra + u" ORDER BY "_s + field,
        QVariantList {start} + values);
    qint64 candidate = start;
    while (query.next()) {
        const qint64 used = ToWholeNumber(query.value(0));
        if (used > candidate)
            break;
        if (used == candidate)
            ++candidate;
    }
    return candidate;
}

Decimal SumQueryValue(Database &db, const QString &query, const QVariantList &values)
{
    QSqlQuery rows = db.exec(query, values);
    if (!rows.next())
        return {};
    // The first value must be taken before the next call to next(), which moves the query on and
    // tells whether this is a single-row result.
    const QVariant first = rows.value(0);
    if (!rows.next()) {
        if (first.isNull())
            return {};
        const auto number = Decimal::fromVariant(first);
        if (!number)
            throw DbError(DbError::Kind::TypeMismatch,
                u"Type mismatch: \"%1\" is not a number."_s.arg(first.toString()));
        return *number;
    }
    // The query already stands on the second row, so the loop adds before it advances. Rows of
    // 1.5, "x" and 2 give 3.5, whereas a lone "x" throws above.
    Decimal sum = Decimal::fromVariant(first).value_or(Decimal());
    do {
        sum += Decimal::fromVariant(rows.value(0)).value_or(Decimal());
    } while (rows.next());
    return sum;
}

QString SumQuery(Database &db, const QString &query, const QVariantList &values)
{
    return SumQueryValue(db, query, values).toString(0);
}

SharedValueArray LoadRowValues(
    Database &db, const QString &query, const QVariantList &values, int n)
{
    SharedValueArray row0;
    row0.fill(QVariant(u" "_s));
    QSqlQuery rows = db.exec(query, values);
    if (!rows.next())
        return row0;
    // Bounded by the request, the ten slots of the array and the columns the query returned; slots
    // beyond that keep their blank.
    const int columns = std::min({n, int(row0.size()), rows.record().count()});
    for (int i = 0; i < columns; ++i) {
        const QVariant value = rows.value(i);
        row0[size_t(i)] = value.isNull() ? QVariant(u" "_s) : value;
    }
    return row0;
}

void Renumber(Database &db, const QString &table, const QString &field, const QString &criteria,
    const QVariantList &values)
{
    const QString rowId = db.dialect().rowIdentity();
    Transaction transaction(db);
    // The row identities are collected before the first update, so changing the ordering column
    // cannot disturb the reading. On PostgreSQL an update also gives the row a new tid; the list
    // stays usable because each row is updated once.
    QList<QVariant> rowIds;
    {
        QSqlQuery rows = db.exec(u"SELECT "_s + rowId + u" FROM "_s + table +
                whereClause(criteria) + u" ORDER BY "_s + field,
            values);
        while (rows.next())
            rowIds << rows.value(0);
    }
    const QString update = u"UPDATE "_s + table + u" SET "_s + field + u" = ? WHERE "_s + rowId +
        (db.dialect().isPostgres() ? u" = ?::tid"_s : u" = ?"_s);
    qint64 number = 1;
    for (const QVariant &id : std::as_const(rowIds))
        db.exec(update, {number++, id});
    // Reached only when all updates succeeded; an error on the way leaves the function without
    // committing.
    transaction.commit();
}

// Opens no transaction of its own, so a caller that needs all batches or none must hold one around
// the call.
void InsertRows(
    Database &db, const QString &table, const QStringList &columns, const QList<QVariantList> &rows)
{
    const qsizetype width = columns.size();
    if (width == 0)
        return;
    // With a limit of 1000 values and 7 columns, 142 rows fit in a statement. The minimum of 1
    // keeps the loop advancing when a single row exceeds the limit.
    const qsizetype perStatement = std::max<qsizetype>(1, db.dialect().maxBoundValues() / width);
    const QString head =
        u"INSERT INTO "_s + table + u" ("_s + columns.join(u", "_s) + u") VALUES "_s;
    const QString row = u"("_s + Placeholders(width) + u")"_s;
    for (qsizetype done = 0; done < rows.size();) {
        const qsizetype count = std::min(perStatement, rows.size() - done);
        QStringList marks;
        QVariantList values;
        values.reserve(count * width);
        for (qsizetype i = done; i < done + count; ++i) {
            Q_ASSERT(rows[i].size() == width);
            marks << row;
            values += rows[i];
        }
        db.exec(head + marks.join(u", "_s), values);
        done += count;
    }
}

// Builds both IN lists and the value tuples of InsertRows; 0 gives an empty string.
QString Placeholders(qsizetype n)
{
    QString marks;
    marks.reserve(n * 3);
    for (qsizetype i = 0; i < n; ++i)
        marks += i == 0 ? u"?"_s : u", ?"_s;
    return marks;
}

} // namespace vireo
