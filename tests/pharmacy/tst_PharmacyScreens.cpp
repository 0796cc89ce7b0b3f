// The document views and the sale and purchase report screens, driven offscreen through their
// widgets, on the engine of this run.
#include "Clock.h"
#include "DataHelpers.h"
#include "InvoiceViewScreen.h"
#include "ListFillers.h"
#include "MainWindow.h"
#include "MedicineRights.h"
#include "MessageRecorder.h"
#include "PharmacyReportScreens.h"
#include "PurchaseScreen.h"
#include "Rights.h"
#include "SaleScreen.h"
#include "Schema.h"
#include "StockCard.h"
#include "TestDatabase.h"
#include "Widgets.h"
#include "report/ReportLauncher.h"
#include "report/ReportPreview.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QDir>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalSpy>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTimeEdit>

using namespace vireo;
using namespace vireo::test;
using namespace Qt::StringLiterals;

namespace {

// T has to be the widget's real class, since the caller goes on to use that class's own members.
// The name is the object name the screen gave the widget.
template<typename T> T *get(QWidget *screen, const char *name)
{
    return requireChild<T>(screen, name);
}

// Reads line edits only. Labels, combo boxes and grid cells are read through get() or cell().
QString text(QWidget *screen, const char *name)
{
    return get<QLineEdit>(screen, name)->text();
}

// Sends the key straight to the named field, so a function key such as F4 is tested as a user
// would press it with the cursor in that field.
void key(QWidget *screen, const char *name, int keyCode)
{
    QTest::keyClick(get<QLineEdit>(screen, name), Qt::Key(keyCode));
}

// Clears first because keyClicks types into whatever text is already there: with 2 in the field,
// typing 1 would not give 1. The closing Return is what submits the entry.
void enter(QWidget *screen, const char *name, const QString &typed)
{
    auto *field = get<QLineEdit>(screen, name);
    field->clear();
    QTest::keyClicks(field, typed);
    QTest::keyClick(field, Qt::Key_Return);
}

// A QTableWidget returns null for a cell that was never filled or lies outside the grid. Reading
// that as empty text lets a comparison fail with a message instead of crashing the run.
QString cell(QWidget *screen, const char *grid, int row, int column)
{
    const QTableWidgetItem *item = get<QTableWidget>(screen, grid)->item(row, column);
    return item ? item->text() : QString();
}

// The preview a print opened, closed again; its report's name.
QString previewedReport(QWidget *screen)
{
    // Searches below the given screen, so a preview opened by another screen is not picked up.
    // With no preview the result is an empty name, which fails the caller's comparison.
    auto *preview = screen->findChild<report::ReportPreview *>(u"ReportPreview"_s);
    if (!preview)
        return {};
    // The name is copied out before the preview is closed and handed over for deletion.
    const QString name = preview->layout().name;
    // deleteLater leaves the object in place until events are processed. Without its object name
    // the closed preview can no longer be found, so a second call on the same screen cannot report
    // the old print again.
    preview->setObjectName(QString());
    preview->close();
    preview->deleteLater();
    return name;
}

// An xlsx file is a zip archive, and -p writes one member to standard output with no file
// extracted. This needs the unzip program on the machine; if it cannot start, the result is empty
// and the checks for expected content fail.
QString unzip(const QString &path, const QString &member)
{
    QProcess process;
    process.start(u"unzip"_s, {u"-p"_s, path, member});
    process.waitForFinished(30000);
    return QString::fromUtf8(process.readAllStandardOutput());
}

} // namespace

// Qt Test runs the private slots in the order declared, with init() before and cleanup() after
// each one, so a test starts from a new database, full rights and no recorded messages. Tests that
// need invoices or purchases call documents() first, and do so before building a screen, because
// the views read their highest document when they open. Screens are driven by object name through
// the helpers above, and messages are checked in the recorder.
class tst_PharmacyScreens : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void anEmptyInvoiceViewShowsZero();
    void theInvoiceViewPagesByItsKeys();
    void theInvoiceViewsCommands();
    void aFailingRefreshStopsTheClock();
    void thePurchaseViews();
    void theSaleReportScreen();
    void theSummarySwitch();
    void patientsAreListedAsTheyAreTyped();
    void exportingTheSaleList();
    void thePurchaseReportScreen();
    void reportButtonsFollowTheirRights();
    void aReadOnlyRoleDrivesBothReportScreens();
    void theViewsHandTheirDocumentsToTheEntryScreens();

private:
    // The tests write their rows through the shared connection, which init() points at the new
    // test database.
    Database &db() { return SharedConnection(); }
    void documents();
    // Replaced for each test. It has to outlast the shared connection, which is opened on its
    // address.
    std::unique_ptr<TestDatabase> m_test;
    std::unique_ptr<MessageRecorder> m_messages;
    // Unlike the database, the two temporary folders last as long as the test object, so their
    // contents carry over from one test to the next.
    QTemporaryDir m_home;
    QTemporaryDir m_exports;
    // Paths passed to the export's open hook, in order; emptied by init().
    QStringList m_opened;
};

