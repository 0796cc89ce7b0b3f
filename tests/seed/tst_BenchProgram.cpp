// The benchmark program runs every row on a small seeded clinic of the run's engine, and
// every statement it replays on the floors succeeds (a failing replay would time less work).
#include "TestDatabase.h"

#include <QProcess>
#include <QTest>

using namespace vireo;
using namespace vireo::test;
using namespace Qt::StringLiterals;

// Runs the benchmark as a separate process against a test database and judges it by its exit code
// and printed text. Timings are not checked, only that the expected row titles appear and that
// standard output holds no warning. The steps depend on order: output is read after the process
// has finished, and the first failed check ends the test.
class tst_BenchProgram : public QObject
{
    Q_OBJECT

private slots:
    void everyRowRunsOnASmallClinic();
};

void tst_BenchProgram::everyRowRunsOnASmallClinic()
{
    // Declared before the process, so it is destroyed after it: on an early return QProcess's
    // destructor kills a child still running before the database object goes.
    TestDatabase test;
    QProcess bench;
    bench.setProcessChannelMode(QProcess::SeparateChannels);
    // Arguments go as a list, with no shell to quote for. 0.01 years is about 3.65 days.
    bench.start(QStringLiteral(VIREO_BENCH_PROGRAM),
        {u"--database"_s, test.url().toDisplayString(), u"--years"_s, u"0.01"_s, u"--iterations"_s,
            u"2"_s});
    // The limit is in milliseconds, so ten minutes; a program that could not be started fails here
    // too.
    QVERIFY(bench.waitForFinished(600000));
    const QString out = QString::fromUtf8(bench.readAllStandardOutput());
    QVERIFY2(bench.exitCode() == 0, qPrintable(QString::fromUtf8(bench.readAllStandardError())));
    // The bars on both sides make each title match a whole cell, so rewording a title in the
    // program fails here, while an additional row goes unnoticed.
    for (const QString &row :
        {u"| Save a visit with its bill |"_s, u"| Save a lab order of two tests |"_s,
            u"| Find an item by the start of its name (common: 3 letters) |"_s,
            u"| Find an item by bar code (with its batches in stock) |"_s,
            u"| Recount an item and a batch, as a line's save does (among the busiest) |"_s,
            u"| Stock card: all items report |"_s, u"| Expiry alert report (every company) |"_s,
            u"| Item lookup for a purchase line (recount included) |"_s,
            u"| Save a 10-line purchase card |"_s, u"| Save a 3-line voucher |"_s,
            u"| Pick a supplier on a voucher line |"_s,
            u"| Load the busiest supplier's ledger (laid out for printing) |"_s,
            u"| Special diagnostics: add an X-ray and save the tab |"_s,
            u"| General charges: add a charge and save the tab |"_s,
            u"| Special diagnostics screen: load a visit |"_s,
            u"| Special diagnostics screen: save a finding |"_s,
            u"| Labels: item by code or by the start of its name |"_s,
            u"| Stock report: main-store ledger of the busiest item over a year |"_s,
            u"| Stock report: sub-section ledger of the busiest issued item (its whole history) |"_s,
            u"| Stock report: present stock of every item |"_s,
            u"| Invoice view: show an invoice (header, lines, totals) |"_s,
            u"| Sale report: a month item wise, detailed (with its totals) |"_s,
            u"| Sale report: a month item wise, grouped |"_s,
            u"| Sale report: a month as invoice summary |"_s,
            u"| Purchase report: a month detailed (with its totals) |"_s})
        QVERIFY2(out.contains(row), qPrintable(row + u" missing from:\n"_s + out));
    QVERIFY2(!out.contains(u"Warning:"_s), qPrintable(out));
}

QTEST_GUILESS_MAIN(tst_BenchProgram)
#include "tst_BenchProgram.moc"
