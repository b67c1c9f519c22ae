#pragma once

#include "io/SystemFile.h"

#include <QString>

// Whether FileName is an existing regular file other than the file named other (which
// may be empty or gone). The same file under another spelling or reached through a link
// is not another; letter case counts as the file system counts it.
bool IsOtherExistingFile(const QString &FileName, const QString &other);

// Whether Windows can hold a file under FileName's last part: not a device's name (CON, PRN,
// AUX, NUL, COM1 to COM9, LPT1 to LPT9, whatever follows a dot), nor a name ending in a space
// or a dot, which Windows cuts off. The \\?\ form would create such files, which Explorer
// then cannot open or delete.
FileProblem WindowsNameProblem(const QString &FileName);

// Whether FileName names a folder.
bool IsFolder(const QString &FileName);
