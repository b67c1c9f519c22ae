#include "Unit1.h"

#include "Unit1Messages.h"
#include "io/FileNames.h"
#include "table/CellRules.h"
#include "table/PastePlan.h"
#include "table/TableFind.h"
#include "table/TableMessages.h"
#include "text/CodePage.h"
#include "widgets/Application.h"
#include "widgets/FileWork.h"

TForm1 *Form1 = nullptr;

void TForm1::FormCreate()
{
    for (int ACol = 1; ACol <= TableCols; ++ACol)
        hyou->setCell(ACol, 0, CodePage932::fromUnicode(ColumnHeader(ACol)));
    for (int ARow = 1; ARow <= TableRows; ++ARow)
        hyou->setCell(0, ARow, QByteArray::number(ARow));
    connect(&Table, &SalesTable::cellsChanged, this, &TForm1::DoShowCells);
}

// A file manager starts the program with the file to open; without one, what saves cut
// short have left of any file is offered.
void TForm1::FormShow()
{
    if (ParamCount() >= 1)
        DoOpen(ParamStr(1));
    else if (const std::optional<RecoveryCopy> copy = DoAskForRecoveryCopy(QString()))
        DoLoadRecoveryCopy(*copy);
}

// Closing throws the table away.
void TForm1::FormCloseQuery(bool &CanClose)
{
    CanClose = DoAskToSaveChanges();
}

void TForm1::hyouSelectCell(int ACol, int ARow, bool &)
{
    Edit->setAnsiText(Table.cell(ACol, ARow));
}

void TForm1::buttonClick()
{
    const QByteArray text = Edit->ansiText();
    CheckStorable(hyou->col(), text);
    Table.changeCells(QRect(hyou->col(), hyou->row(), 1, 1), {text});
}

void TForm1::EditKeyPress(QChar &Key)
{
    if (Key == QChar(13)) {
        Key = QChar(0);
        buttonClick();
        hyou->setFocus();
    }
}

void TForm1::hyouKeyPress(QChar &Key)
{
    if (Key == QChar(13))
        Edit->setFocus();
}

void TForm1::S1Click()
{
    DoSaveAs();
}

// Saved once the table is in a file the user chose. A declined replace leaves the
// save dialog offering what it offered before, the table's own file if it has one.
TForm1::TSaved TForm1::DoSaveAs()
{
    const QString offered = DSave->FileName();
    if (!DSave->Execute())
        return TSaved::Cancelled;
    if (!DoAskToReplace(DSave->FileName())) {
        DSave->setFileName(offered);
        return TSaved::Declined;
    }
    DoSave(DSave->FileName());
    return TSaved::Saved;
}

// Saving again to the table's own file is the usual save; saving over any other
// file destroys what it held.
bool TForm1::DoAskToReplace(const QString &FileName)
{
    using namespace Unit1Messages;
    if (!IsOtherExistingFile(FileName, Table.fileName()))
        return true;
    const Question replace = replaceFile(FileName);
    return AskWarning(replace.text, replace.buttons, No, No) == Yes;
}

// Whether a command that throws the table away may go on: at once when it holds
// nothing unsaved, otherwise when the user lets the changes go or has saved them.
// A replace the user declined asks again, so that a command waited for is not
// dropped unasked.
bool TForm1::DoAskToSaveChanges()
{
    using namespace Unit1Messages;
    if (!Table.isChanged())
        return true;
    const Question question = saveChanges();
    for (;;) {
        switch (AskWarning(question.text, question.buttons, Save, Cancel)) {
        case Save:
            switch (DoSaveAs()) {
            case TSaved::Saved:
                return true;
            case TSaved::Declined:
                continue;
            case TSaved::Cancelled:
                return false;
            }
            return false;
        case DontSave:
            return true;
        default:
            return false;
        }
    }
}

// The file is written while the window waits; the cells are taken first, so that the
// window's thread alone touches the table.
void TForm1::DoSave(const QString &FileName)
{
    const QByteArrayList cells = Table.cells();
    RunFileWork([&](FileProgress &progress) { WriteTableFile(FileName, cells, progress); });
    Table.keepAsSaved(FileName);
    DoOfferFile(FileName);
}

