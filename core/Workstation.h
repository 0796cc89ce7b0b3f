#pragma once

#include <QString>
#include <QStringList>

namespace vireo {

// The workstation's identity and its data folder (the "system folder" of the local files).
namespace workstation {

// $VIREO_HOME when set, else the platform's application data folder; ends with '/'.
QString dataFolder();
// The host name, or $VIREO_COMPUTER_NAME so that tests can play several workstations.
QString computerName();

} // namespace workstation

// Relative paths of the workstation's local files, under the data folder.
namespace localfile {
inline const QString WorkstationLabel = QStringLiteral("VRS/Pnt.sys");
inline const QString DataServer = QStringLiteral("VRS/DServr.sys");
inline const QString LastUser = QStringLiteral("VRS/PSUser.SYS");
inline const QString Mode = QStringLiteral("VireoMark/PP.txt");
inline const QString Heading = QStringLiteral("VireoMark/HSPName.txt");
inline const QString Logo = QStringLiteral("Mono/VireoMark.jpg");
// Database login of this workstation (holds a password: created readable by its owner only).
inline const QString DatabaseLogin = QStringLiteral("VRS/Database.conf");
} // namespace localfile

enum class LoginMode { Server, Client };

// What the login screen shows from the local files when it loads.
struct LoginScreenFiles
{
    QString caption; // "Login (" + label + " )"
    LoginMode mode = LoginMode::Server;
    bool headingRead = false; // false when the heading file was just created
    QString heading1;
    QString heading2;
    QString server; // upper-cased; "SERVER" when blank
    QString userNumber;
    QString userName;
    QString logoPath; // empty when there is no logo file
};

// Reads and writes the small text files of one workstation: lines ended by CR LF, UTF-8.
class LocalFiles
{
public:
    explicit LocalFiles(const QString &folder = workstation::dataFolder());

    QString folder() const { return m_folder; }
    QString path(const QString &relative) const;
    bool exists(const QString &relative) const;
    // The file's lines (without line ends); empty when it cannot be read.
    QStringList readLines(const QString &relative) const;
    QString readLine(const QString &relative, int index) const;
    // Rewrites the file with these lines, creating its folder. Returns false on failure.
    bool writeLines(const QString &relative, const QStringList &lines) const;
    // Creates the file with `defaults` when missing; true when it was created.
    bool ensure(const QString &relative, const QStringList &defaults) const;

    // The login screen's load: creates missing folders and files with their defaults and
    // reads what the screen shows. Errors are ignored file by file.
    LoginScreenFiles loadForLoginScreen(const QString &computerName) const;

    static LoginMode modeFromText(const QString &text);
    static QString modeText(LoginMode mode);
    void writeMode(LoginMode mode) const;
    void writeDataServer(const QString &server) const;
    void writeLastUser(const QString &number, const QString &name) const;

private:
    QString m_folder;
};

} // namespace vireo
