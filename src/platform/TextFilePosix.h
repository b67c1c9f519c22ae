#pragma once

// What the sources of TextFile's POSIX side share.

#include "platform/FileNameBytes.h"
#include "platform/TextFile.h"

#include <QByteArray>
#include <QString>

#include <optional>
#include <utility>

#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>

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

struct TextFile::System
{
    explicit System(const QString &fileName) : path(fileNameToBytes(fileName)) { }

    enum class Writing { Stream, Replace, InPlace };

    const QByteArray path;
    FileDescriptor file;

    // Reading
    bool pipe = false;
    bool anyInput = false;
    qint64 unread = 0;          // what may still be read before the input cannot fit in memory

    // Writing
    Writing writing = Writing::Stream;
    FileDescriptor original;    // the file being replaced, if there is one
    std::optional<mode_t> finalMode;
    FileDescriptor folder;
    QByteArray name;
    QByteArray tempName;        // in folder; empty while the new file has no name
    QString recovery;           // the old contents of a file written in place, until it is complete
};

// The name through which the kernel reaches the file behind a descriptor, links resolved.
inline QByteArray descriptorPath(int fd)
{
    return "/proc/self/fd/" + QByteArray::number(fd);
}

// Where a save to a name goes.
struct Target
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
int resolve(const QByteArray &path, Target &target);

// How long a wait for a pipe or a lock lasts before the progress window gets its turn.
constexpr int WaitMs = 50;

// Waits until fd holds an open-file-description lock of type (F_RDLCK, F_WRLCK) on its file,
// stepping progress meanwhile, which then says waiting and may throw EAbort, and says working
// again once the wait is over. Gives 0 or an errno value; where the file system has no such
// locks, nothing is waited for.
int lockFile(int fd, short type, FileProgress &progress, const QString &waiting, const QString &working);

// Copies what the file behind from holds into a new file, readable by its owner alone, in the
// user's recovery folder, named after fileName and the time. Gives 0 or an errno value; copy
// names the new file.
int keepRecoveryCopy(int from, const QString &fileName, QString &copy);

// Writes the contents of copy into fd from its start, in place of what it holds; 0 or an errno value.
int restoreFrom(const QString &copy, int fd);

// Removes the copy once the file it was made for is complete again; copy is empty then.
void dropRecoveryCopy(QString &copy) noexcept;
