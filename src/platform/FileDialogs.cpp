#include "FileDialogs.h"

TFileDialog::TFileDialog(AcceptMode mode, QWidget *parent) : QFileDialog(parent)
{
    setAcceptMode(mode);
    setFileMode(AnyFile);
    // Qt's own dialog behaves the same on every desktop and in tests.
    setOptions(DontUseNativeDialog | DontConfirmOverwrite);
}

bool TFileDialog::Execute()
{
    // The dialog forgets the typed name between runs unless it is selected again;
    // after a cancel it still reports the old choice, so only exec() decides.
    if (!fileName.isEmpty())
        selectFile(fileName);
    if (exec() != Accepted)
        return false;
    fileName = selectedFiles().value(0);
    return true;
}
