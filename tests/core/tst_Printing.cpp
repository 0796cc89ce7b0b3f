// The workstation's printer list, F6 and the choice of printer for a report.
#include "DataHelpers.h"
#include "FakePrinters.h"
#include "Printing.h"
#include "Schema.h"
#include "TestDatabase.h"

#include <QTest>

using namespace vireo;
using namespace vireo::test;
using namespace Qt::StringLiterals;

// Checks the printer list kept per workstation in DefaultPrinter and the choice of an installed
// printer for a report. The list tests change rows through the printing functions and read them
// back with rowsOf(), which turns each row into one line of text. The report test needs no stored
// rows: it replaces the installed printers with FakePrinters for as long as that object lives.
// Each test and each data row has its own database, built in init().
class tst_Printing : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void f6CyclesThisWorkstationsList();
    void f6WithoutAListLeavesTheNameEmpty();
    void addingAPrinterTwiceIsRefused();
    void removingTheCurrentRowMarksTheFirstRemaining();
    void anotherWorkstationsRowsAreNeverTouched();
    void printerForAReport_data();
    void printerForAReport();

private:
    // A failed QVERIFY leaves only this helper, so the calling test runs on, though it is still
    // marked as failed.
    void addThree()
    {
        for (const QString &name : {u"POS-80"_s, u"HP LaserJet 1020"_s, u"EPSON LQ-310"_s})
            QVERIFY(addAssignedPrinter(db(), u"WS1"_s, name));
    }
    QStringList rowsOf(const QString &computer)
    {
        QSqlQuery rows = db().exec(u"SELECT SNO, PrinterName, Def, Typ FROM DefaultPrinter "
                                   "WHERE CompN = ? ORDER BY SNO"_s,
            {computer});
        QStringList seen;
        // The arg() call with several strings replaces all marks in one pass, so a percent mark
        // inside a printer name would not be filled in by a later value.
        while (rows.next())
            seen << u"%1 %2 %3 %4"_s.arg(rows.value(0).toString(), rows.value(1).toString(),
                rows.value(2).toString(), rows.value(3).toString());
        return seen;
    }
    Database &db() { return m_test->db(); }
    std::unique_ptr<TestDatabase> m_test;
};

void tst_Printing::init()
{
    m_test = std::make_unique<TestDatabase>();
    schema::initDatabase(db(), {u"/tmp/"_s, {}, QDate(2026, 12, 13)});
}

void tst_Printing::cleanup()
{
    m_test.reset();
}

void tst_Printing::f6CyclesThisWorkstationsList()
{
    addThree();
    // Slots are numbered from 1 in the order of adding, and no row is current yet: Def is 0 in all
    // three.
    QCOMPARE(rowsOf(u"WS1"_s),
        (QStringList {u"1 POS-80 0 2"_s, u"2 HP LaserJet 1020 0 1"_s, u"3 EPSON LQ-310 0 0"_s}));
    // Slot 3 is the last, so the next one wraps round to 1; from there the list goes on to 2.
    PrinterSelection next = NextAssignedPrinter(db(), u"WS1"_s, 3);
    QCOMPARE(next.slot.toInt(), 1);
    QCOMPARE(next.name, u"POS-80"_s);
    next = NextAssignedPrinter(db(), u"WS1"_s, next.slot.toInt());
    QCOMPARE(next.slot.toInt(), 2);
    QCOMPARE(next.name, u"HP LaserJet 1020"_s);
    // Two steps were taken, yet one row is marked: moving on must clear the previous mark.
    QCOMPARE(CountRecords(db(), u"DefaultPrinter"_s, u"Def = 1 AND CompN = ?"_s, {u"WS1"_s}), 1);
    QCOMPARE(NextAssignedPrinter(db(), u"WS1"_s, 0).slot.toInt(), 1); // before any selection
}

void tst_Printing::f6WithoutAListLeavesTheNameEmpty()
{
    const PrinterSelection next = NextAssignedPrinter(db(), u"WS9"_s, 0);
    QVERIFY(next.name.isEmpty());
    QVERIFY(next.slot.isNull());
}

