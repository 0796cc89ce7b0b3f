// Patient search on the engine of this run: each box, the modes' days, typed wildcards, the
// newest visits first, and the search indexes following renamed patients. Every case runs
// twice: once found while reading the newest visits, once through the search indexes.
#include "Clock.h"
#include "MasterData.h"
#include "PatientAccounts.h"
#include "PatientSearch.h"
#include "Registration.h"
#include "Schema.h"
#include "TestDatabase.h"
#include "Upgrade.h"

#include <QTest>

using namespace vireo;
using namespace vireo::test;
using namespace Qt::StringLiterals;

// Drives PatientSearch against a small set of visits rebuilt before every data row: init()
// registers 65 patients with 66 visits, and the expected lists rest on that order, since results
// come by falling serial. The _data slots feed the rows, search() reads the throughIndexes column
// to choose how a row is searched, and names() reduces the found visits to a list that can be
// compared. Tests without that column build their own PatientSearch and lower its limits, so that
// 66 visits are enough to cross them. The last two tests turn to PatientAccounts and to an
// upgraded database.
Q_DECLARE_METATYPE(SearchBoxes)

class tst_PatientSearch : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void findsByEachBoxAndMode_data();
    void findsByEachBoxAndMode();
    void theNewestFiftyOfSixtyInOrder_data();
    void theNewestFiftyOfSixtyInOrder();
    void aRenamedPatientIsFoundByHisNewName_data();
    void aRenamedPatientIsFoundByHisNewName();
    void shortTextsAreLookedForAmongTheNewestVisits();
    void anIndexNamingManyPatientsFallsBackToTheWalk();
    void theFoundPatientsVisitsAreWalkedThenLookedUp_data();
    void theFoundPatientsVisitsAreWalkedThenLookedUp();
    void accountsShowTheNewestVisitOfAPartOfAnIdentityNumber();
    void anUpgradedDatabaseGetsItsIndexesFilled();

private:
    struct Person
    {
        QString name;
        QString contact;
        QString address;
        QString cnic;
    };
    qint64 visit(const Person &person, const QDate &date, qint64 doctor,
        std::optional<qint64> patient = std::nullopt);
    QStringList names(const QList<FoundVisit> &found) const;
    PatientSearch search();
    static void addPlans();
    Database &db() { return m_test->db(); }

    std::unique_ptr<TestDatabase> m_test;
    const QDate m_today {2026, 12, 13};
};

// Runs before each data row, so a rename or deletion in one row cannot reach the next. The serials
// follow the calls: Ayesha 1, Bilal 2, O'Neil 3, Zara 4, NOOR 01 to 60 are 5 to 64, Ayesha's
// second visit is 65 and TODAY ONLY is 66. Adding or moving a visit here shifts the expected lists
// and the reaches counted in the tests below.
void tst_PatientSearch::init()
{
    // The clock stands on the same day that the tests pass to find(), so registering and searching
    // agree on what today is.
    Clock::setFixed(QDateTime(m_today, QTime(10, 0)));
    m_test = std::make_unique<TestDatabase>();
    schema::initDatabase(db(), {u"/tmp/"_s, {}, m_today});
    // The department is saved first, as both consultants and every visit refer to it by its
    // number.
    saveDepartment(db(), {1, u"Medicine"_s}, SaveAs::New);
    saveConsultant(db(), {3, u"DR THREE"_s, 1, {}, {}, {}, 500, true}, SaveAs::New);
    saveConsultant(db(), {5, u"DR FIVE"_s, 1, {}, {}, {}, 500, true}, SaveAs::New);
    // Registered in this order: the visits' serials follow it.
    const qint64 ayesha =
        visit({u"AYESHA KHAN"_s, u"0300-1234567"_s, u"12 MALL ROAD LAHORE"_s, u"35202-1234567-1"_s},
            QDate(2026, 12, 1), 3);
    visit({u"BILAL 50% AHMED"_s, u"0321-7654321"_s, u"GULBERG"_s, u"35202-7654321-3"_s},
        QDate(2026, 12, 5), 5);
    visit({u"O'NEIL"_s, {}, u"CANTT"_s, {}}, QDate(2026, 12, 10), 3);
    visit({u"ZARA KHAN"_s, {}, u"DHA"_s, {}}, QDate(2026, 12, 11), 3);
    // Ten more than the fifty a search returns, and all on one day, so their dates cannot order
    // them and the serials must. The number is padded to two digits: 7 gives NOOR 07.
    for (int i = 1; i <= 60; ++i)
        visit({u"NOOR %1"_s.arg(i, 2, 10, QLatin1Char('0')), {}, u"GARDEN"_s, {}},
            QDate(2026, 12, 12), 3);
    visit({}, m_today, 5, ayesha); // Ayesha again, today
    visit({u"TODAY ONLY"_s, {}, u"MODEL_TOWN"_s, {}}, m_today, 3);
}

