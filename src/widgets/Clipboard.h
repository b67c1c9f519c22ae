#pragma once

#include "text/ClipboardCells.h"

#include <QByteArrayList>
#include <QList>

// The clipboard carries cells as spreadsheets exchange them: tab-separated
// text, in which byte 5C shows as the yen sign, as the cells show it, and the
// same cells as an HTML table, which spreadsheets paste straight into cells.
// Beside them go the cells' own code page 932 bytes, so that pasting the cells
// here, in this program or another run of it, gives back the very bytes
// copied, even those no Unicode text tells apart. A paste takes those bytes,
// or else the text; never the HTML.
namespace Clipboard {

void setCells(const QList<QByteArrayList> &rows);
bool hasText();
// Throws EConvertError for more than ClipboardCells::MaxSize; a block larger
// than `largest` is only measured.
ClipboardCells cells(QSize largest);

} // namespace Clipboard
