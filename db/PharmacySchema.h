#pragma once

#include "db/Database.h"

#include <functional>

namespace vireo::schema {

// Schema step 9: the pharmacy. Items, makers, suppliers and batches; purchases, purchase
// returns, sales and sale returns (a header and its lines each); each workstation's lines of
// a document being typed; and the views the pharmacy screens read.
void createPharmacyTables(Database &db, bool ignoreErrors = false);

// Step 9 on a database that may have pharmacy tables of the older system: each is brought to
// the layout above (columns added, nulls given their defaults, scratch tables made again with
// a key per line, keys and the link of lines to their document added), then what is missing
// is created. Rows that stand in the way of a key (two items of one code, lines without their
// document) are kept, named through `report`, and that key is left out.
void upgradePharmacyTables(Database &db, const std::function<void(const QString &)> &report);

// Schema step 10: the supplier ledger (one row per posting of a purchase, a purchase return
// or a voucher line) and each workstation's voucher sheet.
void createSupplierLedgerTables(Database &db, bool ignoreErrors = false);

// Schema step 14: the indexes of the sale and purchase reports' filters, and the pharmacy's
// views made again (the documents' moment as a real date and time, summaries with their
// totals before discount).
void createPharmacyReportObjects(Database &db, bool ignoreErrors = false);
// Schema step 17: what the lines of each item and batch have moved, kept by the line tables'
// triggers (StockMoved per item, BatchMoved per batch), filled from the lines there are.
void createStockMoves(Database &db, bool ignoreErrors = false);

// Statements that set StockMoved and BatchMoved again from every line.
QStringList stockMovesFromLines();

// The pharmacy's views, each dropped and made again (the expiry list included).
void createPharmacyViews(Database &db, bool ignoreErrors = false);

// The expiry list: one row per item batch with its maker's number and name.
QString expiryListSelect();

// Names of the pharmacy's views, in the order they are made.
QStringList pharmacyViewNames();

} // namespace vireo::schema
