#pragma once

#include "db/Database.h"

#include <QDate>

// The database layout: created by the program on an empty database, versioned by the stamp
// in settings row 26 Valu2 and brought up to date in place.
namespace vireo::schema {

// Stamps 1 to 3 are the layouts of earlier versions; our own changes continue from 4.
constexpr int CurrentStamp = 18;

struct InitOptions
{
    QString dataFolder; // the backup folder of settings row 20 lies under it
    QString adminPasswordHash; // Argon2id hash for user 0 "admin"; empty: no password yet
    QDate today; // the day stamp of settings row 16
};

// The nineteen right flags of each section, in column order.
const QStringList &RightFlags();

// True when the database holds no table of ours (or none at all).
bool isEmpty(Database &db);
// Creates every table with the rows a delivered database holds, in one transaction.
// Refuses a database that is not empty (DbError, nothing changed).
void initDatabase(Database &db, const InitOptions &options);
// The stamp as the upgrade reads it: above 20 counts as 2; missing or not a number is 0.
int readStamp(Database &db);
// The user tables, sorted by name (lower case).
QStringList tableNames(Database &db);

} // namespace vireo::schema
