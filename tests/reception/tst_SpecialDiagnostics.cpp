// X-rays and special diagnostics billed at registration: lines, postings, several
// workstations on one visit, the slip and its print counts, on the engine of this run.
#include "Clock.h"
#include "DataHelpers.h"
#include "ExpenseBook.h"
#include "Golden.h"
#include "MasterData.h"
#include "Registration.h"
#include "Schema.h"
#include "SpecialDiagnostics.h"
#include "TestDatabase.h"

#include <QTest>

using namespace vireo;
using namespace vireo::test;
using namespace Qt::StringLiterals;

// Checks billing of X-rays and special diagnostics through SpecialDiagnostics, with a new database
// and one visit set up for each test. A test normally reloads the visit, edits the workstation's
// working lines in TempExtraLabAcc, and then saves them as postings in PAccount. The HeldPostings
// that reload returns go into save, which compares them with the ledger, refuses if another
// workstation has changed them, and otherwise brings them up to date. The same object must
// therefore be handed from one save to the next. The tests read the tables directly to see what
// was written, and a second SpecialDiagnostics under another name plays another workstation.
class tst_SpecialDiagnostics : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void headsOfBothKindsAreListedByKindAndName_data();
    void headsOfBothKindsAreListedByKindAndName();
    void twoLinesSavedOneDeletedLeaveOnePosting();
    void anXrayIsAccountOneAndBlocksItsHeadsDelete();
    void aLineAnotherWorkstationSavedStays();
    void aPostingRemovedElsewhereRefusesTheSave();
    void aPostingChangedElsewhereRefusesTheSaveNamingTheWorkstation();
    void aLineOfAnotherSessionIsNotDeleted();
    void aFailingSaveLeavesEverythingAsBefore();
    void loadingWritesNoPosting();
    void postingsFollowTheVisitsConsultant();
    void discountsAreTypedOnLinesOfThisSession();
    void commandsNeedTheirRights_data();
    void commandsNeedTheirRights();
    void printingCountsThisWorkstationsLinesOnly();
    void slip();

private:
    Database &db() { return m_test->db(); }
    // The parse result is dereferenced unchecked, so the text must be a well-formed number.
    static Decimal money(const char *text) { return *Decimal::parse(QString::fromLatin1(text)); }
    // Fetches a head by its exact name, for passing to addLine. A missing name ends the run
    // through qFatal, so a misspelt head can't pass as an empty one.
    DiagnosticHead head(SpecialDiagnostics &on, const QString &name)
    {
        for (const DiagnosticHead &h : on.heads(name)) {
            // The search also finds names that merely contain the text, so the full name is
            // compared here.
            if (h.name == name)
                return h;
        }
        qFatal("no head");
        return {};
    }
    // The tag SPLTAG comes back in the RNDT column of the postings. The MR number is read at the
    // time of the call, so init must have saved the visit.
    ChargesOwner owner() const { return {m_mr, 7, u"SPLTAG"_s, false}; }
    // Gives one string per posting with the columns joined by a bar, in the order they were
    // stored. In 1|2|... the account is 1 and the head is 2. The casts to INTEGER make amounts
    // read the same whatever way the engine prints decimals, but they drop fractions, so tests
    // with half rupees must query the columns themselves.
    QStringList postings()
    {
        return queryRows(db(),
            u"SELECT ACTNo, SNO2, RefNo, Details, CAST(Amount AS INTEGER), CAST(AmountIn AS "
            u"INTEGER), "
            "RNDT, CompN, DID, Prints "
            "FROM PAccount WHERE PRNo = ? AND LOC = 7 ORDER BY SNO"_s,
            {m_mr});
    }
    // Starts from an empty user so that no right is left over from before. Both sections are
    // needed: save is checked in section 1, the other commands in section 2.
    void grantAll()
    {
        currentUser() = {};
        currentUser().id = 7;
        for (int section : {1, 2})
            for (Flag flag : {Flag::RSav, Flag::REDT, Flag::Rdlt, Flag::RRPt, Flag::rA})
                currentUser().rights.set(section, flag, true);
    }

    // Declared before the desk, and so destroyed after it, because the desk works on this
    // database's connection.
    std::unique_ptr<TestDatabase> m_test;
    std::unique_ptr<SpecialDiagnostics> m_desk;
    QString m_mr;
    const QDate m_today {2026, 12, 13};
};

