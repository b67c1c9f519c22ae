// The Windows side of a TextFile: what its errors mean, its names, reading, and what a save
// finds at the name and writes there.

#include "io/windows/SystemFileWindows.h"

#include "io/FileNames.h"

#include <QDir>
#include <QFileInfo>

#include <cstring>
#include <limits>
#include <memory>
#include <string>
#include <utility>

#include <windows.h>

namespace Windows {

namespace {

// ReadFile and WriteFile take a DWORD count.
constexpr qsizetype MaxTransfer = 1 << 30;

// A pipe or device is written in copies of at most this much, each kept until the other end has taken it.
constexpr qsizetype StreamPiece = 64 * 1024;

// ERROR_DIRECTORY_NOT_SUPPORTED, which MinGW's headers lack.
constexpr DWORD DirectoryNotSupported = 336;

// What each code means. The first code of each problem is the one codeOf() gives.
constexpr struct
{
    DWORD code;
    FileProblem problem;
} Meanings[] = {
    { ERROR_FILE_NOT_FOUND, FileProblem::NotFound },
    { ERROR_PATH_NOT_FOUND, FileProblem::NotFound },
    { ERROR_INVALID_DRIVE, FileProblem::NotFound },
    { ERROR_BAD_NETPATH, FileProblem::NotFound },
    { ERROR_BAD_NET_NAME, FileProblem::NotFound },
    { ERROR_ACCESS_DENIED, FileProblem::AccessDenied },
    { ERROR_FILE_EXISTS, FileProblem::Exists },
    { ERROR_ALREADY_EXISTS, FileProblem::Exists },
    { ERROR_DISK_FULL, FileProblem::NoSpace },
    { ERROR_HANDLE_DISK_FULL, FileProblem::NoSpace },
    { DirectoryNotSupported, FileProblem::IsFolder },
    { ERROR_DIRECTORY, FileProblem::NotFolder },
    { ERROR_SHARING_VIOLATION, FileProblem::Busy },
    { ERROR_LOCK_VIOLATION, FileProblem::Busy },
    { ERROR_USER_MAPPED_FILE, FileProblem::Busy },
    { ERROR_FILENAME_EXCED_RANGE, FileProblem::NameTooLong },
    { ERROR_INVALID_NAME, FileProblem::InvalidName },
    { ERROR_WRITE_PROTECT, FileProblem::ReadOnly },
    { ERROR_CANT_RESOLVE_FILENAME, FileProblem::TooManyLinks },
    { ERROR_TOO_MANY_LINKS, FileProblem::TooManyHardLinks },
    { ERROR_FILE_TOO_LARGE, FileProblem::FileTooLarge },
    { ERROR_NOT_ENOUGH_MEMORY, FileProblem::OutOfMemory },
    { ERROR_OUTOFMEMORY, FileProblem::OutOfMemory },
    { ERROR_NOT_READY, FileProblem::NotReady },
    { ERROR_PIPE_NOT_CONNECTED, FileProblem::NoReader },
    { ERROR_NO_DATA, FileProblem::ReaderGone },
    { ERROR_BROKEN_PIPE, FileProblem::ReaderGone },
    { ERROR_IO_DEVICE, FileProblem::IOError },
    { ERROR_CRC, FileProblem::IOError },
    { ERROR_READ_FAULT, FileProblem::IOError },
    { ERROR_WRITE_FAULT, FileProblem::IOError },
    { ERROR_NOT_SUPPORTED, FileProblem::NotSupported },
    { ERROR_INVALID_FUNCTION, FileProblem::NotSupported },
    { ERROR_UNABLE_TO_MOVE_REPLACEMENT_2, FileProblem::MovedAside },
    { ERROR_GEN_FAILURE, FileProblem::Other },
};

// A \\?\ name as the user knows it.
QString shownPath(const std::wstring &path)
{
    const QString name = QString::fromStdWString(path);
    if (name.startsWith(QLatin1String("\\\\?\\UNC\\")))
        return QStringLiteral("\\\\") + name.mid(8);
    if (name.startsWith(QLatin1String("\\\\?\\")))
        return name.mid(4);
    return name;
}

// The full name of the file an open handle stands for, links resolved; empty on failure.
std::wstring finalPath(HANDLE handle)
{
    // Room for the longest name Windows has, so that one call does.
    std::wstring path(32768, L'\0');
    const DWORD length = GetFinalPathNameByHandleW(handle, path.data(), DWORD(path.size()), FILE_NAME_NORMALIZED);
    path.resize(length < path.size() ? length : 0);
    return path;
}

// Windows refuses to open a folder, or to write a read-only file, as "access denied"; the user
// is better told which.
FileError deniedError(const std::wstring &path)
{
    FileError error = windowsError();
    if (error.problem != FileProblem::AccessDenied)
        return error;
    const DWORD attributes = GetFileAttributesW(path.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES)
        return error;
    if (attributes & FILE_ATTRIBUTE_DIRECTORY)
        error.problem = FileProblem::IsFolder;
    else if (attributes & FILE_ATTRIBUTE_READONLY)
        error.problem = FileProblem::ReadOnlyFile;
    return error;
}

} // namespace

FileError windowsError(DWORD code)
{
    for (const auto &meaning : Meanings) {
        if (meaning.code == code)
            return { meaning.problem, int(code) };
    }
    return { FileProblem::Other, int(code) };
}

std::wstring longPath(const QString &fileName)
{
    if (IsDevicePath(fileName))
        return QDir::toNativeSeparators(fileName).toStdWString();
    const QString path = QDir::toNativeSeparators(QDir::cleanPath(QFileInfo(fileName).absoluteFilePath()));
    if (path.startsWith(QLatin1String("\\\\?\\")))
        return path.toStdWString();
    if (path.startsWith(QLatin1String("\\\\")))
        return (QStringLiteral("\\\\?\\UNC\\") + path.mid(2)).toStdWString();
    return (QStringLiteral("\\\\?\\") + path).toStdWString();
}

FileError WindowsFile::openForReading(Kind &kind)
{
    file.reset(CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                           nullptr, OPEN_EXISTING, FILE_FLAG_SEQUENTIAL_SCAN, nullptr));
    if (!file.isOpen())
        return deniedError(path);
    switch (GetFileType(file.handle)) {
    case FILE_TYPE_DISK:
        kind = Kind::Regular;
        break;
    case FILE_TYPE_PIPE:
        kind = Kind::Pipe;
        break;
    default:
        kind = Kind::Device;
        break;
    }
    pipeInput = kind == Kind::Pipe;
    return {};
}

