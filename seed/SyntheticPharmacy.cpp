/*
 * Generates a pharmacy's trade: writeCatalogue creates companies, suppliers and items, writeDay
 * adds a day's purchases, sales, returns and supplier payments, and writeCounts stores the final
 * stock and balances. They must be called in that order, with the days ascending. Stock per batch,
 * supplier balances and the last used numbers live in State between the calls and are not read
 * back from the database. Within a day purchases come first, so that sales can draw on them, and
 * the payments come last, so that they see the day's debts.
 */
#include "SyntheticPharmacy.h"

#include "BulkInsert.h"
#include "DataHelpers.h"
#include "PriceModel.h"

#include <QHash>
#include <QTime>

#include <cmath>

namespace vireo {

using namespace Qt::StringLiterals;
using namespace vireo::pharmacy;

namespace {

const QStringList kMedicines {u"Paracetamol"_s, u"Ibuprofen"_s, u"Amoxicillin"_s, u"Azithromycin"_s,
    u"Ciprofloxacin"_s, u"Metformin"_s, u"Amlodipine"_s, u"Atorvastatin"_s, u"Omeprazole"_s,
    u"Esomeprazole"_s, u"Cetirizine"_s, u"Loratadine"_s, u"Salbutamol"_s, u"Montelukast"_s,
    u"Losartan"_s, u"Diclofenac"_s, u"Metronidazole"_s, u"Cefixime"_s, u"Ceftriaxone"_s,
    u"Clarithromycin"_s, u"Doxycycline"_s, u"Prednisolone"_s, u"Dexamethasone"_s,
    u"Insulin Glargine"_s, u"Gliclazide"_s, u"Sitagliptin"_s, u"Bisoprolol"_s, u"Furosemide"_s,
    u"Spironolactone"_s, u"Clopidogrel"_s, u"Aspirin"_s, u"Warfarin"_s, u"Levothyroxine"_s,
    u"Folic Acid"_s, u"Ferrous Sulphate"_s, u"Calcium Carbonate"_s, u"Vitamin D3"_s,
    u"Multivitamin"_s, u"Ondansetron"_s, u"Domperidone"_s, u"Loperamide"_s,
    u"Oral Rehydration Salts"_s, u"Ranitidine"_s, u"Famotidine"_s, u"Tramadol"_s, u"Naproxen"_s,
    u"Mefenamic Acid"_s, u"Fluconazole"_s, u"Clotrimazole"_s, u"Acyclovir"_s,
    u"Hydroxychloroquine"_s, u"Sertraline"_s, u"Escitalopram"_s, u"Alprazolam"_s, u"Gabapentin"_s,
    u"Pregabalin"_s, u"Tamsulosin"_s, u"Enalapril"_s, u"Nifedipine"_s, u"Levofloxacin"_s};
const QStringList kForms {
    u"Tab"_s, u"Cap"_s, u"Syp"_s, u"Inj"_s, u"Susp"_s, u"Cream"_s, u"Drops"_s, u"Sachet"_s};
const QList<int> kStrengths {5, 10, 20, 25, 40, 50, 100, 125, 200, 250, 400, 500, 650, 1000};

// A delivery held in memory; its prices are copied from the item when the batch is created, and
// sales use the batch's retail price.
struct Batch
{
    QString name;
    // The place within the item's batches, counted from 1 and stored as SNO of BatchExpiry.
    int serial;
    QDate expiry;
    Decimal retail;
    Decimal tradePrice;
    // Counted in single pieces, not packs, so that whole packs and loose pieces come off one
    // number.
    qint64 pieces = 0;
};

// Its position in State::items is also its popularity: popularItem() favours low positions.
struct Item
{
    QString code;
    QString name;
    qint64 pack;
    int company;
    Decimal retail;
    Decimal companyDiscount;
    Decimal tradePrice;
    Decimal extraDiscount;
    Decimal cost;
    QList<Batch> batches;
};

// Kept for the day's returns. Positions stay valid because items and batches are only appended to,
// while a pointer into a growing list could dangle.
struct SoldLine
{
    qsizetype item;
    qsizetype batch;
    QuantityPair sold;
    Decimal salePrice;
    DayPatient patient;
};

// Always 20 characters for a number that is not negative, as 19 digits hold the largest qint64: S
// and 42 give S, seventeen zeros and 42. Each kind of document has its own letter, so equal
// numbers from different counters do not clash.
QString tagOf(QChar kind, qint64 n)
{
    return kind + QString::number(n).rightJustified(19, u'0');
}

// The same text writeCatalogue stores as the supplier's name; the two have to change together, or
// the ledger's details no longer match the list.
QString supplierName(qint64 supplier)
{
    return u"Distributor %1"_s.arg(supplier);
}

// A row of the supplier ledger; the balance after it is worked out as it is written.
struct LedgerPosting
{
    qint64 supplier = 0;
    qint64 card = 0; // RefNo; 0 for a voucher line
    int origin = -1; // Loc: 1 purchase, 2 return, -1 voucher
    QString details;
    Decimal billTotal;
    Decimal debit;
    Decimal credit;
    Decimal returned;
};

// The busiest supplier takes every third purchase: thousands of ledger rows over the years.
constexpr qint64 kBusiestSupplier = 1;
// Sale lines are stored to the cent, as the counter stores them.
constexpr int kCents = 2;

} // namespace

// All that one day hands on to the next. The counters start at zero, which fits a pharmacy that
// has no documents yet.
struct SyntheticPharmacy::State
{
    Database &db;
    PharmacySize size;
    QRandomGenerator random;
    QList<Item> items;
    // The last number used of each kind of document; sales() returns the invoice counter as the
    // number of sales.
    qint64 purchases = 0, purchaseReturns = 0, invoices = 0, saleReturns = 0;
    qint64 rows = 0;
    // The supplier ledger as it runs: each supplier's balance and last serial, the last entry.
    QHash<qint64, Decimal> supplierBalances;
    QHash<qint64, qint64> supplierSerials;
    // Shared by purchases, returns and vouchers, so their entries form one sequence.
    qint64 ledgerEntries = 0;

