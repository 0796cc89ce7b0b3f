// Printing a lab invoice's results: the kind reports, the combined report and their
// bookkeeping, on the engine of this run.
#include "DataHelpers.h"
#include "Golden.h"
#include "LabFixture.h"
#include "LabOrders.h"
#include "MasterData.h"
#include "Registration.h"
#include "ResultEntry.h"
#include "Schema.h"
#include "TestCatalogue.h"
#include "TestDatabase.h"
#include "TestReports.h"
#include "report/ReportPainter.h"

#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

using namespace vireo;
using namespace vireo::test;
using namespace Qt::StringLiterals;

// Drives TestReports against a database made anew for each test function: the fixture lays down a
// small catalogue with one test of each kind A to D, and the helpers order some of its codes and
// fill in predictable results. A test then builds a kind report or the combined report and judges
// it by a golden file, by texts in its dump, by the rectangles of its items or by what the
// database holds afterwards. Results, notes and delivery stamps are rows in that database, so they
// go in before the report is built.
class tst_TestReports : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void theCombinedReportOfAllFourKinds();
    void aLongTestListHasItsOwnBoxBesideTheBarCode();
    void fortyRequestedTestsPrintWholeOnEveryPage();
    void longRangesAndResultsPrintWhole();
    void kindReportsLeaveOutBlankAndUnprintedRows();
    void printCountsAndNewOnly();
    void requestedTestsAreTheListedTests_data();
    void requestedTestsAreTheListedTests();
    void theDeliveryTimeIsStampedOnThePrintedInvoiceOnly();
    void twoWorkstationsBuildCombinedReportsAtOnce();

private:
    Database &db() { return m_test->db(); }
    // The order time is 9:30 on m_today and not the clock's, so a golden file compares the same on
    // whatever day the tests run. A code may stand twice in the list; it then makes two lines of
    // the invoice.
    qint64 order(const QString &name, const QStringList &codes)
    {
        return orderTests(db(), name, codes, QDateTime(m_today, QTime(9, 30)), u"34"_s).invoice;
    }
    // Results as the laboratory types them: each parameter gets `value` + its row number.
    void enterResults(qint64 invoice)
    {
        // QVERIFY returns from this helper only: a refused result marks the test as failed, but
        // the calling test function still goes on after the call.
        ResultEntry entry(db());
        for (const OrderedTest &test : entry.tests(invoice)) {
            // The count starts again for each ordered test, so CBC's three parameters get C1, C2
            // and C3 and the single one of GLU gets G1, which later checks look for.
            int n = 0;
            for (const ResultRow &row : entry.results(invoice, test.code))
                QVERIFY(entry.saveResult(row, test.code.left(1) + QString::number(++n)));
        }
    }
    PrintableTest listed(qint64 invoice, const QString &code)
    {
        for (const PrintableTest &test : m_reports->tests(invoice, false)) {
            if (test.code == code)
                return test;
        }
        return {};
    }
    // Declared before m_reports, so it is destroyed after it: the reports work on this database's
    // connection.
    std::unique_ptr<TestDatabase> m_test;
    std::unique_ptr<TestReports> m_reports;
    const QDate m_today {2026, 12, 13};
};

