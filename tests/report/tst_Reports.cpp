// The report engine: fixture reports laid out, dumped and compared with their golden files,
// written to PDF and read back; bar codes; spreadsheet export.
#include "Golden.h"
#include "SpreadsheetExport.h"
#include "report/Barcode.h"
#include "report/ReportLayout.h"
#include "report/ReportPainter.h"
#include "report/ReportPreview.h"
#include "report/ReportText.h"

#include <QApplication>
#include <QFile>
#include <QImage>
#include <QLabel>
#include <QPainter>
#include <QProcess>
#include <QPushButton>
#include <QRegularExpression>
#include <QScrollArea>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>

using namespace vireo;
using namespace vireo::report;
using vireo::test::compareWithGolden;
using namespace Qt::StringLiterals;

// Feeds small data sets and definitions to layoutReport() and checks the ReportLayout that comes
// back: page count, places in millimetres, fonts and texts. The layout then goes to writePdf(),
// paintPage() or ReportPreview, and the result is read back as text through pdftotext or as pixels
// through pdftoppm and the ink helpers. Bar codes, value formats and spreadsheet export are called
// directly, without a layout. Each test builds its own data and temporary folder, so none depends
// on another having run. Helpers that run a program return an empty string or a null image when it
// fails, which the calling test has to catch.
class tst_Reports : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test runs the private slots as tests, in the order declared. A slot whose name ends in
    // _data is not a test: it fills the table of rows for the slot of the same name without the
    // ending, so the two must be renamed together.
    void groupedReportOverThreePages();
    void shapedReportWithTwoLevels();
    void receiptWithLogoAndBarcode();
    void hiddenAndRenamedLabels();
    void pdfShowsHeadingTotalsAndEveryLine();
    void code39HasStartAndStopCharacters();
    void code39LeavesAQuietZoneOnEachSide();
    void labelRollsHaveTheirWidth();
    void pdfTextKeepsLetterPairsAsLetters();
    void aLongTestListPrintsWholeOnEveryLabReport_data();
    void aLongTestListPrintsWholeOnEveryLabReport();
    void aLongTestListPrintsWholeInThePdf();
    void aTextThatCannotGrowEndsInAMark();
    void grownItemsPushWhatLiesBelowThem_data();
    void grownItemsPushWhatLiesBelowThem();
    void itemsUnderATextTallerThanAPageFollowItsLastLine();
    void growingTextMakesItsBandTaller_data();
    void growingTextMakesItsBandTaller();
    void grownBandsKeepEveryRowWholeOnAPage_data();
    void grownBandsKeepEveryRowWholeOnAPage();
    void aTextTallerThanAPageGoesOnOverThePages();
    void grownTextPrintsTheLinesTheLayoutMadeRoomFor();
    void previewZoomsAndTurnsPagesWithTheKeys();
    void previewDrawsRightToLeftTextAsThePdfDoes();
    void formats_data();
    void formats();
    void spreadsheetHoldsHeadersAndNumbers();

private:
    // QFINDTESTDATA looks for the file from the test's source and build folders, so the tests do
    // not depend on the folder they are started in.
    static ReportDefinition fixture(const QString &name)
    {
        return ReportDefinition::load(QFINDTESTDATA(u"../fixtures/reports/"_s + name));
    }
    static ReportData groupedData();
    static ReportData shapedData();
    static ReportData receiptData();
    static ReportData rangeData(const QList<std::pair<QString, QString>> &rangesAndNotes);
    static ReportContext clinicHeading();
    static QString pdfText(const ReportLayout &layout);
    static ReportLayout oneLabel(const QString &text, const QRectF &rect, double fontSize);
    // The x positions in `box` where `image` has ink (a pixel darker than mid grey).
    static QList<int> inkedColumns(const QImage &image, const QRect &box);
    // The runs of rows in `box` that have ink, as [first, last] pairs: the lines of a text.
    static QList<std::pair<int, int>> inkedLines(const QImage &image, const QRect &box);
    // A lab report's page header with `count` requested tests, named "SERUM ELECTROLYTES 1"
    // ... (capitals and digits: no descenders, the lines show as separate runs of ink).
    static ReportLayout requestedTests(const QString &report, int count);
    // The PDF of `layout` as text, and its first page as a 300 dpi grey image.
    static QString pdfTextIn(const ReportLayout &layout, const QRectF &mm);
    static QImage pdfPage(const ReportLayout &layout);
};

ReportData tst_Reports::groupedData()
{
    ReportData data;
    data.columns = {u"Dept"_s, u"Name"_s, u"Amount"_s};
    const QList<std::pair<QString, int>> departments {
        {u"Laboratory"_s, 40}, {u"Radiology"_s, 35}, {u"Reception"_s, 30}};
    // Runs on across the departments, so that each patient's name is unique in the whole report
    // and a lost or repeated line can be told by its number.
    int serial = 0;
    for (const auto &[dept, count] : departments) {
        for (int i = 0; i < count; ++i) {
            ++serial;
            // The number is padded to three digits so that no name is part of another: "Patient 1"
            // would also be found in "Patient 10". The amounts vary without being random: serial 1
            // gives 37 + 100, so 137.25, and serial 14 gives 518 % 500 + 100, so 118.25.
            data.rows.append({dept, u"Patient %1"_s.arg(serial, 3, 10, QLatin1Char('0')),
                u"%1.25"_s.arg((serial * 37) % 500 + 100)});
        }
    }
    return data;
}

// Three levels: invoices, their tests by InvNo, and the tests' parameters by Code. CBC is on both
// invoices, so its two parameters must be printed twice, while LFT is on invoice 101 only. The
// prices of invoice 101 add up to 800 + 1200 = 2000.
ReportData tst_Reports::shapedData()
{
    ReportData invoices;
    invoices.columns = {u"InvNo"_s, u"PName"_s, u"Dat"_s};
    invoices.rows = {
        {101, u"AYESHA KHAN"_s, QDate(2026, 12, 1)}, {102, u"BILAL AHMED"_s, QDate(2026, 12, 2)}};
    ReportData tests;
    tests.columns = {u"InvNo"_s, u"Code"_s, u"TName"_s, u"Price"_s};
    tests.rows = {{101, u"CBC"_s, u"Blood Count"_s, u"800"_s},
        {101, u"LFT"_s, u"Liver Function"_s, u"1200"_s},
        {102, u"CBC"_s, u"Blood Count"_s, u"800"_s}};
    ReportData parameters;
    parameters.columns = {u"Code"_s, u"Des"_s, u"Result"_s, u"Range"_s};
    parameters.rows = {{u"CBC"_s, u"Haemoglobin"_s, u"13.1"_s, u"12-16 g/dl"_s},
        {u"CBC"_s, u"WBC"_s, u"7.2"_s, u"4-11"_s},
        {u"LFT"_s, u"Bilirubin"_s, u"0.8"_s, u"0.1-1.2 mg/dl"_s}};
    // The parameters go into the tests before the tests go into the invoices, so that what the
    // invoices are given already holds its own child.
    tests.addChild(u"parameters"_s, parameters);
    invoices.addChild(u"tests"_s, tests);
    return invoices;
}

// Three lines under one receipt number, adding up to 500 + 50.50 + 120 = 670.50. Their count also
// sets the length of the roll in receiptWithLogoAndBarcode().
ReportData tst_Reports::receiptData()
{
    ReportData data;
    data.columns = {u"PRNo"_s, u"Details"_s, u"Amount"_s};
    data.rows = {{u"202612-00017"_s, u"Consultation Dr. Saima"_s, u"500"_s},
        {u"202612-00017"_s, u"Registration"_s, u"50.50"_s},
        {u"202612-00017"_s, u"Dressing"_s, u"120"_s}};
    return data;
}

// One row for each range and note, named "Row 001", ... with the code "C001", ...
ReportData tst_Reports::rangeData(const QList<std::pair<QString, QString>> &rangesAndNotes)
{
    ReportData data;
    data.columns = {u"Name"_s, u"Code"_s, u"Range"_s, u"Note"_s};
    for (const auto &[range, note] : rangesAndNotes) {
        // Counted from the rows already there, so the first row is "Row 001" with code "C001".
        // Tests that walk the rows from 0 therefore compare with next + 1.
        const int row = int(data.rows.size()) + 1;
        data.rows.append({u"Row %1"_s.arg(row, 3, 10, QLatin1Char('0')),
            u"C%1"_s.arg(row, 3, 10, QLatin1Char('0')), range, note});
    }
    return data;
}

// The texts and the picture are found by the names of the report's items, so a key here must be
// spelled as in the fixture's definition. The logo is a plain filled image made in memory, so no
// picture file is needed.
ReportContext tst_Reports::clinicHeading()
{
    ReportContext context;
    context.labelTexts = {{u"Lbsc"_s, u"AL-SHIFA CLINIC"_s},
        {u"Lbadr"_s, u"12 Mall Road, Lahore"_s}, {u"Lbph"_s, u"042-1234567"_s}};
    QImage logo(60, 40, QImage::Format_RGB32);
    logo.fill(Qt::darkBlue);
    context.pictures.insert(u"image1"_s, logo);
    return context;
}

