// Pure logic of the foundation: key filters, Base64, exact decimals, the dialect's text
// pieces, database addresses. No database.
#include "DataHelpers.h"
#include "Decimal.h"
#include "KeyFilters.h"
#include "Settings.h"
#include "Tags.h"
#include "db/ConnectionUrl.h"
#include "db/Dialect.h"

#include <QFileInfo>
#include <QTest>

using namespace vireo;
using namespace Qt::StringLiterals;

class tst_Values : public QObject
{
    Q_OBJECT

private slots:
    void keyFilters_data();
    void keyFilters();
    void base64_data();
    void base64();
    void decimalParse_data();
    void decimalParse();
    void decimalSumIsExactWhereSinglePrecisionIsNot();
    void wholeNumberRoundsTiesToEven_data();
    void wholeNumberRoundsTiesToEven();
    void likePatternsEscapeWildcards();
    void versionCodes_data();
    void versionCodes();
    void connectionUrls();
    void badConnectionUrlsAreRefused_data();
    void badConnectionUrlsAreRefused();
    void reverseOrder();
    void tempFileNameGivesNewEmptyFile();
    void printerTypes_data();
    void printerTypes();
};

void tst_Values::printerTypes_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("type");
    QTest::addColumn<QString>("shown");
    QTest::newRow("receipt") << u"Black Copper BC-85AC"_s << 2 << u"Thermal"_s;
    QTest::newRow("epson tm") << u"EPSON TM-T88V Receipt"_s << 2 << u"Thermal"_s;
    QTest::newRow("80mm") << u"xp-80mm"_s << 2 << u"Thermal"_s;
    QTest::newRow("dot matrix") << u"Epson LQ-310"_s << 0 << u"Dot Matrix"_s;
    QTest::newRow("laser") << u"HP LaserJet Pro M404"_s << 1 << u"Full Page"_s;
    QTest::newRow("canon lbp") << u"Canon LBP2900"_s << 1 << u"Full Page"_s;
    QTest::newRow("pdf") << u"Microsoft Print to PDF"_s << 3 << u"PDF"_s;
    QTest::newRow("onenote") << u"Send To OneNote 2016"_s << 4 << u"Temp"_s;
    QTest::newRow("xps") << u"Microsoft XPS Document Writer"_s << 4 << u"Temp"_s;
    QTest::newRow("generic") << u"Generic / Text Only"_s << 5 << u"Generic"_s;
    QTest::newRow("unknown") << u"Office-Printer"_s << 6 << u"Unknown"_s;
    // Tested in order: a thermal word wins over a later group's word.
    QTest::newRow("first group wins") << u"POS Laser"_s << 2 << u"Thermal"_s;
    QTest::newRow("ink in name") << u"Brother HL-L2350DW"_s << 1 << u"Full Page"_s;
    QTest::newRow("EPSON TM-T88V") << u"EPSON TM-T88V"_s << 2 << u"Thermal"_s;
    QTest::newRow("POS-80") << u"POS-80"_s << 2 << u"Thermal"_s;
    QTest::newRow("EPSON LQ-310") << u"EPSON LQ-310"_s << 0 << u"Dot Matrix"_s;
    QTest::newRow("HP LaserJet") << u"HP LaserJet"_s << 1 << u"Full Page"_s;
    QTest::newRow("BC anywhere") << u"ABCD Printer"_s << 2 << u"Thermal"_s;
}

void tst_Values::printerTypes()
{
    QFETCH(QString, name);
    QFETCH(int, type);
    QCOMPARE(ClassifyPrinter(name), type);
    QTEST(PrinterTypeName(type), "shown");
}

void tst_Values::keyFilters_data()
{
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("digitsOnly");
    QTest::addColumn<int>("numeric");
    QTest::addColumn<int>("safeText");
    QTest::addColumn<int>("safeDate");
    QTest::newRow("backspace") << 8 << 8 << 8 << 8 << 8;
    QTest::newRow("enter") << 13 << 13 << 13 << 13 << 13;
    QTest::newRow("digit 0") << int('0') << int('0') << int('0') << int('0') << int('0');
    QTest::newRow("digit 9") << int('9') << int('9') << int('9') << int('9') << int('9');
    QTest::newRow("point") << int('.') << 0 << int('.') << int('.') << int('.');
    QTest::newRow("letter") << int('A') << 0 << 0 << int('A') << int('A');
    QTest::newRow("apostrophe") << int('\'') << 0 << 0 << 0 << 0;
    QTest::newRow("star") << int('*') << 0 << 0 << 0 << 0;
    QTest::newRow("ampersand") << int('&') << 0 << 0 << 0 << 0;
    QTest::newRow("semicolon") << int(';') << 0 << 0 << 0 << 0;
    QTest::newRow("colon") << int(':') << 0 << 0 << 0 << 0;
    QTest::newRow("quote") << int('"') << 0 << 0 << 0 << 0;
    QTest::newRow("slash") << int('/') << 0 << 0 << 0 << int('/');
    QTest::newRow("comma") << int(',') << 0 << 0 << 0 << 0;
    QTest::newRow("minus") << int('-') << 0 << 0 << int('-') << int('-');
    QTest::newRow("urdu letter") << 0x0628 << 0 << 0 << 0x0628 << 0x0628;
}

