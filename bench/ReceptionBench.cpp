// The reception counter's rows of the benchmark.
#include "ReceptionBench.h"

#include "BenchRun.h"
#include "DataHelpers.h"

using namespace Qt::StringLiterals;

namespace vireo::bench {
namespace {

// Patients whose column starts with the typed text, in the order of that column (the newest
// first among equal values): read from the column's prefix index in its order and stopped
// after `limit` rows, however many patients match.
QString patientPrefixSearchSql(const Dialect &dialect, const QString &column, int limit)
{
    // The column name becomes part of the SQL text, so it must come from code, never from typed
    // input; the typed text is bound by the caller through Dialect::prefixPattern.
    return u"SELECT PID, PName, PContactNo FROM Patients WHERE "_s + dialect.likePredicate(column) +
        u" ORDER BY "_s + dialect.prefixOrder(column) + u", PID DESC"_s +
        dialect.limitClause(limit);
}

// The MR numbers of the newest visits: each run works on another one, as a counter does.
QStringList recentMrNumbers(Database &db, int count)
{
    QStringList numbers;
    QSqlQuery rows =
        db.exec(u"SELECT PRNo FROM PHistory ORDER BY SNO DESC"_s + db.dialect().limitClause(count));
    while (rows.next())
        numbers << rows.value(0).toString();
    // Callers pick an entry with i % size(), which would divide by zero on an empty list; the
    // DbError ends the program with exit code 1 instead.
    if (numbers.isEmpty())
        throw DbError(DbError::Kind::Statement, u"The database holds no visits to work on."_s);
    return numbers;
}

} // namespace

// All three parts work on the same connection and under the same computer name, so a bill opened
// in `billing` can be finished from a save made by `registration`.
Counter::Counter(Database &db, const QString &computer)
    : registration(db, computer)
    , billing(db, computer)
    , lab(db, computer)
{ }

// Builds the bill first, under a previewed MR number, and commits it from the callback of the
// visit's save, once the real number and serial are known.
SavedVisit Counter::saveVisit(int i, const QDate &today)
{
    const QString preview = registration.previewMrNumber(today);
    billing.openNewBill(preview, 1);
    billing.setConsultantFee(preview, Decimal::fromInt(500), 1);
    PatientDetails patient;
    patient.name = u"BENCH PATIENT %1"_s.arg(i);
    VisitDetails visit;
    visit.date = today;
    visit.departmentId = 1;
    // Cycles through consultants 1 to 4: run 0 gives 1, run 3 gives 4, run 4 gives 1 again.
    visit.consultantId = 1 + i % 4;
    // The bill's lines still stand under the preview, so they are renumbered to the saved MR
    // number before the commit, which looks for them under that number.
    return registration.saveNewVisit(std::nullopt, patient, visit, 1, [&](const SavedVisit &s) {
        billing.renumber(preview, s.mrNumber);
        billing.commit(s.serial, today, s.mrNumber, visit.consultantId, 1, u"BENCHTAG"_s);
    });
}

void Counter::saveLabOrder(const QString &mrNumber)
{
    // The same LabOrders object serves every run, so lines left from an earlier order must go
    // first.
    lab.clearLines();
    for (const QString &code : {u"CBC"_s, u"GLUR"_s}) {
        // first() needs a match: the database must hold tests found by both codes.
        const FoundTest test = lab.findTests(code).first();
        lab.addLine(mrNumber, 0, {test.code, test.name, test.price, Decimal(), u"Blood"_s}, 1);
    }
    lab.save({mrNumber, 1, 1, u"BENCHLAB"_s, u"BENCH"_s, QDateTime::currentDateTime()}, 0);
}

void addReceptionRows(BenchRun &run, const QDate &today)
{
    Database &db = run.db();
    // The rows below capture this counter, `recent` and `today` by reference, so they must not be
    // run after this function has returned.
    Counter counter(db, u"BENCH"_s);
    const QStringList recent = recentMrNumbers(db, 1000);
    // Wraps round when there are more runs than visits: with 3 visits, run 4 takes entry 1.
    const auto mrOf = [&](int i) {
        return recent[i % recent.size()];
    };
    const QString oldestContact =
        LookupValue(db, u"Patients"_s, u"PContactNo"_s, u"PID = 1"_s).valueOr(QString()).toString();
    // The visits saved below are dated today, so yesterday's revenue list does not grow with the
    // number of runs.
    const QDate busyDay = today.addDays(-1);
    const auto saveLabOrder = [&](int i) {
        counter.saveLabOrder(mrOf(i));
    };
    const auto search = [&](const QString &column, const QString &typed) {
        // `column` and `typed` are copied because the parameters of `search` are gone by the time
        // the row runs.
        return [&db, column, typed](int) {
            QSqlQuery q = db.exec(
                patientPrefixSearchSql(db.dialect(), column, 50), {Dialect::prefixPattern(typed)});
            // Reading every row makes the fetch part of the measured time, not just the execution.
            readAll(q);
        };
    };

    run.add(u"Clear the registration screen (MR and token preview)"_s, run.iterations(), false,
        [&](int) {
            counter.registration.previewMrNumber(today);
            counter.registration.previewToken(1, today);
            counter.registration.nextPatientId();
            counter.registration.lastVisitSerial();
        });
    // The flag before the callable is true for the two rows that save and false for the others.
    run.add(u"Save a visit with its bill"_s, run.iterations(), true,
        [&](int i) { counter.saveVisit(i, today); });
    run.add(u"Save a lab order of two tests"_s, run.iterations(), true, saveLabOrder);
    run.add(u"Find a patient by MR number"_s, run.iterations(), false, [&](int i) {
        QSqlQuery q = db.exec(u"SELECT * FROM QPatientRecord WHERE PRNo = ?"_s, {mrOf(i)});
        readAll(q);
    });
    run.add(u"Find patients by the start of a name (common: HAMZA)"_s, run.iterations(), false,
        search(u"PName"_s, u"HAMZA"_s));
    run.add(u"Find patients by the start of a name (rare: none match)"_s, run.iterations(), false,
        search(u"PName"_s, u"QXZ"_s));
    run.add(u"Find patients by the start of a contact number (common: 4 digits)"_s,
        run.iterations(), false, search(u"PContactNo"_s, oldestContact.left(4)));
    run.add(u"Find patients by the start of a contact number (rare: the oldest patient's)"_s,
        run.iterations(), false, search(u"PContactNo"_s, oldestContact));
    run.add(u"Load a visit's ledger"_s, run.iterations(), false,
        [&](int i) { counter.billing.ledger(mrOf(i)); });
    // A tenth of the usual runs, but at least 10: 200 iterations give 20 runs, 50 give 10.
    run.add(u"Build a day's revenue list"_s, std::max(10, run.iterations() / 10), false, [&](int) {
        QSqlQuery q = db.exec(u"SELECT PRNo, Details, Amount, Disc, AmountIn, AmtRec FROM "
                              "PAccount WHERE Dat = ? ORDER BY SNO"_s,
            {busyDay});
        readAll(q);
    });
}

void traceReceptionSaves(BenchRun &run, const QDate &today, QTextStream &out)
{
    Counter counter(run.db(), u"BENCH"_s);
    // Read afresh, so after addReceptionRows the newest visits include those the benchmark itself
    // saved.
    const QStringList recent = recentMrNumbers(run.db(), 1000);
    run.trace(
        u"Save a visit with its bill"_s, [&](int i) { counter.saveVisit(i, today); }, out);
    run.trace(
        u"Save a lab order of two tests"_s,
        [&](int i) { counter.saveLabOrder(recent[i % recent.size()]); }, out);
}

} // namespace vireo::bench
