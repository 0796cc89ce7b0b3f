// "Stock report" and "Bar Code Generator" driven offscreen through their widgets: the lists,
// the reports they print, the label choices stored as they are clicked, the item search and
// a label print while another workstation prints its own.
#include "Clock.h"
#include "DataHelpers.h"
#include "MedicineRights.h"
#include "MessageRecorder.h"
#include "Rights.h"
#include "Settings.h"
#include "StockCard.h"
#include "StockFixtures.h"
#include "TestDatabase.h"
#include "TestWorkstation.h"
#include "Widgets.h"
#include "db/Connection.h"
#include "frmBC.h"
#include "frmStockReport.h"
#include "report/ReportLauncher.h"
#include "report/ReportPreview.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QTableWidget>
#include <QTest>

using namespace vireo;
using namespace vireo::pharmacy;
using namespace vireo::test;
using namespace Qt::StringLiterals;

// Each test builds a real form on the database that init() filled, works its child widgets by
// object name, then checks widget states, stored rows, recorded messages or the text dump of a
// print preview. The forms take no arguments here, so user rights, clinic name, clock and the
// shared connection must all be set before one is constructed. printed() is the link between a
// command button and its report: it reads the newest preview and destroys it, so it has to follow
// each click whose output matters. cleanup() then puts the global state back for the next test.
class tst_StockScreens : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void stockReportOpensWithItsLists();
    void stockReportPrintsEachReport();
    void aLedgerOfNoItemSaysSo();
    void labelChoicesAreStoredAsClicked();
    void theItemSearchFillsASlot();
    void printWhileAnotherWorkstationPrints();
    void aRefusedPrintShowsWhy();

private:
    // Finds the child through requireChild() by its object name, so renaming a widget in a form
    // means changing the string in these tests too.
    template<typename T> static T *get(QWidget *screen, const char *name)
    {
        return requireChild<T>(screen, name);
    }
    // The preview the last command opened, its dump, and the preview closed.
    static QString printed(QWidget *screen, QString *title = nullptr)
    {
        // Previews are looked up as children of the form under the object name "ReportPreview".
        // With none open the result is an empty string, which the refusal tests read as "nothing
        // was printed", and title keeps its earlier value.
        const QList<report::ReportPreview *> previews =
            screen->findChildren<report::ReportPreview *>(u"ReportPreview"_s);
        if (previews.isEmpty())
            return {};
        report::ReportPreview *preview = previews.last();
        if (title)
            *title = preview->layout().name;
        // The dump has to be taken before the preview is deleted. Deleting it directly, without
        // waiting for the event loop, also removes it from the form's children at once, so the
        // next call cannot pick up this report again.
        const QString dump = preview->layout().dump();
        preview->close();
        delete preview;
        return dump;
    }
    // Valid only between init(), which opens the shared connection through the workstation, and
    // cleanup(), which drops that workstation.
    Database &db() { return SharedConnection(); }
    std::unique_ptr<TestWorkstation> m_workstation;
    std::unique_ptr<MessageRecorder> m_messages;
};

