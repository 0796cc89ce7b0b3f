#pragma once

#include "db/Database.h"
#include "report/ReportLayout.h"

// The ledger of one supplier as printed (PartyDetail).
namespace vireo::accounts {

// How the closing line reads: "Rs : " on the voucher screen, "Final Balance Rs : " from the
// purchase screens. Both show the supplier's final balance.
enum class LedgerClosing { HighestEntry, FinalBalance };

// The supplier's rows in ledger order with the opening line, "Supplier : " code " / " name and
// the closing line (the final balance, "0.00"), the clinic's heading and logo. Throws
// UnknownSupplier for a supplier with no row.
report::ReportLayout supplierLedgerReport(Database &db, qint64 supplier, LedgerClosing closing);

// The closing line's text for a balance.
QString ledgerClosingText(LedgerClosing closing, const QString &balance);

} // namespace vireo::accounts
