/*
 * Undo and redo step a position through one list of changes.
 */
#include "table/CellHistory.h"

#include <QtGlobal>

void CellHistory::add(CellChange change)
{
    // With 3 changes and 1 undone, done is 2, so the third goes.
    changes.resize(done);
    changes.push_back(std::move(change));
    done = changes.size();
}

void CellHistory::clear()
{
    changes.clear();
    done = 0;
}

const CellChange &CellHistory::undo()
{
    Q_ASSERT(canUndo());
    return changes[--done];
}

const CellChange &CellHistory::redo()
{
    Q_ASSERT(canRedo());
    return changes[done++];
}
