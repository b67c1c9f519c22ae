#pragma once

// What the Linux file tests share: snapshots of folders, failures forced on a child
// process, small file systems, and the outcomes an action may have.
#include "FileContents.h"
#include "io/RecoveryFolderContents.h"

#include "base/Exceptions.h"
#include "io/FileNameBytes.h"
#include "io/RecoveryCopies.h"
#include "io/TextFile.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <clocale>
#include <cstddef>
#include <cstdio>
#include <filesystem>
#include <csignal>
#include <cstring>
#include <functional>
#include <future>
#include <optional>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <grp.h>
#include <linux/filter.h>
#include <linux/seccomp.h>
#include <poll.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <sys/xattr.h>
#include <unistd.h>

// The sanitizers reserve far more address space than any limit on it a test could set.
#if defined(__SANITIZE_ADDRESS__)
#define ADDRESS_SPACE_IS_RESERVED 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define ADDRESS_SPACE_IS_RESERVED 1
#endif
#endif

// What is wrong with a failure that should have the given error and name the file; empty when nothing is.
inline QString failureProblem(const std::optional<EInOutError> &failure, int error, const QString &path)
{
    if (!failure)
        return QStringLiteral("nothing failed");
    if (failure->ErrorCode != error)
        return QStringLiteral("error %1, not %2: %3").arg(failure->ErrorCode).arg(error).arg(failure->Message);
    if (!failure->Message.contains('"' + path + '"'))
        return QStringLiteral("the message does not name the file: ") + failure->Message;
    return QString();
}

// Every entry below a folder, hidden temporary files included, sorted:
// "name: bytes" for a file, "name/" for a folder, "name -> text" for a link.
inline QByteArrayList snapshot(const QString &root)
{
    QByteArrayList entries;
    QDirIterator it(root, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        const QByteArray name = QFile::encodeName(QDir(root).relativeFilePath(path));
        const QFileInfo info = it.fileInfo();
        if (info.isSymLink()) {
            char link[PATH_MAX];
            const ssize_t length = ::readlink(QFile::encodeName(path).constData(), link, sizeof link);
            entries << name + " -> " + QByteArray(link, qMax<ssize_t>(length, 0));
        } else if (info.isDir()) {
            entries << name + "/";
        } else {
            entries << name + ": " + readFile(path);
        }
    }
    std::sort(entries.begin(), entries.end());
    return entries;
}

constexpr uid_t Nobody = 65534;

// Outcomes beside the error codes; exit statuses, too.
constexpr int CannotFilter = 251;
constexpr int MessageMissesName = 252;
constexpr int Cancelled = 253;
constexpr int CouldNotBecomeNobody = 254;
constexpr int OtherException = 255;

inline std::optional<EInOutError> failureOf(const std::function<void()> &action)
{
    try {
        action();
    } catch (const EInOutError &error) {
        return error;
    }
    return std::nullopt;
}

// The ErrorCode of the EInOutError an action throws, Cancelled for EAbort, 0 when nothing is thrown.
inline int outcomeOf(const std::function<void()> &action)
{
    try {
        action();
    } catch (const EInOutError &error) {
        return error.ErrorCode;
    } catch (const EAbort &) {
        return Cancelled;
    }
    return 0;
}

// A 64 KiB tmpfs mounted in a mount namespace of its own, so that nothing
// outside this test sees it. A child process holds the namespace; this process
// reaches the file system through /proc/<child>/root.
class SmallFileSystem
{
public:
    explicit SmallFileSystem(const QString &mountPoint)
    {
        int ready[2];
        int hold[2];
        if (::pipe2(ready, O_CLOEXEC) != 0 || ::pipe2(hold, O_CLOEXEC) != 0) {
            error = QString::fromLocal8Bit(std::strerror(errno));
            return;
        }
        const QByteArray target = QFile::encodeName(mountPoint);
        m_child = ::fork();
        const int forkError = errno;
        if (m_child == 0) {
            // Only the parent's end may keep the pipe open, or the child would wait for ever.
            ::close(hold[1]);
            int result = 0;
            if (::unshare(CLONE_NEWNS) != 0 || ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0
                || ::mount("tmpfs", target.constData(), "tmpfs", 0, "size=64k") != 0)
                result = errno;
            char byte;
            // Holds the mount until the parent closes its end of the pipe.
            ::_exit(::write(ready[1], &result, sizeof result) == sizeof result && ::read(hold[0], &byte, 1) == 0
                            ? 0
                            : 1);
        }
        ::close(ready[1]);
        ::close(hold[0]);
        m_hold = hold[1];
        int result = forkError;
        if (m_child > 0 && ::read(ready[0], &result, sizeof result) != sizeof result)
            result = ECHILD;
        ::close(ready[0]);
        if (result != 0)
            error = QString::fromLocal8Bit(std::strerror(result));
        else
            path = QStringLiteral("/proc/%1/root%2").arg(m_child).arg(mountPoint);
    }

