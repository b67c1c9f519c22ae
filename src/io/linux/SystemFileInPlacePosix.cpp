// What makes writing a file in place safe on POSIX systems: open-file-description
// locks, so that two Kelmora processes never write the same file at once nor read
// it half-written, and the copy of the old contents that a failure or a kill
// part-way leaves the user.

#include "io/linux/SystemFilePosix.h"

#include <cerrno>
#include <memory>
#include <utility>

#include <fcntl.h>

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

FileError PosixFile::tryLock(bool exclusive)
{
    struct flock lock = {};
    lock.l_type = exclusive ? F_WRLCK : F_RDLCK;
    lock.l_whence = SEEK_SET;
    while (::fcntl(file.fd, F_OFD_SETLK, &lock) != 0) {
        // Where the file system has no such locks, nothing is waited for.
        if (errno == EINVAL || errno == ENOLCK || errno == EOPNOTSUPP)
            return {};
        if (errno == EAGAIN || errno == EACCES)
            return { FileProblem::Busy, errno };
        if (errno != EINTR)
            return posixError();
    }
    return {};
}

FileError PosixFile::copyTo(const QString &copy)
{
    const FileDescriptor source(::open(descriptorPath(file.fd).constData(), O_RDONLY | O_CLOEXEC));
    if (source.fd < 0)
        return posixError();
    const QByteArray copyPath = fileNameToBytes(copy);
    const QByteArray partial = copyPath + PartialCopySuffix;
    // Left by a save killed while copying, under a name that is ours alone.
    ::unlink(partial.constData());
    const FileDescriptor target(::open(partial.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600));
    if (target.fd < 0)
        return posixError();
    int error = copyAll(source.fd, target.fd);
    if (!error && ::fsync(target.fd) != 0)
        error = errno;
    // Whole and on disk, it takes its name; a taken one is left alone where the file system can say so.
    if (!error && ::renameat2(AT_FDCWD, partial.constData(), AT_FDCWD, copyPath.constData(), RENAME_NOREPLACE) != 0)
        error = errno != EINVAL ? errno : ::rename(partial.constData(), copyPath.constData()) == 0 ? 0 : errno;
    if (!error)
        error = syncFolderOf(copyPath);
    if (error)
        ::unlink(partial.constData());
    return error ? posixError(error) : FileError();
}

FileError PosixFile::empty()
{
    return ::ftruncate(file.fd, 0) != 0 ? posixError() : FileError();
}

FileError PosixFile::restoreFrom(const QString &copy)
{
    const FileDescriptor source(::open(fileNameToBytes(copy).constData(), O_RDONLY | O_CLOEXEC));
    if (source.fd < 0)
        return posixError();
    if (::ftruncate(file.fd, 0) != 0 || ::lseek(file.fd, 0, SEEK_SET) != 0)
        return posixError();
    if (const int error = copyAll(source.fd, file.fd))
        return posixError(error);
    return sync();
}