void tst_PharmacyScreens::init()
{
    qputenv("VIREO_COMPUTER_NAME", "counter-1");
    qputenv("VIREO_HOME", m_home.path().toUtf8());
    m_test = std::make_unique<TestDatabase>();
    // The tables are created through the test database's own connection, before the shared
    // connection is opened on the same address.
    schema::initDatabase(m_test->db(), {u"/tmp/"_s, {}, QDate(2026, 12, 14)});
    SharedConnection().open(m_test->url());
    // Expected values depend on this moment: the sale report's default range runs from 1 to 14
    // December, and the invoice view's clock reads 11:00:00 AM.
    Clock::setFixed(QDateTime(QDate(2026, 12, 14), QTime(11, 0)));
    m_messages = std::make_unique<MessageRecorder>();
    currentUser().id = 1;
    currentUser().name = u"Asma"_s;
    // Rights are emptied before all of the medicine rights are granted, so a right switched off by
    // the previous test does not linger. Tests take single rights away from this full set.
    currentUser().rights = {};
    grantAllMedicineRights();
    m_opened.clear();
    // The numbers 7 and 123 differ in length, and the stock rows below refer to them in CMP:
    // Panadol belongs to Abbott and Vitamin C to Getz.
    db().exec(u"INSERT INTO Company (ID, Name) VALUES (7, 'Abbott'), (123, 'Getz')"_s);
    db().exec(u"INSERT INTO Supplier (SID, Name, Balance) VALUES (4, 'Medi Traders', 2500.5)"_s);
    db().exec(u"INSERT INTO Stock (Code, Name, CMP, Pack) VALUES ('PAN', 'Panadol', 7, 10), "
              "('VIT', 'Vitamin C', 123, 10)"_s);
    // Patient numbers 1 and 123456 share their first digit, so typing 1234 can match only the
    // second.
    db().exec(u"INSERT INTO Patients (PID, PName, Address) VALUES (1, 'Ali Raza', 'Lahore'), "
              "(123456, 'Sara Khan', 'Multan')"_s);
}

void tst_PharmacyScreens::cleanup()
{
    // Screens a test built on the stack are already destroyed by now, even after a failed check,
    // because a failing QCOMPARE or QVERIFY returns from the test function.
    for (QWidget *widget : QApplication::topLevelWidgets())
        widget->deleteLater();
    QCoreApplication::processEvents();
    m_messages.reset();
    // The shared connection is closed before the test database it is connected to is released.
    SharedConnection().close();
    m_test.reset();
}

// Invoices 1 and 2 (Dec 10 and 11), a return of invoice 1, a purchase of three lines of 10.40
// and a purchase return.
void tst_PharmacyScreens::documents()
{
    // The dates matter to the report tests: a range of 11 to 12 December takes in invoice 2 and
    // the return, and leaves out invoice 1.
    db().exec(u"INSERT INTO InvM (InvNo, RNDT, Dat, InvTime, PID, Net, Total) VALUES "
              "(1, 'a1', '2026-12-10', '10:00:00', 1, 100, 100), "
              "(2, 'a2', '2026-12-11', '12:30:00', 123456, 60, 60)"_s);
    db().exec(u"INSERT INTO Invoice (InvNo, SNO, Code, Name, STP, Qty, Units, Net, Profit) VALUES "
              "(1, 1, 'PAN', 'Panadol', 50, 2, 0, 100, 20), (2, 1, 'VIT', 'Vitamin C', 20, 3, 0, "
              "60, 6), (2, 2, 'PAN', 'Panadol', 50, 0, 5, 25, 5)"_s);
    // Invoice 2 has two lines, 60 and 25, so its header is raised from 60 to 85 to agree with
    // them.
    db().exec(u"UPDATE InvM SET Net = 85, Total = 85 WHERE InvNo = 2"_s);
    db().exec(u"INSERT INTO InvR (InvNo, RNDT, Dat, InvTime, PID, Net) VALUES "
              "(1, 'r1', '2026-12-12', '09:00:00', 1, 50)"_s);
    db().exec(u"INSERT INTO InvoiceR (InvNo, SNO, Code, Name, STP, Qty, Units, Net, Profit) "
              "VALUES (1, 1, 'PAN', 'Panadol', 50, 1, 0, 50, 10)"_s);
    // RefNO is left out and stays null. The purchase view shows it as 0, and its test checks that
    // the null is still there afterwards.
    db().exec(u"INSERT INTO PurchM (Crd, RNDT, Dat, SID) VALUES (1, 'p1', '2026-12-02', 4)"_s);
    // Three lines of 10.40 add up to 31.20, and the second also carries a bonus of 1. The return
    // below takes back 10.40, leaving 20.80 for the purchase report.
    db().exec(u"INSERT INTO Purchase (Crd, SNO, Code, Name, TP, Qty, Bon, Net) VALUES "
              "(1, 1, 'PAN', 'Panadol', 10.4, 1, 0, 10.4), (1, 2, 'VIT', 'Vitamin C', 10.4, 1, "
              "1, 10.4), (1, 3, 'PAN', 'Panadol', 10.4, 1, 0, 10.4)"_s);
    db().exec(u"INSERT INTO PRetM (Crd, RNDT, Dat, SID) VALUES (1, 'q1', '2026-12-05', 4)"_s);
    db().exec(u"INSERT INTO PReturn (Crd, SNO, Code, Name, TP, Qty, Bon, Net) VALUES "
              "(1, 1, 'PAN', 'Panadol', 10.4, 1, 0, 10.4)"_s);
}

// documents() is not called, so there is no invoice to show. The view has to open with 0 as its
// number, ignore the Up key without a message, and still start its refresh.
void tst_PharmacyScreens::anEmptyInvoiceViewShowsZero()
{
    frmInvVw view;
    QCOMPARE(view.windowTitle(), u"Invoice View"_s);
    QCOMPARE(text(&view, "txtInvNo"), u"0"_s);
    QCOMPARE(get<QTableWidget>(&view, "grdLines")->rowCount(), 0);
    QCOMPARE(text(&view, "txtTotal"), u"0.00"_s);
    QCOMPARE(get<QLabel>(&view, "lblItems")->text(), u"Total Items : 0"_s);
    key(&view, "txtInvNo", Qt::Key_Up);
    QCOMPARE(text(&view, "txtInvNo"), u"0"_s);
    QVERIFY(m_messages->shown.isEmpty());
    QVERIFY(view.isRefreshing());
}