void TForm1::DoLoad(const QString &FileName)
{
    Table.replace(DoRead(FileName), FileName);
    DoOfferFile(FileName);
}

// The whole file is read and split before any cell changes, so a load that
// fails leaves the table as it was.
TableRowList TForm1::DoRead(const QString &FileName)
{
    TableRowList rows;
    RunFileWork([&](FileProgress &progress) { rows = ReadTableFile(FileName, progress); });
    return rows;
}

// The table's file is what both dialogs offer from now on.
void TForm1::DoOfferFile(const QString &FileName)
{
    DSave->setFileName(FileName);
    DLoad->setFileName(FileName);
}

void TForm1::L1Click()
{
    if (DLoad->Execute())
        DoOpen(DLoad->FileName());
}

void TForm1::DoOpen(const QString &FileName)
{
    if (const std::optional<RecoveryCopy> copy = DoAskForRecoveryCopy(FileName)) {
        DoLoadRecoveryCopy(*copy);
        return;
    }
    // Only a file that could be read is worth the question.
    TableRowList rows = DoRead(FileName);
    if (Table.isChanged()) {
        if (!DoAskToSaveChanges())
            return;
        // The table may just have been saved to this very file, which then holds it.
        if (!Table.isChanged() && !IsOtherExistingFile(FileName, Table.fileName()))
            rows = DoRead(FileName);
    }
    const bool utf8 = LooksLikeUtf8(rows);
    Table.replace(std::move(rows), FileName);
    DoOfferFile(FileName);
    DoShowCurrentCell();
    if (utf8)
        ShowMessage(Unit1Messages::utf8File());
}

// A save of the file that was cut short left it part-written, and its old contents in a
// copy: each copy of the file (of any file when FileName is empty) is offered in turn until
// the user takes one.
std::optional<RecoveryCopy> TForm1::DoAskForRecoveryCopy(const QString &FileName)
{
    using namespace Unit1Messages;
    for (const RecoveryCopy &copy : FindRecoveryCopies(FileName)) {
        const Question question = loadRecoveryCopy(copy.description());
        switch (AskWarning(question.text, question.buttons, Load, Keep)) {
        case Load:
            return copy;
        case Delete:
            DeleteRecoveryCopy(copy);
            break;
        default:
            break;
        }
    }
    return std::nullopt;
}

// The copy is read as the file would be, and stands for the file; the file itself still
// holds what the cut-off save left, so the table is a change to it.
void TForm1::DoLoadRecoveryCopy(const RecoveryCopy &Copy)
{
    TableRowList rows = DoRead(Copy.copy);
    if (!DoAskToSaveChanges())
        return;
    Table.replace(std::move(rows), Copy.file);
    Table.markUnsaved();
    DoOfferFile(Copy.file);
    DoShowCurrentCell();
}

void TForm1::Exit1Click()
{
    close();
}

void TForm1::V1Click()
{
    ShowMessage(Unit1Messages::version());
}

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
    PastePlan paste = PlanPaste(Clipboard::cells(), hyou->selection(), QPoint(hyou->col(), hyou->row()));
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

// The grid shows what the table holds.
void TForm1::DoShowCells(const QRect &block)
{
    hyou->setCellsIn(block, Table.cellsIn(block));
}

// The entry box shows the current cell's text, in place of any not stored.
void TForm1::DoShowCurrentCell()
{
    Edit->setAnsiText(Table.cell(hyou->col(), hyou->row()));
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

// A file dropped on the window loads as ロード loads it.
void TForm1::FormDropFiles(const QStringList &Files)
{
    if (Files.size() > 1)
        ShowMessage(Unit1Messages::dropOneFile(Files.size()));
    else if (IsFolder(Files.first()))
        ShowMessage(Unit1Messages::dropFolder(Files.first()));
    else
        DoOpen(Files.first());
}
