#pragma once

#include "Edit.h"
#include "FileDialogs.h"
#include "Form.h"
#include "Menu.h"
#include "StringGrid.h"

// The main window: the sales table, the entry box that fills its cells, and
// the menu that saves, loads, quits and shows the version.
class TForm1 : public TForm
{
public:
    TForm1();

    TStringGrid *hyou;
    TEdit *Edit;
    TButton *button;
    TMainMenu *MainMenu1;
    TMenuItem *File1, *S1, *L1, *N1, *Exit1, *Help1, *V1;
    TOpenDialog *DLoad;
    TSaveDialog *DSave;

    void FormCreate();
    void FormShow();
    void hyouSelectCell(int ACol, int ARow, bool &CanSelect);
    void buttonClick();
    void EditKeyPress(QChar &Key);
    void hyouKeyPress(QChar &Key);
    void S1Click();
    void DoSave(const QString &FileName);
    void DoLoad(const QString &FileName);
    void DoOpen(const QString &FileName);
    void L1Click();
    void Exit1Click();
    void V1Click();

private:
    void DoCheckStorable(int ACol, const QByteArray &text);
};

extern TForm1 *Form1;
