// General charges billed at registration: exact nets, the entry line's checks, lines kept per
// workstation, postings and the receipt, on the engine of this run.
#include "Clock.h"
#include "DataHelpers.h"
#include "ExpenseBook.h"
#include "GeneralCharges.h"
#include "Golden.h"
#include "MasterData.h"
#include "Registration.h"
#include "Schema.h"
#include "TestDatabase.h"

#include <QTest>

using namespace vireo;
using namespace vireo::test;
using namespace Qt::StringLiterals;

// Each test function, and each data row of one, runs between its own init and cleanup, so it
// starts from a new database with one saved visit, m_mr, and an empty desk, m_desk, at workstation
// WS1. The tests act through the desk and then read the tables directly: typed lines stay in
// TempOPDExp per workstation, and save turns them into PAccount rows. The HeldPostings that reload
// returns must go into the next save, which uses them to notice changes made elsewhere.
class tst_GeneralCharges : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    // Qt Test pairs a slot with its _data slot by name, so both must be renamed together.
    void netIsRateLessDiscountTimesQuantity_data();
    void netIsRateLessDiscountTimesQuantity();
    void entriesAreRefusedWithTheirTexts_data();
    void entriesAreRefusedWithTheirTexts();
    void headsAreFoundByNumberOrNameStart_data();
    void headsAreFoundByNumberOrNameStart();
    void theSameCodeTwiceOnOneDayIsNoticed();
    void editingTheSecondOfTwoLinesWithOneCodeChangesThatLineAlone();
    void aLineOfAnEarlierSessionIsNotEdited();
    void deletingRenumbersThisWorkstationsLinesOnly();
    void savedChargesReloadAsTheyWere();
    void aSaveKeepsOtherWorkstationsChargesAndRefusesChangedOnes();
    void commandsNeedTheirRights_data();
    void commandsNeedTheirRights();
    void theReceiptIsPrintedOnlyWhenSaved();

private:
    // Valid only between init and cleanup, because m_test owns the database.
    Database &db() { return m_test->db(); }
    // The parse result is dereferenced unchecked, so pass only text that is a valid decimal
    // number.
    static Decimal money(const char *text) { return *Decimal::parse(QString::fromLatin1(text)); }
    // Only codes 1 and 2 get a name, which must match the heads that init saves under these codes.
    // The rate is passed by the test and need not equal the head's own.
    ChargeEntry entry(qint64 code, const char *rate, const char *discount = "0", qint64 qty = 1)
    {
        const QString name = code == 1 ? u"Dressing"_s : code == 2 ? u"Injection"_s : u"?"_s;
        return {code, name, money(rate), money(discount), qty};
    }
    // One text per charge posted for the visit, its columns joined by '|', oldest SNO first. The
    // casts give plain whole numbers to compare and drop fractions, so tests that use this keep to
    // whole amounts.
    QStringList postings()
    {
        return queryRows(db(),
            u"SELECT ACTNo, SNO2, RefNo, Details, CAST(Amount AS INTEGER), CAST(Disc AS "
            "INTEGER), CAST(Qty AS INTEGER), CAST(AmtRec AS INTEGER), CompN, DID FROM PAccount "
            "WHERE PRNo = ? AND LOC = 17 ORDER BY SNO"_s,
            {m_mr});
    }
    // Filtered by workstation alone, not by visit. SNO is the line's number within that
    // workstation, which is what the renumbering test looks at.
    QStringList scratch(const QString &computer)
    {
        return queryRows(db(),
            u"SELECT SNO, Code, CAST(Amount AS INTEGER), CAST(Qty AS INTEGER), CAST(Net AS "
            "INTEGER) FROM TempOPDExp WHERE CompN = ? ORDER BY SNO"_s,
            {computer});
    }

    // Declared before m_desk, so it is destroyed after it: the desk works on this database.
    std::unique_ptr<TestDatabase> m_test;
    std::unique_ptr<GeneralCharges> m_desk;
    QString m_mr;
    // Also the day the clock is fixed to, so dates passed by the tests agree with the date the
    // code under test reads.
    const QDate m_today {2026, 12, 13};
};

