#pragma once

#include <QMainWindow>

class QMdiArea;
class QMdiSubWindow;

namespace vireo {

class frmLogin;

// The one main window: every screen is a child window of its MDI area. It starts locked,
// with the login screen in front.
class MainWindow : public QMainWindow
{
    Q_OBJECT

public:
    explicit MainWindow(QWidget *parent = nullptr);

    frmLogin *loginScreen() const { return m_login; }
    // Disables the menus and the toolbar until a user has logged in.
    void LockMenus();

private:
    void showLogin();

    QMdiArea *m_mdi;
    frmLogin *m_login = nullptr;
    QMdiSubWindow *m_loginWindow = nullptr;
};

} // namespace vireo