void tst_StockScreens::init()
{
    // The name given here comes back as CompN in the General table, where
    // printWhileAnotherWorkstationPrints() tells the rows of desk-a from those of desk-b.
    m_workstation =
        std::make_unique<TestWorkstation>(u"desk-a"_s, TestWorkstation::Store::OnRunEngine);
    m_workstation->openSharedConnection();
    m_messages = std::make_unique<MessageRecorder>();
    // The forms take their default dates from this clock: 14 Dec 2026 gives a range of 1 to 14
    // December, which the date checks and the "From : ... To : ..." line rely on.
    Clock::setFixed(QDateTime(QDate(2026, 12, 14), QTime(9, 0)));
    // Clearing the user also clears the rights, so this must come before grantAllMedicineRights().
    currentUser() = {};
    currentUser().id = 0;
    grantAllMedicineRights();
    // Set before any frmBC exists, because the label form shows this name in capitals when it
    // opens with no other name stored.
    Session().ClinicName = u"Al-Shifa Clinic"_s;
    db().exec(u"INSERT INTO Company (ID, Name) VALUES (12, 'Getz Pharma'), (123, 'Hilton')"_s);
    db().exec(u"INSERT INTO Supplier (SID, Name) VALUES (5, 'City Traders')"_s);
    db().exec(u"INSERT INTO IssuePoints (IssID, IssName) VALUES (2, 'Ward A')"_s);
    // The two items differ on purpose for the tests: A12 has opening stock and gets the movements
    // below, while B123 starts at 0 and never moves. The price 60.5 shows up later as "Rs. 60.50".
    db().exec(u"INSERT INTO Stock (Code, Name, CMP, IssID, OpQty, Cost, Retail) VALUES "
              "('A12', 'Getz Tablet', 12, 2, 10, 100, 120), "
              "('B123', 'Hilton Syrup', 123, 0, 0, 50, 60.5)"_s);
    // The five movements fall on 2 to 6 December, inside the default date range, so the reports
    // cover them without a date being changed.
    for (const StockMove &m : {StockMove {'P', QDate(2026, 12, 2), 1, u"A12"_s, 5, 1},
             StockMove {'I', QDate(2026, 12, 3), 1, u"A12"_s, 4},
             StockMove {'S', QDate(2026, 12, 4), 1, u"A12"_s, 1, 2, 2, u"150"_s},
             StockMove {'T', QDate(2026, 12, 5), 1, u"A12"_s, 0, 1, 2, u"12"_s},
             StockMove {'R', QDate(2026, 12, 6), 1, u"A12"_s, 1}})
        addMovement(db(), m);
}

void tst_StockScreens::cleanup()
{
    // Released in the reverse of the order in init(): the recorder goes first, then the
    // workstation it was created after.
    m_messages.reset();
    m_workstation.reset();
    currentUser() = {};
    Clock::reset();
}

void tst_StockScreens::stockReportOpensWithItsLists()
{
    frmStockReport screen;
    QCOMPARE(screen.objectName(), u"frmStockReport"_s);
    QCOMPARE(get<QLabel>(&screen, "lblHeading")->text(), u"STOCK REPORTING"_s);
    auto *tabs = get<QTabWidget>(&screen, "tabReports");
    QStringList captions;
    for (int t = 0; t < tabs->count(); ++t)
        captions << tabs->tabText(t);
    QCOMPARE(captions,
        (QStringList {u"Section Wise"_s, u"Purchase"_s, u"Sale"_s, u"Quantity Position"_s}));
    auto *company = get<QComboBox>(&screen, "cboCompany");
    QCOMPARE(company->itemText(0), u"All      -1"_s);
    // Two companies from init() plus the "All" entry, which this list puts first.
    QCOMPARE(company->count(), 3);
    auto *purchCompany = get<QComboBox>(&screen, "cboPurchCompany");
    // Here "All Companies" is selected at opening but is not the first entry: index 0 is company
    // 12 and index 1 is company 123. Selecting index 0 in stockReportPrintsEachReport() therefore
    // narrows the report to Getz Pharma.
    QCOMPARE(purchCompany->currentText(), u"-1      All Companies"_s);
    QCOMPARE(purchCompany->itemData(1).toLongLong(), 123);
    QCOMPARE(get<QComboBox>(&screen, "cboSubSection")->itemText(0), u"0      Main Store"_s);
    QCOMPARE(get<QComboBox>(&screen, "cboSubSection")->itemText(1), u"2      Ward A"_s);
    QCOMPARE(get<QDateEdit>(&screen, "dtpPurchFrom")->date(), QDate(2026, 12, 1));
    QCOMPARE(get<QDateEdit>(&screen, "dtpMainTo")->date(), QDate(2026, 12, 14));
    QCOMPARE(get<QDateEdit>(&screen, "dtpPurchFrom")->displayFormat(), u"dd-MMM-yyyy"_s);
    QCOMPARE(get<QDateEdit>(&screen, "dtpMainFrom")->displayFormat(), u"dd-MM-yyyy"_s);
    // The item box follows its tick; the name follows the code.
    auto *code = get<QLineEdit>(&screen, "txtPurchCode");
    QVERIFY(!code->isEnabled());
    get<QCheckBox>(&screen, "chkPurchItem")->click();
    QVERIFY(code->isEnabled());
    // Typed in lower case while the stored code is "A12": the lookup ignores case and needs no
    // Enter.
    QTest::keyClicks(code, u"a12"_s);
    QCOMPARE(get<QLabel>(&screen, "lblPurchName")->text(), u"Getz Tablet"_s);
    get<QCheckBox>(&screen, "chkPurchItem")->click();
    QVERIFY(get<QLabel>(&screen, "lblPurchName")->text().isEmpty());

    // Without the rights the lists and ledgers stay closed; present stock does not.
    currentUser().rights = {};
    // RC is the one right left. The first form was built with full rights, so a second one is
    // constructed after the change to see what a user with RC alone gets.
    currentUser().rights.set(MedicineSection, Flag::RC, true);
    frmStockReport limited;
    QVERIFY(get<QPushButton>(&limited, "cmdPresent")->isEnabled());
    QVERIFY(!get<QPushButton>(&limited, "cmdPurchReport")->isEnabled());
    QVERIFY(!get<QPushButton>(&limited, "cmdReturnReport")->isEnabled());
    QVERIFY(!get<QPushButton>(&limited, "cmdMainReport")->isEnabled());
    // RC is also enough for the sale and sub-section reports; the purchase, return and main store
    // reports need more than that.
    QVERIFY(get<QPushButton>(&limited, "cmdSaleReport")->isEnabled());
    QVERIFY(get<QPushButton>(&limited, "cmdSubReport")->isEnabled());
}

