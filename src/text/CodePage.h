#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QStringView>

// Cell texts are stored as Windows code page 932 bytes (Shift_JIS with the
// NEC and IBM extensions), as Japanese Windows writes them.
namespace CodePage932 {

// Decodes cell bytes for showing and editing. Never fails: a byte or pair that
// code page 932 does not define becomes U+FFFD, one per bad byte; the byte after
// a bad lead byte is decoded afresh, so a stray lead byte never hides it.
QString toUnicode(QByteArrayView bytes);

// Decodes cell bytes for the screen: as toUnicode, but byte 5C shows as the yen
// sign that Japanese Windows draws for it. fromUnicode takes ¥ and \ to 5C alike.
QString toShown(QByteArrayView bytes);

// Encodes typed text the way Japanese Windows does, including the look-alikes
// that Linux input methods type (U+301C WAVE DASH becomes 81 60).
// Throws EConvertError naming the first character code page 932 cannot hold.
QByteArray fromUnicode(QStringView text);

} // namespace CodePage932
