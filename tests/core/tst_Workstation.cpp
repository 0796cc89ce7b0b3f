// The workstation's local files and database login.
#include "Workstation.h"
#include "db/Connection.h"

#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

using namespace vireo;
using namespace Qt::StringLiterals;

class tst_Workstation : public QObject
{
    Q_OBJECT

private slots:
    void firstStartWritesTheFiveFilesWithTheirDefaults();
    void existingFilesAreReadNotRewritten();
    void modeFile_data();
    void modeFile();
    void blankServerFileShowsSERVER();
    void dataFolderFollowsVIREO_HOME();
    void databaseLoginIsCreatedReadableByItsOwnerOnly();
    void connectionAddressesOfTheTwoModes();
};

static QByteArray fileBytes(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

void tst_Workstation::firstStartWritesTheFiveFilesWithTheirDefaults()
{
    QTemporaryDir dir;
    // A data folder made by the program is its owner's only: it holds patient data.
    const LocalFiles files(dir.path() + u"/home/Vireo"_s);
    const LoginScreenFiles shown = files.loadForLoginScreen(u"reception-1"_s);
    QCOMPARE(QFileInfo(files.folder()).permissions() &
            (QFileDevice::ReadGroup | QFileDevice::ExeGroup | QFileDevice::ReadOther |
                QFileDevice::ExeOther | QFileDevice::WriteGroup | QFileDevice::WriteOther),
        QFileDevice::Permissions());

    QCOMPARE(fileBytes(files.path(u"VRS/Pnt.sys"_s)), "reception-1\r\n");
    QCOMPARE(fileBytes(files.path(u"VRS/DServr.sys"_s)), "reception-1\r\n");
    QCOMPARE(fileBytes(files.path(u"VRS/PSUser.SYS"_s)), "0\r\nadmin\r\n");
    QCOMPARE(fileBytes(files.path(u"VireoMark/PP.txt"_s)), "Server\r\n");
    QCOMPARE(fileBytes(files.path(u"VireoMark/HSPName.txt"_s)), "WARBLER\r\n(..)\r\n");

    QCOMPARE(shown.caption, u"Login (reception-1 )"_s);
    QCOMPARE(shown.server, u"RECEPTION-1"_s);
    QCOMPARE(shown.mode, LoginMode::Server);
    QCOMPARE(shown.userNumber, u"0"_s);
    QCOMPARE(shown.userName, u"admin"_s);
    QVERIFY(!shown.headingRead); // just created: the labels keep their texts
    QVERIFY(shown.logoPath.isEmpty());
}

void tst_Workstation::existingFilesAreReadNotRewritten()
{
    QTemporaryDir dir;
    const LocalFiles files(dir.path());
    files.writeLines(u"VRS/Pnt.sys"_s, {u"Counter 2"_s});
    files.writeLines(u"VRS/PSUser.SYS"_s, {u"7"_s, u"SADIA"_s});
    files.writeLines(u"VireoMark/HSPName.txt"_s, {u"CITY CLINIC"_s, u"Main Road"_s});
    files.writeLines(u"Mono/VireoMark.jpg"_s, {u"not really a picture"_s});

    const LoginScreenFiles shown = files.loadForLoginScreen(u"ws"_s);
    QCOMPARE(shown.caption, u"Login (Counter 2 )"_s);
    QCOMPARE(shown.userNumber, u"7"_s);
    QCOMPARE(shown.userName, u"SADIA"_s);
    QVERIFY(shown.headingRead);
    QCOMPARE(shown.heading1, u"CITY CLINIC"_s);
    QCOMPARE(shown.heading2, u"Main Road"_s);
    QCOMPARE(shown.logoPath, files.path(u"Mono/VireoMark.jpg"_s));
    QCOMPARE(fileBytes(files.path(u"VRS/Pnt.sys"_s)), "Counter 2\r\n");
}

void tst_Workstation::modeFile_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<LoginMode>("mode");
    QTest::newRow("PP") << QByteArray("PP\r\n") << LoginMode::Client;
    QTest::newRow("Client") << QByteArray("Client\r\n") << LoginMode::Client;
    QTest::newRow("Server") << QByteArray("Server\r\n") << LoginMode::Server;
    QTest::newRow("anything else") << QByteArray("xyz\n") << LoginMode::Server;
    QTest::newRow("empty") << QByteArray() << LoginMode::Server;
}

