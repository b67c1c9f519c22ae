#pragma once

#include "platform/FileProgress.h"

#include <QByteArray>
#include <QByteArrayList>
#include <QByteArrayView>
#include <QString>

#include <functional>
#include <memory>

// A text file of byte lines, as the table file needs it.
//
// Lines end at CR, with an LF right after it belonging to the line end; a
// lone LF is text. The byte 0x1A ends the input wherever it stands.
// Writing goes to a new file beside the target that replaces the target only
// in close(), so a failed save leaves the previous file as it was; the new file
// gets the old one's permissions, ACL, extended attributes, owner and group.
// Where replacing would change who owns the file or split its hard links, or
// the folder refuses a new file, the target is written in place instead.
// Every failure throws EInOutError and closes the file; a long read or write
// reports its progress, and a Cancel there throws EAbort.
//
// Not QSaveFile: on a full tmpfs its short write went unreported and commit()
// succeeded, and as root it replaced the device /dev/full with a regular file.
//
// The buffering, the line rules and the messages are the same everywhere
// (TextFile.cpp); what touches the operating system is supplied once per system
// (TextFilePosix.cpp, TextFileWindows.cpp), which the build picks.
class TextFile
{
public:
    // Reads and writes go to the OS in pieces this big; tests and the fuzzer set
    // it small, before opening a file, so that short inputs cross piece boundaries.
    static inline qsizetype BufferSize = 1024 * 1024;
    // Starts the name the new file has beside the target until it replaces it;
    // the program sets it once at start.
    static inline QString TemporaryPrefix;
    // Makes what shows each opening's progress; a widget application sets it.
    // Unset, progress goes unseen.
    static inline std::function<std::unique_ptr<FileProgress>()> ShowProgress;

    explicit TextFile(QString fileName);  // binds the name; opens nothing
    ~TextFile();                          // closes; an unfinished rewrite is discarded and leaves the target untouched
    void rewrite();                       // create or replace for writing (the replacement happens in close())
    void reset();                         // open for reading
    void write(QByteArrayView text);
    void writeLineEnd();                  // CR LF
    // The next line cut at its first maxFields - 1 separators; a line with fewer
    // gives fewer fields; the end of the input gives one empty field. Fields are
    // filled straight from the buffer, so a long line is never held twice.
    QByteArrayList readLine(char separator, qsizetype maxFields);
    void close();                         // after rewrite: every byte on disk and put in place

private:
    Q_DISABLE_COPY_MOVE(TextFile)

    enum class Failure {
        Open,
        Create,
        CreateInFolder,  // the folder refused the new file
        Write,
        KeepCopy,        // the old contents could not be copied before writing in place: the target is as it was
        EmptyInPlace,    // the target could not be emptied for writing in place: it is as it was
        WriteInPlace,    // the target was being written in place: its old contents were written back
        WriteInPlaceKept,  // as WriteInPlace, but the old contents are only in the copy named by place
        Read,
        TooLarge,        // the input does not fit in memory
        Save,
        Unconfirmed,     // the new file is in place, but the system did not confirm it is on disk
    };
    enum class Mode { Closed, Reading, Writing };

    // What a system's error code means, the same on every system; the reasons
    // people meet most are put in the window's language by the portable part.
    enum class Problem {
        NotFound,
        AccessDenied,
        Exists,
        NoSpace,
        IsFolder,
        NotFolder,
        Busy,            // another program holds the file
        NameTooLong,
        InvalidName,
        ReadOnly,
        TooManyLinks,    // symbolic links in a chain
        TooManyHardLinks,
        FileTooLarge,
        OutOfMemory,
        NotReady,
        NoReader,        // a pipe with nobody at the other end
        ReaderGone,      // a pipe whose reader has quit
        IOError,
        Other,           // worded by the system
    };

    // error is the system's error code (errno; GetLastError() on Windows), put in
    // words by errorText(); place is the folder for CreateInFolder, the copy for WriteInPlaceKept.
    [[noreturn]] void fail(Failure failure, int error, const QString &place = QString());
    QString shownName() const;
    QString workingText(Mode working) const;  // what a reading or writing progress says
    QString waitingText() const;              // while another program keeps the file from us
    static QString errorText(int error);
    void abandon() noexcept;
    void prepareBuffer();
    bool fill();
    void flush();
    void writePieces(const char *data, qsizetype size);
    static std::unique_ptr<FileProgress> newProgress();

    // The operating system's side, one source file per system, which also holds
    // the constructor and the destructor, as only it knows System. Each reports
    // a failure through fail(); none of them touches the buffer.
    struct System;                        // the open file and what replacing the target needs
    qint64 openForReading();              // gives the input's size, or -1 when it has none (a pipe, a device)
    void openForWriting();                // a side that cannot undo the writing turns progress's Cancel off
    qsizetype readSome(char *data, qsizetype size);  // 0 at the end of the input; -1 when nothing came for a moment
    void writeAll(const char *data, qsizetype size);
    [[noreturn]] void failWriting(int error);  // a side that writes in place first gives the old contents back
    void commit();                        // every written byte on disk and in place of the target
    void discard() noexcept;              // closes; an unfinished rewrite leaves the target untouched
    static Problem problemOf(int error);
    static QString systemText(int error); // the system's own words for an error code
    static const int NoMemory;            // the error code for memory running out

    const QString fileName;
    const std::unique_ptr<System> system;
    Mode mode = Mode::Closed;
    const std::unique_ptr<FileProgress> progress;
    qint64 done = 0;                      // bytes read or written, for progress
    qint64 inputSize = -1;                // as openForReading() gave it

    // Reading: [begin, end) is not yet returned. Writing: [0, end) waits to be written.
    std::unique_ptr<char[]> buffer;
    qsizetype bufferSize = 0;
    qsizetype begin = 0;
    qsizetype end = 0;
    bool inputEnded = false;
    bool skipLineFeed = false;
};
