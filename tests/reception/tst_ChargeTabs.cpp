// The registration screen's special diagnostics and general charges tabs, driven offscreen,
// on the engine of this run.
#include "ChargeTabs.h"
#include "Clock.h"
#include "DataHelpers.h"
#include "ExpenseBook.h"
#include "FakePrinters.h"
#include "MasterData.h"
#include "MessageRecorder.h"
#include "Rights.h"
#include "TestDatabase.h"
#include "TestWorkstation.h"
#include "Widgets.h"
#include "frmPatient.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QTableWidget>
#include <QTest>
#include <QToolButton>

using namespace vireo;
using namespace vireo::test;
using namespace Qt::StringLiterals;

// Works the two charge tabs of the registration screen: heads are added to their grids,
// discounted, saved to the ledger and loaded again. init() builds a new workstation, master data,
// rights and screen for each slot, and saveVisit() must come before anything can be billed, since
// the add and save buttons are disabled until then. addHead() and addCharge() fill the grids,
// column() reads them back, and the messages raised are checked through m_messages. The screen and
// db() work on the same shared connection, so a test can look at stored rows or alter them behind
// the screen.
class tst_ChargeTabs : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void anXrayAnUltrasoundAndTwoChargesAreBilledAndReloaded();
    void aDuplicateIsAskedAndAnotherSessionsLineStays();
    void theReceiptWaitsForTheSave();
    void withoutASavedVisitNothingIsBilled();

private:
    template<typename T> T *get(const char *name) { return requireChild<T>(m_screen.get(), name); }
    Database &db() { return SharedConnection(); }
    // Leaves a saved visit on the screen, which enables the tabs. The recorded messages are
    // cleared at the end, so a test counts just those raised after the save.
    void saveVisit()
    {
        get<QLineEdit>("txtName")->setText(u"AYESHA"_s);
        m_messages->answers = {Messages::Answer::Yes};
        get<QPushButton>("cmdSave")->click();
        m_messages->shown.clear();
    }
    // Typing in the search box narrows the list and the first match is added, so the name must be
    // distinctive enough to come out on top. The search is cleared afterwards for the next call.
    // An answer for a duplicate has to be set beforehand.
    void addHead(const QString &name)
    {
        auto *heads = get<QTableWidget>("grdJobs");
        get<QLineEdit>("txtSearchJob")->setText(name);
        QVERIFY(heads->rowCount() >= 1);
        heads->setCurrentCell(0, 0);
        get<QPushButton>("cmdAddJob")->click();
        get<QLineEdit>("txtSearchJob")->clear();
    }
    // Return makes the screen resolve the code, which may be part of a name ("dres") or a number
    // ("2" for Injection). That has to happen before the quantity is set and the line added.
    void addCharge(const QString &code, const QString &qty)
    {
        auto *box = get<QLineEdit>("txtExpCode");
        box->setFocus();
        box->setText(code);
        QTest::keyClick(box, Qt::Key_Return);
        get<QLineEdit>("txtExpQty")->setText(qty);
        get<QPushButton>("cmdAddExp")->click();
    }
    QStringList column(const char *grid, int c)
    {
        QStringList cells;
        auto *table = get<QTableWidget>(grid);
        for (int row = 0; row < table->rowCount(); ++row)
            cells << table->item(row, c)->text();
        return cells;
    }

    std::unique_ptr<TestWorkstation> m_workstation;
    std::unique_ptr<MessageRecorder> m_messages;
    std::unique_ptr<FakePrinters> m_printers;
    std::unique_ptr<frmPatient> m_screen;
};

void tst_ChargeTabs::init()
{
    m_workstation =
        std::make_unique<TestWorkstation>(u"counter-1"_s, TestWorkstation::Store::OnRunEngine);
    m_workstation->openSharedConnection();
    // Fixes the day, which matters for the question about expenses already added today.
    Clock::setFixed(QDateTime(QDate(2026, 12, 13), QTime(10, 0)));
    saveDepartment(db(), {1, u"Radiology"_s}, SaveAs::New);
    saveConsultant(db(), {1, u"DR SAIMA"_s, 1, u"Radiologist"_s, {}, {}, 500, true}, SaveAs::New);
    const auto money = [](int amount) {
        return Decimal::fromInt(amount);
    };
    saveChargeHead(db(), {ChargeKind::XRay, {}, u"Chest PA"_s, money(800), false});
    saveChargeHead(
        db(), {ChargeKind::SpecialDiagnostics, {}, u"Ultrasound Abdomen"_s, money(1500), false});
    // The general charges are addressed as 1 and 2 in the tests, in the order they are saved here,
    // so a new head belongs after these two.
    saveChargeHead(db(), {ChargeKind::GeneralCharges, {}, u"Dressing"_s, money(100), false});
    saveChargeHead(db(), {ChargeKind::GeneralCharges, {}, u"Injection"_s, money(50), false});
    // The user is reset before the rights are given, so a slot holds no rights beyond those listed
    // here. One test takes the accounts right away again.
    currentUser() = {};
    currentUser().id = 3;
    for (Flag flag : {Flag::Rvw, Flag::RSav, Flag::REDT, Flag::Rdlt, Flag::RRPt, Flag::rA})
        currentUser().rights.set(ReceptionSection, flag, true);
    currentUser().rights.set(AccountsSection, Flag::RSav, true);
    m_messages = std::make_unique<MessageRecorder>();
    m_printers = std::make_unique<FakePrinters>(QList<InstalledPrinter> {});
    // Created last, once the connection, master data, user and message recorder it depends on are
    // in place.
    m_screen = std::make_unique<frmPatient>();
    m_screen->show();
    QApplication::setActiveWindow(m_screen.get());
}

