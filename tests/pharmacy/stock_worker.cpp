// A second workstation for the races of the stock card: it runs one command on its own
// connection and says so on its first line of output before it starts.
// Usage: stock_worker URL sale INVOICE CODE BATCH   a sale of one pack, as the sale screen saves
//        stock_worker URL deleteItem CODE           the stock card's "Delete"
//        stock_worker URL saveItem CODE COMPANY     the stock card's "&Save" of a new item
//        stock_worker URL deleteCompany ID          the company's "&Delete"
// Exits 0 when done, 3 when refused, 1 on any other error.
#include "CommandRunner.h"
#include "PharmacyMasters.h"
#include "Rights.h"
#include "StockCard.h"
#include "StockLedger.h"
#include "db/Transaction.h"

#include <QCoreApplication>
#include <QDate>
#include <QTextStream>

using namespace vireo;
using namespace vireo::pharmacy;
using namespace Qt::StringLiterals;

namespace {

void sell(Database &db, int invoice, const QString &code, const QString &batch)
{
    Transaction save(db);
    StockLedger ledger(db);
    ledger.lockForSave({{code, batch}});
    db.exec(u"INSERT INTO InvM (InvNo, RNDT, Dat) VALUES (?, ?, ?)"_s,
        {invoice, u"W%1"_s.arg(invoice), QDate(2026, 12, 14)});
    db.exec(
        u"INSERT INTO Invoice (SNO, InvNo, Code, Batch, Qty, Units) VALUES (1, ?, ?, ?, 1, 0)"_s,
        {invoice, code, batch});
    ledger.recountForSave({{code, batch}});
    save.commit();
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() < 4)
        return 2;
    for (int f = 0; f < FlagCount; ++f)
        currentUser().rights.set(pharmacy::MedicineSection, Flag(f), true);
    QTextStream out(stdout);
    try {
        Database db;
        db.open(ConnectionUrl::parse(args[1]));
        out << "started" << Qt::endl;
        const QString command = args[2];
        if (command == u"sale"_s && args.size() == 6) {
            sell(db, args[3].toInt(), args[4], args[5]);
        } else if (command == u"deleteItem"_s) {
            StockCard(db).deleteItem(args[3]);
        } else if (command == u"saveItem"_s && args.size() == 5) {
            StockItem item;
            item.code = args[3];
            item.name = u"Item "_s + args[3];
            item.company = args[4].toLongLong();
            StockCard(db).save(item, {}, false);
        } else if (command == u"deleteCompany"_s) {
            if (PharmacyMasters(db, currentUser().rights).deleteCompany(args[3].toLongLong()))
                return 3;
        } else {
            return 2;
        }
    } catch (const CommandRefused &) {
        return 3;
    } catch (const StockShortage &) {
        return 3;
    } catch (const StockMissing &) {
        return 3;
    } catch (const DbError &error) {
        QTextStream(stderr) << error.message() << '\n';
        return 1;
    }
    return 0;
}
