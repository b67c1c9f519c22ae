#pragma once

#include <QByteArray>
#include <QByteArrayList>
#include <QByteArrayView>
#include <QString>

#include <sys/types.h>

#include <memory>
#include <optional>

// A text file of byte lines, as the table file needs it.
//
// Lines end at CR, with an LF right after it belonging to the line end; a
// lone LF is text. The byte 0x1A ends the input wherever it stands.
// Writing goes to a temporary file beside the target that replaces the target
// only in close(), so a failed save leaves the previous file as it was.
// Every failure throws EInOutError and closes the file.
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
    QByteArray readLine();                // the next line; the empty text at the end of the input
    // The next line cut at its first maxFields - 1 separators; a line with fewer
    // gives fewer fields. Fields are filled straight from the buffer, so a long
    // line is never held twice.
    QByteArrayList readLine(char separator, qsizetype maxFields);
    void close();                         // after rewrite: every byte on disk and put in place

private:
    Q_DISABLE_COPY_MOVE(TextFile)

    enum class Failure { Open, Create, Write, Read, Save };
    enum class Mode { Closed, Reading, Writing };

    [[noreturn]] void fail(Failure failure, int error);
    void abandon() noexcept;
    void prepareBuffer();
    bool fill();
    void flush();
    void writeAll(const char *data, qsizetype size);
    void commit();

    const QString m_fileName;
    const QByteArray m_path;
    Mode m_mode = Mode::Closed;
    int m_fd = -1;

    // Reading: [m_begin, m_end) is not yet returned. Writing: [0, m_end) waits to be written.
    std::unique_ptr<char[]> m_buffer;
    qsizetype m_begin = 0;
    qsizetype m_end = 0;
    bool m_inputEnded = false;
    bool m_skipLineFeed = false;

    // Writing through a temporary file; m_tempPath is empty when the target is written directly.
    QByteArray m_targetPath;
    QByteArray m_tempPath;
    QByteArray m_dirPath;
    std::optional<mode_t> m_targetMode;
};
