#pragma once

#include "Rights.h"

#include <QList>
#include <QString>

namespace vireo {

// The Management Section's rights tabs: one per section, its caption, the section's main
// box and the detailed boxes that set each flag. Tabs whose caption begins with "xx-" are
// hidden; flags without a box are kept as stored.
struct RightsBox
{
    Flag flag;
    QString caption;
    bool hidden = false;
};

struct RightsSection
{
    int section;
    QString tab;
    QList<RightsBox> boxes; // the first is the main box (Rvw)
};

const QList<RightsSection> &rightsSections();

} // namespace vireo
