// The main window's menus, toolbar and main screen against users' rights, driven offscreen.
#include "FakePrinters.h"
#include "MainWindow.h"
#include "MessageRecorder.h"
#include "Navigation.h"
#include "PasswordHash.h"
#include "Schema.h"
#include "Settings.h"
#include "TestWorkstation.h"
#include "UserAccounts.h"
#include "db/Connection.h"
#include "frmBC.h"
#include "frmDepartment.h"
#include "frmLogin.h"
#include "frmMain.h"
#include "frmManagement.h"
#include "frmStockCard.h"
#include "frmStockReport.h"

#include <QBuffer>
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QFile>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QPointer>
#include <QPushButton>
#include <QSpinBox>
#include <QStatusBar>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QToolBar>
#include <functional>

using namespace vireo;
using namespace vireo::test;
using namespace Qt::StringLiterals;

// Builds a fresh workstation, database and main window before a test and then plays a user at it:
// types into the login panel, triggers menu, toolbar and shortcut commands, and reads back titles,
// enabled states, open windows and messages. Some tests go through the real login with logIn().
// Others write the rights straight into currentUser() and open the shared connection themselves,
// which skips the login but leaves them to refresh the menus by hand. Messages are caught by the
// recorder, so a refusal can be checked without a box blocking the run. currentUser() and the
// session figures are shared by the whole process, so init() has to clear the user before it
// builds the window.
class tst_MainWindow : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void startsLocked();
    void menusFollowTheRights_data();
    void menusFollowTheRights();
    void refusedCommandsSayWhyAndOpenNothing_data();
    void refusedCommandsSayWhyAndOpenNothing();
    void itemsWithTheirOwnRight();
    void aUserWithOnlyReceptionLogsInAndSeesOnlyReception();
    void logOffClosesTheOpenScreenAndLocksTheMenus();
    void anUnbuiltScreenSaysSo();
    void aSaveIsConfirmedInTheStatusBar();
    void changingTheOwnPassword();
    void f6StepsThroughThePrintersAndTheTitleFollows();
    void batchesAboutToExpireLightTheExpiryButton();
    void theStockCardsAlertDaysLightAndPrintTheExpiryButton();
    void theStockReportAndLabelScreensOpenFromTheirEntries();
    void anAdministratorSetsUpAReceptionistWhoThenLogsIn();
    void everyGatedCommandChecksItsOwnRight_data();
    void everyGatedCommandChecksItsOwnRight();
    void thePharmacyButtonCarriesItsDropDown();
    void addParticularsOpensTheAdditionSection();
    void thePurchaseScreensOpenFromTheMenu();
    void theSupplierLedgerOpensItsScreen();
    void theSpecialDiagnosticsScreenOpensOnTheChosenTab();
    void logOffClosesEveryScreenOfTheSession();
    void theManagementSectionAsksForItsPasswordEveryTime();
    void aLoginClosesTheManagementSectionUnlockedBeforeIt();
    void afterALoginThePanelIsHiddenAndTheMainScreenComesBack();
    void afterALogOffTheLogoFitsItsPlace();
    void theWindowOpensMaximisedThenWhereItWasLeft();

private:
    // Starts from an empty set and switches on just the listed section and flag pairs, so a test's
    // list is the complete set of rights its user has. An empty list gives a user without rights.
    static SectionRights rightsOf(const QList<Right> &granted)
    {
        SectionRights rights;
        for (const Right &r : granted)
            rights.set(r.section, r.flag, true);
        return rights;
    }
    void logIn(const QString &number, const QString &name, const QString &password);

    // Members are destroyed in the reverse of this order, so the window goes first and the
    // workstation with its database last, even if cleanup() did not run.
    std::unique_ptr<TestWorkstation> m_workstation;
    std::unique_ptr<MessageRecorder> m_messages;
    std::unique_ptr<MainWindow> m_window;
};

void tst_MainWindow::init()
{
    // The workstation's name has to match CompN in the DefaultPrinter row below. The printer name
    // expected in the window title after a login comes from that row.
    m_workstation = std::make_unique<TestWorkstation>(u"reception-1"_s);
    {
        const auto connection = m_workstation->connect();
        Database &db = *connection;
        // The tests log this user in under number 1, so the uid handed out here has to be 1.
        // Saving another user ahead of this one would shift the number and break those logins.
        const qint64 uid = saveUser(db, {std::nullopt, u"RECEPTION"_s, {}, {}, u"desk"_s, true});
        // Section 2 with Rvw is the one right RECEPTION gets, which is why a login as this user
        // should open the Patient menu and the Reception button but not Pharmacy.
        saveUserRights(db, uid, rightsOf({{2, Flag::Rvw}}), u"0      All"_s);
        db.exec(u"INSERT INTO DefaultPrinter (SNO, PrinterName, Def, CompN) "
                "VALUES (1, 'Front Desk Receipt', 1, 'reception-1')"_s);
    }
    // The current user outlives a single test, so rights left by the test before would otherwise
    // leak into the new window. It is cleared before the window is built, so that the window
    // starts with nobody logged in.
    currentUser() = {};
    // The recorder is in place before the window exists, so a message raised while the window is
    // being built is caught too.
    m_messages = std::make_unique<MessageRecorder>();
    m_window = std::make_unique<MainWindow>();
    m_window->show();
    // Later checks rely on isVisible() and on mouse clicks, so the window must really be on the
    // screen before a test begins. If this fails, the test function itself is not run.
    QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
}

void tst_MainWindow::cleanup()
{
    // The window goes first, while the recorder and the database it may still use are alive.
    // Turning the order round would let a closing screen reach for something already gone.
    m_window.reset();
    m_messages.reset();
    m_workstation.reset();
}

// Fills in the panel and presses its button as a user would, and does not check the outcome. A
// caller that depends on a successful login has to verify it from the title, the menus or the
// recorded messages.
void tst_MainWindow::logIn(const QString &number, const QString &name, const QString &password)
{
    frmLogin *login = m_window->loginScreen();
    login->findChild<QLineEdit *>(u"txtUserNo"_s)->setText(number);
    login->findChild<QLineEdit *>(u"txtUserName"_s)->setText(name);
    login->findChild<QLineEdit *>(u"txtPassword"_s)->setText(password);
    QTest::mouseClick(login->findChild<QPushButton *>(u"cmdLogin"_s), Qt::LeftButton);
}

void tst_MainWindow::startsLocked()
{
    for (const QString &menu : navigation::topMenus())
        QVERIFY2(!m_window->topMenu(menu)->isEnabled(), qPrintable(menu));
    // The toolbar is locked as a whole, not button by button, and the title has no printer part
    // until somebody logs in.
    QVERIFY(!m_window->findChild<QToolBar *>(u"toolbar"_s)->isEnabled());
    QCOMPARE(m_window->windowTitle(), u"Vireo"_s);
}

