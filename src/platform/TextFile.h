#pragma once

#include <QByteArray>
#include <QByteArrayList>
#include <QByteArrayView>
#include <QString>

#include <memory>

// A text file of byte lines, as the table file needs it.
//
// Lines end at CR, with an LF right after it belonging to the line end; a
// lone LF is text. The byte 0x1A ends the input wherever it stands.
// Writing goes to a temporary file beside the target that replaces the target
// only in close(), so a failed save leaves the previous file as it was.
// Every failure throws EInOutError and closes the file.
//
// The buffering and the line rules are the same everywhere (TextFile.cpp); what
// touches the operating system is supplied once per system (TextFilePosix.cpp,
// TextFileWindows.cpp), which the build picks.
class TextFile
{
public:
    // Reads and writes go to the OS in pieces this big; public so that tests
    // can aim at the piece boundaries.
    static constexpr qsizetype BufferSize = 1024 * 1024;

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

    enum class Failure { Open, Create, Write, Read, Save };
    enum class Mode { Closed, Reading, Writing };

    // Builds the message from the file name and the system's error code (errno;
    // GetLastError() on Windows), described by errorText().
    [[noreturn]] void fail(Failure failure, int error);
    void abandon() noexcept;
    void prepareBuffer();
    bool fill();
    void flush();

    // The operating system's side, one source file per system, which also holds
    // the constructor and the destructor, as only it knows System. Each reports
    // a failure through fail(); none of them touches the buffer.
    struct System;                        // the open file and what replacing the target needs
    void openForReading();
    void openForWriting();
    qsizetype readSome(char *data, qsizetype size);  // 0 at the end of the input
    void writeAll(const char *data, qsizetype size);
    void commit();                        // every written byte on disk and in place of the target
    void discard() noexcept;              // closes; an unfinished rewrite leaves the target untouched
    static QString errorText(int error);  // the system's own words for an error code

    const QString fileName;
    const std::unique_ptr<System> system;
    Mode mode = Mode::Closed;

    // Reading: [begin, end) is not yet returned. Writing: [0, end) waits to be written.
    std::unique_ptr<char[]> buffer;
    qsizetype begin = 0;
    qsizetype end = 0;
    bool inputEnded = false;
    bool skipLineFeed = false;
};
