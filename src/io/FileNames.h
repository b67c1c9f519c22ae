#pragma once

#include <QString>

// Whether FileName is an existing regular file other than the file named other (which
// may be empty or gone). The same file under another spelling or reached through a link
// is not another; letter case counts as the file system counts it.
bool IsOtherExistingFile(const QString &FileName, const QString &other);

// Whether FileName names a folder.
bool IsFolder(const QString &FileName);
