#pragma once

#include "BankLedger.h"
#include "Decimal.h"
#include "db/Database.h"

#include <QDate>
#include <QStringList>

#include <optional>

// The clinic's cash: the opening capital and adjustments (table Cash), and the cash book of
// every money movement (view QAccSummary) with its opening and closing balances.
namespace vireo::accounts {

inline const QString RecordExistsTitle = QStringLiteral("Record exists");
inline const QString OpeningSavedText =
    QStringLiteral("Opening capital already saved. Try the adjustment section Please.");
inline const QString AmountQuestionTitle = QStringLiteral("Amount?");
inline const QString ReasonableAmountText = QStringLiteral("Enter a reasonable amount plz.");
inline const QString DateTitle = QStringLiteral("Date");
inline const QString SecondDateText =
    QStringLiteral("Second date must not be less than first date.");

// The "Reports" tab's criteria: each one only when ticked.
struct AccountCriteria
{
    std::optional<std::pair<QDate, QDate>> dates;
    std::optional<QString> head;
};

class CashBook
{
public:
    // Lists of every movement without a date show the newest this many rows, so that ten
    // years of movements never fill a screen's grid.
    static constexpr int ListLimit = 5000;

    explicit CashBook(Database &db);

    bool openingCapitalSaved();
    // Saves the opening capital once, dated `today`. Refuses ("Record exists") when it is
    // saved already, also by another workstation at the same moment, and ("Amount?") a box
    // that is blank or not an amount of at least 0. Returns the row's number.
    qint64 saveOpeningCapital(const QString &amountText, const QDate &today);
    // Whether the adjustments' "Save" may be pressed: both boxes amounts of at least 0 (blank
    // counts 0) and their sum above 0.
    static bool adjustmentAllowed(const QString &addText, const QString &deductText);
    // Both boxes amounts of 0 (or blank): nothing to save, and nothing to explain.
    static bool adjustmentIsNil(const QString &addText, const QString &deductText);
    // Saves both amounts in one adjustment row, dated `today`. Refuses ("Amount?") what
    // adjustmentAllowed refuses, naming the box ("add" or "deduct") that is not an amount of
    // at least 0. Returns the row's number.
    qint64 saveAdjustment(const QString &addText, const QString &deductText, const QDate &today);
    // The day's rows: SNO, Dated, Details, AmtIn, AmtOut.
    static std::pair<QString, QVariantList> todayQuery(const QDate &today);

    // Refuses ("Date") a period whose end is before its start.
    static void checkPeriod(const QDate &from, const QDate &to);
    // The cash at the end of `day`: every movement up to and including it, exact. The sums
    // read the day totals (schema::refreshCashDays), brought up to date first.
    Decimal balanceAt(const QDate &day);
    // The cash before `from` and at the end of `to`.
    Decimal openingBalance(const QDate &from) { return balanceAt(from.addDays(-1)); }
    Decimal closingBalance(const QDate &to) { return balanceAt(to); }
    // Both of a period's balances, opening first, read in one pass over the day totals.
    std::pair<Decimal, Decimal> periodBalances(const QDate &from, const QDate &to);

    // The first tab's list: Typ, Dated, Details, AmountIn, AmountOut by date.
    static std::pair<QString, QVariantList> periodListQuery(const QDate &from, const QDate &to);
    // The cash book report's rows: Dat, Typ, Details, AI, AO by date.
    static std::pair<QString, QVariantList> periodReportQuery(const QDate &from, const QDate &to);
    static QString periodText(const QDate &from, const QDate &to);

    // The "Reports" tab: AccHead, Dated, Details, AmountIn, AmountOut by date; without a date
    // the list holds the newest ListLimit rows, newest first (the report has them all).
    static std::pair<QString, QVariantList> accountListQuery(
        const Dialect &dialect, const AccountCriteria &criteria);
    static std::pair<QString, QVariantList> accountReportQuery(const AccountCriteria &criteria);
    // "From : ... To : ..." or empty; "Account Head : ..." or empty.
    static QString accountRangeText(const AccountCriteria &criteria);
    static QString accountHeadText(const AccountCriteria &criteria);
    // The heads the list offers.
    static QStringList heads();

private:
    qint64 insertCashRow(int code, const QString &details, const Decimal &in, const Decimal &out,
        const QDate &today);
    Database &m_db;
};

} // namespace vireo::accounts