FileError WindowsFile::size(qint64 &bytes)
{
    LARGE_INTEGER size;
    if (!GetFileSizeEx(file.handle, &size))
        return windowsError();
    bytes = size.QuadPart;
    return {};
}

qint64 WindowsFile::availableMemory()
{
    MEMORYSTATUSEX status {};
    status.dwLength = sizeof status;
    if (!GlobalMemoryStatusEx(&status))
        return std::numeric_limits<qint64>::max();
    return qint64(qMin<DWORDLONG>(status.ullAvailPhys, std::numeric_limits<qint64>::max()));
}

// A pipe is read only as far as it holds bytes, so that a writer that stops never holds the read; a
// pipe that has ended, or failed, tells ReadFile at once. A device's reads wait until something comes.
Transfer WindowsFile::read(char *data, qsizetype size)
{
    qsizetype wanted = qMin(size, MaxTransfer);
    DWORD available = 0;
    if (pipeInput && PeekNamedPipe(file.handle, nullptr, 0, nullptr, &available, nullptr)) {
        if (available == 0) {
            Sleep(WaitMs);
            return { .waiting = true };
        }
        wanted = qMin<qsizetype>(wanted, available);
    }
    DWORD got = 0;
    const bool ok = ReadFile(file.handle, data, DWORD(wanted), &got, nullptr);
    // A pipe whose writer has gone has simply ended.
    if (!ok && GetLastError() != ERROR_BROKEN_PIPE)
        return { .error = windowsError() };
    return { .count = got };
}

FileError WindowsFile::examine(Target &target)
{
    // Opening the name to write and replace it finds a read-only file and one that another
    // program holds without sharing before anything is written.
    target = Target();
    targetPath = path;
    // A name in the device space is the device the user asked for.
    if (const QString shown = shownPath(path); !IsDevicePath(shown)) {
        if (const FileProblem problem = WindowsNameProblem(shown); problem != FileProblem::None)
            return { problem, ERROR_INVALID_NAME };
    }
    // Overlapped for a pipe's or device's sake, whose writes may then wait a moment at a time; a
    // file's handle goes at the end of this call.
    Handle existing(CreateFileW(path.c_str(), GENERIC_WRITE | DELETE,
                                FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                                FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OVERLAPPED, nullptr));
    if (!existing.isOpen()) {
        if (GetLastError() != ERROR_FILE_NOT_FOUND)
            return deniedError(path);
    } else if (const DWORD type = GetFileType(existing.handle); type != FILE_TYPE_DISK) {
        // Kept for openStream(): what this name reaches now is what gets the bytes.
        target.exists = true;
        target.kind = type == FILE_TYPE_PIPE ? Kind::Pipe : Kind::Device;
        file.reset(std::exchange(existing.handle, INVALID_HANDLE_VALUE));
        return {};
    } else {
        target.exists = true;
        // A symbolic link stays; the file it names is the one written.
        const DWORD attributes = GetFileAttributesW(path.c_str());
        if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_REPARSE_POINT)) {
            targetPath = finalPath(existing.handle);
            if (targetPath.empty())
                return windowsError();
        }
        BY_HANDLE_FILE_INFORMATION information;
        if (!GetFileInformationByHandle(existing.handle, &information))
            return windowsError();
        target.sharedLinks = information.nNumberOfLinks > 1;
    }
    target.folder = QDir::toNativeSeparators(QFileInfo(shownPath(targetPath)).absolutePath());
    return {};
}