void tst_StockScreens::stockReportPrintsEachReport()
{
    frmStockReport screen;
    screen.show();
    QString name;
    get<QPushButton>(&screen, "cmdPresent")->click();
    // Each printed() call clears the preview before the next button is clicked. Calls without a
    // title leave name as it was, so the two return reports are checked by their heading only.
    QString dump = printed(&screen, &name);
    QCOMPARE(name, u"rptStock"_s);
    QVERIFY2(dump.contains(u"\"Main Store,     Company : All\""_s), qPrintable(dump));
    // Present stock lists an item even when it has no opening quantity and no movements.
    QVERIFY(dump.contains(u"\"Hilton Syrup\""_s));

    get<QComboBox>(&screen, "cboPurchCompany")->setCurrentIndex(0); // 12      Getz Pharma
    get<QPushButton>(&screen, "cmdPurchReport")->click();
    dump = printed(&screen, &name);
    QCOMPARE(name, u"rptStockPurch"_s);
    QVERIFY2(dump.contains(u"\"Company : Getz Pharma\""_s), qPrintable(dump));
    QVERIFY(dump.contains(u"\"STOCK PURCHASE\""_s));
    QVERIFY(dump.contains(u"\"From : 01-Dec-2026  To : 14-Dec-2026\""_s));
    get<QPushButton>(&screen, "cmdReturnReport")->click();
    QVERIFY(printed(&screen).contains(u"\"PURCHASE RETURN\""_s));
    get<QPushButton>(&screen, "cmdSaleReport")->click();
    dump = printed(&screen, &name);
    QCOMPARE(name, u"rptStockSale"_s);
    QVERIFY(dump.contains(u"\"STOCK SALE\""_s));
    // The company picked for purchases does not carry over: the sale report still covers all
    // companies.
    QVERIFY(dump.contains(u"\"Company : All Companies\""_s));
    get<QPushButton>(&screen, "cmdSaleReturnReport")->click();
    QVERIFY(printed(&screen).contains(u"\"SALE RETURN\""_s));

    // Enter in the code box moves to the tab's report button.
    get<QTabWidget>(&screen, "tabReports")->setCurrentIndex(3);
    auto *mainCode = get<QLineEdit>(&screen, "txtMainCode");
    mainCode->setFocus();
    QTest::keyClicks(mainCode, u"A12"_s);
    QTest::keyClick(mainCode, Qt::Key_Return);
    QCOMPARE(get<QLabel>(&screen, "lblMainName")->text(), u"Getz Tablet"_s);
    get<QPushButton>(&screen, "cmdMainReport")->click();
    dump = printed(&screen, &name);
    QCOMPARE(name, u"rptStockPosition"_s);
    QVERIFY2(dump.contains(u"\"Item : A12 / Getz Tablet\""_s), qPrintable(dump));
    QVERIFY(dump.contains(u"\"Stock Issue\""_s));

    get<QComboBox>(&screen, "cboSubSection")->setCurrentIndex(1); // 2      Ward A
    QTest::keyClicks(get<QLineEdit>(&screen, "txtSubCode"), u"A12"_s);
    get<QPushButton>(&screen, "cmdSubReport")->click();
    dump = printed(&screen, &name);
    QCOMPARE(name, u"rptStUnitPosition"_s);
    QVERIFY(dump.contains(u"\"Stock Issued\""_s));
    // The closing stock as the recount left it.
    const QStringList closing =
        queryRows(db(), u"SELECT Qty, Units FROM Stock WHERE Code = 'A12'"_s).first().split(u'|');
    QVERIFY(dump.contains(
        u"\"Closing Stock :  Qty =%1,  Units =%2\""_s.arg(closing.at(0), closing.at(1))));
    // Every report went to the preview, the workstation having no printer.
    for (const MessageRecorder::Shown &shown : std::as_const(m_messages->shown))
        QCOMPARE(shown.text, report::NoPrinterText);
}

