#pragma once

#include "db/Database.h"

namespace vireo::schema {

// Schema step 4: departments and consultants; patients, visits and the patient ledger;
// the scratch tables of the bill on screen; lab invoices; expenses and charge heads; the
// view of a visit with its patient, department and consultant.
// With `ignoreErrors` each statement that fails (a table a database of an earlier version
// already has) is left out and the next one runs.
void createReceptionTables(Database &db, bool ignoreErrors = false);

// Sets each visit's month serial (MSNO) from its MR number ("202612-00042" -> 42). Only MR
// numbers of the stored form are read, so a malformed one never turns into a serial that
// the next registration would take again.
void repairVisitSerials(Database &db);

// The indexes of patient search: name, contact, address, identity and MR number, found by
// their start or by any part of three characters and more; filled from the rows stored.
void createSearchObjects(Database &db, bool ignoreErrors = false);

// Schema step 8: each visit's bill carries a version, the workstation that saved it last and
// when ("yyyy-MM-dd HH:mm:ss"), so that a save can tell that another desk changed it.
void createBillVersions(Database &db, bool ignoreErrors = false);

// Schema step 12: each visit's notes carry the workstation that saved them last and when.
void createNoteStamps(Database &db, bool ignoreErrors = false);

// Schema step 16: each visit's special-diagnostics and general charges, and its findings,
// carry the workstation that saved them last and when; test pictures are numbered once per
// visit of a patient (older duplicates are numbered again first, in the order they were
// stored), under a unique index.
void createDiagnosticsObjects(Database &db, bool ignoreErrors = false);

} // namespace vireo::schema
