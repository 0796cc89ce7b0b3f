#pragma once

#include <QDate>

namespace vireo::bench {

class BenchRun;

// Patient search in every way a desk types, the accounts lookup, and the doctor's page: the
// day's list, a patient's earlier visits, saving notes and the medicine pick list.
void addDoctorRows(BenchRun &run, const QDate &today);

} // namespace vireo::bench
