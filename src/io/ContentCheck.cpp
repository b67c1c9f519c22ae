/*
 * Keeps a running size and CRC-32 that come out the same however the contents are split between
 * add() calls.
 */
#include "io/ContentCheck.h"

#include <array>

namespace {

// CRC-32 as zip and PNG have it, eight bytes a step: a table for each byte's place, made
// when the program is compiled.
using Tables = std::array<std::array<quint32, 256>, 8>;

constexpr Tables makeTables()
{
    Tables tables {};
    for (quint32 byte = 0; byte < 256; ++byte) {
        quint32 crc = byte;
        for (int bit = 0; bit < 8; ++bit)
            crc = crc & 1 ? (crc >> 1) ^ 0xEDB88320u : crc >> 1;
        tables[0][byte] = crc;
    }
    for (std::size_t table = 1; table < tables.size(); ++table) {
        // The CRC step for a byte with as many zero bytes after it as the table's number; the
        // first of eight bytes has seven after it and so uses Crc[7].
        for (std::size_t byte = 0; byte < 256; ++byte)
            tables[table][byte] = (tables[table - 1][byte] >> 8) ^ tables[0][tables[table - 1][byte] & 0xFF];
    }
    return tables;
}

constexpr Tables Crc = makeTables();

// Widened to quint32 because a uchar promotes to int, where a byte of 0x80 or more shifted left by
// 24 would reach the sign bit.
quint32 byteAt(const uchar *at, int index)
{
    return at[index];
}

} // namespace

void ContentCheck::add(QByteArrayView bytes)
{
    auto at = reinterpret_cast<const uchar *>(bytes.data());
    qsizetype left = bytes.size();
    // Undoes the inversion that ended the previous call; a fresh 0 becomes 0xFFFFFFFF, the value
    // CRC-32 starts from.
    quint32 crc = ~this->crc;
    for (; left >= 8; left -= 8, at += 8) {
        const quint32 low = crc ^ (byteAt(at, 0) | byteAt(at, 1) << 8 | byteAt(at, 2) << 16 | byteAt(at, 3) << 24);
        crc = Crc[7][low & 0xFF] ^ Crc[6][(low >> 8) & 0xFF] ^ Crc[5][(low >> 16) & 0xFF] ^ Crc[4][low >> 24]
                ^ Crc[3][at[4]] ^ Crc[2][at[5]] ^ Crc[1][at[6]] ^ Crc[0][at[7]];
    }
    for (; left > 0; --left, ++at)
        crc = (crc >> 8) ^ Crc[0][(crc ^ *at) & 0xFF];
    this->crc = ~crc;
    size += bytes.size();
}
