// A workstation saving to the bank ledger and the cash book.
// Usage: bank_worker URL WORKER ROUNDS
//   ROUNDS > 0: ROUNDS entries, alternately on banks 1 and 2, deposits of 10.01 and every
//   third a withdrawal of 1.01, with dates out of order.
//   ROUNDS = 0: one opening capital of WORKER * 100; prints "saved" or "refused".
// Exits 0 when every save went through (or was refused as it should be), 1 on any error.
#include "BankLedger.h"
#include "CashBook.h"

#include <QCoreApplication>
#include <QTextStream>

using namespace vireo;
using namespace vireo::accounts;
using namespace Qt::StringLiterals;

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() != 4)
        return 2;
    const int worker = args[2].toInt();
    const int rounds = args[3].toInt();
    try {
        Database db;
        db.open(ConnectionUrl::parse(args[1]));
        if (rounds == 0) {
            try {
                CashBook(db).saveOpeningCapital(QString::number(worker * 100), QDate(2026, 12, 14));
                QTextStream(stdout) << "saved" << Qt::endl;
            } catch (const LedgerRefused &refused) {
                if (refused.title() != RecordExistsTitle)
                    throw;
                QTextStream(stdout) << "refused" << Qt::endl;
            }
            return 0;
        }
        BankLedger ledger(db);
        for (int round = 0; round < rounds; ++round) {
            const bool withdrawal = round % 3 == 2;
            ledger.saveEntry({withdrawal ? EntryKind::Withdrawal : EntryKind::Deposit, std::nullopt,
                QString::number(ledger.nextEntryNumber()), 1 + round % 2,
                QDate(2026, 12, 1 + (round * 7 + worker) % 28), u"W%1 R%2"_s.arg(worker).arg(round),
                withdrawal ? u"1.01"_s : u"10.01"_s});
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