// Writes the layout to a temporary PDF and returns what pdftotext reads from it, with -layout so
// that text keeps its place on the line. An empty result means that the program did not start,
// took over 30 seconds or failed. The output comes through "-", standard output, and the folder is
// deleted on return.
QString tst_Reports::pdfText(const ReportLayout &layout)
{
    QTemporaryDir dir;
    const QString pdf = dir.filePath(u"report.pdf"_s);
    // The copy kept below takes its name from the layout. QFile::copy() does not replace an
    // existing file, so of several layouts with one name the first stays; empty the folder before
    // a new look.
    writePdf(layout, pdf);
    // VIREO_KEEP_PDF=folder keeps the files, to look at them.
    if (const QString keep = qEnvironmentVariable("VIREO_KEEP_PDF"); !keep.isEmpty())
        QFile::copy(pdf, keep + u'/' + layout.name + u".pdf"_s);
    QProcess text;
    text.start(u"pdftotext"_s, {u"-layout"_s, pdf, u"-"_s});
    if (!text.waitForFinished(30000) || text.exitCode() != 0)
        return {};
    return QString::fromUtf8(text.readAllStandardOutput());
}

// Builds a layout by hand, without a definition or layoutReport(), for tests that are only about
// how a text is drawn. The roll is 80 mm wide, so the rectangle has to lie within that.
ReportLayout tst_Reports::oneLabel(const QString &text, const QRectF &rect, double fontSize)
{
    ReportLayout layout;
    layout.name = u"label"_s;
    layout.title = u"Label"_s;
    layout.page.size = u"Roll80"_s;
    // The paper ends 5 mm below the label: a box from 5 to 13 mm gives a page 18 mm high.
    layout.pageHeightMm = rect.bottom() + 5;
    LaidItem label;
    label.rect = rect;
    label.text = text;
    label.fontSize = fontSize;
    layout.pages = {LaidPage {{label}}};
    return layout;
}

// Goes through the box column by column and leaves a column at its first dark pixel, so each x is
// listed once, in rising order. The box must lie inside the image, since pixel() has no meaningful
// answer outside it; an empty box gives an empty list.
QList<int> tst_Reports::inkedColumns(const QImage &image, const QRect &box)
{
    const QImage grey = image.convertToFormat(QImage::Format_Grayscale8);
    QList<int> columns;
    for (int x = box.left(); x <= box.right(); ++x) {
        for (int y = box.top(); y <= box.bottom(); ++y) {
            // Mid grey is the limit so that the faint pixels that smooth the edge of a letter do
            // not count as ink.
            if (qGray(grey.pixel(x, y)) < 128) {
                columns << x;
                break;
            }
        }
    }
    return columns;
}

// Joins neighbouring inked rows into runs: ink in rows 10, 11, 12, 20 and 21 gives [10, 12] and
// [20, 21], two lines. This counts lines of text only where blank rows separate them, and where no
// letter has a detached part such as the dot of an "i".
QList<std::pair<int, int>> tst_Reports::inkedLines(const QImage &image, const QRect &box)
{
    const QImage grey = image.convertToFormat(QImage::Format_Grayscale8);
    QList<std::pair<int, int>> lines;
    for (int y = box.top(); y <= box.bottom(); ++y) {
        bool ink = false;
        for (int x = box.left(); x <= box.right() && !ink; ++x)
            ink = qGray(grey.pixel(x, y)) < 128;
        if (!ink)
            continue;
        // The row directly below the last run makes that run longer; after a gap of even one blank
        // row a new run starts.
        if (!lines.isEmpty() && lines.last().second == y - 1)
            lines.last().second = y;
        else
            lines.append({y, y});
    }
    return lines;
}

void tst_Reports::groupedReportOverThreePages()
{
    const ReportLayout layout =
        layoutReport(fixture(u"grouped.json"_s), groupedData(), clinicHeading());
    QCOMPARE(layout.pages.size(), 3);
    compareWithGolden(layout, u"grouped.txt"_s);
    // The page header repeats; the report header only once.
    for (const LaidPage &page : layout.pages) {
        QVERIFY(std::any_of(page.items.begin(), page.items.end(),
            [](const LaidItem &i) { return i.text == u"Charges by Department"_s; }));
    }
    const QString dump = layout.dump();
    // The clinic's name stands in the report header, so it may occur once in the three pages,
    // unlike the title checked above.
    QCOMPARE(dump.count(u"AL-SHIFA CLINIC"_s), 1);
    QVERIFY(dump.contains(u"\"3\""_s)); // "of 3"
    QVERIFY(dump.contains(u"\"36,931.25\""_s)); // the grand total
}

void tst_Reports::shapedReportWithTwoLevels()
{
    const ReportLayout layout = layoutReport(fixture(u"shaped.json"_s), shapedData());
    compareWithGolden(layout, u"shaped.txt"_s);
    const QString dump = layout.dump();
    // The quotation marks are part of the search: the dump puts texts in quotes, so this counts
    // items whose whole text is the word and not longer texts that contain it.
    QCOMPARE(dump.count(u"\"Haemoglobin\""_s), 2); // once under each invoice's blood count
    QCOMPARE(dump.count(u"\"Bilirubin\""_s), 1);
    QVERIFY(dump.contains(u"\"2000\""_s)); // invoice 101's tests
    QVERIFY(dump.contains(u"\"01-Dec-2026\""_s));
}

// Lays out a report on a roll, where the page has no fixed height. With three lines of 5 mm the
// paper is 3 + 46 + 15 + 12 + 3 = 79 mm long, so another row in receiptData() would make it 84 mm.
void tst_Reports::receiptWithLogoAndBarcode()
{
    const ReportLayout layout =
        layoutReport(fixture(u"receipt80.json"_s), receiptData(), clinicHeading());
    QCOMPARE(layout.pages.size(), 1);
    QCOMPARE(layout.page.widthMm(), 80.0);
    // The roll's height follows its content: header, three lines, footer, margins.
    QCOMPARE(layout.pageHeightMm, 3 + 46 + 3 * 5 + 12 + 3);
    compareWithGolden(layout, u"receipt80.txt"_s);
    // The bar code has 10 mm free on either side of its 60 mm on the 80 mm roll. Its text keeps
    // the hyphen, which Code 39 can encode.
    QVERIFY(layout.dump().contains(u"barcode 10.0,35.0 60.0x9.0 \"202612-00017\""_s));
    QVERIFY(layout.dump().contains(u"\"670.50\""_s));
}

void tst_Reports::hiddenAndRenamedLabels()
{
    ReportContext context = clinicHeading();
    // The label is hidden and given a new text at the same time, to show that hiding wins. Once
    // the hidden set is cleared below, the same text has to appear.
    context.hidden.insert(u"lblCopy"_s);
    context.labelTexts.insert(u"lblCopy"_s, u"Office copy"_s);
    // Without an entry for the logo the picture item is left out altogether; no empty frame is
    // laid out.
    context.pictures.clear();
    const ReportLayout hidden = layoutReport(fixture(u"receipt80.json"_s), receiptData(), context);
    QVERIFY(!hidden.dump().contains(u"copy"_s));
    QVERIFY(!hidden.dump().contains(u"picture"_s)); // no logo: no picture
    context.hidden.clear();
    const ReportLayout renamed = layoutReport(fixture(u"receipt80.json"_s), receiptData(), context);
    QVERIFY(renamed.dump().contains(u"\"Office copy\""_s));
}

void tst_Reports::pdfShowsHeadingTotalsAndEveryLine()
{
    const QString grouped =
        pdfText(layoutReport(fixture(u"grouped.json"_s), groupedData(), clinicHeading()));
    QVERIFY2(!grouped.isEmpty(), "pdftotext gave nothing");
    QVERIFY(grouped.contains(u"AL-SHIFA CLINIC"_s));
    QVERIFY(grouped.contains(u"36,931.25"_s));
    QCOMPARE(grouped.count(u"Department total"_s), 3);
    // All 105 names are looked for one by one, so a line lost at a page break fails with its
    // serial number in the message.
    for (int serial = 1; serial <= 105; ++serial)
        QVERIFY2(grouped.contains(u"Patient %1"_s.arg(serial, 3, 10, QLatin1Char('0'))),
            qPrintable(QString::number(serial)));
    // pdftotext ends each page with a form feed, so their count is the number of pages in the PDF
    // itself, not just in the layout.
    QCOMPARE(grouped.count(u'\f'), 3); // pages

    const QString receipt =
        pdfText(layoutReport(fixture(u"receipt80.json"_s), receiptData(), clinicHeading()));
    QVERIFY(receipt.contains(u"AL-SHIFA CLINIC"_s));
    QVERIFY(receipt.contains(u"670.50"_s));
    QVERIFY(receipt.contains(u"Consultation Dr. Saima"_s));
}

void tst_Reports::code39HasStartAndStopCharacters()
{
    const QList<QRectF> bars = code39Bars(u"202612-00017"_s, QRectF(0, 0, 60, 9));
    // Code 39: five bars a character, with '*' before and after the 12 characters.
    QCOMPARE(bars.size(), (12 + 2) * 5);
    // The thousandth of a millimetre allows for rounding when the widths of the bars are added up;
    // without it the last bar could seem to stick out.
    for (const QRectF &bar : bars)
        QVERIFY(QRectF(0, 0, 60.001, 9.001).contains(bar));
    // No text gives no bars, and neither does a text with a character that Code 39 lacks: the
    // whole code is refused, not just the one letter.
    QVERIFY(code39Bars(QString(), QRectF(0, 0, 10, 10)).isEmpty());
    QVERIFY(code39Bars(u"ab\u00e9"_s, QRectF(0, 0, 10, 10)).isEmpty());
}

