// Companies and suppliers: numbering at save, deletes refused while rows use them, the copy
// of companies into suppliers and the searches, on the engine of this run.
#include "CommandRunner.h"
#include "Golden.h"
#include "PharmacyMasters.h"
#include "Schema.h"
#include "Settings.h"
#include "TestDatabase.h"
#include "db/Connection.h"
#include "report/ReportLauncher.h"

#include <QTest>

using namespace vireo;
using namespace vireo::test;
using namespace Qt::StringLiterals;

namespace {

// Only the flags passed are granted, and only in MedicineSection, so a set made with Flag::Rvw
// alone meets a refusal at each command commandsNeedTheirRights() tries.
SectionRights medicineRights(std::initializer_list<Flag> flags)
{
    SectionRights rights;
    for (Flag flag : flags)
        rights.set(MedicineSection, flag, true);
    return rights;
}

// Four flags, not the whole section: enough for the saves, deletes, copies and report queries made
// below. It is the default argument of masters(), so a test that needs a command guarded by
// another flag has to pass its own set.
const SectionRights kAllRights = medicineRights({Flag::RSav, Flag::REDT, Flag::Rdlt, Flag::RRPt});

// Writes the item straight into the table, past the stock card's checks. The CMP column holds the
// company's number, and that link alone is enough to block the company's delete, as the row
// "company with items only" expects.
void addItem(Database &db, const QString &code, qint64 company)
{
    db.exec(u"INSERT INTO Stock (Code, Name, CMP) VALUES (?, ?, ?)"_s,
        {code, u"Item "_s + code, company});
}

// A purchase or purchase-return card of a supplier with one line of `code`.
void addBuyingCard(Database &db, const QString &header, const QString &lines, qint64 card,
    qint64 supplier, const QString &code)
{
    // A table name cannot be bound as a value, so it is put into the text with arg(); the row's
    // values are still bound. RNDT is built from the table and the card, for example "PurchM-1",
    // which keeps it different between the two kinds of card.
    db.exec(u"INSERT INTO %1 (Crd, RNDT, Dat, SID) VALUES (?, ?, ?, ?)"_s.arg(header),
        {card, u"%1-%2"_s.arg(header).arg(card), u"2026-12-01"_s, supplier});
    // With an empty code the card is a header without lines. The supplier cases use this to show
    // that the header's SID alone holds the supplier.
    if (!code.isEmpty())
        db.exec(u"INSERT INTO %1 (Crd, SNO, Code) VALUES (?, 1, ?)"_s.arg(lines), {card, code});
}

// Stores a header and one line. The line names just the item's code, so a sale leads to a company
// only through the Stock row of that code.
void addSale(Database &db, qint64 invoice, const QString &code)
{
    db.exec(u"INSERT INTO InvM (InvNo, RNDT, Dat) VALUES (?, ?, ?)"_s,
        {invoice, u"I-%1"_s.arg(invoice), u"2026-12-01"_s});
    db.exec(u"INSERT INTO Invoice (InvNo, SNO, Code) VALUES (?, 1, ?)"_s, {invoice, code});
}

} // namespace

// QtTest runs init() and cleanup() around each slot, and around each data row of deletes(), so
// every case starts from an empty set of companies and suppliers and its numbers begin at 1 again.
class tst_PharmacyMasters : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void newRowsAreNumberedAtSaveAndLoadedRowsChangeInPlace();
    void twoWorkstationsAddingAtOnceKeepBoth();
    void deletes_data();
    void deletes();
    void aLedgerThatCannotBeReadRefusesTheDelete();
    void commandsNeedTheirRights();
    void copyIntoSuppliersAddsEachCompanyOnce();
    void theCopyCodeIsASetting();
    void searchMatchesPercentAndUnderscoreAsTyped();
    void printedLists();

private:
    // Valid only between init() and cleanup(); outside them m_test is null.
    Database &db() { return m_test->db(); }
    // Gives a new object on the test's own connection at each call. Two objects made in one test
    // share the database but can hold different rights.
    PharmacyMasters masters(const SectionRights &rights = kAllRights)
    {
        return PharmacyMasters(db(), rights);
    }
    // Owns the database of the running case. init() replaces it and cleanup() drops it, so no row
    // outlives the case that wrote it.
    std::unique_ptr<TestDatabase> m_test;
};

