// The Login command's steps, on the engine of this run.
#include "Clock.h"
#include "DataHelpers.h"
#include "LoginSequence.h"
#include "MessageRecorder.h"
#include "PasswordHash.h"
#include "Schema.h"
#include "Settings.h"
#include "TestDatabase.h"
#include "UserAccounts.h"

#include <QTemporaryDir>
#include <QTest>

using namespace vireo;
using namespace vireo::test;
using namespace Qt::StringLiterals;

// Runs LoginSequence against a real test database and checks what a login leaves behind in the
// database, the local files, the session and the calling program. init() builds a fresh database
// with an administrator and two users, and points VIREO_DATABASE at it. The login() helper then
// works through its own connection, m_loginDb, while the tests inspect the result through m_test.
// Hooks that only count or store their calls take the place of menus, main screen and program end,
// and a MessageRecorder collects messages and supplies answers. The daily maintenance is also
// called directly, with chosen dates.
class tst_LoginSequence : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void aLoginRunsTheStepsAndLeavesTheUserLoggedIn();
    void refusals_data();
    void refusals();
    void theDayStampMovesOnceADayAcrossWorkstations();
    void anUnreadableDayStampCountsAsAnotherDay();
    void theHeadingFileIsRewrittenOnlyFromTheDefaultHeading();
    void anOldDatabaseAsksBeforeItIsUpgraded();

private:
    LoginResult login(const QString &number, const QString &name, const QString &password,
        const QString &heading = u"CITY CLINIC"_s);

    std::unique_ptr<TestDatabase> m_test;
    std::unique_ptr<QTemporaryDir> m_home;
    std::unique_ptr<MessageRecorder> m_messages;
    // Connection used by login(), apart from the one in m_test. It is kept between calls, so a
    // second login in the same test reuses it.
    Database m_loginDb;
    LoginHooks m_hooks;
    // Counts calls of the hook, so a test can tell "ran once" from "ran twice" as well as from
    // "did not run".
    int m_menusApplied = 0;
    int m_mainScreens = 0;
    int m_ended = 0;
    bool m_rememberedName = false;
};

void tst_LoginSequence::init()
{
    m_test = std::make_unique<TestDatabase>();
    m_home = std::make_unique<QTemporaryDir>();
    m_messages = std::make_unique<MessageRecorder>();
    // Set after m_test exists, since the URL comes from it, and before any login() looks for its
    // database.
    qputenv("VIREO_DATABASE", m_test->url().toDisplayString().toUtf8());
    schema::initDatabase(
        m_test->db(), {m_home->path() + u'/', hashPassword(u"admin pw"_s), QDate(2026, 12, 1)});
    // The order matters: the refusal rows expect SADIA to be user 1 and GONE user 2. The last
    // value marks the user as active or not.
    saveUser(m_test->db(), {std::nullopt, u"SADIA"_s, {}, {}, u"pw"_s, true});
    saveUser(m_test->db(), {std::nullopt, u"GONE"_s, {}, {}, u"pw"_s, false});
    m_menusApplied = m_mainScreens = m_ended = 0;
    m_hooks = {};
    m_hooks.applyMenuRights = [this] {
        ++m_menusApplied;
    };
    m_hooks.showMainScreen = [this] {
        ++m_mainScreens;
    };
    m_hooks.endProgram = [this] {
        ++m_ended;
    };
    m_hooks.rememberName = [this](bool remember) {
        m_rememberedName = remember;
    };
    // The same name as in the DefaultPrinter row of the first login test.
    m_hooks.printers = {u"Receipt-80mm"_s};
}

void tst_LoginSequence::cleanup()
{
    // The login connection is closed before m_test is destroyed, so it does not outlive the
    // database it is connected to.
    m_loginDb.close();
    m_messages.reset();
    m_test.reset();
    m_home.reset();
    qunsetenv("VIREO_DATABASE");
}

