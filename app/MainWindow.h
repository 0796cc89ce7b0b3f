#pragma once

#include "Rights.h"

#include <QHash>
#include <QMainWindow>

class QDialog;
class QMdiArea;
class QMdiSubWindow;
class QTimer;
class QToolBar;

namespace vireo {

class frmLogin;
class frmMain;

// The one main window: every screen is a child window of its MDI area. It builds its menus,
// toolbar and main screen from the navigation tables; it starts locked, with the login
// screen in front.
class MainWindow : public QMainWindow
{
    Q_OBJECT

public:
    explicit MainWindow(QWidget *parent = nullptr);
    ~MainWindow() override;

    // Shows the window where it was last on this workstation; maximised the first time.
    void showAtLastPlace();
    // The workstation's file that keeps the window's size and place.
    static QString placeFile();

    frmLogin *loginScreen() const { return m_login; }
    frmMain *mainScreen() const { return m_main; }
    QMdiArea *mdiArea() const { return m_mdi; }
    QAction *menuAction(const QString &caption) const { return m_actions.value(caption); }
    QMenu *topMenu(const QString &caption) const { return m_menus.value(caption); }
    QAction *toolbarAction(int position) const { return m_toolbarActions.value(position); }

    // Disables the menus and the toolbar until a user has logged in.
    void LockMenus();
    // Enables the menus and items the current user's rights allow, and the toolbar.
    void ApplyMenuRights();
    // Opens a screen or runs an action named in the navigation tables.
    void open(const QString &screen);
    void LogOffUser();
    void showMainScreen();

protected:
    void closeEvent(QCloseEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void savePlace();
    // Closes every screen and window of the session but the login and main screens.
    void closeSessionScreens();
    // After a login the main screen is in front whenever no other screen is open.
    void showMainWhenNoScreenIsOpen();
    void loggedIn();
    void openManagementSection();
    void closeManagementSection();
    void buildMenus();
    void buildToolbar();
    void addPharmacyDropDown(QAction *pharmacy);
    void showLogin();
    void blinkExpiry();
    // The stock card changed the alert days: the batches about to expire now.
    void restartExpiryAlert(qint64 count);
    // "Expiry": every company's batches up to today plus the alert days.
    void printExpiryAlert();
    // Shows a screen as a maximised child window that closes with its "Close"; one already
    // open is brought to the front instead (and nullptr returned).
    template<typename Screen> Screen *showScreen(const QString &objectName);
    // The open screen of that name, or none.
    template<typename Screen> Screen *openScreen(const QString &objectName) const;
    // Shows a window of its own above the main window, deleted when closed.
    void showDialog(QDialog *dialog);

    QMdiArea *m_mdi;
    QToolBar *m_toolbar = nullptr;
    frmLogin *m_login = nullptr;
    QMdiSubWindow *m_loginWindow = nullptr;
    frmMain *m_main = nullptr;
    QMdiSubWindow *m_mainWindow = nullptr;
    QTimer *m_blink;
    bool m_expiryLit = false;
    bool m_sessionOpen = false;
    QHash<QString, QMenu *> m_menus;
    QHash<QString, QAction *> m_actions;
    QHash<int, QAction *> m_toolbarActions;
};

} // namespace vireo
