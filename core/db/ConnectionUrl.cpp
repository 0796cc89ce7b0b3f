/*
 * Turns a typed database address into its parts, writes the parts back as text without the
 * password, and tells whether they point to this machine. SQLite addresses are handled as plain
 * text and PostgreSQL ones by QUrl, after small text helpers have checked the port. The helpers
 * work on the raw text because they must also cope with addresses QUrl rejects. An address that
 * cannot be used ends in a DbError of kind Open.
 */
#include "ConnectionUrl.h"

#include "DbError.h"

#include <QDir>
#include <QUrl>
#include <QUrlQuery>

namespace vireo {

using namespace Qt::StringLiterals;

ConnectionUrl ConnectionUrl::sqlite(const QString &filePath)
{
    ConnectionUrl url;
    url.engine = Engine::SQLite;
    // The path is made absolute and tidied as text: /data/../db/a.db becomes /db/a.db.
    url.path = QDir::cleanPath(QDir(filePath).absolutePath());
    return url;
}

namespace {

// Where the host part of an address starts: after its user part, which ends at the last
// '@' (a password may hold any character, '@', '/', '?' and '#' included).
qsizetype hostStart(const QString &text)
{
    const qsizetype scheme = text.indexOf(u"://"_s);
    if (scheme < 0)
        return -1;
    const qsizetype at = text.lastIndexOf(u'@');
    return at > scheme ? at + 1 : scheme + 3;
}

// The address as typed, with any password taken out: messages may show it.
QString withoutPassword(const QString &text)
{
    const qsizetype host = hostStart(text);
    if (host < 0)
        return text;
    const qsizetype userStart = text.indexOf(u"://"_s) + 3;
    const qsizetype colon = text.indexOf(u':', userStart);
    // A colon at or after the host belongs to the port or an IPv6 address, so there is no password
    // to cut.
    if (colon < 0 || colon >= host)
        return text;
    return text.left(colon) + text.mid(host - 1);
}

// The port typed after the host, if any ("" when none).
QString typedPort(const QString &text)
{
    const qsizetype host = hostStart(text);
    if (host < 0)
        return {};
    qsizetype end = host;
    while (end < text.size() && text[end] != u'/' && text[end] != u'?' && text[end] != u'#')
        ++end;
    const QString hostAndPort = text.mid(host, end - host);
    const qsizetype colon = hostAndPort.lastIndexOf(u':');
    // A ']' after the last colon means the colon is inside an IPv6 address: [::1] has no port,
    // [::1]:5433 gives "5433".
    if (colon < 0 || hostAndPort.indexOf(u']', colon) >= 0)
        return {};
    return hostAndPort.mid(colon + 1);
}

int portNumber(const QString &port, const QString &text)
{
    bool ok = false;
    const int number = port.toInt(&ok);
    if (!ok || number <= 0 || number > 65535)
        throw DbError(DbError::Kind::Open,
            u"The port in the database address is not a number from 1 to 65535: "_s +
                withoutPassword(text));
    return number;
}

} // namespace

ConnectionUrl ConnectionUrl::parse(const QString &text)
{
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty())
        throw DbError(DbError::Kind::Open,
            u"No database address was given (sqlite:///path or postgresql://user@host/db)."_s);
    if (trimmed.startsWith(u"sqlite://"_s)) {
        const QString path = trimmed.mid(int(qstrlen("sqlite://")));
        if (!path.startsWith(u'/'))
            throw DbError(
                DbError::Kind::Open, u"A SQLite database needs an absolute path: "_s + trimmed);
        return sqlite(path);
    }

    // Checked before QUrl sees the address, which would merely call it invalid; this way the
    // message names the port.
    if (const QString port = typedPort(trimmed); !port.isEmpty())
        portNumber(port, trimmed);
    const QUrl url(trimmed, QUrl::StrictMode);
    const QString scheme = url.scheme().toLower();
    if (!url.isValid() || (scheme != u"postgresql"_s && scheme != u"postgres"_s))
        throw DbError(DbError::Kind::Open,
            u"Not a database address (sqlite:///path or postgresql://user@host/db): "_s +
                withoutPassword(trimmed));

    ConnectionUrl result;
    result.engine = Engine::PostgreSQL;
    result.user = url.userName();
    result.password = url.password();
    result.host = url.host();
    // 0 stands for no port given; toDisplayString then leaves the port out.
    result.port = url.port(0);
    result.databaseName = url.path().mid(1);
    const QUrlQuery query(url);
    // A host or port in the query replaces the one before the path. This is how a socket folder is
    // given, since its slashes cannot stand in the host part.
    if (query.hasQueryItem(u"host"_s))
        result.host = query.queryItemValue(u"host"_s, QUrl::FullyDecoded);
    if (query.hasQueryItem(u"port"_s))
        result.port = portNumber(query.queryItemValue(u"port"_s), trimmed);
    if (result.databaseName.isEmpty())
        throw DbError(DbError::Kind::Open,
            u"The database address names no database: "_s +
                url.toDisplayString(QUrl::RemovePassword));
    return result;
}

QString ConnectionUrl::toDisplayString() const
{
    if (engine == Engine::SQLite)
        return u"sqlite://"_s + path;
    QString text = u"postgresql://"_s;
    if (!user.isEmpty())
        text += user + u'@';
    if (!host.startsWith(u'/'))
        text += host;
    if (port > 0 && !host.startsWith(u'/'))
        text += u':' + QString::number(port);
    text += u'/' + databaseName;
    if (host.startsWith(u'/')) {
        text += u"?host="_s + host;
        if (port > 0)
            text += u"&port="_s + QString::number(port);
    }
    return text;
}

bool ConnectionUrl::isLocal() const
{
    if (engine == Engine::SQLite)
        return true;
    // Only the spelling is compared, with no name lookup, so this machine's own network name
    // counts as remote. An empty host or a folder means a local socket.
    const QString h = host.toLower();
    return h.isEmpty() || h.startsWith(u'/') || h == u"localhost"_s || h == u"127.0.0.1"_s ||
        h == u"::1"_s;
}

} // namespace vireo
