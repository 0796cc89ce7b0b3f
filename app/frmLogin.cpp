/*
 * Runs the login screen, from filling it out of the workstation's local files to handing over to
 * the main window. Enter leads from number to name to password and then starts login(), which
 * passes the inputs to LoginSequence and acts on its result. The screen itself opens no other
 * window: it emits signals for a successful login, for the Management Section and for exit. The
 * mode is held in the text of lblMode, and labels react to clicks through the event filter.
 */
#include "frmLogin.h"

#include "ui_frmLogin.h"

#include "Clock.h"
#include "CommandRunner.h"
#include "KeyFilters.h"
#include "Messages.h"
#include "Settings.h"
#include "db/Connection.h"

#include <QFileInfo>
#include <QMouseEvent>
#include <QPixmap>
#include <QTimer>

namespace vireo {

using namespace Qt::StringLiterals;

frmLogin::frmLogin(const LocalFiles &files, QWidget *parent)
    : QWidget(parent)
    , ui(std::make_unique<Ui::frmLogin>())
    , m_files(files)
    , m_clock(new QTimer(this))
{
    ui->setupUi(this);
    setUpFields();
    ui->lblVersion->setText(versionText());
    // Fills the clock at once; the timer's first tick comes a second later.
    showClock();
    m_clock->setInterval(1000);
    connect(m_clock, &QTimer::timeout, this, &frmLogin::showClock);
    m_clock->start();
    loadFromFiles();
}

frmLogin::~frmLogin() = default;

QString frmLogin::versionText()
{
    // Major, then minor and patch written one after another: 2.0.1 reads "2.01".
    return u"Version : %1.%2%3"_s.arg(QString::number(PROJECT_VERSION_MAJOR),
        QString::number(PROJECT_VERSION_MINOR), QString::number(PROJECT_VERSION_PATCH));
}

void frmLogin::setUpFields()
{
    installKeyFilter(ui->txtUserNo, KeyFilterKind::DigitsOnly);
    for (QLineEdit *field : {ui->txtUserNo, ui->txtUserName, ui->txtPassword})
        installFocusHighlight(field);
    connect(
        ui->txtUserNo, &QLineEdit::returnPressed, ui->txtUserName, qOverload<>(&QWidget::setFocus));
    connect(ui->txtUserName, &QLineEdit::returnPressed, ui->txtPassword,
        qOverload<>(&QWidget::setFocus));
    connect(ui->txtPassword, &QLineEdit::returnPressed, this, &frmLogin::login);
    connect(
        ui->txtServer, &QLineEdit::returnPressed, this, [this] { focusNextField(ui->txtServer); });
    connect(ui->cmdLogin, &QPushButton::clicked, this, &frmLogin::login);
    connect(ui->cmdManagement, &QPushButton::clicked, this, &frmLogin::openManagementSection);

    // The casts give the list one element type, which a braced list of different widget classes
    // needs. Labels have no clicked signal, hence the filter.
    for (QObject *watched : {static_cast<QObject *>(ui->txtServer),
             static_cast<QObject *>(ui->lblMode), static_cast<QObject *>(ui->lblExit),
             static_cast<QObject *>(ui->picBackground), static_cast<QObject *>(ui->fraLogin)})
        watched->installEventFilter(this);
}

bool frmLogin::eventFilter(QObject *watched, QEvent *event)
{
    const QEvent::Type type = event->type();
    // Events of the server box are not swallowed: they go on to the base class and the box, which
    // still needs them for selection and focus. A double click unlocks the box and leaving it
    // locks it again.
    if (watched == ui->txtServer) {
        if (type == QEvent::MouseButtonDblClick)
            setServerEditable(true);
        else if (type == QEvent::FocusOut)
            setServerEditable(false);
    } else if (watched == ui->lblMode && type == QEvent::MouseButtonRelease) {
        switchMode();
        return true;
    } else if (watched == ui->lblExit && type == QEvent::MouseButtonRelease) {
        emit exitRequested();
        return true;
    } else if ((watched == ui->picBackground || watched == ui->fraLogin) &&
        type == QEvent::MouseButtonDblClick) {
        toggleModeLabel();
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

void frmLogin::showClock()
{
    ui->lblClock->setText(Clock::now().toString(u"HH:mm:ss"_s));
}

void frmLogin::loadFromFiles()
{
    const LoginScreenFiles shown = m_files.loadForLoginScreen(workstation::computerName());
    ui->lblCaption->setText(shown.caption);
    setWindowTitle(shown.caption);
    ui->lblMode->setText(LocalFiles::modeText(shown.mode));
    if (!shown.logoPath.isEmpty())
        ui->picLogo->setPixmap(
            QPixmap(shown.logoPath)
                .scaled(LogoSize, Qt::KeepAspectRatio, Qt::SmoothTransformation));
    else
        ui->picLogo->clear();
    // Without a heading in the files the two labels keep the text they have. The password box is
    // not filled from the files.
    if (shown.headingRead) {
        ui->lblHeading1->setText(shown.heading1);
        ui->lblHeading2->setText(shown.heading2);
    }
    ui->txtServer->setText(shown.server);
    ui->txtUserNo->setText(shown.userNumber);
    ui->txtUserName->setText(shown.userName);
}

// The "remember" box is unticked as well. Mode, server and headings stay, as they belong to the
// workstation and not to the user.
void frmLogin::resetForLogOff()
{
    ui->txtUserNo->clear();
    ui->txtUserName->clear();
    ui->txtPassword->clear();
    ui->chkRemember->setChecked(false);
    ui->txtUserNo->setFocus();
}

// Reads the mode back from the label, so the label must hold just what LocalFiles::modeText
// writes. Hiding the label does not change the mode.
LoginMode frmLogin::mode() const
{
    return LocalFiles::modeFromText(ui->lblMode->text());
}

void frmLogin::toggleModeLabel()
{
    ui->lblMode->setVisible(!ui->lblMode->isVisible());
}

void frmLogin::switchMode()
{
    // The next mode must be worked out before the label is rewritten, because mode() reads that
    // label. The choice then goes to the local file for the next start and to Session() for this
    // run.
    const LoginMode next = mode() == LoginMode::Server ? LoginMode::Client : LoginMode::Server;
    ui->lblMode->setText(LocalFiles::modeText(next));
    m_files.writeMode(next);
    Session().IsServerHost = (next == LoginMode::Server);
}

void frmLogin::setServerEditable(bool editable)
{
    ui->txtServer->setReadOnly(!editable);
    QPalette palette = ui->txtServer->palette();
    palette.setColor(
        QPalette::Base, editable ? QColor(QLatin1StringView(FocusColour)) : QColor(Qt::white));
    ui->txtServer->setPalette(palette);
}

void frmLogin::openManagementSection()
{
    // Opens the connection without looking at user number, name or password; frmManagement asks
    // for its own password. The signal is sent only if runCommand reports success, so the section
    // is not shown without a connection.
    if (runCommand(
            [this] {
                OpenConnection(SharedConnection(), mode(), ui->txtServer->text(),
                    DatabaseLogin::load(m_files));
            },
            u"Login Failed"_s))
        emit managementRequested();
}

void frmLogin::login()
{
    // Works on a copy, so the two hooks that touch this screen are added without changing those
    // the main window has set.
    LoginHooks hooks = m_hooks;
    hooks.rememberName = [this](bool remember) {
        ui->chkRemember->setChecked(remember);
        if (!remember) {
            ui->txtUserName->clear();
            ui->txtUserName->setFocus();
        }
    };
    hooks.loadLogo = [this] {
        LoadLogo(SharedConnection(), ui->picLogo, LogoSize);
    };
    const LoginInput input {mode(), ui->txtServer->text(), ui->txtUserNo->text(),
        ui->txtUserName->text(), ui->txtPassword->text(), ui->lblHeading1->text()};
    const LoginResult result =
        LoginSequence(SharedConnection(), m_files).run(input, DatabaseLogin::load(m_files), hooks);
    // A refused login keeps number and name and asks for the password again. Results other than
    // Refused and LoggedIn leave the typed password in place.
    if (result == LoginResult::Refused) {
        ui->txtPassword->clear();
        ui->txtPassword->setFocus();
    }
    if (result == LoginResult::LoggedIn) {
        // Emptied before the signal, so the password is gone from this screen when the receiver
        // takes over.
        ui->txtPassword->clear();
        emit loginSucceeded();
    }
}

} // namespace vireo