    State(Database &database, const PharmacySize &s, quint32 seed)
        : db(database)
        , size(s)
        , random(seed)
    { }

    // Items near the front sell far more than the rest (the busiest in tens of thousands of
    // lines over ten years).
    qsizetype popularItem()
    {
        // With 1000 items a draw below 0.1 gives item 0, about one pick in ten, while 0.5 gives
        // item 125. The catalogue must be filled first: with no items the result would be -1.
        const double u = random.generateDouble();
        return std::min<qsizetype>(items.size() - 1, qsizetype(double(items.size()) * u * u * u));
    }

    // Whole amounts, with the upper bound excluded: money(20, 2500) gives 20 to 2499.
    Decimal money(int low, int high) { return Decimal::fromInt(random.bounded(low, high)); }
};

SyntheticPharmacy::SyntheticPharmacy(Database &db, const PharmacySize &size, quint32 seed)
    : m(std::make_unique<State>(db, size, seed))
{ }

// Defined here because destroying the unique_ptr needs the complete State, which only this source
// file has.
SyntheticPharmacy::~SyntheticPharmacy() = default;

qint64 SyntheticPharmacy::rows() const
{
    return m->rows;
}

qint64 SyntheticPharmacy::sales() const
{
    return m->invoices;
}

// Writes the lists and keeps every item in memory for writeDay. No quantity is stored with an item
// here; writeCounts adds it at the end.
void SyntheticPharmacy::writeCatalogue()
{
    if (CountRecords(m->db, u"Stock"_s, {}) > 0)
        throw DbError(DbError::Kind::Statement,
            u"The database already holds pharmacy items. Nothing was changed."_s);
    BulkInsert companies(
        m->db, u"Company"_s, {u"ID"_s, u"Name"_s, u"Address"_s, u"Contact"_s, u"SHtName"_s});
    for (int id = 1; id <= m->size.companies; ++id)
        companies.add({id, u"Pharma Company %1"_s.arg(id), u"Industrial Area %1"_s.arg(id % 30),
            u"042-%1"_s.arg(3500000 + id), u"P%1"_s.arg(id % 100)});
    BulkInsert suppliers(
        m->db, u"Supplier"_s, {u"SID"_s, u"Name"_s, u"Address"_s, u"Contact"_s, u"Balance"_s});
    // Number 0 is outside the range of the draws for purchases and returns, which start at 1.
    suppliers.add({0, u"General"_s, u"Local"_s, u"000"_s, u"0"_s});
    for (int id = 1; id <= m->size.suppliers; ++id)
        suppliers.add({id, u"Distributor %1"_s.arg(id), u"Market %1"_s.arg(id % 12),
            u"0300-%1"_s.arg(1000000 + id), u"0"_s});
    BulkInsert stock(m->db, u"Stock"_s,
        {u"SNO"_s, u"Code"_s, u"Name"_s, u"Packing"_s, u"Retail"_s, u"Cdisc"_s, u"TP"_s, u"Disc"_s,
            u"Cost"_s, u"Stax"_s, u"PackPrice"_s, u"Pack"_s, u"CMP"_s, u"CmpSNO"_s, u"MinQty"_s});
    // The last serial given within each company, with a count of its own for company 0; a company
    // not met before starts at 1.
    QHash<int, int> perCompany;
    for (int n = 0; n < m->size.items; ++n) {
        Item item;
        item.code = QString::number(100001 + n);
        const QString &medicine = kMedicines[n % kMedicines.size()];
        const QString &form = kForms[(n / kMedicines.size()) % kForms.size()];
        // Medicines change fastest, then forms, while the strength moves on with both. Item 0 is
        // Paracetamol 5mg Tab, item 60 Paracetamol 50mg Cap and item 480 Paracetamol 650mg Tab.
        const int strength = kStrengths[(n + n / kMedicines.size()) % kStrengths.size()];
        item.name = u"%1 %2mg %3"_s.arg(medicine).arg(strength).arg(form);
        // Tablets and capsules come in packs of 10, 20 or 30; everything else is a pack of one and
        // is not sold in loose pieces.
        item.pack = form == u"Tab"_s || form == u"Cap"_s ? 10 * (1 + m->random.bounded(3)) : 1;
        // About one item in fifty is a general item of no company.
        item.company = m->random.bounded(50) == 0 ? 0 : 1 + m->random.bounded(m->size.companies);
        item.retail = m->money(20, 2500);
        item.companyDiscount = Decimal::fromInt(m->random.bounded(2) ? 15 : 10);
        // The prices build on each other: retail and company discount give the trade price, and
        // that with the extra discount gives the cost. Changing the order would calculate from a
        // zero price.
        item.tradePrice = proposedTradePrice(item.retail, item.companyDiscount);
        item.extraDiscount = Decimal::fromInt(m->random.bounded(4));
        item.cost = costAfterDiscount(item.tradePrice, item.extraDiscount);
        stock.add({n + 1, item.code, item.name, u"1x%1"_s.arg(item.pack), storedMoney(item.retail),
            storedMoney(item.companyDiscount), storedMoney(item.tradePrice),
            storedMoney(item.extraDiscount), storedMoney(item.cost), u"0"_s,
            storedMoney(item.tradePrice), item.pack, item.company, ++perCompany[item.company],
            m->random.bounded(5, 40)});
        m->items << item;
    }
    // Companies go in before the items that name them.
    for (BulkInsert *table : {&companies, &suppliers, &stock}) {
        table->flush();
        m->rows += table->rows();
    }
}

// Runs inside the caller's transaction. The posting serial comes in as the last number used and
// goes out as the new last one. A day without patients still has its purchases and supplier
// entries, but no sales.
void SyntheticPharmacy::writeDay(
    const QDate &day, const QList<DayPatient> &patients, qint64 &postingSerial)
{
    State &s = *m;
    BulkInsert purchaseHeaders(s.db, u"PurchM"_s,
        {u"Crd"_s, u"RNDT"_s, u"Dat"_s, u"SID"_s, u"RefNO"_s, u"CompN"_s, u"UID"_s});
    const QStringList buyingLine {u"SNO"_s, u"RNDT"_s, u"Code"_s, u"Name"_s, u"Batch"_s,
        u"Expiry"_s, u"Retail"_s, u"Cdisc"_s, u"TP"_s, u"Disc"_s, u"Stax"_s, u"Cost"_s, u"Qty"_s,
        u"Bon"_s, u"Net"_s, u"Crd"_s};
    BulkInsert purchaseLines(s.db, u"Purchase"_s, buyingLine);
    BulkInsert returnHeaders(s.db, u"PRetM"_s,
        {u"Crd"_s, u"RNDT"_s, u"Dat"_s, u"SID"_s, u"RefNO"_s, u"CompN"_s, u"UID"_s});
    BulkInsert returnLines(s.db, u"PReturn"_s, buyingLine);
    const QStringList saleHeader {u"InvNo"_s, u"RNDT"_s, u"Dat"_s, u"InvTime"_s, u"PID"_s,
        u"PRNo"_s, u"RefNO"_s, u"DiscType"_s, u"Disc"_s, u"DiscAmount"_s, u"Net"_s, u"CompN"_s,
        u"UID"_s};
    BulkInsert saleHeaders(
        s.db, u"InvM"_s, saleHeader + QStringList {u"Rec"_s, u"Returned"_s, u"Total"_s});
    BulkInsert saleReturnHeaders(s.db, u"InvR"_s, saleHeader);
    const QStringList saleLine {u"SNO"_s, u"RNDT"_s, u"Code"_s, u"Name"_s, u"Batch"_s, u"STP"_s,
        u"Qty"_s, u"Units"_s, u"Stax"_s, u"Disc"_s, u"Net"_s, u"Pack"_s, u"InvNo"_s, u"Cost"_s,
        u"TP"_s, u"Profit"_s};
    BulkInsert saleLines(s.db, u"Invoice"_s, saleLine);
    BulkInsert saleReturnLines(s.db, u"InvoiceR"_s, saleLine);
    BulkInsert postings(s.db, u"PAccount"_s,
        {u"SNO"_s, u"LOC"_s, u"RefNo"_s, u"ACTNo"_s, u"Dat"_s, u"Details"_s, u"RNDT"_s, u"PRNo"_s,
            u"Amount"_s, u"Disc"_s, u"AmountIn"_s, u"AmtRec"_s, u"CompN"_s, u"UID"_s, u"Prints"_s,
            u"Qty"_s});

    BulkInsert ledger(s.db, u"SuppAcc"_s,
        {u"SNO"_s, u"EntSNO"_s, u"Dat"_s, u"RefNo"_s, u"SID"_s, u"Entry"_s, u"Details"_s,
            u"BillTot"_s, u"Debit"_s, u"Credit"_s, u"Ret"_s, u"Balance"_s, u"UID"_s, u"RNDT"_s,
            u"CompN"_s, u"Loc"_s});
    // Rows are written in the ledger's order (date, entry, serial), so each balance is the one
    // a recompute gives.
    const auto post = [&](const LedgerPosting &row, qint64 entry, int line, const QString &tag) {
        // A supplier met for the first time starts with a balance of zero.
        Decimal &balance = s.supplierBalances[row.supplier];
        // A row with a bill total moves the balance by that total and not by its debit, which
        // holds the same sum on a purchase and would count it twice. From 1000 owed, a purchase of
        // 500 gives 1500, a return of 200 gives 1300 and a voucher of 650 leaves 650.
        if (row.billTotal > Decimal())
            balance =
                row.origin == 2 ? balance - row.returned : balance - row.credit + row.billTotal;
        else
            balance = balance - row.credit + row.debit;
        // SNO counts the rows of this supplier over all days, EntSNO the lines within one entry.
        ledger.add({++s.supplierSerials[row.supplier], line, day, row.card, row.supplier, entry,
            row.details, storedMoney(row.billTotal), storedMoney(row.debit),
            storedMoney(row.credit), storedMoney(row.returned), storedMoney(balance), 1, tag,
            u"SEED"_s, row.origin});
    };

    // Purchases: popular items are bought in larger quantities, into a new batch or the last.
    for (int p = 0; p < s.size.purchasesPerDay; ++p) {
        const qint64 card = ++s.purchases;
        const QString tag = tagOf(u'P', card);
        const qint64 drawn = 1 + s.random.bounded(s.size.suppliers);
        // Cards 3, 6, 9 and so on go to the busiest supplier, which can also be drawn for the
        // others. The draw is made for every card, so the later draws do not depend on this
        // choice.
        const qint64 supplier = card % 3 == 0 ? kBusiestSupplier : drawn;
        purchaseHeaders.add({card, tag, day, supplier,
            QString::number(s.random.bounded(1000, 99999)), u"SEED"_s, 1});
        Decimal cardTotal;
        const int lines = 10;
        for (int line = 1; line <= lines; ++line) {
            const qsizetype index = s.popularItem();
            Item &item = s.items[index];
            // An item without stock history must get a batch here, because the line below takes
            // the last one.
            if (item.batches.isEmpty() || s.random.bounded(2) == 0) {
                // 6 to 36 months ahead, then set to the first of that month: bought on 20 March
                // with a draw of 0, it expires on 1 September.
                const QDate expiry = day.addMonths(6 + s.random.bounded(31));
                item.batches << Batch {u"B%1%2"_s.arg(day.year() % 100).arg(card * 10 + line),
                    int(item.batches.size()) + 1, QDate(expiry.year(), expiry.month(), 1),
                    item.retail, item.tradePrice};
            }
            Batch &batch = item.batches.last();
            // The last term favours the front: it adds 100 packs for item 0, 20 for item 80 and
            // nothing from item 1981 on.
            const qint64 qty = 10 + s.random.bounded(40) + 2000 / (index + 20);
            const qint64 bonus = s.random.bounded(4) == 0 ? 1 + s.random.bounded(2) : 0;
            // Bonus packs reach the shelf but are not charged: 20 packs and 1 bonus of 10 pieces
            // add 210 pieces, while the net below is worked out on 20.
            batch.pieces += (qty + bonus) * item.pack;
            const Decimal net =
                purchaseLineNet(item.tradePrice, item.extraDiscount, Decimal(), qty);
            cardTotal += net;
            purchaseLines.add(
                {line, tag, item.code, item.name, batch.name, batch.expiry.toString(u"MMM-yyyy"_s),
                    storedMoney(item.retail), storedMoney(item.companyDiscount),
                    storedMoney(item.tradePrice), storedMoney(item.extraDiscount), u"0"_s,
                    storedMoney(item.cost), qty, bonus, storedMoney(net), card});
        }
        // Bought on credit, every one.
        post({supplier, card, 1,
                 QString::number(card) + u": Purchase from "_s + supplierName(supplier) + u" ("_s +
                     QString::number(supplier) + u')',
                 cardTotal, cardTotal, Decimal(), Decimal()},
            ++s.ledgerEntries, 1, tag);
    }

    // Sales to the day's patients, from the batch with the most stock that has not expired.
    QList<SoldLine> sold;
    for (int n = 0; n < s.size.salesPerDay && !patients.isEmpty(); ++n) {
        const DayPatient &patient = patients[s.random.bounded(int(patients.size()))];
        const qint64 invoice = ++s.invoices;
        const QString tag = tagOf(u'S', invoice);
        const int wanted = 1 + s.random.bounded(6);
        Decimal net;
        int line = 0;
        for (int w = 0; w < wanted; ++w) {
            const qsizetype index = s.popularItem();
            Item &item = s.items[index];
            // Takes the fullest batch, and the earlier one when two are equal. The expiry day
            // itself is already too late: a batch expiring on 1 September still sells on 31
            // August.
            qsizetype best = -1;
            for (qsizetype b = 0; b < item.batches.size(); ++b)
                if (item.batches[b].expiry > day &&
                    (best < 0 || item.batches[b].pieces > item.batches[best].pieces))
                    best = b;
            // Nothing sellable of this item: the invoice simply gets one line fewer.
            if (best < 0)
                continue;
            Batch &batch = item.batches[best];
            // One or two whole packs, or in a third of the cases, where the pack can be split,
            // loose pieces short of a full one: 1 to 9 for a pack of 10. The test on the pack size
            // comes first, as a pack of one would leave nothing to draw from.
            QuantityPair quantity {1 + s.random.bounded(2), 0};
            if (item.pack > 1 && s.random.bounded(3) == 0)
                quantity = {0, 1 + s.random.bounded(int(item.pack) - 1)};
            if (piecesOf(quantity, item.pack) > batch.pieces)
                continue; // never sell what is not on the shelf
            // Taken off at once, so later lines and invoices of the day see what is left.
            batch.pieces -= piecesOf(quantity, item.pack);
            const Decimal discount = Decimal::fromInt(s.random.bounded(3) == 0 ? 5 : 0);
            const Decimal lineNet =
                saleLineNet(batch.retail, discount, Decimal(), quantity, item.pack, kCents);
            net += lineNet;
            // The number rises only for a line that is stored, so the lines of an invoice have no
            // gaps.
            saleLines.add({++line, tag, item.code, item.name, batch.name, storedMoney(batch.retail),
                quantity.qty, quantity.units, u"0"_s, storedMoney(discount), storedMoney(lineNet),
                item.pack, invoice, storedMoney(item.cost), storedMoney(item.tradePrice),
                storedMoney(saleLineProfit(
                    batch.retail, discount, item.cost, quantity, item.pack, kCents))});
            sold << SoldLine {index, best, quantity, batch.retail, patient};
        }
        // No row has been added for this invoice yet, so its number is given back. Invoice numbers
        // stay without gaps and sales() counts stored invoices only.
        if (line == 0) {
            --s.invoices;
            continue;
        }
        // Spreads the sales over twelve hours from 08:00; with 100 a day they are 432 seconds
        // apart and number 50, counted from 0, falls at 14:00.
        const QString time =
            QTime(8, 0).addSecs(n * 43200 / s.size.salesPerDay).toString(u"HH:mm:ss"_s);
        // As the counter stores it: lines to the cent, the invoice's Total and Net whole.
        const QString amount = storedMoney(Decimal::fromInt(net.roundedToWhole()));
        saleHeaders.add({invoice, tag, day, time, patient.pid, patient.mrNumber, u"..."_s, 1,
            u"0"_s, u"0"_s, amount, u"SEED"_s, 1, amount, u"0"_s, amount});
        // Carries the invoice's number, tag and whole amount, so the posting can be matched to its
        // header.
        postings.add({++postingSerial, 11, invoice, 108, day, u"Medicine Invoice"_s, tag,
            patient.mrNumber, amount, u"0"_s, amount, amount, u"SEED"_s, 1, 0, 1});
    }

    // A few patients bring back what they bought today.
    for (int r = 0; r < 3 && !sold.isEmpty(); ++r) {
        const qsizetype pick = s.random.bounded(int(sold.size()));
        // Removed from the list as it is picked, so the same line cannot come back twice.
        const SoldLine line = sold.takeAt(pick);
        Item &item = s.items[line.item];
        // The pieces return to the batch they were sold from, even when the item has newer ones.
        item.batches[line.batch].pieces += piecesOf(line.sold, item.pack);
        const qint64 number = ++s.saleReturns;
        const QString tag = tagOf(u'R', number);
        const Decimal value =
            saleLineNet(line.salePrice, Decimal(), Decimal(), line.sold, item.pack, kCents);
        saleReturnLines.add({1, tag, item.code, item.name, item.batches[line.batch].name,
            storedMoney(line.salePrice), line.sold.qty, line.sold.units, u"0"_s, u"0"_s,
            storedMoney(value), item.pack, number, storedMoney(item.cost),
            storedMoney(item.tradePrice),
            storedMoney(saleLineProfit(
                line.salePrice, Decimal(), item.cost, line.sold, item.pack, kCents))});
        saleReturnHeaders.add({number, tag, day, u"18:00:00"_s, line.patient.pid,
            line.patient.mrNumber, u"..."_s, 1, u"0"_s, u"0"_s,
            storedMoney(Decimal::fromInt(value.roundedToWhole())), u"SEED"_s, 1});
        // The rounded value is negated, instead of rounding the negative one, so the posting
        // cancels exactly the amount in the return's header.
        const QString negative = storedMoney(Decimal::fromInt(-value.roundedToWhole()));
        postings.add({++postingSerial, 12, number, 108, day, u"Medicine (Returned)"_s, tag,
            line.patient.mrNumber, negative, u"0"_s, negative, negative, u"SEED"_s, 1, 0, 1});
    }

    // Once a week a pack goes back to the supplier.
    if (day.dayOfWeek() == Qt::Saturday) {
        // Of a few popular items, the first whose last batch still holds two packs.
        qsizetype index = s.popularItem();
        const auto holdsTwoPacks = [&s](qsizetype i) {
            const Item &candidate = s.items[i];
            // The test for an empty list must stand first, as last() needs an element. Asking for
            // two packs leaves at least one behind: 20 pieces in packs of 10 become 10.
            return !candidate.batches.isEmpty() &&
                candidate.batches.last().pieces >= 2 * candidate.pack;
        };
        // Looks at 20 picks at most, the first included. The condition is tested again below,
        // because the last pick may fail too; that week then has no return.
        for (int tries = 1; tries < 20 && !holdsTwoPacks(index); ++tries)
            index = s.popularItem();
        Item &item = s.items[index];
        if (holdsTwoPacks(index)) {
            Batch &batch = item.batches.last();
            batch.pieces -= item.pack;
            const qint64 card = ++s.purchaseReturns;
            const QString tag = tagOf(u'Q', card);
            // Drawn from all suppliers, independently of who delivered the batch, so a balance can
            // fall below zero.
            const qint64 supplier = 1 + s.random.bounded(s.size.suppliers);
            returnHeaders.add({card, tag, day, supplier, u"0"_s, u"SEED"_s, 1});
            const Decimal value =
                purchaseLineNet(item.tradePrice, item.extraDiscount, Decimal(), 1);
            returnLines.add(
                {1, tag, item.code, item.name, batch.name, batch.expiry.toString(u"MMM-yyyy"_s),
                    storedMoney(item.retail), storedMoney(item.companyDiscount),
                    storedMoney(item.tradePrice), storedMoney(item.extraDiscount), u"0"_s,
                    storedMoney(item.cost), 1, 0, storedMoney(value), card});
            // Taken off the account ("On Debit").
            post({supplier, card, 2, u"Stock Return from "_s + supplierName(supplier), value,
                     Decimal(), Decimal(), value},
                ++s.ledgerEntries, 1, tag);
        }
    }

    // On Mondays one voucher pays every supplier that is owed half of it, in whole rupees.
    if (day.dayOfWeek() == Qt::Monday) {
        // One entry number for the whole voucher, with a line for each supplier paid.
        const qint64 entry = ++s.ledgerEntries;
        const QString tag = tagOf(u'V', entry);
        int line = 0;
        for (qint64 supplier = 1; supplier <= s.size.suppliers; ++supplier) {
            const Decimal owed = s.supplierBalances.value(supplier);
            // Integer division drops the fraction twice: 1001.75 owed becomes 1001 and then 500.
            const Decimal half = Decimal::fromInt(owed.units() / Decimal::Scale / 2);
            // Skips suppliers owed less than two whole rupees, and those whose balance is zero or
            // negative.
            if (half <= Decimal())
                continue;
            post({supplier, 0, -1, u"Cash Paid"_s, Decimal(), Decimal(), half, Decimal()}, entry,
                ++line, tag);
        }
        // A voucher without lines gives its number back. That works because no other entry has
        // been numbered since.
        if (line == 0)
            --s.ledgerEntries;
    }

    // Parents before children.
    for (BulkInsert *table : {&purchaseHeaders, &purchaseLines, &returnHeaders, &returnLines,
             &saleHeaders, &saleLines, &saleReturnHeaders, &saleReturnLines, &postings, &ledger}) {
        table->flush();
        s.rows += table->rows();
    }
}

// To be called once, after the last day: it inserts the batch rows and brings Stock and Supplier
// up to the state held in memory. A second call would insert every batch again.
void SyntheticPharmacy::writeCounts()
{
    State &s = *m;
    BulkInsert batches(s.db, u"BatchExpiry"_s,
        {u"SNO"_s, u"Code"_s, u"Batch"_s, u"ExpDate"_s, u"Retail"_s, u"TP"_s, u"Qty"_s,
            u"Units"_s});
    for (const Item &item : std::as_const(s.items)) {
        qint64 pieces = 0;
        for (const Batch &batch : item.batches) {
            // Sold-out batches are written as well, with zero quantities.
            const QuantityPair pair = pairOf(batch.pieces, item.pack);
            batches.add({batch.serial, item.code, batch.name, batch.expiry,
                storedMoney(batch.retail), storedMoney(batch.tradePrice), pair.qty, pair.units});
            pieces += batch.pieces;
        }
        // Split from the sum of pieces, not added up from the pairs: two batches of 15 in packs of
        // 10 make 3 packs, where adding the pairs would give 2 packs and 10 loose pieces.
        const QuantityPair total = pairOf(pieces, item.pack);
        // An item without pieces needs no update and keeps what the catalogue insert left in its
        // row.
        if (pieces != 0)
            s.db.exec(u"UPDATE Stock SET Qty = ?, Units = ? WHERE Code = ?"_s,
                {total.qty, total.units, item.code});
    }
    batches.flush();
    // Only the inserted batches are counted; the updates change rows that were counted when they
    // were written.
    s.rows += batches.rows();
    // Each supplier's balance is its ledger's last.
    for (auto balance = s.supplierBalances.cbegin(); balance != s.supplierBalances.cend();
         ++balance)
        s.db.exec(u"UPDATE Supplier SET Balance = ? WHERE SID = ?"_s,
            {storedMoney(balance.value()), balance.key()});
}

} // namespace vireo
