// Bar-code labels on the engine of this run: the stored choices, the item search, captions,
// placements, the checks before a print, two workstations printing at once, and each layout
// as a golden dump and as a PDF whose bar codes scan back.
#include "BarcodeLabels.h"
#include "CommandRunner.h"
#include "DataHelpers.h"
#include "Golden.h"
#include "Rights.h"
#include "Schema.h"
#include "Settings.h"
#include "StockCard.h"
#include "TestDatabase.h"
#include "db/Connection.h"
#include "report/Barcode.h"
#include "report/ReportLauncher.h"
#include "report/ReportPainter.h"

#include <QDir>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

using namespace vireo;
using namespace vireo::pharmacy;
using namespace vireo::test;
using namespace Qt::StringLiterals;

namespace {

// Ticks every choice, so a test switches off just the part it checks. The layout comes as a plain
// number because the data tables and case lists carry it that way: 1 is the large full page, 2 the
// small full page, 3 the thermal printer.
LabelOptions optionsFor(int layout, int columns = 2)
{
    LabelOptions options;
    options.printName = true;
    options.printCode = true;
    options.printRetail = true;
    options.byCode = true;
    options.layout = LabelLayout(layout);
    options.columns = columns;
    return options;
}

// Rows of placed labels, each label as its caption, '|' between positions.
QStringList placed(const QList<QList<Label>> &rows)
{
    // An empty position has an empty caption, so it shows as nothing between the bars: "A|" is one
    // label followed by one empty position, and "A||" one followed by two.
    QStringList texts;
    for (const QList<Label> &row : rows) {
        QStringList cells;
        for (const Label &label : row)
            cells << label.caption;
        texts << cells.join(u'|');
    }
    return texts;
}

// Gives what the program wrote to its standard output. A program that could not be started, or
// that ran longer than two minutes, gives an empty string, so a missing tool shows up as a failed
// comparison in the caller. The exit code is not looked at.
QString run(const QString &program, const QStringList &arguments)
{
    QProcess process;
    process.start(program, arguments);
    if (!process.waitForFinished(120000))
        return {};
    return QString::fromUtf8(process.readAllStandardOutput());
}

} // namespace

// Qt Test calls init() and cleanup() around every test function and around every row of its _data
// table, so each case works on its own new database holding the same three items and the choices
// as delivered.
class tst_BarcodeLabels : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void placements_data();
    void placements();
    void captions_data();
    void captions();
    void choicesAreStoredInTheirRows();
    void printProductCodeLeavesTheReceiptCopiesAlone();
    void theNameLineKeepsTheStoredNameWhenBlank();
    void searchFindsItemsOfEveryCompany();
    void cellsAndCapitalsPerLayout_data();
    void cellsAndCapitalsPerLayout();
    void theNameLineStandsOnlyAboveFilledLabels();
    void refusedPrintsPrintNothing_data();
    void refusedPrintsPrintNothing();
    void longestCodesPerLayout();
    void twoWorkstationsPrintingAtOnceKeepTheirRows();
    void goldenLabels();
    void labelsScanBackFromThePage_data();
    void labelsScanBackFromThePage();

private:
    // Valid between init() and cleanup(), while m_test holds a database.
    Database &db() { return m_test->db(); }
    // Builds a new object on each call, so a choice stored through one call and loaded through the
    // next cannot have been carried over in the object's own members. The desk name marks the rows
    // a print writes to General.
    BarcodeLabels labels(const QString &desk = u"desk-1"_s) { return BarcodeLabels(db(), desk); }
    // The price is bound as text, so a test decides how it is written. No Company row is added:
    // the company number must be there already, or be 0, which the search shows as "General".
    void addItem(const QString &code, const QString &name, qint64 company, const char *retail)
    {
        db().exec(u"INSERT INTO Stock (Code, Name, CMP, Retail) VALUES (?, ?, ?, ?)"_s,
            {code, name, company, QString::fromLatin1(retail)});
    }
    // Held by pointer so that each case can replace the whole database.
    std::unique_ptr<TestDatabase> m_test;
};

