#pragma once

#include "db/Database.h"

#include <optional>

// Departments and consultants: the clinic's master data that registration offers.
namespace vireo {

struct Department
{
    qint64 id = 0;
    QString name;
};

struct Consultant
{
    qint64 id = 0;
    QString name; // stored upper case
    qint64 departmentId = 0;
    QString professionalTag;
    QString degree; // ".." when empty
    QString pmdc; // ".." when empty
    qint64 fee = 0;
    bool active = true;
};

// How a save treats the number on the screen: a number the screen proposed for a new row is
// taken again at save when another workstation used it meanwhile; a number the user loaded
// or typed names the row to change.
enum class SaveAs { New, Existing };

// The smallest free number from 1 on (a freed number is offered again).
qint64 proposedDepartmentId(Database &db);
qint64 proposedConsultantId(Database &db);

// Save returns the number the row was stored under. Throw DbError on failure.
qint64 saveDepartment(Database &db, const Department &department, SaveAs mode);
qint64 saveConsultant(Database &db, const Consultant &consultant, SaveAs mode);

// The refusal of a delete, or none. A check that cannot be made refuses.
std::optional<QString> departmentDeleteRefusal(Database &db, qint64 id);
std::optional<QString> consultantDeleteRefusal(Database &db, qint64 id);
void deleteDepartment(Database &db, qint64 id);
void deleteConsultant(Database &db, qint64 id);

std::optional<Consultant> loadConsultant(Database &db, qint64 id);

inline const QString DepartmentInUseText =
    QStringLiteral("There are some records attached to this department. Cannot be deleted.");
inline const QString ConsultantInUseText =
    QStringLiteral("There are some visits of this consultant. Cannot be deleted.");

} // namespace vireo
