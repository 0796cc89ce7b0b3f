#include "PharmacySchema.h"

#include "SchemaTools.h"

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

const QString kBuyingHeaderColumns =
    u"Crd INTEGER PRIMARY KEY, RNDT ${TEXT} NOT NULL UNIQUE, Dat ${DATE}, "
    "SID INTEGER NOT NULL DEFAULT 0, RefNO ${TEXT}, CompN ${TEXT}, UID INTEGER"_s;

const QString kSaleLineColumns =
    u"SNO INTEGER NOT NULL, RNDT ${TEXT}, Code ${TEXT} NOT NULL, Name ${TEXT}, "
    "Batch ${TEXT} NOT NULL DEFAULT '', STP ${MONEY} NOT NULL DEFAULT 0, "
    "Qty INTEGER NOT NULL DEFAULT 0, Units INTEGER NOT NULL DEFAULT 0, "
    "Stax ${MONEY} NOT NULL DEFAULT 0, Disc ${MONEY} NOT NULL DEFAULT 0, "
    "Net ${MONEY} NOT NULL DEFAULT 0, Pack INTEGER NOT NULL DEFAULT 1, "
    "Cost ${MONEY} NOT NULL DEFAULT 0, TP ${MONEY} NOT NULL DEFAULT 0, "
    "Profit ${MONEY} NOT NULL DEFAULT 0"_s;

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

const QString kSaleScratchColumns =
    u"LineKey ${AUTOKEY}, sno INTEGER NOT NULL, code ${TEXT}, Name ${TEXT}, Batch ${TEXT}, "
    "STP ${MONEY}, TP ${MONEY}, Qty INTEGER, Units INTEGER, Pack INTEGER, Disc ${MONEY}, "
    "Stax ${MONEY}, Net ${MONEY}, Cost ${MONEY}, Profit ${MONEY}, UID INTEGER NOT NULL, "
    "compN ${TEXT} NOT NULL, PID INTEGER"_s;

QString lineTable(
    const QString &table, const QString &columns, const QString &header, const QString &key)
{
    // Lines go with their header when it is deleted.
    return u"CREATE TABLE "_s + table + u" ("_s + columns + u", "_s + key +
        u" INTEGER NOT NULL REFERENCES "_s + header + u" ("_s + key +
        u") ON UPDATE CASCADE ON DELETE CASCADE, PRIMARY KEY ("_s + key + u", SNO))"_s;
}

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
    list << u"CREATE INDEX ix_invm_pid ON InvM (PID)"_s;
    for (const QString &scratch : {u"TempPurch"_s, u"TempPR"_s, u"TempInv"_s, u"TempInvR"_s})
        list << u"CREATE INDEX ix_%1_owner ON %2 (compN, UID, sno)"_s.arg(
            scratch.toLower(), scratch);
    return list;
}

struct View
{
    QString name;
    QString select;
};

QList<View> views(const Dialect &d)
{
    const QString invTime = d.dateTimeText(u"InvM.Dat"_s, u"InvM.InvTime"_s);
    const QString retTime = d.dateTimeText(u"InvR.Dat"_s, u"InvR.InvTime"_s);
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
                u" AS TM, InvM.Net + InvM.DiscAmount AS GTotal, InvM.DiscAmount AS DiscAmt, "
                "InvM.Net AS NetTotal FROM InvM LEFT OUTER JOIN Patients ON InvM.PID = "
                "Patients.PID UNION ALL SELECT 'R', InvR.InvNo, InvR.PID, Patients.PName, "
                "InvR.Dat, InvR.InvTime, "_s +
                retTime +
                u", -(InvR.Net + InvR.DiscAmount), -InvR.DiscAmount, -InvR.Net FROM InvR "
                "LEFT OUTER JOIN Patients ON InvR.PID = Patients.PID"_s},
        {u"StockPurchase"_s,
            u"SELECT PurchM.Dat, Purchase.Crd, Purchase.Code, Purchase.Name, Purchase.Qty, "
            "Purchase.Bon, Purchase.Disc, Purchase.Net, Stock.CMP AS cmp, PurchM.SID AS sID, "
            "1 AS categ FROM Purchase INNER JOIN PurchM ON Purchase.Crd = PurchM.Crd "
            "LEFT OUTER JOIN Stock ON Purchase.Code = Stock.Code UNION ALL "
            "SELECT PRetM.Dat, PReturn.Crd, PReturn.Code, PReturn.Name, -PReturn.Qty, "
            "-PReturn.Bon, PReturn.Disc, -PReturn.Net, Stock.CMP, PRetM.SID, 2 FROM PReturn "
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

} // namespace

QString expiryListSelect()
{
    // Batches of items whose maker has no row (company 0) are listed as general items.
    return u"SELECT COALESCE(Company.ID, Stock.CMP) AS ID, COALESCE(Company.Name, 'General "
           "Items') AS CmpName, Stock.Code, Stock.Name, BatchExpiry.Batch, BatchExpiry.Qty, "
           "BatchExpiry.Units, BatchExpiry.ExpDate FROM Stock INNER JOIN BatchExpiry ON "
           "Stock.Code = BatchExpiry.Code LEFT OUTER JOIN Company ON Stock.CMP = Company.ID"_s;
}

void createPharmacyTables(Database &db, bool ignoreErrors)
{
    const Dialect &d = db.dialect();
    QStringList statements;
    for (const QString &table : tables())
        statements << typed(d, table);
    statements << indexes();
    for (const QString &column : {u"Code"_s, u"Name"_s})
        statements << d.searchIndexes(u"Stock"_s, column);
    runStatements(db, statements, ignoreErrors);
    createPharmacyViews(db, ignoreErrors);
}

void createPharmacyViews(Database &db, bool ignoreErrors)
{
    const QList<View> all = views(db.dialect());
    // Dropped newest first: a view may read one made before it.
    for (auto view = all.crbegin(); view != all.crend(); ++view)
        runStatements(db, {u"DROP VIEW IF EXISTS "_s + view->name}, true);
    for (const View &view : all)
        createViewChecked(
            db, view.name, u"CREATE VIEW "_s + view.name + u" AS "_s + view.select, ignoreErrors);
}

QStringList pharmacyViewNames()
{
    QStringList names;
    for (const View &view : views(Dialect(Engine::SQLite)))
        names << view.name;
    return names;
}

} // namespace vireo::schema
