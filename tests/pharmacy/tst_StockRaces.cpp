// Two workstations meeting at one item or one company: one deletes the row while the other
// saves something that needs it. Whichever holds the row first wins; the other is refused, and
// nothing is left pointing at a row that is gone. Run on the engine of this run, the second
// workstation being another process.
#include "PharmacyMasters.h"
#include "Rights.h"
#include "Schema.h"
#include "StockCard.h"
#include "StockLedger.h"
#include "TestDatabase.h"
#include "db/Transaction.h"

#include <QCoreApplication>
#include <QProcess>
#include <QTest>

#include <functional>

using namespace vireo;
using namespace vireo::pharmacy;
using namespace vireo::test;
using namespace Qt::StringLiterals;

class tst_StockRaces : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void aDeleteAndASaveOfTheSameRow_data();
    void aDeleteAndASaveOfTheSameRow();

private:
    Database &db() { return m_test->db(); }
    std::unique_ptr<TestDatabase> m_test;
};

void tst_StockRaces::init()
{
    m_test = std::make_unique<TestDatabase>();
    schema::initDatabase(db(), {u"/tmp/"_s, {}, QDate(2026, 12, 14)});
    currentUser().rights = {};
    for (int f = 0; f < FlagCount; ++f)
        currentUser().rights.set(pharmacy::MedicineSection, Flag(f), true);
    // Abbott makes the item below; Getz Pharma has no items yet.
    db().exec(u"INSERT INTO Company (ID, Name) VALUES (7, 'Abbott'), (8, 'Getz Pharma')"_s);
    // An item no document has used yet, with two packs of one batch on the shelf.
    db().exec(u"INSERT INTO Stock (Code, Name, CMP, Pack, OpQty, Qty) "
              "VALUES ('9', 'Ponstan', 7, 10, 2, 2)"_s);
    db().exec(u"INSERT INTO BatchExpiry (SNO, Code, Batch, ExpDate, OpQty, Qty) "
              "VALUES (1, '9', 'B1', '2027-06-01', 2, 2)"_s);
}

void tst_StockRaces::cleanup()
{
    m_test.reset();
    currentUser() = {};
}

void tst_StockRaces::aDeleteAndASaveOfTheSameRow_data()
{
    QTest::addColumn<QString>("first"); // held open by this workstation
    QTest::addColumn<QStringList>("second"); // the other workstation's command
    QTest::addColumn<QStringList>("after"); // items|their sale lines|companies
    QTest::newRow("item deleted, then sold")
        << u"deleteItem"_s << QStringList {u"sale"_s, u"1"_s, u"9"_s, u"B1"_s}
        << QStringList {u"0|0|2"_s};
    QTest::newRow("item sold, then deleted")
        << u"sale"_s << QStringList {u"deleteItem"_s, u"9"_s} << QStringList {u"1|1|2"_s};
    QTest::newRow("company deleted, then an item of it saved")
        << u"deleteCompany"_s << QStringList {u"saveItem"_s, u"N1"_s, u"8"_s}
        << QStringList {u"1|0|1"_s};
    QTest::newRow("an item of the company saved, then the company deleted")
        << u"saveItem"_s << QStringList {u"deleteCompany"_s, u"8"_s} << QStringList {u"2|0|2"_s};
}

void tst_StockRaces::aDeleteAndASaveOfTheSameRow()
{
    QFETCH(QString, first);
    QFETCH(QStringList, second);
    // The first command's transaction stays open while the second workstation starts.
    std::optional<Transaction> held(std::in_place, db());
    if (first == u"deleteItem"_s) {
        StockCard(db()).deleteItem(u"9"_s);
    } else if (first == u"sale"_s) {
        StockLedger ledger(db());
        ledger.lockForSave({{u"9"_s, u"B1"_s}});
        db().exec(u"INSERT INTO InvM (InvNo, RNDT, Dat) VALUES (1, 'T1', '2026-12-14')"_s);
        db().exec(u"INSERT INTO Invoice (SNO, InvNo, Code, Batch, Qty, Units) "
                  "VALUES (1, 1, '9', 'B1', 1, 0)"_s);
        ledger.recountForSave({{u"9"_s, u"B1"_s}});
    } else if (first == u"deleteCompany"_s) {
        QVERIFY(!PharmacyMasters(db(), currentUser().rights).deleteCompany(8));
    } else {
        StockItem item;
        item.code = u"N1"_s;
        item.name = u"Brufen"_s;
        item.company = 8;
        QVERIFY(StockCard(db()).save(item, {}, false).saved);
    }

    QProcess other;
    other.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    other.start(QCoreApplication::applicationDirPath() + u"/stock_worker"_s,
        QStringList {m_test->url().toDisplayString()} + second);
    QVERIFY(other.waitForReadyRead(60000)); // "started"
    if (db().dialect().isPostgres()) {
        // Until the other workstation waits for a row this one holds, or has finished without.
        while (other.state() != QProcess::NotRunning &&
            db().scalar(u"SELECT COUNT(*) FROM pg_locks WHERE NOT granted AND pid IN (SELECT "
                        "pid FROM pg_stat_activity WHERE datname = current_database())"_s)
                    ->toLongLong() == 0)
            other.waitForFinished(20);
    }
    held->commit();
    held.reset();
    QVERIFY(other.waitForFinished(60000));
    QCOMPARE(other.exitStatus(), QProcess::NormalExit);
    QCOMPARE(other.exitCode(), 3); // refused
    QTEST(queryRows(db(),
              u"SELECT (SELECT COUNT(*) FROM Stock), (SELECT COUNT(*) FROM Invoice), "
              "(SELECT COUNT(*) FROM Company)"_s),
        "after");
    // No item of a company that is gone, no line of an item that is gone.
    QCOMPARE(db().scalar(u"SELECT COUNT(*) FROM Stock WHERE CMP <> 0 AND NOT EXISTS (SELECT 1 "
                         "FROM Company WHERE Company.ID = Stock.CMP)"_s)
                 ->toLongLong(),
        0);
    QCOMPARE(db().scalar(u"SELECT COUNT(*) FROM Invoice WHERE NOT EXISTS (SELECT 1 FROM Stock "
                         "WHERE Stock.Code = Invoice.Code)"_s)
                 ->toLongLong(),
        0);
}

QTEST_GUILESS_MAIN(tst_StockRaces)
#include "tst_StockRaces.moc"
