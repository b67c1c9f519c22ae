#pragma once

// What the save rules use of the recovery folder, beside what RecoveryCopies.h gives the program.

#include "io/ContentCheck.h"
#include "io/SystemFile.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

#include <optional>

// Where the folder is, or why there is none.
FileError recoveryFolder(QString &folder);
// The folder, made if need be, and the program's data folder above it: the user's alone
// (mode 0700 whatever the umask; on Windows an ACL of the user alone that what it holds
// inherits), and made so again where they are open to others. Without a usable one, folder
// says where it was looked for.
FileError makeRecoveryFolder(QString &folder);

// The name a record keeps of a file: full, as it was saved.
QString fullName(const QString &fileName);

// The name for a new copy of fileName's contents in folder, before any taken-name suffix: the
// file's own name, shortened with a hash where it is long, and the time.
QString recoveryCopyStem(const QString &folder, const QString &fileName);

// The record of the copy a save in place keeps: which file it holds the old contents of, and
// how far the save got. The save holds it open for as long as it runs, which keeps every other
// Kelmora from offering or deleting the copy meanwhile; the system lets go of it when the
// process ends, however it ends. Each step is on disk before the save goes on.
class RecoveryRecord
{
public:
    RecoveryRecord() = default;
    ~RecoveryRecord();  // lets go, leaving the record and its copy to be offered
    Q_DISABLE_COPY_MOVE(RecoveryRecord)

    // Before the copy is made; Exists when the name is taken.
    FileError begin(const QString &copy, const QString &fileName, std::optional<FileIdentity> identity);
    FileError copied(const ContentCheck &copy);  // the copy is whole, and the file not yet touched
    // What the file holds once the save has written every byte; given before the last of them go.
    FileError writing(const ContentCheck &contents);
    void remove() noexcept;  // with the copy: the file is whole
    const QString &copy() const { return copyName; }

private:
    FileError add(const QByteArray &step);

    QString copyName;
    qintptr hold = -1;      // the record, open
    ContentCheck recorded;  // what the record holds so far
};

// What a record says, as far as its steps were written whole.
struct RecordContents
{
    QString file;                          // the full name of the file saved
    std::optional<FileIdentity> identity;  // of the file saved
    std::optional<ContentCheck> copy;      // once the copy is whole: the file may have been emptied since
    std::optional<ContentCheck> written;   // what the file holds if the save wrote every byte
};

// Records are small: a full name and a few numbers. Anything longer is no record of ours.
inline constexpr qsizetype MaxRecordBytes = 128 * 1024;

inline const QString RecordSuffix = QStringLiteral(".path");

// None where bytes are no record, or not even its first step was written whole.
std::optional<RecordContents> parseRecord(QByteArrayView bytes);

// Removes the copies of the file that fileName reaches, or identity was before it was replaced,
// that earlier saves left: it is whole now. A copy a running save holds stays.
void removeRecoveryCopiesOf(const QString &fileName, std::optional<FileIdentity> identity) noexcept;

// Each system's side.
FileError userDataFolder(QString &folder);  // where the system keeps the user's data, or why nowhere
FileError makePrivateFolder(const QString &folder);  // with the folders above it that are missing
FileError keepFolderPrivate(const QString &folder);  // when it is there; NotFound when not
std::optional<FileIdentity> fileIdentity(const QString &name);  // none when the name reaches no file
// A new file, the user's alone, held open; Exists when the name is taken.
FileError createHeldFile(const QString &name, qintptr &hold);
FileError appendToHeldFile(qintptr hold, QByteArrayView bytes);  // on disk once it returns
void releaseHeldFile(qintptr hold) noexcept;
void removeHeldFile(qintptr hold, const QString &name) noexcept;  // and lets go of it
// Whether a running save holds the file, asked without keeping it from the save.
bool heldBySave(const QString &name);
