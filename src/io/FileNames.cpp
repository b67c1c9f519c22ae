#include "io/FileNames.h"

#include <QFileInfo>

bool IsOtherExistingFile(const QString &FileName, const QString &other)
{
    const QFileInfo file(FileName);
    return file.isFile() && (other.isEmpty() || file != QFileInfo(other));
}

bool IsFolder(const QString &FileName)
{
    return QFileInfo(FileName).isDir();
}
