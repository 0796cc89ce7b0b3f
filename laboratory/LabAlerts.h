#pragma once

#include "db/Database.h"

#include <QDate>

// Alerts for tests added to a lab invoice after it was first saved.
namespace vireo {

// Alerts are kept for 30 days: those of invoices dated before then are removed.
inline constexpr int AlertKeepDays = 30;
void purgeOldAlerts(Database &db, const QDate &today);

} // namespace vireo
