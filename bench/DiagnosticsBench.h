#pragma once

#include <QDate>

namespace vireo::bench {

class BenchRun;

// Special diagnostics and general charges at registration, and the special diagnostics
// screen: a visit's findings and its test pictures.
void addDiagnosticsRows(BenchRun &run, const QDate &today);

} // namespace vireo::bench
