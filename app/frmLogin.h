#pragma once

#include "LoginSequence.h"
#include "Workstation.h"

#include <QSize>
#include <QWidget>

#include <memory>

namespace Ui {
class frmLogin;
}
class QTimer;

namespace vireo {

// The login screen: the workstation's local files, the mode (Server or Client), the
// "Data Server:" box and the user's number, name and password.
class frmLogin : public QWidget
{
    Q_OBJECT

public:
    explicit frmLogin(const LocalFiles &files = LocalFiles(), QWidget *parent = nullptr);
    ~frmLogin() override;

    // Reads the local files into the screen, creating what is missing.
    void loadFromFiles();
    // After a log off: number, name and password emptied, focus in the number box.
    void resetForLogOff();

    LoginMode mode() const;
    // What the login does to the main window (set by the main window).
    void setLoginHooks(const LoginHooks &hooks) { m_hooks = hooks; }
    static QString versionText();
    // The logo's place: a larger picture is scaled down into it, at the start and after a
    // login alike.
    static constexpr QSize LogoSize {96, 96};

signals:
    void loginSucceeded();
    // The connection is open and the Management Section should be shown.
    void managementRequested();
    void exitRequested();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void setUpFields();
    void showClock();
    void toggleModeLabel();
    void switchMode();
    void setServerEditable(bool editable);
    void login();
    void openManagementSection();

    std::unique_ptr<Ui::frmLogin> ui;
    LocalFiles m_files;
    QTimer *m_clock;
    LoginHooks m_hooks;
};

} // namespace vireo
