#pragma once

#include "db/Database.h"

#include <QDateTime>

// Backups a clinic can schedule, restore into an empty database and prove by a restore.
namespace vireo {

// "VRS_Backup_" + version code + "(dd_MMM_yyyy)" + hour + "_" + minute + ".bak" in `folder`.
QString backupFileName(const QString &folder, const QString &versionCode, const QDateTime &when);

// Writes a consistent copy of the database while it is in use: a SQLite database file, or a
// pg_dump archive. Returns the file's path; throws std::runtime_error on failure.
QString backupDatabase(Database &db, const QString &folder, const QDateTime &when);
// Restores a backup into an empty database (refused, with nothing changed, when it is not).
void restoreBackup(const QString &file, const ConnectionUrl &target);

struct TableDigest
{
    qint64 rows = 0;
    QByteArray checksum; // SHA-256 over the rows in a fixed order
    bool operator==(const TableDigest &) const = default;
};
// Each table's row count and checksum, by table name.
QMap<QString, TableDigest> databaseDigest(Database &db);

// Restores the backup into a scratch database next to `source` and compares every table's
// rows and checksum with the source. Returns the differences; empty when identical.
QStringList verifyBackup(const QString &file, Database &source);

} // namespace vireo
