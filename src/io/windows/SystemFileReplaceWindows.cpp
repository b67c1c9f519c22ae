// The Windows side of a TextFile replacing its target: a new file beside it, hidden and its
// owner's alone until complete, that ReplaceFileW or MoveFileExW puts in its place.

#include "io/windows/SystemFileWindows.h"

#include <string>

#include <windows.h>

#include <aclapi.h>

namespace Windows {

// Windows has no file without a name.
FileError WindowsFile::createUnnamed()
{
    return windowsError(ERROR_NOT_SUPPORTED);
}

FileError WindowsFile::createNamed(const QString &name)
{
    // Hidden until complete; the table is nobody else's to read meanwhile.
    const std::wstring newPath = inTargetFolder(name);
    fresh.reset(createOwnersFile(newPath, FILE_ATTRIBUTE_HIDDEN, GENERIC_WRITE, 0));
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

// ReplaceFileW carries the replaced file's ACL, attributes and streams over.
FileError WindowsFile::copyAttributes()
{
    return {};
}

FileError WindowsFile::nameUnnamed(const QString &)
{
    return windowsError(ERROR_NOT_SUPPORTED);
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

void WindowsFile::dropFresh() noexcept
{
    fresh.reset();
    if (!freshPath.empty())
        DeleteFileW(freshPath.c_str());
    freshPath.clear();
}

} // namespace Windows
