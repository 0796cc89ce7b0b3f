// Users, rights and passwords, on the engine of this run.
#include "DataHelpers.h"
#include "PasswordHash.h"
#include "Schema.h"
#include "Settings.h"
#include "Tags.h"
#include "TestDatabase.h"
#include "UserAccounts.h"

#include <QTest>

using namespace vireo;
using namespace vireo::test;
using namespace Qt::StringLiterals;

class tst_UserAccounts : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void login_data();
    void login();
    void aPasswordStoredInTheClearIsReplacedByItsHash();
    void aNewUserGetsDefaultsAndTwelveEmptyRightsRows();
    void rightsRoundTripAndMissingSectionsHaveNone();
    void deleteRefusals_data();
    void deleteRefusals();
    void deletingRemovesTheUserAndTheRights();
    void changingThePassword();
    void managementPassword();

private:
    std::unique_ptr<TestDatabase> m_test;
    Database &db() { return m_test->db(); }
    qint64 addUser(const QString &name, const QString &password, bool active = true)
    {
        return saveUser(db(), {std::nullopt, name, {}, {}, password, active});
    }
};

void tst_UserAccounts::init()
{
    m_test = std::make_unique<TestDatabase>();
    schema::initDatabase(db(), {u"/tmp/"_s, hashPassword(u"admin pw"_s), QDate(2026, 12, 13)});
}

void tst_UserAccounts::cleanup()
{
    m_test.reset();
}

void tst_UserAccounts::login_data()
{
    QTest::addColumn<QString>("number");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("password");
    QTest::addColumn<bool>("accepted");
    QTest::newRow("right") << u"1"_s << u"SADIA"_s << u"s3cret"_s << true;
    QTest::newRow("leading zeros") << u"0001"_s << u"SADIA"_s << u"s3cret"_s << true;
    QTest::newRow("name trimmed") << u"1"_s << u"  SADIA "_s << u"s3cret"_s << true;
    QTest::newRow("wrong password") << u"1"_s << u"SADIA"_s << u"s3cret "_s << false;
    QTest::newRow("password case") << u"1"_s << u"SADIA"_s << u"S3cret"_s << false;
    QTest::newRow("wrong number") << u"2"_s << u"SADIA"_s << u"s3cret"_s << false;
    QTest::newRow("wrong name") << u"1"_s << u"SADIQ"_s << u"s3cret"_s << false;
    QTest::newRow("name in other case") << u"1"_s << u"Sadia"_s << u"s3cret"_s << false;
    QTest::newRow("administrator in capitals") << u"0"_s << u"ADMIN"_s << u"admin pw"_s << false;
    QTest::newRow("not a number") << u"1a"_s << u"SADIA"_s << u"s3cret"_s << false;
    QTest::newRow("empty number") << QString() << u"SADIA"_s << u"s3cret"_s << false;
    QTest::newRow("inactive") << u"2"_s << u"OLD"_s << u"old"_s << false;
    QTest::newRow("administrator") << u"0"_s << u"admin"_s << u"admin pw"_s << true;
    QTest::newRow("quote in name") << u"0"_s << u"admin' OR '1'='1"_s << u"x"_s << false;
}

void tst_UserAccounts::login()
{
    QFETCH(QString, number);
    QFETCH(QString, name);
    QFETCH(QString, password);
    QFETCH(bool, accepted);
    QCOMPARE(addUser(u"SADIA"_s, u"s3cret"_s), 1);
    QCOMPARE(addUser(u"OLD"_s, u"old"_s, false), 2);
    const auto user = CheckLogin(db(), number, name, password);
    QCOMPARE(user.has_value(), accepted);
}

void tst_UserAccounts::aPasswordStoredInTheClearIsReplacedByItsHash()
{
    db().exec(u"INSERT INTO Users (UID, Name, PW, Act) VALUES (5, 'LEGACY', 'plain1', 1)"_s);
    QVERIFY(!CheckLogin(db(), u"5"_s, u"LEGACY"_s, u"plain2"_s));
    QVERIFY(CheckLogin(db(), u"5"_s, u"LEGACY"_s, u"plain1"_s));
    const QString stored =
        LookupValue(db(), u"Users"_s, u"PW"_s, u"UID = ?"_s, {5}).get().toString();
    QVERIFY(stored.startsWith(u"$argon2id$"_s));
    QVERIFY(CheckLogin(db(), u"5"_s, u"LEGACY"_s, u"plain1"_s));
}