// The schema has to exist before the items go in. The three items cover the prices the captions
// depend on: a whole number, one with a decimal, and 0, which the caption preview leaves out.
void tst_BarcodeLabels::init()
{
    m_test = std::make_unique<TestDatabase>();
    schema::initDatabase(db(), {u"/tmp/"_s, {}, QDate(2026, 12, 14)});
    // The signed-in user is shared by the whole process, so it is emptied before the one right is
    // set; otherwise rights from an earlier case would still count.
    currentUser() = {};
    currentUser().rights.set(MedicineSection, Flag::RC, true);
    db().exec(u"INSERT INTO Company (ID, Name) VALUES (1, 'Abbott')"_s);
    addItem(u"A1"_s, u"Amoxil 250"_s, 1, "120");
    addItem(u"B22"_s, u"Brufen 400"_s, 1, "120.5");
    addItem(u"C333"_s, u"Calpol"_s, 0, "0");
}

// Qt Test calls this after a failed case too, so neither the database nor the user's rights reach
// the next one.
void tst_BarcodeLabels::cleanup()
{
    m_test.reset();
    currentUser() = {};
}

// The rule behind the rows: a slot's copies fill positions from left to right, the next slot
// starts on a new row, and what is left of the last row is padded with empty labels.
void tst_BarcodeLabels::placements_data()
{
    QTest::addColumn<int>("perRow");
    QTest::addColumn<QList<int>>("copies"); // of the items A, B, C
    QTest::addColumn<QStringList>("rows");
    QTest::newRow("two across, A 3 and B 2")
        << 2 << QList<int> {3, 2} << QStringList {u"A|A"_s, u"A|"_s, u"B|B"_s};
    // Six copies on rows of four: one full row, then two labels and two empty positions.
    QTest::newRow("four across, 6 copies")
        << 4 << QList<int> {6} << QStringList {u"A|A|A|A"_s, u"A|A||"_s};
    // B has 0 copies and leaves no row behind, not even an empty one.
    QTest::newRow("one across") << 1 << QList<int> {2, 0, 1}
                                << QStringList {u"A"_s, u"A"_s, u"C"_s};
    // A takes 3 + 1 positions and leaves two empty; B does not move up into them, nor C into the
    // two left after B.
    QTest::newRow("three across, every slot on a new row")
        << 3 << QList<int> {4, 1, 3} << QStringList {u"A|A|A"_s, u"A||"_s, u"B||"_s, u"C|C|C"_s};
    QTest::newRow("copies 0") << 3 << QList<int> {0, 0} << QStringList {};
}

// Needs no items in the database, as place() works on the labels it is given. The letter comes
// from the slot's index, 0 for A, so a caption tells which slot a label came from.
void tst_BarcodeLabels::placements()
{
    QFETCH(int, perRow);
    QFETCH(QList<int>, copies);
    QList<SlotLabels> labelSlots;
    for (qsizetype s = 0; s < copies.size(); ++s) {
        const QString item(QChar(u'A' + int(s)));
        labelSlots.append({{u'*' + item + u'*', item}, copies.at(s)});
    }
    QTEST(placed(BarcodeLabels::place(labelSlots, perRow)), "rows");
}

// Zeros at the end of the price are dropped (120.50 becomes 120.5, 120.00 becomes 120), while
// 0.125 keeps all its decimals. Two blanks separate the code or name from the price.
void tst_BarcodeLabels::captions_data()
{
    QTest::addColumn<bool>("code");
    QTest::addColumn<bool>("retail");
    QTest::addColumn<bool>("byCode");
    QTest::addColumn<QString>("retailText");
    QTest::addColumn<QString>("caption");
    QTest::newRow("code and retail") << true << true << true << u"120.50"_s << u"B22  Rs. 120.5"_s;
    QTest::newRow("name and retail")
        << true << true << false << u"120.00"_s << u"Brufen 400  Rs. 120"_s;
    QTest::newRow("code only") << true << false << true << u"120"_s << u"B22"_s;
    QTest::newRow("name only") << true << false << false << u"120"_s << u"Brufen 400"_s;
    // Choosing between code and name has no effect once that part is switched off.
    QTest::newRow("retail only, the choice aside")
        << false << true << false << u"0.125"_s << u"Rs. 0.125"_s;
    // With nothing to print the caption is a single blank, not an empty string.
    QTest::newRow("nothing") << false << false << true << u"120"_s << u" "_s;
}

