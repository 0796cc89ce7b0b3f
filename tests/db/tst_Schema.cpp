// A new database as the program creates it, its settings and the logo, on the engine of
// this run; `vireo-admin init` and `info`.
#include "AdminCommands.h"
#include "PasswordHash.h"
#include "Schema.h"
#include "Settings.h"
#include "TestDatabase.h"

#include <QBuffer>
#include <QImage>
#include <QLabel>
#include <QSqlRecord>
#include <QTemporaryDir>
#include <QTest>

using namespace vireo;
using namespace vireo::test;
using namespace Qt::StringLiterals;

class tst_Schema : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void aNewDatabaseHoldsTheDeliveredRows();
    void initRefusesADatabaseThatIsNotEmpty();
    void bothEnginesGetTheSameTablesColumnsAndRows();
    void stampAsTheUpgradeReadsIt_data();
    void stampAsTheUpgradeReadsIt();
    void settingsAreReadAndWrittenByRow();
    void logoRoundTrip_data();
    void logoRoundTrip();
    void adminInitStoresOnlyAHashAndInfoReportsTheDatabase();
    void loadLogoShowsTheStoredPictureOrNothing();

private:
    static schema::InitOptions options() { return {u"/var/lib/vireo/"_s, {}, QDate(2026, 12, 13)}; }
    static QStringList dump(Database &db);
    std::unique_ptr<TestDatabase> m_test;
    Database &db() { return m_test->db(); }
};

void tst_Schema::init()
{
    m_test = std::make_unique<TestDatabase>();
}

void tst_Schema::cleanup()
{
    m_test.reset();
}

void tst_Schema::aNewDatabaseHoldsTheDeliveredRows()
{
    QVERIFY(schema::isEmpty(db()));
    schema::initDatabase(db(), options());
    const QStringList tables = schema::tableNames(db());
    for (const QString &table :
        {u"accsessions"_s, u"defaultprinter"_s, u"defoptions"_s, u"tstack"_s, u"users"_s,
            u"usrright"_s, u"departments"_s, u"consultants"_s, u"patients"_s, u"phistory"_s,
            u"paccount"_s, u"tempacc"_s, u"templabacc"_s, u"tempextralabacc"_s, u"tempopdexp"_s,
            u"lab"_s, u"labtest"_s, u"testspecimen"_s, u"exphead"_s, u"exp"_s, u"subaccounts"_s,
            u"testrepheading"_s, u"tmain"_s, u"theading"_s, u"tdes"_s, u"testalert"_s,
            u"testrepmn"_s, u"testrepdet"_s, u"testimages"_s, u"stock"_s, u"company"_s,
            u"supplier"_s, u"batchexpiry"_s, u"purchm"_s, u"purchase"_s, u"pretm"_s, u"preturn"_s,
            u"invm"_s, u"invoice"_s, u"invr"_s, u"invoicer"_s, u"purchasetemp"_s, u"temppurch"_s,
            u"temppr"_s, u"tempinv"_s, u"tempinvr"_s, u"suppacc"_s, u"tempsupp"_s, u"bank"_s,
            u"bstat"_s, u"cash"_s, u"issuepoints"_s, u"issuem"_s, u"issuedet"_s, u"issrm"_s,
            u"issretdet"_s, u"general"_s, u"stockmoved"_s, u"batchmoved"_s})
        QVERIFY2(tables.contains(table), qPrintable(table));
    // The cash book's day totals and their log of changed days.
    for (const QString &table : {u"cashday"_s, u"cashdaylog"_s})
        QVERIFY2(tables.contains(table), qPrintable(table));
    QCOMPARE(tables.size(), 61);
    QCOMPARE(CountRecords(db(), u"TStack"_s, {}), 26);
    QCOMPARE(SettingValue(db(), 16, u"Valu"_s).get().toString(), u"2026-12-13"_s);
    QCOMPARE(SettingValue(db(), 20, u"DES"_s).get().toString(), u"Data Bakup Location"_s);
    QCOMPARE(SettingValue(db(), 20, u"Valu"_s).get().toString(), u"/var/lib/vireo/Backup"_s);
    QCOMPARE(schema::readStamp(db()), schema::CurrentStamp);
    QCOMPARE(CountRecords(db(), u"DefOptions"_s, u"SNO BETWEEN ? AND ?"_s, {1, 14}), 14);
    QCOMPARE(CountRecords(db(), u"AccSessions"_s, u"SecID = ? AND Act = 1"_s, {1}), 1);
    QCOMPARE(CountRecords(db(), u"AccSessions"_s, u"SecID = ? AND Act = 1"_s, {2}), 1);
    QCOMPARE(
        LookupValue(db(), u"Users"_s, u"Name"_s, u"UID = ?"_s, {0}).get().toString(), u"admin"_s);
    QCOMPARE(CountRecords(db(), u"UsrRight"_s, u"UID = ?"_s, {0}), 12);
    QVERIFY(LookupValue(db(), u"Users"_s, u"PW"_s, u"UID = ?"_s, {0}).get().isNull());
    // The next user is numbered by the database after the administrator.
    db().exec(u"INSERT INTO Users (Name, Act) VALUES (?, 1)"_s, {u"SADIA"_s});
    QCOMPARE(LookupValue(db(), u"Users"_s, u"UID"_s, u"Name = ?"_s, {u"sadia"_s}).get().toInt(), 1);
}