void tst_Reports::code39LeavesAQuietZoneOnEachSide()
{
    // Each character is 13 narrow bars wide with its gap; the quiet zones come on top.
    const int modules = code39Modules(u"a1"_s);
    // "a1" is four characters with its start and stop. Each takes 13 modules with the gap after
    // it, but the last has no gap, so 13 * 4 - 1 = 51, and a quiet zone is added on each side.
    QCOMPARE(modules, 13 * 4 - 1 + 2 * Code39QuietModules);
    // The box is as many millimetres wide as the code has modules, so one module is 1 mm and the
    // edges can be compared with whole numbers. It starts at 5 to show that the bars follow the
    // box's place.
    const QList<QRectF> bars = code39Bars(u"a1"_s, QRectF(5, 0, modules, 10)); // 1 mm a module
    // The extremes are searched for, so the test does not rely on the order in which the bars are
    // returned.
    double left = 1e9, right = 0;
    for (const QRectF &bar : bars) {
        left = std::min(left, bar.left());
        right = std::max(right, bar.right());
    }
    QCOMPARE(left, 5.0 + Code39QuietModules);
    QCOMPARE(right, 5.0 + modules - Code39QuietModules);
    // The underscore is not in the Code 39 set. A width of 0 tells the caller that there is
    // nothing to draw, as for an empty text.
    QCOMPARE(code39Modules(u"A_1"_s), 0);
    QCOMPARE(code39Modules(QString()), 0);
}

void tst_Reports::labelRollsHaveTheirWidth()
{
    for (const auto &[size, width] : {std::pair {u"Roll80"_s, 80.0}, std::pair {u"Roll58"_s, 58.0},
             std::pair {u"Roll104"_s, 104.0}}) {
        PageSetup page;
        page.size = size;
        QVERIFY(page.isRoll());
        QCOMPARE(page.widthMm(), width);
        // Even the 104 mm roll, the widest of the three, must not ask for a wide printer.
        QVERIFY(!page.needsWidePrinter());
    }
}

void tst_Reports::pdfTextKeepsLetterPairsAsLetters()
{
    // "fl" and "fi" stay two letters in the PDF's text, so a search for "fl" finds the unit.
    const QString text =
        pdfText(oneLabel(u"MCV 88 fl, fluid film, filtered"_s, QRectF(5, 5, 70, 8), 10));
    QVERIFY2(text.contains(u"MCV 88 fl, fluid film, filtered"_s), qPrintable(text));
    // U+FB01 and U+FB02 are the single characters for "fi" and "fl". A PDF holding them would look
    // right on paper but would not be found by a search for the two letters.
    for (char16_t ligature : {u'\uFB01', u'\uFB02'})
        QVERIFY(!text.contains(QChar(ligature)));
}

// Lays out a report with no rows at all, so that only its headings are under test. The list goes
// in as one text, "SERUM ELECTROLYTES 1, SERUM ELECTROLYTES 2, ...", and the layout alone decides
// where it is broken.
ReportLayout tst_Reports::requestedTests(const QString &report, int count)
{
    QStringList tests;
    for (int i = 1; i <= count; ++i)
        tests << u"SERUM ELECTROLYTES %1"_s.arg(i);
    ReportContext context;
    context.labelTexts.insert(u"lblReqTests"_s, tests.join(u", "_s));
    context.labelTexts.insert(u"Barcode"_s, u"202612-00001"_s);
    // The report is loaded by its bare name here, where fixture() passes the path of a file.
    return layoutReport(ReportDefinition::load(report), ReportData(), context);
}

// Returns only the text that lies in the given rectangle, so a test can tell whether words are
// inside a box or beyond it. No page range is given, so the same rectangle is read on every page
// and the texts are joined; the layouts used here are meant for their first page.
QString tst_Reports::pdfTextIn(const ReportLayout &layout, const QRectF &mm)
{
    QTemporaryDir dir;
    const QString pdf = dir.filePath(u"report.pdf"_s);
    writePdf(layout, pdf);
    constexpr double dotsPerMm = 300 / 25.4;
    // Rounded outwards to whole pixels at 300 dpi, or 11.81 to the millimetre. A box at (35, 54)
    // of 90 x 9 mm becomes x 413, y 637, 1064 wide and 108 high. The -r option below has to name
    // the same resolution, as pdftotext takes the crop in its pixels.
    const QRect crop = QRectF(mm.topLeft() * dotsPerMm, mm.size() * dotsPerMm).toAlignedRect();
    QProcess text;
    text.start(u"pdftotext"_s,
        {u"-r"_s, u"300"_s, u"-x"_s, QString::number(crop.x()), u"-y"_s, QString::number(crop.y()),
            u"-W"_s, QString::number(crop.width()), u"-H"_s, QString::number(crop.height()), pdf,
            u"-"_s});
    if (!text.waitForFinished(30000) || text.exitCode() != 0)
        return {};
    // Line breaks and runs of spaces become single spaces, so a wrapped list can be compared with
    // the list as it was put in.
    return QString::fromUtf8(text.readAllStandardOutput()).simplified();
}

// With -singlefile pdftoppm adds no page number, so the file is page.png whatever the number of
// pages. The image is read into memory before the temporary folder goes; if the program fails the
// caller gets a null image.
QImage tst_Reports::pdfPage(const ReportLayout &layout)
{
    QTemporaryDir dir;
    const QString pdf = dir.filePath(u"report.pdf"_s);
    writePdf(layout, pdf);
    QProcess render;
    render.start(u"pdftoppm"_s,
        {u"-r"_s, u"300"_s, u"-gray"_s, u"-png"_s, u"-singlefile"_s, u"-f"_s, u"1"_s, u"-l"_s,
            u"1"_s, pdf, dir.filePath(u"page"_s)});
    if (!render.waitForFinished(30000) || render.exitCode() != 0)
        return {};
    return QImage(dir.filePath(u"page.png"_s));
}

namespace {

// How a requested-tests list takes its box.
enum class ListFit {
    Fits, // at the box's own 8 points
    Shrinks, // in a smaller font, in the box as drawn
    Grows, // at the smallest font, in a taller box
    Ends, // taller than half the page's body: cut there, with a mark
};

// The first item of that name, or nullptr if there is none. The pointer leads into the caller's
// list, so it is good only while that list lives unchanged; do not pass a temporary list.
const LaidItem *findNamed(const QList<LaidItem> &items, const QString &name)
{
    const auto found = std::find_if(
        items.begin(), items.end(), [&name](const LaidItem &i) { return i.name == name; });
    return found == items.end() ? nullptr : &*found;
}

} // namespace

// Five reports with 10 and 40 tests each, and one of them also with 3, 24 and 400, make 13 cases.
// Together they reach all four ways a list can fit, with 24 tests as a smaller case that already
// has to grow.
void tst_Reports::aLongTestListPrintsWholeOnEveryLabReport_data()
{
    QTest::addColumn<QString>("report");
    QTest::addColumn<int>("tests");
    // The expected fit travels as an int and is turned back into a ListFit in the test.
    QTest::addColumn<int>("fit");
    for (const QString &report :
        {u"rptJointRep2"_s, u"rptSingle"_s, u"rptMulti"_s, u"rptTestM"_s, u"rptTestMLR"_s}) {
        QTest::addRow("%s, 10 tests", qPrintable(report)) << report << 10 << int(ListFit::Shrinks);
        QTest::addRow("%s, 40 tests", qPrintable(report)) << report << 40 << int(ListFit::Grows);
    }
    QTest::newRow("3 tests") << u"rptJointRep2"_s << 3 << int(ListFit::Fits);
    QTest::newRow("24 tests") << u"rptJointRep2"_s << 24 << int(ListFit::Grows);
    QTest::newRow("400 tests") << u"rptJointRep2"_s << 400 << int(ListFit::Ends);
}

