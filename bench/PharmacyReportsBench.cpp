// The rows of the pharmacy's views and reports.
#include "PharmacyReportsBench.h"

#include "BenchRun.h"
#include "DataHelpers.h"
#include "DocumentView.h"
#include "PharmacyReports.h"
#include "Rights.h"
#include "StockCard.h"

#include <algorithm>

using namespace Qt::StringLiterals;

namespace vireo::bench {

// Times the invoice view and last month's sale and purchase reports by handing each call to the
// BenchRun as a lambda. The current user gets every flag of the medicine section for this and is
// put back as before at the end; the return on an empty InvM comes ahead of that change. The
// lambdas refer to locals, so they have to run before the function returns.
void addPharmacyReportRows(BenchRun &run, const QDate &today)
{
    Database &db = run.db();
    const qint64 highest = LargestNumber(db, u"InvM"_s, u"InvNo"_s);
    if (highest == 0)
        return;
    const CurrentUser kept = currentUser();
    for (int f = 0; f < FlagCount; ++f)
        currentUser().rights.set(pharmacy::MedicineSection, Flag(f), true);
    const int iterations = run.iterations();

    pharmacy::DocumentView view(db, pharmacy::DocumentKind::Sale);
    // Run 0 shows the highest number and each later run one lower, held at 1: with a highest of 3
    // the runs show 3, 2, 1, 1.
    run.add(u"Invoice view: show an invoice (header, lines, totals)"_s, iterations, false,
        [&](int i) { view.show(std::max<qint64>(1, highest - i)); });

    // The last whole month before today, as a month's report is asked for.
    const QDate first = QDate(today.year(), today.month(), 1).addMonths(-1);
    // On 15 March 2024 this gives 1 to 29 February.
    const QDate last = first.addMonths(1).addDays(-1);
    pharmacy::PharmacyReports reports(db);
    // Between 3 and 10 runs: 200 iterations give 10, 1 gives 3.
    const int runs = std::max(3, std::min(10, iterations));
    for (const auto &[name, layout] :
        {std::pair {u"Sale report: a month item wise, detailed (with its totals)"_s,
             pharmacy::SaleLayout::Detailed},
            std::pair {u"Sale report: a month item wise, grouped"_s, pharmacy::SaleLayout::Grouped},
            std::pair {u"Sale report: a month as invoice summary"_s,
                pharmacy::SaleLayout::InvoiceSummary}}) {
        pharmacy::SaleCriteria criteria;
        criteria.layout = layout;
        criteria.period =
            std::pair {QDateTime(first, QTime(0, 0)), QDateTime(last, QTime(23, 59, 59))};
        // The criteria are captured by value because they belong to one pass of the loop.
        run.add(name, runs, false, [&reports, criteria](int) { reports.saleListing(criteria); });
    }
    pharmacy::PurchaseCriteria purchases;
    purchases.dates = std::pair {first, last};
    run.add(u"Purchase report: a month detailed (with its totals)"_s, runs, false,
        [&](int) { reports.purchaseListing(purchases); });
    currentUser() = kept;
}

} // namespace vireo::bench
