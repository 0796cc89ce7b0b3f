#pragma once

#include <QString>
#include <stdexcept>

namespace vireo {

// A database failure, classified so that callers can apply the right rule: a lost
// connection is recovered silently, a unique violation lets a number be taken again,
// anything else is shown to the user.
class DbError : public std::runtime_error
{
public:
    enum class Kind {
        Statement, // the statement failed; the message is the driver's text
        ConnectionLost, // the server went away; the connection has been re-opened
        TransactionLost, // ... in the middle of a transaction: nothing of it was written
        UniqueViolation, // a unique or primary key constraint refused the row
        Busy, // another workstation held the database longer than we wait
        NoRow, // a value was used from a query that returned no row
        Open, // the connection could not be opened
        TypeMismatch, // a value could not be read as the type asked for
    };

    DbError(Kind kind, const QString &message, const QString &nativeCode = {})
        : std::runtime_error(message.toStdString())
        , m_kind(kind)
        , m_message(message)
        , m_nativeCode(nativeCode)
    { }

    Kind kind() const { return m_kind; }
    QString message() const { return m_message; }
    QString nativeCode() const { return m_nativeCode; }

private:
    Kind m_kind;
    QString m_message;
    QString m_nativeCode;
};

} // namespace vireo
