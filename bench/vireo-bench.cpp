// vireo-bench: times what a reception counter does all day on a seeded database, and the
// same statements run straight through the database driver, and prints p50 and p95.
// Usage: vireo-bench --database URL [--years Y] [--iterations N]
//   --years Y  first fills an empty database with Y years of a busy clinic
#include "Billing.h"
#include "DataHelpers.h"
#include "LabOrders.h"
#include "Registration.h"
#include "Schema.h"
#include "SyntheticClinic.h"
#include "db/Transaction.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTextStream>

#include <algorithm>
#include <sys/resource.h>

using namespace vireo;
using namespace Qt::StringLiterals;

namespace {

struct Statement
{
    QString sql;
    QVariantList values;
};

struct Timing
{
    QString name;
    QList<double> layer; // milliseconds, as the counter sees them
    QList<double> compared; // through our layer, for the ratio
    QList<double> raw; // the same statements straight through the driver
};

double percentile(QList<double> values, double p)
{
    if (values.isEmpty())
        return 0;
    std::sort(values.begin(), values.end());
    const qsizetype index = std::min(values.size() - 1, qsizetype(p * double(values.size())));
    return values[index];
}

double elapsedMs(const QElapsedTimer &timer)
{
    return double(timer.nsecsElapsed()) / 1e6;
}

// Reads every value of every row, as the program reads the rows it asks for.
void readAll(QSqlQuery &query)
{
    while (query.next()) {
        for (int c = 0; c < query.record().count(); ++c)
            query.value(c);
    }
}

int replayFailures = 0; // a replay that fails would time less than the work
QString firstReplayFailure;

// The statements straight through the driver, every row read.
double replay(Database &db, const QList<Statement> &statements)
{
    QElapsedTimer timer;
    timer.start();
    for (const Statement &s : statements) {
        QSqlQuery query(db.handle());
        query.setForwardOnly(true);
        if (s.values.isEmpty()) {
            query.exec(s.sql);
        } else {
            query.prepare(s.sql);
            for (const QVariant &value : s.values)
                query.addBindValue(value);
            query.exec();
        }
        if (query.lastError().isValid() && replayFailures++ == 0)
            firstReplayFailure = s.sql.left(120) + u": "_s + query.lastError().text();
        readAll(query);
    }
    return elapsedMs(timer);
}

// PostgreSQL's identity sequences do not roll back: the keys a rolled-back run took are put
// back before its statements are replayed, so that the replay takes the same keys.
QList<std::pair<QString, QVariant>> sequenceState(Database &db)
{
    QList<std::pair<QString, QVariant>> state;
    if (!db.dialect().isPostgres())
        return state;
    QSqlQuery rows = db.exec(u"SELECT schemaname || '.' || sequencename, last_value FROM "
                             "pg_sequences"_s);
    while (rows.next())
        state.append({rows.value(0).toString(), rows.value(1)});
    return state;
}

void restoreSequences(Database &db, const QList<std::pair<QString, QVariant>> &state)
{
    for (const auto &[sequence, value] : state) {
        if (value.isNull())
            db.exec(u"SELECT setval(?, 1, false)"_s, {sequence});
        else
            db.exec(u"SELECT setval(?, ?)"_s, {sequence, value});
    }
}

// Runs an operation `iterations` times. A reading operation is compared with its statements
// replayed at once; a writing one is compared inside a transaction rolled back afterwards, so
// that both runs write the same rows into the same state.
Timing measure(Database &db, const QString &name, int iterations, bool writes,
    const std::function<void(int)> &operation)
{
    Timing timing {name, {}, {}, {}};
    QList<Statement> captured;
    const auto capture = [&](const QString &sql, const QVariantList &values) {
        captured.append({sql, values});
    };
    for (int i = 0; i < iterations; ++i) {
        QElapsedTimer timer;
        timer.start();
        operation(i);
        timing.layer << elapsedMs(timer);

        captured.clear();
        const auto sequences = writes ? sequenceState(db) : QList<std::pair<QString, QVariant>>();
        if (writes)
            db.beginTransaction();
        db.setStatementObserver(capture);
        timer.restart();
        operation(iterations + i);
        timing.compared << elapsedMs(timer);
        db.setStatementObserver({});
        if (writes) {
            db.rollbackTransaction();
            restoreSequences(db, sequences);
            db.beginTransaction();
        }
        timing.raw << replay(db, captured);
        if (writes) {
            db.rollbackTransaction();
            restoreSequences(db, sequences);
        }
    }
    return timing;
}

// With VIREO_BENCH_TRACE set: the slowest statements of one run of an operation, each
// replayed on its own inside a transaction that is rolled back.
void traceSlowest(
    Database &db, const QString &name, const std::function<void(int)> &operation, QTextStream &out)
{
    QList<Statement> captured;
    db.beginTransaction();
    db.setStatementObserver([&](const QString &sql, const QVariantList &values) {
        captured.append({sql, values});
    });
    operation(1000000);
    db.setStatementObserver({});
    db.rollbackTransaction();
    db.beginTransaction();
    QList<std::pair<double, QString>> costs;
    for (const Statement &statement : std::as_const(captured))
        costs.append({replay(db, {statement}), statement.sql});
    db.rollbackTransaction();
    std::sort(
        costs.begin(), costs.end(), [](const auto &a, const auto &b) { return a.first > b.first; });
    out << "Slowest statements of \"" << name << "\" (" << captured.size() << " in all):\n";
    for (qsizetype i = 0; i < std::min<qsizetype>(5, costs.size()); ++i)
        out << QString::number(costs[i].first, 'f', 2) << " ms  " << costs[i].second.left(160)
            << '\n';
}

// The MR numbers of the newest visits: each run works on another one, as a counter does.
QStringList recentMrNumbers(Database &db, int count)
{
    QStringList numbers;
    QSqlQuery rows =
        db.exec(u"SELECT PRNo FROM PHistory ORDER BY SNO DESC"_s + db.dialect().limitClause(count));
    while (rows.next())
        numbers << rows.value(0).toString();
    if (numbers.isEmpty())
        throw DbError(DbError::Kind::Statement, u"The database holds no visits to work on."_s);
    return numbers;
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    QCommandLineParser parser;
    parser.setApplicationDescription(u"Times a reception counter's work on a Vireo database."_s);
    parser.addHelpOption();
    parser.addOption({u"database"_s, u"The database (URL)."_s, u"URL"_s});
    parser.addOption({u"years"_s, u"Fill an empty database with Y years first."_s, u"Y"_s});
    parser.addOption({u"iterations"_s, u"Runs of each operation (200)."_s, u"N"_s, u"200"_s});
    parser.process(app);
    QTextStream out(stdout);
    QTextStream err(stderr);
    if (!parser.isSet(u"database"_s)) {
        err << "vireo-bench: --database URL is required\n";
        return 2;
    }
    try {
        Database db;
        db.open(ConnectionUrl::parse(parser.value(u"database"_s)));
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
        const QString computer = u"BENCH"_s;
        Registration registration(db, computer);
        Billing billing(db, computer);
        LabOrders lab(db, computer);
        const QStringList recent = recentMrNumbers(db, 1000);
        const auto mrOf = [&](int i) {
            return recent[i % recent.size()];
        };
        const QString someName = u"HAMZA"_s;
        const QString someContact = LookupValue(db, u"Patients"_s, u"PContactNo"_s, u"PID = 1"_s)
                                        .valueOr(QString())
                                        .toString();
        const QDate busyDay = today.addDays(-1);

        const auto saveLabOrder = [&](int i) {
            const QString someMr = mrOf(i);
            lab.clearLines();
            for (const QString &code : {u"CBC"_s, u"GLUR"_s}) {
                const FoundTest test = lab.findTests(code).first();
                lab.addLine(
                    someMr, 0, {test.code, test.name, test.price, Decimal(), u"Blood"_s}, 1);
            }
            lab.save({someMr, 1, 1, u"BENCHLAB"_s, u"BENCH"_s, QDateTime::currentDateTime()}, 0);
        };

        QList<Timing> timings;
        timings << measure(db, u"Clear the registration screen (MR and token preview)"_s,
            iterations, false, [&](int) {
                registration.previewMrNumber(today);
                registration.previewToken(1, today);
                registration.nextPatientId();
                registration.lastVisitSerial();
            });
        timings << measure(db, u"Save a visit with its bill"_s, iterations, true, [&](int i) {
            const QString preview = registration.previewMrNumber(today);
            billing.openNewBill(preview, 1);
            billing.setConsultantFee(preview, Decimal::fromInt(500), 1);
            PatientDetails patient;
            patient.name = u"BENCH PATIENT %1"_s.arg(i);
            VisitDetails visit;
            visit.date = today;
            visit.departmentId = 1;
            visit.consultantId = 1 + i % 4;
            registration.saveNewVisit(std::nullopt, patient, visit, 1, [&](const SavedVisit &s) {
                billing.renumber(preview, s.mrNumber);
                billing.commit(s.serial, today, s.mrNumber, visit.consultantId, 1, u"BENCHTAG"_s);
            });
        });
        timings << measure(db, u"Save a lab order of two tests"_s, iterations, true, saveLabOrder);
        timings << measure(db, u"Find a patient by MR number"_s, iterations, false, [&](int i) {
            QSqlQuery q = db.exec(u"SELECT * FROM QPatientRecord WHERE PRNo = ?"_s, {mrOf(i)});
            readAll(q);
        });
        timings << measure(
            db, u"Find patients by the start of a name"_s, iterations, false, [&](int) {
                QSqlQuery q = db.exec(u"SELECT PID, PName, PContactNo FROM Patients WHERE "_s +
                        db.dialect().likePredicate(u"PName"_s) + u" ORDER BY PID DESC"_s +
                        db.dialect().limitClause(50),
                    {Dialect::prefixPattern(someName)});
                readAll(q);
            });
        timings << measure(
            db, u"Find patients by the start of a contact number"_s, iterations, false, [&](int) {
                QSqlQuery q = db.exec(u"SELECT PID, PName, PContactNo FROM Patients WHERE "_s +
                        db.dialect().likePredicate(u"PContactNo"_s) + u" ORDER BY PID DESC"_s +
                        db.dialect().limitClause(50),
                    {Dialect::prefixPattern(someContact.left(7))});
                readAll(q);
            });
        timings << measure(db, u"Load a visit's ledger"_s, iterations, false,
            [&](int i) { billing.ledger(mrOf(i)); });
        timings << measure(
            db, u"Build a day's revenue list"_s, std::max(10, iterations / 10), false, [&](int) {
                QSqlQuery q = db.exec(u"SELECT PRNo, Details, Amount, Disc, AmountIn, AmtRec FROM "
                                      "PAccount WHERE Dat = ? ORDER BY SNO"_s,
                    {busyDay});
                readAll(q);
            });

        if (qEnvironmentVariableIsSet("VIREO_BENCH_TRACE"))
            traceSlowest(db, u"Save a lab order of two tests"_s, saveLabOrder, out);
        out << "\n"
            << db.dialect().engineName() << ", " << CountRecords(db, u"PHistory"_s, {})
            << " visits, " << iterations << " runs per operation\n\n";
        out << "| Operation | p50 ms | p95 ms | driver p50 ms | ratio |\n";
        out << "|---|---:|---:|---:|---:|\n";
        for (const Timing &t : std::as_const(timings)) {
            const double raw = percentile(t.raw, 0.5);
            out << "| " << t.name << " | " << QString::number(percentile(t.layer, 0.5), 'f', 2)
                << " | " << QString::number(percentile(t.layer, 0.95), 'f', 2) << " | "
                << QString::number(raw, 'f', 2) << " | "
                << QString::number(raw > 0 ? percentile(t.compared, 0.5) / raw : 0, 'f', 2)
                << " |\n";
        }
        if (replayFailures > 0)
            out << "\nWarning: " << replayFailures
                << " replayed statements failed; the first: " << firstReplayFailure << "\n";
        rusage usage {};
        getrusage(RUSAGE_SELF, &usage);
        out << "\nPeak memory: " << usage.ru_maxrss / 1024 << " MB\n";
    } catch (const DbError &error) {
        err << "vireo-bench: " << error.message() << '\n';
        return 1;
    }
    return 0;
}
