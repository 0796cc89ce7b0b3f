// The connection's cache of prepared statements, on the engine of this run.
#include "TestDatabase.h"
#include "db/Transaction.h"

#include <QFileInfo>
#include <QSqlRecord>
#include <QTest>

using namespace vireo;
using namespace vireo::test;
using namespace Qt::StringLiterals;

// Watches the statement cache of a Database from outside, by reading preparedCount() and
// cachedCount() around the statements it runs. Qt Test calls init() and cleanup() around every
// test function and every data row, so each one begins with an empty Items table. The prepare
// counter is compared with a value saved earlier in the same test, not with a fixed total. fill()
// runs kInsert and so leaves that statement cached, which several later counts rely on.
class tst_StatementCache : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void aStatementRunAllDayIsPreparedOnce();
    void aStatementStillReadIsNeverRunAgainUnderItsReader();
    void rowsAndCountsReadAsFromAFreshQuery();
    void aFailedRunLeavesTheStatementUsable();
    void aSchemaChangeHereDropsTheCache_data();
    void aSchemaChangeHereDropsTheCache();
    void aSchemaChangeByAnotherWorkstationIsPreparedAgain();
    void reopeningEmptiesTheCache();
    void theLeastRecentlyUsedStatementLeavesAFullCache();
    void transactionsKeepTheCache();
    void aLongSessionLetsTheCheckpointEmptyTheLog();

private:
    // Lives only from init() to cleanup(); references taken through db() end with it.
    std::unique_ptr<TestDatabase> m_test;
    Database &db() { return m_test->db(); }
    void fill(int rows);
};

namespace {
// Shared by fill() and the tests, because the same text is what lets a later run find the
// statement already prepared.
const QString kInsert = u"INSERT INTO Items (Id, Name) VALUES (?, ?)"_s;
const QString kFrom = u"SELECT Id, Name FROM Items WHERE Id >= ? ORDER BY Id"_s;

// Reads from the query's current position to its end, so a second call on the same run would
// return an empty list.
QList<int> ids(QSqlQuery &query)
{
    QList<int> out;
    while (query.next())
        out << query.value(0).toInt();
    return out;
}
} // namespace

void tst_StatementCache::init()
{
    // The primary key matters to the tests: storing an Id twice must end in a unique violation.
    m_test = std::make_unique<TestDatabase>();
    m_test->createTable(u"CREATE TABLE Items (Id INTEGER PRIMARY KEY, Name ${TEXT})"_s);
}

void tst_StatementCache::cleanup()
{
    // Qt Test runs this even when a failed check has left the test function early, so no table
    // carries over.
    m_test.reset();
}

void tst_StatementCache::fill(int rows)
{
    for (int id = 1; id <= rows; ++id)
        db().exec(kInsert, {id, u"item %1"_s.arg(id)});
}

void tst_StatementCache::aStatementRunAllDayIsPreparedOnce()
{
    const quint64 before = db().preparedCount();
    for (int id = 1; id <= 1000; ++id) {
        db().exec(kInsert, {id, u"item %1"_s.arg(id)});
        QCOMPARE(db().scalar(u"SELECT Name FROM Items WHERE Id = ?"_s, {id})->toString(),
            u"item %1"_s.arg(id));
        // A statement without values is kept as well.
        db().scalar(u"SELECT COUNT(*) FROM Items"_s);
    }
    // Three different texts ran 1000 times each; 3000 runs may cost only three prepares.
    QCOMPARE(db().preparedCount() - before, quint64(3));
    QCOMPARE(db().scalar(u"SELECT COUNT(*) FROM Items"_s)->toInt(), 1000);
}

