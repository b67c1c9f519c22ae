// A whole session on one table file, as the peers are measured: start, load
// the file, show the window until its first frame is painted, save the table
// to another file, quit. Prints the time of each step. Run as:
// kelmora_session IN OUT
#include "widgets/Application.h"
#include "Unit1.h"

#include <QElapsedTimer>
#include <QFile>

#include <cstdio>

int main(int argc, char *argv[])
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: %s IN OUT\n", argv[0]);
        return 2;
    }
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // The files are this driver's to load and save, not the window's to open when it shows.
    int appArgc = 1;
    TApplication app(appArgc, argv);
    Application->Title = QStringLiteral("Kelmora");
    Application->CreateForm(Form1);
    QElapsedTimer step;
    step.start();
    Form1->DoLoad(QFile::decodeName(argv[1]));
    const double load = step.nsecsElapsed() / 1e6;
    step.restart();
    // QuitAfterFirstPaint ends the event loop once the window has painted.
    Application->Run();
    const double firstPaint = step.nsecsElapsed() / 1e6;
    step.restart();
    Form1->DoSave(QFile::decodeName(argv[2]));
    std::printf("load %.1f ms, show and first paint %.1f ms, save %.1f ms\n", load, firstPaint,
                step.nsecsElapsed() / 1e6);
    return 0;
}
