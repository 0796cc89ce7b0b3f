#pragma once

#include "ChargePostings.h"
#include "Decimal.h"
#include "db/Database.h"
#include "report/ReportLayout.h"

#include <QDate>
#include <optional>

// General charges billed at registration (dressing, injection and the like: heads of account
// type 3 that are not default charges) with a rate, a discount and a quantity. The lines of
// the visit on screen are this workstation's scratch lines until "Save", which posts them to
// the patient ledger (origin 17, account 119) in one transaction.
namespace vireo {

constexpr int GeneralChargeAccount = 119;
constexpr int GeneralChargesLocation = 17;

struct GeneralChargeHead
{
    qint64 code = 0; // SubAccounts.SNO
    QString name;
    Decimal amount;
};

// The entry line of the tab.
struct ChargeEntry
{
    qint64 code = 0;
    QString details;
    Decimal rate;
    Decimal discount;
    qint64 quantity = 1;
};

struct ChargeLine
{
    qint64 serial = 0; // line number
    QDate date;
    qint64 code = 0;
    QString details;
    Decimal rate;
    Decimal discount;
    qint64 quantity = 1;
    Decimal net;
    qint64 session = 0;
    int prints = 0;
    QString tag;
};

enum class ChargeRefusal { UnknownCode, DiscountTooLarge };

class GeneralCharges
{
public:
    GeneralCharges(Database &db, const QString &computerName);

    // (rate - discount) x quantity, exact.
    static Decimal net(const Decimal &rate, const Decimal &discount, qint64 quantity);

    // The heads whose number is the text or whose name starts with it, by name.
    QList<GeneralChargeHead> findHeads(const QString &typed);
    std::optional<ChargeRefusal> addRefusal(const ChargeEntry &entry);
    // Whether this workstation's lines of the visit have the code on a line dated `day`.
    bool isDuplicate(const QString &mrNumber, qint64 code, const QDate &day);
    // Adds a line (needs "Save General Record"); refused as addRefusal says.
    ChargeLine addLine(
        const QString &mrNumber, const ChargeEntry &entry, qint64 session, const QDate &day);
    // Writes the entry into the line with this tag (needs "Edit Record"); a line of an earlier
    // session is refused.
    void updateLine(
        const QString &mrNumber, const QString &tag, const ChargeEntry &entry, qint64 session);
    // The reason a line may not be taken into the entry line for editing, or none.
    std::optional<QString> editRefusal(const QString &mrNumber, const QString &tag, qint64 session);
    // Takes a line off (needs "Delete Record") and numbers this workstation's remaining lines
    // of the visit 1, 2, 3 ...
    void deleteLine(const QString &mrNumber, const QString &tag);
    QList<ChargeLine> lines(const QString &mrNumber);
    Decimal total(const QString &mrNumber);

    // This workstation's lines of the visit from its postings; returns them as held.
    HeldPostings reload(const QString &mrNumber);
    // Posts the lines shown (needs "Save General Record"). Only held postings whose lines were
    // taken off go; a held posting changed or removed elsewhere refuses the save
    // (ChargesChangedElsewhere). `held` becomes the postings stored, once committed.
    void save(const QString &mrNumber, qint64 user, HeldPostings &held);

    // The receipt of the saved charges: all, or the line with this tag (needs "See General
    // Report"). Refused while the lines are not saved; none when nothing matches.
    std::optional<report::ReportLayout> receipt(
        const QString &mrNumber, const QString &tag, bool saved);

private:
    void renumber(const QString &mrNumber);

    Database &m_db;
    QString m_computer;
};

inline const QString UnknownChargeText = QStringLiteral("Expenses with given code does not exist.");
inline const QString ChargeDiscountText =
    QStringLiteral("Discount should not be greater than total price.");
inline const QString DuplicateChargeText =
    QStringLiteral("The Same expenses already added today. Do you want to add another one also?");
inline const QString PreviousSessionUpdateText =
    QStringLiteral("Record of Previous session cannot be updated.");
inline const QString DeleteChargeText =
    QStringLiteral("Do you want to delete the selected record?");
inline const QString SaveBeforeReceiptText =
    QStringLiteral("Save the record and then try to print.");

} // namespace vireo