void tst_PatientSearch::cleanup()
{
    m_test.reset();
    // The fixed time is kept outside this object and would otherwise last beyond the test.
    Clock::reset();
}

// Saves one visit the way the reception does, through Registration. With a patient number, the
// stored details are loaded and person is ignored; the number must exist, because the loaded value
// is taken without a check. Without one, a new patient is made from person. The returned patient
// number lets a later call add another visit, as init() does for Ayesha.
qint64 tst_PatientSearch::visit(
    const Person &person, const QDate &date, qint64 doctor, std::optional<qint64> patient)
{
    Registration reg(db(), u"WS1"_s);
    PatientDetails p;
    if (patient) {
        p = *reg.loadPatient(*patient);
    } else {
        p.name = person.name;
        p.contact = person.contact;
        p.address = person.address;
        p.cnic = person.cnic;
    }
    VisitDetails v;
    v.date = date;
    v.departmentId = 1;
    v.consultantId = doctor;
    return reg.saveNewVisit(patient, p, v, 0).patientId;
}

QStringList tst_PatientSearch::names(const QList<FoundVisit> &found) const
{
    QStringList list;
    for (const FoundVisit &v : found)
        list << v.name;
    return list;
}

// Usable only in tests whose data has the throughIndexes column, since QFETCH stops the test when
// the column is missing. A first slice of one visit leaves nearly everything to be found beyond
// it, which sends the search to the indexes; with the default slice the newest visits are simply
// read.
PatientSearch tst_PatientSearch::search()
{
    PatientSearch finder(db());
    QFETCH(bool, throughIndexes);
    if (throughIndexes)
        finder.setFirstSlice(1);
    return finder;
}

void tst_PatientSearch::addPlans()
{
    QTest::addColumn<bool>("throughIndexes");
}

void tst_PatientSearch::findsByEachBoxAndMode_data()
{
    addPlans();
    // addColumn accepts only types known to Qt's meta-type system, which is why SearchBoxes is
    // declared at the top. The mode travels as an int and is cast back in the test. Rows must
    // stream their values in the order of these columns.
    QTest::addColumn<SearchBoxes>("boxes");
    QTest::addColumn<int>("mode");
    QTest::addColumn<QStringList>("expected");
    const auto name = [](const QString &text) {
        SearchBoxes b;
        b.name = text;
        return b;
    };
    SearchBoxes contact;
    contact.contact = u"7654"_s;
    SearchBoxes address;
    address.address = u"mall"_s;
    SearchBoxes mr;
    mr.mrNumber = u"00003"_s;
    SearchBoxes cnic;
    cnic.cnic = u"1234567-"_s;
    SearchBoxes nameAndAddress;
    nameAndAddress.name = u"khan"_s;
    nameAndAddress.address = u"dha"_s;
    SearchBoxes underscore;
    // Taken as a wildcard, this would match every address that is not empty instead of the one
    // that holds an underscore.
    underscore.address = u"_"_s;
    SearchBoxes notAnyCharacter;
    notAnyCharacter.address = u"MODEL_T"_s;
    const int all = int(SearchMode::Doctor);
    const int newVisit = int(SearchMode::NewVisit);
    const int edit = int(SearchMode::Edit);
    const QString ayesha = u"AYESHA KHAN"_s;
    // For example, "khan" is in visits 65, 4 and 1. NewVisit drops 65 because it is of today, and
    // Edit keeps nothing but 65. With "dha" in the address box as well, both boxes must match and
    // only Zara's visit 4 is left. The one-character "z" also has to reach visit 4, the 63rd from
    // the newest, with the default reach for short texts.
    const QList<std::tuple<const char *, SearchBoxes, int, QStringList>> cases {
        {"name, every day", name(u"khan"_s), all, {ayesha, u"ZARA KHAN"_s, ayesha}},
        {"name, another day than today", name(u"khan"_s), newVisit, {u"ZARA KHAN"_s, ayesha}},
        {"name, today", name(u"khan"_s), edit, {ayesha}},
        {"registered only today: no new visit", name(u"today"_s), newVisit, {}},
        {"registered only today: edited", name(u"today"_s), edit, {u"TODAY ONLY"_s}},
        {"contact", contact, all, {u"BILAL 50% AHMED"_s}},
        {"address", address, all, {ayesha, ayesha}},
        {"MR number", mr, all, {u"O'NEIL"_s}},
        {"identity number", cnic, all, {ayesha, ayesha}},
        {"two boxes", nameAndAddress, all, {u"ZARA KHAN"_s}},
        {"a typed % matches itself", name(u"%"_s), all, {u"BILAL 50% AHMED"_s}},
        {"a typed % inside a text", name(u"50% a"_s), all, {u"BILAL 50% AHMED"_s}},
        {"a typed _ matches itself", underscore, all, {u"TODAY ONLY"_s}},
        {"a typed _ is not any character", notAnyCharacter, all, {u"TODAY ONLY"_s}},
        {"an apostrophe", name(u"o'n"_s), all, {u"O'NEIL"_s}},
        {"one character", name(u"z"_s), all, {u"ZARA KHAN"_s}},
        {"two characters", name(u"kh"_s), all, {ayesha, u"ZARA KHAN"_s, ayesha}},
        {"nothing matches", name(u"xyz"_s), all, {}},
        {"blanks around the text", name(u"  zara  "_s), all, {u"ZARA KHAN"_s}},
    };
    // The expected list is the same for both passes: the way of searching may change the speed,
    // not the answer.
    for (bool indexes : {false, true}) {
        for (const auto &[tag, boxes, mode, expected] : cases)
            QTest::addRow("%s, %s", tag, indexes ? "indexes" : "newest first")
                << indexes << boxes << mode << expected;
    }
}

