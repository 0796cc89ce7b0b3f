// vireo-bench: times what a reception counter does all day on a seeded database, and the
// floor: the same statements, each prepared once and executed straight through the driver
// (and through libpq on PostgreSQL). Prints p50 and p95, statements and round trips.
// Usage: vireo-bench --database URL [--years Y] [--iterations N] [--load N [--seconds S]]
//   --years Y  first fills an empty database with Y years of a busy clinic
//   --load N   then N counters at once, separate processes, for S seconds (60)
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
#include <QProcess>
#include <QRegularExpression>
#include <QSqlDriver>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTextStream>

#include <algorithm>
#include <libpq-fe.h>
#include <memory>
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
    QList<double> compared; // through our layer inside the comparing transaction
    QList<double> floor; // the same statements, each prepared once, straight through Qt's driver
    QList<double> pqFloor; // the same on PostgreSQL, prepared once, straight through libpq
    double statements = 0; // per run
    double roundTrips = 0; // per run, PostgreSQL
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

void replayFailed(const QString &sql, const QString &error)
{
    if (replayFailures++ == 0)
        firstReplayFailure = sql.left(120) + u": "_s + error;
}

// Statements that a server cannot prepare: run as they are by every path.
bool isTransactionControl(const Statement &s)
{
    static const QRegularExpression control(u"^\\s*(BEGIN|COMMIT|ROLLBACK|SAVEPOINT|RELEASE)\\b"_s,
        QRegularExpression::CaseInsensitiveOption);
    return s.values.isEmpty() && control.match(s.sql).hasMatch();
}

// The floor through Qt's driver: every statement prepared once on the connection and then
// only executed, every row read, the result let go.
class QtFloor
{
public:
    explicit QtFloor(Database &db)
        : m_db(db)
    { }

    double run(const QList<Statement> &statements)
    {
        QElapsedTimer timer;
        timer.start();
        for (const Statement &s : statements) {
            if (isTransactionControl(s)) {
                QSqlQuery direct(m_db.handle());
                if (!direct.exec(s.sql))
                    replayFailed(s.sql, direct.lastError().text());
                continue;
            }
            auto it = m_prepared.find(s.sql);
            if (it == m_prepared.end()) {
                QSqlQuery query(m_db.handle());
                query.setForwardOnly(true);
                query.setNumericalPrecisionPolicy(QSql::HighPrecision);
                if (!query.prepare(s.sql)) {
                    replayFailed(s.sql, query.lastError().text());
                    continue;
                }
                it = m_prepared.insert(s.sql, std::make_shared<QSqlQuery>(std::move(query)));
            }
            QSqlQuery &query = **it;
            for (int i = 0; i < s.values.size(); ++i)
                query.bindValue(i, s.values[i]);
            if (!query.exec())
                replayFailed(s.sql, query.lastError().text());
            readAll(query);
            query.finish();
        }
        return elapsedMs(timer);
    }

private:
    Database &m_db;
    QHash<QString, std::shared_ptr<QSqlQuery>> m_prepared;
};

// The floor on PostgreSQL without Qt: libpq, every statement prepared once (PQprepare) and
// then executed (PQexecPrepared), every value read.
class PqFloor
{
public:
    // A libpq connection of its own to the same database: a writing operation's statements
    // run inside a transaction rolled back afterwards (not timed), as on the other paths.
    explicit PqFloor(const ConnectionUrl &url)
    {
        if (url.engine != Engine::PostgreSQL)
            return;
        const QByteArray host = url.host.toUtf8();
        const QByteArray port = QByteArray::number(url.port > 0 ? url.port : 5432);
        const QByteArray name = url.databaseName.toUtf8();
        const QByteArray user = url.user.toUtf8();
        const QByteArray password = url.password.toUtf8();
        const char *keys[] = {"host", "port", "dbname", "user", "password", nullptr};
        const char *values[] = {host.constData(), port.constData(), name.constData(),
            user.constData(), password.isEmpty() ? nullptr : password.constData(), nullptr};
        m_conn = PQconnectdbParams(keys, values, 0);
        if (PQstatus(m_conn) != CONNECTION_OK) {
            replayFailed(u"libpq connection"_s, QString::fromUtf8(PQerrorMessage(m_conn)));
            PQfinish(m_conn);
            m_conn = nullptr;
        }
    }
    ~PqFloor()
    {
        if (m_conn)
            PQfinish(m_conn);
    }
    PqFloor(const PqFloor &) = delete;
    PqFloor &operator=(const PqFloor &) = delete;

