/*
 * Works out which database the program talks to and opens it. The login file supplies the
 * settings, connectionUrlFor turns them and the login mode into a URL, and OpenConnection opens
 * that URL. The mode and the server's version code are kept in one SessionValues object shared by
 * the whole process.
 */
#include "Connection.h"

#include <QFile>

namespace vireo {

using namespace Qt::StringLiterals;

QString DatabaseLogin::embeddedUrl(const LocalFiles &files)
{
    return u"sqlite://"_s + files.path(u"Vireodb.db"_s);
}

DatabaseLogin DatabaseLogin::load(const LocalFiles &files)
{
    DatabaseLogin login;
    login.serverModeUrl = embeddedUrl(files);
    // On a first start the defaults are written out, so there is a file to edit. A failed save is
    // ignored and the defaults still apply.
    if (!files.exists(localfile::DatabaseLogin)) {
        login.save(files);
        return login;
    }
    for (const QString &line : files.readLines(localfile::DatabaseLogin)) {
        // Split at the first '=' only, so "client_password=a=b" keeps the password "a=b". Lines
        // without '=' or without a key are skipped.
        const qsizetype eq = line.indexOf(u'=');
        if (eq <= 0)
            continue;
        const QString key = line.left(eq).trimmed();
        const QString value = line.mid(eq + 1).trimmed();
        // An empty URL or database name keeps the default, while an empty user or password is
        // taken as given. A port that is not a number becomes 0.
        if (key == u"server_mode_url"_s && !value.isEmpty())
            login.serverModeUrl = value;
        else if (key == u"client_user"_s)
            login.clientUser = value;
        else if (key == u"client_password"_s)
            login.clientPassword = value;
        else if (key == u"client_port"_s)
            login.clientPort = value.toInt();
        else if (key == u"database_name"_s && !value.isEmpty())
            login.databaseName = value;
    }
    return login;
}

bool DatabaseLogin::save(const LocalFiles &files) const
{
    const QString target = files.path(localfile::DatabaseLogin);
    files.writeLines(localfile::DatabaseLogin, {}); // creates the folder
    // writeLines has left an empty file behind, and NewOnly refuses an existing one. The
    // permissions passed to open() take effect only when the file is created, so an old file has
    // to go first.
    QFile::remove(target);
    QFile file(target);
    // Created readable by its owner only: it holds a database password.
    if (!file.open(QIODevice::WriteOnly | QIODevice::NewOnly,
            QFileDevice::ReadOwner | QFileDevice::WriteOwner))
        return false;
    const QStringList lines {
        u"server_mode_url="_s + serverModeUrl,
        u"client_user="_s + clientUser,
        u"client_password="_s + clientPassword,
        u"client_port="_s + QString::number(clientPort),
        u"database_name="_s + databaseName,
    };
    for (const QString &line : lines)
        file.write(line.toUtf8() + "\r\n");
    return file.flush();
}

// Server mode ignores `dataServer` and lets VIREO_DATABASE override the login file. Client mode
// ignores that variable and builds a PostgreSQL URL from its parts, so a password with '@' or '/'
// needs no escaping.
ConnectionUrl connectionUrlFor(
    LoginMode mode, const QString &dataServer, const DatabaseLogin &login)
{
    if (mode == LoginMode::Server) {
        const QString overridden = qEnvironmentVariable("VIREO_DATABASE");
        return ConnectionUrl::parse(overridden.isEmpty() ? login.serverModeUrl : overridden);
    }
    ConnectionUrl url;
    url.engine = Engine::PostgreSQL;
    url.host = dataServer.trimmed();
    url.port = login.clientPort;
    url.user = login.clientUser;
    url.password = login.clientPassword;
    url.databaseName = login.databaseName;
    return url;
}

SessionValues &Session()
{
    static SessionValues values;
    return values;
}

void OpenConnection(
    Database &db, LoginMode mode, const QString &dataServer, const DatabaseLogin &login)
{
    // Set before the open, so the flag follows the chosen mode even when opening throws.
    Session().IsServerHost = (mode == LoginMode::Server);
    // The login works on a database that exists: the first start made the embedded one.
    db.open(connectionUrlFor(mode, dataServer, login), IfMissing::Refuse);
}

QString GetLocalPCName()
{
    return workstation::computerName();
}

QString GetSQLServerName(Database &db)
{
    const ConnectionUrl &url = db.url();
    // A local database has no host to name, so this computer stands for the server.
    return url.isLocal() ? GetLocalPCName() : url.host;
}

QString DetectServerVersion(Database &db)
{
    Session().ServerVersionCode = Dialect::versionCodeFromBanner(db.serverBanner());
    return Session().ServerVersionCode;
}

} // namespace vireo
