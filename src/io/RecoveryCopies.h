#pragma once

#include <QDateTime>
#include <QList>
#include <QString>

// A file written in place is emptied before its new contents go in, so until they are
// complete its old contents are kept in the user's recovery folder: a copy, and beside it a
// record of the file's full name. The record is written first and the copy gets its name only
// once whole and on disk, so a save killed part-way leaves either a whole copy that names its
// file or nothing that is offered. A save of the file that completes removes its copies.
struct RecoveryCopy
{
    QString copy;   // the copy's full name; it reads as the file did
    QString file;   // the full name of the file whose old contents it holds
    QDateTime made;

    QString description() const;  // for the user: the file, the copy and when it was made
};

// Whole copies left by saves that did not end, newest first: those of the file named, or of
// every file when the name is empty.
QList<RecoveryCopy> FindRecoveryCopies(const QString &fileName);
void DeleteRecoveryCopy(const RecoveryCopy &copy);  // throws EInOutError
