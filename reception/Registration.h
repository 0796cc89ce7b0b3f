#pragma once

#include "CommandRunner.h"
#include "db/Database.h"

#include <QDate>
#include <functional>
#include <optional>

// Registering patients and their visits: MR numbers and tokens taken at save, loading and
// browsing visits, and deleting a visit with what belongs only to it.
namespace vireo {

struct PatientDetails
{
    QString name; // stored upper case
    QString gender = QStringLiteral("Male");
    QString address;
    QString contact;
    QString bloodGroup = QStringLiteral(" ");
    QString remarks;
    QString cnic;
};

struct VisitDetails
{
    QDate date;
    qint64 departmentId = 0;
    qint64 consultantId = 0;
    QString age;
    QString weight;
    QString referredBy;
    QString bloodPressure;
    QString attendantName;
    QString attendantAge;
    QString attendantContact;
    QString attendantRelation;
    QString attendantGender = QStringLiteral("Male");
};

struct Visit
{
    qint64 serial = 0; // PHistory.SNO
    qint64 patientId = 0;
    QString mrNumber;
    int token = 0;
    QString time;
    bool emergency = false; // created by the admission section (OPDEmerg)
    int billVersion = 0; // the bill's version when the visit was loaded
    PatientDetails patient;
    VisitDetails details;
};

struct SavedVisit
{
    qint64 patientId;
    qint64 serial;
    QString mrNumber;
    int token;
};

// A save refused because another workstation saved the same visit after it was loaded.
class ChangedElsewhere : public CommandRefused
{
public:
    ChangedElsewhere(const QString &workstation, const QString &when);
    QString workstation() const { return m_workstation; }

private:
    QString m_workstation;
};

class Registration
{
public:
    Registration(Database &db, const QString &computerName);

    // Previews: the numbers a new visit would get if saved now.
    qint64 nextPatientId();
    QString previewMrNumber(const QDate &visitDate);
    // The first free token of the consultant on the day (a gap is filled first); 0 when all
    // of 1 to 999 are taken.
    int previewToken(qint64 consultantId, const QDate &day);
    qint64 lastVisitSerial();
    QDate newestVisitDate();

    std::optional<PatientDetails> loadPatient(qint64 patientId);
    // The visit with this serial, or the nearest one in `direction` (-1 down, +1 up) that is
    // an out-patient visit; none when there is none. With `direction` 0, that visit only.
    std::optional<Visit> loadVisit(qint64 serial, int direction);
    // A visit of another day than today, or than the newest visit, can be viewed only.
    bool isLocked(const Visit &visit, const QDate &today);

    // Saves a new visit in one transaction: the patient (inserted when `patientId` names no
    // loaded patient), then the visit with an MR number and a token taken now. Throws DbError.
    // `alsoSave` writes the rest of the document (the bill) in the same transaction. A visit
    // dated after today is refused (CommandRefused).
    SavedVisit saveNewVisit(std::optional<qint64> patientId, const PatientDetails &patient,
        const VisitDetails &visit, qint64 userId,
        const std::function<void(const SavedVisit &)> &alsoSave = {});
    // Whether the visit's department and consultant may change: only while its fee line
    // belongs to the current session (a visit without one counts as session 1).
    bool mayChangeConsultant(qint64 serial, qint64 currentSession);
    // Rewrites the patient and visit columns of a saved visit in one transaction with
    // `alsoSave`; its MR number stays. A new consultant gives the visit his first free token
    // of its day (0, stored empty, when 1 to 999 are taken); returns the visit's token.
    // Refused (CommandRefused) when the consultant changes on a visit of an earlier session,
    // and (ChangedElsewhere) when another save of the visit came after it was loaded; each
    // save counts up the visit's bill version.
    int updateVisit(
        const Visit &visit, qint64 currentSession, const std::function<void()> &alsoSave = {});

    // The reason a visit cannot be deleted (an admitted patient, postings of the pharmacy
    // under its MR number), or none.
    std::optional<QString> deleteRefusal(qint64 serial);
    // Deletes the visit, its postings, its lab orders and their alerts, this workstation's
    // scratch lines of it, and the patient when no other visit of the patient remains. One
    // transaction; refused (CommandRefused) when the pharmacy has posted under the visit.
    void deleteVisit(qint64 serial);

    // Empties this workstation's scratch lines of the bill on screen.
    void clearScratchLines();
    // Keeps each visit's month serial equal to the tail of its MR number.
    void repairMonthSerials();

private:
    bool hasOtherPostings(qint64 serial);

    Database &m_db;
    QString m_computer;
};

// A save that found every number it tried taken by other workstations.
inline const QString NumberNotTakenText =
    QStringLiteral("The visit could not be numbered: other workstations took every MR number "
                   "tried. Nothing was saved; please save again.");

inline const QString EmergencyVisitText =
    QStringLiteral("Admission Section patient cannot be deleted in this section.");
inline const QString EarlierSessionConsultantText =
    QStringLiteral("The consultant of a visit of an earlier session cannot be changed.");
inline const QString ChosenVisitGoneText =
    QStringLiteral("The chosen visit cannot be opened: it was deleted at another workstation, "
                   "or the patient has been admitted.");
inline const QString VisitGoneText =
    QStringLiteral("This visit has been deleted at another workstation.");
// %1 the other workstation, %2 the date and time of its save.
inline const QString ChangedElsewhereText =
    QStringLiteral("This visit's bill was saved at %1 on %2, after you opened it. Your changes "
                   "are not saved. Do you want to load the visit again?");
inline const QString FutureVisitText = QStringLiteral("The visit date cannot be after today.");
inline const QString NoTokenText = QStringLiteral(
    "Tokens 1 to 999 of this consultant are all taken for the day. The visit is saved without "
    "a token.");
inline const QString OtherPostingsText =
    QStringLiteral("This visit has pharmacy postings. Cannot be deleted.");

// Stored forms of empty fields: ".." for text, "000" for phone numbers, the empty identity
// number for CNIC.
PatientDetails withStoredDefaults(PatientDetails patient);
VisitDetails withStoredDefaults(VisitDetails visit);
// "ddddd-ddddddd-d" as the digits are typed.
QString formatCnic(const QString &typed);

} // namespace vireo
