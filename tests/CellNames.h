#pragma once

#include <QString>

#include <utility>

// Data cells by spreadsheet name: "b3" is column 2, row 3.

inline QString cellName(int col, int row)
{
    return QChar(u'a' + col - 1) + QString::number(row);
}

inline std::pair<int, int> cellAt(QStringView name)
{
    return {name.front().unicode() - u'a' + 1, name.sliced(1).toInt()};
}
