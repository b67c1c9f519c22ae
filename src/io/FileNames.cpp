#include "io/FileNames.h"

#include <QFileInfo>

#include <algorithm>

bool IsOtherExistingFile(const QString &FileName, const QString &other)
{
    const QFileInfo file(FileName);
    return file.isFile() && (other.isEmpty() || file != QFileInfo(other));
}

// Plain string work: this runs on the file work's thread, where a regular expression leaves a
// thread-local JIT stack behind; freeing it as the thread ended crashed or hung a MinGW build.
FileProblem WindowsNameProblem(const QString &FileName)
{
    const bool drive = FileName.size() >= 2 && FileName[1] == u':' && FileName[0].isLetter();
    if (FileName.indexOf(u':', drive ? 2 : 0) >= 0)
        return FileProblem::DataStream;
    const qsizetype slash = std::max(FileName.lastIndexOf(u'/'), FileName.lastIndexOf(u'\\'));
    const QStringView name = QStringView(FileName).sliced(slash + 1);
    if (name.endsWith(u' ') || name.endsWith(u'.'))
        return FileProblem::TrailingSpaceOrDot;
    const qsizetype dot = name.indexOf(u'.');
    QStringView stem = dot < 0 ? name : name.first(dot);
    // Spaces before the extension do not make it another name.
    while (stem.endsWith(u' '))
        stem.chop(1);
    const auto is = [&stem](QStringView device) { return stem.compare(device, Qt::CaseInsensitive) == 0; };
    const auto numbered = [&stem](QStringView device) {
        return stem.size() == 4 && stem.startsWith(device, Qt::CaseInsensitive) && stem[3] >= u'1'
                && stem[3] <= u'9';
    };
    if (is(u"CON") || is(u"PRN") || is(u"AUX") || is(u"NUL") || numbered(u"COM") || numbered(u"LPT"))
        return FileProblem::ReservedName;
    return FileProblem::None;
}

bool IsFolder(const QString &FileName)
{
    return QFileInfo(FileName).isDir();
}

bool IsDevicePath(const QString &FileName)
{
    const auto isSlash = [&FileName](qsizetype i) { return FileName[i] == u'\\' || FileName[i] == u'/'; };
    return FileName.size() > 4 && isSlash(0) && isSlash(1) && FileName[2] == u'.' && isSlash(3);
}
