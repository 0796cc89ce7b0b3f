#include "LabAlerts.h"

namespace vireo {

using namespace Qt::StringLiterals;

void purgeOldAlerts(Database &db, const QDate &today)
{
    // Probes each alert's invoice by its key rather than listing every old invoice.
    db.exec(u"DELETE FROM TestAlert WHERE EXISTS (SELECT 1 FROM Lab WHERE Lab.InvNo = "
            "TestAlert.InvNo AND Lab.Dat < ?)"_s,
        {today.addDays(-AlertKeepDays)});
}

} // namespace vireo
