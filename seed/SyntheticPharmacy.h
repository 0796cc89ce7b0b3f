#pragma once

#include "db/Database.h"

#include <QDate>
#include <QRandomGenerator>

#include <memory>

// A pharmacy's days written along a synthetic clinic's: about 3,000 items of 150 companies,
// 40 suppliers, batches with spread expiries, about 10 purchases of 10 lines and 300 sales of
// 1 to 4 lines a day to that day's patients, a few sale returns a day and a purchase return a
// week. A few items sell far more than the rest. Nothing is sold that is not in stock, and the
// stored counts equal a recount. Purchases and returns post to their supplier's ledger, a voucher
// pays the suppliers every Monday, and one supplier takes every third purchase; the stored balances
// equal a recompute.
namespace vireo {

struct PharmacySize
{
    int companies = 150;
    int items = 3000;
    int suppliers = 40;
    int purchasesPerDay = 10;
    int salesPerDay = 300;
};

struct DayPatient
{
    qint64 pid;
    QString mrNumber;
};

class SyntheticPharmacy
{
public:
    SyntheticPharmacy(Database &db, const PharmacySize &size, quint32 seed);
    ~SyntheticPharmacy();

    // Companies, suppliers and items (refused when the database has items already).
    void writeCatalogue();
    // One day's purchases, sales and returns, inside the caller's transaction. The patients'
    // postings take their serials after `postingSerial`, which they advance.
    void writeDay(const QDate &day, const QList<DayPatient> &patients, qint64 &postingSerial);
    // The items' and batches' quantities in stock, as a recount would leave them, and each
    // supplier's balance as its ledger ends.
    void writeCounts();

    qint64 rows() const;
    qint64 sales() const;

private:
    struct State;
    std::unique_ptr<State> m;
};

} // namespace vireo