void tst_TestReports::init()
{
    m_test = std::make_unique<TestDatabase>();
    schema::initDatabase(db(), {u"/tmp/"_s, {}, m_today});
    addConsultant(db());
    TestCatalogue catalogue(db());
    catalogue.saveReportHeading(1, u"Haematology"_s);
    catalogue.saveReportHeading(2, u"Chemistry"_s);
    catalogue.saveSinglePageTest(
        {u"CBC"_s, u"Blood Count"_s, Decimal::fromInt(600), TestKind::A, 1, 0});
    // addHeading() returns the number that addParameter() needs, and h is taken again for each
    // heading. In the LabTest rows of an order, Haemoglobin is heading 1 item 1, RBC heading 1
    // item 2 and WBC heading 2 item 1; kindReportsLeaveOutBlankAndUnprintedRows() picks its rows
    // by these numbers.
    int h = catalogue.addHeading(u"CBC"_s, u"Red cells"_s);
    catalogue.addParameter(u"CBC"_s, h, u"Haemoglobin"_s, u"g/dl"_s, u"."_s, u"12-16"_s);
    catalogue.addParameter(u"CBC"_s, h, u"RBC"_s, u"m/ul"_s, u"."_s, u"4.5-5.5"_s);
    h = catalogue.addHeading(u"CBC"_s, u"White cells"_s);
    catalogue.addParameter(u"CBC"_s, h, u"WBC"_s, u"/ul"_s, u"."_s, u"4000-11000"_s);
    catalogue.saveSinglePageTest(
        {u"LFT"_s, u"Liver Tests"_s, Decimal::fromInt(900), TestKind::B, 2, 0});
    h = catalogue.addHeading(u"LFT"_s, u"Liver"_s);
    catalogue.addParameter(u"LFT"_s, h, u"ALT"_s, u"U/L"_s, u"."_s, u"0-41"_s);
    catalogue.addParameter(u"LFT"_s, h, u"AST"_s, u"U/L"_s, u"."_s, u"0-40"_s);
    catalogue.saveSingleLineTest({u"GLU"_s, u"Glucose"_s, Decimal::fromInt(150), TestKind::C, 2, 0},
        {u"mg/dl"_s, u"."_s, u"70-140"_s});
    catalogue.saveSingleLineTest({u"WID"_s, u"Widal"_s, Decimal::fromInt(500), TestKind::D, 2, 0},
        {{}, u"."_s, u"Titre < 1:80"_s});
    m_reports = std::make_unique<TestReports>(db(), u"LAB-1"_s);
}

void tst_TestReports::cleanup()
{
    m_reports.reset();
    m_test.reset();
}

void tst_TestReports::theCombinedReportOfAllFourKinds()
{
    const qint64 invoice = order(u"AYESHA"_s, {u"CBC"_s, u"LFT"_s, u"GLU"_s, u"WID"_s});
    enterResults(invoice);
    db().exec(u"UPDATE Lab SET Note = 'Fasting sample' WHERE InvNo = ?"_s, {invoice});
    m_reports->stampDelivery(invoice, QTime(11, 45, 0));
    const auto report = m_reports->combinedReport(invoice, false, false);
    QVERIFY(report);
    compareWithGolden(*report, u"rptJointRep2.txt"_s);
    const QString dump = report->dump();
    QVERIFY(dump.contains(
        u"#Barcode \"%1\""_s.arg(db().scalar(u"SELECT PRNo FROM Lab"_s)->toString())));
    QVERIFY(dump.contains(u"NOTE : Fasting sample"_s));
    QVERIFY(!dump.contains(u"CLINICAL LAB"_s)); // the heading option is off
    // 99 was never ordered in this fresh database: an unknown invoice gives no report at all, not
    // an empty one.
    QVERIFY(!m_reports->combinedReport(99, false, false));
    // The combined report counts no print.
    QCOMPARE(db().scalar(u"SELECT SUM(Prints) FROM LabTest"_s)->toInt(), 0);
}

void tst_TestReports::aLongTestListHasItsOwnBoxBesideTheBarCode()
{
    TestCatalogue catalogue(db());
    QStringList codes {u"CBC"_s, u"LFT"_s};
    for (int i = 1; i <= 12; ++i) {
        const QString code = u"E%1"_s.arg(i, 2, 10, QLatin1Char('0'));
        catalogue.saveSingleLineTest(
            {code, u"Serum Electrolytes %1"_s.arg(i), Decimal::fromInt(100), TestKind::C, 2, 0},
            {u"mmol/l"_s, u"."_s, u"135-145"_s});
        codes << code;
    }
    const qint64 invoice = order(u"AYESHA"_s, codes);
    m_reports->stampDelivery(invoice, QTime(11, 45, 0));
    const auto report = m_reports->combinedReport(invoice, false, false);
    QVERIFY(report);
    compareWithGolden(*report, u"rptJointRep2-long.txt"_s);
    // value(0) returns a copy of the first page, or an empty page if there is none. Binding its
    // items to a const reference keeps that copy alive until the function ends, so the iterators
    // in named() stay good.
    const QList<report::LaidItem> &items = report->pages.value(0).items;
    const auto named = [&items](const QString &name) {
        const auto found = std::find_if(items.begin(), items.end(),
            [&name](const report::LaidItem &item) { return item.name == name; });
        return found == items.end() ? QRectF() : found->rect;
    };
    const QRectF list = named(u"lblReqTests"_s);
    // named() gives an empty rectangle for a name it does not find, and an empty one intersects
    // nothing. Without this check a missing list would pass the loop below.
    QVERIFY(!list.isEmpty());
    for (const QString &other : {u"Barcode"_s, u"lblMRNo"_s, u"lblReferredBy"_s})
        QVERIFY2(!list.intersects(named(other)), qPrintable(other));
}

