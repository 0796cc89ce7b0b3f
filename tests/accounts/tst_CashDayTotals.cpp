// The cash book's day totals: whatever the writes do to the sources of money, the totals are
// the days' sums of the cash book view, and the balances read from them are the view's.
#include "AccountsSchema.h"
#include "CashBook.h"
#include "DataHelpers.h"
#include "Schema.h"
#include "TestDatabase.h"
#include "Upgrade.h"
#include "db/Transaction.h"

#include <QCoreApplication>
#include <QProcess>
#include <QTest>

using namespace vireo;
using namespace vireo::accounts;
using namespace vireo::test;
using namespace Qt::StringLiterals;

namespace {

// One write to a source of money, as any screen or tool could make it.
struct Change
{
    QString sql;
    QVariantList values;
};

QDate nov(int day)
{
    return QDate(2026, 11, day);
}

} // namespace

Q_DECLARE_METATYPE(QList<Change>)

class tst_CashDayTotals : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void totalsFollowEveryChange_data();
    void totalsFollowEveryChange();
    void theUpgradeFillsTheTotals();
    void twoWorkstationsWriteAtOnce();
    void countersRaceTheCashBook();

private:
    Database &db() { return m_test->db(); }
    void post(Database &db, const char *details, const char *amount, const QDate &day)
    {
        db.exec(u"INSERT INTO PAccount (LOC, ACTNo, Dat, Details, AmtRec, PRNo) VALUES "
                "(4, 113, ?, ?, ?, 'P1')"_s,
            {day, QString::fromLatin1(details), QString::fromLatin1(amount)});
    }
    void writeMovements();
    // Each day's sum of the view, and the day totals as the cash book reads them.
    QStringList viewSums(Database &db)
    {
        return queryRows(db,
            u"SELECT Dat, "_s + db.dialect().exactMoneySum(u"AI - AO"_s) +
                u" FROM QAccSummary WHERE Dat IS NOT NULL GROUP BY Dat ORDER BY Dat"_s);
    }
    QStringList dayTotals(Database &db)
    {
        schema::refreshCashDays(db);
        return queryRows(db, u"SELECT Dat, NetUnits FROM CashDay ORDER BY Dat"_s);
    }
    Decimal viewBalance(const QDate &day)
    {
        const auto units = db().scalar(u"SELECT "_s + db().dialect().exactMoneySum(u"AI - AO"_s) +
                u" FROM QAccSummary WHERE Dat <= ?"_s,
            {day});
        return units && !units->isNull() ? Decimal::fromUnits(units->toLongLong()) : Decimal();
    }
    void compareBalances();
    std::unique_ptr<TestDatabase> m_test;
};

void tst_CashDayTotals::init()
{
    m_test = std::make_unique<TestDatabase>();
    schema::initDatabase(db(), {u"/tmp/"_s, {}, QDate(2026, 12, 14)});
}

void tst_CashDayTotals::cleanup()
{
    m_test.reset();
}

