/*
 * Holds the fixed tables from which the main window's menus, toolbar and shortcut buttons are
 * built, and the rules that turn a user's section rights into enabled menus and visible toolbar
 * positions. Each table is a constant list built on first use and handed out by reference, so
 * callers share one copy. Two kinds of check work side by side: the gate stored in a row belongs
 * to the command itself, while the functions at the end decide what is enabled or shown, and the
 * two can ask for different rights. The tables and rules are tied together only by caption text
 * and position number, so a change to either must be made in each place that uses it.
 */
#include "Navigation.h"

namespace vireo::navigation {

using namespace Qt::StringLiterals;

namespace {

// The three helpers build the same pair of section and flag and differ only in the refusal stored
// with it. The choice therefore changes what the user is told, not who gets in.
Gate granted(int section, Flag flag)
{
    return {{section, flag}, Refusal::NotGranted};
}

// Reception shows the difference: the "Patient" menu row uses granted(2, Rvw) and the shortcut
// button uses toSection(2, Rvw), which is the same right with another refusal.
Gate toSection(int section, Flag flag)
{
    return {{section, flag}, Refusal::NotGrantedToSection};
}

// Used for expenses and bank accounts, where the right asked for is (1, Rvw) each time.
Gate restricted(int section, Flag flag)
{
    return {{section, flag}, Refusal::Restriction};
}

} // namespace

// These captions also serve as keys: the first field of each menu command and the comparisons in
// menuEnabled() must spell them exactly alike, "Mian" included. A caption changed here alone would
// fall through to false in menuEnabled().
const QStringList &topMenus()
{
    static const QStringList menus {u"Mian"_s, u"Patient"_s, u"Accounts"_s, u"Laboratory"_s,
        u"Pharmacy"_s, u"Reports"_s, u"Database"_s};
    return menus;
}

const QList<MenuCommand> &menuCommands()
{
    // An empty last pair of braces means no gate, and the trailing true marks a row as hidden. A
    // caption alone does not identify a row, since "Expenses" stands under both "Accounts" and
    // "Reports". A gate may name another section than its menu does: "Supplier Ledger" asks for
    // (7, RL), although "Accounts" is enabled by (1, Rvw).
    static const QList<MenuCommand> commands {
        {u"Mian"_s, {}, u"Main Screen "_s, u"main"_s, {}, {}},
        {u"Mian"_s, {}, u"Clinic Information"_s, u"frmHospital"_s, {}, granted(12, Flag::rA)},
        {u"Mian"_s, u"Master Data"_s, u"Departments"_s, u"frmDepartment"_s, {},
            granted(11, Flag::Rvw)},
        {u"Mian"_s, u"Master Data"_s, u"Doctors"_s, u"frmConsultants"_s, {},
            granted(11, Flag::Rvw)},
        {u"Mian"_s, {}, u"Options"_s, u"frmOptions"_s, {}, granted(12, Flag::RB)},
        {u"Mian"_s, {}, u"Management Section"_s, u"frmAdminVw"_s, {}, {}, true},
        {u"Mian"_s, {}, u"Change User Login"_s, u"frmChangePassword"_s, {}, {}},
        {u"Mian"_s, {}, u"Log Off User"_s, u"logoff"_s, {}, {}},
        {u"Mian"_s, {}, u"Printer Queue"_s, u"frmPrinter"_s, u"Ctrl+P"_s, granted(12, Flag::RC)},
        {u"Mian"_s, {}, u"Change Default Printer"_s, u"nextPrinter"_s, u"F6"_s, {}},
        {u"Mian"_s, {}, u"Exit"_s, u"exit"_s, {}, {}},
        {u"Patient"_s, {}, u"Receiption/Registration"_s, u"frmPatient"_s, {},
            granted(2, Flag::Rvw)},
        {u"Patient"_s, {}, u"Patient Reports"_s, u"frmReports"_s, {}, granted(2, Flag::RRPt)},
        {u"Patient"_s, {}, u"Doctor's Sections"_s, u"frmConsultant"_s, {}, toSection(4, Flag::Rvw)},
        {u"Patient"_s, {}, u"Patient Accounts"_s, u"frmPAccounts"_s, {}, granted(2, Flag::RB)},
        {u"Accounts"_s, {}, u"Sub Accounts"_s, u"frmSubAcc"_s, {}, granted(1, Flag::Rvw)},
        {u"Accounts"_s, {}, u"Expenses"_s, u"frmExp"_s, {}, restricted(1, Flag::Rvw)},
        {u"Accounts"_s, {}, u"Supplier Ledger"_s, u"frmSuppAcc"_s, {}, granted(7, Flag::RL)},
        {u"Accounts"_s, {}, u"Supplier Balances"_s, u"rptSupplierBalances"_s, {},
            granted(7, Flag::RL)},
        {u"Accounts"_s, {}, u"Bank Accounts"_s, u"frmBank"_s, {}, restricted(1, Flag::Rvw)},
        {u"Accounts"_s, {}, u"Cash Adjustment"_s, u"frmCashTr"_s, {}, granted(1, Flag::Rvw)},
        {u"Accounts"_s, {}, u"Cash Transactions"_s, u"frmCashTransaction"_s, {},
            granted(1, Flag::Rvw)},
        {u"Laboratory"_s, {}, u"Test Entry"_s, u"frmTestEntry"_s, {}, granted(5, Flag::RB)},
        {u"Laboratory"_s, {}, u"Test Results Entry"_s, u"frmTestLabMain"_s, {},
            granted(5, Flag::RC)},
        {u"Laboratory"_s, {}, u"Test Reporting"_s, u"frmTestRep"_s, {}, granted(5, Flag::RRPt)},
        {u"Laboratory"_s, u"Special Diagnostics"_s, u"Ultra Sound"_s, u"frmLabExtra:0"_s, {},
            granted(5, Flag::Rvw)},
        {u"Laboratory"_s, u"Special Diagnostics"_s, u"X-Ray"_s, u"frmLabExtra:1"_s, {},
            granted(5, Flag::Rvw)},
        {u"Laboratory"_s, u"Special Diagnostics"_s, u"ECG"_s, u"frmLabExtra:2"_s, {},
            granted(5, Flag::Rvw)},
        {u"Laboratory"_s, u"Special Diagnostics"_s, u"CT Scan"_s, u"frmLabExtra:3"_s, {},
            granted(5, Flag::Rvw)},
        {u"Laboratory"_s, u"Special Diagnostics"_s, u"MRI"_s, u"frmLabExtra:4"_s, {},
            granted(5, Flag::Rvw)},
        {u"Laboratory"_s, u"Special Diagnostics"_s, u"Test Images"_s, u"frmLabExtra:5"_s, {},
            granted(5, Flag::Rvw)},
        {u"Laboratory"_s, {}, u"Chart Based Reports"_s, u"frmReport2"_s, {},
            granted(5, Flag::RRPt)},
        {u"Pharmacy"_s, {}, u"Add particulars"_s, u"frmAdd"_s, {}, granted(7, Flag::rA)},
        {u"Pharmacy"_s, {}, u"Stock Card"_s, u"frmStockCard"_s, {}, granted(7, Flag::RSav)},
        {u"Pharmacy"_s, u"Purchase of Stock"_s, u"Purchase Invoice"_s, u"frmPurch"_s, {},
            granted(7, Flag::RSav)},
        {u"Pharmacy"_s, u"Purchase of Stock"_s, u"Purchase View"_s, u"frmPurchVw"_s, {},
            granted(7, Flag::RRPt)},
        {u"Pharmacy"_s, u"Purchase of Stock"_s, u"Purchase Return"_s, u"frmPurchRet"_s, {},
            granted(7, Flag::RB)},
        {u"Pharmacy"_s, u"Purchase of Stock"_s, u"Purchase Return View"_s, u"frmPurchRetVw"_s, {},
            granted(7, Flag::RB)},
        {u"Pharmacy"_s, u"Sale of Stock"_s, u"Sale Invoice"_s, u"frmInv"_s, {},
            granted(7, Flag::RE)},
        {u"Pharmacy"_s, u"Sale of Stock"_s, u"Invoice View"_s, u"frmInvVw"_s, {},
            granted(7, Flag::RE)},
        {u"Pharmacy"_s, u"Sale of Stock"_s, u"Sale Invoice Return"_s, u"frmInvR"_s, {},
            granted(7, Flag::RE)},
        {u"Pharmacy"_s, u"Sale of Stock"_s, u"Return View"_s, u"frmInvRVw"_s, {},
            granted(7, Flag::RE)},
        {u"Pharmacy"_s, {}, u"Purchase Reports"_s, u"frmPurchRep"_s, {}, granted(7, Flag::RD)},
        {u"Pharmacy"_s, {}, u"Sale Reports"_s, u"frmSale"_s, {}, granted(7, Flag::RC)},
        {u"Pharmacy"_s, {}, u"Stock Positions"_s, u"frmStockReport"_s, {}, {}, true},
        {u"Pharmacy"_s, {}, u"Bar Code Printing"_s, u"frmBC"_s, {}, granted(7, Flag::RC)},
        {u"Reports"_s, {}, u"User Accounts"_s, {}, {}, {}},
        {u"Reports"_s, {}, u"Account Reports"_s, {}, {}, {}},
        {u"Reports"_s, {}, u"Expenses"_s, {}, {}, {}},
        {u"Reports"_s, {}, u"Bank Statements"_s, {}, {}, {}},
        {u"Database"_s, {}, u"Manage Database"_s, u"frmDatabase"_s, {}, granted(12, Flag::RE)},
        {u"Database"_s, {}, u"Make Database Empty"_s, u"frmEmptyDatabase"_s, {},
            granted(12, Flag::RE)},
        {u"Database"_s, {}, u"Data Import"_s, u"frmImport"_s, {}, {}},
        {u"Database"_s, {}, u"Data Backup"_s, u"frmBackup"_s, {}, granted(12, Flag::RF)},
        {u"Database"_s, {}, u"Database Update"_s, u"upgrade"_s, {}, {}},
        {u"Database"_s, {}, u"Set the Collation"_s, u"frmCollation"_s, {}, {}},
    };
    return commands;
}

const QList<ToolbarButton> &toolbarButtons()
{
    // Right is spelled out here because the gate is optional, and bare braces with two values
    // would not convert to it. Gates belong to the entry point, not to the screen: frmPAccounts
    // asks for (1, RSav) here, (2, RB) in the menu and (1, Rvw) on its shortcut button. Changing
    // who may open a screen means checking every table that names it.
    static const QList<ToolbarButton> buttons {
        {1, u"Main"_s, u"M1"_s, u"main"_s, {}},
        {3, u"Receiption"_s, u"M3"_s, u"frmPatient"_s, Right {2, Flag::Rvw}},
        {4, u"Consultant"_s, u"M4"_s, {}, {}},
        {5, u"Lab"_s, u"M5"_s, u"frmTestLabMain"_s, Right {5, Flag::RC}},
        {6, u"Pharmacy"_s, u"M6"_s, u"frmInv"_s, Right {7, Flag::RE}},
        {8, u"P.Account"_s, u"M11"_s, u"frmPAccounts"_s, Right {1, Flag::RSav}},
        {10, u"Add"_s, u"M13"_s, u"frmAdd"_s, Right {7, Flag::rA}},
        {11, u"Supp.Acc"_s, u"M14"_s, u"frmSuppAcc"_s, Right {7, Flag::RL}},
        {13, u"Bank"_s, u"M16"_s, u"frmBank"_s, Right {1, Flag::Rvw}},
        {14, u"Reports"_s, u"M17"_s, u"frmReports"_s, {}},
        {16, u"Expiry"_s, u"E11"_s, u"rptShortExpiry"_s, {}},
        {17, u"Close"_s, u"M19"_s, u"exit"_s, {}},
    };
    return buttons;
}

const QList<int> &toolbarSeparators()
{
    // Exactly the numbers from 1 to 17 that toolbarButtons() leaves out. A button given one of
    // these positions must have it removed here.
    static const QList<int> positions {2, 7, 9, 12, 15};
    return positions;
}

const QList<DropDownItem> &pharmacyDropDown()
{
    // Each item has a mandatory right, so there is no ungated form as in the other tables. The
    // rights repeat those of the same screens in menuCommands() and need changing together with
    // them.
    static const QList<DropDownItem> items {
        {u"Add Particular"_s, u"S1"_s, u"frmAdd"_s, {7, Flag::rA}},
        {u"Main Stock Card"_s, u"S2"_s, u"frmStockCard"_s, {7, Flag::RSav}},
        {u"Purchase "_s, u"S3"_s, u"frmPurch"_s, {7, Flag::RSav}},
        {u"Purch. View"_s, u"S31"_s, u"frmPurchVw"_s, {7, Flag::RRPt}},
        {u"Purchase Return"_s, u"S4"_s, u"frmPurchRet"_s, {7, Flag::RB}},
        {u"Purch. Ret View"_s, u"S41"_s, u"frmPurchRetVw"_s, {7, Flag::RB}},
        {u"Sale Invoice"_s, u"S6"_s, u"frmInv"_s, {7, Flag::RE}},
        {u"Invoice View"_s, u"S61"_s, u"frmInvVw"_s, {7, Flag::RE}},
        {u"Sale Return"_s, u"S62"_s, u"frmInvR"_s, {7, Flag::RE}},
    };
    return items;
}

const QList<ShortcutButton> &shortcutButtons()
{
    // The first number is the row: four rows of three buttons. "Close" is the one entry without a
    // gate, so it stays available whatever the user's rights are.
    static const QList<ShortcutButton> buttons {
        {1, u"Reception"_s, u"frmPatient"_s, toSection(2, Flag::Rvw)},
        {1, u"Laboratory"_s, u"frmTestLabMain"_s, granted(5, Flag::RC)},
        {1, u"Lab Reports"_s, u"frmTestRep"_s, granted(5, Flag::RRPt)},
        {2, u"Sale Invoice"_s, u"frmInv"_s, toSection(7, Flag::RE)},
        {2, u"Sale Return"_s, u"frmInvR"_s, toSection(7, Flag::RE)},
        {2, u"P. Accounts"_s, u"frmPAccounts"_s, granted(1, Flag::Rvw)},
        {3, u"Stock Purchase"_s, u"frmPurch"_s, toSection(7, Flag::RSav)},
        {3, u"Purch. Return"_s, u"frmPurchRet"_s, granted(7, Flag::RB)},
        {3, u"Supplier Acc."_s, u"frmSuppAcc"_s, granted(7, Flag::RL)},
        {4, u"Doctor"_s, u"frmConsultant"_s, toSection(4, Flag::Rvw)},
        {4, u"Expenses"_s, u"frmExp"_s, restricted(1, Flag::Rvw)},
        {4, u"Close"_s, u"exit"_s, {}},
    };
    return buttons;
}

bool menuEnabled(const QString &menu, const SectionRights &rights)
{
    if (menu == u"Mian"_s || menu == u"Database"_s)
        return true;
    // One of the three sections is enough, because the menu holds commands of more than one
    // section: a user with only (4, Rvw) needs it to reach "Doctor's Sections".
    if (menu == u"Patient"_s)
        return rights.has(2, Flag::Rvw) || rights.has(3, Flag::Rvw) || rights.has(4, Flag::Rvw);
    if (menu == u"Accounts"_s)
        return rights.has(1, Flag::Rvw);
    if (menu == u"Laboratory"_s)
        return rights.has(5, Flag::Rvw) || rights.has(6, Flag::Rvw);
    if (menu == u"Pharmacy"_s)
        return rights.has(7, Flag::Rvw);
    if (menu == u"Reports"_s)
        return rights.has(12, Flag::Rvw);
    // An unknown caption counts as disabled, so a new top-level menu stays off until it gets a
    // rule here.
    return false;
}

// These four items sit in "Mian", which is enabled for everyone, so following their menu would
// enable them for everyone too. The first three rights repeat the gates in menuCommands();
// "Management Section" has no gate there, and its right is given only here. The match is on the
// exact caption, so renaming an item in the table alone makes it follow its menu.
std::optional<Right> itemEnablingRight(const QString &caption)
{
    if (caption == u"Clinic Information"_s)
        return Right {12, Flag::rA};
    if (caption == u"Options"_s)
        return Right {12, Flag::RB};
    if (caption == u"Printer Queue"_s)
        return Right {12, Flag::RC};
    if (caption == u"Management Section"_s)
        return Right {12, Flag::Rh};
    return std::nullopt;
}

// Visibility is separate from the gate in toolbarButtons(). With (5, Rvw) but not (5, RC),
// position 5 is shown although its gate is not met, and position 6 is hidden.
bool toolbarPositionVisible(int position, const SectionRights &rights)
{
    switch (position) {
    case 1:
    case 17:
        return true;
    case 3:
    // Position 7 is a separator and comes and goes with buttons 3 and 11.
    case 7:
    case 11:
        return rights.has(2, Flag::Rvw);
    case 4:
        return rights.has(3, Flag::Rvw);
    case 5:
        return rights.has(5, Flag::Rvw);
    case 6:
        return rights.has(5, Flag::RC);
    case 8:
    case 10:
    // "Reports" has no gate in its table row, so this is the only right asked for it in these
    // toolbar rules; the same holds for "Expiry" at 16.
    case 14:
        return rights.has(1, Flag::Rvw);
    // Also a separator, but with a right of its own from section 9, independent of the buttons
    // beside it.
    case 9:
        return rights.has(9, Flag::Rvw);
    case 13:
        return rights.has(11, Flag::Rvw);
    case 16:
        return rights.has(7, Flag::RRPt);
    // Position 2 and any number outside 1 to 17 end here as well, so a new position stays
    // invisible until it has a case.
    default:
        return false; // 12 and 15 stay hidden
    }
}

} // namespace vireo::navigation
