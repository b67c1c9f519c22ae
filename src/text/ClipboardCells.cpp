/*
 * Measures a clipboard block first and splits it only if it fits the largest size given. Text and
 * cell bytes are kept in separate lists, and cellBytes tells cell() which one to read. Bytes are
 * handed out as they came, while text is encoded cell by cell when asked for.
 */
#include "text/ClipboardCells.h"

#include "base/Exceptions.h"
#include "text/CodePage.h"
#include "text/TabSeparated.h"

#include <algorithm>

namespace {

template <class Rows>
QSize sizeOf(const Rows &rows)
{
    qsizetype cols = 0;
    for (const auto &row : rows)
        cols = std::max(cols, row.size());
    return QSize(int(cols), int(rows.size()));
}

// Measured before it is split, since splitting a text of many small cells
// takes many times its size.
template <class View>
QSize measured(View text)
{
    if (text.size() > ClipboardCells::MaxSize)
        throw EConvertError(QStringLiteral("クリップボードの内容は大きすぎて貼り付けられません: メモリが不足しています\n\n"
                                           "表は変わっていません。"));
    return TabSeparated::measure(text);
}

bool within(QSize size, QSize largest)
{
    return size.width() <= largest.width() && size.height() <= largest.height();
}

} // namespace

ClipboardCells::ClipboardCells(QStringView text, QSize largest) : cellBytes(false), size(measured(text))
{
    // A larger block keeps its measured size but leaves the list empty.
    if (within(size, largest))
        texts = TabSeparated::split(text);
}

ClipboardCells::ClipboardCells(QByteArrayView bytes, QSize largest) : cellBytes(true), size(measured(bytes))
{
    if (within(size, largest))
        this->bytes = TabSeparated::split(bytes);
}

// The member texts is declared before size and so is set first; sizeOf must read the member, the
// parameter having been moved from.
ClipboardCells::ClipboardCells(QList<QStringList> texts)
    : texts(std::move(texts)), cellBytes(false), size(sizeOf(this->texts))
{
}

ClipboardCells::ClipboardCells(QList<QByteArrayList> bytes)
    : bytes(std::move(bytes)), cellBytes(true), size(sizeOf(this->bytes))
{
}

QByteArray ClipboardCells::cell(int row, int col) const
{
    Q_ASSERT(row < size.height() && col < size.width());
    // value() gives an empty cell past a short row's end, as for col 2 in a row of two.
    if (cellBytes)
        return bytes.at(row).value(col);
    return CodePage932::fromUnicode(texts.at(row).value(col));
}