void tst_Workstation::modeFile()
{
    QFETCH(QByteArray, content);
    QTemporaryDir dir;
    const LocalFiles files(dir.path());
    files.writeLines(u"VireoMark/PP.txt"_s, {});
    QFile file(files.path(u"VireoMark/PP.txt"_s));
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(content);
    file.close();
    QTEST(files.loadForLoginScreen(u"ws"_s).mode, "mode");

    files.writeMode(LoginMode::Client);
    QCOMPARE(fileBytes(files.path(u"VireoMark/PP.txt"_s)), "Client\r\n");
}

void tst_Workstation::blankServerFileShowsSERVER()
{
    QTemporaryDir dir;
    const LocalFiles files(dir.path());
    files.writeLines(u"VRS/DServr.sys"_s, {u"   "_s});
    QCOMPARE(files.loadForLoginScreen(u"ws"_s).server, u"SERVER"_s);
    files.writeLines(u"VRS/DServr.sys"_s, {});
    QCOMPARE(files.loadForLoginScreen(u"ws"_s).server, u"SERVER"_s);
    files.writeDataServer(u"labpc"_s);
    QCOMPARE(files.loadForLoginScreen(u"ws"_s).server, u"LABPC"_s);
}

void tst_Workstation::dataFolderFollowsVIREO_HOME()
{
    QTemporaryDir dir;
    qputenv("VIREO_HOME", dir.path().toUtf8());
    QCOMPARE(workstation::dataFolder(), dir.path() + u'/');
    qunsetenv("VIREO_HOME");
    QVERIFY(workstation::dataFolder() != dir.path() + u'/');

    qputenv("VIREO_COMPUTER_NAME", "PHARMACY-2");
    QCOMPARE(workstation::computerName(), u"PHARMACY-2"_s);
    qunsetenv("VIREO_COMPUTER_NAME");
    QVERIFY(!workstation::computerName().isEmpty());
}

void tst_Workstation::databaseLoginIsCreatedReadableByItsOwnerOnly()
{
    QTemporaryDir dir;
    const LocalFiles files(dir.path());
    const DatabaseLogin login = DatabaseLogin::load(files);
    QCOMPARE(login.clientUser, u"sa"_s);
    QCOMPARE(login.clientPassword, u"plumb"_s);
    QCOMPARE(login.serverModeUrl, u"sqlite://"_s + dir.path() + u"/Vireodb.db"_s);

    const QFile::Permissions permissions = QFile::permissions(files.path(localfile::DatabaseLogin));
    QCOMPARE(
        permissions & (QFile::ReadGroup | QFile::WriteGroup | QFile::ReadOther | QFile::WriteOther),
        QFile::Permissions());
    QVERIFY(permissions & QFile::ReadOwner);

    DatabaseLogin changed = login;
    changed.clientPassword = u"n3w=pass"_s;
    changed.clientPort = 5499;
    QVERIFY(changed.save(files));
    const DatabaseLogin reread = DatabaseLogin::load(files);
    QCOMPARE(reread.clientPassword, u"n3w=pass"_s);
    QCOMPARE(reread.clientPort, 5499);
}

void tst_Workstation::connectionAddressesOfTheTwoModes()
{
    qunsetenv("VIREO_DATABASE");
    DatabaseLogin login;
    login.serverModeUrl = u"sqlite:///srv/vireo/Vireodb.db"_s;
    const ConnectionUrl server = connectionUrlFor(LoginMode::Server, u"IGNORED"_s, login);
    QCOMPARE(server.engine, Engine::SQLite);
    QCOMPARE(server.path, u"/srv/vireo/Vireodb.db"_s);

    const ConnectionUrl client = connectionUrlFor(LoginMode::Client, u" CLINIC-SRV "_s, login);
    QCOMPARE(client.engine, Engine::PostgreSQL);
    QCOMPARE(client.host, u"CLINIC-SRV"_s);
    QCOMPARE(client.user, u"sa"_s);
    QCOMPARE(client.password, u"plumb"_s);
    QCOMPARE(client.databaseName, u"vireodb"_s);

    qputenv("VIREO_DATABASE", "postgresql://clinic@/vireodb");
    QCOMPARE(connectionUrlFor(LoginMode::Server, {}, login).engine, Engine::PostgreSQL);
    qunsetenv("VIREO_DATABASE");
}

QTEST_GUILESS_MAIN(tst_Workstation)
#include "tst_Workstation.moc"