void tst_StockScreens::aLedgerOfNoItemSaysSo()
{
    frmStockReport screen;
    QTest::keyClicks(get<QLineEdit>(&screen, "txtMainCode"), u"NOPE"_s);
    get<QPushButton>(&screen, "cmdMainReport")->click();
    QVERIFY(printed(&screen).isEmpty());
    // Exactly one message means that the unknown code is refused before printing is tried;
    // otherwise the notice about the absent printer would be recorded as well.
    QCOMPARE(m_messages->shown.size(), 1);
    QCOMPARE(m_messages->shown[0].icon, Messages::Icon::Critical);
    QCOMPARE(m_messages->shown[0].title, u"Stock Position"_s);
    QCOMPARE(m_messages->shown[0].text,
        u"There is no item with the code \"NOPE\" in the stock. Nothing was printed."_s);
}

void tst_StockScreens::labelChoicesAreStoredAsClicked()
{
    frmBC screen;
    QCOMPARE(screen.objectName(), u"frmBC"_s);
    QCOMPARE(screen.windowTitle(), u"Bar Code Generator"_s);
    auto *name = get<QLineEdit>(&screen, "txtHospital");
    QCOMPARE(name->text(), u"AL-SHIFA CLINIC"_s);
    QVERIFY(get<QCheckBox>(&screen, "chkName")->isChecked());
    QVERIFY(get<QCheckBox>(&screen, "chkCode")->isChecked());
    QVERIFY(get<QRadioButton>(&screen, "optCode")->isChecked());
    QVERIFY(get<QRadioButton>(&screen, "optLayout1")->isChecked());
    // isHidden() is used because the form is never shown here: isVisible() would be false for each
    // child, whatever the form had set.
    QVERIFY(get<QGroupBox>(&screen, "fraColumns")->isHidden());
    QCOMPARE(get<QSpinBox>(&screen, "spnCopies2")->value(), 30);
    QCOMPARE(get<QSpinBox>(&screen, "spnCopies2")->maximum(), 999);
    QCOMPARE(get<QLineEdit>(&screen, "txtCode1")->maxLength(), 20);

    get<QRadioButton>(&screen, "optName")->click();
    QCOMPARE(OptionValue(db(), 12, u"Valu1"_s).get().toString(), u"0"_s);
    // This click unticks the box. It writes only its own value, Valu3 of option 10, and leaves
    // Valu1 of the same row at 1.
    get<QCheckBox>(&screen, "chkCode")->click();
    QVERIFY(!get<QGroupBox>(&screen, "fraContent")->isEnabled());
    QCOMPARE(OptionValue(db(), 10, u"Valu3"_s).get().toString(), u"0"_s);
    QCOMPARE(OptionValue(db(), 10, u"Valu1"_s).get().toString(), u"1"_s);
    get<QCheckBox>(&screen, "chkRetail")->click();
    QCOMPARE(OptionValue(db(), 11, u"Valu1"_s).get().toString(), u"0"_s);
    // With "Print Product Code" unticked the choice cannot be changed.
    get<QRadioButton>(&screen, "optCode")->click();
    // click() does nothing on a disabled button, so option 12 keeps the 0 written by optName. The
    // reopened form below must then come up with optName checked.
    QCOMPARE(OptionValue(db(), 12, u"Valu1"_s).get().toString(), u"0"_s);
    get<QRadioButton>(&screen, "optLayout3")->click();
    QVERIFY(!get<QGroupBox>(&screen, "fraColumns")->isHidden());
    get<QRadioButton>(&screen, "optColumns3")->click();
    // Layout 3 and three columns are stored in separate rows, 13 and 14, so the expected result is
    // a 3 from each.
    QCOMPARE(queryRows(db(), u"SELECT Valu1 FROM DefOptions WHERE SNO IN (13, 14) ORDER BY SNO"_s),
        (QStringList {u"3"_s, u"3"_s}));
    // A name typed is stored when the box is left; a blank one keeps the stored name.
    name->setText(u"Shaheen's Pharmacy"_s);
    // setText() does not emit editingFinished, so the signal is raised by hand to stand for
    // leaving the box. The apostrophe in the name also has to survive being written to the
    // database.
    emit name->editingFinished();
    name->clear();
    emit name->editingFinished();
    QCOMPARE(SettingValue(db(), 2, u"Valu1"_s).get().toString(), u"Shaheen's Pharmacy"_s);

    // A second form has only the stored values to go by, so it shows whether the clicks above were
    // really saved. The name is stored as typed and put in capitals only for display.
    frmBC again;
    QCOMPARE(get<QLineEdit>(&again, "txtHospital")->text(), u"SHAHEEN'S PHARMACY"_s);
    QVERIFY(!get<QCheckBox>(&again, "chkCode")->isChecked());
    QVERIFY(get<QRadioButton>(&again, "optName")->isChecked());
    QVERIFY(get<QRadioButton>(&again, "optColumns3")->isChecked());
    const LabelOptions chosen = again.options();
    QCOMPARE(chosen.layout, LabelLayout::Thermal);
    QCOMPARE(chosen.columns, 3);
}

