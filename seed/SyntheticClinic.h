#pragma once

#include "db/Database.h"

#include <QDate>
#include <functional>

// Years of a busy clinic's data, written fast: about 400 visits a day, each with the
// consultant's fee and the default charge, half of them with a lab order of two tests whose
// results were entered, and a pharmacy selling to them (SyntheticPharmacy.h). Rows are written in
// bulk, a day per transaction, with the same columns the screens write.
namespace vireo {

struct ScaleSummary
{
    int days = 0;
    qint64 visits = 0;
    qint64 labInvoices = 0;
    qint64 sales = 0; // pharmacy invoices
    qint64 rows = 0;
};

// Fills `years` years up to `lastDay` into a database without visits (the clinic's lists
// are added first when missing). `progress` hears of each finished month.
ScaleSummary seedScale(Database &db, const QDate &lastDay, double years, int visitsPerDay = 400,
    const std::function<void(const QString &)> &progress = {});

} // namespace vireo
