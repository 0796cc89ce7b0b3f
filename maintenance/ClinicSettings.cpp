/*
 * Reads and writes the clinic's identity, heading switches and printing options in the settings
 * and option rows, and installs the clinic logo. Two screens call these free functions with a
 * database handle, and the functions keep no state of their own. Loads turn numbered rows into
 * plain structs, and saves write the structs back to the same rows and columns, so each load and
 * save pair must change together. Saving clinic data also refreshes the workstation's heading file
 * and the values in Session(), after the database has accepted the change.
 */
#include "ClinicSettings.h"

#include "DataHelpers.h"
#include "Settings.h"
#include "db/Connection.h"
#include "db/Transaction.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace vireo {

using namespace Qt::StringLiterals;

namespace {

// Compares as text, so a numeric 0 and a padded " 0 " both read as off, while "00" reads as on.
bool switchOn(const LookupResult &value)
{
    // A stored 0 is off; anything else, null included, is on.
    const QVariant v = value.valueOr(QVariant());
    return v.isNull() || v.toString().trimmed() != u"0"_s;
}

// Text that is no number converts to 0 and so becomes 1 copy, and a stored 9 becomes 6. The range
// matches the spin boxes of the options screen.
int copiesOf(const LookupResult &value)
{
    const int copies = value.valueOr(1).toInt();
    return std::clamp(copies, 1, 6);
}

QString bit(bool on)
{
    return on ? u"1"_s : u"0"_s;
}

} // namespace

// A switch without a stored value reads as off here, the opposite of the rule in switchOn().
ClinicInformation loadClinicInformation(Database &db)
{
    ClinicInformation info;
    info.name = SettingValue(db, 1, u"Valu"_s).valueOr(QString()).toString();
    info.address = SettingValue(db, 2, u"Valu"_s).valueOr(QString()).toString();
    info.contact = SettingValue(db, 3, u"Valu"_s).valueOr(QString()).toString();
    info.prescriptionHeading = SettingValue(db, 1, u"CHK"_s).valueOr(0).toInt() != 0;
    info.reportHeading = SettingValue(db, 2, u"CHK"_s).valueOr(0).toInt() != 0;
    info.doctorInHeading = SettingValue(db, 5, u"CHK"_s).valueOr(0).toInt() != 0;
    return info;
}

void setHeadingSwitch(Database &db, HeadingSwitch which, bool on)
{
    // The enum values are the row numbers themselves (1, 2 and 5), so renumbering the enum would
    // write other rows. The session flag follows the write, and DoctorInfo has no flag to update.
    WriteSetting(db, int(which), u"CHK"_s, on ? 1 : 0);
    if (which == HeadingSwitch::Prescription)
        Session().PrescriptionHeadingFlag = on;
    else if (which == HeadingSwitch::OtherReports)
        Session().ReportHeadingFlag = on;
}

// Reports the first blank field in the order name, address, contact. Text made up of spaces counts
// as blank.
std::optional<ClinicRefusal> checkClinicInformation(const ClinicInformation &info)
{
    if (info.name.trimmed().isEmpty())
        return ClinicRefusal {ClinicRefusal::Field::Name, u"Enter Clinic Name Please"_s};
    if (info.address.trimmed().isEmpty())
        return ClinicRefusal {ClinicRefusal::Field::Address, u"Enter Clinic Address Please"_s};
    if (info.contact.trimmed().isEmpty())
        return ClinicRefusal {ClinicRefusal::Field::Contact, u"Enter Clinic Contacts Please"_s};
    return std::nullopt;
}

void saveClinicInformation(Database &db, const LocalFiles &files, const ClinicInformation &info)
{
    {
        // The inner block ends the transaction before the file and the session are touched. If a
        // statement throws, both keep their old values. The doctor switch is not written here,
        // since setHeadingSwitch() stores it when it is clicked.
        Transaction transaction(db);
        db.exec(u"UPDATE TStack SET Valu = ?, CHK = ? WHERE SNO = 1"_s,
            {info.name, info.prescriptionHeading ? 1 : 0});
        db.exec(u"UPDATE TStack SET Valu = ?, CHK = ? WHERE SNO = 2"_s,
            {info.address, info.reportHeading ? 1 : 0});
        db.exec(u"UPDATE TStack SET Valu = ? WHERE SNO = 3"_s, {info.contact});
        transaction.commit();
    }
    files.writeLines(localfile::Heading, {info.name, info.address, info.contact});
    // The session gets trimmed text, while the rows and the heading file keep the text as entered.
    Session().ClinicName = info.name.trimmed();
    Session().ClinicAddress = info.address.trimmed();
    Session().ClinicPhone = info.contact.trimmed();
    Session().PrescriptionHeadingFlag = info.prescriptionHeading;
    Session().ReportHeadingFlag = info.reportHeading;
}

