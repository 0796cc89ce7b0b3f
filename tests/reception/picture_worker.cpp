// A laboratory room that adds test pictures to one visit as fast as it can, by the same
// logic the special diagnostics screen calls.
// Usage: picture_worker URL PID MRNUMBER COUNT   (the room's name from VIREO_COMPUTER_NAME)
#include "LabExtra.h"
#include "Rights.h"
#include "Workstation.h"

#include <QCoreApplication>
#include <QTextStream>

using namespace vireo;

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() != 5)
        return 2;
    const QString computer = workstation::computerName();
    currentUser().rights.set(LaboratorySection, Flag::RSav, true);
    try {
        Database db;
        db.open(ConnectionUrl::parse(args[1]));
        LabExtra lab(db, computer);
        // The bytes need not be a picture here: the numbering is what is raced.
        const QByteArray bytes = computer.toUtf8().repeated(100);
        for (int i = 0; i < args[4].toInt(); ++i)
            lab.addImage(
                args[2].toLongLong(), args[3], QStringLiteral("%1 %2").arg(computer).arg(i), bytes);
    } catch (const std::exception &error) {
        QTextStream(stderr) << computer << ": " << error.what() << '\n';
        return 1;
    }
    return 0;
}