void tst_TestReports::fortyRequestedTestsPrintWholeOnEveryPage()
{
    TestCatalogue catalogue(db());
    QStringList codes;
    QStringList names;
    // Nine names of 20 characters and 31 of 21, joined by 39 separators of two, make a list of 831
    // + 78 = 909 characters, far more than one line holds.
    for (int i = 1; i <= 40; ++i) {
        const QString code = u"E%1"_s.arg(i, 2, 10, QLatin1Char('0'));
        names << u"Serum Electrolytes %1"_s.arg(i);
        catalogue.saveSingleLineTest({code, names.last(), Decimal::fromInt(100), TestKind::C, 2, 0},
            {u"mmol/l"_s, u"."_s, u"135-145"_s});
        codes << code;
    }
    const qint64 invoice = order(u"AYESHA"_s, codes);
    enterResults(invoice);
    m_reports->stampDelivery(invoice, QTime(11, 45, 0));
    const auto combined = m_reports->combinedReport(invoice, false, false);
    QVERIFY(combined);
    compareWithGolden(*combined, u"rptJointRep2-40.txt"_s);
    // The card is asked for through E01 alone, yet its heading names the forty tests, as they are
    // all of kind C.
    const report::ReportLayout card =
        m_reports->kindReport(invoice, listed(invoice, u"E01"_s), false, false);
    compareWithGolden(card, u"rptTestM-40.txt"_s);
    // Both go on over pages; every page's heading lists every test, whole, in a box grown to
    // hold it, with the rest of the heading below the box; the PDF's text there is the list.
    const struct
    {
        const report::ReportLayout &layout;
        // A kind report prints the list in upper case, the combined report as the catalogue spells
        // it.
        QString requested;
    } reports[] = {{*combined, names.join(u", "_s)}, {card, names.join(u", "_s).toUpper()}};
    for (const auto &[layout, requested] : reports) {
        QVERIFY2(layout.pages.size() >= 2, qPrintable(layout.name));
        QSizeF first;
        QTemporaryDir dir;
        const QString pdf = dir.filePath(u"report.pdf"_s);
        report::writePdf(layout, pdf);
        for (int p = 0; p < layout.pages.size(); ++p) {
            const report::LaidPage &page = layout.pages[p];
            const auto list = std::find_if(page.items.begin(), page.items.end(),
                [](const report::LaidItem &item) { return item.name == u"lblReqTests"_s; });
            QVERIFY(list != page.items.end());
            QCOMPARE(list->text, requested);
            QVERIFY(list->rect.height() > 9);
            if (first.isEmpty())
                first = list->rect.size();
            QCOMPARE(list->rect.size(), first); // the same on every page
            const auto title = std::find_if(
                page.items.begin(), page.items.end(), [](const report::LaidItem &item) {
                    return item.text == u"T  E  S  T     R  E  S  U  L  T"_s;
                });
            QVERIFY(title != page.items.end());
            // The title starts where the box ends: had the box grown without pushing the rest of
            // the heading down, the two would overlap.
            QCOMPARE(title->rect.top(), list->rect.bottom());
            // The layout measures in millimetres, pdftotext in pixels at the resolution given by
            // -r. At 300 dots per inch a millimetre is about 11.81 dots, so a box 9 mm high is
            // about 106 dots.
            constexpr double dotsPerMm = 300 / 25.4;
            // toAlignedRect() rounds outwards to whole dots, so letters at the edge of the box are
            // not cut off.
            const QRect box =
                QRectF(list->rect.topLeft() * dotsPerMm, list->rect.size() * dotsPerMm)
                    .toAlignedRect();
            const QString number = QString::number(p + 1);
            QProcess text;
            text.start(u"pdftotext"_s,
                {u"-f"_s, number, u"-l"_s, number, u"-r"_s, u"300"_s, u"-x"_s,
                    QString::number(box.x()), u"-y"_s, QString::number(box.y()), u"-W"_s,
                    QString::number(box.width()), u"-H"_s, QString::number(box.height()), pdf,
                    u"-"_s});
            QVERIFY(text.waitForFinished(30000) && text.exitCode() == 0);
            // The list wraps inside its box; simplified() turns the line breaks into single spaces
            // and drops the white space at the end, which makes it comparable with the one-line
            // text.
            QCOMPARE(QString::fromUtf8(text.readAllStandardOutput()).simplified(), requested);
        }
    }
}

