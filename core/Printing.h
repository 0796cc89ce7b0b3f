#pragma once

#include "db/Database.h"

#include <QStringList>

// The workstation's printers: the installed ones, its assigned list (DefaultPrinter) with
// one current printer, F6, and the choice of a page-wide printer for page-size reports.
// The program prints to its own current printer and never changes the system's default.
namespace vireo {

struct InstalledPrinter
{
    QString name;
    double pageWidthTwips = 0; // the widest page the printer takes
};

// A page is wide from 8.27 inches (an A4 page) on.
constexpr double WidePageTwips = 11908.8;
inline bool isWide(const InstalledPrinter &printer)
{
    return printer.pageWidthTwips >= WidePageTwips;
}

// The printers the operating system has; tests install their own.
class PrinterCatalog
{
public:
    virtual ~PrinterCatalog() = default;
    virtual QList<InstalledPrinter> installed() const = 0;
    virtual QString systemDefault() const = 0;

    static const PrinterCatalog &instance();
    static void install(const PrinterCatalog *catalog); // nullptr: the system's printers
};

QString GetSystemDefaultPrinter();
QStringList installedPrinterNames();

// The printer a report goes to: `current` (or the system default when empty); for a
// page-size report, when that one is not wide or not installed, the first wide printer.
QString printerForReport(bool needsWidePrinter, const QString &current);

struct PrinterSelection
{
    QVariant slot; // SNO of the current row, null when none
    QString name;
};

// This workstation's current printer (the row marked Def).
PrinterSelection currentAssignedPrinter(Database &db, const QString &computer);
// F6: the next row of this workstation's list after `slot` (after the last: the first)
// becomes the current one.
PrinterSelection NextAssignedPrinter(Database &db, const QString &computer, int slot);
// Adds an installed printer to the list; false when it is already there.
bool addAssignedPrinter(Database &db, const QString &computer, const QString &name);
// Removes a row; when it was the current one, the first remaining row becomes current.
void removeAssignedPrinter(Database &db, const QString &computer, int sno);
// Makes a row the current printer.
void setAssignedDefault(Database &db, const QString &computer, int sno);
// Numbers this workstation's rows 1, 2, 3 ... in their order.
void renumberAssignedPrinters(Database &db, const QString &computer);

} // namespace vireo
