#pragma once

#include "io/ContentCheck.h"

#include <QString>
#include <QtGlobal>

#include <memory>

inline constexpr char PartialCopySuffix[] = ".partial";

// What a system's error means, the same on every system.
enum class FileProblem {
    None,
    NotFound,
    AccessDenied,
    Exists,
    NoSpace,
    IsFolder,
    NotFolder,
    Busy,            // another program holds the file
    NameTooLong,
    InvalidName,
    ReservedName,    // a device's name on Windows (NUL, COM1, ...), with or without an extension
    TrailingSpaceOrDot,  // a name Windows would cut at its end
    DataStream,      // a colon after the drive: on Windows a part of another file that no folder lists
    ReadOnly,        // the file system
    ReadOnlyFile,    // the file itself may not be written
    TooManyLinks,    // symbolic links in a chain
    TooManyHardLinks,
    FileTooLarge,
    OutOfMemory,
    NotReady,
    NoReader,        // a pipe with nobody at the other end
    ReaderGone,      // a pipe whose reader has quit
    IOError,
    NotSupported,    // the system or the file system has no such call
    MovedAside,      // replacing the file moved it under the backup name, and stopped there
    Other,           // worded by the system
    // No folder for the recovery copies, found without a system call
    NoHomeFolder,       // the home folder is not set, or not a folder
    RelativeDataFolder, // the folder named for the user's data is not a full name
};

struct FileError
{
    FileProblem problem = FileProblem::None;
    int code = 0;    // the system's own (errno; GetLastError() on Windows), for the message's detail

    explicit operator bool() const { return problem != FileProblem::None; }
};

// Which file a name reaches, by whatever name: its device and inode; on Windows its volume's
// serial number and its index there.
struct FileIdentity
{
    quint64 volume = 0;
    quint64 file = 0;

    bool operator==(const FileIdentity &) const = default;
};

// What one read or write moved.
struct Transfer
{
    FileError error {};
    qsizetype count = 0;   // on reading, 0 is the end of the input
    bool waiting = false;  // a pipe's other end gave or took nothing for a moment: nothing moved yet; ask
                           // again (a write with the same bytes, which the system may already hold)
};

// The operating system's side of one TextFile: only its calls, each giving a
// FileError or its result. Which calls come in which order, and what a failure
// means for the user's file, is TextFile's to decide; one implementation per
// system, picked by the build, and tests put a fake in its place.
//
// The calls come on one thread, which may be another than the one that made the
// object and is not the window's: a call may take as long as the system does.
// TextFile makes them in these orders, any of them cut short by a failure, after
// which only discard() (or the destructor) comes:
//   reading:   openForReading [tryLock(false) [pause tryLock(false)]... size]
//              availableMemory read...
//   a stream:  examine openStream write... close
//   replacing: examine [openExisting] (createUnnamed | createNamed...) [giveOwner]
//              write... sync copyAttributes [nameUnnamed...] close
//              (moveIntoPlace | replaceTarget [removeBackup | restoreTarget | moveIntoPlace]) syncFolder
//   in place:  examine openExisting [createUnnamed | createNamed...] [giveOwner dropNew]
//              tryLock(true) [pause tryLock(true)]... copyTo... truncate write... sync close;
//              a failed write or sync: restoreFrom
class SystemFile
{
public:
    virtual ~SystemFile() = default;

    static std::unique_ptr<SystemFile> forName(const QString &fileName);

    enum class Kind { Regular, Pipe, Device };

    // How long a wait for a pipe or a lock lasts before the progress window gets its turn.
    static constexpr int WaitMs = 50;

    // Where a save goes, as examine() finds it.
    struct Target
    {
        bool exists = false;
        Kind kind = Kind::Regular;
        bool sharedLinks = false;  // other names reach the same file (hard links)
        QString folder;            // the folder that gets a new file, as the user knows it
    };

    // Reading: the file is open, and a pipe's reads never hold the window.
    virtual FileError openForReading(Kind &kind) = 0;
    virtual FileError size(qint64 &bytes) = 0;
    virtual qint64 availableMemory() = 0;
    virtual Transfer read(char *data, qsizetype size) = 0;

    // Writing
    virtual FileError examine(Target &target) = 0;
    virtual FileError openStream() = 0;    // a pipe or device takes the bytes directly, never holding the window
    virtual FileError openExisting() = 0;  // the system decides whether the file may be written; in place, it is
    // A new file beside the target, the user's alone until complete: without a name (NotSupported
    // where the system cannot), or under name in the target's folder (Exists when taken).
    virtual FileError createUnnamed() = 0;
    virtual FileError createNamed(const QString &name) = 0;
    virtual FileError giveOwner() = 0;     // the new file gets the target's owner and group, where they differ
    virtual void dropNew() noexcept = 0;   // the new file goes, leaving the target to be written in place
    virtual Transfer write(const char *data, qsizetype size) = 0;
    virtual FileError sync() = 0;          // every byte written is on disk
    virtual FileError copyAttributes() = 0;  // the target's permissions, ACL and extended attributes go to the new file
    virtual FileError nameUnnamed(const QString &name) = 0;  // Exists when taken
    virtual FileError close() = 0;
    // The closed new file takes the place of the target examine() found. A system that moves the
    // old file aside to do so puts it under backup, in the target's folder, until removeBackup();
    // should the new file then fail to take its place, the old one is left there: MovedAside.
    // NotFound when the target has gone since.
    virtual FileError replaceTarget(const QString &backup) = 0;
    virtual void removeBackup(const QString &backup) noexcept = 0;
    virtual FileError restoreTarget(const QString &backup) = 0;  // the old file takes its name back
    // Where there is no target: the closed new file takes its name, and what the folder gives a new file.
    virtual FileError moveIntoPlace() = 0;
    virtual FileError syncFolder() = 0;    // the new name is on disk

    // Writing in place, and reading while another program may write
    virtual FileError tryLock(bool exclusive) = 0;  // Busy while another program holds the file; no error where there are no locks
    virtual void pause() = 0;              // a moment's wait before the next try
    // The file's whole contents into a new file named copy, the user's alone, on disk, and what
    // they come to into copied; Exists when taken. Written as copy + PartialCopySuffix, it takes
    // the name copy only once whole and on disk.
    virtual FileError copyTo(const QString &copy, ContentCheck &copied) = 0;
    virtual FileError truncate() = 0;      // the next write goes to the start of an empty file
    virtual FileError restoreFrom(const QString &copy) = 0;  // the file holds what copy holds, on disk

    virtual void discard() noexcept = 0;   // closes; a new file not yet in place goes
    virtual QString describe(int code) = 0; // the system's own words for its code
    virtual int codeOf(FileProblem problem) = 0;  // the system's code for a problem found without it
};