void tst_MainWindow::menusFollowTheRights_data()
{
    QTest::addColumn<QList<Right>>("granted");
    QTest::addColumn<QStringList>("enabled");
    // These two menus stay open even to a user without rights, so they appear in the expected list
    // of each row. The lists must keep the order of navigation::topMenus(), because the test
    // compares them element by element.
    const QStringList always {u"Mian"_s, u"Database"_s};
    QTest::newRow("no rights") << QList<Right> {} << always;
    QTest::newRow("only section 2 Rvw")
        << QList<Right> {{2, Flag::Rvw}} << QStringList {u"Mian"_s, u"Patient"_s, u"Database"_s};
    // Sections 2 and 4 both lead to Patient, so either one alone must be enough to open it.
    QTest::newRow("consultation opens Patient")
        << QList<Right> {{4, Flag::Rvw}} << QStringList {u"Mian"_s, u"Patient"_s, u"Database"_s};
    QTest::newRow("accounts") << QList<Right> {{1, Flag::Rvw}}
                              << QStringList {u"Mian"_s, u"Accounts"_s, u"Database"_s};
    QTest::newRow("lab collection point opens Laboratory")
        << QList<Right> {{6, Flag::Rvw}} << QStringList {u"Mian"_s, u"Laboratory"_s, u"Database"_s};
    QTest::newRow("pharmacy") << QList<Right> {{7, Flag::Rvw}}
                              << QStringList {u"Mian"_s, u"Pharmacy"_s, u"Database"_s};
    // The Rvw flag is what opens a menu. RE in section 7 and RC in section 5 allow single
    // commands, but without Rvw Pharmacy and Laboratory stay locked.
    QTest::newRow("a detailed right alone opens no menu")
        << QList<Right> {{7, Flag::RE}, {5, Flag::RC}} << always;
}

void tst_MainWindow::menusFollowTheRights()
{
    QFETCH(QList<Right>, granted);
    QFETCH(QStringList, enabled);
    currentUser().rights = rightsOf(granted);
    // Writing to currentUser() does not change the menus by itself. They follow only when
    // ApplyMenuRights() is called, which a login would otherwise have seen to.
    m_window->ApplyMenuRights();
    QStringList seen;
    for (const QString &menu : navigation::topMenus()) {
        if (m_window->topMenu(menu)->isEnabled())
            seen << menu;
    }
    seen.removeAll(u"Reports"_s); // hidden menu
    QCOMPARE(seen, enabled);
}

void tst_MainWindow::refusedCommandsSayWhyAndOpenNothing_data()
{
    // The title and the text vary together with the command: "User rights restriction." comes
    // under "Rights", the two "Permission not granted" forms under "User Rights".
    QTest::addColumn<QString>("item");
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("text");
    QTest::newRow("clinic information")
        << u"Clinic Information"_s << u"User Rights"_s << u"Permission not granted."_s;
    QTest::newRow("doctor's sections") << u"Doctor's Sections"_s << u"User Rights"_s
                                       << u"Permission not granted to this section"_s;
    QTest::newRow("expenses") << u"Expenses"_s << u"Rights"_s << u"User rights restriction."_s;
    QTest::newRow("printer queue")
        << u"Printer Queue"_s << u"User Rights"_s << u"Permission not granted."_s;
}

void tst_MainWindow::refusedCommandsSayWhyAndOpenNothing()
{
    QFETCH(QString, item);
    // ApplyMenuRights() is left out on purpose of the check: the command itself has to look at the
    // rights when it is triggered, whatever state its menu is in.
    currentUser().rights = rightsOf({{2, Flag::Rvw}});
    // The login screen is already a window of the area, so the count is compared with the one
    // before the command and not with zero. The cast gives both sides of QCOMPARE the same type,
    // which it requires.
    const int windows = int(m_window->mdiArea()->subWindowList().size());
    m_window->menuAction(item)->trigger();
    QCOMPARE(m_messages->shown.size(), 1);
    QCOMPARE(m_messages->shown[0].icon, Messages::Icon::Critical);
    QTEST(m_messages->shown[0].title, "title");
    QTEST(m_messages->shown[0].text, "text");
    QCOMPARE(int(m_window->mdiArea()->subWindowList().size()), windows);
}

void tst_MainWindow::itemsWithTheirOwnRight()
{
    // Of the two flags, rA opens Clinic Information. Options asks for RB and Printer Queue for RC,
    // so they are greyed although the user has other rights in the same section 12. Management
    // Section is hidden with these rights, not just greyed.
    currentUser().rights = rightsOf({{12, Flag::rA}, {12, Flag::Rh}});
    m_window->ApplyMenuRights();
    QVERIFY(m_window->menuAction(u"Clinic Information"_s)->isEnabled());
    QVERIFY(!m_window->menuAction(u"Options"_s)->isEnabled());
    QVERIFY(!m_window->menuAction(u"Printer Queue"_s)->isEnabled());
    QVERIFY(!m_window->menuAction(u"Management Section"_s)->isVisible());
}

void tst_MainWindow::aUserWithOnlyReceptionLogsInAndSeesOnlyReception()
{
    logIn(u"1"_s, u"RECEPTION"_s, u"desk"_s);
    // The description may be evaluated even when the check passes, so the first message is read
    // only if there is one. Without the test for an empty list, a successful login could index
    // past its end.
    QVERIFY2(m_messages->shown.isEmpty(),
        qPrintable(m_messages->shown.isEmpty() ? QString() : m_messages->shown[0].text));
    QCOMPARE(m_window->windowTitle(), u"Vireo    (Printer : Front Desk Receipt )"_s);
    QVERIFY(m_window->topMenu(u"Patient"_s)->isEnabled());
    QVERIFY(!m_window->topMenu(u"Pharmacy"_s)->isEnabled());

    frmMain *main = m_window->mainScreen();
    QVERIFY(main);
    QVERIFY(main->isVisible());
    QStringList enabledButtons;
    // Walks the buttons in the order of shortcutButtons(), so the expected list below depends on
    // that order too. Close is enabled although this user has no right but section 2's.
    for (const navigation::ShortcutButton &shortcut : navigation::shortcutButtons()) {
        if (main->button(shortcut.caption)->isEnabled())
            enabledButtons << shortcut.caption;
    }
    QCOMPARE(enabledButtons, (QStringList {u"Reception"_s, u"Close"_s}));
    // The login screen still showed its own heading "VIREO": the heading file was rewritten
    // from the clinic's settings.
    QCOMPARE(main->findChild<QLabel *>(u"lblHeading"_s)->text(), u"VIREO CLINIC"_s);

    QStringList shownToolbar;
    // Being visible is not the same as being allowed: Supp.Acc shows here although its right, RL
    // in section 7, is not held, and the command checks that right when it runs. The positions
    // that are not in the expected list, 16 among them, must be hidden.
    for (int position : {3, 4, 5, 6, 8, 10, 11, 13, 14, 16}) {
        if (m_window->toolbarAction(position)->isVisible())
            shownToolbar << m_window->toolbarAction(position)->text();
    }
    QCOMPARE(shownToolbar, (QStringList {u"Receiption"_s, u"Supp.Acc"_s}));
    QVERIFY(!m_window->toolbarAction(16)->isEnabled()); // nothing about to expire

    // The reception's own screen opens from its menu item and from its shortcut button.
    m_window->menuAction(u"Receiption/Registration"_s)->trigger();
    QVERIFY(m_window->findChild<QWidget *>(u"frmPatient"_s));
    QTest::mouseClick(main->button(u"Reception"_s), Qt::LeftButton);
    QCOMPARE(m_window->findChildren<QWidget *>(u"frmPatient"_s).size(), 1); // brought to front
}

