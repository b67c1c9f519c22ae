#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QStringView>

// A file name as bytes, as a command line gives it and a recovery record keeps it.
//
// On POSIX systems a file name is bytes, and not every name is UTF-8: a Shift_JIS
// name from a Windows zip is not. Each byte that does not decode stands in the
// name as U+DC80 plus the byte, a code unit no decoded text holds, so that the
// file is reached again by its exact bytes. On Windows, whose names are UTF-16,
// the bytes are UTF-8.
QString fileNameFromBytes(QByteArrayView bytes);
QByteArray fileNameToBytes(QStringView name);
