// Databases of earlier versions brought to the current layout, on the engine of this run.
#include "AdminCommands.h"
#include "DataHelpers.h"
#include "MessageRecorder.h"
#include "Schema.h"
#include "ScratchLines.h"
#include "TestDatabase.h"
#include "Upgrade.h"

#include <QSqlRecord>
#include <QTest>

using namespace vireo;
using namespace vireo::test;
using namespace Qt::StringLiterals;

class tst_Upgrade : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void legacyInfoMovesToANewTStack();
    void legacyInfoRowsJoinAnExistingTStack();
    void aDatabaseWithoutInfoIsLeftAlone();
    void aFailedMoveChangesNothingAndSaysError();
    void stampOneReachesThree();
    void stamp25CountsAsTwo();
    void nullStampRunsOnlyTheCleanUpAndTheViews();
    void viewsAreBuiltOnlyOnTheServersWorkstation();
    void runningTwiceChangesNothingNew();
    void oneAdminUpgradeBringsALegacyDatabaseToTheCurrentLayout();
    void aDatabaseOfTheFirstLayoutGetsTheReceptionTables();
    void aPharmacyDatabaseGetsTheSupplierLedger();
    void aDatabaseBeforeTheIssueTablesGetsThem();
    void aNewDatabaseHasWhatTheUpgradeGivesAnOldOne();
    void aDatabaseOfStampSixGetsTheTestPicturesAndKeepsItsSpecimens();
    void anOlderPharmacyIsBroughtToTheNewLayout();
    void rowsInTheWayOfAKeyAreNamedAndKept();
    void duplicatePicturesAreNumberedAgainBeforeTheirIndex();

private:
    // Fills Info, the older name of the settings table, with four rows. Only row 26 gets a Valu2,
    // the text '1', which is what readStamp() must return once the rows have moved to TStack. The
    // other rows have a null there.
    void createLegacyInfo()
    {
        m_test->createTable(u"CREATE TABLE Info (SNO INTEGER, DES ${TEXT}, Valu ${TEXT}, "
                            "Valu1 ${TEXT}, Valu2 ${TEXT}, CHK INTEGER)"_s);
        // For sno 16 this binds 16, "row 16", "value 16" and a null Valu2; the move test looks up
        // "value 16" again.
        for (int sno : {1, 2, 16, 26})
            m_test->db().exec(u"INSERT INTO Info VALUES (?, ?, ?, NULL, ?, 0)"_s,
                {sno, u"row %1"_s.arg(sno), u"value %1"_s.arg(sno),
                    sno == 26 ? QVariant(u"1"_s) : QVariant()});
    }
    // The stamp is a QVariant rather than a number so that a test can also bind null, or text such
    // as '25'.
    void createLegacyLayout(const QVariant &stamp);
    static QStringList legacyPharmacyTables();
    bool hasColumn(const QString &table, const QString &column);
    QStringList columnsOf(const QString &table);
    // A table's column names in lower case, empty when it cannot be read.
    static QStringList columnsIn(Database &db, const QString &table);
    // Unlike objects(), this includes the rows, so it notices changed data as well as a changed
    // layout.
    QStringList dumpAll();
    // The tables and views, and the tables each table's keys point to.
    QStringList objects(Database &db);
    QStringList foreignKeys(Database &db);
    // The flag marks the server's workstation, without which the upgrade leaves most views
    // unbuilt. The two printers are those seeded for WS1 in DefaultPrinter; 'Office Copier' is
    // missing on purpose, so that its Typ can be checked to stay null.
    static schema::UpgradeContext serverWorkstation()
    {
        return {true, {u"EPSON TM-T88V Receipt"_s, u"HP LaserJet 1020"_s}};
    }
    // Declared before the recorder, so the recorder also goes first if the object is destroyed
    // without cleanup().
    std::unique_ptr<TestDatabase> m_test;
    std::unique_ptr<MessageRecorder> m_messages;
};