void tst_PatientSearch::findsByEachBoxAndMode()
{
    QFETCH(SearchBoxes, boxes);
    QFETCH(int, mode);
    QFETCH(QStringList, expected);
    QCOMPARE(names(search().find(boxes, SearchMode(mode), m_today)), expected);
}

void tst_PatientSearch::theNewestFiftyOfSixtyInOrder_data()
{
    addPlans();
    QTest::newRow("newest first") << false;
    QTest::newRow("indexes") << true;
}

void tst_PatientSearch::theNewestFiftyOfSixtyInOrder()
{
    SearchBoxes boxes;
    boxes.name = u"noor"_s;
    const QList<FoundVisit> found = search().find(boxes, SearchMode::Doctor, m_today);
    // The size is checked first because first() and last() need a list that is not empty; a failed
    // QCOMPARE leaves the function. No limit is passed, so fifty is the default, and NOOR 60 down
    // to NOOR 11 makes exactly fifty.
    QCOMPARE(found.size(), 50);
    QCOMPARE(found.first().name, u"NOOR 60"_s);
    QCOMPARE(found.last().name, u"NOOR 11"_s);
    // Strictly falling serials prove the order and also that no visit is listed twice.
    for (qsizetype i = 1; i < found.size(); ++i)
        QVERIFY(found[i - 1].serial > found[i].serial);
    QCOMPARE(found.first().doctor, u"DR THREE"_s);
    QCOMPARE(found.first().department, u"Medicine"_s);
    QCOMPARE(found.first().admitStatus, u"OPD"_s);
    QCOMPARE(found.first().date, QDate(2026, 12, 12));
}

void tst_PatientSearch::aRenamedPatientIsFoundByHisNewName_data()
{
    theNewestFiftyOfSixtyInOrder_data();
}

void tst_PatientSearch::aRenamedPatientIsFoundByHisNewName()
{
    // Written straight to the table, past Registration and with no call to refresh an index, so
    // the database itself has to keep the indexes in step.
    db().exec(u"UPDATE Patients SET PName = ?, Address = ? WHERE PName = ?"_s,
        {u"SAMINA RAUF"_s, u"JOHAR TOWN"_s, u"ZARA KHAN"_s});
    const auto byName = [&](const QString &text) {
        SearchBoxes boxes;
        boxes.name = text;
        return names(search().find(boxes, SearchMode::Doctor, m_today));
    };
    QCOMPARE(byName(u"samina"_s), QStringList {u"SAMINA RAUF"_s});
    // An old entry left in an index would still find her here.
    QCOMPARE(byName(u"zara"_s), QStringList {});
    SearchBoxes boxes;
    boxes.address = u"johar"_s;
    QCOMPARE(
        names(search().find(boxes, SearchMode::Doctor, m_today)), QStringList {u"SAMINA RAUF"_s});
    // A deleted visit and patient are gone from the indexes too.
    Registration(db(), u"WS1"_s)
        .deleteVisit(search().find(boxes, SearchMode::Doctor, m_today).first().serial);
    QCOMPARE(byName(u"samina"_s), QStringList {});
}

