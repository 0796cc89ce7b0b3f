// The stock recount and the scratch lines of documents being typed, on the engine of this run.
#include "PharmacySchema.h"
#include "Schema.h"
#include "ScratchLines.h"
#include "StockLedger.h"
#include "TestDatabase.h"
#include "db/Transaction.h"

#include <QProcess>
#include <QTest>

using namespace vireo;
using namespace vireo::pharmacy;
using namespace vireo::test;
using namespace Qt::StringLiterals;

namespace {

// Movements of the fixture, as (table, code, batch, qty, second quantity: bonus or units).
struct Movement
{
    // move() tests for Purchase, PReturn and Invoice by exact name and takes any other name for a
    // sale return with the header InvR, so a misspelt table fails only when its line is inserted.
    QString table;
    int qty;
    // Bonus packs in the Bon column for Purchase and PReturn, loose pieces in the Units column for
    // Invoice and InvoiceR.
    int other;
};

// Sets only the opening figures. Qty and Units keep their column default of 0 until a recount
// writes them, so a test that relies on stored stock calls updateQty() first.
void addItem(Database &db, const QString &code, int pack, int opQty = 0, int opUnits = 0)
{
    db.exec(u"INSERT INTO Stock (Code, Name, Pack, OpQty, OpUnits) VALUES (?, ?, ?, ?, ?)"_s,
        {code, u"Item "_s + code, pack, opQty, opUnits});
}

// The serial sno must be unique within its item, but another item may use it again. The batch gets
// no opening stock here; tests that need some set it with an UPDATE.
void addBatch(Database &db, const QString &code, const QString &batch, int sno)
{
    db.exec(u"INSERT INTO BatchExpiry (SNO, Code, Batch, ExpDate) VALUES (?, ?, ?, ?)"_s,
        {sno, code, batch, QDate(2028, 1, 1)});
}

// Last document number used, shared by all four kinds of document, so a purchase, a return and a
// sale written in turn get 1, 2 and 3.
int g_document = 0;

// One document of one line: a header and its line, as a save writes them.
void move(Database &db, const Movement &m, const QString &code, const QString &batch)
{
    // The number serves as the key that joins header and line, and also makes the header's tag:
    // document 3 is tagged T3.
    const int number = ++g_document;
    const QString tag = u"T%1"_s.arg(number);
    // The purchase tables join header and line by Crd and count bonus packs; the sale tables join
    // by InvNo and count loose pieces. That is why the two branches can't share their statements.
    if (m.table == u"Purchase"_s || m.table == u"PReturn"_s) {
        const QString header = m.table == u"Purchase"_s ? u"PurchM"_s : u"PRetM"_s;
        // The header has to be written first, because the schema refuses a line whose header is
        // not there.
        db.exec(u"INSERT INTO %1 (Crd, RNDT, Dat) VALUES (?, ?, ?)"_s.arg(header),
            {number, tag, QDate(2026, 12, 1)});
        db.exec(u"INSERT INTO %1 (SNO, Crd, Code, Batch, Qty, Bon) VALUES (1, ?, ?, ?, ?, ?)"_s.arg(
                    m.table),
            {number, code, batch, m.qty, m.other});
    } else {
        const QString header = m.table == u"Invoice"_s ? u"InvM"_s : u"InvR"_s;
        db.exec(u"INSERT INTO %1 (InvNo, RNDT, Dat) VALUES (?, ?, ?)"_s.arg(header),
            {number, tag, QDate(2026, 12, 1)});
        db.exec(
            u"INSERT INTO %1 (SNO, InvNo, Code, Batch, Qty, Units) VALUES (1, ?, ?, ?, ?, ?)"_s.arg(
                m.table),
            {number, code, batch, m.qty, m.other});
    }
}

// Reads the count as it stands in the table, without a recount. The table name and criteria are
// pasted into the statement, while the values are bound to its placeholders in order.
QuantityPair stored(
    Database &db, const QString &table, const QString &criteria, const QVariantList &values)
{
    QSqlQuery row = db.exec(u"SELECT Qty, Units FROM %1 WHERE %2"_s.arg(table, criteria), values);
    // A pair no test expects, so a missing row fails the comparison and can't pass for a stock of
    // zero.
    if (!row.next())
        return {-999, -999};
    return {row.value(0).toLongLong(), row.value(1).toLongLong()};
}

// What the lines of each item (batch empty) or batch add up to, and what StockMoved /
// BatchMoved keep, as rows "code|batch|bought|sent back|sold packs|pieces|back packs|pieces".
QStringList movedFromLines(Database &db)
{
    // Derives the totals afresh from the four line tables, as the yardstick for movedKept(). Each
    // table fills its own columns of the union and puts 0 in the others, so one SUM per column is
    // enough.
    QStringList rows;
    // The first pass groups by item and the second by item and batch. Purchases of 5 + 1 into B1
    // and 2 into B2 give one item row with 8 bought, then batch rows with 6 and 2. UPPER joins
    // lines typed as a1 and A1.
    for (const auto &[batch, groups] : {std::pair {u"''"_s, u"UPPER(Code)"_s},
             std::pair {u"UPPER(Batch)"_s, u"UPPER(Code), UPPER(Batch)"_s}})
        rows << queryRows(db,
            u"SELECT UPPER(Code), %1, SUM(Bought), SUM(SentBack), SUM(SoldQty), "
            "SUM(SoldUnits), SUM(BackQty), SUM(BackUnits) FROM (SELECT Code, Batch, Qty + Bon AS "
            "Bought, 0 AS SentBack, 0 AS SoldQty, 0 AS SoldUnits, 0 AS BackQty, 0 AS BackUnits "
            "FROM Purchase UNION ALL SELECT Code, Batch, 0, Qty + Bon, 0, 0, 0, 0 FROM PReturn "
            "UNION ALL SELECT Code, Batch, 0, 0, Qty, Units, 0, 0 FROM Invoice UNION ALL SELECT "
            "Code, Batch, 0, 0, 0, 0, Qty, Units FROM InvoiceR) lines GROUP BY %2 ORDER BY %2"_s
                .arg(batch, groups));
    return rows;
}

// Gives the kept totals in the same form and order as movedFromLines(), item rows before batch
// rows, because the tests compare the two lists entry by entry.
QStringList movedKept(Database &db)
{
    const QString moved = u"Bought, SentBack, SoldQty, SoldUnits, BackQty, BackUnits"_s;
    // A kept row whose totals have all returned to zero may have no line behind it, so it is left
    // out. For the lists to match, a test must not leave an item or batch whose lines add up to
    // zero in every column.
    const QString nonZero = u" WHERE Bought <> 0 OR SentBack <> 0 OR SoldQty <> 0 OR SoldUnits "
                            "<> 0 OR BackQty <> 0 OR BackUnits <> 0"_s;
    return queryRows(db,
               u"SELECT Code, '', "_s + moved + u" FROM StockMoved"_s + nonZero +
                   u" ORDER BY Code"_s) +
        queryRows(db,
            u"SELECT Code, Batch, "_s + moved + u" FROM BatchMoved"_s + nonZero +
                u" ORDER BY Code, Batch"_s);
}

} // namespace

