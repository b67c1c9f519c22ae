#pragma once

#include <QByteArrayList>
#include <QList>
#include <QString>

class FileProgress;

// The table file: a line a row, CR LF after each, its 7 cells separated by commas, in
// code page 932 exactly as the cells hold it. Rows after the last in the file are empty.
using TableRowList = QList<QByteArrayList>;

// How lines end: at CR, as the format has it, a lone LF being text; or at LF too, as
// spreadsheets and other systems write.
enum class LineEnds { Format, LineFeedToo };

struct TableFileContents
{
    TableRowList rows;
    // The file holds LF and no CR at all: read as the format has it, it is one line.
    bool lineFeedsOnly = false;
};

// Reads the rows the file holds, each with 7 cells: a line with fewer commas leaves the
// columns before the last one empty, and the last column takes every comma after the
// sixth. An empty line ends the table. Throws EInOutError or EAbort as TextFile does.
TableFileContents ReadTableFile(const QString &fileName, FileProgress &progress,
                                LineEnds ends = LineEnds::Format);

// Writes the data cells, row by row, as the file of the whole table.
void WriteTableFile(const QString &fileName, const QByteArrayList &cells, FileProgress &progress);

// Whether another program wrote the file as UTF-8 (with or without the mark it may start
// with): as code page 932 its text decodes to nonsense, though every byte is kept.
bool LooksLikeUtf8(const TableRowList &rows);
// The rows as code page 932, the mark dropped. Throws EConvertError naming the first
// cell with a character code page 932 lacks.
TableRowList ConvertFromUtf8(TableRowList rows);
