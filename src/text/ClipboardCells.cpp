#include "text/ClipboardCells.h"

#include "text/CodePage.h"

#include <algorithm>

int ClipboardCells::rowCount() const
{
    return int(bytes.isEmpty() ? texts.size() : bytes.size());
}

int ClipboardCells::colCount() const
{
    const auto widest = [](const auto &rows) {
        qsizetype cols = 0;
        for (const auto &row : rows)
            cols = std::max(cols, row.size());
        return int(cols);
    };
    return bytes.isEmpty() ? widest(texts) : widest(bytes);
}

QByteArray ClipboardCells::cell(int row, int col) const
{
    if (!bytes.isEmpty())
        return bytes.at(row).value(col);
    return CodePage932::fromUnicode(texts.at(row).value(col));
}