    ~SmallFileSystem()
    {
        ::close(m_hold);
        if (m_child > 0)
            ::waitpid(m_child, nullptr, 0);
    }

    Q_DISABLE_COPY_MOVE(SmallFileSystem)

    QString path;
    QString error;

private:
    pid_t m_child = -1;
    int m_hold = -1;
};

// Makes the kernel fail the system calls a filter picks, for this process from now on; false when
// it cannot. The filter reads the call's seccomp_data and gives SECCOMP_RET_ERRNO or _ALLOW.
inline bool failSystemCalls(std::initializer_list<sock_filter> filter)
{
    std::vector<sock_filter> instructions(filter);
    const sock_fprog program { static_cast<unsigned short>(instructions.size()), instructions.data() };
    return ::prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) == 0 && ::prctl(PR_SET_SECCOMP, SECCOMP_MODE_FILTER, &program) == 0;
}

// Makes every call of one system call fail with error.
inline bool failSystemCall(int call, int error)
{
    return failSystemCalls({
            BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, nr)),
            BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, __u32(call), 0, 1),
            BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ERRNO | __u32(error)),
            BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
    });
}

// Runs an action in a child process, as the user nobody if asked (root ignores permission bits),
// within a time limit. Gives the child's exit status: the ErrorCode of the EInOutError it threw
// (MessageMissesName when its message does not hold named), Cancelled for EAbort, 0 when nothing
// was thrown, -1 when it did not exit by itself. An action that cannot set up exits with
// CannotFilter itself, which no check of the message can turn into MessageMissesName.
inline int outcomeInChild(const std::function<void()> &action, bool asNobody = true, const QString &named = QString())
{
    const pid_t child = ::fork();
    if (child == 0) {
        ::alarm(20);
        if (asNobody && ::getuid() == 0
            && (::setgroups(0, nullptr) != 0 || ::setgid(Nobody) != 0 || ::setuid(Nobody) != 0))
            ::_exit(CouldNotBecomeNobody);
        try {
            action();
        } catch (const EInOutError &error) {
            ::_exit(error.Message.contains(named) ? error.ErrorCode : MessageMissesName);
        } catch (const EAbort &) {
            ::_exit(Cancelled);
        } catch (...) {
            ::_exit(OtherException);
        }
        ::_exit(0);
    }
    int status = 0;
    if (child < 0 || ::waitpid(child, &status, 0) != child || !WIFEXITED(status))
        return -1;
    return WEXITSTATUS(status);
}

// The bytes of the file with exactly that name, whatever they are as text.
inline QByteArray readBytes(const QString &path)
{
    const int file = ::open(fileNameToBytes(path).constData(), O_RDONLY | O_CLOEXEC);
    QByteArray bytes(64 * 1024, '\0');
    const ssize_t count = file < 0 ? -1 : ::read(file, bytes.data(), size_t(bytes.size()));
    ::close(file);
    return count < 0 ? QByteArray("<unreadable>") : bytes.left(count);
}

// A table file with a second hard link, which makes a save write in place; its name is the
// system's bytes.
struct LinkedTable
{
    explicit LinkedTable(const QByteArray &contents, const QByteArray &name = "table.txt")
        : path(dir.path() + u'/' + fileNameFromBytes(name))
    {
        const QByteArray native = fileNameToBytes(path);
        const int file = ::open(native.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        made = file >= 0 && ::write(file, contents.constData(), size_t(contents.size())) == contents.size()
                && ::close(file) == 0
                && ::link(native.constData(), QFile::encodeName(dir.filePath("second.txt")).constData()) == 0;
    }
    Q_DISABLE_COPY_MOVE(LinkedTable)

    const QTemporaryDir dir;
    const QString path;
    bool made = false;
};

inline QByteArray attribute(const QString &path, const char *name)
{
    char value[4096];
    const ssize_t size = ::getxattr(QFile::encodeName(path).constData(), name, value, sizeof value);
    return size < 0 ? QByteArray("<none>") : QByteArray(value, size);
}
