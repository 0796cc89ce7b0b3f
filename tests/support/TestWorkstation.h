#pragma once

#include "Workstation.h"
#include "db/Database.h"

#include <QTemporaryDir>

namespace vireo::test {

// A workstation of its own for a screen test: a data folder ($VIREO_HOME), a computer name
// and an embedded database created as at first start, with the administrator's password
// "admin pw". Screens that log in reach it through $VIREO_DATABASE.
class TestWorkstation
{
public:
    explicit TestWorkstation(const QString &computerName = QStringLiteral("front-desk"));
    ~TestWorkstation();

    QString home() const { return m_home.path(); }
    QString databaseUrl() const;
    LocalFiles files() const { return LocalFiles(m_home.path()); }
    // A local file's bytes, empty when it cannot be read.
    QByteArray fileBytes(const QString &relative) const;
    // Opens the program's shared connection on the workstation's database.
    void openSharedConnection() const;
    // A connection of the test's own to the workstation's database.
    std::unique_ptr<Database> connect() const;

private:
    QTemporaryDir m_home;
};

} // namespace vireo::test
