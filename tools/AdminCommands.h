#pragma once

#include <QString>
#include <QTextStream>

#include <optional>

namespace vireo {

struct AdminOptions
{
    // The --database option's address; none: the workstation's embedded database.
    std::optional<QString> databaseUrl;
    QString adminPasswordFile;
    QString argument = {}; // backup: the folder; restore and verify: the backup file
    bool demo = false; // seed: the demo clinic
    QString scaleYears = {}; // seed: years of a busy clinic
    bool verify = false; // backup: verify the backup just written
};

// Runs one vireo-admin command; returns the process exit code (0 ok, 1 failed, 2 refused or
// misused). Errors are written to `err` as one readable message.
int runAdminCommand(
    const QString &command, const AdminOptions &options, QTextStream &out, QTextStream &err);

} // namespace vireo
