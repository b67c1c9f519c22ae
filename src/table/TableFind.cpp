/*
 * Searches the cells as one ring, turning the 1-based point into a flat index and back; progress
 * counts cell bytes.
 */
#include "table/TableFind.h"

#include "io/FileProgress.h"
#include "table/TableMessages.h"
#include "table/TableShape.h"
#include "text/LooseMatch.h"

std::optional<QPoint> FindCell(const QByteArrayList &cells, QStringView text, QPoint from, bool down,
                               FileProgress &progress)
{
    const LooseMatch sought(text);
    if (sought.isEmpty())
        return std::nullopt;
    qint64 total = 0;
    for (const QByteArray &cell : cells)
        total += cell.size();
    progress.start(TableMessages::finding(), total);
    progress.setCancellable(true);
    const int count = int(cells.size());
    const int start = (from.y() - 1) * TableCols + from.x() - 1;
    qint64 done = 0;
    for (int step = 1; step <= count; ++step) {
        // Adding count - step keeps the sum from going negative: upwards from column 1, row 1 of
        // 693 cells, step 1 gives 692, column 7 of row 99.
        const int at = (start + (down ? step : count - step)) % count;
        if (sought.foundIn(cells[at]))
            return QPoint(at % TableCols + 1, at / TableCols + 1);
        done += cells[at].size();
        progress.step(done);
    }
    return std::nullopt;
}
