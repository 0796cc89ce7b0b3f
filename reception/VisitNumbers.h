#pragma once

#include "db/Database.h"

#include <QDate>

// MR numbers: the visit's year and month, a dash and a five-digit serial that restarts
// every month ("202612-00007").
namespace vireo {

// The last serial a month can hold: the serial has five digits.
inline constexpr int MaxMonthSerial = 99999;

// "Dec-2026": the month key stored with each visit.
QString visitMonthKey(const QDate &visitDate);
// The next serial of the visit date's month (largest + 1, or 1).
int nextMonthSerial(Database &db, const QDate &visitDate);
// The MR number of a serial in the visit date's month.
QString mrNumber(const QDate &visitDate, int serial);
// The refusal of a visit in a month whose serials are all taken.
QString noMoreVisitNumbersText(const QDate &visitDate);
// The MR number the next visit of that date would get (a preview; saving allocates).
QString previewMrNumber(Database &db, const QDate &visitDate);

} // namespace vireo
