// The load run: several counters at once, each a process of its own.
#include "LoadRun.h"

#include "BenchRun.h"
#include "ReceptionBench.h"

#include <QCoreApplication>
#include <QProcess>

using namespace Qt::StringLiterals;

namespace vireo::bench {

// Measures saving under concurrency by starting this same program once per counter and pooling
// what the processes report. Each child saves a visit and then its lab order in a loop until its
// time is up, and only then prints four lines: counts, visit times, lab order times and the first
// error. The parent reads those lines by position, so the writing and the reading must change
// together. After the last child it queries the shared database for numbers given out twice, which
// no single child could see.
int runLoadCounter(const QString &url, int number, int seconds, QTextStream &out)
{
    Database db;
    // Opening is outside the try below, so a failed connection ends the counter instead of being
    // counted as a save error.
    db.open(ConnectionUrl::parse(url), IfMissing::Refuse);
    Counter counter(db, u"LOAD%1"_s.arg(number));
    const QDate today = QDate::currentDate();
    QList<double> visits;
    QList<double> labs;
    int errors = 0;
    QString firstError;
    QElapsedTimer run;
    run.start();
    // The clock is read only between passes, so a save begun just before the end is still finished
    // and counted. A failed pass also moves i on, so its number is not tried again.
    for (int i = 0; run.elapsed() < qint64(seconds) * 1000; ++i) {
        try {
            QElapsedTimer timer;
            timer.start();
            const SavedVisit saved = counter.saveVisit(i, today);
            visits << elapsedMs(timer);
            timer.restart();
            // Needs the number the visit save has just returned. If this throws, the visit's time
            // is already kept, so there can be more visit times than lab order times.
            counter.saveLabOrder(saved.mrNumber);
            labs << elapsedMs(timer);
        } catch (const std::exception &error) {
            // Only the first message is kept. Simplifying it turns line breaks into spaces, which
            // keeps it on the single line the parent reads.
            if (errors++ == 0)
                firstError = QString::fromUtf8(error.what()).simplified().left(200);
        }
    }
    const auto joined = [](const QList<double> &ms) {
        QStringList texts;
        for (double v : ms)
            texts << QString::number(v, 'f', 3);
        return texts.join(u' ');
    };
    // An empty list still prints its line, so the later lines keep their positions.
    out << visits.size() << ' ' << labs.size() << ' ' << errors << '\n'
        << joined(visits) << '\n'
        << joined(labs) << '\n'
        << firstError << '\n';
    // Failed saves do not change the exit code; they travel in the printed count, and the parent
    // takes a non-zero code as a failed process.
    return 0;
}

void runLoad(Database &db, const QString &url, int counters, int seconds, QTextStream &out)
{
    QList<QProcess *> processes;
    for (int n = 1; n <= counters; ++n) {
        auto *process = new QProcess;
        // start() does not wait for the child to finish, so the counters overlap.
        process->start(QCoreApplication::applicationFilePath(),
            {u"--database"_s, url, u"--counter"_s, QString::number(n), u"--seconds"_s,
                QString::number(seconds)});
        processes << process;
    }
    QList<double> visits;
    QList<double> labs;
    qint64 saved = 0;
    int errors = 0;
    QString firstError;
    for (QProcess *process : std::as_const(processes)) {
        // The wait allows five minutes beyond the run for connecting, the last save and printing:
        // 60 seconds of load give 360000 ms. Collecting the children one by one does not disturb
        // their times, since they print after their last save.
        process->waitForFinished((seconds + 300) * 1000);
        const QStringList lines = QString::fromUtf8(process->readAllStandardOutput()).split(u'\n');
        // A failed child counts as one error and adds no times. Complete output splits into five
        // parts, the last one empty, so index 3 exists.
        if (process->exitCode() != 0 || lines.size() < 4) {
            ++errors;
            firstError = QString::fromUtf8(process->readAllStandardError()).left(200);
        } else {
            const QStringList counts = lines[0].split(u' ');
            // The lab order count is used because a visit counts here only once its order is saved
            // too: "120 118 2" adds 118 saved and 2 errors.
            saved += counts.value(1).toLongLong();
            errors += counts.value(2).toInt();
            for (const QString &v : lines[1].split(u' ', Qt::SkipEmptyParts))
                visits << v.toDouble();
            for (const QString &v : lines[2].split(u' ', Qt::SkipEmptyParts))
                labs << v.toDouble();
            if (firstError.isEmpty())
                firstError = lines[3];
        }
        // The processes have no parent object, so each is freed here. Deleting one that is still
        // running kills it.
        delete process;
    }
    const QDate today = QDate::currentDate();
    // Counts the repeated numbers, not their rows: a number on three visits adds one. All of
    // today's visits are looked at, including any from before this run.
    const qint64 duplicateMr =
        db.scalar(u"SELECT COUNT(*) FROM (SELECT PRNo FROM PHistory WHERE RgDate = ? GROUP BY "
                  "PRNo HAVING COUNT(*) > 1) d"_s,
              {today})
            .value_or(0)
            .toLongLong();
    // Grouped by DID as well, so the same DSNo under two DIDs is no duplicate. NULLs are left out
    // because GROUP BY would gather them into one group and report it.
    const qint64 duplicateTokens =
        db.scalar(u"SELECT COUNT(*) FROM (SELECT DID, DSNo FROM PHistory WHERE RgDate = ? AND "
                  "DSNo IS NOT NULL GROUP BY DID, DSNo HAVING COUNT(*) > 1) d"_s,
              {today})
            .value_or(0)
            .toLongLong();
    const qint64 duplicateInvoices =
        db.scalar(u"SELECT COUNT(*) FROM (SELECT InvNo FROM Lab WHERE Dat = ? GROUP BY InvNo "
                  "HAVING COUNT(*) > 1) d"_s,
              {today})
            .value_or(0)
            .toLongLong();
    out << "\nLoad run: " << counters << " counters at once for " << seconds << " s, "
        << db.dialect().engineName() << "\n\n";
    out << "| Load run | figure |\n|---|---:|\n";
    out << "| visits with bill and lab order saved | " << saved << " |\n";
    // Divides by the requested seconds, not the measured time: 600 saved in 60 seconds is 10.0.
    // The cast keeps the fraction.
    out << "| visits with lab orders per second | "
        << QString::number(double(saved) / seconds, 'f', 1) << " |\n";
    // Taken over the times of all counters together, as percentiles worked out per counter could
    // not be combined afterwards.
    out << "| visit save p50 / p95 ms | " << QString::number(percentile(visits, 0.5), 'f', 2)
        << " / " << QString::number(percentile(visits, 0.95), 'f', 2) << " |\n";
    out << "| lab order save p50 / p95 ms | " << QString::number(percentile(labs, 0.5), 'f', 2)
        << " / " << QString::number(percentile(labs, 0.95), 'f', 2) << " |\n";
    out << "| errors | " << errors << " |\n";
    out << "| duplicate MR numbers, tokens, lab invoices | " << duplicateMr << ", "
        << duplicateTokens << ", " << duplicateInvoices << " |\n";
    if (!firstError.isEmpty())
        out << "\nFirst error: " << firstError << '\n';
}

} // namespace vireo::bench
