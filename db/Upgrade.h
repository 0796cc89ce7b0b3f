#pragma once

#include "db/Database.h"

// Bringing a database of an earlier version to the current layout.
namespace vireo::schema {

// Moves the settings of a database that still keeps them in the legacy table `Info` to
// `TStack` (created with Info's columns when missing) and drops `Info`, all in one
// transaction. An error shows "Error: " + its text and leaves the database as it was.
void RenameInfoTable(Database &db);

} // namespace vireo::schema