void tst_PharmacyScreens::theInvoiceViewPagesByItsKeys()
{
    documents();
    frmInvVw view;
    QCOMPARE(text(&view, "txtInvNo"), u"2"_s); // the highest, shown when it opens
    QCOMPARE(text(&view, "txtCustomer"), u"Sara Khan"_s);
    QCOMPARE(text(&view, "txtPID"), u"123456"_s);
    QCOMPARE(text(&view, "txtDate"), u"11-Dec-2026"_s);
    QCOMPARE(text(&view, "txtTime"), u"12:30:00"_s);
    QCOMPARE(text(&view, "txtTotal"), u"85.00"_s);
    QCOMPARE(get<QLabel>(&view, "lblItems")->text(), u"Total Items : 2"_s);
    // The profit of the whole invoice is the sum of its lines: 6 + 5 = 11.00.
    QCOMPARE(get<QLabel>(&view, "lblInvProfit")->text(), u"Inv                : 11.00"_s);
    // Moving to the second row is enough to update the item profit, here the 5 of the Panadol
    // line.
    get<QTableWidget>(&view, "grdLines")->setCurrentCell(1, 1);
    QCOMPARE(get<QLabel>(&view, "lblItemProfit")->text(), u"Item             : 5.00"_s);

    key(&view, "txtInvNo", Qt::Key_Up); // the highest: nothing happens
    QCOMPARE(text(&view, "txtInvNo"), u"2"_s);
    key(&view, "txtInvNo", Qt::Key_Down);
    QCOMPARE(text(&view, "txtInvNo"), u"1"_s);
    QCOMPARE(text(&view, "txtCustomer"), u"Ali Raza"_s);
    QCOMPARE(cell(&view, "grdLines", 0, 2), u"Panadol"_s);
    key(&view, "txtInvNo", Qt::Key_Down); // 1 is the lowest
    QCOMPARE(text(&view, "txtInvNo"), u"1"_s);
    key(&view, "txtInvNo", Qt::Key_Up);
    QCOMPARE(text(&view, "txtInvNo"), u"2"_s);
    enter(&view, "txtInvNo", u"1"_s);
    QCOMPARE(text(&view, "txtCustomer"), u"Ali Raza"_s);
    enter(&view, "txtInvNo", u"99"_s); // no such invoice: the shown one stays
    QCOMPARE(text(&view, "txtCustomer"), u"Ali Raza"_s);
    QCOMPARE(view.shownNumber(), 1);
    QVERIFY(m_messages->shown.isEmpty());

    // The return view numbers its own documents: it opens on return 1 although the highest invoice
    // is 2.
    frmInvRVw returns;
    QCOMPARE(returns.windowTitle(), u"Invoice Return View"_s);
    QCOMPARE(get<QLabel>(&returns, "lblHeading")->text(), u"Invoice Return View"_s);
    // isVisibleTo asks whether the button would show if the screen did. The screen is never shown
    // here, so isVisible would be false for every widget and prove nothing.
    QVERIFY(!get<QPushButton>(&returns, "cmdReturn")->isVisibleTo(&returns));
    QCOMPARE(text(&returns, "txtInvNo"), u"1"_s);
    QCOMPARE(text(&returns, "txtTotal"), u"50.00"_s);
}

void tst_PharmacyScreens::theInvoiceViewsCommands()
{
    documents();
    frmInvVw view;
    // The spies must be connected before the clicks, as they record only what is emitted
    // afterwards.
    QSignalSpy edits(&view, &InvoiceViewScreen::editRequested);
    QSignalSpy returns(&view, &InvoiceViewScreen::returnRequested);
    QSignalSpy closes(&view, &InvoiceViewScreen::closeRequested);
    get<QPushButton>(&view, "cmdEdit")->click();
    QCOMPARE(edits.size(), 1);
    // The signal carries the number of the invoice on show, which is 2, the highest, since nothing
    // has been paged.
    QCOMPARE(edits.at(0).at(0).toLongLong(), 2);
    get<QPushButton>(&view, "cmdReturn")->click();
    QCOMPARE(returns.size(), 1);
    QCOMPARE(returns.at(0).at(0).toLongLong(), 2);

    // Printed as the counter prints it; with no printer the preview says so.
    key(&view, "txtInvNo", Qt::Key_F4);
    QCOMPARE(previewedReport(&view), u"rptInvTherm1"_s);
    // One message in total, so the edit and return clicks before the print raised none.
    QCOMPARE(m_messages->shown.size(), 1);
    QCOMPARE(m_messages->shown[0].title, u"Printer"_s);
    QCOMPARE(m_messages->shown[0].text, report::NoPrinterText);
    key(&view, "txtInvNo", Qt::Key_F8);
    QCOMPARE(closes.size(), 1);

    // Without their rights the buttons are off, and the commands refuse when run.
    m_messages->shown.clear();
    currentUser().rights.set(pharmacy::MedicineSection, Flag::REDT, false);
    currentUser().rights.set(pharmacy::MedicineSection, Flag::RB, false);
    currentUser().rights.set(pharmacy::MedicineSection, Flag::RRPt, false);
    // A new view is built because the rights have just changed, and the check is on the buttons as
    // they stand when a screen opens.
    frmInvVw limited;
    QVERIFY(!get<QPushButton>(&limited, "cmdEdit")->isEnabled());
    QVERIFY(!get<QPushButton>(&limited, "cmdReturn")->isEnabled());
    QVERIFY(!get<QPushButton>(&limited, "cmdPrint")->isEnabled());
    QSignalSpy refusedEdits(&limited, &InvoiceViewScreen::editRequested);
    // A disabled button ignores click(), so the commands are called directly through member
    // pointers. This checks that each command tests the right itself and does not rely on its
    // button being off.
    for (auto command :
        {&InvoiceViewScreen::edit, &InvoiceViewScreen::makeReturn, &InvoiceViewScreen::print})
        (limited.*command)();
    QCOMPARE(refusedEdits.size(), 0);
    QCOMPARE(m_messages->shown.size(), 3);
    for (const MessageRecorder::Shown &shown : std::as_const(m_messages->shown)) {
        QCOMPARE(shown.title, refusalTitle(Refusal::NotGranted));
        QCOMPARE(shown.text, refusalText(Refusal::NotGranted));
    }
    // Showing the invoice left this workstation's scratch rows alone.
    QCOMPARE(CountRecords(db(), u"TempInv"_s, {}), 0);
}