// Each test works on a database of its own, set up by init(), so it may count or update whole
// tables without a WHERE and may use the codes A1 and B1 again.
class tst_StockLedger : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void tablesKeepTheirPromises();
    void recountContract_data();
    void recountContract();
    void missingRowsAreNoError();
    void aSaveRefusesRowsThatAreGone_data();
    void aSaveRefusesRowsThatAreGone();
    void shortageRefusesOnlyASaveThatLowers();
    void failedSaveLeavesCountsAsTheyWere();
    void lastPackSoldOnceAcrossWorkstations();
    void countedQuantitySurvivesRecount();
    void refreshChangesOnlyWrongCounts();
    void keptTotalsFollowEveryWriteOfALine();
    void scratchLinesByKeyAndWorkstation();

private:
    // Owns the database of the running test. References taken from m_test->db() and ledgers built
    // on them must not outlive that test, since the next init() replaces the object.
    std::unique_ptr<TestDatabase> m_test;
};

void tst_StockLedger::init()
{
    m_test = std::make_unique<TestDatabase>();
    // The date is given here, not taken from the clock, so the schema is set up alike on whatever
    // day the tests run.
    schema::initDatabase(m_test->db(), {u"/tmp/"_s, {}, QDate(2026, 12, 14)});
    // Numbers start again at 1 for each test. keptTotalsFollowEveryWriteOfALine() depends on it
    // when it addresses its first purchase as Crd 1.
    g_document = 0;
}