LoginResult tst_LoginSequence::login(
    const QString &number, const QString &name, const QString &password, const QString &heading)
{
    const LoginInput input {LoginMode::Server, u"CLINIC-SRV"_s, number, name, password, heading};
    // LocalFiles is built anew for each call but on the same folder, so files written by one login
    // are there for the next one in that test.
    return LoginSequence(m_loginDb, LocalFiles(m_home->path()))
        .run(input, DatabaseLogin::load(LocalFiles(m_home->path())), m_hooks);
}

void tst_LoginSequence::aLoginRunsTheStepsAndLeavesTheUserLoggedIn()
{
    Database &db = m_test->db();
    db.exec(u"INSERT INTO DefaultPrinter (SNO, PrinterName, Def, CompN) "
            "VALUES (1, 'Receipt-80mm', 1, 'WS')"_s);
    // "00" is accepted as user 0, and the spaces around the name do not matter for the login.
    QCOMPARE(login(u"00"_s, u" admin "_s, u"admin pw"_s), LoginResult::LoggedIn);
    QVERIFY(m_messages->shown.isEmpty());
    QCOMPARE(m_menusApplied, 1);
    QCOMPARE(m_mainScreens, 1);
    QCOMPARE(currentUser().id, 0);
    QVERIFY(m_rememberedName);
    // Setting 16 is the day stamp, stored as an ISO date. Finding today in it shows that the login
    // went through the daily step.
    QCOMPARE(
        SettingValue(db, 16, u"Valu"_s).get().toString(), Clock::today().toString(Qt::ISODate));
    QCOMPARE(SettingValue(db, 24, u"Valu"_s).get().toString(), u"2"_s);
    QCOMPARE(LookupValue(db, u"DefaultPrinter"_s, u"Typ"_s, u"SNO = 1"_s).get().toInt(), 2);
    const LocalFiles files(m_home->path());
    // The file keeps the number and name as typed, "00" and " admin " with its spaces, not the
    // cleaned values.
    QCOMPARE(files.readLines(localfile::LastUser), (QStringList {u"00"_s, u" admin "_s}));
    QCOMPARE(files.readLines(localfile::DataServer), QStringList {u"CLINIC-SRV"_s});
    QCOMPARE(files.readLines(localfile::Mode), QStringList {u"Server"_s});
    QVERIFY(Session().ManagementPasswordHash.isEmpty()); // none stored yet
}

void tst_LoginSequence::refusals_data()
{
    QTest::addColumn<QString>("number");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("password");
    // Differs from the stored "pw" only in case, so passwords are case-sensitive.
    QTest::newRow("wrong password") << u"1"_s << u"SADIA"_s << u"PW"_s;
    QTest::newRow("inactive user") << u"2"_s << u"GONE"_s << u"pw"_s;
    // The name exists and the password is the right one for it, but number 2 belongs to GONE:
    // number and name must point to the same user.
    QTest::newRow("other user's number") << u"2"_s << u"SADIA"_s << u"pw"_s;
}

void tst_LoginSequence::refusals()
{
    QFETCH(QString, number);
    QFETCH(QString, name);
    QFETCH(QString, password);
    // Leaves a name from an earlier login in place, so the last check proves that a refusal clears
    // it.
    currentUser().name = u"previous"_s;
    QCOMPARE(login(number, name, password), LoginResult::Refused);
    QCOMPARE(m_messages->shown.size(), 1);
    QCOMPARE(m_messages->shown[0].title, u"Login"_s);
    // All three rows expect the same text, so the message does not tell the user which of the
    // entries was wrong.
    QCOMPARE(m_messages->shown[0].text, WrongLoginText);
    QCOMPARE(m_menusApplied, 0);
    QCOMPARE(m_mainScreens, 0);
    QVERIFY(currentUser().name.isEmpty());
}

