// The record beside a recovery copy: what it is written as, and what a look at it finds.
//
// A record is lines, written in steps as the save goes on: the file's name and identity, then
// that the copy is whole, then what the file will hold. Each step ends in a check of every byte
// before it and is on disk before the save goes on, so that a record cut off in a step still
// says the steps before it, and one changed or replaced by other bytes says nothing.

#include "io/RecoveryFolder.h"

#include "io/FileNameBytes.h"

#include <QFile>

#include <limits>
#include <utility>

namespace {

const QByteArray Heading = QByteArrayLiteral("Kelmora recovery record\n");
constexpr char CheckKey[] = "check";
constexpr char FileKey[] = "file";
constexpr char IdentityKey[] = "identity";
constexpr char CopyKey[] = "copy";
constexpr char WrittenKey[] = "written";

QByteArray hex(quint32 value)
{
    return QByteArray::number(value, 16).rightJustified(8, '0');
}

// Control characters and the escape itself as %XX, so that any name stays on its line; every
// other byte as it is, so that the record reads as the name does.
QByteArray escaped(const QByteArray &bytes)
{
    QByteArray line;
    line.reserve(bytes.size());
    for (const char byte : bytes) {
        if (uchar(byte) < 0x20 || byte == 0x7F || byte == '%')
            line += '%' + QByteArray::number(uchar(byte), 16).rightJustified(2, '0');
        else
            line += byte;
    }
    return line;
}

QByteArray contentsLine(const char *key, const ContentCheck &check)
{
    return QByteArray(key) + ' ' + QByteArray::number(check.size) + ' ' + hex(check.crc) + '\n';
}

// The two numbers after the key, or false.
bool numbers(QByteArrayView line, quint64 &first, quint64 &second, int base)
{
    const qsizetype space = line.indexOf(' ');
    if (space < 0)
        return false;
    bool ok = false;
    bool alsoOk = false;
    first = line.first(space).toULongLong(&ok);
    second = line.sliced(space + 1).toULongLong(&alsoOk, base);
    return ok && alsoOk;
}

// Takes one line of a step into step; false where it is none of ours.
bool readLine(QByteArrayView key, QByteArrayView value, RecordContents &step)
{
    quint64 first = 0;
    quint64 second = 0;
    if (key == FileKey) {
        step.file = fileNameFromBytes(QByteArray::fromPercentEncoding(value.toByteArray()));
        return !step.file.isEmpty();
    }
    if (key == IdentityKey) {
        if (!numbers(value, first, second, 10))
            return false;
        step.identity = FileIdentity { first, second };
        return true;
    }
    if ((key == CopyKey || key == WrittenKey) && numbers(value, first, second, 16)) {
        if (first > quint64(std::numeric_limits<qint64>::max()) || second > 0xFFFFFFFFu)
            return false;
        (key == CopyKey ? step.copy : step.written) = ContentCheck { qint64(first), quint32(second) };
        return true;
    }
    return false;
}

} // namespace

std::optional<RecordContents> parseRecord(QByteArrayView bytes)
{
    if (!bytes.startsWith(Heading))
        return std::nullopt;
    ContentCheck before;  // every byte before the line read
    before.add(Heading);
    RecordContents step;
    std::optional<RecordContents> whole;
    for (qsizetype at = Heading.size(); at < bytes.size();) {
        const qsizetype end = bytes.indexOf('\n', at);
        // A step cut off as it was written says nothing.
        if (end < 0)
            break;
        const QByteArrayView line = bytes.sliced(at, end - at);
        const qsizetype space = line.indexOf(' ');
        const QByteArrayView key = space < 0 ? line : line.first(space);
        const QByteArrayView value = space < 0 ? QByteArrayView() : line.sliced(space + 1);
        if (key == CheckKey) {
            if (value != hex(before.crc))
                break;
            whole = step;
        } else if (!readLine(key, value, step)) {
            break;
        }
        before.add(bytes.sliced(at, end + 1 - at));
        at = end + 1;
    }
    if (!whole || whole->file.isEmpty())
        return std::nullopt;
    return whole;
}

RecoveryRecord::~RecoveryRecord()
{
    if (hold != -1)
        releaseHeldFile(hold);
}

FileError RecoveryRecord::begin(const QString &copy, const QString &fileName, std::optional<FileIdentity> identity)
{
    if (const FileError error = createHeldFile(copy + RecordSuffix, hold))
        return error;
    copyName = copy;
    QByteArray step = Heading + FileKey + ' ' + escaped(fileNameToBytes(fullName(fileName))) + '\n';
    if (identity)
        step += IdentityKey + (' ' + QByteArray::number(identity->volume)) + ' ' + QByteArray::number(identity->file) + '\n';
    if (const FileError error = add(step)) {
        remove();
        return error;
    }
    return {};
}

FileError RecoveryRecord::copied(const ContentCheck &copy)
{
    return add(contentsLine(CopyKey, copy));
}

FileError RecoveryRecord::writing(const ContentCheck &contents)
{
    return add(contentsLine(WrittenKey, contents));
}

FileError RecoveryRecord::add(const QByteArray &step)
{
    recorded.add(step);
    const QByteArray check = QByteArray(CheckKey) + ' ' + hex(recorded.crc) + '\n';
    recorded.add(check);
    return appendToHeldFile(hold, step + check);
}

void RecoveryRecord::remove() noexcept
{
    QFile::remove(copyName);
    QFile::remove(copyName + QLatin1String(PartialCopySuffix));
    removeHeldFile(std::exchange(hold, -1), copyName + RecordSuffix);
}