void tst_PharmacyScreens::aFailingRefreshStopsTheClock()
{
    documents();
    frmInvVw view;
    QVERIFY(view.isRefreshing());
    // An invoice added behind the open view's back. The next refresh has to find it as the new
    // highest number.
    db().exec(u"INSERT INTO InvM (InvNo, RNDT, Dat, InvTime, PID) VALUES "
              "(3, 'a3', '2026-12-14', '10:59:00', 1)"_s);
    // Called directly, so the test does not wait for a timer.
    view.refreshClock();
    QCOMPARE(get<QLabel>(&view, "lblHighest")->text(), u"3"_s);
    QCOMPARE(get<QLabel>(&view, "lblClock")->text(), u"11:00:00 AM"_s);
    // With the table renamed away, the refresh query fails on whichever engine the run uses.
    db().exec(u"ALTER TABLE InvM RENAME TO InvMAway"_s);
    view.refreshClock();
    // The name is restored before the checks, because a failing check leaves the function at once.
    db().exec(u"ALTER TABLE InvMAway RENAME TO InvM"_s);
    QCOMPARE(m_messages->shown.size(), 1);
    QCOMPARE(m_messages->shown[0].title, u"Error"_s);
    QCOMPARE(m_messages->shown[0].icon, Messages::Icon::Critical);
    // The refresh must be off after the error; otherwise the same message would come back at each
    // tick.
    QVERIFY(!view.isRefreshing());
}

void tst_PharmacyScreens::thePurchaseViews()
{
    documents();
    frmPurchVw view;
    QCOMPARE(view.windowTitle(), u"Purchase View"_s);
    QCOMPARE(text(&view, "txtCard"), u"1"_s);
    QCOMPARE(text(&view, "txtSupplier"), u"Medi Traders"_s);
    QCOMPARE(text(&view, "txtBalance"), u"2500.50"_s);
    QCOMPARE(text(&view, "txtRef"), u"0"_s);
    QCOMPARE(text(&view, "txtDate"), u"02-Dec-2026"_s);
    // The three lines of 10.40 give 31.20.
    QCOMPARE(text(&view, "txtTotal"), u"31.20"_s);
    QCOMPARE(get<QLabel>(&view, "lblItems")->text(), u"Total Items : 3"_s);
    QCOMPARE(get<QPushButton>(&view, "cmdEdit")->text(), u"Edit Purchase"_s);
    QCOMPARE(get<QPushButton>(&view, "cmdExit")->text(), u"&Exit  (F8)"_s);
    QSignalSpy edits(&view, &PurchaseViewScreen::editRequested);
    get<QPushButton>(&view, "cmdEdit")->click();
    QCOMPARE(edits.size(), 1);
    key(&view, "txtCard", Qt::Key_F4);
    QCOMPARE(previewedReport(&view), u"rptPurch"_s);
    QCOMPARE(CountRecords(db(), u"PurchM"_s, u"RefNO IS NULL"_s), 1); // the view writes nothing

    frmPurchRetVw back;
    // Both purchase views have the same window title, so the heading is what tells them apart. Its
    // two spaces before View are part of the expected text.
    QCOMPARE(back.windowTitle(), u"Purchase View"_s);
    QCOMPARE(get<QLabel>(&back, "lblHeading")->text(), u"Purchase Return  View"_s);
    QCOMPARE(get<QPushButton>(&back, "cmdEdit")->text(), u"Edit"_s);
    QCOMPARE(text(&back, "txtTotal"), u"10.40"_s);
    // Here the print goes through F6, while the purchase view above was printed with F4.
    key(&back, "txtCard", Qt::Key_F6);
    QCOMPARE(previewedReport(&back), u"rptPurchRet"_s);

    // The rights are taken away before the view is built, and the checks look at the state it
    // opens in.
    currentUser().rights.set(pharmacy::MedicineSection, Flag::RRPt, false);
    currentUser().rights.set(pharmacy::MedicineSection, Flag::RF, false);
    frmPurchVw limited;
    QVERIFY(!get<QLineEdit>(&limited, "txtCard")->isEnabled());
    QVERIFY(!get<QPushButton>(&limited, "cmdPrint")->isEnabled());
    QVERIFY(!get<QPushButton>(&limited, "cmdEdit")->isEnabled());
}

