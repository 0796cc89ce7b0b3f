// The first start of a workstation: its embedded database created with the administrator's
// password, asked once.
#include "DataHelpers.h"
#include "FirstStart.h"
#include "MessageRecorder.h"
#include "PasswordHash.h"
#include "Schema.h"
#include "Settings.h"
#include "UserAccounts.h"
#include "frmFirstStart.h"

#include <QDialogButtonBox>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

using namespace vireo;
using namespace vireo::test;
using namespace Qt::StringLiterals;

// Drives a workstation's first start through FirstStart, with lambdas answering in place of the
// password dialog, and tests that dialog separately. Each test works in its own temporary folder,
// which starts without a database. The usual path is to ask databaseToCreate() whether a database
// is wanted, let run() create it, then open the resulting file directly and check its contents or
// permissions. The last test damages an existing database first and expects an error instead of a
// password question.
class tst_FirstStart : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void anEmptyWorkstationCreatesItsDatabaseOnce();
    void theDemoClinicIsOfferedAtFirstStart();
    void cancellingCreatesNothing();
    void aWorkstationOnAServerCreatesNothing();
    void theDialogWantsTheSamePasswordTwice();
    void theNewDatabaseAndItsFolderArePrivate();
    void aDatabaseThatCannotBeUsedIsNamedWithItsReason_data();
    void aDatabaseThatCannotBeUsedIsNamedWithItsReason();

private:
    std::unique_ptr<QTemporaryDir> m_home;
};

void tst_FirstStart::init()
{
    m_home = std::make_unique<QTemporaryDir>();
    // A test that fails returns before its own qunsetenv, so the variable is cleared here to keep
    // a server URL from reaching the next test.
    qunsetenv("VIREO_DATABASE");
}

void tst_FirstStart::cleanup()
{
    // Destroying the QTemporaryDir deletes the folder with the database and side files inside it.
    m_home.reset();
}

void tst_FirstStart::anEmptyWorkstationCreatesItsDatabaseOnce()
{
    const LocalFiles files(m_home->path());
    FirstStart firstStart(files);
    // The URL is kept from before run(), because databaseToCreate() returns nothing once the
    // database exists.
    const auto url = firstStart.databaseToCreate();
    QVERIFY(url.has_value());
    QCOMPARE(url->path, m_home->path() + u"/Vireodb.db"_s);

    int asked = 0;
    QVERIFY(firstStart.run([&]() -> std::optional<QString> {
        ++asked;
        return u"Adm1n pass"_s;
    }));
    QCOMPARE(asked, 1);

    Database db;
    db.open(*url);
    QCOMPARE(schema::readStamp(db), schema::CurrentStamp);
    // The administrator is user 0. The PW column holds a hash, so the password is checked with
    // verifyPassword() and not compared as text.
    const QString hash = LookupValue(db, u"Users"_s, u"PW"_s, u"UID = ?"_s, {0}).get().toString();
    QVERIFY(verifyPassword(hash, u"Adm1n pass"_s));
    QCOMPARE(SettingValue(db, 20, u"Valu"_s).get().toString(), m_home->path() + u"/Backup"_s);

    QVERIFY(!firstStart.databaseToCreate().has_value());
    // With the database in place run() still succeeds but never calls the lambda, so asked stays
    // at 1 and "x" is not used as a password.
    QVERIFY(firstStart.run([&]() -> std::optional<QString> {
        ++asked;
        return u"x"_s;
    }));
    QCOMPARE(asked, 1);
}

void tst_FirstStart::theDemoClinicIsOfferedAtFirstStart()
{
    FirstStart firstStart {LocalFiles(m_home->path())};
    const auto url = firstStart.databaseToCreate();
    // The second callback answers the offer of the demo clinic. Returning true accepts it, and
    // demo() then holds the created users and the test count.
    QVERIFY(firstStart.run(
        []() -> std::optional<QString> { return u"Adm1n pass"_s; }, [] { return true; }));
    QVERIFY(firstStart.demo().has_value());
    QCOMPARE(firstStart.demo()->users.size(), 2);
    Database db;
    db.open(*url);
    QCOMPARE(CountRecords(db, u"TMain"_s, {}), firstStart.demo()->tests);
    QVERIFY(CountRecords(db, u"PHistory"_s, {}) > 0);
    QVERIFY(CountRecords(db, u"Lab"_s, {}) > 0);
    // The demo users log in with the passwords shown once.
    const DemoUser &user = firstStart.demo()->users.first();
    QVERIFY(CheckLogin(db, QString::number(user.id), user.name, user.password).has_value());
    QVERIFY(demoUsersText(*firstStart.demo()).contains(user.password));
    // A second clinic is not written over the first.
    QVERIFY_THROWS_EXCEPTION(DbError, seedDemoClinic(db, QDate::currentDate()));
}

