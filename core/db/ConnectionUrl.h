#pragma once

#include "Dialect.h"

#include <QString>

namespace vireo {

// Names a database: "sqlite:///absolute/path/file.db" or
// "postgresql://user[:password]@host[:port]/dbname[?host=/socket/dir]". An empty host means
// the local socket.
struct ConnectionUrl
{
    Engine engine = Engine::SQLite;
    QString path; // SQLite file
    QString user;
    QString password;
    QString host; // TCP host name, or a socket directory (starting with '/')
    int port = 0; // 0: the engine's default
    QString databaseName;

    // Throws DbError(Open) on a text that names no database we can reach.
    static ConnectionUrl parse(const QString &text);
    static ConnectionUrl sqlite(const QString &filePath);

    // The URL without the password, for messages and `info`.
    QString toDisplayString() const;
    // True when the server runs on this machine (embedded file, local socket, localhost).
    bool isLocal() const;
};

} // namespace vireo