void tst_StockLedger::tablesKeepTheirPromises()
{
    Database &db = m_test->db();
    // Only code and name are given, so each value checked below comes from a column default.
    db.exec(u"INSERT INTO Stock (Code, Name) VALUES ('A1', 'Syrup')"_s);
    // The columns the screens only read have values, never null.
    QCOMPARE(queryRows(db,
                 u"SELECT Pack, Qty, Units, MinQty, Bonus, OpBonus, IssID, GID, ISNA, "
                 "Batch, Location, Packing FROM Stock"_s),
        QStringList {u"1|0|0|0|0|0|0|0|0|||1x1"_s});
    // The money column is checked apart from the others: first that it holds a value at all, then
    // as a Decimal, so the number of zeros in its text form doesn't matter.
    QVERIFY(!db.scalar(u"SELECT STP FROM Stock"_s)->isNull());
    QCOMPARE(moneyOrZero(*db.scalar(u"SELECT STP FROM Stock"_s)), Decimal());
    // Each statement breaks one rule only. The batch entry uses the free serial 2 so that just the
    // name b1 clashes with B1, and the serial entry uses the free name B2 so that just serial 1
    // clashes.
    const QList<std::pair<const char *, QString>> refused {
        {"a code again, in other case", u"INSERT INTO Stock (Code, Name) VALUES ('a1', 'X')"_s},
        {"a pack of 0", u"INSERT INTO Stock (Code, Name, Pack) VALUES ('A2', 'X', 0)"_s},
        {"a batch again", u"INSERT INTO BatchExpiry (SNO, Code, Batch) VALUES (2, 'A1', 'b1')"_s},
        {"a batch serial again",
            u"INSERT INTO BatchExpiry (SNO, Code, Batch) VALUES (1, 'A1', 'B2')"_s},
        {"a line without its header",
            u"INSERT INTO Invoice (SNO, InvNo, Code) VALUES (1, 999, 'A1')"_s},
    };
    // Must be in place before the loop, because the two batch statements are refused only if B1
    // with serial 1 exists.
    db.exec(u"INSERT INTO BatchExpiry (SNO, Code, Batch) VALUES (1, 'A1', 'B1')"_s);
    for (const auto &[what, sql] : refused) {
        try {
            db.exec(sql);
            // Reached only when the statement went through. QFAIL then ends the test with the name
            // of the broken rule.
            QFAIL(what);
        } catch (const DbError &) { }
    }
    // Lines go with their header.
    move(db, {u"Invoice"_s, 1, 0}, u"A1"_s, u"B1"_s);
    move(db, {u"Purchase"_s, 1, 0}, u"A1"_s, u"B1"_s);
    // Only headers are deleted here. The counts of 0 below hold because the database removes the
    // lines along with them.
    db.exec(u"DELETE FROM InvM"_s);
    db.exec(u"DELETE FROM PurchM"_s);
    QCOMPARE(db.scalar(u"SELECT COUNT(*) FROM Invoice"_s)->toInt(), 0);
    QCOMPARE(db.scalar(u"SELECT COUNT(*) FROM Purchase"_s)->toInt(), 0);
}

// The expected pair is the count of batch B1. The item itself must come out one pack higher,
// because recountContract() adds a purchase into a second batch.
void tst_StockLedger::recountContract_data()
{
    QTest::addColumn<int>("pack");
    QTest::addColumn<QuantityPair>("opening");
    QTest::addColumn<QList<Movement>>("movements");
    QTest::addColumn<QuantityPair>("expected");

    using L = QList<Movement>;
    QTest::newRow("opening only") << 10 << QuantityPair {5, 3} << L {} << QuantityPair {5, 3};
    QTest::newRow("10 packs and 2 bonus into a new batch")
        << 10 << QuantityPair {} << L {{u"Purchase"_s, 10, 2}} << QuantityPair {12, 0};
    // Two packs of 10 are 20 pieces; 1 pack and 3 pieces sold are 13. The 7 left make 0 packs and
    // 7 pieces, so the recount has to break a pack open.
    QTest::newRow("1 pack and 3 pieces sold of a 10-piece pack")
        << 10 << QuantityPair {} << L {{u"Purchase"_s, 2, 0}, {u"Invoice"_s, 1, 3}}
        << QuantityPair {0, 7};
    QTest::newRow("then returned by the patient")
        << 10 << QuantityPair {}
        << L {{u"Purchase"_s, 2, 0}, {u"Invoice"_s, 1, 3}, {u"InvoiceR"_s, 1, 3}}
        << QuantityPair {2, 0};
    // Bought 10 + 2 makes 12 packs, sent back 3 + 1 makes 4, which leaves 8.
    QTest::newRow("a purchase return takes its bonus packs too")
        << 10 << QuantityPair {} << L {{u"Purchase"_s, 10, 2}, {u"PReturn"_s, 3, 1}}
        << QuantityPair {8, 0};
    // With 4 pieces to a pack, the opening of 1 pack and 3 pieces is 7 pieces. The 3 returned make
    // 10, that is 2 packs and 2 pieces.
    QTest::newRow("loose pieces carry into packs")
        << 4 << QuantityPair {1, 3} << L {{u"InvoiceR"_s, 0, 3}} << QuantityPair {2, 2};
}

