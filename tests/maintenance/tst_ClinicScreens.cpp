// "CLINIC Information" and "Options", driven offscreen through their widgets.
#include "DataHelpers.h"
#include "MessageRecorder.h"
#include "Rights.h"
#include "Schema.h"
#include "Settings.h"
#include "TestWorkstation.h"
#include "frmHospital.h"
#include "frmOptions.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QTest>

using namespace vireo;
using namespace vireo::test;
using namespace Qt::StringLiterals;

// Drives the two screens through their own widgets, found by object name, and checks what comes
// out: the recorded messages, the settings and option rows, and the heading file. init() gives
// every test, and every data row, a new workstation, an open shared connection and a message
// recorder, then grants two flags of right 12. A test that needs fewer rights clears them either
// before the screen is built or while it is open, which separates the check at opening from the
// check at the click.
class tst_ClinicScreens : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void clinicInformationSavesAfterItsChecks();
    void withoutTheRightNothingCanBeChanged();
    void aHeadingBoxWritesAtOnce();
    void optionsCopiesFollowTheirBox();
    void boxesThatWriteAtOnceCheckTheRightAgain_data();
    void boxesThatWriteAtOnceCheckTheRightAgain();

private:
    Database &db() { return SharedConnection(); }
    std::unique_ptr<TestWorkstation> m_workstation;
    std::unique_ptr<MessageRecorder> m_messages;
};

// Qt Test runs this before each test function and each data row. The connection has to be open
// before a test builds a screen or calls db().
void tst_ClinicScreens::init()
{
    m_workstation = std::make_unique<TestWorkstation>();
    m_workstation->openSharedConnection();
    m_messages = std::make_unique<MessageRecorder>();
    // The user object outlives a single test, so it starts from no rights; otherwise a grant or a
    // clearing in one test would carry into the next.
    currentUser().rights = {};
    currentUser().rights.set(12, Flag::rA, true);
    currentUser().rights.set(12, Flag::RB, true);
}

// Runs after a failed test too, and releases in the reverse order of init().
void tst_ClinicScreens::cleanup()
{
    m_messages.reset();
    m_workstation.reset();
}

void tst_ClinicScreens::clinicInformationSavesAfterItsChecks()
{
    frmHospital screen {m_workstation->files()};
    auto *name = screen.findChild<QLineEdit *>(u"txtClinicName"_s);
    QCOMPARE(name->text(), u"VIREO CLINIC"_s);
    name->clear();
    QTest::mouseClick(screen.findChild<QPushButton *>(u"cmdSave"_s), Qt::LeftButton);
    // A failed QCOMPARE leaves the function, so shown[0] below is not reached with an empty list.
    QCOMPARE(m_messages->shown.size(), 1);
    QCOMPARE(m_messages->shown[0].title, u"Information"_s);
    QCOMPARE(m_messages->shown[0].icon, Messages::Icon::Critical);
    QCOMPARE(m_messages->shown[0].text, u"Enter Clinic Name Please"_s);

    name->setText(u"SHIFA LAB"_s);
    screen.findChild<QPlainTextEdit *>(u"txtAddress"_s)->setPlainText(u"Block 4"_s);
    QTest::mouseClick(screen.findChild<QPushButton *>(u"cmdSave"_s), Qt::LeftButton);
    // The same screen is used again, so the earlier refusal is still first in the list and the new
    // message is last().
    QCOMPARE(m_messages->shown.last().text, u"Information Seved"_s);
    QCOMPARE(m_messages->shown.last().icon, Messages::Icon::Information);
    QCOMPARE(SettingValue(db(), 1, u"Valu"_s).get().toString(), u"SHIFA LAB"_s);
    // The address is the second line of the heading file. value(1) gives an empty string if the
    // file is too short, so the test fails instead of asserting.
    QCOMPARE(m_workstation->files().readLines(localfile::Heading).value(1), u"Block 4"_s);
}

void tst_ClinicScreens::withoutTheRightNothingCanBeChanged()
{
    // Cleared before either screen exists: this covers the state the widgets are given on
    // construction, with no click involved.
    currentUser().rights = {};
    frmHospital screen {m_workstation->files()};
    QVERIFY(!screen.findChild<QPushButton *>(u"cmdSave"_s)->isEnabled());
    QVERIFY(!screen.findChild<QPushButton *>(u"cmdBrowse"_s)->isEnabled());
    QVERIFY(!screen.findChild<QCheckBox *>(u"chkReportHeading"_s)->isEnabled());
    frmOptions options;
    QVERIFY(!options.findChild<QCheckBox *>(u"chkCombined"_s)->isEnabled());
}

