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

namespace {

// Every name in the folder stays within the shortest limit a home's file system is likely to
// have (eCryptfs: 143 bytes), whatever name the user saved under: a longer name keeps its start
// and gets a hash of the whole in place of the rest.
constexpr qsizetype MaxNameBytes = 100;
constexpr qsizetype HashChars = 8;

const QString RecordSuffix = QStringLiteral(".path");

QString fullName(const QString &fileName)
{
    return QDir::cleanPath(QFileInfo(fileName).absoluteFilePath());
}

// By name, or as the same file under another (QFileInfo's own comparison takes any two missing
// files for one).
bool sameFile(const QString &recorded, const QString &fullName)
{
    if (recorded == fullName)
        return true;
    const QString canonical = QFileInfo(recorded).canonicalFilePath();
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

// Each record in the folder with the copy beside it, whole or not.
template <typename Visit>
void forEachRecord(Visit visit)
{
    QString folder;
    if (recoveryFolder(folder))
        return;
    const QDir recovery(folder);
    // Matched by hand, not by a name filter: this runs on the file work's thread too, where the
    // filter's regular expression leaves a thread-local JIT stack behind (see WindowsNameProblem).
    for (const QString &name : recovery.entryList(QDir::Files | QDir::Hidden | QDir::System)) {
        if (name.endsWith(RecordSuffix))
            visit(recovery.filePath(name).chopped(RecordSuffix.size()), readRecord(recovery.filePath(name)));
    }
}

} // namespace

FileError recoveryFolder(QString &folder)
{
    const FileError error = userDataFolder(folder);
    folder += u'/' + QCoreApplication::applicationName() + QStringLiteral("/recovery");
    return error;
}

FileError makeRecoveryFolder(QString &folder)
{
    const FileError error = recoveryFolder(folder);
    return error ? error : makePrivateFolder(folder);
}

QString recoveryCopyStem(const QString &folder, const QString &fileName)
{
    return folder + u'/' + shortName(QFileInfo(fileName).fileName()) + u'.'
            + QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-HHmmss"));
}

FileError recordRecoveryCopy(const QString &copy, const QString &fileName)
{
    return writeNewFile(copy + RecordSuffix, fullName(fileName));
}

void removeRecoveryCopy(const QString &copy) noexcept
{
    QFile::remove(copy);
    QFile::remove(copy + QLatin1String(PartialCopySuffix));
    QFile::remove(copy + RecordSuffix);
}

void removeRecoveryCopiesOf(const QString &fileName) noexcept
{
    const QString file = fullName(fileName);
    forEachRecord([&file](const QString &copy, const QString &recorded) {
        if (sameFile(recorded, file))
            removeRecoveryCopy(copy);
    });
}

QList<RecoveryCopy> FindRecoveryCopies(const QString &fileName)
{
    const QString file = fileName.isEmpty() ? QString() : fullName(fileName);
    QList<RecoveryCopy> copies;
    forEachRecord([&](const QString &copy, const QString &recorded) {
        const QFileInfo whole(copy);
        if (whole.isFile() && !recorded.isEmpty() && (file.isEmpty() || sameFile(recorded, file)))
            copies.append({ copy, recorded, whole.lastModified() });
    });
    std::ranges::sort(copies, std::ranges::greater(), &RecoveryCopy::made);
    return copies;
}

void DeleteRecoveryCopy(const RecoveryCopy &copy)
{
    removeRecoveryCopy(copy.copy);
    if (QFileInfo::exists(copy.copy))
        throw EInOutError(0, QStringLiteral("控え \"%1\" を削除できません。").arg(QDir::toNativeSeparators(copy.copy)));
}

QString RecoveryCopy::description() const
{
    return QStringLiteral("ファイル \"%1\" の保存が途中で止まりました。保存する前の内容の控えが \"%2\" に残っています"
                          "（%3 に作成）。")
            .arg(QDir::toNativeSeparators(file), QDir::toNativeSeparators(copy),
                 made.toString(QStringLiteral("yyyy/MM/dd HH:mm:ss")));
}