void tst_PharmacyScreens::theSaleReportScreen()
{
    documents();
    frmSale screen;
    QCOMPARE(screen.windowTitle(), u"Sale Report"_s);
    // The default range starts on the first of the month of the fixed clock and ends on its day,
    // with times covering the whole day from 00:00:00 to 23:59:59.
    QCOMPARE(get<QDateEdit>(&screen, "dtFrom")->date(), QDate(2026, 12, 1));
    QCOMPARE(get<QDateEdit>(&screen, "dtTo")->date(), QDate(2026, 12, 14));
    QCOMPARE(get<QTimeEdit>(&screen, "tmFrom")->time(), QTime(0, 0, 0));
    QCOMPARE(get<QTimeEdit>(&screen, "tmTo")->time(), QTime(23, 59, 59));
    QCOMPARE(text(&screen, "txtTo"), u"2"_s);
    // A filter's frame stays disabled until its box is ticked, as the date filter shows further
    // down.
    for (const char *frame : {"fraDate", "fraInvoice", "fraCompany", "fraPatient", "fraItem"})
        QVERIFY(!get<QFrame>(&screen, frame)->isEnabled());
    QVERIFY(get<QRadioButton>(&screen, "optAll")->isChecked());
    auto *companies = get<QComboBox>(&screen, "cboCompany");
    QCOMPARE(companies->currentText(), u"Abbott      7"_s);
    // The company number is kept as item data under ItemKeyRole, so the key can be read without
    // taking the displayed text apart.
    QCOMPARE(companies->itemData(1, ItemKeyRole).toLongLong(), 123);

    get<QCheckBox>(&screen, "chkDate")->setChecked(true);
    QVERIFY(get<QFrame>(&screen, "fraDate")->isEnabled());
    get<QDateEdit>(&screen, "dtFrom")->setDate(QDate(2026, 12, 11));
    get<QDateEdit>(&screen, "dtTo")->setDate(QDate(2026, 12, 12));
    get<QPushButton>(&screen, "cmdShow")->click();
    QVERIFY(m_messages->shown.isEmpty());
    auto *grid = get<QTableWidget>(&screen, "grdList");
    // Two lines of invoice 2 and one of the return. Column 0 exists with its header but is hidden,
    // which matters to the export, where it becomes column A.
    QCOMPARE(grid->rowCount(), 3);
    QCOMPARE(grid->columnCount(), 11);
    QVERIFY(grid->isColumnHidden(0));
    QCOMPARE(grid->horizontalHeaderItem(0)->text(), u"S.NO"_s);
    QCOMPARE(cell(&screen, "grdList", 2, 3), u"R"_s);
    // The return counts against the sales: net 60 + 25 - 50 = 35, profit 6 + 5 - 10 = 1, and units
    // 3 + 0 - 1 = 2. The 5 loose units of the Panadol line are not part of that last figure.
    QCOMPARE(text(&screen, "txtNetTotal"), u"35.00"_s);
    QCOMPARE(get<QLabel>(&screen, "lblSecond")->text(), u"Net Profit :"_s);
    QCOMPARE(text(&screen, "txtSecond"), u"1.00"_s);
    QCOMPARE(get<QLabel>(&screen, "lblUnits")->text(), u"Units : 2"_s);

    // An item typed shows its name; its code reaches the query as a value.
    get<QCheckBox>(&screen, "chkItem")->setChecked(true);
    // Typed in lower case, it still has to find the code VIT.
    QTest::keyClicks(get<QLineEdit>(&screen, "txtItem"), u"vit"_s);
    QCOMPARE(get<QLabel>(&screen, "lblItemName")->text(), u"Vitamin C"_s);
    get<QRadioButton>(&screen, "optGrouped")->setChecked(true);
    // The report button also refills the grid, without Show being pressed again. The date range
    // still applies, and grouping leaves one row for Vitamin C with its quantity of 3.
    get<QPushButton>(&screen, "cmdReport")->click();
    QCOMPARE(grid->rowCount(), 1);
    QCOMPARE(cell(&screen, "grdList", 0, 4), u"3"_s);
    QCOMPARE(previewedReport(&screen), u"rptSale2"_s);
}

void tst_PharmacyScreens::theSummarySwitch()
{
    documents();
    frmSale screen;
    // The boxes are ticked first so that the test can see the summary clear them as well as
    // disable them.
    for (const char *tick : {"chkCompany", "chkItem"})
        get<QCheckBox>(&screen, tick)->setChecked(true);
    get<QRadioButton>(&screen, "optSummary")->setChecked(true);
    for (const char *tick : {"chkCompany", "chkItem"}) {
        QVERIFY(!get<QCheckBox>(&screen, tick)->isChecked());
        QVERIFY(!get<QCheckBox>(&screen, tick)->isEnabled());
    }
    QVERIFY(!get<QFrame>(&screen, "fraItemKind")->isVisibleTo(&screen));
    get<QPushButton>(&screen, "cmdShow")->click();
    // The summary has one row per document: two invoices and one return.
    QCOMPARE(get<QTableWidget>(&screen, "grdList")->rowCount(), 3);
    QCOMPARE(get<QLabel>(&screen, "lblSecond")->text(), u"Gross:"_s);
    // 100 + 85 - 50 = 135. The second total changes its meaning with the mode, from net profit to
    // gross, so its label is checked along with it.
    QCOMPARE(text(&screen, "txtSecond"), u"135.00"_s);
    QCOMPARE(text(&screen, "txtNetTotal"), u"135.00"_s);
    QCOMPARE(get<QLabel>(&screen, "lblUnits")->text(), QString());
    // Going back to the item mode must make the item filters available again.
    get<QRadioButton>(&screen, "optItemWise")->setChecked(true);
    QVERIFY(get<QCheckBox>(&screen, "chkCompany")->isEnabled());
    QVERIFY(get<QFrame>(&screen, "fraItemKind")->isVisibleTo(&screen));
}

