#pragma once

// What the save rules use of the recovery folder, beside what RecoveryCopies.h gives the program.

#include "io/SystemFile.h"

#include <QString>

// Where the folder is, or why there is none.
FileError recoveryFolder(QString &folder);
// The folder, made if need be and the user's alone (mode 0700; on Windows an ACL of the user
// alone that what it holds inherits). Without a usable one, folder says where it was looked for.
FileError makeRecoveryFolder(QString &folder);

// The name for a new copy of fileName's contents in folder, before any taken-name suffix: the
// file's own name, shortened with a hash where it is long, and the time.
QString recoveryCopyStem(const QString &folder, const QString &fileName);

// Records that copy holds fileName's old contents: a new file beside the copy, on disk before
// the copy is made; Exists when the name is taken.
FileError recordRecoveryCopy(const QString &copy, const QString &fileName);

void removeRecoveryCopy(const QString &copy) noexcept;  // with its record, whole or not
void removeRecoveryCopiesOf(const QString &fileName) noexcept;  // once the file is whole again

// Each system's side.
FileError userDataFolder(QString &folder);  // where the system keeps the user's data, or why nowhere
FileError makePrivateFolder(const QString &folder);
FileError writeNewFile(const QString &name, const QString &text);  // the user's alone, on disk; Exists when taken
QString readRecord(const QString &name);  // as writeNewFile() wrote it; empty when unreadable