bool importLogo(Database &db, const LocalFiles &files, const QString &chosenFile)
{
    QFile file(chosenFile);
    if (!file.open(QIODevice::ReadOnly))
        throw DbError(DbError::Kind::Statement,
            u"The picture %1 cannot be read: %2"_s.arg(chosenFile, file.errorString()));
    const QByteArray bytes = file.readAll();
    // Leaving before StoreLogo() keeps the stored logo when the chosen file has no bytes.
    if (bytes.isEmpty())
        return false;
    StoreLogo(db, bytes);

    // The copy in Mono becomes VireoMark.jpg, the name the login screen and reports read.
    const QString mono = files.path(u"Mono"_s);
    QDir().mkpath(mono);
    const QString fileName = QFileInfo(chosenFile).fileName();
    const QString copy = mono + u'/' + fileName;
    // When the picture already lies in Mono, source and copy are the same file, and removing the
    // copy would destroy the source. Otherwise the old copy goes first, because QFile::copy() does
    // not overwrite.
    if (QFileInfo(copy).absoluteFilePath() != QFileInfo(chosenFile).absoluteFilePath()) {
        QFile::remove(copy);
        QFile::copy(chosenFile, copy);
    }
    const QString logo = files.path(localfile::Logo);
    // Clears the previous logo to free its name, unless the file just chosen is that logo.
    if (QFileInfo(copy).absoluteFilePath() != QFileInfo(logo).absoluteFilePath())
        QFile::remove(logo);
    // Drops a four-character ending: "clinic.jpg" gives "clinic". The minimum keeps the cut within
    // names shorter than four characters, and an empty stem stops here because it would match
    // every entry.
    const QString stem = fileName.chopped(std::min<qsizetype>(4, fileName.size()));
    if (stem.isEmpty())
        return true;
    const QStringList entries = QDir(mono).entryList(QDir::Files);
    for (const QString &entry : entries) {
        if (entry.contains(stem)) {
            QString renamed = entry;
            renamed.replace(stem, u"VireoMark"_s);
            // With the stem "clinic", "clinic.jpg" becomes "VireoMark.jpg". An unchanged name is
            // skipped, as the removal below would delete the file itself. The target is removed
            // first because QFile::rename() does not overwrite.
            if (renamed != entry) {
                QFile::remove(mono + u'/' + renamed);
                QFile::rename(mono + u'/' + entry, mono + u'/' + renamed);
            }
        }
    }
    return true;
}

PrintOptions loadPrintOptions(Database &db)
{
    PrintOptions options;
    // The switch and the copies of one group often sit in different rows: the sale invoice has its
    // switch in row 8 and its copies in row 5, while row 8 also holds the copies of special
    // diagnostics.
    options.opd = {
        switchOn(OptionValue(db, 2, u"Valu2"_s)), copiesOf(OptionValue(db, 2, u"Valu1"_s))};
    options.laboratory = {
        switchOn(OptionValue(db, 5, u"Valu2"_s)), copiesOf(OptionValue(db, 7, u"Valu1"_s))};
    options.specialDiagnostics = {
        switchOn(OptionValue(db, 6, u"Valu2"_s)), copiesOf(OptionValue(db, 8, u"Valu1"_s))};
    options.generalCharges = {
        switchOn(OptionValue(db, 10, u"Valu2"_s)), copiesOf(OptionValue(db, 10, u"Valu1"_s))};
    options.saleInvoice = {
        switchOn(OptionValue(db, 8, u"Valu2"_s)), copiesOf(OptionValue(db, 5, u"Valu1"_s))};
    options.returnInvoice = {
        switchOn(OptionValue(db, 9, u"Valu2"_s)), copiesOf(OptionValue(db, 6, u"Valu1"_s))};
    options.labReportHeading = switchOn(OptionValue(db, 7, u"Valu2"_s));
    // Loading therefore also writes: a null is stored as 0 before the row is read.
    db.exec(u"UPDATE TStack SET Valu = '0' WHERE SNO = 25 AND Valu IS NULL"_s);
    options.combinedReport = SettingValue(db, 25, u"Valu"_s).valueOr(0).toInt() != 0;
    return options;
}

// Each statement sets just its own column, because rows 5 to 8 each serve two different options. A
// sale invoice printed directly in 2 copies puts 1 in Valu2 of row 8 and 2 in Valu1 of row 5. The
// combined report switch is left to setCombinedReport().
void savePrintOptions(Database &db, const PrintOptions &o)
{
    const QString labelled = u"UPDATE DefOptions SET Rem2 = ?, Valu2 = ? WHERE SNO = ?"_s;
    const QString copies = u"UPDATE DefOptions SET Valu1 = ? WHERE SNO = ?"_s;
    auto n = [](int value) {
        return QString::number(value);
    };
    db.exec(labelled, {u"Print Lab Report Heading"_s, bit(o.labReportHeading), 7});
    db.exec(copies, {n(o.saleInvoice.copies), 5});
    db.exec(copies, {n(o.returnInvoice.copies), 6});
    db.exec(labelled, {u"Print Invoice Directly"_s, bit(o.saleInvoice.direct), 8});
    db.exec(labelled, {u"Print S.Ret Directly"_s, bit(o.returnInvoice.direct), 9});
    db.exec(labelled, {u"Print Lab Receipt Directly"_s, bit(o.laboratory.direct), 5});
    db.exec(labelled,
        {u"Print Spl Diagnostics Receipt Directly"_s, bit(o.specialDiagnostics.direct), 6});
    db.exec(labelled, {u"Print OPD Rec Directly"_s, bit(o.opd.direct), 2});
    db.exec(labelled, {u"Print GenCharges Directly"_s, bit(o.generalCharges.direct), 10});
    db.exec(copies, {n(o.laboratory.copies), 7});
    db.exec(copies, {n(o.specialDiagnostics.copies), 8});
    db.exec(copies, {n(o.opd.copies), 2});
    db.exec(copies, {n(o.generalCharges.copies), 10});
}

void setCombinedReport(Database &db, bool on)
{
    WriteSetting(db, 25, u"Valu"_s, bit(on));
}

} // namespace vireo
