#pragma once

#include "Billing.h"
#include "ChargePostings.h"
#include "Decimal.h"
#include "db/Database.h"
#include "report/ReportLayout.h"

#include <optional>

// X-rays and special diagnostics billed at registration. The lines of the visit on screen
// are this workstation's scratch lines until "Save", which posts them to the patient ledger
// (origin 7) in one transaction. Each line keeps its tag and its posting through every save,
// so findings written for it later stay linked.
namespace vireo {

constexpr int XrayAccount = 1;
constexpr int SpecialDiagnosticAccount = 2;
constexpr int SpecialDiagnosticsLocation = 7;

// A charge head of account type 1 ("X-Ray") or 2 ("Special Diagnostics").
struct DiagnosticHead
{
    int account = 0;
    QString title;
    qint64 head = 0; // SubAccounts.SNO
    QString name;
    Decimal amount;
};

struct DiagnosticLine
{
    qint64 serial = 0; // line number
    qint64 posting = -1; // PAccount.SNO, -1 until saved
    int account = 0;
    QString title;
    qint64 head = 0;
    QString details;
    Decimal price;
    Decimal discount;
    Decimal net;
    qint64 session = 0;
    int prints = 0;
    QString tag;
};

// What a save needs of the visit. Its consultant is read from the visit as stored.
struct ChargesOwner
{
    QString mrNumber;
    qint64 user = 0;
    QString tag; // the visit's special-diagnostics document tag
    bool locked = false; // a visit of another day
};

// What the slip prints of the visit.
struct SlipChoice
{
    std::optional<int> account; // "Print Group": all postings of this account type
    QString tag; // "Print selected": this line only
};

class SpecialDiagnostics
{
public:
    SpecialDiagnostics(Database &db, const QString &computerName);

    // The heads of both kinds whose name contains the text (all when it is empty), by kind
    // and name.
    QList<DiagnosticHead> heads(const QString &search);
    // Whether the visit already has a line of this head on this workstation.
    bool isDuplicate(const QString &mrNumber, int account, qint64 head);
    // Adds a line of the head (needs "Save General Record").
    DiagnosticLine addLine(const QString &mrNumber, const DiagnosticHead &head, qint64 session);
    QList<DiagnosticLine> lines(const QString &mrNumber);
    Decimal total(const QString &mrNumber);
    // A discount typed in the grid on a line of this session (needs "Allow Discount"); the
    // posting follows at save.
    DiscountResult setDiscount(
        const QString &mrNumber, const QString &tag, const Decimal &discount, qint64 session);
    // A line of another session is not taken off; none when it may be.
    std::optional<QString> deleteRefusal(
        const QString &mrNumber, const QString &tag, qint64 session);
    // Takes a line off (needs "Delete Record"; refused for another session's line).
    void deleteLine(const QString &mrNumber, const QString &tag, qint64 session);

    // This workstation's lines of the visit from its postings; returns them as held. Only the
    // scratch lines are written.
    HeldPostings reload(const QString &mrNumber);
    // Posts the lines shown (needs the accounts section's "Create Account head", and a visit
    // that is not locked). Only held postings whose lines were taken off go; a held posting
    // changed or removed elsewhere refuses the save (ChargesChangedElsewhere). Afterwards the
    // lines are those of the ledger and `held` becomes them, once the save is committed.
    void save(const ChargesOwner &owner, HeldPostings &held);

    // The slip of the saved postings chosen (needs "See General Report"); none when nothing
    // matches.
    std::optional<report::ReportLayout> slip(const QString &mrNumber, const SlipChoice &choice);
    // One more print on the printed postings and this workstation's lines of them.
    void countPrint(const QString &mrNumber, const SlipChoice &choice);

private:
    QString slipCondition(const SlipChoice &choice, QVariantList &values) const;
    void rebuildLines(const QString &mrNumber);

    Database &m_db;
    QString m_computer;
};

inline const QString NoJobText = QStringLiteral("There is no job to add.");
inline const QString DuplicateDiagnosticText =
    QStringLiteral("The Diognostic process already exist. Do you want to add another one?");
inline const QString DeleteProcessText =
    QStringLiteral("Do you want to delete the selected process entry?");
inline const QString NoTestToPrintText = QStringLiteral("No test record to print.");
inline const QString LockedVisitText =
    QStringLiteral("This visit is of another day and can be viewed only.");

} // namespace vireo
