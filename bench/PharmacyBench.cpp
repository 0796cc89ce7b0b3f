// The pharmacy's rows of the benchmark.
#include "PharmacyBench.h"

#include "BenchRun.h"
#include "DataHelpers.h"
#include "PurchaseCard.h"
#include "Rights.h"
#include "SaleDocument.h"
#include "StockCard.h"
#include "StockLedger.h"
#include "db/Transaction.h"

#include <QTextStream>

#include <map>
#include <memory>

using namespace Qt::StringLiterals;

namespace vireo::bench {
namespace {

// A row of the benchmark; with VIREO_BENCH_TRACE set, the slowest statements of one more run
// of it are printed too (its document typed beforehand by `prepare`).
void addTraced(BenchRun &run, const QString &name, int runs, bool writes,
    const std::function<void(int)> &operation, const std::function<void(int)> &prepare = {})
{
    run.add(name, runs, writes, operation);
    if (qEnvironmentVariableIsSet("VIREO_BENCH_TRACE")) {
        constexpr int traced = 1000000; // the run BenchRun::trace makes
        if (prepare)
            prepare(traced);
        QTextStream out(stdout);
        run.trace(name, operation, out);
    }
}

// The items a counter looks up: the ones with the most sale lines first, as counters ask for
// the busy items all day.
QStringList busiestCodes(Database &db, int count)
{
    QStringList codes;
    QSqlQuery rows = db.exec(u"SELECT Code FROM Invoice GROUP BY Code ORDER BY COUNT(*) DESC"_s +
        db.dialect().limitClause(count));
    while (rows.next())
        codes << rows.value(0).toString();
    return codes;
}

// The item search panel: items whose name starts with the typed text, in name order.
QString itemPrefixSearchSql(const Dialect &dialect)
{
    return u"SELECT Code, Name, Packing, Retail, Qty, Units, Pack FROM Stock WHERE "_s +
        dialect.likePredicate(u"Name"_s) + u" ORDER BY "_s + dialect.prefixOrder(u"Name"_s) +
        u", Code"_s + dialect.limitClause(50);
}

// A scanned bar code: the item and its batches with stock, the nearest expiry first.
void findItemByCode(Database &db, const QString &code)
{
    QSqlQuery item = db.exec(
        u"SELECT Code, Name, Packing, Retail, TP, Cost, Qty, Units, Pack FROM Stock WHERE Code = ?"_s,
        {code});
    readAll(item);
    QSqlQuery batches = db.exec(u"SELECT Batch, ExpDate, Qty, Units FROM BatchExpiry WHERE Code "
                                "= ? AND (Qty > 0 OR Units > 0) ORDER BY ExpDate, SNO"_s,
        {code});
    readAll(batches);
}

// The batch a sale line of the item would take: the one in stock expiring first.
QString batchInStock(Database &db, const QString &code)
{
    return db
        .scalar(u"SELECT Batch FROM BatchExpiry WHERE Code = ? AND (Qty > 0 OR Units > 0) "
                "ORDER BY ExpDate, SNO"_s +
                db.dialect().limitClause(1),
            {code})
        .value_or(QString())
        .toString();
}

// The sale counter: an item looked up with the batch a line would take, a five-line invoice and
// a two-line return saved through the screen's logic (lines typed beforehand).
void addSaleRows(BenchRun &run, const QStringList &busiest, const QString &commonStart)
{
    Database &db = run.db();
    const int iterations = run.iterations();
    const auto codeOf = [&](int i) {
        return busiest[i % busiest.size()];
    };
    const qint64 patient = db.scalar(u"SELECT MAX(PID) FROM PHistory"_s).value_or(0).toLongLong();
    if (patient == 0)
        return;
    pharmacy::SaleInvoice lookup(db, u"BENCH"_s, 1);
    run.add(u"Sale: item by bar code, with its batch proposal"_s, iterations, false, [&](int i) {
        const QString code = codeOf(i);
        lookup.item(code);
        lookup.proposedBatch(code);
        lookup.batchesWithStock(code);
    });
    run.add(u"Sale: items by the start of a name, with the first one's batch proposal"_s,
        iterations, false, [&](int) {
            const QList<pharmacy::SaleItem> items = lookup.searchItems(commonStart);
            if (!items.isEmpty())
                lookup.proposedBatch(items.first().code);
        });

    std::map<int, std::unique_ptr<pharmacy::SaleInvoice>> invoices;
    const auto typedInvoice = [&](int i) -> pharmacy::SaleInvoice & {
        auto &invoice = invoices[i];
        if (!invoice) {
            invoice = std::make_unique<pharmacy::SaleInvoice>(db, u"BENCH-S%1"_s.arg(i), 1);
            invoice->setPatient(patient, invoice->patient(patient)->mrNumber);
            for (int line = 0; invoice->lines().size() < 5 && line < busiest.size(); ++line) {
                const QString code = codeOf(i + line);
                const auto batch = invoice->proposedBatch(code);
                if (!batch || invoice->lineOf(code, batch->batch))
                    continue;
                // Two packs a line, so that a return can take one back twice.
                invoice->commitLine(
                    {code, batch->batch, batch->retail.toString(2), u"2"_s, u"0"_s, u"0"_s});
            }
        }
        return *invoice;
    };
    for (int i = 0; i < 2 * iterations; ++i)
        typedInvoice(i);
    QList<qint64> sold;
    addTraced(
        run, u"Save a 5-line sale invoice"_s, iterations, true,
        [&](int i) {
            const qint64 number = typedInvoice(i).save().number;
            if (i < iterations)
                sold << number; // the compared runs are rolled back
        },
        [&](int i) { typedInvoice(i); });

    std::map<int, std::unique_ptr<pharmacy::SaleReturn>> returns;
    const auto typedReturn = [&](int i) -> pharmacy::SaleReturn & {
        auto &back = returns[i];
        if (!back) {
            back = std::make_unique<pharmacy::SaleReturn>(db, u"BENCH-R%1"_s.arg(i), 1);
            back->loadInvForRet(sold.at(i % sold.size()));
            while (back->lines().size() > 2)
                back->removeLine(int(back->lines().size()) - 1);
            // One pack of each line: the compared run returns the second one.
            for (int line = 0; line < back->lines().size(); ++line) {
                const pharmacy::SaleLine &taken = back->lines().at(line);
                back->commitLine({taken.code, taken.batch, taken.retail.toString(2), u"1"_s, u"0"_s,
                                     taken.discount.toString(2)},
                    line);
            }
        }
        return *back;
    };
    if (sold.isEmpty())
        return;
    const int returnCount = int(sold.size());
    for (int i = 0; i < 2 * returnCount; ++i)
        typedReturn(i);
    addTraced(
        run, u"Save a 2-line sale return"_s, returnCount, true,
        [&](int i) { typedReturn(i).save(); }, [&](int i) { typedReturn(i); });
}

} // namespace

void addPharmacyRows(BenchRun &run, const QDate &today)
{
    Database &db = run.db();
    const QStringList busiest = busiestCodes(db, 20);
    if (busiest.isEmpty())
        return;
    const auto codeOf = [&](int i) {
        return busiest[i % busiest.size()];
    };
    const QString commonStart = LookupValue(db, u"Stock"_s, u"Name"_s, u"Code = ?"_s, {busiest[0]})
                                    .valueOr(QString())
                                    .toString()
                                    .left(3);
    const int iterations = run.iterations();
    for (const auto &[name, typed] : {std::pair {u"common: 3 letters"_s, commonStart},
             std::pair {u"rare: none match"_s, u"QXZ"_s}}) {
        run.add(u"Find an item by the start of its name (%1)"_s.arg(name), iterations, false,
            [&db, typed](int) {
                QSqlQuery q =
                    db.exec(itemPrefixSearchSql(db.dialect()), {Dialect::prefixPattern(typed)});
                readAll(q);
            });
    }
    run.add(u"Find an item by bar code (with its batches in stock)"_s, iterations, false,
        [&](int i) { findItemByCode(db, codeOf(i)); });
    // The recount a save runs for a line of one of the busiest items: the item and the
    // line's batch, locked and recounted from every movement of ten years.
    addTraced(run, u"Recount an item and a batch, as a line's save does (among the busiest)"_s,
        iterations, true, [&](int i) {
            const QString code = busiest[i % std::min<qsizetype>(3, busiest.size())];
            Transaction tx(db);
            pharmacy::StockLedger(db).recountForSave({{code, {}}, {code, batchInStock(db, code)}});
            tx.commit();
        });

    // The stock card's reports, for a user with every right of the section.
    const CurrentUser kept = currentUser();
    for (int f = 0; f < FlagCount; ++f)
        currentUser().rights.set(pharmacy::MedicineSection, Flag(f), true);
    // The purchase screen: an item looked up for a line (its recount included), and a card of
    // ten lines of busy items, typed beforehand, saved in one transaction.
    run.add(u"Item lookup for a purchase line (recount included)"_s, iterations, true, [&](int i) {
        pharmacy::PurchaseCard(db, pharmacy::CardKind::Purchase, u"BENCH"_s, 1)
            .findItems(codeOf(i));
    });
    std::map<int, std::unique_ptr<pharmacy::PurchaseCard>> typedCards;
    const auto typedCard = [&](int i) -> pharmacy::PurchaseCard & {
        auto &card = typedCards[i];
        if (!card) {
            card = std::make_unique<pharmacy::PurchaseCard>(
                db, pharmacy::CardKind::Purchase, u"BENCH-%1"_s.arg(i), 1);
            card->setSupplier(1);
            for (int line = 0; line < 10; ++line) {
                pharmacy::TypedLine typed;
                typed.code = codeOf(line);
                typed.batch = u"BN%1-%2"_s.arg(i).arg(line);
                typed.expiry = today.addMonths(24);
                typed.retail = u"120"_s;
                typed.tradePrice = u"100"_s;
                typed.qty = QString::number(10 + line);
                typed.bonus = u"1"_s;
                typed.extraDiscount = u"2.5"_s;
                card->commitLine(typed);
            }
        }
        return *card;
    };
    for (int i = 0; i < 2 * iterations; ++i)
        typedCard(i);
    addTraced(
        run, u"Save a 10-line purchase card"_s, iterations, true,
        [&](int i) { typedCard(i).save(); }, [&](int i) { typedCard(i); });

    addSaleRows(run, busiest, commonStart);

    pharmacy::StockCard card(db);
    const int reports = std::max(5, iterations / 20);
    const qint64 company =
        LookupValue(db, u"Stock"_s, u"CMP"_s, u"Code = ?"_s, {busiest[0]}).valueOr(0).toLongLong();
    run.add(u"Stock card: all items report"_s, reports, false, [&](int) { card.allItemsReport(); });
    run.add(u"Stock card: minimum quantity list"_s, reports, false,
        [&](int) { card.minimumQuantityReport(); });
    run.add(u"Stock card: order list of a company"_s, reports, false,
        [&](int) { card.orderReport(company, QString()); });
    run.add(u"Stock card: item list (every company)"_s, reports, false,
        [&](int) { card.itemList(QString(), pharmacy::AllCompanies); });
    addTraced(run, u"Expiry alert report (every company)"_s, reports, false,
        [&](int) { card.expiryAlertReport(today); });
    currentUser() = kept;
}

} // namespace vireo::bench
