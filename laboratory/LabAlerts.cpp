#include "LabAlerts.h"

namespace vireo {

using namespace Qt::StringLiterals;

void purgeOldAlerts(Database &db, const QDate &today)
{
    db.exec(u"DELETE FROM TestAlert WHERE InvNo IN (SELECT InvNo FROM Lab WHERE Dat < ?)"_s,
        {today.addDays(-AlertKeepDays)});
}

} // namespace vireo
