// Naming, finding, describing and removing the copies a save in place keeps.

#include "io/RecoveryCopies.h"

#include "base/Exceptions.h"
#include "io/RecoveryFolder.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <initializer_list>
#include <memory>

namespace {

// Every name in the folder stays within the shortest limit a home's file system is likely to
// have (eCryptfs: 143 bytes), whatever name the user saved under: a longer name keeps its start
// and gets a hash of the whole in place of the rest.
constexpr qsizetype MaxNameBytes = 100;
constexpr qsizetype HashChars = 8;

const QString RecoveryFolderName = QStringLiteral("recovery");
// What a record that could not be read is renamed to end with: said once, and kept for the user.
const QString UnreadableSuffix = QStringLiteral(".unreadable");

// The program's own folder, above the recovery folder.
QString programFolder(const QString &folder)
{
    return folder.chopped(RecoveryFolderName.size() + 1);
}

// By name, or as the same file under another name: a link, another hard link, or the file
// moved since (QFileInfo's own comparison takes any two missing files for one).
bool isOf(const RecordContents &record, const QString &fullName, std::optional<FileIdentity> identity)
{
    if (identity && record.identity == identity)
        return true;
    if (record.file == fullName)
        return true;
    const QString canonical = QFileInfo(record.file).canonicalFilePath();
    return !canonical.isEmpty() && canonical == QFileInfo(fullName).canonicalFilePath();
}

// The file's own name as the copy's starts: a byte that is no text on the system (a Shift_JIS
// name on Linux) becomes "_" there, so the copy is reached by its name alone; the record keeps
// the exact name.
QString shortName(QString name)
{
    for (qsizetype i = 0; i < name.size(); ++i) {
        const bool paired = name[i].isHighSurrogate() && i + 1 < name.size() && name[i + 1].isLowSurrogate();
        if (paired)
            ++i;
        else if (name[i].isSurrogate())
            name[i] = u'_';
    }
    if (name.toUtf8().size() <= MaxNameBytes)
        return name;
    const QString hash = QString::fromLatin1(
            QCryptographicHash::hash(name.toUtf8(), QCryptographicHash::Sha256).toHex().left(HashChars));
    qsizetype kept = name.size();
    while (kept > 0 && (name.left(kept).toUtf8().size() > MaxNameBytes - HashChars - 1 || name[kept - 1].isHighSurrogate()))
        --kept;
    return name.left(kept) + u'~' + hash;
}

// The regular file that name reaches, open for reading; none where there is no such file.
// Opening a pipe or a device could take what its other end means for someone else.
std::unique_ptr<SystemFile> openRegular(const QString &name)
{
    if (!fileIdentity(name))
        return nullptr;
    std::unique_ptr<SystemFile> file = SystemFile::forName(name);
    SystemFile::Kind kind;
    if (file->openForReading(kind) || kind != SystemFile::Kind::Regular)
        return nullptr;
    return file;
}

// Gives take what file holds, a piece at a time, until the end or until take has enough (it
// says false); false where the file cannot be read.
template <typename Take>
bool readPieces(SystemFile &file, Take take)
{
    constexpr qsizetype Piece = 1024 * 1024;
    const auto piece = std::make_unique_for_overwrite<char[]>(Piece);
    for (;;) {
        const Transfer got = file.read(piece.get(), Piece);
        if (got.error)
            return false;
        if (got.count == 0 || !take(QByteArrayView(piece.get(), got.count)))
            return true;
    }
}

// What the regular file that name reaches holds, read only where its size is one of those
// wanted: none where there is no such file, or it is of another size, or cannot be read.
std::optional<ContentCheck> contentsOf(const QString &name, std::initializer_list<qint64> sizes)
{
    const std::unique_ptr<SystemFile> file = openRegular(name);
    qint64 size = 0;
    if (!file || file->size(size) || std::ranges::find(sizes, size) == sizes.end())
        return std::nullopt;
    ContentCheck check;
    if (!readPieces(*file, [&check](QByteArrayView piece) {
            check.add(piece);
            return true;
        }))
        return std::nullopt;
    return check;
}

// A record's bytes, as many as a record may have and one more; none where it cannot be read.
std::optional<QByteArray> recordBytes(const QString &name)
{
    const std::unique_ptr<SystemFile> file = openRegular(name);
    QByteArray bytes;
    if (!file || !readPieces(*file, [&bytes](QByteArrayView piece) {
            bytes += piece.first(qMin(piece.size(), MaxRecordBytes + 1 - bytes.size()));
            return bytes.size() <= MaxRecordBytes;
        }))
        return std::nullopt;
    return bytes;
}

// Whether the file holds what the save wrote, or still what it held before: whole either way.
bool holdsWhole(const QString &file, const RecordContents &record)
{
    const std::optional<ContentCheck> now =
            contentsOf(file, { record.copy->size, record.written ? record.written->size : -1 });
    return now && (now == record.copy || now == record.written);
}

void removeCopy(const QString &copy)
{
    QFile::remove(copy);
    QFile::remove(copy + QLatin1String(PartialCopySuffix));
    QFile::remove(copy + RecordSuffix);
}

// Each record in the folder that no save holds, with the copy beside it, whole or not; and
// each that says nothing we could read.
template <typename Visit, typename Unreadable>
void forEachRecord(const QString &folder, Visit visit, Unreadable unreadable)
{
    const QDir recovery(folder);
    // Matched by hand, not by a name filter: this runs on the file work's thread, where the
    // filter's regular expression leaves a thread-local JIT stack behind (see WindowsNameProblem).
    for (const QString &name : recovery.entryList(QDir::Files | QDir::Hidden | QDir::System)) {
        if (!name.endsWith(RecordSuffix))
            continue;
        const QString path = recovery.filePath(name);
        if (heldBySave(path))
            continue;
        const std::optional<QByteArray> bytes = recordBytes(path);
        // An empty one is being begun this very moment, or its save was killed before it said anything.
        if (!bytes || bytes->isEmpty())
            continue;
        const std::optional<RecordContents> record =
                bytes->size() > MaxRecordBytes ? std::nullopt : parseRecord(*bytes);
        if (record)
            visit(path.chopped(RecordSuffix.size()), *record);
        else
            unreadable(path);
    }
}

QString setAsideText(const QString &folder, const QStringList &records)
{
    // However many there are, the message fits a screen.
    constexpr qsizetype Named = 3;
    QStringList names;
    for (const QString &record : records.first(qMin(records.size(), Named)))
        names.append(u'"' + QFileInfo(record).fileName() + u'"');
    if (records.size() > Named)
        names.append(QStringLiteral("ほか %1 件").arg(records.size() - Named));
    return QStringLiteral("保存が途中で止まったときの控えの記録に、読めないものがありました: %1\n"
                          "その控えはお知らせしません。記録は名前の最後に \"%2\" を付けて、控えはそのまま、"
                          "フォルダー \"%3\" に残してあります。")
            .arg(names.join(u'、'), UnreadableSuffix, QDir::toNativeSeparators(folder));
}

} // namespace

