#pragma once

#include <QByteArray>
#include <QByteArrayList>
#include <QList>
#include <QSize>
#include <QString>
#include <QStringList>

// A block of cells as spreadsheets exchange it on the clipboard: cells
// separated by tabs, rows by CR LF; a cell holding a tab, CR, LF or a double
// quote is quoted, its quotes doubled. The same rules hold for code page 932
// bytes, whose double-byte characters never have those bytes as their second.
namespace TabSeparated {

QString join(const QList<QStringList> &rows);
QByteArray join(const QList<QByteArrayList> &rows);

// Reads what spreadsheets write: rows ended by CR LF, LF or CR; one line end
// after the last row is no row of its own. A cell is unquoted only where its
// quoting is whole: it begins with a quote, ends with one right before its tab
// or line end, and every quote between is doubled. Any other cell is its text
// as it stands, quotes and all, as spreadsheets send `"Special" edition`.
// The rows have as many cells as they held: a short row stays short.
QList<QStringList> split(QStringView text);
QList<QByteArrayList> split(QByteArrayView text);

// What split would make, without making it: the widest row's cells by the rows.
QSize measure(QStringView text);
QSize measure(QByteArrayView text);

} // namespace TabSeparated
