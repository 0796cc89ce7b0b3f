#pragma once

#include "db/Database.h"

namespace vireo::schema {

// Schema step 5: the test catalogue (report headings, tests, their headings and parameters),
// the laboratory's alerts of late additions, and the catalogue's views.
void createLaboratoryTables(Database &db, bool ignoreErrors = false);

// Schema step 6: lab orders keep their result rows across saves (line tags on the result
// rows, a flag for saved results), the invoice's note, the report work tables, and the views
// of the tests slip, result tracking, result entry and test reporting.
void createLabOrderObjects(Database &db, bool ignoreErrors = false);

} // namespace vireo::schema
