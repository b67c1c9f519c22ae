// Any bytes must load without a crash, and what a load puts in the table must
// come back unchanged from a save and a second load.

#include "ScratchFolder.h"
#include "io/FileProgress.h"
#include "table/TableFile.h"
#include "table/TableShape.h"

#include <QFile>

#include <cstdint>
#include <cstdio>
#include <cstdlib>

namespace {

// The files are made once and shared by every input.
QString inputPath;
QString savedPath;

// The data cells a load puts in the table, row by row, the rows after the file's empty.
QByteArrayList load(const QString &path)
{
    FileProgress progress;
    QByteArrayList cells;
    for (const QByteArrayList &row : ReadTableFile(path, progress).rows)
        cells += row;
    cells.resize(TableCells);
    return cells;
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    inputPath = scratchFile(QStringLiteral("input.csv"));
    savedPath = scratchFile(QStringLiteral("saved.csv"));
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    {
        QFile file(inputPath);
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)
            || file.write(reinterpret_cast<const char *>(data), qint64(size)) != qint64(size))
            qFatal("cannot write %s", qPrintable(inputPath));
    }
    const QByteArrayList loaded = load(inputPath);
    FileProgress progress;
    WriteTableFile(savedPath, loaded, progress);
    const QByteArrayList reloaded = load(savedPath);
    for (int i = 0; i < TableCells; ++i) {
        if (reloaded[i] != loaded[i]) {
            std::fprintf(stderr, "cell (%d, %d) changed from \"%s\" to \"%s\" by a save and a load\n",
                         i % TableCols + 1, i / TableCols + 1, loaded[i].toPercentEncoding().constData(),
                         reloaded[i].toPercentEncoding().constData());
            std::abort();
        }
    }
    return 0;
}
