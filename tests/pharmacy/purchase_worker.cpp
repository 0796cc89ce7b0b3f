// Another workstation buying from or returning to a supplier: it types one line on its own
// connection and saves the card, saying so on its first line of output before it starts.
// Usage: purchase_worker URL COMPUTER purchase|return SUPPLIER CODE BATCH QTY
// Exits 0 when saved, 3 when refused, 1 on any other error.
#include "CommandRunner.h"
#include "PurchaseCard.h"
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
    if (args.size() != 8)
        return 2;
    for (int f = 0; f < FlagCount; ++f)
        currentUser().rights.set(MedicineSection, Flag(f), true);
    QTextStream out(stdout);
    try {
        Database db;
        db.open(ConnectionUrl::parse(args[1]));
        out << "started" << Qt::endl;
        PurchaseCard card(
            db, args[3] == u"return"_s ? CardKind::Return : CardKind::Purchase, args[2], 1);
        card.setSupplier(args[4].toLongLong());
        TypedLine line;
        line.code = args[5];
        line.batch = args[6];
        line.expiry = QDate(2028, 1, 1);
        line.retail = u"120"_s;
        line.tradePrice = u"100"_s;
        line.qty = args[7];
        line.extraDiscount = u"10"_s;
        card.commitLine(line);
        card.save();
    } catch (const CommandRefused &refused) {
        QTextStream(stderr) << refused.text() << '\n';
        return 3;
    } catch (const DbError &error) {
        QTextStream(stderr) << error.message() << '\n';
        return 1;
    }
    return 0;
}