// A movement of every source on a few days of November 2026, and one in October.
void tst_CashDayTotals::writeMovements()
{
    CashBook cash(db());
    cash.saveOpeningCapital(u"10000"_s, QDate(2026, 10, 30));
    cash.saveAdjustment(u"25.5"_s, u"10.25"_s, nov(4));
    post(db(), "Doctor Fee", "500", nov(3));
    post(db(), "Registration", "50.25", nov(4));
    post(db(), "CBC", "700.0001", nov(4));
    post(db(), "Returned", "-234.5", nov(9));
    post(db(), "Nothing received", "0", nov(9));
    db().exec(u"INSERT INTO Exp (SNO, Dat, EHd, HName, Details, Amount, UID) VALUES "
              "(1, ?, 1, 'Electricity', 'Bill', 4500, 0), (2, ?, 1, 'Water', 'Bill', 99.99, 0)"_s,
        {nov(8), nov(9)});
    db().exec(u"INSERT INTO Bank (BSNO, Name) VALUES (1, 'First Bank')"_s);
    db().exec(u"INSERT INTO BStat (NBR, BSNO, Dat, Detail, Deposite, Withdrawal, Bal) VALUES "
              "(1, 1, ?, 'In', 3000, 0, 3000), (2, 1, ?, 'Out', 0, 1000, 2000)"_s,
        {nov(10), nov(12)});
    db().exec(u"INSERT INTO Supplier (SID, Name, Balance) VALUES (5, 'City Traders', 0)"_s);
    // A voucher paying the supplier, a purchase on cash, one on credit and a return on cash.
    db().exec(u"INSERT INTO SuppAcc (SNO, EntSNO, Dat, RefNo, SID, Entry, Details, BillTot, "
              "Debit, Credit, Ret, Balance, Loc) VALUES "
              "(1, 1, ?, 0, 5, 1, 'Cash Paid', 0, 0, 600, 0, 0, -1), "
              "(2, 1, ?, 7, 5, 2, 'Purchase', 900, 0, 900, 0, 0, 1), "
              "(3, 1, ?, 8, 5, 3, 'Purchase', 400, 400, 0, 0, 0, 1), "
              "(4, 1, ?, 9, 5, 4, 'Return', 100, 0, 100, 0, 0, 2)"_s,
        {nov(13), nov(13), nov(14), nov(15)});
}

// The balances of every day from before the first movement to after the last, alone and as
// a period's pair, are the view's sums.
void tst_CashDayTotals::compareBalances()
{
    CashBook cash(db());
    for (QDate day(2017, 12, 31); day <= QDate(2026, 12, 1);
         day = day < QDate(2026, 10, 1) ? day.addMonths(3) : day.addDays(1)) {
        QCOMPARE(cash.closingBalance(day), viewBalance(day));
        QCOMPARE(cash.periodBalances(day, day.addDays(6)),
            std::pair(viewBalance(day.addDays(-1)), viewBalance(day.addDays(6))));
    }
}

void tst_CashDayTotals::totalsFollowEveryChange_data()
{
    QTest::addColumn<QList<Change>>("changes");
    QTest::addColumn<int>("days");
    QTest::newRow("nothing more") << QList<Change> {} << 9;
    QTest::newRow("postings added, one of them no cash")
        << QList<Change> {{u"INSERT INTO PAccount (LOC, ACTNo, Dat, Details, AmtRec) VALUES "
                           "(3, 120, ?, 'LFT', 900), (11, 108, ?, 'Sale', 0.0001), "
                           "(11, 108, ?, 'Unpaid', 0)"_s,
               {nov(4), nov(20), nov(21)}}}
        << 10;
    QTest::newRow("a posting moved to another day")
        << QList<Change> {{u"UPDATE PAccount SET Dat = ? WHERE Details = 'Doctor Fee'"_s,
               {nov(25)}}}
        << 9;
    QTest::newRow("amounts changed in place, one row leaving the book")
        << QList<Change> {{u"UPDATE Exp SET Amount = 45.5 WHERE SNO = 1"_s, {}},
               {u"UPDATE BStat SET Deposite = 0, Withdrawal = 3000 WHERE NBR = 1"_s, {}},
               {u"UPDATE PAccount SET AmtRec = 0 WHERE Details = 'Doctor Fee'"_s, {}},
               {u"UPDATE Cash SET AmtOut = 0 WHERE Code = 1"_s, {}}}
        << 8;
    QTest::newRow("rows deleted, a whole day among them")
        << QList<Change> {{u"DELETE FROM BStat WHERE NBR = 2"_s, {}},
               {u"DELETE FROM Cash WHERE Code = 1"_s, {}},
               {u"DELETE FROM PAccount WHERE Dat = ?"_s, {nov(4)}}, {u"DELETE FROM Exp"_s, {}}}
        << 6;
    QTest::newRow("back-dated entries and a row moved years back")
        << QList<Change> {{u"INSERT INTO Exp (SNO, Dat, EHd, HName, Details, Amount, UID) "
                           "VALUES (3, ?, 1, 'Rent', 'March', 12000.75, 0)"_s,
                              {QDate(2019, 3, 5)}},
               {u"UPDATE PAccount SET Dat = ? WHERE Details = 'Registration'"_s,
                   {QDate(2018, 1, 1)}},
               {u"UPDATE Cash SET Dat = ? WHERE Code = 0"_s, {QDate(2018, 1, 1)}}}
        << 10;
    QTest::newRow("supplier rows change kind")
        << QList<Change> {{u"UPDATE SuppAcc SET Credit = 400 WHERE SNO = 3"_s, {}},
               {u"UPDATE SuppAcc SET Loc = -1 WHERE SNO = 4"_s, {}},
               {u"UPDATE SuppAcc SET Loc = 3 WHERE SNO = 2"_s, {}}}
        << 10;
    QTest::newRow("a date cleared")
        << QList<Change> {{u"UPDATE PAccount SET Dat = NULL WHERE Details = 'Doctor Fee'"_s, {}}}
        << 8;
    QTest::newRow("every posting moved to one day in one statement")
        << QList<Change> {{u"UPDATE PAccount SET Dat = ?"_s, {nov(30)}}} << 9;
    QTest::newRow("moved away and back again")
        << QList<Change> {{u"UPDATE Exp SET Dat = ? WHERE SNO = 2"_s, {nov(28)}},
               {u"UPDATE Exp SET Dat = ? WHERE SNO = 2"_s, {nov(9)}}}
        << 9;
}