void tst_Schema::initRefusesADatabaseThatIsNotEmpty()
{
    db().exec(u"CREATE TABLE Something (Id INTEGER)"_s);
    db().exec(u"INSERT INTO Something VALUES (7)"_s);
    QVERIFY_THROWS_EXCEPTION(DbError, schema::initDatabase(db(), options()));
    QCOMPARE(schema::tableNames(db()), QStringList {u"something"_s});

    QString outText, errText;
    QTextStream out(&outText), err(&errText);
    const int code = runAdminCommand(u"init"_s, {m_test->url().toDisplayString(), {}}, out, err);
    QCOMPARE(code, 2);
    QVERIFY(errText.contains(u"is not empty"_s));
    QVERIFY(!errText.contains(u"terminate"_s));
    QCOMPARE(schema::tableNames(db()), QStringList {u"something"_s});
    QCOMPARE(CountRecords(db(), u"Something"_s, {}), 1);
}

QStringList tst_Schema::dump(Database &db)
{
    QStringList lines;
    for (const QString &table : schema::tableNames(db)) {
        // A table of one column (a log of days) is ordered by that column alone.
        const bool oneColumn =
            db.exec(u"SELECT * FROM "_s + table + db.dialect().limitClause(0)).record().count() ==
            1;
        QSqlQuery rows = db.exec(
            u"SELECT * FROM "_s + table + (oneColumn ? u" ORDER BY 1"_s : u" ORDER BY 1, 2"_s));
        const QSqlRecord record = rows.record();
        QStringList columns;
        for (int c = 0; c < record.count(); ++c)
            columns << record.fieldName(c).toLower();
        lines << table + u": "_s + columns.join(u", "_s);
        while (rows.next()) {
            QStringList values;
            for (int c = 0; c < record.count(); ++c)
                values << (rows.value(c).isNull() ? u"NULL"_s : rows.value(c).toString());
            lines << u"  "_s + values.join(u" | "_s);
        }
    }
    return lines;
}

void tst_Schema::bothEnginesGetTheSameTablesColumnsAndRows()
{
    if (backend() == Engine::SQLite)
        QSKIP("compares PostgreSQL with SQLite: runs in the PostgreSQL run");
    QTemporaryDir dir;
    Database sqlite;
    sqlite.open(ConnectionUrl::sqlite(dir.filePath(u"same.db"_s)));
    schema::initDatabase(sqlite, options());
    schema::initDatabase(db(), options());
    QCOMPARE(dump(db()), dump(sqlite));
}

void tst_Schema::stampAsTheUpgradeReadsIt_data()
{
    QTest::addColumn<QVariant>("stored");
    QTest::addColumn<int>("stamp");
    QTest::newRow("1") << QVariant(u"1"_s) << 1;
    QTest::newRow("3") << QVariant(u"3"_s) << 3;
    QTest::newRow("25 counts as 2") << QVariant(u"25"_s) << 2;
    QTest::newRow("null") << QVariant() << 0;
    QTest::newRow("not a number") << QVariant(u"x1"_s) << 0;
}

void tst_Schema::stampAsTheUpgradeReadsIt()
{
    QFETCH(QVariant, stored);
    schema::initDatabase(db(), options());
    WriteSetting(db(), 26, u"Valu2"_s, stored);
    QTEST(schema::readStamp(db()), "stamp");
    db().exec(u"DELETE FROM TStack WHERE SNO = 26"_s);
    QCOMPARE(schema::readStamp(db()), 0);
}

