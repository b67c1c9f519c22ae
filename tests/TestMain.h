#pragma once

#include "widgets/Application.h"

#include <QFile>
#include <QTest>

// The command line the program sees. The application reads it from these each time it is
// asked, so a test can start the program with a file; Qt Test's own options stay out of it.
inline int programArgc = 1;
inline char *programArgv[3] = {};

// Forms shown from now on start as `kelmora file` would, file being the system's bytes for
// the name; an empty name means no argument.
inline void setCommandLine(const QByteArray &file)
{
    static QByteArray argument;
    argument = file;
    programArgc = file.isEmpty() ? 1 : 2;
    programArgv[1] = file.isEmpty() ? nullptr : argument.data();
}

// Widget tests need the program's own application object (its error box
// reports what handlers let out), so they bring their own main.
#define KELMORA_TEST_MAIN(TestObject)                                                                                  \
    int main(int argc, char *argv[])                                                                                   \
    {                                                                                                                  \
        programArgv[0] = argv[0];                                                                                      \
        TApplication app(programArgc, programArgv);                                                                    \
        Application->Title = QStringLiteral("Kelmora");                                                                \
        TestObject test;                                                                                               \
        return QTest::qExec(&test, argc, argv);                                                                        \
    }
