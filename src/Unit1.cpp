#include "Unit1.h"

#include "Unit1Messages.h"
#include "io/FileNames.h"
#include "table/CellRules.h"
#include "table/TableShape.h"
#include "text/CodePage.h"
#include "widgets/Application.h"

TForm1 *Form1 = nullptr;

void TForm1::FormCreate()
{
    for (int ACol = 1; ACol <= TableCols; ++ACol)
        hyou->setCell(ACol, 0, CodePage932::fromUnicode(ColumnHeader(ACol)));
    for (int ARow = 1; ARow <= TableRows; ++ARow)
        hyou->setCell(0, ARow, QByteArray::number(ARow));
    connect(&Table, &SalesTable::cellsChanged, this, &TForm1::DoShowCells);
    connect(&Table, &SalesTable::stateChanged, this, &TForm1::DoShowTitle);
    DoNameEntryCell(hyou->col(), hyou->row());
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
    DoNameEntryCell(ACol, ARow);
}

// A screen reader in the entry box hears which cell Enter stores its text in.
void TForm1::DoNameEntryCell(int ACol, int ARow)
{
    Edit->setAccessibleDescription(Unit1Messages::entryBoxCell(ACol, ARow));
}

void TForm1::buttonClick()
{
    const QByteArray text = Edit->ansiText();
    CheckStorable(hyou->col(), text);
    Table.changeCells(QRect(hyou->col(), hyou->row(), 1, 1), {text});
}

// Enter stores the text; Escape gives it up, showing the cell's own text again.
void TForm1::EditKeyPress(QChar &Key)
{
    if (Key == QChar(13)) {
        Key = QChar(0);
        buttonClick();
        hyou->setFocus();
    } else if (Key == QChar(27)) {
        Key = QChar(0);
        DoShowCurrentCell();
        hyou->setFocus();
    }
}

void TForm1::hyouKeyPress(QChar &Key)
{
    if (Key == QChar(13))
        Edit->setFocus();
}

// F2 or a double-click: the cell's own text, to go on from its end.
void TForm1::hyouEditCell()
{
    DoShowCurrentCell();
    Edit->setFocus();
    Edit->end(false);
}

// Typing in the table starts a new text in the entry box; the cell changes when it is stored.
void TForm1::hyouStartTyping(QWidget *&Entry)
{
    Edit->clear();
    Entry = Edit;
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
    Table.replace(DoRead(FileName).rows, FileName);
    DoOfferFile(FileName);
}

// The whole file is read and split before any cell changes, so a load that
// fails leaves the table as it was.
TableFileContents TForm1::DoRead(const QString &FileName, LineEnds Ends)
{
    TableFileContents contents;
    RunFileWork([&](FileProgress &progress) { contents = ReadTableFile(FileName, progress, Ends); });
    return contents;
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
    TableFileContents read = DoRead(FileName);
    if (Table.isChanged()) {
        if (!DoAskToSaveChanges())
            return;
        // The table may just have been saved to this very file, which then holds it.
        if (!Table.isChanged() && !IsOtherExistingFile(FileName, Table.fileName()))
            read = DoRead(FileName);
    }
    const std::optional<bool> converted = DoAskHowToRead(read, FileName);
    if (!converted)
        return;
    Table.replace(std::move(read.rows), FileName);
    if (*converted)
        Table.markUnsaved();
    DoOfferFile(FileName);
    DoShowCurrentCell();
}

// A file another program wrote may be read as that program meant its line ends and its
// text. What is read so is no longer what the file holds: whether it was, or nothing
// when the user cancelled the load.
std::optional<bool> TForm1::DoAskHowToRead(TableFileContents &Read, const QString &FileName)
{
    bool converted = false;
    if (Read.lineFeedsOnly) {
        const std::optional<bool> lineEnds = DoAskToConvert(Unit1Messages::lineFeeds());
        if (!lineEnds)
            return std::nullopt;
        if (*lineEnds)
            Read = DoRead(FileName, LineEnds::LineFeedToo);
        converted = *lineEnds;
    }
    if (LooksLikeUtf8(Read.rows)) {
        const std::optional<bool> toShiftJis = DoAskToConvert(Unit1Messages::utf8File());
        if (!toShiftJis)
            return std::nullopt;
        if (*toShiftJis)
            Read.rows = ConvertFromUtf8(std::move(Read.rows));
        converted = converted || *toShiftJis;
    }
    return converted;
}

// Whether to read as the other program meant it, or as the file stands; nothing: cancelled.
std::optional<bool> TForm1::DoAskToConvert(const Unit1Messages::Question &Question)
{
    using namespace Unit1Messages;
    switch (AskWarning(Question.text, Question.buttons, Convert, CancelLoad)) {
    case Convert:
        return true;
    case AsItIs:
        return false;
    default:
        return std::nullopt;
    }
}

// A save of the file that was cut short left it part-written, and its old contents in a
// copy: each copy of the file (of any file when FileName is empty) is offered in turn until
// the user takes one.
std::optional<RecoveryCopy> TForm1::DoAskForRecoveryCopy(const QString &FileName)
{
    using namespace Unit1Messages;
    FoundRecoveryCopies found;
    RunFileWork([&](FileProgress &progress) { found = FindRecoveryCopies(FileName, &progress); });
    if (!found.setAside.isEmpty())
        ShowMessage(found.setAside);
    for (const RecoveryCopy &copy : found.copies) {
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
    TableRowList rows = DoRead(Copy.copy).rows;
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

void TForm1::DoShowTitle()
{
    setWindowTitle(Unit1Messages::title(Table.fileName(), Table.isChanged(), Application->Title));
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