void tst_StockScreens::theItemSearchFillsASlot()
{
    // With this item "hil" matches two names. It has company 0, which the pick grid shows as
    // "General".
    db().exec(u"INSERT INTO Stock (Code, Name, CMP, Retail) VALUES ('H9', 'Hilton Drops', 0, 5)"_s);
    frmBC screen;
    screen.show();
    auto *code1 = get<QLineEdit>(&screen, "txtCode1");
    code1->setFocus();
    QTest::keyClicks(code1, u"b123"_s);
    // While typing, the caption repeats the code as typed; Enter then replaces it with the stored
    // spelling, "B123".
    QCOMPARE(get<QLabel>(&screen, "lblCaption1")->text(), u"b123  Rs. 60.50"_s);
    QVERIFY(!get<QLabel>(&screen, "lblBar1")->pixmap().isNull());
    QTest::keyClick(code1, Qt::Key_Return);
    QCOMPARE(code1->text(), u"B123"_s);
    QCOMPARE(get<QLabel>(&screen, "lblName1")->text(), u"Hilton Syrup"_s);

    // Two items start with "hil": the pick grid, Enter takes the highlighted one.
    auto *code2 = get<QLineEdit>(&screen, "txtCode2");
    QTest::keyClicks(code2, u"hil"_s);
    QTest::keyClick(code2, Qt::Key_Return);
    auto *pick = get<QTableWidget>(&screen, "grdPick");
    QVERIFY(!pick->isHidden());
    QCOMPARE(pick->rowCount(), 2);
    QCOMPARE(pick->item(0, 2)->text(), u"General"_s);
    // Row 0 is Hilton Drops, in order of name; by code B123 would come before H9. The Enter below
    // goes to the grid, and the pick lands in slot 2, where the search began.
    pick->setCurrentCell(0, 0);
    QTest::keyClick(pick, Qt::Key_Return);
    QVERIFY(pick->isHidden());
    QCOMPARE(code2->text(), u"H9"_s);
    QCOMPARE(get<QLabel>(&screen, "lblName2")->text(), u"Hilton Drops"_s);
    // Esc closes the grid; a code of no item clears the name.
    auto *code3 = get<QLineEdit>(&screen, "txtCode3");
    QTest::keyClicks(code3, u"hil"_s);
    QTest::keyClick(code3, Qt::Key_Return);
    QTest::keyClick(pick, Qt::Key_Escape);
    QVERIFY(pick->isHidden());
    code3->setText(u"NOPE"_s);
    QTest::keyClick(code3, Qt::Key_Return);
    QVERIFY(get<QLabel>(&screen, "lblName3")->text().isEmpty());
    code3->clear();
    QVERIFY(get<QLabel>(&screen, "lblCaption3")->text().isEmpty());
}

