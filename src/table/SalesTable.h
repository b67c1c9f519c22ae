#pragma once

#include "table/CellHistory.h"
#include "table/TableFile.h"
#include "table/TableShape.h"

#include <QByteArrayList>
#include <QObject>
#include <QRect>
#include <QString>

// The sales table as a document: its data cells as code page 932 bytes, the file it
// belongs to, whether it holds changes not in that file, and the changes that can be
// undone and redone. Cells are named as a window shows them: columns 1 to TableCols,
// rows 1 to TableRows. Whoever shows the table follows cellsChanged and stateChanged.
class SalesTable : public QObject
{
    Q_OBJECT

public:
    SalesTable();

    QByteArray cell(int ACol, int ARow) const;
    // The data cells row by row; they share their bytes with the table's.
    const QByteArrayList &cells() const { return data; }
    // A block of cells (x the column, y the row), row by row.
    QByteArrayList cellsIn(const QRect &block) const;

    // Writes a block of cells as one step that can be undone; a block written as it was
    // is no step. The texts are not checked: see CellRules.h.
    void changeCells(const QRect &block, QByteArrayList texts);
    bool canUndo() const { return history.canUndo(); }
    bool canRedo() const { return history.canRedo(); }
    // The block the change took back or made again.
    QRect undo();
    QRect redo();

    // The file the table was loaded from or saved to; empty while it has none.
    QString fileName() const { return file; }
    // Changed is what a save would write differently: a text stored back as it was is no
    // change.
    bool isChanged() const;

    // The table now holds what the file holds, its history gone.
    void replace(TableRowList rows, const QString &fileName);
    // The table was written to the file, which is its own from now on.
    void keepAsSaved(const QString &fileName);
    // The table stands for the file but differs from what it holds.
    void markUnsaved();

signals:
    void cellsChanged(const QRect &block);
    // The file or whether the table holds changes may have changed.
    void stateChanged();

private:
    void setCells(const QRect &block, const QByteArrayList &texts);

    QByteArrayList data;
    // The data cells as they were last loaded or saved (empty at start), sharing their
    // bytes with the cells that have not changed since, or none when the file holds
    // something else; and the file they were loaded from or saved to.
    QByteArrayList saved;
    QString file;
    CellHistory history;
};
