// A sale counter: sells one pack of an item's batch in one transaction, as the sale screen
// saves. It writes its line, waits HOLD_MS (so that two workers overlap), then recounts.
// Usage: sale_worker URL INVOICE CODE BATCH HOLD_MS
// Exits 0 when sold, 3 when refused for want of stock, 1 on any other error.
#include "StockLedger.h"
#include "db/Transaction.h"

#include <QCoreApplication>
#include <QDate>
#include <QTextStream>
#include <QThread>

using namespace vireo;
using namespace vireo::pharmacy;
using namespace Qt::StringLiterals;

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() != 6)
        return 2;
    try {
        Database db;
        db.open(ConnectionUrl::parse(args[1]));
        const int invoice = args[2].toInt();
        Transaction save(db);
        db.exec(u"INSERT INTO InvM (InvNo, RNDT, Dat) VALUES (?, ?, ?)"_s,
            {invoice, u"W%1"_s.arg(invoice), QDate(2026, 12, 14)});
        db.exec(u"INSERT INTO Invoice (SNO, InvNo, Code, Batch, Qty, Units) "
                "VALUES (1, ?, ?, ?, 1, 0)"_s,
            {invoice, args[3], args[4]});
        QThread::msleep(args[5].toULong());
        StockLedger(db).recountForSave({{args[3], args[4]}});
        save.commit();
    } catch (const StockShortage &) {
        return 3;
    } catch (const DbError &error) {
        QTextStream(stderr) << error.message() << '\n';
        return 1;
    }
    return 0;
}
