// A workstation posting to the supplier ledger: ROUNDS times, alternately a new voucher (paying
// supplier 5 and receiving from supplier 6) and a purchase card on credit for supplier 5, each
// in one transaction as the screens save them. Card numbers are WORKER * 1000 + round.
// Usage: ledger_worker URL WORKER ROUNDS
// Exits 0 when every save went through, 1 on any error.
#include "SupplierLedger.h"
#include "db/Transaction.h"

#include <QCoreApplication>
#include <QTextStream>

using namespace vireo;
using namespace vireo::accounts;
using namespace Qt::StringLiterals;

namespace {

VoucherLine line(qint64 supplier, const char *paid, const char *received)
{
    VoucherLine line;
    line.supplier = supplier;
    line.details = u"Cash Paid"_s;
    line.paid = Decimal::parse(QString::fromLatin1(paid));
    line.received = Decimal::parse(QString::fromLatin1(received));
    line.balance = Decimal();
    return line;
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() != 4)
        return 2;
    const int worker = args[2].toInt();
    const int rounds = args[3].toInt();
    const QString computer = u"WS%1"_s.arg(worker);
    SectionRights rights;
    rights.set(SupplierLedgerSection, Flag::RD, true);
    try {
        Database db;
        db.open(ConnectionUrl::parse(args[1]));
        QTextStream(stdout) << "started" << Qt::endl;
        SupplierLedger ledger(db, rights);
        for (int round = 0; round < rounds; ++round) {
            // Dates out of order, so that saves recompute rows others posted later.
            const QDate date(2026, 12, 1 + (round * 7 + worker) % 28);
            if (round % 2 == 0) {
                VoucherSave voucher;
                voucher.date = date;
                voucher.tag = u"V%1-%2"_s.arg(worker).arg(round);
                voucher.user = worker;
                voucher.computer = computer;
                voucher.lines = {line(5, "1.01", "0"), line(6, "0", "2.02")};
                ledger.saveVoucher(voucher);
            } else {
                Transaction save(db);
                ledger.lockSuppliers({5});
                CardPosting posting;
                posting.card = worker * 1000 + round;
                posting.supplier = 5;
                posting.supplierName = u"City Traders"_s;
                posting.total = *Decimal::parse(u"10.10"_s);
                posting.onCash = false;
                posting.date = date;
                posting.user = worker;
                posting.computer = computer;
                posting.tag = u"C%1-%2"_s.arg(worker).arg(round);
                ledger.postCard(posting);
                save.commit();
            }
        }
    } catch (const DbError &error) {
        QTextStream(stderr) << error.message() << '\n';
        return 1;
    } catch (const std::exception &error) {
        QTextStream(stderr) << error.what() << '\n';
        return 1;
    }
    return 0;
}
