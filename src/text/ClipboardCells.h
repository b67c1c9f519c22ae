#pragma once

#include "base/InputLimit.h"

#include <QByteArrayList>
#include <QByteArrayView>
#include <QList>
#include <QSize>
#include <QStringList>
#include <QStringView>

// A block of cells taken from the clipboard, row by row. A row may be shorter
// than the block's widest; the cells it lacks are empty.
class ClipboardCells
{
public:
    // The most the clipboard may bring, in characters of its text or bytes of
    // cells, as an input of no known size: every character makes at least one
    // byte of a cell.
    static constexpr qsizetype MaxSize = MaxUnsizedInput;

    // The block the clipboard's tab-separated text makes, or the very bytes of
    // cells a copy put there with it. Anything over MaxSize throws EConvertError
    // before it is split. A block larger than `largest` is only measured: no
    // paste can use its cells, and a text of many small cells would take many
    // times its size as cells.
    ClipboardCells(QStringView text, QSize largest);
    ClipboardCells(QByteArrayView bytes, QSize largest);
    explicit ClipboardCells(QList<QStringList> texts);
    explicit ClipboardCells(QList<QByteArrayList> bytes);

    int rowCount() const { return size.height(); }
    int colCount() const { return size.width(); }
    // The code page 932 text of a cell of a block no larger than `largest`.
    // Throws EConvertError naming a character code page 932 lacks.
    QByteArray cell(int row, int col) const;
    // Whether the block came as the very bytes of cells, not as text.
    bool isCellBytes() const { return cellBytes; }

private:
    QList<QStringList> texts;
    QList<QByteArrayList> bytes;
    bool cellBytes;
    QSize size;
};
