#pragma once

#include "CellNames.h"
#include "Unit1.h"

// Puts a text in a cell of the window's table as a stored one goes in, unchecked.
inline void setCell(TForm1 &form, int ACol, int ARow, QByteArray text)
{
    form.Table.changeCells(QRect(ACol, ARow, 1, 1), {std::move(text)});
}

// Every data cell holding its own name (a1, b1, ...), as a table not yet saved,
// with nothing to undo.
inline void fillWithNames(TForm1 &form)
{
    form.Table.replace(namedRows(), QString());
    form.Table.markUnsaved();
}
