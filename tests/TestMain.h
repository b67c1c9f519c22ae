#pragma once

#include "Application.h"

#include <QTest>

// Widget tests need the program's own application object (its error box
// reports what handlers let out), so they bring their own main.
#define KELMORA_TEST_MAIN(TestObject)                                                                                  \
    int main(int argc, char *argv[])                                                                                   \
    {                                                                                                                  \
        TApplication app(argc, argv);                                                                                  \
        Application->Title = QStringLiteral("Kelmora");                                                                \
        TestObject test;                                                                                               \
        return QTest::qExec(&test, argc, argv);                                                                        \
    }