void tst_TestReports::longRangesAndResultsPrintWhole()
{
    // A range of four lines on tests of kinds B and C, results longer than their boxes on
    // kinds A and D: every report prints them whole, its rows as tall as they need.
    const QString range = u"Adult M 13-17\nAdult F 12-15\nChild 11-13\nNewborn 14-24"_s;
    const QString urine = u"Pale yellow, slightly turbid, with a few mucus threads and "
                          "occasional squamous epithelial cells"_s;
    const QString culture =
        u"No growth of pathogenic organisms after 48 hours of aerobic incubation at 37 C. "
        "Normal skin flora in small numbers only. Sensitivity testing was not done as no "
        "pathogen was isolated; a repeat sample is advised if the fever persists, taken "
        "before the first dose of antibiotics and sent to the laboratory within two hours."_s;
    TestCatalogue catalogue(db());
    catalogue.saveSinglePageTest({u"URE"_s, u"Urine"_s, Decimal::fromInt(200), TestKind::A, 1, 0});
    int h = catalogue.addHeading(u"URE"_s, u"Physical"_s);
    catalogue.addParameter(u"URE"_s, h, u"Appearance"_s, {}, u"."_s, {});
    catalogue.saveSinglePageTest(
        {u"HBE"_s, u"Haemoglobin Studies"_s, Decimal::fromInt(700), TestKind::B, 1, 0});
    h = catalogue.addHeading(u"HBE"_s, u"Haemoglobin"_s);
    catalogue.addParameter(u"HBE"_s, h, u"Hb"_s, u"g/dl"_s, u"."_s, range);
    catalogue.saveSingleLineTest(
        {u"HBC"_s, u"Haemoglobin"_s, Decimal::fromInt(150), TestKind::C, 1, 0},
        {u"g/dl"_s, u"."_s, range});
    catalogue.saveSingleLineTest(
        {u"CUL"_s, u"Blood Culture"_s, Decimal::fromInt(1500), TestKind::D, 2, 0},
        {{}, u"."_s, u"No growth\nafter 48 hours"_s});
    const qint64 invoice = order(u"AYESHA"_s, {u"URE"_s, u"HBE"_s, u"HBC"_s, u"CUL"_s});
    // One result per code is enough, as each of these tests has a single parameter. enterResults()
    // would not do: its texts are a letter and a digit and never outgrow a box.
    const QHash<QString, QString> results {
        {u"URE"_s, urine}, {u"HBE"_s, u"13.2"_s}, {u"HBC"_s, u"12.8"_s}, {u"CUL"_s, culture}};
    ResultEntry entry(db());
    for (const OrderedTest &test : entry.tests(invoice)) {
        for (const ResultRow &row : entry.results(invoice, test.code))
            QVERIFY(entry.saveResult(row, results.value(test.code)));
    }
    m_reports->stampDelivery(invoice, QTime(11, 45, 0));

    const struct
    {
        QString code;
        QString golden;
    } kinds[] = {{u"URE"_s, u"rptSingle-grown.txt"_s}, {u"HBE"_s, u"rptMulti-grown.txt"_s},
        {u"HBC"_s, u"rptTestM-grown.txt"_s}, {u"CUL"_s, u"rptTestMLR-grown.txt"_s}};
    // dump() writes a line break as a backslash and an n, so the range is looked for in that form.
    // The laid items keep the real break, and are compared with range itself further down.
    const QString dumpedRange = QString(range).replace(u'\n', u"\\n"_s);
    for (const auto &[code, golden] : kinds) {
        const report::ReportLayout layout =
            m_reports->kindReport(invoice, listed(invoice, code), false, false);
        compareWithGolden(layout, golden);
        const QString dump = layout.dump();
        QVERIFY2(dump.contains(code == u"URE"_s ? urine
                         : code == u"CUL"_s     ? culture
                                                : dumpedRange),
            qPrintable(golden));
    }
    const auto combined = m_reports->combinedReport(invoice, false, false);
    QVERIFY(combined);
    compareWithGolden(*combined, u"rptJointRep2-grown.txt"_s);
    for (const QString &text : {dumpedRange, urine, culture})
        QVERIFY(combined->dump().contains(text));
    // Each grown text has a box taller than one line's, and the row under it starts below it.
    for (const report::LaidItem &item : combined->pages[0].items) {
        if (item.text == culture || item.text == range) {
            QVERIFY2(item.rect.height() > 5, qPrintable(item.text));
            for (const report::LaidItem &other : combined->pages[0].items) {
                // Looks just at items that start lower and share some width with the grown box;
                // what stands beside it may start anywhere. For a box from 40 to 80 across and 100
                // to 118 down, an item at 50 to 70 may start at 118 but not at 110, while one at
                // 90 to 120 is passed over. The 1e-6 allows for rounding.
                if (other.rect.top() > item.rect.top() && other.rect.left() < item.rect.right() &&
                    other.rect.right() > item.rect.left())
                    QVERIFY2(other.rect.top() >= item.rect.bottom() - 1e-6,
                        qPrintable(other.text + u" under "_s + item.text));
            }
        }
    }
}

