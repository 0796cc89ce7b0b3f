/*
 * Finds the workstation's data folder and name, and keeps its small settings as text files in that
 * folder. All access goes through LocalFiles, which joins a relative path to the folder, reads a
 * missing file as no lines and replaces a file as a whole. loadForLoginScreen builds on this: it
 * first creates what is missing, then reads it back, so a first start and a later one take nearly
 * the same path.
 */
#include "Workstation.h"

#include "db/DatabaseFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStandardPaths>
#include <QSysInfo>

namespace vireo {

using namespace Qt::StringLiterals;

QString workstation::dataFolder()
{
    QString folder = qEnvironmentVariable("VIREO_HOME");
    if (folder.isEmpty())
        folder = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
    folder = QDir::cleanPath(QDir(folder).absolutePath());
    // cleanPath drops a trailing slash except for the root, so "/data/x/../y/" becomes "/data/y"
    // and gets its slash back here, while "/" is left alone.
    return folder.endsWith(u'/') ? folder : folder + u'/';
}

QString workstation::computerName()
{
    const QString overridden = qEnvironmentVariable("VIREO_COMPUTER_NAME").trimmed();
    return overridden.isEmpty() ? QSysInfo::machineHostName() : overridden;
}

LocalFiles::LocalFiles(const QString &folder)
    : m_folder(folder.endsWith(u'/') ? folder : folder + u'/')
{ }

QString LocalFiles::path(const QString &relative) const
{
    return m_folder + relative;
}

bool LocalFiles::exists(const QString &relative) const
{
    return QFileInfo::exists(path(relative));
}

QStringList LocalFiles::readLines(const QString &relative) const
{
    QFile file(path(relative));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    QString text = QString::fromUtf8(file.readAll());
    text.replace(u"\r\n"_s, u"\n"_s);
    QStringList lines = text.split(u'\n');
    // The last line end leaves an empty piece: "a\r\nb\r\n" splits into "a", "b" and "", and the
    // "" goes. An empty file gives no lines at all.
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    return lines;
}

QString LocalFiles::readLine(const QString &relative, int index) const
{
    // value() returns an empty string past the end, which covers a missing file and one with too
    // few lines.
    return readLines(relative).value(index);
}

bool LocalFiles::writeLines(const QString &relative, const QStringList &lines) const
{
    const QString target = path(relative);
    if (!createPrivateFolder(m_folder) || !QDir().mkpath(QFileInfo(target).absolutePath()))
        return false;
    // Written beside the target and put in its place by commit(), so a failed write leaves the old
    // file whole. commit() also reports errors of the write() before it.
    QSaveFile file(target);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    QByteArray bytes;
    for (const QString &line : lines)
        bytes += line.toUtf8() + "\r\n";
    file.write(bytes);
    return file.commit();
}

bool LocalFiles::ensure(const QString &relative, const QStringList &defaults) const
{
    // False means "not created", which covers an existing file as well as a failed write.
    if (exists(relative))
        return false;
    return writeLines(relative, defaults);
}

// "PP" is accepted besides the "Client" that modeText writes. Other text, an empty file included,
// means Server; the comparison minds case.
LoginMode LocalFiles::modeFromText(const QString &text)
{
    const QString mode = text.trimmed();
    return (mode == u"PP"_s || mode == u"Client"_s) ? LoginMode::Client : LoginMode::Server;
}

QString LocalFiles::modeText(LoginMode mode)
{
    return mode == LoginMode::Client ? u"Client"_s : u"Server"_s;
}

void LocalFiles::writeMode(LoginMode mode) const
{
    writeLines(localfile::Mode, {modeText(mode)});
}

void LocalFiles::writeDataServer(const QString &server) const
{
    writeLines(localfile::DataServer, {server});
}

void LocalFiles::writeLastUser(const QString &number, const QString &name) const
{
    writeLines(localfile::LastUser, {number, name});
}

LoginScreenFiles LocalFiles::loadForLoginScreen(const QString &computerName) const
{
    LoginScreenFiles shown;
    createPrivateFolder(m_folder);
    QDir().mkpath(path(u"VRS"_s));
    ensure(localfile::WorkstationLabel, {computerName});

    QDir().mkpath(path(u"VireoMark"_s));
    ensure(localfile::Mode, {u"Server"_s});
    shown.mode = modeFromText(readLine(localfile::Mode, 0));

    if (exists(localfile::Logo))
        shown.logoPath = path(localfile::Logo);

    // Unlike the other files, a heading created now is not read back: headingRead stays false and
    // both headings empty until the next load.
    if (exists(localfile::Heading)) {
        const QStringList heading = readLines(localfile::Heading);
        shown.headingRead = true;
        shown.heading1 = heading.value(0);
        shown.heading2 = heading.value(1);
    } else {
        ensure(localfile::Heading, {u"WARBLER"_s, u"(..)"_s});
    }

    // The label and server files must exist before the two reads below; on a first start both hold
    // the computer's name.
    ensure(localfile::DataServer, {computerName});
    shown.caption = u"Login ("_s + readLine(localfile::WorkstationLabel, 0) + u" )"_s;
    const QString server = readLine(localfile::DataServer, 0).trimmed();
    shown.server = server.isEmpty() ? u"SERVER"_s : server.toUpper();

    ensure(localfile::LastUser, {u"0"_s, u"admin"_s});
    const QStringList user = readLines(localfile::LastUser);
    shown.userNumber = user.value(0);
    shown.userName = user.value(1);
    return shown;
}

} // namespace vireo
