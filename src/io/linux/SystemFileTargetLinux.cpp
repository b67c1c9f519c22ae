// Where a save to a name goes on Linux: the kernel's answer, links and their rules included.

#include "io/linux/SystemFileLinux.h"

#include <QFile>

#include <cerrno>
#include <climits>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace Linux {

namespace {

// The kernel gives up on a chain of symbolic links at this length, too.
constexpr int MaxSymlinks = 40;

QByteArray folderOf(const QByteArray &path)
{
    const qsizetype slash = path.lastIndexOf('/');
    return slash < 0 ? QByteArray(".") : slash == 0 ? QByteArray("/") : path.left(slash);
}

QByteArray nameOf(const QByteArray &path)
{
    return path.mid(path.lastIndexOf('/') + 1);
}

// Whether the kernel follows a link in a folder, under its protected_symlinks rule: in a sticky
// world-writable folder only links of the follower or of the folder's owner are followed.
bool mayFollow(const struct stat &link, int folder)
{
    QFile setting(QStringLiteral("/proc/sys/fs/protected_symlinks"));
    struct stat folderStatus;
    const mode_t shared = S_ISVTX | S_IWOTH;
    return !setting.open(QIODevice::ReadOnly) || setting.readAll().trimmed() == "0"
            || ::fstat(folder, &folderStatus) != 0 || (folderStatus.st_mode & shared) != shared
            || link.st_uid == ::geteuid() || link.st_uid == folderStatus.st_uid;
}

} // namespace

int resolve(const QByteArray &path, Resolved &target)
{
    target.existing.reset(::open(path.constData(), O_PATH | O_CLOEXEC));
    if (target.existing.fd < 0 && errno != ENOENT)
        return errno;
    if (target.existing.fd >= 0) {
        if (::fstat(target.existing.fd, &target.status) != 0)
            return errno;
        if (S_ISDIR(target.status.st_mode))
            return EISDIR;
        // A device or a pipe is written where it is.
        if (!S_ISREG(target.status.st_mode))
            return 0;
    }
    QByteArray current = path;
    for (int links = 0;; ++links) {
        target.folderPath = folderOf(current);
        target.name = nameOf(current);
        target.folder.reset(::open(target.folderPath.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
        if (target.folder.fd < 0)
            return errno;
        struct stat status;
        if (::fstatat(target.folder.fd, target.name.constData(), &status, AT_SYMLINK_NOFOLLOW) != 0)
            return errno != ENOENT ? errno : target.existing.fd < 0 ? 0 : EAGAIN;
        if (!S_ISLNK(status.st_mode)) {
            const bool same = target.existing.fd >= 0 && status.st_dev == target.status.st_dev
                    && status.st_ino == target.status.st_ino;
            return same ? 0 : EAGAIN;  // changed while we looked
        }
        if (links == MaxSymlinks)
            return ELOOP;
        // A link to nothing yet: the kernel would create the file it names, under the same rule.
        if (target.existing.fd < 0 && !mayFollow(status, target.folder.fd))
            return EACCES;
        char text[PATH_MAX];
        const ssize_t length = ::readlinkat(target.folder.fd, target.name.constData(), text, sizeof text);
        if (length < 0)
            return errno;
        if (length == sizeof text)
            return ENAMETOOLONG;
        const QByteArray linked(text, length);
        current = linked.startsWith('/') ? linked : target.folderPath + '/' + linked;
    }
}

} // namespace Linux