void tst_StockScreens::printWhileAnotherWorkstationPrints()
{
    // The other desk prints its own labels over and over while this one prints.
    QProcess other;
    // The worker's errors go straight to this test's output, so its standard output carries the
    // "started" line awaited below. Without that wait the loop could finish before the other desk
    // prints at all.
    other.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    other.start(QCoreApplication::applicationDirPath() + u"/label_worker"_s,
        {db().url().toDisplayString(), u"desk-b"_s, u"B123"_s, u"60"_s});
    QVERIFY(other.waitForReadyRead(60000)); // "started"

    frmBC screen;
    get<QRadioButton>(&screen, "optLayout3")->click();
    get<QRadioButton>(&screen, "optColumns2")->click();
    QTest::keyClicks(get<QLineEdit>(&screen, "txtCode1"), u"A12"_s);
    get<QSpinBox>(&screen, "spnCopies1")->setValue(3);
    // Slot 2 is set to 0 copies, so that slot 1 alone decides the count: 3 labels in 2 columns
    // make 2 rows with 4 barcode places, 3 of them filled.
    get<QSpinBox>(&screen, "spnCopies2")->setValue(0);
    for (int round = 0; round < 10; ++round) {
        get<QPushButton>(&screen, "cmdPrint")->click();
        QString name;
        const QString dump = printed(&screen, &name);
        QCOMPARE(name, u"rptTBC2"_s);
        QCOMPARE(dump.count(u"barcode"_s), 4); // two rows of two, the last half empty
        QCOMPARE(dump.count(u"\"A12\""_s), 3);
        // A single B123 here would mean that this desk had printed rows belonging to the other
        // one.
        QVERIFY(!dump.contains(u"B123"_s));
        QCOMPARE(dump.count(u"\"AL-SHIFA CLINIC\""_s), 3);
    }
    // The row counts below are final only once the other desk has stopped printing.
    QVERIFY(other.waitForFinished(120000));
    QCOMPARE(other.exitStatus(), QProcess::NormalExit);
    QCOMPARE(other.exitCode(), 0);
    // Ten prints of two rows leave 2 rows for desk-a, not 20: a print replaces the rows of its own
    // desk and leaves the other desk's in place.
    QCOMPARE(
        queryRows(db(), u"SELECT CompN, COUNT(*) FROM General GROUP BY CompN ORDER BY CompN"_s),
        (QStringList {u"desk-a|2"_s, u"desk-b|3"_s}));
}

void tst_StockScreens::aRefusedPrintShowsWhy()
{
    frmBC screen;
    // Slot 1 stays empty, which is no error; the message names slot 2, where the unknown code is.
    QTest::keyClicks(get<QLineEdit>(&screen, "txtCode2"), u"ZZ9"_s);
    get<QPushButton>(&screen, "cmdPrint")->click();
    QVERIFY(printed(&screen).isEmpty());
    QCOMPARE(m_messages->shown.size(), 1);
    QCOMPARE(m_messages->shown[0].icon, Messages::Icon::Critical);
    QCOMPARE(m_messages->shown[0].title, u"Bar Code Printing"_s);
    QCOMPARE(m_messages->shown[0].text,
        u"Slot 2: there is no item with the code \"ZZ9\". Nothing was printed."_s);
    // The code is checked before any label row is written, so a refused print leaves General
    // empty.
    QCOMPARE(CountRecords(db(), u"General"_s, {}), 0);
}

// Widgets need a QApplication, which QTEST_MAIN creates. The moc file is included because the
// Q_OBJECT class is declared in this source file and not in a header.
QTEST_MAIN(tst_StockScreens)
#include "tst_StockScreens.moc"
