#pragma once

#include <QByteArrayList>
#include <QList>
#include <QStringList>

// A block of cells taken from the clipboard, row by row. A row may be shorter
// than the block's widest; the cells it lacks are empty.
class ClipboardCells
{
public:
    // The clipboard's text, or the bytes a copy of cells put there with it.
    explicit ClipboardCells(QList<QStringList> texts) : texts(std::move(texts)) { }
    explicit ClipboardCells(QList<QByteArrayList> bytes) : bytes(std::move(bytes)) { }

    int rowCount() const;
    int colCount() const;
    // The code page 932 text of a cell of the block. Throws EConvertError naming a
    // character code page 932 lacks.
    QByteArray cell(int row, int col) const;
    // Whether the block came as the very bytes of cells, not as text.
    bool isCellBytes() const { return !bytes.isEmpty(); }

private:
    QList<QStringList> texts;
    QList<QByteArrayList> bytes;
};
