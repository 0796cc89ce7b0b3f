// The rows of the special diagnostics and general charges tabs and of the special
// diagnostics screen.
#include "DiagnosticsBench.h"

#include "BenchRun.h"
#include "GeneralCharges.h"
#include "LabExtra.h"
#include "Rights.h"
#include "SpecialDiagnostics.h"

using namespace Qt::StringLiterals;

namespace vireo::bench {

// Samples the database once, untimed, then registers operations that pick their input by run
// number, wrapping round the sampled lists. The visits are required, since every operation on them
// divides by their count, while rows that need charge heads or pictures are left out when there
// are none. The user's rights are set before the first row is added and stay set after the
// function returns. The operations hold copies of the lists but only a reference to the database,
// which must outlive them.
void addDiagnosticsRows(BenchRun &run, const QDate &today)
{
    Database &db = run.db();
    // The newest visits play the ones billed now.
    QStringList mrNumbers;
    {
        QSqlQuery rows = db.exec(
            u"SELECT PRNo FROM PHistory ORDER BY SNO DESC"_s + db.dialect().limitClause(500));
        while (rows.next())
            mrNumbers << rows.value(0).toString();
    }
    if (mrNumbers.isEmpty())
        throw DbError(DbError::Kind::Statement, u"The database holds no visits to work on."_s);
    SpecialDiagnostics heads(db, u"bench"_s);
    const QList<DiagnosticHead> diagnostics = heads.heads({});
    const QList<GeneralChargeHead> charges = GeneralCharges(db, u"bench"_s).findHeads(u""_s);
    // Filled in one loop with the list below, so the same index in both means the same picture.
    QList<std::pair<qint64, QString>> pictured; // patient, visit
    QList<qint64> pictureNumbers;
    {
        QSqlQuery rows =
            db.exec(u"SELECT PID, PRNo, SNO FROM TestImages"_s + db.dialect().limitClause(200));
        while (rows.next()) {
            pictured.append({rows.value(0).toLongLong(), rows.value(1).toString()});
            pictureNumbers << rows.value(2).toLongLong();
        }
    }
    // The rights a registration desk and a laboratory room have.
    SectionRights rights;
    for (int section : {AccountsSection, ReceptionSection, LaboratorySection})
        for (Flag flag : {Flag::RSav, Flag::REDT, Flag::Rdlt, Flag::RRPt, Flag::RI, Flag::RJ,
                 Flag::RK, Flag::RL, Flag::RM})
            rights.set(section, flag, true);
    // This replaces whatever rights the current user had with just the flags set above.
    currentUser().rights = rights;
    const int n = run.iterations();

    if (!diagnostics.isEmpty())
        run.add(u"Special diagnostics: add an X-ray and save the tab"_s, n, true,
            [&db, mrNumbers, diagnostics](int i) {
                // A new desk each run starts with no lines left from the run before. What reload
                // returns is handed to save, so the reload has to come first.
                SpecialDiagnostics desk(db, u"bench"_s);
                const QString mr = mrNumbers[i % mrNumbers.size()];
                HeldPostings held = desk.reload(mr);
                // The two lists wrap separately: with 500 visits and 7 heads, run 500 is back at
                // visit 0 but takes head 3.
                desk.addLine(mr, diagnostics[i % diagnostics.size()], 1);
                desk.save({mr, 1, u"BENCHTAG"_s, false}, held);
            });
    if (!charges.isEmpty())
        run.add(u"General charges: add a charge and save the tab"_s, n, true,
            [&db, mrNumbers, charges, today](int i) {
                GeneralCharges desk(db, u"bench"_s);
                const QString mr = mrNumbers[i % mrNumbers.size()];
                HeldPostings held = desk.reload(mr);
                const GeneralChargeHead &head = charges[i % charges.size()];
                desk.addLine(mr, {head.code, head.name, head.amount, {}, 2}, 1, today);
                desk.save(mr, 1, held);
            });
    run.add(u"Special diagnostics screen: load a visit"_s, n, false, [&db, mrNumbers](int i) {
        LabExtra lab(db, u"bench"_s);
        // The pictures are listed only for a visit that was found, using the patient and number it
        // was loaded with.
        if (const auto visit = lab.loadVisit(mrNumbers[i % mrNumbers.size()]))
            lab.images(visit->patientId, visit->mrNumber, false);
    });
    run.add(u"Special diagnostics screen: save a finding"_s, n, true, [&db, mrNumbers](int i) {
        LabExtra lab(db, u"bench"_s);
        const QString mr = mrNumbers[i % mrNumbers.size()];
        const auto visit = lab.loadVisit(mr);
        if (!visit)
            return;
        // Just the X-ray text is filled in. It carries the run number, so a visit met again gets a
        // different text: with 500 visits, run 500 writes "(500)" where run 0 wrote "(0)".
        FindingTexts typed;
        typed[size_t(Finding::Xray)] = u"No fracture seen (%1)."_s.arg(i);
        lab.saveFindings(mr, visit->findings, typed);
    });
    if (!pictured.isEmpty()) {
        run.add(u"Test pictures: list a patient's pictures"_s, n, false, [&db, pictured](int i) {
            const auto &[patient, visit] = pictured[i % pictured.size()];
            LabExtra(db, u"bench"_s).images(patient, visit, false);
        });
        run.add(
            u"Test pictures: read one picture"_s, n, false, [&db, pictured, pictureNumbers](int i) {
                // Both lookups wrap by the same size, so the number belongs to that patient and
                // visit: with 200 pictures, run 205 takes entry 5 of each list.
                const auto &[patient, visit] = pictured[i % pictured.size()];
                LabExtra(db, u"bench"_s)
                    .imageBytes(patient, visit, pictureNumbers[i % pictured.size()]);
            });
    }
}

} // namespace vireo::bench
