#include "TextFile.h"

#include "Exceptions.h"

#include <QFile>
#include <QRandomGenerator>

#include <cerrno>
#include <climits>
#include <cstring>
#include <utility>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// The kernel gives up on a chain of symbolic links at this length, too.
constexpr int MaxSymlinks = 40;

// O_EXCL refuses a name already taken; a fresh random name gets past that, but a file system
// that refuses every name must not keep us looping.
constexpr int MaxTempAttempts = 100;

class FileDescriptor
{
public:
    explicit FileDescriptor(int fd) : fd(fd) { }
    ~FileDescriptor()
    {
        if (fd >= 0)
            ::close(fd);
    }
    Q_DISABLE_COPY_MOVE(FileDescriptor)

    const int fd;
};

// QByteArray::append() moves a growing array into a new block; resize() lets realloc() grow it
// in place, which for a field spanning many pieces saves copying it over and over.
void appendPiece(QByteArray &field, const char *piece, qsizetype size)
{
    const qsizetype oldSize = field.size();
    field.resize(oldSize + size);
    std::memcpy(field.data() + oldSize, piece, size_t(size));
}

} // namespace

TextFile::TextFile(QString fileName)
    : m_fileName(std::move(fileName)), m_path(QFile::encodeName(m_fileName))
{
}

TextFile::~TextFile()
{
    abandon();
}