void tst_BarcodeLabels::captions()
{
    QFETCH(bool, code);
    QFETCH(bool, retail);
    QFETCH(bool, byCode);
    QFETCH(QString, retailText);
    LabelOptions options;
    options.printCode = code;
    options.printRetail = retail;
    options.byCode = byCode;
    // The parsed price is dereferenced unchecked, so each retailText in the table must be a valid
    // number.
    QTEST(BarcodeLabels::caption(options, u"B22"_s, u"Brufen 400"_s, *Decimal::parse(retailText)),
        "caption");
}

void tst_BarcodeLabels::choicesAreStoredInTheirRows()
{
    // As delivered: the name and the retail price ticked, "Code", the large full page.
    LabelOptions loaded = labels().loadOptions();
    QVERIFY(loaded.printName);
    QVERIFY(loaded.printCode);
    QVERIFY(loaded.printRetail);
    QVERIFY(loaded.byCode);
    QCOMPARE(loaded.layout, LabelLayout::FullPageLarge);
    QCOMPARE(loaded.columns, 1);

    // Each value differs from the delivered one, so a store that did nothing would be noticed. Row
    // 10 is missing from the query below because it also holds a number that is not a label
    // choice; the next test covers it.
    labels().storePrintName(false);
    labels().storePrintRetail(false);
    labels().storeByCode(false);
    labels().storeLayout(LabelLayout::Thermal);
    labels().storeColumns(3);
    QCOMPARE(queryRows(db(),
                 u"SELECT SNO, Valu1 FROM DefOptions WHERE SNO IN (9, 11, 12, 13, 14) "
                 "ORDER BY SNO"_s),
        (QStringList {u"9|0"_s, u"11|0"_s, u"12|0"_s, u"13|3"_s, u"14|3"_s}));
    loaded = labels().loadOptions();
    QVERIFY(!loaded.printName);
    QVERIFY(!loaded.printRetail);
    QVERIFY(!loaded.byCode);
    QCOMPARE(loaded.layout, LabelLayout::Thermal);
    QCOMPARE(loaded.columns, 3);

    // Values that are not a choice keep the initial ones.
    db().exec(u"UPDATE DefOptions SET Valu1 = '7' WHERE SNO = 13"_s);
    // Without a value the columns become 2, not the 1 a new database holds, so the fallback
    // differs from the delivered row.
    db().exec(u"UPDATE DefOptions SET Valu1 = NULL WHERE SNO = 14"_s);
    loaded = labels().loadOptions();
    QCOMPARE(loaded.layout, LabelLayout::FullPageLarge);
    QCOMPARE(loaded.columns, 2);
    // A row that is gone leaves its box unticked.
    db().exec(u"DELETE FROM DefOptions WHERE SNO IN (9, 10)"_s);
    loaded = labels().loadOptions();
    QVERIFY(!loaded.printName);
    // This is the check that shows the rule: the name was already switched off above, while the
    // code was still ticked until its row went.
    QVERIFY(!loaded.printCode);
}

// Row 10 serves two purposes, so the tick for the code must be kept apart from Valu1. The 3 put
// there is neither 0 nor 1, so a tick written to the wrong column would show, whether it is set or
// cleared.
void tst_BarcodeLabels::printProductCodeLeavesTheReceiptCopiesAlone()
{
    db().exec(u"UPDATE DefOptions SET Valu1 = '3' WHERE SNO = 10"_s);
    labels().storePrintCode(false);
    QVERIFY(!labels().loadOptions().printCode);
    QCOMPARE(OptionValue(db(), 10, u"Valu1"_s).get().toString(), u"3"_s);
    labels().storePrintCode(true);
    QVERIFY(labels().loadOptions().printCode);
    QCOMPARE(OptionValue(db(), 10, u"Valu1"_s).get().toString(), u"3"_s);
}

// The argument of storedName() is the fallback for when nothing is stored. A name is stored
// trimmed but in the case it was typed, and turned to capitals on reading; a blank one leaves the
// stored name in place, so the fallback is not used at the end.
void tst_BarcodeLabels::theNameLineKeepsTheStoredNameWhenBlank()
{
    QCOMPARE(labels().storedName(u"Al-Shifa Clinic"_s), u"AL-SHIFA CLINIC"_s);
    labels().storeName(u"  Shaheen's Pharmacy "_s);
    QCOMPARE(SettingValue(db(), 2, u"Valu1"_s).get().toString(), u"Shaheen's Pharmacy"_s);
    labels().storeName(u"   "_s);
    QCOMPARE(labels().storedName(u"Al-Shifa Clinic"_s), u"SHAHEEN'S PHARMACY"_s);
}