void tst_PharmacyMasters::init()
{
    // The database has to exist before initDatabase() is called, because db() reads through
    // m_test. The date passed to the schema is fixed, so the run does not depend on the day.
    m_test = std::make_unique<TestDatabase>();
    schema::initDatabase(db(), {u"/tmp/"_s, {}, QDate(2026, 12, 14)});
}

void tst_PharmacyMasters::cleanup()
{
    m_test.reset();
}

// Follows a row from proposal to save to change. A save without a number inserts and returns the
// number given; a save with a number updates that row and returns the same number.
void tst_PharmacyMasters::newRowsAreNumberedAtSaveAndLoadedRowsChangeInPlace()
{
    PharmacyMasters pharmacy = masters();
    QCOMPARE(pharmacy.nextCompanyId(), qint64(1));
    QCOMPARE(pharmacy.nextSupplierId(), qint64(1));

    // Empty contacts and addresses are stored as the screens always stored them.
    QCOMPARE(pharmacy.saveCompany({{}, u"  Acme Pharma "_s, u"ACMX"_s, {}, {}}), qint64(1));
    QCOMPARE(
        pharmacy.saveCompany({{}, u"Bolan Labs"_s, u"BL"_s, u"Quetta"_s, u"081-1"_s}), qint64(2));
    // The first row shows what a save does to its input: the name loses its outer spaces, "ACMX"
    // is cut to three letters, the empty address becomes one space and the empty contact becomes
    // "00".
    QCOMPARE(
        queryRows(db(), u"SELECT ID, Name, SHtName, Address, Contact FROM Company ORDER BY ID"_s),
        (QStringList {u"1|Acme Pharma|ACM| |00"_s, u"2|Bolan Labs|BL|Quetta|081-1"_s}));
    QCOMPARE(pharmacy.saveSupplier({{}, u"City Traders"_s, u"Lahore"_s, {}, {}}), qint64(1));
    // An empty contact of a supplier is stored as one space, unlike a company's "00".
    QCOMPARE(queryRows(db(), u"SELECT SID, Name, Address, Contact FROM Supplier"_s),
        QStringList {u"1|City Traders|Lahore| "_s});
    QCOMPARE(pharmacy.nextCompanyId(), qint64(3));

    // A loaded row is written under its own number; a supplier keeps its balance.
    db().exec(u"UPDATE Supplier SET Balance = 1250.5 WHERE SID = 1"_s);
    QCOMPARE(pharmacy.saveCompany({1, u"Acme Pharma Ltd"_s, u"AP"_s, u"Karachi"_s, u"021"_s}),
        qint64(1));
    // The last field passed here is empty, yet the 1250.50 set by SQL above must still be read
    // back below: saving a supplier's details may not write its balance.
    QCOMPARE(
        pharmacy.saveSupplier({1, u"City Traders"_s, u"Model Town"_s, u"042"_s, {}}), qint64(1));
    QCOMPARE(queryRows(db(),
                 u"SELECT ID, Name, SHtName, Address, Contact FROM Company "
                 "WHERE ID = 1"_s),
        QStringList {u"1|Acme Pharma Ltd|AP|Karachi|021"_s});
    QCOMPARE(pharmacy.supplier(1)->address, u"Model Town"_s);
    QCOMPARE(pharmacy.supplier(1)->balance.toString(2), u"1250.50"_s);
    // Still two companies, so the save under number 1 changed the row and did not add a third.
    QCOMPARE(CountRecords(db(), u"Company"_s, {}), qint64(2));
}

