#pragma once

#include "../Workstation.h"
#include "Database.h"

namespace vireo {

// This workstation's database login, kept in its own file (mode 0600) in the data folder.
// Server mode opens `serverModeUrl` (the embedded file unless it names a PostgreSQL database
// on this machine); Client mode opens PostgreSQL on the host typed in "Data Server:".
struct DatabaseLogin
{
    QString serverModeUrl;
    QString clientUser = QStringLiteral("sa");
    QString clientPassword = QStringLiteral("plumb");
    int clientPort = 5432;
    QString databaseName = QStringLiteral("vireodb");

    // Reads the file, creating it with the defaults when missing.
    static DatabaseLogin load(const LocalFiles &files);
    bool save(const LocalFiles &files) const;
    // The embedded database file of a data folder.
    static QString embeddedUrl(const LocalFiles &files);
};

// The address the login opens. $VIREO_DATABASE, when set, replaces the Server mode address.
ConnectionUrl connectionUrlFor(
    LoginMode mode, const QString &dataServer, const DatabaseLogin &login);

// Process-wide values set at start-up and login.
struct SessionValues
{
    QString ComputerName;
    QString SystemFolder;
    bool IsServerHost = false;
    QString ServerVersionCode;
    // The Management Section password's hash as it was at login: destructive maintenance
    // asks for that one until the next login.
    QString ManagementPasswordHash;
    QString ClinicName;
    QString ClinicAddress;
    QString ClinicPhone;
    bool PrescriptionHeadingFlag = false;
    bool ReportHeadingFlag = false;
    QString CurrentPrinterName;
    QVariant PrinterSlot;
    QVariant CurrentSession;
    qint64 ExpiryCount = 0;
};
SessionValues &Session();

// Opens `db` for the login screen's mode and "Data Server:" text; failures propagate.
void OpenConnection(
    Database &db, LoginMode mode, const QString &dataServer, const DatabaseLogin &login);
// The machine the database server runs on, as this workstation names it.
QString GetSQLServerName(Database &db);
QString GetLocalPCName();
// Sets and returns Session().ServerVersionCode from the server's banner.
QString DetectServerVersion(Database &db);

} // namespace vireo