// The layout of a database of an earlier version, at the given stamp, with a few rows.
void tst_Upgrade::createLegacyLayout(const QVariant &stamp)
{
    // Statements with ${TEXT}, ${DATE} or ${MONEY} are not SQL for any engine yet and go through
    // createTable(). The inserts further down have no such placeholders and go straight to exec().
    Database &db = m_test->db();
    const QStringList tables {
        u"CREATE TABLE TStack (SNO INTEGER PRIMARY KEY, DES ${TEXT}, Valu ${TEXT}, Valu1 ${TEXT}, "
        "Valu2 ${TEXT}, CHK INTEGER)"_s,
        u"CREATE TABLE DefaultPrinter (SNO INTEGER, PrinterName ${TEXT}, Def INTEGER, "
        "CompN ${TEXT})"_s,
        u"CREATE TABLE TempOPDExp (SNO INTEGER, PRNO ${TEXT}, CompN ${TEXT})"_s,
        u"CREATE TABLE TempLabAcc (SNO INTEGER, PRNO ${TEXT}, CompN ${TEXT})"_s,
        u"CREATE TABLE TMain (CODE ${TEXT} PRIMARY KEY, NAME ${TEXT}, POP ${TEXT}, HID INTEGER)"_s,
        u"CREATE TABLE TDes (CODE ${TEXT}, HSNO INTEGER, DSNO INTEGER, DES ${TEXT}, "
        "Range ${TEXT}, UNIT ${TEXT}, DPNO INTEGER)"_s,
        u"CREATE TABLE THeading (CODE ${TEXT}, HSNO INTEGER, HEADING ${TEXT}, HPNo INTEGER)"_s,
        u"CREATE TABLE TestRepHeading (HID INTEGER, HeadName ${TEXT})"_s,
        u"CREATE TABLE PHistory (SNO INTEGER, PRNo ${TEXT} PRIMARY KEY, MSNO INTEGER)"_s,
        u"CREATE TABLE Lab (InvNo INTEGER PRIMARY KEY, PRNo ${TEXT}, Specimen ${TEXT}, "
        "DelDat ${DATE}, BillT ${MONEY}, Disc ${MONEY}, Rec ${MONEY}, Bal ${MONEY}, DID INTEGER, "
        "EDT INTEGER, Dat ${DATE}, DispName ${TEXT})"_s,
        u"CREATE TABLE LabTest (SNO INTEGER, Invno INTEGER, Code ${TEXT}, TSNO INTEGER, "
        "HSNO INTEGER, DSNO INTEGER, Result ${TEXT})"_s,
        u"CREATE TABLE PAccount (SNO INTEGER, PRNO ${TEXT}, Dat ${DATE}, Details ${TEXT}, "
        "ACTNo INTEGER, Code INTEGER, DID INTEGER, Loc ${TEXT}, AmtRec ${MONEY})"_s,
    };
    // All tables have to exist before the inserts. Stock, filled at the end, comes from the
    // pharmacy list and not from the one above.
    for (const QString &table : tables + legacyPharmacyTables())
        m_test->createTable(table);
    // This is the row readStamp() depends on. A null stamp is stored as null, not as 0 or an empty
    // text.
    db.exec(u"INSERT INTO TStack (SNO, DES, Valu2) VALUES (26, 'stamp', ?)"_s, {stamp});
    // Serial 1 occurs on both workstations, so SNO alone does not identify a printer here.
    db.exec(u"INSERT INTO DefaultPrinter VALUES (1, 'EPSON TM-T88V Receipt', 1, 'WS1'), "
            "(2, 'HP LaserJet 1020', 0, 'WS1'), (1, 'Office Copier', 1, 'WS2')"_s);
    // These two scratch rows have no Qty and no Specimen column yet; the upgrade must add them and
    // fill them with 1 and '.'.
    db.exec(u"INSERT INTO TempOPDExp VALUES (1, '202612-00001', 'WS1')"_s);
    db.exec(u"INSERT INTO TempLabAcc VALUES (1, '202612-00001', 'WS1')"_s);
    // The POP letter decides what the clean-up removes. EMPTYA (A) and EMPTYB (B) have no TDes
    // rows and must go. SUGAR has none either, but its POP is C, so it must stay. CBC and LFT stay
    // because they have parameters.
    db.exec(u"INSERT INTO TMain VALUES ('CBC', 'Blood count', 'A', 1), ('LFT', 'Liver', 'B', 1), "
            "('EMPTYA', 'No parameters', 'A', 1), ('EMPTYB', 'No parameters', 'B', 1), "
            "('SUGAR', 'Sugar', 'C', 1)"_s);
    db.exec(u"INSERT INTO TDes VALUES ('CBC', 1, 1, 'Haemoglobin', '12-16', 'g/dl', 1), "
            "('CBC', 1, 2, 'WBC', '4-11', '10^9/l', 2), ('LFT', 1, 1, 'Bilirubin', '0-1', "
            "'mg/dl', 1)"_s);
    db.exec(u"INSERT INTO THeading VALUES ('CBC', 1, 'Blood', 1), ('LFT', 1, 'Liver', 1)"_s);
    db.exec(u"INSERT INTO TestRepHeading VALUES (1, 'HAEMATOLOGY')"_s);
    // The first visit has MSNO 3 although its number ends in 00007, so the upgrade has to correct
    // it to 7. The second already has 8 and must keep it.
    db.exec(u"INSERT INTO PHistory VALUES (1, '202612-00007', 3), (2, '202612-00008', 8)"_s);
    // The specimen is held per invoice here. The step from stamp 1 copies it to every test of the
    // invoice, so Blood is expected for both tests of invoice 1.
    db.exec(u"INSERT INTO Lab (InvNo, PRNo, Specimen, Dat) VALUES (1, '202612-00007', "
            "'Blood', '2026-12-01'), (2, '202612-00008', 'Urine', '2026-12-02')"_s);
    // Invoice 1 has two CBC lines, one per parameter, and one LFT line. The copy into TestSpecimen
    // must therefore merge lines of the same test: four lines here give three specimen rows.
    db.exec(u"INSERT INTO LabTest VALUES (1, 1, 'CBC', 1, 1, 1, '13'), (2, 1, 'CBC', 1, 1, 2, "
            "'7'), (3, 1, 'LFT', 2, 1, 1, NULL), (4, 2, 'SUGAR', 1, 0, 0, '90')"_s);
    // The dates are one day apart but in different months, which gives the two entries of one
    // each, Dec-2026 and Nov-2026, that the test of ChrtSplD expects.
    db.exec(u"INSERT INTO PAccount VALUES (1, '202612-00007', '2026-12-01', 'Consultation', 1, "
            "0, 1, 'OPD', 500), (2, '202612-00008', '2026-11-30', 'Consultation', 2, 0, 1, "
            "'OPD', 300)"_s);
    // Paracetamol has a pack of 0 and null units, both of which the upgrade must repair. Syrup has
    // valid values (pack 10, 2 packs, 3 units) that must come through unchanged. Columns not named
    // here, such as Bonus and Batch, start as null.
    db.exec(u"INSERT INTO Stock (SNO, Code, Name, Pack, cmp, Qty, Units) VALUES "
            "(1, '1', 'Paracetamol', 0, 1, 5, NULL), (2, '2', 'Syrup', 10, 1, 2, 3)"_s);
}

// The pharmacy's tables as the older system has them: the columns only, nulls allowed, no
// keys, no links, scratch lines without a key of their own.
QStringList tst_Upgrade::legacyPharmacyTables()
{
    // Purchases and purchase returns have the same columns, so one text serves PurchM and PRetM,
    // and the next one Purchase and PReturn. A change here changes both tables of the pair.
    const QString buyingHeader = u"(Crd INTEGER, RNDT ${TEXT}, Dat ${DATE}, SID INTEGER, "
                                 "RefNO ${TEXT}, CompN ${TEXT}, UID INTEGER)"_s;
    const QString buyingLine = u"(SNO INTEGER, RNDT ${TEXT}, Code ${TEXT}, Name ${TEXT}, "
                               "Batch ${TEXT}, Expiry ${TEXT}, Retail ${MONEY}, Cdisc ${MONEY}, "
                               "TP ${MONEY}, Disc ${MONEY}, Stax ${MONEY}, Cost ${MONEY}, "
                               "Qty INTEGER, Bon INTEGER, Net ${MONEY}, Crd INTEGER)"_s;
    // Has no brackets of its own, because InvM and InvR continue the list differently: InvM adds
    // Rec, Returned and Total before CompN and UID, InvR only the last two.
    const QString saleHeader = u"InvNo INTEGER, RNDT ${TEXT}, Dat ${DATE}, InvTime ${TEXT}, "
                               "PID INTEGER, PRNo ${TEXT}, RefNO ${TEXT}, DiscType INTEGER, "
                               "Disc ${MONEY}, DiscAmount ${MONEY}, Net ${MONEY}"_s;
    const QString saleLine = u"(SNO INTEGER, RNDT ${TEXT}, Code ${TEXT}, Name ${TEXT}, "
                             "Batch ${TEXT}, STP ${MONEY}, Qty INTEGER, Units INTEGER, "
                             "Stax ${MONEY}, Disc ${MONEY}, Net ${MONEY}, Pack INTEGER, "
                             "InvNo INTEGER, Cost ${MONEY}, TP ${MONEY}, Profit ${MONEY})"_s;
    // Used for TempPurch and TempPR. There is no LineKey column in this list or in the sale one
    // below; the upgrade has to supply it before ScratchLines can address single lines.
    const QString buyingScratch =
        u"(sno INTEGER, code ${TEXT}, Name ${TEXT}, Batch ${TEXT}, ExpDate ${DATE}, "
        "Retail ${MONEY}, Cdisc ${MONEY}, Qty INTEGER, Bon INTEGER, TP ${MONEY}, Disc ${MONEY}, "
        "Stax ${MONEY}, Net ${MONEY}, Cost ${MONEY}, PCost ${MONEY}, PQty INTEGER, "
        "compN ${TEXT}, UID INTEGER, SID INTEGER, CRD INTEGER, BLT ${TEXT}, PRCH ${TEXT}, "
        "TRP ${TEXT}, dat ${DATE})"_s;
    const QString saleScratch =
        u"(sno INTEGER, code ${TEXT}, Name ${TEXT}, Batch ${TEXT}, STP ${MONEY}, TP ${MONEY}, "
        "Qty INTEGER, Units INTEGER, Pack INTEGER, Disc ${MONEY}, Stax ${MONEY}, Net ${MONEY}, "
        "Cost ${MONEY}, Profit ${MONEY}, UID INTEGER, compN ${TEXT}, PID INTEGER)"_s;
    // Nothing here stops duplicate codes, repeated invoice numbers or lines without a document.
    // The tests rely on that to insert rows which the new keys would refuse.
    return {
        u"CREATE TABLE Stock (SNO INTEGER, Code ${TEXT}, Name ${TEXT}, Packing ${TEXT}, "
        "Retail ${MONEY}, Cdisc ${MONEY}, TP ${MONEY}, Disc ${MONEY}, Cost ${MONEY}, "
        "Stax ${MONEY}, PackPrice ${MONEY}, Pack INTEGER, CMP INTEGER, CmpSNO INTEGER, "
        "OpQty INTEGER, OpUnits INTEGER, Qty INTEGER, Units INTEGER, MinQty INTEGER, "
        "Bonus INTEGER, OpBonus INTEGER, IssID INTEGER, GID INTEGER, ISNA INTEGER, "
        "STP ${MONEY}, Batch ${TEXT}, Location ${TEXT})"_s,
        u"CREATE TABLE Company (ID INTEGER, Name ${TEXT}, Address ${TEXT}, Contact ${TEXT}, "
        "SHtName ${TEXT})"_s,
        u"CREATE TABLE Supplier (SID INTEGER, Name ${TEXT}, Address ${TEXT}, Contact ${TEXT}, "
        "Balance ${MONEY})"_s,
        u"CREATE TABLE BatchExpiry (SNO INTEGER, Code ${TEXT}, Batch ${TEXT}, ExpDate ${DATE}, "
        "Retail ${MONEY}, TP ${MONEY}, Qty INTEGER, Units INTEGER, OpQty INTEGER, "
        "OpUnits INTEGER)"_s,
        u"CREATE TABLE PurchM "_s + buyingHeader,
        u"CREATE TABLE Purchase "_s + buyingLine,
        u"CREATE TABLE PRetM "_s + buyingHeader,
        u"CREATE TABLE PReturn "_s + buyingLine,
        u"CREATE TABLE InvM ("_s + saleHeader +
            u", Rec ${MONEY}, Returned ${MONEY}, Total ${MONEY}, CompN ${TEXT}, UID INTEGER)"_s,
        u"CREATE TABLE Invoice "_s + saleLine,
        u"CREATE TABLE InvR ("_s + saleHeader + u", CompN ${TEXT}, UID INTEGER)"_s,
        u"CREATE TABLE InvoiceR "_s + saleLine,
        u"CREATE TABLE PurchaseTemp (SNO INTEGER, Crd INTEGER, RNDT ${TEXT}, Code ${TEXT}, "
        "Name ${TEXT}, Batch ${TEXT}, TP ${MONEY}, Disc ${MONEY}, Stax ${MONEY}, "
        "Cost ${MONEY}, Qty INTEGER, Bon INTEGER, Net ${MONEY}, Expiry ${TEXT}, "
        "CDisc ${MONEY}, Retail ${MONEY})"_s,
        u"CREATE TABLE TempPurch "_s + buyingScratch,
        u"CREATE TABLE TempPR "_s + buyingScratch,
        u"CREATE TABLE TempInv "_s + saleScratch,
        u"CREATE TABLE TempInvR "_s + saleScratch,
    };
}

