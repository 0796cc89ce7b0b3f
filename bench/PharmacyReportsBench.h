#pragma once

#include <QDate>

namespace vireo::bench {

class BenchRun;

// The pharmacy's document views and its sale and purchase reports: showing a saved invoice as
// the invoice view does (paging from the newest), and a month of sales item wise (detailed and
// grouped) and as invoice summary, and a month of purchases, each with its totals. Nothing is
// timed when the database has no sales.
void addPharmacyReportRows(BenchRun &run, const QDate &today);

} // namespace vireo::bench
