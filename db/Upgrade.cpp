#include "Upgrade.h"

#include "AccountsSchema.h"
#include "Clock.h"
#include "DataHelpers.h"
#include "IssueSchema.h"
#include "LaboratorySchema.h"
#include "Messages.h"
#include "PharmacySchema.h"
#include "ReceptionSchema.h"
#include "Schema.h"
#include "SchemaTools.h"
#include "Settings.h"
#include "db/Transaction.h"

namespace vireo::schema {

using namespace Qt::StringLiterals;

namespace {

// Runs one upgrade statement; its failure is expected on databases that already have what
// it adds, and is ignored. Returns whether it ran.
bool tryExec(Database &db, const QString &sql, const QVariantList &values = {})
{
    try {
        db.exec(sql, values);
        return true;
    } catch (const DbError &) {
        return false;
    }
}

void setStamp(Database &db, int stamp)
{
    tryExec(db, u"UPDATE TStack SET Valu2 = ? WHERE SNO = 26"_s, {QString::number(stamp)});
}

// A table with foreign keys: SQLite takes them only inside CREATE TABLE; PostgreSQL adds
// them one by one afterwards, so that a missing parent leaves the table without that key.
void createTableWithKeys(Database &db, const QString &createColumns, const QStringList &foreignKeys,
    const QString &table)
{
    const Dialect &d = db.dialect();
    if (d.isSQLite()) {
        QString sql = typed(d, createColumns);
        sql.chop(1); // the closing parenthesis
        for (const QString &key : foreignKeys)
            sql += u", "_s + key;
        tryExec(db, sql + u')');
        return;
    }
    if (!tryExec(db, typed(d, createColumns)))
        return;
    int n = 0;
    for (const QString &key : foreignKeys)
        tryExec(db,
            u"ALTER TABLE "_s + table + u" ADD CONSTRAINT fk_"_s + table.toLower() + u'_' +
                QString::number(++n) + u' ' + key);
}

void createTestImages(Database &db)
{
    createTableWithKeys(db,
        u"CREATE TABLE TestImages (SNO INTEGER, PID INTEGER, PRNo ${TEXT}, "
        "Description ${TEXT}, FileLength INTEGER, TImage ${BLOB})"_s,
        {u"FOREIGN KEY (PRNo) REFERENCES PHistory (PRNo) ON UPDATE CASCADE "
         "ON DELETE CASCADE"_s},
        u"TestImages"_s);
}

bool hasForeignKey(Database &db, const QString &child, const QString &parent)
{
    QSqlQuery rows = db.exec(db.dialect().foreignKeysSql());
    while (rows.next()) {
        if (rows.value(0).toString() == child.toLower() &&
            rows.value(1).toString() == parent.toLower())
            return true;
    }
    return false;
}

// Links each specimen row to its test, so that it goes with the test. While rows of tests no
// longer in the catalogue exist the link is left off (it would cost those rows); it is made
// at the first upgrade after they are gone. SQLite adds a key only by making the table again.
void linkSpecimensToTests(Database &db)
{
    try {
        if (!db.tableExists(u"TestSpecimen"_s) || !db.tableExists(u"TMain"_s) ||
            hasForeignKey(db, u"TestSpecimen"_s, u"TMain"_s))
            return;
        const Dialect &d = db.dialect();
        Transaction transaction(db);
        const qint64 unlinkable =
            db.scalar(u"SELECT COUNT(*) FROM TestSpecimen WHERE NOT EXISTS (SELECT 1 FROM TMain "
                      "WHERE TMain.CODE = TestSpecimen.Code)"_s)
                ->toLongLong();
        if (unlinkable > 0)
            return;
        if (d.isSQLite()) {
            db.exec(typed(d,
                u"CREATE TABLE TestSpecimen_linked (InvNo INTEGER NOT NULL REFERENCES Lab "
                "(InvNo) ON UPDATE CASCADE ON DELETE CASCADE, Code ${TEXT} NOT NULL REFERENCES "
                "TMain (CODE) ON UPDATE CASCADE ON DELETE CASCADE, Specimen ${TEXT}, "
                "CONSTRAINT uq_testspecimen UNIQUE (InvNo, Code))"_s));
            db.exec(u"INSERT INTO TestSpecimen_linked (InvNo, Code, Specimen) "
                    "SELECT InvNo, Code, Specimen FROM TestSpecimen"_s);
            db.exec(u"DROP TABLE TestSpecimen"_s);
            db.exec(u"ALTER TABLE TestSpecimen_linked RENAME TO TestSpecimen"_s);
        } else {
            db.exec(u"ALTER TABLE TestSpecimen ADD CONSTRAINT fk_testspecimen_tmain FOREIGN KEY "
                    "(Code) REFERENCES TMain (CODE) ON UPDATE CASCADE ON DELETE CASCADE"_s);
        }
        transaction.commit();
    } catch (const DbError &) {
        // Left as it was (rows the new table refuses, say); every upgrade checks again.
    }
}

// Specimens per ordered test.
void stepA(Database &db)
{
    const Dialect &d = db.dialect();
    tryExec(db, u"ALTER TABLE TempOPDExp ADD Qty NUMERIC(18,0)"_s);
    tryExec(db, u"UPDATE TempOPDExp SET Qty = 1 WHERE Qty IS NULL"_s);
    tryExec(db, typed(d, u"ALTER TABLE TempLabAcc ADD Specimen ${TEXT}"_s));
    tryExec(db, u"UPDATE TempLabAcc SET Specimen = '.' WHERE Specimen IS NULL"_s);
    createTableWithKeys(db,
        u"CREATE TABLE TestSpecimen (InvNo INTEGER NOT NULL, Code ${TEXT} NOT NULL, "
        "Specimen ${TEXT})"_s,
        {u"FOREIGN KEY (InvNo) REFERENCES Lab (InvNo) ON UPDATE CASCADE ON DELETE CASCADE"_s,
            u"FOREIGN KEY (Code) REFERENCES TMain (CODE) ON UPDATE CASCADE ON DELETE CASCADE"_s},
        u"TestSpecimen"_s);

    // The specimen of each invoice's tests, once per invoice and test; an error ends the copy.
    try {
        QList<QVariantList> pairs;
        QSqlQuery rows =
            db.exec(u"SELECT Lab.InvNo, LabTest.Code, Lab.Specimen FROM LabTest INNER JOIN Lab ON "
                    "LabTest.Invno = Lab.InvNo GROUP BY Lab.InvNo, LabTest.Code, Lab.Specimen "
                    "ORDER BY Lab.InvNo"_s);
        while (rows.next())
            pairs.append({rows.value(0), rows.value(1), rows.value(2)});
        for (const QVariantList &pair : std::as_const(pairs)) {
            if (CountRecords(
                    db, u"TestSpecimen"_s, u"InvNo = ? AND Code = ?"_s, {pair[0], pair[1]}) == 0)
                db.exec(
                    u"INSERT INTO TestSpecimen (InvNo, Code, Specimen) VALUES (?, ?, ?)"_s, pair);
        }
    } catch (const DbError &) { }
    setStamp(db, 1);
}

// The laboratory's report work tables.
void stepB(Database &db)
{
    const Dialect &d = db.dialect();
    const QString common = u"TSNO INTEGER, HID INTEGER, THeading ${TEXT}, Code ${TEXT}, "
                           "TName ${TEXT}, HSNO INTEGER, Heading ${TEXT}, "_s;
    tryExec(db,
        typed(d,
            u"CREATE TABLE TestRepMn ("_s + common +
                u"Result ${TEXT}, ResultLong ${TEXT}, Units ${TEXT}, "
                "NRange ${TEXT}, InvNo INTEGER, CompN ${TEXT}, POP ${TEXT})"_s));
    tryExec(db,
        typed(d,
            u"CREATE TABLE TestRepDet ("_s + common +
                u"DSNO INTEGER, TDes ${TEXT}, Result ${TEXT}, Units ${TEXT}, "
                "NRange ${TEXT}, InvNo INTEGER, CompN ${TEXT}, POP ${TEXT})"_s));
    tryExec(db, u"ALTER TABLE TempOPDExp ADD Qty NUMERIC(18,0)"_s);
    tryExec(db, u"ALTER TABLE PAccount ADD Qty NUMERIC(18,0)"_s);
    setStamp(db, 2);
}

// The visit's history and findings, registration and delivery times, test pictures.
void stepC(Database &db)
{
    const Dialect &d = db.dialect();
    for (const QString &column : {u"STime"_s, u"DTime"_s}) {
        tryExec(db, typed(d, u"ALTER TABLE Lab ADD "_s + column + u" ${TEXT}"_s));
        tryExec(
            db, u"UPDATE Lab SET "_s + column + u" = '00:00:00' WHERE "_s + column + u" IS NULL"_s);
    }
    for (const QString &column : {u"History"_s, u"Medicine"_s, u"Tests"_s, u"Advice"_s,
             u"Ultrasound"_s, u"Xray"_s, u"ECG"_s, u"MRI"_s, u"CTScan"_s})
        tryExec(db, typed(d, u"ALTER TABLE PHistory ADD "_s + column + u" ${TEXT}"_s));
    createTestImages(db);
    try {
        repairVisitSerials(db);
    } catch (const DbError &) { }
    setStamp(db, 3);
}

// A step of this program's own: all of it or nothing, then the stamp. On a database of an
// earlier version some of its tables may exist already; then each statement runs on its own
// and those that fail are left out.
void ownStep(Database &db, int stamp, void (*step)(Database &, bool ignoreErrors))
{
    try {
        Transaction transaction(db);
        step(db, false);
        transaction.commit();
    } catch (const DbError &) {
        step(db, true);
    }
    setStamp(db, stamp);
}

// What a database made by this program before stamp 7 lacks: the test pictures and the day a
// test's header was saved. (The link of specimens to their tests is checked at every
// upgrade.)
void stepSeven(Database &db)
{
    createTestImages(db);
    tryExec(db, typed(db.dialect(), u"ALTER TABLE TMain ADD SavedOn ${DATE}"_s));
    setStamp(db, 7);
}

// Printer types of this workstation's printers.
void stepD(Database &db, const QStringList &printers)
{
    tryExec(db, u"ALTER TABLE DefaultPrinter ADD Typ SMALLINT"_s);
    for (const QString &printer : printers)
        tryExec(db, u"UPDATE DefaultPrinter SET Typ = ? WHERE PrinterName = ?"_s,
            {ClassifyPrinter(printer), printer});
}

// Data clean-up: quantities, and page-layout tests left without any parameter (but those
// whose header was saved today).
void stepE(Database &db)
{
    tryExec(db, u"UPDATE TempOPDExp SET Qty = 1 WHERE Qty IS NULL"_s);
    tryExec(db, u"UPDATE PAccount SET Qty = 1 WHERE Qty IS NULL"_s);
    try {
        QStringList codes;
        const QString withoutParameters =
            u"SELECT DISTINCT TMain.CODE FROM TMain LEFT OUTER JOIN TDes ON TDes.CODE = "
            "TMain.CODE WHERE TMain.POP IN ('A', 'B') AND TDes.DES IS NULL"_s;
        QSqlQuery rows;
        try {
            // A test whose header was saved today may be one the laboratory is defining now.
            rows =
                db.exec(withoutParameters + u" AND (TMain.SavedOn IS NULL OR TMain.SavedOn < ?)"_s,
                    {Clock::today()});
        } catch (const DbError &) {
            rows = db.exec(withoutParameters); // a catalogue of an earlier version
        }
        while (rows.next())
            codes << rows.value(0).toString();
        for (const QString &code : std::as_const(codes))
            db.exec(u"DELETE FROM TMain WHERE CODE = ?"_s, {code});
    } catch (const DbError &) { }
}

struct ViewDefinition
{
    QString name;
    QString select;
};

QList<ViewDefinition> views(const Dialect &d)
{
    return {
        {u"QExpiryM"_s, expiryListSelect()},
        {u"QLabMain"_s,
            u"SELECT QPatientRecord.PID, QPatientRecord.PName, QPatientRecord.Gender, "
            "QPatientRecord.Address, Lab.PRNo, QPatientRecord.PContactNo, "
            "QPatientRecord.BloodGroup, QPatientRecord.Rdate, QPatientRecord.DName, "
            "QPatientRecord.DepName, Lab.Specimen, Lab.DelDat, Lab.BillT, Lab.Disc, Lab.Rec, "
            "Lab.Bal, Lab.InvNo, QPatientRecord.Age, Lab.DID, Lab.EDT, Lab.Dat, Lab.DispName, "
            "Lab.STime, Lab.DTime FROM Lab INNER JOIN QPatientRecord ON Lab.PRNo = "
            "QPatientRecord.PRNo LEFT OUTER JOIN QStaffMain ON Lab.DID = QStaffMain.DID"_s},
        {u"ChrtSplD"_s,
            u"SELECT "_s + d.monthYearLabel(u"Dat"_s) +
                u" AS MNT, Details, COUNT(SNO) AS Nmbr FROM PAccount WHERE "
                "ACTNo = 1 OR ACTNo = 2 GROUP BY "_s +
                d.monthYearLabel(u"Dat"_s) + u", Details"_s},
        {u"QDocPatAcc"_s,
            u"SELECT Code, ACTNo, DID, Dat, Details, Loc, PRNO, Qty, AmtRec FROM PAccount"_s},
        {u"QJointRep"_s,
            u"SELECT LabTest.Invno, TestRepHeading.HID, TestRepHeading.HeadName, LabTest.TSNO, "
            "LabTest.Code, TMain.NAME, LabTest.HSNO, THeading.HEADING, LabTest.DSNO, TDes.DES, "
            "LabTest.Result, LabTest.SNO, TMain.POP, TDes.Range, TDes.UNIT, THeading.HPNo, "
            "TDes.DPNO FROM Lab INNER JOIN LabTest ON Lab.InvNo = LabTest.Invno INNER JOIN "
            "THeading ON LabTest.Code = THeading.CODE INNER JOIN TMain ON THeading.CODE = "
            "TMain.CODE INNER JOIN TDes ON LabTest.Code = TDes.CODE AND LabTest.HSNO = TDes.HSNO "
            "AND LabTest.DSNO = TDes.DSNO AND THeading.CODE = TDes.CODE AND THeading.HSNO = "
            "TDes.HSNO INNER JOIN TestRepHeading ON TMain.HID = TestRepHeading.HID"_s},
    };
}

// Views dropped and created again. A view whose tables do not exist yet is left out on both
// engines alike (SQLite would accept it and fail only when read).
void stepF(Database &db)
{
    for (const ViewDefinition &view : views(db.dialect())) {
        tryExec(db, u"DROP VIEW IF EXISTS "_s + view.name);
        if (tryExec(db, u"CREATE VIEW "_s + view.name + u" AS "_s + view.select) &&
            !tryExec(db, u"SELECT * FROM "_s + view.name + db.dialect().limitClause(0)))
            tryExec(db, u"DROP VIEW IF EXISTS "_s + view.name);
    }
}

} // namespace

void RenameInfoTable(Database &db)
{
    try {
        if (!db.tableExists(u"Info"_s))
            return;
        Transaction transaction(db);
        if (!db.tableExists(u"TStack"_s))
            db.exec(u"CREATE TABLE TStack AS SELECT * FROM Info WHERE 1 = 0"_s);
        db.exec(u"INSERT INTO TStack SELECT * FROM Info"_s);
        db.exec(u"DROP TABLE Info"_s);
        transaction.commit();
    } catch (const DbError &error) {
        Messages::instance().critical(QString(), u"Error: "_s + error.message());
    }
}

void RebuildUpgradeViews(Database &db)
{
    stepF(db);
}

QStringList UpgradeViewNames()
{
    QStringList names;
    for (const ViewDefinition &view : views(Dialect(Engine::SQLite)))
        names << view.name;
    return names;
}

void UpgradeDatabase(Database &db, const UpgradeContext &context)
{
    const int stamp = readStamp(db);
    if (stamp == 1)
        stepA(db);
    if (stamp == 1)
        stepB(db);
    if (stamp == 1 || stamp == 2)
        stepC(db);
    // This program's own schema changes continue the stamp from 4 on, one step each.
    if (stamp >= 1 && stamp < 4)
        ownStep(db, 4, createReceptionTables);
    if (stamp >= 1 && stamp < 5)
        ownStep(db, 5, createLaboratoryTables);
    if (stamp >= 1 && stamp < 6)
        ownStep(db, 6, createLabOrderObjects);
    if (stamp >= 1 && stamp < 7)
        stepSeven(db);
    if (stamp >= 1 && stamp < 8)
        ownStep(db, 8, createBillVersions);
    if (stamp >= 1 && stamp < 9) {
        upgradePharmacyTables(db, [](const QString &problem) {
            Messages::instance().critical(QString(), u"Error: "_s + problem);
        });
        setStamp(db, 9);
    }
    if (stamp >= 1 && stamp < 10)
        ownStep(db, 10, createSupplierLedgerTables);
    if (stamp >= 1 && stamp < 11)
        ownStep(db, 11, createSearchObjects);
    if (stamp >= 1 && stamp < 12)
        ownStep(db, 12, createBankAndCashTables);
    if (stamp >= 1 && stamp < 13)
        ownStep(db, 13, createNoteStamps);
    if (stamp >= 1 && stamp < 14)
        ownStep(db, 14, createPharmacyReportObjects);
    if (stamp >= 1 && stamp < 15)
        ownStep(db, 15, createIssueAndLabelTables);
    if (stamp >= 1 && stamp < 16)
        ownStep(db, 16, createDiagnosticsObjects);
    if (stamp >= 1 && stamp < 17)
        ownStep(db, 17, createStockMoves);
    if (stamp >= 1 && stamp < 18)
        ownStep(db, 18, createCashDayTotals);
    if (stamp >= 1)
        linkSpecimensToTests(db);
    if (stamp >= 1)
        stepD(db, context.printers);
    stepE(db);
    if (context.isServerHost)
        stepF(db);
    tryExec(db, u"UPDATE Stock SET Pack = 1 WHERE Pack = 0"_s);
}

} // namespace vireo::schema
