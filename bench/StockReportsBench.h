#pragma once

#include <QDate>

namespace vireo::bench {

class BenchRun;

// The stock reports and the label screen: an item looked up by code or the start of its name
// for a label, a month's movement list, the main-store ledger of a busy issued item over a
// year, its sub-section's ledger, and present stock of every item. Nothing is timed when the
// database has no issues.
void addStockReportRows(BenchRun &run, const QDate &today);

} // namespace vireo::bench
