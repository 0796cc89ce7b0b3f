#pragma once

#include "db/Database.h"

#include <QDate>
#include <optional>

// Finding visits by part of the patient's name, contact number, address, identity number or
// the visit's MR number, newest first. A search never sorts all that it matches: a text that
// many patients share is met early while the visits are read newest first, and one that few
// share is looked up in the search indexes and those few visits are sorted.
namespace vireo {

// Which visits a search offers: another day's (a returning patient's new visit), today's
// (editing), or all of them (the doctor's page).
enum class SearchMode { NewVisit, Edit, Doctor };

struct SearchBoxes
{
    QString name;
    QString contact;
    QString address;
    QString mrNumber;
    QString cnic;
};

struct FoundVisit
{
    qint64 serial = 0; // PHistory.SNO
    qint64 monthSerial = 0;
    QString mrNumber;
    qint64 patientId = 0;
    QString name;
    QString gender;
    QString address;
    QString contact;
    QString cnic;
    QString age;
    QString department;
    QDate date;
    QString time;
    QString admitStatus; // "OPD", "Admitted" or "Discharged"
    qint64 doctorId = 0;
    QString doctor;
};

class PatientSearch
{
public:
    static constexpr int ListedVisits = 50;

    explicit PatientSearch(Database &db);

    // The newest `limit` visits that match every filled box (each box: its text anywhere in
    // the column, % and _ as themselves) and the mode's day rule, newest first.
    QList<FoundVisit> find(
        const SearchBoxes &boxes, SearchMode mode, const QDate &today, int limit = ListedVisits);
    // How many of the newest visits are read before the search indexes are asked (tests
    // make it small to reach the indexes on a small database).
    void setFirstSlice(qint64 visits) { m_firstSlice = visits; }
    // The most patients (or visits) a search index may name for them to be read and sorted;
    // beyond it the visits are walked on (tests make it small to reach that walk).
    void setFewKeys(int keys) { m_fewKeys = keys; }
    // How many of the newest visits are walked per patient an index names before the
    // patients' visits are looked up by their numbers (a visit checked against the numbers
    // costs about a sixteenth of a look-up; tests make it 0 to reach the look-up at once).
    void setWalkPerPatient(qint64 visits) { m_walkPerPatient = visits; }
    // Texts no search index serves (one or two characters) are looked for among this many
    // of the newest visits only: a rare one would otherwise read every visit.
    void setShortTextReach(qint64 visits) { m_shortTextReach = visits; }
    // The newest visit whose MR number or patient's identity number holds `text`.
    std::optional<FoundVisit> newestByMrOrCnic(const QString &text);

private:
    struct Filter
    {
        QString column;
        QString table; // the table whose search index serves the column
        QString key;
        QString text;
    };
    QList<Filter> filters(const SearchBoxes &boxes) const;
    QList<FoundVisit> read(const QString &where, const QVariantList &values, int limit);
    // The keys the filter's search index gives, when there are at most `most` of them.
    std::optional<QList<qint64>> fewKeys(const Filter &filter, int most);
    // `found` and the newest `limit` visits after them (serials below `below`) matching `where`
    // among those of the patients `keys` (or among the visits `keys`): their serials are
    // taken newest first a batch at a time, and only each batch's visits are read in full,
    // so that a text shared by a few thousand patients never sorts all their visits.
    QList<FoundVisit> newestAmong(const QList<qint64> &keys, bool visitKeys, const QString &where,
        const QVariantList &values, int limit, QList<FoundVisit> found, qint64 below);

    Database &m_db;
    qint64 m_firstSlice = 2000;
    int m_fewKeys = 8192;
    qint64 m_shortTextReach = 10000;
    qint64 m_walkPerPatient = 16;
};

// The refusal of a doctor's page linked to `pageDoctor` (0: every doctor) choosing a visit
// of `visitDoctor`; none when the visit may be shown.
std::optional<QString> doctorRefusal(qint64 pageDoctor, qint64 visitDoctor);

inline const QString SeePatientsRefusalText =
    QStringLiteral("User rights restriction to see patients.");
inline const QString SeePatientsRefusalTitle = QStringLiteral("Rights?");

} // namespace vireo
