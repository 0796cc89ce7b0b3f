// The consultation bill and its postings, on the engine of this run.
#include "Billing.h"
#include "DataHelpers.h"
#include "ExpenseBook.h"
#include "MasterData.h"
#include "Registration.h"
#include "Schema.h"
#include "TestDatabase.h"

#include <QTest>

using namespace vireo;
using namespace vireo::test;
using namespace Qt::StringLiterals;

// Checks a consultation bill from its first lines to the postings in PAccount, and the rules that
// guard it. A bill is opened under a patient number, gets the fee of the consultant, and is
// committed from inside the saving of a visit, which first moves its lines to the number the visit
// received. The working lines belong to a workstation and live in the database, so separate
// Billing objects for the same workstation see one bill. Each test has a new database with one
// department, one consultant and three charge heads, two of which go on every bill.
class tst_Billing : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void feeAndTwoDefaultHeadsGiveThreeLinesAndThreePostings();
    void reloadingGivesTheLedgersLines();
    void discounts();
    void theFeeFollowsTheConsultant();
    void aLineTakenOffTheBillTakesItsPosting();
    void zeroPriceLinesOfOtherWorkstationsStay();
    void aFailingBillSavesNoVisit();
    void tagsDiffer();

private:
    // Dereferences the parsed result without checking it, so the text must be a valid number.
    Decimal money(const char *text) { return *Decimal::parse(QString::fromLatin1(text)); }
    Database &db() { return m_test->db(); }
    SavedVisit saveWithBill(const QString &mr)
    {
        Registration reg(db(), u"WS1"_s);
        // A new Billing object still finds the lines the test prepared under mr, because it is
        // made for the same workstation.
        Billing bill(db(), u"WS1"_s);
        PatientDetails p;
        p.name = u"AYESHA"_s;
        VisitDetails v;
        v.date = m_today;
        v.departmentId = 1;
        v.consultantId = 1;
        // The bill is passed as a callback because the patient number and the serial exist only
        // once the visit is being saved, and an error in the bill can then undo the visit.
        return reg.saveNewVisit(std::nullopt, p, v, 7, [&](const SavedVisit &saved) {
            // Must come before the commit, which looks for the lines under the saved number and
            // not under the one the bill was opened with.
            bill.renumber(mr, saved.mrNumber);
            bill.commit(saved.serial, m_today, saved.mrNumber, 1, 7, u"TAG"_s);
        });
    }
    std::unique_ptr<TestDatabase> m_test;
    const QDate m_today {2026, 12, 13};
};

void tst_Billing::init()
{
    // db() dereferences this pointer, so the database has to be made before anything below.
    m_test = std::make_unique<TestDatabase>();
    schema::initDatabase(db(), {u"/tmp/"_s, {}, m_today});
    // The department goes in before the consultant, who refers to it by its id.
    saveDepartment(db(), {1, u"Medicine"_s}, SaveAs::New);
    saveConsultant(db(), {1, u"DR SAIMA"_s, 1, u"Physician"_s, {}, {}, 500, true}, SaveAs::New);
    saveChargeHead(db(),
        {ChargeKind::GeneralCharges, std::nullopt, u"Registration's file"_s, money("50"), true});
    saveChargeHead(
        db(), {ChargeKind::GeneralCharges, std::nullopt, u"Dressing"_s, money("120"), true});
    // The last value is false, so this head stays off a new bill. If it were added, the totals
    // below would be too high by 999.
    saveChargeHead(
        db(), {ChargeKind::GeneralCharges, std::nullopt, u"Picked by hand"_s, money("999"), false});
}

void tst_Billing::cleanup()
{
    m_test.reset();
}

