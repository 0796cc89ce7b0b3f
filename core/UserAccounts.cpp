/*
 * Keeps the users, their rights per section and two kinds of password: each user's own and the one
 * in settings row 1. Both kinds are checked through matchesStored, which accepts a hash or older
 * readable text and tells the caller when to write a hash in its place. Rights live in one
 * UsrRight row per section; ADDRights creates the missing rows, and has to run before code that
 * only updates them. Saves that touch several rows run in one transaction, so an exception on the
 * way leaves the user as before.
 */
#include "UserAccounts.h"

#include "DataHelpers.h"
#include "PasswordHash.h"
#include "Settings.h"
#include "Tags.h"
#include "db/Transaction.h"

#include <QRegularExpression>
#include <QSqlRecord>

namespace vireo {

using namespace Qt::StringLiterals;

namespace {

bool isHash(const QString &stored)
{
    return stored.startsWith(u"$argon2"_s);
}

// The columns come in the order of Flag's values, which UserRights relies on to read them back by
// position.
QString allFlagColumns()
{
    QStringList columns;
    for (int f = 0; f < FlagCount; ++f)
        columns << flagColumn(Flag(f));
    return columns.join(u", "_s);
}

// Checks a typed password against what is stored: a hash, or text an earlier version stored
// in the clear (`legacyDecode` turns it into the password). True also tells the caller to
// store a hash instead.
bool matchesStored(const QString &stored, const QString &typed,
    const std::function<QString(const QString &)> &legacyDecode, bool *upgrade)
{
    *upgrade = false;
    // Without this an empty stored password would equal an empty typed one, and a user without a
    // password could log in with a blank field.
    if (stored.isEmpty())
        return false;
    // A hash is never compared as text: typing the stored hash itself does not match. *upgrade
    // stays false here, so a hash is not rewritten at each login.
    if (isHash(stored))
        return verifyPassword(stored, typed);
    *upgrade = legacyDecode(stored) == typed;
    return *upgrade;
}

// The decoder for user passwords, whose older form is the password itself; the management password
// passes a Base64 decoder instead.
QString asIs(const QString &text)
{
    return text;
}

} // namespace

std::optional<qint64> parseUserNumber(const QString &typed)
{
    // Eighteen digits always fit a qint64, whose maximum has nineteen, so the conversion below
    // cannot overflow. " 007 " gives 7; "-7", "7a" and an empty field give no value.
    static const QRegularExpression digits(u"^\\d{1,18}$"_s);
    const QString text = typed.trimmed();
    if (!digits.match(text).hasMatch())
        return std::nullopt;
    return text.toLongLong();
}

std::optional<LoginCheck> CheckLogin(
    Database &db, const QString &userNumber, const QString &userName, const QString &password)
{
    const auto uid = parseUserNumber(userNumber);
    if (!uid)
        return std::nullopt;
    QSqlQuery row = db.exec(u"SELECT UID, Name, PW FROM Users WHERE UID = ? AND Name = ? "
                            "AND Act = 1"_s,
        {*uid, userName.trimmed()});
    // The column compares without regard to case; the name must match as typed.
    if (!row.next() || row.value(1).toString() != userName.trimmed())
        return std::nullopt;
    bool upgrade = false;
    if (!matchesStored(row.value(2).toString(), password, asIs, &upgrade))
        return std::nullopt;
    // Reached only after the typed password matched the older text, so the hash is made from the
    // right password. The next login takes the hash branch.
    if (upgrade)
        db.exec(u"UPDATE Users SET PW = ? WHERE UID = ?"_s, {hashPassword(password), *uid});
    return LoginCheck {row.value(0).toLongLong(), row.value(1).toString()};
}

SectionRights UserRights(Database &db, qint64 uid)
{
    SectionRights rights;
    QSqlQuery rows = db.exec(
        u"SELECT Sect, "_s + allFlagColumns() + u" FROM UsrRight WHERE UID = ? ORDER BY Sect"_s,
        {uid});
    while (rows.next()) {
        const int section = rows.value(0).toInt();
        // Column 0 is Sect, so flag f stands in column f + 1. A null flag reads as 0 and grants
        // nothing.
        for (int f = 0; f < FlagCount; ++f)
            rights.set(section, Flag(f), rows.value(f + 1).toInt() != 0);
    }
    return rights;
}

// Can be called again at no harm: each section is counted first and only a missing one is
// inserted, so flags already set stay. The insert names no flag column, which leaves the flags to
// the table's defaults.
void ADDRights(Database &db, qint64 uid)
{
    for (int section = 1; section <= SectionCount; ++section) {
        if (CountRecords(db, u"UsrRight"_s, u"UID = ? AND Sect = ?"_s, {uid, section}) == 0)
            db.exec(u"INSERT INTO UsrRight (UID, Sect) VALUES (?, ?)"_s, {uid, section});
    }
}

UserRightsForEditing USRLoad(Database &db, qint64 uid)
{
    ADDRights(db, uid);
    return {UserRights(db, uid),
        LookupValue(db, u"Users"_s, u"SeePat"_s, u"UID = ?"_s, {uid})
            .valueOr(QString())
            .toString()};
}

// Checks that the user exists, fills in missing rows, then updates section by section. The check
// sits inside the transaction and before ADDRights, which would otherwise insert rights rows for a
// deleted user.
void saveUserRights(Database &db, qint64 uid, const SectionRights &rights,
    const QString &seePatient, const SectionRights *written)
{
    Transaction transaction(db);
    // Another workstation may have deleted the user since his rights were shown: nothing is
    // written for a user who is gone.
    if (!HasRowsWhere(db, u"Users"_s, u"UID"_s, u"UID = ?"_s, {uid}))
        throw DbError(DbError::Kind::Statement, UserNoLongerExistsText);
    ADDRights(db, uid);
    for (int section = 1; section <= SectionCount; ++section) {
        QStringList assignments;
        QVariantList values;
        for (int f = 0; f < FlagCount; ++f) {
            // A flag not marked in `written` is left out of the UPDATE, so it keeps the value the
            // row holds now, even if that changed after the rights were loaded. With only one flag
            // marked in section 3, the statement sets that one column of that one row.
            if (written && !written->has(section, Flag(f)))
                continue;
            assignments << flagColumn(Flag(f)) + u" = ?"_s;
            values << (rights.has(section, Flag(f)) ? 1 : 0);
        }
        // With nothing to set, the text would read "SET  WHERE", which is not valid SQL.
        if (assignments.isEmpty())
            continue;
        // The values are bound by position: the flags first, in the order of `assignments`, then
        // UID and Sect for the WHERE part.
        values << uid << section;
        db.exec(u"UPDATE UsrRight SET "_s + assignments.join(u", "_s) +
                u" WHERE UID = ? AND Sect = ?"_s,
            values);
    }
    db.exec(u"UPDATE Users SET SeePat = ? WHERE UID = ?"_s, {seePatient, uid});
    transaction.commit();
}

qint64 saveUser(Database &db, const UserRecord &user)
{
    const QString name = user.name.trimmed();
    if (name.isEmpty())
        throw DbError(DbError::Kind::Statement, u"Enter User Name please."_s);
    const QString address = user.address.trimmed().isEmpty() ? u"ABC"_s : user.address.trimmed();
    const QString contact = user.contact.trimmed().isEmpty() ? u"00"_s : user.contact.trimmed();

    Transaction transaction(db);
    qint64 uid = 0;
    // An id whose row is gone falls through to the insert and gets a new number, so callers must
    // go on with the returned number, not the one they passed.
    if (user.id && HasRowsWhere(db, u"Users"_s, u"UID"_s, u"UID = ?"_s, {*user.id})) {
        uid = *user.id;
        db.exec(u"UPDATE Users SET Name = ?, Address = ?, Contact = ?, Act = ? WHERE UID = ?"_s,
            {name, address, contact, user.active ? 1 : 0, uid});
    } else {
        // The database numbers new users; the number shown before saving was a preview.
        uid = db.scalar(u"INSERT INTO Users (Name, Address, Contact, Act, SeePat) "
                        "VALUES (?, ?, ?, ?, ?) RETURNING UID"_s,
                    {name, address, contact, user.active ? 1 : 0, u"-1     None"_s})
                  ->toLongLong();
    }
    // In the same transaction as the row, so a new user and his password appear together. The
    // password is not trimmed, unlike the name; CheckLogin compares it untrimmed too.
    if (!user.newPassword.isEmpty())
        db.exec(u"UPDATE Users SET PW = ? WHERE UID = ?"_s, {hashPassword(user.newPassword), uid});
    ADDRights(db, uid);
    transaction.commit();
    return uid;
}

// An unknown number also answers true, because the lookup then falls back to an empty text.
bool userNeedsPassword(Database &db, std::optional<qint64> uid)
{
    if (!uid)
        return true;
    const QString stored =
        LookupValue(db, u"Users"_s, u"PW"_s, u"UID = ?"_s, {*uid}).valueOr(QString()).toString();
    return stored.isEmpty();
}

QList<UserListRow> listUsers(Database &db, UserFilter filter)
{
    // Stays empty for ShowAll, which lists everybody.
    QString where;
    if (filter == UserFilter::ActiveOnly)
        where = u" WHERE Act = 1"_s;
    else if (filter == UserFilter::NonActiveOnly)
        where = u" WHERE Act = 0"_s;
    QList<UserListRow> users;
    QSqlQuery rows = db.exec(
        u"SELECT UID, Name, Address, Contact, Act FROM Users"_s + where + u" ORDER BY UID"_s);
    while (rows.next())
        users.append({rows.value(0).toLongLong(), rows.value(1).toString(),
            rows.value(2).toString(), rows.value(3).toString(), rows.value(4).toInt() != 0});
    return users;
}

// Looks for the user's number in each table that refers to it and stops at the first hit. A table
// that does not exist counts as having no rows. Account transactions come first because they have
// their own message.
std::optional<QString> userDeleteRefusal(Database &db, qint64 uid)
{
    auto hasRows = [&](const QString &table) {
        return db.tableExists(table) &&
            db.scalar(u"SELECT COUNT(*) FROM "_s + table + u" WHERE UID = ?"_s, {uid})
                ->toLongLong() > 0;
    };
    try {
        if (hasRows(u"AccTransactions"_s))
            return u"The User has some records in Account Transactions. Cannot delete it."_s;
        for (const QString &table : {u"Advance"_s, u"Payroll"_s, u"InvM"_s, u"InvR"_s, u"IssRM"_s,
                 u"IssueM"_s, u"PAccount"_s, u"AccSessions"_s, u"PurchM"_s, u"PRetM"_s}) {
            if (hasRows(table))
                return u"The User has some records attached. Cannot delete it."_s;
        }
    } catch (const DbError &) {
        // A check that cannot be made refuses the delete.
        return u"The User has some records attached. Cannot delete it."_s;
    }
    return std::nullopt;
}

// Does not ask userDeleteRefusal itself; the caller has to do so before. The rights go before the
// user they belong to.
void deleteUser(Database &db, qint64 uid)
{
    Transaction transaction(db);
    db.exec(u"DELETE FROM UsrRight WHERE UID = ?"_s, {uid});
    db.exec(u"DELETE FROM Users WHERE UID = ?"_s, {uid});
    transaction.commit();
}

// The previous password is judged first, so a wrong one yields PreviousInvalid even when the new
// one is empty or unconfirmed. A user who is missing or has no stored password also gets
// PreviousInvalid. `legacy` needs no action, since a successful change overwrites the old text
// with a hash.
PasswordChange changeUserPassword(Database &db, qint64 uid, const QString &previous,
    const QString &newPassword, const QString &confirmation)
{
    const QString stored =
        LookupValue(db, u"Users"_s, u"PW"_s, u"UID = ?"_s, {uid}).valueOr(QString()).toString();
    bool legacy = false;
    if (!matchesStored(stored, previous, asIs, &legacy))
        return PasswordChange::PreviousInvalid;
    if (newPassword.isEmpty())
        return PasswordChange::EmptyNew;
    if (newPassword != confirmation)
        return PasswordChange::NotConfirmed;
    db.exec(u"UPDATE Users SET PW = ? WHERE UID = ?"_s, {hashPassword(newPassword), uid});
    return PasswordChange::Changed;
}

QString defaultManagementPassword()
{
    return u"Tulpa"_s;
}

// Fills only a NULL, so a password already set survives repeated calls. It updates and does not
// insert: without settings row 1 nothing is stored, and checkManagementPassword then refuses every
// password.
void ensureManagementPassword(Database &db)
{
    db.exec(u"UPDATE TStack SET Valu1 = ? WHERE SNO = 1 AND Valu1 IS NULL"_s,
        {hashPassword(defaultManagementPassword())});
}

bool checkManagementPassword(Database &db, const QString &typed)
{
    const QString stored = SettingValue(db, 1, u"Valu1"_s).valueOr(QString()).toString();
    bool legacy = false;
    // Earlier versions kept it Base64-encoded; both sides are compared trimmed.
    const bool ok = matchesStored(
        stored.trimmed(), typed.trimmed(),
        [](const QString &text) { return Base64Decode(text).trimmed(); }, &legacy);
    // Trimmed like the text just compared, so the new hash answers to the same input as the old
    // text did.
    if (ok && legacy)
        setManagementPassword(db, typed.trimmed());
    return ok;
}

void setManagementPassword(Database &db, const QString &password)
{
    // Must trim as checkManagementPassword does: a hash of " abc " would not match the "abc" that
    // the check derives from the same typing.
    WriteSetting(db, 1, u"Valu1"_s, hashPassword(password.trimmed()));
}

} // namespace vireo
