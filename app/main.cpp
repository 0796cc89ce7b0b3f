#include "CommandRunner.h"
#include "FirstStart.h"
#include "KeyFilters.h"
#include "MainWindow.h"
#include "Messages.h"
#include "Workstation.h"
#include "db/Connection.h"
#include "frmFirstStart.h"

#include <QApplication>

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Vireo"));
    QApplication::setApplicationDisplayName(QStringLiteral("Vireo"));
    QApplication::setOrganizationName(QStringLiteral("Vireo"));
    QApplication::setApplicationVersion(QStringLiteral(VIREO_VERSION_STRING));
    vireo::installEnterPressesFocusedButton(&app);

    vireo::Session().ComputerName = vireo::workstation::computerName();
    vireo::Session().SystemFolder = vireo::workstation::dataFolder();

    // A workstation without its database yet creates it before the login screen. A database
    // file that cannot be used ends the program here with the reason and what to do: a login
    // could not work on it.
    bool goOn = true;
    const bool started = vireo::runCommand([&] {
        bool demo = false;
        vireo::FirstStart firstStart {vireo::LocalFiles()};
        goOn = firstStart.run(
            [&]() -> std::optional<QString> {
                vireo::frmFirstStart dialog;
                if (dialog.exec() != QDialog::Accepted)
                    return std::nullopt;
                demo = dialog.wantsDemo();
                return dialog.password();
            },
            [&] { return demo; });
        if (firstStart.demo())
            vireo::Messages::instance().information(
                QObject::tr("Demo Clinic"), vireo::demoUsersText(*firstStart.demo()));
    });
    if (!started)
        return 1;
    if (!goOn)
        return 0;

    vireo::MainWindow window;
    window.showAtLastPlace();
    return QApplication::exec();
}
