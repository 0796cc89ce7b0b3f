// vireo-bench: times what a reception and a pharmacy counter and the supplier accounts do all
// day on a seeded database, and the floor: the same statements, each prepared once and
// executed straight through the driver (and through libpq on PostgreSQL). Prints p50 and p95,
// statements and round trips.
// Usage: vireo-bench --database URL [--years Y] [--iterations N] [--load N [--seconds S]]
//   --years Y  first fills an empty database with Y years of a busy clinic
//   --load N   then N counters at once, separate processes, for S seconds (60)
//   --only A   times only the rows of A: reception, doctor, pharmacy, accounts or diagnostics
#include "AccountsBench.h"
#include "BenchRun.h"
#include "DataHelpers.h"
#include "DiagnosticsBench.h"
#include "DoctorBench.h"
#include "LoadRun.h"
#include "PharmacyBench.h"
#include "PharmacyReportsBench.h"
#include "ReceptionBench.h"
#include "Schema.h"
#include "StockReportsBench.h"
#include "SyntheticClinic.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTextStream>

#include <sys/resource.h>

using namespace vireo;
using namespace Qt::StringLiterals;

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    QCommandLineParser parser;
    parser.setApplicationDescription(u"Times a reception counter's work on a Vireo database."_s);
    parser.addHelpOption();
    parser.addOption({u"database"_s, u"The database (URL)."_s, u"URL"_s});
    parser.addOption({u"years"_s, u"Fill an empty database with Y years first."_s, u"Y"_s});
    parser.addOption({u"iterations"_s, u"Runs of each operation (200)."_s, u"N"_s, u"200"_s});
    parser.addOption({u"load"_s, u"Then the load run with N counters at once."_s, u"N"_s});
    parser.addOption({u"seconds"_s, u"How long the load run lasts (60)."_s, u"S"_s, u"60"_s});
    parser.addOption({u"only"_s,
        u"Time only the rows of AREA: reception, doctor, pharmacy, accounts or diagnostics."_s,
        u"AREA"_s});
    parser.addOption({u"counter"_s, u"Be counter N of a load run (internal)."_s, u"N"_s});
    parser.process(app);
    QTextStream out(stdout);
    QTextStream err(stderr);
    if (!parser.isSet(u"database"_s)) {
        err << "vireo-bench: --database URL is required\n";
        return 2;
    }
    const QString url = parser.value(u"database"_s);
    const int seconds = parser.value(u"seconds"_s).toInt();
    try {
        if (parser.isSet(u"counter"_s))
            return bench::runLoadCounter(url, parser.value(u"counter"_s).toInt(), seconds, out);
        Database db;
        db.open(ConnectionUrl::parse(url));
        const QDate today = QDate::currentDate();
        if (parser.isSet(u"years"_s)) {
            if (schema::isEmpty(db))
                schema::initDatabase(db, {u"/tmp/"_s, {}, today});
            QElapsedTimer seeding;
            seeding.start();
            const ScaleSummary seeded =
                seedScale(db, today.addDays(-1), parser.value(u"years"_s).toDouble(), 400,
                    [&](const QString &month) { err << month << ' ' << Qt::flush; });
            err << '\n';
            out << "Seeded " << seeded.days << " days: " << seeded.visits << " visits, "
                << seeded.labInvoices << " lab invoices, " << seeded.rows << " rows in "
                << seeding.elapsed() / 1000 << " s\n";
        }
        const int iterations = parser.value(u"iterations"_s).toInt();
        if (iterations > 0) {
            bench::BenchRun run(db, iterations);
            const QString only = parser.value(u"only"_s);
            const auto wanted = [&](const QString &area) {
                return only.isEmpty() || only == area;
            };
            if (wanted(u"reception"_s))
                bench::addReceptionRows(run, today);
            if (wanted(u"doctor"_s))
                bench::addDoctorRows(run, today);
            if (wanted(u"pharmacy"_s)) {
                bench::addPharmacyRows(run, today);
                bench::addStockReportRows(run, today);
                bench::addPharmacyReportRows(run, today);
            }
            if (wanted(u"accounts"_s))
                bench::addAccountsRows(run, today);
            if (wanted(u"diagnostics"_s))
                bench::addDiagnosticsRows(run, today);
            if (wanted(u"reception"_s) && qEnvironmentVariableIsSet("VIREO_BENCH_TRACE"))
                bench::traceReceptionSaves(run, today, out);
            out << "\n"
                << db.dialect().engineName() << ", " << CountRecords(db, u"PHistory"_s, {})
                << " visits, " << CountRecords(db, u"InvM"_s, {}) << " sales, " << iterations
                << " runs per operation\n\n";
            run.print(out);
        }
        if (parser.isSet(u"load"_s))
            bench::runLoad(db, url, parser.value(u"load"_s).toInt(), seconds, out);
        rusage usage {};
        getrusage(RUSAGE_SELF, &usage);
        out << "\nPeak memory: " << usage.ru_maxrss / 1024 << " MB\n";
    } catch (const DbError &error) {
        err << "vireo-bench: " << error.message() << '\n';
        return 1;
    }
    return 0;
}