void tst_MainWindow::logOffClosesTheOpenScreenAndLocksTheMenus()
{
    // init() saves RECEPTION alone, so user 0 has to come with the workstation's own database.
    logIn(u"0"_s, u"admin"_s, u"admin pw"_s);
    QVERIFY(m_window->topMenu(u"Pharmacy"_s)->isEnabled());
    // A bare widget stands for a screen here, so the log off must close whatever is open in the
    // area and not just the forms it knows by name.
    auto *screen = new QWidget;
    QMdiSubWindow *child = m_window->mdiArea()->addSubWindow(screen);
    child->show();
    m_window->mdiArea()->setActiveSubWindow(child);
    // A QPointer turns null when its object is deleted, so it shows that the window was destroyed
    // and not merely hidden.
    QPointer<QMdiSubWindow> watch(child);

    m_window->menuAction(u"Log Off User"_s)->trigger();
    // A closed sub window may be deleted later by the event loop, so this retries while events are
    // processed instead of looking once.
    QTRY_VERIFY(watch.isNull());
    for (const QString &menu : navigation::topMenus())
        QVERIFY(!m_window->topMenu(menu)->isEnabled());
    frmLogin *login = m_window->loginScreen();
    QVERIFY(login->isVisible());
    // The next person at the desk must not find the previous user's number, password or ticked
    // "remember" box.
    QVERIFY(login->findChild<QLineEdit *>(u"txtUserNo"_s)->text().isEmpty());
    QVERIFY(login->findChild<QLineEdit *>(u"txtPassword"_s)->text().isEmpty());
    QVERIFY(!login->findChild<QCheckBox *>(u"chkRemember"_s)->isChecked());
}

void tst_MainWindow::anUnbuiltScreenSaysSo()
{
    // Even without rights this command is not refused: it answers with an Information message,
    // where a lack of rights would give a Critical one.
    currentUser().rights = {};
    m_window->menuAction(u"Data Import"_s)->trigger();
    QCOMPARE(m_messages->shown.size(), 1);
    QCOMPARE(m_messages->shown[0].icon, Messages::Icon::Information);
    QVERIFY(m_messages->shown[0].text.contains(u"not built yet"_s));
}

void tst_MainWindow::aSaveIsConfirmedInTheStatusBar()
{
    logIn(u"0"_s, u"admin"_s, u"admin pw"_s);
    m_window->menuAction(u"Departments"_s)->trigger();
    auto *departments = m_window->findChild<frmDepartment *>(u"frmDepartment"_s);
    QVERIFY(departments);
    departments->findChild<QLineEdit *>(u"txtDepName"_s)->setText(u"Radiology"_s);
    QTest::mouseClick(departments->findChild<QPushButton *>(u"cmdSave"_s), Qt::LeftButton);
    QVERIFY(m_messages->shown.isEmpty()); // a line in the status bar, no box
    // The text is built from the name typed in the department screen but read from the main
    // window, so this also covers the way a screen passes its confirmation up.
    QCOMPARE(m_window->statusBar()->currentMessage(), u"Department saved: Radiology"_s);
}

void tst_MainWindow::batchesAboutToExpireLightTheExpiryButton()
{
    {
        // One batch expires within the alert days, one much later, one within them is empty.
        Database db;
        // The test writes through a connection of its own, to the same database the window will
        // log in to. The block closes it before the login.
        db.open(ConnectionUrl::parse(qEnvironmentVariable("VIREO_DATABASE")));
        db.exec(u"INSERT INTO Stock (Code, Name) VALUES ('1', 'Syrup'), ('2', 'Tablet')"_s);
        db.exec(u"INSERT INTO BatchExpiry (SNO, Code, Batch, ExpDate, Qty, Units) VALUES "
                "(1, '1', 'A', ?, 2, 0), (1, '2', 'B', ?, 5, 0), (2, '2', 'C', ?, 0, 0)"_s,
            {QDate::currentDate().addDays(10), QDate::currentDate().addDays(400),
                QDate::currentDate().addDays(5)});
    }
    // The login does the counting, so the batches must be stored before it. Batch A at 10 days
    // counts; B at 400 days is too far off, and C at 5 days has neither Qty nor Units left.
    logIn(u"0"_s, u"admin"_s, u"admin pw"_s);
    QCOMPARE(Session().ExpiryCount, 1); // within the 30 days of option row 1
    QVERIFY(m_window->toolbarAction(16)->isVisible());
    QVERIFY(m_window->toolbarAction(16)->isEnabled());
}

void tst_MainWindow::theStockReportAndLabelScreensOpenFromTheirEntries()
{
    logIn(u"0"_s, u"admin"_s, u"admin pw"_s);
    // "Stock Positions" stays hidden; its command opens the screen.
    QVERIFY(!m_window->menuAction(u"Stock Positions"_s)->isVisible());
    // Opens the screen by its form name, the way a command would, since the hidden menu entry
    // gives a user nothing to click.
    m_window->open(u"frmStockReport"_s);
    auto *report = m_window->findChild<frmStockReport *>(u"frmStockReport"_s);
    QVERIFY(report);
    m_window->menuAction(u"Bar Code Printing"_s)->trigger();
    auto *labels = m_window->findChild<frmBC *>(u"frmBC"_s);
    QVERIFY(labels);
    QVERIFY(m_messages->shown.isEmpty());
    // "Close" closes each screen's window.
    QPointer<frmBC> closing(labels);
    labels->findChild<QPushButton *>(u"cmdClose"_s)->click();
    QTRY_VERIFY(closing.isNull());
    QPointer<frmStockReport> closingReport(report);
    report->findChild<QPushButton *>(u"cmdClose"_s)->click();
    QTRY_VERIFY(closingReport.isNull());
}

