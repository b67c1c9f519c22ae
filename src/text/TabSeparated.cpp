#include "text/TabSeparated.h"

#include <algorithm>
#include <utility>

namespace TabSeparated {

namespace {

template <class Char>
bool endsCell(Char c)
{
    return c == '\t' || c == '\r' || c == '\n';
}

template <class Text>
bool needsQuotes(const Text &cell)
{
    return std::ranges::any_of(cell, [](auto c) { return endsCell(c) || c == '"'; });
}

template <class Text, class Rows>
Text joinRows(const Rows &rows)
{
    // Grown step by step, megabytes of cells would be copied over and over.
    qsizetype size = 0;
    for (const auto &row : rows) {
        for (const Text &cell : row)
            size += cell.size() + 2;
    }
    Text joined;
    joined.reserve(size);
    for (qsizetype r = 0; r < rows.size(); ++r) {
        if (r > 0)
            joined += "\r\n";
        for (qsizetype c = 0; c < rows[r].size(); ++c) {
            if (c > 0)
                joined += '\t';
            const Text &cell = rows[r][c];
            if (!needsQuotes(cell)) {
                joined += cell;
                continue;
            }
            joined += '"';
            for (auto ch : cell) {
                if (ch == '"')
                    joined += '"';
                joined += ch;
            }
            joined += '"';
        }
    }
    return joined;
}

// Where the whole quoted cell opening at `at` ends, just past its closing
// quote; -1 when the cell is no whole quoted one. Each text is looked through
// about twice at most: a cell starting inside the stretch a failed quote
// looked through starts with a run of quotes that ends it at once.
template <class View>
qsizetype quotedEnd(View text, qsizetype at)
{
    const qsizetype end = text.size();
    for (qsizetype i = at + 1; i < end; ++i) {
        if (text[i] != '"')
            continue;
        if (i + 1 < end && text[i + 1] == '"') {
            ++i;
            continue;
        }
        return i + 1 == end || endsCell(text[i + 1]) ? i + 1 : -1;
    }
    return -1;
}

// Reads the text cell by cell: cell(view, quoted) with a cell's text (inside
// its quotes, the quotes still doubled, when quoted), rowEnd() after a row's last.
template <class View, class Cell, class RowEnd>
void read(View text, Cell cell, RowEnd rowEnd)
{
    const qsizetype end = text.size();
    qsizetype at = 0;
    while (true) {
        const qsizetype quoted = at < end && text[at] == '"' ? quotedEnd(text, at) : -1;
        if (quoted >= 0) {
            cell(text.sliced(at + 1, quoted - at - 2), true);
            at = quoted;
        } else {
            const qsizetype from = at;
            while (at < end && !endsCell(text[at]))
                ++at;
            cell(text.sliced(from, at - from), false);
        }
        if (at == end) {
            rowEnd();
            return;
        }
        if (text[at] == '\t') {
            ++at;
            continue;
        }
        at += (text[at] == '\r' && at + 1 < end && text[at + 1] == '\n') ? 2 : 1;
        rowEnd();
        if (at == end)
            return;
    }
}

// The text inside a whole quoted cell, its doubled quotes single again.
template <class Text, class View>
Text unquoted(View inside)
{
    Text text;
    text.reserve(inside.size());
    qsizetype from = 0;
    for (qsizetype at = 0; at < inside.size(); ++at) {
        if (inside[at] == '"') {
            text.append(inside.sliced(from, at + 1 - from));
            from = ++at + 1;
        }
    }
    text.append(inside.sliced(from));
    return text;
}

template <class Text, class View, class Rows>
Rows splitRows(View text)
{
    Rows rows;
    typename Rows::value_type row;
    read(
        text,
        [&](View cell, bool quoted) { row.append(quoted ? unquoted<Text>(cell) : Text(cell.data(), cell.size())); },
        [&] { rows.append(std::exchange(row, {})); });
    return rows;
}

template <class View>
QSize measureRows(View text)
{
    int rows = 0, cols = 0, widest = 0;
    read(
        text, [&](View, bool) { ++cols; },
        [&] {
            ++rows;
            widest = std::max(widest, std::exchange(cols, 0));
        });
    return QSize(widest, rows);
}

} // namespace

QString join(const QList<QStringList> &rows)
{
    return joinRows<QString>(rows);
}

QByteArray join(const QList<QByteArrayList> &rows)
{
    return joinRows<QByteArray>(rows);
}

QList<QStringList> split(QStringView text)
{
    return splitRows<QString, QStringView, QList<QStringList>>(text);
}

QList<QByteArrayList> split(QByteArrayView text)
{
    return splitRows<QByteArray, QByteArrayView, QList<QByteArrayList>>(text);
}

QSize measure(QStringView text)
{
    return measureRows(text);
}

QSize measure(QByteArrayView text)
{
    return measureRows(text);
}

} // namespace TabSeparated
