#pragma once

#include "widgets/Edit.h"
#include "widgets/FileDialogs.h"
#include "widgets/Form.h"
#include "widgets/Menu.h"
#include "widgets/grid/StringGrid.h"

#include <QByteArrayList>
#include <QList>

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
    void FormCloseQuery(bool &CanClose);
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
    using TRows = QList<QByteArrayList>;

    void DoCheckStorable(int ACol, const QByteArray &text);
    bool DoSaveAs();
    bool DoAskToReplace(const QString &FileName);
    bool DoAskToSaveChanges();
    TRows DoRead(const QString &FileName);
    void DoReplaceTable(TRows rows, const QString &FileName);
    void DoKeepAsSaved(const QString &FileName);
    QByteArrayList TableCells() const;
    bool TableChanged() const;
    template <typename Visit>
    void ForEachDataCell(Visit visit) const;  // visit(ACol, ARow)
    int LastCol() const;

    // The data cells as they were last loaded or saved (empty at start), sharing
    // their bytes with the cells that have not changed since; and the file they
    // were loaded from or saved to.
    QByteArrayList SavedCells;
    QString TableFile;
};

extern TForm1 *Form1;
