/*
 * Ties the grid, the entry box, the menu and the dialogs to one SalesTable. Event handlers change
 * Table, and its signals come back through DoShowCells and DoShowTitle, so a handler need not
 * repaint cells or title itself. Opening a file goes through DoOpen, which asks its questions
 * before Table.replace, so a cancelled load replaces nothing. Undo, redo, cut, copy, paste and
 * delete ask InEntryBox first whether they act on text or cells.
 */
#pragma once

#include "Unit1Messages.h"
#include "io/RecoveryCopies.h"
#include "table/SalesTable.h"
#include "widgets/Clipboard.h"
#include "widgets/Edit.h"
#include "widgets/FileDialogs.h"
#include "widgets/FindDialog.h"
#include "widgets/Form.h"
#include "widgets/Menu.h"
#include "widgets/grid/StringGrid.h"

#include <optional>

// The main window: the sales table, the entry box that fills its cells, and
// the menu that saves, loads, quits and shows the version. The table itself, its
// file and its rules are Table's; the window asks the user and shows it.
class TForm1 : public TForm
{
public:
    TForm1();

    TStringGrid *hyou;
    TEdit *Edit;
    TButton *button;
    TMainMenu *MainMenu1;
    // L2 clears text or cells and has nothing to do with loading; N4 and V2 search forwards and
    // backwards, while N1 to N3 are dashes with no handler.
    TMenuItem *File1, *S1, *L1, *N1, *Exit1, *Edit1, *U1, *R1, *N2, *T1, *C1, *P1, *L2, *N3, *F1, *N4, *V2,
            *Help1, *V1;
    TOpenDialog *DLoad;
    TSaveDialog *DSave;
    TFindDialog *DFind;
    SalesTable Table;

    void FormCreate();
    void FormShow();
    void FormCloseQuery(bool &CanClose);
    void hyouSelectCell(int ACol, int ARow, bool &CanSelect);
    void buttonClick();
    void EditKeyPress(QChar &Key);
    void hyouKeyPress(QChar &Key);
    void hyouEditCell();
    void hyouStartTyping(QWidget *&Entry);
    void S1Click();
    void DoSave(const QString &FileName);
    void DoLoad(const QString &FileName);
    void DoOpen(const QString &FileName);
    void L1Click();
    void Exit1Click();
    void V1Click();
    void Edit1Update();
    void U1Click();
    void R1Click();
    void T1Click();
    void C1Click();
    void P1Click();
    void L2Click();
    void F1Click();
    void N4Click();
    void V2Click();
    void DFindFind(bool Down);
    void DFindClose();
    void FormDropFiles(const QStringList &Files);

private:
    // DoAskToSaveChanges goes on after Saved, gives up after Cancelled and asks again after
    // Declined.
    enum class TSaved { Saved, Cancelled, Declined };

    void DoNameEntryCell(int ACol, int ARow);
    TSaved DoSaveAs();
    bool DoAskToReplace(const QString &FileName);
    bool DoAskToSaveChanges();
    TableFileContents DoRead(const QString &FileName, LineEnds Ends = LineEnds::Format);
    // No value means cancelled; true means Read was converted, and DoOpen then marks the table
    // unsaved.
    std::optional<bool> DoAskHowToRead(TableFileContents &Read, const QString &FileName);
    std::optional<bool> DoAskToConvert(const Unit1Messages::Question &Question);
    void DoOfferFile(const QString &FileName);
    std::optional<RecoveryCopy> DoAskForRecoveryCopy(const QString &FileName);
    void DoLoadRecoveryCopy(const RecoveryCopy &Copy);
    bool InEntryBox() const;
    void DoCopy();
    void DoShowCells(const QRect &block);
    void DoShowTitle();
    void DoShowCurrentCell();
    void DoFind(bool Down);
};

extern TForm1 *Form1;
