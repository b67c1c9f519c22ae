// The edit menu of the main window: undo, cut, copy, paste, delete and find, on the
// entry box's text or on the table's cells.
#include "Unit1.h"

#include "Unit1Messages.h"
#include "table/PastePlan.h"
#include "table/TableFind.h"
#include "table/TableMessages.h"
#include "table/TableShape.h"

// The commands of the edit menu act where the keyboard is: in the entry box on
// its text, anywhere else on the table's cells.
bool TForm1::InEntryBox() const
{
    return ActiveControl() == Edit;
}

void TForm1::Edit1Update()
{
    const bool inText = InEntryBox();
    const bool textSelected = Edit->hasSelectedText();
    U1->setEnabled(inText ? Edit->isUndoAvailable() : Table.canUndo());
    R1->setEnabled(inText ? Edit->isRedoAvailable() : Table.canRedo());
    T1->setEnabled(!inText || textSelected);
    C1->setEnabled(!inText || textSelected);
    P1->setEnabled(Clipboard::hasText());
    L2->setEnabled(!inText || textSelected);
    N4->setEnabled(!DFind->FindText().isEmpty());
    V2->setEnabled(!DFind->FindText().isEmpty());
}

void TForm1::U1Click()
{
    if (InEntryBox()) {
        Edit->undo();
    } else if (Table.canUndo()) {
        hyou->select(Table.undo());  // an undone change shows as a move to it would
    }
}

void TForm1::R1Click()
{
    if (InEntryBox()) {
        Edit->redo();
    } else if (Table.canRedo()) {
        hyou->select(Table.redo());
    }
}

void TForm1::T1Click()
{
    if (InEntryBox()) {
        Edit->cut();
        return;
    }
    DoCopy();
    L2Click();
}

void TForm1::C1Click()
{
    if (InEntryBox())
        Edit->copy();
    else
        DoCopy();
}

// The highlighted cells, or the current one, row by row.
void TForm1::DoCopy()
{
    const QRect block = hyou->selection();
    const QByteArrayList texts = Table.cellsIn(block);
    QList<QByteArrayList> rows;
    for (int row = 0; row < block.height(); ++row)
        rows.append(texts.mid(qsizetype(row) * block.width(), block.width()));
    Clipboard::setCells(rows);
}

void TForm1::P1Click()
{
    if (InEntryBox()) {
        Edit->paste();
        return;
    }
    const ClipboardCells pasted = Clipboard::cells(QSize(TableCols, TableRows));
    PastePlan paste = PlanPaste(pasted, hyou->selection(), QPoint(hyou->col(), hyou->row()));
    Table.changeCells(paste.block, std::move(paste.texts));
    if (paste.fill)
        DoShowCurrentCell();
    else
        hyou->select(paste.block);
}

void TForm1::L2Click()
{
    if (InEntryBox()) {
        Edit->del();
        return;
    }
    const QRect block = hyou->selection();
    Table.changeCells(block, QByteArrayList(qsizetype(block.width()) * block.height()));
    DoShowCurrentCell();
}

void TForm1::F1Click()
{
    DFind->Execute();
}

void TForm1::N4Click()
{
    DoFind(true);
}

void TForm1::V2Click()
{
    DoFind(false);
}

void TForm1::DFindFind(bool Down)
{
    DoFind(Down);
}

void TForm1::DFindClose()
{
    hyou->setFocus();
}

// A long search runs as file work does, so that the window keeps answering.
void TForm1::DoFind(bool Down)
{
    const QString text = DFind->FindText();
    if (text.isEmpty())
        return;
    const QByteArrayList cells = Table.cells();
    const QPoint from(hyou->col(), hyou->row());
    std::optional<QPoint> found;
    RunFileWork([&](FileProgress &progress) { found = FindCell(cells, text, from, Down, progress); });
    if (!found) {
        DFind->ShowResult(Unit1Messages::notFound());
        return;
    }
    hyou->select(QRect(*found, QSize(1, 1)));
    DFind->ShowResult(TableMessages::cellName(found->x(), found->y()));
}
