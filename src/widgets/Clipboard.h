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

private:
    QList<QStringList> texts;
    QList<QByteArrayList> bytes;
};

// The clipboard carries cells as spreadsheets exchange them: tab-separated
// text, in which byte 5C shows as the yen sign, as the cells show it. Beside
// that text goes the cells' own code page 932 bytes, so that pasting the
// cells here, in this program or another run of it, gives back the very bytes
// copied, even those no Unicode text tells apart.
namespace Clipboard {

void setCells(const QList<QByteArrayList> &rows);
bool hasText();
ClipboardCells cells();

} // namespace Clipboard
