/*
 * Lays out an empty database and reads which layout version a database has. initDatabase makes the
 * settings, users, rights and session tables defined here, calls the create functions of the other
 * schema files, then has insertDeliveredRows write the starting rows. The stamp goes in with those
 * rows and equals CurrentStamp, so UpgradeDatabase finds none of its numbered steps to do on a new
 * database. RightFlags gives both the columns of UsrRight and the number of values inserted into
 * it.
 */
#include "Schema.h"

#include "AccountsSchema.h"
#include "DataHelpers.h"
#include "IssueSchema.h"
#include "LaboratorySchema.h"
#include "PharmacySchema.h"
#include "ReceptionSchema.h"
#include "SchemaTools.h"
#include "Upgrade.h"
#include "db/Transaction.h"

namespace vireo::schema {

using namespace Qt::StringLiterals;

namespace {

QStringList foundationTables()
{
    QString flags;
    // Each flag becomes a column after UID and Sect, with 0 as default, so a right that is not
    // given stays off.
    for (const QString &flag : RightFlags())
        flags += u", "_s + flag + u" INTEGER NOT NULL DEFAULT 0"_s;
    return {
        u"CREATE TABLE TStack (SNO INTEGER PRIMARY KEY, DES ${TEXT}, Valu ${TEXT}, "
        "Valu1 ${TEXT}, Valu2 ${TEXT}, CHK INTEGER, Picture ${BLOB}, FileLength ${TEXT})"_s,
        u"CREATE TABLE DefOptions (SNO INTEGER PRIMARY KEY, Rem2 ${TEXT}, Valu1 ${TEXT}, "
        "Valu2 ${TEXT}, Valu3 ${TEXT})"_s,
        u"CREATE TABLE DefaultPrinter (SNO INTEGER NOT NULL, PrinterName ${TEXT} NOT NULL, "
        "Def INTEGER NOT NULL DEFAULT 0, CompN ${TEXT} NOT NULL, Typ SMALLINT)"_s,
        u"CREATE INDEX ix_defaultprinter_compn ON DefaultPrinter (CompN, SNO)"_s,
        u"CREATE TABLE Users (UID ${AUTOKEY}, Name ${TEXT} NOT NULL, Address ${TEXT}, "
        "Contact ${TEXT}, PW ${TEXT}, Act INTEGER NOT NULL DEFAULT 1, SeePat ${TEXT})"_s,
        u"CREATE TABLE UsrRight (UID INTEGER NOT NULL, Sect INTEGER NOT NULL"_s + flags +
            u", PRIMARY KEY (UID, Sect))"_s,
        u"CREATE TABLE AccSessions (SNID INTEGER PRIMARY KEY, SecID INTEGER NOT NULL, "
        "Act INTEGER NOT NULL DEFAULT 0, UID INTEGER, StartDate ${DATE})"_s,
        u"CREATE INDEX ix_accsessions_section ON AccSessions (SecID, Act)"_s,
    };
}

// A row may leave out its last fields: valu1 and valu2 then go in as NULL and chk as 0. Row 26
// passes {} twice only to reach valu2.
struct SettingRow
{
    int sno;
    QString des;
    QVariant valu;
    QVariant valu1 = {};
    QVariant valu2 = {};
    QVariant chk = 0;
};

// Row 26 has to be delivered here, because setStamp only updates it and never inserts it.
QList<SettingRow> deliveredSettings(const InitOptions &options)
{
    // Joined without a separator, so dataFolder must end in one: "/data/" gives "/data/Backup",
    // but "/data" gives "/dataBackup".
    const QString backupFolder = options.dataFolder + u"Backup"_s;
    return {
        {1, u"Logo"_s, u"VIREO CLINIC"_s},
        {2, u"Address"_s, u"Address of the clinic"_s},
        {3, u"Contact"_s, u"Contact number"_s},
        {4, u"Reserved"_s, {}},
        {5, u"Accounts heading 1"_s, {}},
        {6, u"Accounts heading 1"_s, {}},
        {7, u"Accounts heading 1"_s, {}},
        {8, u"Accounts heading 2"_s, {}},
        {9, u"Accounts heading 2"_s, {}, {}, u"0"_s},
        {10, u"Accounts heading 2"_s, {}},
        {11, u"Reserved"_s, {}},
        {12, u"Reserved"_s, {}},
        {13, u"Reserved"_s, {}},
        {14, u"Reserved"_s, {}},
        {15, u"Reserved"_s, {}},
        {16, u"Daily maintenance"_s, options.today.toString(Qt::ISODate)},
        {17, u"Reserved"_s, {}},
        {18, u"Reserved"_s, {}},
        {19, u"Reserved"_s, {}},
        {20, u"Data Bakup Location"_s, backupFolder},
        {21, u"Remember my Name"_s, u"1"_s},
        {22, u"Reserved"_s, {}},
        {23, u"Reserved"_s, {}},
        {24, u"Login mark"_s, {}},
        {25, u"Combined Report"_s, u"0"_s},
        {26, u"Schema stamp"_s, {}, {}, QString::number(CurrentStamp)},
    };
}

struct OptionRow
{
    int sno;
    QString rem2;
    QVariant valu1;
    QVariant valu2 = {};
    QVariant valu3 = {};
};

const QList<OptionRow> &deliveredOptions()
{
    static const QList<OptionRow> rows {
        {1, u"OPD receipt size"_s, u"1"_s, {}, u"30"_s},
        {2, u"Print OPD Rec Directly"_s, u"1"_s, u"0"_s},
        {3, u"Purchase payment"_s, u"0"_s},
        {4, u"User list filter"_s, u"1"_s},
        {5, u"Print Lab Receipt Directly"_s, u"1"_s, u"0"_s},
        {6, u"Print Spl Diagnostics Receipt Directly"_s, u"1"_s, u"0"_s},
        {7, u"Print Lab Report Heading"_s, u"1"_s, u"1"_s},
        {8, u"Print Invoice Directly"_s, u"1"_s, u"0"_s},
        {9, u"Print S.Ret Directly"_s, u"1"_s, u"0"_s},
        {10, u"Print GenCharges Directly"_s, u"1"_s, u"0"_s},
        {11, u"Print Retail Price"_s, u"1"_s},
        {12, u"Label content"_s, u"1"_s},
        {13, u"Label layout"_s, u"1"_s},
        {14, u"Label columns"_s, u"1"_s},
    };
    return rows;
}

void insertDeliveredRows(Database &db, const InitOptions &options)
{
    for (const SettingRow &row : deliveredSettings(options))
        db.exec(u"INSERT INTO TStack (SNO, DES, Valu, Valu1, Valu2, CHK) "
                "VALUES (?, ?, ?, ?, ?, ?)"_s,
            {row.sno, row.des, row.valu, row.valu1, row.valu2, row.chk});
    for (const OptionRow &row : deliveredOptions())
        db.exec(u"INSERT INTO DefOptions (SNO, Rem2, Valu1, Valu2, Valu3) VALUES (?, ?, ?, ?, ?)"_s,
            {row.sno, row.rem2, row.valu1, row.valu2, row.valu3});
    const QString today = options.today.toString(Qt::ISODate);
    db.exec(u"INSERT INTO AccSessions (SNID, SecID, Act, UID, StartDate) VALUES (?, ?, ?, ?, ?)"_s,
        {1, 1, 1, 0, today});
    db.exec(u"INSERT INTO AccSessions (SNID, SecID, Act, UID, StartDate) VALUES (?, ?, ?, ?, ?)"_s,
        {2, 2, 1, 0, today});

    // The UID is given, not generated, because the sessions above and the rights below refer to
    // user 0. An empty hash is stored as NULL.
    db.exec(u"INSERT INTO Users (UID, Name, Address, Contact, PW, Act, SeePat) "
            "VALUES (?, ?, ?, ?, ?, ?, ?)"_s,
        {0, u"admin"_s, u"ABC"_s, u"00"_s,
            options.adminPasswordHash.isEmpty() ? QVariant() : options.adminPasswordHash, 1,
            u"0      All"_s});
    // The insert names no columns, so its values must match UsrRight in number and order: UID,
    // Sect and nineteen flags make 21.
    QString allFlags;
    for (qsizetype i = 0; i < RightFlags().size(); ++i)
        allFlags += u", 1"_s;
    for (int section = 1; section <= 12; ++section)
        db.exec(u"INSERT INTO UsrRight VALUES (?, ?"_s + allFlags + u")"_s, {0, section});
}

} // namespace

// These names become columns only when a database is created, so a name added here also needs an
// upgrade step that adds the column to existing databases.
const QStringList &RightFlags()
{
    static const QStringList flags {u"Rvw"_s, u"RSav"_s, u"REDT"_s, u"Rdlt"_s, u"RRPt"_s, u"rA"_s,
        u"RB"_s, u"RC"_s, u"RD"_s, u"RE"_s, u"RF"_s, u"Rg"_s, u"Rh"_s, u"RI"_s, u"RJ"_s, u"RK"_s,
        u"RL"_s, u"RM"_s, u"RN"_s};
    return flags;
}

QStringList tableNames(Database &db)
{
    QStringList names;
    QSqlQuery rows = db.exec(db.dialect().listTablesSql());
    while (rows.next())
        names << rows.value(0).toString().toLower();
    // Sorted after lower-casing, so the order does not depend on the case in which the engine
    // reports names.
    names.sort();
    return names;
}

bool isEmpty(Database &db)
{
    return tableNames(db).isEmpty();
}

void initDatabase(Database &db, const InitOptions &options)
{
    if (!isEmpty(db))
        throw DbError(DbError::Kind::Statement,
            u"The database %1 is not empty: it already holds %2 tables. Nothing was "
            "changed."_s.arg(db.url().toDisplayString())
                .arg(tableNames(db).size()));
    // The extensions must exist before statements that use their types or index operators. They
    // run ahead of the transaction, so a later rollback does not remove them.
    if (db.dialect().isPostgres()) {
        db.exec(u"CREATE EXTENSION IF NOT EXISTS citext"_s);
        db.exec(u"CREATE EXTENSION IF NOT EXISTS pg_trgm"_s);
    }
    Transaction transaction(db);
    for (const QString &statement : foundationTables())
        db.exec(typed(db.dialect(), statement));
    // The reception tables come first because the bill, note, search and diagnostics steps below
    // alter or index them. With ignoreErrors left off, the first failing statement throws before
    // the commit.
    createReceptionTables(db);
    createLaboratoryTables(db);
    createLabOrderObjects(db);
    createBillVersions(db);
    createNoteStamps(db);
    createPharmacyTables(db);
    createSupplierLedgerTables(db);
    createSearchObjects(db);
    createBankAndCashTables(db);
    createDiagnosticsObjects(db);
    createIssueAndLabelTables(db);
    createCashDayTotals(db);
    insertDeliveredRows(db, options);
    // A failed statement makes PostgreSQL refuse the rest of its transaction, so the views, which
    // may fail one by one, wait until the layout is committed.
    transaction.commit();
    // Outside the transaction: a view that cannot be made yet is left out on its own.
    RebuildUpgradeViews(db);
}

int readStamp(Database &db)
{
    const QVariant value =
        LookupValue(db, u"TStack"_s, u"Valu2"_s, u"SNO = ?"_s, {26}).valueOr(QVariant());
    const auto number = Decimal::fromVariant(value);
    // At 0 the upgrade skips its numbered steps, as each asks for a stamp of at least 1.
    if (!number)
        return 0;
    const qint64 stamp = ToWholeNumber(value);
    // A stamp of 18 is returned as it is, while 21 becomes 2 and sends the upgrade through the
    // steps from 3 on. CurrentStamp must therefore not pass 20 while this rule stands.
    return stamp > 20 ? 2 : int(stamp);
}

} // namespace vireo::schema