// The saves run one after the other in one thread, so this covers a proposal that has gone stale,
// not two saves overlapping in time. The second object still proposes number 1 when the first has
// already used it.
void tst_PharmacyMasters::twoWorkstationsAddingAtOnceKeepBoth()
{
    // A connection of its own to the same database, so `there` sees what `here` has stored, as a
    // second workstation would.
    std::unique_ptr<Database> other = m_test->connectAgain();
    PharmacyMasters here = masters();
    PharmacyMasters there(*other, kAllRights);
    // Both screens show the same proposal; each new row still gets a number of its own.
    QCOMPARE(here.nextCompanyId(), there.nextCompanyId());
    QCOMPARE(here.nextSupplierId(), there.nextSupplierId());
    const qint64 first = here.saveCompany({{}, u"Acme"_s, {}, {}, {}});
    const qint64 second = there.saveCompany({{}, u"Bolan"_s, {}, {}, {}});
    QCOMPARE_NE(first, second);
    const qint64 firstSupplier = here.saveSupplier({{}, u"City Traders"_s, u"Lahore"_s, {}, {}});
    const qint64 secondSupplier = there.saveSupplier({{}, u"Zam Zam"_s, u"Multan"_s, {}, {}});
    QCOMPARE_NE(firstSupplier, secondSupplier);
    // Sorted by number, the later save comes last, so the second row was numbered after the first
    // and did not replace it.
    QCOMPARE(queryRows(db(), u"SELECT Name FROM Company ORDER BY ID"_s),
        (QStringList {u"Acme"_s, u"Bolan"_s}));
    QCOMPARE(queryRows(db(), u"SELECT Name FROM Supplier ORDER BY SID"_s),
        (QStringList {u"City Traders"_s, u"Zam Zam"_s}));
}

// Each row names a kind, a setup word and the expected answer. The words are matched as text in
// deletes(), so a new word needs a branch there; without one a supplier case would insert nothing
// and a company case just the item.
void tst_PharmacyMasters::deletes_data()
{
    QTest::addColumn<QString>("kind"); // company or supplier
    QTest::addColumn<QString>("setup");
    QTest::addColumn<bool>("refused");
    struct Row
    {
        const char *name;
        const char *kind;
        const char *setup;
        bool refused;
    };
    const Row rows[] = {
        {"company without items", "company", "", false},
        {"company with items only", "company", "item", true},
        {"company with a sale line", "company", "sale", true},
        {"company with a purchase line", "company", "purchase", true},
        {"company with a purchase-return line", "company", "return", true},
        {"company whose items belong elsewhere", "company", "other company", false},
        {"supplier without documents", "supplier", "", false},
        {"supplier with a purchase", "supplier", "purchase", true},
        {"supplier with a return", "supplier", "return", true},
        {"supplier with ledger rows", "supplier", "ledger", true},
        {"supplier with an empty ledger", "supplier", "empty ledger", false},
        {"supplier with account transactions", "supplier", "transactions", true},
        {"supplier with other accounts' transactions", "supplier", "other transactions", false},
    };
    // The columns were declared as QString, and QtTest checks the type of each value streamed in,
    // so the char pointers are converted first.
    for (const Row &row : rows)
        QTest::newRow(row.name) << QString::fromLatin1(row.kind) << QString::fromLatin1(row.setup)
                                << row.refused;
}

