/*
 * Holds the pharmacy's layout as SQL text and uses it twice: to create the tables, indexes,
 * triggers and views, and to bring tables that already exist to the same layout. The upgrade cuts
 * the CREATE TABLE texts into columns and rules, so their wording is data as well as SQL. Headers
 * are handled before their lines, and keys before the foreign keys that need them. Triggers on the
 * four line tables keep running totals in StockMoved and BatchMoved, which can also be summed
 * afresh from the lines. Views are dropped before tables change and made last.
 */
#include "PharmacySchema.h"

#include "SchemaTools.h"

#include "db/Transaction.h"

#include <QCoreApplication>
#include <QRegularExpression>
#include <QSet>
#include <QSqlRecord>

#include <optional>

namespace vireo::schema {

using namespace Qt::StringLiterals;

namespace {

// The columns every purchase or purchase-return line has.
const QString kBuyingLineColumns =
    u"SNO INTEGER NOT NULL, RNDT ${TEXT}, Code ${TEXT} NOT NULL, Name ${TEXT}, "
    "Batch ${TEXT} NOT NULL DEFAULT '', Expiry ${TEXT}, Retail ${MONEY} NOT NULL DEFAULT 0, "
    "Cdisc ${MONEY} NOT NULL DEFAULT 0, TP ${MONEY} NOT NULL DEFAULT 0, "
    "Disc ${MONEY} NOT NULL DEFAULT 0, Stax ${MONEY} NOT NULL DEFAULT 0, "
    "Cost ${MONEY} NOT NULL DEFAULT 0, Qty INTEGER NOT NULL DEFAULT 0, "
    "Bon INTEGER NOT NULL DEFAULT 0, Net ${MONEY} NOT NULL DEFAULT 0"_s;

// Shared by PurchM and PRetM, so a column added here reaches purchases and returns alike. Crd is
// the number the line tables refer to.
const QString kBuyingHeaderColumns =
    u"Crd INTEGER PRIMARY KEY, RNDT ${TEXT} NOT NULL UNIQUE, Dat ${DATE}, "
    "SID INTEGER NOT NULL DEFAULT 0, RefNO ${TEXT}, CompN ${TEXT}, UID INTEGER"_s;

// Shared by Invoice and InvoiceR. The document number is not listed here because lineTable appends
// it together with its foreign key.
const QString kSaleLineColumns =
    u"SNO INTEGER NOT NULL, RNDT ${TEXT}, Code ${TEXT} NOT NULL, Name ${TEXT}, "
    "Batch ${TEXT} NOT NULL DEFAULT '', STP ${MONEY} NOT NULL DEFAULT 0, "
    "Qty INTEGER NOT NULL DEFAULT 0, Units INTEGER NOT NULL DEFAULT 0, "
    "Stax ${MONEY} NOT NULL DEFAULT 0, Disc ${MONEY} NOT NULL DEFAULT 0, "
    "Net ${MONEY} NOT NULL DEFAULT 0, Pack INTEGER NOT NULL DEFAULT 1, "
    "Cost ${MONEY} NOT NULL DEFAULT 0, TP ${MONEY} NOT NULL DEFAULT 0, "
    "Profit ${MONEY} NOT NULL DEFAULT 0"_s;

// Shared by InvM and InvR. The columns the two tables do not have in common, such as Rec and
// Total, are appended in tables().
const QString kSaleHeaderColumns =
    u"InvNo INTEGER PRIMARY KEY, RNDT ${TEXT} NOT NULL UNIQUE, Dat ${DATE}, InvTime ${TEXT}, "
    "PID INTEGER, PRNo ${TEXT}, RefNO ${TEXT}, DiscType SMALLINT NOT NULL DEFAULT 1, "
    "Disc ${MONEY} NOT NULL DEFAULT 0, DiscAmount ${MONEY} NOT NULL DEFAULT 0, "
    "Net ${MONEY} NOT NULL DEFAULT 0"_s;

// Lines of a document being typed: each line has a key of its own, so that changing or
// removing a line never depends on the serial shown, which is renumbered after a removal.
const QString kBuyingScratchColumns =
    u"LineKey ${AUTOKEY}, sno INTEGER NOT NULL, code ${TEXT}, Name ${TEXT}, Batch ${TEXT}, "
    "ExpDate ${DATE}, Retail ${MONEY}, Cdisc ${MONEY}, Qty INTEGER, Bon INTEGER, "
    "TP ${MONEY}, Disc ${MONEY}, Stax ${MONEY}, Net ${MONEY}, Cost ${MONEY}, PCost ${MONEY}, "
    "PQty INTEGER, compN ${TEXT} NOT NULL, UID INTEGER NOT NULL, SID INTEGER, CRD INTEGER, "
    "BLT ${TEXT}, PRCH ${TEXT}, TRP ${TEXT}, dat ${DATE}"_s;

// TempInv and TempInvR share these. UID and compN must be filled because together they tell whose
// unfinished document a line belongs to; ix_tempinv_owner and ix_tempinvr_owner search by them.
const QString kSaleScratchColumns =
    u"LineKey ${AUTOKEY}, sno INTEGER NOT NULL, code ${TEXT}, Name ${TEXT}, Batch ${TEXT}, "
    "STP ${MONEY}, TP ${MONEY}, Qty INTEGER, Units INTEGER, Pack INTEGER, Disc ${MONEY}, "
    "Stax ${MONEY}, Net ${MONEY}, Cost ${MONEY}, Profit ${MONEY}, UID INTEGER NOT NULL, "
    "compN ${TEXT} NOT NULL, PID INTEGER"_s;

// Puts the key column after the given columns and makes it half of the primary key. For Purchase,
// PurchM and Crd the text ends with "Crd INTEGER NOT NULL REFERENCES PurchM (Crd) ON UPDATE
// CASCADE ON DELETE CASCADE, PRIMARY KEY (Crd, SNO))", so serial 1 can occur once in each
// document. The upgrade finds the link by the word REFERENCES in this text and cuts it off when
// the lines cannot be tied.
QString lineTable(
    const QString &table, const QString &columns, const QString &header, const QString &key)
{
    // Lines go with their header when it is deleted.
    return u"CREATE TABLE "_s + table + u" ("_s + columns + u", "_s + key +
        u" INTEGER NOT NULL REFERENCES "_s + header + u" ("_s + key +
        u") ON UPDATE CASCADE ON DELETE CASCADE, PRIMARY KEY ("_s + key + u", SNO))"_s;
}

// Gives the CREATE TABLE texts with their placeholders still in them. The order counts: a header
// stands before its lines, both for the foreign keys and for the upgrade, which must have made the
// header's key before it links the lines. The wording counts too, since tableNameOf, partsOf and
// columnRules read it: the name is the third word, the text ends with the closing parenthesis, and
// a type is a single word.
QStringList tables()
{
    return {
        u"CREATE TABLE Company (ID INTEGER PRIMARY KEY, Name ${TEXT} NOT NULL, "
        "Address ${TEXT}, Contact ${TEXT}, SHtName ${TEXT})"_s,
        u"CREATE TABLE Supplier (SID INTEGER PRIMARY KEY, Name ${TEXT} NOT NULL, "
        "Address ${TEXT}, Contact ${TEXT}, Balance ${MONEY} NOT NULL DEFAULT 0)"_s,
        u"CREATE TABLE Stock (SNO ${AUTOKEY}, Code ${TEXT} NOT NULL UNIQUE, "
        "Name ${TEXT} NOT NULL, Packing ${TEXT} NOT NULL DEFAULT '1x1', "
        "Retail ${MONEY} NOT NULL DEFAULT 0, Cdisc ${MONEY} NOT NULL DEFAULT 0, "
        "TP ${MONEY} NOT NULL DEFAULT 0, Disc ${MONEY} NOT NULL DEFAULT 0, "
        "Cost ${MONEY} NOT NULL DEFAULT 0, Stax ${MONEY} NOT NULL DEFAULT 0, "
        "PackPrice ${MONEY} NOT NULL DEFAULT 0, "
        "Pack INTEGER NOT NULL DEFAULT 1 CHECK (Pack >= 1), CMP INTEGER NOT NULL DEFAULT 0, "
        "CmpSNO INTEGER NOT NULL DEFAULT 1, OpQty INTEGER NOT NULL DEFAULT 0, "
        "OpUnits INTEGER NOT NULL DEFAULT 0, Qty INTEGER NOT NULL DEFAULT 0, "
        "Units INTEGER NOT NULL DEFAULT 0, MinQty INTEGER NOT NULL DEFAULT 0, "
        "Bonus INTEGER NOT NULL DEFAULT 0, OpBonus INTEGER NOT NULL DEFAULT 0, "
        "IssID INTEGER NOT NULL DEFAULT 0, GID INTEGER NOT NULL DEFAULT 0, "
        "ISNA INTEGER NOT NULL DEFAULT 0, STP ${MONEY} NOT NULL DEFAULT 0, "
        "Batch ${TEXT} NOT NULL DEFAULT '', Location ${TEXT} NOT NULL DEFAULT '')"_s,
        u"CREATE TABLE BatchExpiry (SNO INTEGER NOT NULL, Code ${TEXT} NOT NULL, "
        "Batch ${TEXT} NOT NULL, ExpDate ${DATE}, Retail ${MONEY} NOT NULL DEFAULT 0, "
        "TP ${MONEY} NOT NULL DEFAULT 0, Qty INTEGER NOT NULL DEFAULT 0, "
        "Units INTEGER NOT NULL DEFAULT 0, OpQty INTEGER NOT NULL DEFAULT 0, "
        "OpUnits INTEGER NOT NULL DEFAULT 0, CONSTRAINT uq_batchexpiry_batch UNIQUE (Code, "
        "Batch), CONSTRAINT uq_batchexpiry_sno UNIQUE (Code, SNO))"_s,
        u"CREATE TABLE PurchM ("_s + kBuyingHeaderColumns + u")"_s,
        lineTable(u"Purchase"_s, kBuyingLineColumns, u"PurchM"_s, u"Crd"_s),
        u"CREATE TABLE PRetM ("_s + kBuyingHeaderColumns + u")"_s,
        lineTable(u"PReturn"_s, kBuyingLineColumns, u"PRetM"_s, u"Crd"_s),
        u"CREATE TABLE InvM ("_s + kSaleHeaderColumns +
            u", Rec ${MONEY} NOT NULL DEFAULT 0, Returned ${MONEY} NOT NULL DEFAULT 0, "
            "Total ${MONEY} NOT NULL DEFAULT 0, CompN ${TEXT}, UID INTEGER)"_s,
        lineTable(u"Invoice"_s, kSaleLineColumns, u"InvM"_s, u"InvNo"_s),
        u"CREATE TABLE InvR ("_s + kSaleHeaderColumns + u", CompN ${TEXT}, UID INTEGER)"_s,
        lineTable(u"InvoiceR"_s, kSaleLineColumns, u"InvR"_s, u"InvNo"_s),
        u"CREATE TABLE PurchaseTemp (SNO INTEGER, Crd INTEGER, RNDT ${TEXT}, Code ${TEXT}, "
        "Name ${TEXT}, Batch ${TEXT}, TP ${MONEY}, Disc ${MONEY}, Stax ${MONEY}, "
        "Cost ${MONEY}, Qty INTEGER, Bon INTEGER, Net ${MONEY}, Expiry ${TEXT}, "
        "CDisc ${MONEY}, Retail ${MONEY})"_s,
        u"CREATE TABLE TempPurch ("_s + kBuyingScratchColumns + u")"_s,
        u"CREATE TABLE TempPR ("_s + kBuyingScratchColumns + u")"_s,
        u"CREATE TABLE TempInv ("_s + kSaleScratchColumns + u")"_s,
        u"CREATE TABLE TempInvR ("_s + kSaleScratchColumns + u")"_s,
    };
}

// Documents by patient and by supplier, for the sale and purchase reports' filters.
QStringList reportIndexes()
{
    // IF NOT EXISTS is needed because these statements run from two places, createPharmacyTables
    // (through indexes()) and createPharmacyReportObjects, possibly on the same database.
    return {u"CREATE INDEX IF NOT EXISTS ix_invr_pid ON InvR (PID)"_s,
        u"CREATE INDEX IF NOT EXISTS ix_purchm_sid ON PurchM (SID)"_s,
        u"CREATE INDEX IF NOT EXISTS ix_pretm_sid ON PRetM (SID)"_s};
}

// Index names are built from the lower-case table name. Purchase, for example, gets
// ix_purchase_code on (Code, Batch, Qty, Bon), so the quantities can be read from the index
// without visiting the table.
QStringList indexes()
{
    QStringList list {
        u"CREATE INDEX ix_stock_cmp ON Stock (CMP, CmpSNO)"_s,
        u"CREATE INDEX ix_batchexpiry_expdate ON BatchExpiry (ExpDate)"_s,
        u"CREATE INDEX ix_purchasetemp_crd ON PurchaseTemp (Crd)"_s,
    };
    // Lines by item and batch, covering the quantities a recount adds up.
    for (const auto &[table, quantities] :
        {std::pair {u"Purchase"_s, u"Qty, Bon"_s}, std::pair {u"PReturn"_s, u"Qty, Bon"_s},
            std::pair {u"Invoice"_s, u"Qty, Units"_s}, std::pair {u"InvoiceR"_s, u"Qty, Units"_s}})
        list << u"CREATE INDEX ix_%1_code ON %2 (Code, Batch, %3)"_s.arg(
            table.toLower(), table, quantities);
    for (const QString &header : {u"PurchM"_s, u"PRetM"_s, u"InvM"_s, u"InvR"_s})
        list << u"CREATE INDEX ix_%1_dat ON %2 (Dat)"_s.arg(header.toLower(), header);
    // InvM's patient index is made here alone; the one for InvR comes with reportIndexes().
    list << u"CREATE INDEX ix_invm_pid ON InvM (PID)"_s;
    list << reportIndexes();
    // Owner first, then sno: one user's lines at one workstation lie together and already in the
    // order of their serials.
    for (const QString &scratch : {u"TempPurch"_s, u"TempPR"_s, u"TempInv"_s, u"TempInvR"_s})
        list << u"CREATE INDEX ix_%1_owner ON %2 (compN, UID, sno)"_s.arg(
            scratch.toLower(), scratch);
    return list;
}

// What each kind of line moves, kept per item and per batch in StockMoved and BatchMoved by
// the line tables' own triggers, so that a recount reads one row instead of every line of the
// item: purchased packs with their bonus, packs returned to suppliers with their bonus, packs
// and pieces sold, packs and pieces patients brought back.
struct MovedSource
{
    // The line table whose triggers keep the totals; its lower-case name also becomes part of the
    // trigger names.
    QString table;
    // Runs in step with `amounts`: the entry at an index here receives the amount at the same
    // index there, so the two lists must have equal length.
    QStringList totals; // columns of StockMoved and BatchMoved
    QStringList amounts; // the line's share of each, %1 the row (NEW or OLD)
    // Goes into the triggers' UPDATE OF list. A column that feeds a key or an amount but is left
    // out here would let the totals drift when it is updated.
    QString watched; // the line's columns that change the totals
};

// The one description of what moves stock. The triggers and the full recount both read it, so a
// change here keeps the two in agreement, but totals already stored need a recount.
const QList<MovedSource> &movedSources()
{
    static const QList<MovedSource> sources {
        {u"Purchase"_s, {u"Bought"_s}, {u"%1.Qty + %1.Bon"_s}, u"Code, Batch, Qty, Bon"_s},
        {u"PReturn"_s, {u"SentBack"_s}, {u"%1.Qty + %1.Bon"_s}, u"Code, Batch, Qty, Bon"_s},
        {u"Invoice"_s, {u"SoldQty"_s, u"SoldUnits"_s}, {u"%1.Qty"_s, u"%1.Units"_s},
            u"Code, Batch, Qty, Units"_s},
        {u"InvoiceR"_s, {u"BackQty"_s, u"BackUnits"_s}, {u"%1.Qty"_s, u"%1.Units"_s},
            u"Code, Batch, Qty, Units"_s},
    };
    return sources;
}

// The default of 0 matters: an upsert names just the columns of its own source, so an item whose
// first movement is a sale gets its row with SoldQty and SoldUnits set and the other four at 0.
// The names must match the `totals` in movedSources().
const QString kMovedColumns = u"Bought INTEGER NOT NULL DEFAULT 0, "
                              "SentBack INTEGER NOT NULL DEFAULT 0, "
                              "SoldQty INTEGER NOT NULL DEFAULT 0, "
                              "SoldUnits INTEGER NOT NULL DEFAULT 0, "
                              "BackQty INTEGER NOT NULL DEFAULT 0, "
                              "BackUnits INTEGER NOT NULL DEFAULT 0"_s;

// Adds a line's movement (sign "-" takes it off) to its item's and its batch's totals.
QStringList movedUpserts(const MovedSource &source, const QString &row, const QString &sign)
{
    QStringList statements;
    // Two statements result, one for the item keyed by Code and one for the batch keyed by Code
    // and Batch.
    for (const auto &[target, keys] : {std::pair {u"StockMoved"_s, QStringList {u"Code"_s}},
             std::pair {u"BatchMoved"_s, QStringList {u"Code"_s, u"Batch"_s}}}) {
        QStringList values;
        for (const QString &key : keys)
            values << row + u'.' + key;
        QStringList sets;
        for (qsizetype i = 0; i < source.totals.size(); ++i) {
            // The parentheses make the sign cover the whole amount. Taking off a purchase line
            // with Qty 10 and Bon 2 gives -(10 + 2) = -12; without them it would be -10 + 2 = -8.
            values << sign + u'(' + source.amounts.at(i).arg(row) + u')';
            // `excluded` is the row the insert tried to add, and the target's name marks the
            // stored one. With 30 stored and -12 coming in, the total becomes 18.
            sets << source.totals.at(i) + u" = "_s + target + u'.' + source.totals.at(i) +
                    u" + excluded."_s + source.totals.at(i);
        }
        // The first movement of an item inserts its row and later ones hit the conflict and add to
        // it, so the triggers need no separate look whether the row exists. The closing semicolon
        // is required inside a trigger body.
        statements << u"INSERT INTO "_s + target + u" ("_s + (keys + source.totals).join(u", "_s) +
                u") VALUES ("_s + values.join(u", "_s) + u") ON CONFLICT ("_s + keys.join(u", "_s) +
                u") DO UPDATE SET "_s + sets.join(u", "_s) + u';';
    }
    return statements;
}

// Makes the two totals tables and the triggers that feed them. The line tables must exist already,
// since the triggers are attached to them. The totals start empty: lines stored earlier are
// counted when stockMovesFromLines() runs.
QStringList stockMoveObjects(const Dialect &d)
{
    QStringList statements {
        typed(d,
            u"CREATE TABLE StockMoved (Code ${TEXT} NOT NULL PRIMARY KEY, "_s + kMovedColumns +
                u")"_s),
        typed(d,
            u"CREATE TABLE BatchMoved (Code ${TEXT} NOT NULL, Batch ${TEXT} NOT NULL, "_s +
                kMovedColumns + u", PRIMARY KEY (Code, Batch))"_s),
    };
    for (const MovedSource &source : movedSources()) {
        const QString name = u"tr_"_s + source.table.toLower() + u"_moved"_s;
        const QString added = movedUpserts(source, u"NEW"_s, QString()).join(u' ');
        // The same upserts as for an added line, but read from the OLD row and with the amounts
        // negated.
        const QString removed = movedUpserts(source, u"OLD"_s, u"-"_s).join(u' ');
        // PostgreSQL needs a function for a trigger to call, and one function per source serves
        // the three events. An insert skips the removal and a delete skips the addition; an update
        // does both. The NULL it returns has no effect in an AFTER row trigger.
        if (d.isPostgres()) {
            statements << u"CREATE OR REPLACE FUNCTION "_s + name +
                    u"() RETURNS trigger LANGUAGE plpgsql AS $$ BEGIN IF TG_OP <> 'INSERT' "
                    "THEN "_s +
                    removed + u" END IF; IF TG_OP <> 'DELETE' THEN "_s + added +
                    u" END IF; RETURN NULL; END $$"_s;
            // UPDATE OF fires when a watched column is named in the statement's SET list, so
            // updating just the price of a line does not touch the totals.
            statements << u"CREATE TRIGGER "_s + name + u" AFTER INSERT OR DELETE OR UPDATE OF "_s +
                    source.watched + u" ON "_s + source.table +
                    u" FOR EACH ROW EXECUTE FUNCTION "_s + name + u"()"_s;
        } else {
            statements << u"CREATE TRIGGER "_s + name + u"_ai AFTER INSERT ON "_s + source.table +
                    u" BEGIN "_s + added + u" END"_s;
            statements << u"CREATE TRIGGER "_s + name + u"_ad AFTER DELETE ON "_s + source.table +
                    u" BEGIN "_s + removed + u" END"_s;
            // SQLite has no TG_OP, hence a trigger for each event. An update takes the old line
            // off and then adds the new one, which also covers a changed key: moving a line of 5
            // packs from batch A to batch B takes 5 from A's total and gives 5 to B's, while the
            // item's total ends where it was.
            statements << u"CREATE TRIGGER "_s + name + u"_au AFTER UPDATE OF "_s + source.watched +
                    u" ON "_s + source.table + u" BEGIN "_s + removed + u' ' + added + u" END"_s;
        }
    }
    return statements;
}

// A view as its name and its bare SELECT; createPharmacyViews puts the CREATE VIEW in front.
struct View
{
    QString name;
    QString select;
};

// The list is in order of creation, and a view may read those before it: InvLogR selects from
// InvRlog and must stay behind it. In the views that join documents with UNION ALL, the first
// SELECT names the columns, so both halves must list them in the same order.
QList<View> views(const Dialect &d)
{
    // The moment a document was saved, compared by the reports as a date and time.
    const QString invTime = d.documentMoment(u"InvM.Dat"_s, u"InvM.InvTime"_s);
    // Returns need their own expression because it names the table's columns; it goes into the
    // return halves of QStokcSaleSummary and StockSale2.
    const QString retTime = d.documentMoment(u"InvR.Dat"_s, u"InvR.InvTime"_s);
    return {
        {u"QExpiryM"_s, expiryListSelect()},
        {u"QBatchExpiry"_s,
            u"SELECT BatchExpiry.SNO, BatchExpiry.Code, BatchExpiry.Batch, BatchExpiry.ExpDate, "
            "BatchExpiry.Retail, BatchExpiry.TP, BatchExpiry.Qty, BatchExpiry.Units, "
            "BatchExpiry.OpQty, BatchExpiry.OpUnits, COALESCE(Stock.Pack, 1) AS Pack, "
            "BatchExpiry.Qty * COALESCE(Stock.Pack, 1) + BatchExpiry.Units AS TUnits "
            "FROM BatchExpiry LEFT OUTER JOIN Stock ON BatchExpiry.Code = Stock.Code"_s},
        {u"Invlog"_s,
            u"SELECT InvM.InvNo AS Invno, InvM.PID, Patients.PName, Patients.Address, InvM.Dat, "
            "InvM.InvTime, InvM.CompN, Users.Name AS UserName, InvM.DiscAmount, InvM.Net "
            "FROM InvM LEFT OUTER JOIN Patients ON InvM.PID = Patients.PID "
            "LEFT OUTER JOIN Users ON InvM.UID = Users.UID"_s},
        {u"InvRlog"_s,
            u"SELECT InvR.InvNo AS Invno, InvR.PID, Patients.PName, Patients.Address, InvR.Dat, "
            "InvR.InvTime, InvR.CompN, Users.Name AS UserName, InvR.DiscAmount, InvR.Net "
            "FROM InvR LEFT OUTER JOIN Patients ON InvR.PID = Patients.PID "
            "LEFT OUTER JOIN Users ON InvR.UID = Users.UID"_s},
        {u"InvLogR"_s, u"SELECT * FROM InvRlog"_s},
        {u"SaleAndReturn"_s,
            u"SELECT 'S' AS SType, Invoice.InvNo, InvM.Dat AS dat, Invoice.Code, "
            "Invoice.Batch, Invoice.Qty, Invoice.Units, Invoice.Net, Invoice.Profit "
            "FROM Invoice INNER JOIN InvM ON Invoice.InvNo = InvM.InvNo UNION ALL "
            "SELECT 'R', InvoiceR.InvNo, InvR.Dat, InvoiceR.Code, InvoiceR.Batch, "
            "-InvoiceR.Qty, -InvoiceR.Units, -InvoiceR.Net, -InvoiceR.Profit "
            "FROM InvoiceR INNER JOIN InvR ON InvoiceR.InvNo = InvR.InvNo"_s},
        {u"QryNetQty"_s, u"SELECT Code, Qty AS NetQty, Units AS NetUnits FROM Stock"_s},
        {u"QStokcSaleSummary"_s,
            u"SELECT 'S' AS SType, InvM.InvNo, InvM.PID, Patients.PName, InvM.Dat, "
            "InvM.InvTime, "_s +
                invTime +
                u" AS TM, InvM.Total AS GTotal, InvM.DiscAmount AS DiscAmt, "
                "InvM.Net AS NetTotal FROM InvM LEFT OUTER JOIN Patients ON InvM.PID = "
                "Patients.PID UNION ALL SELECT 'R', InvR.InvNo, InvR.PID, Patients.PName, "
                "InvR.Dat, InvR.InvTime, "_s +
                retTime +
                // A return keeps no total before its discount: its lines' Net add up to it.
                u", -COALESCE((SELECT SUM(InvoiceR.Net) FROM InvoiceR WHERE InvoiceR.InvNo = "
                "InvR.InvNo), 0), -InvR.DiscAmount, -InvR.Net FROM InvR "
                "LEFT OUTER JOIN Patients ON InvR.PID = Patients.PID"_s},
        {u"StockPurchase"_s,
            u"SELECT PurchM.Dat, Purchase.Crd, Purchase.Code, Purchase.Name, Purchase.Qty, "
            "Purchase.Bon, Purchase.Disc, Purchase.Net, Stock.CMP AS cmp, PurchM.SID AS sID, "
            "1 AS categ, Purchase.SNO FROM Purchase INNER JOIN PurchM ON Purchase.Crd = PurchM.Crd "
            "LEFT OUTER JOIN Stock ON Purchase.Code = Stock.Code UNION ALL "
            "SELECT PRetM.Dat, PReturn.Crd, PReturn.Code, PReturn.Name, -PReturn.Qty, "
            "-PReturn.Bon, PReturn.Disc, -PReturn.Net, Stock.CMP, PRetM.SID, 2, PReturn.SNO FROM "
            "PReturn "
            "INNER JOIN PRetM ON PReturn.Crd = PRetM.Crd LEFT OUTER JOIN Stock ON "
            "PReturn.Code = Stock.Code"_s},
        // Sale lines and sale-return lines as one list; the return half is negated so that
        // sums over both give net figures. Lines whose item, patient or header is missing
        // drop out.
        {u"StockSale2"_s,
            u"SELECT InvM.InvNo, InvM.Dat, InvM.InvTime, "_s + invTime +
                u" AS TM, Invoice.Code, Invoice.Name, Invoice.STP, Invoice.Qty AS Qty1, "
                "Invoice.Units AS UNT1, Invoice.Disc, Invoice.Stax, Invoice.Net AS Net1, "
                "Invoice.Profit AS Prof1, Invoice.SNO, Patients.PID, Patients.PName, Stock.CMP "
                "AS cmp, 1 AS Typ, 'S' AS SType FROM Invoice INNER JOIN InvM ON Invoice.InvNo "
                "= InvM.InvNo INNER JOIN Patients ON InvM.PID = Patients.PID INNER JOIN Stock "
                "ON Invoice.Code = Stock.Code UNION ALL SELECT InvR.InvNo, InvR.Dat, "
                "InvR.InvTime, "_s +
                retTime +
                u", InvoiceR.Code, InvoiceR.Name, InvoiceR.STP, -InvoiceR.Qty, "
                "-InvoiceR.Units, InvoiceR.Disc, InvoiceR.Stax, -InvoiceR.Net, "
                "-InvoiceR.Profit, InvoiceR.SNO, Patients.PID, Patients.PName, Stock.CMP, 2, "
                "'R' FROM InvoiceR INNER JOIN InvR ON InvoiceR.InvNo = InvR.InvNo INNER JOIN "
                "Patients ON InvR.PID = Patients.PID INNER JOIN Stock ON InvoiceR.Code = "
                "Stock.Code"_s},
    };
}

// ---- bringing the older system's tables to this layout -----------------------------------

QString tableNameOf(const QString &create)
{
    // Takes the third word: "CREATE TABLE Stock (SNO ..." gives "Stock". There must be a space
    // between the name and the parenthesis, and an IF NOT EXISTS would shift the words.
    return create.section(u' ', 2, 2);
}

// The parts of a CREATE TABLE between its outer parentheses, split at the top-level commas.
QStringList partsOf(const QString &create)
{
    // Starts after the first parenthesis and drops the last character, which must be the closing
    // one; a text with anything after it would be cut in the wrong place.
    const QString body = create.mid(create.indexOf(u'(') + 1).chopped(1);
    QStringList parts;
    int depth = 0;
    QString part;
    for (const QChar c : body) {
        if (c == u'(')
            ++depth;
        else if (c == u')')
            --depth;
        // Commas inside parentheses belong to their part, so "CONSTRAINT uq_batchexpiry_batch
        // UNIQUE (Code, Batch)" stays in one piece. Quotes are not looked at: a default value
        // containing a comma or parenthesis would be split wrongly.
        if (c == u',' && depth == 0) {
            parts << part.trimmed();
            part.clear();
        } else {
            part += c;
        }
    }
    // No comma follows the last part, so it is added after the loop.
    parts << part.trimmed();
    return parts;
}

// What the upgrade needs to know of one column, read from its definition by columnRules().
struct ColumnRule
{
    QString name;
    QString type; // the first word of its definition, a placeholder or an SQL type
    // Set by the words NOT NULL alone. A column declared just INTEGER PRIMARY KEY has false here,
    // and its uniqueness is handled through uniqueKeys().
    bool notNull = false;
    // Kept as SQL text, quotes included, so that it can be put straight into a statement; an
    // empty-text default is therefore '' with its two quotes and not taken for "none".
    QString defaultValue; // empty: none
};

// Tells table rules from columns by their first words. A table-level UNIQUE or CHECK must be
// written with CONSTRAINT and a name, as in BatchExpiry, or it would be read as a column.
bool isTableConstraint(const QString &part)
{
    return part.startsWith(u"CONSTRAINT "_s) || part.startsWith(u"PRIMARY KEY"_s) ||
        part.startsWith(u"FOREIGN KEY"_s);
}

QList<ColumnRule> columnRules(const QString &create)
{
    // Takes either a quoted text or everything up to the next space. "Packing ${TEXT} NOT NULL
    // DEFAULT '1x1'" gives '1x1' with its quotes, and "Pack INTEGER NOT NULL DEFAULT 1 CHECK (Pack
    // >= 1)" gives 1.
    static const QRegularExpression defaultValue(u"DEFAULT ('[^']*'|[^ ]+)"_s);
    QList<ColumnRule> rules;
    for (const QString &part : partsOf(create)) {
        if (isTableConstraint(part))
            continue;
        ColumnRule rule;
        rule.name = part.section(u' ', 0, 0);
        // Placeholders are left as they are here; fillColumns has them resolved when it adds the
        // column.
        rule.type = part.section(u' ', 1, 1);
        rule.notNull = part.contains(u"NOT NULL"_s);
        const auto match = defaultValue.match(part);
        if (match.hasMatch())
            rule.defaultValue = match.captured(1);
        rules << rule;
    }
    return rules;
}

// Keys an older table may lack; each is made only when its rows allow it.
struct UniqueKey
{
    QString table;
    QString name;
    QString columns;
};

// The primary and unique keys of the layout under names of their own. `columns` is also half of
// the text kept in m_keysMade, so the entries for header numbers must read exactly like
// LineLink::key, "Crd" or "InvNo", for canLink to find them.
const QList<UniqueKey> &uniqueKeys()
{
    static const QList<UniqueKey> keys {
        {u"Company"_s, u"uq_company_id"_s, u"ID"_s},
        {u"Supplier"_s, u"uq_supplier_sid"_s, u"SID"_s},
        {u"Stock"_s, u"uq_stock_code"_s, u"Code"_s},
        {u"BatchExpiry"_s, u"uq_batchexpiry_batch"_s, u"Code, Batch"_s},
        {u"BatchExpiry"_s, u"uq_batchexpiry_sno"_s, u"Code, SNO"_s},
        {u"PurchM"_s, u"uq_purchm_crd"_s, u"Crd"_s},
        {u"PurchM"_s, u"uq_purchm_rndt"_s, u"RNDT"_s},
        {u"Purchase"_s, u"uq_purchase_line"_s, u"Crd, SNO"_s},
        {u"PRetM"_s, u"uq_pretm_crd"_s, u"Crd"_s},
        {u"PRetM"_s, u"uq_pretm_rndt"_s, u"RNDT"_s},
        {u"PReturn"_s, u"uq_preturn_line"_s, u"Crd, SNO"_s},
        {u"InvM"_s, u"uq_invm_invno"_s, u"InvNo"_s},
        {u"InvM"_s, u"uq_invm_rndt"_s, u"RNDT"_s},
        {u"Invoice"_s, u"uq_invoice_line"_s, u"InvNo, SNO"_s},
        {u"InvR"_s, u"uq_invr_invno"_s, u"InvNo"_s},
        {u"InvR"_s, u"uq_invr_rndt"_s, u"RNDT"_s},
        {u"InvoiceR"_s, u"uq_invoicer_line"_s, u"InvNo, SNO"_s},
    };
    return keys;
}

// Ties a line table to its header; `key` is the name of the column in both tables.
struct LineLink
{
    QString lines;
    QString header;
    QString key;
};

// Answers for the four line tables and gives nothing for other tables. The names and keys must
// agree with the lineTable calls in tables().
std::optional<LineLink> lineLinkOf(const QString &table)
{
    for (const LineLink &link : {LineLink {u"Purchase"_s, u"PurchM"_s, u"Crd"_s},
             LineLink {u"PReturn"_s, u"PRetM"_s, u"Crd"_s},
             LineLink {u"Invoice"_s, u"InvM"_s, u"InvNo"_s},
             LineLink {u"InvoiceR"_s, u"InvR"_s, u"InvNo"_s}}) {
        if (link.lines == table)
            return link;
    }
    return std::nullopt;
}

// Looks messages up under one fixed translation context, "Upgrade", so the free functions and the
// class share their texts.
QString upgradeText(const char *text)
{
    return QCoreApplication::translate("Upgrade", text);
}

// Up to ten values of `sql`'s first column, for naming rows in a message.
QStringList someValues(Database &db, const QString &sql)
{
    QStringList values;
    QSqlQuery rows = db.exec(sql + db.dialect().limitClause(10));
    while (rows.next()) {
        // The cells of a row are joined, so a key of two columns is named as a pair: Code P10 with
        // Batch B7 is listed as "P10 / B7".
        QStringList cells;
        for (int c = 0; c < rows.record().count(); ++c)
            cells << rows.value(c).toString();
        values << cells.join(u" / "_s);
    }
    return values;
}

// Asks for no rows, since the result's record names the columns even so. Names come back in lower
// case; callers must lower theirs before comparing, because databases differ in the case they
// report.
QStringList columnsIn(Database &db, const QString &table)
{
    QSqlQuery rows = db.exec(u"SELECT * FROM "_s + table + db.dialect().limitClause(0));
    QStringList names;
    for (int c = 0; c < rows.record().count(); ++c)
        names << rows.record().fieldName(c).toLower();
    return names;
}

// The column must exist, so callers check that or run fillColumns first.
bool hasNulls(Database &db, const QString &table, const QString &column)
{
    return db.scalar(u"SELECT COUNT(*) FROM "_s + table + u" WHERE "_s + column + u" IS NULL"_s)
               ->toLongLong() > 0;
}

// Brings existing tables to the layout one at a time. An object serves one whole run, because
// m_keysMade carries what was achieved for a header over to its lines. A table that cannot be
// changed is reported and the run goes on with the next.
class PharmacyUpgrade
{
public:
    PharmacyUpgrade(Database &db, const std::function<void(const QString &)> &report)
        : m_db(db)
        , m_report(report)
    { }

