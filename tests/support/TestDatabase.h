#pragma once

#include "db/Database.h"

#include <QTemporaryDir>

#include <memory>

namespace vireo::test {

// The engine this run of a database test uses: $VIREO_TEST_BACKEND ("sqlite" or "postgres").
Engine backend();

// The rows a query returns, each as its cells joined by '|', for comparing in one go.
QStringList queryRows(Database &db, const QString &sql, const QVariantList &values = {});

// A fresh, empty database on the run's engine, removed again when the object goes. On
// PostgreSQL it is a new database in the throwaway cluster named by $VIREO_TEST_PG_URL.
class TestDatabase
{
public:
    TestDatabase();
    ~TestDatabase();

    const ConnectionUrl &url() const { return m_url; }
    // The connection opened with the database.
    Database &db() { return *m_db; }
    // Another connection to the same database, as a second workstation would have.
    std::unique_ptr<Database> connectAgain() const;
    // Creates a table with the dialect's types: "${TEXT}", "${MONEY}", "${DATE}" are replaced.
    void createTable(const QString &definition);

private:
    QTemporaryDir m_dir;
    ConnectionUrl m_url;
    ConnectionUrl m_adminUrl;
    std::unique_ptr<Database> m_db;
};

} // namespace vireo::test
