#pragma once

#include <QByteArray>

// What a cell may hold. The table file has no quoting, so a text holding its separator or
// one of its line or file ends would not come back from a save and a load. Each throws
// EConvertError saying why the text cannot go in.
void CheckStorable(int ACol, const QByteArray &text);
// A pasted text must also keep to one line, as a cell shows it, unless it comes as
// the very bytes of a cell.
void CheckPastable(int ACol, const QByteArray &text, bool cellBytes);