void tst_StockLedger::recountContract()
{
    QFETCH(int, pack);
    QFETCH(QuantityPair, opening);
    QFETCH(QList<Movement>, movements);
    QFETCH(QuantityPair, expected);
    Database &db = m_test->db();
    addItem(db, u"A1"_s, pack, int(opening.qty), int(opening.units));
    addBatch(db, u"A1"_s, u"B1"_s, 1);
    // Without a WHERE this sets every batch, so it must run before B2 is added, which would
    // otherwise get an opening stock too.
    db.exec(u"UPDATE BatchExpiry SET OpQty = ?, OpUnits = ?"_s, {opening.qty, opening.units});
    for (const Movement &m : movements)
        move(db, m, u"A1"_s, u"B1"_s);
    // A movement of another batch counts for the item only.
    addBatch(db, u"A1"_s, u"B2"_s, 2);
    move(db, {u"Purchase"_s, 1, 0}, u"A1"_s, u"B2"_s);

    StockLedger ledger(db);
    // The second pass must give the same counts, which shows that a recount starts from the
    // opening stock and the movements and does not add to the count it stored before.
    for (int twice = 0; twice < 2; ++twice) {
        QCOMPARE(ledger.updateBatchQty(u"A1"_s, u"B1"_s), std::optional(expected));
        QCOMPARE(stored(db, u"BatchExpiry"_s, u"Code = ? AND Batch = ?"_s, {u"A1"_s, u"B1"_s}),
            expected);
        // Adds the pack bought into B2 as pieces and splits the sum again: 0 packs and 7 pieces of
        // a 10-piece pack become 17 pieces, so 1 pack and 7 pieces.
        const QuantityPair item = pairOf(piecesOf(expected, pack) + pack, pack);
        QCOMPARE(ledger.updateQty(u"A1"_s), std::optional(item));
        QCOMPARE(stored(db, u"Stock"_s, u"Code = ?"_s, {u"A1"_s}), item);
    }
    // The batch view shows the recounted pieces at once.
    QCOMPARE(db.scalar(u"SELECT TUnits FROM QBatchExpiry WHERE Code = ? AND Batch = ?"_s,
                   {u"A1"_s, u"B1"_s})
                 ->toLongLong(),
        piecesOf(expected, pack));
}

void tst_StockLedger::missingRowsAreNoError()
{
    Database &db = m_test->db();
    StockLedger ledger(db);
    // A row that is not there is answered with an empty optional, not with an exception or a count
    // of zero.
    QCOMPARE(ledger.updateQty(u"NOPE"_s), std::nullopt);
    addItem(db, u"A1"_s, 10, 4);
    QCOMPARE(ledger.updateBatchQty(u"A1"_s, u"NOPE"_s), std::nullopt);
    // A code typed with % or _ is a code, not a pattern.
    addItem(db, u"A%"_s, 1, 7);
    QCOMPARE(ledger.updateQty(u"A%"_s), std::optional(QuantityPair {7, 0}));
    // A1 has an opening of 4 that was never recounted. Had the code A% been matched as a pattern,
    // its stored count would now be 4.
    QCOMPARE(stored(db, u"Stock"_s, u"Code = ?"_s, {u"A1"_s}), (QuantityPair {0, 0})); // untouched
}

void tst_StockLedger::aSaveRefusesRowsThatAreGone_data()
{
    QTest::addColumn<QString>("code");
    QTest::addColumn<QString>("batch");
    QTest::addColumn<QString>("refusal"); // empty: locked
    QTest::newRow("item and batch there") << u"A1"_s << u"B1"_s << QString();
    QTest::newRow("item only") << u"A1"_s << QString() << QString();
    QTest::newRow("item gone") << u"A2"_s << QString()
                               << u"There is no item A2 on the stock card any more. Nothing was "
                                  "saved."_s;
    QTest::newRow("batch gone")
        << u"A1"_s << u"B9"_s << u"There is no batch B9 of item A1 any more. Nothing was saved."_s;
}

