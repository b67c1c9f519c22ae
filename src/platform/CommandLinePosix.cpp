// The command line on POSIX systems: bytes, kept exactly in the names it gives.

#include "platform/Application.h"
#include "platform/FileNameBytes.h"

int ParamCount()
{
    return Application->argCount - 1;
}

QString ParamStr(int index)
{
    return index >= 0 && index < Application->argCount ? fileNameFromBytes(Application->argValues[index]) : QString();
}