// The added items try the characters that mean something in SQL. As wildcards, "Ba%" would also
// find "Bax strong" and "Ba_" would find both; here they stand for themselves, and the quote in
// "Dr's" does no harm.
void tst_BarcodeLabels::searchFindsItemsOfEveryCompany()
{
    addItem(u"B5"_s, u"Ba% strong"_s, 1, "10");
    addItem(u"B6"_s, u"Bax strong"_s, 1, "10");
    addItem(u"D1"_s, u"Dr's choice"_s, 0, "10");
    const auto codes = [&](const QString &text) {
        QStringList found;
        for (const ItemMatch &match : labels().search(text))
            found << match.code + u'/' + match.companyName;
        return found;
    };
    // The order follows the names; sorted by code as text, B22 would come first.
    QCOMPARE(codes(u"b"_s), (QStringList {u"B5/Abbott"_s, u"B6/Abbott"_s, u"B22/Abbott"_s}));
    QCOMPARE(codes(u"Ba%"_s), QStringList {u"B5/Abbott"_s});
    QCOMPARE(codes(u"Ba_"_s), QStringList {});
    QCOMPARE(codes(u"C333"_s), QStringList {u"C333/General"_s});
    QCOMPARE(codes(u"calp"_s), QStringList {u"C333/General"_s});
    QCOMPARE(codes(u"Dr's"_s), QStringList {u"D1/General"_s});
    // Blank text finds nothing rather than every item.
    QCOMPARE(codes(u"  "_s), QStringList {});
    // The preview shows two decimals, where the printed caption would have 120.5. The price 0 of
    // C333 is left out altogether.
    QCOMPARE(labels().captionPreview(u"B22"_s), u"B22  Rs. 120.50"_s);
    QCOMPARE(labels().captionPreview(u"C333"_s), u"C333"_s);
    QCOMPARE(labels().captionPreview(u""_s), QString());
}

// The select column does double duty: it is the list cells() must return and also the column list
// of the query that reads the rows back. Bar code and caption alternate, so two copies on a row of
// three positions leave the last two cells empty.
void tst_BarcodeLabels::cellsAndCapitalsPerLayout_data()
{
    QTest::addColumn<int>("layout");
    QTest::addColumn<int>("columns");
    QTest::addColumn<QString>("select");
    QTest::addColumn<QStringList>("rows");
    QTest::newRow("large full page")
        << 1 << 2 << u"F1, A1, B1, C1, D1, E1"_s << QStringList {u"*AB1*|ab1|*AB1*|ab1||"_s};
    // The small full page keeps the bar code in the case of the stored code, where the large one
    // and thermal rows of two or three turn it to capitals.
    QTest::newRow("small full page") << 2 << 2 << u"Des, A1, B1, C1, D1, E1, F1, G1"_s
                                     << QStringList {u"*ab1*|ab1|*ab1*|ab1||||"_s};
    QTest::newRow("thermal, one across")
        << 3 << 1 << u"Typ, Des"_s << QStringList {u"*ab1*|ab1"_s, u"*ab1*|ab1"_s};
    QTest::newRow("thermal, two across")
        << 3 << 2 << u"F1, A1, B1, C1"_s << QStringList {u"*AB1*|ab1|*AB1*|ab1"_s};
    QTest::newRow("thermal, three across")
        << 3 << 3 << u"F1, A1, B1, C1, D1, E1"_s << QStringList {u"*AB1*|ab1|*AB1*|ab1||"_s};
}

void tst_BarcodeLabels::cellsAndCapitalsPerLayout()
{
    QFETCH(int, layout);
    QFETCH(int, columns);
    QFETCH(QString, select);
    // Typed below as "AB1", so the item must be found whatever the case, and the caption must show
    // the code as stored.
    addItem(u"ab1"_s, u"Lower case"_s, 1, "5");
    LabelOptions options = optionsFor(layout, columns);
    options.printRetail = false;
    const LabelPrint print = labels().print({{u"AB1"_s, u"2"_s}}, u"x"_s, options);
    QCOMPARE(BarcodeLabels::cells(options).join(u", "_s), select);
    QTEST(queryRows(db(), u"SELECT "_s + select + u" FROM General WHERE CompN = ? ORDER BY SNO"_s,
              {u"desk-1"_s}),
        "rows");
    QCOMPARE(print.report, BarcodeLabels::reportName(options));
    // Two copies need two rows when labels stand one across; in the other layouts they share one.
    QCOMPARE(print.data.rows.size(), columns == 1 && layout == 3 ? 2 : 1);
}

