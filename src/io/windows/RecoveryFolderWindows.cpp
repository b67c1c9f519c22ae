// The recovery folder on Windows: under the user's local application data, %LOCALAPPDATA%.
// A record is held by its open handle, which shares neither writing nor removing: the
// system closes it when the process ends, however it ends.

#include "io/RecoveryFolder.h"

#include "io/FileNames.h"
#include "io/windows/SystemFileWindows.h"

#include <QFileInfo>
#include <QStandardPaths>

using namespace Windows;

namespace {

HANDLE handleOf(qintptr hold)
{
    return reinterpret_cast<HANDLE>(hold);
}

// Gives 0 or an error code. Each folder made is the user's alone, those above it that were
// missing too (a folder of its own under %LOCALAPPDATA%, in Qt's test mode).
DWORD makeFolder(const QString &folder)
{
    const std::wstring path = longPath(folder);
    if (createOwnersFolder(path))
        return 0;
    DWORD error = GetLastError();
    const QString parent = QFileInfo(folder).absolutePath();
    if (error == ERROR_PATH_NOT_FOUND && parent != folder) {
        error = makeFolder(parent);
        if (!error)
            error = createOwnersFolder(path) ? 0 : GetLastError();
    }
    return error == ERROR_ALREADY_EXISTS ? 0 : error;
}

} // namespace

FileError userDataFolder(QString &folder)
{
    folder = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    if (folder.isEmpty()) {
        folder = QStringLiteral("%LOCALAPPDATA%");
        return { FileProblem::NoHomeFolder, ERROR_PATH_NOT_FOUND };
    }
    return {};
}

FileError makePrivateFolder(const QString &folder)
{
    if (const DWORD error = makeFolder(folder))
        return windowsError(error);
    return keepFolderPrivate(folder);
}

// Earlier versions made the folders with what their parent gave.
FileError keepFolderPrivate(const QString &folder)
{
    const std::wstring path = longPath(folder);
    const DWORD attributes = GetFileAttributesW(path.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES)
        return windowsError();
    if (!(attributes & FILE_ATTRIBUTE_DIRECTORY))
        return windowsError(ERROR_DIRECTORY);
    return makeOwnersOnly(path);
}

std::optional<FileIdentity> fileIdentity(const QString &name)
{
    // Opening a device's name, even only to ask, reaches the device: a pipe would count a client.
    if (IsDevicePath(name))
        return std::nullopt;
    const Handle file(CreateFileW(longPath(name).c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                  nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
    BY_HANDLE_FILE_INFORMATION information;
    if (!file.isOpen() || GetFileType(file.handle) != FILE_TYPE_DISK
        || !GetFileInformationByHandle(file.handle, &information)
        || (information.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY))
        return std::nullopt;
    return FileIdentity { information.dwVolumeSerialNumber,
                          quint64(information.nFileIndexHigh) << 32 | information.nFileIndexLow };
}

FileError createHeldFile(const QString &name, qintptr &hold)
{
    const HANDLE file = createOwnersFile(longPath(name), FILE_ATTRIBUTE_NORMAL, GENERIC_WRITE | DELETE, FILE_SHARE_READ);
    if (file == INVALID_HANDLE_VALUE)
        return windowsError();
    hold = reinterpret_cast<qintptr>(file);
    return {};
}

FileError appendToHeldFile(qintptr hold, QByteArrayView bytes)
{
    DWORD written = 0;
    if (!WriteFile(handleOf(hold), bytes.data(), DWORD(bytes.size()), &written, nullptr))
        return windowsError();
    if (written != DWORD(bytes.size()))
        return windowsError(ERROR_DISK_FULL);
    return FlushFileBuffers(handleOf(hold)) ? FileError() : windowsError();
}

void releaseHeldFile(qintptr hold) noexcept
{
    CloseHandle(handleOf(hold));
}

// Through the handle that holds it, which shares no removing.
void removeHeldFile(qintptr hold, const QString &name) noexcept
{
    FILE_DISPOSITION_INFO disposition { TRUE };
    const bool marked = SetFileInformationByHandle(handleOf(hold), FileDispositionInfo, &disposition, sizeof disposition);
    releaseHeldFile(hold);
    if (!marked)
        DeleteFileW(longPath(name).c_str());
}

bool heldBySave(const QString &name)
{
    // Opening it to remove it is refused while the save's handle, which shares no removing, is open.
    const Handle file(CreateFileW(longPath(name).c_str(), DELETE, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                  nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
    return !file.isOpen() && GetLastError() == ERROR_SHARING_VIOLATION;
}
