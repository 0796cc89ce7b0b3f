#pragma once

#include "TestCatalogue.h"
#include "report/ReportLayout.h"

#include <QDateTime>
#include <optional>

// Printing a lab invoice's results: the report of one layout kind (a kind A test alone, or
// all kind B, C or D tests of the invoice) and the combined report of the whole invoice,
// grouped by report heading.
namespace vireo {

struct PrintableTest
{
    qint64 line = 0; // the ordered test's line on the invoice
    QString code;
    QString name;
    QString reportType;
    QString reportHeading;
    TestKind kind = TestKind::A;
    qint64 printOrder = 0;
    int prints = 0;
};

class TestReports
{
public:
    TestReports(Database &db, const QString &computerName);

    // In read-only use (the doctor's page) every command that would write refuses
    // (CommandRefused): printing, the print counts, the delivery time and the combined choice.
    void setReadOnly(bool readOnly) { m_readOnly = readOnly; }

    // The newest lab invoice of an MR number, 0 when it has none.
    qint64 newestInvoiceOf(const QString &mrNumber);
    // Whether the combined report is chosen (settings row 25; an empty row counts as no).
    bool combinedChosen();
    // Whether reports carry the clinic's heading (option row 7).
    bool clinicHeadingChosen();
    void chooseCombined(bool combined);

    // The invoice's ordered tests in print order; only those never printed when `newOnly`.
    QList<PrintableTest> tests(qint64 invoice, bool newOnly);
    // The names of the listed tests, each once, in print order.
    QStringList testNames(qint64 invoice, bool newOnly);
    // "Reports : 1--Single Page,  2--Result Card", the report types of the listed tests.
    QString reportsLine(qint64 invoice, bool newOnly);
    // The invoice's delivery time, when it has none yet; other invoices are not touched.
    void stampDelivery(qint64 invoice, const QTime &now);

    // The report of a test's kind: for kind A that test alone, else every test of the kind.
    // Rows left out of printing ("N") and blank results are not printed. Its requested tests
    // are those of the list the user sees: only the tests never printed when `newOnly`.
    report::ReportLayout kindReport(
        qint64 invoice, const PrintableTest &test, bool withHeading, bool newOnly);
    // One more print on the tests the kind report printed: the kind A test alone, or every
    // test of the kind on the invoice.
    void countKindPrint(qint64 invoice, const PrintableTest &test);
    // Every result row of the invoice under its report heading; none when the invoice has no
    // patient header ("No record to print."). Its requested tests are the listed tests, as
    // for a kind report.
    std::optional<report::ReportLayout> combinedReport(
        qint64 invoice, bool withHeading, bool newOnly);

private:
    report::ReportContext headerContext(qint64 invoice, const QString &requested, bool withHeading);
    void fillWorkTables(qint64 invoice);

    void refuseWhenReadOnly() const;

    Database &m_db;
    QString m_computer;
    bool m_readOnly = false;
};

inline const QString ReadOnlyResultsText =
    QStringLiteral("The results are open here to be read only.");

} // namespace vireo