// The first six cells of a row are three pairs of bar code and caption, and cells 6 to 8 the name
// above each. Four copies make a full row and a row with one label, whose two empty positions must
// stay without a name.
void tst_BarcodeLabels::theNameLineStandsOnlyAboveFilledLabels()
{
    LabelOptions options = optionsFor(3, 3);
    const LabelPrint print =
        labels().print({{u"A1"_s, u"4"_s}, {u"B22"_s, u"0"_s}}, u" al-shifa "_s, options);
    QStringList names;
    for (const QVariantList &row : print.data.rows)
        names << QStringList {row.at(6).toString(), row.at(7).toString(), row.at(8).toString()}
                     .join(u'|');
    QCOMPARE(names, (QStringList {u"AL-SHIFA|AL-SHIFA|AL-SHIFA"_s, u"AL-SHIFA||"_s}));
    QVERIFY(print.context.hidden.isEmpty());
    // Switching the name off hides the report's name fields: three numbered ones for three across,
    // a single unnumbered one for one across.
    options.printName = false;
    QCOMPARE(labels().print({{u"A1"_s, u"1"_s}}, u"x"_s, options).context.hidden,
        (QSet<QString> {u"LbName1"_s, u"LbName2"_s, u"LbName3"_s}));
    options.columns = 1;
    QCOMPARE(labels().print({{u"A1"_s, u"1"_s}}, u"x"_s, options).context.hidden,
        QSet<QString> {u"LbName"_s});
}

void tst_BarcodeLabels::refusedPrintsPrintNothing_data()
{
    QTest::addColumn<QStringList>("codes");
    QTest::addColumn<QStringList>("copies");
    QTest::addColumn<int>("columns");
    QTest::addColumn<QString>("text");
    QTest::newRow("unknown code in slot 2")
        << QStringList {u"A1"_s, u"NOPE"_s} << QStringList {u"2"_s, u"2"_s} << 2
        << u"Slot 2: there is no item with the code \"NOPE\". Nothing was printed."_s;
    QTest::newRow("unknown code, one across")
        << QStringList {u"NOPE"_s, u"A1"_s} << QStringList {u"2"_s, u"2"_s} << 1
        << u"Slot 1: there is no item with the code \"NOPE\". Nothing was printed."_s;
    // The empty second slot still counts, so the message names slot 3, the place where the user
    // typed the code.
    QTest::newRow("code Code 39 cannot hold")
        << QStringList {u"A1"_s, QString(), u"X_1"_s} << QStringList {u"1"_s, u"1"_s, u"1"_s} << 2
        << u"Slot 3: the code \"X_1\" cannot be printed as a bar code: Code 39 holds only the "
           "letters A to Z, the digits, the blank and - . $ / + %. Nothing was printed."_s;
    QTest::newRow("code too long for three across")
        << QStringList {u"LONG12"_s} << QStringList {u"1"_s} << 3
        << u"Slot 1: the code \"LONG12\" is too long for these labels: its bars would be too thin "
           "to scan. These labels take codes of at most 5 characters. Nothing was printed."_s;
    QTest::newRow("copies above 999")
        << QStringList {u"A1"_s} << QStringList {u"1000"_s} << 2
        << u"Slot 1: at most 999 copies are printed in one run. Nothing was printed."_s;
    // Three ways for a slot to give no labels: copies of 0, copies left blank, and copies without
    // a code.
    QTest::newRow("no labels at all")
        << QStringList {u"A1"_s, u"B22"_s, QString()} << QStringList {u"0"_s, QString(), u"4"_s}
        << 2
        << u"There are no labels to print: give an item code and the copies (above 0) in at "
           "least one slot."_s;
}