void tst_Reports::aLongTestListPrintsWholeOnEveryLabReport()
{
    QFETCH(QString, report);
    QFETCH(int, tests);
    QFETCH(int, fit);
    const ReportLayout layout = requestedTests(report, tests);
    QCOMPARE(layout.pages.size(), 1);
    // The pointer in `list` leads into this list. The loop further down goes over the same list
    // and knows the item by its address, so both have to use `items`.
    const QList<LaidItem> items = layout.pages[0].items;
    const LaidItem *list = findNamed(items, u"lblReqTests"_s);
    QVERIFY(list);
    QStringList names;
    for (int i = 1; i <= tests; ++i)
        names << u"SERUM ELECTROLYTES %1"_s.arg(i);
    // 10 mm of margin, 20 mm of report header and 24 mm into the page header put the top at 54 mm.
    // Whatever the fit, only the height of the box may change, not its corner or its width.
    const QRectF drawn(35, 10 + 20 + 24, 90, 9); // below the report header, as defined
    QCOMPARE(list->rect.topLeft(), drawn.topLeft());
    QCOMPARE(list->rect.width(), drawn.width());
    switch (ListFit(fit)) {
    case ListFit::Fits:
        QCOMPARE(list->fontSize, 8.0);
        QCOMPARE(list->rect.height(), 9.0);
        break;
    case ListFit::Shrinks:
        // A list that still fits the drawn box stops shrinking before the smallest size, 5 points.
        // At exactly 5 it would belong to the growing cases.
        QVERIFY2(
            list->fontSize < 8 && list->fontSize > 5, qPrintable(u"%1 pt"_s.arg(list->fontSize)));
        QCOMPARE(list->rect.height(), 9.0);
        break;
    case ListFit::Grows:
        QCOMPARE(list->fontSize, 5.0);
        QVERIFY(list->rect.height() > 9);
        break;
    case ListFit::Ends:
        // The body starts below the report header at 30 mm and ends at 297 - 10 = 287 mm, so its
        // middle, the lowest the list may reach, is at 158.5 mm.
        QCOMPARE(list->fontSize, 5.0);
        // The heading takes at most half of the page's body; the rows keep the other half.
        QVERIFY(list->rect.bottom() <= (10 + 20 + 297 - 10) / 2.0 + 1e-6);
        break;
    }
    // What prints is the list, whole, or, when it ends early, its first names and a mark.
    if (ListFit(fit) == ListFit::Ends) {
        QVERIFY(list->text.endsWith(u"\u2026"_s));
        // The mark is a single character, so chopping one leaves the names that were printed. The
        // cut text holds the layout's line breaks, which have to become spaces again before it is
        // compared with the joined names.
        QString shown = list->text.chopped(1);
        shown.replace(u'\n', u' ');
        QVERIFY(names.join(u", "_s).startsWith(shown.simplified()));
    } else {
        QCOMPARE(list->text, names.join(u", "_s));
    }
    // Nothing else of the heading lies on the list's box; what lay under it moved down with it.
    for (const LaidItem &other : items) {
        // Compared by address and not by name, so that a second item with the list's name would
        // still be checked.
        if (&other == list)
            continue;
        // Rectangles that only touch do not intersect, so an item may start exactly where the list
        // ends.
        QVERIFY2(!other.rect.intersects(list->rect), qPrintable(other.name + other.text));
        // Picks the items that start level with the list or lower and share some of its width.
        // They have to be clear of its new bottom, while items beside it may stay where they are.
        if (other.rect.top() >= list->rect.top() && other.rect.left() < list->rect.right() &&
            other.rect.right() > list->rect.left())
            QVERIFY2(other.rect.top() >= list->rect.bottom() - 1e-6,
                qPrintable(other.name + other.text));
    }
    const auto title = std::find_if(items.begin(), items.end(),
        [](const LaidItem &i) { return i.text == u"T  E  S  T     R  E  S  U  L  T"_s; });
    QVERIFY(title != items.end());
    // The title is drawn at 33 mm in the page header, right where the 9 mm box ends, so at 63 mm
    // on the page. It goes down by what the list gained: a list 21 mm high puts it at 63 + 12 = 75
    // mm.
    QCOMPARE(title->rect.top(), 10 + 20 + 33 + (list->rect.height() - 9));

    // Painted, every line of the list is inked whole inside its box and nothing outside it.
    constexpr double dotsPerMm = 8;
    ReportLayout alone = layout;
    // Only the list is left on the page, so any ink found belongs to it and needs no telling apart
    // from the other items. The copy keeps the size of the paper.
    alone.pages = {LaidPage {{*list}}};
    QImage page(qRound(layout.page.widthMm() * dotsPerMm), qRound(layout.pageHeightMm * dotsPerMm),
        QImage::Format_RGB32);
    page.fill(Qt::white);
    QPainter painter(&page);
    paintPage(painter, alone, 0, dotsPerMm);
    painter.end();
    // One pixel is added on each side for the soft edges of letters that reach the border of the
    // box.
    const QRect box = QRectF(list->rect.topLeft() * dotsPerMm, list->rect.size() * dotsPerMm)
                          .toAlignedRect()
                          .adjusted(-1, -1, 1, 1);
    // The text is broken again with the list's final font and the width of the box, which gives
    // the number of lines the painter should draw. Font, alignment and the 90 x 9 mm have to match
    // the report, or the two counts would differ for no fault of the painter.
    const qsizetype lines =
        TextBox(list->fontSize, false, false, Qt::AlignLeft | Qt::AlignTop, 90, 9)
            .lines(list->text)
            .size();
    QCOMPARE(inkedLines(page, box).size(), lines);
    // This moves the bottom of the page's rectangle to the row just above the box, as a QRect's
    // bottom is its last row and not the one after it.
    QCOMPARE(inkedColumns(page, page.rect().adjusted(0, 0, 0, -(page.height() - box.top()))),
        QList<int> {}); // nothing above the box ...
    QCOMPARE(inkedColumns(page, page.rect().adjusted(0, box.bottom() + 1, 0, 0)),
        QList<int> {}); // ... nothing below it ...
    // The strip to the right of the box, from top to bottom of the paper; a line broken too late
    // would leave ink here.
    QCOMPARE(inkedColumns(
                 page, QRect(box.right() + 1, 0, page.width() - box.right() - 1, page.height())),
        QList<int> {}); // ... and nothing beside it, where the bar code is.
}

void tst_Reports::aLongTestListPrintsWholeInThePdf()
{
    const ReportLayout layout = requestedTests(u"rptJointRep2"_s, 40);
    const LaidItem *list = findNamed(layout.pages[0].items, u"lblReqTests"_s);
    QVERIFY(list);
    QStringList names;
    for (int i = 1; i <= 40; ++i)
        names << u"SERUM ELECTROLYTES %1"_s.arg(i);
    // The PDF's text in the list's box is the list, every name whole, and nothing more.
    QCOMPARE(pdfTextIn(layout, list->rect), names.join(u", "_s));
    // Counted over the whole PDF, so a name printed a second time elsewhere is noticed too, which
    // the text inside the box alone would not show.
    QCOMPARE(pdfText(layout).simplified().count(u"SERUM ELECTROLYTES"_s), 40);
    // On paper: every line of it in the box, the last one whole and inside the page.
    const QImage page = pdfPage(layout);
    QVERIFY(!page.isNull());
    constexpr double dotsPerMm = 300 / 25.4;
    const QRect box = QRectF(list->rect.topLeft() * dotsPerMm, list->rect.size() * dotsPerMm)
                          .toAlignedRect()
                          .adjusted(-1, -1, 1, 1);
    const QList<std::pair<int, int>> inked = inkedLines(page, box);
    const qsizetype lines =
        TextBox(5, false, false, Qt::AlignLeft | Qt::AlignTop, 90, 9).lines(list->text).size();
    // Makes sure that the case really has many lines; with one or two, the comparison below would
    // prove little.
    QVERIFY(lines > 4);
    QCOMPARE(inked.size(), lines);
    // The box is already one pixel larger on each side, so ink in its outermost row would mean
    // that a letter runs over the edge.
    QVERIFY(inked.first().first > box.top()); // not cut at the top ...
    QVERIFY(inked.last().second < box.bottom()); // ... nor at the bottom ...
    QVERIFY(inked.last().second < page.height()); // ... and on the page.
    // The line below the last one shows no ink in the list's columns: no name sliced through.
    QVERIFY(inkedColumns(page, QRect(box.left(), box.bottom() + 1, box.width(), 2)).isEmpty());
}

void tst_Reports::aTextThatCannotGrowEndsInAMark()
{
    // A text that only shrinks (it may not grow): at the smallest size the lines that fit,
    // the last ending in a mark; the PDF holds what the paper shows, no more.
    QStringList words;
    for (int i = 1; i <= 120; ++i)
        words << u"WORD%1"_s.arg(i);
    // Defined in code and not loaded, so that shrinkToFit is the one setting that differs from a
    // plain text; growing is not switched on.
    ReportDefinition definition;
    definition.name = u"fixtureShrinking"_s;
    definition.title = u"Shrinking"_s;
    ReportItem item;
    item.name = u"Text"_s;
    item.text = words.join(u' ');
    item.rect = QRectF(0, 0, 60, 8);
    item.align = Qt::AlignLeft | Qt::AlignTop;
    item.fontSize = 9;
    item.shrinkToFit = true;
    definition.pageHeader.height = 10;
    definition.pageHeader.items = {item};
    const ReportLayout layout = layoutReport(definition, ReportData());
    const LaidItem *text = findNamed(layout.pages[0].items, u"Text"_s);
    QVERIFY(text);
    QCOMPARE(text->fontSize, 5.0);
    // The item is at (0, 0) in the page header, so the 10 mm margins alone give its place. The
    // height stays at 8 mm although the text is cut.
    QCOMPARE(text->rect, QRectF(10, 10, 60, 8));
    QVERIFY(text->text.endsWith(u"\u2026"_s));
    const QString shown = QString(text->text).replace(u'\n', u' ').chopped(1).simplified();
    QVERIFY(item.text.startsWith(shown));
    QVERIFY(shown.size() < item.text.size());
    // Reads 20 mm further down than the box. Words that were cut from the layout but still written
    // to the PDF would turn up there.
    QCOMPARE(pdfTextIn(layout, text->rect.adjusted(0, 0, 0, 20)), text->text.simplified());
    const QImage page = pdfPage(layout);
    constexpr double dotsPerMm = 300 / 25.4;
    const QRect box = QRectF(text->rect.topLeft() * dotsPerMm, text->rect.size() * dotsPerMm)
                          .toAlignedRect()
                          .adjusted(-1, -1, 1, 1);
    // Looks 60 pixels, about 5 mm, below the box as well, so that a line painted beyond its end
    // would add to the count.
    QCOMPARE(inkedLines(page, box.adjusted(0, 0, 0, 60)).size(),
        TextBox(5, false, false, item.align, 60, 8).lines(text->text).size());
    QVERIFY(inkedLines(page, box.adjusted(0, 0, 0, 60)).last().second < box.bottom());
}

