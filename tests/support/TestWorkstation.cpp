/*
 * Builds a workstation out of environment variables, a temporary folder and an initialised
 * database, then takes it down again. The variables belong to the whole process, so two of these
 * must not be alive at once. Both the shared connection and the test's own go through url(), which
 * prefers the run engine's database to the embedded file.
 */
#include "TestWorkstation.h"

#include "PasswordHash.h"
#include "Schema.h"
#include "TestDatabase.h"

#include <QFile>

namespace vireo::test {

using namespace Qt::StringLiterals;

TestWorkstation::TestWorkstation(const QString &computerName, Store store)
{
    qputenv("VIREO_HOME", m_home.path().toUtf8());
    qputenv("VIREO_COMPUTER_NAME", computerName.toUtf8());
    if (store == Store::OnRunEngine) {
        m_database = std::make_unique<TestDatabase>();
        schema::initDatabase(m_database->db(),
            {m_home.path() + u'/', hashPassword(u"admin pw"_s), QDate(2026, 12, 13)});
        // Returns before VIREO_DATABASE is set, so that variable does not lead to this database.
        return;
    }
    qputenv("VIREO_DATABASE", databaseUrl().toUtf8());
    const auto db = connect();
    schema::initDatabase(
        *db, {m_home.path() + u'/', hashPassword(u"admin pw"_s), QDate(2026, 12, 13)});
}

TestWorkstation::~TestWorkstation()
{
    // The shared connection outlives this object, so it is closed before the database under it
    // goes.
    SharedConnection().close();
    qunsetenv("VIREO_DATABASE");
    qunsetenv("VIREO_HOME");
    qunsetenv("VIREO_COMPUTER_NAME");
    m_database.reset();
}

QString TestWorkstation::databaseUrl() const
{
    return u"sqlite://"_s + m_home.path() + u"/Vireodb.db"_s;
}

QByteArray TestWorkstation::fileBytes(const QString &relative) const
{
    QFile file(m_home.path() + u'/' + relative);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

ConnectionUrl TestWorkstation::url() const
{
    return m_database ? m_database->url() : ConnectionUrl::parse(databaseUrl());
}

void TestWorkstation::openSharedConnection() const
{
    SharedConnection().open(url());
}

std::unique_ptr<Database> TestWorkstation::connect() const
{
    auto db = std::make_unique<Database>();
    db->open(url());
    return db;
}

} // namespace vireo::test