void tst_TestReports::kindReportsLeaveOutBlankAndUnprintedRows()
{
    const qint64 invoice = order(u"AYESHA"_s, {u"CBC"_s, u"GLU"_s});
    enterResults(invoice);
    // This is RBC. Its result C2 stays, so the mark alone must keep it off the report.
    db().exec(u"UPDATE LabTest SET PRT = 'N' WHERE Code = 'CBC' AND HSNO = 1 AND DSNO = 2"_s);
    // This is WBC, with a space for its result: blank does not mean an empty string alone.
    db().exec(u"UPDATE LabTest SET Result = ' ' WHERE Code = 'CBC' AND HSNO = 2"_s);
    const QString single =
        m_reports->kindReport(invoice, listed(invoice, u"CBC"_s), true, false).dump();
    QVERIFY(single.contains(u"\"Haemoglobin\""_s));
    QVERIFY(!single.contains(u"\"RBC\""_s)); // left out of printing
    QVERIFY(!single.contains(u"\"WBC\""_s)); // blank result
    QVERIFY(single.contains(u"BLOOD COUNT"_s)); // requested test, upper case
    QVERIFY(single.contains(u"CLINICAL LAB"_s));
    QVERIFY(single.contains(u"#lblReportHeading \"Haematology\""_s));
    // The combined report prints every row.
    const QString joint = m_reports->combinedReport(invoice, false, false)->dump();
    QVERIFY(joint.contains(u"\"RBC\""_s));
    const QString card =
        m_reports->kindReport(invoice, listed(invoice, u"GLU"_s), false, false).dump();
    QVERIFY(card.contains(u"\"TEST NAME\""_s));
    QVERIFY(card.contains(u"\"G1\""_s));
}

void tst_TestReports::printCountsAndNewOnly()
{
    const qint64 invoice = order(u"AYESHA"_s, {u"CBC"_s, u"CBC"_s, u"LFT"_s, u"GLU"_s});
    // The line names kinds of report, not tests, so the two blood counts make one Single Page
    // between them.
    QCOMPARE(m_reports->reportsLine(invoice, false),
        u"Reports : 1--Multi Test,  2--Result Card,  3--Single Page"_s);
    // One of the two blood counts printed: only its rows count.
    m_reports->countKindPrint(invoice, listed(invoice, u"CBC"_s));
    QCOMPARE(queryRows(db(),
                 u"SELECT SNO, MIN(Prints), MAX(Prints) FROM LabTest WHERE Code = "
                 "'CBC' GROUP BY SNO ORDER BY SNO"_s),
        (QStringList {u"1|1|1"_s, u"2|0|0"_s}));
    m_reports->countKindPrint(invoice, listed(invoice, u"LFT"_s));
    QStringList fresh;
    for (const PrintableTest &test : m_reports->tests(invoice, true))
        fresh << test.code + u'/' + QString::number(test.line);
    QCOMPARE(fresh, (QStringList {u"CBC/2"_s, u"GLU/4"_s}));
    // LFT was the one Multi Test and is printed, so that kind drops out and the rest are numbered
    // from 1 again. Single Page stays for the second blood count.
    QCOMPARE(m_reports->reportsLine(invoice, true), u"Reports : 1--Result Card,  2--Single Page"_s);
}

