#pragma once

#include <QDate>

namespace vireo::bench {

class BenchRun;

// The stock reports and the label screen: an item looked up by code or the start of its name
// for a label, a month's movement lists, the main-store ledger of the busiest item over a
// year, the sub-section ledger of the busiest issued item (when there are issues), and present
// stock of every item. Nothing is timed when the database has no purchases.
void addStockReportRows(BenchRun &run, const QDate &today);

} // namespace vireo::bench
