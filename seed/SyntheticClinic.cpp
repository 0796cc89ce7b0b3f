/*
 * Fills a clinic that has no visits with a run of invented days: patients, visits, bills, paid lab
 * orders and the clinic's other books. Two helpers first load the tests and consultants to draw
 * from, then the main loop writes day by day, each day in a transaction of its own. Within a day
 * the rows are gathered in bulk writers, flushed parents first, and then the pharmacy,
 * diagnostics, issues and accounts generators add their share before the commit. Row keys come
 * from counters that run on across days, so the fill must start from empty visit tables. Fixed
 * seeds drive the generators.
 */
#include "SyntheticClinic.h"

#include "AccountsSchema.h"
#include "BulkInsert.h"
#include "DataHelpers.h"
#include "DemoClinic.h"
#include "SyntheticAccounts.h"
#include "SyntheticDiagnostics.h"
#include "SyntheticIssues.h"
#include "SyntheticPharmacy.h"
#include "VisitNumbers.h"
#include "db/Transaction.h"

#include <QLocale>
#include <QRandomGenerator>
#include <QSqlError>
#include <QSqlQuery>

namespace vireo {

using namespace Qt::StringLiterals;

namespace {

// Keys of one result line of a test, copied unchanged into TSNO, HSNO and DSNO of LabTest when the
// test is ordered.
struct Parameter
{
    qint64 testSerial;
    qint64 heading;
    qint64 parameter;
};

// A test with its parameters. One order writes one posting and one specimen, but as many result
// rows as there are parameters.
struct OrderableTest
{
    QString code;
    QString name;
    // Kept as text so that the same string fills Amount, AmountIn and AmtRec; it is turned back
    // into a Decimal only to add up the invoice.
    QString price;
    QList<Parameter> parameters;
};

struct Doctor
{
    qint64 id;
    qint64 department;
    QString fee;
};

// Collects the tests that lab orders draw from, in the fixed order of the codes below. The query
// gives one row per parameter, so name and price are simply read again on each row while the
// parameters pile up.
QList<OrderableTest> orderableTests(Database &db)
{
    QList<OrderableTest> tests;
    for (const QString &code :
        {u"CBC"_s, u"GLUR"_s, u"LFT"_s, u"URE"_s, u"HBA1C"_s, u"LIP"_s, u"RFT"_s, u"ESR"_s}) {
        QSqlQuery rows = db.exec(u"SELECT SNO, NAME, Price, HSNO, DSNO FROM QTestMain "
                                 "WHERE CODE = ? ORDER BY HPNo, DPNO"_s,
            {code});
        OrderableTest test {code, {}, {}, {}};
        while (rows.next()) {
            test.name = rows.value(1).toString();
            test.price = moneyOrZero(rows.value(2)).toString(4);
            test.parameters.append({rows.value(0).toLongLong(), rows.value(3).toLongLong(),
                rows.value(4).toLongLong()});
        }
        // A code the catalogue doesn't hold gives no rows and is left out, so the result can be
        // shorter than the code list, or empty; seedScale refuses an empty one.
        if (!test.parameters.isEmpty())
            tests << test;
    }
    return tests;
}

// Active consultants only. The fixed order matters: visits pick a doctor by drawn index, so
// another order would give the same draws to different doctors.
QList<Doctor> doctors(Database &db)
{
    QList<Doctor> list;
    QSqlQuery rows =
        db.exec(u"SELECT DID, DepID, Fee FROM Consultants WHERE Act = 1 ORDER BY DID"_s);
    while (rows.next())
        list.append({rows.value(0).toLongLong(), rows.value(1).toLongLong(),
            moneyOrZero(rows.value(2)).toString(4)});
    return list;
}

// A tag that no drawn tag can equal: drawn ones start with a letter and hold no '~'.
QString serialTag(QChar kind, qint64 n, int width)
{
    // Kind, '~', then the number in base 36 padded with zeros to fill the width: 'T', 35 and 15
    // give "T~" and twelve zeros before "Z". Different numbers of one kind therefore give
    // different tags, with no draw and no lookup.
    return QString(kind) + u'~' + QString::number(n, 36).toUpper().rightJustified(width - 2, u'0');
}

const QStringList FirstNames {u"AYESHA"_s, u"BILAL"_s, u"FATIMA"_s, u"HAMZA"_s, u"SANA"_s,
    u"USMAN"_s, u"ZAINAB"_s, u"IMRAN"_s, u"MARIA"_s, u"OMAR"_s, u"HINA"_s, u"KASHIF"_s, u"NIDA"_s,
    u"ASAD"_s, u"RABIA"_s, u"FAHAD"_s};
const QStringList LastNames {u"KHAN"_s, u"AHMED"_s, u"NOOR"_s, u"IQBAL"_s, u"RIAZ"_s, u"TARIQ"_s,
    u"ALI"_s, u"SHAH"_s, u"YOUSAF"_s, u"FAROOQ"_s, u"JAVED"_s, u"MEHMOOD"_s, u"BUTT"_s,
    u"CHAUDHRY"_s, u"MALIK"_s, u"QURESHI"_s};

// Names, addresses and identity numbers spread as a clinic sees them: a few names very
// common, most rare. Drawn from a generator of their own, so that the rest of the clinic is
// the same whatever they are.
class PatientDetailsDraw
{
public:
    explicit PatientDetailsDraw(quint32 seed)
        : m_random(seed)
    {
        static const QStringList syllables {u"BA"_s, u"DI"_s, u"FE"_s, u"GU"_s, u"HA"_s, u"JO"_s,
            u"KA"_s, u"LI"_s, u"MU"_s, u"NE"_s, u"PA"_s, u"QI"_s, u"RO"_s, u"SU"_s, u"TA"_s,
            u"WA"_s, u"YE"_s, u"ZO"_s};
        // Three nested passes over 18 syllables make 18 x 18 x 18 = 5832 names, built once and
        // shared by first and last names.
        for (const QString &a : syllables)
            for (const QString &b : syllables)
                for (const QString &c : syllables)
                    m_rare << a + b + c;
    }

