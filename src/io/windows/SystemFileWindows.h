#pragma once

// What the sources of the Windows side of a TextFile share.

#include "io/SystemFile.h"

#include <QByteArray>
#include <QString>

#include <string>
#include <utility>

#include <windows.h>

namespace Windows {

class Handle
{
public:
    explicit Handle(HANDLE handle = INVALID_HANDLE_VALUE) : handle(handle) { }
    ~Handle() { reset(); }
    Q_DISABLE_COPY_MOVE(Handle)

    bool isOpen() const { return handle != INVALID_HANDLE_VALUE; }
    void reset(HANDLE other = INVALID_HANDLE_VALUE) noexcept
    {
        if (isOpen())
            CloseHandle(handle);
        handle = other;
    }
    // Closes, telling whether the system confirmed it.
    bool close() noexcept { return CloseHandle(std::exchange(handle, INVALID_HANDLE_VALUE)); }

    HANDLE handle;
};

// Gives a FileError for a Windows error code; GetLastError() without one.
FileError windowsError(DWORD code = GetLastError());

// An absolute name in the \\?\ form, which has no MAX_PATH limit; a name in the device
// space (\\.\pipe\name) as it stands, which that form would take for a file's.
std::wstring longPath(const QString &fileName);

// A new file of the current user's alone, opened for access and shared as CreateFileW takes them,
// or INVALID_HANDLE_VALUE; ERROR_FILE_EXISTS when the name is taken.
HANDLE createOwnersFile(const std::wstring &path, DWORD attributes, DWORD access, DWORD share);
// A new folder of the current user's alone, and of what it will hold; false with GetLastError() otherwise.
bool createOwnersFolder(const std::wstring &path);
// An existing file or folder becomes the current user's alone, its contents too.
FileError makeOwnersOnly(const std::wstring &path);

// The Windows side of a TextFile. Only wide-character calls, so that any file name
// works whatever the system's ANSI code page; error codes are GetLastError()'s.
class WindowsFile final : public SystemFile
{
public:
    explicit WindowsFile(const QString &fileName) : path(longPath(fileName)) { }
    ~WindowsFile() override { discard(); }
    Q_DISABLE_COPY_MOVE(WindowsFile)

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
    void dropFresh() noexcept;
    FileError unhideNew();
    std::wstring inTargetFolder(const QString &name) const;
    Transfer writeStream(const char *data, qsizetype size);
    void dropStreamWrite() noexcept;
    HANDLE out() const { return fresh.isOpen() ? fresh.handle : file.handle; }  // where writes go

    const std::wstring path;
    Handle file;                // the file read, or the target written in place or as a stream
    bool pipeInput = false;     // the file read is a pipe

    // Writing a pipe or device: overlapped, a moment at a time
    struct
    {
        Handle done;            // signalled when a write has ended; open while writing a stream
        OVERLAPPED overlapped {};
        QByteArray bytes;       // what the system is writing, ours until it has ended
        bool pending = false;
    } streamWrite;

    // Saving
    std::wstring targetPath;    // what the name reaches, symbolic links resolved
    Handle fresh;               // the new file that replaces the target
    std::wstring freshPath;     // until the new file is in place or gone
    DWORD volumeFlags = 0;      // of the new file's volume
};

} // namespace Windows