// Builds the state the tests count on: fixed clock, empty schema, department, consultants, heads,
// one visit under consultant 1, and the desk WS1. The visit refers to the department and
// consultant, so those are saved first.
void tst_SpecialDiagnostics::init()
{
    Clock::setFixed(QDateTime(m_today, QTime(10, 0)));
    m_test = std::make_unique<TestDatabase>();
    schema::initDatabase(db(), {u"/tmp/"_s, {}, m_today});
    saveDepartment(db(), {1, u"Radiology"_s}, SaveAs::New);
    saveConsultant(db(), {1, u"DR SAIMA"_s, 1, u"Radiologist"_s, {}, {}, 500, true}, SaveAs::New);
    saveConsultant(db(), {2, u"DR KAMRAN"_s, 1, u"Radiologist"_s, {}, {}, 700, true}, SaveAs::New);
    // Head numbers run separately for each kind, in the order of saving. Chest PA becomes X-ray 1
    // and Knee AP/LAT X-ray 2, while Ultrasound Abdomen starts again at 1. Tests expect these
    // numbers in SNO2, so reordering the saves breaks them.
    saveChargeHead(db(), {ChargeKind::XRay, {}, u"Chest PA"_s, money("800"), false});
    saveChargeHead(db(), {ChargeKind::XRay, {}, u"Knee AP/LAT"_s, money("900"), false});
    saveChargeHead(
        db(), {ChargeKind::SpecialDiagnostics, {}, u"Ultrasound Abdomen"_s, money("1500"), false});
    // The search test needs the percent sign in this name. Saved after the ultrasound, it must
    // still be listed before it.
    saveChargeHead(db(), {ChargeKind::SpecialDiagnostics, {}, u"ECG 100%"_s, money("400"), false});
    Registration reg(db(), u"WS1"_s);
    PatientDetails patient;
    patient.name = u"AYESHA"_s;
    patient.gender = u"Female"_s;
    patient.contact = u"0300-1234567"_s;
    VisitDetails visit;
    visit.date = m_today;
    visit.departmentId = 1;
    visit.consultantId = 1;
    visit.age = u"34"_s;
    m_mr = reg.saveNewVisit(std::nullopt, patient, visit, 7).mrNumber;
    m_desk = std::make_unique<SpecialDiagnostics>(db(), u"WS1"_s);
    grantAll();
}

// The desk goes before the database it uses. The user and the clock outlive the test object's
// members, so they are put back by hand.
void tst_SpecialDiagnostics::cleanup()
{
    m_desk.reset();
    m_test.reset();
    currentUser() = {};
    Clock::reset();
}

void tst_SpecialDiagnostics::headsOfBothKindsAreListedByKindAndName_data()
{
    QTest::addColumn<QString>("search");
    QTest::addColumn<QStringList>("heads");
    // An empty search lists the four heads, X-rays first and by name within each kind.
    QTest::newRow("all") << QString()
                         << QStringList {u"X-Ray|Chest PA"_s, u"X-Ray|Knee AP/LAT"_s,
                                u"Special Diagnostics|ECG 100%"_s,
                                u"Special Diagnostics|Ultrasound Abdomen"_s};
    // Lower-case abd finds Abdomen, so case doesn't matter.
    QTest::newRow("any part of the name")
        << u"abd"_s << QStringList {u"Special Diagnostics|Ultrasound Abdomen"_s};
    QTest::newRow("a % matches itself")
        << u"0%"_s << QStringList {u"Special Diagnostics|ECG 100%"_s};
    // As a wildcard the underscore would match each of the four names. Taken literally it matches
    // none, so the list is empty.
    QTest::newRow("an _ matches itself") << u"_"_s << QStringList {};
}

void tst_SpecialDiagnostics::headsOfBothKindsAreListedByKindAndName()
{
    QFETCH(QString, search);
    QFETCH(QStringList, heads);
    QStringList found;
    // Joining title and name lets one comparison check kind, name and order together.
    for (const DiagnosticHead &h : m_desk->heads(search))
        found << h.title + u'|' + h.name;
    QCOMPARE(found, heads);
}

