#pragma once

#include "Rights.h"
#include "db/Database.h"

#include <optional>

// Users, their rights and the Management Section password. Passwords are kept only as
// Argon2id hashes; a password stored in the clear by an earlier version is accepted once and
// replaced by its hash.
namespace vireo {

struct UserRecord
{
    std::optional<qint64> id; // none: a new user, numbered by the database
    QString name;
    QString address;
    QString contact;
    QString newPassword; // empty: keep the stored password
    bool active = true;
};

struct UserListRow
{
    qint64 id;
    QString name;
    QString address;
    QString contact;
    bool active;
};

enum class UserFilter { ActiveOnly = 1, NonActiveOnly = 2, ShowAll = 3 };

struct LoginCheck
{
    qint64 id;
    QString name;
};

// The user number as typed: leading zeros are ignored; no value for anything but digits.
std::optional<qint64> parseUserNumber(const QString &typed);

// The user with this number, exact (trimmed) name and exact password who is active; no value
// otherwise. The password is checked against the stored hash.
std::optional<LoginCheck> CheckLogin(
    Database &db, const QString &userNumber, const QString &userName, const QString &password);
// The user's rights by section; a section without a row has no rights.
SectionRights UserRights(Database &db, qint64 uid);
// Adds the all-zero rights row of every section the user has none for.
void ADDRights(Database &db, qint64 uid);
// The user's rights and "See Patient of" text, for editing (missing rows are added first).
struct UserRightsForEditing
{
    SectionRights rights;
    QString seePatient;
};
UserRightsForEditing USRLoad(Database &db, qint64 uid);
// Writes every section's flags (only those set in `written`, when given) and the "See
// Patient of" text, in one transaction. Throws DbError with UserNoLongerExistsText, writing
// nothing, when the user has been deleted.
void saveUserRights(Database &db, qint64 uid, const SectionRights &rights,
    const QString &seePatient, const SectionRights *written = nullptr);

// Saves a user (new ones get "ABC"/"00" for an empty address/phone and "-1     None" as
// whose patients they see) with twelve rights rows; returns the user's number.
// Throws DbError with "Enter User Name please." for an empty name.
qint64 saveUser(Database &db, const UserRecord &user);
// Whether a save must carry a new password: a new user, or one stored without a password,
// could otherwise never log in.
bool userNeedsPassword(Database &db, std::optional<qint64> uid);
QList<UserListRow> listUsers(Database &db, UserFilter filter);
// The refusal text when the user has records elsewhere, or when that cannot be checked.
std::optional<QString> userDeleteRefusal(Database &db, qint64 uid);
// Deletes the user and the user's rights, in one transaction.
void deleteUser(Database &db, qint64 uid);

// The refusal of rights saved onto a user who has been deleted meanwhile.
inline const QString UserNoLongerExistsText =
    QStringLiteral("This user no longer exists. Choose the user again please.");

// The refusal of an empty password (title "Password").
inline const QString EmptyPasswordText =
    QStringLiteral("A user without a password can not log in. Enter the password please.");

enum class PasswordChange { Changed, PreviousInvalid, EmptyNew, NotConfirmed };
PasswordChange changeUserPassword(Database &db, qint64 uid, const QString &previous,
    const QString &newPassword, const QString &confirmation);

// The Management Section password (settings row 1 Valu1): stored as the hash of the default
// when none is stored yet.
QString defaultManagementPassword();
void ensureManagementPassword(Database &db);
bool checkManagementPassword(Database &db, const QString &typed);
void setManagementPassword(Database &db, const QString &password);

} // namespace vireo