// The case of the column does not matter, since both sides are compared in lower case. A table
// that cannot be read gives false, the same as a missing column, so a negated check does not prove
// that the table exists.
bool tst_Upgrade::hasColumn(const QString &table, const QString &column)
{
    return columnsOf(table).contains(column.toLower());
}

QStringList tst_Upgrade::columnsOf(const QString &table)
{
    return columnsIn(m_test->db(), table);
}

QStringList tst_Upgrade::columnsIn(Database &db, const QString &table)
{
    try {
        // A select limited to no rows still describes its columns. That works alike for tables and
        // views on both engines, without asking either engine's catalogue.
        QSqlQuery rows = db.exec(u"SELECT * FROM "_s + table + db.dialect().limitClause(0));
        QStringList names;
        const QSqlRecord record = rows.record();
        for (int c = 0; c < record.count(); ++c)
            names << record.fieldName(c).toLower();
        return names;
    } catch (const DbError &) {
        // A view that does not exist, or cannot be read, ends here. Tests therefore use an empty
        // list to mean "this view was not built". Letting the error out would end the test
        // instead.
        return {};
    }
}

// Gives one line per table or view with its columns, followed by its rows. Two dumps are equal
// only if the objects, the column order and the row texts are all the same. A null and an empty
// text both print as nothing, so a change between those two does not show.
QStringList tst_Upgrade::dumpAll()
{
    Database &db = m_test->db();
    QStringList lines;
    QStringList objects = schema::tableNames(db);
    // Views are read as well, so the dump also notices a view that was rebuilt with other columns
    // or other results.
    QSqlQuery viewRows = db.exec(db.dialect().listViewsSql());
    while (viewRows.next())
        objects << viewRows.value(0).toString().toLower();
    for (const QString &object : std::as_const(objects)) {
        lines << object + u": "_s + columnsOf(object).join(u","_s);
        QSqlQuery rows = db.exec(u"SELECT * FROM "_s + object);
        QStringList values;
        while (rows.next()) {
            QStringList row;
            for (int c = 0; c < rows.record().count(); ++c)
                row << rows.value(c).toString();
            values << row.join(u"|"_s);
        }
        // The select has no ORDER BY and an engine may return rows in any order. Without the sort,
        // two dumps of the same data could differ.
        values.sort();
        lines << values;
    }
    return lines;
}

// Takes the longest path, from stamp 1, and checks one trace of each change. The target is
// CurrentStamp, so the test needs no new number when a later step is added.
void tst_Upgrade::stampOneReachesThree()
{
    Database &db = m_test->db();
    createLegacyLayout(u"1"_s);
    schema::UpgradeDatabase(db, serverWorkstation());

    QCOMPARE(schema::readStamp(db), schema::CurrentStamp);
    // One specimen row per invoice and test, taken from the invoice.
    QSqlQuery specimens =
        db.exec(u"SELECT InvNo, Code, Specimen FROM TestSpecimen ORDER BY InvNo, Code"_s);
    // Each row becomes text such as "1 CBC Blood", so that one comparison covers the number of
    // rows, their order and their content.
    QStringList seen;
    while (specimens.next())
        seen << u"%1 %2 %3"_s.arg(specimens.value(0).toString(), specimens.value(1).toString(),
            specimens.value(2).toString());
    QCOMPARE(seen, (QStringList {u"1 CBC Blood"_s, u"1 LFT Blood"_s, u"2 SUGAR Urine"_s}));
    // MSNO follows the MR number's tail on every visit.
    QCOMPARE(CountRecords(db, u"PHistory"_s, u"MSNO = ?"_s, {7}), 1);
    // This visit had the right number from the start; the step must not disturb it.
    QCOMPARE(CountRecords(db, u"PHistory"_s, u"MSNO = ?"_s, {8}), 1);
    // New columns with their fill values, new tables.
    QCOMPARE(CountRecords(db, u"TempOPDExp"_s, u"Qty = 1"_s), 1);
    QCOMPARE(CountRecords(db, u"TempLabAcc"_s, u"Specimen = '.'"_s), 1);
    QCOMPARE(CountRecords(db, u"PAccount"_s, u"Qty = 1"_s), 2);
    QCOMPARE(CountRecords(db, u"Lab"_s, u"STime = '00:00:00' AND DTime = '00:00:00'"_s), 2);
    // Checked one at a time with QVERIFY2, so that a failure names the missing column.
    for (const QString &column : {u"History"_s, u"Medicine"_s, u"CTScan"_s})
        QVERIFY2(hasColumn(u"PHistory"_s, column), qPrintable(column));
    QVERIFY(hasColumn(u"TestRepMn"_s, u"ResultLong"_s));
    QVERIFY(hasColumn(u"TestRepDet"_s, u"TDes"_s));
    QVERIFY(hasColumn(u"TestImages"_s, u"TImage"_s));
    // Printer types of this workstation's printers only.
    QCOMPARE(LookupValue(db, u"DefaultPrinter"_s, u"Typ"_s, u"PrinterName = ?"_s,
                 {u"EPSON TM-T88V Receipt"_s})
                 .get()
                 .toInt(),
        2);
    QCOMPARE(LookupValue(
                 db, u"DefaultPrinter"_s, u"Typ"_s, u"PrinterName = ?"_s, {u"HP LaserJet 1020"_s})
                 .get()
                 .toInt(),
        1);
    // The copier belongs to WS2 and is not in the list of the upgrade context. Its type cannot be
    // known on this machine, so it has to stay null rather than get a default.
    QVERIFY(
        LookupValue(db, u"DefaultPrinter"_s, u"Typ"_s, u"PrinterName = ?"_s, {u"Office Copier"_s})
            .get()
            .isNull());
    // Page-layout tests without parameters leave the catalogue; the others stay.
    QSqlQuery codes = db.exec(u"SELECT CODE FROM TMain ORDER BY CODE"_s);
    QStringList kept;
    while (codes.next())
        kept << codes.value(0).toString();
    QCOMPARE(kept, (QStringList {u"CBC"_s, u"LFT"_s, u"SUGAR"_s}));
    // The pack of 0 seeded for Paracetamol is gone; anOlderPharmacyIsBroughtToTheNewLayout()
    // checks that it became 1.
    QCOMPARE(CountRecords(db, u"Stock"_s, u"Pack = 0"_s), 0);
}

