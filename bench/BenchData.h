#pragma once

#include <QByteArray>
#include <QByteArrayList>
#include <QList>

// The tables the benchmarks load, save and show: 99 data rows of 7 code page
// 932 cells, made by a fixed pseudo-random walk so every run uses the same bytes.
namespace BenchData {

using Table = QList<QByteArrayList>;

constexpr qsizetype MiB = 1024 * 1024;

// 99 rows as a seller fills them: item name, price, bidder ID, e-mail, three marks.
Table typicalRows();
// Japanese text of `total` bytes in all, spread evenly over the 693 cells.
Table spreadOverCells(qsizetype total);
// One row of `total` bytes holding line feeds, the other 98 rows empty.
Table oneLongLine(qsizetype total);
// Japanese text of exactly `size` bytes: kanji, kana and ASCII, no line feeds.
QByteArray japaneseText(qsizetype size);
// The table file of a table, written independently of TForm1::DoSave.
QByteArray fileBytes(const Table &table);

} // namespace BenchData
