/*
 * Builds the menu bar and toolbar from the tables in navigation and turns each chosen command into
 * a screen key, which open() maps to an MDI screen, a dialog or a direct action. Gated commands
 * pass checkRight() first. The window starts locked with the login screen showing; the hooks given
 * to that screen enable the menus and show the main screen, and LogOffUser() takes the window back
 * to the locked state. currentUser() and Session() carry the rights, printer and expiry count
 * between these steps. Screens are found again by object name, so a second request raises the open
 * one.
 */
#include "MainWindow.h"

#include "Clock.h"
#include "CommandRunner.h"
#include "InvoiceViewScreen.h"
#include "MainScreenLoader.h"
#include "Messages.h"
#include "Navigation.h"
#include "PharmacyMasters.h"
#include "PharmacyReportScreens.h"
#include "Printing.h"
#include "StatusLine.h"
#include "Upgrade.h"
#include "db/Connection.h"
#include "frmAdd.h"
#include "frmBC.h"
#include "frmBank.h"
#include "frmCashTr.h"
#include "frmCashTransaction.h"
#include "frmChangePassword.h"
#include "frmConsultant.h"
#include "frmConsultants.h"
#include "frmDepartment.h"
#include "frmExp.h"
#include "frmHospital.h"
#include "frmInv.h"
#include "frmInvR.h"
#include "frmLabExtra.h"
#include "frmLogin.h"
#include "frmMain.h"
#include "frmManagement.h"
#include "frmOptions.h"
#include "frmPAccounts.h"
#include "frmPatient.h"
#include "frmPrinter.h"
#include "frmPurch.h"
#include "frmPurchRet.h"
#include "frmStockCard.h"
#include "frmStockReport.h"
#include "frmSubAcc.h"
#include "frmSuppAcc.h"
#include "frmTestEntry.h"
#include "frmTestLabMain.h"
#include "frmTestRep.h"
#include "report/ReportLauncher.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDesktopServices>
#include <QDialog>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenuBar>
#include <QSettings>
#include <QStatusBar>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QUrl>

