#pragma once

#include <QByteArrayList>
#include <QRect>

#include <vector>

// One change of a block of cells (x the column, y the row), with the
// block's texts before and after it, row by row.
struct CellChange
{
    QRect block;
    QByteArrayList before, after;
};

// The changes of a table's cells that can be undone and redone. The texts are
// shared with the cells, so a step costs no copy of what they hold.
class CellHistory
{
public:
    // A new change drops the changes that could be redone.
    void add(CellChange change);
    void clear();

    bool canUndo() const { return done > 0; }
    bool canRedo() const { return done < changes.size(); }
    // The change to take back, or to make again.
    const CellChange &undo();
    const CellChange &redo();

private:
    std::vector<CellChange> changes;
    // Changes before this one are done; those from it on can be redone.
    size_t done = 0;
};
