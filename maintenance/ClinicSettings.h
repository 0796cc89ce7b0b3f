#pragma once

#include "Workstation.h"
#include "db/Database.h"

#include <optional>

// The clinic's identity, logo and heading switches, and the printing options: the shared
// settings every printout follows.
namespace vireo {

struct ClinicInformation
{
    QString name;
    QString address;
    QString contact;
    bool prescriptionHeading = false; // settings row 1 CHK
    bool reportHeading = false; // settings row 2 CHK
    bool doctorInHeading = false; // settings row 5 CHK
};

enum class HeadingSwitch { Prescription = 1, OtherReports = 2, DoctorInfo = 5 };

ClinicInformation loadClinicInformation(Database &db);
// Writes one heading switch at once (and the process-wide flag it feeds).
void setHeadingSwitch(Database &db, HeadingSwitch which, bool on);

// The field a save refuses, with its message; none when the information can be saved.
struct ClinicRefusal
{
    enum class Field { Name, Address, Contact } field;
    QString text;
};
std::optional<ClinicRefusal> checkClinicInformation(const ClinicInformation &info);
// Saves name, address, contact and the two heading switches, rewrites the workstation's
// heading file with three lines and updates the process-wide clinic values.
void saveClinicInformation(Database &db, const LocalFiles &files, const ClinicInformation &info);

// Stores a chosen picture file as the clinic's logo and makes it this workstation's logo
// file Mono/VireoMark.jpg. An empty file changes nothing; returns false when nothing was
// stored. Throws on a file that cannot be read.
bool importLogo(Database &db, const LocalFiles &files, const QString &chosenFile);

// One "print directly" group of the options screen.
struct PrintGroup
{
    bool direct = true;
    int copies = 1;
};

struct PrintOptions
{
    PrintGroup opd; // option rows 2 Valu2 / 2 Valu1
    PrintGroup laboratory; // 5 Valu2 / 7 Valu1
    PrintGroup specialDiagnostics; // 6 Valu2 / 8 Valu1
    PrintGroup generalCharges; // 10 Valu2 / 10 Valu1
    PrintGroup saleInvoice; // 8 Valu2 / 5 Valu1
    PrintGroup returnInvoice; // 9 Valu2 / 6 Valu1
    bool labReportHeading = true; // 7 Valu2
    bool combinedReport = false; // settings row 25 Valu
};

// Reads the options (a null switch reads as ticked); settings row 25 gets 0 when null.
PrintOptions loadPrintOptions(Database &db);
// Writes the options in the order the clinic's printouts expect, one statement each.
void savePrintOptions(Database &db, const PrintOptions &options);
// "Print Test Reult on Combined Report" acts at once.
void setCombinedReport(Database &db, bool on);

} // namespace vireo
