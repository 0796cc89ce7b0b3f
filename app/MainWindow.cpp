#include "MainWindow.h"

#include "Messages.h"
#include "frmLogin.h"

#include <QApplication>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenuBar>

namespace vireo {

MainWindow::MainWindow(QWidget *parent)
    : QMainWindow(parent)
    , m_mdi(new QMdiArea(this))
{
    setObjectName(QStringLiteral("MainWindow"));
    setWindowTitle(QApplication::applicationDisplayName());
    setCentralWidget(m_mdi);
    Messages::setParentWidget(this);
    QMenu *file = menuBar()->addMenu(tr("&File"));
    file->addAction(tr("E&xit"), qApp, &QApplication::quit);
    LockMenus();
    showLogin();
    resize(1024, 720);
}

void MainWindow::LockMenus()
{
    for (QAction *menu : menuBar()->actions())
        menu->setEnabled(false);
}

void MainWindow::showLogin()
{
    m_login = new frmLogin();
    m_loginWindow = m_mdi->addSubWindow(m_login, Qt::FramelessWindowHint);
    m_loginWindow->showMaximized();
    connect(m_login, &frmLogin::exitRequested, qApp, &QApplication::quit);
}

} // namespace vireo