void tst_FirstStart::cancellingCreatesNothing()
{
    FirstStart firstStart {LocalFiles(m_home->path())};
    // nullopt stands for a cancelled question: run() returns false and the database is still
    // wanted, so a later start can ask again.
    QVERIFY(!firstStart.run([]() -> std::optional<QString> { return std::nullopt; }));
    QVERIFY(firstStart.databaseToCreate().has_value());
}

void tst_FirstStart::aWorkstationOnAServerCreatesNothing()
{
    const LocalFiles files(m_home->path());
    // Client mode alone rules out a local database. The Server case below is tested together with
    // a PostgreSQL URL in the environment.
    files.writeMode(LoginMode::Client);
    QVERIFY(!FirstStart(files).databaseToCreate().has_value());

    files.writeMode(LoginMode::Server);
    qputenv("VIREO_DATABASE", "postgresql://clinic@/vireodb");
    QVERIFY(!FirstStart(files).databaseToCreate().has_value());
    qunsetenv("VIREO_DATABASE");
}

void tst_FirstStart::theDialogWantsTheSamePasswordTwice()
{
    MessageRecorder messages;
    frmFirstStart dialog;
    dialog.show();
    // The fields are looked up by object name. If one is renamed in the form, findChild() returns
    // null and the test crashes at its first use.
    auto *password = dialog.findChild<QLineEdit *>(u"txtPassword"_s);
    auto *confirm = dialog.findChild<QLineEdit *>(u"txtConfirm"_s);
    QPushButton *ok =
        dialog.findChild<QDialogButtonBox *>(u"buttons"_s)->button(QDialogButtonBox::Ok);

    QVERIFY(!ok->isEnabled());
    QTest::keyClicks(password, u"secret1"_s);
    QVERIFY(!ok->isEnabled());
    // OK needs text in both fields, not equal text: "secret1" and "secret2" enable it, and the
    // comparison happens only on the click.
    QTest::keyClicks(confirm, u"secret2"_s);
    QVERIFY(ok->isEnabled());
    QTest::mouseClick(ok, Qt::LeftButton);
    QCOMPARE(messages.shown.size(), 1);
    QCOMPARE(messages.shown[0].title, u"Administrator Password"_s);
    QCOMPARE(messages.shown[0].text, u"The two passwords are not the same."_s);
    // A QDialog's result is Rejected from the start, so the visibility check is what shows that
    // the click did not close it.
    QCOMPARE(dialog.result(), int(QDialog::Rejected));
    QVERIFY(dialog.isVisible());
    QVERIFY(confirm->text().isEmpty());

    // Only the confirmation was emptied, so typing it again is enough. Without that clearing the
    // field would now read "secret2secret1" and fail again.
    QTest::keyClicks(confirm, u"secret1"_s);
    QTest::mouseClick(ok, Qt::LeftButton);
    QCOMPARE(dialog.result(), int(QDialog::Accepted));
    QCOMPARE(dialog.password(), u"secret1"_s);
}

void tst_FirstStart::theNewDatabaseAndItsFolderArePrivate()
{
    // Neither "clinic" nor "data" exists yet, so run() has to create the path as well as the file.
    const QString home = m_home->path() + u"/clinic/data"_s;
    FirstStart firstStart {LocalFiles(home)};
    QVERIFY(firstStart.run([]() -> std::optional<QString> { return u"secret"_s; }, {}));
    // Keeps only the group and other bits, so an empty result means access for the owner alone:
    // 0600 gives nothing, while 0640 leaves ReadGroup.
    const auto mode = [](const QString &path) {
        return QFileInfo(path).permissions() &
            (QFileDevice::ReadGroup | QFileDevice::WriteGroup | QFileDevice::ExeGroup |
                QFileDevice::ReadOther | QFileDevice::WriteOther | QFileDevice::ExeOther);
    };
    QCOMPARE(mode(home), QFileDevice::Permissions());
    // The side files exist while the database is open and written to.
    Database db;
    db.open(ConnectionUrl::sqlite(home + u"/Vireodb.db"_s), IfMissing::Refuse);
    // Writes a value back to itself: the data stays the same, but SQLite has to write, which
    // brings the -wal and -shm files into being.
    db.exec(u"UPDATE TStack SET Valu = Valu WHERE SNO = 1"_s);
    for (const QString &file : {u"/Vireodb.db"_s, u"/Vireodb.db-wal"_s, u"/Vireodb.db-shm"_s}) {
        // Existence comes first, since a missing file reports no permissions and would pass the
        // mode check.
        QVERIFY2(QFileInfo::exists(home + file), qPrintable(file));
        QCOMPARE(mode(home + file), QFileDevice::Permissions());
    }
}