void tst_GeneralCharges::init()
{
    // The clock is set before anything is stored, so no row depends on the real day.
    Clock::setFixed(QDateTime(m_today, QTime(10, 0)));
    m_test = std::make_unique<TestDatabase>();
    schema::initDatabase(db(), {u"/tmp/"_s, {}, m_today});
    saveDepartment(db(), {1, u"Surgery"_s}, SaveAs::New);
    saveDepartment(db(), {2, u"Medicine"_s}, SaveAs::New);
    saveConsultant(db(), {1, u"DR SAIMA"_s, 1, u"Surgeon"_s, {}, {}, 500, true}, SaveAs::New);
    saveConsultant(db(), {2, u"DR KAMRAN"_s, 2, u"Physician"_s, {}, {}, 700, true}, SaveAs::New);
    // The heads are saved without a code and get 1 to 4 in this order. The tests use these numbers
    // directly, so a new head belongs at the end.
    saveChargeHead(db(), {ChargeKind::GeneralCharges, {}, u"Dressing"_s, money("100"), false});
    saveChargeHead(db(), {ChargeKind::GeneralCharges, {}, u"Injection"_s, money("50"), false});
    // The true marks this as a default charge, which makes code 3 exist and still be unusable as a
    // general charge.
    saveChargeHead(db(), {ChargeKind::GeneralCharges, {}, u"Card Fee"_s, money("20"), true});
    saveChargeHead(db(), {ChargeKind::GeneralCharges, {}, u"Drip 5%"_s, money("300"), false});
    // The visit is registered with consultant 1, which is where the DID of 1 in the expected
    // postings comes from.
    Registration reg(db(), u"WS1"_s);
    PatientDetails patient;
    patient.name = u"AYESHA"_s;
    VisitDetails visit;
    visit.date = m_today;
    visit.departmentId = 1;
    visit.consultantId = 1;
    m_mr = reg.saveNewVisit(std::nullopt, patient, visit, 7).mrNumber;
    m_desk = std::make_unique<GeneralCharges>(db(), u"WS1"_s);
    // The user is shared by the whole program, so it is emptied before the rights are granted.
    // Every command passes with these flags, and commandsNeedTheirRights then takes them away one
    // at a time.
    currentUser() = {};
    currentUser().id = 7;
    for (Flag flag : {Flag::RSav, Flag::REDT, Flag::Rdlt, Flag::RRPt, Flag::rA})
        currentUser().rights.set(ReceptionSection, flag, true);
}

// The desk goes before its database. The user and the clock outlive the test object, so they are
// put back as well, or the next test would start with them.
void tst_GeneralCharges::cleanup()
{
    m_desk.reset();
    m_test.reset();
    currentUser() = {};
    Clock::reset();
}

void tst_GeneralCharges::netIsRateLessDiscountTimesQuantity_data()
{
    QTest::addColumn<QString>("rate");
    QTest::addColumn<QString>("discount");
    QTest::addColumn<qint64>("qty");
    QTest::addColumn<QString>("net");
    // The discount is taken from each unit: (100 - 10) * 3 = 270. Taking it once from the whole
    // sum would give 290.
    QTest::newRow("100, 10, 3") << u"100"_s << u"10"_s << qint64(3) << u"270"_s;
    QTest::newRow("no discount") << u"50"_s << u"0"_s << qint64(1) << u"50"_s;
    // In binary floating point 0.1 * 3 is not equal to 0.3, so this row fails if the sum ever
    // passes through a double.
    QTest::newRow("cents stay exact") << u"0.1"_s << u"0"_s << qint64(3) << u"0.3"_s;
    // A discount equal to the rate gives a net of zero for every quantity.
    QTest::newRow("all of it off") << u"100"_s << u"100"_s << qint64(2) << u"0"_s;
}

void tst_GeneralCharges::netIsRateLessDiscountTimesQuantity()
{
    QFETCH(QString, rate);
    QFETCH(QString, discount);
    QFETCH(qint64, qty);
    QFETCH(QString, net);
    QCOMPARE(GeneralCharges::net(*Decimal::parse(rate), *Decimal::parse(discount), qty),
        *Decimal::parse(net));
}

