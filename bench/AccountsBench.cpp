// The supplier accounts' rows of the benchmark.
#include "AccountsBench.h"

#include "BenchRun.h"
#include "CashBook.h"
#include "SupplierLedger.h"
#include "SupplierLedgerReport.h"

using namespace Qt::StringLiterals;

namespace vireo::bench {
namespace {

// Suppliers by their number of ledger rows, the busiest first.
QList<qint64> busiestSuppliers(Database &db, int count)
{
    QList<qint64> suppliers;
    QSqlQuery rows = db.exec(u"SELECT SID FROM SuppAcc GROUP BY SID ORDER BY COUNT(*) DESC, SID"_s +
        db.dialect().limitClause(count));
    while (rows.next())
        suppliers << rows.value(0).toLongLong();
    return suppliers;
}

// The cash book of the month before `today` and one head's movements in it: the list, and the
// opening and closing balances that add up every movement before.
void addCashBookRows(BenchRun &run, const QDate &today)
{
    Database &db = run.db();
    const QDate to = today.addDays(-today.day());
    const QDate from = to.addDays(1 - to.day());
    const int runs = std::max(5, run.iterations() / 10);
    run.add(u"Cash book of a month (list, opening and closing balance)"_s, runs, false, [&](int) {
        const auto [sql, values] = accounts::CashBook::periodListQuery(from, to);
        QSqlQuery rows = db.exec(sql, values);
        readAll(rows);
        accounts::CashBook book(db);
        book.openingBalance(from);
        book.closingBalance(to);
    });
    accounts::AccountCriteria criteria;
    criteria.dates = std::pair {from, to};
    criteria.head = u"Bank Deposit"_s;
    run.add(u"Account-head list of a month"_s, runs, false, [&](int) {
        const auto [sql, values] = accounts::CashBook::accountListQuery(db.dialect(), criteria);
        QSqlQuery rows = db.exec(sql, values);
        readAll(rows);
    });
}

} // namespace

void addAccountsRows(BenchRun &run, const QDate &today)
{
    Database &db = run.db();
    addCashBookRows(run, today);
    const QList<qint64> suppliers = busiestSuppliers(db, 3);
    if (suppliers.size() < 3)
        return;
    SectionRights rights;
    rights.set(accounts::SupplierLedgerSection, Flag::RD, true);
    accounts::SupplierLedger ledger(db, rights);
    const int iterations = run.iterations();

    // The busiest supplier and two more, each paid a little.
    run.add(u"Save a 3-line voucher"_s, iterations, true, [&](int i) {
        accounts::VoucherSave voucher;
        voucher.date = today;
        voucher.tag = u"BENCH%1"_s.arg(i);
        voucher.computer = u"BENCH"_s;
        for (const qint64 supplier : suppliers) {
            accounts::VoucherLine line;
            line.supplier = supplier;
            line.details = u"Cash Paid"_s;
            line.paid = Decimal::fromInt(100 + i);
            line.received = Decimal();
            line.balance = Decimal();
            voucher.lines << line;
        }
        ledger.saveVoucher(voucher);
    });

    // Enter on a supplier of the search list: the duplicate check, its balance, the sheet row.
    accounts::VoucherSheet sheet(db, u"BENCH"_s, 0);
    sheet.prepare();
    run.add(u"Pick a supplier on a voucher line"_s, iterations, true,
        [&](int i) { sheet.pickSupplier(0, suppliers[i % suppliers.size()], today); });

    const int reports = std::max(5, iterations / 20);
    run.add(
        u"Load the busiest supplier's ledger (laid out for printing)"_s, reports, false, [&](int) {
            accounts::supplierLedgerReport(
                db, suppliers.first(), accounts::LedgerClosing::HighestEntry);
        });
    sheet.clear();
}

} // namespace vireo::bench