void tst_Values::keyFilters()
{
    QFETCH(int, key);
    QTEST(DigitsOnlyKey(key), "digitsOnly");
    QTEST(NumericKey(key), "numeric");
    QTEST(SafeTextKey(key), "safeText");
    QTEST(SafeDateKey(key), "safeDate");
}

void tst_Values::base64_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("encoded");
    QTest::newRow("empty") << QString() << QString();
    // UTF-16LE bytes 61 00 62 00 63 00
    QTest::newRow("abc") << u"abc"_s << u"YQBiAGMA"_s;
    QTest::newRow("default password") << u"Tulpa"_s << u"VAB1AGwAcABhAA=="_s;
    QTest::newRow("urdu") << u"\u0645\u0631\u06CC\u0636"_s << u"RQYxBswGNgY="_s;
}

void tst_Values::base64()
{
    QFETCH(QString, text);
    QFETCH(QString, encoded);
    QCOMPARE(Base64Encode(text), encoded);
    QCOMPARE(Base64Decode(encoded), text);
}

void tst_Values::decimalParse_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("valid");
    QTest::addColumn<qint64>("units");
    QTest::newRow("whole") << u"12"_s << true << qint64(120000);
    QTest::newRow("negative") << u"-3.75"_s << true << qint64(-37500);
    QTest::newRow("blanks") << u" 4.5 "_s << true << qint64(45000);
    QTest::newRow("leading point") << u".5"_s << true << qint64(5000);
    QTest::newRow("fifth place rounds") << u"0.00005"_s << true << qint64(1);
    QTest::newRow("exponent") << u"1e-3"_s << true << qint64(10);
    QTest::newRow("text") << u"abc"_s << false << qint64(0);
    QTest::newRow("empty") << QString() << false << qint64(0);
    QTest::newRow("lone point") << u"."_s << false << qint64(0);
}

void tst_Values::decimalParse()
{
    QFETCH(QString, text);
    QFETCH(bool, valid);
    const auto value = Decimal::parse(text);
    QCOMPARE(value.has_value(), valid);
    if (valid)
        QTEST(value->units(), "units");
}

void tst_Values::decimalSumIsExactWhereSinglePrecisionIsNot()
{
    // Single precision loses the cents above about 167,772: the sum must not.
    Decimal sum;
    float single = 0;
    for (int i = 0; i < 1000; ++i) {
        sum += *Decimal::parse(u"200.01"_s);
        single += 200.01f;
    }
    QCOMPARE(sum.toString(2), u"200010.00"_s);
    QVERIFY(QString::number(double(single), 'f', 2) != u"200010.00"_s);
    QCOMPARE(Decimal::parse(u"2.5"_s)->toString(0), u"3"_s);
    QCOMPARE(Decimal::parse(u"-2.5"_s)->toString(0), u"-3"_s);
    QCOMPARE(Decimal::parse(u"-0.4"_s)->toString(0), u"0"_s);
    QCOMPARE(Decimal::parse(u"1234.005"_s)->toString(2), u"1234.01"_s);
}

void tst_Values::wholeNumberRoundsTiesToEven_data()
{
    QTest::addColumn<QVariant>("value");
    QTest::addColumn<qint64>("whole");
    QTest::newRow("int") << QVariant(7) << qint64(7);
    QTest::newRow("2.5") << QVariant(2.5) << qint64(2);
    QTest::newRow("3.5") << QVariant(3.5) << qint64(4);
    QTest::newRow("-2.5") << QVariant(-2.5) << qint64(-2);
    QTest::newRow("2.6 text") << QVariant(u"2.6"_s) << qint64(3);
    QTest::newRow("big") << QVariant(qint64(5000000000)) << qint64(5000000000);
}