    double run(const QList<Statement> &statements, bool writes)
    {
        if (writes)
            PQclear(PQexec(m_conn, "BEGIN"));
        const double ms = run(statements);
        if (writes)
            PQclear(PQexec(m_conn, "ROLLBACK"));
        return ms;
    }
    bool available() const { return m_conn != nullptr; }

    double run(const QList<Statement> &statements)
    {
        QElapsedTimer timer;
        timer.start();
        for (const Statement &s : statements) {
            if (isTransactionControl(s)) {
                PGresult *result = PQexec(m_conn, s.sql.toUtf8().constData());
                check(s.sql, result);
                PQclear(result);
                continue;
            }
            QByteArray name = m_names.value(s.sql);
            if (name.isEmpty()) {
                name = "vireo_floor_" + QByteArray::number(m_names.size() + 1);
                PGresult *result = PQprepare(
                    m_conn, name.constData(), numbered(s.sql).toUtf8().constData(), 0, nullptr);
                const bool ok = check(s.sql, result);
                PQclear(result);
                if (!ok)
                    continue;
                m_names.insert(s.sql, name);
            }
            QList<QByteArray> texts;
            QList<const char *> values;
            for (const QVariant &value : s.values)
                texts << asText(value);
            for (int i = 0; i < s.values.size(); ++i)
                values << (s.values[i].isNull() ? nullptr : texts[i].constData());
            PGresult *result = PQexecPrepared(m_conn, name.constData(), int(values.size()),
                values.constData(), nullptr, nullptr, 0);
            if (check(s.sql, result)) {
                for (int r = 0; r < PQntuples(result); ++r) {
                    for (int c = 0; c < PQnfields(result); ++c)
                        PQgetvalue(result, r, c);
                }
            }
            PQclear(result);
        }
        return elapsedMs(timer);
    }

private:
    bool check(const QString &sql, PGresult *result)
    {
        const ExecStatusType status = PQresultStatus(result);
        if (status == PGRES_COMMAND_OK || status == PGRES_TUPLES_OK)
            return true;
        replayFailed(sql, QString::fromUtf8(PQresultErrorMessage(result)));
        return false;
    }
    // '?' placeholders as $1, $2 ... outside quoted text.
    static QString numbered(const QString &sql)
    {
        QString out;
        bool quoted = false;
        int n = 0;
        for (QChar c : sql) {
            if (c == u'\'')
                quoted = !quoted;
            if (c == u'?' && !quoted)
                out += u'$' + QString::number(++n);
            else
                out += c;
        }
        return out;
    }
    static QByteArray asText(const QVariant &value)
    {
        switch (value.metaType().id()) {
        case QMetaType::QDate:
            return value.toDate().toString(Qt::ISODate).toUtf8();
        case QMetaType::QDateTime:
            return value.toDateTime().toString(u"yyyy-MM-dd HH:mm:ss.zzz"_s).toUtf8();
        case QMetaType::Bool:
            return value.toBool() ? "t" : "f";
        default:
            return value.toString().toUtf8();
        }
    }

    PGconn *m_conn = nullptr;
    QHash<QString, QByteArray> m_names;
};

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