void tst_UserAccounts::aNewUserGetsDefaultsAndTwelveEmptyRightsRows()
{
    const qint64 uid = addUser(u"  NOOR  "_s, u"pw"_s);
    const auto address = LoadRowValues(
        db(), u"SELECT Name, Address, Contact, SeePat, Act FROM Users WHERE UID = ?"_s, {uid}, 5);
    QCOMPARE(address[0].toString(), u"NOOR"_s);
    QCOMPARE(address[1].toString(), u"ABC"_s);
    QCOMPARE(address[2].toString(), u"00"_s);
    QCOMPARE(address[3].toString(), u"-1     None"_s);
    QCOMPARE(address[4].toInt(), 1);
    QCOMPARE(CountRecords(db(), u"UsrRight"_s, u"UID = ?"_s, {uid}), 12);
    QCOMPARE(UserRights(db(), uid), SectionRights());

    // Saving again changes the row in place; an empty password keeps the stored one.
    QCOMPARE(saveUser(db(), {uid, u"NOOR"_s, u"Main Road"_s, u"0300"_s, {}, false}), uid);
    QCOMPARE(CountRecords(db(), u"Users"_s, {}), 2);
    QVERIFY(CheckLogin(db(), QString::number(uid), u"NOOR"_s, u"pw"_s) == std::nullopt); // inactive
    QVERIFY_THROWS_EXCEPTION(DbError, saveUser(db(), {std::nullopt, u"  "_s, {}, {}, {}, true}));
}

void tst_UserAccounts::rightsRoundTripAndMissingSectionsHaveNone()
{
    const qint64 uid = addUser(u"LAB"_s, u"pw"_s);
    SectionRights rights;
    rights.set(2, Flag::Rvw, true);
    rights.set(5, Flag::RC, true);
    rights.set(12, Flag::RN, true);
    saveUserRights(db(), uid, rights, u"0      All"_s);
    QCOMPARE(UserRights(db(), uid), rights);
    QCOMPARE(USRLoad(db(), uid).seePatient, u"0      All"_s);

    // A user with only some rights rows logs in with no rights in the missing sections.
    db().exec(u"DELETE FROM UsrRight WHERE UID = ? AND Sect > 3"_s, {uid});
    SectionRights partial;
    partial.set(2, Flag::Rvw, true);
    QCOMPARE(UserRights(db(), uid), partial);
    QCOMPARE(USRLoad(db(), uid).rights, partial);
    QCOMPARE(CountRecords(db(), u"UsrRight"_s, u"UID = ?"_s, {uid}), 12);
}

void tst_UserAccounts::deleteRefusals_data()
{
    QTest::addColumn<QString>("table");
    QTest::addColumn<QString>("refusal");
    QTest::newRow("account transactions")
        << u"AccTransactions"_s
        << u"The User has some records in Account Transactions. Cannot delete it."_s;
    QTest::newRow("sale invoice") << u"InvM"_s
                                  << u"The User has some records attached. Cannot delete it."_s;
    QTest::newRow("ledger") << u"PAccount"_s
                            << u"The User has some records attached. Cannot delete it."_s;
    QTest::newRow("no records") << QString() << QString();
}