void tst_Schema::settingsAreReadAndWrittenByRow()
{
    schema::initDatabase(db(), options());
    QCOMPARE(WriteOption(db(), 2, u"Valu1"_s, u"3"_s), 1);
    QCOMPARE(OptionValue(db(), 2, u"Valu1"_s).get().toString(), u"3"_s);
    QCOMPARE(WriteSetting(db(), 1, u"Valu"_s, u"Al-Shifa Clinic's Lab"_s), 1);
    QCOMPARE(SettingValue(db(), 1, u"Valu"_s).get().toString(), u"Al-Shifa Clinic's Lab"_s);
    // A missing row: the write changes nothing, the read keeps the previous value.
    QCOMPARE(WriteSetting(db(), 99, u"Valu"_s, u"x"_s), 0);
    QCOMPARE(SettingValue(db(), 99, u"Valu"_s).valueOr(u"before"_s).toString(), u"before"_s);
    QVERIFY_THROWS_EXCEPTION(DbError, WriteSetting(db(), 1, u"Valu = 1; --"_s, 1));
}

void tst_Schema::logoRoundTrip_data()
{
    QTest::addColumn<int>("size");
    QTest::newRow("25000 bytes") << 25000;
    QTest::newRow("15000 bytes") << 15000;
    QTest::newRow("exactly one chunk") << 10000;
}

void tst_Schema::logoRoundTrip()
{
    QFETCH(int, size);
    schema::initDatabase(db(), options());
    QByteArray bytes(size, Qt::Uninitialized);
    for (int i = 0; i < size; ++i)
        bytes[i] = char((i * 7919) % 251);
    StoreLogo(db(), bytes);
    QCOMPARE(ReadLogo(db()), bytes);
    QCOMPARE(SettingValue(db(), 1, u"FileLength"_s).get().toString(), QString::number(size));
    QCOMPARE(SettingValue(db(), 1, u"DES"_s).get().toString(), u"Logo"_s);

    // Row 1 is created when it is missing.
    db().exec(u"DELETE FROM TStack WHERE SNO = 1"_s);
    QVERIFY(ReadLogo(db()).isEmpty());
    StoreLogo(db(), bytes.left(100));
    QCOMPARE(ReadLogo(db()), bytes.left(100));
}

void tst_Schema::adminInitStoresOnlyAHashAndInfoReportsTheDatabase()
{
    QTemporaryDir dir;
    QFile passwordFile(dir.filePath(u"pw"_s));
    QVERIFY(passwordFile.open(QIODevice::WriteOnly));
    passwordFile.write("Kh@n 2026\n");
    passwordFile.close();

    QString outText, errText;
    QTextStream out(&outText), err(&errText);
    const AdminOptions admin {m_test->url().toDisplayString(), passwordFile.fileName()};
    QCOMPARE(runAdminCommand(u"init"_s, admin, out, err), 0);
    QVERIFY2(errText.isEmpty(), qPrintable(errText));

    const QString stored =
        LookupValue(db(), u"Users"_s, u"PW"_s, u"UID = ?"_s, {0}).get().toString();
    QVERIFY(stored.startsWith(u"$argon2id$"_s));
    QVERIFY(!stored.contains(u"Kh@n"_s));
    QVERIFY(verifyPassword(stored, u"Kh@n 2026"_s));
    QVERIFY(!verifyPassword(stored, u"kh@n 2026"_s));

    outText.clear();
    QCOMPARE(runAdminCommand(u"info"_s, admin, out, err), 0);
    out.flush();
    const QString engine = backend() == Engine::SQLite ? u"SQLite"_s : u"PostgreSQL"_s;
    QVERIFY2(outText.contains(u"engine: "_s + engine), qPrintable(outText));
    QVERIFY(outText.contains(u"schema stamp: %1"_s.arg(schema::CurrentStamp)));
    QVERIFY(outText.contains(u"tables: 61"_s));
    QVERIFY(
        outText.contains(backend() == Engine::SQLite ? u"version: SQLITE3"_s : u"version: PG"_s));
    QCOMPARE(runAdminCommand(u"frobnicate"_s, admin, out, err), 2);
}

void tst_Schema::loadLogoShowsTheStoredPictureOrNothing()
{
    schema::initDatabase(db(), options());
    QLabel picture;
    picture.setPixmap(QPixmap(4, 4));
    LoadLogo(db(), &picture);
    QVERIFY(picture.pixmap().isNull()); // no logo stored

    QImage image(40, 20, QImage::Format_RGB32);
    image.fill(Qt::darkGreen);
    QByteArray jpeg;
    QBuffer buffer(&jpeg);
    buffer.open(QIODevice::WriteOnly);
    QVERIFY(image.save(&buffer, "JPG"));
    StoreLogo(db(), jpeg);
    LoadLogo(db(), &picture);
    QCOMPARE(picture.pixmap().size(), QSize(40, 20));

    StoreLogo(db(), QByteArray("not a picture"));
    LoadLogo(db(), &picture);
    QVERIFY(picture.pixmap().isNull());
}

QTEST_MAIN(tst_Schema)
#include "tst_Schema.moc"