void tst_LoginSequence::theDayStampMovesOnceADayAcrossWorkstations()
{
    // A second connection to the same database plays the other workstation. The stamp is stored in
    // the database, so both see it.
    auto second = m_test->connectAgain();
    const LocalFiles files(m_home->path());
    const QDate today(2026, 12, 13);
    Session().IsServerHost = true;
    // The day's clean-up empties this workstation's report rows and leaves another's.
    for (const QString &workstation : {workstation::computerName(), u"OTHER-PC"_s})
        m_test->db().exec(u"INSERT INTO TestRepMn (InvNo, CompN) VALUES (1, ?)"_s, {workstation});
    QVERIFY(LoginSequence(m_test->db(), files).runDailyMaintenance(today));
    QCOMPARE(
        queryRows(m_test->db(), u"SELECT CompN FROM TestRepMn"_s), QStringList {u"OTHER-PC"_s});
    // The first connection has already stamped this day, so neither workstation runs the
    // maintenance again until the date changes.
    QVERIFY(!LoginSequence(*second, files).runDailyMaintenance(today));
    QVERIFY(!LoginSequence(m_test->db(), files).runDailyMaintenance(today));
    QVERIFY(LoginSequence(*second, files).runDailyMaintenance(today.addDays(1)));
    // The run for 13 December plus one day moved the stamp to the 14th, even though the other
    // workstation did it.
    QCOMPARE(SettingValue(m_test->db(), 16, u"Valu"_s).get().toString(), u"2026-12-14"_s);
}

void tst_LoginSequence::anUnreadableDayStampCountsAsAnotherDay()
{
    const LocalFiles files(m_home->path());
    // No value, an empty one, and the right day in a format that is not ISO. Even "13/12/2026"
    // does not count as 13 December 2026.
    for (const QVariant &stamp : {QVariant(), QVariant(u""_s), QVariant(u"13/12/2026"_s)}) {
        // Written again on every pass, because each run leaves a valid stamp for this day and the
        // next would then return false.
        WriteSetting(m_test->db(), 16, u"Valu"_s, stamp);
        QVERIFY(LoginSequence(m_test->db(), files).runDailyMaintenance(QDate(2026, 12, 13)));
    }
}

void tst_LoginSequence::theHeadingFileIsRewrittenOnlyFromTheDefaultHeading()
{
    const LocalFiles files(m_home->path());
    files.writeLines(localfile::Heading, {u"WARBLER"_s, u"(..)"_s});
    QCOMPARE(login(u"0"_s, u"admin"_s, u"admin pw"_s, u"WARBLER"_s), LoginResult::LoggedIn);
    QCOMPARE(files.readLines(localfile::Heading), (QStringList {u"WARBLER"_s, u"(..)"_s}));

    // The file still holds WARBLER here, so it is the heading passed to the login, "VIREO", that
    // causes the rewrite and not what the file contains.
    QCOMPARE(login(u"0"_s, u"admin"_s, u"admin pw"_s, u"VIREO"_s), LoginResult::LoggedIn);
    QCOMPARE(files.readLines(localfile::Heading),
        (QStringList {u"VIREO CLINIC"_s, u"Address of the clinic"_s}));
}

void tst_LoginSequence::anOldDatabaseAsksBeforeItIsUpgraded()
{
    Database &db = m_test->db();
    // Imitates the old layout by moving the settings from TStack to a table called Info, which the
    // login takes as the sign of an old database.
    db.exec(u"CREATE TABLE Info AS SELECT * FROM TStack"_s);
    db.exec(u"DROP TABLE TStack"_s);

    m_messages->answers = {Messages::Answer::No};
    // Answering No ends the program through the hook and leaves Info in place, so the second
    // attempt below starts from the same old database.
    QCOMPARE(login(u"0"_s, u"admin"_s, u"admin pw"_s), LoginResult::Ended);
    QCOMPARE(m_ended, 1);
    QCOMPARE(m_messages->shown.last().title, u"Old Version"_s);
    QVERIFY(db.tableExists(u"Info"_s));

    m_messages->answers = {Messages::Answer::Yes};
    // After Yes the upgrade and the login finish in one call: Info is gone and TStack is back with
    // its 26 rows.
    QCOMPARE(login(u"0"_s, u"admin"_s, u"admin pw"_s), LoginResult::LoggedIn);
    QVERIFY(!db.tableExists(u"Info"_s));
    QCOMPARE(CountRecords(db, u"TStack"_s, {}), 26);
}

// No widget is created here, as messages go to the recorder and screens are hooks, so a main
// function without a GUI is enough.
QTEST_GUILESS_MAIN(tst_LoginSequence)
#include "tst_LoginSequence.moc"
