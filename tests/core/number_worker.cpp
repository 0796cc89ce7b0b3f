// A workstation that takes numbers: opens its own connection and stores `count` numbers of
// one series, each in its own transaction, as a counter saving documents would.
// Usage: number_worker URL COUNT   (the workstation's name comes from VIREO_COMPUTER_NAME)
#include "Workstation.h"
#include "db/NumberAllocator.h"

#include <QCoreApplication>
#include <QTextStream>

using namespace vireo;

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() != 3)
        return 2;
    try {
        Database db;
        db.open(ConnectionUrl::parse(args[1]));
        const QString computer = workstation::computerName();
        const int count = args[2].toInt();
        const NumberSeries series {QStringLiteral("Numbers"), QStringLiteral("N"), {}, {}};
        for (int i = 0; i < count; ++i) {
            allocateNumber(db, series, [&](qint64 n) {
                db.exec(
                    QStringLiteral("INSERT INTO Numbers (N, CompN) VALUES (?, ?)"), {n, computer});
            });
        }
    } catch (const DbError &error) {
        QTextStream(stderr) << error.message() << '\n';
        return 1;
    }
    return 0;
}