// Runs an operation `iterations` times. Each run through our layer is followed by the same
// statements captured and replayed on the floors. A writing operation is compared inside a
// transaction rolled back afterwards, so that every path writes the same rows into the same
// state.
Timing measure(Database &db, QtFloor &floor, PqFloor *pq, const QString &name, int iterations,
    bool writes, const std::function<void(int)> &operation)
{
    Timing timing {name, {}, {}, {}, {}, 0, 0};
    QList<Statement> captured;
    const auto capture = [&](const QString &sql, const QVariantList &values) {
        captured.append({sql, values});
    };
    quint64 statements = 0;
    quint64 roundTrips = 0;
    const auto replayed = [&](const std::function<double()> &replay) {
        const auto sequences = writes ? sequenceState(db) : QList<std::pair<QString, QVariant>>();
        if (writes)
            db.beginTransaction();
        const double ms = replay();
        if (writes) {
            db.rollbackTransaction();
            restoreSequences(db, sequences);
        }
        return ms;
    };
    for (int i = 0; i < iterations; ++i) {
        const quint64 executed = db.executedCount();
        const quint64 trips = db.executedCount() + db.preparedCount() + db.releasedCount();
        QElapsedTimer timer;
        timer.start();
        operation(i);
        timing.layer << elapsedMs(timer);
        statements += db.executedCount() - executed;
        roundTrips += db.executedCount() + db.preparedCount() + db.releasedCount() - trips;

        captured.clear();
        timing.compared << replayed([&] {
            db.setStatementObserver(capture);
            QElapsedTimer inside;
            inside.start();
            operation(iterations + i);
            const double ms = elapsedMs(inside);
            db.setStatementObserver({});
            return ms;
        });
        timing.floor << replayed([&] { return floor.run(captured); });
        if (pq)
            timing.pqFloor << replayed([&] { return pq->run(captured, writes); });
    }
    timing.statements = iterations > 0 ? double(statements) / iterations : 0;
    timing.roundTrips = iterations > 0 ? double(roundTrips) / iterations : 0;
    return timing;
}

// With VIREO_BENCH_TRACE set: the slowest statements of one run of an operation, each
// replayed on its own inside a transaction that is rolled back.
void traceSlowest(Database &db, QtFloor &floor, const QString &name,
    const std::function<void(int)> &operation, QTextStream &out)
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
    floor.run(captured); // prepared once, as a counter's connection has them
    db.rollbackTransaction();
    db.beginTransaction();
    QList<std::pair<double, QString>> costs;
    double all = 0;
    for (const Statement &statement : std::as_const(captured)) {
        const double ms = floor.run({statement});
        all += ms;
        costs.append({ms, statement.sql});
    }
    db.rollbackTransaction();
    std::sort(
        costs.begin(), costs.end(), [](const auto &a, const auto &b) { return a.first > b.first; });
    out << "Slowest statements of \"" << name << "\" (" << captured.size() << " in all, "
        << QString::number(all, 'f', 2) << " ms):\n";
    for (qsizetype i = 0; i < std::min<qsizetype>(8, costs.size()); ++i)
        out << QString::number(costs[i].first, 'f', 2) << " ms  " << costs[i].second.left(160)
            << '\n';
}