void tst_PharmacyScreens::patientsAreListedAsTheyAreTyped()
{
    documents();
    frmSale screen;
    auto *patients = get<QComboBox>(&screen, "cboPatient");
    QCOMPARE(patients->count(), 0); // nothing is read when the screen opens
    get<QCheckBox>(&screen, "chkPatient")->setChecked(true);
    // The patient list is filled by a search on the typed digits: 1234 begins 123456 and does not
    // match patient 1. Refilling the list must leave the typed text as it was, which currentText
    // confirms.
    QTest::keyClicks(patients->lineEdit(), u"1234"_s);
    QCOMPARE(patients->count(), 1);
    QCOMPARE(patients->itemText(0), u"123456      Sara Khan"_s);
    QCOMPARE(patients->currentText(), u"1234"_s);
    // Picking the entry selects patient 123456, whose invoice 2 has two lines.
    patients->setCurrentIndex(0);
    get<QPushButton>(&screen, "cmdShow")->click();
    QCOMPARE(get<QTableWidget>(&screen, "grdList")->rowCount(), 2);

    // A number typed whole is taken; text that is no patient is refused and lists nothing.
    patients->setEditText(u"1"_s);
    get<QPushButton>(&screen, "cmdShow")->click();
    QCOMPARE(get<QTableWidget>(&screen, "grdList")->rowCount(), 2);
    // Patient 1 also has two rows, an invoice line and a return line, so the row count alone would
    // not show that the patient changed. The item name of the first row does.
    QCOMPARE(cell(&screen, "grdList", 0, 5), u"Panadol"_s);
    QVERIFY(m_messages->shown.isEmpty());
    patients->setEditText(u"Nobody"_s);
    get<QPushButton>(&screen, "cmdShow")->click();
    QCOMPARE(m_messages->shown.size(), 1);
    QCOMPARE(m_messages->shown[0].title, u"Error"_s);
    QCOMPARE(m_messages->shown[0].text,
        u"Choose a patient from the list, or type a patient number: \"Nobody\" is not one."_s);
    // A well-formed number with no patient behind it gets a message of its own. The earlier
    // refusal is still in the recorder, so the last message is the one compared.
    patients->setEditText(u"77"_s);
    get<QPushButton>(&screen, "cmdShow")->click();
    QCOMPARE(m_messages->shown.last().text, u"There is no patient with the number 77."_s);
}

void tst_PharmacyScreens::exportingTheSaleList()
{
    documents();
    frmSale screen;
    // The test names this folder but does not create it, so the export has to.
    const QString folder = m_exports.filePath(u"exports"_s);
    // The hooks stand in for the export folder and for opening the finished file: the path is
    // recorded and no program is started.
    screen.setExportHooks({[&] { return folder; },
        [&](const QString &path) {
            m_opened << path;
        }});
    // Nothing has been listed yet, so the export must refuse and must not reach the open hook.
    get<QPushButton>(&screen, "cmdExport")->click();
    QCOMPARE(m_messages->shown.size(), 1);
    QCOMPARE(m_messages->shown[0].icon, Messages::Icon::Critical);
    QCOMPARE(m_messages->shown[0].text, u"Zero records to export"_s);
    QVERIFY(m_opened.isEmpty());

    // One row: a header row and one data row, A to K.
    m_messages->shown.clear();
    // The return is also numbered 1, so limiting the numbers to 1 is not enough to get a single
    // row. Choosing sales only leaves it out.
    get<QCheckBox>(&screen, "chkInvoice")->setChecked(true);
    get<QLineEdit>(&screen, "txtTo")->setText(u"1"_s);
    get<QRadioButton>(&screen, "optSale")->setChecked(true);
    get<QPushButton>(&screen, "cmdShow")->click();
    QCOMPARE(get<QTableWidget>(&screen, "grdList")->rowCount(), 1);
    get<QPushButton>(&screen, "cmdExport")->click();
    QVERIFY(m_messages->shown.isEmpty());
    QCOMPARE(m_opened.size(), 1);
    const QString path = m_opened[0];
    QVERIFY(path.startsWith(folder));
    QVERIFY(path.endsWith(u".xlsx"_s));
    // Texts and numbers are stored apart in a workbook: headers, dates and codes are looked up in
    // the shared strings, quantities and amounts in the sheet itself.
    const QString sheet = unzip(path, u"xl/worksheets/sheet1.xml"_s);
    const QString strings = unzip(path, u"xl/sharedStrings.xml"_s);
    const QString styles = unzip(path, u"xl/styles.xml"_s);
    // A to K are the grid's 11 columns, including the hidden S.NO, and rows 1 and 2 are the header
    // and the one data row. No totals row follows.
    QVERIFY(sheet.contains(u"<dimension ref=\"A1:K2\"/>"_s));
    QVERIFY(!sheet.contains(u"r=\"A3\""_s));
    for (const QString &header :
        {u"S.NO"_s, u"Dated"_s, u"InvNo"_s, u"NetAmt"_s, u"10-12-2026"_s, u"PAN"_s})
        QVERIFY2(strings.contains(header), qPrintable(header));
    // S.NO in A, the invoice number, quantities and amounts as numbers.
    for (const QString &number :
        {u"<c r=\"A2\" s=\"2\"><v>1</v>"_s, u"<v>100</v>"_s, u"<v>20</v>"_s})
        QVERIFY2(sheet.contains(number), qPrintable(number + u" in "_s + sheet));
    // A cell that points to a shared string also carries a type attribute, so this exact pattern
    // would appear only if the code had been written as a plain number.
    QVERIFY(!sheet.contains(u"<c r=\"E2\" s=\"3\"><v>"_s)); // the code stays text
    QVERIFY(styles.contains(u"<b/>"_s));
    QVERIFY(styles.contains(u"style=\"thin\""_s));
    QVERIFY(styles.contains(u"style=\"hair\""_s));

    // A second export is a new file; the first stays.
    get<QPushButton>(&screen, "cmdExport")->click();
    QCOMPARE(m_opened.size(), 2);
    QVERIFY(m_opened[1] != m_opened[0]);
    QVERIFY(QFile::exists(m_opened[0]));
    QVERIFY(QFile::exists(m_opened[1]));
    QVERIFY(!get<QWidget>(&screen, "prgExport")->isVisible());
}