    // Takes one CREATE text from tables(). Missing columns and nulls are dealt with first, then
    // the table is rebuilt or altered, and its unique keys come last. Header tables must have been
    // through here before their lines.
    void bringToLayout(const QString &create)
    {
        const QString table = tableNameOf(create);
        if (madeByThisProgram(create)) {
            // A table created from this text already has its keys, so they are noted as made
            // without being tried. Its lines may still need linking and will look for them.
            for (const UniqueKey &key : uniqueKeys()) {
                if (key.table == table)
                    m_keysMade << key.table + u'.' + key.columns;
            }
            return;
        }
        try {
            Transaction transaction(m_db);
            fillColumns(create);
            const auto link = lineLinkOf(table);
            // Decided before the table is changed, since both ways of changing it need to know
            // whether to include the foreign key.
            const bool linked = link && canLink(*link);
            // PostgreSQL changes a table in place (the older system's views may read it) unless
            // it lacks its own key, which only a scratch table does.
            const QString autoKey = autoKeyColumn(create);
            // SQLite cannot add a foreign key or a NOT NULL rule to an existing column, so there
            // the table is made anew.
            if (m_db.dialect().isSQLite() ||
                (!autoKey.isEmpty() && !columnsIn(m_db, table).contains(autoKey.toLower())))
                rebuild(create, linked);
            else
                alterInPlace(create, linked);
            transaction.commit();
        } catch (const DbError &error) {
            m_report(upgradeText("%1 could not be brought to the new layout: %2")
                         .arg(table, error.message()));
            // Leaving here skips the keys as well. If this was a header, canLink later finds no
            // key for it and its lines stay untied.
            return;
        }
        // Keys are made after the commit, each in a transaction of its own, so that duplicate rows
        // cost the table that one key and not the new columns.
        for (const UniqueKey &key : uniqueKeys()) {
            if (key.table == table)
                addUniqueKey(key);
        }
    }

private:
    // A table SQLite keeps exactly as this program creates it needs nothing.
    bool madeByThisProgram(const QString &create)
    {
        // PostgreSQL does not keep the text of a CREATE TABLE, so there is nothing to compare and
        // the table goes through the steps below.
        if (!m_db.dialect().isSQLite())
            return false;
        const auto stored = m_db.scalar(
            u"SELECT sql FROM sqlite_master WHERE type = 'table' AND name = ? COLLATE NOCASE"_s,
            {tableNameOf(create)});
        // The comparison is exact, down to the spaces. Any edit to a text in tables(), even of
        // layout, makes tables created from the earlier wording go through the upgrade.
        return stored && stored->toString() == typed(m_db.dialect(), create);
    }

