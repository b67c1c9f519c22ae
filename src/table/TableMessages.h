#pragma once

#include <QString>

// What the table says to the user: why a text cannot go into a cell, why a paste cannot
// go in, the progress of a find. Every piece is written once, in TableMessages.cpp.
namespace TableMessages {

// Closes every refusal: nothing was changed.
QString unchanged();

QString commaInPrice(const QByteArray &withoutCommas);
QString commaBeforeLastColumn();
QString carriageReturn();
QString endOfFileMark();
QString lineFeedPasted();

QString cellName(int ACol, int ARow);
QString pasteTooLarge(int rows, int cols, int ACol, int ARow, int fittingRows, int fittingCols);
QString pasteRefused(int ACol, int ARow, const QString &reason);

QString notConverted(int ACol, int ARow, const QString &reason);

QString finding();

} // namespace TableMessages
