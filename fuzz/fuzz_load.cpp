// Any bytes must load without a crash, and what a load puts in the table must
// come back unchanged from a save and a second load.

#include "widgets/Application.h"
#include "ScratchFolder.h"
#include "Unit1.h"

#include <QFile>

#include <cstdint>
#include <cstdio>
#include <cstdlib>

namespace {

// Qt's start-up is far slower than one load, so the application, the window
// and the files are made once and shared by every input.
TForm1 *form = nullptr;
QString inputPath;
QString savedPath;

QByteArrayList dataCells()
{
    QByteArrayList cells;
    for (int row = 1; row <= 99; ++row)
        for (int col = 1; col <= 7; ++col)
            cells.append(form->hyou->cell(col, row));
    return cells;
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    // Qt sees only the program name, so it cannot take the fuzzer's options out of argv.
    static int qtArgc = 1;
    static char *qtArgv[] = {(*argv)[0], nullptr};
    // The application and the window are never destroyed: Qt does not support
    // tearing widgets down while the process exits.
    new TApplication(qtArgc, qtArgv);
    form = new TForm1;
    inputPath = scratchFile(QStringLiteral("input.csv"));
    savedPath = scratchFile(QStringLiteral("saved.csv"));
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    {
        QFile file(inputPath);
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)
            || file.write(reinterpret_cast<const char *>(data), qint64(size)) != qint64(size))
            qFatal("cannot write %s", qPrintable(inputPath));
    }
    form->DoLoad(inputPath);
    const QByteArrayList loaded = dataCells();
    form->DoSave(savedPath);
    form->DoLoad(savedPath);
    const QByteArrayList reloaded = dataCells();
    for (int i = 0; i < 7 * 99; ++i) {
        if (reloaded[i] != loaded[i]) {
            std::fprintf(stderr, "cell (%d, %d) changed from \"%s\" to \"%s\" by a save and a load\n",
                         i % 7 + 1, i / 7 + 1, loaded[i].toPercentEncoding().constData(),
                         reloaded[i].toPercentEncoding().constData());
            std::abort();
        }
    }
    return 0;
}
