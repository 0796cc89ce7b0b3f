/*
 * Builds the printed ledger of one supplier: the name is looked up first, then the newest row
 * gives the closing balance, and the label texts and the row query go to report::buildReport,
 * which returns the layout.
 */
#include "SupplierLedgerReport.h"

#include "Decimal.h"
#include "SupplierLedger.h"
#include "report/ReportLauncher.h"

namespace vireo::accounts {

using namespace Qt::StringLiterals;

QString ledgerClosingText(LedgerClosing closing, const QString &balance)
{
    return (closing == LedgerClosing::FinalBalance ? u"Final Balance Rs : "_s : u"Rs : "_s) +
        balance;
}

report::ReportLayout supplierLedgerReport(Database &db, qint64 supplier, LedgerClosing closing)
{
    SupplierLedger ledger(db);
    const std::optional<QString> name = ledger.supplierName(supplier);
    // Stops before either ledger query, so an unknown code ends in an error rather than in an
    // empty sheet.
    if (!name)
        throw UnknownSupplier(supplier);
    // The balance after the last row in ledger order, whatever order the entries were made in.
    QSqlQuery last = db.exec(u"SELECT Balance FROM SuppAcc WHERE SID = ? ORDER BY Dat DESC, "
                             "Entry DESC, SNO DESC"_s +
            db.dialect().limitClause(1),
        {supplier});
    // A supplier without ledger rows is not an error: the closing line then reads 0.00. A balance
    // of 1250.5 prints as 1250.50.
    const Decimal balance = last.next() ? moneyOrZero(last.value(0)) : Decimal();
    report::ReportContext context;
    context.labelTexts = {{u"lblOpening"_s, u"Opening Balance :  0"_s},
        {u"lblSupplier"_s, u"Supplier : "_s + QString::number(supplier) + u" / "_s + *name},
        {u"lblClosing"_s, ledgerClosingText(closing, balance.toString(2))}};
    return report::buildReport(db, u"PartyDetail"_s,
        u"SELECT Dat, Details, BillTot, Credit, Balance, Debit, Entry, Ret FROM SuppAcc WHERE "
        "SID = ? ORDER BY Dat, Entry, SNO"_s,
        {supplier}, true, true, context);
}

} // namespace vireo::accounts