void tst_StockLedger::aSaveRefusesRowsThatAreGone()
{
    QFETCH(QString, code);
    QFETCH(QString, batch);
    QFETCH(QString, refusal);
    Database &db = m_test->db();
    addItem(db, u"A1"_s, 10, 4);
    addBatch(db, u"A1"_s, u"B1"_s, 1);
    // Missing rows are no error for a recount, but a save must not write lines for them.
    StockLedger ledger(db);
    // Stands outside the try block, so a plain lock() that threw for a missing row would fail the
    // test.
    ledger.lock({{code, batch}});
    try {
        // The first key always exists, so a refusal has to name the second. In the item-only row
        // both keys are the same, which must be accepted as well.
        ledger.lockForSave({{u"A1"_s, {}}, {code, batch}});
        QVERIFY(refusal.isEmpty());
    } catch (const StockMissing &missing) {
        QCOMPARE(missing.text(), refusal);
        QCOMPARE(missing.key, (StockKey {code, batch}));
    }
}

void tst_StockLedger::shortageRefusesOnlyASaveThatLowers()
{
    Database &db = m_test->db();
    addItem(db, u"A1"_s, 10, 1);
    addBatch(db, u"A1"_s, u"B1"_s, 1);
    db.exec(u"UPDATE BatchExpiry SET OpQty = 1"_s);
    StockLedger ledger(db);
    // Brings both stored counts to 1 pack, the state the refused sale has to leave behind.
    ledger.updateQty(u"A1"_s);
    ledger.updateBatchQty(u"A1"_s, u"B1"_s);

    // Selling 1 pack and 1 piece of a batch holding 1 pack is refused; nothing stays.
    try {
        // Declared inside the try block, so the exception destroys it before the handler runs. The
        // uncommitted sale is gone by the time the checks after the handler count the lines.
        Transaction save(db);
        move(db, {u"Invoice"_s, 1, 1}, u"A1"_s, u"B1"_s);
        // Must follow the sale line, because the recount works from the lines already written in
        // this transaction.
        ledger.recountForSave({{u"A1"_s, u"B1"_s}});
        save.commit();
        QFAIL("the sale was not refused");
    } catch (const StockShortage &shortage) {
        // The item falls short by the same piece as its batch, and the refusal names the batch.
        QCOMPARE(shortage.key.batch, u"B1"_s);
        // The batch held 10 pieces and 11 were sold, which leaves -1 piece: 0 packs and -1 unit,
        // not -1 pack and 9 units.
        QCOMPARE(shortage.left, (QuantityPair {0, -1}));
        QCOMPARE(shortage.text(),
            u"Not enough stock of Item A1 (batch B1): this would leave Qty : 0 and Units : -1. "
            "Nothing was saved; please re-verify and try again."_s);
        // The sale screen names what the batch held before this sale.
        QCOMPARE(shortage.onHand, (QuantityPair {1, 0}));
        const StockShortage::Message message = shortage.saleMessage();
        QCOMPARE(message.title, u"Less Qty"_s);
        QCOMPARE(message.text,
            u"The given Batch of item has Qty : 1 and Units : 0. Please re-verify and try "
            "again."_s);
    }
    QCOMPARE(db.scalar(u"SELECT COUNT(*) FROM Invoice"_s)->toInt(), 0);
    QCOMPARE(stored(db, u"BatchExpiry"_s, u"Batch = ?"_s, {u"B1"_s}), (QuantityPair {1, 0}));

    // Stock already below zero (an old sale) does not refuse a purchase that raises it.
    db.exec(u"UPDATE Stock SET OpQty = -5"_s);
    db.exec(u"UPDATE BatchExpiry SET OpQty = -5"_s);
    ledger.updateQty(u"A1"_s);
    ledger.updateBatchQty(u"A1"_s, u"B1"_s);
    Transaction purchase(db);
    move(db, {u"Purchase"_s, 2, 0}, u"A1"_s, u"B1"_s);
    ledger.recountForSave({{u"A1"_s, u"B1"_s}});
    purchase.commit();
    // From -5 packs the purchase of 2 leads to -3. The result is still below zero, but higher than
    // before, so the save goes through.
    QCOMPARE(stored(db, u"Stock"_s, u"Code = ?"_s, {u"A1"_s}), (QuantityPair {-3, 0}));
}