// A stamp of 25 is larger than the current one when read as a plain number, and would then skip
// every step. The columns STime and Typ show that the steps after 2 did run.
void tst_Upgrade::stamp25CountsAsTwo()
{
    Database &db = m_test->db();
    createLegacyLayout(u"25"_s);
    schema::UpgradeDatabase(db, serverWorkstation());
    QCOMPARE(schema::readStamp(db), schema::CurrentStamp);
    QVERIFY(hasColumn(u"Lab"_s, u"STime"_s));
    QVERIFY(hasColumn(u"DefaultPrinter"_s, u"Typ"_s));
    // Step A is not run from 2: the specimens of old invoices are not copied.
    QCOMPARE(CountRecords(db, u"TestSpecimen"_s, {}), 0);
    // The report work tables come with the lab-order step, whatever the stamp was.
    QVERIFY(db.tableExists(u"TestRepMn"_s));
}

// Without a stamp the upgrade cannot tell which steps are due, so it must neither run them nor
// write a stamp. The clean-up of the catalogue and of packs does not depend on the stamp and still
// happens.
void tst_Upgrade::nullStampRunsOnlyTheCleanUpAndTheViews()
{
    Database &db = m_test->db();
    createLegacyLayout(QVariant());
    schema::UpgradeDatabase(db, serverWorkstation());
    // The null itself is looked up instead of calling readStamp(), so the check is on what is
    // stored.
    QVERIFY(LookupValue(db, u"TStack"_s, u"Valu2"_s, u"SNO = ?"_s, {26}).get().isNull());
    QVERIFY(!hasColumn(u"Lab"_s, u"STime"_s));
    QVERIFY(!hasColumn(u"DefaultPrinter"_s, u"Typ"_s));
    // EMPTYA and EMPTYB are both gone, although no numbered step has run.
    QCOMPARE(CountRecords(db, u"TMain"_s, u"CODE LIKE ?"_s, {u"EMPTY%"_s}), 0);
    QCOMPARE(CountRecords(db, u"Stock"_s, u"Pack = 0"_s), 0);
    // QDocPatAcc reads PAccount.Qty, which only step B adds: it is left out on both engines.
    QVERIFY(columnsOf(u"QDocPatAcc"_s).isEmpty());
    QCOMPARE(columnsOf(u"ChrtSplD"_s), (QStringList {u"mnt"_s, u"details"_s, u"nmbr"_s}));
}

// Runs the upgrade twice on one database, first as an ordinary workstation and then as the
// server's. The second run has to build the views even though the first has already done the
// layout steps.
void tst_Upgrade::viewsAreBuiltOnlyOnTheServersWorkstation()
{
    Database &db = m_test->db();
    createLegacyLayout(u"1"_s);
    // The legacy layout has neither QPatientRecord nor QStaffMain. Plain tables take their names
    // here, before the second run, which is expected to give QLabMain 24 columns and QJointRep 17.
    m_test->createTable(u"CREATE TABLE QPatientRecord (PID INTEGER, PName ${TEXT}, Gender ${TEXT}, "
                        "Address ${TEXT}, PRNo ${TEXT}, PContactNo ${TEXT}, BloodGroup ${TEXT}, "
                        "Rdate ${DATE}, DName ${TEXT}, DepName ${TEXT}, Age ${TEXT})"_s);
    m_test->createTable(u"CREATE TABLE QStaffMain (DID INTEGER, SName ${TEXT})"_s);
    // Not the server's workstation, and no printers installed.
    schema::UpgradeDatabase(db, {false, {}});
    // Only the server's workstation rebuilds the views; the expiry list comes with the
    // pharmacy's tables.
    for (const QString &view : schema::UpgradeViewNames())
        QVERIFY2(columnsOf(view).isEmpty() == (view != u"QExpiryM"_s), qPrintable(view));

    schema::UpgradeDatabase(db, serverWorkstation());
    // The order matters as well as the names. The qty column exists in PAccount only because the
    // first run added it.
    QCOMPARE(columnsOf(u"QDocPatAcc"_s),
        (QStringList {u"code"_s, u"actno"_s, u"did"_s, u"dat"_s, u"details"_s, u"loc"_s, u"prno"_s,
            u"qty"_s, u"amtrec"_s}));
    QCOMPARE(columnsOf(u"QLabMain"_s).size(), 24);
    QCOMPARE(columnsOf(u"QJointRep"_s).size(), 17);
    QCOMPARE(columnsOf(u"QExpiryM"_s),
        (QStringList {u"id"_s, u"cmpname"_s, u"code"_s, u"name"_s, u"batch"_s, u"qty"_s, u"units"_s,
            u"expdate"_s}));

    // MNT is text, so the order is alphabetical and Dec comes before Nov.
    QSqlQuery months = db.exec(u"SELECT MNT, Nmbr FROM ChrtSplD ORDER BY MNT"_s);
    QStringList seen;
    while (months.next())
        seen << months.value(0).toString() + u'=' + months.value(1).toString();
    QCOMPARE(seen, (QStringList {u"Dec-2026=1"_s, u"Nov-2026=1"_s}));
    // For invoice 1 the first row by Code and DSNO is CBC with parameter 1. Its name comes from
    // TDes, and its heading from TestRepHeading through HID 1 of the test.
    QSqlQuery joint = db.exec(u"SELECT NAME, DES, Result, HeadName FROM QJointRep "
                              "WHERE Invno = ? ORDER BY Code, DSNO"_s,
        {1});
    // The query stands before its first row until next() is called; the values below need this
    // row.
    QVERIFY(joint.next());
    QCOMPARE(joint.value(1).toString(), u"Haemoglobin"_s);
    QCOMPARE(joint.value(3).toString(), u"HAEMATOLOGY"_s);
}

