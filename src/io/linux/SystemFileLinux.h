#pragma once

// What the sources of the Linux side of a TextFile share.

#include "io/FileNameBytes.h"
#include "io/SystemFile.h"

#include <QByteArray>
#include <QString>

#include <cerrno>
#include <optional>
#include <utility>

#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>

namespace Linux {

class FileDescriptor
{
public:
    explicit FileDescriptor(int fd = -1) : fd(fd) { }
    ~FileDescriptor() { reset(); }
    Q_DISABLE_COPY_MOVE(FileDescriptor)

    void reset(int other = -1) noexcept
    {
        if (fd >= 0)
            ::close(fd);
        fd = other;
    }
    int release() noexcept { return std::exchange(fd, -1); }

    int fd;
};

// The Linux side of a TextFile: O_TMPFILE, O_PATH, open-file-description locks and /proc/self/fd.
class LinuxFile final : public SystemFile
{
public:
    explicit LinuxFile(const QString &fileName) : path(fileNameToBytes(fileName)) { }
    ~LinuxFile() override { discard(); }
    Q_DISABLE_COPY_MOVE(LinuxFile)

    FileError openForReading(Kind &kind) override;
    FileError size(qint64 &bytes) override;
    qint64 availableMemory() override;
    Transfer read(char *data, qsizetype size) override;

    FileError examine(Target &target) override;
    FileError openStream() override;
    FileError openExisting() override;
    FileError createUnnamed() override;
    FileError createNamed(const QString &name) override;
    FileError giveOwner() override;
    void dropNew() noexcept override;
    Transfer write(const char *data, qsizetype size) override;
    FileError sync() override;
    FileError copyAttributes() override;
    FileError nameUnnamed(const QString &name) override;
    FileError close() override;
    FileError replaceTarget(const QString &backup) override;
    void removeBackup(const QString &backup) noexcept override;
    FileError restoreTarget(const QString &backup) override;
    FileError moveIntoPlace() override;
    FileError syncFolder() override;

    FileError tryLock(bool exclusive) override;
    void pause() override;
    FileError copyTo(const QString &copy, ContentCheck &copied) override;
    FileError truncate() override;
    FileError restoreFrom(const QString &copy) override;

    void discard() noexcept override;
    QString describe(int code) override;
    int codeOf(FileProblem problem) override;

private:
    int out() const { return fresh.fd >= 0 ? fresh.fd : file.fd; }  // where writes go

    const QByteArray path;
    FileDescriptor file;        // the file read, or the target written in place or as a stream
    bool stream = false;        // writing to a pipe or a device, which waits for the other end

    // Saving
    FileDescriptor existing;    // O_PATH of the target, if there is one
    struct stat status = {};    // the target's
    FileDescriptor fresh;       // the new file that replaces the target
    FileDescriptor folder;
    QByteArray name;
    QByteArray freshName;       // in folder; empty while the new file has none
    std::optional<mode_t> finalMode;
};

// Gives a FileError for an errno value; errno itself without one.
FileError posixError(int code = errno);

// Calls call again for as long as a signal interrupts it (EINTR), which says nothing of the file.
template <typename Call>
auto uninterrupted(Call call)
{
    for (;;) {
        const auto result = call();
        if (result >= 0 || errno != EINTR)
            return result;
    }
}

// Where the file system has no such locks (EINVAL, ENOLCK, EOPNOTSUPP).
inline bool locksUnsupported(int code)
{
    return code == EINVAL || code == ENOLCK || code == EOPNOTSUPP;
}

// The name through which the kernel reaches the file behind a descriptor, links resolved.
inline QByteArray descriptorPath(int fd)
{
    return "/proc/self/fd/" + QByteArray::number(fd);
}

// Where a save to a name goes.
struct Resolved
{
    FileDescriptor existing;    // O_PATH of the file there, if there is one
    struct stat status = {};
    FileDescriptor folder;      // the folder that holds the name, links resolved
    QByteArray folderPath;
    QByteArray name;
};

// Gives 0 or an errno value. The kernel judges the whole name, its rules for links included; the
// file it reaches is what gets replaced. Following the same links here then gives the folder and the
// name under which to put the new file, checked to reach the same file.
int resolve(const QByteArray &path, Resolved &target);

// Puts the names in the folder that holds name on disk; gives 0 or an errno value. Some file
// systems cannot sync a folder (EINVAL): what is in them is as safe as they make it.
int syncFolderOf(const QByteArray &name);

} // namespace Linux
