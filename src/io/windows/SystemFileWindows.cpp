// The Windows side of a TextFile: reading, and replacing the target with a new file.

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

#include <aclapi.h>
#include <sddl.h>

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

// A security descriptor that lets the current user alone at the file: a new
// file holds the whole table while it is written. Should the user's SID be out
// of reach, attributes() is null and the folder's defaults apply. A folder's
// entry is inherited by what it holds.
class OwnerOnly
{
public:
    explicit OwnerOnly(bool inherited = false)
    {
        HANDLE token;
        if (!OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &token))
            return;
        const Handle tokenHandle(token);
        DWORD size = 0;
        GetTokenInformation(token, TokenUser, nullptr, 0, &size);
        std::string user(size, '\0');
        LPWSTR sid = nullptr;
        if (!GetTokenInformation(token, TokenUser, user.data(), size, &size)
            || !ConvertSidToStringSidW(reinterpret_cast<TOKEN_USER *>(user.data())->User.Sid, &sid))
            return;
        // Protected, so that the folder's inheritable entries are not added.
        const std::wstring sddl = std::wstring(inherited ? L"D:P(A;OICI;FA;;;" : L"D:P(A;;FA;;;") + sid + L")";
        LocalFree(sid);
        ConvertStringSecurityDescriptorToSecurityDescriptorW(sddl.c_str(), SDDL_REVISION_1, &descriptor, nullptr);
        security.lpSecurityDescriptor = descriptor;
    }
    ~OwnerOnly() { LocalFree(descriptor); }
    Q_DISABLE_COPY_MOVE(OwnerOnly)

    SECURITY_ATTRIBUTES *attributes() { return descriptor ? &security : nullptr; }
    PACL acl() const
    {
        BOOL present = FALSE, defaulted = FALSE;
        PACL list = nullptr;
        return descriptor && GetSecurityDescriptorDacl(descriptor, &present, &list, &defaulted) && present ? list
                                                                                                             : nullptr;
    }

private:
    PSECURITY_DESCRIPTOR descriptor = nullptr;
    SECURITY_ATTRIBUTES security { sizeof security, nullptr, FALSE };
};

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
    const QString native = QDir::toNativeSeparators(fileName);
    if (native.startsWith(QLatin1String("\\\\.\\")))
        return native.toStdWString();
    const QString path = QDir::toNativeSeparators(QDir::cleanPath(QFileInfo(fileName).absoluteFilePath()));
    if (path.startsWith(QLatin1String("\\\\?\\")))
        return path.toStdWString();
    if (path.startsWith(QLatin1String("\\\\")))
        return (QStringLiteral("\\\\?\\UNC\\") + path.mid(2)).toStdWString();
    return (QStringLiteral("\\\\?\\") + path).toStdWString();
}

HANDLE createOwnersFile(const std::wstring &path, DWORD attributes)
{
    OwnerOnly ownerOnly;
    return CreateFileW(path.c_str(), GENERIC_WRITE, 0, ownerOnly.attributes(), CREATE_NEW, attributes, nullptr);
}

bool createOwnersFolder(const std::wstring &path)
{
    OwnerOnly ownerOnly(true);
    return CreateDirectoryW(path.c_str(), ownerOnly.attributes());
}

