#pragma once

#include "report/ReportLayout.h"

#include <optional>

// The registration screen's printouts: the prescription slip, the OPD receipt in its two
// sizes and the patient's statement. They print what is stored, never unsaved lines.
namespace vireo {

// None when the visit is not saved.
std::optional<report::ReportLayout> prescriptionSlip(Database &db, const QString &mrNumber);
std::optional<report::ReportLayout> opdReceipt(Database &db, const QString &mrNumber, bool small);
std::optional<report::ReportLayout> patientStatement(Database &db, const QString &mrNumber);

// Counts one more print on the visit's consultation postings.
void countReceiptPrint(Database &db, const QString &mrNumber);

} // namespace vireo
