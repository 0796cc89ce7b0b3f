/*
 * Stores, loads and deletes department and consultant rows and picks the numbers for new ones.
 * Both save functions hand saveRow an insert and an update; it chooses between them inside one
 * transaction and returns the number used. The delete functions make no check of their own, so a
 * caller has to ask the matching refusal function first.
 */
#include "MasterData.h"

#include "DataHelpers.h"
#include "db/NumberAllocator.h"
#include "db/Transaction.h"

namespace vireo {

using namespace Qt::StringLiterals;

namespace {

// Blank text such as "  " becomes "..", while " MD " is stored as "MD".
QString orDots(const QString &text)
{
    const QString trimmed = text.trimmed();
    return trimmed.isEmpty() ? u".."_s : trimmed;
}

// The key is joined into the SQL text, so it has to be a column name from the code; only id is
// bound as a value.
bool exists(Database &db, const QString &table, const QString &key, qint64 id)
{
    return HasRowsWhere(db, table, key, key + u" = ?"_s, {id});
}

// Writes a row under `id` when it is the row to change; a new row takes the proposed number,
// or the next free one when that was taken meanwhile.
qint64 saveRow(Database &db, const QString &table, const QString &key, qint64 id, SaveAs mode,
    const std::function<void(qint64)> &insert, const std::function<void(qint64)> &update)
{
    Transaction transaction(db);
    qint64 saved = id;
    // Existing mode with a number that has no row falls through to the insert, so a typed 12 that
    // is still free becomes new row 12.
    if (mode == SaveAs::Existing && exists(db, table, key, id)) {
        update(id);
    } else {
        bool first = true;
        saved = allocateWithRetry(
            db,
            [&] {
                // The proposed number gets one try, and only if it is positive and still free.
                // With rows 1 to 8 in use, a proposed 7 is passed over and 9 is taken. A later
                // call skips the proposal and asks the table again.
                const qint64 wanted = first && id > 0 && !exists(db, table, key, id)
                    ? id
                    : FirstFreeNumber(db, table, key, 1);
                first = false;
                return wanted;
            },
            insert);
    }
    // An exception from the update or the insert leaves before this line, so no number is returned
    // for a row that was not stored.
    transaction.commit();
    return saved;
}

} // namespace

qint64 proposedDepartmentId(Database &db)
{
    return FirstFreeNumber(db, u"Departments"_s, u"DepID"_s, 1);
}

qint64 proposedConsultantId(Database &db)
{
    return FirstFreeNumber(db, u"Consultants"_s, u"DID"_s, 1);
}

qint64 saveDepartment(Database &db, const Department &department, SaveAs mode)
{
    const QString name = department.name.trimmed();
    return saveRow(
        db, u"Departments"_s, u"DepID"_s, department.id, mode,
        [&](qint64 id) {
            db.exec(u"INSERT INTO Departments (DepID, DepName) VALUES (?, ?)"_s, {id, name});
        },
        [&](qint64 id) {
            // Values bind by position: the name comes first here, the id first in the insert.
            db.exec(u"UPDATE Departments SET DepName = ? WHERE DepID = ?"_s, {name, id});
        });
}

qint64 saveConsultant(Database &db, const Consultant &c, SaveAs mode)
{
    // The order has to match the question marks of both statements below. The id is appended last,
    // which is why DID also ends the insert's column list.
    const QVariantList values {c.name.trimmed().toUpper(), c.departmentId,
        c.professionalTag.trimmed(), orDots(c.degree), orDots(c.pmdc), c.fee, c.active ? 1 : 0};
    return saveRow(
        db, u"Consultants"_s, u"DID"_s, c.id, mode,
        [&](qint64 id) {
            db.exec(u"INSERT INTO Consultants (DName, DepID, profTag, Degree, PMDC, Fee, Act, DID) "
                    "VALUES (?, ?, ?, ?, ?, ?, ?, ?)"_s,
                values + QVariantList {id});
        },
        [&](qint64 id) {
            db.exec(u"UPDATE Consultants SET DName = ?, DepID = ?, profTag = ?, Degree = ?, "
                    "PMDC = ?, Fee = ?, Act = ? WHERE DID = ?"_s,
                values + QVariantList {id});
        });
}

std::optional<QString> departmentDeleteRefusal(Database &db, qint64 id)
{
    try {
        // A department still named by a consultant or by a visit stays.
        if (HasRowsWhere(db, u"Consultants"_s, u"DID"_s, u"DepID = ?"_s, {id}) ||
            HasRowsWhere(db, u"PHistory"_s, u"SNO"_s, u"DepID = ?"_s, {id}))
            return DepartmentInUseText;
    } catch (const DbError &) {
        // A failed query gives the same text as a real use, so the caller cannot tell the two
        // apart.
        return DepartmentInUseText;
    }
    return std::nullopt;
}

std::optional<QString> consultantDeleteRefusal(Database &db, qint64 id)
{
    try {
        if (HasRowsWhere(db, u"PHistory"_s, u"SNO"_s, u"DID = ?"_s, {id}))
            return ConsultantInUseText;
    } catch (const DbError &) {
        return ConsultantInUseText;
    }
    return std::nullopt;
}

void deleteDepartment(Database &db, qint64 id)
{
    db.exec(u"DELETE FROM Departments WHERE DepID = ?"_s, {id});
}

void deleteConsultant(Database &db, qint64 id)
{
    db.exec(u"DELETE FROM Consultants WHERE DID = ?"_s, {id});
}

std::optional<Consultant> loadConsultant(Database &db, qint64 id)
{
    QSqlQuery row = db.exec(u"SELECT DID, DName, DepID, profTag, Degree, PMDC, Fee, Act "
                            "FROM Consultants WHERE DID = ?"_s,
        {id});
    if (!row.next())
        return std::nullopt;
    // The fields are filled by position, so the SELECT list and the members of Consultant must
    // keep the same order. A null Act reads as 0 and gives an inactive consultant.
    return Consultant {row.value(0).toLongLong(), row.value(1).toString(),
        row.value(2).toLongLong(), row.value(3).toString(), row.value(4).toString(),
        row.value(5).toString(), ToWholeNumber(row.value(6)), row.value(7).toInt() != 0};
}

} // namespace vireo