void tst_PatientSearch::shortTextsAreLookedForAmongTheNewestVisits()
{
    // "76" is only in Bilal's identity number, on the second of 66 visits.
    const auto byCnic = [&](const QString &text, qint64 reach) {
        PatientSearch finder(db());
        finder.setFirstSlice(1);
        finder.setShortTextReach(reach);
        SearchBoxes boxes;
        boxes.cnic = text;
        return names(finder.find(boxes, SearchMode::Doctor, m_today));
    };
    const QStringList bilal {u"BILAL 50% AHMED"_s};
    QCOMPARE(byCnic(u"76"_s, 5), QStringList {});
    // A reach of 5 covers visits 66 to 62. Bilal's visit 2 is the 65th from the newest, so 65 is
    // the smallest reach that gets to it.
    QCOMPARE(byCnic(u"76"_s, 65), bilal);
    // Three characters and more are served by the index, however old the visit.
    QCOMPARE(byCnic(u"765"_s, 5), bilal);
    // A common short text fills the list from the newest visits alone.
    PatientSearch finder(db());
    finder.setFirstSlice(1);
    finder.setShortTextReach(5);
    SearchBoxes boxes;
    boxes.name = u"o"_s;
    // Visit 66 matches, 65 (Ayesha) has no "o", and 64 and 63 match, so three are found within the
    // reach of five.
    QCOMPARE(names(finder.find(boxes, SearchMode::Doctor, m_today, 3)),
        (QStringList {u"TODAY ONLY"_s, u"NOOR 60"_s, u"NOOR 59"_s}));
}

void tst_PatientSearch::anIndexNamingManyPatientsFallsBackToTheWalk()
{
    // "khan" names two patients: over a limit of one, the visits are walked instead.
    for (int most : {1, 8192}) {
        PatientSearch finder(db());
        finder.setFirstSlice(1);
        finder.setFewKeys(most);
        SearchBoxes boxes;
        boxes.name = u"khan"_s;
        const QList<FoundVisit> found = finder.find(boxes, SearchMode::Doctor, m_today);
        QCOMPARE(names(found), (QStringList {u"AYESHA KHAN"_s, u"ZARA KHAN"_s, u"AYESHA KHAN"_s}));
        // Ayesha stands in the list twice under one name, so the dates tell that her visit of
        // today comes first and her oldest one last.
        QCOMPARE(found.first().date, m_today);
        QCOMPARE(found.last().date, QDate(2026, 12, 1));
    }
}

void tst_PatientSearch::theFoundPatientsVisitsAreWalkedThenLookedUp_data()
{
    QTest::addColumn<qint64>("walkPerPatient");
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("mode");
    QTest::addColumn<int>("limit");
    QTest::addColumn<QStringList>("expected");
    QStringList noors;
    for (int i = 60; i > 10; --i)
        noors << u"NOOR %1"_s.arg(i, 2, 10, QLatin1Char('0'));
    const QString ayesha = u"AYESHA KHAN"_s;
    const int all = int(SearchMode::Doctor);
    const int newVisit = int(SearchMode::NewVisit);
    // 0: every visit looked up in the patient index; 1: a walk of as many visits as patients
    // first, then the look-up; 16: the walk alone reaches them.
    for (qint64 walk : {0, 1, 16}) {
        // Starts a row with walk already in its first column, so each case below adds just the
        // other four.
        const auto row = [walk](const char *tag) -> QTestData & {
            return QTest::addRow("%s, walk %lld", tag, static_cast<long long>(walk)) << walk;
        };
        row("the newest fifty of sixty") << u"noor"_s << all << 50 << noors;
        // With a walk of 1, the two patients named "khan" allow two visits to be walked, which
        // cannot get down to visits 4 and 1; those must come from the look-up.
        row("today's visit left out, the next taken")
            << u"khan"_s << newVisit << 50 << QStringList {u"ZARA KHAN"_s, ayesha};
        // Ayesha's visit of today must be dropped before the limit is counted, or it would use up
        // the single place and leave the list empty.
        row("today's visit left out, one wanted")
            << u"khan"_s << newVisit << 1 << QStringList {u"ZARA KHAN"_s};
        // The limit holds over all patients together: visits 65 and 4 are wanted, not Ayesha's own
        // two, 65 and 1.
        row("every day, two wanted")
            << u"khan"_s << all << 2 << QStringList {ayesha, u"ZARA KHAN"_s};
        row("the oldest visit last") << u"ayesha"_s << all << 50 << QStringList {ayesha, ayesha};
        row("no patient") << u"xyz"_s << all << 50 << QStringList {};
    }
}

