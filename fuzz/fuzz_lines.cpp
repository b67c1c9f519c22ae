// The line reader must read any bytes exactly as a plain model of the reading
// rules does, with the buffer small enough that lines, separators and line
// ends fall across its boundaries.

#include "ScratchFolder.h"
#include "io/TextFile.h"

#include <QByteArrayList>
#include <QFile>
#include <QList>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>

namespace {

// The rules, one byte at a time: the input ends at the first 0x1A; a line ends at CR, and an LF
// right after a CR belongs to the line end; the end of the input ends a line that has any bytes;
// a line is cut at its first maxFields - 1 commas.
QList<QByteArrayList> modelLines(const QByteArray &input, qsizetype maxFields)
{
    QList<QByteArrayList> lines;
    QByteArrayList fields { QByteArray() };
    bool lineHasBytes = false;
    for (qsizetype i = 0; i < input.size() && input[i] != '\x1a'; ++i) {
        const char byte = input[i];
        if (byte == '\r') {
            lines.append(fields);
            fields = { QByteArray() };
            lineHasBytes = false;
            if (i + 1 < input.size() && input[i + 1] == '\n')
                ++i;
        } else if (byte == ',' && fields.size() < maxFields) {
            fields.append(QByteArray());
            lineHasBytes = true;
        } else {
            fields.last().append(byte);
            lineHasBytes = true;
        }
    }
    if (lineHasBytes)
        lines.append(fields);
    return lines;
}

QString inputPath;

[[noreturn]] void differs(const char *what, qsizetype line, const QByteArrayList &read, const QByteArrayList &model)
{
    std::fprintf(stderr, "%s at line %lld: read \"%s\", the model gives \"%s\"\n", what, qlonglong(line),
                 read.join('|').toPercentEncoding().constData(), model.join('|').toPercentEncoding().constData());
    std::abort();
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    inputPath = scratchFile(QStringLiteral("input.txt"));
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < 1)
        return 0;
    // The first byte picks the buffer's size and how many fields a line gives.
    const qsizetype piece = data[0] % 16 + 1;
    const qsizetype maxFields = data[0] / 16 % 8 + 1;
    const QByteArray input(reinterpret_cast<const char *>(data) + 1, qsizetype(size) - 1);
    {
        QFile file(inputPath);
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(input) != input.size())
            qFatal("cannot write %s", qPrintable(inputPath));
    }
    const QList<QByteArrayList> model = modelLines(input, maxFields);
    TextFile file(inputPath, { .bufferSize = piece });
    file.openForReading();
    for (qsizetype line = 0; line < model.size(); ++line) {
        const QByteArrayList read = file.readLine(',', maxFields);
        if (read != model[line])
            differs("a different line", line + 1, read, model[line]);
    }
    // After the last line, the end of the input reads as one empty field, again and again.
    for (int extra = 0; extra < 2; ++extra) {
        const QByteArrayList read = file.readLine(',', maxFields);
        if (read != QByteArrayList { QByteArray() })
            differs("a line past the end", model.size() + extra + 1, read, { QByteArray() });
    }
    file.close();
    return 0;
}