void tst_GeneralCharges::entriesAreRefusedWithTheirTexts_data()
{
    QTest::addColumn<qint64>("code");
    QTest::addColumn<QString>("discount");
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("text");
    // An empty title means that the entry must be accepted. The discount equals the rate of 100,
    // so the limit itself is still allowed.
    QTest::newRow("accepted") << qint64(1) << u"100"_s << QString() << QString();
    QTest::newRow("unknown code") << qint64(9) << u"0"_s << u"Exp"_s
                                  << u"Expenses with given code does not exist."_s;
    // Code 3 is Card Fee, which init saves as a default charge. It gets the same texts as a code
    // that does not exist.
    QTest::newRow("a default charge is not a general one")
        << qint64(3) << u"0"_s << u"Exp"_s << u"Expenses with given code does not exist."_s;
    // Half a unit above the rate of 100: a check that cut the amounts to whole numbers would let
    // it through.
    QTest::newRow("discount above the rate")
        << qint64(1) << u"100.5"_s << u"Disc???"_s
        << u"Discount should not be greater than total price."_s;
}

void tst_GeneralCharges::entriesAreRefusedWithTheirTexts()
{
    QFETCH(qint64, code);
    QFETCH(QString, discount);
    QFETCH(QString, title);
    QFETCH(QString, text);
    // Name and rate are the same in all rows, so only the code or the discount can cause the
    // refusal.
    ChargeEntry typed {code, u"Dressing"_s, money("100"), *Decimal::parse(discount), 1};
    // One body serves both outcomes. If addLine returns, the row must expect no title; if it
    // throws, title and text must match and no line may be left behind. An accepted row that
    // throws fails on the comparison with its empty title.
    try {
        m_desk->addLine(m_mr, typed, 1, m_today);
        QVERIFY(title.isEmpty());
        QCOMPARE(m_desk->lines(m_mr).size(), 1);
    } catch (const CommandRefused &refused) {
        QCOMPARE(refused.title(), title);
        QCOMPARE(refused.text(), text);
        QVERIFY(m_desk->lines(m_mr).isEmpty());
    }
}

void tst_GeneralCharges::headsAreFoundByNumberOrNameStart_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QStringList>("heads");
    // A typed number is looked up as a code.
    QTest::newRow("number") << u"2"_s << QStringList {u"2|Injection"_s};
    // Case does not matter, and both heads starting with "dr" come back in code order.
    QTest::newRow("name start") << u"dr"_s << QStringList {u"1|Dressing"_s, u"4|Drip 5%"_s};
    // Card Fee starts with the typed text but is left out because it is a default charge.
    QTest::newRow("no default charge") << u"card"_s << QStringList {};
    QTest::newRow("a % matches itself") << u"Drip 5%"_s << QStringList {u"4|Drip 5%"_s};
    // As a LIKE wildcard the underscore would match the "i" of "Drip 5%". The empty result shows
    // that typed text is taken literally.
    QTest::newRow("an _ matches itself") << u"Dr_p"_s << QStringList {};
}

void tst_GeneralCharges::headsAreFoundByNumberOrNameStart()
{
    QFETCH(QString, typed);
    QFETCH(QStringList, heads);
    QStringList found;
    for (const GeneralChargeHead &h : m_desk->findHeads(typed))
        found << QString::number(h.code) + u'|' + h.name;
    // The lists are compared in order, so the order of the result is tested too.
    QCOMPARE(found, heads);
}

// A duplicate is the same visit, code and day at the same workstation; changing the day, the code
// or the workstation clears it. isDuplicate only reports: addLine itself accepts a second line
// with the same code, as the next test does.
void tst_GeneralCharges::theSameCodeTwiceOnOneDayIsNoticed()
{
    QVERIFY(!m_desk->isDuplicate(m_mr, 1, m_today));
    m_desk->addLine(m_mr, entry(1, "100"), 1, m_today);
    QVERIFY(m_desk->isDuplicate(m_mr, 1, m_today));
    QVERIFY(!m_desk->isDuplicate(m_mr, 1, m_today.addDays(1)));
    QVERIFY(!m_desk->isDuplicate(m_mr, 2, m_today));
    // Another workstation's lines are its own.
    QVERIFY(!GeneralCharges(db(), u"WS2"_s).isDuplicate(m_mr, 1, m_today));
}