void tst_MainWindow::theStockCardsAlertDaysLightAndPrintTheExpiryButton()
{
    // The printers are set up before the login and kept until the end of the test, because the
    // Expiry command further down lays out a report and needs a page size.
    const FakePrinters printers({{u"Office Laser"_s, FakePrinters::A4}}, u"Office Laser"_s);
    {
        // A general item's batch (no company row) expires in 60 days.
        Database db;
        db.open(ConnectionUrl::parse(qEnvironmentVariable("VIREO_DATABASE")));
        db.exec(u"INSERT INTO Stock (Code, Name, CMP) VALUES ('1', 'Syrup', 0)"_s);
        db.exec(u"INSERT INTO BatchExpiry (SNO, Code, Batch, ExpDate, Qty, Units) VALUES "
                "(1, '1', 'A', ?, 2, 0)"_s,
            {QDate::currentDate().addDays(60)});
    }
    logIn(u"0"_s, u"admin"_s, u"admin pw"_s);
    // With the 30 days that apply at login, a batch running out in 60 days is not yet counted.
    QCOMPARE(Session().ExpiryCount, 0);
    QVERIFY(!m_window->toolbarAction(16)->isEnabled());

    m_window->menuAction(u"Stock Card"_s)->trigger();
    auto *card = m_window->findChild<frmStockCard *>(u"frmStockCard"_s);
    QVERIFY(card);
    auto *days = card->findChild<QSpinBox *>(u"spnAlertDays"_s);
    days->setValue(90);
    // setValue() does not emit editingFinished, which normally comes when the user presses Enter
    // or leaves the box. It is emitted by hand so that the card takes over the new figure: 60 days
    // lie within 90, so the count goes from 0 to 1.
    emit days->editingFinished();
    QCOMPARE(Session().ExpiryCount, 1);
    QVERIFY(m_window->toolbarAction(16)->isEnabled());

    // "Expiry" prints the batches up to today plus the days, in the preview.
    m_messages->shown.clear();
    m_window->toolbarAction(16)->trigger();
    QVERIFY2(m_messages->shown.isEmpty(),
        qPrintable(m_messages->shown.isEmpty() ? QString() : m_messages->shown[0].text));
    auto *preview = m_window->findChild<QDialog *>(u"ReportPreview"_s);
    QVERIFY(preview);
    QCOMPARE(preview->windowTitle(), u"Short Expiry Report"_s);
    preview->close();

    // The way back has to work as well: with 10 alert days the batch at 60 days drops out, and the
    // button must go dark again without a new login.
    days->setValue(10);
    emit days->editingFinished();
    QCOMPARE(Session().ExpiryCount, 0);
    QVERIFY(!m_window->toolbarAction(16)->isEnabled());
}

void tst_MainWindow::f6StepsThroughThePrintersAndTheTitleFollows()
{
    // The second printer is stored for the same workstation with Def 0, so the title still has to
    // start with the first one after the login.
    m_workstation->connect()->exec(u"INSERT INTO DefaultPrinter (SNO, PrinterName, Def, CompN) "
                                   "VALUES (2, 'Office Laser', 0, 'reception-1')"_s);
    logIn(u"0"_s, u"admin"_s, u"admin pw"_s);
    QCOMPARE(m_window->windowTitle(), u"Vireo    (Printer : Front Desk Receipt )"_s);
    QAction *f6 = m_window->menuAction(u"Change Default Printer"_s);
    QCOMPARE(f6->shortcut(), QKeySequence(Qt::Key_F6));
    // With two printers the first press moves to number 2 and the second wraps round to number 1.
    // A step that stopped at the last printer would fail on the second press.
    f6->trigger();
    QCOMPARE(m_window->windowTitle(), u"Vireo    (Printer : Office Laser )"_s);
    f6->trigger();
    QCOMPARE(m_window->windowTitle(), u"Vireo    (Printer : Front Desk Receipt )"_s);
}

void tst_MainWindow::changingTheOwnPassword()
{
    logIn(u"1"_s, u"RECEPTION"_s, u"desk"_s);
    m_window->menuAction(u"Change User Login"_s)->trigger();
    auto *dialog = m_window->findChild<QDialog *>(u"frmChangePassword"_s);
    QVERIFY(dialog);
    QCOMPARE(dialog->findChild<QLabel *>(u"lblUserName"_s)->text(), u"RECEPTION"_s);
    // The saves below run into one check after another: a wrong previous password, an empty new
    // one, a confirmation that differs, and at last a valid change. The dialog stays open between
    // them, so each attempt changes just the fields it needs.
    dialog->findChild<QLineEdit *>(u"txtPrevious"_s)->setText(u"nope"_s);
    QTest::mouseClick(dialog->findChild<QPushButton *>(u"cmdSave"_s), Qt::LeftButton);
    QCOMPARE(m_messages->shown.last().title, u"Password"_s);
    QCOMPARE(
        m_messages->shown.last().text, u"Previous Password Invalid. Retype it again please."_s);

    dialog->findChild<QLineEdit *>(u"txtPrevious"_s)->setText(u"desk"_s);
    QTest::mouseClick(dialog->findChild<QPushButton *>(u"cmdSave"_s), Qt::LeftButton);
    QCOMPARE(m_messages->shown.last().title, u"Password"_s);
    QCOMPARE(m_messages->shown.last().text,
        u"A user without a password can not log in. Enter the password please."_s);
    // After two refused saves the old password must still log in, which shows that neither of them
    // wrote anything.
    QVERIFY(CheckLogin(SharedConnection(), u"1"_s, u"RECEPTION"_s, u"desk"_s));

    dialog->findChild<QLineEdit *>(u"txtNew"_s)->setText(u"counter 2"_s);
    dialog->findChild<QLineEdit *>(u"txtConfirm"_s)->setText(u"counter 3"_s);
    QTest::mouseClick(dialog->findChild<QPushButton *>(u"cmdSave"_s), Qt::LeftButton);
    QCOMPARE(m_messages->shown.last().text, u"New password did not confirme. Correct it please."_s);

    dialog->findChild<QLineEdit *>(u"txtConfirm"_s)->setText(u"counter 2"_s);
    QTest::mouseClick(dialog->findChild<QPushButton *>(u"cmdSave"_s), Qt::LeftButton);
    QCOMPARE(m_messages->shown.last().text, u"Password changed successfully."_s);
    QCOMPARE(m_messages->shown.last().icon, Messages::Icon::Information);
    // Success is proved by a check against the stored password, not by the message alone.
    QVERIFY(CheckLogin(SharedConnection(), u"1"_s, u"RECEPTION"_s, u"counter 2"_s));
}