void tst_StockLedger::failedSaveLeavesCountsAsTheyWere()
{
    Database &db = m_test->db();
    addItem(db, u"A1"_s, 10, 5);
    addBatch(db, u"A1"_s, u"B1"_s, 1);
    db.exec(u"UPDATE BatchExpiry SET OpQty = 5"_s);
    StockLedger ledger(db);
    ledger.updateQty(u"A1"_s);
    ledger.updateBatchQty(u"A1"_s, u"B1"_s);
    // Five packs less 2 leave 3, so the recount itself finds no shortage. The error comes after
    // it, and both the sale line and any count already changed must be undone.
    try {
        Transaction save(db);
        move(db, {u"Invoice"_s, 2, 0}, u"A1"_s, u"B1"_s);
        ledger.recountForSave({{u"A1"_s, u"B1"_s}});
        db.exec(u"INSERT INTO NoSuchTable VALUES (1)"_s); // the posting fails
        save.commit();
    } catch (const DbError &) { }
    QCOMPARE(stored(db, u"Stock"_s, u"Code = ?"_s, {u"A1"_s}), (QuantityPair {5, 0}));
    QCOMPARE(stored(db, u"BatchExpiry"_s, u"Batch = ?"_s, {u"B1"_s}), (QuantityPair {5, 0}));
}

void tst_StockLedger::lastPackSoldOnceAcrossWorkstations()
{
    Database &db = m_test->db();
    addItem(db, u"A1"_s, 10, 1);
    addBatch(db, u"A1"_s, u"B1"_s, 1);
    db.exec(u"UPDATE BatchExpiry SET OpQty = 1"_s);
    // The stored counts must show the single pack before the workers start, since both are to
    // compete for it.
    StockLedger(db).updateQty(u"A1"_s);
    StockLedger(db).updateBatchQty(u"A1"_s, u"B1"_s);

    // Each worker writes its sale line, waits so that both lines are written, then recounts.
    const QString worker = QCoreApplication::applicationDirPath() + u"/sale_worker"_s;
    QList<QProcess *> processes;
    // Both processes are started before either is waited for. Waiting inside this loop would run
    // the sales one after the other, and they would never meet.
    for (int w = 1; w <= 2; ++w) {
        auto *process = new QProcess(this);
        // Lets the workers' error output appear in the test's own, where a failure can be read.
        process->setProcessChannelMode(QProcess::ForwardedErrorChannel);
        process->start(worker,
            {m_test->url().toDisplayString(), QString::number(w), u"A1"_s, u"B1"_s, u"300"_s});
        processes << process;
    }
    QList<int> exits;
    for (QProcess *process : std::as_const(processes)) {
        QVERIFY(process->waitForFinished(60000));
        // An exit code means something only after a normal exit, so a crashed worker is caught
        // here before its code is used.
        QCOMPARE(process->exitStatus(), QProcess::NormalExit);
        exits << process->exitCode();
    }
    // Either worker may win, so the codes are sorted and the test asks only that one sold and one
    // was refused.
    std::sort(exits.begin(), exits.end());
    QCOMPARE(exits, (QList<int> {0, 3})); // one sold, one refused for want of stock
    QCOMPARE(db.scalar(u"SELECT COUNT(*) FROM Invoice"_s)->toInt(), 1);
    QCOMPARE(stored(db, u"Stock"_s, u"Code = ?"_s, {u"A1"_s}), (QuantityPair {0, 0}));
    QCOMPARE(stored(db, u"BatchExpiry"_s, u"Batch = ?"_s, {u"B1"_s}), (QuantityPair {0, 0}));
}

void tst_StockLedger::countedQuantitySurvivesRecount()
{
    Database &db = m_test->db();
    addItem(db, u"A1"_s, 10, 2);
    move(db, {u"Purchase"_s, 5, 0}, u"A1"_s, u"B1"_s);
    StockLedger ledger(db);
    // Opening 2 and 5 bought would recount to 7 packs. For the counted 4 packs and 5 pieces to
    // survive the next recount, the correction has to enter what the recount starts from, not just
    // the stored Qty and Units.
    ledger.setCountedQuantity(u"A1"_s, {4, 5});
    QCOMPARE(stored(db, u"Stock"_s, u"Code = ?"_s, {u"A1"_s}), (QuantityPair {4, 5}));
    QCOMPARE(ledger.updateQty(u"A1"_s), std::optional(QuantityPair {4, 5}));
    QCOMPARE(ledger.refreshAll(), 0);
}

