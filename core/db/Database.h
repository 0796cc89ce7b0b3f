#pragma once

#include "ConnectionUrl.h"
#include "DbError.h"
#include "Dialect.h"

#include <QSqlDatabase>

#include <QSqlQuery>
#include <QVariant>
#include <functional>

#include <QHash>
#include <QSet>

#include <memory>
#include <optional>

namespace vireo {

// What a statement does when it finds the connection gone: re-open it and run once more, or
// re-open it and end the command (the caller's handler stops without a message).
enum class OnLost { Retry, End };

// What opening an embedded database does when its file does not exist: create it (a new
// workstation, init, seed, restore) or refuse (every other use: a mistyped path must not
// leave an empty database behind).
enum class IfMissing { Create, Refuse };

struct CachedStatement;

// One connection to the workstation's database, with its dialect. Every statement goes
// through exec(), which binds every value, maps driver errors to DbError and applies the
// lost-connection rule in one place.
//
// Reads and writes (SELECT, INSERT, UPDATE, DELETE, WITH) are prepared once per connection
// and kept in a cache keyed by their text, so that a statement a counter runs all day costs
// one round trip after the first. The cache is bounded (least recently used out), emptied
// when the connection is opened again and after any statement that may change the schema.
// A cached statement is lent to one caller at a time and finished as soon as the caller's
// QSqlQuery is gone, so it never holds a result set or a SQLite read between commands.
class Database
{
public:
    Database();
    ~Database();
    Database(const Database &) = delete;
    Database &operator=(const Database &) = delete;

    // Closes any open connection and opens the one named by url. Throws DbError(Open) with
    // a message in words: for an embedded file, the file, the reason and what to do.
    void open(const ConnectionUrl &url, IfMissing ifMissing = IfMissing::Create);
    // Closes the connection for good: no statement re-opens it until the next open().
    void close();
    // Re-opens the connection with the same address (the lost-connection rule).
    void reopen();
    bool isOpen() const;

    const ConnectionUrl &url() const { return m_url; }
    const Dialect &dialect() const { return m_dialect; }
    Engine engine() const { return m_dialect.engine(); }
    QSqlDatabase handle() const { return m_db; }

    // Prepares sql with '?' placeholders, binds values in order and runs it. The query comes
    // back positioned before its first row, forward only, decimals as exact text.
    QSqlQuery exec(
        const QString &sql, const QVariantList &values = {}, OnLost onLost = OnLost::Retry);
    // The first column of the first row; no value when the query returns no row.
    std::optional<QVariant> scalar(const QString &sql, const QVariantList &values = {});
    // Rows affected by a write statement.
    int execute(const QString &sql, const QVariantList &values = {});
    // Whether a table exists; inside a transaction a table once found is not looked up again.
    bool tableExists(const QString &table);

    // The server's version banner ("SQLite 3.40.1", "PostgreSQL 15.18 on ...").
    QString serverBanner();

    // Transactions nest: the outermost is a transaction, inner ones are savepoints.
    // Use Transaction (Transaction.h) rather than these.
    void beginTransaction();
    void commitTransaction();
    void rollbackTransaction();
    int transactionDepth() const { return m_depth; }
    // Changes whenever the connection is re-opened: a transaction of an older generation is gone.
    quint64 generation() const { return m_generation; }

    // How many times the lost-connection rule has re-opened this connection.
    int reconnectCount() const { return m_reconnects; }

    // A Transaction whose connection was lost ends through this: until every transaction
    // that was open at the loss has ended, statements are refused, so that nothing of a
    // save cut short runs on the re-opened connection outside its transaction.
    void endLostTransaction();

    // Called with every statement before it runs (the benchmarks replay what an operation
    // ran); none by default.
    using StatementObserver = std::function<void(const QString &, const QVariantList &)>;
    void setStatementObserver(StatementObserver observer) { m_observer = std::move(observer); }

    // Statements prepared on this connection so far (cached or for one use).
    quint64 preparedCount() const { return m_prepared; }
    // Statements run on this connection so far.
    quint64 executedCount() const { return m_executed; }
    // Prepared statements released again (for one use, or left the cache).
    quint64 releasedCount() const { return m_released; }
    // Statements held prepared in the cache now.
    int cachedCount() const { return int(m_cache.size()); }
    // At most this many statements stay prepared (256 by default; 0 prepares every time).
    void setCacheCapacity(int capacity);

private:
    QSqlQuery run(const QString &sql, const QVariantList &values, QSqlError *error);
    QSqlQuery runCached(const QString &sql, const QVariantList &values, QSqlError *error);
    QSqlQuery runOnce(const QString &sql, const QVariantList &values, QSqlError *error);
    void clearCache();
    void dropCacheIfSchemaChanged();
    void trimCache();
    bool connectionIsAlive(const QSqlError &error);
    bool isStalePreparedStatement(const QSqlError &error) const;
    void closeConnection();
    void connectionLost(bool inTransaction);
    void reopenAfterLoss(bool inTransaction);
    void prepareSQLiteFile(const ConnectionUrl &url, IfMissing ifMissing);
    void startSQLiteSession(const ConnectionUrl &url);
    [[noreturn]] void raise(const QString &sql, const QVariantList &values, const QSqlError &error);

    QString m_name;
    QSqlDatabase m_db;
    ConnectionUrl m_url;
    Dialect m_dialect {Engine::SQLite};
    int m_depth = 0;
    quint64 m_generation = 0;
    int m_reconnects = 0;
    // Transactions open when the connection was lost that have not ended yet.
    int m_lostTransactions = 0;
    // Opened by open() and not closed by close(): a lost connection is re-opened.
    bool m_wanted = false;
    StatementObserver m_observer;
    QHash<QString, std::shared_ptr<CachedStatement>> m_cache;
    // Tables found inside the current transaction.
    QSet<QString> m_knownTables;
    // SQLite: the schema version the cached statements were prepared against.
    std::unique_ptr<QSqlQuery> m_schemaProbe;
    qint64 m_schemaVersion = -1;
    bool m_schemaChecked = false;
    int m_cacheCapacity = 256;
    quint64 m_prepared = 0;
    quint64 m_executed = 0;
    quint64 m_released = 0;
    quint64 m_uses = 0;
};

// The message of a save cut short by a lost connection (the connection is open again).
QString transactionLostText();
// The same while the server cannot be reached yet.
QString transactionLostUnreachableText();
// The message of a command that found the server unreachable outside a save.
QString serverUnreachableText();
// True for the failures that mean the connection, not the statement, failed.
bool isConnectionFailure(const DbError &error);

// The one connection of this workstation, shared by every screen.
Database &SharedConnection();

} // namespace vireo
