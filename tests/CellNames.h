#pragma once

#include "table/TableShape.h"

#include <QByteArrayList>
#include <QList>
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

// Every data cell holding its own name, row by row: a1, b1, ...
inline QList<QByteArrayList> namedRows()
{
    QList<QByteArrayList> rows;
    for (int ARow = 1; ARow <= TableRows; ++ARow) {
        QByteArrayList names;
        for (int ACol = 1; ACol <= TableCols; ++ACol)
            names.append(cellName(ACol, ARow).toLatin1());
        rows.append(names);
    }
    return rows;
}
