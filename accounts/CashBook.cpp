/*
 * Stores the clinic's opening capital and adjustments as Cash rows and answers questions about all
 * cash movements. Both saves follow one path: open a transaction, lock the Cash.SNO number series,
 * insert through insertCashRow, commit; a refusal is thrown before the commit. The balances come
 * from the day totals in CashDay, which must be refreshed before they are summed. The lists and
 * reports read QAccSummary instead, and their builders run nothing: they return SQL with its
 * values in placeholder order for the caller to execute.
 */
#include "CashBook.h"

#include "AccountsSchema.h"
#include "DataHelpers.h"
#include "db/NumberAllocator.h"
#include "db/Transaction.h"

#include <QLocale>

namespace vireo::accounts {

using namespace Qt::StringLiterals;

namespace {

// Stored in Cash.Code, so changing either value would cut the code off from rows already saved.
constexpr int kOpeningCode = 0;
constexpr int kAdjustmentCode = 1;

// A typed amount of at least 0; blank counts 0 where `blankIsZero`.
std::optional<Decimal> amountOfAtLeastZero(const QString &text, bool blankIsZero)
{
    // Blank is settled before parsing: the adjustment boxes count it as 0, while the opening
    // capital refuses it.
    if (text.trimmed().isEmpty())
        return blankIsZero ? std::optional<Decimal>(Decimal()) : std::nullopt;
    const auto amount = typedAmount(text);
    if (!amount || *amount < Decimal())
        return std::nullopt;
    return amount;
}

// Being noreturn, it lets a caller dereference its amount right after the check that leads here.
[[noreturn]] void refuseAmount(const QString &field = u"amount"_s)
{
    throw LedgerRefused({AmountQuestionTitle, ReasonableAmountText, field});
}

QString englishDate(const QDate &date, const QString &format)
{
    // The C locale keeps month names English whatever the workstation's language.
    return QLocale::c().toString(date, format);
}

// The movements in date order; movements of one day keep the order of their heads and rows.
const QString kByDate = u" ORDER BY Dat, Typ, SNO"_s;

} // namespace

CashBook::CashBook(Database &db)
    : m_db(db)
{ }

bool CashBook::openingCapitalSaved()
{
    return m_db.scalar(u"SELECT COUNT(*) FROM Cash WHERE Code = ?"_s, {kOpeningCode})
               ->toLongLong() > 0;
}

qint64 CashBook::insertCashRow(
    int code, const QString &details, const Decimal &in, const Decimal &out, const QDate &today)
{
    // The first callback picks the number and the second inserts with it; when the insert loses
    // its number to another save, both run again.
    return allocateWithRetry(
        m_db,
        [&] {
            // Read again on every attempt: another workstation's opening capital, committed
            // meanwhile, refuses this one instead of being tried again.
            if (code == kOpeningCode && openingCapitalSaved())
                throw LedgerRefused({RecordExistsTitle, OpeningSavedText, {}});
            return NextNumber(m_db, u"Cash"_s, u"SNO"_s);
        },
        [&](qint64 number) {
            m_db.exec(u"INSERT INTO Cash (SNO, Code, Details, Dat, AmtIn, AmtOut, USR) VALUES "
                      "(?, ?, ?, ?, ?, ?, NULL)"_s,
                {number, code, details, today, storedMoney(in), storedMoney(out)});
        });
}

qint64 CashBook::saveOpeningCapital(const QString &amountText, const QDate &today)
{
    Transaction transaction(m_db);
    // The workstations saving cash rows wait for each other, so the check below sees what
    // the other saved; the unique index on the opening capital stands behind it.
    lockNumberSeries(m_db, u"Cash.SNO"_s);
    // Checked before the amount, so once a capital is stored even a blank box gets "Record
    // exists".
    if (openingCapitalSaved())
        throw LedgerRefused({RecordExistsTitle, OpeningSavedText, {}});
    const auto amount = amountOfAtLeastZero(amountText, false);
    if (!amount)
        refuseAmount();
    const qint64 number =
        insertCashRow(kOpeningCode, u"Opening Capital"_s, *amount, Decimal(), today);
    transaction.commit();
    return number;
}

bool CashBook::adjustmentAllowed(const QString &addText, const QString &deductText)
{
    const auto add = amountOfAtLeastZero(addText, true);
    const auto deduct = amountOfAtLeastZero(deductText, true);
    // The sign is tested per box before the sum: "100" and blank give 100 and pass, while "-5" and
    // "10" fail although they add up to 5.
    return add && deduct && *add + *deduct > Decimal();
}

// Not the opposite of adjustmentAllowed: for "abc" both return false, which tells a wrong entry
// from an empty one.
bool CashBook::adjustmentIsNil(const QString &addText, const QString &deductText)
{
    const auto add = amountOfAtLeastZero(addText, true);
    const auto deduct = amountOfAtLeastZero(deductText, true);
    return add && deduct && *add + *deduct == Decimal();
}

qint64 CashBook::saveAdjustment(
    const QString &addText, const QString &deductText, const QDate &today)
{
    // Each box is tested alone first so that the refusal names the faulty one; two valid amounts
    // adding up to 0 fall through to the last test and name "add".
    if (!amountOfAtLeastZero(addText, true))
        refuseAmount(u"add"_s);
    if (!amountOfAtLeastZero(deductText, true))
        refuseAmount(u"deduct"_s);
    if (!adjustmentAllowed(addText, deductText))
        refuseAmount(u"add"_s);
    Transaction transaction(m_db);
    lockNumberSeries(m_db, u"Cash.SNO"_s);
    const qint64 number = insertCashRow(kAdjustmentCode, u"Cash Adjustment"_s,
        *amountOfAtLeastZero(addText, true), *amountOfAtLeastZero(deductText, true), today);
    transaction.commit();
    return number;
}

std::pair<QString, QVariantList> CashBook::todayQuery(const QDate &today)
{
    return {u"SELECT SNO, Dat AS Dated, Details, AmtIn, AmtOut FROM Cash WHERE Dat = ? "
            "ORDER BY SNO"_s,
        {today}};
}

void CashBook::checkPeriod(const QDate &from, const QDate &to)
{
    // Equal dates pass, giving a period of one day.
    if (to < from)
        throw LedgerRefused({DateTitle, SecondDateText, u"to"_s});
}

namespace {

// A sum of day totals, null when no day counts.
Decimal unitsOrZero(const QVariant &units)
{
    // SUM over no rows yields NULL rather than 0. The totals are whole units, so no rounding
    // enters the balance.
    return units.isNull() ? Decimal() : Decimal::fromUnits(units.toLongLong());
}

} // namespace

Decimal CashBook::balanceAt(const QDate &day)
{
    schema::refreshCashDays(m_db);
    const auto units =
        m_db.scalar(u"SELECT CAST(SUM(NetUnits) AS BIGINT) FROM CashDay WHERE Dat <= ?"_s, {day});
    return units ? unitsOrZero(*units) : Decimal();
}

std::pair<Decimal, Decimal> CashBook::periodBalances(const QDate &from, const QDate &to)
{
    // One statement over the day totals, which the writes keep: both sums at once.
    schema::refreshCashDays(m_db);
    // The opening sum stops before `from`, the closing one includes `to`. With day nets of 100,
    // -30 and 50 on the 1st to 3rd, the period 2nd to 3rd gives 100 and 120. The outer bound takes
    // the later of `to` and the day before `from`, so a reversed period still gets its full
    // opening sum: from the 10th to the 5th, rows up to the 9th are read.
    QSqlQuery row = m_db.exec(u"SELECT CAST(SUM(CASE WHEN Dat < ? THEN NetUnits ELSE 0 END) AS "
                              "BIGINT), CAST(SUM(CASE WHEN Dat <= ? THEN NetUnits ELSE 0 END) AS "
                              "BIGINT) FROM CashDay WHERE Dat <= ?"_s,
        {from, to, std::max(to, from.addDays(-1))});
    if (!row.next())
        return {};
    return {unitsOrZero(row.value(0)), unitsOrZero(row.value(1))};
}

std::pair<QString, QVariantList> CashBook::periodListQuery(const QDate &from, const QDate &to)
{
    return {u"SELECT Typ, Dat AS Dated, Details, AI AS AmountIn, AO AS AmountOut FROM "
            "QAccSummary WHERE Dat >= ? AND Dat <= ?"_s +
            kByDate,
        {from, to}};
}

std::pair<QString, QVariantList> CashBook::periodReportQuery(const QDate &from, const QDate &to)
{
    return {u"SELECT Dat, Typ, Details, AI, AO FROM QAccSummary WHERE Dat >= ? AND Dat <= ?"_s +
            kByDate,
        {from, to}};
}

QString CashBook::periodText(const QDate &from, const QDate &to)
{
    return u"From : "_s + englishDate(from, u"dd-MMM-yyyy"_s) + u"  To:"_s +
        englishDate(to, u"dd-MMM-yyyy"_s);
}

namespace {

std::pair<QString, QVariantList> accountWhere(const AccountCriteria &criteria)
{
    // The always-true condition lets each criterion append itself with AND; with none set, every
    // movement matches.
    QString where = u" WHERE 1 = 1"_s;
    QVariantList values;
    if (criteria.dates) {
        where += u" AND Dat >= ? AND Dat <= ?"_s;
        // Values must be added in the order of their placeholders, dates before head, because they
        // are bound by position.
        values << criteria.dates->first << criteria.dates->second;
    }
    if (criteria.head) {
        where += u" AND Typ = ?"_s;
        values << *criteria.head;
    }
    return {where, values};
}

} // namespace

std::pair<QString, QVariantList> CashBook::accountListQuery(
    const Dialect &dialect, const AccountCriteria &criteria)
{
    // A head alone does not lift the row limit; only a date range does.
    const auto [where, values] = accountWhere(criteria);
    // Without a date the newest movements come first, and only so many.
    return {u"SELECT Typ AS AccHead, Dat AS Dated, Details, AI AS AmountIn, AO AS AmountOut FROM "
            "QAccSummary"_s +
            where +
            (criteria.dates
                    ? kByDate
                    : u" ORDER BY Dat DESC, Typ, SNO DESC"_s + dialect.limitClause(ListLimit)),
        values};
}

std::pair<QString, QVariantList> CashBook::accountReportQuery(const AccountCriteria &criteria)
{
    const auto [where, values] = accountWhere(criteria);
    // Always oldest first and without a limit, so without dates its order is the reverse of the
    // list's by day.
    return {u"SELECT Typ AS AccHead, Dat, Details, AI AS AmountIn, AO AS AmountOut FROM "
            "QAccSummary"_s +
            where + kByDate,
        values};
}

QString CashBook::accountRangeText(const AccountCriteria &criteria)
{
    if (!criteria.dates)
        return {};
    // Months are written in full here, as in 05-January-2024, where periodText gives 05-Jan-2024.
    return u"From : "_s + englishDate(criteria.dates->first, u"dd-MMMM-yyyy"_s) + u" To : "_s +
        englishDate(criteria.dates->second, u"dd-MMMM-yyyy"_s);
}

QString CashBook::accountHeadText(const AccountCriteria &criteria)
{
    return criteria.head ? u"Account Head : "_s + *criteria.head : QString();
}

QStringList CashBook::heads()
{
    return schema::cashBookHeads();
}

} // namespace vireo::accounts
