#include "table/TableFile.h"

#include "io/TextFile.h"
#include "table/TableShape.h"

#include <algorithm>

TableRowList ReadTableFile(const QString &fileName, FileProgress &progress)
{
    TableRowList rows;
    TextFile file(fileName, {.progress = &progress});
    file.openForReading();
    while (rows.size() < TableRows) {
        QByteArrayList fields = file.readLine(',', TableCols);
        if (fields.size() == 1 && fields.first().isEmpty())
            break;
        while (fields.size() < TableCols)
            fields.insert(fields.size() - 1, QByteArray());
        rows.append(std::move(fields));
    }
    file.close();
    return rows;
}

void WriteTableFile(const QString &fileName, const QByteArrayList &cells, FileProgress &progress)
{
    TextFile file(fileName, {.progress = &progress});
    file.rewrite();
    for (qsizetype i = 0; i < cells.size(); ++i) {
        if (i % TableCols > 0)
            file.write(",");
        file.write(cells[i]);
        if (i % TableCols == TableCols - 1)
            file.writeLineEnd();
    }
    file.close();
}

bool LooksLikeUtf8(const TableRowList &rows)
{
    if (!rows.isEmpty() && rows.first().first().startsWith("\xEF\xBB\xBF"))
        return true;
    bool beyondAscii = false;
    for (const QByteArrayList &row : rows) {
        for (const QByteArray &cell : row) {
            if (!cell.isValidUtf8())
                return false;
            beyondAscii = beyondAscii || std::ranges::any_of(cell, [](char c) { return c & 0x80; });
        }
    }
    return beyondAscii;
}
