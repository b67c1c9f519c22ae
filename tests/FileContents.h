#pragma once

#include "io/TextFile.h"

#include <QByteArrayList>
#include <QFile>
#include <QString>

// What the file tests put into files and find in them: bytes as they are, and
// lines written through TextFile.

// The pieces a TextFile reads and writes in, as the program has them.
inline const qsizetype Piece = TextFileOptions().bufferSize;

// Text of the given size with LF bytes in it, which must stay inside the line.
inline QByteArray longText(qsizetype size)
{
    QByteArray text(size, 'x');
    for (qsizetype i = 99; i < size; i += 100)
        text[i] = '\n';
    return text;
}

inline bool writeFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(bytes) == bytes.size()
            && file.flush();
}

inline QByteArray readFile(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<unreadable>");
}

inline void save(const QString &path, const QByteArrayList &lines, const TextFileOptions &options = {})
{
    TextFile file(path, options);
    file.rewrite();
    for (const QByteArray &line : lines) {
        file.write(line);
        file.writeLineEnd();
    }
    file.close();
}
