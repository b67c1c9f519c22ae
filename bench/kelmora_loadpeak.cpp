// Prints how far one TForm1::DoLoad raises the resident memory above what the
// process held before it. A fresh process per load, so that one load's peak
// cannot hide another's. Run as: kelmora_loadpeak FILE
#include "widgets/Application.h"
#include "Unit1.h"

#include <QFile>

#include <cstdio>

namespace {

// A field of /proc/self/status in bytes.
qint64 statusBytes(const char *field)
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        qFatal("cannot read /proc/self/status");
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith(field))
            return line.mid(qstrlen(field)).trimmed().split(' ').first().toLongLong() * 1024;
    }
    qFatal("no %s in /proc/self/status", field);
}

// From here on VmHWM is the peak since now (Linux 4.0 and later).
void resetPeak()
{
    QFile refs(QStringLiteral("/proc/self/clear_refs"));
    if (!refs.open(QIODevice::WriteOnly) || refs.write("5") != 1)
        qFatal("cannot reset the peak through /proc/self/clear_refs");
}

} // namespace

int main(int argc, char *argv[])
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s FILE\n", argv[0]);
        return 2;
    }
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    TApplication app(argc, argv);
    Application->CreateForm(Form1);

    resetPeak();
    const qint64 before = statusBytes("VmRSS:");
    Form1->DoLoad(QFile::decodeName(argv[1]));
    std::printf("%lld\n", statusBytes("VmHWM:") - before);
    return 0;
}