namespace {

// The items of a page by name, in the order they were placed.
QList<LaidItem> named(const LaidPage &page, const QString &name)
{
    // Copies, so they stay valid without the page. The list is empty when nothing has the name, so
    // a caller that takes [0] relies on the item being there.
    QList<LaidItem> found;
    for (const LaidItem &item : page.items) {
        if (item.name == name)
            found << item;
    }
    return found;
}

// Where the body of a page of growing.json ends: above its footer.
constexpr double BodyEnd = 297 - 10 - 8;
// 9 points in millimetres: no line of a 9-point text is shorter.
constexpr double NinePoints = 9 * 25.4 / 72;

} // namespace

// An item moves if it starts at or below the defined bottom of "Grows", 15 mm, and shares some of
// its width, or if it lies in the same way under an item that moves itself.
void tst_Reports::grownItemsPushWhatLiesBelowThem_data()
{
    // A band 30 mm high. Its text "Grows" (0, 10, 40 x 5) grows by four lines; "Under"
    // (30, 18, 40 x 5) lies under part of it.
    QTest::addColumn<QRectF>("rect"); // one more item of the band, as defined
    QTest::addColumn<bool>("moves"); // down by as much as "Grows" grew
    QTest::newRow("under it") << QRectF(0, 16, 40, 5) << true;
    // It starts at 15 mm, exactly the bottom of "Grows": touching counts as lying below.
    QTest::newRow("right under it") << QRectF(0, 15, 40, 5) << true;
    QTest::newRow("under part of it") << QRectF(38, 20, 40, 5) << true;
    // From 65 to 95 mm it shares no width with "Grows", which ends at 40, but it does with
    // "Under", which reaches from 30 to 70 and ends at 23 mm. The push has to be passed on from
    // item to item.
    QTest::newRow("under an item that moved") << QRectF(65, 24, 30, 5) << true;
    // A rule has no height, yet it has to move like an item that has one.
    QTest::newRow("a rule under it") << QRectF(0, 27, 100, 0) << true;
    QTest::newRow("beside it") << QRectF(50, 10, 40, 5) << false;
    QTest::newRow("lower, beside it") << QRectF(75, 18, 12, 5) << false;
    // It shares width with "Grows" but starts at 13 mm, before that one's bottom at 15, so by its
    // definition it is beside the text and not under it.
    QTest::newRow("starting beside its first line") << QRectF(20, 13, 40, 4) << false;
    QTest::newRow("above it") << QRectF(0, 2, 60, 5) << false;
}

void tst_Reports::grownItemsPushWhatLiesBelowThem()
{
    QFETCH(QRectF, rect);
    QFETCH(bool, moves);
    ReportDefinition definition;
    definition.name = u"fixturePushing"_s;
    ReportItem grows;
    grows.kind = ItemKind::Field;
    grows.name = u"Grows"_s;
    grows.column = u"Text"_s;
    grows.rect = QRectF(0, 10, 40, 5);
    grows.canGrow = true;
    ReportItem under;
    under.name = u"Under"_s;
    under.text = u"U"_s;
    under.rect = QRectF(30, 18, 40, 5);
    ReportItem other;
    other.name = u"Other"_s;
    other.text = u"X"_s;
    other.rect = rect;
    definition.detail.height = 30;
    definition.detail.items = {grows, under, other};
    ReportData data;
    data.columns = {u"Text"_s};
    // Five lines in the first row make the text grow; the single line of the second fits the 5 mm
    // it has, which shows that growth in one row does not carry over to the next.
    data.rows = {{u"1\n2\n3\n4\n5"_s}, {u"1"_s}};
    const ReportLayout layout = layoutReport(definition, data);
    QCOMPARE(layout.pages.size(), 1);
    const LaidPage &page = layout.pages[0];
    const QList<LaidItem> grown = named(page, u"Grows"_s);
    QCOMPARE(grown.size(), 2);
    QCOMPARE(grown[0].rect.top(), 10 + 10.0);
    const double growth = grown[0].rect.height() - 5;
    // Four more lines of at least 3.175 mm each are 12.7 mm. The true line height depends on the
    // font, so the growth is measured here and used in the checks that follow.
    QVERIFY(growth > 4 * NinePoints - 1e-6);
    QCOMPARE(named(page, u"Under"_s)[0].rect, QRectF(10 + 30, 10 + 18 + growth, 40, 5));
    const QList<LaidItem> others = named(page, u"Other"_s);
    QCOMPARE(others.size(), 2);
    QCOMPARE(others[0].rect, rect.translated(10, 10 + (moves ? growth : 0)));
    // The next row starts below the band, grown by as much as its lowest item went down;
    // nothing grows in it, so nothing moves.
    QCOMPARE(grown[1].rect.top(), 10 + 30 + growth + 10);
    // The second band starts lower by the growth, but inside it the item is at its defined place
    // even in the cases where it moved in the first row.
    QCOMPARE(others[1].rect, rect.translated(10, 10 + 30 + growth));
}

// A single field of 150 lines needs at least 150 * 3.175 = 476 mm, while a page has 277 mm between
// its margins. The band has to be split, and the test follows its three items through the pieces.
void tst_Reports::itemsUnderATextTallerThanAPageFollowItsLastLine()
{
    ReportDefinition definition;
    definition.name = u"fixturePushing"_s;
    ReportItem grows;
    grows.kind = ItemKind::Field;
    grows.name = u"Grows"_s;
    grows.column = u"Text"_s;
    grows.rect = QRectF(0, 0, 40, 5);
    grows.canGrow = true;
    ReportItem under;
    under.name = u"Under"_s;
    under.text = u"U"_s;
    under.rect = QRectF(0, 6, 40, 5);
    ReportItem beside;
    beside.name = u"Beside"_s;
    beside.text = u"B"_s;
    beside.rect = QRectF(50, 0, 40, 5);
    definition.detail.height = 12;
    definition.detail.items = {grows, under, beside};
    QStringList lines;
    for (int i = 1; i <= 150; ++i)
        lines << u"Line %1"_s.arg(i, 3, 10, QLatin1Char('0'));
    ReportData data;
    data.columns = {u"Text"_s};
    data.rows = {{lines.join(u'\n')}, {u"last"_s}};
    const ReportLayout layout = layoutReport(definition, data);
    QVERIFY(layout.pages.size() >= 3);
    QStringList printed;
    int textEnds = -1; // the page of the long text's last lines
    double lastBottom = 0;
    QList<std::pair<int, QRectF>> unders;
    for (int p = 0; p < layout.pages.size(); ++p) {
        for (const LaidItem &item : layout.pages[p].items) {
            QVERIFY2(item.rect.bottom() <= 297 - 10 + 1e-6, qPrintable(item.name));
            // The pieces all have the name "Grows", like the field of the second row, which is
            // told apart by its text "last". Pages are visited in order, so the last piece seen
            // leaves its page and its bottom edge in the two variables.
            if (item.name == u"Grows"_s && item.text != u"last"_s) {
                printed += item.text.split(u'\n');
                textEnds = p;
                lastBottom = item.rect.bottom();
            } else if (item.name == u"Under"_s) {
                unders.append({p, item.rect});
            }
        }
    }
    QCOMPARE(printed, lines);
    // What lay under the text prints once, under its last line; what lay beside it, with its
    // first lines; then the next row.
    QCOMPARE(unders.size(), 2);
    QCOMPARE(unders[0].first, textEnds);
    QVERIFY(unders[0].second.top() >= lastBottom - 1e-6);
    QCOMPARE(named(layout.pages[0], u"Beside"_s).size(), 1);
    QCOMPARE(named(layout.pages[0], u"Beside"_s)[0].rect.top(), 10.0);
    // The page may also hold the end of the long text, which has the same name, so it is the last
    // item that belongs to the second row.
    const QList<LaidItem> next = named(layout.pages[unders[1].first], u"Grows"_s);
    QCOMPARE(next.last().text, u"last"_s);
    // The second row is either below the first row's "Under" or on a later page, where its height
    // on the paper says nothing.
    QVERIFY(next.last().rect.top() >= unders[0].second.bottom() - 1e-6 ||
        unders[1].first > unders[0].first);
}

// The line counts are lower limits: how many lines a wrapped text takes depends on the font. A
// count of 1 or 0 means that the text has to keep its 5 mm.
void tst_Reports::growingTextMakesItsBandTaller_data()
{
    QTest::addColumn<QString>("range");
    QTest::addColumn<QString>("note");
    QTest::addColumn<int>("rangeLines"); // at least
    QTest::addColumn<int>("noteLines"); // at least; 0 for no note
    const QString fasting = u"Taken fasting after twelve hours, as the doctor asked; repeat the "
                            "test in three months with a lipid profile"_s;
    QTest::newRow("fits") << u"12-16"_s << u"fasting"_s << 1 << 1;
    QTest::newRow("four-line range")
        << u"M 13-17\nF 12-15\nChild 11-13\nNewborn 14-24"_s << QString() << 4 << 0;
    // This text has no line breaks of its own, so it can grow only if the layout wraps it to the
    // width of the column.
    QTest::newRow("note wrapped at words") << u"12-16"_s << fasting << 1 << 3;
    QTest::newRow("both grow, the taller decides")
        << u"M 13-17\nF 12-15"_s << u"1\n2\n3\n4\n5\n6"_s << 2 << 6;
}