void tst_GeneralCharges::editingTheSecondOfTwoLinesWithOneCodeChangesThatLineAlone()
{
    m_desk->addLine(m_mr, entry(1, "100"), 1, m_today);
    // Both lines now agree in code, rate and quantity, so only the tag tells them apart. An update
    // that searched by code would change the first one too.
    const ChargeLine second = m_desk->addLine(m_mr, entry(1, "100"), 1, m_today);
    m_desk->updateLine(m_mr, second.tag, entry(1, "100", "10", 3), 1);
    // The second line becomes (100 - 10) * 3 = 270, and with the untouched 100 the total is 370.
    QCOMPARE(scratch(u"WS1"_s), (QStringList {u"1|1|100|1|100"_s, u"2|1|100|3|270"_s}));
    QCOMPARE(m_desk->total(m_mr), money("370"));
    // The tag survives the edit, so a caller may keep using the one it got from addLine.
    QCOMPARE(m_desk->lines(m_mr)[1].tag, second.tag);
}

void tst_GeneralCharges::aLineOfAnEarlierSessionIsNotEdited()
{
    // The line is added in session 1, and the edits below come from session 2.
    const ChargeLine line = m_desk->addLine(m_mr, entry(1, "100"), 1, m_today);
    // editRefusal returns the reason without throwing, so a screen can ask before it opens a line
    // for editing.
    QCOMPARE(
        m_desk->editRefusal(m_mr, line.tag, 2), u"Record of Previous session cannot be updated."_s);
    // updateLine makes the same check itself, so a caller that skips editRefusal is still refused.
    try {
        m_desk->updateLine(m_mr, line.tag, entry(1, "80"), 2);
        QFAIL("updated");
    } catch (const CommandRefused &refused) {
        QCOMPARE(refused.title(), u"Previous Session"_s);
    }
    QCOMPARE(scratch(u"WS1"_s), QStringList {u"1|1|100|1|100"_s});
    // Deleting it is allowed.
    m_desk->deleteLine(m_mr, line.tag);
    QVERIFY(scratch(u"WS1"_s).isEmpty());
}

// Line numbers must run from 1 without gaps at each workstation. Both workstations have three
// lines on the same visit, so renumbering by visit alone would mix the two sequences.
void tst_GeneralCharges::deletingRenumbersThisWorkstationsLinesOnly()
{
    GeneralCharges other(db(), u"WS2"_s);
    other.addLine(m_mr, entry(2, "50"), 1, m_today);
    other.addLine(m_mr, entry(2, "50"), 1, m_today);
    other.addLine(m_mr, entry(2, "50"), 1, m_today);
    const ChargeLine first = m_desk->addLine(m_mr, entry(1, "100"), 1, m_today);
    m_desk->addLine(m_mr, entry(2, "50"), 1, m_today);
    m_desk->addLine(m_mr, entry(1, "100", "0", 2), 1, m_today);
    // The middle line goes here and the first line at WS1, so lines have to move up in both lists.
    other.deleteLine(m_mr, other.lines(m_mr)[1].tag);
    m_desk->deleteLine(m_mr, first.tag);
    QCOMPARE(scratch(u"WS1"_s), (QStringList {u"1|2|50|1|50"_s, u"2|1|100|2|200"_s}));
    QCOMPARE(scratch(u"WS2"_s), (QStringList {u"1|2|50|1|50"_s, u"2|2|50|1|50"_s}));
}