    // PostgreSQL: whether the table has a constraint of this kind ('c' check, 'f' foreign key).
    bool hasConstraint(const QString &table, const QString &kind)
    {
        // The name is lowered because PostgreSQL folds unquoted names. Any constraint of the kind
        // counts, whatever columns it covers.
        return m_db.scalar(u"SELECT COUNT(*) FROM pg_constraint WHERE conrelid = CAST(? AS "
                           "regclass) AND contype = ?"_s,
                       {table.toLower(), kind})
                   ->toLongLong() > 0;
    }

    // The column the database numbers by itself (a scratch line's key, an item's serial); empty
    // when the table has none.
    static QString autoKeyColumn(const QString &create)
    {
        // Looks for the placeholder, so it must be given the text before typed() has replaced it.
        for (const QString &part : partsOf(create)) {
            if (part.contains(u"${AUTOKEY}"_s))
                return part.section(u' ', 0, 0);
        }
        return {};
    }

    // Columns the older table lacks are added; nulls in columns that never hold one take the
    // column's default (a pack of 0 or less counts as 1).
    void fillColumns(const QString &create)
    {
        const QString table = tableNameOf(create);
        const QStringList present = columnsIn(m_db, table);
        for (const ColumnRule &rule : columnRules(create)) {
            // A self-numbering key cannot be added as a plain column. If it is missing,
            // bringToLayout chooses the rebuild, where the database numbers the rows.
            if (rule.type == u"${AUTOKEY}"_s)
                continue;
            if (!present.contains(rule.name.toLower())) {
                // The column is added without NOT NULL, even where the layout asks for it, because
                // rows already stored have no value when there is no default. The rule is applied
                // afterwards by rebuild or alterInPlace, if no row holds a null.
                m_db.exec(typed(m_db.dialect(),
                    u"ALTER TABLE "_s + table + u" ADD "_s + rule.name + u' ' + rule.type +
                        (rule.defaultValue.isEmpty() ? QString()
                                                     : u" DEFAULT "_s + rule.defaultValue)));
            } else if (rule.notNull && !rule.defaultValue.isEmpty()) {
                m_db.exec(u"UPDATE "_s + table + u" SET "_s + rule.name + u" = "_s +
                    rule.defaultValue + u" WHERE "_s + rule.name + u" IS NULL"_s);
            }
        }
        // Must come before the table is rebuilt or altered: both bring in CHECK (Pack >= 1), which
        // a stored 0 would break. Null packs were set to 1 by the loop above.
        if (table == u"Stock"_s)
            m_db.exec(u"UPDATE Stock SET Pack = 1 WHERE Pack < 1"_s);
    }