void tst_SpecialDiagnostics::twoLinesSavedOneDeletedLeaveOnePosting()
{
    HeldPostings held = m_desk->reload(m_mr);
    // The visit has no postings yet, so there is nothing to hold.
    QVERIFY(held.isEmpty());
    // The last argument is the session the line belongs to. Deleting or discounting the line later
    // must give the same number.
    m_desk->addLine(m_mr, head(*m_desk, u"Chest PA"_s), 1);
    const DiagnosticLine second = m_desk->addLine(m_mr, head(*m_desk, u"Ultrasound Abdomen"_s), 1);
    // A duplicate is judged by account and head number together. X-ray 2 isn't on the visit but
    // X-ray 1 is. The ultrasound is also head 1, but on account 2.
    QVERIFY(!m_desk->isDuplicate(m_mr, XrayAccount, 2));
    QVERIFY(m_desk->isDuplicate(m_mr, XrayAccount, 1));
    // The total comes from the working lines, before anything is posted: 800 + 1500 = 2300.
    QCOMPARE(m_desk->total(m_mr), money("2300"));
    m_desk->save(owner(), held);
    QCOMPARE(postings(),
        (QStringList {u"1|1|1|Chest PA|800|800|SPLTAG|WS1|1|0"_s,
            u"2|1|1|Ultrasound Abdomen|1500|1500|SPLTAG|WS1|1|0"_s}));
    // The save itself brought the held postings up to date, so the next save needs no reload.
    QCOMPARE(held.size(), 2);
    // The lines are the ledger's now, and keep their tags.
    const QList<DiagnosticLine> lines = m_desk->lines(m_mr);
    QCOMPARE(lines.size(), 2);
    QCOMPARE(lines[1].tag, second.tag);
    // A posting number above zero shows that the line is now tied to its row in the ledger.
    QVERIFY(lines[1].posting > 0);

    // This removes only the working line. Its posting stays in PAccount until the save that
    // follows.
    m_desk->deleteLine(m_mr, lines[1].tag, 1);
    m_desk->save(owner(), held);
    QCOMPARE(postings(), QStringList {u"1|1|1|Chest PA|800|800|SPLTAG|WS1|1|0"_s});
    // Saving again with nothing changed keeps the posting and its tag.
    const QStringList before =
        queryRows(db(), u"SELECT SNO, TmpRNDT FROM PAccount WHERE LOC = 7 AND PRNo = ?"_s, {m_mr});
    // Deleting and inserting the row again would give it a new SNO, so comparing SNO and TmpRNDT
    // before and after shows that the row was left in place.
    m_desk->save(owner(), held);
    m_desk->save(owner(), held);
    QCOMPARE(
        queryRows(db(), u"SELECT SNO, TmpRNDT FROM PAccount WHERE LOC = 7 AND PRNo = ?"_s, {m_mr}),
        before);
    // Cutting off the SNO leaves TmpRNDT, which must equal the tag of the Chest PA line.
    QCOMPARE(before.first().section(u'|', 1), lines[0].tag);
}

void tst_SpecialDiagnostics::anXrayIsAccountOneAndBlocksItsHeadsDelete()
{
    HeldPostings held = m_desk->reload(m_mr);
    m_desk->addLine(m_mr, head(*m_desk, u"Knee AP/LAT"_s), 1);
    m_desk->save(owner(), held);
    // Account 1 stands for X-rays, and Knee AP/LAT is the second X-ray head, hence 1|2.
    QCOMPARE(queryRows(db(), u"SELECT ACTNo, SNO2 FROM PAccount WHERE LOC = 7"_s),
        QStringList {u"1|2"_s});
    // A returned text means the head can't be deleted. Head 2 has a posting and is refused; head 1
    // has none and may go.
    QVERIFY(chargeHeadDeleteRefusal(db(), ChargeKind::XRay, 2).has_value());
    QVERIFY(!chargeHeadDeleteRefusal(db(), ChargeKind::XRay, 1).has_value());
}

void tst_SpecialDiagnostics::aLineAnotherWorkstationSavedStays()
{
    // A second connection to the same database, so the two desks share the ledger as two
    // workstations would.
    auto other = m_test->connectAgain();
    SpecialDiagnostics b(*other, u"WS2"_s);
    // Both load before either saves, so A's held postings know nothing of B's.
    HeldPostings heldA = m_desk->reload(m_mr);
    HeldPostings heldB = b.reload(m_mr);
    b.addLine(m_mr, head(b, u"Chest PA"_s), 1);
    b.save(owner(), heldB);
    // A saves the visit as it loaded it, empty: B's posting is not A's to remove.
    m_desk->save(owner(), heldA);
    QCOMPARE(postings().size(), 1);
    // Field 7, counted from zero, is CompN, the workstation that stored the posting.
    QCOMPARE(postings().first().section(u'|', 7, 7), u"WS2"_s);
    // A's save shows it the ledger: B's line, and A's own added after.
    m_desk->addLine(m_mr, head(*m_desk, u"Ultrasound Abdomen"_s), 1);
    m_desk->save(owner(), heldA);
    QCOMPARE(postings().size(), 2);
    QCOMPARE(m_desk->lines(m_mr).size(), 2);
    QCOMPARE(b.lines(m_mr).size(), 1); // B's screen is as B left it
}