void tst_Reports::growingTextMakesItsBandTaller()
{
    QFETCH(QString, range);
    QFETCH(QString, note);
    QFETCH(int, rangeLines);
    QFETCH(int, noteLines);
    const ReportLayout layout = layoutReport(
        fixture(u"growing.json"_s), rangeData({{range, note}, {u"4-11"_s, u"next"_s}}));
    QCOMPARE(layout.pages.size(), 1);
    const LaidPage &page = layout.pages[0];
    const QList<LaidItem> names = named(page, u"Name"_s);
    QCOMPARE(names.size(), 2);
    const double top = names[0].rect.top();
    // Items beside and below the growing ones keep their places from the band's top.
    QCOMPARE(names[0].rect, QRectF(10, top, 60, 5));
    QCOMPARE(named(page, u"Code"_s)[0].rect, QRectF(10, top + 5, 60, 5));
    const LaidItem grownRange = named(page, u"Range"_s)[0];
    const LaidItem grownNote = named(page, u"Note"_s)[0];
    QCOMPARE(grownRange.text, range);
    QCOMPARE(grownNote.text, note);
    // A failed QCOMPARE or QVERIFY leaves only this lambda. The failure is recorded, but the test
    // itself goes on with the next line.
    const auto checkHeight = [](const LaidItem &item, int lines) {
        if (lines <= 1) {
            QCOMPARE(item.rect.height(), 5.0);
        } else {
            // The least that so many lines can take: four lines need 4 * 3.175 = 12.7 mm.
            QVERIFY2(item.rect.height() >= lines * NinePoints,
                qPrintable(u"%1 mm for %2 lines"_s.arg(item.rect.height()).arg(lines)));
            QVERIFY(item.rect.height() > 5);
        }
    };
    checkHeight(grownRange, rangeLines);
    checkHeight(grownNote, noteLines);
    QCOMPARE(grownRange.rect.top(), top);
    QCOMPARE(grownNote.rect.top(), top);
    if (rangeLines > 1 && noteLines > rangeLines)
        QVERIFY(grownNote.rect.height() > grownRange.rect.height());
    // The next row starts below the band, grown by as much as its tallest text.
    const double growth = std::max(grownRange.rect.height(), grownNote.rect.height()) - 5;
    // The band is 10 mm as defined, with texts of 5 mm at its top. If the taller of the two
    // becomes 20 mm high, the growth is 15 and the next row starts 25 mm below this one.
    QCOMPARE(names[1].rect.top(), top + 10 + growth);
    QCOMPARE(named(page, u"Range"_s)[1].rect.height(), 5.0);
}

// Between header and footer a page has 257 mm. A row of single lines takes 10 mm, so at most 25 of
// the 80 fit on a page and breaks are certain. The mixed heights repeat every seven rows, so that
// page ends meet rows of different heights.
void tst_Reports::grownBandsKeepEveryRowWholeOnAPage_data()
{
    QTest::addColumn<int>("rows");
    QTest::addColumn<QList<int>>("rangeLines"); // repeated over the rows
    QTest::newRow("single lines") << 80 << QList<int> {1};
    QTest::newRow("four-line ranges") << 60 << QList<int> {4};
    QTest::newRow("mixed heights") << 70 << QList<int> {1, 4, 2, 7, 1, 1, 12};
}

void tst_Reports::grownBandsKeepEveryRowWholeOnAPage()
{
    QFETCH(int, rows);
    QFETCH(QList<int>, rangeLines);
    QList<std::pair<QString, QString>> data;
    QStringList ranges;
    for (int row = 0; row < rows; ++row) {
        QStringList lines;
        // The row's number is part of each line, so a range printed beside the wrong name is
        // noticed: row 3 has "Age 2: 3-5" as its second line.
        for (int line = 1; line <= rangeLines[row % rangeLines.size()]; ++line)
            lines << u"Age %1: %2-%3"_s.arg(line).arg(row).arg(row + line);
        ranges << lines.join(u'\n');
        data.append({ranges.last(), QString()});
    }
    const ReportLayout layout = layoutReport(fixture(u"growing.json"_s), rangeData(data));
    QVERIFY(layout.pages.size() > 1);
    int next = 0; // the row expected next
    for (int p = 0; p < layout.pages.size(); ++p) {
        const LaidPage &page = layout.pages[p];
        // Each row places one item of each name, in order, so the same index in the three lists
        // means the same row.
        const QList<LaidItem> names = named(page, u"Name"_s);
        const QList<LaidItem> codes = named(page, u"Code"_s);
        const QList<LaidItem> pageRanges = named(page, u"Range"_s);
        // Every row whole on one page, in order, none twice and none lost.
        if (p + 1 < layout.pages.size()) // the last page may hold only the report's footer
            QVERIFY2(!names.isEmpty(), qPrintable(u"page %1"_s.arg(p + 1)));
        QCOMPARE(codes.size(), names.size());
        QCOMPARE(pageRanges.size(), names.size());
        for (int i = 0; i < names.size(); ++i, ++next) {
            QCOMPARE(names[i].text, u"Row %1"_s.arg(next + 1, 3, 10, QLatin1Char('0')));
            QCOMPARE(codes[i].text, u"C%1"_s.arg(next + 1, 3, 10, QLatin1Char('0')));
            QCOMPARE(pageRanges[i].text, ranges[next]);
            QCOMPARE(pageRanges[i].rect.top(), names[i].rect.top());
            QVERIFY2(pageRanges[i].rect.bottom() <= BodyEnd + 1e-6,
                qPrintable(
                    u"row %1 ends at %2 mm"_s.arg(next + 1).arg(pageRanges[i].rect.bottom())));
            // A band is as high as its range and 5 mm more: 10 mm for a single line. A gap or an
            // overlap between two rows fails here.
            if (i > 0) // the band above, grown with its range
                QCOMPARE(names[i].rect.top(),
                    names[i - 1].rect.top() + 5 + pageRanges[i - 1].rect.height());
        }
        // A page ends only when the next row does not fit on it.
        if (p + 1 < layout.pages.size()) {
            // Where the last row ends, worked out in the same way. Together with the height of the
            // next band it has to go beyond the body, or the page was ended too early.
            const double end = names.last().rect.top() + 5 + pageRanges.last().rect.height();
            const QList<LaidItem> nextRanges = named(layout.pages[p + 1], u"Range"_s);
            // The next band: a row, or the report's footer (8 mm) after the last one.
            const double nextBand = nextRanges.isEmpty() ? 8 : 5 + nextRanges[0].rect.height();
            QVERIFY2(end + nextBand > BodyEnd,
                qPrintable(
                    u"page %1 ends at %2 mm, the next row needs %3 mm"_s.arg(p + 1).arg(end).arg(
                        nextBand)));
        }
    }
    // The counter went up once for each name found, so this proves that no rows are missing after
    // the last page checked.
    QCOMPARE(next, rows);
    QCOMPARE(named(layout.pages.last(), u"End"_s).size(), 1);
}

// The same splitting as in itemsUnderATextTallerThanAPageFollowItsLastLine(), but with a page
// header and footer, which take the room on each page down to the stretch from 22 to 279 mm.
void tst_Reports::aTextTallerThanAPageGoesOnOverThePages()
{
    QStringList lines;
    for (int i = 1; i <= 150; ++i)
        lines << u"Line %1"_s.arg(i, 3, 10, QLatin1Char('0'));
    const ReportLayout layout = layoutReport(
        fixture(u"growing.json"_s), rangeData({{u"12-16"_s, lines.join(u'\n')}, {u"4-11"_s, {}}}));
    QVERIFY(layout.pages.size() >= 3);
    QStringList printed;
    double lastBottom = 0;
    int lastPage = 0;
    for (int p = 0; p < layout.pages.size(); ++p) {
        const QList<LaidItem> notes = named(layout.pages[p], u"Note"_s);
        QList<LaidItem> pieces;
        for (const LaidItem &note : notes) {
            // The second row's note is empty but is still laid out as an item. It is no piece of
            // the long text, so it is passed over.
            if (!note.text.isEmpty())
                pieces << note;
        }
        // The last page is let off, because the text may have ended on the page before and left
        // only the second row for it.
        if (p + 1 < layout.pages.size())
            QCOMPARE(pieces.size(), 1); // each page goes on with the text ...
        for (const LaidItem &piece : pieces) {
            // ... below the page's header and above its footer.
            QVERIFY(piece.rect.top() >= 10 + 12 - 1e-6);
            QVERIFY2(piece.rect.bottom() <= BodyEnd + 1e-6,
                qPrintable(u"page %1 ends at %2 mm"_s.arg(p + 1).arg(piece.rect.bottom())));
            printed += piece.text.split(u'\n');
            lastBottom = piece.rect.bottom();
            lastPage = p;
        }
        // The other items of the band print once, with its first lines; the next row last.
        const qsizetype codes = (p == 0 ? 1 : 0) + (p + 1 == layout.pages.size() ? 1 : 0);
        // With three pages the counts are 1, 0 and 1: the first row's code, none while the text
        // goes on, then the second row's code.
        QCOMPARE(named(layout.pages[p], u"Code"_s).size(), codes);
    }
    // The pieces put together are the 150 lines in order, so nothing was lost, repeated or cut in
    // two at a page break.
    QCOMPARE(printed, lines);
    // The next row follows the text's last line.
    const QList<LaidItem> names = named(layout.pages.last(), u"Name"_s);
    QCOMPARE(names.size(), 1);
    QCOMPARE(names[0].text, u"Row 002"_s);
    // Places can be compared only on the same page; if the text ended earlier, the row is after it
    // anyway.
    if (lastPage + 1 == layout.pages.size())
        QVERIFY(names[0].rect.top() >= lastBottom - 1e-6);
}

