#pragma once

#include <QDir>
#include <QString>
#include <QTemporaryDir>

// A folder for the fuzzers' files, in memory where the system has a tmpfs, so
// that writing and syncing them costs no disk. Removed when the fuzzer exits.
inline QString scratchFile(const QString &name)
{
    static QTemporaryDir dir((QDir(QStringLiteral("/dev/shm")).exists() ? QStringLiteral("/dev/shm") : QDir::tempPath())
                             + QStringLiteral("/kelmora-fuzz-XXXXXX"));
    if (!dir.isValid())
        qFatal("no temporary folder: %s", qPrintable(dir.errorString()));
    return dir.filePath(name);
}
