// The timing of counter operations and their floors.
#include "BenchRun.h"

#include <QDateTime>
#include <QRegularExpression>
#include <QSqlDriver>
#include <QSqlError>
#include <QSqlRecord>

#include <algorithm>
#include <libpq-fe.h>

using namespace Qt::StringLiterals;

namespace vireo::bench {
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
            // As the program does, a statement planned per use is prepared each time.
            if (m_db.dialect().plansPerUse(s.sql))
                m_prepared.remove(s.sql);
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
            // A statement planned per use goes unnamed, so the server plans it each time.
            QByteArray name = m_perUse.plansPerUse(s.sql) ? kUnnamed : m_names.value(s.sql);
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
            PGresult *result = name == kUnnamed
                ? PQexecParams(m_conn, numbered(s.sql).toUtf8().constData(), int(values.size()),
                      nullptr, values.constData(), nullptr, nullptr, 0)
                : PQexecPrepared(m_conn, name.constData(), int(values.size()), values.constData(),
                      nullptr, nullptr, 0);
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
    static inline const QByteArray kUnnamed = QByteArrayLiteral("(unnamed)");
    const Dialect m_perUse {Engine::PostgreSQL};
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

} // namespace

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

void readAll(QSqlQuery &query)
{
    // The record is built once: on PostgreSQL each record() asks the driver for every field.
    const int columns = query.record().count();
    while (query.next()) {
        for (int c = 0; c < columns; ++c)
            query.value(c);
    }
}

struct BenchRun::State
{
    Database &db;
    int iterations;
    QtFloor floor;
    PqFloor pqFloor;
    QList<Timing> timings;

    State(Database &database, int runs)
        : db(database)
        , iterations(runs)
        , floor(database)
        , pqFloor(database.url())
    { }
    PqFloor *pq() { return pqFloor.available() ? &pqFloor : nullptr; }
};

BenchRun::BenchRun(Database &db, int iterations)
    : m(std::make_unique<State>(db, iterations))
{ }

BenchRun::~BenchRun() = default;

Database &BenchRun::db() const
{
    return m->db;
}

int BenchRun::iterations() const
{
    return m->iterations;
}

void BenchRun::add(
    const QString &name, int runs, bool writes, const std::function<void(int)> &operation)
{
    // VIREO_BENCH_ONLY: a pattern; only the operations whose name it finds are timed.
    static const QRegularExpression only(qEnvironmentVariable("VIREO_BENCH_ONLY"));
    if (!only.pattern().isEmpty() && !only.match(name).hasMatch())
        return;
    m->timings << measure(m->db, m->floor, m->pq(), name, runs, writes, operation);
}

void BenchRun::trace(
    const QString &name, const std::function<void(int)> &operation, QTextStream &out)
{
    traceSlowest(m->db, m->floor, name, operation, out);
}

void BenchRun::print(QTextStream &out) const
{
    const bool pq = m->pqFloor.available();
    out << "| Operation | p50 ms | p95 ms | floor p50 ms (Qt) | floor p50 ms (libpq) | "
           "ratio | statements | round trips |\n";
    out << "|---|---:|---:|---:|---:|---:|---:|---:|\n";
    const auto ms = [](double v) {
        return QString::number(v, 'f', 2);
    };
    for (const Timing &t : std::as_const(m->timings)) {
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

} // namespace vireo::bench