// The layout measures a text to set the height of its box and the painter breaks it again while
// drawing. If the two disagreed, a line would be cut off or the box would have an empty one, so
// the lines are counted in the pixels of both the preview and the PDF.
void tst_Reports::grownTextPrintsTheLinesTheLayoutMadeRoomFor()
{
    // Capitals and digits only: no descenders, so the lines show as separate runs of ink.
    const QString range = u"M 13-17\nF 12-15\nCHILD 11-13\nNEWBORN 14-24"_s;
    const QString note = u"FASTING SAMPLE TAKEN AT 08 30, REPEAT IN 3 MONTHS WITH THE LIPID "
                         "PANEL AND THE 24 HOUR URINE PROTEIN, AS ADVISED BY THE CONSULTANT"_s;
    const ReportDefinition definition = fixture(u"growing.json"_s);
    const ReportLayout layout = layoutReport(definition, rangeData({{range, note}}));
    const LaidItem rangeItem = named(layout.pages[0], u"Range"_s)[0];
    const LaidItem noteItem = named(layout.pages[0], u"Note"_s)[0];
    // The same font size, alignment and width as the note has in the fixture; they have to be
    // changed together. The range needs no such count, as its three line breaks make four lines.
    const qsizetype noteLines =
        TextBox(9, false, false, Qt::AlignLeft | Qt::AlignVCenter, 70, 5).lines(note).size();
    QVERIFY(noteLines >= 3);
    // Every line inked inside the box, none cut at its edges.
    const auto checkLines = [&](const QImage &image, double dotsPerMm, const QString &where) {
        for (const auto &[item, lines] :
            {std::pair {rangeItem, qsizetype(4)}, std::pair {noteItem, noteLines}}) {
            const QRect box = QRectF(item.rect.topLeft() * dotsPerMm, item.rect.size() * dotsPerMm)
                                  .toAlignedRect()
                                  .adjusted(-1, -1, 1, 1);
            const qsizetype inked = inkedLines(image, box).size();
            QVERIFY2(inked == lines,
                qPrintable(u"%1 at %2 dots/mm: %3 lines of %4 in %5"_s.arg(where)
                               .arg(dotsPerMm)
                               .arg(inked)
                               .arg(lines)
                               .arg(item.name)));
        }
    };
    // The preview at any zoom ...
    for (double dotsPerMm : {2.5, 4.0, 7.3, 300 / 25.4, 12.0}) {
        // A new preview for each zoom, so no state is carried from one to the next. The values
        // include uneven ones such as 7.3, where rounding to pixels could push a letter over the
        // edge of its box.
        ReportPreview preview(layout, QString(), nullptr);
        preview.setDotsPerMm(dotsPerMm);
        checkLines(preview.shownPage(), dotsPerMm, u"preview"_s);
    }
    // ... and the PDF, its text whole.
    QTemporaryDir dir;
    const QString pdf = dir.filePath(u"ranges.pdf"_s);
    writePdf(layout, pdf);
    QProcess render;
    render.start(u"pdftoppm"_s,
        {u"-r"_s, u"300"_s, u"-gray"_s, u"-png"_s, u"-singlefile"_s, pdf,
            dir.filePath(u"ranges"_s)});
    QVERIFY(render.waitForFinished(30000) && render.exitCode() == 0);
    checkLines(QImage(dir.filePath(u"ranges.png"_s)), 300 / 25.4, u"pdf"_s);
    const QString text = pdfText(layout);
    // A line of the range stays on one line in the PDF's text, so it can be looked for whole. The
    // note is wrapped and shares its lines with other columns, so below only its single words are
    // looked for.
    for (const QString &line : range.split(u'\n'))
        QVERIFY2(text.contains(line), qPrintable(line));
    QString words = text;
    words.replace(QRegularExpression(u"\\s+"_s), u" "_s);
    for (const QString &word : note.split(u' '))
        QVERIFY2(words.contains(word), qPrintable(word));
}

// Drives the window as a user would, with keys and buttons. The steps build on each other: the
// zoom at opening is kept in `fitted`, and each group of steps returns to it or to the first page
// before the next begins.
void tst_Reports::previewZoomsAndTurnsPagesWithTheKeys()
{
    const ReportLayout layout =
        layoutReport(fixture(u"grouped.json"_s), groupedData(), clinicHeading());
    QCOMPARE(layout.pages.size(), 3);
    ReportPreview preview(layout, QString(), nullptr);
    preview.show();
    // Key presses reach the shortcuts only while the window is active, so the test waits for that
    // before it sends any.
    QApplication::setActiveWindow(&preview);
    QVERIFY(QTest::qWaitForWindowActive(&preview));
    const QList<std::pair<const char *, QString>> commands {{"cmdPrint", u"Print"_s},
        {"cmdSavePdf", u"Save as PDF"_s}, {"cmdZoomIn", u"Zoom In"_s},
        {"cmdZoomOut", u"Zoom Out"_s}, {"cmdFitWidth", u"Fit Width"_s},
        {"cmdFitPage", u"Fit Page"_s}, {"cmdPreviousPage", u"Previous Page"_s},
        {"cmdNextPage", u"Next Page"_s}, {"cmdClose", u"Close"_s}};
    for (const auto &[name, caption] : commands) {
        auto *button = preview.findChild<QPushButton *>(QLatin1StringView(name));
        QVERIFY2(button, name);
        QCOMPARE(button->text(), caption);
    }
    QVERIFY(!preview.findChild<QPushButton *>(u"cmdPrint"_s)->isEnabled()); // no printer

    // It opens on the first page, as wide as the window.
    const QWidget *viewport = preview.findChild<QScrollArea *>()->viewport();
    auto *pageLabel = preview.findChild<QLabel *>(u"lblPage"_s);
    QCOMPARE(pageLabel->text(), u"Page 1 of 3"_s);
    const double fitted = preview.dotsPerMm();
    QVERIFY(preview.shownPage().width() <= viewport->width());
    QVERIFY(preview.shownPage().width() > viewport->width() * 0.9);

    QTest::keyClick(&preview, Qt::Key_Plus, Qt::ControlModifier);
    QCOMPARE(preview.dotsPerMm(), fitted * 1.25);
    // On many keyboards "+" is Shift and "=", so Ctrl with the unshifted key has to zoom in as
    // well.
    QTest::keyClick(&preview, Qt::Key_Equal, Qt::ControlModifier); // "+" without Shift
    QCOMPARE(preview.dotsPerMm(), fitted * 1.25 * 1.25);
    QCOMPARE(preview.shownPage().width(), qRound(layout.page.widthMm() * preview.dotsPerMm()));
    QTest::keyClick(&preview, Qt::Key_Minus, Qt::ControlModifier);
    QTest::keyClick(&preview, Qt::Key_Minus, Qt::ControlModifier);
    // Two steps in and two out have to end where they began. QCOMPARE allows for the tiny rounding
    // error of multiplying and dividing doubles by 1.25.
    QCOMPARE(preview.dotsPerMm(), fitted);
    // Zooming in stops where a page would no longer fit in a sensible amount of memory.
    for (int press = 0; press < 30; ++press)
        QTest::keyClick(&preview, Qt::Key_Plus, Qt::ControlModifier);
    // Thirty steps of 1.25 would enlarge the page about 800 times. At 4 bytes a pixel the limit is
    // 16 million pixels; the product is worked out in 64 bits so that it cannot overflow if
    // zooming does not stop.
    QVERIFY(qint64(preview.shownPage().width()) * preview.shownPage().height() * 4 < 64'000'000);
    preview.findChild<QPushButton *>(u"cmdFitWidth"_s)->click();
    QCOMPARE(preview.dotsPerMm(), fitted);

    // Page Down and Page Up turn the pages and stop at either end.
    const QList<std::pair<Qt::Key, int>> turns {{Qt::Key_PageDown, 2}, {Qt::Key_PageDown, 3},
        {Qt::Key_PageDown, 3}, {Qt::Key_PageUp, 2}, {Qt::Key_PageUp, 1}, {Qt::Key_PageUp, 1}};
    // The table has pages as the label shows them, from 1, while currentPage() counts from 0. The
    // repeated entries are presses at either end, which must change nothing.
    for (const auto &[key, shown] : turns) {
        QTest::keyClick(&preview, key);
        QCOMPARE(preview.currentPage(), shown - 1);
        QCOMPARE(pageLabel->text(), u"Page %1 of 3"_s.arg(shown));
    }
    preview.findChild<QPushButton *>(u"cmdNextPage"_s)->click();
    QCOMPARE(preview.currentPage(), 1);
    preview.findChild<QPushButton *>(u"cmdPreviousPage"_s)->click();
    QCOMPARE(preview.currentPage(), 0);

    // The whole page fits the window; then the width again.
    preview.findChild<QPushButton *>(u"cmdFitPage"_s)->click();
    QVERIFY(preview.shownPage().height() <= viewport->height());
    // The page is higher than the window in proportion, so fitting all of it needs a smaller scale
    // than fitting its width.
    QVERIFY(preview.dotsPerMm() < fitted);
    preview.findChild<QPushButton *>(u"cmdFitWidth"_s)->click();
    QCOMPARE(preview.dotsPerMm(), fitted);
    preview.findChild<QPushButton *>(u"cmdZoomIn"_s)->click();
    QCOMPARE(preview.dotsPerMm(), fitted * 1.25);
    preview.findChild<QPushButton *>(u"cmdZoomOut"_s)->click();
    QCOMPARE(preview.dotsPerMm(), fitted);
}

