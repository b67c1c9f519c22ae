#pragma once

#include <QStandardPaths>
#include <QString>

// Where copies of files written in place are kept.
inline QString recoveryFolder()
{
    return QStandardPaths::writableLocation(QStandardPaths::AppLocalDataLocation) + QStringLiteral("/recovery");
}
