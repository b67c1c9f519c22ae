#pragma once

#include "io/FileProgress.h"

#include <QDateTime>
#include <QList>
#include <QString>

// A file written in place is emptied before its new contents go in, so until they are
// complete its old contents are kept in the user's recovery folder: a copy, and beside it a
// record of the file, of the copy and of what the save was writing. The record is begun first
// and the copy gets its name only once whole and on disk; the save holds the record for as long
// as it runs. So a copy is offered only once its save has ended without completing, and only
// where the file is not whole: a copy of a save that had written every byte is removed instead.
// A save of the file that completes removes its copies.
struct RecoveryCopy
{
    QString copy;   // the copy's full name; it reads as the file did
    QString file;   // the full name of the file whose old contents it holds
    QDateTime made;
    bool damaged = false;  // the copy is not what the save made: cut off or changed since

    QString description() const;  // for the user: the file, the copy, when it was made, and any damage
};

// What a look through the recovery folder found.
struct FoundRecoveryCopies
{
    QList<RecoveryCopy> copies;  // newest first
    QString setAside;            // for the user, once: the records that could not be read, put aside
};

// Copies left by saves that have ended without completing: those of the file named (under
// this name or any other that reaches the same file), or of every file when the name is
// empty. Reads each copy, and the file where it may be whole: file work.
FoundRecoveryCopies FindRecoveryCopies(const QString &fileName, FileProgress *progress = nullptr);
void DeleteRecoveryCopy(const RecoveryCopy &copy);  // throws EInOutError
