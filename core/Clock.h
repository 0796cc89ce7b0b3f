#pragma once

#include <QDateTime>

namespace vireo {

// The program's one source of time. Tests set it to play month ends, expiry dates and the
// first login of a day.
class Clock
{
public:
    static QDateTime now();
    static QDate today() { return now().date(); }
    // Freezes the clock at `moment` (local time) until reset.
    static void setFixed(const QDateTime &moment);
    // Moves a frozen clock forward.
    static void advance(qint64 milliseconds);
    static void reset();
    static bool isFixed();
};

} // namespace vireo
