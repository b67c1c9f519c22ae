#pragma once

#include <QString>

// The sales table: 99 items (rows 1 to 99), each with 7 texts (columns 1 to 7). Row 0
// and column 0 hold no data: a window shows its headers and row numbers there.
constexpr int TableCols = 7;
constexpr int TableRows = 99;
constexpr int TableCells = TableCols * TableRows;

// The column of the winning price, 落札価格.
constexpr int PriceCol = 2;

// A column's header, 商品名 to 発送.
QString ColumnHeader(int ACol);