void tst_ClinicScreens::aHeadingBoxWritesAtOnce()
{
    frmHospital screen {m_workstation->files()};
    screen.show();
    auto *box = screen.findChild<QCheckBox *>(u"chkPrescriptionHeading"_s);
    QVERIFY(!box->isChecked());
    // click() emits clicked() as well as toggled(), as a user's click does; setChecked() would
    // emit only toggled(). No save button is pressed, so the 1 read below was written by the click
    // itself.
    box->click();
    QCOMPARE(SettingValue(db(), 1, u"CHK"_s).get().toInt(), 1);
}

void tst_ClinicScreens::optionsCopiesFollowTheirBox()
{
    frmOptions screen;
    auto *sale = screen.findChild<QCheckBox *>(u"chkSale"_s);
    auto *copies = screen.findChild<QSpinBox *>(u"spnSale"_s);
    QVERIFY(!sale->isChecked());
    QVERIFY(!copies->isEnabled());
    sale->setChecked(true);
    QVERIFY(copies->isEnabled());
    QVERIFY(screen.findChild<QLabel *>(u"lblSale"_s)->isEnabled());
    QTest::keyClicks(copies, u"5"_s); // no typing: the spinner only
    QCOMPARE(copies->value(), 1);
    // The typed 5 left the value at 1, so two steps give 2, then 3. After saving, the tick is in
    // option row 8 as "1" and the copies in option row 5 as "3".
    copies->stepUp();
    copies->stepUp();
    QTest::mouseClick(screen.findChild<QPushButton *>(u"cmdSave"_s), Qt::LeftButton);
    QCOMPARE(OptionValue(db(), 8, u"Valu2"_s).get().toString(), u"1"_s);
    QCOMPARE(OptionValue(db(), 5, u"Valu1"_s).get().toString(), u"3"_s);

    auto *combined = screen.findChild<QCheckBox *>(u"chkCombined"_s);
    // Unlike the copies, this box needs no further click on cmdSave, and its value goes to a
    // setting row, not an option row.
    combined->click();
    QCOMPARE(SettingValue(db(), 25, u"Valu"_s).get().toString(), u"1"_s);
}

void tst_ClinicScreens::boxesThatWriteAtOnceCheckTheRightAgain_data()
{
    QTest::addColumn<bool>("options"); // the options screen, else clinic information
    QTest::addColumn<QString>("box");
    QTest::addColumn<int>("settingRow");
    QTest::addColumn<QString>("column");
    QTest::newRow("prescription heading") << false << u"chkPrescriptionHeading"_s << 1 << u"CHK"_s;
    QTest::newRow("other reports' heading") << false << u"chkReportHeading"_s << 2 << u"CHK"_s;
    QTest::newRow("doctor in heading") << false << u"chkDoctorInfo"_s << 5 << u"CHK"_s;
    QTest::newRow("combined report") << true << u"chkCombined"_s << 25 << u"Valu"_s;
}

void tst_ClinicScreens::boxesThatWriteAtOnceCheckTheRightAgain()
{
    QFETCH(bool, options);
    QFETCH(QString, box);
    QFETCH(int, settingRow);
    QFETCH(QString, column);
    // Held as the base QWidget so one test body serves both screens.
    std::unique_ptr<QWidget> screen;
    if (options)
        screen = std::make_unique<frmOptions>();
    else
        screen = std::make_unique<frmHospital>(m_workstation->files());
    screen->show();
    auto *checkBox = screen->findChild<QCheckBox *>(box);
    QVERIFY(checkBox->isEnabled());
    const QVariant before = SettingValue(db(), settingRow, column).get();
    const bool wasChecked = checkBox->isChecked();

    // The right is taken away while the screen is open.
    currentUser().rights = {};
    // click() has already flipped the box by the time the refusal appears, so the screen must set
    // it back. Exactly one message also means that setting it back does not raise a second
    // refusal.
    checkBox->click();
    QCOMPARE(m_messages->shown.size(), 1);
    QCOMPARE(m_messages->shown[0].icon, Messages::Icon::Critical);
    QCOMPARE(m_messages->shown[0].title, u"User Rights"_s);
    QCOMPARE(m_messages->shown[0].text, u"Permission not granted."_s);
    QCOMPARE(checkBox->isChecked(), wasChecked);
    QCOMPARE(SettingValue(db(), settingRow, column).get(), before);
}

QTEST_MAIN(tst_ClinicScreens)
#include "tst_ClinicScreens.moc"
