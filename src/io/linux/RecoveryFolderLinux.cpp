// The recovery folder on Linux: under the user's data folder as the XDG base directories place it.

#include "io/RecoveryFolder.h"
#include "io/linux/SystemFileLinux.h"

#include <QFile>

#include <cerrno>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace Linux;

namespace {

// Gives 0 or an errno value; the folders above it are made as any new folder is.
int makeFolder(const QByteArray &path, mode_t mode)
{
    if (::mkdir(path.constData(), mode) == 0 || errno == EEXIST)
        return 0;
    const qsizetype slash = path.lastIndexOf('/');
    if (errno != ENOENT || slash <= 0)
        return errno;
    if (const int error = makeFolder(path.left(slash), 0777))
        return error;
    return ::mkdir(path.constData(), mode) == 0 || errno == EEXIST ? 0 : errno;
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
    const QByteArray path = fileNameToBytes(folder);
    if (const int error = makeFolder(path, 0700))
        return posixError(error);
    struct stat status;
    if (::stat(path.constData(), &status) != 0)
        return posixError();
    if (!S_ISDIR(status.st_mode))
        return posixError(ENOTDIR);
    // mkdir() takes the umask off, and earlier versions made the folder as the umask said.
    if ((status.st_mode & 07777) != 0700 && ::chmod(path.constData(), 0700) != 0)
        return posixError();
    return {};
}

FileError writeNewFile(const QString &name, const QString &text)
{
    const QByteArray path = fileNameToBytes(name);
    const QByteArray bytes = fileNameToBytes(text);
    const FileDescriptor file(::open(path.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600));
    if (file.fd < 0)
        return posixError();
    int error = 0;
    for (qsizetype at = 0; at < bytes.size() && !error;) {
        const ssize_t written =
                uninterrupted([&] { return ::write(file.fd, bytes.constData() + at, size_t(bytes.size() - at)); });
        if (written > 0)
            at += written;
        else
            error = written == 0 ? ENOSPC : errno;
    }
    if (!error && ::fsync(file.fd) != 0)
        error = errno;
    if (error)
        ::unlink(path.constData());
    return error ? posixError(error) : FileError();
}

QString readRecord(const QString &name)
{
    QFile record(name);
    return record.open(QIODevice::ReadOnly) ? fileNameFromBytes(record.readAll()) : QString();
}
