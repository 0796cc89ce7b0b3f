#include "MasterScreens.h"

#include "CommandRunner.h"
#include "Messages.h"
#include "Rights.h"
#include "report/ReportLauncher.h"

#include <QDialog>

namespace vireo {

using namespace Qt::StringLiterals;

void deleteMasterRecord(qint64 id, const std::function<std::optional<QString>(Database &)> &refusal,
    const std::function<void(Database &)> &remove, const std::function<void()> &after)
{
    if (!checkRight({MasterRecordsSection, Flag::Rdlt}) || id < 0)
        return;
    runCommand([&] {
        Database &db = SharedConnection();
        if (const auto reason = refusal(db)) {
            Messages::instance().critical(u"Records"_s, *reason);
            return;
        }
        if (!Messages::instance().confirm(u"Delete"_s, u"Do you want to delete this record?"_s))
            return;
        remove(db);
        after();
    });
}

void printMasterList(QDialog *screen, const QString &report, const QString &query)
{
    if (!checkRight({MasterRecordsSection, Flag::RRPt}))
        return;
    QWidget *owner = screen->parentWidget();
    screen->close();
    runCommand([&] {
        report::SetReportHeader(SharedConnection(), report, query, {}, true, true, false, owner);
    });
}

} // namespace vireo
