#pragma once

#include "Billing.h"
#include "Decimal.h"
#include "db/Database.h"
#include "report/ReportLayout.h"

#include <QDateTime>
#include <QHash>
#include <optional>

// Laboratory tests ordered for a visit at reception. The tests of a lab invoice are kept in
// this workstation's scratch lines until "Save", which posts them to the patient ledger and
// writes the invoice with one result row per test parameter, in one transaction. A saved
// invoice is numbered at save; saving it again changes only the rows of tests added or taken
// off, so the laboratory's results stay.
namespace vireo {

constexpr int LabTestAccount = 120;

struct FoundTest
{
    qint64 serial = 0;
    QString code;
    QString name;
    Decimal price;
};

// The entry line of the tab: one test to add.
struct LabEntry
{
    QString code;
    QString name;
    Decimal price;
    Decimal discount;
    QString specimen;
};

struct LabLine
{
    qint64 serial = 0; // line number on the invoice
    QString code;
    QString title;
    QString specimen;
    Decimal price;
    Decimal discount;
    Decimal net;
    qint64 session = 0;
    int prints = 0;
    QString tag; // ties the line to its posting and its result rows
};

// What saving an invoice needs of the visit.
struct LabInvoiceOwner
{
    QString mrNumber;
    qint64 consultant = 0;
    qint64 user = 0;
    QString labTag; // the visit's lab document tag
    QString patientName;
    QDateTime now;
};

enum class AddRefusal { UnknownTest, DiscountTooLarge };

// The lines of a stored invoice that a screen holds (loaded, or saved by itself): line tag to
// test code. A save takes off only held lines that are no longer shown; lines another desk
// added meanwhile are not the screen's to remove.
using HeldLines = QHash<QString, QString>;

class LabOrders
{
public:
    LabOrders(Database &db, const QString &computerName);

    // Tests whose code is the text or whose name starts with it, by name.
    QList<FoundTest> findTests(const QString &typed);
    // The number a new invoice would get if saved now.
    qint64 previewInvoice();
    // Whether the invoice is stored for this visit (a preview number is not).
    bool isSavedInvoice(qint64 invoice, const QString &mrNumber);
    // The visit's newest lab invoice, or 0 when it has none.
    qint64 latestInvoice(const QString &mrNumber);
    QList<qint64> invoices(const QString &mrNumber);

    std::optional<AddRefusal> addRefusal(const LabEntry &entry);
    bool isOnInvoice(const QString &mrNumber, const QString &code);
    // Adds a test line (the price rounded to a whole number). On an invoice that was saved
    // already, the laboratory is alerted to the new test. Old alerts are purged.
    LabLine addLine(const QString &mrNumber, qint64 invoice, const LabEntry &entry, qint64 session);
    QList<LabLine> lines(const QString &mrNumber);
    Decimal total(const QString &mrNumber);
    // A discount typed in the grid on a line of this session; the posting follows at save.
    DiscountResult setDiscount(
        const QString &mrNumber, const QString &tag, const Decimal &discount, qint64 session);

    // The reason a line may not be taken off (another session, results entered), or none.
    std::optional<QString> deleteRefusal(
        const QString &mrNumber, const QString &tag, qint64 session);
    // Takes a line off and numbers the remaining ones 1, 2, 3 ...
    void deleteLine(const QString &mrNumber, const QString &tag);
    // Empties this workstation's lines for a new invoice.
    void clearLines();
    // The lines of a saved invoice, from its postings; returns them as held lines. A posting
    // stored before lines carried tags gets a new tag here and is matched by its code at save.
    HeldLines reload(const QString &mrNumber, qint64 invoice);

    // Saves the invoice shown as `invoice` and returns the number it is stored under (a new
    // invoice takes its number now). Only lines this screen holds or added are changed: a
    // held line no longer shown goes with its result rows, unless the laboratory has entered
    // results for it (refused, naming the test). With no lines, the held postings and result
    // rows go and the invoice row stays. `held` becomes the lines stored from this screen.
    qint64 save(const LabInvoiceOwner &owner, qint64 invoice, HeldLines &held);
    // The same for a caller that holds no stored lines: it only adds or changes lines.
    qint64 save(const LabInvoiceOwner &owner, qint64 invoice)
    {
        HeldLines none;
        return save(owner, invoice, none);
    }

    // The tests slip of a saved invoice: all its lines or those with the given serials.
    // None when nothing matches.
    std::optional<report::ReportLayout> testsSlip(const QString &mrNumber, qint64 invoice,
        qint64 patientId, const QList<qint64> &serials, const QDateTime &now);
    // One more print on the printed lines and their postings.
    void countSlipPrint(const QString &mrNumber, const QList<qint64> &serials);

private:
    void adoptUntagged(const QString &mrNumber, qint64 invoice, const HeldLines &lines);
    void takeOff(const QString &mrNumber, qint64 invoice, const QStringList &tags);
    void postLines(const LabInvoiceOwner &owner, qint64 invoice, const QList<LabLine> &lines);
    void writeInvoiceRow(const LabInvoiceOwner &owner, qint64 invoice, bool isNew);
    void syncResultRows(qint64 invoice, const QList<LabLine> &lines);
    void syncSpecimens(qint64 invoice, const QList<LabLine> &lines, const QStringList &gone);
    void settleAlerts(qint64 invoice, const QList<LabLine> &lines);

    Database &m_db;
    QString m_computer;
};

inline const QString PreviousSessionText =
    QStringLiteral("Cannot delete record of previous session.");
inline const QString ResultEnteredText =
    QStringLiteral("The test result is already entered. Cannot be deleted.");
// A save that would take off a test the laboratory has results for; %1 is the test's name.
inline const QString ResultEnteredOfText =
    QStringLiteral("The test result of %1 is already entered. Cannot be deleted.");

} // namespace vireo
