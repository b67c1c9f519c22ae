#include "text/TabSeparated.h"

namespace TabSeparated {

namespace {

template <class Text>
bool needsQuotes(const Text &cell)
{
    for (auto c : cell) {
        if (c == '\t' || c == '\r' || c == '\n' || c == '"')
            return true;
    }
    return false;
}

template <class Text, class Rows>
Text joinRows(const Rows &rows)
{
    Text joined;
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

template <class Text, class View, class Rows>
Rows splitRows(View text)
{
    Rows rows;
    typename Rows::value_type row;
    Text cell;
    qsizetype at = 0;
    const qsizetype end = text.size();
    const auto endRow = [&] {
        row.append(std::exchange(cell, Text()));
        rows.append(std::exchange(row, {}));
    };
    while (true) {
        // A quote opens a quoted cell only at the cell's start; elsewhere it is text.
        if (at < end && text[at] == '"') {
            ++at;
            while (at < end) {
                if (text[at] == '"') {
                    if (at + 1 < end && text[at + 1] == '"') {
                        cell += '"';
                        at += 2;
                        continue;
                    }
                    ++at;
                    break;
                }
                cell += text[at++];
            }
        }
        qsizetype from = at;
        while (at < end && text[at] != '\t' && text[at] != '\r' && text[at] != '\n')
            ++at;
        cell.append(text.sliced(from, at - from));
        if (at == end) {
            endRow();
            break;
        }
        if (text[at] == '\t') {
            row.append(std::exchange(cell, Text()));
            ++at;
            continue;
        }
        at += (text[at] == '\r' && at + 1 < end && text[at + 1] == '\n') ? 2 : 1;
        endRow();
        if (at == end)
            break;
    }
    return rows;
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

} // namespace TabSeparated