void TextFile::rewrite()
{
    abandon();

    // Symbolic links are followed here rather than by the kernel: the link has
    // to stay and the file it names is what gets replaced.
    QByteArray target = m_path;
    struct stat status;
    bool exists = true;
    for (int links = 0;; ++links) {
        if (::lstat(target.constData(), &status) != 0) {
            if (errno != ENOENT)
                fail(Failure::Create, errno);
            exists = false;
            break;
        }
        if (!S_ISLNK(status.st_mode))
            break;
        if (links == MaxSymlinks)
            fail(Failure::Create, ELOOP);
        char link[PATH_MAX];
        const ssize_t length = ::readlink(target.constData(), link, sizeof link);
        if (length < 0)
            fail(Failure::Create, errno);
        if (length == sizeof link)
            fail(Failure::Create, ENAMETOOLONG);
        const QByteArray linked(link, length);
        target = linked.startsWith('/') ? linked : target.left(target.lastIndexOf('/') + 1) + linked;
    }
    const QByteArray directory = target.left(target.lastIndexOf('/') + 1);

    if (exists && S_ISDIR(status.st_mode))
        fail(Failure::Create, EISDIR);

    if (exists && !S_ISREG(status.st_mode)) {
        // A device or a pipe cannot be replaced by a new file; it takes the bytes directly.
        m_fd = ::open(target.constData(), O_WRONLY | O_TRUNC | O_CLOEXEC);
        if (m_fd < 0)
            fail(Failure::Create, errno);
    } else {
        // Replacing needs only a writable folder; a read-only file must still refuse, as it would
        // refuse being overwritten.
        if (exists && ::faccessat(AT_FDCWD, target.constData(), W_OK, AT_EACCESS) != 0)
            fail(Failure::Create, errno);
        for (int attempt = 1;; ++attempt) {
            const QByteArray temp = directory + ".kelmora-"
                    + QByteArray::number(QRandomGenerator::system()->generate64(), 16) + ".tmp";
            // 0666 lets the umask and a default ACL of the folder decide a new file's permissions.
            m_fd = ::open(temp.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
            if (m_fd >= 0) {
                m_tempPath = temp;
                break;
            }
            if (errno != EEXIST || attempt == MaxTempAttempts)
                fail(Failure::Create, errno);
        }
        m_targetPath = target;
        m_dirPath = directory.isEmpty() ? QByteArray(".") : directory;
        m_targetMode = exists ? std::optional<mode_t>(status.st_mode & 07777) : std::nullopt;
    }
    m_mode = Mode::Writing;
    prepareBuffer();
}

void TextFile::reset()
{
    abandon();
    m_fd = ::open(m_path.constData(), O_RDONLY | O_CLOEXEC);
    if (m_fd < 0)
        fail(Failure::Open, errno);
    m_mode = Mode::Reading;
    m_inputEnded = false;
    m_skipLineFeed = false;
    prepareBuffer();
}

void TextFile::write(QByteArrayView text)
{
    Q_ASSERT(m_mode == Mode::Writing);
    if (text.isEmpty())
        return;
    if (m_end + text.size() > BufferSize) {
        flush();
        // Big pieces skip the buffer: copying them would only cost time.
        if (text.size() >= BufferSize) {
            writeAll(text.data(), text.size());
            return;
        }
    }
    std::memcpy(m_buffer.get() + m_end, text.data(), size_t(text.size()));
    m_end += text.size();
}

void TextFile::writeLineEnd()
{
    write("\r\n");
}

QByteArray TextFile::readLine()
{
    return readLine('\0', 1).takeFirst();
}

QByteArrayList TextFile::readLine(char separator, qsizetype maxFields)
{
    Q_ASSERT(m_mode == Mode::Reading);
    Q_ASSERT(maxFields >= 1);
    QByteArrayList fields;
    fields.reserve(maxFields);
    QByteArray field;
    // A field that fits in one piece gets exactly its size; only a longer one grows.
    const auto take = [&field](const char *from, const char *to) {
        if (field.isEmpty())
            field = QByteArray(from, to - from);
        else
            appendPiece(field, from, to - from);
    };
    for (;;) {
        if (m_begin == m_end && !fill())
            break;
        if (std::exchange(m_skipLineFeed, false) && m_buffer[m_begin] == '\n') {
            ++m_begin;
            continue;
        }
        const char *piece = m_buffer.get() + m_begin;
        const auto cr = static_cast<const char *>(std::memchr(piece, '\r', size_t(m_end - m_begin)));
        const char *const end = cr ? cr : m_buffer.get() + m_end;
        while (fields.size() < maxFields - 1) {
            const auto found = static_cast<const char *>(std::memchr(piece, separator, size_t(end - piece)));
            if (!found)
                break;
            take(piece, found);
            fields.append(std::exchange(field, QByteArray()));
            piece = found + 1;
        }
        take(piece, end);
        m_begin = end - m_buffer.get();
        if (cr) {
            ++m_begin;
            m_skipLineFeed = true;
            break;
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
    if (m_mode == Mode::Writing)
        commit();
    abandon();
}

[[noreturn]] void TextFile::fail(Failure failure, int error)
{
    abandon();
    QString format;
    switch (failure) {
    case Failure::Open:
        format = QStringLiteral("ファイル \"%1\" を開けません: %2");
        break;
    case Failure::Create:
        format = QStringLiteral("ファイル \"%1\" を作成できません: %2");
        break;
    case Failure::Write:
        format = QStringLiteral("ファイル \"%1\" に書き込めません: %2");
        break;
    case Failure::Read:
        format = QStringLiteral("ファイル \"%1\" を読み込めません: %2");
        break;
    case Failure::Save:
        format = QStringLiteral("ファイル \"%1\" を保存できません: %2");
        break;
    }
    throw EInOutError(error, format.arg(m_fileName, QString::fromLocal8Bit(std::strerror(error))));
}

void TextFile::abandon() noexcept
{
    if (m_fd >= 0)
        ::close(m_fd);
    m_fd = -1;
    if (!m_tempPath.isEmpty())
        ::unlink(m_tempPath.constData());
    m_tempPath.clear();
    m_mode = Mode::Closed;
}

void TextFile::prepareBuffer()
{
    if (!m_buffer)
        m_buffer = std::make_unique_for_overwrite<char[]>(BufferSize);
    m_begin = 0;
    m_end = 0;
}

// Fetches the next piece of input; false once the input has ended.
bool TextFile::fill()
{
    if (m_inputEnded)
        return false;
    ssize_t count;
    do {
        count = ::read(m_fd, m_buffer.get(), BufferSize);
    } while (count < 0 && errno == EINTR);
    if (count < 0)
        fail(Failure::Read, errno);
    const auto endMark = static_cast<const char *>(std::memchr(m_buffer.get(), 0x1A, size_t(count)));
    m_begin = 0;
    m_end = endMark ? endMark - m_buffer.get() : count;
    m_inputEnded = endMark || count == 0;
    return m_end > 0;
}

void TextFile::flush()
{
    writeAll(m_buffer.get(), m_end);
    m_end = 0;
}

void TextFile::writeAll(const char *data, qsizetype size)
{
    while (size > 0) {
        const ssize_t count = ::write(m_fd, data, size_t(size));
        if (count < 0 && errno == EINTR)
            continue;
        // A write that takes nothing would loop for ever; a full device is what causes it.
        if (count <= 0)
            fail(Failure::Write, count < 0 ? errno : ENOSPC);
        data += count;
        size -= count;
    }
}

void TextFile::commit()
{
    flush();
    if (m_tempPath.isEmpty()) {
        if (::close(std::exchange(m_fd, -1)) != 0)
            fail(Failure::Save, errno);
        return;
    }
    if (::fsync(m_fd) != 0)
        fail(Failure::Write, errno);
    if (m_targetMode && ::fchmod(m_fd, *m_targetMode) != 0)
        fail(Failure::Save, errno);
    // Opened before the rename so that a folder we cannot sync stops the save while the old file is intact.
    const FileDescriptor directory(::open(m_dirPath.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (directory.fd < 0)
        fail(Failure::Save, errno);
    if (::close(std::exchange(m_fd, -1)) != 0)
        fail(Failure::Save, errno);
    if (::rename(m_tempPath.constData(), m_targetPath.constData()) != 0)
        fail(Failure::Save, errno);
    m_tempPath.clear();
    // Some file systems cannot sync a folder (EINVAL); the file itself is synced and in place then.
    if (::fsync(directory.fd) != 0 && errno != EINVAL)
        fail(Failure::Save, errno);
}
