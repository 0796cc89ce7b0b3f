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
#include "TestDatabase.h"
#include "TestWorkstation.h"
#include "Widgets.h"
#include "frmPatient.h"

#include <QApplication>
#include <QComboBox>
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
    void aSavedVisitMovedToAnotherDoctor();
    void discountsShowAsStoredAndTakeNumbersOnly();
    void aBillSavedMeanwhileAtAnotherDeskIsNotOverwritten();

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

void tst_RegistrationBilling::aSavedVisitMovedToAnotherDoctor()
{
    saveConsultant(db(), {2, u"DR ZAHID"_s, 1, u"Surgeon"_s, {}, {}, 700, true}, SaveAs::New);
    m_screen->ClearAll();
    auto *consultant = get<QComboBox>("cboConsultant");
    auto *token = get<QLineEdit>("txtToken");
    const auto saveNew = [&](const QString &name, qint64 doctor, const QTime &savedAt) {
        QTest::mouseClick(get<QPushButton>("cmdClear"), Qt::LeftButton);
        Clock::setFixed(QDateTime(QDate(2026, 12, 13), savedAt));
        consultant->setCurrentIndex(consultant->findData(doctor));
        get<QLineEdit>("txtName")->setText(name);
        m_messages->answers = {Messages::Answer::Yes};
        QTest::mouseClick(get<QPushButton>("cmdSave"), Qt::LeftButton);
    };
    // The time shown after a save is the time stored, not the time the screen was cleared.
    saveNew(u"AYESHA"_s, 1, QTime(10, 7, 30));
    QCOMPARE(get<QLineEdit>("txtTime")->text(), u"10:07:30"_s);
    saveNew(u"BILAL"_s, 2, QTime(10, 9));
    QCOMPARE(token->text(), u"1"_s);

    // The first visit goes to the second doctor, who has token 1 already.
    m_screen->LoadRecord(1, 0);
    QVERIFY(consultant->isEnabled());
    consultant->setCurrentIndex(consultant->findData(2));
    QCOMPARE(token->text(), u"2"_s); // his next token, previewed
    auto *opd = get<QTableWidget>("grdOPD");
    QCOMPARE(opd->item(0, 3)->text(), u"700"_s);
    m_messages->shown.clear();
    QTest::mouseClick(get<QPushButton>("cmdSave"), Qt::LeftButton);
    QCOMPARE(m_messages->shown.size(), 0);
    QCOMPARE(token->text(), u"2"_s);
    QCOMPARE(
        queryRows(db(), u"SELECT DID, DSNo FROM PHistory WHERE SNO = 1"_s), QStringList {u"2|2"_s});
    // The bill and the ledger agree.
    QCOMPARE(queryRows(db(),
                 u"SELECT AmountIn, DID FROM PAccount WHERE RefNo = 1 AND ACTNo = "
                 "113"_s)
                 .first()
                 .section(u'|', 1),
        u"2"_s);
    QCOMPARE(SumQuery(db(), u"SELECT AmountIn FROM PAccount WHERE RefNo = 1 AND LOC = 4"_s),
        get<QLabel>("lblOPDTotal")->text());
    QCOMPARE(get<QLabel>("lblOPDTotal")->text(), u"750"_s);

    // A visit whose fee belongs to an earlier session keeps its department and doctor.
    db().exec(u"UPDATE PAccount SET SnId = SnId + 100 WHERE RefNo = 2 AND ACTNo = 113"_s);
    m_screen->LoadRecord(2, 0);
    QVERIFY(get<QPushButton>("cmdSave")->isEnabled());
    QVERIFY(!consultant->isEnabled());
    QVERIFY(!get<QComboBox>("cboDepartment")->isEnabled());
}

