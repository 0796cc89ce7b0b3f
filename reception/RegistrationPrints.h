#pragma once

#include "report/ReportLayout.h"

#include <optional>

// The registration screen's printouts: the prescription slip, the OPD receipt in its two
// sizes and the patient's statement. They print what is stored, never unsaved lines.
namespace vireo {

// None when the visit is not saved.
std::optional<report::ReportLayout> prescriptionSlip(Database &db, const QString &mrNumber);
std::optional<report::ReportLayout> opdReceipt(Database &db, const QString &mrNumber, bool small);
// The statement as the registration prints it, or as patient accounts does: the visit's date
// with its time, the department as stored (no ".." for none) and no bed.
enum class StatementStyle { Registration, Accounts };
std::optional<report::ReportLayout> patientStatement(
    Database &db, const QString &mrNumber, StatementStyle style = StatementStyle::Registration);

// Counts one more print on the visit's consultation postings.
void countReceiptPrint(Database &db, const QString &mrNumber);

} // namespace vireo
