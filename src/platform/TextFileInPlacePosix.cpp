// What makes writing a file in place safe on POSIX systems: locks, so that two
// Kelmora processes never write the same file at once nor read it half-written,
// and a copy of the old contents, so that a failure or a kill part-way loses
// nothing.

#include "platform/TextFilePosix.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

#include <cerrno>
#include <memory>
#include <utility>

#include <fcntl.h>
#include <poll.h>

namespace {

constexpr qsizetype CopyPiece = 1024 * 1024;

// Copies all that from gives into to; 0 or an errno value.
int copyAll(int from, int to)
{
    const auto piece = std::make_unique_for_overwrite<char[]>(CopyPiece);
    for (;;) {
        const ssize_t count = ::read(from, piece.get(), CopyPiece);
        if (count < 0 && errno == EINTR)
            continue;
        if (count <= 0)
            return count < 0 ? errno : 0;
        for (ssize_t at = 0; at < count;) {
            const ssize_t written = ::write(to, piece.get() + at, size_t(count - at));
            if (written < 0 && errno == EINTR)
                continue;
            if (written <= 0)
                return written < 0 ? errno : ENOSPC;
            at += written;
        }
    }
}

} // namespace

int lockFile(int fd, short type, FileProgress &progress, const QString &waiting, const QString &working)
{
    struct flock lock = {};
    lock.l_type = type;
    lock.l_whence = SEEK_SET;
    bool waited = false;
    while (::fcntl(fd, F_OFD_SETLK, &lock) != 0) {
        if (errno == EINVAL || errno == ENOLCK || errno == EOPNOTSUPP)
            return 0;
        if (errno != EAGAIN && errno != EACCES && errno != EINTR)
            return errno;
        // Another program holds the file (another Kelmora reading or writing it, say); the user
        // learns why nothing moves, and may stop waiting.
        if (!std::exchange(waited, true))
            progress.setLabel(waiting);
        progress.step(0);
        ::poll(nullptr, 0, WaitMs);
    }
    if (waited)
        progress.setLabel(working);
    return 0;
}

int keepRecoveryCopy(int from, const QString &fileName, QString &copy)
{
    const QString folder = QStandardPaths::writableLocation(QStandardPaths::AppLocalDataLocation)
            + QStringLiteral("/recovery");
    if (!QDir().mkpath(folder))
        return EACCES;
    const FileDescriptor source(::open(descriptorPath(from).constData(),
                                       O_RDONLY | O_CLOEXEC));
    if (source.fd < 0)
        return errno;
    const QString stem = folder + '/' + QFileInfo(fileName).fileName() + '.'
            + QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-HHmmss"));
    FileDescriptor target;
    for (int count = 1; target.fd < 0; ++count) {
        copy = count == 1 ? stem : stem + '-' + QString::number(count);
        target.reset(::open(fileNameToBytes(copy).constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600));
        if (target.fd < 0 && errno != EEXIST)
            return errno;
    }
    // On disk before the file it copies is emptied.
    int error = copyAll(source.fd, target.fd);
    if (!error && ::fsync(target.fd) != 0)
        error = errno;
    if (error)
        ::unlink(fileNameToBytes(copy).constData());
    return error;
}

int restoreFrom(const QString &copy, int fd)
{
    const FileDescriptor source(::open(fileNameToBytes(copy).constData(), O_RDONLY | O_CLOEXEC));
    if (source.fd < 0)
        return errno;
    if (::ftruncate(fd, 0) != 0 || ::lseek(fd, 0, SEEK_SET) != 0)
        return errno;
    if (const int error = copyAll(source.fd, fd))
        return error;
    return ::fsync(fd) != 0 ? errno : 0;
}

void dropRecoveryCopy(QString &copy) noexcept
{
    ::unlink(fileNameToBytes(std::exchange(copy, QString())).constData());
}
