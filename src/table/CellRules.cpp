/*
 * Each check throws at the first rule a text breaks and returns quietly otherwise; the paste check
 * runs the storing check first.
 */
#include "table/CellRules.h"

#include "base/Exceptions.h"
#include "table/TableMessages.h"
#include "table/TableShape.h"

void CheckStorable(int ACol, const QByteArray &text)
{
    // A seller writes prices as the bank does; the column takes them without the commas.
    if (ACol == PriceCol && text.contains(','))
        throw EConvertError(TableMessages::commaInPrice(QByteArray(text).replace(",", "")));
    // The last column may keep its commas, because reading cuts a line only at its first TableCols
    // - 1.
    if (ACol < TableCols && text.contains(','))
        throw EConvertError(TableMessages::commaBeforeLastColumn());
    if (text.contains('\r'))
        throw EConvertError(TableMessages::carriageReturn());
    if (text.contains('\x1a'))
        throw EConvertError(TableMessages::endOfFileMark());
}

void CheckPastable(int ACol, const QByteArray &text, bool cellBytes)
{
    CheckStorable(ACol, text);
    // A line feed is storable, so only text that did not come as a cell's bytes is refused here.
    if (!cellBytes && text.contains('\n'))
        throw EConvertError(TableMessages::lineFeedPasted());
}
