// The command line on POSIX systems: bytes, kept exactly in the names it gives.

#include "widgets/Application.h"
#include "io/FileNameBytes.h"

int ParamCount()
{
    return Application->argCount - 1;
}

QString ParamStr(int index)
{
    return index >= 0 && index < Application->argCount ? fileNameFromBytes(Application->argValues[index]) : QString();
}
