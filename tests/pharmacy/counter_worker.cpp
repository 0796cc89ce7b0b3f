// A pharmacy counter on its own connection, as another workstation.
// Usage:
//   counter_worker URL COMPUTER last PATIENT CODE BATCH PIECES
//     types one sale line of PIECES pieces, says "ready", waits for a line on its input, then
//     saves. Exits 0 when saved, 3 when refused (the refusal's title and text on stdout).
//   counter_worker URL COMPUTER random PATIENT SEED
//     sells random invoices of 1 to 3 lines (packs and loose pieces) from the batches in
//     stock, now and then returning part of its last sale, until no stock is left. Prints
//     "sales N refused N returns N" and exits 0; 1 on any other error.
#include "CommandRunner.h"
#include "Rights.h"
#include "SaleDocument.h"

#include <QCoreApplication>
#include <QRandomGenerator>
#include <QTextStream>

#include <cstdio>

using namespace vireo;
using namespace vireo::pharmacy;
using namespace Qt::StringLiterals;

namespace {

TypedSaleLine lineOf(const QString &code, const QString &batch, qint64 pieces, qint64 pack)
{
    const QuantityPair pair = pairOf(pieces, pack);
    TypedSaleLine line;
    line.code = code;
    line.batch = batch;
    line.retail = u"12.5"_s;
    line.qty = QString::number(pair.qty);
    line.units = QString::number(pair.units);
    line.discount = u"0"_s;
    return line;
}

void setPatient(SaleDocument &document, qint64 pid)
{
    const auto patient = document.patient(pid);
    document.setPatient(pid, patient ? patient->mrNumber : QString());
}

int lastPieces(Database &db, const QStringList &args, QTextStream &out)
{
    SaleInvoice invoice(db, args[2], 1);
    setPatient(invoice, args[4].toLongLong());
    const auto item = invoice.item(args[5]);
    invoice.commitLine(lineOf(args[5], args[6], args[7].toLongLong(), item ? item->pack : 1));
    out << "ready" << Qt::endl;
    char buffer[16];
    if (!std::fgets(buffer, sizeof buffer, stdin))
        return 2;
    try {
        invoice.save();
    } catch (const CommandRefused &refused) {
        out << refused.title() << '|' << refused.text() << Qt::endl;
        return 3;
    }
    return 0;
}

int randomSales(Database &db, const QStringList &args, QTextStream &out)
{
    const qint64 pid = args[4].toLongLong();
    QRandomGenerator random(args[5].toUInt());
    int sales = 0;
    int refused = 0;
    int returns = 0;
    qint64 lastSale = 0;
    for (int idle = 0; idle < 40;) {
        SaleInvoice invoice(db, args[2], 1);
        invoice.dropUnsaved();
        setPatient(invoice, pid);
        // The items that still have a batch in stock.
        QStringList codes;
        {
            QSqlQuery rows = db.exec(u"SELECT DISTINCT Code FROM BatchExpiry WHERE Qty > 0 OR "
                                     "Units > 0 ORDER BY Code"_s);
            while (rows.next())
                codes << rows.value(0).toString();
        }
        if (codes.isEmpty())
            break;
        const int wanted = 1 + random.bounded(3);
        for (int n = 0; n < wanted; ++n) {
            const QString code = codes.at(random.bounded(int(codes.size())));
            const auto batch = invoice.proposedBatch(code);
            const auto item = invoice.item(code);
            if (!batch || !item || invoice.lineOf(code, batch->batch))
                continue;
            // Packs now and then, loose pieces mostly, never more than the shelf showed.
            const qint64 pieces = std::min<qint64>(batch->pieces(),
                random.bounded(4) == 0 ? item->pack * (1 + random.bounded(2))
                                       : 1 + random.bounded(int(item->pack)));
            try {
                invoice.commitLine(lineOf(code, batch->batch, pieces, item->pack));
            } catch (const CommandRefused &) {
                // Another counter took the pieces since the batch was proposed.
            }
        }
        if (invoice.lines().isEmpty()) {
            ++idle;
            continue;
        }
        try {
            lastSale = invoice.save().number;
            ++sales;
            idle = 0;
        } catch (const CommandRefused &) {
            ++refused;
            ++idle;
            continue;
        }
        if (random.bounded(5) != 0)
            continue;
        // The patient brings part of the last sale back: its first line, one piece less.
        SaleReturn back(db, args[2], 1);
        if (!back.loadInvForRet(lastSale))
            return 1;
        while (back.lines().size() > 1)
            back.removeLine(int(back.lines().size()) - 1);
        const SaleLine first = back.lines().first();
        if (first.pieces() > 1) {
            TypedSaleLine lower = lineOf(first.code, first.batch, first.pieces() - 1, first.pack);
            back.commitLine(lower, 0);
        }
        try {
            back.save();
            ++returns;
        } catch (const CommandRefused &) {
            ++refused;
        }
    }
    out << "sales " << sales << " refused " << refused << " returns " << returns << Qt::endl;
    return 0;
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() < 6)
        return 2;
    for (int f = 0; f < FlagCount; ++f)
        currentUser().rights.set(MedicineSection, Flag(f), true);
    currentUser().name = u"counter"_s;
    QTextStream out(stdout);
    try {
        Database db;
        db.open(ConnectionUrl::parse(args[1]));
        if (args[3] == u"last"_s && args.size() == 8)
            return lastPieces(db, args, out);
        if (args[3] == u"random"_s)
            return randomSales(db, args, out);
        return 2;
    } catch (const CommandRefused &refused) {
        QTextStream(stderr) << refused.title() << ": " << refused.text() << '\n';
        return 1;
    } catch (const DbError &error) {
        QTextStream(stderr) << error.message() << '\n';
        return 1;
    }
}
