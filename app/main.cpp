#include "MainWindow.h"
#include "Workstation.h"
#include "db/Connection.h"

#include <QApplication>

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Vireo"));
    QApplication::setApplicationDisplayName(QStringLiteral("Vireo"));
    QApplication::setOrganizationName(QStringLiteral("Vireo"));
    QApplication::setApplicationVersion(QStringLiteral(VIREO_VERSION_STRING));

    vireo::Session().ComputerName = vireo::workstation::computerName();
    vireo::Session().SystemFolder = vireo::workstation::dataFolder();

    vireo::MainWindow window;
    window.show();
    return QApplication::exec();
}