void tst_MainWindow::anAdministratorSetsUpAReceptionistWhoThenLogsIn()
{
    // The Management Section shortcut beside "Login".
    QTest::mouseClick(
        m_window->loginScreen()->findChild<QPushButton *>(u"cmdManagement"_s), Qt::LeftButton);
    auto *management = m_window->findChild<frmManagement *>();
    QVERIFY(management);
    management->findChild<QLineEdit *>(u"txtAdminPassword"_s)->setText(u"Tulpa"_s);
    QTest::mouseClick(management->findChild<QPushButton *>(u"cmdAdminLogin"_s), Qt::LeftButton);
    // The tabs with the users and their rights must stay hidden until the section's own password
    // is accepted.
    QVERIFY(management->findChild<QTabWidget *>(u"tabManagement"_s)->isVisible());

    management->findChild<QLineEdit *>(u"txtName"_s)->setText(u"NADIA"_s);
    management->findChild<QLineEdit *>(u"txtPassword"_s)->setText(u"front 1"_s);
    QTest::mouseClick(management->findChild<QPushButton *>(u"cmdSave"_s), Qt::LeftButton);
    management->clearAll();
    auto *users = management->findChild<QComboBox *>(u"cboUser"_s);
    // The name is matched at the end of the entry, because the list may put something in front of
    // it. The entry's data holds the user's number, which the login below needs.
    const int index = users->findText(u"NADIA"_s, Qt::MatchEndsWith);
    QVERIFY(index >= 0);
    users->setCurrentIndex(index);
    // Setting the index in code does not emit activated, which Qt keeps for a choice made by the
    // user. Without this call the screen would not learn that NADIA was chosen, and the rights
    // could not be saved for her.
    users->activated(index);
    management->findChild<QCheckBox *>(u"chk2_Rvw"_s)->setChecked(true);
    QTest::mouseClick(management->findChild<QPushButton *>(u"cmdSaveRights"_s), Qt::LeftButton);
    QCOMPARE(m_messages->shown.last().text, u"User Right saved."_s);
    QTest::mouseClick(management->findChild<QPushButton *>(u"cmdClose"_s), Qt::LeftButton);

    // The number is given out when the user is saved, so it is read back from the list instead of
    // being written into the test.
    const QString number = QString::number(users->itemData(index).toLongLong());
    logIn(number, u"NADIA"_s, u"front 1"_s);
    QCOMPARE(currentUser().name, u"NADIA"_s);
    QStringList enabledMenus;
    for (const QString &menu : navigation::topMenus()) {
        if (m_window->topMenu(menu)->isEnabled())
            enabledMenus << menu;
    }
    // The single ticked box, section 2 Rvw, must lead to the same menus as the row "only section 2
    // Rvw" above, this time by way of the saved rights and a real login.
    QCOMPARE(enabledMenus, (QStringList {u"Mian"_s, u"Patient"_s, u"Database"_s}));
    QVERIFY(m_window->mainScreen()->button(u"Reception"_s)->isEnabled());
    QVERIFY(!m_window->mainScreen()->button(u"Laboratory"_s)->isEnabled());

    // No password is stored in the clear.
    QSqlQuery rows = SharedConnection().exec(u"SELECT PW FROM Users"_s);
    // An encoded Argon2id hash begins with the name of its algorithm, so the prefix is enough to
    // tell it from a password stored as typed. The admin's row is checked along with NADIA's.
    while (rows.next())
        QVERIFY(rows.value(0).toString().startsWith(u"$argon2id$"_s));
}

void tst_MainWindow::everyGatedCommandChecksItsOwnRight_data()
{
    QTest::addColumn<QString>("kind"); // menu, toolbar, drop-down or shortcut
    QTest::addColumn<QString>("caption");
    QTest::addColumn<Right>("gate");
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("text");
    const QString rights = u"User Rights"_s;
    const QString notGranted = u"Permission not granted."_s;
    const QString toSection = u"Permission not granted to this section"_s;
    // Both switches default to false, so a plain row gets "Permission not granted." A single true
    // selects the "to this section" text, and false, true selects the "Rights" restriction.
    struct Row
    {
        const char *kind;
        const char *caption;
        Right gate;
        bool section = false; // refused "to this section"
        bool restriction = false; // "User rights restriction." under "Rights"
    };
    // The same right can be refused in different words: Rvw of section 1 gives the restriction
    // text for the menu's Bank Accounts but the plain text for the toolbar's Bank. Captions are
    // compared exactly, so the blank at the end of "Purchase " belongs to the name.
    const Row rows[] = {
        {"menu", "Clinic Information", {12, Flag::rA}},
        {"menu", "Options", {12, Flag::RB}},
        {"menu", "Printer Queue", {12, Flag::RC}},
        {"menu", "Receiption/Registration", {2, Flag::Rvw}},
        {"menu", "Doctor's Sections", {4, Flag::Rvw}, true},
        {"menu", "Expenses", {1, Flag::Rvw}, false, true},
        {"menu", "Bank Accounts", {1, Flag::Rvw}, false, true},
        {"menu", "Test Entry", {5, Flag::RB}},
        {"menu", "Sale Invoice", {7, Flag::RE}},
        {"toolbar", "Receiption", {2, Flag::Rvw}},
        {"toolbar", "Lab", {5, Flag::RC}},
        {"toolbar", "Pharmacy", {7, Flag::RE}},
        {"toolbar", "P.Account", {1, Flag::RSav}},
        {"toolbar", "Add", {7, Flag::rA}},
        {"toolbar", "Supp.Acc", {7, Flag::RL}},
        {"toolbar", "Bank", {1, Flag::Rvw}},
        {"drop-down", "Add Particular", {7, Flag::rA}},
        {"drop-down", "Main Stock Card", {7, Flag::RSav}},
        {"drop-down", "Purchase ", {7, Flag::RSav}},
        {"drop-down", "Purch. View", {7, Flag::RRPt}},
        {"drop-down", "Purchase Return", {7, Flag::RB}},
        {"drop-down", "Purch. Ret View", {7, Flag::RB}},
        {"drop-down", "Sale Invoice", {7, Flag::RE}},
        {"drop-down", "Invoice View", {7, Flag::RE}},
        {"drop-down", "Sale Return", {7, Flag::RE}},
        {"shortcut", "Reception", {2, Flag::Rvw}, true},
        {"shortcut", "Laboratory", {5, Flag::RC}},
        {"shortcut", "Lab Reports", {5, Flag::RRPt}},
        {"shortcut", "Sale Invoice", {7, Flag::RE}, true},
        {"shortcut", "Sale Return", {7, Flag::RE}, true},
        {"shortcut", "P. Accounts", {1, Flag::Rvw}},
        {"shortcut", "Stock Purchase", {7, Flag::RSav}, true},
        {"shortcut", "Purch. Return", {7, Flag::RB}},
        {"shortcut", "Supplier Acc.", {7, Flag::RL}},
        {"shortcut", "Doctor", {4, Flag::Rvw}, true},
        {"shortcut", "Expenses", {1, Flag::Rvw}, false, true},
    };
    // The kind is part of the row's name because captions repeat: Sale Invoice is a menu item, a
    // drop-down item and a shortcut. The restriction is looked at first and settles both title and
    // text.
    for (const Row &row : rows) {
        QTest::addRow("%s %s", row.kind, row.caption)
            << QString::fromLatin1(row.kind) << QString::fromLatin1(row.caption) << row.gate
            << (row.restriction ? u"Rights"_s : rights)
            << (row.restriction ? u"User rights restriction."_s
                                : (row.section ? toSection : notGranted));
    }
}

