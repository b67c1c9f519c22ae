/*
 * Moves the table between a file of comma-separated lines and rows of byte strings, and converts
 * rows from UTF-8 to code page 932. Reading goes on until an empty line or TableRows rows, and
 * addRow brings each row to TableCols fields, which SalesTable::replace relies on. Encoding is a
 * separate step on finished rows: the reader neither tests nor converts them.
 */
#include "table/TableFile.h"

#include "base/Exceptions.h"
#include "io/TextFile.h"
#include "table/TableMessages.h"
#include "table/TableShape.h"
#include "text/CodePage.h"

#include <algorithm>

namespace {

const QByteArray ByteOrderMark("\xEF\xBB\xBF");

// A line of fields as the table takes it: no fields at all ends the table; fewer than
// 7 leave the columns before the last one empty.
bool addRow(TableRowList &rows, QByteArrayList fields)
{
    if (fields.size() == 1 && fields.first().isEmpty())
        return false;
    // The last field stays last: "a,b" becomes a, five empty fields, b. There must be at least one
    // field to begin with.
    while (fields.size() < TableCols)
        fields.insert(fields.size() - 1, QByteArray());
    rows.append(std::move(fields));
    return true;
}

// A line cut at its first 6 commas, as TextFile cuts it.
QByteArrayList fieldsOf(QByteArrayView line)
{
    QByteArrayList fields;
    // The size is tested first, so later commas stay in the last field: "1,2,3,4,5,6,7,8" ends
    // with "7,8".
    for (qsizetype comma; fields.size() < TableCols - 1 && (comma = line.indexOf(',')) >= 0;) {
        fields.append(line.first(comma).toByteArray());
        line = line.sliced(comma + 1);
    }
    fields.append(line.toByteArray());
    return fields;
}

// Each LF-ended piece of a line as a row of its own; false once a piece ends the table.
bool addLineFeedRows(TableRowList &rows, QByteArrayView line)
{
    for (;;) {
        const qsizetype lf = line.indexOf('\n');
        // One line can add many rows, so the limit is tested for each piece and not just between
        // lines. Rows added before a false stay.
        if (rows.size() == TableRows || !addRow(rows, fieldsOf(lf < 0 ? line : line.first(lf))))
            return false;
        if (lf < 0)
            return true;
        line = line.sliced(lf + 1);
    }
}

} // namespace

TableFileContents ReadTableFile(const QString &fileName, FileProgress &progress, LineEnds ends)
{
    TableFileContents contents;
    TextFile file(fileName, {.progress = &progress});
    file.openForReading();
    bool lineEnded = false;
    while (contents.rows.size() < TableRows) {
        if (ends == LineEnds::LineFeedToo) {
            // The line comes whole, as one field, because its line feeds must be found before its
            // commas are cut.
            if (!addLineFeedRows(contents.rows, file.readLine(',', 1).first()))
                break;
        } else if (!addRow(contents.rows, file.readLine(',', TableCols))) {
            break;
        }
        lineEnded = lineEnded || file.lineEnded();
    }
    file.close();
    // A file with line feeds alone comes in as a single line: "a,b\nc,d" gives one row whose
    // second cell holds "b\nc". A line end found anywhere rules this out, as the line feed may
    // then belong to a cell.
    contents.lineFeedsOnly = ends == LineEnds::Format && !lineEnded && contents.rows.size() == 1
            && std::ranges::any_of(contents.rows.first(), [](const QByteArray &cell) { return cell.contains('\n'); });
    return contents;
}

void WriteTableFile(const QString &fileName, const QByteArrayList &cells, FileProgress &progress)
{
    TextFile file(fileName, {.progress = &progress});
    file.rewrite();
    for (qsizetype i = 0; i < cells.size(); ++i) {
        // An empty row becomes 6 commas, which read back as 7 empty fields and not as the end of
        // the table.
        if (i % TableCols > 0)
            file.write(",");
        file.write(cells[i]);
        if (i % TableCols == TableCols - 1)
            file.writeLineEnd();
    }
    file.close();
}

bool LooksLikeUtf8(const TableRowList &rows)
{
    // The mark settles it, even if a later cell is not valid UTF-8.
    if (!rows.isEmpty() && rows.first().first().startsWith(ByteOrderMark))
        return true;
    bool beyondAscii = false;
    for (const QByteArrayList &row : rows) {
        for (const QByteArray &cell : row) {
            if (!cell.isValidUtf8())
                return false;
            beyondAscii = beyondAscii || std::ranges::any_of(cell, [](char c) { return c & 0x80; });
        }
    }
    // Plain ASCII is valid UTF-8 too but says nothing about the encoding, so it gives false.
    return beyondAscii;
}

TableRowList ConvertFromUtf8(TableRowList rows)
{
    if (!rows.isEmpty() && rows.first().first().startsWith(ByteOrderMark))
        rows.first().first().remove(0, ByteOrderMark.size());
    // rows is this function's own list, so a refusal halfway hands back no partly converted table.
    // The message counts rows and columns from 1.
    for (qsizetype row = 0; row < rows.size(); ++row) {
        for (qsizetype col = 0; col < rows[row].size(); ++col) {
            QByteArray &cell = rows[row][col];
            try {
                cell = CodePage932::fromUnicode(QString::fromUtf8(cell));
            } catch (const EConvertError &refused) {
                throw EConvertError(TableMessages::notConverted(int(col) + 1, int(row) + 1, refused.Message));
            }
        }
    }
    return rows;
}