void tst_GeneralCharges::savedChargesReloadAsTheyWere()
{
    // reload comes first even though nothing is posted yet, because save needs the held postings
    // it returns.
    HeldPostings held = m_desk->reload(m_mr);
    m_desk->addLine(m_mr, entry(1, "100", "10", 3), 1, m_today);
    const ChargeLine injection = m_desk->addLine(m_mr, entry(2, "50"), 1, m_today);
    m_desk->save(m_mr, 7, held);
    // Each typed line becomes one posting: the first holds rate 100, discount 10, quantity 3 and
    // the amount 270.
    QCOMPARE(postings(),
        (QStringList {
            u"119|1|1|Dressing|100|10|3|270|WS1|1"_s, u"119|2|2|Injection|50|0|1|50|WS1|1"_s}));
    // save brings held up to date with what it wrote, which is why the same object can go into the
    // next save.
    QCOMPARE(held.size(), 2);
    // All columns are read, so a posting that is rewritten with any other value shows up in the
    // comparison.
    const QString all = u"SELECT * FROM PAccount ORDER BY SNO"_s;
    const QStringList stored = queryRows(db(), all);
    // Saving again changes nothing; reloading writes nothing and gives the same lines.
    m_desk->save(m_mr, 7, held);
    QCOMPARE(queryRows(db(), all), stored);
    const QStringList lines = scratch(u"WS1"_s);
    held = m_desk->reload(m_mr);
    QCOMPARE(queryRows(db(), all), stored);
    QCOMPARE(scratch(u"WS1"_s), lines);
    // The tag comes back from the stored posting, so it still finds the line after a reload.
    QCOMPARE(m_desk->lines(m_mr)[1].tag, injection.tag);
    // An edited line updates its own posting, which keeps its tag.
    m_desk->updateLine(m_mr, injection.tag, entry(2, "50", "0", 2), 1);
    m_desk->save(m_mr, 7, held);
    // 50 * 2 = 100, on the same posting as before.
    QCOMPARE(postings()[1], u"119|2|2|Injection|50|0|2|100|WS1|1"_s);
    QCOMPARE(queryRows(db(), u"SELECT TmpRNDT, RNDT FROM PAccount WHERE SNO2 = 2 AND LOC = 17"_s),
        QStringList {injection.tag + u'|' + injection.tag});
}

void tst_GeneralCharges::aSaveKeepsOtherWorkstationsChargesAndRefusesChangedOnes()
{
    // A second connection to the same database plays the other workstation.
    auto second = m_test->connectAgain();
    GeneralCharges b(*second, u"WS2"_s);
    // Both load before either saves, so neither holds the other's charge.
    HeldPostings heldA = m_desk->reload(m_mr);
    HeldPostings heldB = b.reload(m_mr);
    b.addLine(m_mr, entry(2, "50"), 1, m_today);
    b.save(m_mr, 8, heldB);
    m_desk->addLine(m_mr, entry(1, "100"), 1, m_today);
    m_desk->save(m_mr, 7, heldA);
    // A did not know of B's posting, yet its save is accepted and leaves that posting alone: a
    // charge added elsewhere is no conflict.
    QCOMPARE(postings().size(), 2);
    // B takes its line off; A, which held it since its save, is refused and writes nothing.
    heldA = m_desk->reload(m_mr);
    b.deleteLine(m_mr, b.lines(m_mr).first().tag);
    b.save(m_mr, 8, heldB);
    QCOMPARE(postings().size(), 1);
    // This new line is unrelated to B's change, but the save is refused as a whole, so it must not
    // be posted either.
    m_desk->addLine(m_mr, entry(1, "100"), 1, m_today);
    try {
        m_desk->save(m_mr, 7, heldA);
        QFAIL("saved");
    } catch (const ChargesChangedElsewhere &changed) {
        // The exception names the workstation whose charge changed, not the one that was saving.
        QCOMPARE(changed.workstation(), u"WS2"_s);
        QCOMPARE(changed.title(), u"Changed"_s);
    }
    QCOMPARE(postings().size(), 1);
    // The visit loaded again saves.
    heldA = m_desk->reload(m_mr);
    m_desk->addLine(m_mr, entry(2, "50"), 1, m_today);
    m_desk->save(m_mr, 7, heldA);
    // One posting was left and one is added. The line from the refused save is not among them, so
    // reload dropped it.
    QCOMPARE(postings().size(), 2);
}

