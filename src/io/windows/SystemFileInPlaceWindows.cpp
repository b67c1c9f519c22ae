// What makes writing a file in place safe on Windows: a lock over the whole file, so
// that two Kelmora processes never write the same file at once nor read it
// half-written, and the copy of the old contents that a failure or a kill part-way
// leaves the user.

#include "io/windows/SystemFileWindows.h"
#include "io/SystemFileCopy.h"

namespace Windows {

namespace {

FileError rewind(HANDLE file)
{
    return SetFilePointerEx(file, LARGE_INTEGER {}, nullptr, FILE_BEGIN) ? FileError() : windowsError();
}

// What copyAll() reads with.
auto readFrom(HANDLE from)
{
    return [from](char *data, qsizetype size, qsizetype &count) {
        DWORD got = 0;
        const bool ok = ReadFile(from, data, DWORD(size), &got, nullptr);
        count = got;
        return ok ? FileError() : windowsError();
    };
}

// Copies all that read gives, from where its file stands, into to.
template <typename Read>
FileError copyFile(Read read, HANDLE to)
{
    const auto write = [to](const char *data, qsizetype size, qsizetype &count) {
        DWORD written = 0;
        const bool ok = WriteFile(to, data, DWORD(size), &written, nullptr);
        count = written;
        return ok ? FileError() : windowsError();
    };
    return copyAll(read, write, windowsError(ERROR_DISK_FULL));
}

} // namespace

// The whole range a file can have, so that it covers whatever the file grows to. Windows' locks
// are mandatory: another handle may not read or write the range, which is why the copy of the
// old contents is read through this one.
FileError WindowsFile::tryLock(bool exclusive)
{
    OVERLAPPED from {};
    if (LockFileEx(file.handle, LOCKFILE_FAIL_IMMEDIATELY | (exclusive ? LOCKFILE_EXCLUSIVE_LOCK : 0), 0, MAXDWORD,
                   MAXDWORD, &from))
        return {};
    const DWORD error = GetLastError();
    if (error == ERROR_IO_PENDING)
        return { FileProblem::Busy, int(error) };
    // A file system without locks leaves other programs to their luck.
    if (error == ERROR_NOT_SUPPORTED || error == ERROR_INVALID_FUNCTION)
        return {};
    return windowsError(error);
}

void WindowsFile::pause()
{
    Sleep(WaitMs);
}

FileError WindowsFile::copyTo(const QString &copy, ContentCheck &copied)
{
    const std::wstring copyPath = longPath(copy);
    const std::wstring partial = longPath(copy + QLatin1String(PartialCopySuffix));
    // Left by a save killed while copying, under a name that is ours alone.
    DeleteFileW(partial.c_str());
    Handle to(createOwnersFile(partial, FILE_ATTRIBUTE_NORMAL, GENERIC_WRITE, 0));
    if (!to.isOpen())
        return windowsError();
    FileError error = rewind(file.handle);
    if (!error)
        error = copyFile(checkedRead(readFrom(file.handle), copied), to.handle);
    // On disk before the file it copies is emptied.
    if (!error && !FlushFileBuffers(to.handle))
        error = windowsError();
    if (!error && !to.close())
        error = windowsError();
    // Whole and on disk, it takes its name; a taken one is left alone.
    if (!error && !MoveFileExW(partial.c_str(), copyPath.c_str(), MOVEFILE_WRITE_THROUGH))
        error = windowsError();
    if (error) {
        to.reset();
        DeleteFileW(partial.c_str());
    }
    return error;
}

FileError WindowsFile::truncate()
{
    if (const FileError error = rewind(file.handle))
        return error;
    return SetEndOfFile(file.handle) ? FileError() : windowsError();
}

FileError WindowsFile::restoreFrom(const QString &copy)
{
    const Handle from(CreateFileW(longPath(copy).c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                                  FILE_FLAG_SEQUENTIAL_SCAN, nullptr));
    if (!from.isOpen())
        return windowsError();
    if (const FileError error = truncate())
        return error;
    if (const FileError error = copyFile(readFrom(from.handle), file.handle))
        return error;
    return sync();
}

} // namespace Windows
