// Several workstations saving to the same two banks at once, and saving the opening capital
// at once: nothing collides, nothing is lost, every balance is right.
#include "BankLedger.h"
#include "CashBook.h"
#include "DataHelpers.h"
#include "Schema.h"
#include "TestDatabase.h"

#include <QCoreApplication>
#include <QProcess>
#include <QTest>

using namespace vireo;
using namespace vireo::accounts;
using namespace vireo::test;
using namespace Qt::StringLiterals;

// Starts several bank_worker processes against one temporary database, then checks from this
// process what they left behind. A test lays out the schema, lets runWorkers() start the processes
// and wait for them, and reads the result through its own connection. With 12 rounds the entries
// and balances of two banks are checked; with 0 rounds it is the words the workers print and the
// single opening capital row.
class tst_BankLedgerRaces : public QObject
{
    Q_OBJECT

private slots:
    void entriesOnTwoBanksAtOnce();
    void openingCapitalAtOnce();

private:
    QList<QByteArray> runWorkers(const TestDatabase &test, int workers, int rounds);
};

// The first loop starts the processes without waiting, so that they overlap; waiting inside it
// would run them one after another. Outputs come back in worker order, whichever finishes first,
// and trimmed, so that a line end does not spoil a comparison with a whole word.
QList<QByteArray> tst_BankLedgerRaces::runWorkers(const TestDatabase &test, int workers, int rounds)
{
    QList<QProcess *> processes;
    for (int worker = 1; worker <= workers; ++worker) {
        auto *process = new QProcess(this);
        process->setProcessChannelMode(QProcess::ForwardedErrorChannel);
        process->start(QCoreApplication::applicationDirPath() + u"/bank_worker"_s,
            {test.url().toDisplayString(), QString::number(worker), QString::number(rounds)});
        processes << process;
    }
    QList<QByteArray> outputs;
    for (QProcess *process : std::as_const(processes)) {
        // The limit of two minutes applies to one wait, not to the whole run.
        if (!process->waitForFinished(120000))
            qFatal("a worker did not finish");
        if (process->exitStatus() != QProcess::NormalExit || process->exitCode() != 0)
            qFatal("a worker failed");
        outputs << process->readAllStandardOutput().trimmed();
    }
    return outputs;
}

void tst_BankLedgerRaces::entriesOnTwoBanksAtOnce()
{
    TestDatabase test;
    Database &db = test.db();
    schema::initDatabase(db, {u"/tmp/"_s, {}, QDate(2026, 12, 14)});
    BankLedger ledger(db);
    ledger.saveBank({std::nullopt, u"First"_s, u"1"_s, u"1"_s});
    ledger.saveBank({std::nullopt, u"Second"_s, u"2"_s, u"2"_s});
    constexpr int workers = 4;
    constexpr int rounds = 12;
    runWorkers(test, workers, rounds);
    // Every entry is there under a number of its own.
    QCOMPARE(queryRows(db, u"SELECT COUNT(*), COUNT(DISTINCT NBR), MAX(NBR) FROM BStat"_s),
        QStringList {u"%1|%1|%1"_s.arg(workers * rounds)});
    // The two banks saved first in a fresh database carry the numbers 1 and 2.
    for (const qint64 bank : {1, 2}) {
        Decimal running;
        int deposits = 0;
        int withdrawals = 0;
        for (const BankEntry &entry : ledger.entries(bank)) {
            running = running + entry.deposit - entry.withdrawal;
            QCOMPARE(entry.balance, running);
            (entry.deposit > Decimal() ? deposits : withdrawals)++;
        }
        QCOMPARE(deposits + withdrawals, workers * rounds / 2);
        QCOMPARE(ledger.currentBalance(bank), running);
        // How a bank's 24 entries split is left open: 12 deposits and 12 withdrawals, for example,
        // would give 1201200 - 121200 = 1080000 units.
        const Decimal expected = Decimal::fromUnits(100100 * deposits - 10100 * withdrawals);
        QCOMPARE(running, expected);
    }
}

void tst_BankLedgerRaces::openingCapitalAtOnce()
{
    TestDatabase test;
    Database &db = test.db();
    schema::initDatabase(db, {u"/tmp/"_s, {}, QDate(2026, 12, 14)});
    const QList<QByteArray> outputs = runWorkers(test, 4, 0);
    // One "saved" and three "refused" account for the four workers, as count() matches whole
    // outputs.
    QCOMPARE(outputs.count("saved"), 1);
    QCOMPARE(outputs.count("refused"), 3);
    QCOMPARE(CountRecords(db, u"Cash"_s, u"Code = 0"_s), 1);
}

QTEST_GUILESS_MAIN(tst_BankLedgerRaces)
#include "tst_BankLedgerRaces.moc"
