#pragma once

#include <QFileDialog>

// A file dialog kept for the whole run: each Execute opens it with the name
// chosen last time, lists all files, and adds no extension.
class TFileDialog : public QFileDialog
{
public:
    // True when the user confirmed a name; FileName() is then its full path.
    bool Execute();
    QString FileName() const { return fileName; }

protected:
    TFileDialog(AcceptMode mode, QWidget *parent);

private:
    QString fileName;
};

// Accepts a name that does not exist: opening it then fails with a message.
class TOpenDialog : public TFileDialog
{
public:
    explicit TOpenDialog(QWidget *parent) : TFileDialog(AcceptOpen, parent) { }
};

// Replaces an existing file without asking.
class TSaveDialog : public TFileDialog
{
public:
    explicit TSaveDialog(QWidget *parent) : TFileDialog(AcceptSave, parent) { }
};