QString fullName(const QString &fileName)
{
    return QDir::cleanPath(QFileInfo(fileName).absoluteFilePath());
}

FileError recoveryFolder(QString &folder)
{
    const FileError error = userDataFolder(folder);
    folder += u'/' + QCoreApplication::applicationName() + u'/' + RecoveryFolderName;
    return error;
}

FileError makeRecoveryFolder(QString &folder)
{
    if (const FileError error = recoveryFolder(folder))
        return error;
    if (const FileError error = makePrivateFolder(folder))
        return error;
    return keepFolderPrivate(programFolder(folder));
}

QString recoveryCopyStem(const QString &folder, const QString &fileName)
{
    return folder + u'/' + shortName(QFileInfo(fileName).fileName()) + u'.'
            + QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-HHmmss"));
}

void removeRecoveryCopiesOf(const QString &fileName, std::optional<FileIdentity> identity) noexcept
{
    QString folder;
    if (recoveryFolder(folder))
        return;
    const QString file = fullName(fileName);
    forEachRecord(
            folder,
            [&](const QString &copy, const RecordContents &record) {
                if (isOf(record, file, identity))
                    removeCopy(copy);
            },
            [](const QString &) {});
}

FoundRecoveryCopies FindRecoveryCopies(const QString &fileName, FileProgress *progress)
{
    FileProgress unseen;
    FileProgress &shown = progress ? *progress : unseen;
    shown.start(QStringLiteral("保存が途中で止まったファイルの控えを確かめています…"), 0);
    shown.setCancellable(false);
    FoundRecoveryCopies found;
    QString folder;
    if (recoveryFolder(folder))
        return found;
    // Whatever left them open to others, they are the user's alone again before anything is read.
    keepFolderPrivate(folder);
    keepFolderPrivate(programFolder(folder));
    const QString file = fileName.isEmpty() ? QString() : fullName(fileName);
    const std::optional<FileIdentity> identity = file.isEmpty() ? std::nullopt : fileIdentity(file);
    QStringList unreadable;
    forEachRecord(
            folder,
            [&](const QString &copy, const RecordContents &record) {
                // Stopped before the file was touched: the file's next save removes what is left.
                if (!record.copy || (!file.isEmpty() && !isOf(record, file, identity)))
                    return;
                const QFileInfo whole(copy);
                // A save that had written every byte, or not yet one, left nothing to offer; nor
                // does a record whose copy has gone (removed by hand, or as its save ended).
                if (!whole.isFile() || holdsWhole(file.isEmpty() ? record.file : file, record)) {
                    removeCopy(copy);
                    return;
                }
                found.copies.append({ copy, record.file, whole.lastModified(),
                                      contentsOf(copy, { record.copy->size }) != record.copy });
            },
            [&](const QString &record) {
                if (QFile::rename(record, record + UnreadableSuffix))
                    unreadable.append(record);
            });
    std::ranges::sort(found.copies, std::ranges::greater(), &RecoveryCopy::made);
    if (!unreadable.isEmpty())
        found.setAside = setAsideText(folder, unreadable);
    return found;
}

void DeleteRecoveryCopy(const RecoveryCopy &copy)
{
    removeCopy(copy.copy);
    if (QFileInfo::exists(copy.copy))
        throw EInOutError(0, QStringLiteral("控え \"%1\" を削除できません。").arg(QDir::toNativeSeparators(copy.copy)));
}

QString RecoveryCopy::description() const
{
    QString text = QStringLiteral("ファイル \"%1\" の保存が途中で止まりました。保存する前の内容の控えが \"%2\" に残っています"
                                  "（%3 に作成）。")
                           .arg(QDir::toNativeSeparators(file), QDir::toNativeSeparators(copy),
                                made.toString(QStringLiteral("yyyy/MM/dd HH:mm:ss")));
    if (damaged)
        text += QStringLiteral("\nただし、この控えは作成したときと内容が違います。"
                               "壊れているおそれがあり、読み込んでも元の内容どおりとは限りません。");
    return text;
}
