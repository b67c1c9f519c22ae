// The command line on Windows: Qt reads it from the system in UTF-16, which holds every name.

#include "widgets/Application.h"

int ParamCount()
{
    return int(QCoreApplication::arguments().size()) - 1;
}

QString ParamStr(int index)
{
    return QCoreApplication::arguments().value(index);
}
