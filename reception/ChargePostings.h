#pragma once

#include "CommandRunner.h"
#include "Decimal.h"
#include "Rights.h"
#include "db/Database.h"

#include <QHash>

// What the charge tabs of the registration screen share: the postings a screen loaded (so a
// save changes only those), the refusal when another workstation changed them meanwhile, and
// the rights their commands need.
namespace vireo {

constexpr int ReceptionSection = 2;
constexpr int AccountsSection = 1;

// A posting as the screen loaded it (or stored it itself): what a save compares before it
// changes or removes the posting.
struct HeldPosting
{
    qint64 serial = 0; // PAccount.SNO
    int account = 0;
    qint64 head = 0; // SNO2
    QString details;
    Decimal amount;
    Decimal discount;
    Decimal net;
    qint64 quantity = 0;

    bool operator==(const HeldPosting &) const = default;
};

// By line tag (lower case: tags compare without regard to case, as the column does).
using HeldPostings = QHash<QString, HeldPosting>;

// A save refused because another workstation changed or removed a posting after this screen
// loaded it; nothing was saved.
class ChargesChangedElsewhere : public CommandRefused
{
public:
    explicit ChargesChangedElsewhere(const QString &workstation);
    QString workstation() const { return m_workstation; }

private:
    QString m_workstation;
};

// The current user's right, or CommandRefused with the usual refusal.
void requireRight(Right right);

namespace charges {

// The postings of a visit's charges of one origin (`LOC`), by line tag. A posting stored
// without a tag is given `untaggedTag(serial)` here, which the save writes into it.
HeldPostings storedPostings(Database &db, const QString &mrNumber, int location);
QString untaggedTag(qint64 serial);

// Inside the saving transaction: the visit's row is held until the commit (two desks saving
// its charges take turns), then every held posting must still be stored as it was loaded.
// Refused (ChargesChangedElsewhere) otherwise, naming the workstation that saved it last.
// Returns what is stored now. A visit no longer stored is refused too.
HeldPostings checkHeld(
    Database &db, const QString &mrNumber, int location, const HeldPostings &held);

// The workstation and time of the visit's last charges save.
void stampSave(Database &db, const QString &mrNumber, const QString &computer);

// The visit's consultant as stored now.
qint64 visitConsultant(Database &db, const QString &mrNumber);

} // namespace charges

// %1 the workstation.
inline const QString ChargesChangedText =
    QStringLiteral("These charges were changed at %1 after you loaded them. Nothing was saved. "
                   "Do you want to load the visit again?");
inline const QString ChargesVisitGoneText =
    QStringLiteral("This visit has been deleted at another workstation. Nothing was saved.");

} // namespace vireo