void tst_PharmacyScreens::thePurchaseReportScreen()
{
    documents();
    frmPurchRep screen;
    QCOMPARE(screen.windowTitle(), u"Purchase Report"_s);
    QCOMPARE(text(&screen, "txtItem"), u"00"_s);
    QCOMPARE(text(&screen, "txtTo"), u"1"_s);
    // The purchase report puts the number before the name, the reverse of the sale report's
    // company list.
    QCOMPARE(get<QComboBox>(&screen, "cboCompany")->currentText(), u"7      Abbott"_s);
    QCOMPARE(get<QComboBox>(&screen, "cboSupplier")->currentText(), u"4      Medi Traders"_s);
    get<QPushButton>(&screen, "cmdShow")->click();
    // No filter is ticked, so all three purchase lines and the return line are listed. The return
    // is subtracted from the total: 31.20 - 10.40 = 20.80.
    QCOMPARE(get<QTableWidget>(&screen, "grdList")->rowCount(), 4);
    QCOMPARE(text(&screen, "txtNetTotal"), u"20.80"_s);
    QCOMPARE(get<QLabel>(&screen, "lblUnits")->text(), u"Units : 3"_s);
    get<QRadioButton>(&screen, "optSummarized")->setChecked(true);
    get<QPushButton>(&screen, "cmdReport")->click();
    QCOMPARE(get<QTableWidget>(&screen, "grdList")->rowCount(), 2);
    QCOMPARE(previewedReport(&screen), u"rptPurchRep2"_s);

    QVERIFY(!screen.isWide());
    auto *grid = get<QTableWidget>(&screen, "grdList");
    // The signal is emitted directly, which avoids working out a mouse position on a screen that
    // is not shown. The same signal widens the grid and, the second time, restores it.
    emit grid->cellDoubleClicked(0, 1);
    QVERIFY(screen.isWide());
    QVERIFY(grid->font().bold());
    // Widening hides the filters but keeps Show within reach.
    QVERIFY(!get<QCheckBox>(&screen, "chkDate")->isVisibleTo(&screen));
    QVERIFY(get<QPushButton>(&screen, "cmdShow")->isVisibleTo(&screen));
    emit grid->cellDoubleClicked(0, 1);
    QVERIFY(!screen.isWide());
    QVERIFY(get<QCheckBox>(&screen, "chkDate")->isVisibleTo(&screen));
    QVERIFY(!get<QWidget>(&screen, "prgExport")->isVisibleTo(&screen));
}

void tst_PharmacyScreens::reportButtonsFollowTheirRights()
{
    // RC governs the sale report and RD the purchase report. With RC off, the purchase buttons
    // must stay enabled.
    currentUser().rights.set(pharmacy::MedicineSection, Flag::RC, false);
    frmSale sale;
    frmPurchRep purchase;
    for (const char *button : {"cmdShow", "cmdReport", "cmdExport"}) {
        QVERIFY(!get<QPushButton>(&sale, button)->isEnabled());
        QVERIFY(get<QPushButton>(&purchase, button)->isEnabled());
    }
    // RC is given back first, so that RD alone accounts for the disabled purchase buttons.
    currentUser().rights.set(pharmacy::MedicineSection, Flag::RC, true);
    currentUser().rights.set(pharmacy::MedicineSection, Flag::RD, false);
    frmPurchRep refused;
    for (const char *button : {"cmdShow", "cmdReport", "cmdExport"})
        QVERIFY(!get<QPushButton>(&refused, button)->isEnabled());
    // Called past the disabled button, showList must refuse by itself with a message.
    refused.showList();
    QCOMPARE(m_messages->shown.size(), 1);
    QCOMPARE(m_messages->shown[0].text, refusalText(Refusal::NotGranted));
}

