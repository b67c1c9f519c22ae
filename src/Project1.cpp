/*
 * Creates the application object, then Form1, and returns what Run() gives.
 */
#include "widgets/Application.h"
#include "Unit1.h"

int main(int argc, char *argv[])
{
    TApplication app(argc, argv);
    Application->Title = QStringLiteral("Kelmora");
    Application->CreateForm(Form1);
    return Application->Run();
}