// examine() has opened it.
FileError WindowsFile::openStream()
{
    const HANDLE event = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    if (!event)
        return windowsError();
    streamWrite.done.reset(event);
    return {};
}

// Read as well, for the copy of the old contents should it be written in place.
FileError WindowsFile::openExisting()
{
    // Windows keeps everyone from writing a read-only file, but Wine run as root opens it all the
    // same: the attribute is asked first, so that both say so before anything is written.
    const DWORD attributes = GetFileAttributesW(targetPath.c_str());
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_READONLY))
        return { FileProblem::ReadOnlyFile, ERROR_ACCESS_DENIED };
    file.reset(CreateFileW(targetPath.c_str(), GENERIC_READ | GENERIC_WRITE,
                           FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                           FILE_ATTRIBUTE_NORMAL, nullptr));
    return file.isOpen() ? FileError() : windowsError();
}

Transfer WindowsFile::write(const char *data, qsizetype size)
{
    if (streamWrite.done.isOpen())
        return writeStream(data, size);
    DWORD written = 0;
    if (!WriteFile(out(), data, DWORD(qMin(size, MaxTransfer)), &written, nullptr))
        return { .error = windowsError() };
    return { .count = written };
}

// A write the other end has not taken yet stays with its own copy of the bytes, and the next call,
// which comes with the same bytes, waits for it again: cancelled, it could not say how many have
// gone (Wine says none when some have).
Transfer WindowsFile::writeStream(const char *data, qsizetype size)
{
    OVERLAPPED &overlapped = streamWrite.overlapped;
    if (!streamWrite.pending) {
        streamWrite.bytes = QByteArray(data, qMin(size, StreamPiece));
        overlapped = OVERLAPPED {};
        overlapped.hEvent = streamWrite.done.handle;
        if (!WriteFile(file.handle, streamWrite.bytes.constData(), DWORD(streamWrite.bytes.size()), nullptr,
                       &overlapped)
            && GetLastError() != ERROR_IO_PENDING)
            return { .error = windowsError() };
        streamWrite.pending = true;
    }
    Q_ASSERT(size >= streamWrite.bytes.size()
             && std::memcmp(data, streamWrite.bytes.constData(), size_t(streamWrite.bytes.size())) == 0);
    DWORD written = 0;
    if (!GetOverlappedResultEx(file.handle, &overlapped, &written, WaitMs, FALSE)) {
        if (GetLastError() == WAIT_TIMEOUT)
            return { .waiting = true };
        streamWrite.pending = false;
        return { .error = windowsError() };
    }
    streamWrite.pending = false;
    return { .count = written };
}

// The system lets go of a pending write's bytes only once it has ended.
void WindowsFile::dropStreamWrite() noexcept
{
    if (std::exchange(streamWrite.pending, false)) {
        DWORD written = 0;
        CancelIoEx(file.handle, &streamWrite.overlapped);
        GetOverlappedResult(file.handle, &streamWrite.overlapped, &written, TRUE);
    }
    streamWrite.done.reset();
}

FileError WindowsFile::sync()
{
    return FlushFileBuffers(out()) ? FileError() : windowsError();
}

// Closes the target too: replacing it wants no handle of ours open.
FileError WindowsFile::close()
{
    FileError error;
    if (fresh.isOpen() && !fresh.close())
        error = windowsError();
    if (file.isOpen() && !file.close() && !error)
        error = windowsError();
    return error;
}

void WindowsFile::discard() noexcept
{
    dropStreamWrite();
    file.reset();
    dropFresh();
}

QString WindowsFile::describe(int code)
{
    // Language 0: the user's language, as Windows itself speaks to the user.
    wchar_t *text = nullptr;
    const DWORD length = FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM
                                                | FORMAT_MESSAGE_IGNORE_INSERTS,
                                        nullptr, DWORD(code), 0, reinterpret_cast<wchar_t *>(&text), 0, nullptr);
    const QString message = length ? QString::fromWCharArray(text, length).trimmed()
                                   : QStringLiteral("Windows error %1").arg(code);
    LocalFree(text);
    return message;
}

int WindowsFile::codeOf(FileProblem problem)
{
    for (const auto &meaning : Meanings) {
        if (meaning.problem == problem)
            return int(meaning.code);
    }
    return ERROR_SUCCESS;
}

} // namespace Windows

std::unique_ptr<SystemFile> SystemFile::forName(const QString &fileName)
{
    return std::make_unique<Windows::WindowsFile>(fileName);
}
