// The visit's road, steps 1 and 2: a cleared registration screen with the consultant's fee
// and the default charges, a visit saved with its bill, a discount, a printed receipt and
// the patient's statement. Driven offscreen through the widgets.
#include "Clock.h"
#include "DataHelpers.h"
#include "ExpenseBook.h"
#include "FakePrinters.h"
#include "MasterData.h"
#include "MessageRecorder.h"
#include "Rights.h"
#include "Settings.h"
#include "TestWorkstation.h"
#include "Widgets.h"
#include "frmPatient.h"

#include <QApplication>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTableWidget>
#include <QTest>

using namespace vireo;
using namespace vireo::test;
using namespace Qt::StringLiterals;

class tst_RegistrationBilling : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void fromAClearedScreenToAPrintedReceipt();
    void withoutTheAccountsRightTheLedgerStaysHidden();

private:
    template<typename T> T *get(const char *name) { return requireChild<T>(m_screen.get(), name); }
    Database &db() { return SharedConnection(); }
    std::unique_ptr<TestWorkstation> m_workstation;
    std::unique_ptr<MessageRecorder> m_messages;
    std::unique_ptr<FakePrinters> m_printers;
    std::unique_ptr<frmPatient> m_screen;
};

void tst_RegistrationBilling::init()
{
    m_workstation = std::make_unique<TestWorkstation>(u"counter-1"_s);
    m_workstation->openSharedConnection();
    Clock::setFixed(QDateTime(QDate(2026, 12, 13), QTime(10, 0)));
    saveDepartment(db(), {1, u"Medicine"_s}, SaveAs::New);
    saveConsultant(db(), {1, u"DR SAIMA"_s, 1, u"Physician"_s, {}, {}, 500, true}, SaveAs::New);
    saveChargeHead(db(),
        {ChargeKind::GeneralCharges, std::nullopt, u"Registration's file"_s,
            *Decimal::parse(u"50"_s), true});
    m_printers = std::make_unique<FakePrinters>(
        QList<InstalledPrinter> {{u"Office Laser"_s, FakePrinters::A4}}, u"Office Laser"_s);
    currentUser() = {};
    for (Flag flag :
        {Flag::Rvw, Flag::RSav, Flag::REDT, Flag::Rdlt, Flag::RRPt, Flag::rA, Flag::RB})
        currentUser().rights.set(2, flag, true);
    m_messages = std::make_unique<MessageRecorder>();
    m_screen = std::make_unique<frmPatient>();
    m_screen->show();
    QApplication::setActiveWindow(m_screen.get());
    QVERIFY(QTest::qWaitForWindowActive(m_screen.get()));
}

void tst_RegistrationBilling::cleanup()
{
    m_screen.reset();
    m_messages.reset();
    m_printers.reset();
    Clock::reset();
    m_workstation.reset();
}