FileError makeOwnersOnly(const std::wstring &path)
{
    const OwnerOnly ownerOnly(true);
    if (!ownerOnly.acl())
        return {};
    const DWORD result = SetNamedSecurityInfoW(const_cast<wchar_t *>(path.c_str()), SE_FILE_OBJECT,
                                               DACL_SECURITY_INFORMATION | PROTECTED_DACL_SECURITY_INFORMATION,
                                               nullptr, nullptr, ownerOnly.acl(), nullptr);
    // A volume without ACLs (FAT) has no one to keep out.
    return result == ERROR_SUCCESS || result == ERROR_NOT_SUPPORTED ? FileError() : windowsError(result);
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
    if (!path.starts_with(L"\\\\.\\")) {
        if (const FileProblem problem = WindowsNameProblem(shownPath(path)); problem != FileProblem::None)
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

// Windows has no file without a name.
FileError WindowsFile::createUnnamed()
{
    return windowsError(ERROR_NOT_SUPPORTED);
}

FileError WindowsFile::createNamed(const QString &name)
{
    // Hidden until complete; the table is nobody else's to read meanwhile.
    const std::wstring newPath = inTargetFolder(name);
    fresh.reset(createOwnersFile(newPath, FILE_ATTRIBUTE_HIDDEN));
    if (!fresh.isOpen())
        return windowsError();
    freshPath = newPath;
    volumeFlags = 0;
    GetVolumeInformationByHandleW(fresh.handle, nullptr, 0, nullptr, nullptr, &volumeFlags, nullptr, 0);
    // The target is replaced, not written: a handle of ours that may write it would keep out
    // every program that opens it sharing only reading, for as long as the save takes.
    file.reset();
    return {};
}

// ReplaceFileW carries the replaced file's owner over.
FileError WindowsFile::giveOwner()
{
    return {};
}

// The target is opened again, for writing in place; should that fail, so does the first call on it.
void WindowsFile::dropNew() noexcept
{
    dropFresh();
    openExisting();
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

// ReplaceFileW carries the replaced file's ACL, attributes and streams over.
FileError WindowsFile::copyAttributes()
{
    return {};
}

FileError WindowsFile::nameUnnamed(const QString &)
{
    return windowsError(ERROR_NOT_SUPPORTED);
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

// ReplaceFileW moves the old file under backup until the new one is in place, and carries its
// ACL, attributes and streams over to the new one.
FileError WindowsFile::replaceTarget(const QString &backup)
{
    if (const FileError error = unhideNew())
        return error;
    if (!ReplaceFileW(targetPath.c_str(), freshPath.c_str(), inTargetFolder(backup).c_str(), 0, nullptr, nullptr))
        return windowsError();
    freshPath.clear();
    return {};
}

void WindowsFile::removeBackup(const QString &backup) noexcept
{
    DeleteFileW(inTargetFolder(backup).c_str());
}

FileError WindowsFile::restoreTarget(const QString &backup)
{
    return MoveFileExW(inTargetFolder(backup).c_str(), targetPath.c_str(), MOVEFILE_WRITE_THROUGH) ? FileError()
                                                                                                  : windowsError();
}

// The new file was its owner's alone until complete: now it gets what the folder gives a new file.
FileError WindowsFile::moveIntoPlace()
{
    if (const FileError error = unhideNew())
        return error;
    if (volumeFlags & FILE_PERSISTENT_ACLS) {
        ACL inherited;
        InitializeAcl(&inherited, sizeof inherited, ACL_REVISION);
        const DWORD result = SetNamedSecurityInfoW(
                freshPath.data(), SE_FILE_OBJECT, DACL_SECURITY_INFORMATION | UNPROTECTED_DACL_SECURITY_INFORMATION,
                nullptr, nullptr, &inherited, nullptr);
        if (result != ERROR_SUCCESS)
            return windowsError(result);
    }
    if (!MoveFileExW(freshPath.c_str(), targetPath.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
        return windowsError();
    freshPath.clear();
    return {};
}

// Complete, the file need hide no longer; a replaced file's own attributes come over with it.
FileError WindowsFile::unhideNew()
{
    return SetFileAttributesW(freshPath.c_str(), FILE_ATTRIBUTE_NORMAL) ? FileError() : windowsError();
}

std::wstring WindowsFile::inTargetFolder(const QString &name) const
{
    return targetPath.substr(0, targetPath.find_last_of(L'\\') + 1) + name.toStdWString();
}

// MOVEFILE_WRITE_THROUGH has put the name on disk; ReplaceFileW gives no such promise, nor a way to ask.
FileError WindowsFile::syncFolder()
{
    return {};
}

void WindowsFile::discard() noexcept
{
    dropStreamWrite();
    file.reset();
    dropFresh();
}

void WindowsFile::dropFresh() noexcept
{
    fresh.reset();
    if (!freshPath.empty())
        DeleteFileW(freshPath.c_str());
    freshPath.clear();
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
