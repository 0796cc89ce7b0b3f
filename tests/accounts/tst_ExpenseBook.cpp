// Expenses and charge heads, on the engine of this run.
#include "DataHelpers.h"
#include "ExpenseBook.h"
#include "Golden.h"
#include "Schema.h"
#include "TestDatabase.h"
#include "db/Connection.h"
#include "report/ReportLauncher.h"

#include <QFile>

#include <QTest>

using namespace vireo;
using namespace vireo::test;
using namespace Qt::StringLiterals;

// Runs expenses and charge heads against a real database that is built anew for every test. A test
// saves through the ExpenseBook functions, then reads back either through the book's own totals
// and numbers or by looking straight into the Exp and SubAccounts tables, so a wrong column shows
// even when the functions agree with each other. The tests share one database handle, filled
// before each test and released after it, and no test relies on rows of another. The last test
// carries saved rows on into printed reports and compares these with golden files.
class tst_ExpenseBook : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void expensesAreNumberedAtSave();
    void anExistingExpenseIsChangedInPlace();
    void criteriaAndExactTotals_data();
    void criteriaAndExactTotals();
    void headCodesOfFourDigitsSurvive();
    void chargeHeadsAreNumberedPerKind();
    void billedHeadsCannotBeDeleted_data();
    void billedHeadsCannotBeDeleted();
    void expenseAndChargeHeadReports();

private:
    // Valid between init() and cleanup(); outside them m_test is null.
    Database &db() { return m_test->db(); }
    // The parse result is dereferenced unchecked, so the text must be a valid decimal. Going
    // through text rather than a double keeps the cents exact.
    Decimal money(const char *text) { return *Decimal::parse(QString::fromLatin1(text)); }
    std::unique_ptr<TestDatabase> m_test;
};

void tst_ExpenseBook::init()
{
    // Qt Test calls this before each test function and each data row, so numbering starts at 1
    // every time.
    m_test = std::make_unique<TestDatabase>();
    schema::initDatabase(db(), {u"/tmp/"_s, {}, QDate(2026, 12, 13)});
    // Expenses are saved with a head number alone, and the tests expect the head's name on the
    // stored row, so the heads have to exist first.
    saveExpenseHead(db(), 1, u"Electricity"_s);
    saveExpenseHead(db(), 2, u"Stationery"_s);
}

void tst_ExpenseBook::cleanup()
{
    m_test.reset();
}

void tst_ExpenseBook::expensesAreNumberedAtSave()
{
    // A second connection to the same database plays the second screen. Asking for the next number
    // reserves nothing, which is why both connections are told 1.
    auto other = m_test->connectAgain();
    QCOMPARE(nextExpenseNumber(db()), 1);
    QCOMPARE(nextExpenseNumber(*other), 1);
    // Both screens showed 1; neither overwrites the other.
    QCOMPARE(
        saveExpense(db(), {std::nullopt, QDate(2026, 12, 1), 1, u"Bill"_s, money("4500"), 0}), 1);
    // No number is passed, so it is chosen during the save: this connection was shown 1 but gets
    // 2, because the first save has taken 1.
    QCOMPARE(
        saveExpense(*other, {std::nullopt, QDate(2026, 12, 1), 2, u"Paper"_s, money("350"), 1}), 2);
    QCOMPARE(CountRecords(db(), u"Exp"_s, {}), 2);
    QCOMPARE(
        LookupValue(db(), u"Exp"_s, u"HName"_s, u"SNO = 2"_s).get().toString(), u"Stationery"_s);
}

void tst_ExpenseBook::anExistingExpenseIsChangedInPlace()
{
    const qint64 n =
        saveExpense(db(), {std::nullopt, QDate(2026, 12, 1), 1, u"Bill"_s, money("4500"), 0});
    // Passing a number instead of nullopt turns the save into a change of that expense. A second
    // row would make the total 4620.50 instead of 120.50.
    saveExpense(db(), {n, QDate(2026, 12, 2), 2, u"Ink"_s, money("120.50"), 0});
    QCOMPARE(CountRecords(db(), u"Exp"_s, {}), 1);
    QCOMPARE(expenseTotal(db(), {}).toString(2), u"120.50"_s);
    deleteExpense(db(), n);
    QCOMPARE(CountRecords(db(), u"Exp"_s, {}), 0);
}

