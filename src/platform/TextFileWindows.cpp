// TextFile's side on Windows. Only wide-character calls, so that any file name
// works whatever the system's ANSI code page; error codes are GetLastError()'s.

#include "platform/TextFile.h"

#include <QDir>
#include <QFileInfo>
#include <QRandomGenerator>

#include <string>
#include <utility>

#include <windows.h>

#include <aclapi.h>
#include <sddl.h>

namespace {

// CREATE_NEW refuses a name already taken; a fresh random name gets past that, but a folder
// that refuses every name must not keep us looping.
constexpr int MaxTempAttempts = 100;

// ReadFile and WriteFile take a DWORD count.
constexpr qsizetype MaxTransfer = 1 << 30;

// An absolute name in the \\?\ form, which has no MAX_PATH limit.
std::wstring longPath(const QString &fileName)
{
    const QString path = QDir::toNativeSeparators(QDir::cleanPath(QFileInfo(fileName).absoluteFilePath()));
    if (path.startsWith(QLatin1String("\\\\?\\")))
        return path.toStdWString();
    if (path.startsWith(QLatin1String("\\\\")))
        return (QStringLiteral("\\\\?\\UNC\\") + path.mid(2)).toStdWString();
    return (QStringLiteral("\\\\?\\") + path).toStdWString();
}

class Handle
{
public:
    explicit Handle(HANDLE handle) : handle(handle) { }
    ~Handle()
    {
        if (handle != INVALID_HANDLE_VALUE)
            CloseHandle(handle);
    }
    Q_DISABLE_COPY_MOVE(Handle)

    const HANDLE handle;
};

// A security descriptor that lets the current user alone at the file: the
// temporary file holds the whole table while it is written. Should the user's
// SID be out of reach, descriptor stays null and the folder's defaults apply.
class OwnerOnly
{
public:
    OwnerOnly()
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
        const std::wstring sddl = L"D:P(A;;FA;;;" + std::wstring(sid) + L")";
        LocalFree(sid);
        ConvertStringSecurityDescriptorToSecurityDescriptorW(sddl.c_str(), SDDL_REVISION_1, &descriptor, nullptr);
    }
    ~OwnerOnly() { LocalFree(descriptor); }
    Q_DISABLE_COPY_MOVE(OwnerOnly)

    PSECURITY_DESCRIPTOR descriptor = nullptr;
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

} // namespace

struct TextFile::System
{
    explicit System(const QString &fileName) : path(longPath(fileName)) { }

    const std::wstring path;
    HANDLE handle = INVALID_HANDLE_VALUE;

    // Writing through a temporary file; tempPath is empty when the target is written directly.
    std::wstring targetPath;
    std::wstring tempPath;
};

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
    // Opening the target to write and replace it finds a read-only file and one that another
    // program holds without sharing before anything is written. It also follows a symbolic
    // link: the link stays and the file it names is replaced.
    std::wstring target = system->path;
    const HANDLE existing = CreateFileW(system->path.c_str(), GENERIC_WRITE | DELETE,
                                        FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                                        FILE_ATTRIBUTE_NORMAL, nullptr);
    if (existing == INVALID_HANDLE_VALUE) {
        const DWORD error = GetLastError();
        if (error != ERROR_FILE_NOT_FOUND)
            fail(Failure::Create, int(error));
    } else if (GetFileType(existing) != FILE_TYPE_DISK) {
        // A device or a pipe cannot be replaced by a new file; it takes the bytes directly,
        // and what is written cannot be taken back.
        system->handle = existing;
        progress->setCancellable(false);
        return;
    } else {
        const DWORD attributes = GetFileAttributesW(system->path.c_str());
        if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_REPARSE_POINT))
            target = finalPath(existing);
        const DWORD error = GetLastError();
        CloseHandle(existing);
        if (target.empty())
            fail(Failure::Create, int(error));
    }
    const std::wstring directory = target.substr(0, target.find_last_of(L'\\') + 1);

    const OwnerOnly ownerOnly;
    SECURITY_ATTRIBUTES security { sizeof security, ownerOnly.descriptor, FALSE };
    for (int attempt = 1;; ++attempt) {
        const std::wstring temp = directory
                + (TemporaryPrefix + QString::number(QRandomGenerator::system()->generate64(), 16) + ".tmp")
                          .toStdWString();
        system->handle = CreateFileW(temp.c_str(), GENERIC_WRITE, 0, ownerOnly.descriptor ? &security : nullptr,
                                     CREATE_NEW, FILE_ATTRIBUTE_HIDDEN, nullptr);
        if (system->handle != INVALID_HANDLE_VALUE) {
            system->tempPath = temp;
            break;
        }
        const DWORD error = GetLastError();
        if ((error != ERROR_FILE_EXISTS && error != ERROR_ALREADY_EXISTS) || attempt == MaxTempAttempts)
            fail(Failure::Create, int(error));
    }
    system->targetPath = target;
}

