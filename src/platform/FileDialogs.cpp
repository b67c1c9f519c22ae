#include "FileDialogs.h"

TFileDialog::TFileDialog(QFileDialog::AcceptMode mode, QWidget *form) : QObject(form), mode(mode), form(form) { }

bool TFileDialog::Execute()
{
    if (!dialog) {
        dialog = new QFileDialog(form);
        dialog->setAcceptMode(mode);
        dialog->setFileMode(QFileDialog::AnyFile);
        // Qt's own dialog behaves the same on every desktop and in tests.
        dialog->setOptions(QFileDialog::DontUseNativeDialog | QFileDialog::DontConfirmOverwrite);
    }
    // The dialog forgets the typed name between runs unless it is selected again;
    // after a cancel it still reports the old choice, so only exec() decides.
    if (!fileName.isEmpty())
        dialog->selectFile(fileName);
    if (dialog->exec() != QDialog::Accepted)
        return false;
    fileName = dialog->selectedFiles().value(0);
    return true;
}
