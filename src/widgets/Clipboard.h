#pragma once

#include "text/ClipboardCells.h"

#include <QByteArrayList>
#include <QList>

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