qint64 TextFile::openForReading()
{
    system->handle = CreateFileW(system->path.c_str(), GENERIC_READ,
                                 FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                                 FILE_FLAG_SEQUENTIAL_SCAN, nullptr);
    if (system->handle == INVALID_HANDLE_VALUE)
        fail(Failure::Open, int(GetLastError()));
    LARGE_INTEGER size;
    if (GetFileType(system->handle) != FILE_TYPE_DISK || !GetFileSizeEx(system->handle, &size))
        return -1;
    return size.QuadPart;
}

qsizetype TextFile::readSome(char *data, qsizetype size)
{
    DWORD count = 0;
    if (!ReadFile(system->handle, data, DWORD(qMin(size, MaxTransfer)), &count, nullptr)) {
        const DWORD error = GetLastError();
        // A pipe whose writer has gone has simply ended.
        if (error != ERROR_BROKEN_PIPE)
            fail(Failure::Read, int(error));
    }
    return count;
}

void TextFile::writeAll(const char *data, qsizetype size)
{
    while (size > 0) {
        DWORD count = 0;
        if (!WriteFile(system->handle, data, DWORD(qMin(size, MaxTransfer)), &count, nullptr))
            failWriting(int(GetLastError()));
        // A write that takes nothing would loop for ever; a full disk is what causes it.
        if (count == 0)
            failWriting(ERROR_DISK_FULL);
        data += count;
        size -= count;
    }
}

// Nothing is written in place here: the old file stays as it was until the new one replaces it.
[[noreturn]] void TextFile::failWriting(int error)
{
    fail(Failure::Write, error);
}