void tst_MainWindow::everyGatedCommandChecksItsOwnRight()
{
    QFETCH(QString, kind);
    QFETCH(QString, caption);
    QFETCH(Right, gate);
    // No login happens here, so the shared connection and the main screen, which the commands and
    // shortcut buttons need, have to be set up by hand.
    m_workstation->openSharedConnection();
    m_window->showMainScreen();
    // Finds the command once and returns a function that runs it, so the two halves of the test
    // press exactly the same thing. The function is empty if nothing has this caption, and the
    // check below then fails with the caption's name.
    auto command = [&]() -> std::function<void()> {
        if (kind == u"menu"_s)
            return [&] {
                m_window->menuAction(caption)->trigger();
            };
        QList<QAction *> actions;
        // For a shortcut the action list stays empty, so the loop is passed over and the search
        // goes on to the main screen's buttons.
        if (kind == u"toolbar"_s)
            actions = m_window->findChild<QToolBar *>(u"toolbar"_s)->actions();
        else if (QMenu *dropDown = m_window->toolbarAction(6)->menu(); kind == u"drop-down"_s)
            actions = dropDown ? dropDown->actions() : QList<QAction *>();
        for (QAction *action : std::as_const(actions)) {
            // The action is captured by value, since the local variables here are gone by the time
            // the returned function runs.
            if (action->text() == caption)
                return [action] {
                    action->trigger();
                };
        }
        // The kind is tested as well as the button, because a drop-down item such as Sale Return
        // has a shortcut of the same caption. Without that test, a lost drop-down item would
        // quietly be replaced by the button.
        if (QPushButton *button = m_window->mainScreen()->button(caption);
            button && kind == u"shortcut"_s)
            return [button] {
                // click() does nothing on a disabled button, so it is enabled first and the
                // command's own check has to do the refusing.
                button->setEnabled(true); // as a stale screen would have it
                button->click();
            };
        return {};
    }();
    QVERIFY2(command, qPrintable(caption));

    // Every right but its own: refused, with its own message.
    SectionRights allButTheGate;
    // Sections count from 1 and flags from 0. With everything granted and one right taken away, a
    // refusal can come from that right alone; a command wired to a neighbouring flag would go
    // through and fail the test.
    for (int section = 1; section <= SectionCount; ++section)
        for (int f = 0; f < FlagCount; ++f)
            allButTheGate.set(section, Flag(f), true);
    allButTheGate.set(gate.section, gate.flag, false);
    currentUser().rights = allButTheGate;
    command();
    QCOMPARE(m_messages->shown.size(), 1);
    QCOMPARE(m_messages->shown[0].icon, Messages::Icon::Critical);
    QTEST(m_messages->shown[0].title, "title");
    QTEST(m_messages->shown[0].text, "text");

    // Its own right alone: not refused.
    m_messages->shown.clear();
    // The opposite case: the gate alone must be enough. A command that also asked for a second
    // right would pass the first half and fail here.
    currentUser().rights = rightsOf({gate});
    command();
    // Other messages are allowed, for instance a notice that something is not built yet. Only a
    // Critical one counts as a refusal.
    for (const MessageRecorder::Shown &shown : std::as_const(m_messages->shown))
        QVERIFY2(shown.icon != Messages::Icon::Critical, qPrintable(shown.text));
}

void tst_MainWindow::thePharmacyButtonCarriesItsDropDown()
{
    QMenu *dropDown = m_window->toolbarAction(6)->menu();
    QVERIFY(dropDown);
    QStringList items;
    // The object name is checked together with the text and the order, since the next step picks
    // an item by its place.
    for (const QAction *action : dropDown->actions())
        items << action->objectName() + u' ' + action->text();
    QCOMPARE(items,
        (QStringList {u"S1 Add Particular"_s, u"S2 Main Stock Card"_s, u"S3 Purchase "_s,
            u"S31 Purch. View"_s, u"S4 Purchase Return"_s, u"S41 Purch. Ret View"_s,
            u"S6 Sale Invoice"_s, u"S61 Invoice View"_s, u"S62 Sale Return"_s}));
    // The purchase return view opens under its form name.
    m_workstation->openSharedConnection();
    currentUser().rights = rightsOf({{7, Flag::RB}});
    // Counted from zero, place 5 is S41, the view of purchase returns, whose right is RB. A new
    // item ahead of it would make this trigger a different command.
    dropDown->actions()[5]->trigger();
    QVERIFY(m_messages->shown.isEmpty());
    QVERIFY(m_window->findChild<QWidget *>(u"frmPurchRetVw"_s));
}

void tst_MainWindow::addParticularsOpensTheAdditionSection()
{
    m_workstation->openSharedConnection();
    m_window->showMainScreen();
    currentUser().rights = rightsOf({{7, Flag::rA}});
    m_window->menuAction(u"Add particulars"_s)->trigger();
    QVERIFY(m_messages->shown.isEmpty());
    auto *screen = m_window->findChild<QWidget *>(u"frmAdd"_s);
    QVERIFY(screen);
    QCOMPARE(screen->windowTitle(), u"Additin Section"_s);
    QMdiSubWindow *window = m_window->mdiArea()->activeSubWindow();
    // The new screen has to be the active window and fill the area, not open somewhere behind the
    // main screen.
    QCOMPARE(window->widget(), screen);
    QVERIFY(window->isMaximized());
    // The toolbar's "Add" brings the same screen to the front instead of a second one.
    const int windows = int(m_window->mdiArea()->subWindowList().size());
    // Position 10 is the toolbar's Add. Its right is the same rA, so it is not refused, and the
    // number of windows must stay as it was.
    m_window->toolbarAction(10)->trigger();
    QCOMPARE(int(m_window->mdiArea()->subWindowList().size()), windows);
    QVERIFY(m_messages->shown.isEmpty());
    // "E&xit" closes it.
    screen->findChild<QPushButton *>(u"cmdExit"_s)->click();
    QVERIFY(!window->isVisible());
}

void tst_MainWindow::thePurchaseScreensOpenFromTheMenu()
{
    m_workstation->openSharedConnection();
    m_window->showMainScreen();
    // Two rights are needed because the loop opens two commands: RSav stands for the purchase and
    // RB for the return.
    currentUser().rights = rightsOf({{7, Flag::RSav}, {7, Flag::RB}});
    for (const auto &[caption, name, title] :
        {std::tuple {u"Purchase Invoice"_s, u"frmPurch"_s, u"Purchase Section"_s},
            std::tuple {u"Purchase Return"_s, u"frmPurchRet"_s, u"Purchase Return"_s}}) {
        m_window->menuAction(caption)->trigger();
        QVERIFY2(m_messages->shown.isEmpty(),
            qPrintable(m_messages->shown.isEmpty() ? QString() : m_messages->shown[0].text));
        auto *screen = m_window->findChild<QWidget *>(name);
        QVERIFY(screen);
        QCOMPARE(screen->windowTitle(), title);
        // The purchase screen is still open when the return is opened, so the second round also
        // shows that a new screen comes to the front of an older one.
        QCOMPARE(m_window->mdiArea()->activeSubWindow()->widget(), screen);
    }
}

