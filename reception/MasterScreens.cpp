/*
 * Builds the common frame of the master screens and carries out their delete and print commands.
 * The buttons are enabled by the user's rights once, at layout, and the delete and print functions
 * check the right again when they run. What differs between screens comes in as functions or a
 * report query. Close is connected here; the other buttons are returned without a click handler.
 */
#include "MasterScreens.h"

#include "CommandRunner.h"
#include "Messages.h"
#include "Rights.h"
#include "report/ReportLauncher.h"

#include "KeyFilters.h"

#include <QDialog>
#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>

namespace vireo {

using namespace Qt::StringLiterals;

MasterCommands layOutMasterScreen(QDialog *screen, QLayout *fields, QWidget *grid)
{
    const MasterCommands commands {commandButton(screen, u"cmdSave"_s, u"Save"_s),
        commandButton(screen, u"cmdEdit"_s, u"Edit"_s),
        commandButton(screen, u"cmdDelete"_s, u"Delete"_s),
        commandButton(screen, u"cmdPrint"_s, u"Print"_s),
        commandButton(screen, u"cmdClear"_s, u"Clear"_s)};
    commands.edit->setToolTip(u"Update the selected record"_s);
    auto *close = commandButton(screen, u"cmdClose"_s, u"Close"_s);
    QObject::connect(close, &QPushButton::clicked, screen, &QDialog::close);
    auto *buttons = new QHBoxLayout;
    for (QPushButton *b :
        {commands.save, commands.edit, commands.remove, commands.print, commands.clear, close})
        buttons->addWidget(b);
    auto *layout = new QVBoxLayout(screen);
    layout->addLayout(fields);
    // The stretch of 1 gives the grid the spare height; the fields and buttons have none.
    layout->addWidget(grid, 1);
    layout->addLayout(buttons);

    // Clear and Close depend on no right and stay as created.
    const SectionRights &rights = currentUser().rights;
    commands.save->setEnabled(rights.has(MasterRecordsSection, Flag::RSav));
    commands.edit->setEnabled(rights.has(MasterRecordsSection, Flag::REDT));
    commands.remove->setEnabled(rights.has(MasterRecordsSection, Flag::Rdlt));
    commands.print->setEnabled(rights.has(MasterRecordsSection, Flag::RRPt));
    return commands;
}

void deleteMasterRecord(qint64 id, const std::function<std::optional<QString>(Database &)> &refusal,
    const std::function<void(Database &)> &remove, const std::function<void()> &after)
{
    // A negative id counts as no selected row and ends quietly; 0 passes.
    if (!checkRight({MasterRecordsSection, Flag::Rdlt}) || id < 0)
        return;
    runCommand([&] {
        Database &db = SharedConnection();
        // The refusal comes before the question, so nobody confirms a delete that is then turned
        // down.
        if (const auto reason = refusal(db)) {
            Messages::instance().critical(u"Records"_s, *reason);
            return;
        }
        if (!Messages::instance().confirm(u"Delete"_s, u"Do you want to delete this record?"_s))
            return;
        // If the removal throws, the follow-up step is skipped.
        remove(db);
        after();
    });
}

void printMasterList(QDialog *screen, const QString &report, const QString &query)
{
    if (!checkRight({MasterRecordsSection, Flag::RRPt}))
        return;
    // The parent is read before closing, since a dialog set to delete itself on close must not be
    // used afterwards. The report then gets an owner that outlives the screen's closing.
    QWidget *owner = screen->parentWidget();
    screen->close();
    runCommand([&] {
        report::SetReportHeader(SharedConnection(), report, query, {}, true, true, false, owner);
    });
}

} // namespace vireo
