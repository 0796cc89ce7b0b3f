/*
 * Gathers what the main screen shows from the settings, the printer table, the sessions, TStack
 * and the expiry query, and returns it as one value object. MainWindow::showMainScreen loads first
 * and publishes next, and only the second step changes the session values. A setting or lookup
 * with nothing to give falls back to false, empty or 0, so the remaining values are still read.
 */
#include "MainScreenLoader.h"

#include "DataHelpers.h"
#include "Settings.h"
#include "db/Connection.h"

#include <QDir>
#include <QSaveFile>

namespace vireo {

using namespace Qt::StringLiterals;

namespace {

void exportLogo(Database &db, const LocalFiles &files)
{
    const QByteArray logo = ReadLogo(db);
    if (logo.isEmpty())
        return;
    QDir().mkpath(files.path(u"Mono"_s));
    // QSaveFile writes to a temporary file and replaces the logo only at commit, so a failed write
    // leaves the earlier file whole.
    QSaveFile file(files.path(localfile::Logo));
    if (file.open(QIODevice::WriteOnly)) {
        file.write(logo);
        file.commit();
    }
}

} // namespace

MainScreenValues loadMainScreenValues(
    Database &db, const LocalFiles &files, const QString &computerName, const QDate &today)
{
    MainScreenValues values;
    values.prescriptionHeading = SettingValue(db, 1, u"CHK"_s).valueOr(0).toInt() != 0;
    values.reportHeading = SettingValue(db, 2, u"CHK"_s).valueOr(0).toInt() != 0;
    exportLogo(db, files);

    const QString printerCriteria = u"(Def = 1 OR Def = -1) AND CompN = ?"_s;
    values.printerSlot =
        LookupValue(db, u"DefaultPrinter"_s, u"SNO"_s, printerCriteria, {computerName})
            .valueOr(QVariant());
    values.printerName =
        LookupValue(db, u"DefaultPrinter"_s, u"PrinterName"_s, printerCriteria, {computerName})
            .valueOr(QString())
            .toString();
    values.currentSession = LookupValue(db, u"AccSessions"_s, u"SNID"_s, u"SecID = 1 AND Act = 1"_s)
                                .valueOr(QVariant());
    values.heading = files.readLine(localfile::Heading, 0).toUpper();

    QSqlQuery rows =
        db.exec(u"SELECT Valu FROM TStack ORDER BY SNO"_s + db.dialect().limitClause(3));
    QString *clinic[] = {&values.clinicName, &values.clinicAddress, &values.clinicPhone};
    // With fewer than three rows the remaining fields stay empty.
    for (QString *field : clinic) {
        if (!rows.next())
            break;
        *field = rows.value(0).toString();
    }

    // With 30 stored, stock expiring up to and including the 30th day from today counts, along
    // with stock already past its date. Without a stored number the limit is today.
    const int days = OptionValue(db, 1, u"Valu3"_s).valueOr(0).toInt();
    values.expiryCount = CountRecords(
        db, u"QExpiryM"_s, u"ExpDate <= ? AND Qty + Units > 0"_s, {today.addDays(days)});
    return values;
}

void publishMainScreenValues(const MainScreenValues &values)
{
    SessionValues &session = Session();
    session.PrescriptionHeadingFlag = values.prescriptionHeading;
    session.ReportHeadingFlag = values.reportHeading;
    session.PrinterSlot = values.printerSlot;
    session.CurrentPrinterName = values.printerName;
    session.CurrentSession = values.currentSession;
    session.ClinicName = values.clinicName;
    session.ClinicAddress = values.clinicAddress;
    session.ClinicPhone = values.clinicPhone;
    session.ExpiryCount = values.expiryCount;
}

QString mainWindowTitle(const QString &printerName)
{
    return u"Vireo    (Printer : "_s + printerName + u" )"_s;
}

} // namespace vireo
