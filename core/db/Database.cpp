#include "Database.h"

#include "DatabaseFile.h"

#include <QAtomicInteger>
#include <QCoreApplication>
#include <QFileInfo>
#include <QSqlDriver>
#include <QSqlError>
#include <QSqlRecord>
#include <QSqlResult>

namespace vireo {

using namespace Qt::StringLiterals;

// A prepared statement of the cache, and whether a caller holds it now.
struct CachedStatement
{
    QSqlQuery query;
    quint64 lastUse = 0;
    bool lent = false;
};

namespace {

QString newConnectionName()
{
    static QAtomicInteger<quint64> counter;
    return u"vireo-"_s + QString::number(++counter);
}

// What a statement is, for the cache.
enum class StatementKind {
    Cached, // reads and writes: prepared once, kept
    Session, // transaction control and session settings: run as they are, cache kept
    Schema, // anything else (DDL, VACUUM ...): run as it is, cache emptied
};

StatementKind kindOf(const QString &sql)
{
    qsizetype start = 0;
    while (start < sql.size() && (sql[start].isSpace() || sql[start] == u'('))
        ++start;
    qsizetype end = start;
    while (end < sql.size() && sql[end].isLetter())
        ++end;
    const QString word = sql.mid(start, end - start).toUpper();
    static const QStringList cached {
        u"SELECT"_s, u"INSERT"_s, u"UPDATE"_s, u"DELETE"_s, u"WITH"_s, u"VALUES"_s};
    static const QStringList session {u"BEGIN"_s, u"COMMIT"_s, u"ROLLBACK"_s, u"SAVEPOINT"_s,
        u"RELEASE"_s, u"END"_s, u"START"_s, u"SET"_s, u"SHOW"_s, u"LOCK"_s, u"PRAGMA"_s};
    if (cached.contains(word))
        return StatementKind::Cached;
    if (session.contains(word))
        return StatementKind::Session;
    return StatementKind::Schema;
}

// The caller's side of a cached statement: every read goes to the cached query, and when the
// caller's QSqlQuery goes the statement is finished (no result set, no SQLite read left
// open) and free for the next caller.
class LentResult final : public QSqlResult
{
public:
    LentResult(const QSqlDriver *driver, std::shared_ptr<CachedStatement> statement)
        : QSqlResult(driver)
        , m_statement(std::move(statement))
    {
        QSqlQuery &q = m_statement->query;
        setQuery(q.lastQuery());
        setForwardOnly(true);
        setSelect(q.isSelect());
        setActive(q.isActive());
        setAt(QSql::BeforeFirstRow);
    }
    ~LentResult() override
    {
        m_statement->query.finish();
        m_statement->lent = false;
    }

protected:
    QVariant data(int i) override { return query().value(i); }
    bool isNull(int i) override { return query().isNull(i); }
    bool reset(const QString &) override { return false; }
    bool fetch(int i) override { return moved(query().seek(i)); }
    bool fetchFirst() override
    {
        QSqlQuery &q = query();
        return moved(q.at() == QSql::BeforeFirstRow ? q.next() : q.first());
    }
    bool fetchLast() override { return moved(query().last()); }
    bool fetchNext() override { return moved(query().next()); }
    bool fetchPrevious() override { return moved(query().previous()); }
    int size() override { return query().size(); }
    int numRowsAffected() override { return query().numRowsAffected(); }
    QSqlRecord record() const override { return m_statement->query.record(); }
    QVariant lastInsertId() const override { return m_statement->query.lastInsertId(); }
    void detachFromResultSet() override { query().finish(); }

private:
    QSqlQuery &query() { return m_statement->query; }
    bool moved(bool ok)
    {
        setAt(query().at());
        return ok;
    }

