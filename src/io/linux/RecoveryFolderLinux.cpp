// The recovery folder on Linux: under the user's data folder as the XDG base directories place
// it. A record is held with an open-file-description lock, which the kernel drops with the last
// descriptor, when the process ends however it ends.

#include "io/RecoveryFolder.h"
#include "io/linux/SystemFileLinux.h"

#include <cerrno>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace Linux;

namespace {

// The user's alone, whatever the umask.
constexpr mode_t Private = 0700;

// Gives 0, or an errno value (EEXIST where the folder is there). mkdir() takes the umask off, so
// the mode is set again.
int makeOne(const QByteArray &path)
{
    if (::mkdir(path.constData(), Private) != 0)
        return errno;
    return ::chmod(path.constData(), Private) == 0 ? 0 : errno;
}

// Gives 0 or an errno value. The folders above it that are missing are made private too.
int makeFolder(const QByteArray &path)
{
    int error = makeOne(path);
    const qsizetype slash = path.lastIndexOf('/');
    if (error == ENOENT && slash > 0) {
        error = makeFolder(path.left(slash));
        if (!error)
            error = makeOne(path);
    }
    return error == EEXIST ? 0 : error;
}

// The whole file, for a lock.
struct flock wholeFile(short type)
{
    struct flock lock = {};
    lock.l_type = type;
    lock.l_whence = SEEK_SET;
    return lock;
}

} // namespace

// A relative name would put the copies wherever the program was started, and without a home
// folder they would go to the root's: neither is a place the user would look for them.
FileError userDataFolder(QString &folder)
{
    const QByteArray dataHome = qgetenv("XDG_DATA_HOME");
    if (!dataHome.isEmpty()) {
        folder = fileNameFromBytes(dataHome);
        return dataHome.startsWith('/') ? FileError() : FileError { FileProblem::RelativeDataFolder, EINVAL };
    }
    const QByteArray home = qgetenv("HOME");
    folder = (home.isEmpty() ? QStringLiteral("$HOME") : fileNameFromBytes(home)) + QStringLiteral("/.local/share");
    struct stat status;
    if (!home.startsWith('/') || ::stat(home.constData(), &status) != 0 || !S_ISDIR(status.st_mode))
        return { FileProblem::NoHomeFolder, ENOENT };
    return {};
}

FileError makePrivateFolder(const QString &folder)
{
    if (const int error = makeFolder(fileNameToBytes(folder)))
        return posixError(error);
    return keepFolderPrivate(folder);
}

// Earlier versions made the folders as the umask said.
FileError keepFolderPrivate(const QString &folder)
{
    const QByteArray path = fileNameToBytes(folder);
    struct stat status;
    if (::stat(path.constData(), &status) != 0)
        return posixError();
    if (!S_ISDIR(status.st_mode))
        return posixError(ENOTDIR);
    if ((status.st_mode & 07777) != Private && ::chmod(path.constData(), Private) != 0)
        return posixError();
    return {};
}

std::optional<FileIdentity> fileIdentity(const QString &name)
{
    struct stat status;
    if (::stat(fileNameToBytes(name).constData(), &status) != 0 || !S_ISREG(status.st_mode))
        return std::nullopt;
    return FileIdentity { quint64(status.st_dev), quint64(status.st_ino) };
}

FileError createHeldFile(const QString &name, qintptr &hold)
{
    const QByteArray path = fileNameToBytes(name);
    FileDescriptor file(::open(path.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600));
    if (file.fd < 0)
        return posixError();
    // Where the file system has no such locks, the copy goes unmarked, as it always did there.
    struct flock lock = wholeFile(F_WRLCK);
    if (::fcntl(file.fd, F_OFD_SETLK, &lock) != 0 && !locksUnsupported(errno)) {
        const int error = errno;
        ::unlink(path.constData());
        return posixError(error);
    }
    hold = file.release();
    return {};
}

FileError appendToHeldFile(qintptr hold, QByteArrayView bytes)
{
    const int fd = int(hold);
    for (qsizetype at = 0; at < bytes.size();) {
        const ssize_t written = uninterrupted([&] { return ::write(fd, bytes.data() + at, size_t(bytes.size() - at)); });
        if (written <= 0)
            return posixError(written == 0 ? ENOSPC : errno);
        at += written;
    }
    return ::fsync(fd) != 0 ? posixError() : FileError();
}

void releaseHeldFile(qintptr hold) noexcept
{
    ::close(int(hold));
}

void removeHeldFile(qintptr hold, const QString &name) noexcept
{
    ::unlink(fileNameToBytes(name).constData());
    releaseHeldFile(hold);
}

bool heldBySave(const QString &name)
{
    const FileDescriptor file(::open(fileNameToBytes(name).constData(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW));
    // Asked without taking it, so that a save beginning its record now never finds it taken.
    struct flock lock = wholeFile(F_WRLCK);
    return file.fd >= 0 && ::fcntl(file.fd, F_OFD_GETLK, &lock) == 0 && lock.l_type != F_UNLCK;
}