namespace vireo {

using namespace Qt::StringLiterals;

// The order matters: LockMenus() walks m_menus and uses m_toolbar, so both builders must have run
// before it. The login screen comes after the locking, so nothing behind a top menu or the toolbar
// can be used until ApplyMenuRights() runs.
MainWindow::MainWindow(QWidget *parent)
    : QMainWindow(parent)
    , m_mdi(new QMdiArea(this))
    , m_blink(new QTimer(this))
{
    setObjectName(u"MainWindow"_s);
    setWindowTitle(u"Vireo"_s);
    setCentralWidget(m_mdi);
    Messages::setParentWidget(this);
    buildMenus();
    buildToolbar();
    statusBar()->setObjectName(u"statusBar"_s);
    // What a save posts stays in view for a few seconds, without a box to close.
    connect(&StatusLine::instance(), &StatusLine::posted, statusBar(),
        [bar = statusBar()](const QString &text) { bar->showMessage(text, StatusLine::ShownFor); });
    // The timer is only set up here; showMainScreen() and restartExpiryAlert() start it when
    // something is expiring. One tick changes the caption, so a full cycle of "Expiry !" and
    // "Expiry" takes four seconds.
    m_blink->setInterval(2000);
    connect(m_blink, &QTimer::timeout, this, &MainWindow::blinkExpiry);
    LockMenus();
    showLogin();
    resize(1024, 720); // the size when no longer maximised, until the user sets another
}

// With m_sessionOpen off, showMainWhenNoScreenIsOpen() returns at once, so windows going away
// during shutdown do not bring up the main screen. The place is saved here too because
// QCoreApplication::exit(), used by the "exit" command, sends this window no close event.
MainWindow::~MainWindow()
{
    m_sessionOpen = false;
    savePlace();
}

QString MainWindow::placeFile()
{
    // The name is appended without a separator, so dataFolder() has to end with one for the file
    // to lie inside that folder.
    return workstation::dataFolder() + u"Window.ini"_s;
}

void MainWindow::showAtLastPlace()
{
    const QSettings place(placeFile(), QSettings::IniFormat);
    const QByteArray geometry = place.value(u"MainWindow/geometry"_s).toByteArray();
    // On a first start there is no stored value and the array is empty. That case, and stored
    // bytes that Qt refuses, both fall back to a maximised window.
    if (geometry.isEmpty() || !restoreGeometry(geometry))
        showMaximized();
    else
        show();
}

void MainWindow::savePlace()
{
    QSettings place(placeFile(), QSettings::IniFormat);
    // saveGeometry() also records whether the window is maximised, so one value restores both the
    // size and that state. QSettings writes to the file at the latest when the local object is
    // destroyed.
    place.setValue(u"MainWindow/geometry"_s, saveGeometry());
}

void MainWindow::closeEvent(QCloseEvent *event)
{
    savePlace();
    QMainWindow::closeEvent(event);
}

// Works in two passes: the top menus first, then the commands that go into them. A command's menu
// must be named in topMenus(), because value() gives a null pointer for an unknown caption and the
// pointer is used straight away.
void MainWindow::buildMenus()
{
    for (const QString &caption : navigation::topMenus())
        m_menus.insert(caption, menuBar()->addMenu(caption));
    // Hides just the title on the menu bar. Commands listed under Reports are still created below
    // and entered in m_actions.
    m_menus.value(u"Reports"_s)->menuAction()->setVisible(false);
    QHash<QString, QMenu *> submenus;
    for (const navigation::MenuCommand &command : navigation::menuCommands()) {
        QMenu *menu = m_menus.value(command.menu);
        if (!command.submenu.isEmpty()) {
            // The key includes the top menu, so submenus with the same caption under two menus
            // stay apart: "A/Lists" and "B/Lists" are two entries. The submenu is created by the
            // first command that names it, which also fixes its position.
            const QString key = command.menu + u'/' + command.submenu;
            if (!submenus.contains(key))
                submenus.insert(key, menu->addMenu(command.submenu));
            menu = submenus.value(key);
        }
        QAction *action = menu->addAction(command.caption);
        action->setVisible(!command.hidden);
        if (!command.shortcut.isEmpty())
            action->setShortcut(QKeySequence(command.shortcut));
        // The first command with a given caption is kept, so a visible one must come before its
        // hidden namesake in menuCommands(). ApplyMenuRights() works through this map, so it does
        // not touch a later namesake.
        if (!m_actions.contains(command.caption)) // the visible item wins over a hidden namesake
            m_actions.insert(command.caption, action);
        // The gate is checked when the item is triggered, not here, because the menus are built
        // before anyone logs in and then serve one user after another. The command is copied into
        // the lambda, which outlives the loop.
        connect(action, &QAction::triggered, this, [this, command] {
            if (!command.gate || checkRight(command.gate->right, command.gate->refusal))
                open(command.screen);
        });
    }
    // Links and Help are not entered in m_menus, so LockMenus() and ApplyMenuRights() pass them by
    // and they stay usable at the login screen.
    QMenu *links = menuBar()->addMenu(tr("Links"));
    links->addAction(tr("Open the Workstation's Data Folder"), this,
        [] { QDesktopServices::openUrl(QUrl::fromLocalFile(workstation::dataFolder())); });
    links->addAction(tr("Open the Clinic Logo Folder"), this,
        [] { QDesktopServices::openUrl(QUrl::fromLocalFile(LocalFiles().path(u"Mono"_s))); });
    QMenu *help = menuBar()->addMenu(tr("Help"));
    help->addAction(tr("About Us"), this, [this] {
        Messages::instance().information(tr("About Us"),
            tr("Vireo %1\nClinic, laboratory and pharmacy management.")
                .arg(QApplication::applicationVersion()));
    });
}

// Fills positions 1 to 17 in order, each with a separator or a button. A position that is not in
// toolbarSeparators() must have an entry in toolbarButtons(), since the search result is used
// without a test for the end.
void MainWindow::buildToolbar()
{
    m_toolbar = addToolBar(u"Main"_s);
    m_toolbar->setObjectName(u"toolbar"_s);
    m_toolbar->setToolButtonStyle(Qt::ToolButtonTextOnly);
    const auto &buttons = navigation::toolbarButtons();
    for (int position = 1; position <= 17; ++position) {
        QAction *action = nullptr;
        if (navigation::toolbarSeparators().contains(position)) {
            action = m_toolbar->addSeparator();
        } else {
            const auto entry = std::find_if(buttons.begin(), buttons.end(),
                [&](const auto &b) { return b.position == position; });
            action = m_toolbar->addAction(entry->caption);
            action->setObjectName(entry->key);
            // The lambda keeps its own copy of the entry, because it runs long after this function
            // and its iterator are gone.
            const navigation::ToolbarButton button = *entry;
            connect(action, &QAction::triggered, this, [this, button] {
                if (button.screen.isEmpty())
                    return;
                if (!button.gate || checkRight(*button.gate))
                    open(button.screen);
            });
            // This has to follow addAction(): widgetForAction() finds the tool button only once
            // the action is on the toolbar.
            if (entry->key == u"M6"_s)
                addPharmacyDropDown(action);
        }
        // Separators are stored as well, so showMainScreen() can hide them by position together
        // with the buttons around them.
        m_toolbarActions.insert(position, action);
    }
}

void MainWindow::addPharmacyDropDown(QAction *pharmacy)
{
    // The window is the parent because QAction::setMenu() does not take ownership of the menu.
    auto *menu = new QMenu(this);
    menu->setObjectName(u"mnuPharmacyDropDown"_s);
    for (const navigation::DropDownItem &item : navigation::pharmacyDropDown()) {
        QAction *action = menu->addAction(item.caption);
        action->setObjectName(item.key);
        connect(action, &QAction::triggered, this, [this, item] {
            if (checkRight(item.gate))
                open(item.screen);
        });
    }
    pharmacy->setMenu(menu);
    // In this mode the button itself still triggers its own action and only the arrow beside it
    // opens the menu.
    if (auto *button = qobject_cast<QToolButton *>(m_toolbar->widgetForAction(pharmacy)))
        button->setPopupMode(QToolButton::MenuButtonPopup);
}

// Disables whole menus and the whole toolbar and leaves the state of the single items alone.
// ApplyMenuRights() is the counterpart that opens them again.
void MainWindow::LockMenus()
{
    for (QMenu *menu : std::as_const(m_menus))
        menu->setEnabled(false);
    m_toolbar->setEnabled(false);
}

// Reads the rights from currentUser(), which must therefore be filled before this runs. Menus and
// items are set both ways, on and off, so that nothing carries over from the previous user; items
// without an enabling right keep the state they have.
void MainWindow::ApplyMenuRights()
{
    const SectionRights &rights = currentUser().rights;
    for (auto it = m_menus.cbegin(); it != m_menus.cend(); ++it)
        it.value()->setEnabled(navigation::menuEnabled(it.key(), rights));
    for (auto it = m_actions.cbegin(); it != m_actions.cend(); ++it) {
        if (const auto right = navigation::itemEnablingRight(it.key()))
            it.value()->setEnabled(rights.has(*right));
    }
    m_toolbar->setEnabled(true);
}

// Called once, from the constructor. The login screen and its window are kept for the whole run:
// loggedIn() hides the window and LogOffUser() shows it again. Hooks not set here are passed on as
// the empty functions that LoginHooks starts with.
void MainWindow::showLogin()
{
    m_login = new frmLogin();
    m_loginWindow = m_mdi->addSubWindow(m_login, Qt::FramelessWindowHint);
    m_loginWindow->showMaximized();
    connect(m_login, &frmLogin::exitRequested, qApp, &QApplication::quit);
    connect(m_login, &frmLogin::managementRequested, this, &MainWindow::openManagementSection);
    connect(m_login, &frmLogin::loginSucceeded, this, &MainWindow::loggedIn);
    LoginHooks hooks;
    hooks.applyMenuRights = [this] {
        ApplyMenuRights();
    };
    hooks.endProgram = [] {
        QCoreApplication::exit(0);
    };
    hooks.showMainScreen = [this] {
        showMainScreen();
    };
    hooks.printers = installedPrinterNames();
    m_login->setLoginHooks(hooks);
}

// Deletes the window instead of closing it, so no close event is sent that the screen could refuse
// or eventFilter() could act on. The loop runs over a copy of the list, because deleting a window
// takes it out of the MDI area.
void MainWindow::closeManagementSection()
{
    const QList<QMdiSubWindow *> open = m_mdi->subWindowList();
    for (QMdiSubWindow *window : open) {
        if (qobject_cast<frmManagement *>(window->widget()))
            delete window;
    }
}

void MainWindow::openManagementSection()
{
    // Its password is asked every time: one left open is closed and a new one opened.
    closeManagementSection();
    showScreen<frmManagement>(u"frmManagement"_s);
}

void MainWindow::loggedIn()
{
    // The Management Section unlocked at the login screen belongs to whoever knew its
    // password there, not to the user who has just logged in.
    closeManagementSection();
    // Must be set before the call below, which does nothing while no session is open.
    m_sessionOpen = true;
    m_loginWindow->hide();
    showMainWhenNoScreenIsOpen();
}

// Brings the main screen forward once no other screen is visible. With two screens open, closing
// the first changes nothing, as the second is still visible; closing the second brings up the main
// screen. It also does nothing before showMainScreen() has created the window.
void MainWindow::showMainWhenNoScreenIsOpen()
{
    if (!m_sessionOpen || !m_mainWindow)
        return;
    const QList<QMdiSubWindow *> open = m_mdi->subWindowList();
    for (QMdiSubWindow *window : open) {
        if (window != m_mainWindow && window != m_loginWindow && window->isVisible())
            return;
    }
    m_mainWindow->showMaximized();
    m_mdi->setActiveSubWindow(m_mainWindow);
}

// Two events are needed: at Close the window still counts as visible and may refuse, while at Hide
// it no longer does, so showMainWhenNoScreenIsOpen() can leave it out. The property carries the
// first event over to the second. Passing the event on lets the window handle it as usual.
bool MainWindow::eventFilter(QObject *watched, QEvent *event)
{
    // A screen closing (not one hidden for a moment while it is maximised) may uncover the
    // main screen.
    if (event->type() == QEvent::Close)
        watched->setProperty("closing", true);
    else if (event->type() == QEvent::Hide && watched->property("closing").toBool())
        showMainWhenNoScreenIsOpen();
    return QMainWindow::eventFilter(watched, event);
}

void MainWindow::showMainScreen()
{
    runCommand([this] {
        const MainScreenValues values = loadMainScreenValues(
            SharedConnection(), LocalFiles(), workstation::computerName(), Clock::today());
        // The values are published before the timer is started further down, because blinkExpiry()
        // reads the count from Session().
        publishMainScreenValues(values);
        setWindowTitle(mainWindowTitle(values.printerName));
        // The screen is created on the first call and reused afterwards, which also keeps
        // openRequested connected once. Heading and rights are set on every call, so a later user
        // does not see those of an earlier one.
        if (!m_main) {
            m_main = new frmMain();
            connect(m_main, &frmMain::openRequested, this, &MainWindow::open);
            m_mainWindow = m_mdi->addSubWindow(m_main, Qt::FramelessWindowHint);
        }
        m_main->setHeading(values.heading);
        m_main->applyRights(currentUser().rights);
        for (auto it = m_toolbarActions.cbegin(); it != m_toolbarActions.cend(); ++it) {
            // Positions 3 to 16 follow the user's rights; 1, 2 and 17 stay as they were built. The
            // visibility is set both ways, so a button hidden for one user returns for the next.
            if (it.key() >= 3 && it.key() <= 16)
                it.value()->setVisible(
                    navigation::toolbarPositionVisible(it.key(), currentUser().rights));
        }
        QAction *expiry = m_toolbarActions.value(16);
        expiry->setEnabled(values.expiryCount > 0);
        if (values.expiryCount > 0)
            m_blink->start();
        else
            m_blink->stop();
        m_mainWindow->showMaximized();
        m_mdi->setActiveSubWindow(m_mainWindow);
    });
}

// Runs on each tick. The right is tested first, so a user without it loses the button and the
// timer stops. Otherwise m_expiryLit flips: from false, the first tick shows "Expiry !" and the
// next one "Expiry". A count of zero disables the button and ends the blinking.
void MainWindow::blinkExpiry()
{
    QAction *expiry = m_toolbarActions.value(16);
    if (!currentUser().rights.has(7, Flag::RRPt)) {
        expiry->setVisible(false);
        m_blink->stop();
        return;
    }
    if (Session().ExpiryCount > 0) {
        m_expiryLit = !m_expiryLit;
        expiry->setText(m_expiryLit ? u"Expiry !"_s : u"Expiry"_s);
        expiry->setEnabled(true);
    } else {
        expiry->setEnabled(false);
        m_blink->stop();
    }
}

// Receives the new count from the stock card screen. The count goes into Session() first, because
// blinkExpiry() tests it there and would stop the timer on an old zero. At zero the caption is
// reset, since blinking may have stopped on "Expiry !".
void MainWindow::restartExpiryAlert(qint64 count)
{
    Session().ExpiryCount = count;
    QAction *expiry = m_toolbarActions.value(16);
    expiry->setEnabled(count > 0);
    if (count > 0) {
        m_blink->start();
    } else {
        m_blink->stop();
        m_expiryLit = false;
        expiry->setText(u"Expiry"_s);
    }
}

void MainWindow::printExpiryAlert()
{
    // The list is built anew for today's date and does not use the count held in Session(), so it
    // can differ from what the button last signalled.
    runCommand([this] {
        const pharmacy::StockReport expiring =
            pharmacy::StockCard(SharedConnection()).expiryAlertReport(Clock::today());
        report::ReportContext context;
        context.labelTexts.insert(u"Label14"_s, expiring.title);
        report::ShowReportOnWidePrinter(
            report::buildReport(u"rptStockExpiry"_s, expiring.data, true, true, context), this);
    });
}

void MainWindow::LogOffUser()
{
    LockMenus();
    // Cleared before the screens are closed; otherwise eventFilter() would bring the main screen
    // forward when the last one closes.
    m_sessionOpen = false;
    m_blink->stop();
    closeSessionScreens();
    // Nothing of the session is allowed any more, shortcut keys included.
    currentUser() = {};
    if (m_mainWindow)
        m_mainWindow->hide();
    m_login->resetForLogOff();
    m_loginWindow->showMaximized();
    m_mdi->setActiveSubWindow(m_loginWindow);
    m_login->resetForLogOff();
}

// Uses close(), so a screen's own close handling still runs. The login and main windows are spared
// because their pointers are used again at the next login.
void MainWindow::closeSessionScreens()
{
    const QList<QMdiSubWindow *> open = m_mdi->subWindowList();
    for (QMdiSubWindow *window : open) {
        if (window != m_loginWindow && window != m_mainWindow)
            window->close();
    }
    // Finds dialogs whose direct parent is this window, which is why the callers of showDialog()
    // create them with this as parent.
    const QList<QDialog *> dialogs = findChildren<QDialog *>(Qt::FindDirectChildrenOnly);
    for (QDialog *dialog : dialogs)
        dialog->close();
}

// Returns the screen only when it is new and nullptr when it was already open. Callers connect
// signals just on a non-null result, so opening frmStockCard twice still leaves one connection.
// The screen must set this object name itself, or the search misses it and a second copy opens.
template<typename Screen> Screen *MainWindow::showScreen(const QString &objectName)
{
    // A screen that is already open is brought to the front, untouched.
    const QList<QMdiSubWindow *> open = m_mdi->subWindowList();
    for (QMdiSubWindow *existing : open) {
        if (existing->widget() && existing->widget()->objectName() == objectName) {
            existing->showMaximized();
            m_mdi->setActiveSubWindow(existing);
            return nullptr;
        }
    }
    auto *screen = new Screen();
    QMdiSubWindow *window = m_mdi->addSubWindow(screen);
    // Closing deletes the window and its screen, so the next request finds no entry and starts
    // with a new screen.
    window->setAttribute(Qt::WA_DeleteOnClose);
    window->installEventFilter(this);
    connect(screen, &Screen::closeRequested, window, &QMdiSubWindow::close);
    window->showMaximized();
    return screen;
}

// Looks up an open screen without opening or raising it. Screen may be a base class, as with
// SaleScreen for frmInv and frmInvR; the result is nullptr when nothing by that name is open or
// its type does not match.
template<typename Screen> Screen *MainWindow::openScreen(const QString &objectName) const
{
    const QList<QMdiSubWindow *> open = m_mdi->subWindowList();
    for (QMdiSubWindow *existing : open) {
        if (existing->widget() && existing->widget()->objectName() == objectName)
            return qobject_cast<Screen *>(existing->widget());
    }
    return nullptr;
}

// Returns at once, since show() does not wait for an answer, and the dialog deletes itself on
// closing. Callers must not keep the pointer.
void MainWindow::showDialog(QDialog *dialog)
{
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->show();
}

// Maps a screen key to its action. Rights are not tested here: the menus, the toolbar and the
// drop-down check their gates before calling, so a new caller has to do the same.
void MainWindow::open(const QString &screen)
{
    if (screen == u"main"_s) {
        showMainScreen();
    } else if (screen == u"logoff"_s) {
        LogOffUser();
    } else if (screen == u"exit"_s) {
        QCoreApplication::exit(0);
    } else if (screen == u"upgrade"_s) {
        runCommand([] {
            schema::UpgradeDatabase(
                SharedConnection(), {Session().IsServerHost, installedPrinterNames()});
        });
    } else if (screen == u"frmHospital"_s) {
        showScreen<frmHospital>(u"frmHospital"_s);
    } else if (screen == u"frmOptions"_s) {
        showScreen<frmOptions>(u"frmOptions"_s);
    } else if (screen == u"frmPrinter"_s) {
        if (auto *printers = showScreen<frmPrinter>(u"frmPrinter"_s))
            connect(printers, &frmPrinter::currentPrinterChanged, this,
                [this](const QString &name) { setWindowTitle(mainWindowTitle(name)); });
    } else if (screen == u"nextPrinter"_s) {
        runCommand([this] {
            // An empty PrinterSlot becomes 0 through toInt(). The slot, the name and the title are
            // then updated together so that they agree.
            const PrinterSelection next = NextAssignedPrinter(
                SharedConnection(), workstation::computerName(), Session().PrinterSlot.toInt());
            Session().PrinterSlot = next.slot;
            Session().CurrentPrinterName = next.name;
            setWindowTitle(mainWindowTitle(next.name));
        });
    } else if (screen == u"frmDepartment"_s) {
        showDialog(new frmDepartment(this));
    } else if (screen == u"frmConsultants"_s) {
        showDialog(new frmConsultants(this));
    } else if (screen == u"frmTestLabMain"_s) {
        if (auto *entry = showScreen<frmTestLabMain>(u"frmTestLabMain"_s))
            connect(entry, &frmTestLabMain::reportRequested, this, [this](qint64 invoice) {
                // The report screen, new or already open, shows the invoice.
                showScreen<frmTestRep>(u"frmTestRep"_s);
                // showScreen() gives nullptr for a report screen that is already open, so its
                // result cannot be used here; the search finds the new and the old one alike.
                const QList<QMdiSubWindow *> open = m_mdi->subWindowList();
                for (QMdiSubWindow *window : open) {
                    if (auto *printing = qobject_cast<frmTestRep *>(window->widget()))
                        printing->loadInvoice(invoice);
                }
            });
    } else if (screen == u"frmTestRep"_s) {
        showScreen<frmTestRep>(u"frmTestRep"_s);
    } else if (screen == u"frmTestEntry"_s) {
        showScreen<frmTestEntry>(u"frmTestEntry"_s);
    } else if (screen == u"frmPatient"_s) {
        showScreen<frmPatient>(u"frmPatient"_s);
    } else if (screen == u"frmConsultant"_s) {
        showScreen<frmConsultant>(u"frmConsultant"_s);
    } else if (screen == u"frmPAccounts"_s) {
        showScreen<frmPAccounts>(u"frmPAccounts"_s);
    } else if (screen == u"frmExp"_s) {
        showScreen<frmExp>(u"frmExp"_s);
    } else if (screen == u"frmBank"_s) {
        showScreen<frmBank>(u"frmBank"_s);
    } else if (screen == u"frmCashTr"_s) {
        showScreen<frmCashTr>(u"frmCashTr"_s);
    } else if (screen == u"frmCashTransaction"_s) {
        showScreen<frmCashTransaction>(u"frmCashTransaction"_s);
    } else if (screen == u"frmAdd"_s) {
        showScreen<frmAdd>(u"frmAdd"_s);
    } else if (screen == u"frmSubAcc"_s) {
        showScreen<frmSubAcc>(u"frmSubAcc"_s);
    } else if (screen == u"frmSuppAcc"_s) {
        showScreen<frmSuppAcc>(u"frmSuppAcc"_s);
    } else if (screen == u"rptSupplierBalances"_s) {
        runCommand([this] {
            report::SetReportHeader(SharedConnection(), u"rptSupp"_s, supplierBalancesQuery(), {},
                true, true, false, this);
        });
    } else if (screen == u"frmStockCard"_s) {
        if (auto *card = showScreen<frmStockCard>(u"frmStockCard"_s))
            connect(card, &frmStockCard::expiryCountChanged, this, &MainWindow::restartExpiryAlert);
    } else if (screen == u"frmPurch"_s) {
        if (auto *card = showScreen<frmPurch>(u"frmPurch"_s))
            connect(card, &PurchaseScreen::supplierAccountsRequested, this,
                [this] { open(u"frmSuppAcc"_s); });
    } else if (screen == u"frmPurchRet"_s) {
        if (auto *card = showScreen<frmPurchRet>(u"frmPurchRet"_s))
            connect(card, &PurchaseScreen::supplierAccountsRequested, this,
                [this] { open(u"frmSuppAcc"_s); });
    } else if (screen == u"frmInv"_s) {
        showScreen<frmInv>(u"frmInv"_s);
    } else if (screen == u"frmInvR"_s) {
        showScreen<frmInvR>(u"frmInvR"_s);
    } else if (screen == u"frmStockReport"_s) {
        showScreen<frmStockReport>(u"frmStockReport"_s);
    } else if (screen == u"frmBC"_s) {
        showScreen<frmBC>(u"frmBC"_s);
    } else if (screen == u"frmInvVw"_s || screen == u"frmInvRVw"_s) {
        const bool sale = screen == u"frmInvVw"_s;
        // The two classes are different pointer types, so one branch is cast to the shared base to
        // give the expression a single type.
        InvoiceViewScreen *view = sale
            ? static_cast<InvoiceViewScreen *>(showScreen<frmInvVw>(screen))
            : showScreen<frmInvRVw>(screen);
        // A null view was open before and already has the connections made below.
        if (!view)
            return;
        const QString entry = sale ? u"frmInv"_s : u"frmInvR"_s;
        // Opens or raises the entry screen first and then fetches it with openScreen(), which also
        // finds one that was already open. Invoice 120 in frmInvVw leads to frmInv and
        // loadNumber(120); the same request from frmInvRVw goes to frmInvR.
        connect(view, &InvoiceViewScreen::editRequested, this, [this, entry](qint64 number) {
            open(entry);
            if (auto *counter = openScreen<SaleScreen>(entry))
                counter->loadNumber(number);
        });
        connect(view, &InvoiceViewScreen::returnRequested, this, [this](qint64 invoice) {
            open(u"frmInvR"_s);
            if (auto *counter = openScreen<SaleScreen>(u"frmInvR"_s))
                counter->loadInvForRet(invoice);
        });
    } else if (screen == u"frmPurchVw"_s || screen == u"frmPurchRetVw"_s) {
        const bool purchase = screen == u"frmPurchVw"_s;
        PurchaseViewScreen *view = purchase
            ? static_cast<PurchaseViewScreen *>(showScreen<frmPurchVw>(screen))
            : showScreen<frmPurchRetVw>(screen);
        if (!view)
            return;
        const QString entry = purchase ? u"frmPurch"_s : u"frmPurchRet"_s;
        // Works like the invoice views: frmPurchVw leads to frmPurch and frmPurchRetVw to
        // frmPurchRet, both reached through PurchaseScreen.
        connect(view, &PurchaseViewScreen::editRequested, this, [this, entry](qint64 card) {
            open(entry);
            if (auto *entryScreen = openScreen<PurchaseScreen>(entry))
                entryScreen->loadCardNumber(card);
        });
    } else if (screen == u"frmSale"_s) {
        showScreen<frmSale>(screen);
    } else if (screen == u"frmPurchRep"_s) {
        showScreen<frmPurchRep>(screen);
    } else if (screen == u"rptShortExpiry"_s) {
        printExpiryAlert();
    } else if (screen.startsWith(u"frmLabExtra:"_s)) {
        // The tab number follows the colon: "frmLabExtra:2" gives 2, and text that is not a number
        // gives 0. A screen already open is looked up separately, so the tab changes in that case
        // too.
        const int tab = screen.section(u':', 1).toInt();
        if (auto *extra = showScreen<frmLabExtra>(u"frmLabExtra"_s))
            extra->showTab(tab);
        else if (auto *open = m_mdi->findChild<frmLabExtra *>())
            open->showTab(tab);
    } else if (screen == u"frmChangePassword"_s) {
        showDialog(new frmChangePassword(this));
    } else {
        Messages::instance().information(
            QString(), tr("This part of Vireo is not built yet (%1).").arg(screen));
    }
}

} // namespace vireo
