#pragma once

#include "db/Database.h"

#include <QDateTime>
#include <optional>

// The laboratory's side of a lab invoice: the patient and the ordered tests, the results
// typed for each parameter, remarks per ordered test, which rows are printed, and the
// alerts of tests reception added to an invoice already saved.
namespace vireo {

struct InvoiceHeader
{
    QString mrNumber;
    qint64 patientId = 0;
    QString patientName; // "PID  : name"
    QString contact;
    QString doctor;
    QString savingDate; // "dd-MMM-yyyy(time)"
    QString reportDate; // the delivery date with the time now
};

struct OrderedTest
{
    QString code;
    QString name;
    QString reportType;
    QString specimen;
};

// One result row: a parameter of an ordered test.
struct ResultRow
{
    qint64 invoice = 0;
    qint64 line = 0; // the ordered test's line on the invoice
    QString code;
    QString testName;
    int heading = 0;
    QString headingText;
    int parameter = 0;
    QString name;
    QString unit;
    QString result;
    QString reportHeading;
    QString remarks;
    QString printFlag; // "Y" printed, "N" left out
    qint64 running = 0; // the row's running number on the invoice
};

struct InvoiceVisit
{
    QString date; // "dd MMM yyyy"
    QString mrNumber;
    qint64 invoice;
};

struct LabPatientRow
{
    QString mrNumber;
    qint64 patientId;
    QString name;
    QString gender;
    QString address;
    QString contact;
    qint64 invoice;
};

struct TestAlertRow
{
    qint64 invoice;
    QString mrNumber;
    QString code;
    QString testName;
};

class ResultEntry
{
public:
    explicit ResultEntry(Database &db);

    // The newest lab invoice number, 0 when there is none.
    qint64 highestInvoice();
    // The invoice's header as result entry shows it ("PID  : name", the patient's
    // registration date) or as the report screen does ("PID : name", the invoice's date).
    enum class HeaderStyle { ResultEntry, Report };
    std::optional<InvoiceHeader> header(
        qint64 invoice, const QTime &now, HeaderStyle style = HeaderStyle::ResultEntry);
    QList<OrderedTest> tests(qint64 invoice);
    // The names of the ordered tests, joined with ",   ".
    QString testsRequired(qint64 invoice);
    // The result rows of one ordered test, in print order.
    QList<ResultRow> results(qint64 invoice, const QString &code);

    // Saves a typed result (trimmed) in its row, marks the row and its invoice as entered and
    // clears the test's alerts, in one transaction. False when the row is gone, and then
    // nothing is written.
    bool saveResult(const ResultRow &row, const QString &result);
    // Remarks belong to the whole ordered test; a blank text is stored as "...".
    void saveRemarks(qint64 invoice, qint64 line, const QString &remarks);
    // Flips a row between printed ("Y") and left out ("N"); returns the new flag.
    QString togglePrintFlag(const ResultRow &row);

    // The patient's lab invoices, newest first.
    QList<InvoiceVisit> patientInvoices(qint64 patientId);
    // The 200 newest visits with a lab invoice; with a text, those whose name starts with it
    // or whose MR number contains it.
    QList<LabPatientRow> searchInvoices(const QString &text);

    // Alerts of saved invoices (reception saved the added test).
    qint64 savedAlertCount();
    QList<TestAlertRow> savedAlerts();

private:
    Database &m_db;
};

} // namespace vireo