void tst_StatementCache::aStatementStillReadIsNeverRunAgainUnderItsReader()
{
    fill(4);
    // While a caller holds the statement, the same text runs on a statement of its own.
    QSqlQuery held = db().exec(kFrom, {2});
    // Taken after the holder's own run, so the difference below counts only what the second reader
    // needs.
    quint64 before = db().preparedCount();
    {
        QSqlQuery other = db().exec(kFrom, {3});
        QCOMPARE(ids(other), (QList<int> {3, 4}));
    }
    QCOMPARE(db().preparedCount() - before, quint64(1));
    // The prepare count above holds on every engine; reading the holder's remaining rows after
    // another run is asked of SQLite alone.
    if (backend() == Engine::SQLite) {
        // SQLite reads both at once: the holder's rows are still its own.
        QCOMPARE(ids(held), (QList<int> {2, 3, 4}));
        // The same statement inside a loop over its own rows.
        QSqlQuery outer = db().exec(kFrom, {2});
        QList<QList<int>> seen;
        while (outer.next()) {
            QSqlQuery inner = db().exec(kFrom, {outer.value(0).toInt()});
            seen << ids(inner);
        }
        // The outer loop visits 2, 3 and 4, and each inner run lists the ids from there up. Had an
        // inner run reused the outer statement, the outer loop would have lost its place and the
        // lists would differ.
        QCOMPARE(seen, (QList<QList<int>> {{2, 3, 4}, {3, 4}, {4}}));
    }

    // Once the holder is gone the cached statement serves again without a new prepare.
    held = QSqlQuery();
    // Saved anew, since the nested loop may have prepared statements of its own.
    before = db().preparedCount();
    QSqlQuery again = db().exec(kFrom, {4});
    QCOMPARE(ids(again), QList<int> {4});
    QCOMPARE(db().preparedCount(), before);
}

void tst_StatementCache::rowsAndCountsReadAsFromAFreshQuery()
{
    fill(3);
    // The first round prepares the statement and the second gets it back from the cache; both must
    // look the same to the caller. The query goes out of scope at the end of each round, which
    // frees the statement for the next.
    for (int round = 0; round < 2; ++round) {
        QSqlQuery rows = db().exec(kFrom, {2});
        QVERIFY(rows.isActive());
        QVERIFY(rows.isSelect());
        QVERIFY(rows.isForwardOnly());
        // The first round ended past the last row; a reused statement must not show that position.
        QCOMPARE(rows.at(), int(QSql::BeforeFirstRow));
        QCOMPARE(rows.record().count(), 2);
        QCOMPARE(rows.record().indexOf(u"name"_s), 1);
        QVERIFY(rows.next());
        QCOMPARE(rows.value(1).toString(), u"item 2"_s);
        QCOMPARE(rows.value(u"Name"_s).toString(), u"item 2"_s);
        QVERIFY(!rows.isNull(0));
        QVERIFY(rows.next());
        QCOMPARE(rows.value(0).toInt(), 3);
        QVERIFY(!rows.next());
        QVERIFY(!rows.isValid());
    }
    // With ids 1 to 3, the same text first changes rows 2 and 3, then only row 3. A count left
    // from the earlier run would give 2 again.
    QCOMPARE(db().execute(u"UPDATE Items SET Name = ? WHERE Id >= ?"_s, {u"x"_s, 2}), 2);
    QCOMPARE(db().execute(u"UPDATE Items SET Name = ? WHERE Id >= ?"_s, {u"y"_s, 3}), 1);
    QCOMPARE(db().execute(u"DELETE FROM Items WHERE Id = ?"_s, {9}), 0);
    QVERIFY(!db().scalar(u"SELECT Name FROM Items WHERE Id = ?"_s, {9}).has_value());
    QSqlQuery nothing = db().exec(kFrom, {9});
    QVERIFY(!nothing.next());
}

void tst_StatementCache::aFailedRunLeavesTheStatementUsable()
{
    fill(1);
    try {
        // Id 1 is already there from fill(1), so the key refuses this row.
        db().exec(kInsert, {1, u"again"_s});
        QFAIL("a second row with the same key was stored");
    } catch (const DbError &error) {
        QCOMPARE(error.kind(), DbError::Kind::UniqueViolation);
    }
    // Same text as the refused insert, so an error or old values left on the cached statement
    // would show up here.
    db().exec(kInsert, {2, u"next"_s});
    try {
        db().exec(u"SELECT Missing FROM Items WHERE Id = ?"_s, {1});
        QFAIL("a missing column was read");
    } catch (const DbError &error) {
        QCOMPARE(error.kind(), DbError::Kind::Statement);
    }
    // Row 1 and row 2; the refused insert added nothing.
    QCOMPARE(db().scalar(u"SELECT COUNT(*) FROM Items"_s)->toInt(), 2);
}