void tst_RegistrationBilling::discountsShowAsStoredAndTakeNumbersOnly()
{
    get<QLineEdit>("txtName")->setText(u"AYESHA"_s);
    m_messages->answers = {Messages::Answer::Yes};
    QTest::mouseClick(get<QPushButton>("cmdSave"), Qt::LeftButton);
    auto *opd = get<QTableWidget>("grdOPD");
    // A fraction of a discount is kept and shown as it is.
    opd->item(0, 2)->setText(u"0.5"_s);
    QCOMPARE(opd->item(0, 2)->text(), u"0.5"_s);
    QCOMPARE(opd->item(0, 3)->text(), u"499.5"_s);
    QCOMPARE(get<QLabel>("lblOPDTotal")->text(), u"549.5"_s);
    get<QPushButton>("cmdSave")->click();
    QCOMPARE(get<QLabel>("lblNetTotal")->text(), u"549.5"_s);
    m_screen->LoadRecord(1, 0);
    QCOMPARE(opd->item(0, 2)->text(), u"0.5"_s);
    QCOMPARE(opd->item(0, 3)->text(), u"499.5"_s);

    // Text that is not a number is no discount: the stored one stays.
    for (const QString &typed : {u"1e2"_s, u"abc"_s, u"-5"_s}) {
        opd->item(0, 2)->setText(typed);
        QCOMPARE(opd->item(0, 2)->text(), u"0.5"_s);
    }
    QCOMPARE(get<QLabel>("lblOPDTotal")->text(), u"549.5"_s);

    // The cell's editor takes digits only.
    opd->setFocus();
    opd->setCurrentCell(0, 2);
    QTest::keyClick(opd, Qt::Key_F2);
    auto *editor = qobject_cast<QLineEdit *>(QApplication::focusWidget());
    QVERIFY(editor);
    QCOMPARE(editor->objectName(), u"txtDiscountCell"_s);
    editor->selectAll();
    QTest::keyClicks(editor, u"1x2-0"_s);
    QCOMPARE(editor->text(), u"120"_s);
    QTest::keyClick(editor, Qt::Key_Return);
    QCoreApplication::processEvents(); // the view commits the editor's text after the key
    QCOMPARE(opd->item(0, 2)->text(), u"120"_s);
    QCOMPARE(opd->item(0, 3)->text(), u"380"_s);
}

void tst_RegistrationBilling::aBillSavedMeanwhileAtAnotherDeskIsNotOverwritten()
{
    get<QLineEdit>("txtName")->setText(u"AYESHA"_s);
    m_messages->answers = {Messages::Answer::Yes};
    QTest::mouseClick(get<QPushButton>("cmdSave"), Qt::LeftButton);
    // Another desk gives 100 off the doctor's fee and saves, while this one waits.
    db().exec(u"UPDATE PAccount SET Disc = 100, AmountIn = 400, AmtRec = 400, CompN = 'counter-2' "
              "WHERE ACTNo = 113"_s);
    db().exec(u"UPDATE PHistory SET BillVer = BillVer + 1, BillBy = 'counter-2', "
              "BillAt = '2026-12-13 10:04:09'"_s);
    // This desk types a discount on the file charge and saves: refused, nothing written.
    auto *opd = get<QTableWidget>("grdOPD");
    opd->item(1, 2)->setText(u"10"_s);
    m_messages->shown.clear();
    m_messages->answers = {Messages::Answer::Yes};
    QTest::mouseClick(get<QPushButton>("cmdSave"), Qt::LeftButton);
    QCOMPARE(m_messages->shown.size(), 1);
    QCOMPARE(m_messages->shown[0].icon, Messages::Icon::Question);
    QCOMPARE(m_messages->shown[0].title, u"Changed"_s);
    QCOMPARE(m_messages->shown[0].text,
        u"This visit's bill was saved at counter-2 on 13/12/2026 10:04:09, after you opened it. "
        "Your changes are not saved. Do you want to load the visit again?"_s);
    QCOMPARE(queryRows(db(), u"SELECT ACTNo, Disc FROM PAccount ORDER BY ACTNo"_s).size(), 2);
    QCOMPARE(SumQuery(db(), u"SELECT Disc FROM PAccount"_s), u"100"_s);
    // Loaded again, the screen shows the other desk's discount.
    QCOMPARE(opd->item(0, 2)->text(), u"100"_s);
    QCOMPARE(opd->item(1, 2)->text(), u"0"_s);
    QCOMPARE(get<QLabel>("lblOPDTotal")->text(), u"450"_s);
    // Now a discount typed here is saved on top.
    opd->item(1, 2)->setText(u"10"_s);
    m_messages->shown.clear();
    QTest::mouseClick(get<QPushButton>("cmdSave"), Qt::LeftButton);
    QCOMPARE(m_messages->shown.size(), 0);
    QCOMPARE(SumQuery(db(), u"SELECT Disc FROM PAccount"_s), u"110"_s);
}

QTEST_MAIN(tst_RegistrationBilling)
#include "tst_RegistrationBilling.moc"
