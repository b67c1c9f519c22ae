#pragma once

#include "io/SystemFile.h"

#include <QString>

// Whether FileName is an existing regular file other than the file named other (which
// may be empty or gone). The same file under another spelling or reached through a link
// is not another; letter case counts as the file system counts it.
bool IsOtherExistingFile(const QString &FileName, const QString &other);

// Whether Windows can hold a file under FileName: no colon after its drive, which names a data
// stream (on NTFS "a.txt:b" is a part of a.txt that no folder lists, and elsewhere no name); and
// in its last part not a device's name (CON, PRN, AUX, NUL, COM1 to COM9, LPT1 to LPT9, whatever
// follows a dot), nor a name ending in a space or a dot, which Windows cuts off. The \\?\ form
// would create such files, which Explorer then cannot open or delete.
FileProblem WindowsNameProblem(const QString &FileName);

// Whether FileName is in Windows' device space (\\.\pipe\name, \\.\COM1, \\.\NUL), with
// either slash: a device itself, never a file's name.
bool IsDevicePath(const QString &FileName);

// Whether FileName names a folder.
bool IsFolder(const QString &FileName);
