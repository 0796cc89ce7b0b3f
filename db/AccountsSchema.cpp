#include "AccountsSchema.h"

#include "SchemaTools.h"
#include "db/Transaction.h"

namespace vireo::schema {

using namespace Qt::StringLiterals;

namespace {

// The heads, written once: the view's rules and the head list both read them.
const QString kOpeningCapital = u"Opening Capital"_s;
const QString kCashAdjustment = u"Cash Adjustment"_s;
const QString kDoctorFee = u"Doctor Fee"_s;
const QString kOpdCharges = u"OPD Charges"_s;
const QString kLabTests = u"Lab Tests"_s;
const QString kXRay = u"X-Ray"_s;
const QString kSpecialDiagnostics = u"Special Diagnostics"_s;
const QString kGeneralCharges = u"General Charges"_s;
const QString kMedicineSale = u"Medicine Sale"_s;
const QString kMedicineReturn = u"Medicine Return"_s;
const QString kOtherReceipts = u"Other Receipts"_s;
const QString kExpenses = u"Expenses"_s;
const QString kBankDeposit = u"Bank Deposit"_s;
const QString kBankWithdrawal = u"Bank Withdrawal"_s;
const QString kSupplierAccount = u"Supplier Account"_s;
const QString kCashPurchase = u"Cash Purchase"_s;
const QString kPurchaseReturn = u"Purchase Return"_s;

QString quoted(const QString &text)
{
    return u'\'' + text + u'\'';
}

// One source of money: its table, and how a row gives SNO, Typ, Dat, Details, AI and AO
// (none null). `where` leaves out rows that move no cash. `joins` only add to Details.
struct Source
{
    QString table;
    QString joins;
    QString sno;
    QString typ;
    QString dat;
    QString details;
    QString in;
    QString out;
    QString where;
};

// The rules of every source, written once: the view and the balance sums both read them.
QList<Source> cashSources()
{
    // Cash: the opening capital and adjustments, as typed.
    const Source cash {u"Cash"_s, {}, u"SNO"_s,
        u"CASE WHEN Code = 0 THEN "_s + quoted(kOpeningCapital) + u" ELSE "_s +
            quoted(kCashAdjustment) + u" END"_s,
        u"Dat"_s, u"COALESCE(Details, '')"_s, u"COALESCE(AmtIn, 0)"_s, u"COALESCE(AmtOut, 0)"_s,
        u"Dat IS NOT NULL"_s};
    // Received amounts of the patient ledger: a return's negative amount is money paid out.
    const Source received {u"PAccount"_s, {}, u"SNO"_s,
        u"CASE WHEN LOC = 4 AND ACTNo = 113 THEN "_s + quoted(kDoctorFee) +
            u" WHEN LOC = 4 THEN "_s + quoted(kOpdCharges) + u" WHEN LOC = 3 THEN "_s +
            quoted(kLabTests) + u" WHEN LOC = 7 AND ACTNo = 1 THEN "_s + quoted(kXRay) +
            u" WHEN LOC = 7 THEN "_s + quoted(kSpecialDiagnostics) + u" WHEN LOC = 17 THEN "_s +
            quoted(kGeneralCharges) + u" WHEN LOC = 11 THEN "_s + quoted(kMedicineSale) +
            u" WHEN LOC = 12 THEN "_s + quoted(kMedicineReturn) + u" ELSE "_s +
            quoted(kOtherReceipts) + u" END"_s,
        u"Dat"_s, u"COALESCE(Details, '')"_s, u"CASE WHEN AmtRec > 0 THEN AmtRec ELSE 0 END"_s,
        u"CASE WHEN AmtRec < 0 THEN -AmtRec ELSE 0 END"_s, u"Dat IS NOT NULL AND AmtRec <> 0"_s};
    const Source expenses {u"Exp"_s, {}, u"SNO"_s, quoted(kExpenses), u"Dat"_s,
        u"COALESCE(HName, '') || ': ' || COALESCE(Details, '')"_s, u"0"_s, u"Amount"_s,
        u"Amount <> 0"_s};
    // Money paid into a bank leaves the cash; money drawn comes into it.
    const Source bank {u"BStat"_s, u" LEFT OUTER JOIN Bank ON Bank.BSNO = BStat.BSNO"_s,
        u"BStat.NBR"_s,
        u"CASE WHEN COALESCE(BStat.Deposite, 0) <> 0 THEN "_s + quoted(kBankDeposit) + u" ELSE "_s +
            quoted(kBankWithdrawal) + u" END"_s,
        u"BStat.Dat"_s, u"COALESCE(Bank.Name, '') || ': ' || COALESCE(BStat.Detail, '')"_s,
        u"COALESCE(BStat.Withdrawal, 0)"_s, u"COALESCE(BStat.Deposite, 0)"_s,
        u"COALESCE(BStat.Deposite, 0) <> 0 OR COALESCE(BStat.Withdrawal, 0) <> 0"_s};
    // Supplier vouchers: "Paid" leaves the cash, "Received" comes in. Cards post cash only
    // when bought or returned on cash (Credit); on credit or debit no cash moves. A voucher
    // line that only records what a new supplier is owed ("Opening Bal Adjustment") is
    // counted as cash too: nothing stored tells it apart from cash received, since its
    // details are only a default the clerk can type over.
    const Source suppliers {u"SuppAcc"_s, {}, u"Entry"_s,
        u"CASE WHEN Loc = 1 THEN "_s + quoted(kCashPurchase) + u" WHEN Loc = 2 THEN "_s +
            quoted(kPurchaseReturn) + u" ELSE "_s + quoted(kSupplierAccount) + u" END"_s,
        u"Dat"_s, u"COALESCE(Details, '')"_s,
        u"CASE WHEN Loc = 2 THEN Credit WHEN Loc = 1 THEN 0 ELSE Debit END"_s,
        u"CASE WHEN Loc = 2 THEN 0 ELSE Credit END"_s,
        u"(Loc IN (1, 2) AND Credit <> 0) OR (Loc NOT IN (1, 2) AND "
        "(Credit <> 0 OR Debit <> 0))"_s};
    return {cash, received, expenses, bank, suppliers};
}

// One SELECT per source of money, each giving SNO, Typ, Dat, Details, AI and AO.
QString cashBookSelect()
{
    QStringList selects;
    for (const Source &source : cashSources())
        selects << u"SELECT "_s + source.sno + u" AS SNO, "_s + source.typ + u" AS Typ, "_s +
                source.dat + u" AS Dat, "_s + source.details + u" AS Details, "_s + source.in +
                u" AS AI, "_s + source.out + u" AS AO FROM "_s + source.table + source.joins +
                u" WHERE "_s + source.where;
    return selects.join(u" UNION ALL "_s);
}

} // namespace

QString cashMovementsSelect()
{
    // Only the columns each source's date and amount index holds, so the index serves it.
    QStringList selects;
    for (const Source &source : cashSources())
        selects << u"SELECT "_s + source.dat + u" AS Dat, "_s + source.in + u" AS AI, "_s +
                source.out + u" AS AO FROM "_s + source.table + u" WHERE "_s + source.where;
    return selects.join(u" UNION ALL "_s);
}

const QStringList &cashBookHeads()
{
    static const QStringList heads {kOpeningCapital, kCashAdjustment, kDoctorFee, kOpdCharges,
        kLabTests, kXRay, kSpecialDiagnostics, kGeneralCharges, kMedicineSale, kMedicineReturn,
        kOtherReceipts, kExpenses, kBankDeposit, kBankWithdrawal, kSupplierAccount, kCashPurchase,
        kPurchaseReturn};
    return heads;
}

void createCashBookView(Database &db, bool ignoreErrors)
{
    runStatements(db, {u"DROP VIEW IF EXISTS QAccSummary"_s}, true);
    createViewChecked(
        db, u"QAccSummary"_s, u"CREATE VIEW QAccSummary AS "_s + cashBookSelect(), ignoreErrors);
}

void createBankAndCashTables(Database &db, bool ignoreErrors)
{
    const Dialect &d = db.dialect();
    // CompN: the workstation that saved the row last, named when a save meets its change.
    runStatements(db,
        {typed(d,
             u"CREATE TABLE Bank (BSNO INTEGER PRIMARY KEY, Name ${TEXT}, AccNo ${TEXT}, "
             "Contact ${TEXT}, CompN ${TEXT})"_s),
            typed(d,
                u"CREATE TABLE BStat (NBR INTEGER PRIMARY KEY, BSNO INTEGER NOT NULL "
                "REFERENCES Bank (BSNO), Dat ${DATE} NOT NULL, Detail ${TEXT}, "
                "Deposite ${MONEY} NOT NULL DEFAULT 0, Withdrawal ${MONEY} NOT NULL DEFAULT 0, "
                "Bal ${MONEY} NOT NULL DEFAULT 0, USR ${TEXT}, CompN ${TEXT})"_s),
            // A bank's entries in balance order; the cash book's sums by date.
            u"CREATE INDEX ix_bstat_bank ON BStat (BSNO, NBR)"_s,
            u"CREATE INDEX ix_bstat_cash ON BStat (Dat, Deposite, Withdrawal)"_s,
            typed(d,
                u"CREATE TABLE Cash (SNO INTEGER PRIMARY KEY, Code SMALLINT NOT NULL, "
                "Details ${TEXT}, Dat ${DATE} NOT NULL, AmtIn ${MONEY} NOT NULL DEFAULT 0, "
                "AmtOut ${MONEY} NOT NULL DEFAULT 0, USR ${TEXT})"_s),
            // The opening capital is stored once.
            u"CREATE UNIQUE INDEX uq_cash_opening ON Cash (Code) WHERE Code = 0"_s,
            u"CREATE INDEX ix_cash_dat ON Cash (Dat, AmtIn, AmtOut)"_s,
            // The other sources of the cash book, read by date with their amounts.
            u"CREATE INDEX ix_paccount_cash ON PAccount (Dat, AmtRec)"_s,
            u"CREATE INDEX ix_exp_cash ON Exp (Dat, Amount)"_s,
            u"CREATE INDEX ix_suppacc_cash ON SuppAcc (Dat, Loc, Credit, Debit)"_s},
        ignoreErrors);
    createCashBookView(db, ignoreErrors);
}

namespace {

// The day totals of the cash book: each day's movements as one exact sum (ten-thousandths,
// in minus out), and the log of days whose movements changed since the totals were last
// brought up to date. Every insert, update and delete of a source appends the row's date
// (old and new) to the log; the log is only ever appended to by the writes, so saves of the
// same day never wait for each other on it.
const QString kDayTotals = u"CashDay"_s;
const QString kDayLog = u"CashDayLog"_s;

QString dayTrigger(const QString &table)
{
    return u"cashday_"_s + table.toLower();
}

// The triggers that log the days of every change of one source.
QStringList dayLogTriggers(const Dialect &d, const QString &table)
{
    const QString trigger = dayTrigger(table);
    const QString logOld = u"INSERT INTO "_s + kDayLog + u" (Dat) VALUES (old.Dat);"_s;
    const QString logNew = u"INSERT INTO "_s + kDayLog + u" (Dat) VALUES (new.Dat);"_s;
    if (d.isSQLite())
        return {u"CREATE TRIGGER "_s + trigger + u"_ai AFTER INSERT ON "_s + table + u" BEGIN "_s +
                logNew + u" END"_s,
            u"CREATE TRIGGER "_s + trigger + u"_au AFTER UPDATE ON "_s + table + u" BEGIN "_s +
                logOld + u" INSERT INTO "_s + kDayLog +
                u" (Dat) SELECT new.Dat WHERE new.Dat IS NOT old.Dat; END"_s,
            u"CREATE TRIGGER "_s + trigger + u"_ad AFTER DELETE ON "_s + table + u" BEGIN "_s +
                logOld + u" END"_s};
    return {u"CREATE OR REPLACE FUNCTION cash_day_changed() RETURNS trigger LANGUAGE plpgsql "
            "AS $$ BEGIN IF TG_OP = 'INSERT' THEN "_s +
            logNew + u" ELSE "_s + logOld +
            u" IF TG_OP = 'UPDATE' THEN IF new.Dat IS DISTINCT FROM old.Dat THEN "_s + logNew +
            u" END IF; END IF; END IF; RETURN NULL; END $$"_s,
        u"CREATE TRIGGER "_s + trigger + u" AFTER INSERT OR UPDATE OR DELETE ON "_s + table +
            u" FOR EACH ROW EXECUTE FUNCTION cash_day_changed()"_s};
}

// The sum of the day totals' movements: the view's own rules, by date.
QString dayTotalsSelect(const Dialect &d, const QString &where)
{
    return u"SELECT Dat, "_s + d.exactMoneySum(u"AI - AO"_s) + u" FROM ("_s +
        cashMovementsSelect() + u") m WHERE "_s + where + u" GROUP BY Dat"_s;
}

QString placeholders(qsizetype count)
{
    QStringList marks(count, u"?"_s);
    return marks.join(u", "_s);
}

// Works out the totals of `days` again from their movements. The days go in groups of a few
// fixed sizes (the last value repeated), so that the statements are prepared once.
void recountDays(Database &db, const QVariantList &days)
{
    const Dialect &d = db.dialect();
    for (qsizetype start = 0; start < days.size();) {
        const qsizetype left = days.size() - start;
        const qsizetype size = left > 16 ? 256 : left > 1 ? 16 : 1;
        QVariantList group = days.mid(start, std::min(left, size));
        start += group.size();
        while (group.size() < size)
            group << group.last();
        const QString in = u"Dat IN ("_s + placeholders(size) + u')';
        db.exec(u"DELETE FROM "_s + kDayTotals + u" WHERE "_s + in, group);
        db.exec(u"INSERT INTO "_s + kDayTotals + u" (Dat, NetUnits) "_s + dayTotalsSelect(d, in),
            group);
    }
}

} // namespace

void createCashDayTotals(Database &db, bool ignoreErrors)
{
    const Dialect &d = db.dialect();
    QStringList statements {typed(d,
                                u"CREATE TABLE "_s + kDayTotals +
                                    u" (Dat ${DATE} PRIMARY KEY, NetUnits BIGINT NOT NULL)"_s),
        typed(d, u"CREATE TABLE "_s + kDayLog + u" (Dat ${DATE})"_s)};
    for (const Source &source : cashSources())
        statements << dayLogTriggers(d, source.table);
    runStatements(db, statements, ignoreErrors);
    runStatements(db,
        {u"DELETE FROM "_s + kDayLog, u"DELETE FROM "_s + kDayTotals,
            u"INSERT INTO "_s + kDayTotals + u" (Dat, NetUnits) "_s +
                dayTotalsSelect(d, u"Dat IS NOT NULL"_s)},
        ignoreErrors);
}

void refreshCashDays(Database &db)
{
    // Nothing changed since the last time: a read, no transaction.
    if (!db.exec(u"SELECT Dat FROM "_s + kDayLog + db.dialect().limitClause(1)).next())
        return;
    Transaction transaction(db);
    QVariantList days;
    if (db.dialect().isSQLite()) {
        // The transaction holds the write lock: no save adds to the log meanwhile.
        QSqlQuery rows = db.exec(u"SELECT DISTINCT Dat FROM "_s + kDayLog);
        while (rows.next())
            days << rows.value(0);
        db.exec(u"DELETE FROM "_s + kDayLog);
    } else {
        // One refresh at a time; saves and plain reads of the totals go on meanwhile. The
        // log rows are taken in one statement: what it takes was committed before it, so the
        // recount below sees those changes; what commits later stays for the next refresh.
        db.exec(u"LOCK TABLE "_s + kDayTotals + u" IN EXCLUSIVE MODE"_s);
        QSqlQuery rows = db.exec(u"WITH taken AS (DELETE FROM "_s + kDayLog +
            u" RETURNING Dat) SELECT DISTINCT Dat FROM taken"_s);
        while (rows.next())
            days << rows.value(0);
    }
    days.removeIf([](const QVariant &day) { return day.isNull(); });
    recountDays(db, days);
    transaction.commit();
}

} // namespace vireo::schema
