#pragma once

#include "report/ReportLayout.h"

namespace vireo::test {

// Compares a report's text dump with tests/fixtures/golden/<name>; VIREO_UPDATE_GOLDEN=1
// rewrites the file first (read the diff before committing it). Fails the running test on
// a difference.
void compareWithGolden(const report::ReportLayout &layout, const QString &name);

} // namespace vireo::test
