#include "io/TextFile.h"

#include "base/Exceptions.h"
#include "base/InputLimit.h"
#include "io/RecoveryFolder.h"

#include <cstring>
#include <new>
#include <utility>

namespace {

// QByteArray::append() moves a growing array into a new block; resize() lets realloc() grow it
// in place, which for a field spanning many pieces saves copying it over and over.
void appendPiece(QByteArray &field, const char *piece, qsizetype size)
{
    const qsizetype oldSize = field.size();
    field.resize(oldSize + size);
    std::memcpy(field.data() + oldSize, piece, size_t(size));
}

// For an opening nobody watches.
FileProgress unseen;

} // namespace

TextFile::TextFile(QString fileName, TextFileOptions options)
    : TextFile(fileName, SystemFile::forName(fileName), std::move(options))
{
}

TextFile::TextFile(QString fileName, std::unique_ptr<SystemFile> system, TextFileOptions options)
    : fileName(std::move(fileName)),
      system(std::move(system)),
      options(std::move(options)),
      progress(this->options.progress ? this->options.progress : &unseen)
{
}

TextFile::~TextFile()
{
    abandon();
}

void TextFile::openForReading()
{
    abandon();
    // Started before the file opens, so that a wait for another program's writing shows.
    progress->start(workingText(Mode::Reading), 0);
    inputSize = openInput();
    progress->setTotal(inputSize);
    mode = Mode::Reading;
    inputEnded = false;
    skipLineFeed = false;
    prepareBuffer();
}

void TextFile::write(QByteArrayView text)
{
    Q_ASSERT(mode == Mode::Writing);
    if (text.isEmpty())
        return;
    if (end + text.size() > bufferSize) {
        flush();
        // Big pieces skip the buffer, copying them would only cost time; all but their last byte,
        // which waits there: the file's last byte goes only in close(), once the record of a
        // save in place says what the file will hold.
        if (text.size() >= bufferSize) {
            writePieces(text.data(), text.size() - 1);
            text = text.last(1);
        }
    }
    std::memcpy(buffer.get() + end, text.data(), size_t(text.size()));
    end += text.size();
}

void TextFile::writeLineEnd()
{
    write("\r\n");
}

QByteArrayList TextFile::readLine(char separator, qsizetype maxFields)
{
    Q_ASSERT(mode == Mode::Reading);
    Q_ASSERT(maxFields >= 1);
    QByteArrayList fields;
    fields.reserve(maxFields);
    QByteArray field;
    // A field that fits in one piece gets exactly its size; only a longer one grows.
    const auto take = [this, &field](const char *from, const char *to) {
        try {
            if (field.isEmpty())
                field = QByteArray(from, to - from);
            else
                appendPiece(field, from, to - from);
        } catch (const std::bad_alloc &) {
            fail(Failure::TooLarge, found(FileProblem::OutOfMemory));
        }
    };
    for (;;) {
        if (begin == end && !fill())
            break;
        if (std::exchange(skipLineFeed, false) && buffer[begin] == '\n') {
            ++begin;
            continue;
        }
        const char *piece = buffer.get() + begin;
        const auto cr = static_cast<const char *>(std::memchr(piece, '\r', size_t(end - begin)));
        const char *const lineEnd = cr ? cr : buffer.get() + end;
        while (fields.size() < maxFields - 1) {
            const auto found = static_cast<const char *>(std::memchr(piece, separator, size_t(lineEnd - piece)));
            if (!found)
                break;
            take(piece, found);
            fields.append(std::exchange(field, QByteArray()));
            piece = found + 1;
        }
        take(piece, lineEnd);
        begin = lineEnd - buffer.get();
        if (cr) {
            ++begin;
            skipLineFeed = true;
            break;
        }
        // A field that has filled a piece is likely to go on: room for the rest of the input at
        // once, as realloc() copies a field it cannot grow in place. Pages never written take no
        // memory, squeeze() gives back the rest, and without the room the field grows step by step.
        if (field.size() >= bufferSize && field.capacity() - field.size() < bufferSize && inputSize > done) {
            try {
                field.reserve(field.size() + (inputSize - done));
            } catch (const std::bad_alloc &) {
            }
        }
    }
    fields.append(std::move(field));
    // A field grown from several pieces has room to spare; the table keeps its fields.
    for (QByteArray &grown : fields)
        grown.squeeze();
    return fields;
}

