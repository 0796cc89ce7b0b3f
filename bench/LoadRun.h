#pragma once

#include "db/Database.h"

#include <QTextStream>

namespace vireo::bench {

// One counter of the load run: visits with bills and lab orders for `seconds`, each save
// timed. Prints "visits labs errors", then the visit times, then the lab order times.
int runLoadCounter(const QString &url, int number, int seconds, QTextStream &out);
// The load run: `counters` processes at once, each a counter of its own.
void runLoad(Database &db, const QString &url, int counters, int seconds, QTextStream &out);

} // namespace vireo::bench
