#pragma once

#include "db/Database.h"

namespace vireo::schema {

// Schema step 15: the sub-sections that receive stock from the main store, the issues to them
// and their returns (a header and its lines each), read by the quantity ledgers; and the
// bar-code label rows of each workstation's last print (`General`, keyed by computer name).
void createIssueAndLabelTables(Database &db, bool ignoreErrors = false);

} // namespace vireo::schema