void tst_CashDayTotals::totalsFollowEveryChange()
{
    QFETCH(QList<Change>, changes);
    QFETCH(int, days);
    writeMovements();
    QCOMPARE(dayTotals(db()), viewSums(db()));
    for (const Change &change : std::as_const(changes))
        db().exec(change.sql, change.values);
    const QStringList totals = dayTotals(db());
    QCOMPARE(totals, viewSums(db()));
    QCOMPARE(totals.size(), days);
    compareBalances();
    // Read once more with nothing changed: the same figures, and the log stays empty.
    QCOMPARE(dayTotals(db()), totals);
    QCOMPARE(CountRecords(db(), u"CashDayLog"_s, {}), qint64(0));
}

void tst_CashDayTotals::theUpgradeFillsTheTotals()
{
    // A database of the stamp before the day totals, with its movements.
    if (db().dialect().isSQLite()) {
        const QStringList triggers = queryRows(db(),
            u"SELECT name FROM sqlite_master WHERE type = 'trigger' AND name LIKE 'cashday%'"_s);
        QCOMPARE(triggers.size(), 15);
        for (const QString &trigger : triggers)
            db().exec(u"DROP TRIGGER "_s + trigger);
    } else {
        db().exec(u"DROP FUNCTION cash_day_changed() CASCADE"_s);
    }
    db().exec(u"DROP TABLE CashDay"_s);
    db().exec(u"DROP TABLE CashDayLog"_s);
    db().exec(u"UPDATE TStack SET Valu2 = '13' WHERE SNO = 26"_s);
    writeMovements();

    schema::UpgradeDatabase(db(), {});
    QCOMPARE(schema::readStamp(db()), schema::CurrentStamp);
    QCOMPARE(CountRecords(db(), u"CashDay"_s, {}), qint64(9));
    QCOMPARE(queryRows(db(), u"SELECT Dat, NetUnits FROM CashDay ORDER BY Dat"_s), viewSums(db()));
    compareBalances();
    // The writes keep them from then on.
    post(db(), "After", "12.5", nov(3));
    db().exec(u"DELETE FROM Exp WHERE SNO = 2"_s);
    QCOMPARE(dayTotals(db()), viewSums(db()));
    compareBalances();
}

