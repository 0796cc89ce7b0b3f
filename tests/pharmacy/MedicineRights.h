#pragma once

// The signed-in user may do everything in the medicine section, as the pharmacy's tests start.
#include "Rights.h"
#include "StockCard.h"

namespace vireo::test {

inline void grantAllMedicineRights()
{
    for (int f = 0; f < FlagCount; ++f)
        currentUser().rights.set(pharmacy::MedicineSection, Flag(f), true);
}

} // namespace vireo::test
