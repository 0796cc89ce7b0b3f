// The login screen, driven offscreen through its widgets.
#include "Clock.h"
#include "MessageRecorder.h"
#include "PasswordHash.h"
#include "Rights.h"
#include "Schema.h"
#include "TestWorkstation.h"
#include "Widgets.h"
#include "db/Connection.h"
#include "frmLogin.h"

#include <QCheckBox>
#include <QFile>
#include <QFileInfo>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

using namespace vireo;
using namespace vireo::test;
using namespace Qt::StringLiterals;

// Each test gets a login screen of its own, drives it with key and mouse events on child widgets
// found by object name, and checks what came of them. Qt Test calls init() before and cleanup()
// after every test slot, so workstation, recorder and screen are rebuilt each time and no widget
// state passes from one test to the next. Results are read from five places: the widgets, the
// message boxes the recorder caught, the screen's signals, the session globals and the files of
// the test workstation.
class tst_frmLogin : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void showsTheWorkstationFiles();
    void userNumberTakesFiveDigitsOnly();
    void enterMovesThroughTheFieldsAndLogsIn();
    void fieldsTurnYellowWithTheFocus();
    void dataServerBoxIsEditableOnlyAfterADoubleClick();
    void hiddenModeLabelSwitchesAndWritesTheModeFile();
    void aWrongPasswordIsRefused();
    void aConnectionFailureShowsLoginError();
    void xEndsTheProgram();

private:
    // Finds a child by object name and type. The pointer belongs to the screen, so it must not be
    // kept beyond cleanup().
    template<typename T> T *field(const char *name)
    {
        return requireChild<T>(m_screen.get(), name);
    }
    QByteArray fileBytes(const QString &relative) const
    {
        return m_workstation->fileBytes(relative);
    }

    std::unique_ptr<TestWorkstation> m_workstation;
    std::unique_ptr<frmLogin> m_screen;
    std::unique_ptr<MessageRecorder> m_messages;
};

void tst_frmLogin::init()
{
    // The name given here returns in the caption as "front-desk" and in the data server box as
    // "FRONT-DESK".
    m_workstation = std::make_unique<TestWorkstation>(u"front-desk"_s);
    // Fixed before the screen is built, so the clock label can be compared exactly: 9, 5 and 7
    // must come out as "09:05:07".
    Clock::setFixed(QDateTime(QDate(2026, 12, 13), QTime(9, 5, 7)));
    m_messages = std::make_unique<MessageRecorder>();
    m_screen = std::make_unique<frmLogin>();
    m_screen->show();
    // QApplication::focusWidget() stays null until one of the program's windows is active, and
    // several tests compare it. A failure here keeps the test itself from running.
    QApplication::setActiveWindow(m_screen.get());
    QVERIFY(QTest::qWaitForWindowActive(m_screen.get()));
}

void tst_frmLogin::cleanup()
{
    // The screen goes first, while the recorder, the fixed clock and the workstation it was built
    // on still exist.
    m_screen.reset();
    m_messages.reset();
    Clock::reset();
    m_workstation.reset();
}

void tst_frmLogin::showsTheWorkstationFiles()
{
    QCOMPARE(field<QLabel>("lblCaption")->text(), u"Login (front-desk )"_s);
    QCOMPARE(field<QLineEdit>("txtServer")->text(), u"FRONT-DESK"_s);
    QCOMPARE(field<QLineEdit>("txtUserNo")->text(), u"0"_s);
    QCOMPARE(field<QLineEdit>("txtUserName")->text(), u"admin"_s);
    QCOMPARE(field<QLineEdit>("txtPassword")->echoMode(), QLineEdit::Password);
    QCOMPARE(field<QLabel>("lblClock")->text(), u"09:05:07"_s);
    QCOMPARE(field<QLabel>("lblVersion")->text(), frmLogin::versionText());
    // The label is compared with versionText() itself, so a new version number breaks nothing;
    // only the prefix is pinned.
    QVERIFY(frmLogin::versionText().startsWith(u"Version : "_s));
    QVERIFY(!field<QLabel>("lblMode")->isVisible());
    QCOMPARE(field<QLabel>("lblMode")->text(), u"Server"_s);
    // Compared as raw bytes: both lines must end in CR LF, the last one included.
    QCOMPARE(fileBytes(u"VireoMark/HSPName.txt"_s), "WARBLER\r\n(..)\r\n");
}