// The upgrade may be started again on a database that is already current. The second run must not
// add rows, repeat fill values or alter columns, and neither run may show a message.
void tst_Upgrade::runningTwiceChangesNothingNew()
{
    Database &db = m_test->db();
    createLegacyLayout(u"1"_s);
    schema::UpgradeDatabase(db, serverWorkstation());
    // Taken after the first run, not before it: the first run is meant to change things, and only
    // the second is compared.
    const QStringList once = dumpAll();
    schema::UpgradeDatabase(db, serverWorkstation());
    QCOMPARE(dumpAll(), once);
    QVERIFY(m_messages->shown.isEmpty());
}

// Qt Test calls this before each test function. A failed QCOMPARE returns from the test at once,
// so set-up and clearing away stand here and in cleanup(), where they run whatever the result.
void tst_Upgrade::init()
{
    m_test = std::make_unique<TestDatabase>();
    m_messages = std::make_unique<MessageRecorder>();
}

void tst_Upgrade::cleanup()
{
    // Released in the reverse of the order in which init() made them.
    m_messages.reset();
    m_test.reset();
}

// With no TStack present, all four rows of Info must arrive under the new name, and Info must be
// gone afterwards.
void tst_Upgrade::legacyInfoMovesToANewTStack()
{
    Database &db = m_test->db();
    createLegacyInfo();
    schema::RenameInfoTable(db);
    QVERIFY(!db.tableExists(u"Info"_s));
    QCOMPARE(CountRecords(db, u"TStack"_s, {}), 4);
    QCOMPARE(LookupValue(db, u"TStack"_s, u"Valu"_s, u"SNO = ?"_s, {16}).get().toString(),
        u"value 16"_s);
    // The stamp came along in row 26, so an upgrade that follows the move starts from the right
    // step.
    QCOMPARE(schema::readStamp(db), 1);
    QVERIFY(m_messages->shown.isEmpty());
}

// Here TStack already exists with the same six columns and a row of its own, SNO 30, which is not
// among the four of Info. The result is 4 + 1 = 5 rows, so the existing row is neither replaced
// nor lost.
void tst_Upgrade::legacyInfoRowsJoinAnExistingTStack()
{
    Database &db = m_test->db();
    createLegacyInfo();
    m_test->createTable(u"CREATE TABLE TStack (SNO INTEGER, DES ${TEXT}, Valu ${TEXT}, "
                        "Valu1 ${TEXT}, Valu2 ${TEXT}, CHK INTEGER)"_s);
    db.exec(u"INSERT INTO TStack VALUES (30, 'kept', 'x', NULL, NULL, 0)"_s);
    schema::RenameInfoTable(db);
    QVERIFY(!db.tableExists(u"Info"_s));
    QCOMPARE(CountRecords(db, u"TStack"_s, {}), 5);
}

// A newly created database has 26 settings rows and no Info. The call must leave that count alone
// and stay silent, since it is not an error to have nothing to move.
void tst_Upgrade::aDatabaseWithoutInfoIsLeftAlone()
{
    Database &db = m_test->db();
    schema::initDatabase(db, {u"/tmp/"_s, {}, QDate(2026, 12, 13)});
    schema::RenameInfoTable(db);
    QCOMPARE(CountRecords(db, u"TStack"_s, {}), 26);
    QVERIFY(m_messages->shown.isEmpty());
}

void tst_Upgrade::aFailedMoveChangesNothingAndSaysError()
{
    // A TStack whose columns do not match Info's: the copy fails, and Info stays whole.
    Database &db = m_test->db();
    createLegacyInfo();
    m_test->createTable(u"CREATE TABLE TStack (SNO INTEGER, DES ${TEXT})"_s);
    // The failure is not thrown to the caller: this line would end the test if it were. It is
    // reported through the message recorder instead.
    schema::RenameInfoTable(db);
    QVERIFY(db.tableExists(u"Info"_s));
    QCOMPARE(CountRecords(db, u"Info"_s, {}), 4);
    // No partial copy may remain. Two columns cannot take rows of six, and the move has to be
    // undone as a whole.
    QCOMPARE(CountRecords(db, u"TStack"_s, {}), 0);
    QCOMPARE(m_messages->shown.size(), 1);
    QCOMPARE(m_messages->shown[0].icon, Messages::Icon::Critical);
    QCOMPARE(m_messages->shown[0].title, QString());
    QVERIFY(m_messages->shown[0].text.startsWith(u"Error: "_s));
}

// Goes through the command used by an administrator instead of calling the steps one by one. That
// checks that the command moves Info first and upgrades afterwards; the stamp is found only in
// Info at the start.
void tst_Upgrade::oneAdminUpgradeBringsALegacyDatabaseToTheCurrentLayout()
{
    Database &db = m_test->db();
    createLegacyLayout(u"1"_s);
    // The settings still under their legacy name.
    db.exec(u"CREATE TABLE Info AS SELECT * FROM TStack"_s);
    // The copy above holds the same rows, including row 26 with the stamp. TStack has to go, or
    // this would be the case of joining an existing table.
    db.exec(u"DROP TABLE TStack"_s);

    QString outText, errText;
    QTextStream out(&outText), err(&errText);
    // The command receives the address of the database, not the connection held by the test. Its
    // result is then read back through the test's own connection.
    QCOMPARE(runAdminCommand(u"upgrade"_s, {m_test->url().toDisplayString(), {}}, out, err), 0);
    out.flush();
    QVERIFY2(errText.isEmpty(), qPrintable(errText));
    // The old stamp is reported as 1, which is possible only if it was read from the rows that
    // came from Info.
    QVERIFY(outText.contains(u"schema stamp 1 -> %1"_s.arg(schema::CurrentStamp)));
    QVERIFY(!db.tableExists(u"Info"_s));
    QCOMPARE(schema::readStamp(db), schema::CurrentStamp);
    QVERIFY(db.tableExists(u"TestSpecimen"_s));
    // All nine columns are there, so the command also built the views.
    QCOMPARE(columnsOf(u"QDocPatAcc"_s).size(), 9);
}

void tst_Upgrade::aDatabaseOfTheFirstLayoutGetsTheReceptionTables()
{
    Database &db = m_test->db();
    schema::initDatabase(db, {u"/tmp/"_s, {}, QDate(2026, 12, 13)});
    // Back to the layout of stamp 3: the foundation tables only.
    // Every view goes first: they read the tables dropped here.
    QStringList views;
    QSqlQuery listed = db.exec(db.dialect().listViewsSql());
    while (listed.next())
        views << listed.value(0).toString();
    for (const QString &view : std::as_const(views))
        db.exec(
            u"DROP VIEW IF EXISTS "_s + view + (db.dialect().isPostgres() ? u" CASCADE"_s : u""_s));
    for (const QString &table :
        {u"TestSpecimen"_s, u"TestImages"_s, u"LabTest"_s, u"Lab"_s, u"PAccount"_s, u"PHistory"_s,
            u"Patients"_s, u"Consultants"_s, u"Departments"_s, u"TempAcc"_s, u"TempLabAcc"_s,
            u"TempExtraLabAcc"_s, u"TempOPDExp"_s, u"Exp"_s, u"ExpHead"_s, u"SubAccounts"_s})
        db.exec(u"DROP TABLE "_s + table);
    db.exec(u"UPDATE TStack SET Valu2 = '3' WHERE SNO = 26"_s);

    schema::UpgradeDatabase(db, {true, {}});
    QCOMPARE(schema::readStamp(db), schema::CurrentStamp);
    QCOMPARE(schema::tableNames(db).size(), 61);
    QVERIFY(columnsOf(u"QPatientRecord"_s).contains(u"depname"_s));
    QVERIFY(columnsOf(u"LabTest"_s).contains(u"tmprndt"_s));
    QVERIFY(columnsOf(u"QTrackTestResult"_s).contains(u"trackr"_s));
}

