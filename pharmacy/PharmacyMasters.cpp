/*
 * Maintains the company and supplier master records: listing, loading, saving, deleting and
 * copying companies into the supplier table. Loads, saves, deletes and report queries start with
 * require(), which throws unless the user holds the matching right in the medicine section, while
 * the plain lookups check none. A save without an id gets its number from allocateNumber(), and
 * one with an id updates the row or inserts it. Deletes repeat their in-use checks inside a
 * transaction, and those checks answer "in use" when they cannot be completed.
 */
#include "PharmacyMasters.h"

#include "CommandRunner.h"
#include "DataHelpers.h"
#include "Settings.h"
#include "db/NumberAllocator.h"
#include "db/Transaction.h"

#include <QSet>

namespace vireo {

using namespace Qt::StringLiterals;

namespace {

// Trims the text and puts the given filler in place of a blank, so that columns such as Address do
// not receive an empty string.
QString orText(const QString &text, const QString &empty)
{
    const QString trimmed = text.trimmed();
    return trimmed.isEmpty() ? empty : trimmed;
}

// Makes names comparable regardless of case and outer spaces: " Acme " and "ACME" share one key. A
// null name gives the empty key.
QString nameKey(const QVariant &name)
{
    return name.toString().trimmed().toUpper();
}

// Reads by position, so the order must match kCompanyColumns.
Company companyFrom(const QSqlQuery &row)
{
    return {row.value(0).toLongLong(), row.value(1).toString(), row.value(2).toString(),
        row.value(3).toString(), row.value(4).toString()};
}

// Reads by position from kSupplierColumns. A balance that cannot be converted, null included,
// becomes a default Decimal.
Supplier supplierFrom(const QSqlQuery &row)
{
    return {row.value(0).toLongLong(), row.value(1).toString(), row.value(2).toString(),
        row.value(3).toString(), Decimal::fromVariant(row.value(4)).value_or(Decimal())};
}

const QString kCompanyColumns = u"SELECT ID, Name, SHtName, Address, Contact FROM Company"_s;
const QString kSupplierColumns = u"SELECT SID, Name, Address, Contact, Balance FROM Supplier"_s;

} // namespace

QString defaultSupplierCopyCode()
{
    return u"083"_s;
}

// A blank or missing setting falls back to the default code, so a code is always in force. The
// value is trimmed here, as it is on saving and on comparing.
QString supplierCopyCode(Database &db)
{
    const QString stored =
        SettingValue(db, SupplierCopyCodeRow, u"Valu1"_s).valueOr(QVariant()).toString().trimmed();
    return stored.isEmpty() ? defaultSupplierCopyCode() : stored;
}

// Storing a blank text brings the default code back into use, because supplierCopyCode() treats
// blank as not set.
void setSupplierCopyCode(Database &db, const QString &code)
{
    WriteSetting(db, SupplierCopyCodeRow, u"Valu1"_s, code.trimmed());
}

PharmacyMasters::PharmacyMasters(Database &db, const SectionRights &rights)
    : m_db(db)
    , m_rights(rights)
{ }

// Callers run this before their first statement, so a refusal leaves the database untouched.
void PharmacyMasters::require(Flag flag) const
{
    if (!m_rights.has(MedicineSection, flag))
        throw CommandRefused(refusalTitle(Refusal::NotGranted), refusalText(Refusal::NotGranted));
}

// Reserves nothing. A save without an id does not take this number but has allocateNumber() pick
// one at that moment.
qint64 PharmacyMasters::nextCompanyId()
{
    return NextNumber(m_db, u"Company"_s, u"ID"_s);
}

qint64 PharmacyMasters::nextSupplierId()
{
    return NextNumber(m_db, u"Supplier"_s, u"SID"_s);
}

// A search matches the beginning of the name, and an empty search lists every company. Pattern and
// condition are added together, so the number of bound values fits the statement. Companies of
// equal name are ordered by ID, which keeps the list stable.
QList<Company> PharmacyMasters::companies(const QString &search, CompanyOrder order)
{
    QString sql = kCompanyColumns;
    QVariantList values;
    if (!search.isEmpty()) {
        sql += u" WHERE "_s + m_db.dialect().likePredicate(u"Name"_s);
        values << Dialect::prefixPattern(search);
    }
    sql += order == CompanyOrder::Name ? u" ORDER BY Name, ID"_s : u" ORDER BY ID"_s;
    QSqlQuery rows = m_db.exec(sql, values);
    QList<Company> list;
    while (rows.next())
        list << companyFrom(rows);
    return list;
}

QList<Supplier> PharmacyMasters::suppliers()
{
    QSqlQuery rows = m_db.exec(kSupplierColumns + u" ORDER BY SID"_s);
    QList<Supplier> list;
    while (rows.next())
        list << supplierFrom(rows);
    return list;
}

// Checks no right. loadCompany() is the variant that asks for the edit right first.
std::optional<Company> PharmacyMasters::company(qint64 id)
{
    QSqlQuery row = m_db.exec(kCompanyColumns + u" WHERE ID = ?"_s, {id});
    if (!row.next())
        return std::nullopt;
    return companyFrom(row);
}

std::optional<Supplier> PharmacyMasters::supplier(qint64 id)
{
    QSqlQuery row = m_db.exec(kSupplierColumns + u" WHERE SID = ?"_s, {id});
    if (!row.next())
        return std::nullopt;
    return supplierFrom(row);
}

std::optional<Company> PharmacyMasters::loadCompany(qint64 id)
{
    require(Flag::REDT);
    return company(id);
}

std::optional<Supplier> PharmacyMasters::loadSupplier(qint64 id)
{
    require(Flag::REDT);
    return supplier(id);
}

// Both paths share the insert below, which takes the id as an argument: one path passes a freshly
// allocated number, the other the id the caller supplied.
qint64 PharmacyMasters::saveCompany(const Company &company)
{
    require(Flag::RSav);
    const QString name = company.name.trimmed();
    const QString address = orText(company.address, u" "_s);
    const QString contact = orText(company.contact, u"00"_s);
    // Keeps at most three characters after trimming: " Medico" is stored as "Med".
    const QString shortName = company.shortName.trimmed().left(3);
    const auto insert = [&](qint64 id) {
        m_db.exec(u"INSERT INTO Company (ID, Name, Address, Contact, SHtName) "
                  "VALUES (?, ?, ?, ?, ?)"_s,
            {id, name, address, contact, shortName});
    };
    // allocateNumber() passes the number it picked to the insert and returns it, so the caller
    // learns the new id.
    if (!company.id)
        return allocateNumber(m_db, {u"Company"_s, u"ID"_s, {}, {}}, insert);

    const qint64 id = *company.id;
    // Keeps the existence check and the write that depends on it in one transaction.
    Transaction transaction(m_db);
    // An id that is not in the table is inserted under that same id instead of being refused.
    if (HasRowsWhere(m_db, u"Company"_s, u"ID"_s, u"ID = ?"_s, {id}))
        m_db.exec(u"UPDATE Company SET Name = ?, Address = ?, Contact = ?, SHtName = ? "
                  "WHERE ID = ?"_s,
            {name, address, contact, shortName, id});
    else
        insert(id);
    transaction.commit();
    return id;
}

// The balance in the argument is ignored: a new supplier starts at 0, and an update leaves the
// stored balance alone. A blank contact becomes a space here, not the "00" used for companies.
qint64 PharmacyMasters::saveSupplier(const Supplier &supplier)
{
    require(Flag::RSav);
    const QString name = supplier.name.trimmed();
    const QString address = orText(supplier.address, u" "_s);
    const QString contact = orText(supplier.contact, u" "_s);
    const auto insert = [&](qint64 id) {
        m_db.exec(u"INSERT INTO Supplier (SID, Name, Address, Contact, Balance) "
                  "VALUES (?, ?, ?, ?, 0)"_s,
            {id, name, address, contact});
    };
    if (!supplier.id)
        return allocateNumber(m_db, {u"Supplier"_s, u"SID"_s, {}, {}}, insert);

    const qint64 id = *supplier.id;
    Transaction transaction(m_db);
    if (HasRowsWhere(m_db, u"Supplier"_s, u"SID"_s, u"SID = ?"_s, {id}))
        m_db.exec(u"UPDATE Supplier SET Name = ?, Address = ?, Contact = ? WHERE SID = ?"_s,
            {name, address, contact, id});
    else
        insert(id);
    transaction.commit();
    return id;
}

std::optional<QString> PharmacyMasters::companyRefusalInside(qint64 id)
{
    try {
        // Sale, purchase-return and purchase lines of its items, then the items themselves.
        for (const QString &lines : {u"Invoice"_s, u"PReturn"_s, u"Purchase"_s}) {
            if (HasRows(m_db,
                    u"SELECT "_s + lines + u".Code FROM "_s + lines + u" INNER JOIN Stock ON "_s +
                        lines + u".Code = Stock.Code WHERE Stock.CMP = ?"_s,
                    {id}))
                return CompanyInUseText;
        }
        if (HasRowsWhere(m_db, u"Stock"_s, u"Code"_s, u"CMP = ?"_s, {id}))
            return CompanyInUseText;
    } catch (const DbError &) {
        // A check that could not be made counts as in use, so a database error blocks the delete
        // rather than letting it through.
        return CompanyInUseText;
    }
    return std::nullopt;
}

std::optional<QString> PharmacyMasters::supplierRefusalInside(qint64 id)
{
    try {
        // Purchase returns and purchases are looked up by their header rows, which hold the
        // supplier id directly, so no join is needed.
        if (HasRowsWhere(m_db, u"PRetM"_s, u"Crd"_s, u"SID = ?"_s, {id}) ||
            HasRowsWhere(m_db, u"PurchM"_s, u"Crd"_s, u"SID = ?"_s, {id}))
            return SupplierInUseText;
        // The ledger tables come with the accounts screens; a database without them has no
        // postings. Asking first keeps a failed statement from ending the transaction.
        if (m_db.tableExists(u"SuppAcc"_s) &&
            HasRows(m_db, u"SELECT SID FROM SuppAcc WHERE SID = ?"_s, {id}))
            return SupplierInUseText;
        if (m_db.tableExists(u"AccTransactions"_s) &&
            HasRows(m_db, u"SELECT PerID FROM AccTransactions WHERE AccTID = 104 AND PerID = ?"_s,
                {id}))
            return SupplierInUseText;
    } catch (const DbError &) {
        // As for companies, a failed check refuses the delete.
        return SupplierInUseText;
    }
    return std::nullopt;
}

// Answers for the present moment, without a lock. Records may be added afterwards, which is why
// deleteCompany() asks again inside its own transaction.
std::optional<QString> PharmacyMasters::companyDeleteRefusal(qint64 id)
{
    return companyRefusalInside(id);
}

std::optional<QString> PharmacyMasters::supplierDeleteRefusal(qint64 id)
{
    return supplierRefusalInside(id);
}

std::optional<QString> PharmacyMasters::deleteCompany(qint64 id)
{
    require(Flag::Rdlt);
    Transaction transaction(m_db);
    // Selects the company's row with the dialect's locking clause before the checks, so that check
    // and delete act on a row held by this transaction.
    m_db.exec(u"SELECT ID FROM Company WHERE ID = ?"_s + m_db.dialect().forUpdateClause(), {id});
    // Returns without a commit. Nothing has been written at this point, so there is nothing to
    // keep.
    if (auto refusal = companyRefusalInside(id))
        return refusal;
    m_db.exec(u"DELETE FROM Company WHERE ID = ?"_s, {id});
    transaction.commit();
    return std::nullopt;
}

// Follows the same order as deleteCompany(): right, row lock, check, delete, commit. An id that
// does not exist passes the checks, deletes nothing and returns no refusal.
std::optional<QString> PharmacyMasters::deleteSupplier(qint64 id)
{
    require(Flag::Rdlt);
    Transaction transaction(m_db);
    m_db.exec(u"SELECT SID FROM Supplier WHERE SID = ?"_s + m_db.dialect().forUpdateClause(), {id});
    if (auto refusal = supplierRefusalInside(id))
        return refusal;
    m_db.exec(u"DELETE FROM Supplier WHERE SID = ?"_s, {id});
    transaction.commit();
    return std::nullopt;
}

// No value means the code did not match, while 0 means the copy ran and found nothing to add. With
// a supplier ACME and the companies "Acme ", "Beta" and "BETA", one supplier is added for Beta. If
// SID 0 is absent, the General row makes the result 2.
std::optional<int> PharmacyMasters::copyCompaniesToSuppliers(const QString &accessCode)
{
    if (accessCode.trimmed() != supplierCopyCode(m_db))
        return std::nullopt;
    Transaction transaction(m_db);
    // Two copies at once would otherwise both add the same company.
    lockNumberSeries(m_db, u"Supplier.SID"_s);
    // Holds the keys of all existing suppliers, so each company is compared in memory without a
    // query of its own.
    QSet<QString> names;
    QSqlQuery stored = m_db.exec(u"SELECT Name FROM Supplier"_s);
    while (stored.next())
        names.insert(nameKey(stored.value(0)));

    struct Source
    {
        // Kept as QVariant so that a null address or contact is copied as null. The fillers of
        // saveSupplier() are not applied here.
        QVariant name, address, contact;
    };
    // The companies are read completely before the first insert, so no open result set is being
    // walked while new rows are written.
    QList<Source> companies;
    QSqlQuery rows = m_db.exec(u"SELECT Name, Address, Contact FROM Company ORDER BY ID"_s);
    while (rows.next())
        companies.append({rows.value(0), rows.value(1), rows.value(2)});

    int added = 0;
    for (const Source &company : std::as_const(companies)) {
        const QString key = nameKey(company.name);
        if (names.contains(key))
            continue;
        allocateNumber(m_db, {u"Supplier"_s, u"SID"_s, {}, {}}, [&](qint64 sid) {
            m_db.exec(u"INSERT INTO Supplier (SID, Name, Address, Contact, Balance) "
                      "VALUES (?, ?, ?, ?, 0)"_s,
                {sid, company.name, company.address, company.contact});
        });
        // Recording the key right away makes a later company of the same name count as already
        // present.
        names.insert(key);
        ++added;
    }
    // SID 0 is written with a fixed number instead of an allocated one, and it counts towards the
    // returned total.
    if (!HasRowsWhere(m_db, u"Supplier"_s, u"SID"_s, u"SID = 0"_s)) {
        m_db.exec(u"INSERT INTO Supplier (SID, Name, Address, Contact, Balance) "
                  "VALUES (0, 'General', 'Local', '000', 0)"_s);
        ++added;
    }
    // All additions become permanent together, so a failure partway does not leave half of the
    // companies copied.
    transaction.commit();
    return added;
}

// Returns the statement for the caller to run. SHtName comes last here, unlike in kCompanyColumns,
// so companyFrom() cannot read these rows.
QString PharmacyMasters::companyReportQuery() const
{
    require(Flag::RRPt);
    return u"SELECT ID, Name, Address, Contact, SHtName FROM Company ORDER BY ID"_s;
}

// Checks no right, unlike supplierReportQuery(), which wraps the same statement behind the report
// right.
QString supplierBalancesQuery()
{
    return u"SELECT SID, Name, Address, Contact, Balance FROM Supplier ORDER BY SID"_s;
}

QString PharmacyMasters::supplierReportQuery() const
{
    require(Flag::RRPt);
    return supplierBalancesQuery();
}

} // namespace vireo