// A holds a posting that B then deletes. A's next save must notice the missing row and stop,
// instead of writing the posting back or saving only the new line.
void tst_SpecialDiagnostics::aPostingRemovedElsewhereRefusesTheSave()
{
    HeldPostings heldA = m_desk->reload(m_mr);
    m_desk->addLine(m_mr, head(*m_desk, u"Chest PA"_s), 1);
    m_desk->save(owner(), heldA);
    auto other = m_test->connectAgain();
    SpecialDiagnostics b(*other, u"WS2"_s);
    // The reload gives B its own working copy of A's posting, which B can then delete by the tag
    // in its own list.
    HeldPostings heldB = b.reload(m_mr);
    b.deleteLine(m_mr, b.lines(m_mr).first().tag, 1);
    b.save(owner(), heldB);
    QVERIFY(postings().isEmpty());

    // A still shows the line and adds another: the save is refused and nothing is written,
    // the removed posting least of all.
    m_desk->addLine(m_mr, head(*m_desk, u"Knee AP/LAT"_s), 1);
    // The save takes the held postings by reference and updates them on success, so a copy is
    // needed to show that a refusal leaves them alone.
    const HeldPostings before = heldA;
    try {
        m_desk->save(owner(), heldA);
        QFAIL("saved");
    } catch (const ChargesChangedElsewhere &changed) {
        QCOMPARE(changed.title(), u"Changed"_s);
        // WS1 stored the posting, yet the message names WS2, the workstation that removed it.
        QCOMPARE(changed.text(),
            u"These charges were changed at WS2 after you loaded them. Nothing was saved. Do you "
            "want to load the visit again?"_s);
    }
    QVERIFY(postings().isEmpty());
    QCOMPARE(heldA, before);
    // Chest PA and the unsaved Knee AP/LAT both stay on A's screen, so a refusal loses none of the
    // typed work.
    QCOMPARE(m_desk->lines(m_mr).size(), 2);
}

void tst_SpecialDiagnostics::aPostingChangedElsewhereRefusesTheSaveNamingTheWorkstation()
{
    HeldPostings heldA = m_desk->reload(m_mr);
    m_desk->addLine(m_mr, head(*m_desk, u"Chest PA"_s), 1);
    m_desk->save(owner(), heldA);
    // Plays a change made at WS3: the discount of 100 brings 800 down to 700. The SNO stays the
    // same, so the save has to compare the contents of the row and not just its presence.
    db().exec(u"UPDATE PAccount SET Disc = 100, AmountIn = 700, CompN = 'WS3' WHERE LOC = 7"_s);
    m_desk->deleteLine(m_mr, m_desk->lines(m_mr).first().tag, 1);
    // Deleting counts as a change too: A may not remove a posting that no longer looks as it did
    // when loaded.
    QVERIFY_THROWS_EXCEPTION(ChargesChangedElsewhere, m_desk->save(owner(), heldA));
    try {
        // The refused save changed nothing, so the same call is refused again, and this time the
        // exception can be examined.
        m_desk->save(owner(), heldA);
    } catch (const ChargesChangedElsewhere &changed) {
        QCOMPARE(changed.workstation(), u"WS3"_s);
    }
    QCOMPARE(postings().size(), 1);
    // Loaded again, it saves.
    heldA = m_desk->reload(m_mr);
    // The reload brought back the line deleted above, now as WS3 left it, so it has to be deleted
    // once more.
    m_desk->deleteLine(m_mr, m_desk->lines(m_mr).first().tag, 1);
    m_desk->save(owner(), heldA);
    QVERIFY(postings().isEmpty());
}

