#pragma once

#include "db/Database.h"

namespace vireo::schema {

// Schema step 9: the pharmacy. Items, makers, suppliers and batches; purchases, purchase
// returns, sales and sale returns (a header and its lines each); each workstation's lines of
// a document being typed; and the views the pharmacy screens read.
void createPharmacyTables(Database &db, bool ignoreErrors = false);

// The pharmacy's views, each dropped and made again (the expiry list included).
void createPharmacyViews(Database &db, bool ignoreErrors = false);

// The expiry list: one row per item batch with its maker's number and name.
QString expiryListSelect();

// Names of the pharmacy's views, in the order they are made.
QStringList pharmacyViewNames();

} // namespace vireo::schema
