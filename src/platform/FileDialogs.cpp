#include "FileDialogs.h"

#include <QFileInfo>

TFileDialog::TFileDialog(QFileDialog::AcceptMode mode, QWidget *form) : QObject(form), mode(mode), form(form) { }

void TFileDialog::setFileName(const QString &name)
{
    fileName = QFileInfo(name).absoluteFilePath();
}

bool TFileDialog::Execute()
{
    // A new dialog for every opening, gone once it closes: nothing typed into an
    // earlier one, nor a completion list still being filled for it, reaches the
    // next. Building it reads the folder, so that happens only when it opens.
    QFileDialog dialog(form);
    dialog.setAcceptMode(mode);
    dialog.setFileMode(QFileDialog::AnyFile);
    // Qt's own dialog behaves the same on every desktop and in tests.
    dialog.setOptions(QFileDialog::DontUseNativeDialog | QFileDialog::DontConfirmOverwrite);
    if (!fileName.isEmpty())
        dialog.selectFile(fileName);
    if (dialog.exec() != QDialog::Accepted)
        return false;
    fileName = dialog.selectedFiles().value(0);
    return true;
}