void tst_Upgrade::aPharmacyDatabaseGetsTheSupplierLedger()
{
    Database &db = m_test->db();
    schema::initDatabase(db, {u"/tmp/"_s, {}, QDate(2026, 12, 13)});
    // A database of stamp 9 has no cash book over the supplier ledger yet.
    db.exec(u"DROP VIEW QAccSummary"_s);
    db.exec(u"DROP TABLE SuppAcc"_s);
    db.exec(u"DROP TABLE TempSupp"_s);
    db.exec(u"UPDATE TStack SET Valu2 = '9' WHERE SNO = 26"_s);

    schema::UpgradeDatabase(db, {true, {}});
    QCOMPARE(schema::readStamp(db), schema::CurrentStamp);
    QCOMPARE(schema::tableNames(db).size(), 61);
    db.exec(u"INSERT INTO SuppAcc (SNO, Dat, SID, Entry) VALUES (1, '2026-12-01', 5, 1)"_s);
    QCOMPARE(
        queryRows(db, u"SELECT EntSNO, RefNo, Loc FROM SuppAcc WHERE Ret = 0 AND Balance = 0"_s),
        QStringList {u"1|0|-1"_s});
    // One entry line and one serial per supplier.
    for (const QString &refused :
        {u"INSERT INTO SuppAcc (SNO, Dat, SID, Entry) VALUES (2, '2026-12-01', 6, 1)"_s,
            u"INSERT INTO SuppAcc (SNO, Dat, SID, Entry) VALUES (1, '2026-12-01', 5, 2)"_s})
        QVERIFY_THROWS_EXCEPTION(DbError, db.exec(refused));
}

void tst_Upgrade::aDatabaseBeforeTheIssueTablesGetsThem()
{
    Database &db = m_test->db();
    schema::initDatabase(db, {u"/tmp/"_s, {}, QDate(2026, 12, 13)});
    for (const QString &table :
        {u"IssueDet"_s, u"IssueM"_s, u"IssRetDet"_s, u"IssRM"_s, u"IssuePoints"_s, u"General"_s})
        db.exec(u"DROP TABLE "_s + table);
    db.exec(u"UPDATE TStack SET Valu2 = '13' WHERE SNO = 26"_s);

    schema::UpgradeDatabase(db, {true, {}});
    QCOMPARE(schema::readStamp(db), schema::CurrentStamp);
    QCOMPARE(schema::tableNames(db).size(), 61);
    db.exec(u"INSERT INTO IssueM (IssNo, IssDate, IssID) VALUES (1, '2026-12-01', 2)"_s);
    db.exec(u"INSERT INTO IssueDet (IssNo, SNO, Code, Qty) VALUES (1, 1, 'A1', 4)"_s);
    db.exec(u"INSERT INTO General (SNO, CompN, F1) VALUES (1, 'desk-1', '*A1*')"_s);
    db.exec(u"INSERT INTO General (SNO, CompN, F1) VALUES (1, 'desk-2', '*A1*')"_s);
    // One row number per workstation; lines go with their issue.
    QVERIFY_THROWS_EXCEPTION(
        DbError, db.exec(u"INSERT INTO General (SNO, CompN) VALUES (1, 'desk-1')"_s));
    db.exec(u"DELETE FROM IssueM WHERE IssNo = 1"_s);
    QCOMPARE(CountRecords(db, u"IssueDet"_s, {}), 0);
}

// Views get the prefix "view ", so that a table and a view of the same name stay distinct and the
// tables can be picked out again. The list is sorted and can be compared directly.
QStringList tst_Upgrade::objects(Database &db)
{
    QStringList names = schema::tableNames(db);
    QSqlQuery views = db.exec(db.dialect().listViewsSql());
    while (views.next())
        names << u"view "_s + views.value(0).toString().toLower();
    names.sort();
    return names;
}

// Each link reads "testspecimen -> lab": the table holding the key, then the table it points to.
// Columns and delete rules are not part of it.
QStringList tst_Upgrade::foreignKeys(Database &db)
{
    QStringList links;
    QSqlQuery rows = db.exec(db.dialect().foreignKeysSql());
    while (rows.next())
        links << rows.value(0).toString() + u" -> "_s + rows.value(1).toString();
    return links;
}

// Two ways lead to the current layout, upgrading and creating. This test compares them, so a
// table, column or view added to the upgrade alone is noticed here.
void tst_Upgrade::aNewDatabaseHasWhatTheUpgradeGivesAnOldOne()
{
    createLegacyLayout(u"1"_s);
    schema::UpgradeDatabase(m_test->db(), serverWorkstation());
    // A second scratch database beside m_test; it is dropped at the end of the function.
    TestDatabase fresh;
    schema::initDatabase(fresh.db(), {u"/tmp/"_s, {}, QDate(2026, 12, 13)});

    // The same tables. The legacy layout here leaves out the tables a delivered database
    // brings along (users, options, sessions).
    QStringList upgraded = objects(m_test->db());
    QStringList created = objects(fresh.db());
    // These four are taken out of the new database's list only, because the upgrade does not
    // create them and the legacy layout does not contain them.
    for (const QString &delivered : {u"accsessions"_s, u"defoptions"_s, u"users"_s, u"usrright"_s})
        created.removeAll(delivered);
    auto tablesOf = [](const QStringList &names) {
        QStringList tables;
        for (const QString &name : names) {
            if (!name.startsWith(u"view "_s))
                tables << name;
        }
        return tables;
    };
    // The lists must match in both directions: a table missing on either side fails.
    QCOMPARE(tablesOf(created), tablesOf(upgraded));
    // Every column of an upgraded table, a new database's table has too. (The legacy layout
    // here carries only some of each table's columns, so the lists are not compared whole.)
    const QStringList shared = tablesOf(upgraded);
    for (const QString &table : shared) {
        const QStringList freshColumns = columnsIn(fresh.db(), table);
        QStringList missing;
        // Goes one way only, from the upgraded table to the new one. A column found only in the
        // new database is accepted.
        for (const QString &column : columnsIn(m_test->db(), table)) {
            if (!freshColumns.contains(column))
                missing << column;
        }
        QVERIFY2(missing.isEmpty(),
            qPrintable(u"%1 lacks %2 in a new database"_s.arg(table, missing.join(u", "_s))));
    }
    // Every view the upgrade makes, a new database has (views over legacy tables without the
    // columns they read are left out there).
    for (const QString &name : std::as_const(upgraded))
        QVERIFY2(created.contains(name), qPrintable(name));
    // The keys of the tables the upgrade makes are the new database's keys too (the legacy
    // tables keep their own).
    const QStringList made {u"testspecimen"_s, u"testimages"_s};
    // Keeps the links whose first word is one of the two tables. For "testimages -> phistory" that
    // word is testimages.
    auto ofMade = [&](const QStringList &links) {
        QStringList kept;
        for (const QString &link : links) {
            if (made.contains(link.section(u' ', 0, 0)))
                kept << link;
        }
        return kept;
    };
    // The expected links are written out here, so that the comparison after it cannot succeed with
    // two equally empty lists.
    QCOMPARE(ofMade(foreignKeys(fresh.db())),
        (QStringList {
            u"testimages -> phistory"_s, u"testspecimen -> lab"_s, u"testspecimen -> tmain"_s}));
    QCOMPARE(ofMade(foreignKeys(m_test->db())), ofMade(foreignKeys(fresh.db())));
}

