#pragma once

#include <QDate>

namespace vireo::bench {

class BenchRun;

// What the pharmacy counter and the stock card do: finding an item by the start of its name
// or by its code with the batches in stock, recounting a busy item, and the stock card's
// reports. Nothing is timed when the database has no items.
void addPharmacyRows(BenchRun &run, const QDate &today);

} // namespace vireo::bench
