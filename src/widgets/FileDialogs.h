#pragma once

#include <QFileDialog>
#include <QObject>

// A file dialog: each Execute opens it in the folder of the name chosen last time
// (or given by setFileName since), offering that name fully selected so that
// typing replaces it. With no name to offer it opens in the folder either dialog
// used last, in this run or an earlier one, or else in the user's documents;
// never in the program's own folder. It lists text files, or all files.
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

// Accepts a name that does not exist: opening it then fails with a message. A
// name typed without an extension that does not exist finds the file with ".txt".
class TOpenDialog : public TFileDialog
{
public:
    explicit TOpenDialog(QWidget *form) : TFileDialog(QFileDialog::AcceptOpen, form) { }
};

// Replaces an existing file without asking; a name typed without an extension gets
// ".txt" unless a file has that very name.
class TSaveDialog : public TFileDialog
{
public:
    explicit TSaveDialog(QWidget *form) : TFileDialog(QFileDialog::AcceptSave, form) { }
};