void tst_Billing::feeAndTwoDefaultHeadsGiveThreeLinesAndThreePostings()
{
    Billing bill(db(), u"WS1"_s);
    const QString mr = u"202612-00001"_s;
    bill.openNewBill(mr, 1);
    bill.setConsultantFee(mr, money("500"), 1);
    const QList<BillLine> lines = bill.lines(mr);
    QCOMPARE(lines.size(), 3);
    // The fee was added last but stands first, so the other tests can read it at index 0.
    QCOMPARE(lines[0].title, u"Doctor Fee"_s);
    // 500 for the fee plus 50 and 120 for the two default heads.
    QCOMPARE(bill.total(mr).toString(2), u"670.00"_s);

    const SavedVisit saved = saveWithBill(mr);
    QCOMPARE(CountRecords(db(), u"PAccount"_s, u"PRNo = ? AND LOC = 4"_s, {saved.mrNumber}), 3);
    // Both heads post to account 3 and the fee to 113, so SNO2 is what ties a posting to its head.
    QCOMPARE(CountRecords(db(), u"PAccount"_s, u"ACTNo = 3 AND SNO2 IS NOT NULL"_s), 2);
    // The bill counts as paid in full when it is committed, which is why the balance below is 0.
    for (const LedgerRow &row : bill.ledger(saved.mrNumber))
        QCOMPARE(row.received, row.net);
    QCOMPARE(bill.balance(saved.mrNumber), Decimal());
    QCOMPARE(
        LookupValue(db(), u"PAccount"_s, u"RNDT"_s, u"ACTNo = 113"_s).get().toString(), u"TAG"_s);
    QCOMPARE(
        LookupValue(db(), u"PAccount"_s, u"Code"_s, u"ACTNo = 113"_s).get().toString(), u"OPD"_s);
}

void tst_Billing::reloadingGivesTheLedgersLines()
{
    Billing bill(db(), u"WS1"_s);
    bill.openNewBill(u"P"_s, 1);
    bill.setConsultantFee(u"P"_s, money("500"), 1);
    const SavedVisit saved = saveWithBill(u"P"_s);
    bill.openNewBill(u"OTHER"_s, 1); // the screen moved on
    bill.reloadBill(saved.mrNumber);
    const QList<BillLine> lines = bill.lines(saved.mrNumber);
    QCOMPARE(lines.size(), 3);
    Decimal sum;
    for (const BillLine &line : lines)
        sum += line.net;
    Decimal ledgerSum;
    for (const LedgerRow &row : bill.ledger(saved.mrNumber))
        ledgerSum += row.net;
    // Both sums come to 670, so the bill is rebuilt from what was posted and not from the lines
    // opened in between.
    QCOMPARE(sum, ledgerSum);
}

void tst_Billing::discounts()
{
    Billing bill(db(), u"WS1"_s);
    const QString mr = u"M"_s;
    bill.openNewBill(mr, 1);
    bill.setConsultantFee(mr, money("500"), 1);
    // 600 is more than the price of 500, so the discount is refused and the next line finds it
    // still at 0.
    QCOMPARE(bill.setDiscount(mr, DoctorFeeAccount, 0, money("600"), 1), DiscountResult::TooLarge);
    QCOMPARE(bill.lines(mr)[0].discount, Decimal());
    QCOMPARE(bill.setDiscount(mr, DoctorFeeAccount, 0, money("100"), 1), DiscountResult::Changed);
    QCOMPARE(bill.lines(mr)[0].net.toString(0), u"400"_s);
    // A line of an earlier session cannot be changed.
    QCOMPARE(
        bill.setDiscount(mr, DoctorFeeAccount, 0, money("50"), 2), DiscountResult::OtherSession);
    // 400 + 50 + 120. The refused discount of the other session left the 100 in place.
    QCOMPARE(bill.total(mr).toString(0), u"570"_s);
}