void tst_StatementCache::aSchemaChangeHereDropsTheCache_data()
{
    QTest::addColumn<QString>("change");
    QTest::addColumn<int>("columns");
    QTest::newRow("column added") << u"ALTER TABLE Items ADD COLUMN Extra INTEGER"_s << 3;
    // The test splits this at the semicolon and space into two statements. The new table has Id,
    // Name, A and B, hence 4 columns.
    QTest::newRow("table made again") << u"DROP TABLE Items; CREATE TABLE Items (Id INTEGER "
                                         "PRIMARY KEY, Name TEXT, A INTEGER, B INTEGER)"_s
                                      << 4;
}

void tst_StatementCache::aSchemaChangeHereDropsTheCache()
{
    QFETCH(QString, change);
    QFETCH(int, columns);
    fill(2);
    const QString all = u"SELECT * FROM Items WHERE Id = ?"_s;
    QCOMPARE(db().exec(all, {1}).record().count(), 2);
    // Without this the zero expected below would prove nothing.
    QVERIFY(db().cachedCount() > 0);
    // As an upgrade step runs it: one statement at a time.
    for (const QString &statement : change.split(u"; "_s)) {
        db().exec(statement);
        // Checked after each statement, so dropping the table and creating it must both leave the
        // cache empty.
        QCOMPARE(db().cachedCount(), 0);
    }
    // SELECT * shows a stale statement: one prepared before the change would still describe two
    // columns.
    QCOMPARE(db().exec(all, {1}).record().count(), columns);
    // Names its columns, so it fits the table with 3 columns as well as the one with 4, and Id 7
    // is free in both.
    db().exec(kInsert, {7, u"seven"_s});
    QCOMPARE(db().scalar(u"SELECT Name FROM Items WHERE Id = ?"_s, {7})->toString(), u"seven"_s);
}

void tst_StatementCache::aSchemaChangeByAnotherWorkstationIsPreparedAgain()
{
    fill(2);
    const QString all = u"SELECT * FROM Items WHERE Id = ?"_s;
    QCOMPARE(db().exec(all, {1}).record().count(), 2);
    // A second connection makes the change, so this Database does not see the ALTER TABLE pass
    // through its own exec().
    auto other = m_test->connectAgain();
    other->exec(u"ALTER TABLE Items ADD COLUMN Extra INTEGER"_s);
    other->exec(u"UPDATE Items SET Extra = ? WHERE Id = ?"_s, {5, 1});
    // The text already ran against two columns. Extra is the third, so value(2) gives 5 only if
    // the statement was prepared again.
    QSqlQuery row = db().exec(all, {1});
    QVERIFY(row.next());
    QCOMPARE(row.record().count(), 3);
    QCOMPARE(row.value(2).toInt(), 5);
}

void tst_StatementCache::reopeningEmptiesTheCache()
{
    fill(2);
    QVERIFY(db().cachedCount() > 0);
    const quint64 generation = db().generation();
    db().reopen();
    QVERIFY(db().generation() != generation);
    QCOMPARE(db().cachedCount(), 0);
    const quint64 before = db().preparedCount();
    db().exec(kInsert, {3, u"three"_s});
    // fill() had this insert cached, so one new prepare shows that the old statement did not
    // survive the reopening.
    QCOMPARE(db().preparedCount() - before, quint64(1));
    QCOMPARE(db().scalar(u"SELECT COUNT(*) FROM Items"_s)->toInt(), 3);
}

