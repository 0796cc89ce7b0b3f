/*
 * Writes the clinic's own expenses, bank entries and cash rows: writeStart once, then writeDay for
 * one day after another. writeStart fills in missing lists and loads the last used numbers and
 * both bank balances into members. writeDay carries these forward in memory without reading the
 * tables again, so nothing else may add rows to Exp, BStat or Cash in between.
 */
#include "SyntheticAccounts.h"

#include "BulkInsert.h"
#include "DataHelpers.h"

namespace vireo {

namespace {

const QStringList kHeads {
    u"Electricity"_s, u"Salaries"_s, u"Stationery"_s, u"Cleaning"_s, u"Repairs"_s};

} // namespace

SyntheticAccounts::SyntheticAccounts(Database &db, quint32 seed)
    : m_db(db)
    , m_random(seed)
{ }

void SyntheticAccounts::writeStart(const QDate &firstDay)
{
    // EHd is the list position plus one, the same sum writeDay uses for its expenses; a number
    // already in the table keeps its row.
    for (int i = 0; i < kHeads.size(); ++i) {
        if (CountRecords(m_db, u"ExpHead"_s, u"EHd = ?"_s, {i + 1}) == 0)
            m_db.exec(u"INSERT INTO ExpHead (EHd, HName) VALUES (?, ?)"_s, {i + 1, kHeads[i]});
    }
    for (int bank = 1; bank <= 2; ++bank) {
        if (CountRecords(m_db, u"Bank"_s, u"BSNO = ?"_s, {bank}) == 0)
            m_db.exec(u"INSERT INTO Bank (BSNO, Name, AccNo, Contact) VALUES (?, ?, ?, ?)"_s,
                {bank, bank == 1 ? u"City Bank"_s : u"National Bank"_s,
                    u"0011-%1"_s.arg(bank * 4711), u"042-111-000-%1"_s.arg(bank)});
        m_balance[bank - 1] = bankBalance(bank);
    }
    m_expense = LargestNumber(m_db, u"Exp"_s, u"SNO"_s);
    m_entry = LargestNumber(m_db, u"BStat"_s, u"NBR"_s);
    m_cash = LargestNumber(m_db, u"Cash"_s, u"SNO"_s);
    if (CountRecords(m_db, u"Cash"_s, u"Code = 0"_s) == 0) {
        m_db.exec(u"INSERT INTO Cash (SNO, Code, Details, Dat, AmtIn, AmtOut) VALUES "
                  "(?, 0, 'Opening Capital', ?, '500000', '0')"_s,
            {++m_cash, firstDay});
        ++m_rows;
    }
}

Decimal SyntheticAccounts::bankBalance(qint64 bank)
{
    // The row with the highest NBR holds the bank's running balance; a bank without rows starts
    // from zero.
    const auto value = m_db.scalar(u"SELECT Bal FROM BStat WHERE BSNO = ? AND NBR = (SELECT "
                                   "MAX(NBR) FROM BStat WHERE BSNO = ?)"_s,
        {bank, bank});
    return value ? moneyOrZero(*value) : Decimal();
}

void SyntheticAccounts::writeDay(const QDate &day)
{
    BulkInsert expenses(m_db, u"Exp"_s,
        {u"SNO"_s, u"Dat"_s, u"EHd"_s, u"HName"_s, u"Details"_s, u"Amount"_s, u"UID"_s});
    // The count, 1 or 2, is drawn once in the initialiser; in the condition it would be drawn anew
    // on each pass.
    for (int i = 0, count = 1 + m_random.bounded(2); i < count; ++i) {
        const int head = m_random.bounded(int(kHeads.size()));
        expenses.add({++m_expense, day, head + 1, kHeads[head], u"Paid in cash"_s,
            QString::number(100 + m_random.bounded(5000)) + u".50"_s, 1});
    }
    expenses.flush();
    m_rows += expenses.rows();

    BulkInsert entries(m_db, u"BStat"_s,
        {u"NBR"_s, u"BSNO"_s, u"Dat"_s, u"Detail"_s, u"Deposite"_s, u"Withdrawal"_s, u"Bal"_s});
    // An index into m_balance, stored as BSNO one higher: the 14th pays into bank 1, the 15th into
    // bank 2.
    const int bank = day.day() % 2;
    const Decimal deposit = Decimal::fromInt(20000 + m_random.bounded(30000));
    m_balance[bank] += deposit;
    entries.add({++m_entry, bank + 1, day, u"Day's takings"_s, storedMoney(deposit), u"0"_s,
        storedMoney(m_balance[bank])});
    // Saturday. At most 14999 leaves the bank that has just received at least 20000, so the day
    // still raises its balance. The later NBR makes this the row bankBalance finds.
    if (day.dayOfWeek() == 6) {
        const Decimal withdrawal = Decimal::fromInt(5000 + m_random.bounded(10000));
        m_balance[bank] = m_balance[bank] - withdrawal;
        entries.add({++m_entry, bank + 1, day, u"Petty cash"_s, u"0"_s, storedMoney(withdrawal),
            storedMoney(m_balance[bank])});
    }
    entries.flush();
    m_rows += entries.rows();

    if (day.dayOfWeek() == 5) {
        const bool add = m_random.bounded(2) == 0;
        const QString amount = QString::number(1 + m_random.bounded(500)) + u".25"_s;
        m_db.exec(u"INSERT INTO Cash (SNO, Code, Details, Dat, AmtIn, AmtOut) VALUES "
                  "(?, 1, 'Cash Adjustment', ?, ?, ?)"_s,
            {++m_cash, day, add ? amount : u"0"_s, add ? u"0"_s : amount});
        // This row bypasses BulkInsert, so it is counted by hand.
        ++m_rows;
    }
}

} // namespace vireo
