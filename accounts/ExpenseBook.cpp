/*
 * Stores expenses, expense heads and charge heads, and builds the queries and headings that list
 * them. The save functions that take an optional number share one pattern: inside a transaction
 * they look for the row under its key, update it when it exists, and otherwise let allocateNumber
 * pick a number around the insert. The expense list, total and report take the same
 * ExpenseCriteria, and list and total both go through expenseFilter, so they cover the same rows.
 * Query builders return SQL together with its values, which must stay in the order of the
 * placeholders.
 */
#include "ExpenseBook.h"

#include "DataHelpers.h"
#include "db/NumberAllocator.h"
#include "db/Transaction.h"

namespace vireo {

using namespace Qt::StringLiterals;

qint64 nextExpenseNumber(Database &db)
{
    return NextNumber(db, u"Exp"_s, u"SNO"_s);
}

// A number that no longer has a row, for instance because the expense was deleted meanwhile, does
// not fail: the expense is inserted under a newly allocated number. Callers must therefore use the
// returned number, not the one they passed in.
qint64 saveExpense(Database &db, const Expense &e)
{
    const QVariant headName =
        LookupValue(db, u"ExpHead"_s, u"HName"_s, u"EHd = ?"_s, {e.head}).valueOr(QString());
    // Shared by the UPDATE and the INSERT, which name these six columns in the same order and take
    // the number as the last placeholder. A new column has to be added to both statements before
    // SNO. An unknown head is stored with an empty name.
    const QVariantList values {e.date, e.head, headName, e.details, e.amount.toString(4), e.user};
    Transaction transaction(db);
    qint64 number = 0;
    if (e.number && HasRowsWhere(db, u"Exp"_s, u"SNO"_s, u"SNO = ?"_s, {*e.number})) {
        number = *e.number;
        db.exec(u"UPDATE Exp SET Dat = ?, EHd = ?, HName = ?, Details = ?, Amount = ?, UID = ? "
                "WHERE SNO = ?"_s,
            values + QVariantList {number});
    } else {
        // The number shown was a preview: another workstation may have saved meanwhile.
        number = allocateNumber(db, {u"Exp"_s, u"SNO"_s, {}, {}}, [&](qint64 n) {
            db.exec(u"INSERT INTO Exp (Dat, EHd, HName, Details, Amount, UID, SNO) "
                    "VALUES (?, ?, ?, ?, ?, ?, ?)"_s,
                values + QVariantList {n});
        });
    }
    transaction.commit();
    return number;
}

void deleteExpense(Database &db, qint64 number)
{
    db.exec(u"DELETE FROM Exp WHERE SNO = ?"_s, {number});
}

// Clause and value are appended together for each criterion, so placeholders and values stay in
// step. With a head and a user but no dates the result is "EHd = ? AND UID = ?" with two values.
// Both dates are inclusive.
std::pair<QString, QVariantList> expenseFilter(const ExpenseCriteria &criteria)
{
    QStringList clauses;
    QVariantList values;
    if (criteria.dates) {
        clauses << u"Dat >= ? AND Dat <= ?"_s;
        values << criteria.dates->first << criteria.dates->second;
    }
    if (criteria.head) {
        clauses << u"EHd = ?"_s;
        values << *criteria.head;
    }
    if (criteria.user) {
        clauses << u"UID = ?"_s;
        values << *criteria.user;
    }
    return {clauses.join(u" AND "_s), values};
}

Decimal expenseTotal(Database &db, const ExpenseCriteria &criteria)
{
    const auto [where, values] = expenseFilter(criteria);
    // WHERE is added only for a non-empty filter; without criteria the sum runs over the whole
    // table.
    return SumQueryValue(db,
        u"SELECT Amount FROM Exp"_s + (where.isEmpty() ? QString() : u" WHERE "_s + where), values);
}

std::pair<QString, QVariantList> expensesFromQuery(const QDate &from)
{
    return {u"SELECT SNO, Dat AS Dated, EHd AS HD, HName AS Name, Details, Amount FROM Exp "
            "WHERE Dat >= ? ORDER BY SNO"_s,
        {from}};
}

std::pair<QString, QVariantList> expenseSearchQuery(const ExpenseCriteria &criteria)
{
    const auto [where, values] = expenseFilter(criteria);
    return {u"SELECT SNO, Dat AS Dated, EHd AS HD, HName AS Name, Details, Amount, UID FROM Exp"_s +
            (where.isEmpty() ? QString() : u" WHERE "_s + where) + u" ORDER BY SNO"_s,
        values};
}

// The entries are the texts shown for head and user; they are used only when the matching
// criterion is set, so a text left over in an unused field still prints as "All".
QStringList expenseReportHeadings(
    const ExpenseCriteria &criteria, const QString &headEntry, const QString &userEntry)
{
    const QString dates = criteria.dates
        ? u"From : "_s + criteria.dates->first.toString(u"dd/MM/yyyy"_s) + u"   To : "_s +
            criteria.dates->second.toString(u"dd/MM/yyyy"_s)
        : u"All"_s;
    return {u"Date  : "_s + dates, u"Exp. Head  : "_s + (criteria.head ? headEntry : u"All"_s),
        u"User Name : "_s + (criteria.user ? userEntry : u"All"_s)};
}

// Only ExpHead changes here. Expenses carry their own copy of the name, so those saved earlier
// keep the old one until they are saved again.
void saveExpenseHead(Database &db, qint64 code, const QString &name)
{
    Transaction transaction(db);
    if (HasRowsWhere(db, u"ExpHead"_s, u"EHd"_s, u"EHd = ?"_s, {code}))
        db.exec(u"UPDATE ExpHead SET HName = ? WHERE EHd = ?"_s, {name.trimmed(), code});
    else
        db.exec(u"INSERT INTO ExpHead (EHd, HName) VALUES (?, ?)"_s, {code, name.trimmed()});
    transaction.commit();
}

QString chargeKindTitle(ChargeKind kind)
{
    switch (kind) {
    case ChargeKind::XRay:
        return u"X-RAY LIST"_s;
    case ChargeKind::SpecialDiagnostics:
        return u"Special Diagnostics"_s;
    case ChargeKind::GeneralCharges:
        return u"General Expenses"_s;
    }
    // Reached only by a value outside the three enumerators, such as one cast from an integer.
    return {};
}

// Numbers run separately within each kind, so a head is identified by AccTID and SNO together;
// X-ray head 4 and general head 4 are different rows.
qint64 nextChargeHeadNumber(Database &db, ChargeKind kind)
{
    return NextNumberWhere(db, u"SubAccounts"_s, u"SNO"_s, u"AccTID = ?"_s, {int(kind)});
}

qint64 saveChargeHead(Database &db, const ChargeHead &head)
{
    // The default-load flag is forced to 0 for the other kinds, whatever the caller set.
    const QVariantList values {head.name.trimmed(), head.amount.toString(4),
        head.kind == ChargeKind::GeneralCharges && head.loadByDefault ? 1 : 0};
    Transaction transaction(db);
    qint64 number = 0;
    if (head.number &&
        HasRowsWhere(db, u"SubAccounts"_s, u"SNO"_s, u"AccTID = ? AND SNO = ?"_s,
            {int(head.kind), *head.number})) {
        number = *head.number;
        db.exec(u"UPDATE SubAccounts SET ExpName = ?, Amount = ?, LDef = ? "
                "WHERE AccTID = ? AND SNO = ?"_s,
            values + QVariantList {int(head.kind), number});
    } else {
        // The same AccTID condition limits the number series and is written by the insert, so the
        // new number is counted within the head's own kind.
        number = allocateNumber(
            db, {u"SubAccounts"_s, u"SNO"_s, u"AccTID = ?"_s, {int(head.kind)}}, [&](qint64 n) {
                db.exec(u"INSERT INTO SubAccounts (ExpName, Amount, LDef, AccTID, SNO) "
                        "VALUES (?, ?, ?, ?, ?)"_s,
                    values + QVariantList {int(head.kind), n});
            });
    }
    transaction.commit();
    return number;
}

std::pair<QString, QVariantList> chargeHeadListQuery(
    const Dialect &dialect, ChargeKind kind, const QString &search)
{
    QString sql = u"SELECT AccTID, SNO, ExpName AS Expression, Amount, LDef FROM SubAccounts "
                  "WHERE AccTID = ?"_s;
    QVariantList values {int(kind)};
    // A blank search adds no condition and lists the whole kind. Otherwise the pattern follows the
    // kind in the values, as its placeholder does in the SQL.
    if (!search.trimmed().isEmpty()) {
        sql += u" AND "_s + dialect.likePredicate(u"ExpName"_s);
        values << Dialect::containsPattern(search.trimmed());
    }
    return {sql + u" ORDER BY SNO"_s, values};
}

std::optional<QString> chargeHeadDeleteRefusal(Database &db, ChargeKind kind, qint64 number)
{
    const QString billed =
        u"This Head Can not be deleted. Some records are attached to the Exp Head."_s;
    // For head 5 the X-ray check looks for ACTNo 1 with RefNo 5, while the general charges check
    // looks for SNO2 5 under account 119 or 3. A database error counts as billed, so a head is not
    // released when its use could not be checked.
    try {
        // Where billing posts: X-ray and special diagnostics with the kind as account and the
        // head as reference; general charges as account 119, default charges as account 3,
        // both with the head in SNO2.
        const bool used = kind == ChargeKind::GeneralCharges
            ? HasRowsWhere(db, u"PAccount"_s, u"SNO"_s,
                  u"(ACTNo = 119 OR ACTNo = 3) AND SNO2 = ?"_s, {number})
            : HasRowsWhere(
                  db, u"PAccount"_s, u"SNO"_s, u"ACTNo = ? AND RefNo = ?"_s, {int(kind), number});
        if (used)
            return billed;
    } catch (const DbError &) {
        return billed;
    }
    return std::nullopt;
}

// Deletes without checking for billed records; chargeHeadDeleteRefusal has to be asked first.
void deleteChargeHead(Database &db, ChargeKind kind, qint64 number)
{
    db.exec(u"DELETE FROM SubAccounts WHERE AccTID = ? AND SNO = ?"_s, {int(kind), number});
}

} // namespace vireo
