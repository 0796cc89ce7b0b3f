// The rows of patient search, patient accounts and the doctor's page.
#include "DoctorBench.h"

#include "BenchRun.h"
#include "DataHelpers.h"
#include "DoctorsPage.h"
#include "PatientAccounts.h"
#include "PatientSearch.h"

using namespace Qt::StringLiterals;

namespace vireo::bench {
namespace {

// Gathers search terms and visits from the database once, so that the timed operations spend
// nothing on choosing them, and then times searches, account lookups and the doctor's page on
// them. The searches repeat one fixed term in every run, while the operations on visits and
// patients move through the lists by run number. Saving notes is the one writing row and works on
// yesterday's visits. Some operations refer to the samples held by the registering function, so
// they must run before it returns.
struct Samples
{
    QStringList mrNumbers; // of the newest visits
    QList<qint64> patients; // of the newest visits
    QString contact; // the oldest patient's
    QString cnic; // an identity number on file
    QString rareName; // a name few patients have
};

Samples samples(Database &db)
{
    Samples s;
    QSqlQuery rows = db.exec(
        u"SELECT PRNo, PID FROM PHistory ORDER BY SNO DESC"_s + db.dialect().limitClause(1000));
    while (rows.next()) {
        s.mrNumbers << rows.value(0).toString();
        s.patients << rows.value(1).toLongLong();
    }
    // Later operations take the run number modulo the size of this list, which must not be zero.
    if (s.mrNumbers.isEmpty())
        throw DbError(DbError::Kind::Statement, u"The database holds no visits to work on."_s);
    // A missing patient or number gives an empty string, and the pieces cut from it later are then
    // empty too.
    s.contact =
        LookupValue(db, u"Patients"_s, u"PContactNo"_s, u"PID = 1"_s).valueOr(QString()).toString();
    s.cnic = db.scalar(u"SELECT MAX(CNIC) FROM Patients"_s).value_or(QString()).toString();
    // The least common first name among the newest patients (the first in order among as
    // rare ones, so that every run takes the same).
    QSqlQuery names =
        db.exec(u"SELECT PName FROM Patients ORDER BY PID DESC"_s + db.dialect().limitClause(5000));
    QMap<QString, int> counts;
    // Counts by the text before the first space, so "HAMZA KHAN" and "HAMZA ALI" both count for
    // "HAMZA".
    while (names.next())
        ++counts[names.value(0).toString().section(u' ', 0, 0)];
    int fewest = std::numeric_limits<int>::max();
    for (auto it = counts.cbegin(); it != counts.cend(); ++it) {
        // The map runs in key order and the comparison is strict, so the first of equally rare
        // names wins. Names under four characters are passed over, which also leaves enough
        // letters for the four-letter start searched later. If no name qualifies, the result stays
        // empty.
        if (it.key().size() >= 4 && it.value() < fewest) {
            fewest = it.value();
            s.rareName = it.key();
        }
    }
    return s;
}

} // namespace

void addDoctorRows(BenchRun &run, const QDate &today)
{
    Database &db = run.db();
    const Samples s = samples(db);
    const QDate busyDay = today.addDays(-1);
    // Returns an operation that keeps its own copy of the boxes, mode and date, so boxes passed as
    // temporaries are fine. It ignores the run number.
    const auto find = [&db, today](SearchBoxes boxes, SearchMode mode = SearchMode::Doctor) {
        return [&db, boxes, mode, today](int) {
            PatientSearch(db).find(boxes, mode, today);
        };
    };
    const auto name = [](const QString &text) {
        SearchBoxes b;
        b.name = text;
        return b;
    };
    SearchBoxes contact;
    // Six characters from the fourth on, so the match lies inside the number: "ABCDEFGHIJK" would
    // give "DEFGHI".
    contact.contact = s.contact.mid(3, 6);
    SearchBoxes address;
    address.address = u"GULBERG"_s;
    SearchBoxes mr;
    // Takes the 501st newest visit. With fewer visits, value() returns an empty string instead of
    // reading past the end, and the box stays empty.
    mr.mrNumber = s.mrNumbers.value(500).right(7);
    SearchBoxes cnic;
    cnic.cnic = s.cnic.mid(6, 7);
    const int n = run.iterations();

    run.add(u"Patient search: a name's start (common: HAMZA)"_s, n, false, find(name(u"HAMZA"_s)));
    run.add(u"Patient search: part of a name (common: KHAN)"_s, n, false, find(name(u"KHAN"_s)));
    run.add(u"Patient search: part of a name (rare: %1)"_s.arg(s.rareName), n, false,
        find(name(s.rareName)));
    run.add(u"Patient search: part of a name (none match)"_s, n, false, find(name(u"QXZW"_s)));
    run.add(u"Patient search: one character (A)"_s, n, false, find(name(u"A"_s)));
    run.add(u"Patient search: two characters (KH)"_s, n, false, find(name(u"KH"_s)));
    run.add(u"Patient search: two characters, none match (QX)"_s, n, false, find(name(u"QX"_s)));
    SearchBoxes rareLetter;
    rareLetter.address = u"X"_s;
    run.add(
        u"Patient search: address, one character, none match (X)"_s, n, false, find(rareLetter));
    SearchBoxes letterMr;
    letterMr.mrNumber = u"A"_s;
    run.add(u"Patient search: MR number, a letter (A)"_s, n, false, find(letterMr));
    // The start of a rare name is shared by a few thousand patients at ten years: too many
    // to read from the index at the old limit, too few to be met among the newest visits.
    const QString middle = s.rareName.left(4);
    // The first four letters of the rare name, such as "ZEES" from "ZEESHAN".
    run.add(
        u"Patient search: part of a name (middle: %1)"_s.arg(middle), n, false, find(name(middle)));
    run.add(u"Patient search: part of a contact number"_s, n, false, find(contact));
    run.add(u"Patient search: part of an address"_s, n, false, find(address));
    run.add(u"Patient search: part of an MR number"_s, n, false, find(mr));
    run.add(u"Patient search: part of an identity number"_s, n, false, find(cnic));
    run.add(u"Patient search: a name for a new visit"_s, n, false,
        find(name(u"KHAN"_s), SearchMode::NewVisit));
    run.add(u"Patient search: a name among today's visits"_s, n, false,
        find(name(u"KHAN"_s), SearchMode::Edit));
    // Moves to another visit each run, unlike the searches above, and looks up the last six
    // characters of its number.
    run.add(u"Patient accounts: part of an MR number"_s, n, false, [&db, &s](int i) {
        PatientAccounts(db).lookUp(s.mrNumbers[i % s.mrNumbers.size()].right(6));
    });
    run.add(u"Patient accounts: a letter (A)"_s, n, false,
        [&db](int) { PatientAccounts(db).lookUp(u"A"_s); });
    run.add(u"Patient accounts: part of an identity number"_s, n, false,
        [&db, &s](int) { PatientAccounts(db).lookUp(s.cnic.mid(6, 7)); });
    // Runs a tenth as often as the other rows but at least ten times: 200 iterations give 20 runs,
    // 50 give 10.
    run.add(u"Doctor's page: the day's visits of every doctor"_s, std::max(10, n / 10), false,
        [&db, busyDay](int) { DoctorsPage(db).dayVisits(busyDay, 0); });
    run.add(u"Doctor's page: a patient's earlier visits"_s, n, false,
        [&db, &s](int i) { DoctorsPage(db).earlierVisits(s.patients[i % s.patients.size()]); });
    // The last seeded day plays today here: its visits may take notes.
    QStringList dayMrNumbers;
    // Read once outside the timing, so the row below measures the saving and not the listing of
    // the day.
    for (const DayVisit &v : DoctorsPage(db).dayVisits(busyDay, 0))
        dayMrNumbers << v.mrNumber;
    if (dayMrNumbers.isEmpty())
        throw DbError(DbError::Kind::Statement, u"The database holds no visits of yesterday."_s);
    run.add(u"Doctor's page: save a visit's notes"_s, n, true, [&db, dayMrNumbers, busyDay](int i) {
        // These rights go straight to saveNotes as an argument, and the current user's own are
        // left alone.
        SectionRights rights;
        for (Flag flag : {Flag::RSav, Flag::rA, Flag::RB, Flag::RD})
            rights.set(ConsultationSection, flag, true);
        DoctorsPage page(db, u"bench"_s);
        const QString visit = dayMrNumbers[i % dayMrNumbers.size()];
        // The notes as they stand are read first and passed along with the new ones, so each run
        // times a read and a save. The day count changes with the run: with 30 visits, run 30
        // returns to the first and writes 30 days where run 0 wrote 0.
        page.saveNotes(visit, page.notes(visit),
            {u"Fever for %1 days"_s.arg(i), u"CBC"_s, u"PANADOL"_s, u"Rest"_s}, rights, busyDay);
    });
    run.add(u"Doctor's page: medicines by the start of a name (PA)"_s, n, false,
        [&db](int) { DoctorsPage(db).medicines(u"PA"_s); });
}

} // namespace vireo::bench