void tst_PatientSearch::theFoundPatientsVisitsAreWalkedThenLookedUp()
{
    QFETCH(qint64, walkPerPatient);
    QFETCH(QString, name);
    QFETCH(int, mode);
    QFETCH(int, limit);
    QFETCH(QStringList, expected);
    PatientSearch finder(db());
    finder.setFirstSlice(1);
    finder.setWalkPerPatient(walkPerPatient);
    SearchBoxes boxes;
    boxes.name = name;
    const QList<FoundVisit> found = finder.find(boxes, SearchMode(mode), m_today, limit);
    QCOMPARE(names(found), expected);
    // A visit met in the walk and again in the look-up would break the strict order.
    for (qsizetype i = 1; i < found.size(); ++i)
        QVERIFY(found[i - 1].serial > found[i].serial);
}

void tst_PatientSearch::accountsShowTheNewestVisitOfAPartOfAnIdentityNumber()
{
    PatientAccounts accounts(db());
    const auto found = accounts.lookUp(u"1234567-1"_s);
    QVERIFY(found);
    QCOMPARE(found->name, u"AYESHA KHAN"_s);
    QCOMPARE(found->date, m_today); // her newest visit, not her first
    QCOMPARE(found->cnic, u"35202-1234567-1"_s);
    // The same box also takes a part of an MR number; Bilal was the second patient registered.
    const auto byMr = accounts.lookUp(u"00002"_s);
    QVERIFY(byMr);
    QCOMPARE(byMr->name, u"BILAL 50% AHMED"_s);
    QVERIFY(!accounts.lookUp(u"99999"_s));
    QCOMPARE(accounts.newestPatientCnic(), u"00000-0000000-0"_s);
    QCOMPARE(accounts.newestPostingMrNumber(), u"0"_s);
}

void tst_PatientSearch::anUpgradedDatabaseGetsItsIndexesFilled()
{
    // A database of the version before the search indexes: the upgrade makes them and fills
    // them from the stored patients.
    if (db().dialect().isSQLite()) {
        // Trigger names are built from the table's name in lower case, as in patients_search_ai.
        // The drops have no IF EXISTS, so the names here must follow those the schema makes.
        for (const QString &table : {u"Patients_search"_s, u"PHistory_search"_s}) {
            for (const QString &trigger : {u"_ai"_s, u"_ad"_s, u"_au"_s})
                db().exec(u"DROP TRIGGER "_s + table.toLower() + trigger);
            db().exec(u"DROP TABLE "_s + table);
        }
        db().exec(u"DROP INDEX ix_patients_address"_s);
    } else {
        for (const QString &index : {u"ix_patients_address_prefix"_s, u"ix_patients_address_trgm"_s,
                 u"ix_phistory_prno_prefix"_s, u"ix_phistory_prno_trgm"_s})
            db().exec(u"DROP INDEX "_s + index);
    }
    // Marks the database as the older one, so that the upgrade has its steps to run.
    db().exec(u"UPDATE TStack SET Valu2 = '10' WHERE SNO = 26"_s);
    schema::UpgradeDatabase(db(), {true, {}});
    QCOMPARE(schema::readStamp(db()), schema::CurrentStamp);
    PatientSearch finder(db());
    finder.setFirstSlice(1);
    SearchBoxes boxes;
    boxes.address = u"mall road"_s;
    QCOMPARE(names(finder.find(boxes, SearchMode::Doctor, m_today)),
        (QStringList {u"AYESHA KHAN"_s, u"AYESHA KHAN"_s}));
    // Boxes are combined, so the address has to be cleared: Zara does not live on Mall Road.
    boxes = {};
    boxes.mrNumber = u"-00004"_s;
    QCOMPARE(names(finder.find(boxes, SearchMode::Doctor, m_today)), QStringList {u"ZARA KHAN"_s});
}

// No widgets are used, so a QCoreApplication is enough and no display is needed.
QTEST_GUILESS_MAIN(tst_PatientSearch)
#include "tst_PatientSearch.moc"
