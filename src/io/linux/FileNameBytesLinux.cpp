/*
 * Converts file names between bytes and QString. Decoding takes one valid UTF-8 sequence at a time
 * and keeps a byte that starts none as a single code unit, Escape plus the byte.
 */
#include "io/FileNameBytes.h"

namespace {

constexpr char16_t Escape = 0xDC00;

// The length of the valid UTF-8 sequence at the start of bytes, 0 if there is none.
qsizetype validSequence(QByteArrayView bytes)
{
    const auto byte = [&](qsizetype i) { return uchar(bytes[i]); };
    // Needs at least one byte; the caller's loop ensures it.
    const uchar lead = byte(0);
    if (lead < 0x80)
        return 1;
    const qsizetype length = lead >= 0xC2 && lead <= 0xDF ? 2 : lead >= 0xE0 && lead <= 0xEF ? 3
            : lead >= 0xF0 && lead <= 0xF4                   ? 4
                                                             : 0;
    // Checked before the tail is read, so a sequence cut off by the end gives 0.
    if (length == 0 || bytes.size() < length)
        return 0;
    for (qsizetype i = 1; i < length; ++i) {
        if ((byte(i) & 0xC0) != 0x80)
            return 0;
    }
    // Overlong forms, surrogates and code points past U+10FFFF are not UTF-8.
    const uchar second = byte(1);
    if ((lead == 0xE0 && second < 0xA0) || (lead == 0xED && second > 0x9F) || (lead == 0xF0 && second < 0x90)
        || (lead == 0xF4 && second > 0x8F))
        return 0;
    return length;
}

} // namespace

QString fileNameFromBytes(QByteArrayView bytes)
{
    QString name;
    name.reserve(bytes.size());
    while (!bytes.isEmpty()) {
        const qsizetype length = validSequence(bytes);
        if (length == 0) {
            // ASCII never gets here, so 0xE9 becomes U+DCE9 and the lowest unit is U+DC80.
            name.append(QChar(Escape + uchar(bytes.front())));
            // Only one byte is dropped, as the next may start a valid sequence: E9 41 gives
            // U+DCE9, then A.
            bytes = bytes.sliced(1);
        } else {
            name.append(QString::fromUtf8(bytes.first(length)));
            bytes = bytes.sliced(length);
        }
    }
    return name;
}

QByteArray fileNameToBytes(QStringView name)
{
    QByteArray bytes;
    bytes.reserve(name.size());
    qsizetype from = 0;
    // The extra pass at name.size() writes out the last run.
    for (qsizetype i = 0; i <= name.size(); ++i) {
        const bool escaped = i < name.size() && name[i].unicode() >= Escape + 0x80 && name[i].unicode() <= Escape + 0xFF;
        if (i < name.size() && !escaped)
            continue;
        bytes.append(name.sliced(from, i - from).toUtf8());
        if (escaped)
            bytes.append(char(name[i].unicode() - Escape));
        from = i + 1;
    }
    return bytes;
}
