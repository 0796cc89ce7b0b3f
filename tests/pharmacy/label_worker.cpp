// A workstation printing bar-code labels over and over, for the test of two workstations
// printing at once: each run must read back its own labels only.
// Usage: label_worker URL COMPUTER CODE ROUNDS
// Prints "started" once connected. Exits 0 when every run read back its own labels, 4 when a
// run read another's, 1 on any other error.
#include "BarcodeLabels.h"
#include "Rights.h"
#include "StockCard.h"

#include <QCoreApplication>
#include <QTextStream>

using namespace vireo;
using namespace vireo::pharmacy;
using namespace Qt::StringLiterals;

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() != 5)
        return 2;
    currentUser().rights.set(MedicineSection, Flag::RC, true);
    QTextStream out(stdout);
    try {
        Database db;
        db.open(ConnectionUrl::parse(args[1]));
        out << "started" << Qt::endl;
        BarcodeLabels labels(db, args[2]);
        LabelOptions options;
        options.printCode = true;
        options.byCode = true;
        options.layout = LabelLayout::Thermal;
        options.columns = 2;
        const QString expected = u'*' + args[3].toUpper() + u'*';
        for (int round = 0; round < args[4].toInt(); ++round) {
            // Three copies of the item, then two: five labels on three rows each time.
            const LabelPrint print =
                labels.print({{args[3], QString::number(3 + round % 2 * 2)}}, args[2], options);
            const int copies = 3 + round % 2 * 2;
            int found = 0;
            for (const QVariantList &row : print.data.rows) {
                for (int p = 0; p < 2; ++p) {
                    const QString barcode = row.at(2 * p).toString();
                    if (barcode.isEmpty())
                        continue;
                    if (barcode != expected || row.at(4 + p).toString() != args[2].toUpper())
                        return 4;
                    ++found;
                }
            }
            if (found != copies)
                return 4;
        }
    } catch (const std::exception &error) {
        QTextStream(stderr) << error.what() << Qt::endl;
        return 1;
    }
    return 0;
}
