// The Linux side of a TextFile: reading, and replacing the target with a new file.

#include "io/linux/SystemFileLinux.h"

#include <QFile>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <optional>
#include <utility>

#include <fcntl.h>
#include <poll.h>
#include <pthread.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

namespace Linux {

namespace {

// What each errno value means. The first value of each problem is the one codeOf() gives.
constexpr struct
{
    int code;
    FileProblem problem;
} Meanings[] = {
    { ENOENT, FileProblem::NotFound },
    { EACCES, FileProblem::AccessDenied },
    { EPERM, FileProblem::AccessDenied },
    { EEXIST, FileProblem::Exists },
    { ENOSPC, FileProblem::NoSpace },
    { EDQUOT, FileProblem::NoSpace },
    { EISDIR, FileProblem::IsFolder },
    { ENOTDIR, FileProblem::NotFolder },
    { ETXTBSY, FileProblem::Busy },
    { ENAMETOOLONG, FileProblem::NameTooLong },
    { EILSEQ, FileProblem::InvalidName },
    { EROFS, FileProblem::ReadOnly },
    { ELOOP, FileProblem::TooManyLinks },
    { EMLINK, FileProblem::TooManyHardLinks },
    { EFBIG, FileProblem::FileTooLarge },
    { ENOMEM, FileProblem::OutOfMemory },
    { ENXIO, FileProblem::NoReader },
    { EPIPE, FileProblem::ReaderGone },
    { EIO, FileProblem::IOError },
};

// A pipe whose reader has quit must fail the write with EPIPE, not end the program: while this
// lives, the signal the kernel sends the writing thread for it is held back, then taken away unseen.
class PipeSignalHeld
{
public:
    PipeSignalHeld()
    {
        sigemptyset(&pipeSignal);
        sigaddset(&pipeSignal, SIGPIPE);
        pthread_sigmask(SIG_BLOCK, &pipeSignal, &previous);
        sigset_t pending;
        alreadyPending = ::sigpending(&pending) == 0 && sigismember(&pending, SIGPIPE);
    }
    ~PipeSignalHeld()
    {
        const timespec noWait {};
        if (!alreadyPending)
            while (::sigtimedwait(&pipeSignal, nullptr, &noWait) == SIGPIPE) { }
        pthread_sigmask(SIG_SETMASK, &previous, nullptr);
    }
    Q_DISABLE_COPY_MOVE(PipeSignalHeld)

private:
    sigset_t pipeSignal;
    sigset_t previous;
    bool alreadyPending = false;
};

mode_t currentUmask()
{
    const mode_t mask = ::umask(022);
    ::umask(mask);
    return mask;
}

// Gives 0 or an errno value. The ACL travels as an extended attribute, too.
int copyExtendedAttributes(const QByteArray &from, int to)
{
    for (;;) {
        const ssize_t size = ::listxattr(from.constData(), nullptr, 0);
        if (size < 0)
            return errno == ENOTSUP ? 0 : errno;
        QByteArray names(size, '\0');
        const ssize_t listed = ::listxattr(from.constData(), names.data(), size_t(size));
        if (listed < 0 && errno == ERANGE)
            continue;  // the list grew meanwhile
        if (listed < 0)
            return errno;
        const QByteArrayList all = names.left(listed).split('\0');
        // A new file takes an ACL from the folder's default one; the old file's own rules, or none, win.
        if (!all.contains("system.posix_acl_access") && ::fremovexattr(to, "system.posix_acl_access") != 0
            && errno != ENODATA && errno != ENOTSUP)
            return errno;
        for (const QByteArray &name : all) {
            if (name.isEmpty())
                continue;
            const ssize_t valueSize = ::getxattr(from.constData(), name.constData(), nullptr, 0);
            if (valueSize < 0)
                return errno;
            QByteArray value(valueSize, '\0');
            const ssize_t got = ::getxattr(from.constData(), name.constData(), value.data(), size_t(valueSize));
            if (got < 0)
                return errno;
            // Attributes the system keeps to itself (security.*, trusted.*) may refuse the saver;
            // only the ones a user can set are a reason to stop.
            if (::fsetxattr(to, name.constData(), value.constData(), size_t(got), 0) != 0
                && !((errno == EPERM || errno == ENOTSUP) && !name.startsWith("user.")
                     && !name.startsWith("system.posix_acl")))
                return errno;
        }
        return 0;
    }
}

} // namespace



FileError LinuxFile::openForReading(Kind &kind)
{
    // A pipe without a writer must not hold the window.
    file.reset(::open(path.constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC));
    if (file.fd < 0 || ::fstat(file.fd, &status) != 0)
        return posixError();
    kind = S_ISREG(status.st_mode) ? Kind::Regular : S_ISFIFO(status.st_mode) ? Kind::Pipe : Kind::Device;
    if (kind != Kind::Pipe && ::fcntl(file.fd, F_SETFL, ::fcntl(file.fd, F_GETFL) & ~O_NONBLOCK) != 0)
        return posixError();
    return {};
}

FileError LinuxFile::size(qint64 &bytes)
{
    if (::fstat(file.fd, &status) != 0)
        return posixError();
    bytes = status.st_size;
    return {};
}

// What the system can give without swapping, the caches it can drop included.
qint64 LinuxFile::availableMemory()
{
    QFile info(QStringLiteral("/proc/meminfo"));
    if (info.open(QIODevice::ReadOnly)) {
        for (const QByteArray &line : info.readAll().split('\n')) {
            if (line.startsWith("MemAvailable:"))
                return line.mid(13).trimmed().split(' ').first().toLongLong() * 1024;
        }
    }
    return qint64(::sysconf(_SC_PHYS_PAGES)) * ::sysconf(_SC_PAGESIZE);
}

Transfer LinuxFile::read(char *data, qsizetype size)
{
    const ssize_t got = uninterrupted([&] { return ::read(file.fd, data, size_t(size)); });
    if (got < 0 && errno == EAGAIN) {
        pollfd waiting { file.fd, POLLIN, 0 };
        ::poll(&waiting, 1, WaitMs);
        return { .waiting = true };
    }
    return got < 0 ? Transfer { .error = posixError() } : Transfer { .count = got };
}

FileError LinuxFile::examine(Target &target)
{
    // Qt shows a name it cannot decode with U+FFFD in it (a file dialog lists it so): that name
    // is not the file the user chose, and writing to it would make another.
    if (path.contains("\xEF\xBF\xBD"))
        return posixError(EILSEQ);
    Resolved resolved;
    if (const int error = resolve(path, resolved))
        return posixError(error);
    existing.reset(resolved.existing.release());
    status = resolved.status;
    folder.reset(resolved.folder.release());
    name = resolved.name;
    target.exists = existing.fd >= 0;
    target.kind = !target.exists || S_ISREG(status.st_mode) ? Kind::Regular
            : S_ISFIFO(status.st_mode)                       ? Kind::Pipe
                                                             : Kind::Device;
    target.sharedLinks = target.exists && status.st_nlink > 1;
    target.folder = fileNameFromBytes(resolved.folderPath);
    return {};
}

FileError LinuxFile::openStream()
{
    // Neither opening a pipe that has no reader nor writing to one whose reader does not read
    // may hold the window.
    file.reset(::open(descriptorPath(existing.fd).constData(), O_WRONLY | O_NONBLOCK | O_CLOEXEC));
    stream = true;
    return file.fd < 0 ? posixError() : FileError();
}

FileError LinuxFile::openExisting()
{
    // The kernel decides whether the file may be written, as it would for writing it in place.
    file.reset(::open(descriptorPath(existing.fd).constData(), O_WRONLY | O_CLOEXEC));
    if (file.fd < 0)
        return posixError();
    finalMode = status.st_mode & 07777;
    return {};
}

// Unnamed (O_TMPFILE), a new file for a new target is safe to create as any new file would be:
// the umask and the folder's default ACL decide. A named one, or one replacing a file, is the
// owner's until complete.
FileError LinuxFile::createUnnamed()
{
    fresh.reset(::openat(folder.fd, ".", O_TMPFILE | O_WRONLY | O_CLOEXEC, existing.fd >= 0 ? 0600 : 0666));
    // Without support the call fails with EOPNOTSUPP, or with EISDIR on kernels before it.
    if (fresh.fd < 0 && (errno == EOPNOTSUPP || errno == EISDIR || errno == EINVAL))
        return { FileProblem::NotSupported, errno };
    return fresh.fd < 0 ? posixError() : FileError();
}

FileError LinuxFile::createNamed(const QString &newName)
{
    const QByteArray bytes = fileNameToBytes(newName);
    fresh.reset(::openat(folder.fd, bytes.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600));
    if (fresh.fd < 0)
        return posixError();
    freshName = bytes;
    if (!finalMode)
        finalMode = 0666 & ~currentUmask();
    return {};
}

FileError LinuxFile::giveOwner()
{
    if ((status.st_uid == ::geteuid() && status.st_gid == ::getegid())
        || ::fchown(fresh.fd, status.st_uid, status.st_gid) == 0)
        return {};
    return posixError();
}

void LinuxFile::dropNew() noexcept
{
    fresh.reset();
    if (!freshName.isEmpty())
        ::unlinkat(folder.fd, std::exchange(freshName, QByteArray()).constData(), 0);
}

Transfer LinuxFile::write(const char *data, qsizetype size)
{
    const std::optional<PipeSignalHeld> held = stream ? std::make_optional<PipeSignalHeld>() : std::nullopt;
    const ssize_t wrote = uninterrupted([&] { return ::write(out(), data, size_t(size)); });
    if (wrote < 0 && errno == EAGAIN) {
        pollfd waiting { out(), POLLOUT, 0 };
        ::poll(&waiting, 1, WaitMs);
        return { .waiting = true };
    }
    return wrote < 0 ? Transfer { .error = posixError() } : Transfer { .count = wrote };
}

FileError LinuxFile::sync()
{
    return ::fsync(out()) != 0 ? posixError() : FileError();
}

FileError LinuxFile::copyAttributes()
{
    if (existing.fd >= 0) {
        if (const int error = copyExtendedAttributes(descriptorPath(existing.fd), fresh.fd))
            return posixError(error);
    }
    // Set last: the ACL copied above carries a mask that the mode must agree with.
    if (finalMode && ::fchmod(fresh.fd, *finalMode) != 0)
        return posixError();
    return {};
}

FileError LinuxFile::nameUnnamed(const QString &newName)
{
    const QByteArray bytes = fileNameToBytes(newName);
    if (::linkat(AT_FDCWD, descriptorPath(fresh.fd).constData(), folder.fd, bytes.constData(), AT_SYMLINK_FOLLOW)
        != 0)
        return posixError();
    freshName = bytes;
    return {};
}

FileError LinuxFile::close()
{
    FileDescriptor &closing = fresh.fd >= 0 ? fresh : file;
    return ::close(closing.release()) != 0 ? posixError() : FileError();
}

// rename(2) replaces the target in one step: nothing is ever moved aside.
FileError LinuxFile::replaceTarget(const QString &)
{
    return moveIntoPlace();
}

void LinuxFile::removeBackup(const QString &) noexcept
{
}

FileError LinuxFile::restoreTarget(const QString &)
{
    return posixError(ENOENT);
}

// copyAttributes() has given the new file what the folder gives a new one.
FileError LinuxFile::moveIntoPlace()
{
    if (::renameat(folder.fd, freshName.constData(), folder.fd, name.constData()) != 0)
        return posixError();
    freshName.clear();
    return {};
}

FileError LinuxFile::syncFolder()
{
    // Some file systems cannot sync a folder (EINVAL); the file itself is synced and in place then.
    return ::fsync(folder.fd) != 0 && errno != EINVAL ? posixError() : FileError();
}

int syncFolderOf(const QByteArray &name)
{
    const qsizetype slash = name.lastIndexOf('/');
    const FileDescriptor folder(
            ::open(slash < 0 ? "." : slash == 0 ? "/" : name.left(slash).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (folder.fd < 0)
        return errno;
    return ::fsync(folder.fd) != 0 && errno != EINVAL ? errno : 0;
}

void LinuxFile::pause()
{
    ::poll(nullptr, 0, WaitMs);
}

void LinuxFile::discard() noexcept
{
    dropNew();
    file.reset();
    existing.reset();
    folder.reset();
    finalMode.reset();
    stream = false;
}

QString LinuxFile::describe(int code)
{
    return QString::fromLocal8Bit(std::strerror(code));
}

int LinuxFile::codeOf(FileProblem problem)
{
    for (const auto &meaning : Meanings) {
        if (meaning.problem == problem)
            return meaning.code;
    }
    return EIO;
}

FileError posixError(int code)
{
    for (const auto &meaning : Meanings) {
        if (meaning.code == code)
            return { meaning.problem, code };
    }
    return { FileProblem::Other, code };
}

} // namespace Linux

std::unique_ptr<SystemFile> SystemFile::forName(const QString &fileName)
{
    return std::make_unique<Linux::LinuxFile>(fileName);
}
