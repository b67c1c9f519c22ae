/*
 * Keeps the cells in one flat list, row by row, beside a second list standing for the file. Edits,
 * undo, redo and loading all write through setCells, which signals once the data is in place.
 * Whether the table is changed is found by comparing the two lists, so undoing back to the saved
 * texts makes it unchanged again.
 */
#include "table/SalesTable.h"

#include <algorithm>

namespace {

constexpr QRect WholeTable(1, 1, TableCols, TableRows);

qsizetype indexOf(int ACol, int ARow)
{
    // With 7 columns, column 2 of row 3 is at 2 * 7 + 2 - 1 = 15.
    return qsizetype(ARow - 1) * TableCols + ACol - 1;
}

} // namespace

SalesTable::SalesTable() : data(TableCells), saved(data)
{
}

QByteArray SalesTable::cell(int ACol, int ARow) const
{
    return data.at(indexOf(ACol, ARow));
}

QByteArrayList SalesTable::cellsIn(const QRect &block) const
{
    QByteArrayList texts;
    texts.reserve(qsizetype(block.width()) * block.height());
    for (int ARow = block.top(); ARow <= block.bottom(); ++ARow)
        for (int ACol = block.left(); ACol <= block.right(); ++ACol)
            texts.append(cell(ACol, ARow));
    return texts;
}

void SalesTable::setCells(const QRect &block, const QByteArrayList &texts)
{
    // The iterator is not checked, so texts must hold a text for each cell of the block.
    auto text = texts.cbegin();
    for (int ARow = block.top(); ARow <= block.bottom(); ++ARow)
        for (int ACol = block.left(); ACol <= block.right(); ++ACol)
            data[indexOf(ACol, ARow)] = *text++;
    emit cellsChanged(block);
    emit stateChanged();
}

void SalesTable::changeCells(const QRect &block, QByteArrayList texts)
{
    CellChange change {block, cellsIn(block), std::move(texts)};
    setCells(block, change.after);
    // An unchanged block must not reach add, which would drop the changes that can be redone.
    if (change.after != change.before)
        history.add(std::move(change));
}

QRect SalesTable::undo()
{
    // This refers into the history's own list, so a slot that setCells calls must not add to or
    // clear the history.
    const CellChange &change = history.undo();
    setCells(change.block, change.before);
    return change.block;
}

QRect SalesTable::redo()
{
    const CellChange &change = history.redo();
    setCells(change.block, change.after);
    return change.block;
}

// A cell not stored since shares its bytes with the saved one, however long.
bool SalesTable::isChanged() const
{
    const auto same = [](const QByteArray &cell, const QByteArray &kept) {
        return cell.isSharedWith(kept) || cell == kept;
    };
    // After markUnsaved the lengths differ, which makes the table changed whatever its cells hold.
    return !std::ranges::equal(data, saved, same);
}

void SalesTable::replace(TableRowList rows, const QString &fileName)
{
    history.clear();
    QByteArrayList texts;
    texts.reserve(TableCells);
    // Each row given must have TableCols fields; rows missing at the end become empty cells.
    for (int ARow = 1; ARow <= TableRows; ++ARow)
        for (int ACol = 1; ACol <= TableCols; ++ACol)
            texts.append(ARow <= rows.size() ? std::move(rows[ARow - 1][ACol - 1]) : QByteArray());
    // Set before setCells, so that its signals find the new file name and an unchanged table.
    file = fileName;
    saved = texts;
    setCells(WholeTable, texts);
}

void SalesTable::keepAsSaved(const QString &fileName)
{
    file = fileName;
    saved = data;
    emit stateChanged();
}

void SalesTable::markUnsaved()
{
    saved.clear();
    emit stateChanged();
}
