#pragma once

#include <QDate>

namespace vireo::bench {

class BenchRun;

// What the supplier accounts screen does: saving a voucher of three lines, picking a supplier
// on a voucher line, and laying out the ledger of the supplier with the most rows. Nothing is
// timed when the database has no supplier ledger rows.
void addAccountsRows(BenchRun &run, const QDate &today);

} // namespace vireo::bench