// Builds one company and one supplier under test, each with a neighbour, adds the rows the setup
// asks for, then asks for the refusal and tries the delete. The question and the command must
// agree with each other and with the row's `refused`.
void tst_PharmacyMasters::deletes()
{
    QFETCH(QString, kind);
    QFETCH(QString, setup);
    QFETCH(bool, refused);
    PharmacyMasters pharmacy = masters();
    const qint64 company = pharmacy.saveCompany({{}, u"Acme"_s, {}, {}, {}});
    const qint64 other = pharmacy.saveCompany({{}, u"Bolan"_s, {}, {}, {}});
    const qint64 supplier = pharmacy.saveSupplier({{}, u"City Traders"_s, u"Lahore"_s, {}, {}});
    pharmacy.saveSupplier({{}, u"Zam Zam"_s, u"Multan"_s, {}, {}});
    const bool forCompany = kind == u"company"_s;
    // The company's item, or another company's item used by a sale.
    if (forCompany && !setup.isEmpty())
        addItem(db(), u"A1"_s, setup == u"other company"_s ? other : company);
    // With "other company" the sold item A1 belongs to Bolan, so the sale must not hold Acme. With
    // "sale" the same line belongs to Acme's item and does.
    if (setup == u"sale"_s || setup == u"other company"_s)
        addSale(db(), 1, u"A1"_s);
    // Company cases need a line with the item's code; supplier cases leave it empty, and
    // addBuyingCard() then writes the header only.
    const QString line = forCompany ? u"A1"_s : QString();
    // In a company case the card goes to supplier 2, the neighbour, since the card's line is what
    // matters there. In a supplier case it goes to the supplier about to be deleted.
    if (setup == u"purchase"_s)
        addBuyingCard(db(), u"PurchM"_s, u"Purchase"_s, 1, forCompany ? 2 : supplier, line);
    if (setup == u"return"_s)
        addBuyingCard(db(), u"PRetM"_s, u"PReturn"_s, 1, forCompany ? 2 : supplier, line);
    if (setup == u"ledger"_s)
        db().exec(u"INSERT INTO SuppAcc (SNO, Dat, SID, Entry, Debit) VALUES (1, '2026-12-01', "
                  "?, 1, 500)"_s,
            {supplier});
    // contains() catches both "transactions" and "other transactions". The supplier is the same in
    // both; AccTID decides, so the row with 104 must block the delete and the row with 105 must
    // not.
    if (setup.contains(u"transactions"_s)) {
        m_test->createTable(u"CREATE TABLE AccTransactions (AccTID INTEGER, PerID INTEGER)"_s);
        db().exec(u"INSERT INTO AccTransactions (AccTID, PerID) VALUES (?, ?)"_s,
            {setup == u"transactions"_s ? 104 : 105, supplier});
    }

    // Asked before the delete, while the row is still there. It must only report: the delete that
    // follows is expected to come to the same answer.
    const std::optional<QString> before = forCompany ? pharmacy.companyDeleteRefusal(company)
                                                     : pharmacy.supplierDeleteRefusal(supplier);
    const std::optional<QString> outcome =
        forCompany ? pharmacy.deleteCompany(company) : pharmacy.deleteSupplier(supplier);
    QCOMPARE(before.has_value(), refused);
    QCOMPARE(outcome.has_value(), refused);
    // `outcome` is empty when the delete went through, so it may be dereferenced only in the
    // refused cases.
    if (refused)
        QCOMPARE(*outcome, forCompany ? CompanyInUseText : SupplierInUseText);
    const bool stillThere = forCompany ? pharmacy.company(company).has_value()
                                       : pharmacy.supplier(supplier).has_value();
    QCOMPARE(stillThere, refused);
    // The neighbour rows are never touched.
    QVERIFY(pharmacy.company(other));
    // Two suppliers were saved. One is left only when a supplier case was accepted; a refused
    // delete and every company case leave both.
    QCOMPARE(CountRecords(db(), u"Supplier"_s, {}), qint64(refused || forCompany ? 2 : 1));
}

// A check that fails has to count as "in use", because deleting on an unanswered question could
// leave ledger rows without their supplier. The last call matters on PostgreSQL, where a failed
// statement blocks the rest of its transaction: a check that left one open would make the next
// query fail.
void tst_PharmacyMasters::aLedgerThatCannotBeReadRefusesTheDelete()
{
    PharmacyMasters pharmacy = masters();
    const qint64 supplier = pharmacy.saveSupplier({{}, u"City Traders"_s, u"Lahore"_s, {}, {}});
    // A ledger table of another layout: the check fails, so the supplier stays. The cash
    // book's view reads the ledger, so it goes first.
    db().exec(u"DROP VIEW QAccSummary"_s);
    db().exec(u"DROP TABLE SuppAcc"_s);
    // The new table has no supplier column, so a query of the ledger by supplier raises an error
    // instead of finding no rows.
    m_test->createTable(u"CREATE TABLE SuppAcc (Entry INTEGER)"_s);
    // value_or() turns a missing refusal into an empty text, so a wrong answer shows as a failed
    // comparison and an empty optional is never read.
    QCOMPARE(pharmacy.supplierDeleteRefusal(supplier).value_or(QString()), SupplierInUseText);
    QCOMPARE(pharmacy.deleteSupplier(supplier).value_or(QString()), SupplierInUseText);
    QVERIFY(pharmacy.supplier(supplier));
    // The connection is still usable afterwards.
    QCOMPARE(pharmacy.nextSupplierId(), supplier + 1);
}

