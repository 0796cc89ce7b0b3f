#pragma once

#include "db/Database.h"

#include <QStringList>

// Bringing a database of an earlier version to the current layout.
namespace vireo::schema {

// Moves the settings of a database that still keeps them in the legacy table `Info` to
// `TStack` (created with Info's columns when missing) and drops `Info`, all in one
// transaction. An error shows "Error: " + its text and leaves the database as it was.
void RenameInfoTable(Database &db);

struct UpgradeContext
{
    bool isServerHost = false; // only the server's own workstation rebuilds the views
    QStringList printers; // the printers installed on this workstation, in system order
};

// Brings the database to the current layout by the stamp in settings row 26, cleans known
// data defects, classifies this workstation's printers and (on the server's workstation)
// rebuilds the views. Every statement may fail (a column that already exists, a table that
// does not exist yet): its error is ignored and the next one runs. Nothing is shown, but for
// pharmacy rows of an older database that keep a key from being made ("Error: " + which).
void UpgradeDatabase(Database &db, const UpgradeContext &context);

// The views the upgrade rebuilds, in order.
QStringList UpgradeViewNames();
// Drops and creates again the views the upgrade owns (a view whose tables are missing is left
// out). A new database gets them when it is created.
void RebuildUpgradeViews(Database &db);

} // namespace vireo::schema