void tst_ChargeTabs::cleanup()
{
    // Taken down in the reverse order of init(): the screen goes first, while the recorder,
    // printers and connection still exist, and the workstation last.
    m_screen.reset();
    m_printers.reset();
    m_messages.reset();
    Clock::reset();
    currentUser() = {};
    m_workstation.reset();
}

void tst_ChargeTabs::anXrayAnUltrasoundAndTwoChargesAreBilledAndReloaded()
{
    auto *tabs = get<QTabWidget>("tabBill");
    QCOMPARE(tabs->tabText(tabs->indexOf(get<QWidget>("tabSplDg"))), u"&Special Diagnosting"_s);
    QCOMPARE(tabs->tabText(tabs->indexOf(get<QWidget>("tabOPDExp"))), u" OPD General Exp."_s);
    saveVisit();
    const QString mr = get<QLineEdit>("txtMRNo")->text();
    addHead(u"Chest"_s);
    addHead(u"Ultra"_s);
    QCOMPARE(column("grdSplDg", 2), (QStringList {u"Chest PA"_s, u"Ultrasound Abdomen"_s}));
    // 800 + 1500, before any discount.
    QCOMPARE(get<QLabel>("lblSplDgTotal")->text(), u"2300"_s);
    // A discount typed in the grid; one above the price goes back.
    auto *grid = get<QTableWidget>("grdSplDg");
    // Column 4 is the discount and may be typed in; column 5 is the amount left after it and is
    // worked out by the screen.
    QVERIFY(grid->item(0, 4)->flags() & Qt::ItemIsEditable);
    QVERIFY(!(grid->item(0, 5)->flags() & Qt::ItemIsEditable));
    // 2000 is more than the 1500 of the ultrasound, so it is refused with a message and the cell
    // returns to 0.
    grid->item(1, 4)->setText(u"2000"_s);
    QCOMPARE(m_messages->shown.last().title, u"Extra L Disc"_s);
    QCOMPARE(m_messages->shown.last().text, u"Extra Large Discount."_s);
    // The cell is put back once control returns to the event loop, so pending events have to run
    // before it is read.
    QTest::qWait(0);
    QCOMPARE(grid->item(1, 4)->text(), u"0"_s);
    grid->item(0, 4)->setText(u"100"_s);
    QTest::qWait(0);
    // 800 - 100 = 700 for the X-ray, while the ultrasound keeps its full 1500; the total falls
    // from 2300 to 2200.
    QCOMPARE(column("grdSplDg", 5), (QStringList {u"700"_s, u"1500"_s}));
    QCOMPARE(get<QLabel>("lblSplDgTotal")->text(), u"2200"_s);
    m_messages->shown.clear();
    get<QPushButton>("cmdSaveSplDg")->click();
    QCOMPARE(m_messages->shown.size(), 1);
    QCOMPARE(m_messages->shown[0].title, u"Saved"_s);
    QCOMPARE(m_messages->shown[0].text, u"Saved successfully"_s);
    QCOMPARE(m_messages->shown[0].icon, Messages::Icon::Information);

    addCharge(u"dres"_s, u"3"_s);
    addCharge(u"2"_s, u"1"_s);
    // Price times quantity: 3 x 100 for the dressing and 1 x 50 for the injection.
    QCOMPARE(column("grdExp", 7), (QStringList {u"300"_s, u"50"_s}));
    QCOMPARE(get<QLabel>("lblExpTotal")->text(), u"350"_s);
    get<QPushButton>("cmdSaveExp")->click();
    QCOMPARE(m_messages->shown.last().title, u"Save"_s);
    QCOMPARE(m_messages->shown.last().text, u"Saved"_s);
    QVERIFY(!get<QPushButton>("cmdSaveExp")->isEnabled());
    // The ledger holds the X-ray at its discounted 700. The filter on LOC leaves out other entries
    // of the visit, and the cast makes the amounts compare as whole numbers.
    QCOMPARE(queryRows(db(),
                 u"SELECT LOC, ACTNo, Details, CAST(AmtRec AS INTEGER) FROM PAccount WHERE "
                 "PRNo = ? AND LOC IN (7, 17) ORDER BY LOC, SNO"_s,
                 {mr}),
        (QStringList {u"7|1|Chest PA|700"_s, u"7|2|Ultrasound Abdomen|1500"_s,
            u"17|119|Dressing|300"_s, u"17|119|Injection|50"_s}));

    // Cleared and loaded again: the same lines, from the ledger.
    get<QPushButton>("cmdClear")->click();
    QCOMPARE(get<QTableWidget>("grdSplDg")->rowCount(), 0);
    QCOMPARE(get<QTableWidget>("grdExp")->rowCount(), 0);
    // LoadRecord() takes the SNO of the visit, not its MR number, so it is looked up first.
    const qint64 serial =
        LookupValue(db(), u"PHistory"_s, u"SNO"_s, u"PRNo = ?"_s, {mr}).get().toLongLong();
    m_screen->LoadRecord(serial, 0);
    QCOMPARE(column("grdSplDg", 2), (QStringList {u"Chest PA"_s, u"Ultrasound Abdomen"_s}));
    QCOMPARE(column("grdExp", 3), (QStringList {u"Dressing"_s, u"Injection"_s}));
    QCOMPARE(column("grdExp", 6), (QStringList {u"3"_s, u"1"_s}));
    // Refresh reloads the bill and both tabs; saving then changes nothing.
    const QStringList stored = queryRows(db(), u"SELECT * FROM PAccount ORDER BY SNO"_s);
    get<QPushButton>("cmdRefresh")->click();
    QCOMPARE(get<QTableWidget>("grdSplDg")->rowCount(), 2);
    get<QPushButton>("cmdSaveSplDg")->click();
    QCOMPARE(queryRows(db(), u"SELECT * FROM PAccount ORDER BY SNO"_s), stored);
}

