#pragma once

#include <QByteArrayList>
#include <QPoint>
#include <QRect>

class ClipboardCells;

// Where pasted cells go and what they hold: a block goes in with its top-left cell at the
// current cell; a single value fills every highlighted cell (fill).
struct PastePlan
{
    QRect block;
    QByteArrayList texts;  // row by row
    bool fill = false;
};

// Every cell is checked first, so a paste that cannot go in whole throws EConvertError
// naming the cell, or saying how much fits, and changes nothing.
PastePlan PlanPaste(const ClipboardCells &pasted, const QRect &selection, QPoint current);