    // Lines go with their document only when every line has one and documents are numbered
    // once each.
    bool canLink(const LineLink &link)
    {
        // A foreign key needs a unique key on the column it points to. If the header has none, the
        // cause was already reported when the header was handled, so nothing is said here.
        if (!m_keysMade.contains(link.header + u'.' + link.key))
            return false;
        // Looks for document numbers among the lines that no header has. Lines with a null number
        // are passed over, as a foreign key does not check them.
        const QStringList orphans = someValues(m_db,
            u"SELECT DISTINCT %1 FROM %2 WHERE %1 IS NOT NULL AND NOT EXISTS (SELECT 1 FROM %3 "
            "WHERE %3.%1 = %2.%1) ORDER BY %1"_s.arg(link.key, link.lines, link.header));
        if (orphans.isEmpty())
            return true;
        // At most ten numbers are named, the limit in someValues, however many there are.
        m_report(upgradeText("%1 has lines of documents that are not in %2 (%3 %4). The lines "
                             "are kept; they are not tied to their documents.")
                     .arg(link.lines, link.header, link.key, orphans.join(u", "_s)));
        return false;
    }

    // The table made again in the new layout, with its rows. Keys are made afterwards, as the
    // rows allow; a column that never holds a null keeps that rule only when no row has one.
    void rebuild(const QString &create, bool linked)
    {
        const QString table = tableNameOf(create);
        const QStringList present = columnsIn(m_db, table);
        QStringList parts;
        QStringList copied;
        for (QString part : partsOf(create)) {
            // The table-level rules are left out here; unique ones come back through addUniqueKey,
            // once the rows have been checked.
            if (isTableConstraint(part))
                continue;
            const QString column = part.section(u' ', 0, 0);
            // "RNDT ${TEXT} NOT NULL UNIQUE" becomes "RNDT ${TEXT} NOT NULL", so that duplicate
            // rows cannot stop the copy. A ${AUTOKEY} part is not affected, because the
            // placeholder is resolved later.
            part.replace(u" PRIMARY KEY"_s, QString()).replace(u" UNIQUE"_s, QString());
            // Cuts the cascade rules too, as they follow REFERENCES: "Crd INTEGER NOT NULL
            // REFERENCES PurchM (Crd) ON UPDATE ..." becomes "Crd INTEGER NOT NULL".
            if (!linked && part.contains(u" REFERENCES "_s))
                part = part.left(part.indexOf(u" REFERENCES "_s));
            // After fillColumns only a self-numbering key can still be missing. It is left out of
            // the copy, and the database gives it values as the rows go in.
            if (present.contains(column.toLower())) {
                copied << column;
                // Columns with a default had their nulls filled by fillColumns and can keep the
                // rule. One without, such as Stock.Name, loses it if a single row holds a null, or
                // the copy would fail.
                if (part.contains(u" NOT NULL"_s) && !part.contains(u" DEFAULT "_s) &&
                    hasNulls(m_db, table, column))
                    part.replace(u" NOT NULL"_s, QString());
            }
            parts << part;
        }
        const Dialect &d = m_db.dialect();
        // The rows are set aside first because the new table takes the old one's name. Columns
        // that the layout does not have go no further than this copy.
        m_db.exec(u"CREATE TEMPORARY TABLE upgrade_rows AS SELECT * FROM "_s + table);
        m_db.exec(u"DROP TABLE "_s + table);
        m_db.exec(typed(d, u"CREATE TABLE "_s + table + u" ("_s + parts.join(u", "_s) + u')'));
        // Both sides list the same names, so values go by column name and the order of the older
        // table's columns does not matter.
        m_db.exec(u"INSERT INTO "_s + table + u" ("_s + copied.join(u", "_s) + u") SELECT "_s +
            copied.join(u", "_s) + u" FROM upgrade_rows"_s);
        // The name is used again for the next table, so the copy has to go now and not when the
        // connection closes.
        m_db.exec(u"DROP TABLE upgrade_rows"_s);
    }

