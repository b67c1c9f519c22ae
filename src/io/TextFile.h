#pragma once

#include "io/ContentCheck.h"
#include "io/FileProgress.h"
#include "io/SystemFile.h"

#include <QByteArray>
#include <QByteArrayList>
#include <QByteArrayView>
#include <QString>

#include <memory>
#include <optional>

class RecoveryRecord;

// How a TextFile works; the defaults are the program's.
struct TextFileOptions
{
    // Reads and writes go to the OS in pieces this big; tests and the fuzzer make it
    // small, so that short inputs cross piece boundaries.
    qsizetype bufferSize = 1024 * 1024;
    // Starts the name the new file has beside the target until it replaces it.
    QString temporaryPrefix = QStringLiteral(".kelmora-");
    // Shows each opening's progress and may stop it; none, progress goes unseen.
    FileProgress *progress = nullptr;
};

// A text file of byte lines, as the table file needs it.
//
// Lines end at CR, with an LF right after it belonging to the line end; a
// lone LF is text. The byte 0x1A ends the input wherever it stands.
// Writing goes to a new file beside the target that replaces the target only
// in close(), so a failed save leaves the previous file as it was; the new file
// gets the old one's permissions, ACL, extended attributes, owner and group.
// Where replacing would change who owns the file or split its hard links, or
// the folder refuses a new file, the target is written in place instead: locked
// against other Kelmora processes, its old contents first copied to the user's
// recovery folder and written back should the writing fail. A pipe or a device
// takes the bytes as they come.
// Every failure throws EInOutError and closes the file; a long read or write
// reports its progress, and a Cancel there throws EAbort.
//
// Not QSaveFile: on a full tmpfs its short write went unreported and commit()
// succeeded, and as root it replaced the device /dev/full with a regular file.
//
// The buffering, the line rules, which way a save goes and what its failures
// mean for the user's file are decided here alike on every system; SystemFile
// makes the calls, one implementation per system, which the build picks.
class TextFile
{
public:
    explicit TextFile(QString fileName, TextFileOptions options = {});  // binds the name; opens nothing
    TextFile(QString fileName, std::unique_ptr<SystemFile> system, TextFileOptions options = {});
    ~TextFile();                          // closes; an unfinished rewrite is discarded and leaves the target untouched
    void rewrite();                       // create or replace for writing (the replacement happens in close())
    void openForReading();
    void write(QByteArrayView text);
    void writeLineEnd();                  // CR LF
    // The next line cut at its first maxFields - 1 separators; a line with fewer
    // gives fewer fields; the end of the input gives one empty field. Fields are
    // filled straight from the buffer, so a long line is never held twice.
    QByteArrayList readLine(char separator, qsizetype maxFields);
    // Whether the line just read ended at a line end, not at the end of the input.
    bool lineEnded() const { return skipLineFeed; }
    void close();                         // after rewrite: every byte on disk and put in place

private:
    Q_DISABLE_COPY_MOVE(TextFile)

    enum class Failure {
        Open,
        Create,
        CreateInFolder,  // the folder refused the new file
        Write,
        KeepCopy,        // the old contents could not be copied before writing in place: the target is as it was
        RecoveryFolder,  // as KeepCopy, for want of a folder for the copy, named by place
        EmptyInPlace,    // the target could not be emptied for writing in place: it is as it was
        WriteInPlace,    // the target was being written in place: its old contents were written back
        WriteInPlaceKept,  // as WriteInPlace, but the old contents are only in the copy named by place
        Read,
        TooLarge,        // the input does not fit in memory, or has gone on past any table
        Save,
        SaveMovedAside,  // as Save, but the old file is left under the backup name named by place
        Unconfirmed,     // the new file is in place, but the system did not confirm it is on disk
        BusyReading,     // another program holds the file
        BusySaving,
        FolderReading,   // the name is a folder's
        FolderSaving,
        ReadOnlyFile,
        ReadOnlyFolder,  // the folder refused the new file
        BadName,         // a name the system cannot hold
    };
    struct Message;
    static const Message Messages[];
    enum class Mode { Closed, Reading, Writing };
    enum class Writing {
        Stream,          // a pipe or a device takes the bytes as they come
        Replace,         // a new file takes the target's place in close()
        InPlace,         // the target itself is emptied and written, its old contents kept in a copy
    };

    // place is the folder for CreateInFolder and RecoveryFolder, the copy for WriteInPlaceKept, the
    // backup for SaveMovedAside.
    [[noreturn]] void fail(Failure failure, FileError error, const QString &place = QString());
    static Failure meant(Failure failure, FileProblem problem);
    FileError found(FileProblem problem) const;  // an error the system did not report, in its terms
    QString shownName() const;
    QString workingText(Mode working) const;  // what a reading or writing progress says
    QString waitingText() const;              // while another program keeps the file from us
    QString copyingText() const;              // while the old contents are copied before writing in place
    QString syncingText() const;              // while the system puts what was written on disk
    QString errorText(FileError error) const;
    void abandon() noexcept;
    void prepareBuffer();
    bool fill();
    void flush();
    void writePieces(const char *data, qsizetype size);

    qint64 openInput();                   // gives the input's size, or -1 when it has none (a pipe, a device)
    Transfer readSome(char *data, qsizetype size);
    void openForWriting();
    bool writesInPlace(const SystemFile::Target &target);  // false once a new file waits to replace the target
    FileError createNew();
    void startInPlace();
    FileError lock(bool exclusive, Mode working);
    void keepRecoveryCopy();
    void recordWhatIsWritten();
    void writeAll(const char *data, qsizetype size);
    [[noreturn]] void failWriting(FileError error);  // in place, the old contents go back first
    void commit();                        // every written byte on disk and in place of the target
    void replaceTarget();
    void takeTargetsPlace();              // of a target that exists

    const QString fileName;
    const std::unique_ptr<SystemFile> system;
    const TextFileOptions options;
    FileProgress *const progress;
    Mode mode = Mode::Closed;
    qint64 done = 0;                      // bytes read or written, for progress
    qint64 inputSize = -1;                // as openInput() gave it

    // Reading
    bool pipe = false;
    qint64 memory = 0;                    // what the input may hold before it is too large

    // Writing
    Writing writing = Writing::Stream;
    bool targetExists = false;
    std::optional<FileIdentity> identity;  // the target's, as the save began
    bool unnamed = false;                 // the new file gets its name only once complete
    QString newName;                      // the new file's, once it has one
    // The copy of the old contents of a file written in place, until it is complete (removed
    // unused should the save stop before the file is touched), and what was written since.
    std::unique_ptr<RecoveryRecord> recovery;
    ContentCheck written;

    // Reading: [begin, end) is not yet returned. Writing: [0, end) waits to be written.
    std::unique_ptr<char[]> buffer;
    qsizetype bufferSize = 0;
    qsizetype begin = 0;
    qsizetype end = 0;
    bool inputEnded = false;
    bool skipLineFeed = false;
};