void tst_PharmacyMasters::commandsNeedTheirRights()
{
    // Saved with the full set so that company 1 exists: the viewer's refusals then cannot come
    // from a missing row.
    masters().saveCompany({{}, u"Acme"_s, {}, {}, {}});
    PharmacyMasters viewer = masters(medicineRights({Flag::Rvw}));
    // True only for a CommandRefused with the title and text of NotGranted. A command that goes
    // through, or is refused for another reason, gives false; any other exception leaves the
    // lambda and fails the test.
    const auto refused = [](const std::function<void()> &command) {
        try {
            command();
        } catch (const CommandRefused &refusal) {
            return refusal.title() == refusalTitle(Refusal::NotGranted) &&
                refusal.text() == refusalText(Refusal::NotGranted);
        }
        return false;
    };
    QVERIFY(refused([&] { viewer.saveCompany({{}, u"Bolan"_s, {}, {}, {}}); }));
    QVERIFY(refused([&] { viewer.saveSupplier({{}, u"City"_s, u"Lahore"_s, {}, {}}); }));
    QVERIFY(refused([&] { viewer.loadCompany(1); }));
    QVERIFY(refused([&] { viewer.loadSupplier(1); }));
    QVERIFY(refused([&] { viewer.deleteCompany(1); }));
    QVERIFY(refused([&] { viewer.deleteSupplier(1); }));
    QVERIFY(refused([&] { viewer.companyReportQuery(); }));
    QVERIFY(refused([&] { viewer.supplierReportQuery(); }));
    // The refused commands left nothing behind: Bolan and City were not added and Acme was not
    // deleted.
    QCOMPARE(queryRows(db(), u"SELECT Name FROM Company"_s), QStringList {u"Acme"_s});
    QCOMPARE(CountRecords(db(), u"Supplier"_s, {}), qint64(0));
}

// Covers a wrong code, a first copy and a repeated copy. The result is the number of suppliers
// added, or empty when the code is not accepted.
void tst_PharmacyMasters::copyIntoSuppliersAddsEachCompanyOnce()
{
    PharmacyMasters pharmacy = masters();
    pharmacy.saveCompany({{}, u"Acme"_s, {}, u"Karachi"_s, u"021"_s});
    pharmacy.saveCompany({{}, u"Bolan Labs"_s, {}, u"Quetta"_s, {}});
    pharmacy.saveCompany({{}, u"City Traders"_s, {}, u"Lahore"_s, u"042"_s});
    // A supplier named like a company (in other case) stands for it.
    pharmacy.saveSupplier({{}, u"CITY TRADERS"_s, u"Lahore"_s, {}, {}});

    QVERIFY(!pharmacy.copyCompaniesToSuppliers(u"000"_s));
    QCOMPARE(CountRecords(db(), u"Supplier"_s, {}), qint64(1));

    // Three rows are added: the General supplier under number 0, then Acme and Bolan Labs as 2 and
    // 3. City Traders is skipped, since CITY TRADERS already stands for it.
    QCOMPARE(pharmacy.copyCompaniesToSuppliers(u"083"_s).value_or(-1), 3);
    // The zeros after the point are removed because a balance may be read as "0" or "0.0000".
    // Bolan's contact "00" is what the company's save stored for an empty one.
    QCOMPARE(queryRows(db(),
                 u"SELECT SID, Name, Address, Contact, Balance FROM Supplier "
                 "ORDER BY SID"_s)
                 .replaceInStrings(u".0000"_s, QString()),
        (QStringList {u"0|General|Local|000|0"_s, u"1|CITY TRADERS|Lahore| |0"_s,
            u"2|Acme|Karachi|021|0"_s, u"3|Bolan Labs|Quetta|00|0"_s}));

    // Run again, it finds everything in place.
    QCOMPARE(pharmacy.copyCompaniesToSuppliers(u"083"_s).value_or(-1), 0);
    QCOMPARE(CountRecords(db(), u"Supplier"_s, {}), qint64(4));
}

