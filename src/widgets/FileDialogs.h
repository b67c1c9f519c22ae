#pragma once

#include <QFileDialog>
#include <QObject>

// A file dialog: each Execute opens it in the folder of the name chosen last time
// (or given by setFileName since), offering that name fully selected so that
// typing replaces it; it lists all files and adds no extension.
class TFileDialog : public QObject
{
public:
    // True when the user confirmed a name; FileName() is then its full path.
    bool Execute();
    QString FileName() const { return fileName; }
    // A relative name counts from the current folder.
    void setFileName(const QString &name);

protected:
    TFileDialog(QFileDialog::AcceptMode mode, QWidget *form);

private:
    const QFileDialog::AcceptMode mode;
    QWidget *const form;
    QString fileName;
};

// Accepts a name that does not exist: opening it then fails with a message.
class TOpenDialog : public TFileDialog
{
public:
    explicit TOpenDialog(QWidget *form) : TFileDialog(QFileDialog::AcceptOpen, form) { }
};

// Replaces an existing file without asking.
class TSaveDialog : public TFileDialog
{
public:
    explicit TSaveDialog(QWidget *form) : TFileDialog(QFileDialog::AcceptSave, form) { }
};