void tst_UserAccounts::deleteRefusals()
{
    QFETCH(QString, table);
    QFETCH(QString, refusal);
    const qint64 uid = addUser(u"CLERK"_s, u"pw"_s);
    if (!table.isEmpty()) {
        if (!db().tableExists(table))
            m_test->createTable(u"CREATE TABLE "_s + table + u" (SNO INTEGER, UID INTEGER)"_s);
        // A sale invoice needs its number and tag; the other tables take a row of the user.
        if (table == u"InvM"_s)
            db().exec(u"INSERT INTO InvM (InvNo, RNDT, UID) VALUES (1, 'T1', ?)"_s, {uid});
        else
            db().exec(u"INSERT INTO "_s + table + u" (UID) VALUES (?)"_s, {uid});
    }
    QCOMPARE(userDeleteRefusal(db(), uid).value_or(QString()), refusal);
    // The administrator has the delivered sessions in AccSessions.
    QCOMPARE(
        *userDeleteRefusal(db(), 0), u"The User has some records attached. Cannot delete it."_s);
}

void tst_UserAccounts::deletingRemovesTheUserAndTheRights()
{
    const qint64 uid = addUser(u"TEMP"_s, u"pw"_s);
    deleteUser(db(), uid);
    QCOMPARE(CountRecords(db(), u"Users"_s, u"UID = ?"_s, {uid}), 0);
    QCOMPARE(CountRecords(db(), u"UsrRight"_s, u"UID = ?"_s, {uid}), 0);

    // Rights saved afterwards onto the deleted user are refused and write nothing.
    SectionRights rights;
    rights.set(2, Flag::Rvw, true);
    try {
        saveUserRights(db(), uid, rights, u"0      All"_s);
        QFAIL("rights were saved onto a deleted user");
    } catch (const DbError &error) {
        QCOMPARE(error.message(), u"This user no longer exists. Choose the user again please."_s);
    }
    QCOMPARE(CountRecords(db(), u"UsrRight"_s, u"UID = ?"_s, {uid}), 0);
    QCOMPARE(CountRecords(db(), u"Users"_s, u"UID = ?"_s, {uid}), 0);
}

void tst_UserAccounts::changingThePassword()
{
    const qint64 uid = addUser(u"SADIA"_s, u"first"_s);
    QCOMPARE(changeUserPassword(db(), uid, u"wrong"_s, u"second"_s, u"second"_s),
        PasswordChange::PreviousInvalid);
    QCOMPARE(changeUserPassword(db(), uid, u"first"_s, u"second"_s, u"sec0nd"_s),
        PasswordChange::NotConfirmed);
    QCOMPARE(
        changeUserPassword(db(), uid, u"first"_s, QString(), QString()), PasswordChange::EmptyNew);
    QVERIFY(CheckLogin(db(), u"1"_s, u"SADIA"_s, u"first"_s));
    QCOMPARE(changeUserPassword(db(), uid, u"first"_s, u"second"_s, u"second"_s),
        PasswordChange::Changed);
    QVERIFY(CheckLogin(db(), u"1"_s, u"SADIA"_s, u"second"_s));
    QVERIFY(!CheckLogin(db(), u"1"_s, u"SADIA"_s, u"first"_s));
}

void tst_UserAccounts::managementPassword()
{
    ensureManagementPassword(db());
    const QString stored = SettingValue(db(), 1, u"Valu1"_s).get().toString();
    QVERIFY(stored.startsWith(u"$argon2id$"_s));
    QVERIFY(checkManagementPassword(db(), u" Tulpa "_s));
    QVERIFY(!checkManagementPassword(db(), u"tulpa"_s));
    ensureManagementPassword(db()); // set only when none is stored
    QCOMPARE(SettingValue(db(), 1, u"Valu1"_s).get().toString(), stored);

    setManagementPassword(db(), u"N3w"_s);
    QVERIFY(checkManagementPassword(db(), u"N3w"_s));
    QVERIFY(!checkManagementPassword(db(), u"Tulpa"_s));

    // A database of an earlier version keeps it Base64-encoded: accepted once, then hashed.
    WriteSetting(db(), 1, u"Valu1"_s, Base64Encode(u"Old1"_s));
    QVERIFY(checkManagementPassword(db(), u"Old1"_s));
    QVERIFY(SettingValue(db(), 1, u"Valu1"_s).get().toString().startsWith(u"$argon2id$"_s));
    QVERIFY(checkManagementPassword(db(), u"Old1"_s));
}

QTEST_GUILESS_MAIN(tst_UserAccounts)
#include "tst_UserAccounts.moc"