void tst_Values::wholeNumberRoundsTiesToEven()
{
    QFETCH(QVariant, value);
    QTEST(ToWholeNumber(value), "whole");
}

void tst_Values::likePatternsEscapeWildcards()
{
    QCOMPARE(Dialect::escapeLike(u"50%_off\\"_s), u"50\\%\\_off\\\\"_s);
    QCOMPARE(Dialect::prefixPattern(u"AB"_s), u"AB%"_s);
    QCOMPARE(Dialect::containsPattern(u"a_b"_s), u"%a\\_b%"_s);
}

void tst_Values::versionCodes_data()
{
    QTest::addColumn<QString>("banner");
    QTest::addColumn<QString>("code");
    QTest::newRow("sqlite") << u"SQLite 3.40.1"_s << u"SQLITE3"_s;
    QTest::newRow("pg15") << u"PostgreSQL 15.18 (Debian 15.18-0+deb12u1) on x86_64-pc-linux-gnu"_s
                          << u"PG15"_s;
    QTest::newRow("pg17") << u"PostgreSQL 17.2 on aarch64"_s << u"PG17"_s;
    QTest::newRow("unknown") << u"Microsoft SQL Server 2000 - 8.00.194"_s << u"SQL?"_s;
    QTest::newRow("empty") << QString() << u"SQL?"_s;
}

void tst_Values::versionCodes()
{
    QFETCH(QString, banner);
    QTEST(Dialect::versionCodeFromBanner(banner), "code");
}

void tst_Values::connectionUrls()
{
    const ConnectionUrl file = ConnectionUrl::parse(u"sqlite:///var/lib/vireo/Vireodb.db"_s);
    QCOMPARE(file.engine, Engine::SQLite);
    QCOMPARE(file.path, u"/var/lib/vireo/Vireodb.db"_s);
    QVERIFY(file.isLocal());

    const ConnectionUrl server =
        ConnectionUrl::parse(u"postgresql://sa:plumb@CLINIC-PC:5433/vireodb"_s);
    QCOMPARE(server.engine, Engine::PostgreSQL);
    QCOMPARE(server.user, u"sa"_s);
    QCOMPARE(server.password, u"plumb"_s);
    QCOMPARE(server.host.toUpper(), u"CLINIC-PC"_s);
    QCOMPARE(server.port, 5433);
    QCOMPARE(server.databaseName, u"vireodb"_s);
    QVERIFY(!server.isLocal());
    QVERIFY(!server.toDisplayString().contains(u"plumb"_s));

    const ConnectionUrl socket =
        ConnectionUrl::parse(u"postgresql://postgres@/vireodb?host=/tmp/pg&port=5499"_s);
    QCOMPARE(socket.host, u"/tmp/pg"_s);
    QCOMPARE(socket.port, 5499);
    QVERIFY(socket.isLocal());
    QCOMPARE(ConnectionUrl::parse(socket.toDisplayString()).host, u"/tmp/pg"_s);
}

void tst_Values::badConnectionUrlsAreRefused_data()
{
    QTest::addColumn<QString>("text");
    QTest::newRow("relative sqlite") << u"sqlite://relative.db"_s;
    QTest::newRow("other scheme") << u"mysql://host/db"_s;
    QTest::newRow("no database") << u"postgresql://user@host"_s;
    QTest::newRow("empty") << QString();
}

void tst_Values::badConnectionUrlsAreRefused()
{
    QFETCH(QString, text);
    try {
        ConnectionUrl::parse(text);
        QFAIL("the address was accepted");
    } catch (const DbError &error) {
        QCOMPARE(error.kind(), DbError::Kind::Open);
    }
}

void tst_Values::reverseOrder()
{
    QCOMPARE(ReverseOrder(u"SNO"_s), u"SNO DESC"_s);
    QCOMPARE(ReverseOrder(u"Dat desc, SNO"_s), u"Dat ASC, SNO DESC"_s);
    QCOMPARE(ReverseOrder(u"a ASC,b"_s), u"a DESC, b DESC"_s);
}

void tst_Values::tempFileNameGivesNewEmptyFile()
{
    const QString first = TempFileName();
    const QString second = TempFileName();
    QVERIFY(first != second);
    const QFileInfo info(first);
    QVERIFY(info.exists());
    QCOMPARE(info.size(), 0);
    QVERIFY(info.fileName().startsWith(u"per"_s));
    QFile::remove(first);
    QFile::remove(second);
}

QTEST_GUILESS_MAIN(tst_Values)
#include "tst_Values.moc"
