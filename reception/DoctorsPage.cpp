/*
 * Reads a doctor's visits, notes and earlier visits from PHistory and writes the notes back under
 * the user's rights. The lists share one SELECT with appended conditions, and NULL texts come back
 * as empty strings throughout. A save depends on the notes the page loaded before: it compares
 * them with the stored ones inside its transaction, refuses on a difference, and returns a fresh
 * copy that must serve as the loaded one for the next save. The printed history is built from two
 * queries, the visits and their notes.
 */
#include "DoctorsPage.h"

#include "Clock.h"
#include "CommandRunner.h"
#include "DataHelpers.h"
#include "db/Transaction.h"
#include "report/ReportLauncher.h"

#include <QRegularExpression>

namespace vireo {

using namespace Qt::StringLiterals;

namespace {

// "WHERE 1 = 1" lets each caller append conditions that begin with " AND". The inner joins leave
// out a visit whose patient, department or consultant has no row. The columns are read by position
// in visits(), so a change of their order must be made there too.
const QString kDayVisits =
    u"SELECT PHistory.SNO, Patients.PName, Patients.Gender, PHistory.Age, "
    "Departments.DepName, Consultants.DName, PHistory.PRNo, Consultants.DID, Patients.PID "
    "FROM PHistory INNER JOIN Patients ON PHistory.PID = Patients.PID "
    "INNER JOIN Departments ON PHistory.DepID = Departments.DepID "
    "INNER JOIN Consultants ON PHistory.DID = Consultants.DID WHERE 1 = 1"_s;

QString text(const QVariant &value)
{
    return value.isNull() ? QString() : value.toString();
}

// "..." marks a note never written (markEmptyNotes), which showing an earlier visit may add
// after the page loaded the notes: it is no change of the notes.
bool sameNote(const QString &stored, const QString &loaded)
{
    // A loaded empty note and a stored "..." compare equal, while an empty note and "fever" do
    // not.
    const auto written = [](const QString &note) {
        return note == u"..."_s ? QString() : note;
    };
    return written(stored) == written(loaded);
}

bool sameNotes(const VisitNotes &stored, const VisitNotes &loaded)
{
    return sameNote(stored.history, loaded.history) && sameNote(stored.tests, loaded.tests) &&
        sameNote(stored.medicine, loaded.medicine) && sameNote(stored.advice, loaded.advice);
}

// Expects History, Tests, Medicine and Advice as the first four columns, in that order; a query
// may add more after them, as saveNotes does.
VisitNotes notesOf(const QSqlQuery &row)
{
    VisitNotes notes;
    notes.history = text(row.value(0));
    notes.tests = text(row.value(1));
    notes.medicine = text(row.value(2));
    notes.advice = text(row.value(3));
    return notes;
}

} // namespace

// `when` is read in the format saveNotes writes to NotesAt, so "2024-03-05 14:07:09" is shown as
// "05/03/2024 14:07:09". Notes stored without a workstation or a time get general wording instead.
NotesChangedElsewhere::NotesChangedElsewhere(const QString &workstation, const QString &when)
    : CommandRefused(u"Changed"_s,
          NotesChangedElsewhereText.arg(
              workstation.isEmpty() ? AnotherWorkstationText : workstation,
              when.isEmpty() ? u"an earlier day"_s
                             : QDateTime::fromString(when, u"yyyy-MM-dd HH:mm:ss"_s)
                                   .toString(u"dd/MM/yyyy HH:mm:ss"_s)))
    , m_workstation(workstation)
{ }

// Writing a note needs a selected visit of today plus the right for that note. The other records
// need only the selection and their right, so they stay open on earlier days; the lab tests also
// need an invoice.
NoteEditing noteEditing(
    const SectionRights &rights, bool dayIsToday, bool visitSelected, bool hasLabInvoice)
{
    const auto may = [&](Flag flag) {
        return rights.has(ConsultationSection, flag);
    };
    const bool writable = dayIsToday && visitSelected;
    NoteEditing editing;
    editing.history = writable && may(Flag::rA);
    editing.proposals = writable && may(Flag::RB);
    editing.prescription = writable && may(Flag::RD);
    editing.otherRecords = visitSelected && may(Flag::RC);
    editing.labTests = editing.otherRecords && hasLabInvoice;
    return editing;
}

DoctorsPage::DoctorsPage(Database &db, const QString &computer)
    : m_db(db)
    , m_computer(computer)
{ }

qint64 DoctorsPage::doctorNumber(const QString &seePat)
{
    // Only the digits at the start count, with an optional minus sign and leading blanks. A text
    // without them gives 0, which the visit queries take as every doctor, and so does a number too
    // large for 64 bits.
    static const QRegularExpression leading(u"^\\s*(-?\\d+)"_s);
    const auto match = leading.match(seePat);
    return match.hasMatch() ? match.captured(1).toLongLong() : 0;
}

QString DoctorsPage::seePat(qint64 userId)
{
    return text(
        LookupValue(m_db, u"Users"_s, u"SeePat"_s, u"UID = ?"_s, {userId}).valueOr(QVariant()));
}

// `values` must follow the order of the marks in `where`; the fixed part of the query binds
// nothing.
QList<DayVisit> DoctorsPage::visits(const QString &where, const QVariantList &values)
{
    QList<DayVisit> list;
    QSqlQuery rows = m_db.exec(kDayVisits + where + u" ORDER BY PHistory.SNO DESC"_s, values);
    while (rows.next()) {
        DayVisit v;
        v.serial = rows.value(0).toLongLong();
        v.name = text(rows.value(1));
        v.gender = text(rows.value(2));
        v.age = text(rows.value(3));
        v.department = text(rows.value(4));
        v.doctor = text(rows.value(5));
        v.mrNumber = text(rows.value(6));
        v.doctorId = rows.value(7).toLongLong();
        v.patientId = rows.value(8).toLongLong();
        list.append(v);
    }
    return list;
}

QList<DayVisit> DoctorsPage::dayVisits(const QDate &day, qint64 doctor)
{
    if (doctor != 0)
        return visits(u" AND PHistory.RgDate = ? AND PHistory.DID = ?"_s, {day, doctor});
    return visits(u" AND PHistory.RgDate = ?"_s, {day});
}

QList<DayVisit> DoctorsPage::visitWithMrNumber(const QString &mrNumber, qint64 doctor)
{
    // With a doctor given, another doctor's visit yields an empty list, the same as an unknown MR
    // number.
    if (doctor != 0)
        return visits(u" AND PHistory.PRNo = ? AND PHistory.DID = ?"_s, {mrNumber, doctor});
    return visits(u" AND PHistory.PRNo = ?"_s, {mrNumber});
}

VisitNotes DoctorsPage::notes(const QString &mrNumber)
{
    QSqlQuery row = m_db.exec(
        u"SELECT History, Tests, Medicine, Advice FROM PHistory WHERE PRNo = ?"_s, {mrNumber});
    // An unknown MR number gives four empty notes, which look the same as a visit whose notes were
    // never written.
    return row.next() ? notesOf(row) : VisitNotes {};
}

QList<EarlierVisit> DoctorsPage::earlierVisits(qint64 patientId)
{
    QList<EarlierVisit> list;
    // Outer joins keep a visit whose department or consultant row is gone, with an empty name, so
    // that the numbering below counts it.
    QSqlQuery rows =
        m_db.exec(u"SELECT Departments.DepName, PHistory.DID, Consultants.DName, PHistory.RgDate, "
                  "PHistory.PRNo FROM PHistory LEFT OUTER JOIN Departments ON PHistory.DepID = "
                  "Departments.DepID LEFT OUTER JOIN Consultants ON PHistory.DID = Consultants.DID "
                  "WHERE PHistory.PID = ? ORDER BY PHistory.SNO DESC"_s,
            {patientId});
    while (rows.next()) {
        EarlierVisit v;
        v.department = text(rows.value(0));
        v.doctorId = rows.value(1).toLongLong();
        v.doctor = text(rows.value(2));
        v.date = StoredDate(rows.value(3));
        v.mrNumber = text(rows.value(4));
        list.append(v);
    }
    // The list runs newest first, so the numbers count down: of three visits, index 0 gets 3 and
    // index 2 gets 1.
    for (qsizetype i = 0; i < list.size(); ++i)
        list[i].number = int(list.size() - i);
    return list;
}

void DoctorsPage::markEmptyNotes(qint64 patientId)
{
    // COALESCE keeps every note that has a value, an empty one included, and the last condition
    // leaves rows without a NULL untouched.
    m_db.exec(u"UPDATE PHistory SET History = COALESCE(History, '...'), "
              "Tests = COALESCE(Tests, '...'), Advice = COALESCE(Advice, '...'), "
              "Medicine = COALESCE(Medicine, '...') WHERE PID = ? AND (History IS NULL OR "
              "Tests IS NULL OR Advice IS NULL OR Medicine IS NULL)"_s,
        {patientId});
}

bool DoctorsPage::hasLabInvoice(const QString &mrNumber)
{
    return HasRows(m_db, u"SELECT 1 FROM Lab WHERE PRNo = ?"_s, {mrNumber});
}

VisitNotes DoctorsPage::saveNotes(const QString &mrNumber, const VisitNotes &loaded,
    const VisitNotes &notes, const SectionRights &rights, const QDate &today)
{
    if (!rights.has(ConsultationSection, Flag::RSav))
        throw CommandRefused(refusalTitle(Refusal::NotGranted), refusalText(Refusal::NotGranted));
    // Only the rights matter at this point: the visit and its day are checked by the query below,
    // and the lab invoice has no bearing on the three notes written here.
    const NoteEditing editing = noteEditing(rights, true, true, false);
    QStringList columns;
    QVariantList values;
    // Adds a column and its value together, so the marks of the UPDATE and the bound values stay
    // in the same order.
    const auto write = [&](const QString &column, const QString &value) {
        columns << column + u" = ?"_s;
        // An empty note is stored empty, not as no note.
        const QString trimmed = value.trimmed();
        values << (trimmed.isEmpty() ? u""_s : trimmed);
    };
    if (editing.history)
        write(u"History"_s, notes.history);
    if (editing.prescription) {
        write(u"Medicine"_s, notes.medicine);
        if (!notes.advice.trimmed().isEmpty())
            write(u"Advice"_s, notes.advice);
    }
    if (editing.proposals && !notes.tests.trimmed().isEmpty())
        write(u"Tests"_s, notes.tests);
    // Must come before NotesBy and NotesAt are added, since the list would then never be empty. A
    // user who may write only proposals and typed none ends here as well.
    if (columns.isEmpty())
        throw CommandRefused(u"Save"_s, NoNotesRightText);
    columns << u"NotesBy = ?"_s << u"NotesAt = ?"_s;
    values << m_computer << Clock::now().toString(u"yyyy-MM-dd HH:mm:ss"_s);

    Transaction transaction(m_db);
    // The notes are changed only as the page loaded them: another desk's save in between
    // (a doctor and an assistant on one visit) would otherwise be overwritten unseen.
    {
        // The date in the condition is what limits saving to visits of today: a visit of another
        // day, or an unknown MR number, finds no row.
        QSqlQuery stored = m_db.exec(u"SELECT History, Tests, Medicine, Advice, NotesBy, "
                                     "NotesAt FROM PHistory WHERE PRNo = ? AND RgDate = ?"_s +
                m_db.dialect().forUpdateClause(),
            {mrNumber, today});
        if (!stored.next())
            throw CommandRefused(u"Save"_s, NotesOfTodayText);
        // All four notes are compared, even those this user may not write, so a change of the
        // tests elsewhere also refuses a save of the history. Columns 4 and 5 say who saved last
        // and when.
        if (!sameNotes(notesOf(stored), loaded))
            throw NotesChangedElsewhere(text(stored.value(4)), text(stored.value(5)));
    }
    // Bound last because the WHERE mark follows all the SET marks.
    values << mrNumber;
    m_db.exec(u"UPDATE PHistory SET "_s + columns.join(u", "_s) + u" WHERE PRNo = ?"_s, values);
    // Read back before the commit, so the result is what this save stored, trimmed texts included,
    // and not a later save by another desk.
    const VisitNotes saved = this->notes(mrNumber);
    transaction.commit();
    return saved;
}

QList<PickedMedicine> DoctorsPage::medicines(const QString &typed)
{
    const Dialect &d = m_db.dialect();
    QList<PickedMedicine> list;
    // The code is matched with the text as typed, the name with its outer blanks removed; the two
    // patterns are bound in that order.
    QSqlQuery rows = m_db.exec(u"SELECT Stock.SNO, Stock.Code, Stock.Name, Company.Name FROM "
                               "Stock INNER JOIN Company ON Stock.cmp = Company.ID WHERE "_s +
            d.likePredicate(u"Stock.Code"_s) + u" OR "_s + d.likePredicate(u"Stock.Name"_s) +
            u" ORDER BY Stock.Name"_s,
        {Dialect::prefixPattern(typed), Dialect::prefixPattern(typed.trimmed())});
    while (rows.next())
        list.append({rows.value(0).toLongLong(), text(rows.value(1)), text(rows.value(2)),
            text(rows.value(3))});
    return list;
}

std::optional<report::ReportLayout> DoctorsPage::historyReport(qint64 patientId)
{
    QSqlQuery patient = m_db.exec(u"SELECT PID, PName, Gender, Address, PContactNo, BloodGroup, "
                                  "CNIC FROM Patients WHERE PID = ?"_s,
        {patientId});
    if (!patient.next())
        return std::nullopt;
    report::ReportContext context;
    context.labelTexts.insert(
        u"LbName"_s, text(patient.value(0)) + u" - "_s + text(patient.value(1)));
    context.labelTexts.insert(u"LbGender"_s, text(patient.value(2)));
    context.labelTexts.insert(u"LbAddress"_s, text(patient.value(3)));
    context.labelTexts.insert(u"LbContact"_s, text(patient.value(4)));
    context.labelTexts.insert(u"LbBlood"_s, text(patient.value(5)));
    context.labelTexts.insert(u"LbCNIC"_s, text(patient.value(6)));

    // Each visit in the order of its registration, its notes as its related rows.
    report::ReportData visits = report::ReportData::fromQuery(m_db,
        u"SELECT PHistory.PRNo, PHistory.RgDate AS RDate, Departments.DepName, "
        "Consultants.DName FROM PHistory LEFT OUTER JOIN Departments ON PHistory.DepID = "
        "Departments.DepID LEFT OUTER JOIN Consultants ON PHistory.DID = Consultants.DID "
        "WHERE PHistory.PID = ? ORDER BY PHistory.SNO"_s,
        {patientId});
    // Numbered from the first visit; dates as dates on both engines.
    const int dateColumn = visits.columnIndex(u"RDate"_s);
    // The date column's index was taken before this heading is put in front, and each row below is
    // converted before its own number is prepended. Converting after the prepend would hit the
    // wrong cell: RDate is at 1 before it and at 2 after it.
    visits.columns.prepend(u"SrNo"_s);
    for (qsizetype row = 0; row < visits.rows.size(); ++row) {
        visits.rows[row][dateColumn] = StoredDate(visits.rows[row][dateColumn]);
        visits.rows[row].prepend(qint64(row + 1));
    }
    // PRNo is the one column these rows share with the visits, so it must stay in both queries.
    visits.addChild(u"L2"_s,
        report::ReportData::fromQuery(m_db,
            u"SELECT History, Tests, Medicine, Advice, PRNo FROM PHistory WHERE PID = ? "
            "ORDER BY SNO"_s,
            {patientId}));
    return report::buildReport(u"rptPatHistory"_s, visits, true, true, context);
}

} // namespace vireo
