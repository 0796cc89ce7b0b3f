/*
 * Makes the database's folder and file private to their owner, and explains to the user why a
 * database cannot be used. sqliteFileProblem examines the file on disk; sqliteOpenFailureText
 * starts from the driver's message and turns to sqliteFileProblem when that message does not
 * settle the cause. Both draw on the same text functions, so one cause reads alike on either path.
 * The folder must exist before createPrivateFile runs, since that makes no parents.
 */
#include "DatabaseFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStorageInfo>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace vireo {

using namespace Qt::StringLiterals;

namespace {

// Group and other rights are absent, so setPermissions takes them away: 0700 here, 0600 for the
// file below.
constexpr auto kOwnerOnlyFolder = QFileDevice::ReadOwner | QFileDevice::WriteOwner |
    QFileDevice::ExeOwner | QFileDevice::ReadUser | QFileDevice::WriteUser | QFileDevice::ExeUser;
constexpr auto kOwnerOnlyFile = QFileDevice::ReadOwner | QFileDevice::WriteOwner |
    QFileDevice::ReadUser | QFileDevice::WriteUser;

QString restoreAdvice(const QString &path)
{
    return u"Restore the newest backup (the clinic's backup folder holds files named "
           "VRS_Backup_...bak) with:\n  vireo-admin restore BACKUP-FILE --database sqlite://%1\n"
           "after moving the damaged file aside."_s.arg(path);
}

QString modeText(const QString &path)
{
    struct stat st
    {
    };
    if (::stat(QFile::encodeName(path).constData(), &st) != 0)
        return u"unknown"_s;
    // The mask drops the file type bits; mode 0640 gives "640" in octal, padded to "0640".
    return QString::number(st.st_mode & 07777, 8).rightJustified(4, u'0');
}

QString permissionDeniedText(const QString &path)
{
    // The three-argument arg() fills all places in one pass, so a "%2" inside the path stays as it
    // is.
    return u"Vireo cannot open its database %1: permission denied (owner %2, mode %3).\n\n"
           "Give the user who runs Vireo read and write access to the file (for example "
           "chmod 600 on it, as its owner)."_s.arg(path, QFileInfo(path).owner(), modeText(path));
}

QString damagedText(const QString &path)
{
    return u"Vireo cannot open its database %1: the file is not a database, or it is "
           "damaged.\n\n"_s.arg(path) +
        restoreAdvice(path);
}

QString lockedText(const QString &path)
{
    return u"Vireo cannot open its database %1: another program holds it locked.\n\nClose "
           "the other program (or wait for it to finish) and start Vireo again."_s.arg(path);
}

QString diskFullText(const QString &path)
{
    const QStorageInfo disk(QFileInfo(path).absolutePath());
    return u"Vireo cannot open its database %1: the disk is full (%2 KB free).\n\nFree some "
           "space on that disk and start Vireo again."_s.arg(path)
               .arg(disk.bytesAvailable() / 1024);
}

// A file of the effective user needs both owner bits: mode 0400 leaves 0400 after the mask, not
// 0600, and is refused. For files of other owners access() decides, which takes group rights into
// account.
bool ownerMayReadAndWrite(const QString &path)
{
    struct stat st
    {
    };
    if (::stat(QFile::encodeName(path).constData(), &st) != 0)
        return false;
    // The mode bits count even for an administrator, who could read the file anyway: a
    // database that its owner may not write is not one to work on.
    if (st.st_uid == ::geteuid() && (st.st_mode & (S_IRUSR | S_IWUSR)) != (S_IRUSR | S_IWUSR))
        return false;
    return ::access(QFile::encodeName(path).constData(), R_OK | W_OK) == 0;
}

} // namespace

bool createPrivateFolder(const QString &path)
{
    if (QFileInfo(path).isDir())
        return true;
    if (!QDir().mkpath(path))
        return false;
    // mkpath leaves the mode to the umask, so the rights are narrowed afterwards; a failure here
    // also returns false.
    return QFile::setPermissions(path, kOwnerOnlyFolder);
}

bool createPrivateFile(const QString &path)
{
    if (QFileInfo::exists(path))
        return true;
    // With O_EXCL only one process can create the file, and 0600 from the start leaves no moment
    // when others could open it.
    const int fd = ::open(QFile::encodeName(path).constData(), O_WRONLY | O_CREAT | O_EXCL, 0600);
    if (fd < 0)
        return QFileInfo::exists(path); // another process made it meanwhile
    ::close(fd);
    // The umask may have taken bits from 0600, so the mode is set once more.
    return QFile::setPermissions(path, kOwnerOnlyFile);
}

QString sqliteFileProblem(const QString &path)
{
    struct stat st
    {
    };
    if (::stat(QFile::encodeName(path).constData(), &st) != 0) {
        // Missing: the first start makes it. Any other failure (a folder on the way that
        // this user may not enter) is no reason to offer a new database in its place.
        if (errno == ENOENT)
            return {};
        return u"Vireo cannot open its database %1: permission denied on its folder %2 "
               "(owner %3, mode %4).\n\nGive the user who runs Vireo access to that folder."_s.arg(
                   path, QFileInfo(path).absolutePath(),
                   QFileInfo(QFileInfo(path).absolutePath()).owner(),
                   modeText(QFileInfo(path).absolutePath()));
    }
    if (!ownerMayReadAndWrite(path))
        return permissionDeniedText(path);
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return permissionDeniedText(path);
    // An SQLite database starts with a 100-byte header, so a file of 1 to 99 bytes counts as
    // damaged.
    const QByteArray header = file.read(100);
    // An empty file is a database not made yet: the first start fills it.
    if (header.isEmpty())
        return {};
    // The signature ends in a NUL; the explicit length of 16 keeps that byte in the comparison.
    if (!header.startsWith(QByteArray("SQLite format 3\0", 16)) || header.size() < 100)
        return damagedText(path);
    return {};
}

QString sqliteOpenFailureText(const QString &path, const QString &driverText)
{
    const QString text = driverText.toLower();
    // The first matching word decides: "database is locked" ends here, "database disk image is
    // malformed" gets as far as damagedText.
    if (text.contains(u"locked"_s) || text.contains(u"busy"_s))
        return lockedText(path);
    if (text.contains(u"full"_s))
        return diskFullText(path);
    if (text.contains(u"not a database"_s) || text.contains(u"malformed"_s) ||
        text.contains(u"corrupt"_s))
        return damagedText(path);
    if (text.contains(u"permission"_s) || text.contains(u"readonly"_s) ||
        text.contains(u"read-only"_s) || text.contains(u"unable to open"_s)) {
        const QString problem = sqliteFileProblem(path);
        // If the file itself shows nothing wrong, the driver's complaint about access still
        // stands, so the user never gets an empty text.
        return problem.isEmpty() ? permissionDeniedText(path) : problem;
    }
    const QString problem = sqliteFileProblem(path);
    return problem.isEmpty() ? u"Vireo cannot open its database %1: %2"_s.arg(path, driverText)
                             : problem;
}

} // namespace vireo
