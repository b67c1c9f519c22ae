#pragma once

#include <QByteArrayList>
#include <QPoint>
#include <QStringView>

#include <optional>

class FileProgress;

// The next data cell holding the text loosely (see LooseMatch), from the cell after `from`
// on, left to right and row by row (right to left and upwards when not down), round past
// the end; `from` itself comes last. cells are the table's data cells row by row. A long
// search reports to progress, which may stop it with EAbort.
std::optional<QPoint> FindCell(const QByteArrayList &cells, QStringView text, QPoint from, bool down,
                               FileProgress &progress);