void tst_PharmacyScreens::aReadOnlyRoleDrivesBothReportScreens()
{
    // SQLite has no roles, so there is nothing to test on that engine.
    if (db().dialect().isSQLite())
        QSKIP("roles are a server's");
    documents();
    // Roles belong to the whole server and not to one database, so the process number keeps runs
    // on the same server from colliding.
    const QString role = u"screen_reader_%1"_s.arg(QCoreApplication::applicationPid());
    db().exec(u"DROP ROLE IF EXISTS "_s + role);
    db().exec(u"CREATE ROLE "_s + role + u" LOGIN"_s);
    // The grant covers the tables that exist at this moment, so it comes after the schema is
    // built. With SELECT alone, any write a report tried would fail.
    db().exec(u"GRANT SELECT ON ALL TABLES IN SCHEMA public TO "_s + role);
    ConnectionUrl url = m_test->url();
    url.user = role;
    url.password.clear();
    // From here the screens work as the restricted role. The test database's own address is
    // unchanged and is used later to return.
    SharedConnection().open(url, IfMissing::Refuse);
    {
        // The inner block destroys both screens before the shared connection is switched back.
        frmSale sale;
        get<QPushButton>(&sale, "cmdShow")->click();
        get<QPushButton>(&sale, "cmdReport")->click();
        QCOMPARE(previewedReport(&sale), u"rptSale"_s);
        get<QRadioButton>(&sale, "optSummary")->setChecked(true);
        get<QPushButton>(&sale, "cmdShow")->click();
        QCOMPARE(get<QTableWidget>(&sale, "grdList")->rowCount(), 3);
        frmPurchRep purchase;
        get<QPushButton>(&purchase, "cmdShow")->click();
        get<QPushButton>(&purchase, "cmdReport")->click();
        QCOMPARE(previewedReport(&purchase), u"rptPurchRep"_s);
        QCOMPARE(get<QTableWidget>(&purchase, "grdList")->rowCount(), 4);
    }
    QStringList texts;
    for (const MessageRecorder::Shown &shown : std::as_const(m_messages->shown))
        texts << shown.title + u": "_s + shown.text;
    // The two printer notices come from the two previews. A denied query or write reported by a
    // screen would add another entry to this list.
    QCOMPARE(texts,
        QStringList(
            {u"Printer: "_s + report::NoPrinterText, u"Printer: "_s + report::NoPrinterText}));
    // The clean-up needs the owner's connection again. PostgreSQL will not drop a role that still
    // holds privileges, so they are revoked before the role is dropped.
    SharedConnection().open(m_test->url());
    db().exec(u"REVOKE ALL ON ALL TABLES IN SCHEMA public FROM "_s + role);
    db().exec(u"DROP ROLE "_s + role);
}

void tst_PharmacyScreens::theViewsHandTheirDocumentsToTheEntryScreens()
{
    documents();
    MainWindow window;
    window.open(u"frmInvVw"_s);
    auto *invoices = window.findChild<InvoiceViewScreen *>(u"frmInvVw"_s);
    QVERIFY(invoices);
    // The view opens on invoice 2, and one step down reaches 1. The edit below therefore shows
    // that the number on show is passed on, not the highest.
    key(invoices, "txtInvNo", Qt::Key_Down); // invoice 1
    get<QPushButton>(invoices, "cmdEdit")->click();
    // The test never opens the sale screen itself; the Edit click must have made the main window
    // do it.
    auto *sale = window.findChild<SaleScreen *>(u"frmInv"_s);
    QVERIFY(sale);
    QCOMPARE(sale->document().loadedNumber(), 1);
    QCOMPARE(get<QLineEdit>(sale, "txtInvNo")->text(), u"1"_s);

    get<QPushButton>(invoices, "cmdReturn")->click();
    auto *back = window.findChild<SaleScreen *>(u"frmInvR"_s);
    QVERIFY(back);
    // The return screen has received the lines of invoice 1 but no stored return, although a
    // return numbered 1 exists.
    QVERIFY(!back->document().isLoaded()); // a fresh return of the invoice's lines
    QCOMPARE(back->document().lines().size(), 1);
    QCOMPARE(back->document().lines().at(0).code, u"PAN"_s);

    window.open(u"frmInvRVw"_s);
    auto *returns = window.findChild<InvoiceViewScreen *>(u"frmInvRVw"_s);
    QVERIFY(returns);
    // Clears the unsaved return left by the previous step, so the return view's Edit starts from
    // an empty document. The same screen object is then expected to load return 1.
    back->clearDocument();
    get<QPushButton>(returns, "cmdEdit")->click();
    QCOMPARE(back->document().loadedNumber(), 1);

    window.open(u"frmPurchVw"_s);
    auto *cards = window.findChild<PurchaseViewScreen *>(u"frmPurchVw"_s);
    QVERIFY(cards);
    get<QPushButton>(cards, "cmdEdit")->click();
    auto *purchase = window.findChild<PurchaseScreen *>(u"frmPurch"_s);
    QVERIFY(purchase);
    QCOMPARE(get<QLineEdit>(purchase, "txtCard")->text(), u"1"_s);
    QVERIFY(get<QLineEdit>(purchase, "txtCard")->isReadOnly()); // loaded, locked again
    // At least three rather than exactly three, so the entry grid may hold further rows besides
    // the purchase's lines.
    QVERIFY(get<QTableWidget>(purchase, "grdLines")->rowCount() >= 3);

    window.open(u"frmPurchRetVw"_s);
    auto *cardReturns = window.findChild<PurchaseViewScreen *>(u"frmPurchRetVw"_s);
    QVERIFY(cardReturns);
    get<QPushButton>(cardReturns, "cmdEdit")->click();
    auto *purchaseReturn = window.findChild<PurchaseScreen *>(u"frmPurchRet"_s);
    QVERIFY(purchaseReturn);
    QCOMPARE(get<QLineEdit>(purchaseReturn, "txtCard")->text(), u"1"_s);

    window.open(u"frmSale"_s);
    window.open(u"frmPurchRep"_s);
    QVERIFY(window.findChild<frmSale *>(u"frmSale"_s));
    QVERIFY(window.findChild<frmPurchRep *>(u"frmPurchRep"_s));
    // The whole route through the views and entry screens must pass without a message. Collecting
    // the texts means a failure prints what was shown and not just a count.
    QStringList texts;
    for (const MessageRecorder::Shown &shown : std::as_const(m_messages->shown))
        texts << shown.title + u": "_s + shown.text;
    QCOMPARE(texts, QStringList());
}

// Builds the main function with an application object, which widgets need. The moc file is
// included below because the class with Q_OBJECT is declared in this source file and not in a
// header.
QTEST_MAIN(tst_PharmacyScreens)
#include "tst_PharmacyScreens.moc"