void tst_GeneralCharges::commandsNeedTheirRights_data()
{
    QTest::addColumn<int>("flag");
    QTest::addColumn<QString>("command");
    // Adding a line and saving both depend on RSav.
    QTest::newRow("add") << int(Flag::RSav) << u"add"_s;
    QTest::newRow("edit") << int(Flag::REDT) << u"edit"_s;
    QTest::newRow("delete") << int(Flag::Rdlt) << u"delete"_s;
    QTest::newRow("save") << int(Flag::RSav) << u"save"_s;
    QTest::newRow("print") << int(Flag::RRPt) << u"print"_s;
}

void tst_GeneralCharges::commandsNeedTheirRights()
{
    QFETCH(int, flag);
    QFETCH(QString, command);
    HeldPostings held = m_desk->reload(m_mr);
    // Added while all rights are still there, so that edit, delete and save have something to work
    // on.
    const ChargeLine line = m_desk->addLine(m_mr, entry(1, "100"), 1, m_today);
    currentUser().rights.set(ReceptionSection, Flag(flag), false);
    // The receipt is asked for with true, meaning saved, so the refusal caught below comes from
    // the missing right and not from unsaved lines.
    try {
        if (command == u"add"_s)
            m_desk->addLine(m_mr, entry(2, "50"), 1, m_today);
        else if (command == u"edit"_s)
            m_desk->updateLine(m_mr, line.tag, entry(1, "90"), 1);
        else if (command == u"delete"_s)
            m_desk->deleteLine(m_mr, line.tag);
        else if (command == u"save"_s)
            m_desk->save(m_mr, 7, held);
        else
            m_desk->receipt(m_mr, {}, true);
        QFAIL("not refused");
    } catch (const CommandRefused &refused) {
        QCOMPARE(refused.title(), u"User Rights"_s);
        QCOMPARE(refused.text(), u"Permission not granted."_s);
    }
    // A refused command leaves the typed line as it was, and a refused save posts nothing.
    QCOMPARE(scratch(u"WS1"_s), QStringList {u"1|1|100|1|100"_s});
    QVERIFY(postings().isEmpty());
}

void tst_GeneralCharges::theReceiptIsPrintedOnlyWhenSaved()
{
    HeldPostings held = m_desk->reload(m_mr);
    m_desk->addLine(m_mr, entry(1, "100", "10", 3), 1, m_today);
    const ChargeLine injection = m_desk->addLine(m_mr, entry(2, "50"), 1, m_today);
    // With false, for unsaved lines, receipt throws; with true and no postings it returns an empty
    // result instead.
    try {
        m_desk->receipt(m_mr, {}, false);
        QFAIL("printed");
    } catch (const CommandRefused &refused) {
        QCOMPARE(refused.title(), u"Save??"_s);
        QCOMPARE(refused.text(), u"Save the record and then try to print."_s);
    }
    QVERIFY(!m_desk->receipt(m_mr, {}, true)); // nothing posted yet
    // The visit moved to another consultant and department: the receipt names them.
    db().exec(u"UPDATE PHistory SET DID = 2, DepID = 2, DSNo = 4 WHERE PRNo = ?"_s, {m_mr});
    // Saved after the move, so the postings take the consultant the visit has now.
    m_desk->save(m_mr, 7, held);
    const auto all = m_desk->receipt(m_mr, {}, true);
    QVERIFY(all);
    compareWithGolden(*all, u"rptParchi3-general.txt"_s);
    // A tag limits the receipt to that one line; the empty value above takes all of them.
    const auto selected = m_desk->receipt(m_mr, injection.tag, true);
    QVERIFY(selected);
    compareWithGolden(*selected, u"rptParchi3-general-selected.txt"_s);
    // One distinct value of 2 means that both postings follow the moved visit, although it was
    // registered with consultant 1.
    QCOMPARE(queryRows(db(), u"SELECT DISTINCT DID FROM PAccount WHERE LOC = 17"_s),
        QStringList {u"2"_s});
}

// The class has Q_OBJECT and is defined in a .cpp file, so the moc output must be included here,
// after the class, or the program does not link.
QTEST_MAIN(tst_GeneralCharges)
#include "tst_GeneralCharges.moc"
