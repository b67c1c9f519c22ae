// What makes writing a file in place safe on Linux: open-file-description
// locks, so that two Kelmora processes never write the same file at once nor read
// it half-written, and the copy of the old contents that a failure or a kill
// part-way leaves the user.

#include "io/linux/SystemFileLinux.h"
#include "io/SystemFileCopy.h"

#include <cerrno>

#include <fcntl.h>

namespace Linux {

namespace {

// What copyAll() reads and writes with.
auto readFrom(int fd)
{
    return [fd](char *data, qsizetype size, qsizetype &count) {
        count = uninterrupted([&] { return ::read(fd, data, size_t(size)); });
        return count < 0 ? posixError() : FileError();
    };
}

auto writeTo(int fd)
{
    return [fd](const char *data, qsizetype size, qsizetype &count) {
        count = uninterrupted([&] { return ::write(fd, data, size_t(size)); });
        return count < 0 ? posixError() : FileError();
    };
}

template <typename Read>
FileError copyFile(Read read, int to)
{
    return copyAll(read, writeTo(to), posixError(ENOSPC));
}

} // namespace

FileError LinuxFile::tryLock(bool exclusive)
{
    struct flock lock = {};
    lock.l_type = exclusive ? F_WRLCK : F_RDLCK;
    lock.l_whence = SEEK_SET;
    if (uninterrupted([&] { return ::fcntl(file.fd, F_OFD_SETLK, &lock); }) == 0)
        return {};
    // Where the file system has no such locks, nothing is waited for.
    if (locksUnsupported(errno))
        return {};
    if (errno == EAGAIN || errno == EACCES)
        return { FileProblem::Busy, errno };
    return posixError();
}

FileError LinuxFile::copyTo(const QString &copy, ContentCheck &copied)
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
    FileError error = copyFile(checkedRead(readFrom(source.fd), copied), target.fd);
    if (!error && ::fsync(target.fd) != 0)
        error = posixError();
    // Whole and on disk, it takes its name; a taken one is left alone where the file system can say so.
    if (!error && ::renameat2(AT_FDCWD, partial.constData(), AT_FDCWD, copyPath.constData(), RENAME_NOREPLACE) != 0
        && (errno != EINVAL || ::rename(partial.constData(), copyPath.constData()) != 0))
        error = posixError();
    if (const int folderError = error ? 0 : syncFolderOf(copyPath))
        error = posixError(folderError);
    if (error)
        ::unlink(partial.constData());
    return error;
}

FileError LinuxFile::truncate()
{
    return ::ftruncate(file.fd, 0) != 0 ? posixError() : FileError();
}

FileError LinuxFile::restoreFrom(const QString &copy)
{
    const FileDescriptor source(::open(fileNameToBytes(copy).constData(), O_RDONLY | O_CLOEXEC));
    if (source.fd < 0)
        return posixError();
    if (::ftruncate(file.fd, 0) != 0 || ::lseek(file.fd, 0, SEEK_SET) != 0)
        return posixError();
    if (const FileError error = copyFile(readFrom(source.fd), file.fd))
        return error;
    return sync();
}

} // namespace Linux
