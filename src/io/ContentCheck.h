#pragma once

#include <QByteArrayView>
#include <QtGlobal>

// What a file's contents come to: their size and a CRC-32 of them. Enough to tell a copy that
// was cut or changed, or a file that holds what a save wrote, from any other; no defence
// against someone who means to fool it, which the user's own folder does not need.
struct ContentCheck
{
    qint64 size = 0;
    quint32 crc = 0;

    void add(QByteArrayView bytes);
    bool operator==(const ContentCheck &) const = default;
};