void tst_RegistrationBilling::fromAClearedScreenToAPrintedReceipt()
{
    // Step 1: the cleared screen bills the consultant's fee and the default charge.
    auto *opd = get<QTableWidget>("grdOPD");
    QCOMPARE(opd->rowCount(), 2);
    QCOMPARE(opd->item(0, 0)->text(), u"Doctor Fee"_s);
    QCOMPARE(opd->item(0, 3)->text(), u"500"_s);
    QCOMPARE(opd->item(1, 0)->text(), u"Registration's file"_s);
    QCOMPARE(get<QLabel>("lblOPDTotal")->text(), u"550"_s);
    QVERIFY(!(opd->item(0, 2)->flags() & Qt::ItemIsEditable)); // no discount before saving

    // Step 2: save with the keyboard; the bill is posted with the visit.
    auto *name = get<QLineEdit>("txtName");
    name->setFocus();
    QTest::keyClicks(name, u"ayesha"_s);
    get<QPushButton>("cmdSave")->setFocus();
    m_messages->answers = {Messages::Answer::Yes};
    QTest::keyClick(get<QPushButton>("cmdSave"), Qt::Key_Return);
    const QString mr = get<QLineEdit>("txtMRNo")->text();
    QCOMPARE(CountRecords(db(), u"PAccount"_s, u"PRNo = ? AND LOC = 4"_s, {mr}), 2);
    QCOMPARE(CountRecords(db(), u"PAccount"_s, u"AmtRec <> AmountIn"_s), 0);
    QCOMPARE(get<QTableWidget>("grdAccounts")->rowCount(), 2);
    QCOMPARE(get<QLabel>("lblNetTotal")->text(), u"550"_s);
    QCOMPARE(get<QLabel>("lblReceivedTotal")->text(), u"550"_s);

    // A discount above the price is refused and the old one returns; a fair one is kept.
    QVERIFY(opd->item(0, 2)->flags() & Qt::ItemIsEditable);
    opd->item(0, 2)->setText(u"600"_s);
    QCOMPARE(m_messages->shown.last().title, u"Extra L Disc"_s);
    QCOMPARE(m_messages->shown.last().text, u"Extra Large Discount."_s);
    QCOMPARE(m_messages->shown.last().icon, Messages::Icon::Critical);
    QCOMPARE(opd->item(0, 2)->text(), u"0"_s);
    opd->item(0, 2)->setText(u"100"_s);
    QCOMPARE(get<QLabel>("lblOPDTotal")->text(), u"450"_s);

    // The receipt prints what is saved: 550 until the discount is saved, then 450.
    QTest::mouseClick(get<QPushButton>("cmdPrintReceipt"), Qt::LeftButton);
    auto *preview = m_screen->findChild<QDialog *>(u"ReportPreview"_s);
    QVERIFY(preview);
    QCOMPARE(preview->windowTitle(), u"OPD Receipt"_s);
    preview->close();
    QCOMPARE(CountRecords(db(), u"PAccount"_s, u"Prints = 1"_s), 2);
    QCOMPARE(SumQuery(db(), u"SELECT AmountIn FROM PAccount WHERE PRNo = ?"_s, {mr}), u"550"_s);
    get<QPushButton>("cmdSave")->click();
    QCOMPARE(SumQuery(db(), u"SELECT AmountIn FROM PAccount WHERE PRNo = ?"_s, {mr}), u"450"_s);
    QCOMPARE(SumQuery(db(), u"SELECT AmtRec FROM PAccount WHERE PRNo = ?"_s, {mr}), u"450"_s);

    // Reloading the visit gives the ledger's lines.
    QTest::mouseClick(get<QPushButton>("cmdClear"), Qt::LeftButton);
    QCOMPARE(get<QLabel>("lblOPDTotal")->text(), u"550"_s); // a new bill again
    m_screen->LoadRecord(1, 0);
    QCOMPARE(opd->rowCount(), 2);
    QCOMPARE(opd->item(0, 3)->text(), u"400"_s);
    QCOMPARE(get<QLabel>("lblOPDTotal")->text(), u"450"_s);

    // The patient's statement.
    QTest::mouseClick(get<QPushButton>("cmdPrintAccounts"), Qt::LeftButton);
    QDialog *statement = nullptr;
    for (QDialog *dialog : m_screen->findChildren<QDialog *>(u"ReportPreview"_s)) {
        if (dialog->windowTitle() == u"Patient Account"_s)
            statement = dialog;
    }
    QVERIFY(statement);
    statement->close();
}

void tst_RegistrationBilling::withoutTheAccountsRightTheLedgerStaysHidden()
{
    currentUser().rights.set(2, Flag::RB, false);
    m_screen->ClearAll();
    QVERIFY(!get<QTabWidget>("tabBill")->isTabVisible(2));
    QVERIFY(!get<QPushButton>("cmdPrintAccounts")->isEnabled());
}

QTEST_MAIN(tst_RegistrationBilling)
#include "tst_RegistrationBilling.moc"