void tst_FirstStart::aDatabaseThatCannotBeUsedIsNamedWithItsReason_data()
{
    QTest::addColumn<QString>("damage");
    QTest::addColumn<QString>("reason");
    QTest::newRow("missing folder") << u"none"_s << QString();
    // The expected text stops after "(owner " because the name that follows depends on the account
    // running the test.
    QTest::newRow("mode 000") << u"mode000"_s << u"permission denied (owner "_s;
    QTest::newRow("garbage header")
        << u"header"_s << u"the file is not a database, or it is damaged."_s;
    QTest::newRow("truncated to its header")
        << u"truncate"_s << u"the file is not a database, or it is damaged."_s;
}

void tst_FirstStart::aDatabaseThatCannotBeUsedIsNamedWithItsReason()
{
    QFETCH(QString, damage);
    QFETCH(QString, reason);
    const QString home = m_home->path() + u"/ws"_s;
    const QString file = home + u"/Vireodb.db"_s;
    if (damage != u"none"_s) {
        FirstStart creator {LocalFiles(home)};
        QVERIFY(creator.run([]() -> std::optional<QString> { return u"secret"_s; }, {}));
        QFile db(file);
        if (damage == u"mode000"_s) {
            QVERIFY(db.setPermissions(QFileDevice::Permissions()));
        } else if (damage == u"header"_s) {
            // ReadWrite does not truncate, so only the first 100 bytes, the length of an SQLite
            // header, are overwritten and the rest of the file remains.
            QVERIFY(db.open(QIODevice::ReadWrite));
            db.write(QByteArray(100, 'x'));
            db.close();
        } else {
            // Cuts the file inside the 100-byte header. Cutting to zero would not do, as SQLite
            // takes an empty file for a new database.
            QVERIFY(db.resize(50));
        }
    }
    QByteArray before;
    if (QFile::exists(file)) {
        QFile f(file);
        // A file with mode 000 cannot be read for the snapshot, so access is opened briefly and
        // taken away again before run() meets the file.
        f.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
        QVERIFY(f.open(QIODevice::ReadOnly));
        before = f.readAll();
        f.close();
        if (damage == u"mode000"_s)
            f.setPermissions(QFileDevice::Permissions());
    }

    FirstStart firstStart {LocalFiles(home)};
    bool asked = false;
    QString message;
    try {
        firstStart.run(
            [&]() -> std::optional<QString> {
                // Reached only when a database is offered. Returning nullopt then cancels, so the
                // missing-folder case creates nothing.
                asked = true;
                return std::nullopt;
            },
            {});
    } catch (const DbError &error) {
        message = error.message();
    }
    if (reason.isEmpty()) {
        QVERIFY(asked); // a workstation without its database is offered one
        QVERIFY(message.isEmpty());
        return;
    }
    // An existing but unusable file must fail before the password question, or it would be treated
    // like a workstation that has no database yet.
    QVERIFY(!asked);
    QVERIFY2(message.startsWith(u"Vireo cannot open its database "_s + file + u": "_s + reason),
        qPrintable(message));
    // The user gets the reason in plain words, without the SQL statement that failed.
    QVERIFY2(!message.contains(u"PRAGMA"_s) && !message.contains(u"SELECT"_s), qPrintable(message));
    // The restore command is expected where the contents are damaged. With mode 000 they are
    // intact, so that row is left out.
    if (damage != u"mode000"_s)
        QVERIFY(message.contains(u"vireo-admin restore"_s));
    // The file is left exactly as it was.
    QFile f(file);
    f.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    QVERIFY(f.open(QIODevice::ReadOnly));
    QCOMPARE(f.readAll(), before);
}

// The dialog test needs widgets, hence a main function with a full QApplication.
QTEST_MAIN(tst_FirstStart)
#include "tst_FirstStart.moc"