    std::shared_ptr<CachedStatement> m_statement;
};

} // namespace

QString transactionLostText()
{
    return u"The connection to the database was lost. Nothing of this work was saved; "
           "the connection has been restored, please try again."_s;
}

QString transactionLostUnreachableText()
{
    return u"The connection to the database was lost. Nothing of this work was saved; "
           "the database server cannot be reached at the moment. Please try again when it "
           "is back."_s;
}

QString serverUnreachableText()
{
    return u"The database server cannot be reached at the moment. Nothing was changed; "
           "please try again when it is back."_s;
}

bool isConnectionFailure(const DbError &error)
{
    switch (error.kind()) {
    case DbError::Kind::ConnectionLost:
    case DbError::Kind::TransactionLost:
    case DbError::Kind::Open:
        return true;
    default:
        return false;
    }
}

Database::Database()
    : m_name(newConnectionName())
{ }

Database::~Database()
{
    close();
    m_db = QSqlDatabase();
    if (QSqlDatabase::contains(m_name))
        QSqlDatabase::removeDatabase(m_name);
}

void Database::prepareSQLiteFile(const ConnectionUrl &url, IfMissing ifMissing)
{
    const QString problem = sqliteFileProblem(url.path);
    if (!problem.isEmpty())
        throw DbError(DbError::Kind::Open, problem);
    if (!QFileInfo::exists(url.path)) {
        if (ifMissing == IfMissing::Refuse)
            throw DbError(DbError::Kind::Open, u"There is no database at %1."_s.arg(url.path));
        if (!createPrivateFolder(QFileInfo(url.path).absolutePath()) ||
            !createPrivateFile(url.path))
            throw DbError(DbError::Kind::Open,
                u"Vireo cannot create its database %1: the folder cannot be written."_s.arg(
                    url.path));
    }
}

void Database::startSQLiteSession(const ConnectionUrl &url)
{
    try {
        exec(u"PRAGMA journal_mode=WAL"_s);
        exec(u"PRAGMA foreign_keys=ON"_s);
        // A page cache of 64 MB instead of 2: at ten years a name search or a walk over the
        // newest visits reads thousands of pages, each from the file again with the default.
        exec(u"PRAGMA cache_size=-65536"_s);
    } catch (const DbError &error) {
        // The statement and the driver's words go to the log; the user reads what to do.
        qWarning("Opening %s failed: %s", qPrintable(url.path), qPrintable(error.message()));
        closeConnection();
        m_wanted = false;
        throw DbError(DbError::Kind::Open,
            sqliteOpenFailureText(url.path, error.message().section(u'\n', 0, 0)));
    }
}

void Database::open(const ConnectionUrl &url, IfMissing ifMissing)
{
    closeConnection();
    m_url = url;
    m_dialect = Dialect(url.engine);
    if (QSqlDatabase::contains(m_name)) {
        m_db = QSqlDatabase();
        QSqlDatabase::removeDatabase(m_name);
    }
    m_db = QSqlDatabase::addDatabase(m_dialect.qtDriverName(), m_name);
    if (!m_db.isValid())
        throw DbError(DbError::Kind::Open,
            u"The database driver %1 is not installed."_s.arg(m_dialect.qtDriverName()));

    if (url.engine == Engine::SQLite) {
        prepareSQLiteFile(url, ifMissing);
        m_db.setDatabaseName(url.path);
        m_db.setConnectOptions(u"QSQLITE_BUSY_TIMEOUT=30000"_s);
    } else {
        m_db.setHostName(url.host);
        if (url.port > 0)
            m_db.setPort(url.port);
        m_db.setUserName(url.user);
        m_db.setPassword(url.password);
        m_db.setDatabaseName(url.databaseName);
        m_db.setConnectOptions(u"connect_timeout=10"_s);
    }
    if (!m_db.open()) {
        const QString text = m_db.lastError().text().trimmed();
        if (url.engine == Engine::SQLite) {
            qWarning("Opening %s failed: %s", qPrintable(url.path), qPrintable(text));
            throw DbError(DbError::Kind::Open, sqliteOpenFailureText(url.path, text));
        }
        throw DbError(DbError::Kind::Open,
            u"Cannot open the database %1: %2"_s.arg(url.toDisplayString(), text));
    }
    m_depth = 0;
    ++m_generation;
    m_wanted = true;
    if (url.engine == Engine::SQLite)
        startSQLiteSession(url);
}

void Database::closeConnection()
{
    // Prepared statements belong to the connection: none survives it.
    clearCache();
    m_schemaProbe.reset();
    m_schemaVersion = -1;
    if (m_db.isOpen())
        m_db.close();
    m_depth = 0;
    ++m_generation; // whatever transaction was open is gone with the connection
}

void Database::close()
{
    closeConnection();
    m_wanted = false;
    m_lostTransactions = 0;
}

void Database::reopen()
{
    ++m_reconnects;
    const ConnectionUrl url = m_url;
    // The file of a lost connection is never made again empty.
    open(url, IfMissing::Refuse);
}

void Database::endLostTransaction()
{
    if (m_lostTransactions > 0)
        --m_lostTransactions;
}

void Database::connectionLost(bool inTransaction)
{
    // Every transaction open now ends without its work; until each has ended no statement
    // may run, or the rest of a save would be written on its own.
    if (inTransaction)
        m_lostTransactions = m_depth;
    closeConnection();
}

void Database::reopenAfterLoss(bool inTransaction)
{
    try {
        reopen();
    } catch (const DbError &) {
        if (inTransaction)
            throw DbError(DbError::Kind::TransactionLost, transactionLostUnreachableText());
        throw DbError(DbError::Kind::Open, serverUnreachableText());
    }
}

bool Database::isOpen() const
{
    return m_db.isOpen();
}

void Database::setCacheCapacity(int capacity)
{
    m_cacheCapacity = std::max(0, capacity);
    trimCache();
}

void Database::clearCache()
{
    // A statement a caller still holds lives on with the caller, and goes with it.
    if (m_db.isOpen())
        m_released += quint64(m_cache.size());
    m_cache.clear();
    m_knownTables.clear();
    m_schemaChecked = false;
}

void Database::dropCacheIfSchemaChanged()
{
    // When another connection changed the schema, SQLite prepares a statement against the
    // old one and again by itself when it runs, but Qt's driver keeps the old column count
    // and writes past it. Inside a
    // transaction (BEGIN IMMEDIATE holds the write lock) nobody else can change the schema,
    // so it is asked once per transaction; outside, before every cached statement.
    if (m_depth > 0 && m_schemaChecked)
        return;
    if (!m_schemaProbe) {
        m_schemaProbe = std::make_unique<QSqlQuery>(m_db);
        m_schemaProbe->setForwardOnly(true);
        m_schemaProbe->prepare(u"PRAGMA schema_version"_s);
    }
    qint64 version = -1;
    if (m_schemaProbe->exec() && m_schemaProbe->next())
        version = m_schemaProbe->value(0).toLongLong();
    m_schemaProbe->finish();
    if (version != m_schemaVersion || version < 0) {
        clearCache();
        if (m_schemaVersion >= 0) {
            // The connection still holds the old schema and prepares against it until a
            // statement that reads a table notices the change: one does now.
            QSqlQuery reload(m_db);
            reload.exec(u"SELECT COUNT(*) FROM sqlite_master"_s);
        }
    }
    m_schemaVersion = version;
    m_schemaChecked = m_depth > 0;
}

void Database::trimCache()
{
    while (m_cache.size() > m_cacheCapacity) {
        auto oldest = m_cache.begin();
        for (auto it = m_cache.begin(); it != m_cache.end(); ++it) {
            if (it.value()->lastUse < oldest.value()->lastUse)
                oldest = it;
        }
        m_cache.erase(oldest);
        ++m_released;
    }
}

QSqlQuery Database::run(const QString &sql, const QVariantList &values, QSqlError *error)
{
    switch (kindOf(sql)) {
    case StatementKind::Cached:
        return runCached(sql, values, error);
    case StatementKind::Session:
        return runOnce(sql, values, error);
    case StatementKind::Schema:
        break;
    }
    // The schema may change: a statement prepared before could read or write the wrong
    // columns (PostgreSQL refuses it: "cached plan must not change result type").
    clearCache();
    return runOnce(sql, values, error);
}

QSqlQuery Database::runCached(const QString &sql, const QVariantList &values, QSqlError *error)
{
    // A pattern search is planned for the pattern it gets.
    if (m_dialect.plansPerUse(sql))
        return runOnce(sql, values, error);
    if (m_dialect.isSQLite())
        dropCacheIfSchemaChanged();
    std::shared_ptr<CachedStatement> statement = m_cache.value(sql);
    if (statement && statement->lent) {
        // The caller before still reads this statement's rows (a loop running the same
        // statement inside): this run gets a statement of its own.
        return runOnce(sql, values, error);
    }
    if (!statement) {
        if (m_cacheCapacity == 0)
            return runOnce(sql, values, error);
        statement = std::make_shared<CachedStatement>();
        statement->query = QSqlQuery(m_db);
        statement->query.setForwardOnly(true);
        statement->query.setNumericalPrecisionPolicy(QSql::HighPrecision);
        ++m_prepared;
        if (!statement->query.prepare(sql)) {
            *error = statement->query.lastError();
            return QSqlQuery(m_db);
        }
        statement->lastUse = ++m_uses;
        m_cache.insert(sql, statement);
        trimCache();
    }
    statement->lastUse = ++m_uses;
    QSqlQuery &query = statement->query;
    for (int i = 0; i < values.size(); ++i)
        query.bindValue(i, values[i]);
    ++m_executed;
    if (!query.exec()) {
        *error = query.lastError();
        query.finish();
        // A statement whose server-side plan went stale is prepared again next time.
        if (!m_dialect.isUniqueViolation(*error) && !m_dialect.isBusy(*error)) {
            m_cache.remove(sql);
            ++m_released;
        }
        return QSqlQuery(m_db);
    }
    statement->lent = true;
    return QSqlQuery(new LentResult(m_db.driver(), statement));
}

QSqlQuery Database::runOnce(const QString &sql, const QVariantList &values, QSqlError *error)
{
    QSqlQuery query(m_db);
    query.setForwardOnly(true);
    query.setNumericalPrecisionPolicy(QSql::HighPrecision);
    bool ok = false;
    if (values.isEmpty()) {
        // Statements without values run as they are: the server cannot prepare
        // transaction control, CREATE DATABASE or VACUUM.
        ++m_executed;
        ok = query.exec(sql);
    } else {
        ++m_prepared;
        ++m_executed;
        ++m_released; // when the caller lets it go
        ok = query.prepare(sql);
        if (ok) {
            for (const QVariant &value : values)
                query.addBindValue(value);
            ok = query.exec();
        }
    }
    if (!ok)
        *error = query.lastError();
    return query;
}

bool Database::isStalePreparedStatement(const QSqlError &error) const
{
    // "cached plan must not change result type", "prepared statement ... does not exist"
    const QString state = error.nativeErrorCode();
    return m_dialect.isPostgres() && (state == u"0A000"_s || state == u"26000"_s);
}

bool Database::connectionIsAlive(const QSqlError &error)
{
    if (m_dialect.isSQLite())
        return m_db.isOpen();
    // An error with a SQLSTATE came from a live server, unless it is the server shutting
    // the session down (57P0x) or a connection exception (08xxx).
    const QString state = error.nativeErrorCode();
    if (!state.isEmpty() && !state.startsWith(u"57P"_s) && !state.startsWith(u"08"_s))
        return true;
    QSqlQuery probe(m_db);
    if (probe.exec(u"SELECT 1"_s))
        return true;
    // Inside a transaction that the failed statement aborted the probe is refused, but
    // the server did answer.
    return probe.lastError().nativeErrorCode() == u"25P02"_s;
}

QSqlQuery Database::exec(const QString &sql, const QVariantList &values, OnLost onLost)
{
    if (m_lostTransactions > 0)
        throw DbError(DbError::Kind::TransactionLost, transactionLostText());
    if (!m_db.isOpen()) {
        if (!m_wanted)
            throw DbError(DbError::Kind::Open, u"The database connection is not open."_s);
        // An earlier attempt to re-open a lost connection failed: try again at every action.
        reopenAfterLoss(false);
    }
    if (m_observer)
        m_observer(sql, values);

    QSqlError error;
    QSqlQuery query = run(sql, values, &error);
    if (!error.isValid())
        return query;

    if (!connectionIsAlive(error)) {
        const bool inTransaction = m_depth > 0;
        connectionLost(inTransaction);
        reopenAfterLoss(inTransaction);
        // A transaction dies with its connection: its caller must learn that nothing of it
        // was written. Outside a transaction one statement can simply run again.
        if (inTransaction)
            throw DbError(DbError::Kind::TransactionLost, transactionLostText());
        if (onLost == OnLost::End)
            throw DbError(
                DbError::Kind::ConnectionLost, u"The connection to the database was lost."_s);
        error = QSqlError();
        query = run(sql, values, &error);
        if (!error.isValid())
            return query;
    } else if (m_depth == 0 && isStalePreparedStatement(error)) {
        // Another workstation changed the schema under a statement prepared here: prepare
        // everything again. Inside a transaction the server has already aborted it.
        clearCache();
        error = QSqlError();
        query = run(sql, values, &error);
        if (!error.isValid())
            return query;
    }
    raise(sql, values, error);
}

void Database::raise(const QString &sql, const QVariantList &values, const QSqlError &error)
{
    DbError::Kind kind = DbError::Kind::Statement;
    if (m_dialect.isUniqueViolation(error))
        kind = DbError::Kind::UniqueViolation;
    else if (m_dialect.isBusy(error))
        kind = DbError::Kind::Busy;
    QString text = error.databaseText().trimmed();
    if (text.isEmpty())
        text = error.text().trimmed();
    // The statement and the number of values help find the fault; the values themselves
    // may be secret and are never shown.
    text += u"\n\n"_s + sql.simplified() +
        u" (%1 bound value%2)"_s.arg(values.size()).arg(values.size() == 1 ? "" : "s");
    throw DbError(kind, text, error.nativeErrorCode());
}

std::optional<QVariant> Database::scalar(const QString &sql, const QVariantList &values)
{
    QSqlQuery query = exec(sql, values);
    if (!query.next())
        return std::nullopt;
    return query.value(0);
}

int Database::execute(const QString &sql, const QVariantList &values)
{
    return exec(sql, values).numRowsAffected();
}

bool Database::tableExists(const QString &table)
{
    // Inside a transaction a table found stays found until the transaction ends or the
    // schema changes here: a save that checks a table for every line asks once. One not
    // found (a module not installed yet) is looked for every time.
    const QString key = table.toLower();
    if (m_depth > 0 && m_knownTables.contains(key))
        return true;
    const bool found = scalar(m_dialect.tableExistsSql(), {table}).has_value();
    if (found && m_depth > 0)
        m_knownTables.insert(key);
    return found;
}

QString Database::serverBanner()
{
    return scalar(m_dialect.versionSql()).value_or(QVariant()).toString();
}

void Database::beginTransaction()
{
    if (m_depth == 0) {
        m_knownTables.clear();
        m_schemaChecked = false;
        exec(m_dialect.beginTransactionSql(), {}, OnLost::Retry);
    } else {
        exec(u"SAVEPOINT vireo_sp%1"_s.arg(m_depth), {}, OnLost::End);
    }
    ++m_depth;
}

void Database::commitTransaction()
{
    Q_ASSERT(m_depth > 0);
    if (m_depth == 1)
        exec(u"COMMIT"_s, {}, OnLost::End);
    else
        exec(u"RELEASE SAVEPOINT vireo_sp%1"_s.arg(m_depth - 1), {}, OnLost::End);
    --m_depth;
}

void Database::rollbackTransaction()
{
    Q_ASSERT(m_depth > 0);
    --m_depth;
    if (m_depth == 0) {
        exec(u"ROLLBACK"_s, {}, OnLost::End);
    } else {
        const QString name = u"vireo_sp%1"_s.arg(m_depth);
        exec(u"ROLLBACK TO SAVEPOINT "_s + name, {}, OnLost::End);
        exec(u"RELEASE SAVEPOINT "_s + name, {}, OnLost::End);
    }
}

namespace {
Database *g_shared = nullptr;

void closeSharedConnection()
{
    delete g_shared;
    g_shared = nullptr;
}
} // namespace

Database &SharedConnection()
{
    // Closed while the application object still lives: the driver registry is gone by the
    // time static objects are destroyed.
    if (!g_shared) {
        g_shared = new Database;
        qAddPostRoutine(closeSharedConnection);
    }
    return *g_shared;
}

} // namespace vireo