// Starts from a current database and takes it back to stamp 6. One specimen row refers to a test
// that is not in the catalogue, so the link from TestSpecimen to TMain cannot be made at first.
void tst_Upgrade::aDatabaseOfStampSixGetsTheTestPicturesAndKeepsItsSpecimens()
{
    // As this program created databases before: no pictures table, specimens not linked to
    // their tests, no save day of a test.
    Database &db = m_test->db();
    schema::initDatabase(db, {u"/tmp/"_s, {}, QDate(2026, 12, 13)});
    db.exec(u"DROP TABLE TestImages"_s);
    db.exec(u"DROP TABLE TestSpecimen"_s);
    // Has the link to Lab but none to TMain. The upgrade has to add the second without losing the
    // first or the rows.
    m_test->createTable(u"CREATE TABLE TestSpecimen (InvNo INTEGER NOT NULL REFERENCES Lab "
                        "(InvNo) ON UPDATE CASCADE ON DELETE CASCADE, Code ${TEXT} NOT NULL, "
                        "Specimen ${TEXT}, CONSTRAINT uq_testspecimen UNIQUE (InvNo, Code))"_s);
    // Headings, tests, parameters and the invoice go in before the specimens, so that any row
    // pointed to already exists.
    db.exec(u"INSERT INTO TestRepHeading (HID, HeadName) VALUES (1, 'HAEMATOLOGY')"_s);
    db.exec(u"INSERT INTO TMain (CODE, SNO, NAME, POP, HID) VALUES ('CBC', 1, 'Blood', 'A', 1)"_s);
    db.exec(u"INSERT INTO THeading (CODE, HSNO, HEADING, HPNo) VALUES ('CBC', 1, 'Blood', 1)"_s);
    db.exec(u"INSERT INTO TDes (CODE, HSNO, DSNO, DES) VALUES ('CBC', 1, 1, 'Hb')"_s);
    db.exec(u"INSERT INTO Lab (InvNo, PRNo) VALUES (1, '202612-00001')"_s);
    // 'CBC' is in TMain, 'GONE' is not. That one row is what holds back the link.
    db.exec(u"INSERT INTO TestSpecimen VALUES (1, 'CBC', 'Blood'), (1, 'GONE', 'Urine')"_s);
    // Needed to show that the upgrade adds SavedOn again; the check on the column would otherwise
    // pass without it.
    db.exec(u"ALTER TABLE TMain DROP COLUMN SavedOn"_s);
    db.exec(u"UPDATE TStack SET Valu2 = '6' WHERE SNO = 26"_s);

    schema::UpgradeDatabase(db, {false, {}});
    QCOMPARE(schema::readStamp(db), schema::CurrentStamp);
    QVERIFY(hasColumn(u"TestImages"_s, u"TImage"_s));
    QVERIFY(hasColumn(u"TMain"_s, u"SavedOn"_s));
    QVERIFY(foreignKeys(db).contains(u"testspecimen -> lab"_s));
    QVERIFY(foreignKeys(db).contains(u"testimages -> phistory"_s));
    // The specimen of a test no longer in the catalogue is kept, and the link left off.
    const QStringList both {u"1|CBC|Blood"_s, u"1|GONE|Urine"_s};
    const QString specimens = u"SELECT InvNo, Code, Specimen FROM TestSpecimen ORDER BY Code"_s;
    QCOMPARE(queryRows(db, specimens), both);
    // Making the link would mean deleting the GONE row or failing. Neither may happen: the stamp
    // still becomes current and the row stays.
    QVERIFY(!foreignKeys(db).contains(u"testspecimen -> tmain"_s));

    // Once every row's test is in the catalogue, the next upgrade makes the link.
    db.exec(u"INSERT INTO TMain (CODE, SNO, NAME, POP, HID) VALUES ('GONE', 2, 'Urine', 'C', "
            "1)"_s);
    // The stamp is already current at this point, so the link has to be tried on every run and not
    // only in the step that introduced it.
    schema::UpgradeDatabase(db, {false, {}});
    QCOMPARE(queryRows(db, specimens), both);
    QVERIFY(foreignKeys(db).contains(u"testspecimen -> tmain"_s));
    QVERIFY(foreignKeys(db).contains(u"testspecimen -> lab"_s));
    // A specimen now goes with its test.
    db.exec(u"DELETE FROM TMain WHERE CODE = 'CBC'"_s);
    // The link deletes along with the test: CBC takes its specimen with it, while the row of GONE
    // is untouched.
    QCOMPARE(queryRows(db, specimens), QStringList {u"1|GONE|Urine"_s});
}

// Follows pharmacy rows through the whole upgrade. It checks that old values survive, that nulls
// are filled, and that the new keys, defaults and links take effect afterwards.
void tst_Upgrade::anOlderPharmacyIsBroughtToTheNewLayout()
{
    Database &db = m_test->db();
    createLegacyLayout(u"1"_s);
    // Syrup has cmp 1 and code 2, so this company and the batch below meet in QExpiryM as
    // "Abbott|B1|2".
    db.exec(u"INSERT INTO Company (ID, Name) VALUES (1, 'Abbott')"_s);
    db.exec(u"INSERT INTO BatchExpiry (SNO, Code, Batch, ExpDate, Qty) VALUES "
            "(1, '2', 'B1', '2027-01-01', 2)"_s);
    db.exec(u"INSERT INTO InvM (InvNo, RNDT, Dat) VALUES (1, 'T1', '2026-12-01'), "
            "(2, 'T2', '2026-12-02')"_s);
    // One line per sale. Both have SNO 1, so the serial identifies a line only together with its
    // InvNo.
    db.exec(u"INSERT INTO Invoice (SNO, InvNo, Code, Batch, Qty, Units) VALUES "
            "(1, 1, '2', 'B1', 1, 0), (1, 2, '2', 'B1', 0, 3)"_s);
    // A sale that was being typed when the older system stopped.
    db.exec(u"INSERT INTO TempInv (sno, code, Qty, UID, compN) VALUES (1, '2', 1, 1, 'WS1')"_s);
    schema::UpgradeDatabase(db, serverWorkstation());
    QCOMPARE(schema::readStamp(db), schema::CurrentStamp);
    QVERIFY(m_messages->shown.isEmpty());

    // The rows are kept, the nulls of the read-only columns filled, a pack of 0 counts as 1.
    QCOMPARE(queryRows(db,
                 u"SELECT SNO, Code, Pack, Qty, Units, Bonus, OpBonus, IssID, GID, "
                 "ISNA, Batch, Location, MinQty FROM Stock ORDER BY SNO"_s),
        (QStringList {u"1|1|1|5|0|0|0|0|0|0|||0"_s, u"2|2|10|2|3|0|0|0|0|0|||0"_s}));
    // A new item takes the defaults and the next serial; codes are unique; packs at least 1.
    db.exec(u"INSERT INTO Stock (Code, Name) VALUES ('3', 'Drops')"_s);
    // The serials 1 and 2 are taken, so the new item gets 3, although the insert names no SNO.
    QCOMPARE(queryRows(db, u"SELECT SNO, Pack, Bonus, Packing FROM Stock WHERE Code = '3'"_s),
        QStringList {u"3|1|0|1x1"_s});
    // Each statement breaks one rule: code 1 is in use, a pack of 0 is too small, item 2 already
    // has batch B1, and invoice 1 exists.
    for (const QString &refused : {u"INSERT INTO Stock (Code, Name) VALUES ('1', 'Again')"_s,
             u"INSERT INTO Stock (Code, Name, Pack) VALUES ('4', 'None', 0)"_s,
             u"INSERT INTO BatchExpiry (SNO, Code, Batch) VALUES (2, '2', 'B1')"_s,
             u"INSERT INTO InvM (InvNo, RNDT) VALUES (1, 'T3')"_s}) {
        QVERIFY_THROWS_EXCEPTION(DbError, db.exec(refused));
    }
    // Lines go with their document.
    db.exec(u"DELETE FROM InvM WHERE InvNo = 1"_s);
    // The line of sale 1 went with its header. The line of sale 2, with 3 units, is still there.
    QCOMPARE(queryRows(db, u"SELECT InvNo, Units FROM Invoice"_s), QStringList {u"2|3"_s});
    // The scratch lines have a key each: the line being typed is there, and lines are added
    // and removed by their key.
    pharmacy::ScratchLines sale(db, pharmacy::ScratchLines::Table::Sale, u"WS1"_s, 1);
    QCOMPARE(sale.count(), 1);
    const qint64 added = sale.add({{u"code"_s, u"1"_s}, {u"Qty"_s, 2}});
    QCOMPARE(sale.count(), 2);
    // The first restored line is the one typed before the upgrade. Once it is removed, the line
    // left must have the key that add() returned.
    sale.remove(sale.restore().first().value(u"LineKey"_s).toLongLong());
    QCOMPARE(sale.restore().size(), 1);
    QCOMPARE(sale.restore().first().value(u"LineKey"_s).toLongLong(), added);
    // The serial and the key behave differently: the remaining line has sno 1 as the only line,
    // while its LineKey has not changed.
    QCOMPARE(sale.restore().first().value(u"sno"_s).toInt(), 1);
    // The views read the tables as they are now.
    QCOMPARE(queryRows(db, u"SELECT CmpName, Batch, Qty FROM QExpiryM"_s),
        QStringList {u"Abbott|B1|2"_s});
}