void tst_ExpenseBook::criteriaAndExactTotals_data()
{
    QTest::addColumn<bool>("byDate");
    QTest::addColumn<int>("head");
    QTest::addColumn<int>("user");
    QTest::addColumn<QString>("total");
    // Head 0 and user -1 stand for "no criterion". The full total is 100005.00 + 100005.00 + 0.05
    // = 200010.05; user 7 has the last two, 100005.05.
    QTest::newRow("everything") << false << 0 << -1 << u"200010.05"_s;
    QTest::newRow("first week") << true << 0 << -1 << u"100005.00"_s;
    QTest::newRow("stationery") << false << 2 << -1 << u"0.05"_s;
    QTest::newRow("user 7") << false << 0 << 7 << u"100005.05"_s;
}

void tst_ExpenseBook::criteriaAndExactTotals()
{
    QFETCH(bool, byDate);
    QFETCH(int, head);
    QFETCH(int, user);
    // Amounts whose single-precision sum would lose the cents.
    saveExpense(db(), {std::nullopt, QDate(2026, 12, 1), 1, u"A"_s, money("100005.00"), 0});
    saveExpense(db(), {std::nullopt, QDate(2026, 12, 9), 1, u"B"_s, money("100005.00"), 7});
    saveExpense(db(), {std::nullopt, QDate(2026, 12, 10), 2, u"C"_s, money("0.05"), 7});
    ExpenseCriteria criteria;
    // A criterion left unset does not narrow the search. The range ends on 7 December, so the
    // expenses of the 9th and 10th fall out and 100005.00 remains.
    if (byDate)
        criteria.dates = std::pair {QDate(2026, 12, 1), QDate(2026, 12, 7)};
    if (head > 0)
        criteria.head = head;
    // User 0 is a real user in these rows, so the test is for 0 and above, unlike the one for the
    // head.
    if (user >= 0)
        criteria.user = user;
    QTEST(expenseTotal(db(), criteria).toString(2), "total");
}

void tst_ExpenseBook::headCodesOfFourDigitsSurvive()
{
    saveExpenseHead(db(), 1005, u"Repairs"_s);
    saveExpense(db(), {std::nullopt, QDate(2026, 12, 1), 1005, u"Fan"_s, money("900"), 0});
    // Both the code and the name are read from the expense row itself, so a code cut short or a
    // name taken from another head would show.
    QCOMPARE(LookupValue(db(), u"Exp"_s, u"EHd"_s, u"SNO = 1"_s).get().toInt(), 1005);
    QCOMPARE(LookupValue(db(), u"Exp"_s, u"HName"_s, u"SNO = 1"_s).get().toString(), u"Repairs"_s);
}

void tst_ExpenseBook::chargeHeadsAreNumberedPerKind()
{
    QCOMPARE(
        saveChargeHead(db(), {ChargeKind::XRay, std::nullopt, u"Chest PA"_s, money("800")}), 1);
    QCOMPARE(saveChargeHead(db(), {ChargeKind::XRay, std::nullopt, u"Knee"_s, money("700")}), 2);
    // Two X-ray heads exist by now, yet the first general charge gets 1 again: each kind counts
    // for itself.
    QCOMPARE(saveChargeHead(
                 db(), {ChargeKind::GeneralCharges, std::nullopt, u"File"_s, money("50"), true}),
        1);
    QCOMPARE(nextChargeHeadNumber(db(), ChargeKind::SpecialDiagnostics), 1);
    // Load by default only means something for general charges.
    saveChargeHead(db(), {ChargeKind::XRay, 1, u"Chest PA view"_s, money("850"), true});
    // The X-ray head was just saved with the flag set, and 0 is stored all the same. The changed
    // name checked next proves that this save did reach the row.
    QCOMPARE(
        LookupValue(db(), u"SubAccounts"_s, u"LDef"_s, u"AccTID = 1 AND SNO = 1"_s).get().toInt(),
        0);
    QCOMPARE(LookupValue(db(), u"SubAccounts"_s, u"ExpName"_s, u"AccTID = 1 AND SNO = 1"_s)
                 .get()
                 .toString(),
        u"Chest PA view"_s);
    QCOMPARE(chargeKindTitle(ChargeKind::GeneralCharges), u"General Expenses"_s);
}

