/*
 * Gives each test a database of its own on the engine chosen by the environment. SQLite gets a
 * file in a temporary folder, while PostgreSQL gets a new database, created and dropped over a
 * short administrative connection. Both then open the same way through m_url, which connectAgain()
 * reuses.
 */
#include "TestDatabase.h"

#include <QSqlRecord>

#include <QAtomicInteger>
#include <QCoreApplication>
#include <QRandomGenerator>

namespace vireo::test {

using namespace Qt::StringLiterals;

Engine backend()
{
    // A prefix test after lowering the case: "PostgreSQL" and "postgres" both match, and anything
    // else means SQLite.
    const QString name = qEnvironmentVariable("VIREO_TEST_BACKEND", u"sqlite"_s).toLower();
    return name.startsWith(u"postgres"_s) ? Engine::PostgreSQL : Engine::SQLite;
}

namespace {

ConnectionUrl adminUrl()
{
    const QString text = qEnvironmentVariable("VIREO_TEST_PG_URL");
    if (text.isEmpty())
        qFatal("VIREO_TEST_PG_URL is not set: run the suite with scripts/test.sh, which starts "
               "a throwaway PostgreSQL cluster");
    return ConnectionUrl::parse(text);
}

QString newDatabaseName()
{
    // The process id separates test programs running side by side, the counter separates databases
    // within one, and the random part guards against leftovers of a reused id. A name like
    // vireo_t4711_1_52043 needs no quoting in SQL.
    static QAtomicInteger<int> counter;
    return u"vireo_t%1_%2_%3"_s.arg(QCoreApplication::applicationPid())
        .arg(++counter)
        .arg(QRandomGenerator::global()->bounded(100000));
}

} // namespace

TestDatabase::TestDatabase()
{
    if (backend() == Engine::SQLite) {
        m_url = ConnectionUrl::sqlite(m_dir.filePath(u"test.db"_s));
    } else {
        m_adminUrl = adminUrl();
        m_url = m_adminUrl;
        m_url.databaseName = newDatabaseName();
        Database admin;
        admin.open(m_adminUrl);
        admin.exec(u"CREATE DATABASE "_s + m_url.databaseName);
    }
    m_db = std::make_unique<Database>();
    m_db->open(m_url);
    // PostgreSQL extensions belong to a single database, so each new one needs its own.
    if (backend() == Engine::PostgreSQL)
        m_db->exec(u"CREATE EXTENSION IF NOT EXISTS citext"_s);
}

TestDatabase::~TestDatabase()
{
    // The test's own connection closes before its database is dropped; FORCE ends others still
    // open, such as those from connectAgain().
    m_db.reset();
    if (backend() == Engine::PostgreSQL) {
        try {
            Database admin;
            admin.open(m_adminUrl);
            admin.exec(u"DROP DATABASE IF EXISTS "_s + m_url.databaseName + u" WITH (FORCE)"_s);
        } catch (const DbError &error) {
            // An exception must not leave a destructor, so a failed drop is only reported.
            qWarning("could not drop the test database: %s", qPrintable(error.message()));
        }
    }
}

std::unique_ptr<Database> TestDatabase::connectAgain() const
{
    auto db = std::make_unique<Database>();
    db->open(m_url);
    return db;
}

void TestDatabase::createTable(const QString &definition)
{
    const Dialect &d = m_db->dialect();
    QString sql = definition;
    sql.replace(u"${TEXT}"_s, d.textType());
    sql.replace(u"${MONEY}"_s, d.moneyType());
    sql.replace(u"${DATE}"_s, d.dateType());
    m_db->exec(sql);
}

QStringList queryRows(Database &db, const QString &sql, const QVariantList &values)
{
    QStringList rows;
    QSqlQuery query = db.exec(sql, values);
    while (query.next()) {
        QStringList cells;
        for (int c = 0; c < query.record().count(); ++c)
            cells << query.value(c).toString();
        rows << cells.join(u'|');
    }
    return rows;
}

} // namespace vireo::test