void tst_frmLogin::userNumberTakesFiveDigitsOnly()
{
    auto *number = field<QLineEdit>("txtUserNo");
    // The box opens holding "0", which could otherwise take one of the five places.
    number->clear();
    number->setFocus();
    // The letter, quote, dash and dot are dropped, 1 to 5 fill the box, and 6 and 7 no longer fit.
    QTest::keyClicks(number, u"1a'2-3.4567"_s);
    QCOMPARE(number->text(), u"12345"_s);
}

void tst_frmLogin::enterMovesThroughTheFieldsAndLogsIn()
{
    auto *number = field<QLineEdit>("txtUserNo");
    auto *name = field<QLineEdit>("txtUserName");
    auto *password = field<QLineEdit>("txtPassword");
    QSignalSpy loggedIn(m_screen.get(), &frmLogin::loginSucceeded);

    // Number and name are already filled in with "0" and "admin", so only the password has to be
    // typed.
    number->setFocus();
    QTest::keyClick(number, Qt::Key_Return);
    QCOMPARE(QApplication::focusWidget(), name);
    QTest::keyClick(name, Qt::Key_Return);
    QCOMPARE(QApplication::focusWidget(), password);
    QTest::keyClicks(password, u"admin pw"_s);
    QTest::keyClick(password, Qt::Key_Return);

    // Nothing waits here: the whole login must be finished when the key press returns.
    QCOMPARE(loggedIn.count(), 1);
    QVERIFY(m_messages->shown.isEmpty());
    QCOMPARE(currentUser().id, 0);
    QCOMPARE(currentUser().name, u"admin"_s);
    QVERIFY(currentUser().rights.has(12, Flag::RN));
    QCOMPARE(Session().ServerVersionCode, u"SQLITE3"_s);
    // The user file holds the number and the name, and no password.
    QCOMPARE(fileBytes(u"VRS/PSUser.SYS"_s), "0\r\nadmin\r\n");
    QCOMPARE(fileBytes(u"VireoMark/PP.txt"_s), "Server\r\n");
    QVERIFY(field<QCheckBox>("chkRemember")->isChecked());
    QVERIFY(SharedConnection().isOpen());
    QCOMPARE(fileBytes(u"VRS/DServr.sys"_s), "FRONT-DESK\r\n");
}

void tst_frmLogin::fieldsTurnYellowWithTheFocus()
{
    auto *name = field<QLineEdit>("txtUserName");
    auto *password = field<QLineEdit>("txtPassword");
    name->setFocus();
    QCOMPARE(name->palette().color(QPalette::Base), QColor(u"#FFFF80"_s));
    // The selection may arrive only after the event loop has run, so this polls, while the colour
    // must be right at once.
    QTRY_COMPARE(name->selectedText(), u"admin"_s);
    password->setFocus();
    QCOMPARE(name->palette().color(QPalette::Base), QColor(Qt::white));
    QCOMPARE(password->palette().color(QPalette::Base), QColor(u"#FFFF80"_s));
}

void tst_frmLogin::dataServerBoxIsEditableOnlyAfterADoubleClick()
{
    auto *server = field<QLineEdit>("txtServer");
    QVERIFY(server->isReadOnly());
    QTest::mouseDClick(server, Qt::LeftButton);
    QVERIFY(!server->isReadOnly());
    QCOMPARE(server->palette().color(QPalette::Base), QColor(u"#FFFF80"_s));
    server->setFocus();
    // Selecting everything makes the typed name replace "FRONT-DESK" instead of being added to it.
    server->selectAll();
    QTest::keyClicks(server, u"LABPC"_s);
    QTest::keyClick(server, Qt::Key_Return); // moves on, as Tab would
    QCOMPARE(QApplication::focusWidget(), field<QLineEdit>("txtUserNo"));
    // Leaving the box locks it again but keeps the text that was typed.
    QVERIFY(server->isReadOnly());
    QCOMPARE(server->palette().color(QPalette::Base), QColor(Qt::white));
    QCOMPARE(server->text(), u"LABPC"_s);
}

