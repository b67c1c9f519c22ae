// TextFile's side on POSIX systems.

#include "TextFile.h"

#include <QFile>
#include <QRandomGenerator>

#include <cerrno>
#include <climits>
#include <cstring>
#include <optional>
#include <utility>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// The kernel gives up on a chain of symbolic links at this length, too.
constexpr int MaxSymlinks = 40;

// O_EXCL refuses a name already taken; a fresh random name gets past that, but a file system
// that refuses every name must not keep us looping.
constexpr int MaxTempAttempts = 100;

class FileDescriptor
{
public:
    explicit FileDescriptor(int fd) : fd(fd) { }
    ~FileDescriptor()
    {
        if (fd >= 0)
            ::close(fd);
    }
    Q_DISABLE_COPY_MOVE(FileDescriptor)

    const int fd;
};

} // namespace

struct TextFile::System
{
    explicit System(const QString &fileName) : path(QFile::encodeName(fileName)) { }

    const QByteArray path;
    int fd = -1;

    // Writing through a temporary file; tempPath is empty when the target is written directly.
    QByteArray targetPath;
    QByteArray tempPath;
    QByteArray dirPath;
    std::optional<mode_t> targetMode;
};

TextFile::TextFile(QString fileName) : fileName(std::move(fileName)), system(std::make_unique<System>(this->fileName))
{
}

TextFile::~TextFile()
{
    abandon();
}

void TextFile::openForWriting()
{
    // Symbolic links are followed here rather than by the kernel: the link has
    // to stay and the file it names is what gets replaced.
    QByteArray target = system->path;
    struct stat status;
    bool exists = true;
    for (int links = 0;; ++links) {
        if (::lstat(target.constData(), &status) != 0) {
            if (errno != ENOENT)
                fail(Failure::Create, errno);
            exists = false;
            break;
        }
        if (!S_ISLNK(status.st_mode))
            break;
        if (links == MaxSymlinks)
            fail(Failure::Create, ELOOP);
        char link[PATH_MAX];
        const ssize_t length = ::readlink(target.constData(), link, sizeof link);
        if (length < 0)
            fail(Failure::Create, errno);
        if (length == sizeof link)
            fail(Failure::Create, ENAMETOOLONG);
        const QByteArray linked(link, length);
        target = linked.startsWith('/') ? linked : target.left(target.lastIndexOf('/') + 1) + linked;
    }
    const QByteArray directory = target.left(target.lastIndexOf('/') + 1);

    if (exists && S_ISDIR(status.st_mode))
        fail(Failure::Create, EISDIR);

    if (exists && !S_ISREG(status.st_mode)) {
        // A device or a pipe cannot be replaced by a new file; it takes the bytes directly.
        system->fd = ::open(target.constData(), O_WRONLY | O_TRUNC | O_CLOEXEC);
        if (system->fd < 0)
            fail(Failure::Create, errno);
        return;
    }
    // Replacing needs only a writable folder; a read-only file must still refuse, as it would
    // refuse being overwritten.
    if (exists && ::faccessat(AT_FDCWD, target.constData(), W_OK, AT_EACCESS) != 0)
        fail(Failure::Create, errno);
    for (int attempt = 1;; ++attempt) {
        const QByteArray temp = directory + ".kelmora-"
                + QByteArray::number(QRandomGenerator::system()->generate64(), 16) + ".tmp";
        // 0666 lets the umask and a default ACL of the folder decide a new file's permissions.
        system->fd = ::open(temp.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (system->fd >= 0) {
            system->tempPath = temp;
            break;
        }
        if (errno != EEXIST || attempt == MaxTempAttempts)
            fail(Failure::Create, errno);
    }
    system->targetPath = target;
    system->dirPath = directory.isEmpty() ? QByteArray(".") : directory;
    system->targetMode = exists ? std::optional<mode_t>(status.st_mode & 07777) : std::nullopt;
}

void TextFile::openForReading()
{
    system->fd = ::open(system->path.constData(), O_RDONLY | O_CLOEXEC);
    if (system->fd < 0)
        fail(Failure::Open, errno);
}

qsizetype TextFile::readSome(char *data, qsizetype size)
{
    ssize_t count;
    do {
        count = ::read(system->fd, data, size_t(size));
    } while (count < 0 && errno == EINTR);
    if (count < 0)
        fail(Failure::Read, errno);
    return count;
}

void TextFile::writeAll(const char *data, qsizetype size)
{
    while (size > 0) {
        const ssize_t count = ::write(system->fd, data, size_t(size));
        if (count < 0 && errno == EINTR)
            continue;
        // A write that takes nothing would loop for ever; a full device is what causes it.
        if (count <= 0)
            fail(Failure::Write, count < 0 ? errno : ENOSPC);
        data += count;
        size -= count;
    }
}

void TextFile::commit()
{
    if (system->tempPath.isEmpty()) {
        if (::close(std::exchange(system->fd, -1)) != 0)
            fail(Failure::Save, errno);
        return;
    }
    if (::fsync(system->fd) != 0)
        fail(Failure::Write, errno);
    if (system->targetMode && ::fchmod(system->fd, *system->targetMode) != 0)
        fail(Failure::Save, errno);
    // Opened before the rename so that a folder we cannot sync stops the save while the old file is intact.
    const FileDescriptor directory(::open(system->dirPath.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (directory.fd < 0)
        fail(Failure::Save, errno);
    if (::close(std::exchange(system->fd, -1)) != 0)
        fail(Failure::Save, errno);
    if (::rename(system->tempPath.constData(), system->targetPath.constData()) != 0)
        fail(Failure::Save, errno);
    system->tempPath.clear();
    // Some file systems cannot sync a folder (EINVAL); the file itself is synced and in place then.
    if (::fsync(directory.fd) != 0 && errno != EINVAL)
        fail(Failure::Save, errno);
}

void TextFile::discard() noexcept
{
    if (system->fd >= 0)
        ::close(system->fd);
    system->fd = -1;
    if (!system->tempPath.isEmpty())
        ::unlink(system->tempPath.constData());
    system->tempPath.clear();
}

QString TextFile::errorText(int error)
{
    return QString::fromLocal8Bit(std::strerror(error));
}