    // Defaults, rules and the link of lines to their document, added to the table as it is.
    void alterInPlace(const QString &create, bool linked)
    {
        const QString table = tableNameOf(create);
        for (const ColumnRule &rule : columnRules(create)) {
            if (rule.type == u"${AUTOKEY}"_s)
                continue;
            if (!rule.defaultValue.isEmpty())
                m_db.exec(u"ALTER TABLE %1 ALTER COLUMN %2 SET DEFAULT %3"_s.arg(
                    table, rule.name, rule.defaultValue));
            // Nulls in columns with a default are gone by now, so the rule is left off just where
            // a column has no default and some row lacks a value.
            if (rule.notNull && !hasNulls(m_db, table, rule.name))
                m_db.exec(u"ALTER TABLE %1 ALTER COLUMN %2 SET NOT NULL"_s.arg(table, rule.name));
        }
        // fillColumns has already raised packs below 1, so the stored rows pass the check.
        if (table == u"Stock"_s && !hasConstraint(table, u"c"_s))
            m_db.exec(u"ALTER TABLE Stock ADD CONSTRAINT ck_stock_pack CHECK (Pack >= 1)"_s);
        // A serial the older table leaves to the program: the database numbers new rows on.
        const QString autoKey = autoKeyColumn(create);
        // Numbering is added when no row lacks a number and the column has neither a default nor
        // an identity. A second run finds the identity and passes by.
        if (!autoKey.isEmpty() && !hasNulls(m_db, table, autoKey) &&
            m_db.scalar(u"SELECT COUNT(*) FROM information_schema.columns WHERE table_schema = "
                        "current_schema() AND table_name = ? AND column_name = ? AND "
                        "(column_default IS NOT NULL OR is_identity = 'YES')"_s,
                    {table.toLower(), autoKey.toLower()})
                    ->toLongLong() == 0) {
            // PostgreSQL accepts an identity only on a column declared NOT NULL.
            m_db.exec(u"ALTER TABLE %1 ALTER COLUMN %2 SET NOT NULL"_s.arg(table, autoKey));
            m_db.exec(u"ALTER TABLE %1 ALTER COLUMN %2 ADD GENERATED BY DEFAULT AS IDENTITY"_s.arg(
                table, autoKey));
            // Makes the counter go on after the highest number stored. The last argument, false,
            // means the value given is the next one handed out: with a maximum of 57 the next row
            // gets 58, and in an empty table it gets 1.
            m_db.exec(u"SELECT setval(pg_get_serial_sequence('%1', '%2'), COALESCE(MAX(%2), 0) "
                      "+ 1, false) FROM %1"_s.arg(table.toLower(), autoKey.toLower()));
        }
        if (linked && !hasConstraint(table, u"f"_s)) {
            // `linked` is true only when lineLinkOf found an entry for this table, so the value is
            // there to be read.
            const LineLink link = *lineLinkOf(table);
            // For Purchase the constraint is called fk_purchase_purchm.
            m_db.exec(u"ALTER TABLE %1 ADD CONSTRAINT fk_%2_%3 FOREIGN KEY (%4) REFERENCES %3 "
                      "(%4) ON UPDATE CASCADE ON DELETE CASCADE"_s.arg(
                          table, table.toLower(), link.header.toLower(), link.key));
        }
    }