void tst_StockLedger::refreshChangesOnlyWrongCounts()
{
    Database &db = m_test->db();
    addItem(db, u"A1"_s, 10);
    addItem(db, u"A2"_s, 1, 3);
    addBatch(db, u"A1"_s, u"B1"_s, 1);
    move(db, {u"Purchase"_s, 4, 1}, u"A1"_s, u"B1"_s);
    StockLedger ledger(db);
    QList<int> progress;
    // A1, its batch and A2 were never recounted: three counts change.
    QCOMPARE(ledger.refreshAll([&](int done, int) { progress << done; }), 3);
    // Progress is told once per item, not per changed count: two items give 1 and 2, although
    // three counts changed.
    QCOMPARE(progress, (QList<int> {1, 2}));
    QCOMPARE(ledger.refreshAll(), 0);
    QCOMPARE(stored(db, u"BatchExpiry"_s, u"Batch = ?"_s, {u"B1"_s}), (QuantityPair {5, 0}));
}

void tst_StockLedger::keptTotalsFollowEveryWriteOfALine()
{
    Database &db = m_test->db();
    addItem(db, u"A1"_s, 10);
    addItem(db, u"A2"_s, 1, 4);
    addBatch(db, u"A1"_s, u"B1"_s, 1);
    addBatch(db, u"A1"_s, u"B2"_s, 2);
    addBatch(db, u"A2"_s, u"C1"_s, 1);
    move(db, {u"Purchase"_s, 5, 1}, u"A1"_s, u"B1"_s);
    move(db, {u"Purchase"_s, 2, 0}, u"A1"_s, u"B2"_s);
    move(db, {u"PReturn"_s, 1, 1}, u"A1"_s, u"B1"_s);
    move(db, {u"Invoice"_s, 2, 3}, u"A1"_s, u"B1"_s);
    move(db, {u"Invoice"_s, 1, 0}, u"A2"_s, u"C1"_s);
    move(db, {u"InvoiceR"_s, 0, 4}, u"A1"_s, u"B2"_s);
    // For A1, 5 + 1 and 2 bought make 8, and 1 + 1 sent back make 2. Its sale of 2 packs and 3
    // pieces and the 4 pieces returned stay in columns of their own, not netted.
    QCOMPARE(movedKept(db),
        QStringList({u"A1||8|2|2|3|0|4"_s, u"A2||0|0|1|0|0|0"_s, u"A1|B1|6|2|2|3|0|0"_s,
            u"A1|B2|2|0|0|0|0|4"_s, u"A2|C1|0|0|1|0|0|0"_s}));
    QCOMPARE(movedKept(db), movedFromLines(db));
    StockLedger ledger(db);
    // 8 bought less 2 sent back are 60 pieces; less 23 sold and plus 4 returned they are 41, so 4
    // packs and 1 piece.
    QCOMPARE(ledger.updateQty(u"A1"_s), std::optional(QuantityPair {4, 1}));
    QCOMPARE(ledger.updateBatchQty(u"A1"_s, u"B1"_s), std::optional(QuantityPair {1, 7}));
    QCOMPARE(ledger.updateQty(u"A2"_s), std::optional(QuantityPair {3, 0}));

    // The writes build on one another, each working on the lines the previous ones left, so their
    // order decides the counts checked after the loop.
    const QList<std::pair<const char *, QString>> writes {
        {"a line's quantities changed",
            u"UPDATE Invoice SET Qty = 1, Units = 1 WHERE Code = 'A1'"_s},
        {"a line moved to another item and batch",
            u"UPDATE Purchase SET Code = 'A2', Batch = 'C1' WHERE Batch = 'B2'"_s},
        {"a line given another batch", u"UPDATE PReturn SET Batch = 'B2'"_s},
        {"a line deleted", u"DELETE FROM Invoice WHERE Code = 'A2'"_s},
        {"a document deleted with its lines", u"DELETE FROM InvR"_s},
        {"a line's document renumbered", u"UPDATE PurchM SET Crd = 99 WHERE Crd = 1"_s},
        {"a document added", u"INSERT INTO InvM (InvNo, RNDT) VALUES (50, 'T50')"_s},
        {"a line of the item and batch in other case",
            u"INSERT INTO Invoice (SNO, InvNo, Code, Batch, Qty) VALUES (1, 50, 'a1', 'b1', 1)"_s},
    };
    for (const auto &[what, sql] : writes) {
        db.exec(sql);
        // Compared after each write, so the message names the first kind of write that the kept
        // totals did not follow.
        QVERIFY2(movedKept(db) == movedFromLines(db), what);
    }
    // A1 now has 6 packs bought, 2 sent back, and sales of 1 pack and 1 piece and of 1 pack: 60 -
    // 20 - 21 = 19 pieces, or 1 pack and 9 pieces.
    QCOMPARE(ledger.updateQty(u"A1"_s), std::optional(QuantityPair {1, 9}));
    QCOMPARE(ledger.updateBatchQty(u"A1"_s, u"B1"_s), std::optional(QuantityPair {3, 9}));
    // B2 lost its purchase to A2 and its patient return was deleted, while the 2 packs sent back
    // were moved onto it, hence -2.
    QCOMPARE(ledger.updateBatchQty(u"A1"_s, u"B2"_s), std::optional(QuantityPair {-2, 0}));
    QCOMPARE(ledger.updateQty(u"A2"_s), std::optional(QuantityPair {6, 0}));
    QCOMPARE(ledger.updateBatchQty(u"A2"_s, u"C1"_s), std::optional(QuantityPair {2, 0}));

    // The upgrade fills the totals from the lines there are, however often it runs.
    const QStringList kept = movedKept(db);
    db.exec(u"DELETE FROM StockMoved"_s);
    // Damages the second table in another way than the first: there the rows are missing, here
    // they hold wrong figures. The upgrade has to mend both.
    db.exec(u"UPDATE BatchMoved SET Bought = 7"_s);
    // The second run must replace the totals and not add to them; otherwise A1 would show 12 packs
    // bought in place of 6.
    for (int run = 0; run < 2; ++run) {
        schema::createStockMoves(db, true);
        QCOMPARE(movedKept(db), kept);
    }
    QCOMPARE(ledger.refreshAll(), 0);
}