void tst_SpecialDiagnostics::aLineOfAnotherSessionIsNotDeleted()
{
    HeldPostings held = m_desk->reload(m_mr);
    const DiagnosticLine line = m_desk->addLine(m_mr, head(*m_desk, u"Chest PA"_s), 1);
    // The line belongs to session 1 and the caller is in session 2. deleteRefusal only returns the
    // reason, while deleteLine below throws the same text.
    QCOMPARE(
        m_desk->deleteRefusal(m_mr, line.tag, 2), u"Cannot delete record of previous session."_s);
    try {
        m_desk->deleteLine(m_mr, line.tag, 2);
        QFAIL("deleted");
    } catch (const CommandRefused &refused) {
        QCOMPARE(refused.title(), u"Delete"_s);
        QCOMPARE(refused.text(), u"Cannot delete record of previous session."_s);
    }
    QCOMPARE(m_desk->lines(m_mr).size(), 1);
    QVERIFY(!m_desk->deleteRefusal(m_mr, line.tag, 1));
    // Another workstation's line is never this one's to delete.
    SpecialDiagnostics other(db(), u"WS2"_s);
    // Tag and session are right here and only the workstation differs. The call isn't refused, but
    // it leaves WS1's line where it is.
    other.deleteLine(m_mr, line.tag, 1);
    QCOMPARE(m_desk->lines(m_mr).size(), 1);
}

// Makes a save fail halfway and checks that the ledger, the working lines and the held postings
// all stand as they did before it.
void tst_SpecialDiagnostics::aFailingSaveLeavesEverythingAsBefore()
{
    HeldPostings held = m_desk->reload(m_mr);
    m_desk->addLine(m_mr, head(*m_desk, u"Chest PA"_s), 1);
    m_desk->addLine(m_mr, head(*m_desk, u"Ultrasound Abdomen"_s), 1);
    m_desk->save(owner(), held);
    // A head may be posted once per visit here: the second insert of the save fails after
    // its delete has run.
    db().exec(u"CREATE UNIQUE INDEX ix_test_once ON PAccount (PRNo, LOC, SNO2, ACTNo)"_s);
    // The save has to delete Chest PA and insert Knee AP/LAT twice. The first insert fits the
    // index, while the second repeats account 1, head 2 and fails.
    m_desk->deleteLine(m_mr, m_desk->lines(m_mr).first().tag, 1);
    m_desk->addLine(m_mr, head(*m_desk, u"Knee AP/LAT"_s), 1);
    m_desk->addLine(m_mr, head(*m_desk, u"Knee AP/LAT"_s), 1);
    // The snapshots are taken after the edits, because the failed save must undo only its own work
    // and keep what was typed.
    const QStringList postingsBefore = postings();
    const QStringList linesBefore = queryRows(
        db(), u"SELECT SNO, SvSNO, ID, TmpRNDT FROM TempExtraLabAcc ORDER BY SNO, TmpRNDT"_s);
    const HeldPostings heldBefore = held;
    QVERIFY_THROWS_EXCEPTION(DbError, m_desk->save(owner(), held));
    QCOMPARE(postings(), postingsBefore);
    QCOMPARE(queryRows(db(),
                 u"SELECT SNO, SvSNO, ID, TmpRNDT FROM TempExtraLabAcc ORDER BY SNO, TmpRNDT"_s),
        linesBefore);
    // If the held postings had moved on while the ledger was rolled back, the next save would
    // compare against rows that don't exist.
    QCOMPARE(held, heldBefore);
}

void tst_SpecialDiagnostics::loadingWritesNoPosting()
{
    // A posting stored before lines carried tags.
    db().exec(u"INSERT INTO PAccount (PRNo, LOC, ACTNo, SNO2, RefNo, Details, Amount, Disc, "
              "AmountIn, AmtRec, CompN, SnId, Prints, Dat) VALUES (?, 7, 2, 1, 1, 'Ultrasound "
              "Abdomen', 1500, 0, 1500, 1500, 'OLD', 1, 3, ?)"_s,
        {m_mr, m_today});
    // Selecting whole rows also catches a load that only fills in the missing tag or touches a
    // print count.
    const QString all = u"SELECT * FROM PAccount ORDER BY SNO"_s;
    const QStringList before = queryRows(db(), all);
    const HeldPostings held = m_desk->reload(m_mr);
    QCOMPARE(queryRows(db(), all), before);
    QCOMPARE(held.size(), 1);
    const QList<DiagnosticLine> lines = m_desk->lines(m_mr);
    QCOMPARE(lines.size(), 1);
    QCOMPARE(lines[0].details, u"Ultrasound Abdomen"_s);
    // The count of 3 comes from the stored row, so a reload carries earlier prints over to the
    // line.
    QCOMPARE(lines[0].prints, 3);
    QCOMPARE(lines[0].account, SpecialDiagnosticAccount);
}

