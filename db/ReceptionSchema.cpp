/*
 * Builds and later extends the reception side of the database: patients, their visits, the ledger,
 * lab invoices and a bill's scratch tables. createReceptionTables lays the base; the other create
 * functions alter or index its tables and must run after it. A new database and an upgrade share
 * these functions: initDatabase stops at the first failure, while ownStep tries a step whole in a
 * transaction and, if that fails, runs it again with failing statements left out.
 */
#include "ReceptionSchema.h"

#include "SchemaTools.h"

#include <QSet>

namespace vireo::schema {

using namespace Qt::StringLiterals;

namespace {

// The order counts: PostgreSQL refuses a foreign key to a table that does not exist yet, so a
// referenced table comes before the one that names it. PRNo must stay UNIQUE in PHistory because
// the key of TestImages points at it. A null DSNo never clashes in uq_phistory_token, so visits
// without a token can share a consultant and day. DID and DepID of a visit have no foreign key and
// may hold numbers found in no other table.
QStringList tables()
{
    return {
        u"CREATE TABLE Departments (DepID INTEGER PRIMARY KEY, DepName ${TEXT} NOT NULL)"_s,
        u"CREATE TABLE Consultants (DID INTEGER PRIMARY KEY, DName ${TEXT} NOT NULL, "
        "DepID INTEGER NOT NULL REFERENCES Departments (DepID), profTag ${TEXT}, "
        "Degree ${TEXT}, PMDC ${TEXT}, Fee ${MONEY} NOT NULL DEFAULT 0, "
        "Act INTEGER NOT NULL DEFAULT 1)"_s,
        u"CREATE TABLE Patients (PID ${AUTOKEY}, RDate ${DATE}, PName ${TEXT}, Gender ${TEXT}, "
        "Address ${TEXT}, PContactNo ${TEXT}, BloodGroup ${TEXT}, Remarks ${TEXT}, "
        "CNIC ${TEXT} NOT NULL DEFAULT '00000-0000000-0')"_s,
        // One visit per MR number; one token per consultant per day.
        u"CREATE TABLE PHistory (SNO ${AUTOKEY}, Mont ${TEXT}, MSNO INTEGER, "
        "PRNo ${TEXT} NOT NULL UNIQUE, RgDate ${DATE}, RTime ${TEXT}, "
        "PID INTEGER REFERENCES Patients (PID), Refby ${TEXT}, DID INTEGER, DepID INTEGER, "
        "BP ${TEXT}, PWeight ${TEXT}, Age ${TEXT}, Remarks ${TEXT}, AttendantName ${TEXT}, "
        "AttRelation ${TEXT}, AttAge ${TEXT}, AttGender ${TEXT}, AttContactNo ${TEXT}, "
        "Admitted SMALLINT NOT NULL DEFAULT 0, DSNo INTEGER, OPDEmerg INTEGER DEFAULT 0, "
        "History ${TEXT}, Medicine ${TEXT}, Tests ${TEXT}, Advice ${TEXT}, "
        "Ultrasound ${TEXT}, Xray ${TEXT}, ECG ${TEXT}, MRI ${TEXT}, CTScan ${TEXT}, "
        "CONSTRAINT uq_phistory_token UNIQUE (DID, RgDate, DSNo))"_s,
        u"CREATE TABLE PAccount (SNO ${AUTOKEY}, LOC SMALLINT, RefNo INTEGER, ACTNo INTEGER, "
        "Dat ${DATE}, Details ${TEXT}, RNDT ${TEXT}, TmpRNDT ${TEXT}, PRNo ${TEXT}, "
        "Code ${TEXT}, DID INTEGER, Amount ${MONEY}, Disc ${MONEY}, AmountIn ${MONEY}, "
        "AmtRec ${MONEY}, CompN ${TEXT}, UID INTEGER, SnId INTEGER, "
        "Prints INTEGER NOT NULL DEFAULT 0, LabNo INTEGER, Qty NUMERIC(18,0), SNO2 INTEGER)"_s,
        u"CREATE TABLE TempAcc (PRNO ${TEXT}, ACTNo INTEGER, AccTitle ${TEXT}, "
        "Details ${TEXT}, CompN ${TEXT} NOT NULL, SecID INTEGER, Price ${MONEY}, "
        "Disc ${MONEY}, Net ${MONEY}, AccTID INTEGER, SnID INTEGER, SNO2 INTEGER)"_s,
        u"CREATE TABLE TempLabAcc (SNO INTEGER, PRNO ${TEXT}, ACTNo INTEGER, Code ${TEXT}, "
        "AccTitle ${TEXT}, SecID INTEGER, Price ${MONEY}, Disc ${MONEY}, Net ${MONEY}, "
        "CompN ${TEXT} NOT NULL, TSNO INTEGER, SnID INTEGER, Prints INTEGER DEFAULT 0, "
        "TmpRNDT ${TEXT}, Specimen ${TEXT} DEFAULT '.')"_s,
        u"CREATE TABLE TempExtraLabAcc (SNO INTEGER, SvSNO INTEGER, PRNO ${TEXT}, ID INTEGER, "
        "TmpRNDT ${TEXT}, ACTNo INTEGER, AccTitle ${TEXT}, Details ${TEXT}, Price ${MONEY}, "
        "Disc ${MONEY}, Net ${MONEY}, CompN ${TEXT} NOT NULL, SnID INTEGER, "
        "Prints INTEGER DEFAULT 0)"_s,
        u"CREATE TABLE TempOPDExp (SNO INTEGER, Dat ${DATE}, PRNO ${TEXT}, ACTNo INTEGER, "
        "AccTitle ${TEXT}, Code INTEGER, SecID INTEGER, Amount ${MONEY}, Disc ${MONEY}, "
        "Qty NUMERIC(18,0) DEFAULT 1, Net ${MONEY}, CompN ${TEXT} NOT NULL, OPRNDT ${TEXT}, "
        "SnID INTEGER, Prints INTEGER DEFAULT 0)"_s,
        u"CREATE TABLE Lab (InvNo INTEGER PRIMARY KEY, PRNo ${TEXT} NOT NULL, "
        "Specimen ${TEXT}, Dat ${DATE}, STime ${TEXT}, DTime ${TEXT}, DID INTEGER, "
        "DelDat ${DATE}, BillT ${MONEY}, Disc ${MONEY}, Rec ${MONEY}, Bal ${MONEY}, "
        "CompN ${TEXT}, UID INTEGER, EDT INTEGER NOT NULL DEFAULT 0, "
        "isDnr INTEGER NOT NULL DEFAULT 0, DispName ${TEXT})"_s,
        u"CREATE TABLE LabTest (RnSNO INTEGER NOT NULL, SNO INTEGER, "
        "InvNo INTEGER NOT NULL REFERENCES Lab (InvNo) ON UPDATE CASCADE ON DELETE CASCADE, "
        "TSNO INTEGER, Code ${TEXT}, HSNO INTEGER, DSNO INTEGER, Result ${TEXT}, "
        "Remarks ${TEXT}, Prints INTEGER NOT NULL DEFAULT 0, PRT ${TEXT} DEFAULT 'Y', "
        "CONSTRAINT uq_labtest_line UNIQUE (InvNo, RnSNO))"_s,
        // Pictures of a visit's special diagnostics.
        u"CREATE TABLE TestImages (SNO INTEGER, PID INTEGER, PRNo ${TEXT} REFERENCES PHistory "
        "(PRNo) ON UPDATE CASCADE ON DELETE CASCADE, Description ${TEXT}, FileLength INTEGER, "
        "TImage ${BLOB})"_s,
        u"CREATE TABLE ExpHead (EHd INTEGER PRIMARY KEY, HName ${TEXT} NOT NULL)"_s,
        u"CREATE TABLE Exp (SNO INTEGER PRIMARY KEY, Dat ${DATE} NOT NULL, EHd INTEGER, "
        "HName ${TEXT}, Details ${TEXT}, Amount ${MONEY} NOT NULL, UID INTEGER)"_s,
        u"CREATE TABLE SubAccounts (AccTID INTEGER NOT NULL, SNO INTEGER NOT NULL, "
        "ExpName ${TEXT} NOT NULL, Amount ${MONEY} NOT NULL, LDef INTEGER NOT NULL DEFAULT 0, "
        "PRIMARY KEY (AccTID, SNO))"_s,
    };
}

// Neither engine indexes a REFERENCES column by itself, so PHistory.PID and Consultants.DepID get
// an index here. The first column of a pair also serves alone: (DID, RgDate) finds a consultant's
// visits on one day or on all days. PHistory.PRNo and LabTest.InvNo need none, as their unique
// constraints begin with them.
QStringList indexes()
{
    return {
        u"CREATE INDEX ix_phistory_pid ON PHistory (PID)"_s,
        u"CREATE INDEX ix_phistory_rgdate ON PHistory (RgDate)"_s,
        u"CREATE INDEX ix_phistory_mont ON PHistory (Mont, MSNO)"_s,
        u"CREATE INDEX ix_phistory_did ON PHistory (DID, RgDate)"_s,
        u"CREATE INDEX ix_phistory_depid ON PHistory (DepID)"_s,
        u"CREATE INDEX ix_consultants_depid ON Consultants (DepID)"_s,
        u"CREATE INDEX ix_paccount_prno ON PAccount (PRNo)"_s,
        u"CREATE INDEX ix_paccount_posting ON PAccount (LOC, RefNo, ACTNo)"_s,
        u"CREATE INDEX ix_paccount_head ON PAccount (ACTNo, SNO2)"_s,
        u"CREATE INDEX ix_paccount_rndt ON PAccount (RNDT)"_s,
        u"CREATE INDEX ix_paccount_tmprndt ON PAccount (TmpRNDT)"_s,
        u"CREATE INDEX ix_paccount_dat ON PAccount (Dat)"_s,
        u"CREATE INDEX ix_tempacc_compn ON TempAcc (CompN, PRNO)"_s,
        u"CREATE INDEX ix_templabacc_compn ON TempLabAcc (CompN, PRNO)"_s,
        u"CREATE INDEX ix_tempextralabacc_compn ON TempExtraLabAcc (CompN, PRNO)"_s,
        u"CREATE INDEX ix_tempopdexp_compn ON TempOPDExp (CompN, PRNO)"_s,
        u"CREATE INDEX ix_lab_prno ON Lab (PRNo)"_s,
        u"CREATE INDEX ix_exp_dat ON Exp (Dat)"_s,
    };
}

// The inner join drops a visit whose PID is null; the outer joins keep one whose department or
// consultant is null or unknown. Patients.PID and Patients.Remarks are not selected, as PHistory.*
// already brings columns of those names. PostgreSQL fixes the list behind PHistory.* when the view
// is made, so a column added to PHistory later shows there only after the view is made again.
const QString kPatientRecord =
    u"CREATE VIEW QPatientRecord AS SELECT PHistory.*, Patients.PName, Patients.Gender, "
    "Patients.Address, Patients.PContactNo, Patients.BloodGroup, Patients.CNIC, "
    "Patients.RDate AS Rdate, Departments.DepName, Consultants.DName, Consultants.Fee "
    "FROM PHistory INNER JOIN Patients ON PHistory.PID = Patients.PID "
    "LEFT OUTER JOIN Departments ON PHistory.DepID = Departments.DepID "
    "LEFT OUTER JOIN Consultants ON PHistory.DID = Consultants.DID"_s;

} // namespace

void createReceptionTables(Database &db, bool ignoreErrors)
{
    const Dialect &d = db.dialect();
    QStringList statements;
    for (const QString &table : tables())
        statements << typed(d, table);
    statements << indexes();
    // Address is not in this list; createSearchObjects adds its index.
    for (const auto &[table, column] : {std::pair {u"Patients"_s, u"PName"_s},
             std::pair {u"Patients"_s, u"PContactNo"_s}, std::pair {u"Patients"_s, u"CNIC"_s}})
        statements << d.searchIndexes(table, column);
    runStatements(db, statements, ignoreErrors);
    // Comes last because the view reads four of the tables made above.
    createViewChecked(db, u"QPatientRecord"_s, kPatientRecord, ignoreErrors);
}

void createSearchObjects(Database &db, bool ignoreErrors)
{
    const Dialect &d = db.dialect();
    QStringList statements;
    // A new database has this extension from initDatabase, but an upgrade may arrive without it;
    // IF NOT EXISTS lets both paths run the line.
    if (d.isPostgres())
        statements << u"CREATE EXTENSION IF NOT EXISTS pg_trgm"_s;
    statements << d.searchIndexes(u"Patients"_s, u"Address"_s);
    // The MR number's prefix index is its unique constraint on SQLite.
    if (d.isPostgres())
        statements << d.searchIndexes(u"PHistory"_s, u"PRNo"_s);
    statements << d.containsIndexObjects(
        u"Patients"_s, u"PID"_s, {u"PName"_s, u"PContactNo"_s, u"Address"_s, u"CNIC"_s});
    statements << d.containsIndexObjects(u"PHistory"_s, u"SNO"_s, {u"PRNo"_s});
    // The fill must follow the objects it fills, and brings in the rows stored before this step.
    statements << d.containsIndexFill(u"Patients"_s) << d.containsIndexFill(u"PHistory"_s);
    runStatements(db, statements, ignoreErrors);
}

void repairVisitSerials(Database &db)
{
    const QString tail = u"CAST("_s + db.dialect().rightChars(u"PRNo"_s, 5) + u" AS INTEGER)"_s;
    // For 202612-00042 the length is 12, character 7 is the hyphen and the last five characters
    // cast to 42. Only rows whose MSNO is null or different are written; NULL <> 42 is not true in
    // SQL, so nulls need their own test.
    db.exec(u"UPDATE PHistory SET MSNO = "_s + tail +
        u" WHERE LENGTH(PRNo) = 12 AND SUBSTR(PRNo, 7, 1) = '-' AND (MSNO IS NULL OR MSNO <> "_s +
        tail + u")"_s);
}

// A NOT NULL column can be added to a filled table only with a default, so visits already stored
// start at version 0; their BillBy and BillAt stay null.
void createBillVersions(Database &db, bool ignoreErrors)
{
    const Dialect &d = db.dialect();
    runStatements(db,
        {u"ALTER TABLE PHistory ADD BillVer INTEGER NOT NULL DEFAULT 0"_s,
            typed(d, u"ALTER TABLE PHistory ADD BillBy ${TEXT}"_s),
            typed(d, u"ALTER TABLE PHistory ADD BillAt ${TEXT}"_s)},
        ignoreErrors);
}

void createNoteStamps(Database &db, bool ignoreErrors)
{
    const Dialect &d = db.dialect();
    runStatements(db,
        {typed(d, u"ALTER TABLE PHistory ADD NotesBy ${TEXT}"_s),
            typed(d, u"ALTER TABLE PHistory ADD NotesAt ${TEXT}"_s)},
        ignoreErrors);
}

// Makes SNO unique within each visit, which the unique index in createDiagnosticsObjects requires.
// The sorted rows are cut into runs of one patient and MR number, and only a run with a null or
// repeated SNO is numbered again from 1. Numbers 1, 1, 3, null become 1, 2, 3, 4 with two updates;
// a run of 2, 5 keeps its gap.
static void renumberTestImages(Database &db)
{
    const Dialect &d = db.dialect();
    // On PostgreSQL the row identity is read as text and cast back to a tid in the update.
    const QString identity = d.isPostgres() ? d.rowIdentity() + u"::text"_s : d.rowIdentity();
    struct Row
    {
        QVariant id, pid, prNo, sno;
    };
    // All rows are held in memory and the query ends with the block below, so no read is open on
    // TestImages while the updates change it. The sort puts null numbers last in their visit and
    // settles equal numbers by row identity.
    QList<Row> rows;
    {
        QSqlQuery read = db.exec(u"SELECT "_s + identity +
            u", PID, PRNo, SNO FROM TestImages ORDER BY PID, PRNo, "
            "CASE WHEN SNO IS NULL THEN 1 ELSE 0 END, SNO, "_s +
            d.rowIdentity());
        while (read.next())
            rows.append({read.value(0), read.value(1), read.value(2), read.value(3)});
    }
    const QString update = u"UPDATE TestImages SET SNO = ? WHERE "_s + d.rowIdentity() +
        (d.isPostgres() ? u" = CAST(? AS tid)"_s : u" = ?"_s);
    qsizetype start = 0;
    while (start < rows.size()) {
        qsizetype end = start;
        bool renumber = false;
        QSet<qint64> seen;
        // One visit of one patient: the same patient number and MR number (case-blind).
        while (end < rows.size() && rows[end].pid == rows[start].pid &&
            rows[end].prNo.toString().compare(rows[start].prNo.toString(), Qt::CaseInsensitive) ==
                0 &&
            rows[end].pid.isNull() == rows[start].pid.isNull()) {
            if (rows[end].sno.isNull() || seen.contains(rows[end].sno.toLongLong()))
                renumber = true;
            // A null SNO goes in as 0, but by then the run is already marked for renumbering.
            seen.insert(rows[end].sno.toLongLong());
            ++end;
        }
        if (renumber) {
            for (qsizetype i = start; i < end; ++i) {
                const qint64 number = i - start + 1;
                if (rows[i].sno.isNull() || rows[i].sno.toLongLong() != number)
                    db.exec(update, {number, rows[i].id});
            }
        }
        start = end;
    }
}

void createDiagnosticsObjects(Database &db, bool ignoreErrors)
{
    const Dialect &d = db.dialect();
    runStatements(db,
        {typed(d, u"ALTER TABLE PHistory ADD ChargesBy ${TEXT}"_s),
            typed(d, u"ALTER TABLE PHistory ADD ChargesAt ${TEXT}"_s),
            typed(d, u"ALTER TABLE PHistory ADD FindingsBy ${TEXT}"_s),
            typed(d, u"ALTER TABLE PHistory ADD FindingsAt ${TEXT}"_s)},
        ignoreErrors);
    // Repeated numbers must be gone before the unique index below is tried. With ignoreErrors a
    // failure here is swallowed, and the index is then left out if repeats remain.
    try {
        if (db.tableExists(u"TestImages"_s))
            renumberTestImages(db);
    } catch (const DbError &) {
        if (!ignoreErrors)
            throw;
    }
    // Nulls never clash in a unique index on either engine, so pictures with a null PID or PRNo
    // are not held to it.
    runStatements(db,
        {u"CREATE UNIQUE INDEX uq_testimages_number ON TestImages (PID, PRNo, SNO)"_s},
        ignoreErrors);
}

} // namespace vireo::schema