    // Each half is drawn on its own, so a common first name can meet a rare last name. Gender is
    // drawn elsewhere and has no bearing on the name.
    QString name() { return part(FirstNames) + u' ' + part(LastNames); }

    QString address()
    {
        static const QStringList areas {u"GULBERG"_s, u"MODEL TOWN"_s, u"JOHAR TOWN"_s,
            u"DHA PHASE 5"_s, u"IQBAL TOWN"_s, u"SAMANABAD"_s, u"SHADMAN"_s, u"CANTT"_s,
            u"WAPDA TOWN"_s, u"TOWNSHIP"_s, u"BAHRIA TOWN"_s, u"GARDEN TOWN"_s};
        return u"House %1, Street %2, %3"_s.arg(m_random.bounded(1, 900))
            .arg(m_random.bounded(1, 60))
            .arg(areas[skewed(int(areas.size()))]);
    }

    // One patient in five gives none (the stored empty number).
    QString cnic()
    {
        if (m_random.bounded(5) == 0)
            return u"00000-0000000-0"_s;
        // The upper bounds are exclusive and the lower ones have full length, so the groups keep
        // their 5, 7 and 1 digits without padding.
        return u"%1-%2-%3"_s.arg(m_random.bounded(10000, 99999))
            .arg(m_random.bounded(1000000, 9999999))
            .arg(m_random.bounded(10));
    }

    // A doctor writes notes on about one visit in three; the others have none.
    QVariantList notes()
    {
        // Four values in either case, in the order History, Tests, Medicine, Advice: seedScale
        // appends them to the visit row as its last four columns. Nulls stand for a visit without
        // notes.
        if (m_random.bounded(3) != 0)
            return {QVariant(), QVariant(), QVariant(), QVariant()};
        static const QStringList complaints {u"Fever"_s, u"Cough"_s, u"Headache"_s, u"Back pain"_s,
            u"Sore throat"_s, u"Stomach ache"_s};
        static const QStringList medicines {
            u"PANADOL 500"_s, u"BRUFEN 400"_s, u"AUGMENTIN 625"_s, u"RISEK 20"_s, u"FLAGYL 400"_s};
        return {u"%1 for %2 days"_s.arg(complaints[m_random.bounded(int(complaints.size()))])
                    .arg(m_random.bounded(1, 15)),
            u"CBC"_s, medicines[m_random.bounded(int(medicines.size()))] + u"\n"_s,
            u"Rest and plenty of water"_s};
    }

private:
    // Index 0 most often, the last rarely.
    int skewed(int count)
    {
        // Cubing a draw from 0 up to 1 pushes it towards 0. With 16 names a draw of 0.5 gives 16 x
        // 0.125 = 2, index 0 comes up in about 40% of draws and index 15 in about 2%. The minimum
        // keeps the index inside the list.
        const double u = m_random.generateDouble();
        return std::min(count - 1, int(count * u * u * u));
    }

    // Six in ten from the common names, weighted by rank; the rest from thousands of rare ones.
    QString part(const QStringList &common)
    {
        if (m_random.bounded(10) < 6)
            return common[skewed(int(common.size()))];
        return m_rare[m_random.bounded(int(m_rare.size()))];
    }