void tst_MainWindow::theSupplierLedgerOpensItsScreen()
{
    m_workstation->openSharedConnection();
    m_window->showMainScreen();
    currentUser().rights = rightsOf({{7, Flag::RL}});
    m_window->menuAction(u"Supplier Ledger"_s)->trigger();
    QVERIFY(m_messages->shown.isEmpty());
    auto *screen = m_window->findChild<QWidget *>(u"frmSuppAcc"_s);
    QVERIFY(screen);
    QCOMPARE(m_window->mdiArea()->activeSubWindow()->widget(), screen);
    screen->findChild<QPushButton *>(u"cmdExit"_s)->click();
    // After the exit there may be no active window at all, so the null test has to come first.
    // What matters is that the ledger is no longer the active one.
    QVERIFY(!m_window->mdiArea()->activeSubWindow() ||
        m_window->mdiArea()->activeSubWindow()->widget() != screen);

    // "Supplier Balances" lays the list out for printing.
    m_window->menuAction(u"Supplier Balances"_s)->trigger();
    // The preview is looked up below the main window by its object name. The two blanks in its
    // title are part of the text and are compared as they stand.
    auto *preview = m_window->findChild<QDialog *>(u"ReportPreview"_s);
    QVERIFY(preview);
    QCOMPARE(preview->windowTitle(), u"SUPPLIERS  LIST"_s);
    preview->close();
}

void tst_MainWindow::theSpecialDiagnosticsScreenOpensOnTheChosenTab()
{
    m_workstation->openSharedConnection();
    m_window->showMainScreen();
    currentUser().rights = rightsOf({});
    m_window->menuAction(u"Ultra Sound"_s)->trigger();
    QCOMPARE(m_messages->shown.size(), 1);
    QCOMPARE(m_messages->shown[0].icon, Messages::Icon::Critical);
    QCOMPARE(m_messages->shown[0].title, u"User Rights"_s);
    QCOMPARE(m_messages->shown[0].text, u"Permission not granted."_s);
    // A refused command must not even create the screen, which a hidden instance left behind would
    // show.
    QVERIFY(!m_window->findChild<QWidget *>(u"frmLabExtra"_s));
    m_messages->shown.clear();
    currentUser().rights = rightsOf({{5, Flag::Rvw}});
    m_window->menuAction(u"X-Ray"_s)->trigger();
    QVERIFY(m_messages->shown.isEmpty());
    auto *screen = m_window->findChild<QWidget *>(u"frmLabExtra"_s);
    QVERIFY(screen);
    QCOMPARE(screen->windowTitle(), u"Laboratory Extra"_s);
    auto *tabs = screen->findChild<QTabWidget *>(u"tabExtra"_s);
    // Tabs count from zero, so X-Ray is the second one. A screen that opened on its default first
    // tab would fail here.
    QCOMPARE(tabs->currentIndex(), 1);
    // The open screen turns to the tab chosen next.
    m_window->menuAction(u"Test Images"_s)->trigger();
    QCOMPARE(m_window->findChildren<QWidget *>(u"frmLabExtra"_s).size(), 1);
    // The tab widget found before is asked again, so the change must happen in the screen that is
    // already open and not in a second copy.
    QCOMPARE(tabs->currentIndex(), 5);
}

void tst_MainWindow::logOffClosesEveryScreenOfTheSession()
{
    // The printer is there before Printer Queue opens and stays until the test ends.
    FakePrinters printers({{u"POS-80"_s, FakePrinters::Roll80}}, u"POS-80"_s);
    logIn(u"0"_s, u"admin"_s, u"admin pw"_s);
    // Several windows are opened on purpose, a dialog among them, because a log off that closed
    // just the active screen would leave the others to switch to.
    m_window->menuAction(u"Printer Queue"_s)->trigger();
    m_window->menuAction(u"Clinic Information"_s)->trigger();
    m_window->menuAction(u"Change User Login"_s)->trigger();
    m_window->menuAction(u"Doctors"_s)->trigger();
    QVERIFY(m_window->findChild<QWidget *>(u"frmPrinter"_s)->isVisible());
    QVERIFY(m_window->findChild<QWidget *>(u"frmHospital"_s)->isVisible());

    m_window->menuAction(u"Log Off User"_s)->trigger();
    // Nothing of the session is left to switch to from the login screen.
    const QList<QMdiSubWindow *> windows = m_window->mdiArea()->subWindowList();
    for (QMdiSubWindow *window : windows) {
        // A closed window can still be in the list until the event loop deletes it, so it is
        // required to be invisible and not to be gone.
        if (window->widget() != m_window->loginScreen())
            QVERIFY2(!window->isVisible(), qPrintable(window->widget()->objectName()));
    }
    const QList<QDialog *> dialogs = m_window->findChildren<QDialog *>();
    for (QDialog *dialog : dialogs)
        QVERIFY2(!dialog->isVisible(), qPrintable(dialog->objectName()));
    // QCOMPARE needs the same type on both sides, hence the cast of the login screen to a plain
    // widget pointer.
    QCOMPARE(m_window->mdiArea()->activeSubWindow()->widget(),
        static_cast<QWidget *>(m_window->loginScreen()));
    // A key of a locked menu opens nothing either.
    m_window->menuAction(u"Printer Queue"_s)->trigger();
    // The action can still be triggered after the log off, so the rights check behind it has to
    // refuse, as nobody is logged in any more.
    QCOMPARE(m_messages->shown.last().text, u"Permission not granted."_s);
}

void tst_MainWindow::theManagementSectionAsksForItsPasswordEveryTime()
{
    auto *shortcut = m_window->loginScreen()->findChild<QPushButton *>(u"cmdManagement"_s);
    QTest::mouseClick(shortcut, Qt::LeftButton);
    auto *management = m_window->findChild<frmManagement *>();
    QVERIFY(management);
    management->findChild<QLineEdit *>(u"txtAdminPassword"_s)->setText(u"Tulpa"_s);
    QTest::mouseClick(management->findChild<QPushButton *>(u"cmdAdminLogin"_s), Qt::LeftButton);
    QVERIFY(management->findChild<QTabWidget *>(u"tabManagement"_s)->isVisible());

    // Back to the login screen and to the shortcut: the password is asked again.
    m_window->mdiArea()->setActiveSubWindow(m_window->mdiArea()->subWindowList().first());
    // The login screen is the first window of the area and lives on while others come and go, so
    // the button found at the start can be pressed again.
    QTest::mouseClick(shortcut, Qt::LeftButton);
    const QList<frmManagement *> open = m_window->findChildren<frmManagement *>();
    // Exactly one section may exist. A fresh one opened beside the unlocked one would leave the
    // old tabs within reach.
    QCOMPARE(open.size(), 1);
    QVERIFY(open[0]->isVisible());
    QVERIFY(!open[0]->findChild<QTabWidget *>(u"tabManagement"_s)->isVisible());
    QVERIFY(open[0]->findChild<QLineEdit *>(u"txtAdminPassword"_s)->text().isEmpty());
}