void tst_SpecialDiagnostics::postingsFollowTheVisitsConsultant()
{
    HeldPostings held = m_desk->reload(m_mr);
    m_desk->addLine(m_mr, head(*m_desk, u"Chest PA"_s), 1);
    m_desk->save(owner(), held);
    // Reception gives the visit another consultant; the next save posts under him.
    db().exec(u"UPDATE PHistory SET DID = 2 WHERE PRNo = ?"_s, {m_mr});
    m_desk->addLine(m_mr, head(*m_desk, u"Knee AP/LAT"_s), 1);
    m_desk->save(owner(), held);
    // Both rows show consultant 2, so the save also moves the Chest PA posting made under
    // consultant 1, though its line wasn't edited.
    QCOMPARE(queryRows(db(), u"SELECT DID FROM PAccount WHERE LOC = 7 ORDER BY SNO"_s),
        (QStringList {u"2"_s, u"2"_s}));
}

void tst_SpecialDiagnostics::discountsAreTypedOnLinesOfThisSession()
{
    HeldPostings held = m_desk->reload(m_mr);
    const DiagnosticLine line = m_desk->addLine(m_mr, head(*m_desk, u"Chest PA"_s), 1);
    // The limit is the amount of the line: 800.5 is more than 800. Neither this call nor the next
    // changes the line.
    QCOMPARE(m_desk->setDiscount(m_mr, line.tag, money("800.5"), 1), DiscountResult::TooLarge);
    QCOMPARE(m_desk->setDiscount(m_mr, line.tag, money("100"), 2), DiscountResult::OtherSession);
    QCOMPARE(m_desk->setDiscount(m_mr, line.tag, money("150.5"), 1), DiscountResult::Changed);
    // The net follows at once, before the save: 800 - 150.5 = 649.5.
    QCOMPARE(m_desk->lines(m_mr).first().net, money("649.5"));
    m_desk->save(owner(), held);
    // Multiplying by ten keeps the half through the cast: 150.5 reads as 1505 and 649.5 as 6495.
    QCOMPARE(queryRows(db(),
                 u"SELECT CAST(Disc * 10 AS INTEGER), CAST(AmtRec * 10 AS INTEGER) "
                 "FROM PAccount WHERE LOC = 7"_s),
        QStringList {u"1505|6495"_s});
    // Changed after the save, the posting follows at the next.
    m_desk->setDiscount(m_mr, m_desk->lines(m_mr).first().tag, money("0"), 1);
    m_desk->save(owner(), held);
    QCOMPARE(queryRows(db(), u"SELECT CAST(AmtRec AS INTEGER) FROM PAccount WHERE LOC = 7"_s),
        QStringList {u"800"_s});
}

// Each row names one right to take away and the command that must then be refused. Saving is
// checked in section 1, the others in section 2. The flag travels as an int and is cast back in
// the test.
void tst_SpecialDiagnostics::commandsNeedTheirRights_data()
{
    QTest::addColumn<int>("section");
    QTest::addColumn<int>("flag");
    QTest::addColumn<QString>("command");
    QTest::newRow("add") << 2 << int(Flag::RSav) << u"add"_s;
    QTest::newRow("delete") << 2 << int(Flag::Rdlt) << u"delete"_s;
    QTest::newRow("print") << 2 << int(Flag::RRPt) << u"print"_s;
    QTest::newRow("save") << 1 << int(Flag::RSav) << u"save"_s;
    QTest::newRow("discount") << 2 << int(Flag::rA) << u"discount"_s;
}

