// The stock reports' and labels' rows of the benchmark.
#include "StockReportsBench.h"

#include "BarcodeLabels.h"
#include "BenchRun.h"
#include "Rights.h"
#include "StockCard.h"
#include "StockPositions.h"

using namespace Qt::StringLiterals;

namespace vireo::bench {

// Times the label search and the stock reports on items that two queries pick first, by how many
// purchase and issue rows they have. Without purchases it returns before the user's rights are
// touched; without issues only the sub-section ledger is left out. The current user holds every
// flag of the medicine section until the saved copy is put back on the last line. The lambdas
// refer to locals, so they have to run before the function returns.
void addStockReportRows(BenchRun &run, const QDate &today)
{
    Database &db = run.db();
    // The item bought most often; and the item issued most often, with its section.
    QSqlQuery bought = db.exec(u"SELECT Purchase.Code, Stock.Name FROM Purchase INNER JOIN "
                               "Stock ON Stock.Code = Purchase.Code GROUP BY Purchase.Code, "
                               "Stock.Name ORDER BY COUNT(*) DESC"_s +
        db.dialect().limitClause(1));
    if (!bought.next())
        return;
    const QString code = bought.value(0).toString();
    const QString start = bought.value(1).toString().left(3);
    // Code and name start are read out beforehand, as finishing the query gives up its result.
    bought.finish();
    QSqlQuery issued = db.exec(u"SELECT IssueDet.Code, Stock.IssID FROM IssueDet INNER JOIN "
                               "Stock ON Stock.Code = IssueDet.Code GROUP BY IssueDet.Code, "
                               "Stock.IssID ORDER BY COUNT(*) DESC"_s +
        db.dialect().limitClause(1));
    // With no issues the code stays empty and the section 0; the same flag keeps both from being
    // used below.
    const bool issues = issued.next();
    const QString issuedCode = issues ? issued.value(0).toString() : QString();
    const qint64 section = issues ? issued.value(1).toLongLong() : 0;
    issued.finish();

    const CurrentUser kept = currentUser();
    for (int f = 0; f < FlagCount; ++f)
        currentUser().rights.set(pharmacy::MedicineSection, Flag(f), true);
    const int iterations = run.iterations();
    pharmacy::BarcodeLabels labels(db, u"BENCH"_s);
    // Even runs search by the code, odd ones by the first three characters of the name, so the row
    // mixes both.
    run.add(u"Labels: item by code or by the start of its name"_s, iterations, false,
        [&](int i) { labels.search(i % 2 == 0 ? code : start); });

    // A tenth of the iterations, but at least 3: 200 give 20, 10 give 3.
    const int reports = std::max(3, iterations / 10);
    pharmacy::StockPositions positions(db);
    const QDate monthStart(today.year(), today.month(), 1);
    run.add(u"Stock report: a month's purchases (every company)"_s, reports, false, [&](int) {
        pharmacy::MovementChoice choice;
        // The whole month before today's: on 15 March 2024, 1 to 29 February.
        choice.from = monthStart.addMonths(-1);
        choice.to = monthStart.addDays(-1);
        positions.movementList(choice);
    });
    run.add(u"Stock report: a month's sales (every company)"_s, reports, false, [&](int) {
        pharmacy::MovementChoice choice;
        choice.kind = pharmacy::Movement::Sales;
        choice.from = monthStart.addMonths(-1);
        choice.to = monthStart.addDays(-1);
        positions.movementList(choice);
    });
    run.add(u"Stock report: main-store ledger of the busiest item over a year"_s, reports, true,
        [&](int) { positions.mainStoreLedger(code, today.addYears(-1), today); });
    if (issues)
        run.add(
            u"Stock report: sub-section ledger of the busiest issued item (its whole history)"_s,
            reports, true, [&](int) { positions.subSectionLedger(issuedCode, section); });
    run.add(u"Stock report: present stock of every item"_s, reports, false,
        [&](int) { positions.presentStock(pharmacy::AllCompanies, {}); });
    currentUser() = kept;
}

} // namespace vireo::bench