// Patients whose column starts with the typed text, in the order of that column (the newest
// first among equal values): read from the column's prefix index in its order and stopped
// after `limit` rows, however many patients match.
QString patientPrefixSearchSql(const Dialect &dialect, const QString &column, int limit)
{
    return u"SELECT PID, PName, PContactNo FROM Patients WHERE "_s + dialect.likePredicate(column) +
        u" ORDER BY "_s + dialect.prefixOrder(column) + u", PID DESC"_s +
        dialect.limitClause(limit);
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

// A counter's two documents: a visit with its bill, and a lab order of two tests.
class Counter
{
public:
    Counter(Database &db, const QString &computer)
        : m_db(db)
        , registration(db, computer)
        , billing(db, computer)
        , lab(db, computer)
    { }

    SavedVisit saveVisit(int i, const QDate &today)
    {
        const QString preview = registration.previewMrNumber(today);
        billing.openNewBill(preview, 1);
        billing.setConsultantFee(preview, Decimal::fromInt(500), 1);
        PatientDetails patient;
        patient.name = u"BENCH PATIENT %1"_s.arg(i);
        VisitDetails visit;
        visit.date = today;
        visit.departmentId = 1;
        visit.consultantId = 1 + i % 4;
        return registration.saveNewVisit(std::nullopt, patient, visit, 1, [&](const SavedVisit &s) {
            billing.renumber(preview, s.mrNumber);
            billing.commit(s.serial, today, s.mrNumber, visit.consultantId, 1, u"BENCHTAG"_s);
        });
    }

    void saveLabOrder(const QString &mrNumber)
    {
        lab.clearLines();
        for (const QString &code : {u"CBC"_s, u"GLUR"_s}) {
            const FoundTest test = lab.findTests(code).first();
            lab.addLine(mrNumber, 0, {test.code, test.name, test.price, Decimal(), u"Blood"_s}, 1);
        }
        lab.save({mrNumber, 1, 1, u"BENCHLAB"_s, u"BENCH"_s, QDateTime::currentDateTime()}, 0);
    }

    Database &m_db;
    Registration registration;
    Billing billing;
    LabOrders lab;
};

// One counter of the load run: visits with bills and lab orders for `seconds`, each save
// timed. Prints "visits labs errors", then the visit times, then the lab order times.
int runLoadCounter(const QString &url, int number, int seconds, QTextStream &out)
{
    Database db;
    db.open(ConnectionUrl::parse(url), IfMissing::Refuse);
    Counter counter(db, u"LOAD%1"_s.arg(number));
    const QDate today = QDate::currentDate();
    QList<double> visits;
    QList<double> labs;
    int errors = 0;
    QString firstError;
    QElapsedTimer run;
    run.start();
    for (int i = 0; run.elapsed() < qint64(seconds) * 1000; ++i) {
        try {
            QElapsedTimer timer;
            timer.start();
            const SavedVisit saved = counter.saveVisit(i, today);
            visits << elapsedMs(timer);
            timer.restart();
            counter.saveLabOrder(saved.mrNumber);
            labs << elapsedMs(timer);
        } catch (const std::exception &error) {
            if (errors++ == 0)
                firstError = QString::fromUtf8(error.what()).simplified().left(200);
        }
    }
    const auto joined = [](const QList<double> &ms) {
        QStringList texts;
        for (double v : ms)
            texts << QString::number(v, 'f', 3);
        return texts.join(u' ');
    };
    out << visits.size() << ' ' << labs.size() << ' ' << errors << '\n'
        << joined(visits) << '\n'
        << joined(labs) << '\n'
        << firstError << '\n';
    return 0;
}

// The load run: `counters` processes at once, each a counter of its own.
void runLoad(Database &db, const QString &url, int counters, int seconds, QTextStream &out)
{
    QList<QProcess *> processes;
    for (int n = 1; n <= counters; ++n) {
        auto *process = new QProcess;
        process->start(QCoreApplication::applicationFilePath(),
            {u"--database"_s, url, u"--counter"_s, QString::number(n), u"--seconds"_s,
                QString::number(seconds)});
        processes << process;
    }
    QList<double> visits;
    QList<double> labs;
    qint64 saved = 0;
    int errors = 0;
    QString firstError;
    for (QProcess *process : std::as_const(processes)) {
        process->waitForFinished((seconds + 300) * 1000);
        const QStringList lines = QString::fromUtf8(process->readAllStandardOutput()).split(u'\n');
        if (process->exitCode() != 0 || lines.size() < 4) {
            ++errors;
            firstError = QString::fromUtf8(process->readAllStandardError()).left(200);
        } else {
            const QStringList counts = lines[0].split(u' ');
            saved += counts.value(1).toLongLong();
            errors += counts.value(2).toInt();
            for (const QString &v : lines[1].split(u' ', Qt::SkipEmptyParts))
                visits << v.toDouble();
            for (const QString &v : lines[2].split(u' ', Qt::SkipEmptyParts))
                labs << v.toDouble();
            if (firstError.isEmpty())
                firstError = lines[3];
        }
        delete process;
    }
    const QDate today = QDate::currentDate();
    const qint64 duplicateMr =
        db.scalar(u"SELECT COUNT(*) FROM (SELECT PRNo FROM PHistory WHERE RgDate = ? GROUP BY "
                  "PRNo HAVING COUNT(*) > 1) d"_s,
              {today})
            .value_or(0)
            .toLongLong();
    const qint64 duplicateTokens =
        db.scalar(u"SELECT COUNT(*) FROM (SELECT DID, DSNo FROM PHistory WHERE RgDate = ? AND "
                  "DSNo IS NOT NULL GROUP BY DID, DSNo HAVING COUNT(*) > 1) d"_s,
              {today})
            .value_or(0)
            .toLongLong();
    const qint64 duplicateInvoices =
        db.scalar(u"SELECT COUNT(*) FROM (SELECT InvNo FROM Lab WHERE Dat = ? GROUP BY InvNo "
                  "HAVING COUNT(*) > 1) d"_s,
              {today})
            .value_or(0)
            .toLongLong();
    out << "\nLoad run: " << counters << " counters at once for " << seconds << " s, "
        << db.dialect().engineName() << "\n\n";
    out << "| Load run | figure |\n|---|---:|\n";
    out << "| visits with bill and lab order saved | " << saved << " |\n";
    out << "| visits with lab orders per second | "
        << QString::number(double(saved) / seconds, 'f', 1) << " |\n";
    out << "| visit save p50 / p95 ms | " << QString::number(percentile(visits, 0.5), 'f', 2)
        << " / " << QString::number(percentile(visits, 0.95), 'f', 2) << " |\n";
    out << "| lab order save p50 / p95 ms | " << QString::number(percentile(labs, 0.5), 'f', 2)
        << " / " << QString::number(percentile(labs, 0.95), 'f', 2) << " |\n";
    out << "| errors | " << errors << " |\n";
    out << "| duplicate MR numbers, tokens, lab invoices | " << duplicateMr << ", "
        << duplicateTokens << ", " << duplicateInvoices << " |\n";
    if (!firstError.isEmpty())
        out << "\nFirst error: " << firstError << '\n';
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
    parser.addOption({u"load"_s, u"Then the load run with N counters at once."_s, u"N"_s});
    parser.addOption({u"seconds"_s, u"How long the load run lasts (60)."_s, u"S"_s, u"60"_s});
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
            return runLoadCounter(url, parser.value(u"counter"_s).toInt(), seconds, out);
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
            QtFloor floor(db);
            PqFloor pqFloor(db.url());
            PqFloor *pq = pqFloor.available() ? &pqFloor : nullptr;
            Counter counter(db, u"BENCH"_s);
            Registration &registration = counter.registration;
            Billing &billing = counter.billing;
            const QStringList recent = recentMrNumbers(db, 1000);
            const auto mrOf = [&](int i) {
                return recent[i % recent.size()];
            };
            const QString oldestContact =
                LookupValue(db, u"Patients"_s, u"PContactNo"_s, u"PID = 1"_s)
                    .valueOr(QString())
                    .toString();
            const QDate busyDay = today.addDays(-1);
            const auto saveLabOrder = [&](int i) {
                counter.saveLabOrder(mrOf(i));
            };
            const auto search = [&](const QString &column, const QString &typed) {
                return [&db, column, typed](int) {
                    QSqlQuery q = db.exec(patientPrefixSearchSql(db.dialect(), column, 50),
                        {Dialect::prefixPattern(typed)});
                    readAll(q);
                };
            };

            QList<Timing> timings;
            const auto add = [&](const QString &name, int runs, bool writes,
                                 const std::function<void(int)> &operation) {
                timings << measure(db, floor, pq, name, runs, writes, operation);
            };
            add(u"Clear the registration screen (MR and token preview)"_s, iterations, false,
                [&](int) {
                    registration.previewMrNumber(today);
                    registration.previewToken(1, today);
                    registration.nextPatientId();
                    registration.lastVisitSerial();
                });
            add(u"Save a visit with its bill"_s, iterations, true,
                [&](int i) { counter.saveVisit(i, today); });
            add(u"Save a lab order of two tests"_s, iterations, true, saveLabOrder);
            add(u"Find a patient by MR number"_s, iterations, false, [&](int i) {
                QSqlQuery q = db.exec(u"SELECT * FROM QPatientRecord WHERE PRNo = ?"_s, {mrOf(i)});
                readAll(q);
            });
            add(u"Find patients by the start of a name (common: HAMZA)"_s, iterations, false,
                search(u"PName"_s, u"HAMZA"_s));
            add(u"Find patients by the start of a name (rare: none match)"_s, iterations, false,
                search(u"PName"_s, u"QXZ"_s));
            add(u"Find patients by the start of a contact number (common: 4 digits)"_s, iterations,
                false, search(u"PContactNo"_s, oldestContact.left(4)));
            add(u"Find patients by the start of a contact number (rare: the oldest patient's)"_s,
                iterations, false, search(u"PContactNo"_s, oldestContact));
            add(u"Load a visit's ledger"_s, iterations, false,
                [&](int i) { billing.ledger(mrOf(i)); });
            add(u"Build a day's revenue list"_s, std::max(10, iterations / 10), false, [&](int) {
                QSqlQuery q = db.exec(u"SELECT PRNo, Details, Amount, Disc, AmountIn, AmtRec FROM "
                                      "PAccount WHERE Dat = ? ORDER BY SNO"_s,
                    {busyDay});
                readAll(q);
            });

            if (qEnvironmentVariableIsSet("VIREO_BENCH_TRACE")) {
                traceSlowest(
                    db, floor, u"Save a visit with its bill"_s,
                    [&](int i) { counter.saveVisit(i, today); }, out);
                traceSlowest(db, floor, u"Save a lab order of two tests"_s, saveLabOrder, out);
            }
            out << "\n"
                << db.dialect().engineName() << ", " << CountRecords(db, u"PHistory"_s, {})
                << " visits, " << iterations << " runs per operation\n\n";
            out << "| Operation | p50 ms | p95 ms | floor p50 ms (Qt) | floor p50 ms (libpq) | "
                   "ratio | statements | round trips |\n";
            out << "|---|---:|---:|---:|---:|---:|---:|---:|\n";
            const auto ms = [](double v) {
                return QString::number(v, 'f', 2);
            };
            for (const Timing &t : std::as_const(timings)) {
                const double qtFloor = percentile(t.floor, 0.5);
                const double libpq = percentile(t.pqFloor, 0.5);
                const double best = libpq > 0 ? std::min(qtFloor, libpq) : qtFloor;
                out << "| " << t.name << " | " << ms(percentile(t.layer, 0.5)) << " | "
                    << ms(percentile(t.layer, 0.95)) << " | " << ms(qtFloor) << " | "
                    << (pq ? ms(libpq) : u"-"_s) << " | "
                    << ms(best > 0 ? percentile(t.compared, 0.5) / best : 0) << " | "
                    << QString::number(t.statements, 'f', 0) << " | "
                    << (pq ? QString::number(t.roundTrips, 'f', 0) : u"-"_s) << " |\n";
            }
            if (replayFailures > 0)
                out << "\nWarning: " << replayFailures
                    << " replayed statements failed; the first: " << firstReplayFailure << "\n";
        }
        if (parser.isSet(u"load"_s))
            runLoad(db, url, parser.value(u"load"_s).toInt(), seconds, out);
        rusage usage {};
        getrusage(RUSAGE_SELF, &usage);
        out << "\nPeak memory: " << usage.ru_maxrss / 1024 << " MB\n";
    } catch (const DbError &error) {
        err << "vireo-bench: " << error.message() << '\n';
        return 1;
    }
    return 0;
}
