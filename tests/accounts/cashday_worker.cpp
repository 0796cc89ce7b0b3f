// A counter posting cash and reading the cash book while others do the same.
// Usage: cashday_worker URL WORKER ROUNDS
//   Each round posts a received amount on one of ten days of December 2026 (in its own
//   transaction); every third round also moves its previous posting to another day, every
//   fifth deletes its oldest one, and every fourth reads a closing balance.
// Exits 0 when every save and read went through, 1 on any error.
#include "CashBook.h"
#include "db/Transaction.h"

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
    const QString workstation = u"W%1"_s.arg(worker);
    const auto day = [](int n) {
        return QDate(2026, 12, 1 + n % 10);
    };
    try {
        Database db;
        db.open(ConnectionUrl::parse(args[1]));
        for (int round = 0; round < rounds; ++round) {
            Transaction transaction(db);
            db.exec(u"INSERT INTO PAccount (LOC, ACTNo, Dat, Details, AmtRec, CompN) VALUES "
                    "(4, 113, ?, 'Fee', ?, ?)"_s,
                {day(round * 7 + worker), u"%1.%2"_s.arg(worker * 10 + round).arg(round % 100),
                    workstation});
            if (round % 3 == 2)
                db.exec(u"UPDATE PAccount SET Dat = ? WHERE SNO = (SELECT MAX(SNO) FROM PAccount "
                        "WHERE CompN = ? AND SNO < (SELECT MAX(SNO) FROM PAccount WHERE CompN = "
                        "?))"_s,
                    {day(round + 3), workstation, workstation});
            if (round % 5 == 4)
                db.exec(u"DELETE FROM PAccount WHERE SNO = (SELECT MIN(SNO) FROM PAccount WHERE "
                        "CompN = ?)"_s,
                    {workstation});
            transaction.commit();
            if (round % 4 == 3)
                CashBook(db).closingBalance(day(round));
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
