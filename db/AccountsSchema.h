#pragma once

#include "db/Database.h"

#include <QStringList>

namespace vireo::schema {

// Schema step 11: the bank ledger (banks and their entries with a running balance), the cash
// book's own rows (opening capital and adjustments) and the cash book view QAccSummary.
void createBankAndCashTables(Database &db, bool ignoreErrors = false);

// The cash book view QAccSummary, dropped and made again over the tables as they are.
void createCashBookView(Database &db, bool ignoreErrors = false);

// Schema step: the cash book's day totals (CashDay) and the log of changed days that triggers
// on every source of money keep (CashDayLog), filled from the movements stored.
void createCashDayTotals(Database &db, bool ignoreErrors = false);

// Brings the day totals of the days changed since the last time up to date from the
// movements, in its own transaction; a read only when nothing changed. CashDay then holds,
// for each day with a movement, that day's exact sum (in minus out) as ten-thousandths.
void refreshCashDays(Database &db);

// Dat, AI and AO of every money movement, by the view's own rules, without the columns that
// need more than each source's date and amount index: for sums of the cash.
QString cashMovementsSelect();

// Every account head (QAccSummary.Typ) the view can give, in the order the head list shows
// them. The list is the view's own rules, so it needs no scan of the movements.
const QStringList &cashBookHeads();

} // namespace vireo::schema
