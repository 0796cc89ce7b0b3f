/*
 * Saves, loads and deletes out-patient visits together with the patient rows they hang on. Both
 * saves first turn empty fields into their stored forms, then write patient, visit and the
 * caller's own part in one transaction. New visits take their MR number and token inside that
 * transaction and try again when a unique key refuses them. Later saves are guarded by the bill
 * version that loadVisit read, which must still be the stored one. Numbers shown before a save are
 * previews and reserve nothing. Scratch lines are kept apart by computer name.
 */
#include "Registration.h"

#include "Clock.h"
#include "CommandRunner.h"
#include "DataHelpers.h"
#include "ReceptionSchema.h"
#include "VisitNumbers.h"
#include "db/NumberAllocator.h"
#include "db/Transaction.h"

#include <stdexcept>

namespace vireo {

using namespace Qt::StringLiterals;

namespace {

// Tries at numbering one new visit before the save is given up; the 50th refusal throws.
constexpr int kMaxAttempts = 50;
constexpr int kMaxToken = 999;

// Trims as well as fills: "  " becomes ".." and " 12 " becomes "12". Text already stored as ".."
// passes through unchanged, so saving a loaded visit again is harmless.
QString orDots(const QString &text)
{
    const QString trimmed = text.trimmed();
    return trimmed.isEmpty() ? u".."_s : trimmed;
}

QString orZeros(const QString &text)
{
    const QString trimmed = text.trimmed();
    return trimmed.isEmpty() ? u"000"_s : trimmed;
}

// The order must match the seven columns, PName to CNIC, in the patient UPDATE and INSERT, since
// the values are bound by position. Callers append what follows, the PID or the RDate.
QVariantList patientValues(const PatientDetails &p)
{
    return {p.name.trimmed().toUpper(), p.gender, p.address.trimmed(), p.contact.trimmed(),
        p.bloodGroup, p.remarks.trimmed(), p.cnic.trimmed()};
}

// Twelve values in the order of kVisitColumns, which is also the order of Refby to AttContactNo in
// the INSERT of saveNewVisit. A column added or moved has to change in all three places. The
// remarks are passed in because they belong to the patient's details and are stored in the visit
// row too.
QVariantList visitValues(const VisitDetails &v, const QString &remarks)
{
    return {v.referredBy, v.consultantId, v.departmentId, v.bloodPressure, v.weight, v.age, remarks,
        v.attendantName, v.attendantRelation, v.attendantGender, v.attendantAge,
        v.attendantContact};
}

const QString kVisitColumns = u"Refby = ?, DID = ?, DepID = ?, BP = ?, PWeight = ?, Age = ?, "
                              "Remarks = ?, AttendantName = ?, AttRelation = ?, AttGender = ?, "
                              "AttAge = ?, AttContactNo = ?"_s;

// When a save happened, as the bill's version stamp keeps it.
QString savedAt()
{
    // ChangedElsewhere parses this same pattern, so the two must change together.
    return Clock::now().toString(u"yyyy-MM-dd HH:mm:ss"_s);
}

} // namespace

// Turns the stored stamp into the displayed form, so "2024-03-05 14:07:09" reads "05/03/2024
// 14:07:09". A stamp in another form gives an invalid date and time, and its place in the message
// stays empty. Both arguments go into one arg call, so a "%2" inside a workstation name is not
// replaced.
ChangedElsewhere::ChangedElsewhere(const QString &workstation, const QString &when)
    : CommandRefused(u"Changed"_s,
          ChangedElsewhereText.arg(workstation,
              QDateTime::fromString(when, u"yyyy-MM-dd HH:mm:ss"_s)
                  .toString(u"dd/MM/yyyy HH:mm:ss"_s)))
    , m_workstation(workstation)
{ }

// Works on its own copy, so the caller's details keep their empty fields. The name, gender and
// blood group get no default here.
PatientDetails withStoredDefaults(PatientDetails p)
{
    p.address = orDots(p.address);
    p.remarks = orDots(p.remarks);
    p.contact = orZeros(p.contact);
    if (p.cnic.trimmed().isEmpty())
        p.cnic = u"00000-0000000-0"_s;
    return p;
}

VisitDetails withStoredDefaults(VisitDetails v)
{
    // The loop holds pointers to the fields so that each is rewritten in place; a list of the
    // strings themselves would change copies only.
    for (QString *field : {&v.age, &v.weight, &v.referredBy, &v.bloodPressure, &v.attendantName,
             &v.attendantAge, &v.attendantRelation})
        *field = orDots(*field);
    v.attendantContact = orZeros(v.attendantContact);
    return v;
}

// Drops everything but digits, keeps the first 13 and sets the dashes again, so text that already
// has dashes can be passed back in. A dash appears as soon as its group is full: "1234" stays,
// "12345" gives "12345-", twelve digits give "12345-1234567-", and "1234512345671" gives
// "12345-1234567-1".
QString formatCnic(const QString &typed)
{
    QString digits;
    for (QChar c : typed) {
        if (c.isDigit())
            digits += c;
    }
    digits.truncate(13);
    QString out = digits.left(5);
    if (digits.size() >= 5)
        out += u'-' + digits.mid(5, 7);
    if (digits.size() >= 12)
        out += u'-' + digits.mid(12, 1);
    return out;
}

Registration::Registration(Database &db, const QString &computerName)
    : m_db(db)
    , m_computer(computerName)
{ }

// For display only: saveNewVisit takes the PID that the database returns from the INSERT.
qint64 Registration::nextPatientId()
{
    return NextNumber(m_db, u"Patients"_s, u"PID"_s);
}

QString Registration::previewMrNumber(const QDate &visitDate)
{
    // The namespace must be written out: inside the class the plain name finds this one-argument
    // method, which hides the free function.
    return vireo::previewMrNumber(m_db, visitDate);
}

int Registration::previewToken(qint64 consultantId, const QDate &day)
{
    const qint64 token = FirstFreeNumberWhere(
        m_db, u"PHistory"_s, u"DSNo"_s, u"DID = ? AND RgDate = ?"_s, {consultantId, day}, 1);
    // The search starts at 1 and has no upper end of its own. With 1 to 999 taken it gives 1000,
    // which becomes 0, the mark for no token.
    return token > kMaxToken ? 0 : int(token);
}

qint64 Registration::lastVisitSerial()
{
    // Serves loadVisit as the upper end of its walk.
    return NextNumber(m_db, u"PHistory"_s, u"SNO"_s) - 1;
}

QDate Registration::newestVisitDate()
{
    // Newest means the largest SNO, not the latest date.
    const QVariant date =
        LookupValue(m_db, u"PHistory"_s, u"RgDate"_s, u"SNO = (SELECT MAX(SNO) FROM PHistory)"_s)
            .valueOr(QVariant());
    return StoredDate(date);
}

// The braces fill PatientDetails by position, so the SELECT list must keep the order in which the
// struct declares its fields.
std::optional<PatientDetails> Registration::loadPatient(qint64 patientId)
{
    QSqlQuery row = m_db.exec(u"SELECT PName, Gender, Address, PContactNo, BloodGroup, Remarks, "
                              "CNIC FROM Patients WHERE PID = ?"_s,
        {patientId});
    if (!row.next())
        return std::nullopt;
    return PatientDetails {row.value(0).toString(), row.value(1).toString(),
        row.value(2).toString(), row.value(3).toString(), row.value(4).toString(),
        row.value(5).toString(), row.value(6).toString()};
}

// Tries one serial per query, passing over gaps and visits whose Admitted is not 0. From 7 with
// direction -1, where 7 is deleted and 6 is admitted, it reads 7, 6 and 5 and returns 5. A start
// below 1 or above the last serial gives none, whatever the direction.
std::optional<Visit> Registration::loadVisit(qint64 serial, int direction)
{
    const qint64 last = lastVisitSerial();
    for (qint64 at = serial; at >= 1 && at <= last; at += (direction < 0 ? -1 : 1)) {
        QSqlQuery row = m_db.exec(
            u"SELECT SNO, PID, PRNo, DSNo, RTime, OPDEmerg, PName, Gender, Address, PContactNo, "
            "BloodGroup, Remarks, CNIC, RgDate, DepID, DID, Age, PWeight, Refby, BP, "
            "AttendantName, AttAge, AttContactNo, AttRelation, AttGender "
            "FROM QPatientRecord WHERE SNO = ? AND Admitted = 0"_s,
            {at});
        if (!row.next()) {
            // Direction 0 ends at its first miss; without this the loop's step would carry it on
            // upwards.
            if (direction == 0)
                return std::nullopt;
            continue;
        }
        Visit visit;
        visit.serial = row.value(0).toLongLong();
        visit.patientId = row.value(1).toLongLong();
        visit.mrNumber = row.value(2).toString();
        visit.token = row.value(3).toInt();
        visit.time = row.value(4).toString();
        visit.emergency = row.value(5).toInt() == 1;
        visit.patient = {row.value(6).toString(), row.value(7).toString(), row.value(8).toString(),
            row.value(9).toString(), row.value(10).toString(), row.value(11).toString(),
            row.value(12).toString()};
        if (visit.patient.cnic.trimmed().isEmpty())
            visit.patient.cnic = u"00000-0000000-0"_s;
        visit.details.date = StoredDate(row.value(13));
        visit.details.departmentId = row.value(14).toLongLong();
        visit.details.consultantId = row.value(15).toLongLong();
        visit.details.age = row.value(16).toString();
        visit.details.weight = row.value(17).toString();
        visit.details.referredBy = row.value(18).toString();
        visit.details.bloodPressure = row.value(19).toString();
        visit.details.attendantName = row.value(20).toString();
        visit.details.attendantAge = row.value(21).toString();
        visit.details.attendantContact = row.value(22).toString();
        visit.details.attendantRelation = row.value(23).toString();
        visit.details.attendantGender = row.value(24).toString();
        row.finish();
        // updateVisit compares this number with the stored one, so the caller must hand it back
        // unchanged.
        visit.billVersion =
            LookupValue(m_db, u"PHistory"_s, u"BillVer"_s, u"SNO = ?"_s, {visit.serial})
                .valueOr(0)
                .toInt();
        return visit;
    }
    return std::nullopt;
}

// Both days must match. A visit of today is locked too when the visit with the largest serial has
// another date. That date is queried only when the first comparison lets the visit through.
bool Registration::isLocked(const Visit &visit, const QDate &today)
{
    return visit.details.date != today || visit.details.date != newestVisitDate();
}

SavedVisit Registration::saveNewVisit(std::optional<qint64> patientId,
    const PatientDetails &patientIn, const VisitDetails &visitIn, qint64 userId,
    const std::function<void(const SavedVisit &)> &alsoSave)
{
    Q_UNUSED(userId); // the visit row has no user column; the bill's postings carry it
    const PatientDetails patient = withStoredDefaults(patientIn);
    const VisitDetails visit = withStoredDefaults(visitIn);
    // Refused before the transaction opens, so nothing has been written yet.
    if (visit.date > Clock::today())
        throw CommandRefused(u"Date"_s, FutureVisitText);
    Transaction transaction(m_db);

    // A patient is changed only when the screen loaded it; otherwise a new one is added,
    // numbered by the database.
    qint64 pid = 0;
    // An id whose patient has been deleted in the meantime is treated like no id: the patient is
    // inserted again and gets a new PID.
    if (patientId && HasRowsWhere(m_db, u"Patients"_s, u"PID"_s, u"PID = ?"_s, {*patientId})) {
        pid = *patientId;
        m_db.exec(u"UPDATE Patients SET PName = ?, Gender = ?, Address = ?, PContactNo = ?, "
                  "BloodGroup = ?, Remarks = ?, CNIC = ? WHERE PID = ?"_s,
            patientValues(patient) + QVariantList {pid});
    } else {
        pid = m_db.scalar(u"INSERT INTO Patients (PName, Gender, Address, PContactNo, BloodGroup, "
                          "Remarks, CNIC, RDate) VALUES (?, ?, ?, ?, ?, ?, ?, ?) RETURNING PID"_s,
                      patientValues(patient) + QVariantList {visit.date})
                  ->toLongLong();
    }

    // The MR number and the token are taken now; when another workstation stored the same
    // one first, the unique keys refuse the row and both are taken again.
    const QString month = visitMonthKey(visit.date);
    const QString time = Clock::now().toString(u"HH:mm:ss"_s);
    // Counters saving at the same moment take their numbers one after the other, instead of
    // all reading the same largest number and trying again and again.
    lockNumberSeries(m_db, u"PHistory"_s);
    std::optional<SavedVisit> saved;
    for (int attempt = 1; !saved; ++attempt) {
        // Each attempt has its own nested transaction, so that a refused row is undone alone and
        // the patient written above stays. Number and token are read anew inside it.
        Transaction savepoint(m_db);
        const int serial = nextMonthSerial(m_db, visit.date);
        // A full month cannot be cured by another try, so this leaves the loop at once.
        if (serial > MaxMonthSerial)
            throw std::runtime_error(noMoreVisitNumbersText(visit.date).toStdString());
        const QString mr = mrNumber(visit.date, serial);
        const int token = previewToken(visit.consultantId, visit.date);
        try {
            // The values follow the column list by position, while Admitted is a literal 0 in the
            // SQL. A token of 0 is bound as null, so the row holds no token number.
            const qint64 sno =
                m_db.scalar(
                        u"INSERT INTO PHistory (Mont, MSNO, PRNo, RgDate, RTime, PID, Admitted, "
                        u"DSNo, "
                        "Refby, DID, DepID, BP, PWeight, Age, Remarks, AttendantName, AttRelation, "
                        "AttGender, AttAge, AttContactNo, BillBy, BillAt) VALUES (?, ?, ?, ?, ?, "
                        "?, 0, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?) RETURNING SNO"_s,
                        QVariantList {month, serial, mr, visit.date, time, pid,
                            token == 0 ? QVariant() : token} +
                            visitValues(visit, patient.remarks) +
                            QVariantList {m_computer, savedAt()})
                    ->toLongLong();
            savepoint.commit();
            saved = SavedVisit {pid, sno, mr, token};
        } catch (const DbError &error) {
            // Only a number already taken is worth another try; other database errors go to the
            // caller.
            if (error.kind() != DbError::Kind::UniqueViolation)
                throw;
            if (attempt >= kMaxAttempts)
                throw std::runtime_error(NumberNotTakenText.toStdString());
        }
    }
    // The rest of the document is saved once the visit holds its number: a refusal there is
    // not another workstation's number.
    if (alsoSave)
        alsoSave(*saved);
    transaction.commit();
    return *saved;
}

// A fee posting whose session is null counts as session 1 as well, so such a visit may change only
// while the current session is 1.
bool Registration::mayChangeConsultant(qint64 serial, qint64 currentSession)
{
    // The session of the visit's fee posting; a visit without one counts as session 1.
    const QVariant feeSession = LookupValue(
        m_db, u"PAccount"_s, u"SnId"_s, u"RefNo = ? AND ACTNo = 113 AND LOC = 4"_s, {serial})
                                    .valueOr(1);
    return (feeSession.isNull() ? 1 : feeSession.toLongLong()) == currentSession;
}

// The order matters: the row is locked and its version compared before anything is written. If two
// desks load version 3 and the first saves, the row holds 4; the second then finds 4 against its 3
// and gets ChangedElsewhere, with the name and time of the first save.
int Registration::updateVisit(
    const Visit &visitIn, qint64 currentSession, const std::function<void()> &alsoSave)
{
    const PatientDetails patient = withStoredDefaults(visitIn.patient);
    const VisitDetails visit = withStoredDefaults(visitIn.details);
    Transaction transaction(m_db);
    // The visit's row is held until the commit: two desks saving it take turns, and the
    // second one sees the first one's version.
    QSqlQuery stored = m_db.exec(u"SELECT DID, DepID, DSNo, RgDate, BillVer, BillBy, BillAt FROM "
                                 "PHistory WHERE SNO = ?"_s +
            m_db.dialect().forUpdateClause(),
        {visitIn.serial});
    if (!stored.next())
        throw CommandRefused(u"Error"_s, VisitGoneText);
    const qint64 consultant = stored.value(0).toLongLong();
    const qint64 department = stored.value(1).toLongLong();
    // An empty token reads as 0, and this value is returned when the consultant stays the same.
    int token = stored.value(2).toInt();
    // The stored day counts, not the one in the caller's details: this save does not write RgDate,
    // so the visit stays on its day.
    const QDate day = StoredDate(stored.value(3));
    if (stored.value(4).toInt() != visitIn.billVersion)
        throw ChangedElsewhere(stored.value(5).toString(), stored.value(6).toString());
    stored.finish();
    const bool newConsultant = consultant != visit.consultantId;
    // A change of department alone is held to the same rule. When neither changes, the session is
    // not asked for, and a visit of an earlier session can still be saved.
    if ((newConsultant || department != visit.departmentId) &&
        !mayChangeConsultant(visitIn.serial, currentSession))
        throw CommandRefused(u"Consultant"_s, EarlierSessionConsultantText);
    m_db.exec(u"UPDATE Patients SET PName = ?, Gender = ?, Address = ?, PContactNo = ?, "
              "BloodGroup = ?, Remarks = ?, CNIC = ? WHERE PID = ?"_s,
        patientValues(patient) + QVariantList {visitIn.patientId});
    if (newConsultant) {
        // The visit joins the new consultant's queue of its day: it takes his first free
        // token, as a new visit would, while other counters wait for their numbers.
        lockNumberSeries(m_db, u"PHistory"_s);
        token = previewToken(visit.consultantId, day);
        m_db.exec(u"UPDATE PHistory SET DSNo = ? WHERE SNO = ?"_s,
            {token == 0 ? QVariant() : QVariant(token), visitIn.serial});
    }
    // Counting the version up is what makes copies loaded earlier out of date.
    m_db.exec(u"UPDATE PHistory SET "_s + kVisitColumns +
            u", BillVer = BillVer + 1, BillBy = ?, BillAt = ? WHERE SNO = ?"_s,
        visitValues(visit, patient.remarks) + QVariantList {m_computer, savedAt(), visitIn.serial});
    // Runs before the commit, so an exception from the caller's part keeps the visit's changes
    // from being committed as well.
    if (alsoSave)
        alsoSave();
    transaction.commit();
    return token;
}

// Gives the reason to show before the user confirms. deleteVisit repeats the postings check but
// not the one for emergency visits, so callers have to ask here first.
std::optional<QString> Registration::deleteRefusal(qint64 serial)
{
    const QVariant emergency =
        LookupValue(m_db, u"PHistory"_s, u"OPDEmerg"_s, u"SNO = ?"_s, {serial}).valueOr(0);
    if (emergency.toInt() == 1)
        return EmergencyVisitText;
    if (hasOtherPostings(serial))
        return OtherPostingsText;
    return std::nullopt;
}

// Postings that registration does not own (a pharmacy sale or return) under the visit's MR
// number: deleting the visit would leave them to the next visit that takes the number.
bool Registration::hasOtherPostings(qint64 serial)
{
    // A null LOC needs its own test, because NOT IN gives null for it and the row would be passed
    // over. The four numbers are the ones deleteVisit removes, and the two lists must stay the
    // same.
    return HasRowsWhere(m_db, u"PAccount"_s, u"SNO"_s,
        u"PRNo IN (SELECT PRNo FROM PHistory WHERE SNO = ?) AND (LOC IS NULL OR LOC NOT IN "
        "(3, 4, 7, 17))"_s,
        {serial});
}

void Registration::deleteVisit(qint64 serial)
{
    Transaction transaction(m_db);
    QSqlQuery row = m_db.exec(u"SELECT PRNo, PID FROM PHistory WHERE SNO = ?"_s, {serial});
    // A visit that is already gone is no error: nothing is deleted and the caller is not told.
    if (!row.next())
        return;
    // Read before the deletes, because the related rows are found by MR number and the visit row
    // that holds it goes near the end.
    const QString prNo = row.value(0).toString();
    const qint64 pid = row.value(1).toLongLong();
    row.finish();
    // Checked again here: a sale may have been posted since the question was asked.
    if (hasOtherPostings(serial))
        throw CommandRefused(u"Delete"_s, OtherPostingsText);
    m_db.exec(u"DELETE FROM PAccount WHERE PRNo = ? AND LOC IN (3, 4, 7, 17)"_s, {prNo});
    // The laboratory's alerts of the visit's tests go with them, saved or not.
    m_db.exec(u"DELETE FROM TestAlert WHERE PRNo = ?"_s, {prNo});
    m_db.exec(u"DELETE FROM Lab WHERE PRNo = ?"_s, {prNo}); // LabTest and TestSpecimen follow
    // A table name cannot be a bound value, so it is joined into the SQL from this fixed list.
    // Only this computer's lines go.
    for (const QString &scratch :
        {u"TempAcc"_s, u"TempLabAcc"_s, u"TempExtraLabAcc"_s, u"TempOPDExp"_s})
        m_db.exec(
            u"DELETE FROM "_s + scratch + u" WHERE CompN = ? AND PRNO = ?"_s, {m_computer, prNo});
    m_db.exec(u"DELETE FROM PHistory WHERE SNO = ?"_s, {serial});
    // Asked after the visit's own row is gone; before that, the visit itself would count and the
    // patient would never be deleted.
    if (!HasRowsWhere(m_db, u"PHistory"_s, u"SNO"_s, u"PID = ?"_s, {pid}))
        m_db.exec(u"DELETE FROM Patients WHERE PID = ?"_s, {pid});
    transaction.commit();
}

// Clears by computer name alone, whatever visit the lines belong to; lines of other workstations
// stay.
void Registration::clearScratchLines()
{
    Transaction transaction(m_db);
    for (const QString &scratch : {u"TempOPDExp"_s, u"TempAcc"_s, u"TempLabAcc"_s})
        m_db.exec(u"DELETE FROM "_s + scratch + u" WHERE CompN = ?"_s, {m_computer});
    transaction.commit();
}

void Registration::repairMonthSerials()
{
    schema::repairVisitSerials(m_db);
}

} // namespace vireo