void tst_frmLogin::hiddenModeLabelSwitchesAndWritesTheModeFile()
{
    auto *mode = field<QLabel>("lblMode");
    QTest::mouseDClick(field<QFrame>("fraLogin"), Qt::LeftButton);
    QVERIFY(mode->isVisible());

    // One click must change the label, mode(), the mode file and the session flag together.
    QTest::mouseClick(mode, Qt::LeftButton);
    QCOMPARE(mode->text(), u"Client"_s);
    QCOMPARE(m_screen->mode(), LoginMode::Client);
    QCOMPARE(fileBytes(u"VireoMark/PP.txt"_s), "Client\r\n");
    QVERIFY(!Session().IsServerHost);

    QTest::mouseClick(mode, Qt::LeftButton);
    QCOMPARE(mode->text(), u"Server"_s);
    // The file is rewritten, not appended to: after two clicks it holds the single line "Server".
    QCOMPARE(fileBytes(u"VireoMark/PP.txt"_s), "Server\r\n");
    QVERIFY(Session().IsServerHost);

    QTest::mouseDClick(field<QFrame>("fraLogin"), Qt::LeftButton);
    QVERIFY(!mode->isVisible());
}

void tst_frmLogin::aWrongPasswordIsRefused()
{
    QSignalSpy loggedIn(m_screen.get(), &frmLogin::loginSucceeded);
    auto *password = field<QLineEdit>("txtPassword");
    // Number and name keep their preset values, so the password alone causes the refusal.
    password->setText(u"wrong"_s);
    QTest::mouseClick(field<QPushButton>("cmdLogin"), Qt::LeftButton);
    QCOMPARE(loggedIn.count(), 0);
    QCOMPARE(m_messages->shown.size(), 1);
    QCOMPARE(m_messages->shown[0].icon, Messages::Icon::Critical);
    QCOMPARE(m_messages->shown[0].title, u"Login"_s);
    QCOMPARE(m_messages->shown[0].text, u"User Name or Password is incorrect. can not login."_s);
    // The password box is emptied and focused, ready for another try.
    QVERIFY(password->text().isEmpty());
    QCOMPARE(QApplication::focusWidget(), password);
}

void tst_frmLogin::aConnectionFailureShowsLoginError()
{
    QTemporaryDir scratch;
    const QString missing = scratch.path() + u"/no/such/folder/Vireodb.db"_s;
    // Set after the screen was built, so the database address has to be read when the login is
    // tried.
    qputenv("VIREO_DATABASE", (u"sqlite://"_s + missing).toUtf8());
    QSignalSpy loggedIn(m_screen.get(), &frmLogin::loginSucceeded);
    // No password is typed, yet the one message is about the connection: that is tried before the
    // password is judged.
    QTest::mouseClick(field<QPushButton>("cmdLogin"), Qt::LeftButton);
    QCOMPARE(loggedIn.count(), 0);
    QCOMPARE(m_messages->shown.size(), 1);
    QCOMPARE(m_messages->shown[0].title, u"Login Error"_s);
    QCOMPARE(m_messages->shown[0].icon, Messages::Icon::Critical);
    QVERIFY(m_messages->shown[0].text.contains(missing));
    // A login never makes a database: the first start does.
    QVERIFY(!QFileInfo::exists(scratch.path() + u"/no"_s));
}

void tst_frmLogin::xEndsTheProgram()
{
    QSignalSpy exit(m_screen.get(), &frmLogin::exitRequested);
    // The screen only asks for the end through its signal, so the click does not stop the test
    // process.
    QTest::mouseClick(field<QLabel>("lblExit"), Qt::LeftButton);
    QCOMPARE(exit.count(), 1);
}

QTEST_MAIN(tst_frmLogin)
#include "tst_frmLogin.moc"
