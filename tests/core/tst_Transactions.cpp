// Scoped transactions, savepoints and "largest plus one" numbers, on the engine of this run.
#include "DataHelpers.h"
#include "TestDatabase.h"
#include "db/NumberAllocator.h"
#include "db/Transaction.h"

#include <QCoreApplication>
#include <QProcess>
#include <QTest>

using namespace vireo;
using namespace vireo::test;
using namespace Qt::StringLiterals;

// Writes rows through Transaction scopes and the number allocators, then counts what is left. A
// Transaction that goes out of scope without commit() undoes its writes, and one opened inside
// another undoes only back to its savepoint. Number allocation builds on this: a proposal refused
// by a UNIQUE constraint is undone and a new one is made, so the constraints created in init() are
// essential to these tests. The last test starts number_worker as separate processes on the same
// database.
class tst_Transactions : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void committedWritesStay();
    void anEscapingErrorRollsEverythingBack();
    void aSavepointUndoesOnlyItsPart();
    void aTakenNumberIsTakenAgain();
    void otherFailuresAreNotRetried();
    void numbersOfASeriesWithCriteria();
    void workstationsTakingNumbersAtOnceNeverShareOne();

private:
    // Without criteria this counts the whole table; otherwise the values fill the question marks
    // in order.
    qint64 count(const QString &criteria = {}, const QVariantList &values = {})
    {
        return CountRecords(m_test->db(), u"Numbers"_s, criteria, values);
    }
    void insert(Database &db, qint64 n, const QString &comp = u"WS"_s)
    {
        db.exec(u"INSERT INTO Numbers (N, CompN) VALUES (?, ?)"_s, {n, comp});
    }
    std::unique_ptr<TestDatabase> m_test;
};

void tst_Transactions::init()
{
    m_test = std::make_unique<TestDatabase>();
    m_test->createTable(
        u"CREATE TABLE Numbers (N INTEGER NOT NULL, CompN ${TEXT}, CONSTRAINT uq_numbers UNIQUE (N))"_s);
    // Unique per pair, so two groups may both hold number 1.
    m_test->createTable(u"CREATE TABLE Tokens (Grp INTEGER NOT NULL, N INTEGER NOT NULL, "
                        "CONSTRAINT uq_tokens UNIQUE (Grp, N))"_s);
    // Has no constraint, so its rows show whether work beside the numbers was kept or undone.
    m_test->createTable(u"CREATE TABLE Lines (Id INTEGER, Note ${TEXT})"_s);
}

void tst_Transactions::cleanup()
{
    m_test.reset();
}

void tst_Transactions::committedWritesStay()
{
    Database &db = m_test->db();
    {
        Transaction t(db);
        insert(db, 1);
        insert(db, 2);
        t.commit();
    }
    QCOMPARE(count(), 2);
    QCOMPARE(db.transactionDepth(), 0);
}

void tst_Transactions::anEscapingErrorRollsEverythingBack()
{
    Database &db = m_test->db();
    try {
        Transaction t(db);
        insert(db, 1);
        db.exec(u"INSERT INTO Lines (Id, Note) VALUES (?, ?)"_s, {1, u"line"_s});
        // Fails after two good inserts, so the rollback has something to undo; the commit below is
        // not reached.
        db.exec(u"INSERT INTO NoSuchTable VALUES (1)"_s);
        t.commit();
        QFAIL("the failing statement did not throw");
    } catch (const DbError &error) {
        QCOMPARE(error.kind(), DbError::Kind::Statement);
        QVERIFY(error.message().contains(u"NoSuchTable"_s));
    }
    QCOMPARE(count(), 0);
    QCOMPARE(CountRecords(db, u"Lines"_s, {}), 0);
    // Back to 0 although commit() never ran: leaving the scope closed the transaction.
    QCOMPARE(db.transactionDepth(), 0);
    // The connection is usable again at once.
    insert(db, 5);
    QCOMPARE(count(), 1);
}

void tst_Transactions::aSavepointUndoesOnlyItsPart()
{
    Database &db = m_test->db();
    Transaction outer(db);
    insert(db, 1);
    {
        Transaction inner(db);
        insert(db, 2);
        // The macro catches the error inside the inner scope, so it is the missing commit that
        // undoes number 2.
        QVERIFY_THROWS_EXCEPTION(DbError, insert(db, 1)); // unique violation
    } // rolled back to the savepoint
    insert(db, 3);
    outer.commit();
    // Numbers 1 and 3 remain, both written by the outer transaction.
    QCOMPARE(count(), 2);
    QCOMPARE(count(u"N = ?"_s, {2}), 0);
}

