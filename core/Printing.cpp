/*
 * Finds the printer to use, both among those installed and in the DefaultPrinter table, where
 * CompN ties each row to a computer. Installed printers come through the replaceable
 * PrinterCatalog::instance(), while the assigned list is read and changed in the database. The
 * current row is the one marked in Def. NextAssignedPrinter and setAssignedDefault clear the mark
 * on all the computer's rows before setting it on one, within a single transaction.
 */
#include "Printing.h"

#include "DataHelpers.h"
#include "Settings.h"
#include "db/Transaction.h"

#include <QPageSize>
#include <QPrinterInfo>

namespace vireo {

using namespace Qt::StringLiterals;

namespace {

class SystemPrinters : public PrinterCatalog
{
public:
    QList<InstalledPrinter> installed() const override
    {
        QList<InstalledPrinter> printers;
        const QList<QPrinterInfo> infos = QPrinterInfo::availablePrinters();
        for (const QPrinterInfo &info : infos) {
            // The default page is the starting width, so a printer that lists no supported sizes
            // still gets one.
            double widest = info.defaultPageSize().rect(QPageSize::Inch).width();
            const QList<QPageSize> sizes = info.supportedPageSizes();
            for (const QPageSize &size : sizes)
                widest = std::max(widest, size.rect(QPageSize::Inch).width());
            // An inch is 1440 twips, so a page 8.27 inches wide gives 11908.8, the limit used by
            // isWide.
            printers.append({info.printerName(), widest * 1440});
        }
        return printers;
    }
    QString systemDefault() const override { return QPrinterInfo::defaultPrinterName(); }
};

const PrinterCatalog *g_catalog = nullptr;

// Both 1 and -1 count as marked, though the statements here write only 1 and 0.
const QString kCurrentRow = u"(Def = 1 OR Def = -1) AND CompN = ?"_s;

} // namespace

const PrinterCatalog &PrinterCatalog::instance()
{
    static const SystemPrinters system;
    return g_catalog ? *g_catalog : system;
}

void PrinterCatalog::install(const PrinterCatalog *catalog)
{
    g_catalog = catalog;
}

QString GetSystemDefaultPrinter()
{
    // Only the part before the first comma is kept: "Office,driver,port" gives "Office".
    return PrinterCatalog::instance().systemDefault().section(u',', 0, 0).trimmed();
}

QStringList installedPrinterNames()
{
    QStringList names;
    for (const InstalledPrinter &printer : PrinterCatalog::instance().installed())
        names << printer.name;
    return names;
}

QString printerForReport(bool needsWidePrinter, const QString &current)
{
    const QString chosen = current.isEmpty() ? GetSystemDefaultPrinter() : current;
    if (!needsWidePrinter)
        return chosen;
    const QList<InstalledPrinter> printers = PrinterCatalog::instance().installed();
    // The chosen printer is kept if it is installed and wide, and is returned in its installed
    // spelling because the match ignores case. Only then does the second loop take the first wide
    // one; with none, the choice stands.
    for (const InstalledPrinter &printer : printers) {
        if (printer.name.compare(chosen, Qt::CaseInsensitive) == 0 && isWide(printer))
            return printer.name;
    }
    for (const InstalledPrinter &printer : printers) {
        if (isWide(printer))
            return printer.name;
    }
    return chosen;
}

PrinterSelection currentAssignedPrinter(Database &db, const QString &computer)
{
    return {LookupValue(db, u"DefaultPrinter"_s, u"SNO"_s, kCurrentRow, {computer})
                .valueOr(QVariant()),
            LookupValue(db, u"DefaultPrinter"_s, u"PrinterName"_s, kCurrentRow, {computer})
                .valueOr(QString())
                .toString()};
}

PrinterSelection NextAssignedPrinter(Database &db, const QString &computer, int slot)
{
    // With rows 1 to 3 and slot 3, next becomes 4, which has no row, so it wraps to 1.
    int next = slot + 1;
    if (CountRecords(db, u"DefaultPrinter"_s, u"SNO = ? AND CompN = ?"_s, {next, computer}) != 1)
        next = 1;
    Transaction transaction(db);
    db.exec(u"UPDATE DefaultPrinter SET Def = 0 WHERE CompN = ?"_s, {computer});
    db.exec(u"UPDATE DefaultPrinter SET Def = 1 WHERE CompN = ? AND SNO = ?"_s, {computer, next});
    transaction.commit();
    return currentAssignedPrinter(db, computer);
}

bool addAssignedPrinter(Database &db, const QString &computer, const QString &name)
{
    if (HasRowsWhere(db, u"DefaultPrinter"_s, u"SNO"_s, u"PrinterName = ? AND CompN = ?"_s,
                     {name, computer}))
        return false;
    Transaction transaction(db);
    const qint64 sno = NextNumberWhere(db, u"DefaultPrinter"_s, u"SNO"_s, u"CompN = ?"_s, {computer});
    // Def 0 leaves the current printer as it was, even when this is the first row of the list.
    db.exec(u"INSERT INTO DefaultPrinter (SNO, PrinterName, Def, CompN, Typ) VALUES (?, ?, 0, ?, ?)"_s,
            {sno, name, computer, ClassifyPrinter(name)});
    renumberAssignedPrinters(db, computer);
    transaction.commit();
    return true;
}

void removeAssignedPrinter(Database &db, const QString &computer, int sno)
{
    Transaction transaction(db);
    db.exec(u"DELETE FROM DefaultPrinter WHERE SNO = ? AND CompN = ?"_s, {sno, computer});
    // Counted after the delete, so zero means that the marked row has just gone or that none was
    // marked before.
    if (CountRecords(db, u"DefaultPrinter"_s, kCurrentRow, {computer}) == 0) {
        // MIN over no rows gives null, which means the list is now empty and there is nothing to
        // mark.
        const QVariant first = db.scalar(u"SELECT MIN(SNO) FROM DefaultPrinter WHERE CompN = ?"_s,
                                         {computer})
                                   .value_or(QVariant());
        if (!first.isNull())
            db.exec(u"UPDATE DefaultPrinter SET Def = 1 WHERE SNO = ? AND CompN = ?"_s,
                    {first, computer});
    }
    // Renumbering comes after the marking, because the UPDATE above finds its row by the number it
    // had before.
    renumberAssignedPrinters(db, computer);
    transaction.commit();
}

void setAssignedDefault(Database &db, const QString &computer, int sno)
{
    Transaction transaction(db);
    // The row sno must exist for this computer, since this statement has already unmarked every
    // other row.
    db.exec(u"UPDATE DefaultPrinter SET Def = 0 WHERE CompN = ?"_s, {computer});
    db.exec(u"UPDATE DefaultPrinter SET Def = 1 WHERE SNO = ? AND CompN = ?"_s, {sno, computer});
    transaction.commit();
}

void renumberAssignedPrinters(Database &db, const QString &computer)
{
    if (CountRecords(db, u"DefaultPrinter"_s, u"CompN = ?"_s, {computer}) > 1)
        Renumber(db, u"DefaultPrinter"_s, u"SNO"_s, u"CompN = ?"_s, {computer});
}

} // namespace vireo