    QRandomGenerator m_random;
    QStringList m_rare;
};

} // namespace

// Writes the days ending with lastDay and returns what was added. The callback may be empty;
// otherwise it gets the key of each month once that month's days are committed. With zero visits a
// day, the days are still walked but hold no visits.
ScaleSummary seedScale(Database &db, const QDate &lastDay, double years, int visitsPerDay,
    const std::function<void(const QString &)> &progress)
{
    // Visit, patient, posting and invoice numbers below all start from 1, so existing visits would
    // clash with them.
    if (CountRecords(db, u"PHistory"_s, {}) > 0)
        throw DbError(DbError::Kind::Statement,
            u"The database already holds visits; synthetic years go into a clinic without "
            "visits only. Nothing was changed."_s);
    // Lists already present are kept and used as they are; the standard ones are written only into
    // a database without clinic data.
    if (hasNoClinicData(db))
        seedMasterData(db);
    const QList<OrderableTest> tests = orderableTests(db);
    const QList<Doctor> doctorList = doctors(db);
    QSqlQuery head = db.exec(u"SELECT SNO, ExpName, Amount FROM SubAccounts WHERE AccTID = 3 AND "
                             "LDef = 1 ORDER BY SNO"_s);
    // The test also moves the query to its first row, which the three reads below rely on. With
    // several default charges, the one with the lowest SNO is billed.
    if (tests.isEmpty() || doctorList.isEmpty() || !head.next())
        throw DbError(DbError::Kind::Statement,
            u"The clinic needs consultants, a default charge and lab tests first."_s);
    const QVariant chargeHead = head.value(0);
    const QString chargeName = head.value(1).toString();
    const QString chargeAmount = moneyOrZero(head.value(2)).toString(4);
    // A statement left open keeps SQLite's read snapshot for the whole fill: no checkpoint could
    // then empty the write-ahead log, which grew to tens of gigabytes over ten years.
    head.finish();

    // The clinic's own draws: patient choice, doctors, ages, phone numbers and lab orders. Adding
    // or removing a draw shifts all that follow, so the same arguments would then fill a different
    // clinic.
    QRandomGenerator random(20261213);
    PatientDetailsDraw details(20261215);
    SyntheticPharmacy pharmacy(db, {}, 20261214);
    pharmacy.writeCatalogue();
    SyntheticIssues issues(db, 20261216);
    issues.writeStart();
    SyntheticAccounts accounts(db, 20261215);
    SyntheticDiagnostics diagnostics(db, 20261216);
    ScaleSummary summary;
    // Last numbers given out, raised just before use. They live outside the day loop because they
    // run on through the whole fill.
    qint64 patientId = 0, visitSerial = 0, posting = 0, invoice = 0;
    // Both ends count: one year is 365.25 cut to 365, so the first day lies 364 days before the
    // last. Zero years puts it after lastDay and the loop doesn't run.
    const QDate firstDay = lastDay.addDays(-qint64(years * 365.25) + 1);
    QString month;
    int monthSerial = 0;
    for (QDate day = firstDay; day <= lastDay; day = day.addDays(1)) {
        BulkInsert patients(db, u"Patients"_s,
            {u"PID"_s, u"RDate"_s, u"PName"_s, u"Gender"_s, u"Address"_s, u"PContactNo"_s,
                u"BloodGroup"_s, u"Remarks"_s, u"CNIC"_s});
        BulkInsert visits(db, u"PHistory"_s,
            {u"SNO"_s, u"Mont"_s, u"MSNO"_s, u"PRNo"_s, u"RgDate"_s, u"RTime"_s, u"PID"_s,
                u"Admitted"_s, u"DSNo"_s, u"Refby"_s, u"DID"_s, u"DepID"_s, u"BP"_s, u"PWeight"_s,
                u"Age"_s, u"Remarks"_s, u"AttendantName"_s, u"AttRelation"_s, u"AttGender"_s,
                u"AttAge"_s, u"AttContactNo"_s, u"History"_s, u"Tests"_s, u"Medicine"_s,
                u"Advice"_s});
        BulkInsert postings(db, u"PAccount"_s,
            {u"SNO"_s, u"LOC"_s, u"RefNo"_s, u"ACTNo"_s, u"Dat"_s, u"Details"_s, u"RNDT"_s,
                u"TmpRNDT"_s, u"PRNo"_s, u"Code"_s, u"DID"_s, u"Amount"_s, u"Disc"_s, u"AmountIn"_s,
                u"AmtRec"_s, u"CompN"_s, u"UID"_s, u"SnId"_s, u"Prints"_s, u"LabNo"_s, u"Qty"_s,
                u"SNO2"_s});
        BulkInsert labs(db, u"Lab"_s,
            {u"InvNo"_s, u"PRNo"_s, u"Specimen"_s, u"Dat"_s, u"STime"_s, u"DID"_s, u"DelDat"_s,
                u"BillT"_s, u"Disc"_s, u"Rec"_s, u"Bal"_s, u"CompN"_s, u"UID"_s, u"EDT"_s,
                u"isDnr"_s, u"DispName"_s});
        BulkInsert results(db, u"LabTest"_s,
            {u"RnSNO"_s, u"SNO"_s, u"InvNo"_s, u"TSNO"_s, u"Code"_s, u"HSNO"_s, u"DSNO"_s,
                u"Result"_s, u"Remarks"_s, u"Prints"_s, u"PRT"_s, u"TrackR"_s, u"TmpRNDT"_s});
        BulkInsert specimens(db, u"TestSpecimen"_s, {u"InvNo"_s, u"Code"_s, u"Specimen"_s});

        // One commit per day keeps the log small. If a later day fails, the days already committed
        // stay, and a second run is then refused because visits exist.
        Transaction transaction(db);
        // The serial restarts with the month, as it is numbered within it. On the first day the
        // month is still empty, so there is nothing to report yet.
        if (visitMonthKey(day) != month) {
            if (!month.isEmpty() && progress)
                progress(month);
            month = visitMonthKey(day);
            monthSerial = 0;
        }
        // Tokens count per doctor and per day: a doctor not yet in the hash starts from 0, so the
        // first visit gets token 1.
        QHash<qint64, int> tokens;
        QList<DayPatient> dayPatients;
        QList<DiagnosedVisit> diagnosed;
        for (int i = 0; i < visitsPerDay; ++i) {
            // Seven visits in ten are of new patients.
            qint64 pid = 0;
            // The very first visit has to create a patient, since there is none to return; the
            // short circuit also means it takes no draw here.
            if (patientId == 0 || random.bounded(10) < 7) {
                pid = ++patientId;
                // The same draws as before from the clinic's generator, whatever is kept.
                (void)random.bounded(int(FirstNames.size()));
                (void)random.bounded(int(LastNames.size()));
                const bool male = random.bounded(2);
                (void)random.bounded(90);
                (void)random.bounded(20);
                patients.add({pid, day, details.name(), male ? u"Male"_s : u"Female"_s,
                    details.address(), u"03%1"_s.arg(random.bounded(100000000, 999999999)), u" "_s,
                    u".."_s, details.cnic()});
            } else {
                // Patient ids run from 1 to patientId without gaps, so each drawn value is a
                // patient already added, possibly earlier the same day.
                pid = 1 + random.bounded(patientId);
            }
            const Doctor &doctor = doctorList[random.bounded(int(doctorList.size()))];
            const int token = ++tokens[doctor.id];
            const QString mr = mrNumber(day, ++monthSerial);
            // One entry per visit, not per patient: someone who comes twice in a day appears
            // twice, with different MR numbers.
            dayPatients << DayPatient {pid, mr};
            diagnosed << DiagnosedVisit {pid, mr, doctor.id};
            // Visits spread evenly over ten hours from 08:00. With 100 a day they come 360 seconds
            // apart, the last at 17:54:00.
            const QString time =
                QTime(8, 0).addSecs(i * 36000 / visitsPerDay).toString(u"HH:mm:ss"_s);
            ++visitSerial;
            // Values follow the column list of the visits writer by position: 21 here and the four
            // notes after them.
            QVariantList visit {visitSerial, month, monthSerial, mr, day, time, pid, 0, token,
                u".."_s, doctor.id, doctor.department, u".."_s, u".."_s,
                QString::number(random.bounded(1, 90)), u".."_s, u".."_s, u".."_s, u"Male"_s,
                u".."_s, u"000"_s};
            visit << details.notes();
            visits.add(visit);
            // The doctor's fee and the default charge carry the same tag, which binds them as one
            // bill of this visit. Both are paid in full without discount, so the three amounts are
            // equal.
            const QString tag = serialTag(u'V', visitSerial, 20);
            postings.add({++posting, 4, visitSerial, 113, day, u"Doctor Fee"_s, tag, QVariant(), mr,
                u"OPD"_s, doctor.id, doctor.fee, u"0"_s, doctor.fee, doctor.fee, u"SEED"_s, 1, 1, 1,
                QVariant(), 1, QVariant()});
            postings.add({++posting, 4, visitSerial, 3, day, chargeName, tag, QVariant(), mr,
                u"OPD"_s, doctor.id, chargeAmount, u"0"_s, chargeAmount, chargeAmount, u"SEED"_s, 1,
                1, 1, QVariant(), 1, chargeHead});
            ++summary.visits;
            // Visits with an even index go on to a lab order: of five visits, those at 0, 2 and 4.
            if (i % 2)
                continue;

            // A lab order of two different tests, results entered and printed.
            ++invoice;
            const int first = random.bounded(int(tests.size()));
            // Steps on from the first test by 1 to size - 1 places and wraps round, so it can't
            // land on the first again. With 8 tests, first 6 and a drawn 3 give (6 + 1 + 3) % 8 =
            // 2.
            const int second = (first + 1 + random.bounded(int(tests.size()) - 1)) % tests.size();
            Decimal billed;
            // Numbers the result rows through the whole invoice, not afresh for the second test;
            // the test itself is told by the line number.
            int running = 0;
            const QString labTag = serialTag(u'L', invoice, 20);
            for (int line = 1; line <= 2; ++line) {
                const OrderableTest &test = tests[line == 1 ? first : second];
                // Two numbers per invoice that no other invoice takes: invoice 1 uses 3 and 4,
                // invoice 2 uses 5 and 6. The tag stands in both the posting and the result rows,
                // tying a test's results to its charge.
                const QString lineTag = serialTag(u'T', invoice * 2 + line, 15);
                postings.add({++posting, 3, line, 120, day, test.name, labTag, lineTag, mr,
                    test.code, doctor.id, test.price, u"0"_s, test.price, test.price, u"SEED"_s, 1,
                    1, 1, invoice, 1, QVariant()});
                for (const Parameter &p : test.parameters)
                    results.add({++running, line, invoice, p.testSerial, test.code, p.heading,
                        p.parameter, QString::number(random.bounded(1, 500)), u"..."_s, 1, u"Y"_s,
                        1, lineTag});
                specimens.add({invoice, test.code, u"Blood"_s});
                billed += moneyOrZero(test.price);
            }
            // Written after both lines because the bill is their sum. All of it is received, so
            // the balance is 0.
            labs.add({invoice, mr, u".."_s, day, time, doctor.id, day, billed.toString(4), u"0"_s,
                billed.toString(4), u"0"_s, u"SEED"_s, 1, 1, 0, u"SEEDED PATIENT"_s});
            ++summary.labInvoices;
        }
        // Parents before children: a lab row before its results and specimens.
        for (BulkInsert *table : {&patients, &visits, &postings, &labs, &results, &specimens}) {
            table->flush();
            // Counted after the flush; the other generators keep their own counts, added once at
            // the end.
            summary.rows += table->rows();
        }
        // The opening entries belong to the first day's transaction and come before that day's
        // takings and expenses.
        if (day == firstDay)
            accounts.writeStart(day);
        // By now the day's patients, visits and postings are flushed, and posting holds the last
        // number used for them.
        pharmacy.writeDay(day, dayPatients, posting);
        diagnostics.writeDay(day, diagnosed, posting);
        issues.writeDay(day);
        accounts.writeDay(day);
        // The cash book's total of the day, while the log holds only this day.
        schema::refreshCashDays(db);
        transaction.commit();
        ++summary.days;
    }
    // The loop reports a month only when the next one begins, so the last month is reported here.
    if (progress && !month.isEmpty())
        progress(month);
    {
        Transaction transaction(db);
        pharmacy.writeCounts();
        transaction.commit();
    }
    summary.rows += pharmacy.rows() + issues.rows() + accounts.rows() + diagnostics.rows();
    summary.sales = pharmacy.sales();
    if (db.dialect().isPostgres()) {
        // Keys were given explicitly: the identity columns continue after them.
        for (const auto &[table, column] :
            {std::pair {u"patients"_s, u"pid"_s}, std::pair {u"phistory"_s, u"sno"_s},
                std::pair {u"paccount"_s, u"sno"_s}, std::pair {u"stock"_s, u"sno"_s}})
            db.exec(u"SELECT setval(pg_get_serial_sequence('"_s + table + u"', '"_s + column +
                u"'), (SELECT MAX("_s + column + u") FROM "_s + table + u"))"_s);
        // Refreshes the planner's statistics, which would otherwise still describe the tables as
        // they were before the fill.
        db.exec(u"ANALYZE"_s);
    } else {
        db.exec(u"ANALYZE"_s);
    }
    return summary;
}

} // namespace vireo
