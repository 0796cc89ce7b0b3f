/*
 * Defines one table that gives, section by section, the check box captions for the rights an
 * administrator can switch on or off. frmManagement goes through it to build the section tabs, to
 * tick the boxes from a user's stored rights and to collect the ticks again on save, so a row
 * added here takes part in these three steps without further code. A right is identified by
 * section number plus flag, because the same flags return in other sections with other meanings.
 */
#include "RightsBoxes.h"

namespace vireo {

using namespace Qt::StringLiterals;

// The list is built on the first call and then shared, so the references that frmManagement takes
// to its elements stay valid. A position in the list is one less than the section number: section
// 4 sits at index 3.
const QList<RightsSection> &rightsSections()
{
    using enum Flag;
    // Rvw has to come first in a section, because frmManagement takes entry 0 as the main box and
    // the rest as its details. A flag may appear once per section, since boxes are looked up by
    // section and flag. Section 8 lists no REDT, so saving leaves that flag as it was loaded. A
    // trailing true, as for RD in section 12, hides the box, but it is still created, loaded and
    // saved.
    static const QList<RightsSection> sections {
        {1, u"1-Accounts"_s,
            {{Rvw, u"Allow to Accounts"_s}, {RSav, u"Create Account head"_s},
                {REDT, u"Edit Account details"_s}, {Rdlt, u"Delete Account Heads"_s},
                {RRPt, u"Report"_s}, {rA, u"Change Default Prices"_s},
                {RB, u"Account Period Closing"_s}}},
        {2, u"2-Receiption"_s,
            {{Rvw, u"Allow to Receiption"_s}, {RSav, u"Save General Record"_s},
                {REDT, u"Edit Record"_s}, {Rdlt, u"Delete Record"_s},
                {RRPt, u"See General Report"_s}, {rA, u"Allow Discount"_s},
                {RB, u"See Account Reports"_s},
                {RC, u"Patient Master Records and Consultation "_s}}},
        {3, u"xx-Patient Admission"_s,
            {{Rvw, u"Allow to Patient Admission"_s}, {RSav, u"Save Record"_s}, {REDT, u"Edit"_s},
                {Rdlt, u"Delete"_s}, {RRPt, u"See General Reports"_s}, {rA, u"Allow Discount"_s},
                {RB, u"See Account Reports"_s}}},
        {4, u"3-Consultation"_s,
            {{Rvw, u"Allow to Consultation"_s}, {RSav, u"Save"_s}, {RRPt, u"General Report"_s},
                {rA, u"Manage History"_s}, {RB, u"Manage Lab Proposals"_s},
                {RC, u"See Lab Record"_s}, {RD, u"Manage Lab Prescription"_s}}},
        {5, u"4-Laboratory"_s,
            {{Rvw, u"Allow to Laboratory"_s}, {RSav, u"Patient Registration"_s},
                {REDT, u"Edit Record"_s}, {Rdlt, u"Delete Record"_s}, {RRPt, u"General Reports"_s},
                {rA, u"Allow Discount"_s}, {RB, u"Test Saving"_s}, {RC, u"Test Editing"_s},
                {RD, u"Test Deletion"_s}, {RE, u"Price Changing"_s},
                {RF, u"Test Account Reporting"_s}, {Rg, u"Test Result Entry"_s},
                {Rh, u"Test Reporting"_s}, {RI, u"Ultra Sound"_s}, {RJ, u"X-RAY"_s},
                {RK, u"CT Scan"_s}, {RL, u"MRI"_s}, {RM, u"ECG"_s}}},
        {6, u"xx-Lab Collection Point"_s,
            {{Rvw, u"Allow to lab collection point"_s}, {RSav, u"Save"_s}, {REDT, u"Edit"_s},
                {Rdlt, u"Delete"_s}, {RRPt, u"Report"_s}}},
        {7, u"5-Medicine"_s,
            {{Rvw, u"Allow to Medicine Section"_s}, {RSav, u"Save"_s}, {REDT, u"Edit"_s},
                {Rdlt, u"Delete"_s}, {RRPt, u"Report Invoices"_s}, {rA, u"Allow Discount"_s},
                {RB, u"Stock Return"_s}, {RC, u"General Stock Reporting"_s},
                {RD, u"Manage Supplier Accounts"_s}, {RE, u"Manage Master Data"_s}}},
        {8, u"xx-IT Section"_s,
            {{Rvw, u"Allow to IT Section"_s}, {RSav, u"Save and Start New Sessions"_s},
                {RRPt, u"Print Session Report"_s}, {rA, u"Print Receipt of Session"_s}}},
        {9, u"xx-Employee"_s,
            {{Rvw, u"Allow to Employee Seection"_s}, {RSav, u"Save"_s}, {REDT, u"Edit"_s},
                {Rdlt, u"Delete"_s}, {RRPt, u"Report"_s}, {rA, u"Master Data"_s},
                {RB, u"Save Salary"_s}, {RC, u"Advance Payments"_s}, {RD, u"Generate Salary"_s},
                {RE, u"Salary Payments"_s}, {RF, u"Staff Attendance"_s}, {Rg, u"General Reports"_s},
                {Rh, u"Salary Account Reports"_s}}},
        {10, u"xx-Transport"_s,
            {{Rvw, u"Allow to Transport"_s}, {RSav, u"Save"_s}, {REDT, u"Edit"_s},
                {Rdlt, u"Delete"_s}, {RRPt, u"Report"_s}}},
        {11, u"6-Master Records"_s,
            {{Rvw, u"Allow to Master record"_s}, {RSav, u"Save"_s}, {REDT, u"Edit"_s},
                {Rdlt, u"Delete"_s}, {RRPt, u"Report"_s}}},
        {12, u"7-Other"_s,
            {{Rvw, u"Allow to view"_s}, {rA, u"Clinic Basic Information"_s}, {RB, u"Options"_s},
                {RC, u"Printer Queue"_s}, {RD, u"Stock Consumption"_s, true},
                {RE, u"(Delete All Records of Database)"_s}, {RF, u"Backup Databse"_s},
                {Rg, u"Download Updated Exe File"_s}, {Rh, u"Management View"_s},
                {RI, u"Equipment Section"_s, true}}},
    };
    return sections;
}

} // namespace vireo
