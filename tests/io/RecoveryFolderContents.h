#pragma once

#include "io/RecoveryFolder.h"

#include <QDir>
#include <QString>
#include <QStringList>

// Where copies of files written in place are kept.
inline QString recoveryFolder()
{
    QString folder;
    recoveryFolder(folder);
    return folder;
}

// Everything in the recovery folder: copies whole or not, and their records.
inline QStringList recoveryFolderEntries()
{
    return QDir(recoveryFolder()).entryList(QDir::Files | QDir::Hidden | QDir::System, QDir::Name);
}
