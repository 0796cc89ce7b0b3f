#pragma once

#include "Billing.h"
#include "LabOrders.h"
#include "Registration.h"

#include <QTextStream>

namespace vireo::bench {

class BenchRun;

// A counter's two documents: a visit with its bill, and a lab order of two tests.
class Counter
{
public:
    Counter(Database &db, const QString &computer);

    SavedVisit saveVisit(int i, const QDate &today);
    void saveLabOrder(const QString &mrNumber);

    Registration registration;
    Billing billing;
    LabOrders lab;
};

// What a reception counter does all day: clearing the screen, saving visits and lab orders,
// finding patients, a visit's ledger and a day's revenue.
void addReceptionRows(BenchRun &run, const QDate &today);
// With VIREO_BENCH_TRACE: the slowest statements of both saves.
void traceReceptionSaves(BenchRun &run, const QDate &today, QTextStream &out);

} // namespace vireo::bench
