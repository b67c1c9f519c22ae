#pragma once

#include "io/RecoveryFolder.h"

#include <QDir>
#include <QFile>
#include <QStandardPaths>
#include <QString>
#include <QStringList>

// Copies of files written in place go to a folder of the test's own, under dataHome where the
// system takes the user's data folder from the environment.
inline void keepRecoveryCopiesUnder(const QString &dataHome)
{
    QStandardPaths::setTestModeEnabled(true);
    qputenv("XDG_DATA_HOME", QFile::encodeName(dataHome));
}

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
