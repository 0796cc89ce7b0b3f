// vireo-admin: the command-line side of Vireo, for the tasks an administrator runs without
// the screens (creating and upgrading databases, backups, users, demo data).
#include <QCommandLineParser>
#include <QCoreApplication>
#include <QTextStream>

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("vireo-admin"));
    QCoreApplication::setApplicationVersion(QStringLiteral(VIREO_VERSION_STRING));

    QCommandLineParser parser;
    parser.setApplicationDescription(
        QStringLiteral("Administers a Vireo database.\n\n"
                       "The database is named by a URL: sqlite:///absolute/path/file.db or\n"
                       "postgresql://user@host:port/dbname. Without --database the workstation's\n"
                       "embedded database in the data folder ($VIREO_HOME) is used."));
    parser.addHelpOption();
    parser.addVersionOption();
    parser.addOption({QStringLiteral("database"), QStringLiteral("The database to work on."),
        QStringLiteral("URL")});
    parser.addPositionalArgument(QStringLiteral("command"), QStringLiteral("The command to run."));
    parser.process(app);

    const QStringList args = parser.positionalArguments();
    QTextStream err(stderr);
    if (args.isEmpty()) {
        err << "vireo-admin: no command given; see vireo-admin --help\n";
        return 2;
    }
    err << "vireo-admin: unknown command '" << args.first() << "'; see vireo-admin --help\n";
    return 2;
}
