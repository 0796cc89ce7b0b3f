#pragma once

#include "Workstation.h"
#include "db/Database.h"

#include <QTemporaryDir>

#include <memory>

namespace vireo::test {

class TestDatabase;

// A workstation of its own for a screen test: a data folder ($VIREO_HOME), a computer name
// and an embedded database created as at first start, with the administrator's password
// "admin pw". Screens that log in reach it through $VIREO_DATABASE.
// With OnRunEngine the database is instead a fresh one on the engine of the test run
// (TestDatabase), for screens that use only the shared connection.
class TestWorkstation
{
public:
    enum class Store { Embedded, OnRunEngine };
    explicit TestWorkstation(
        const QString &computerName = QStringLiteral("front-desk"), Store store = Store::Embedded);
    ~TestWorkstation();

    QString home() const { return m_home.path(); }
    QString databaseUrl() const; // the embedded database
    LocalFiles files() const { return LocalFiles(m_home.path()); }
    // A local file's bytes, empty when it cannot be read.
    QByteArray fileBytes(const QString &relative) const;
    // Opens the program's shared connection on the workstation's database.
    void openSharedConnection() const;
    // A connection of the test's own to the workstation's database.
    std::unique_ptr<Database> connect() const;

private:
    ConnectionUrl url() const;

    QTemporaryDir m_home;
    std::unique_ptr<TestDatabase> m_database;
};

} // namespace vireo::test
