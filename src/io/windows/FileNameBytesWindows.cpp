/*
 * Converts file names between QString and UTF-8 bytes.
 */
#include "io/FileNameBytes.h"

QString fileNameFromBytes(QByteArrayView bytes)
{
    // Invalid sequences become U+FFFD, so those bytes don't survive a round trip.
    return QString::fromUtf8(bytes);
}

QByteArray fileNameToBytes(QStringView name)
{
    return name.toUtf8();
}