void tst_MainWindow::aLoginClosesTheManagementSectionUnlockedBeforeIt()
{
    QTest::mouseClick(
        m_window->loginScreen()->findChild<QPushButton *>(u"cmdManagement"_s), Qt::LeftButton);
    auto *management = m_window->findChild<frmManagement *>();
    QVERIFY(management);
    management->findChild<QLineEdit *>(u"txtAdminPassword"_s)->setText(u"Tulpa"_s);
    QTest::mouseClick(management->findChild<QPushButton *>(u"cmdAdminLogin"_s), Qt::LeftButton);
    QVERIFY(management->findChild<QTabWidget *>(u"tabManagement"_s)->isVisible());

    // Back to the login panel; a receptionist without Management rights logs in.
    m_window->mdiArea()->setActiveSubWindow(m_window->mdiArea()->subWindowList().first());
    // RECEPTION has no right to the section, so leaving it open after this login would hand over
    // what was unlocked before.
    logIn(u"1"_s, u"RECEPTION"_s, u"desk"_s);
    QVERIFY(!m_window->loginScreen()->isVisible());
    const QList<frmManagement *> left = m_window->findChildren<frmManagement *>();
    // The object may wait for its deletion, so it is enough here that it cannot be seen. The loop
    // below is stricter: the area must not list it any more, or the user could switch back to it.
    for (const frmManagement *screen : left)
        QVERIFY(!screen->isVisible());
    for (const QMdiSubWindow *window : m_window->mdiArea()->subWindowList())
        QVERIFY(!qobject_cast<frmManagement *>(window->widget()));
    QVERIFY(m_window->mainScreen()->isVisible());
}

void tst_MainWindow::afterALoginThePanelIsHiddenAndTheMainScreenComesBack()
{
    logIn(u"0"_s, u"admin"_s, u"admin pw"_s);
    frmLogin *login = m_window->loginScreen();
    QVERIFY(login->findChild<QLineEdit *>(u"txtPassword"_s)->text().isEmpty());
    QVERIFY(!login->isVisible());
    // The password field is emptied and the panel hidden at the login itself, so the main screen
    // has to take over as the active window.
    QCOMPARE(m_window->mdiArea()->activeSubWindow()->widget(),
        static_cast<QWidget *>(m_window->mainScreen()));

    // Closing the last screen shows the main screen, not the login panel.
    m_window->menuAction(u"Clinic Information"_s)->trigger();
    auto *clinic = m_window->findChild<QWidget *>(u"frmHospital"_s);
    QVERIFY(clinic);
    QVERIFY2(clinic->isVisible(),
        qPrintable(m_window->mdiArea()->activeSubWindow()->widget()->objectName()));
    QTest::mouseClick(clinic->findChild<QPushButton *>(u"cmdClose"_s), Qt::LeftButton);
    QVERIFY(!clinic->isVisible());
    // When a screen closes, the area may activate any window that is left. The login panel is
    // still among its children, so it has to stay hidden and the main screen must be picked.
    QVERIFY(!login->isVisible());
    QVERIFY(m_window->mainScreen()->isVisible());
    QCOMPARE(m_window->mdiArea()->activeSubWindow()->widget(),
        static_cast<QWidget *>(m_window->mainScreen()));

    // "Log Off User" shows the panel again.
    m_window->menuAction(u"Log Off User"_s)->trigger();
    QVERIFY(login->isVisible());
    QVERIFY(!m_window->mainScreen()->isVisible());
}

void tst_MainWindow::afterALogOffTheLogoFitsItsPlace()
{
    QImage image(1200, 900, QImage::Format_RGB32);
    image.fill(Qt::darkBlue);
    QByteArray jpeg;
    QBuffer buffer(&jpeg);
    buffer.open(QIODevice::WriteOnly);
    QVERIFY(image.save(&buffer, "JPG"));
    // The logo is stored before the login, so the panel that appears after the log off has to show
    // the picture from the database.
    StoreLogo(*m_workstation->connect(), jpeg);

    logIn(u"0"_s, u"admin"_s, u"admin pw"_s);
    m_window->menuAction(u"Log Off User"_s)->trigger();
    const QPixmap logo = m_window->loginScreen()->findChild<QLabel *>(u"picLogo"_s)->pixmap();
    // The picture is shrunk by the same factor on both sides: 1200 x 0.08 = 96 and 900 x 0.08 =
    // 72. A stretched logo, or one left at full size, would give other numbers.
    QCOMPARE(logo.size(), QSize(96, 72));
}

void tst_MainWindow::theWindowOpensMaximisedThenWhereItWasLeft()
{
    // The window from init() is taken down first, so that nothing it may write on closing can come
    // after the file is removed. cleanup() can reset the empty pointer again without harm.
    m_window.reset();
    QFile::remove(MainWindow::placeFile());
    {
        MainWindow first;
        first.showAtLastPlace();
        QVERIFY(first.windowState() & Qt::WindowMaximized);
        // The window leaves the maximised state before it gets its place, so that 800 by 600 at
        // 40, 50 is what it is left with when the block ends and destroys it.
        first.showNormal();
        first.setGeometry(QRect(40, 50, 800, 600));
        QVERIFY(QTest::qWaitForWindowExposed(&first));
    }
    // The file has to lie in the test workstation's own home, so the test neither reads nor
    // overwrites the place kept for a real user.
    QVERIFY(MainWindow::placeFile().startsWith(m_workstation->home()));
    QVERIFY(QFile::exists(MainWindow::placeFile()));
    MainWindow second;
    second.showAtLastPlace();
    QVERIFY(!(second.windowState() & Qt::WindowMaximized));
    // The second window knows the place from the file alone, since the first one is already gone.
    // It must come back in the same rectangle and not maximised.
    QCOMPARE(second.geometry(), QRect(40, 50, 800, 600));
}

// QTEST_MAIN creates a QApplication, which widgets need, and runs the slots in the order they are
// declared. The moc file is included below because the class with its Q_OBJECT is defined in this
// source file and not in a header.
QTEST_MAIN(tst_MainWindow)
#include "tst_MainWindow.moc"