    // Makes one key if the rows allow it and notes it in m_keysMade; otherwise reports why not and
    // leaves the rows alone.
    void addUniqueKey(const UniqueKey &key)
    {
        // On PostgreSQL a unique constraint has an index of the same name, which pg_class lists.
        // Finding it means the key is there and lines may be tied to it.
        if (m_db.dialect().isPostgres() &&
            m_db.scalar(u"SELECT COUNT(*) FROM pg_class WHERE relname = ?"_s, {key.name})
                    ->toLongLong() > 0) {
            m_keysMade << key.table + u'.' + key.columns;
            return;
        }
        // Checked beforehand so that the message can name the rows instead of passing on a
        // database error. GROUP BY puts nulls together, so two rows without an RNDT count as
        // sharing it.
        const QStringList twice = someValues(m_db,
            u"SELECT %1 FROM %2 GROUP BY %1 HAVING COUNT(*) > 1 ORDER BY %1"_s.arg(
                key.columns, key.table));
        if (!twice.isEmpty()) {
            m_report(upgradeText("%1 has rows that share %2 (%3). They are kept as they are; %2 "
                                 "is not made unique until they are told apart.")
                         .arg(key.table, key.columns, twice.join(u", "_s)));
            return;
        }
        try {
            Transaction transaction(m_db);
            // SQLite has no way to add a constraint to an existing table; a unique index enforces
            // the same rule and can also be the target of a foreign key.
            m_db.exec(m_db.dialect().isSQLite()
                    ? u"CREATE UNIQUE INDEX %1 ON %2 (%3)"_s.arg(key.name, key.table, key.columns)
                    : u"ALTER TABLE %2 ADD CONSTRAINT %1 UNIQUE (%3)"_s.arg(
                          key.name, key.table, key.columns));
            transaction.commit();
            // Noted after the commit, so canLink relies on nothing that was undone.
            m_keysMade << key.table + u'.' + key.columns;
        } catch (const DbError &error) {
            m_report(upgradeText("%1 could not be brought to the new layout: %2")
                         .arg(key.table, error.message()));
        }
    }

