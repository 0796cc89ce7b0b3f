// vireo-admin: the command-line side of Vireo, for the tasks an administrator runs without
// the screens (creating databases, inspecting them, and later backups, users, demo data).
#include "AdminCommands.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QTextStream>

using namespace vireo;

// Translates the command line into AdminOptions and leaves the choice and checking of the command
// to runAdminCommand, whose result becomes the process exit status.
int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("vireo-admin"));
    // VIREO_VERSION_STRING must expand to a quoted string literal, because QStringLiteral does not
    // accept a runtime value.
    QCoreApplication::setApplicationVersion(QStringLiteral(VIREO_VERSION_STRING));

    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral(
        "Administers a Vireo database.\n\n"
        "Commands:\n"
        "  init     create a new database (refuses one that is not empty)\n"
        "  upgrade  bring a database of an earlier version to the current layout\n"
        "  info     print the engine, version code, schema stamp and number of tables\n"
        "  backup [DIR]   write a backup (default: the clinic's backup folder);\n"
        "                 with --verify, verify it too (one exit status)\n"
        "  restore FILE   restore a backup into an empty database\n"
        "  verify FILE    restore a backup into a scratch database and compare it\n"
        "  seed --demo    write a small demo clinic into an empty database\n"
        "  seed --scale Y write Y years of a busy clinic (benchmarks)\n\n"
        "The database is named by a URL: sqlite:///absolute/path/file.db or\n"
        "postgresql://user@host:port/dbname. Without --database the workstation's\n"
        "embedded database in the data folder ($VIREO_HOME) is used."));
    parser.addHelpOption();
    parser.addVersionOption();
    // The value name in the third place is what makes an option take a value; --demo and --verify
    // have none and are plain flags.
    parser.addOption({QStringLiteral("database"), QStringLiteral("The database to work on."),
        QStringLiteral("URL")});
    parser.addOption({QStringLiteral("admin-password-file"),
        QStringLiteral("init: the administrator's password, first line of FILE."),
        QStringLiteral("FILE")});
    parser.addOption({QStringLiteral("demo"), QStringLiteral("seed: the demo clinic.")});
    // This flag is separate from the `verify` command: it is read when the command is backup, and
    // other commands accept it without effect.
    parser.addOption({QStringLiteral("verify"),
        QStringLiteral("backup: restore the new backup into a scratch database and compare it.")});
    parser.addOption(
        {QStringLiteral("scale"), QStringLiteral("seed: years of synthetic data of a busy clinic."),
            QStringLiteral("YEARS")});
    parser.addPositionalArgument(QStringLiteral("command"),
        QStringLiteral("init, upgrade, info, backup, restore, verify or seed"));
    parser.addPositionalArgument(QStringLiteral("argument"),
        QStringLiteral("backup: the folder; restore, verify: the file"),
        QStringLiteral("[argument]"));
    // Handles --help, --version and unknown options by itself and exits the process, so the code
    // below sees only a command line that parsed.
    parser.process(app);

    QTextStream out(stdout);
    QTextStream err(stderr);
    const QStringList args = parser.positionalArguments();
    // Counts positional words, not options: `backup /a --verify` has two and passes, `backup /a
    // /b` has three and is refused.
    if (args.isEmpty() || args.size() > 2) {
        err << "vireo-admin: give one command; see vireo-admin --help\n";
        return 2;
    }
    AdminOptions options;
    // Set only when the option was given, since value() returns an empty string for a missing
    // option and the two cases would then look alike to runAdminCommand.
    if (parser.isSet(QStringLiteral("database")))
        options.databaseUrl = parser.value(QStringLiteral("database"));
    options.adminPasswordFile = parser.value(QStringLiteral("admin-password-file"));
    // value(1) yields an empty string when there is no second word, where at(1) would be out of
    // range.
    options.argument = args.value(1);
    options.demo = parser.isSet(QStringLiteral("demo"));
    // Kept as text; the seed command converts it and rejects a bad number, so other commands do
    // not check it.
    options.scaleYears = parser.value(QStringLiteral("scale"));
    options.verify = parser.isSet(QStringLiteral("verify"));
    return runAdminCommand(args.first(), options, out, err);
}