// Draws one address both ways at the same resolution and compares the pixel columns that have ink.
// Words in another order, or a comma on the wrong side, would move ink sideways, which the columns
// show without comparing the letters' shapes.
void tst_Reports::previewDrawsRightToLeftTextAsThePdfDoes()
{
    // An Urdu address with a comma and spaces between its right-to-left words.
    const QRectF box(5, 4, 70, 8);
    const ReportLayout layout = oneLabel(u"\u0645\u06A9\u0627\u0646 12, \u06AF\u0644\u06CC 4, "
                                         "\u0644\u0627\u06C1\u0648\u0631"_s,
        box, 12);
    constexpr int dpi = 300;
    QTemporaryDir dir;
    const QString pdf = dir.filePath(u"address.pdf"_s);
    writePdf(layout, pdf);
    QProcess render;
    render.start(u"pdftoppm"_s,
        {u"-r"_s, QString::number(dpi), u"-gray"_s, u"-png"_s, u"-singlefile"_s, pdf,
            dir.filePath(u"address"_s)});
    QVERIFY(render.waitForFinished(30000) && render.exitCode() == 0);
    const QImage printed(dir.filePath(u"address.png"_s));
    QVERIFY(!printed.isNull());

    ReportPreview preview(layout, QString(), nullptr);
    // The preview gets the resolution of the PDF's image, 300 / 25.4 = 11.81 pixels to the
    // millimetre, so that a column number means the same place in both.
    preview.setDotsPerMm(dpi / 25.4);
    const QImage shown = preview.shownPage();

    const double dotsPerMm = dpi / 25.4;
    const QRect pixels = QRectF(box.topLeft() * dotsPerMm, box.size() * dotsPerMm).toAlignedRect();
    const QList<int> onPaper = inkedColumns(printed, pixels);
    const QList<int> onScreen = inkedColumns(shown, pixels);
    QVERIFY(!onPaper.isEmpty());
    QVERIFY(!onScreen.isEmpty());
    // The words, the comma and the spaces sit where the PDF has them, give or take the
    // rasterisers' edges (a quarter of a millimetre).
    QVERIFY2(std::abs(onPaper.first() - onScreen.first()) <= 3,
        qPrintable(u"%1 %2"_s.arg(onPaper.first()).arg(onScreen.first())));
    QVERIFY2(std::abs(onPaper.last() - onScreen.last()) <= 3,
        qPrintable(u"%1 %2"_s.arg(onPaper.last()).arg(onScreen.last())));
    const QSet<int> paper(onPaper.begin(), onPaper.end());
    const QSet<int> screen(onScreen.begin(), onScreen.end());
    // The columns inked in just one of the two images. The outer edges alone could agree while the
    // words between them had changed places.
    const qsizetype differing = (paper - screen).size() + (screen - paper).size();
    // At most a tenth of all the inked columns may differ: of 400 columns, 40. The product avoids
    // a division, which would round.
    QVERIFY2(differing * 10 <= (paper | screen).size(),
        qPrintable(u"%1 of %2 columns differ"_s.arg(differing).arg((paper | screen).size())));
}

// Each row is a value, a format and the text expected. Numbers and dates come both as such and as
// text, because a column of a report can hold either.
void tst_Reports::formats_data()
{
    QTest::addColumn<QVariant>("value");
    QTest::addColumn<QString>("format");
    QTest::addColumn<QString>("shown");
    // A number given as text is still formatted as a number, and a half is rounded up: 41.5
    // becomes 42.
    QTest::newRow("whole") << QVariant(u"41.5"_s) << u"0"_s << u"42"_s;
    QTest::newRow("two places") << QVariant(3) << u"0.00"_s << u"3.00"_s;
    QTest::newRow("thousands") << QVariant(u"1234567.891"_s) << u"#,##0.00"_s << u"1,234,567.89"_s;
    QTest::newRow("negative thousands") << QVariant(-1234.5) << u"#,##0.00"_s << u"-1,234.50"_s;
    QTest::newRow("date") << QVariant(QDate(2026, 2, 9)) << u"dd/MM/yyyy"_s << u"09/02/2026"_s;
    QTest::newRow("iso text date")
        << QVariant(u"2026-02-09"_s) << u"dd-MMM-yyyy"_s << u"09-Feb-2026"_s;
    QTest::newRow("iso text date, two-digit year")
        << QVariant(u"2026-02-09"_s) << u"dd-MM-yy"_s << u"09-02-26"_s;
    QTest::newRow("date and time text, the date shown")
        << QVariant(u"2026-02-09T23:30:00"_s) << u"dd/MM/yyyy"_s << u"09/02/2026"_s;
    QTest::newRow("date and time text, the time shown")
        << QVariant(u"2026-02-09T23:30:00"_s) << u"dd/MM/yyyy hh:mm"_s << u"09/02/2026 23:30"_s;
    QTest::newRow("date and time, the date shown")
        << QVariant(QDateTime(QDate(2026, 2, 9), QTime(23, 30))) << u"MMM-yyyy"_s << u"Feb-2026"_s;
    // A date without a time counts as midnight when the format asks for hours and minutes.
    QTest::newRow("date with a time format")
        << QVariant(QDate(2026, 2, 9)) << u"dd/MM/yyyy hh:mm"_s << u"09/02/2026 00:00"_s;
    // A missing value prints as nothing, not as 0.00; a text that is no number, as in the next
    // row, is printed unchanged whatever the format.
    QTest::newRow("null") << QVariant() << u"0.00"_s << QString();
    QTest::newRow("text as is") << QVariant(u"N/A"_s) << u"0.00"_s << u"N/A"_s;
}

void tst_Reports::formats()
{
    QFETCH(QVariant, value);
    QFETCH(QString, format);
    QTEST(formatValue(value, format), "shown");
}

// An .xlsx file is a zip archive of XML files, so the test exports a grid and reads two members of
// the archive as plain text, with no spreadsheet library.
void tst_Reports::spreadsheetHoldsHeadersAndNumbers()
{
    QTableWidget grid(3, 4);
    grid.setHorizontalHeaderLabels({u"S.NO"_s, u"Name"_s, u"Amount"_s, u"Contact"_s});
    // The hidden column is left out and the others move up: Name becomes column A, Amount B and
    // Contact C. The headings take row 1, so grid row 0 is sheet row 2 and its amount is cell B2.
    grid.setColumnHidden(0, true);
    const QStringList rows[] = {{u"1"_s, u"AYESHA"_s, u"500"_s, u"03001234567"_s},
        {u"2"_s, u"BILAL"_s, u"1250.75"_s, u"000"_s}, {u"3"_s, u"O'NEIL"_s, u"0"_s, u"042"_s}};
    for (int r = 0; r < 3; ++r) {
        // The grid takes ownership of the items and deletes them with itself.
        for (int c = 0; c < 4; ++c)
            grid.setItem(r, c, new QTableWidgetItem(rows[r][c]));
    }
    QTemporaryDir dir;
    const QString path = dir.filePath(u"list.xlsx"_s);
    writeGridXlsx(path, u"Patients"_s, &grid);

    // With -p unzip writes the member to standard output. If it fails the result is empty, and the
    // searches for expected texts below then fail too.
    auto unzip = [&](const QString &member) {
        QProcess process;
        process.start(u"unzip"_s, {u"-p"_s, path, member});
        process.waitForFinished(30000);
        return QString::fromUtf8(process.readAllStandardOutput());
    };
    const QString strings = unzip(u"xl/sharedStrings.xml"_s);
    const QString sheet = unzip(u"xl/worksheets/sheet1.xml"_s);
    for (const QString &text :
        {u"Name"_s, u"Amount"_s, u"Contact"_s, u"AYESHA"_s, u"O'NEIL"_s, u"03001234567"_s})
        QVERIFY2(strings.contains(text), qPrintable(text));
    // An empty text would pass this check as well, so it comes after those that prove the strings
    // were read.
    QVERIFY(!strings.contains(u"S.NO"_s)); // hidden column left out
    QVERIFY(sheet.contains(u"<c r=\"B2\"><v>500</v></c>"_s));
    QVERIFY(sheet.contains(u"<c r=\"B3\"><v>1250.75</v></c>"_s));
    QVERIFY(sheet.contains(u"<c r=\"B4\"><v>0</v></c>"_s));
    // A cell of type "s" holds an index into the shared strings and not a number. As a number
    // 03001234567 would lose its leading zero, while the amount "0" in B4 is still written as one.
    QVERIFY(sheet.contains(u"<c r=\"C2\" t=\"s\">"_s)); // the phone number stays text
}

// Supplies main() with an application object, which the tests with widgets, fonts and images need.
// The .moc file has to be included because the class with Q_OBJECT is declared in a .cpp file.
QTEST_MAIN(tst_Reports)
#include "tst_Reports.moc"