    // Held by reference: the database must outlive this object.
    Database &m_db;
    std::function<void(const QString &)> m_report;
    // Read by canLink as "PurchM.Crd" and the like, and filled as tables are handled, which is why
    // headers must come first.
    QSet<QString> m_keysMade; // "Table.Columns"
};

} // namespace

// Gives the bare SELECT, which views() uses as the body of QExpiryM. Items without a batch do not
// appear, since BatchExpiry is joined with INNER.
QString expiryListSelect()
{
    // Batches of items whose maker has no row (company 0) are listed as general items.
    return u"SELECT COALESCE(Company.ID, Stock.CMP) AS ID, COALESCE(Company.Name, 'General "
           "Items') AS CmpName, Stock.Code, Stock.Name, BatchExpiry.Batch, BatchExpiry.Qty, "
           "BatchExpiry.Units, BatchExpiry.ExpDate FROM Stock INNER JOIN BatchExpiry ON "
           "Stock.Code = BatchExpiry.Code LEFT OUTER JOIN Company ON Stock.CMP = Company.ID"_s;
}

// Runs in the order the objects depend on each other: tables, their indexes, the totals with their
// triggers, then the views. With ignoreErrors set it also serves to complete a database that has
// some of these already.
void createPharmacyTables(Database &db, bool ignoreErrors)
{
    const Dialect &d = db.dialect();
    QStringList statements;
    // The table texts need typed(); the statements from indexes() have no placeholders, and
    // stockMoveObjects resolves its own.
    for (const QString &table : tables())
        statements << typed(d, table);
    statements << indexes();
    for (const QString &column : {u"Code"_s, u"Name"_s})
        statements << d.searchIndexes(u"Stock"_s, column);
    statements << stockMoveObjects(d);
    runStatements(db, statements, ignoreErrors);
    createPharmacyViews(db, ignoreErrors);
}

// Sums the totals afresh from all stored lines. The two deletes must come first, since the inserts
// add to what they find and a second run would otherwise double the figures.
QStringList stockMovesFromLines()
{
    QStringList statements {u"DELETE FROM StockMoved"_s, u"DELETE FROM BatchMoved"_s};
    for (const MovedSource &source : movedSources()) {
        for (const auto &[target, keys] : {std::pair {u"StockMoved"_s, u"Code"_s},
                 std::pair {u"BatchMoved"_s, u"Code, Batch"_s}}) {
            QStringList sums;
            QStringList sets;
            for (qsizetype i = 0; i < source.totals.size(); ++i) {
                // Uses the trigger's amount with the table name in place of NEW, which gives
                // SUM(Purchase.Qty + Purchase.Bon).
                sums << u"SUM("_s + source.amounts.at(i).arg(source.table) + u')';
                // The sources fill one row in turn. For an item bought 10 + 2 and sold 3, Purchase
                // inserts it with Bought 12; Invoice then meets that row and makes SoldQty 0 + 3,
                // leaving Bought as it is.
                sets << source.totals.at(i) + u" = "_s + target + u'.' + source.totals.at(i) +
                        u" + excluded."_s + source.totals.at(i);
            }
            // "WHERE 1 = 1" keeps SQLite from reading ON CONFLICT as a join's ON.
            statements << u"INSERT INTO "_s + target + u" ("_s + keys + u", "_s +
                    source.totals.join(u", "_s) + u") SELECT "_s + keys + u", "_s +
                    sums.join(u", "_s) + u" FROM "_s + source.table + u" WHERE 1 = 1 GROUP BY "_s +
                    keys + u" ON CONFLICT ("_s + keys + u") DO UPDATE SET "_s + sets.join(u", "_s);
        }
    }
    return statements;
}

// For a database that already has its line tables: the totals and triggers are made first and then
// filled from the lines stored.
void createStockMoves(Database &db, bool ignoreErrors)
{
    runStatements(db, stockMoveObjects(db.dialect()) + stockMovesFromLines(), ignoreErrors);
}

// Needs the Supplier table, because the list ends with search indexes on its Name. In SuppAcc a
// serial SNO occurs once per supplier, and a line number EntSNO once per voucher.
void createSupplierLedgerTables(Database &db, bool ignoreErrors)
{
    const Dialect &d = db.dialect();
    runStatements(db,
        QStringList {
            typed(d,
                u"CREATE TABLE SuppAcc (SNO INTEGER NOT NULL, EntSNO INTEGER NOT NULL DEFAULT 1, "
                "Dat ${DATE} NOT NULL, RefNo INTEGER NOT NULL DEFAULT 0, SID INTEGER NOT NULL, "
                "Entry INTEGER NOT NULL, Details ${TEXT}, BillTot ${MONEY} NOT NULL DEFAULT 0, "
                "Debit ${MONEY} NOT NULL DEFAULT 0, Credit ${MONEY} NOT NULL DEFAULT 0, "
                "Ret ${MONEY} NOT NULL DEFAULT 0, Balance ${MONEY} NOT NULL DEFAULT 0, UID "
                "INTEGER, "
                "RNDT ${TEXT}, CompN ${TEXT}, Loc SMALLINT NOT NULL DEFAULT -1, "
                "CONSTRAINT uq_suppacc_entry UNIQUE (Entry, EntSNO), "
                "CONSTRAINT uq_suppacc_serial UNIQUE (SID, SNO))"_s),
            // The ledger's order, and a card's posting.
            u"CREATE INDEX ix_suppacc_ledger ON SuppAcc (SID, Dat, Entry, SNO)"_s,
            u"CREATE INDEX ix_suppacc_posting ON SuppAcc (RefNo, Loc)"_s,
            typed(d,
                u"CREATE TABLE TempSupp (LineKey ${AUTOKEY}, SNO INTEGER NOT NULL, SID INTEGER, "
                "Name ${TEXT}, Details ${TEXT}, Dat ${DATE}, PrevB ${MONEY}, Credit ${MONEY}, "
                "Debit ${MONEY}, Bal ${MONEY}, UID INTEGER NOT NULL, CompN ${TEXT} NOT NULL, "
                "Loc SMALLINT)"_s),
            u"CREATE INDEX ix_tempsupp_owner ON TempSupp (CompN, UID, SNO)"_s} +
            // The voucher's supplier search by name.
            d.searchIndexes(u"Supplier"_s, u"Name"_s),
        ignoreErrors);
}

// Handles two cases: no table of the layout exists, or some do. Problems with single tables go to
// `report` as readable text, and the upgrade carries on past them.
void upgradePharmacyTables(Database &db, const std::function<void(const QString &)> &report)
{
    QStringList older;
    for (const QString &create : tables()) {
        if (db.tableExists(tableNameOf(create)))
            older << create;
    }
    if (older.isEmpty()) {
        // A database without a pharmacy: all of it or nothing.
        try {
            // If this fails, the empty catch lets control reach the last call of the function,
            // which makes what it can with errors ignored.
            Transaction transaction(db);
            createPharmacyTables(db);
            transaction.commit();
            return;
        } catch (const DbError &) { }
    } else {
        // The views are made again below, over the tables as they are then.
        const QList<View> all = views(db.dialect());
        // Views go first because rebuild drops and recreates tables that they read.
        for (auto view = all.crbegin(); view != all.crend(); ++view)
            runStatements(db, {u"DROP VIEW IF EXISTS "_s + view->name}, true);
        // In the order of the tables: a document's header before its lines.
        PharmacyUpgrade upgrade(db, report);
        for (const QString &create : std::as_const(older))
            upgrade.bringToLayout(create);
    }
    // The tables the database lacks, every index, and the views.
    createPharmacyTables(db, true);
}

// Adds just the report indexes and makes the views anew, leaving tables and rows untouched.
void createPharmacyReportObjects(Database &db, bool ignoreErrors)
{
    runStatements(db, reportIndexes(), ignoreErrors);
    createPharmacyViews(db, ignoreErrors);
}

// Also the way to change a view: since the old ones are dropped first, an edited SELECT in views()
// takes effect when this runs.
void createPharmacyViews(Database &db, bool ignoreErrors)
{
    const QList<View> all = views(db.dialect());
    // Dropped newest first: a view may read one made before it.
    for (auto view = all.crbegin(); view != all.crend(); ++view)
        runStatements(db, {u"DROP VIEW IF EXISTS "_s + view->name}, true);
    // Forward order this time, so that InvRlog exists when InvLogR is made.
    for (const View &view : all)
        createViewChecked(
            db, view.name, u"CREATE VIEW "_s + view.name + u" AS "_s + view.select, ignoreErrors);
}

// The names are the same for every engine and only the SELECT texts depend on the dialect, so a
// SQLite dialect will do and no open database is needed.
QStringList pharmacyViewNames()
{
    QStringList names;
    for (const View &view : views(Dialect(Engine::SQLite)))
        names << view.name;
    return names;
}

} // namespace vireo::schema
