#pragma once

#include "CommandRunner.h"
#include "Decimal.h"
#include "Rights.h"
#include "db/Database.h"
#include "report/ReportLayout.h"

#include <QDate>
#include <optional>

// The doctor's page: the visits of a day for the doctor linked to the user, the notes a
// doctor writes on a visit (history, proposed tests, prescription, advice), the patient's
// earlier visits and the printed history.
namespace vireo {

// The consultation section of the rights.
constexpr int ConsultationSection = 4;

struct DayVisit
{
    qint64 serial = 0;
    QString name;
    QString gender;
    QString age;
    QString department;
    QString doctor;
    QString mrNumber;
    qint64 doctorId = 0;
    qint64 patientId = 0;
};

struct VisitNotes
{
    QString history;
    QString tests; // the proposed lab tests
    QString medicine;
    QString advice;
};

struct EarlierVisit
{
    int number = 0; // 1 for the patient's first visit
    QString department;
    qint64 doctorId = 0;
    QString doctor;
    QDate date;
    QString mrNumber;
};

struct PickedMedicine
{
    qint64 serial = 0;
    QString code;
    QString name;
    QString company;
};

// Which notes and commands of the selected visit the user may use.
struct NoteEditing
{
    bool history = false;
    bool proposals = false;
    bool prescription = false;
    bool labTests = false; // "Laboratory Tests"
    bool otherRecords = false; // "Ultrasound", "X-RAY", "ECG", "CT SCan", "MRI"
};
NoteEditing noteEditing(
    const SectionRights &rights, bool dayIsToday, bool visitSelected, bool hasLabInvoice);

// A save of notes refused because another workstation saved the visit's notes after they
// were loaded: nothing is written, and the page offers to load them again.
class NotesChangedElsewhere : public CommandRefused
{
public:
    NotesChangedElsewhere(const QString &workstation, const QString &when);
    QString workstation() const { return m_workstation; }

private:
    QString m_workstation;
};

class DoctorsPage
{
public:
    // `computer` names this workstation on the notes it saves.
    explicit DoctorsPage(Database &db, const QString &computer = {});

    // The doctor number a user's "SeePat" value starts with ("3      DR SAIMA" -> 3); 0 when
    // it names none ("0      All", empty).
    static qint64 doctorNumber(const QString &seePat);
    // The user's "SeePat" value, empty when there is none.
    QString seePat(qint64 userId);

    // The visits of a day, of one doctor unless `doctor` is 0, newest first.
    QList<DayVisit> dayVisits(const QDate &day, qint64 doctor);
    // The visit with this MR number, when it is the doctor's (or `doctor` is 0).
    QList<DayVisit> visitWithMrNumber(const QString &mrNumber, qint64 doctor);

    VisitNotes notes(const QString &mrNumber);
    // The patient's visits, newest first, numbered from the first.
    QList<EarlierVisit> earlierVisits(qint64 patientId);
    // Marks the patient's notes never written with "..." (one statement, his visits only).
    void markEmptyNotes(qint64 patientId);
    bool hasLabInvoice(const QString &mrNumber);

    // Saves the notes of a visit of today in one statement: the history always, the
    // prescription, the advice and the proposals as the user's rights allow (an empty advice
    // or empty proposals leave what is stored). Refused (CommandRefused) without the right to
    // save, on a visit of another day, or when the user may change none of the notes; refused
    // (NotesChangedElsewhere) when the stored notes are no longer those `loaded` (as `notes`
    // read them). Returns the notes as stored now, the page's new loaded copy.
    VisitNotes saveNotes(const QString &mrNumber, const VisitNotes &loaded, const VisitNotes &notes,
        const SectionRights &rights, const QDate &today);

    // Items of the pharmacy whose code or name starts with the typed text, by name.
    QList<PickedMedicine> medicines(const QString &typed);

    // "Print Previous Record": the patient's visits, each with its notes; none when the
    // patient does not exist.
    std::optional<report::ReportLayout> historyReport(qint64 patientId);

private:
    QList<DayVisit> visits(const QString &where, const QVariantList &values);

    Database &m_db;
    QString m_computer;
};

inline const QString SavedSuccessfullyText = QStringLiteral("Saved Successfully");
inline const QString NotesOfTodayText =
    QStringLiteral("Notes can be written only on a visit of today.");
inline const QString NoNotesRightText =
    QStringLiteral("You have no right to change the notes of this visit.");
inline const QString RecordNotFoundText = QStringLiteral("Record not found");
// %1 the other workstation, %2 the date and time of its save.
inline const QString NotesChangedElsewhereText =
    QStringLiteral("The notes of this visit were saved at %1 on %2, after you opened them. "
                   "Your changes are not saved. Do you want to load the visit's notes again?");
inline const QString UnsavedNotesText =
    QStringLiteral("The notes of this visit are not saved. Do you want to discard them?");
inline const QString AnotherWorkstationText = QStringLiteral("another workstation");

} // namespace vireo
