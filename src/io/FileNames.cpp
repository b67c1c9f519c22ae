#include "io/FileNames.h"

#include <QFileInfo>
#include <QRegularExpression>

bool IsOtherExistingFile(const QString &FileName, const QString &other)
{
    const QFileInfo file(FileName);
    return file.isFile() && (other.isEmpty() || file != QFileInfo(other));
}

FileProblem WindowsNameProblem(const QString &FileName)
{
    const QString name = FileName.section(QRegularExpression(QStringLiteral("[/\\\\]")), -1);
    if (name.endsWith(u' ') || name.endsWith(u'.'))
        return FileProblem::TrailingSpaceOrDot;
    // Spaces before the extension do not make it another name.
    static const QRegularExpression device(QStringLiteral("^(CON|PRN|AUX|NUL|COM[1-9]|LPT[1-9]) *(\\..*)?$"),
                                           QRegularExpression::CaseInsensitiveOption);
    return device.match(name).hasMatch() ? FileProblem::ReservedName : FileProblem::None;
}

bool IsFolder(const QString &FileName)
{
    return QFileInfo(FileName).isDir();
}