void tst_SpecialDiagnostics::commandsNeedTheirRights()
{
    QFETCH(int, section);
    QFETCH(int, flag);
    QFETCH(QString, command);
    HeldPostings held = m_desk->reload(m_mr);
    const DiagnosticLine line = m_desk->addLine(m_mr, head(*m_desk, u"Chest PA"_s), 1);
    // The line is posted while the rights are still complete, so that delete, print and discount
    // have something to act on.
    m_desk->save(owner(), held);
    const QString tag = m_desk->lines(m_mr).first().tag;
    // Taken away only now, because adding and saving above need the same rights.
    currentUser().rights.set(section, Flag(flag), false);
    const QStringList before = postings();
    try {
        if (command == u"add"_s)
            m_desk->addLine(m_mr, head(*m_desk, u"Knee AP/LAT"_s), 1);
        else if (command == u"delete"_s)
            m_desk->deleteLine(m_mr, tag, 1);
        else if (command == u"print"_s)
            m_desk->slip(m_mr, {XrayAccount, {}});
        else if (command == u"discount"_s)
            m_desk->setDiscount(m_mr, tag, money("100"), 1);
        else
            m_desk->save(owner(), held);
        QFAIL("not refused");
    } catch (const CommandRefused &refused) {
        QCOMPARE(refused.title(), u"User Rights"_s);
        QCOMPARE(refused.text(), u"Permission not granted."_s);
    }
    // One line left covers both ways of failing: an add that slipped through would give two, a
    // delete none.
    QCOMPARE(m_desk->lines(m_mr).size(), 1);
    QCOMPARE(postings(), before);
    Q_UNUSED(line);
}

void tst_SpecialDiagnostics::printingCountsThisWorkstationsLinesOnly()
{
    HeldPostings held = m_desk->reload(m_mr);
    m_desk->addLine(m_mr, head(*m_desk, u"Chest PA"_s), 1);
    m_desk->addLine(m_mr, head(*m_desk, u"Ultrasound Abdomen"_s), 1);
    m_desk->save(owner(), held);
    SpecialDiagnostics b(db(), u"WS2"_s);
    // WS2 now has its own working copy of the same two postings, with its own print counts.
    b.reload(m_mr);
    // Naming an account and no tag counts every line of that account on this workstation, here
    // Chest PA alone.
    m_desk->countPrint(m_mr, {XrayAccount, {}});
    QCOMPARE(queryRows(
                 db(), u"SELECT CompN, ACTNo, Prints FROM TempExtraLabAcc ORDER BY CompN, ACTNo"_s),
        (QStringList {u"WS1|1|1"_s, u"WS1|2|0"_s, u"WS2|1|0"_s, u"WS2|2|0"_s}));
    // The posting is counted along with the working line, without a save.
    QCOMPARE(queryRows(db(), u"SELECT ACTNo, Prints FROM PAccount WHERE LOC = 7 ORDER BY ACTNo"_s),
        (QStringList {u"1|1"_s, u"2|0"_s}));
    const QString ultrasound = m_desk->lines(m_mr)[1].tag;
    // With no account given, the tag picks out a single line.
    m_desk->countPrint(m_mr, {std::nullopt, ultrasound});
    QCOMPARE(queryRows(db(), u"SELECT ACTNo, Prints FROM PAccount WHERE LOC = 7 ORDER BY ACTNo"_s),
        (QStringList {u"1|1"_s, u"2|1"_s}));
    // A save keeps the print counts.
    m_desk->save(owner(), held);
    QCOMPARE(queryRows(db(), u"SELECT ACTNo, Prints FROM PAccount WHERE LOC = 7 ORDER BY ACTNo"_s),
        (QStringList {u"1|1"_s, u"2|1"_s}));
}

void tst_SpecialDiagnostics::slip()
{
    HeldPostings held = m_desk->reload(m_mr);
    // With no lines on the visit there is no slip, and the result is empty.
    QVERIFY(!m_desk->slip(m_mr, {XrayAccount, {}}));
    m_desk->addLine(m_mr, head(*m_desk, u"Chest PA"_s), 1);
    m_desk->addLine(m_mr, head(*m_desk, u"Knee AP/LAT"_s), 1);
    m_desk->addLine(m_mr, head(*m_desk, u"Ultrasound Abdomen"_s), 1);
    m_desk->save(owner(), held);
    // The group slip covers the X-ray account, so the ultrasound added above isn't part of it.
    const auto group = m_desk->slip(m_mr, {XrayAccount, {}});
    QVERIFY(group);
    compareWithGolden(*group, u"rptSplDg.txt"_s);
    // Lines keep the order of adding, so index 2 is the ultrasound, printed on its own.
    const auto selected = m_desk->slip(m_mr, {std::nullopt, m_desk->lines(m_mr)[2].tag});
    QVERIFY(selected);
    compareWithGolden(*selected, u"rptSplDg-selected.txt"_s);
}

QTEST_MAIN(tst_SpecialDiagnostics)
#include "tst_SpecialDiagnostics.moc"
