// The recovery folder on Windows: under the user's local application data, %LOCALAPPDATA%.

#include "io/RecoveryFolder.h"
#include "io/windows/SystemFileWindows.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

using namespace Windows;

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
    const std::wstring path = longPath(folder);
    // The folders above it (a folder of its own under %LOCALAPPDATA%, in Qt's test mode) are made
    // as any new folder is; a failure shows in the next step.
    QDir().mkpath(QFileInfo(folder).absolutePath());
    if (createOwnersFolder(path))
        return {};
    if (GetLastError() != ERROR_ALREADY_EXISTS)
        return windowsError();
    const DWORD attributes = GetFileAttributesW(path.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES)
        return windowsError();
    if (!(attributes & FILE_ATTRIBUTE_DIRECTORY))
        return windowsError(ERROR_DIRECTORY);
    // Earlier versions made it with what its parent gave.
    return makeOwnersOnly(path);
}

FileError writeNewFile(const QString &name, const QString &text)
{
    const std::wstring path = longPath(name);
    const QByteArray bytes = text.toUtf8();
    Handle file(createOwnersFile(path, FILE_ATTRIBUTE_NORMAL));
    if (!file.isOpen())
        return windowsError();
    DWORD written = 0;
    FileError error;
    if (!WriteFile(file.handle, bytes.constData(), DWORD(bytes.size()), &written, nullptr))
        error = windowsError();
    else if (written != DWORD(bytes.size()))
        error = windowsError(ERROR_DISK_FULL);
    else if (!FlushFileBuffers(file.handle) || !file.close())
        error = windowsError();
    if (error) {
        file.reset();
        DeleteFileW(path.c_str());
    }
    return error;
}

QString readRecord(const QString &name)
{
    QFile record(name);
    return record.open(QIODevice::ReadOnly) ? QString::fromUtf8(record.readAll()) : QString();
}
