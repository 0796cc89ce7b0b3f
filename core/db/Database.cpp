#include "Database.h"

#include "DatabaseFile.h"

#include <QAtomicInteger>
#include <QCoreApplication>
#include <QFileInfo>
#include <QSqlError>
#include <QSqlRecord>

namespace vireo {

using namespace Qt::StringLiterals;

namespace {

QString newConnectionName()
{
    static QAtomicInteger<quint64> counter;
    return u"vireo-"_s + QString::number(++counter);
}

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

QSqlQuery Database::run(const QString &sql, const QVariantList &values, QSqlError *error)
{
    QSqlQuery query(m_db);
    query.setForwardOnly(true);
    query.setNumericalPrecisionPolicy(QSql::HighPrecision);
    bool ok = false;
    if (values.isEmpty()) {
        // Statements without values run as they are: the server cannot prepare
        // transaction control, CREATE DATABASE or VACUUM.
        ok = query.exec(sql);
    } else {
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
    return scalar(m_dialect.tableExistsSql(), {table}).has_value();
}

QString Database::serverBanner()
{
    return scalar(m_dialect.versionSql()).value_or(QVariant()).toString();
}

void Database::beginTransaction()
{
    if (m_depth == 0)
        exec(m_dialect.beginTransactionSql(), {}, OnLost::Retry);
    else
        exec(u"SAVEPOINT vireo_sp%1"_s.arg(m_depth), {}, OnLost::End);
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
