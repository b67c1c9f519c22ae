// TextFile's side on POSIX systems (Linux: it relies on /proc/self/fd).

#include "platform/TextFilePosix.h"

#include <QFile>
#include <QRandomGenerator>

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

namespace {

// O_EXCL refuses a name already taken; a fresh random name gets past that, but a file system
// that refuses every name must not keep us looping.
constexpr int MaxTempAttempts = 100;

QByteArray temporaryName()
{
    return fileNameToBytes(TextFile::TemporaryPrefix)
            + QByteArray::number(QRandomGenerator::system()->generate64(), 16) + ".tmp";
}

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

// What the system can give without swapping, the caches it can drop included.
qint64 availableMemory()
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

mode_t currentUmask()
{
    const mode_t mask = ::umask(022);
    ::umask(mask);
    return mask;
}

// Gives the new file's descriptor, or -1 with errno set. An unnamed file (O_TMPFILE) cannot be
// reached by anyone else, and vanishes if the save is killed; name is left empty then, and on failure.
int createTemporary(int folder, mode_t mode, QByteArray &name)
{
    const int unnamed = ::openat(folder, ".", O_TMPFILE | O_WRONLY | O_CLOEXEC, mode);
    // Without support the call fails with EOPNOTSUPP, or with EISDIR on kernels before it.
    if (unnamed >= 0 || (errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL)) {
        name.clear();
        return unnamed;
    }
    for (int attempt = 1;; ++attempt) {
        name = temporaryName();
        // Readable by the owner alone until it is complete.
        const int fd = ::openat(folder, name.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        if (fd >= 0)
            return fd;
        if (errno != EEXIST || attempt == MaxTempAttempts) {
            name.clear();
            return -1;
        }
    }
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

TextFile::TextFile(QString fileName)
    : fileName(std::move(fileName)), system(std::make_unique<System>(this->fileName)), progress(newProgress())
{
}

TextFile::~TextFile()
{
    abandon();
}

void TextFile::openForWriting()
{
    System &s = *system;
    // Qt shows a name it cannot decode with U+FFFD in it (a file dialog lists it so): that name
    // is not the file the user chose, and writing to it would make another.
    if (fileName.contains(QChar::ReplacementCharacter))
        fail(Failure::Create, EILSEQ);
    Target target;
    if (const int error = resolve(s.path, target))
        fail(Failure::Create, error);
    const bool exists = target.existing.fd >= 0;

    if (exists && !S_ISREG(target.status.st_mode)) {
        // A device or a pipe takes the bytes directly. Neither opening a pipe that has no reader
        // nor writing to one whose reader does not read may hold the window.
        s.file.reset(::open(descriptorPath(target.existing.fd).constData(), O_WRONLY | O_NONBLOCK | O_CLOEXEC));
        if (s.file.fd < 0)
            fail(Failure::Create, errno);
        s.writing = System::Writing::Stream;
        return;
    }

    const QString folderName = fileNameFromBytes(target.folderPath);
    bool inPlace = false;
    if (exists) {
        // The kernel decides whether the file may be written, as it would for writing it in place.
        s.file.reset(::open(descriptorPath(target.existing.fd).constData(), O_WRONLY | O_CLOEXEC));
        if (s.file.fd < 0)
            fail(Failure::Create, errno);
        // A new file would split the hard links.
        inPlace = target.status.st_nlink > 1;
        if (!inPlace) {
            FileDescriptor temp(createTemporary(target.folder.fd, 0600, s.tempName));
            if (temp.fd < 0 && errno != EACCES && errno != EPERM)
                fail(Failure::CreateInFolder, errno, folderName);
            // A folder that refuses a new file, or a new file that cannot have the old owner and
            // group, leaves writing in place.
            inPlace = temp.fd < 0
                    || ((target.status.st_uid != ::geteuid() || target.status.st_gid != ::getegid())
                        && ::fchown(temp.fd, target.status.st_uid, target.status.st_gid) != 0);
            if (!inPlace)
                s.file.reset(temp.release());
            else if (!s.tempName.isEmpty())
                ::unlinkat(target.folder.fd, std::exchange(s.tempName, QByteArray()).constData(), 0);
        }
        s.original.reset(target.existing.release());
        s.finalMode = target.status.st_mode & 07777;
    } else {
        // Unnamed, the new file is safe to create as any new file would be: the umask and the
        // folder's default ACL decide. A named one is the owner's until complete.
        s.file.reset(createTemporary(target.folder.fd, 0666, s.tempName));
        if (s.file.fd < 0)
            fail(Failure::CreateInFolder, errno, folderName);
        if (!s.tempName.isEmpty())
            s.finalMode = 0666 & ~currentUmask();
    }
    s.folder.reset(target.folder.release());
    s.name = target.name;
    if (inPlace) {
        // Nothing has changed while another Kelmora's reading or writing is waited for, nor while
        // the old contents are copied, so Cancel may still stop the save.
        if (const int error = lockFile(s.file.fd, F_WRLCK, *progress, waitingText(), workingText(Mode::Writing)))
            fail(Failure::Create, error);
        if (const int error = keepRecoveryCopy(s.file.fd, fileName, s.recovery))
            fail(Failure::KeepCopy, error);
        // From here on only the copy holds the old contents.
        progress->setCancellable(false);
        s.writing = System::Writing::InPlace;
        if (::ftruncate(s.file.fd, 0) != 0) {
            const int error = errno;
            dropRecoveryCopy(s.recovery);
            fail(Failure::EmptyInPlace, error);
        }
    } else {
        s.writing = System::Writing::Replace;
    }
}

qint64 TextFile::openForReading()
{
    System &s = *system;
    // A pipe without a writer must not hold the window.
    s.file.reset(::open(s.path.constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC));
    struct stat status;
    if (s.file.fd < 0 || ::fstat(s.file.fd, &status) != 0)
        fail(Failure::Open, errno);
    // Another Kelmora writing the file in place is waited for, so that no half-written table is read.
    if (S_ISREG(status.st_mode)) {
        if (const int error = lockFile(s.file.fd, F_RDLCK, *progress, waitingText(), workingText(Mode::Reading)))
            fail(Failure::Open, error);
        if (::fstat(s.file.fd, &status) != 0)
            fail(Failure::Open, errno);
    }
    s.pipe = S_ISFIFO(status.st_mode);
    s.anyInput = false;
    // An endless input (/dev/zero) must end in an error, not in the system killing something;
    // a file too large for memory is known to be so before anything is read.
    s.unread = availableMemory();
    if (S_ISREG(status.st_mode) && status.st_size > s.unread)
        fail(Failure::TooLarge, ENOMEM);
    if (!s.pipe && ::fcntl(s.file.fd, F_SETFL, ::fcntl(s.file.fd, F_GETFL) & ~O_NONBLOCK) != 0)
        fail(Failure::Open, errno);
    return S_ISREG(status.st_mode) ? qint64(status.st_size) : -1;
}

qsizetype TextFile::readSome(char *data, qsizetype size)
{
    System &s = *system;
    ssize_t count;
    do {
        count = ::read(s.file.fd, data, size_t(size));
    } while (count < 0 && errno == EINTR);
    if (count < 0 && errno == EAGAIN) {
        pollfd waiting { s.file.fd, POLLIN, 0 };
        ::poll(&waiting, 1, WaitMs);
        return -1;
    }
    if (count < 0)
        fail(Failure::Read, errno);
    // A pipe nobody writes to reads as empty; that is no table, but a mistaken name.
    if (count == 0 && s.pipe && !s.anyInput)
        fail(Failure::Open, ENXIO);
    s.anyInput = true;
    s.unread -= count;
    if (s.unread < 0)
        fail(Failure::TooLarge, ENOMEM);
    return count;
}

void TextFile::writeAll(const char *data, qsizetype size)
{
    System &s = *system;
    const std::optional<PipeSignalHeld> held =
            s.writing == System::Writing::Stream ? std::make_optional<PipeSignalHeld>() : std::nullopt;
    while (size > 0) {
        const ssize_t count = ::write(s.file.fd, data, size_t(size));
        if (count < 0 && errno == EINTR)
            continue;
        if (count < 0 && errno == EAGAIN) {
            // The window stays responsive, and Cancel works, while the reader catches up.
            pollfd waiting { s.file.fd, POLLOUT, 0 };
            ::poll(&waiting, 1, WaitMs);
            progress->step(done);
            continue;
        }
        // A write that takes nothing would loop for ever; a full device is what causes it.
        if (count <= 0)
            failWriting(count < 0 ? errno : ENOSPC);
        data += count;
        size -= count;
    }
}

void TextFile::commit()
{
    System &s = *system;
    switch (s.writing) {
    case System::Writing::Stream:
        if (::close(s.file.release()) != 0)
            fail(Failure::Save, errno);
        return;
    case System::Writing::InPlace:
        if (::fsync(s.file.fd) != 0)
            failWriting(errno);
        dropRecoveryCopy(s.recovery);
        // The contents are on disk; closing also lets other Kelmora processes at the file.
        if (::close(s.file.release()) != 0)
            fail(Failure::Unconfirmed, errno);
        return;
    case System::Writing::Replace:
        break;
    }
    if (::fsync(s.file.fd) != 0)
        fail(Failure::Write, errno);
    if (s.original.fd >= 0) {
        if (const int error = copyExtendedAttributes(descriptorPath(s.original.fd), s.file.fd))
            fail(Failure::Save, error);
    }
    // Set last: the ACL copied above carries a mask that the mode must agree with.
    if (s.finalMode && ::fchmod(s.file.fd, *s.finalMode) != 0)
        fail(Failure::Save, errno);
    if (s.tempName.isEmpty()) {
        // The unnamed file gets a name only now, complete; a kill before this leaves nothing.
        for (int attempt = 1;; ++attempt) {
            const QByteArray name = temporaryName();
            if (::linkat(AT_FDCWD, descriptorPath(s.file.fd).constData(), s.folder.fd, name.constData(),
                         AT_SYMLINK_FOLLOW)
                == 0) {
                s.tempName = name;
                break;
            }
            if (errno != EEXIST || attempt == MaxTempAttempts)
                fail(Failure::Save, errno);
        }
    }
    if (::close(s.file.release()) != 0)
        fail(Failure::Save, errno);
    if (::renameat(s.folder.fd, s.tempName.constData(), s.folder.fd, s.name.constData()) != 0)
        fail(Failure::Save, errno);
    s.tempName.clear();
    // Some file systems cannot sync a folder (EINVAL); the file itself is synced and in place then.
    if (::fsync(s.folder.fd) != 0 && errno != EINVAL)
        fail(Failure::Unconfirmed, errno);
}

[[noreturn]] void TextFile::failWriting(int error)
{
    System &s = *system;
    if (s.writing != System::Writing::InPlace)
        fail(Failure::Write, error);
    if (restoreFrom(s.recovery, s.file.fd) != 0)
        fail(Failure::WriteInPlaceKept, error, s.recovery);
    dropRecoveryCopy(s.recovery);
    fail(Failure::WriteInPlace, error);
}

void TextFile::discard() noexcept
{
    System &s = *system;
    s.file.reset();
    s.original.reset();
    if (!s.tempName.isEmpty())
        ::unlinkat(s.folder.fd, s.tempName.constData(), 0);
    s.tempName.clear();
    s.folder.reset();
    s.finalMode.reset();
}

const int TextFile::NoMemory = ENOMEM;

TextFile::Problem TextFile::problemOf(int error)
{
    switch (error) {
    case ENOENT:
        return Problem::NotFound;
    case EACCES:
    case EPERM:
        return Problem::AccessDenied;
    case EEXIST:
        return Problem::Exists;
    case ENOSPC:
    case EDQUOT:
        return Problem::NoSpace;
    case EISDIR:
        return Problem::IsFolder;
    case ENOTDIR:
        return Problem::NotFolder;
    case ETXTBSY:
        return Problem::Busy;
    case ENAMETOOLONG:
        return Problem::NameTooLong;
    case EILSEQ:
        return Problem::InvalidName;
    case EROFS:
        return Problem::ReadOnly;
    case ELOOP:
        return Problem::TooManyLinks;
    case EMLINK:
        return Problem::TooManyHardLinks;
    case EFBIG:
        return Problem::FileTooLarge;
    case ENOMEM:
        return Problem::OutOfMemory;
    case ENXIO:
        return Problem::NoReader;
    case EPIPE:
        return Problem::ReaderGone;
    case EIO:
        return Problem::IOError;
    default:
        return Problem::Other;
    }
}

QString TextFile::systemText(int error)
{
    return QString::fromLocal8Bit(std::strerror(error));
}
