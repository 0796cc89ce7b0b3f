#include "LaboratorySchema.h"

#include "SchemaTools.h"

namespace vireo::schema {

using namespace Qt::StringLiterals;

namespace {

QStringList statements(const Dialect &d)
{
    QStringList list {
        u"CREATE TABLE TestRepHeading (HID INTEGER PRIMARY KEY, HeadName ${TEXT} NOT NULL)"_s,
        // SNO is the print order: unique, so two workstations never share one.
        u"CREATE TABLE TMain (CODE ${TEXT} PRIMARY KEY, SNO INTEGER NOT NULL UNIQUE, "
        "NAME ${TEXT} NOT NULL, Price ${MONEY} NOT NULL DEFAULT 0, POP ${TEXT} NOT NULL, "
        "HID INTEGER REFERENCES TestRepHeading (HID), AccTID INTEGER NOT NULL DEFAULT 120, "
        "SavedOn ${DATE})"_s,
        u"CREATE TABLE THeading (CODE ${TEXT} NOT NULL REFERENCES TMain (CODE) ON UPDATE "
        "CASCADE ON DELETE CASCADE, HSNO INTEGER NOT NULL, HEADING ${TEXT}, HPNo INTEGER, "
        "PRIMARY KEY (CODE, HSNO))"_s,
        u"CREATE TABLE TDes (CODE ${TEXT} NOT NULL, HSNO INTEGER NOT NULL, DSNO INTEGER NOT NULL, "
        "DES ${TEXT}, UNIT ${TEXT}, RESULT ${TEXT}, Range ${TEXT}, DPNO INTEGER, "
        "PRIMARY KEY (CODE, HSNO, DSNO), FOREIGN KEY (CODE, HSNO) REFERENCES THeading (CODE, "
        "HSNO) ON UPDATE CASCADE ON DELETE CASCADE)"_s,
        u"CREATE TABLE TestAlert (InvNo INTEGER NOT NULL, PRNo ${TEXT}, Code ${TEXT}, "
        "SNO INTEGER, TestName ${TEXT}, Sav INTEGER NOT NULL DEFAULT 0)"_s,
        u"CREATE INDEX ix_tmain_hid ON TMain (HID)"_s,
        u"CREATE INDEX ix_testalert_invno ON TestAlert (InvNo, Sav)"_s,
    };
    for (QString &sql : list)
        sql = typed(d, sql);
    list << d.searchIndexes(u"TMain"_s, u"NAME"_s);
    return list;
}

const std::pair<QString, QString> kViews[] = {
    {u"QTestMain"_s,
        u"CREATE VIEW QTestMain AS SELECT TMain.SNO, TMain.CODE, TMain.NAME, TMain.Price, "
        "TMain.POP, TMain.HID, TestRepHeading.HeadName, THeading.HSNO, THeading.HEADING, "
        "THeading.HPNo, TDes.DSNO, TDes.DES, TDes.UNIT AS Unit, TDes.RESULT, TDes.Range, "
        "TDes.DPNO FROM TMain INNER JOIN TestRepHeading ON TMain.HID = TestRepHeading.HID "
        "INNER JOIN THeading ON THeading.CODE = TMain.CODE INNER JOIN TDes ON TDes.CODE = "
        "THeading.CODE AND TDes.HSNO = THeading.HSNO"_s},
    {u"QTestGroup"_s,
        u"CREATE VIEW QTestGroup AS SELECT THeading.CODE AS Code, THeading.HEADING AS Heading, "
        "TDes.DES AS Des, TDes.UNIT AS Unit, TDes.Range, THeading.HPNo, TDes.DPNO FROM THeading "
        "INNER JOIN TDes ON TDes.CODE = THeading.CODE AND TDes.HSNO = THeading.HSNO"_s},
};

// Lab orders: each result row remembers the order line it was made for (its line tag) and
// whether the laboratory has saved a result in it.
QStringList labOrderStatements(const Dialect &d)
{
    return {
        u"ALTER TABLE LabTest ADD TrackR INTEGER NOT NULL DEFAULT 0"_s,
        u"ALTER TABLE LabTest ADD TmpRNDT "_s + d.textType(),
        u"CREATE INDEX ix_labtest_tmprndt ON LabTest (InvNo, TmpRNDT)"_s,
        // A lab invoice's specimen per test: it goes with its invoice and with its test.
        u"CREATE TABLE TestSpecimen (InvNo INTEGER NOT NULL REFERENCES Lab (InvNo) "
        "ON UPDATE CASCADE ON DELETE CASCADE, Code "_s +
            d.textType() +
            u" NOT NULL REFERENCES TMain (CODE) ON UPDATE CASCADE ON DELETE CASCADE, "
            "Specimen "_s +
            d.textType() + u", CONSTRAINT uq_testspecimen UNIQUE (InvNo, Code))"_s,
        u"CREATE INDEX ix_paccount_labno ON PAccount (LabNo)"_s,
        u"ALTER TABLE Lab ADD Note "_s + d.textType(),
        // The report work tables, for databases that never had them.
        u"CREATE TABLE TestRepMn (TSNO INTEGER, HID INTEGER, THeading ${TEXT}, Code ${TEXT}, "
        "TName ${TEXT}, HSNO INTEGER, Heading ${TEXT}, Result ${TEXT}, ResultLong ${TEXT}, "
        "Units ${TEXT}, NRange ${TEXT}, InvNo INTEGER, CompN ${TEXT}, POP ${TEXT})"_s.replace(
            u"${TEXT}"_s, d.textType()),
        u"CREATE TABLE TestRepDet (TSNO INTEGER, HID INTEGER, THeading ${TEXT}, Code ${TEXT}, "
        "TName ${TEXT}, HSNO INTEGER, Heading ${TEXT}, DSNO INTEGER, TDes ${TEXT}, "
        "Result ${TEXT}, Units ${TEXT}, NRange ${TEXT}, InvNo INTEGER, CompN ${TEXT}, "
        "POP ${TEXT})"_s.replace(u"${TEXT}"_s, d.textType()),
    };
}

// The layout kind's report, as the laboratory's lists name it.
const QString ReportType = u"CASE TMain.POP WHEN 'A' THEN 'Single Page' WHEN 'B' THEN "
                           "'Multi Test' WHEN 'C' THEN 'Result Card' WHEN 'D' THEN "
                           "'Long Result' ELSE '' END"_s;

const std::pair<QString, QString> labOrderViews[] = {
    // The staff by their number, as the lab invoice's header joins them.
    {u"QStaffMain"_s,
        u"CREATE VIEW QStaffMain AS SELECT Consultants.DID, Consultants.DName, "
        "Consultants.DepID, Consultants.profTag, Consultants.Degree, Consultants.Act FROM "
        "Consultants"_s},
    // One row per line of a lab invoice, with the patient, for the tests slip.
    {u"QInvTestPrice"_s,
        u"CREATE VIEW QInvTestPrice AS SELECT PAccount.LabNo AS InvNo, PAccount.RefNo AS sno, "
        "PAccount.PRNo, Lab.Dat, QPatientRecord.PName, QPatientRecord.Age, "
        "QPatientRecord.Gender, QPatientRecord.PContactNo, QPatientRecord.PID, "
        "PAccount.Details, PAccount.AmountIn AS Net, PAccount.TmpRNDT FROM PAccount "
        "INNER JOIN Lab ON PAccount.LabNo = Lab.InvNo INNER JOIN QPatientRecord ON "
        "Lab.PRNo = QPatientRecord.PRNo WHERE PAccount.LOC = 3"_s},
    // Whether results were saved, per result row of an ordered test.
    {u"QTrackTestResult"_s,
        u"CREATE VIEW QTrackTestResult AS SELECT Lab.PRNo, LabTest.InvNo, LabTest.Code, "
        "LabTest.TmpRNDT, LabTest.TrackR FROM LabTest INNER JOIN Lab ON LabTest.InvNo = "
        "Lab.InvNo"_s},
    // One row per result row, with its test, heading, parameter and report heading.
    {u"QLabTest"_s,
        u"CREATE VIEW QLabTest AS SELECT LabTest.InvNo, LabTest.SNO AS NSNO, LabTest.SNO, "
        "LabTest.Code, TMain.NAME AS TName, TMain.SNO AS TSNO, TMain.POP, LabTest.HSNO, "
        "THeading.HEADING AS Heading, THeading.HPNo, LabTest.DSNO, TDes.DES AS Des, "
        "TDes.UNIT AS Unit, TDes.Range, TDes.DPNO, LabTest.Result, TMain.HID, "
        "TestRepHeading.HeadName, LabTest.Remarks, LabTest.PRT, LabTest.RnSNO, "
        "LabTest.TrackR, LabTest.Prints FROM LabTest INNER JOIN TMain ON LabTest.Code = "
        "TMain.CODE INNER JOIN THeading ON THeading.CODE = LabTest.Code AND THeading.HSNO = "
        "LabTest.HSNO INNER JOIN TDes ON TDes.CODE = LabTest.Code AND TDes.HSNO = "
        "LabTest.HSNO AND TDes.DSNO = LabTest.DSNO INNER JOIN TestRepHeading ON "
        "TMain.HID = TestRepHeading.HID"_s},
    {u"QLabTestWOR"_s, u"CREATE VIEW QLabTestWOR AS SELECT * FROM QLabTest"_s},
    // One row per ordered test (code) of an invoice, with its print count.
    {u"QTestInvGroup"_s,
        u"CREATE VIEW QTestInvGroup AS SELECT LabTest.InvNo, LabTest.Code, TMain.NAME, "_s +
            ReportType +
            u" AS RType, TMain.POP, TMain.SNO AS OrdSNO, MIN(LabTest.Prints) AS Prints FROM "
            "LabTest INNER JOIN TMain ON LabTest.Code = TMain.CODE GROUP BY LabTest.InvNo, "
            "LabTest.Code, TMain.NAME, TMain.POP, TMain.SNO"_s},
    // One row per ordered test (line) of an invoice, for printing.
    {u"QLabtestDone"_s,
        u"CREATE VIEW QLabtestDone AS SELECT LabTest.SNO, LabTest.InvNo AS LabNo, "
        "LabTest.Code, TMain.NAME AS Name, "_s +
            ReportType +
            u" AS RType, TMain.HID, TestRepHeading.HeadName, TMain.POP, TMain.SNO AS OrdSNO, "
            "MIN(LabTest.Prints) AS PRNTS FROM LabTest INNER JOIN TMain ON LabTest.Code = "
            "TMain.CODE INNER JOIN TestRepHeading ON TMain.HID = TestRepHeading.HID GROUP BY "
            "LabTest.SNO, LabTest.InvNo, LabTest.Code, TMain.NAME, TMain.HID, "
            "TestRepHeading.HeadName, TMain.POP, TMain.SNO"_s},
};

} // namespace

void createLabOrderObjects(Database &db, bool ignoreErrors)
{
    runStatements(db, labOrderStatements(db.dialect()), ignoreErrors);
    for (const auto &[name, sql] : labOrderViews)
        createViewChecked(db, name, sql, ignoreErrors);
}

void createLaboratoryTables(Database &db, bool ignoreErrors)
{
    runStatements(db, statements(db.dialect()), ignoreErrors);
    for (const auto &[name, sql] : kViews)
        createViewChecked(db, name, sql, ignoreErrors);
}

} // namespace vireo::schema
