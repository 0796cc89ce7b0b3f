// Several workstations posting to one supplier's ledger at once: vouchers and purchase cards.
// Nothing collides, nothing is lost, and every stored balance equals a recompute.
#include "DataHelpers.h"
#include "Schema.h"
#include "SupplierLedger.h"
#include "TestDatabase.h"

#include <QCoreApplication>
#include <QProcess>
#include <QTest>

using namespace vireo;
using namespace vireo::accounts;
using namespace vireo::test;
using namespace Qt::StringLiterals;

// Starts four ledger_worker processes on one test database, waits for them, and then judges the
// run from the rows they left behind. Suppliers 5 and 6 are inserted before any worker starts,
// since the posted rows belong to them. With 12 rounds each, the 48 saves must come out as 24
// vouchers of two rows and 24 cards of one row. Counts, numbering and balances are checked in
// turn, the balances also against sums worked out in the test itself.
class tst_SupplierLedgerRaces : public QObject
{
    Q_OBJECT

private slots:
    void vouchersAndCardsForOneSupplierAtOnce();
};

void tst_SupplierLedgerRaces::vouchersAndCardsForOneSupplierAtOnce()
{
    TestDatabase test;
    Database &db = test.db();
    schema::initDatabase(db, {u"/tmp/"_s, {}, QDate(2026, 12, 14)});
    db.exec(u"INSERT INTO Supplier (SID, Name, Balance) VALUES (5, 'City Traders', 0), "
            "(6, 'Zam Zam', 0)"_s);
    constexpr int workers = 4;
    constexpr int rounds = 12;
    QList<QProcess *> processes;
    for (int worker = 1; worker <= workers; ++worker) {
        auto *process = new QProcess(this);
        process->setProcessChannelMode(QProcess::ForwardedErrorChannel);
        process->start(QCoreApplication::applicationDirPath() + u"/ledger_worker"_s,
            {test.url().toDisplayString(), QString::number(worker), QString::number(rounds)});
        processes << process;
    }
    // Waiting starts only after the last worker is launched, so that they overlap; a wait inside
    // the start loop would make them post one after another.
    for (QProcess *process : std::as_const(processes)) {
        QVERIFY(process->waitForFinished(120000));
        QCOMPARE(process->exitStatus(), QProcess::NormalExit);
        QCOMPARE(process->exitCode(), 0);
    }
    // Every save is there: a voucher of two lines or a card each round.
    const int vouchers = workers * rounds / 2;
    const int cards = workers * rounds / 2;
    QCOMPARE(CountRecords(db, u"SuppAcc"_s, u"Loc = -1"_s), qint64(vouchers * 2));
    QCOMPARE(CountRecords(db, u"SuppAcc"_s, u"Loc = 1"_s), qint64(cards));
    // One entry per voucher and card, serials 1, 2, 3 ... per supplier without a gap.
    QCOMPARE(queryRows(db, u"SELECT COUNT(DISTINCT Entry), MAX(Entry) FROM SuppAcc"_s),
        QStringList {u"%1|%1"_s.arg(vouchers + cards)});
    // Supplier 5 is on every voucher and card, 24 + 24 = 48 rows; supplier 6 is on the vouchers
    // alone, 24 rows.
    QCOMPARE(queryRows(db,
                 u"SELECT SID, COUNT(*), MAX(SNO) FROM SuppAcc GROUP BY SID ORDER BY "
                 "SID"_s),
        (QStringList {u"5|%1|%1"_s.arg(vouchers + cards), u"6|%1|%1"_s.arg(vouchers)}));
    SupplierLedger ledger(db);
    for (const qint64 supplier : {5, 6}) {
        const SupplierLedger::Check check = ledger.fullRecompute(supplier);
        QCOMPARE(ledger.storedBalances(supplier), check.rows);
        QCOMPARE(ledger.balance(supplier), check.final);
    }
    const Decimal paid = Decimal::fromUnits(10100);
    const Decimal card = Decimal::fromUnits(101000);
    Decimal expected;
    // Cards raise supplier 5's balance and vouchers lower it: 24 x 101000 - 24 x 10100 = 2181600
    // units.
    for (int i = 0; i < cards; ++i)
        expected += card;
    for (int i = 0; i < vouchers; ++i)
        expected = expected - paid;
    QCOMPARE(ledger.balance(5), expected);
    QCOMPARE(ledger.balance(6).toString(2), Decimal::fromUnits(20200 * vouchers).toString(2));
}

QTEST_GUILESS_MAIN(tst_SupplierLedgerRaces)
#include "tst_SupplierLedgerRaces.moc"
