#pragma once

#include "Decimal.h"
#include "db/Database.h"

#include <optional>

// The laboratory's test catalogue: tests with their layout kind, price and report heading,
// their headings and parameters, the print order, and the report headings.
namespace vireo {

// Layout kinds: A one test on a page, B several tests on a page, C single line with a short
// result, D single line with a long result.
enum class TestKind { A, B, C, D };
QString kindLetter(TestKind kind);
std::optional<TestKind> kindFromLetter(const QString &letter);
inline bool isSinglePage(TestKind kind)
{
    return kind == TestKind::A || kind == TestKind::B;
}

struct CatalogueTest
{
    QString code;
    QString name;
    Decimal price;
    TestKind kind = TestKind::A;
    qint64 reportHeading = 0;
    qint64 serial = 0; // print order
};

struct SingleLineDetails
{
    QString unit;
    QString initialResult;
    QString range; // "." when left empty
};

struct HeadingRow
{
    int number = 0; // HSNO
    QString text;
    int position = 0; // HPNo
};

struct ParameterRow
{
    int number = 0; // DSNO
    QString name;
    QString unit;
    QString initialResult;
    QString range;
    int position = 0; // DPNO
};

class TestCatalogue
{
public:
    explicit TestCatalogue(Database &db);

    qint64 nextSerial();
    std::optional<CatalogueTest> load(const QString &code);
    // Whether the test's report heading exists: a test without one cannot be opened.
    bool hasReportHeading(const QString &code);
    // The unit, initial result and range of a single-line test's one parameter.
    std::optional<SingleLineDetails> singleLineDetails(const QString &code);
    // A single-page test's headings and one heading's parameters, in print order.
    QList<HeadingRow> headings(const QString &code);
    QList<ParameterRow> parameters(const QString &code, int heading);

    // Saves a single-page test's own row (a new test is numbered at save). Its headings and
    // parameters are kept. Returns the print-order number.
    qint64 saveSinglePageTest(const CatalogueTest &test);
    // Saves a single-line test with its one heading and one parameter, in one transaction.
    // Refused (DbError with SinglePageCodeText) for the code of a single-page test.
    qint64 saveSingleLineTest(const CatalogueTest &test, const SingleLineDetails &details);

    // Headings and parameters of a single-page test; new ones take the next number and the
    // last print position.
    int addHeading(const QString &code, const QString &heading);
    void renameHeading(const QString &code, int heading, const QString &text);
    int addParameter(const QString &code, int heading, const QString &name, const QString &unit,
        const QString &initialResult, const QString &range);
    void updateParameter(const QString &code, int heading, int parameter, const QString &name,
        const QString &unit, const QString &initialResult, const QString &range);
    // Moves a heading, a parameter or a test one place up (-1) or down (+1) in print order,
    // as one change; nothing happens at either end.
    void moveHeading(const QString &code, int heading, int step);
    void moveParameter(const QString &code, int heading, int parameter, int step);
    void moveTest(const QString &code, int step);
    // Exchanges the print order of two tests (neighbours in a shorter list), as one change.
    void swapTests(const QString &code, const QString &otherCode);

    // A test ever ordered (result rows or postings) stays; a check that cannot run refuses.
    std::optional<QString> deleteRefusal(const QString &code);
    // Deletes a test with its headings and parameters, in one transaction.
    void deleteTest(const QString &code);

    // Report headings, numbered 1 to 100.
    std::optional<qint64> proposeReportHeading();
    void saveReportHeading(qint64 id, const QString &name);
    bool reportHeadingExists(qint64 id);
    std::optional<QString> reportHeadingDeleteRefusal(qint64 id);
    void deleteReportHeading(qint64 id);
    void assignReportHeading(const QString &code, qint64 id);

    // The test list: code or name containing the text, optionally of one kind, by name.
    enum class SearchBy { Code, Name };
    std::pair<QString, QVariantList> testListQuery(
        SearchBy by, const QString &text, std::optional<TestKind> kind) const;
    // The print-order list: names containing the text, optionally of one kind, by print order.
    std::pair<QString, QVariantList> printOrderQuery(
        const QString &text, std::optional<TestKind> kind) const;
    // Single-line tests with their report heading; names starting with the text.
    std::pair<QString, QVariantList> singleLineListQuery(const QString &nameStart) const;
    // Tests printed under a report heading, or all the others; names starting with the text.
    std::pair<QString, QVariantList> headingTestsQuery(
        qint64 heading, bool underHeading, const QString &nameStart) const;

    // The report headings by number, for the lists that offer them.
    static std::pair<QString, QVariantList> reportHeadingsQuery();
    // A test's headings and parameters as the test list shows them.
    static std::pair<QString, QVariantList> testGroupQuery(const QString &code);

    // The price list's query and values: every test, or only the ticked kinds (none ticked:
    // an empty list).
    static std::pair<QString, QVariantList> priceListQuery();
    static std::pair<QString, QVariantList> priceListQuery(const QList<TestKind> &ticked);

private:
    void swapPositions(const QString &table, const QString &column, const QString &keyCriteria,
        const QVariantList &keyValues, const QString &orderCriteria,
        const QVariantList &orderValues, int step);

    Database &m_db;
};

inline const QString SinglePageCodeText = QStringLiteral(
    "This code belongs to a test of one or more pages. Choose another code for a single-line "
    "test.");
inline const QString TestInUseText =
    QStringLiteral("Some records are attached to this test code. Cannot delete it.");
inline const QString HeadingInUseText = QStringLiteral("The heading is in use. cannot delete it.");

} // namespace vireo