void tst_Printing::addingAPrinterTwiceIsRefused()
{
    QVERIFY(addAssignedPrinter(db(), u"WS1"_s, u"Office's Laser"_s));
    QVERIFY(!addAssignedPrinter(db(), u"WS1"_s, u"Office's Laser"_s));
    // The refused second call must leave no row behind. The same name is allowed again for another
    // workstation.
    QCOMPARE(CountRecords(db(), u"DefaultPrinter"_s, {}), 1);
    QVERIFY(addAssignedPrinter(db(), u"WS2"_s, u"Office's Laser"_s)); // another workstation
}

void tst_Printing::removingTheCurrentRowMarksTheFirstRemaining()
{
    addThree();
    setAssignedDefault(db(), u"WS1"_s, 1);
    removeAssignedPrinter(db(), u"WS1"_s, 1);
    // The remaining rows close up, 2 to 1 and 3 to 2, and the mark of the removed row passes to
    // the new slot 1.
    QCOMPARE(
        rowsOf(u"WS1"_s), (QStringList {u"1 HP LaserJet 1020 1 1"_s, u"2 EPSON LQ-310 0 0"_s}));
    const PrinterSelection current = currentAssignedPrinter(db(), u"WS1"_s);
    QCOMPARE(current.slot.toInt(), 1);
    QCOMPARE(current.name, u"HP LaserJet 1020"_s);

    removeAssignedPrinter(db(), u"WS1"_s, 2); // not the current one: nothing else changes
    QCOMPARE(rowsOf(u"WS1"_s), QStringList {u"1 HP LaserJet 1020 1 1"_s});
}

void tst_Printing::anotherWorkstationsRowsAreNeverTouched()
{
    QVERIFY(addAssignedPrinter(db(), u"WS2"_s, u"Lab Laser"_s));
    setAssignedDefault(db(), u"WS2"_s, 1);
    // Taken once WS2 has its own current row. Everything done to WS1 below uses slot 1, which WS2
    // has too, so a change not limited by workstation would show up in the comparison.
    const QStringList before = rowsOf(u"WS2"_s);
    addThree();
    NextAssignedPrinter(db(), u"WS1"_s, 1);
    removeAssignedPrinter(db(), u"WS1"_s, 1);
    setAssignedDefault(db(), u"WS1"_s, 1);
    QCOMPARE(rowsOf(u"WS2"_s), before);
}

void tst_Printing::printerForAReport_data()
{
    QTest::addColumn<bool>("pageSize");
    QTest::addColumn<QString>("current");
    QTest::addColumn<QString>("chosen");
    // A page report cannot stay on the roll printer, so it moves to the first A4 printer in the
    // list, HP LaserJet; a receipt stays on POS-80. Names match without regard to case, and the
    // result has the installed spelling.
    QTest::newRow("receipt current, page report") << true << u"POS-80"_s << u"HP LaserJet"_s;
    QTest::newRow("receipt current, receipt") << false << u"POS-80"_s << u"POS-80"_s;
    QTest::newRow("wide current") << true << u"Office Laser"_s << u"Office Laser"_s;
    QTest::newRow("case ignored") << true << u"office laser"_s << u"Office Laser"_s;
    QTest::newRow("not installed") << true << u"Gone Printer"_s << u"HP LaserJet"_s;
    QTest::newRow("no current: system default") << false << QString() << u"POS-80"_s;
}

void tst_Printing::printerForAReport()
{
    QFETCH(bool, pageSize);
    QFETCH(QString, current);
    const FakePrinters printers(
        {{u"POS-80"_s, FakePrinters::Roll80}, {u"HP LaserJet"_s, FakePrinters::A4},
            {u"Office Laser"_s, FakePrinters::A4}},
        u"POS-80,winspool,Ne01:"_s);
    QTEST(printerForReport(pageSize, current), "chosen");
    QCOMPARE(GetSystemDefaultPrinter(), u"POS-80"_s);

    // Takes over from the list above while both objects are alive.
    const FakePrinters onlyReceipts({{u"POS-80"_s, FakePrinters::Roll80}});
    QCOMPARE(printerForReport(true, u"POS-80"_s), u"POS-80"_s); // no wide printer: unchanged
}

QTEST_GUILESS_MAIN(tst_Printing)
#include "tst_Printing.moc"