// Old data may break the rules of the new keys. The upgrade must then keep the rows, say which
// ones are in the way, leave out just that key and carry on with the rest.
void tst_Upgrade::rowsInTheWayOfAKeyAreNamedAndKept()
{
    Database &db = m_test->db();
    createLegacyLayout(u"1"_s);
    // Syrup already has code 2, so the code is now shared by serials 2 and 3.
    db.exec(u"INSERT INTO Stock (SNO, Code, Name) VALUES (3, '2', 'Syrup again')"_s);
    db.exec(u"INSERT INTO InvM (InvNo, RNDT, Dat) VALUES (1, 'T1', '2026-12-01')"_s);
    // The first line belongs to invoice 1. The second names invoice 7, which has no row in InvM.
    db.exec(u"INSERT INTO Invoice (SNO, InvNo, Code, Qty) VALUES (1, 1, '1', 1), "
            "(1, 7, '2', 1)"_s);
    schema::UpgradeDatabase(db, serverWorkstation());
    // Rows in the way do not hold back the stamp.
    QCOMPARE(schema::readStamp(db), schema::CurrentStamp);
    QStringList shown;
    for (const auto &message : std::as_const(m_messages->shown)) {
        QCOMPARE(message.icon, Messages::Icon::Critical);
        QCOMPARE(message.title, QString());
        shown << message.text;
    }
    // Exactly two messages are expected, in this order, and each names the value that causes it,
    // so that the user can find the rows.
    QCOMPARE(shown,
        (QStringList {u"Error: Stock has rows that share Code (2). They are kept as they are; "
                      "Code is not made unique until they are told apart."_s,
            u"Error: Invoice has lines of documents that are not in InvM (InvNo 7). The lines "
            "are kept; they are not tied to their documents."_s}));
    // Nothing was deleted; the other keys are made.
    QCOMPARE(queryRows(db, u"SELECT SNO, Name FROM Stock WHERE Code = '2' ORDER BY SNO"_s),
        (QStringList {u"2|Syrup"_s, u"3|Syrup again"_s}));
    QCOMPARE(queryRows(db, u"SELECT InvNo FROM Invoice ORDER BY InvNo"_s),
        (QStringList {u"1"_s, u"7"_s}));
    // Repeats SNO 1 of invoice 1. The two older lines differ in InvNo, so the key over both
    // columns could be made even though the link to InvM could not.
    QVERIFY_THROWS_EXCEPTION(
        DbError, db.exec(u"INSERT INTO Invoice (SNO, InvNo, Code) VALUES (1, 1, '1')"_s));
}

void tst_Upgrade::duplicatePicturesAreNumberedAgainBeforeTheirIndex()
{
    // A database of stamp 13: pictures numbered by "largest plus one" without a guard, so two
    // desks could store the same number; no save stamps of charges or findings yet.
    Database &db = m_test->db();
    schema::initDatabase(db, {u"/tmp/"_s, {}, QDate(2026, 12, 13)});
    db.exec(u"DROP INDEX uq_testimages_number"_s);
    for (const QString &column : {u"ChargesBy"_s, u"ChargesAt"_s, u"FindingsBy"_s, u"FindingsAt"_s})
        db.exec(u"ALTER TABLE PHistory DROP COLUMN "_s + column);
    db.exec(u"INSERT INTO Departments (DepID, DepName) VALUES (1, 'X')"_s);
    db.exec(u"INSERT INTO Patients (PID, PName) VALUES (1, 'A'), (2, 'B')"_s);
    db.exec(u"INSERT INTO PHistory (PRNo, PID, DepID) VALUES ('202612-00001', 1, 1), "
            "('202612-00002', 1, 1), ('202612-00003', 2, 1)"_s);
    const char *rows[][3] = {{"1", "202612-00001", "first"}, {"1", "202612-00001", "second"},
        {"2", "202612-00001", "third"}, {"1", "202612-00002", "other visit"},
        {"4", "202612-00003", "alone"}};
    for (const auto &row : rows)
        db.exec(u"INSERT INTO TestImages (SNO, PID, PRNo, Description) VALUES (?, ?, ?, ?)"_s,
            {QString::fromLatin1(row[0]).toInt(),
                QString::fromLatin1(row[1]).startsWith(u"202612-00003"_s) ? 2 : 1,
                QString::fromLatin1(row[1]), QString::fromLatin1(row[2])});
    db.exec(u"INSERT INTO TestImages (SNO, PID, PRNo, Description) VALUES "
            "(NULL, 1, '202612-00002', 'unnumbered')"_s);
    db.exec(u"UPDATE TStack SET Valu2 = '13' WHERE SNO = 26"_s);

    schema::UpgradeDatabase(db, {false, {}});
    QCOMPARE(schema::readStamp(db), schema::CurrentStamp);
    QCOMPARE(queryRows(db, u"SELECT PRNo, SNO, Description FROM TestImages ORDER BY PRNo, SNO"_s),
        (QStringList {u"202612-00001|1|first"_s, u"202612-00001|2|second"_s,
            u"202612-00001|3|third"_s, u"202612-00002|1|other visit"_s,
            u"202612-00002|2|unnumbered"_s, u"202612-00003|4|alone"_s}));
    QVERIFY(hasColumn(u"PHistory"_s, u"ChargesBy"_s));
    QVERIFY(hasColumn(u"PHistory"_s, u"FindingsAt"_s));
    QVERIFY_THROWS_EXCEPTION(DbError,
        db.exec(u"INSERT INTO TestImages (SNO, PID, PRNo) VALUES (2, 1, '202612-00002')"_s));
}

// Runs the tests with a QCoreApplication, so no display is needed.
QTEST_GUILESS_MAIN(tst_Upgrade)
#include "tst_Upgrade.moc"
