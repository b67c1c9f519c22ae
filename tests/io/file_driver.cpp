// A second Kelmora at the same file, for scripts/races.sh: saves a table whose
// every cell is one letter repeated, or loads a table and says what it found.
//   file_driver save FILE LETTER BYTES   a table of about BYTES bytes
//   file_driver load FILE                prints the letter of a whole table, or
//                                        "mixed" (cells of two saves) or "torn"
//   file_driver offered FILE             prints each recovery copy offered for FILE, as
//                                        "whole COPY" or "damaged COPY", and "set aside"
//                                        when a record could not be read
#include "io/TextFile.h"

#include "base/Exceptions.h"
#include "io/RecoveryCopies.h"

#include <QCoreApplication>

#include <cstdio>
#include <cstdlib>

namespace {

constexpr int Rows = 99;
constexpr int Columns = 7;

void save(const QString &path, char letter, qint64 bytes)
{
    const QByteArray cell(qMax<qint64>(1, bytes / (Rows * Columns)), letter);
    TextFile file(path);
    file.rewrite();
    for (int row = 0; row < Rows; ++row) {
        for (int col = 0; col < Columns; ++col) {
            if (col > 0)
                file.write(",");
            file.write(cell);
        }
        file.writeLineEnd();
    }
    file.close();
}

QByteArray load(const QString &path)
{
    TextFile file(path);
    file.openForReading();
    QByteArray letters;
    for (int row = 0; row < Rows; ++row) {
        const QByteArrayList fields = file.readLine(',', Columns);
        if (fields.size() != Columns)
            return "torn";
        for (const QByteArray &field : fields) {
            if (field.isEmpty() || field.count(field.front()) != field.size())
                return "torn";
            if (!letters.contains(field.front()))
                letters += field.front();
        }
    }
    return letters.size() == 1 ? letters : QByteArray("mixed");
}

void offered(const QString &path)
{
    const FoundRecoveryCopies found = FindRecoveryCopies(path);
    for (const RecoveryCopy &copy : found.copies)
        std::printf("%s %s\n", copy.damaged ? "damaged" : "whole", qPrintable(copy.copy));
    if (!found.setAside.isEmpty())
        std::puts("set aside");
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    const QStringList arguments = app.arguments();
    try {
        if (arguments.size() == 5 && arguments[1] == u"save") {
            save(arguments[2], arguments[3].toLatin1().front(), arguments[4].toLongLong());
            return 0;
        }
        if (arguments.size() == 3 && arguments[1] == u"load") {
            std::puts(load(arguments[2]).constData());
            return 0;
        }
        if (arguments.size() == 3 && arguments[1] == u"offered") {
            offered(arguments[2]);
            return 0;
        }
    } catch (const Exception &e) {
        std::fprintf(stderr, "%s\n", e.what());
        return 1;
    }
    std::fputs("usage: file_driver save FILE LETTER BYTES | file_driver load FILE | file_driver offered FILE\n", stderr);
    return 2;
}