void tst_Billing::theFeeFollowsTheConsultant()
{
    Billing bill(db(), u"WS1"_s);
    const QString mr = u"F"_s;
    bill.openNewBill(mr, 1);
    bill.setConsultantFee(mr, Decimal(), 1);
    QCOMPARE(bill.lines(mr).size(), 2); // a fee of 0 adds no line
    bill.setConsultantFee(mr, money("500"), 1);
    bill.setDiscount(mr, DoctorFeeAccount, 0, money("100"), 1);
    bill.setConsultantFee(mr, money("800"), 1);
    QCOMPARE(bill.lines(mr)[0].price.toString(0), u"800"_s);
    // The new price keeps the discount given before: 800 - 100 = 700.
    QCOMPARE(bill.lines(mr)[0].net.toString(0), u"700"_s);
    // A fee line of another session is never repriced.
    bill.setConsultantFee(mr, money("900"), 2);
    QCOMPARE(bill.lines(mr)[0].price.toString(0), u"800"_s);
}

void tst_Billing::aLineTakenOffTheBillTakesItsPosting()
{
    Billing bill(db(), u"WS1"_s);
    bill.openNewBill(u"R"_s, 1);
    bill.setConsultantFee(u"R"_s, money("500"), 1);
    const SavedVisit saved = saveWithBill(u"R"_s);
    QCOMPARE(CountRecords(db(), u"PAccount"_s, u"ACTNo = 113"_s), 1);
    // A consultant without a fee: the line goes, and so does its posting on the next save.
    bill.setConsultantFee(saved.mrNumber, Decimal(), 1);
    Registration reg(db(), u"WS1"_s);
    Visit visit = *reg.loadVisit(saved.serial, -1);
    // The second commit has to bring the ledger in line with the bill: add nothing twice and
    // remove the posting whose line is gone.
    reg.updateVisit(
        visit, 1, [&] { bill.commit(saved.serial, m_today, saved.mrNumber, 1, 7, u"TAG"_s); });
    QCOMPARE(CountRecords(db(), u"PAccount"_s, u"ACTNo = 113"_s), 0);
    // The two default heads keep one posting each.
    QCOMPARE(CountRecords(db(), u"PAccount"_s, u"LOC = 4"_s), 2);
}

void tst_Billing::zeroPriceLinesOfOtherWorkstationsStay()
{
    // A fee line at price 0 from another workstation looks just like the lines a fee of 0 clears
    // away; CompN tells them apart.
    db().exec(u"INSERT INTO TempAcc (PRNO, ACTNo, CompN, SecID, Price, Disc, Net) "
              "VALUES ('X', 113, 'WS2', 4, 0, 0, 0)"_s);
    Billing(db(), u"WS1"_s).setConsultantFee(u"Y"_s, Decimal(), 1);
    QCOMPARE(CountRecords(db(), u"TempAcc"_s, u"CompN = 'WS2'"_s), 1);
}

void tst_Billing::aFailingBillSavesNoVisit()
{
    Registration reg(db(), u"WS1"_s);
    PatientDetails p;
    p.name = u"NOBODY"_s;
    VisitDetails v;
    v.date = m_today;
    v.departmentId = 1;
    v.consultantId = 1;
    // The callback runs while the visit is being saved, so its DbError must both reach the caller
    // and roll back the patient and the visit.
    QVERIFY_THROWS_EXCEPTION(DbError,
        reg.saveNewVisit(std::nullopt, p, v, 7,
            [&](const SavedVisit &) { db().exec(u"INSERT INTO NoSuchTable VALUES (1)"_s); }));
    QCOMPARE(CountRecords(db(), u"PHistory"_s, {}), 0);
    QCOMPARE(CountRecords(db(), u"Patients"_s, {}), 0);
}

void tst_Billing::tagsDiffer()
{
    const QStringList tags = Billing::drawTags(db());
    // The size is checked first because the next line reads three entries by index.
    QCOMPARE(tags.size(), 3);
    QVERIFY(tags[0] != tags[1] && tags[1] != tags[2]);
    for (const QString &tag : tags)
        QCOMPARE(tag.size(), 20);
}

// No widgets are used, so a QCoreApplication without a display is enough.
QTEST_GUILESS_MAIN(tst_Billing)
#include "tst_Billing.moc"
