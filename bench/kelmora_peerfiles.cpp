// Writes the table files that Kelmora and the programs a seller might use
// instead are compared on. Run as: kelmora_peerfiles DIR
#include "BenchData.h"
#include "text/CodePage.h"

#include <QDir>
#include <QFile>

#include <cstdio>

using BenchData::MiB;
using BenchData::Table;

namespace {

// Typical rows, some cells holding what a seller does type and a spreadsheet
// or CSV reader is apt to change.
Table typicalWithAwkwardCells()
{
    Table table = BenchData::typicalRows();
    const auto text = [](const char16_t *unicode) { return CodePage932::fromUnicode(QStringView(unicode)); };
    // 髙 in the NEC-selected row, as older Windows programs wrote it.
    table[0][0] = "\xEE\xE0" + text(u"島屋の紙袋");
    table[1][1] = "0980";
    table[2][1] = "1234567890123456789";
    table[3][0] = "=1+1";
    table[4][0] = text(u"  中古 カメラ");
    table[5][0] = text(u"19\" モニター");
    table[6][6] = text(u"済,追跡番号 1234-5678");
    return table;
}

void write(const QString &path, const Table &table)
{
    QFile file(path);
    const QByteArray bytes = BenchData::fileBytes(table);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(bytes) != bytes.size())
        qFatal("cannot write %s", qPrintable(path));
}

} // namespace

int main(int argc, char *argv[])
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s DIR\n", argv[0]);
        return 2;
    }
    const QDir dir(QFile::decodeName(argv[1]));
    write(dir.filePath(QStringLiteral("typical.txt")), typicalWithAwkwardCells());
    write(dir.filePath(QStringLiteral("spread8MiB.txt")), BenchData::spreadOverCells(8 * MiB));
    write(dir.filePath(QStringLiteral("spread64MiB.txt")), BenchData::spreadOverCells(64 * MiB));
    return 0;
}