void TextFile::commit()
{
    if (system->tempPath.empty()) {
        if (!CloseHandle(std::exchange(system->handle, INVALID_HANDLE_VALUE)))
            fail(Failure::Save, int(GetLastError()));
        return;
    }
    if (!FlushFileBuffers(system->handle))
        fail(Failure::Write, int(GetLastError()));
    DWORD volumeFlags = 0;
    GetVolumeInformationByHandleW(system->handle, nullptr, 0, nullptr, nullptr, &volumeFlags, nullptr, 0);
    if (!CloseHandle(std::exchange(system->handle, INVALID_HANDLE_VALUE)))
        fail(Failure::Save, int(GetLastError()));

    const wchar_t *const temp = system->tempPath.c_str();
    const wchar_t *const target = system->targetPath.c_str();
    // Complete, the file need hide no longer; a replaced file's own attributes come over below.
    if (!SetFileAttributesW(temp, FILE_ATTRIBUTE_NORMAL))
        fail(Failure::Save, int(GetLastError()));
    // The old file moves to the backup name until the new one is in place, so that it is never
    // lost, whichever step fails; its ACL, attributes and streams go to the new file.
    const std::wstring backup = system->tempPath.substr(0, system->tempPath.size() - 4) + L".bak";
    if (ReplaceFileW(target, temp, backup.c_str(), 0, nullptr, nullptr)) {
        system->tempPath.clear();
        // The save is complete, whether or not the old table can go now.
        DeleteFileW(backup.c_str());
        return;
    }
    const DWORD error = GetLastError();
    if (error == ERROR_UNABLE_TO_MOVE_REPLACEMENT_2)
        MoveFileExW(backup.c_str(), target, MOVEFILE_WRITE_THROUGH);
    if (error != ERROR_FILE_NOT_FOUND)
        fail(Failure::Save, int(error));

    // A new file: it gets what the folder gives a new file, then its name.
    if (volumeFlags & FILE_PERSISTENT_ACLS) {
        ACL inherited;
        InitializeAcl(&inherited, sizeof inherited, ACL_REVISION);
        const DWORD result = SetNamedSecurityInfoW(
                const_cast<wchar_t *>(temp), SE_FILE_OBJECT,
                DACL_SECURITY_INFORMATION | UNPROTECTED_DACL_SECURITY_INFORMATION, nullptr, nullptr, &inherited, nullptr);
        if (result != ERROR_SUCCESS)
            fail(Failure::Save, int(result));
    }
    if (!MoveFileExW(temp, target, MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
        fail(Failure::Save, int(GetLastError()));
    system->tempPath.clear();
}

void TextFile::discard() noexcept
{
    if (system->handle != INVALID_HANDLE_VALUE)
        CloseHandle(system->handle);
    system->handle = INVALID_HANDLE_VALUE;
    if (!system->tempPath.empty())
        DeleteFileW(system->tempPath.c_str());
    system->tempPath.clear();
}

const int TextFile::NoMemory = ERROR_NOT_ENOUGH_MEMORY;

TextFile::Problem TextFile::problemOf(int error)
{
    switch (DWORD(error)) {
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
    case ERROR_INVALID_DRIVE:
    case ERROR_BAD_NETPATH:
    case ERROR_BAD_NET_NAME:
        return Problem::NotFound;
    case ERROR_ACCESS_DENIED:
        return Problem::AccessDenied;
    case ERROR_FILE_EXISTS:
    case ERROR_ALREADY_EXISTS:
        return Problem::Exists;
    case ERROR_DISK_FULL:
    case ERROR_HANDLE_DISK_FULL:
        return Problem::NoSpace;
    case ERROR_DIRECTORY:
        return Problem::NotFolder;
    case ERROR_SHARING_VIOLATION:
    case ERROR_LOCK_VIOLATION:
    case ERROR_USER_MAPPED_FILE:
        return Problem::Busy;
    case ERROR_FILENAME_EXCED_RANGE:
        return Problem::NameTooLong;
    case ERROR_INVALID_NAME:
        return Problem::InvalidName;
    case ERROR_WRITE_PROTECT:
        return Problem::ReadOnly;
    case ERROR_CANT_RESOLVE_FILENAME:
        return Problem::TooManyLinks;
    case ERROR_TOO_MANY_LINKS:
        return Problem::TooManyHardLinks;
    case ERROR_FILE_TOO_LARGE:
        return Problem::FileTooLarge;
    case ERROR_NOT_ENOUGH_MEMORY:
    case ERROR_OUTOFMEMORY:
        return Problem::OutOfMemory;
    case ERROR_NOT_READY:
        return Problem::NotReady;
    case ERROR_PIPE_NOT_CONNECTED:
        return Problem::NoReader;
    case ERROR_BROKEN_PIPE:
    case ERROR_NO_DATA:
        return Problem::ReaderGone;
    case ERROR_CRC:
    case ERROR_READ_FAULT:
    case ERROR_WRITE_FAULT:
    case ERROR_IO_DEVICE:
        return Problem::IOError;
    default:
        return Problem::Other;
    }
}

QString TextFile::systemText(int error)
{
    // Language 0: the user's language, as Windows itself speaks to the user.
    wchar_t *text = nullptr;
    const DWORD length = FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM
                                                | FORMAT_MESSAGE_IGNORE_INSERTS,
                                        nullptr, DWORD(error), 0, reinterpret_cast<wchar_t *>(&text), 0, nullptr);
    const QString message = length ? QString::fromWCharArray(text, length).trimmed()
                                   : QStringLiteral("Windows error %1").arg(error);
    LocalFree(text);
    return message;
}