void tst_StockLedger::scratchLinesByKeyAndWorkstation()
{
    Database &db = m_test->db();
    // The two sets differ only in the workstation; table and user number are the same. This shows
    // that the user alone does not decide whose lines they are.
    ScratchLines mine(db, ScratchLines::Table::Sale, u"WS1"_s, 1);
    ScratchLines sameUserElsewhere(db, ScratchLines::Table::Sale, u"WS2"_s, 1);
    const qint64 first = mine.add({{u"code"_s, u"A1"_s}, {u"Qty"_s, 1}});
    const qint64 second = mine.add({{u"code"_s, u"A2"_s}, {u"Qty"_s, 2}});
    const qint64 third = mine.add({{u"code"_s, u"A3"_s}, {u"Qty"_s, 3}});
    sameUserElsewhere.add({{u"code"_s, u"X9"_s}});

    // Removing the first renumbers the stored rows; the key still names the same line.
    mine.remove(first);
    // After the removal, the line added third has the serial number 2. The change goes by the key
    // that add() returned, so it still reaches A3.
    mine.change(third, {{u"Qty"_s, 30}});
    // Header values go onto the lines already stored, and only onto this workstation's; the other
    // set's PID is checked to be null below.
    mine.copyHeader({{u"PID"_s, 77}});
    const QList<QVariantMap> lines = mine.restore();
    QCOMPARE(lines.size(), 2);
    QCOMPARE(lines.at(0).value(u"code"_s).toString(), u"A2"_s);
    QCOMPARE(lines.at(0).value(u"sno"_s).toInt(), 1);
    QCOMPARE(lines.at(0).value(u"LineKey"_s).toLongLong(), second);
    QCOMPARE(lines.at(1).value(u"sno"_s).toInt(), 2);
    QCOMPARE(lines.at(1).value(u"Qty"_s).toInt(), 30);
    QCOMPARE(lines.at(1).value(u"PID"_s).toInt(), 77);

    // Another workstation's lines are neither restored, changed nor cleared.
    QCOMPARE(sameUserElsewhere.count(), 1);
    QVERIFY(sameUserElsewhere.restore().at(0).value(u"PID"_s).isNull());
    mine.clear();
    QCOMPARE(mine.count(), 0);
    QCOMPARE(sameUserElsewhere.count(), 1);
    // A column a line may not set is refused, not pasted into the statement.
    QVERIFY_THROWS_EXCEPTION(DbError, mine.add({{u"code) VALUES ('x'); --"_s, 1}}));
}

// A console application object is enough here, but there must be one: the worker's path is taken
// from applicationDirPath().
QTEST_GUILESS_MAIN(tst_StockLedger)
#include "tst_StockLedger.moc"