void tst_Transactions::aTakenNumberIsTakenAgain()
{
    // Another workstation stored 1 and 2 after we read the largest: our first proposal
    // collides; the savepoint undoes it and the next proposal reads the new largest.
    Database &db = m_test->db();
    insert(db, 1, u"OTHER"_s);
    insert(db, 2, u"OTHER"_s);
    Transaction document(db);
    db.exec(u"INSERT INTO Lines (Id, Note) VALUES (1, 'before the number')"_s);
    int proposals = 0;
    // The first proposal is 2, which is taken. The second reads the largest, 2, and gives 3, so
    // two proposals store one row.
    const qint64 stored = allocateWithRetry(
        db, [&] { return ++proposals == 1 ? qint64(2) : NextNumber(db, u"Numbers"_s, u"N"_s); },
        [&](qint64 n) { insert(db, n); });
    db.exec(u"INSERT INTO Lines (Id, Note) VALUES (2, 'after the number')"_s);
    document.commit();

    QCOMPARE(stored, 3);
    QCOMPARE(proposals, 2);
    QCOMPARE(count(u"CompN = ?"_s, {u"WS"_s}), 1);
    // Both lines survive: undoing the failed attempt reached neither the line written before it
    // nor the transaction around it.
    QCOMPARE(CountRecords(db, u"Lines"_s, {}), 2);
}

void tst_Transactions::otherFailuresAreNotRetried()
{
    Database &db = m_test->db();
    int attempts = 0;
    try {
        allocateNumber(db, {u"Numbers"_s, u"N"_s, {}, {}}, [&](qint64) {
            ++attempts;
            db.exec(u"INSERT INTO NoSuchTable VALUES (1)"_s);
        });
        QFAIL("the failure was swallowed");
    } catch (const DbError &error) {
        QCOMPARE(error.kind(), DbError::Kind::Statement);
    }
    // Only a unique violation leads to another proposal; a missing table would fail the same way
    // each time.
    QCOMPARE(attempts, 1);
    QCOMPARE(db.transactionDepth(), 0);
}

void tst_Transactions::numbersOfASeriesWithCriteria()
{
    // Tokens count per consultant: 1, 2 and 4 taken in group 7 give 5; group 8 starts at 1.
    Database &db = m_test->db();
    for (int n : {1, 2, 4})
        db.exec(u"INSERT INTO Tokens (Grp, N) VALUES (7, ?)"_s, {n});
    // The same group goes into the criteria and the inserted row; if they differed, the next call
    // would not see the number just stored.
    auto takeToken = [&](int group) {
        return allocateNumber(db, {u"Tokens"_s, u"N"_s, u"Grp = ?"_s, {group}}, [&](qint64 n) {
            db.exec(u"INSERT INTO Tokens (Grp, N) VALUES (?, ?)"_s, {group, n});
        });
    };
    QCOMPARE(takeToken(8), 1);
    QCOMPARE(takeToken(8), 2);
    // One more than the largest, 4; the gap at 3 is not filled.
    QCOMPARE(takeToken(7), 5);
}

void tst_Transactions::workstationsTakingNumbersAtOnceNeverShareOne()
{
    const int workers = 4;
    const int each = 40;
    // The worker program must lie in the same directory as this test.
    const QString worker = QCoreApplication::applicationDirPath() + u"/number_worker"_s;
    QList<QProcess *> processes;
    for (int w = 0; w < workers; ++w) {
        // Owned by the test object, so a check that returns early does not leak it.
        auto *process = new QProcess(this);
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(u"VIREO_COMPUTER_NAME"_s, u"WS%1"_s.arg(w + 1));
        process->setProcessEnvironment(env);
        // Passes the worker's error text on to this test's output, where a failed exit code can be
        // explained.
        process->setProcessChannelMode(QProcess::ForwardedErrorChannel);
        processes << process;
    }
    // All are started before any is waited for; waiting in this loop would run them one after
    // another and no numbers would clash.
    for (QProcess *process : std::as_const(processes))
        process->start(worker, {m_test->url().toDisplayString(), QString::number(each)});
    for (QProcess *process : std::as_const(processes)) {
        QVERIFY(process->waitForFinished(120000));
        QCOMPARE(process->exitStatus(), QProcess::NormalExit);
        // The worker returns 1 after a database error and 2 for a wrong number of arguments.
        QCOMPARE(process->exitCode(), 0);
    }
    Database &db = m_test->db();
    QCOMPARE(count(), workers * each);
    QCOMPARE(db.scalar(u"SELECT COUNT(DISTINCT N) FROM Numbers"_s)->toInt(), workers * each);
    // 160 rows, 160 different numbers and a largest of 160: the series runs from 1 without a gap,
    // so retries wasted no number.
    QCOMPARE(db.scalar(u"SELECT MAX(N) FROM Numbers"_s)->toInt(), workers * each);
    // Each worker stored its full 40, so none gained numbers at another's cost.
    for (int w = 1; w <= workers; ++w)
        QCOMPARE(count(u"CompN = ?"_s, {u"WS%1"_s.arg(w)}), each);
}

QTEST_GUILESS_MAIN(tst_Transactions)
#include "tst_Transactions.moc"