void tst_ExpenseBook::billedHeadsCannotBeDeleted_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<int>("actNo");
    QTest::addColumn<int>("refNo");
    QTest::addColumn<int>("sno2");
    QTest::addColumn<bool>("refused");
    // The two X-ray rows differ in ACTNo alone, and that decides the refusal. For general charges
    // the head is matched by SNO2: with 119 and 55 unchanged, 1 refuses and 2 does not.
    QTest::newRow("x-ray billed") << 1 << 1 << 1 << 0 << true;
    QTest::newRow("x-ray unbilled") << 1 << 2 << 1 << 0 << false;
    QTest::newRow("general charge billed") << 3 << 119 << 55 << 1 << true;
    QTest::newRow("default charge billed") << 3 << 3 << 55 << 1 << true;
    QTest::newRow("another general head billed") << 3 << 119 << 55 << 2 << false;
}

void tst_ExpenseBook::billedHeadsCannotBeDeleted()
{
    QFETCH(int, kind);
    QFETCH(int, actNo);
    QFETCH(int, refNo);
    QFETCH(int, sno2);
    QFETCH(bool, refused);
    // The first head of its kind in a new database gets number 1, the number asked about below.
    saveChargeHead(db(), {ChargeKind(kind), std::nullopt, u"Head"_s, money("100")});
    db().exec(u"INSERT INTO PAccount (LOC, RefNo, ACTNo, SNO2, PRNo) VALUES (4, ?, ?, ?, 'x')"_s,
        {refNo, actNo, sno2});
    QCOMPARE(chargeHeadDeleteRefusal(db(), ChargeKind(kind), 1).has_value(), refused);
}

void tst_ExpenseBook::expenseAndChargeHeadReports()
{
    Session().ClinicName = u"AL-SHIFA CLINIC"_s;
    Session().ClinicAddress = u"12 Mall Road"_s;
    Session().ClinicPhone = u"042-1234567"_s;
    saveExpense(db(), {std::nullopt, QDate(2026, 12, 1), 1, u"November bill"_s, money("14500"), 0});
    saveExpense(
        db(), {std::nullopt, QDate(2026, 12, 3), 2, u"Registers, pens"_s, money("1250"), 0});
    const ExpenseCriteria all;
    // The statement and its bound values come from the same criteria and must be handed to the
    // report together.
    const auto [sql, values] = expenseSearchQuery(all);
    const QStringList headings = expenseReportHeadings(all, {}, {});
    QCOMPARE(
        headings, (QStringList {u"Date  : All"_s, u"Exp. Head  : All"_s, u"User Name : All"_s}));
    report::ReportContext context;
    context.labelTexts = {
        {u"lblDate"_s, headings[0]}, {u"lblHead"_s, headings[1]}, {u"lblUser"_s, headings[2]}};
    const report::ReportLayout expenses =
        report::buildReport(db(), u"rptExp"_s, sql, values, true, false, context);
    // 14500 + 1250, printed with a thousands separator and without decimals. The quotes make the
    // match cover the whole printed text, not part of a longer number.
    QVERIFY(expenses.dump().contains(u"\"15,750\""_s));
    compareWithGolden(expenses, u"rptExp.txt"_s);

    ExpenseCriteria some;
    some.dates = std::pair {QDate(2026, 12, 1), QDate(2026, 12, 2)};
    // A range is printed day first, whatever form the dates have in the database.
    QCOMPARE(expenseReportHeadings(some, {}, {}).first(),
        u"Date  : From : 01/12/2026   To : 02/12/2026"_s);

    saveChargeHead(db(), {ChargeKind::XRay, std::nullopt, u"Chest PA"_s, money("800")});
    saveChargeHead(db(), {ChargeKind::XRay, std::nullopt, u"Knee AP/Lat"_s, money("1200")});
    report::ReportContext heads;
    heads.labelTexts.insert(u"lblHead"_s, u"Acc Head : 1     X-RAY LIST"_s);
    // The two X-ray heads got numbers 1 and 2, and ordering by SNO keeps the printed lines in the
    // order the golden file expects.
    compareWithGolden(report::buildReport(db(), u"rptGenExp"_s,
                          u"SELECT AccTID, SNO, ExpName, Amount FROM SubAccounts "
                          "WHERE AccTID = ? ORDER BY SNO"_s,
                          {1}, true, false, heads),
        u"rptGenExp.txt"_s);
}

// Supplies a main() without a GUI application. The moc file is included below because the Q_OBJECT
// class is declared in this source file and not in a header.
QTEST_GUILESS_MAIN(tst_ExpenseBook)
#include "tst_ExpenseBook.moc"
