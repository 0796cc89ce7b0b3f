/*
 * Builds and runs the SQL behind the scratch lines. Values are bound, but table and column names
 * are pasted into the text, so add(), change() and copyHeader() first go through checkColumns(),
 * which accepts just the names listed here. The latter two share updateLines(). Serials run from 1
 * without gaps: add() takes count() + 1, and remove() calls renumber() in its own transaction to
 * close the hole, so the next add() again gets a free number.
 */
#include "ScratchLines.h"

#include "db/Transaction.h"

#include <QSqlRecord>

namespace vireo::pharmacy {

using namespace Qt::StringLiterals;

namespace {

// Columns of the two purchase tables, in the spelling that restore() returns. sno is listed for
// that spelling alone; checkColumns() refuses it.
const QStringList &buyingColumns()
{
    static const QStringList columns {u"sno"_s, u"code"_s, u"Name"_s, u"Batch"_s, u"ExpDate"_s,
        u"Retail"_s, u"Cdisc"_s, u"Qty"_s, u"Bon"_s, u"TP"_s, u"Disc"_s, u"Stax"_s, u"Net"_s,
        u"Cost"_s, u"PCost"_s, u"PQty"_s, u"SID"_s, u"CRD"_s, u"BLT"_s, u"PRCH"_s, u"TRP"_s,
        u"dat"_s};
    return columns;
}

const QStringList &saleColumns()
{
    static const QStringList columns {u"sno"_s, u"code"_s, u"Name"_s, u"Batch"_s, u"STP"_s, u"TP"_s,
        u"Qty"_s, u"Units"_s, u"Pack"_s, u"Disc"_s, u"Stax"_s, u"Net"_s, u"Cost"_s, u"Profit"_s,
        u"PID"_s};
    return columns;
}

bool isBuying(ScratchLines::Table table)
{
    return table == ScratchLines::Table::Purchase || table == ScratchLines::Table::PurchaseReturn;
}

// Owner filter shared by the statements on existing lines. It begins with a space so that it can
// directly follow WHERE or AND; its values are bound in the order computer, user.
const QString kOwner = u" compN = ? AND UID = ?"_s;

} // namespace

ScratchLines::ScratchLines(Database &db, Table table, const QString &computer, int user)
    : m_db(db)
    , m_table(table)
    , m_computer(computer)
    , m_user(user)
{ }

QString ScratchLines::tableName() const
{
    switch (m_table) {
    case Table::Purchase:
        return u"TempPurch"_s;
    case Table::PurchaseReturn:
        return u"TempPR"_s;
    case Table::Sale:
        return u"TempInv"_s;
    case Table::SaleReturn:
        return u"TempInvR"_s;
    }
    return {};
}

// Throws on the first unlisted name, before any SQL runs. LineKey, compN and UID are not in the
// lists, so a caller cannot change a line's key or owner.
void ScratchLines::checkColumns(const QVariantMap &values) const
{
    const QStringList &known = isBuying(m_table) ? buyingColumns() : saleColumns();
    for (auto it = values.cbegin(); it != values.cend(); ++it)
        if (!known.contains(it.key(), Qt::CaseInsensitive) ||
            it.key().compare(u"sno"_s, Qt::CaseInsensitive) == 0)
            throw DbError(DbError::Kind::Statement,
                u"%1 has no column %2 that a line may set."_s.arg(tableName(), it.key()));
}

qint64 ScratchLines::add(const QVariantMap &values)
{
    checkColumns(values);
    Transaction transaction(m_db);
    const qint64 serial = count() + 1;
    QString columns = u"sno, compN, UID"_s;
    QString marks = u"?, ?, ?"_s;
    QVariantList bound {serial, m_computer, m_user};
    for (auto it = values.cbegin(); it != values.cend(); ++it) {
        columns += u", "_s + it.key();
        marks += u", ?"_s;
        bound << it.value();
    }
    m_db.exec(u"INSERT INTO %1 (%2) VALUES (%3)"_s.arg(tableName(), columns, marks), bound);
    // The INSERT does not set LineKey, so the key is read back by owner and serial.
    const QVariant key = m_db.scalar(u"SELECT MAX(LineKey) FROM %1 WHERE"_s.arg(tableName()) +
                                     kOwner + u" AND sno = ?"_s,
                                 {m_computer, m_user, serial})
                             .value_or(QVariant());
    transaction.commit();
    return key.toLongLong();
}

void ScratchLines::change(qint64 key, const QVariantMap &values)
{
    updateLines(values, u"LineKey = ? AND"_s, {key});
}

void ScratchLines::updateLines(
    const QVariantMap &values, const QString &lineFilter, const QVariantList &filterValues)
{
    checkColumns(values);
    // Without values the UPDATE would have an empty SET list.
    if (values.isEmpty())
        return;
    QStringList assignments;
    QVariantList bound;
    for (auto it = values.cbegin(); it != values.cend(); ++it) {
        assignments << it.key() + u" = ?"_s;
        bound << it.value();
    }
    // Bound in the order of the placeholders: SET values, line filter, owner.
    bound << filterValues << m_computer << m_user;
    m_db.exec(
        u"UPDATE %1 SET %2 WHERE %3"_s.arg(tableName(), assignments.join(u", "_s), lineFilter) +
            kOwner,
        bound);
}

void ScratchLines::remove(qint64 key)
{
    Transaction transaction(m_db);
    m_db.exec(u"DELETE FROM %1 WHERE LineKey = ? AND"_s.arg(tableName()) + kOwner,
        {key, m_computer, m_user});
    renumber();
    transaction.commit();
}

void ScratchLines::renumber()
{
    // The keys are collected first, so that no row is updated while the result is still being
    // read.
    QList<qint64> keys;
    QSqlQuery rows = m_db.exec(
        u"SELECT LineKey FROM %1 WHERE"_s.arg(tableName()) + kOwner + u" ORDER BY sno, LineKey"_s,
        {m_computer, m_user});
    while (rows.next())
        keys << rows.value(0).toLongLong();
    for (qsizetype i = 0; i < keys.size(); ++i)
        m_db.exec(
            u"UPDATE %1 SET sno = ? WHERE LineKey = ? AND sno <> ? AND"_s.arg(tableName()) + kOwner,
            {i + 1, keys.at(i), i + 1, m_computer, m_user});
}

// The empty filter leaves the owner condition alone, so all of this owner's lines are updated.
void ScratchLines::copyHeader(const QVariantMap &values)
{
    updateLines(values, QString(), {});
}

QList<QVariantMap> ScratchLines::restore() const
{
    QList<QVariantMap> lines;
    QSqlQuery rows = m_db.exec(
        u"SELECT * FROM %1 WHERE"_s.arg(tableName()) + kOwner + u" ORDER BY sno, LineKey"_s,
        {m_computer, m_user});
    // Column names as this program spells them (PostgreSQL reports them in lower case).
    QHash<QString, QString> spelling;
    // For example, expdate becomes ExpDate again. A column without an entry keeps the name the
    // database reports.
    for (const QString &column : (isBuying(m_table) ? buyingColumns() : saleColumns()) +
            QStringList {u"LineKey"_s, u"compN"_s, u"UID"_s})
        spelling.insert(column.toLower(), column);
    while (rows.next()) {
        QVariantMap line;
        const QSqlRecord record = rows.record();
        for (int i = 0; i < record.count(); ++i)
            line.insert(
                spelling.value(record.fieldName(i).toLower(), record.fieldName(i)), rows.value(i));
        lines << line;
    }
    return lines;
}

int ScratchLines::count() const
{
    return int(m_db.scalar(u"SELECT COUNT(*) FROM %1 WHERE"_s.arg(tableName()) + kOwner,
                       {m_computer, m_user})
                   .value_or(0)
                   .toLongLong());
}

void ScratchLines::clear()
{
    m_db.exec(u"DELETE FROM %1 WHERE"_s.arg(tableName()) + kOwner, {m_computer, m_user});
}

} // namespace vireo::pharmacy