void tst_StatementCache::theLeastRecentlyUsedStatementLeavesAFullCache()
{
    db().setCacheCapacity(2);
    const QString a = u"SELECT 1 FROM Items WHERE Id = ?"_s;
    const QString b = u"SELECT 2 FROM Items WHERE Id = ?"_s;
    const QString c = u"SELECT 3 FROM Items WHERE Id = ?"_s;
    // Runs the text once and returns how many prepares that took: 0 from the cache, 1 otherwise.
    // The result is dropped at once, so no reader keeps the statement busy.
    const auto prepares = [&](const QString &sql) {
        const quint64 before = db().preparedCount();
        db().exec(sql, {1});
        return int(db().preparedCount() - before);
    };
    QCOMPARE(prepares(a), 1);
    QCOMPARE(prepares(b), 1);
    QCOMPARE(prepares(a), 0); // b is now the least recently used
    // The cache holds two, so c pushes out b and leaves a and c. That is why a then costs nothing
    // and b costs a prepare.
    QCOMPARE(prepares(c), 1);
    QCOMPARE(db().cachedCount(), 2);
    QCOMPARE(prepares(a), 0);
    QCOMPARE(prepares(b), 1);

    // Capacity 0 empties the cache at once and keeps nothing afterwards, so a is prepared on both
    // runs.
    db().setCacheCapacity(0);
    QCOMPARE(db().cachedCount(), 0);
    QCOMPARE(prepares(a), 1);
    QCOMPARE(prepares(a), 1);
}

void tst_StatementCache::transactionsKeepTheCache()
{
    fill(1);
    const quint64 before = db().preparedCount();
    for (int id = 2; id <= 5; ++id) {
        Transaction t(db());
        db().exec(kInsert, {id, u"kept"_s});
        {
            Transaction inner(db()); // a savepoint
            db().exec(u"UPDATE Items SET Name = ? WHERE Id = ?"_s, {u"inner"_s, id});
            // For ids 3 and 5 the inner scope ends without a commit: the update is undone, the
            // insert before it is not.
            if (id % 2 == 0)
                inner.commit();
        }
        // Id 5 is never committed, so its insert is rolled back too and the list below ends at 4.
        if (id < 5)
            t.commit();
    }
    QCOMPARE(db().preparedCount() - before, quint64(1)); // the update; the insert was ready
    QCOMPARE(queryRows(db(), u"SELECT Id, Name FROM Items ORDER BY Id"_s),
        (QStringList {u"1|item 1"_s, u"2|inner"_s, u"3|kept"_s, u"4|inner"_s}));
}

void tst_StatementCache::aLongSessionLetsTheCheckpointEmptyTheLog()
{
    if (backend() != Engine::SQLite)
        QSKIP("the write-ahead log is SQLite's");
    fill(20);
    // A counter's day: statements read only partly (the first row of many), in loops and one
    // by one, between writes.
    for (int round = 0; round < 200; ++round) {
        db().scalar(kFrom, {1});
        // The start runs from 0 to 19 and the ids go up to 20, so at least two rows match and
        // next() leaves some unread.
        QSqlQuery some = db().exec(kFrom, {round % 20});
        some.next();
        // Lets go of the half-read result before the write; a read left open would keep the log
        // from being emptied.
        some = QSqlQuery();
        db().exec(u"UPDATE Items SET Name = ? WHERE Id = ?"_s, {u"round %1"_s.arg(round), 1});
    }
    const QString wal = m_test->url().path + u"-wal"_s;
    // The log must hold something first, or its zero size later would mean nothing.
    QVERIFY(QFileInfo(wal).size() > 0);
    // Another workstation checkpoints: nothing of this connection holds the log back.
    auto other = m_test->connectAgain();
    QSqlQuery checkpoint = other->exec(u"PRAGMA wal_checkpoint(TRUNCATE)"_s);
    QVERIFY(checkpoint.next());
    QCOMPARE(checkpoint.value(0).toInt(), 0); // not blocked
    checkpoint = QSqlQuery();
    QCOMPARE(QFileInfo(wal).size(), 0);
    // The last update must still be readable once the log is empty, that is, from the database
    // file itself.
    QCOMPARE(
        db().scalar(u"SELECT Name FROM Items WHERE Id = ?"_s, {1})->toString(), u"round 199"_s);
}

QTEST_GUILESS_MAIN(tst_StatementCache)
#include "tst_StatementCache.moc"