// In the rows that have a good slot beside the bad one, the good one must not be printed either:
// the table has to be the same before and after.
void tst_BarcodeLabels::refusedPrintsPrintNothing()
{
    QFETCH(QStringList, codes);
    QFETCH(QStringList, copies);
    QFETCH(int, columns);
    // Both codes exist as items, so they are refused for their characters or their length and not
    // as unknown.
    addItem(u"X_1"_s, u"Underscore"_s, 1, "1");
    addItem(u"LONG12"_s, u"Long code"_s, 1, "1");
    // The last print's rows stay as they were.
    labels().print({{u"C333"_s, u"1"_s}}, u"x"_s, optionsFor(3, columns));
    const QStringList before = queryRows(db(), u"SELECT * FROM General ORDER BY SNO"_s);
    QList<LabelSlot> labelSlots;
    for (qsizetype s = 0; s < codes.size(); ++s)
        labelSlots.append({codes.at(s), copies.at(s)});
    try {
        labels().print(labelSlots, u"x"_s, optionsFor(3, columns));
        // Reached when print() did not refuse; QFAIL records the failure and leaves the function.
        QFAIL("printed");
    } catch (const CommandRefused &refused) {
        QCOMPARE(refused.title(), u"Bar Code Printing"_s);
        QTEST(refused.text(), "text");
    }
    QCOMPARE(queryRows(db(), u"SELECT * FROM General ORDER BY SNO"_s), before);
}

// Checks each limit from both sides: the bar width is the space for the bar code divided by the
// modules the code needs. Every Code 39 character is equally wide, so a run of sevens stands for
// any code of that length.
void tst_BarcodeLabels::longestCodesPerLayout()
{
    const struct
    {
        int layout;
        int columns;
        int longest;
    } cases[] = {{1, 2, 12}, {2, 2, 8}, {3, 1, 20}, {3, 2, 8}, {3, 3, 5}};
    for (const auto &c : cases) {
        const LabelOptions options = optionsFor(c.layout, c.columns);
        QCOMPARE(BarcodeLabels::longestCode(options), c.longest);
        const QString code = QString(u'7').repeated(c.longest);
        // The longest code prints with bars of at least 0.30 mm; one more character does not.
        QVERIFY(BarcodeLabels::barcodeWidthMm(options) / report::code39Modules(code) >= 0.30);
        // At the general maximum the width is not necessarily what sets the limit, so one more
        // character is not tried there.
        if (c.longest < BarcodeLabels::MaximumCodeLength)
            QVERIFY(
                BarcodeLabels::barcodeWidthMm(options) / report::code39Modules(code + u'7') < 0.30);
    }
}

// Each worker checks its own labels after every print and exits with 4 when it reads a row of the
// other desk, so the exit codes cover all 40 rounds; the query at the end sees just what the last
// round left.
void tst_BarcodeLabels::twoWorkstationsPrintingAtOnceKeepTheirRows()
{
    QList<QProcess *> desks;
    const QStringList names {u"desk-a"_s, u"desk-b"_s};
    const QStringList codes {u"A1"_s, u"B22"_s};
    // Both are started before either is waited for, so that their prints overlap. Round 39, the
    // last, prints 3 + 39 % 2 * 2 = 5 labels, which two across is 3 rows per desk; more would mean
    // that rows of earlier rounds had stayed.
    for (int d = 0; d < 2; ++d) {
        auto *desk = new QProcess(this);
        // A worker's error message then appears in the test's own output.
        desk->setProcessChannelMode(QProcess::ForwardedErrorChannel);
        desk->start(QCoreApplication::applicationDirPath() + u"/label_worker"_s,
            {m_test->url().toDisplayString(), names[d], codes[d], u"40"_s});
        desks << desk;
    }
    for (QProcess *desk : std::as_const(desks)) {
        QVERIFY(desk->waitForFinished(120000));
        QCOMPARE(desk->exitStatus(), QProcess::NormalExit);
        QCOMPARE(desk->exitCode(), 0);
    }
    // The last run of each: two copies then three, alternating; the last of 40 had five.
    QCOMPARE(queryRows(db(),
                 u"SELECT CompN, COUNT(*), MIN(F1), MAX(B1) FROM General GROUP BY "
                 "CompN ORDER BY CompN"_s),
        (QStringList {u"desk-a|3|*A1*|*A1*"_s, u"desk-b|3|*B22*|*B22*"_s}));
    // The test object is their parent as well, so they are also freed when a failed check leaves
    // the function before this line.
    qDeleteAll(desks);
}