void tst_TestReports::requestedTestsAreTheListedTests_data()
{
    QTest::addColumn<bool>("combined");
    QTest::addColumn<bool>("newOnly");
    QTest::addColumn<QString>("requested");
    // The result card names the tests of its own kind C, in upper case, so LFT is missing; the
    // combined report names the whole invoice. New only takes out GLU, whose print count is set to
    // 1.
    QTest::newRow("result card, all") << false << false << u"GLUCOSE, ESR"_s;
    QTest::newRow("result card, new only") << false << true << u"ESR"_s;
    QTest::newRow("combined, all") << true << false << u"Liver Tests, Glucose, ESR"_s;
    QTest::newRow("combined, new only") << true << true << u"Liver Tests, ESR"_s;
}

void tst_TestReports::requestedTestsAreTheListedTests()
{
    QFETCH(bool, combined);
    QFETCH(bool, newOnly);
    QFETCH(QString, requested);
    TestCatalogue(db()).saveSingleLineTest(
        {u"ESR"_s, u"ESR"_s, Decimal::fromInt(200), TestKind::C, 2, 0},
        {u"mm"_s, u"."_s, u"0-20"_s});
    const qint64 invoice = order(u"AYESHA"_s, {u"LFT"_s, u"GLU"_s, u"ESR"_s});
    enterResults(invoice);
    // The glucose was printed on its own before the ESR joined the invoice.
    db().exec(u"UPDATE LabTest SET Prints = 1 WHERE InvNo = ? AND Code = 'GLU'"_s, {invoice});
    const QString dump = combined
        ? m_reports->combinedReport(invoice, false, newOnly)->dump()
        : m_reports->kindReport(invoice, listed(invoice, u"ESR"_s), false, newOnly).dump();
    QVERIFY2(dump.contains(u"#lblReqTests \"%1\""_s.arg(requested)), qPrintable(dump));
    // What is printed stays the same: the glucose result is on both result cards.
    if (!combined)
        QVERIFY(dump.contains(u"\"G1\""_s));
}

void tst_TestReports::theDeliveryTimeIsStampedOnThePrintedInvoiceOnly()
{
    const qint64 first = order(u"AYESHA"_s, {u"GLU"_s});
    const qint64 second = order(u"BILAL"_s, {u"GLU"_s});
    m_reports->stampDelivery(first, QTime(11, 0));
    m_reports->stampDelivery(first, QTime(12, 0)); // the first stamp stays
    QCOMPARE(queryRows(db(), u"SELECT InvNo, DTime FROM Lab ORDER BY InvNo"_s),
        (QStringList {u"%1|11:00:00"_s.arg(first), u"%1|"_s.arg(second)}));
}

void tst_TestReports::twoWorkstationsBuildCombinedReportsAtOnce()
{
    const qint64 first = order(u"AYESHA"_s, {u"CBC"_s, u"GLU"_s});
    const qint64 second = order(u"BILAL"_s, {u"LFT"_s});
    // A second connection to the same database stands for another workstation; it is declared
    // before the reports built on it, so it outlives them.
    auto other = m_test->connectAgain();
    TestReports elsewhere(*other, u"LAB-2"_s);
    QVERIFY(m_reports->combinedReport(first, false, false));
    QVERIFY(elsewhere.combinedReport(second, false, false));
    QVERIFY(
        m_reports->combinedReport(first, false, false)); // again: only its own rows are replaced
    // TestRepMn holds the rows of a built report under the workstation's name. CBC's three and
    // GLU's one make 4 for LAB-1, LFT's two make 2 for LAB-2. Had the second build added to the
    // first, LAB-1 would show 8.
    QCOMPARE(queryRows(db(),
                 u"SELECT CompN, InvNo, COUNT(*) FROM TestRepMn GROUP BY CompN, "
                 "InvNo ORDER BY CompN"_s),
        (QStringList {u"LAB-1|%1|4"_s.arg(first), u"LAB-2|%1|2"_s.arg(second)}));
    const QString dump = elsewhere.combinedReport(second, false, false)->dump();
    QVERIFY(dump.contains(u"\"ALT\""_s));
    QVERIFY(!dump.contains(u"Haemoglobin"_s));
}

QTEST_MAIN(tst_TestReports)
#include "tst_TestReports.moc"