void tst_PharmacyMasters::theCopyCodeIsASetting()
{
    QCOMPARE(supplierCopyCode(db()), u"083"_s);
    setSupplierCopyCode(db(), u"417"_s);
    QCOMPARE(supplierCopyCode(db()), u"417"_s);
    PharmacyMasters pharmacy = masters();
    pharmacy.saveCompany({{}, u"Acme"_s, {}, {}, {}});
    QVERIFY(!pharmacy.copyCompaniesToSuppliers(u"083"_s));
    // The code is accepted with spaces around it. Two rows are added: General and Acme.
    QCOMPARE(pharmacy.copyCompaniesToSuppliers(u" 417 "_s).value_or(-1), 2);
}

// The search matches the start of the name without regard to case. `%` and `_` are wildcards of
// LIKE, so they must be escaped to stand for themselves.
void tst_PharmacyMasters::searchMatchesPercentAndUnderscoreAsTyped()
{
    PharmacyMasters pharmacy = masters();
    for (const QString &name :
        {u"50% Pharma"_s, u"500 Labs"_s, u"A_B Health"_s, u"AXB Health"_s, u"zeta"_s})
        pharmacy.saveCompany({{}, name, {}, {}, {}});
    const auto names = [&](const QString &search, CompanyOrder order = CompanyOrder::Name) {
        QStringList list;
        for (const Company &company : pharmacy.companies(search, order))
            list << company.name;
        return list;
    };
    // Unescaped, "50%" would be a wildcard after 50 and would bring in "500 Labs" as well.
    QCOMPARE(names(u"50%"_s), QStringList {u"50% Pharma"_s});
    // Unescaped, the underscore would stand for one character of any kind, and "AXB Health" would
    // match too.
    QCOMPARE(names(u"a_"_s), QStringList {u"A_B Health"_s});
    QCOMPARE(names(u"50"_s), (QStringList {u"50% Pharma"_s, u"500 Labs"_s}));
    // "50% Pharma" holds the word, but not at its start.
    QCOMPARE(names(u"Pharma"_s), QStringList {});
    // The quote is part of the text looked for and does not end the SQL string. The searches after
    // this line find their rows, which shows the table is still there.
    QCOMPARE(names(u"'; DROP TABLE Company; --"_s), QStringList {});
    QCOMPARE(names({}, CompanyOrder::Serial),
        (QStringList {
            u"50% Pharma"_s, u"500 Labs"_s, u"A_B Health"_s, u"AXB Health"_s, u"zeta"_s}));
    QCOMPARE(names(u"Z"_s), QStringList {u"zeta"_s});
}

void tst_PharmacyMasters::printedLists()
{
    Session().ClinicName = u"AL-SHIFA CLINIC"_s;
    Session().ClinicAddress = u"12 Mall Road"_s;
    Session().ClinicPhone = u"042-1234567"_s;
    PharmacyMasters pharmacy = masters();
    pharmacy.saveCompany({{}, u"Acme Pharma"_s, u"ACM"_s, u"Karachi"_s, u"021-111"_s});
    pharmacy.saveCompany({{}, u"Bolan Labs"_s, {}, {}, {}});
    pharmacy.saveSupplier({{}, u"City Traders"_s, u"Lahore"_s, u"042-222"_s, {}});
    pharmacy.saveSupplier({{}, u"Zam Zam Distributors"_s, u"Multan"_s, {}, {}});
    // Set by SQL because saveSupplier() leaves the balance alone; it gives the printed list one
    // amount that is not zero.
    db().exec(u"UPDATE Supplier SET Balance = 15250.75 WHERE SID = 1"_s);
    compareWithGolden(
        report::buildReport(db(), u"rptCompany"_s, pharmacy.companyReportQuery(), {}, true, false),
        u"rptCompany.txt"_s);
    compareWithGolden(
        report::buildReport(db(), u"rptSupp"_s, pharmacy.supplierReportQuery(), {}, true, false),
        u"rptSupp.txt"_s);
}

// The class is declared in a .cpp file, so its moc output has to be included here, after the
// class, for the slots to be found and run.
QTEST_MAIN(tst_PharmacyMasters)
#include "tst_PharmacyMasters.moc"