void TextFile::close()
{
    if (mode == Mode::Writing) {
        if (writing == Writing::InPlace)
            recordWhatIsWritten();
        flush();
        commit();
    }
    abandon();
}

void TextFile::abandon() noexcept
{
    // Before the file was emptied the copy is of no use; after, it is offered, once let go.
    if (recovery && writing != Writing::InPlace)
        recovery->remove();
    recovery.reset();
    system->discard();
    progress->finish();
    mode = Mode::Closed;
}

void TextFile::prepareBuffer()
{
    if (!buffer) {
        bufferSize = options.bufferSize;
        buffer = std::make_unique_for_overwrite<char[]>(bufferSize);
    }
    begin = 0;
    end = 0;
    done = 0;
}

// Fetches the next piece of input; false once the input has ended.
bool TextFile::fill()
{
    if (inputEnded)
        return false;
    Transfer got;
    while ((got = readSome(buffer.get(), bufferSize)).waiting)
        progress->step(done);
    const qsizetype count = got.count;
    done += count;
    progress->step(done);
    const auto endMark = static_cast<const char *>(std::memchr(buffer.get(), 0x1A, size_t(count)));
    begin = 0;
    end = endMark ? endMark - buffer.get() : count;
    inputEnded = endMark || count == 0;
    return end > 0;
}

void TextFile::flush()
{
    writePieces(buffer.get(), end);
    end = 0;
}

// Big texts go in pieces too, so that the progress window keeps up.
void TextFile::writePieces(const char *data, qsizetype size)
{
    for (qsizetype at = 0; at < size; at += bufferSize) {
        const qsizetype piece = qMin(bufferSize, size - at);
        writeAll(data + at, piece);
        if (writing == Writing::InPlace)
            written.add(QByteArrayView(data + at, piece));
        done += piece;
        progress->step(done);
    }
}

qint64 TextFile::openInput()
{
    SystemFile::Kind kind;
    if (const FileError error = system->openForReading(kind))
        fail(Failure::Open, error);
    qint64 size = -1;
    // Another Kelmora writing the file in place is waited for, so that no half-written table is read.
    if (kind == SystemFile::Kind::Regular) {
        if (const FileError error = lock(false, Mode::Reading))
            fail(Failure::Open, error);
        if (const FileError error = system->size(size))
            fail(Failure::Open, error);
    }
    pipe = kind == SystemFile::Kind::Pipe;
    // An endless input (/dev/zero) must end in an error, not in the system killing something;
    // a file too large for memory is known to be so before anything is read.
    memory = system->availableMemory();
    if (size < 0)
        memory = qMin(memory, MaxUnsizedInput);
    if (size > memory)
        fail(Failure::TooLarge, found(FileProblem::OutOfMemory));
    return size;
}

Transfer TextFile::readSome(char *data, qsizetype size)
{
    const Transfer got = system->read(data, size);
    if (got.error)
        fail(Failure::Read, got.error);
    if (got.waiting)
        return got;
    // A pipe nobody writes to reads as empty; that is no table, but a mistaken name.
    if (got.count == 0 && pipe && done == 0)
        fail(Failure::Open, found(FileProblem::NoReader));
    if (done + got.count > memory)
        fail(Failure::TooLarge, found(FileProblem::OutOfMemory));
    return got;
}

// Waits while another program holds the file, saying so, and saying what is done again after.
FileError TextFile::lock(bool exclusive, Mode working)
{
    bool waited = false;
    FileError error;
    while ((error = system->tryLock(exclusive)).problem == FileProblem::Busy) {
        if (!std::exchange(waited, true))
            progress->setLabel(waitingText());
        progress->step(0);
        system->pause();
    }
    if (waited)
        progress->setLabel(workingText(working));
    return error;
}