void tst_BarcodeLabels::goldenLabels()
{
    const struct
    {
        int layout;
        int columns;
        const char *file;
    } cases[] = {{1, 2, "rptBC.txt"}, {2, 2, "rptBarcode.txt"}, {3, 1, "rptBCThermal.txt"},
        {3, 2, "rptTBC2.txt"}, {3, 3, "rptTBC3.txt"}};
    for (const auto &c : cases) {
        LabelOptions options = optionsFor(c.layout, c.columns);
        // The small full page is dumped with names in its captions and the others with codes, so
        // the golden files cover both.
        options.byCode = c.layout != 2;
        const LabelPrint print = labels().print(
            {{u"A1"_s, u"4"_s}, {u"B22"_s, u"1"_s}, {u"C333"_s, u"2"_s}}, u"Al-Shifa"_s, options);
        compareWithGolden(
            report::buildReport(print.report, print.data, false, false, print.context),
            QString::fromLatin1(c.file));
    }
}

void tst_BarcodeLabels::labelsScanBackFromThePage_data()
{
    QTest::addColumn<int>("layout");
    QTest::addColumn<int>("columns");
    QTest::newRow("large full page") << 1 << 2;
    QTest::newRow("small full page") << 2 << 2;
    QTest::newRow("thermal, one across") << 3 << 1;
    QTest::newRow("thermal, two across") << 3 << 2;
    QTest::newRow("thermal, three across") << 3 << 3;
}

// Checks the finished page in two independent ways: the text taken out of the PDF shows names and
// captions, and the rendered picture shows that the bars can be decoded.
void tst_BarcodeLabels::labelsScanBackFromThePage()
{
    QFETCH(int, layout);
    QFETCH(int, columns);
    const LabelOptions options = optionsFor(layout, columns);
    // Three items, the third with the longest code the layout takes.
    const QString longest =
        (u"L9"_s + QString(u'8').repeated(20)).left(BarcodeLabels::longestCode(options));
    // The item must exist or the print would be refused. With a limit of 5, as for three across,
    // its code is L9888.
    addItem(longest, u"Longest"_s, 1, "7.25");
    // The second code is typed in small letters, yet the caption and the bar code must read B22.
    const LabelPrint print = labels().print(
        {{u"A1"_s, u"2"_s}, {u"b22"_s, u"1"_s}, {longest, u"3"_s}}, u"Al-Shifa"_s, options);
    const report::ReportLayout page =
        report::buildReport(print.report, print.data, false, false, print.context);
    QTemporaryDir dir;
    const QString pdf = dir.filePath(u"labels.pdf"_s);
    report::writePdf(page, pdf);

    // Blanks as the text extraction spaces them out.
    const QString text = run(u"pdftotext"_s, {u"-layout"_s, pdf, u"-"_s}).simplified();
    QVERIFY2(text.contains(u"AL-SHIFA"_s), qPrintable(text));
    // The blank at the end makes sure the price stops at 120, without decimals after it.
    QVERIFY2(text.contains(u"A1 Rs. 120 "_s), qPrintable(text));
    QVERIFY2(text.contains(u"B22 Rs. 120.5"_s), qPrintable(text));
    QVERIFY2(text.contains(longest + u" Rs. 7.25"_s), qPrintable(text));

    // Rendered at a label printer's resolution and read back by a scanner's decoder.
    QCOMPARE(run(u"pdftoppm"_s,
                 {u"-r"_s, u"203"_s, u"-gray"_s, u"-png"_s, pdf, dir.filePath(u"page"_s)}),
        QString());
    QStringList pages = QDir(dir.path()).entryList({u"page*.png"_s});
    // run() gives an empty string for a failed start as well, so the picture files are what proves
    // that pages were rendered.
    QVERIFY(!pages.isEmpty());
    // A set, because the copies of an item all read the same. Comparing it whole fails both on a
    // code that could not be read and on one that was misread. The asterisks around a code are the
    // start and stop signs, which the decoder leaves out.
    QSet<QString> read;
    for (const QString &png : std::as_const(pages)) {
        const QStringList lines =
            run(u"zbarimg"_s, {u"-q"_s, u"-Sdisable"_s, u"-Scode39.enable"_s, dir.filePath(png)})
                .split(u'\n', Qt::SkipEmptyParts);
        for (const QString &line : lines)
            read.insert(line);
    }
    QCOMPARE(read, (QSet<QString> {u"CODE-39:A1"_s, u"CODE-39:B22"_s, u"CODE-39:"_s + longest}));
}

// Laying out and painting text needs fonts, and so a GUI application object, which
// QTEST_GUILESS_MAIN would not create.
QTEST_MAIN(tst_BarcodeLabels)
#include "tst_BarcodeLabels.moc"
