#pragma once

#include "io/ContentCheck.h"
#include "io/SystemFile.h"

#include <memory>

// Copies all that read gives into write, a piece at a time: the copy of a file
// written in place, and its way back. Both are called as SystemFile's read and
// write are; read gives a count of 0 at the end, and a write that takes nothing
// fails with full.
template <typename Read, typename Write>
FileError copyAll(Read read, Write write, FileError full)
{
    constexpr qsizetype Piece = 1024 * 1024;
    const auto piece = std::make_unique_for_overwrite<char[]>(Piece);
    for (;;) {
        qsizetype count = 0;
        if (const FileError error = read(piece.get(), Piece, count))
            return error;
        if (count == 0)
            return {};
        for (qsizetype at = 0; at < count;) {
            qsizetype written = 0;
            if (const FileError error = write(piece.get() + at, count - at, written))
                return error;
            if (written == 0)
                return full;
            at += written;
        }
    }
}

// read, with what it gives added to check.
template <typename Read>
auto checkedRead(Read read, ContentCheck &check)
{
    return [read, &check](char *data, qsizetype size, qsizetype &count) {
        const FileError error = read(data, size, count);
        if (!error)
            check.add(QByteArrayView(data, count));
        return error;
    };
}