void tst_ChargeTabs::aDuplicateIsAskedAndAnotherSessionsLineStays()
{
    saveVisit();
    addHead(u"Chest"_s);
    // The No is set before the second add, as the question is raised inside that click; the grid
    // then keeps its single line.
    m_messages->answers = {Messages::Answer::No};
    addHead(u"Chest"_s);
    QCOMPARE(m_messages->shown.last().title, u"Duplicate"_s);
    QCOMPARE(m_messages->shown.last().text,
        u"The Diognostic process already exist. Do you want to add another one?"_s);
    QCOMPARE(get<QTableWidget>("grdSplDg")->rowCount(), 1);
    // Changes the session behind the screen's back, so the line now belongs to session 99.
    // Deleting it is refused and the row stays.
    db().exec(u"UPDATE TempExtraLabAcc SET SnID = 99"_s);
    get<QTableWidget>("grdSplDg")->setCurrentCell(0, 0);
    get<QPushButton>("cmdDeleteJob")->click();
    QCOMPARE(m_messages->shown.last().title, u"Delete"_s);
    QCOMPARE(m_messages->shown.last().text, u"Cannot delete record of previous session."_s);
    QCOMPARE(get<QTableWidget>("grdSplDg")->rowCount(), 1);

    addCharge(u"1"_s, u"1"_s);
    m_messages->answers = {Messages::Answer::No};
    addCharge(u"1"_s, u"1"_s);
    QCOMPARE(m_messages->shown.last().title, u"Duplicated"_s);
    QCOMPARE(m_messages->shown.last().text,
        u"The Same expenses already added today. Do you want to add another one also?"_s);
    QCOMPARE(get<QTableWidget>("grdExp")->rowCount(), 1);
}

// The charge is in the grid but not saved. Printing is stopped with one critical message, which is
// also the only one raised since saveVisit().
void tst_ChargeTabs::theReceiptWaitsForTheSave()
{
    saveVisit();
    addCharge(u"1"_s, u"2"_s);
    get<QPushButton>("cmdPrintExpReceipt")->click();
    QCOMPARE(m_messages->shown.size(), 1);
    QCOMPARE(m_messages->shown[0].icon, Messages::Icon::Critical);
    QCOMPARE(m_messages->shown[0].title, u"Save??"_s);
    QCOMPARE(m_messages->shown[0].text, u"Save the record and then try to print."_s);
}

void tst_ChargeTabs::withoutASavedVisitNothingIsBilled()
{
    // No visit has been saved yet, so there is nothing to attach a charge to.
    QVERIFY(!get<QPushButton>("cmdAddJob")->isEnabled());
    QVERIFY(!get<QPushButton>("cmdSaveSplDg")->isEnabled());
    QVERIFY(!get<QPushButton>("cmdAddExp")->isEnabled());
    QVERIFY(!get<QPushButton>("cmdPrintExpReceipt")->isEnabled());
    // Without the accounts section's right the special diagnostics are not saved.
    currentUser().rights.set(AccountsSection, Flag::RSav, false);
    saveVisit();
    QVERIFY(get<QPushButton>("cmdAddJob")->isEnabled());
    QVERIFY(!get<QPushButton>("cmdSaveSplDg")->isEnabled());
}

QTEST_MAIN(tst_ChargeTabs)
#include "tst_ChargeTabs.moc"