void tst_CashDayTotals::twoWorkstationsWriteAtOnce()
{
    writeMovements();
    std::unique_ptr<Database> other = m_test->connectAgain();
    const bool sqlite = db().dialect().isSQLite();
    if (!sqlite) // a save that had to wait for this one would fail instead of hanging
        other->exec(u"SET lock_timeout = '20s'"_s);
    const auto otherSaves = [&] {
        post(*other, "Other desk", "70", nov(4));
        other->exec(u"INSERT INTO Exp (SNO, Dat, EHd, HName, Details, Amount, UID) VALUES "
                    "(7, ?, 1, 'Tea', 'Milk', 5, 0)"_s,
            {nov(4)});
    };
    // SQLite lets one workstation write at a time: there the other saves first.
    if (sqlite) {
        otherSaves();
        QCOMPARE(dayTotals(*other), viewSums(*other));
    }
    {
        Transaction transaction(db());
        post(db(), "This desk", "30", nov(4));
        db().exec(u"UPDATE PAccount SET Dat = ? WHERE Details = 'CBC'"_s, {nov(5)});
        db().exec(u"DELETE FROM Exp WHERE SNO = 2"_s);
        if (!sqlite) // both save on the same day at once: neither waits for the other
            otherSaves();
        // The other reads the cash book while this save is open: it counts what is
        // committed, and this save's days are counted once it commits.
        const QStringList committed = viewSums(*other);
        QCOMPARE(dayTotals(*other), committed);
        // 25.5 - 10.25 + 50.25 + 700.0001 + 70 - 5
        QVERIFY(committed.contains(u"2026-11-04|8305001"_s));
        transaction.commit();
    }
    QCOMPARE(dayTotals(*other), viewSums(*other));
    QCOMPARE(dayTotals(db()), viewSums(db()));
    // 25.5 - 10.25 + 50.25 + 70 - 5 + 30; the test moved to the 5th, the water bill gone.
    QVERIFY(viewSums(db()).contains(u"2026-11-04|1605000"_s));
    QVERIFY(viewSums(db()).contains(u"2026-11-05|7000001"_s));
    QVERIFY(viewSums(db()).contains(u"2026-11-09|-2345000"_s));
    compareBalances();
}

void tst_CashDayTotals::countersRaceTheCashBook()
{
    constexpr int workers = 3;
    constexpr int rounds = 40;
    QList<QProcess *> processes;
    for (int worker = 1; worker <= workers; ++worker) {
        auto *process = new QProcess(this);
        process->setProcessChannelMode(QProcess::ForwardedErrorChannel);
        process->start(QCoreApplication::applicationDirPath() + u"/cashday_worker"_s,
            {m_test->url().toDisplayString(), QString::number(worker), QString::number(rounds)});
        processes << process;
    }
    // This workstation reads the cash book all along.
    CashBook cash(db());
    const auto running = [&] {
        bool any = false;
        for (QProcess *process : std::as_const(processes)) {
            if (process->state() != QProcess::NotRunning && !process->waitForFinished(1))
                any = true;
        }
        return any;
    };
    int reads = 0;
    while (running()) {
        cash.periodBalances(QDate(2026, 12, 1), QDate(2026, 12, 5));
        ++reads;
    }
    for (QProcess *process : std::as_const(processes)) {
        process->waitForFinished();
        QCOMPARE(process->exitStatus(), QProcess::NormalExit);
        QCOMPARE(process->exitCode(), 0);
    }
    QVERIFY(reads > 0);
    QCOMPARE(CountRecords(db(), u"PAccount"_s, {}), qint64(workers * (rounds - rounds / 5)));
    QCOMPARE(dayTotals(db()), viewSums(db()));
    QCOMPARE(CountRecords(db(), u"CashDay"_s, {}),
        queryRows(db(), u"SELECT COUNT(DISTINCT Dat) FROM PAccount"_s).value(0).toLongLong());
    for (int day = 1; day <= 10; ++day)
        QCOMPARE(cash.closingBalance(QDate(2026, 12, day)), viewBalance(QDate(2026, 12, day)));
}

QTEST_GUILESS_MAIN(tst_CashDayTotals)
#include "tst_CashDayTotals.moc"
