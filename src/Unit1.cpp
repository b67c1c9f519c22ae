#include "Unit1.h"

#include "Version.h"
#include "io/Exceptions.h"
#include "io/FileNames.h"
#include "io/TextFile.h"
#include "text/CodePage.h"
#include "text/LooseMatch.h"
#include "widgets/Application.h"
#include "widgets/FileWork.h"

#include <QDir>

#include <algorithm>

TForm1 *Form1 = nullptr;

// The column of the winning price, 落札価格.
constexpr int PriceCol = 2;

// The data cells are every cell but the fixed row 0 and column 0, row by row.
template <typename Visit>
void TForm1::ForEachDataCell(Visit visit) const
{
    for (int ARow = 1; ARow < hyou->rowCount(); ++ARow) {
        for (int ACol = 1; ACol <= LastCol(); ++ACol)
            visit(ACol, ARow);
    }
}

int TForm1::LastCol() const
{
    return hyou->colCount() - 1;
}

void TForm1::FormCreate()
{
    static const char16_t *const headers[] = {u"商品名", u"落札価格", u"落札者ID", u"落札者メールアドレス",
                                              u"連絡", u"振込", u"発送"};
    for (int col = 1; col < hyou->colCount(); ++col)
        hyou->setCell(col, 0, CodePage932::fromUnicode(QStringView(headers[col - 1])));
    for (int row = 1; row < hyou->rowCount(); ++row)
        hyou->setCell(0, row, QByteArray::number(row));
    SavedCells = TableCells();  // nothing is unsaved yet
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
    Edit->setAnsiText(hyou->cell(ACol, ARow));
    DoNameEntryCell(ACol, ARow);
}

// A screen reader in the entry box hears which cell Enter stores its text in.
void TForm1::DoNameEntryCell(int ACol, int ARow)
{
    Edit->setAccessibleDescription(CellName(ACol, ARow) + QStringLiteral("に入力します"));
}

void TForm1::buttonClick()
{
    const QByteArray text = Edit->ansiText();
    DoCheckStorable(hyou->col(), text);
    DoChangeCells(QRect(hyou->col(), hyou->row(), 1, 1), {text});
}

// The table file has no quoting, so a text holding its separator or one of
// its line or file ends would not come back from a save and a load.
void TForm1::DoCheckStorable(int ACol, const QByteArray &text)
{
    // A seller writes prices as the bank does; the column takes them without the commas.
    if (ACol == PriceCol && text.contains(','))
        throw EConvertError(QStringLiteral(
            "落札価格にカンマ「,」は入力できません。\n「%1」のように、カンマを付けずに入力してください。\n"
            "（表ファイルは列をカンマで区切るため、カンマがあると読み込み時に列がずれます。）")
                                    .arg(CodePage932::toShown(QByteArray(text).replace(",", ""))));
    if (ACol < LastCol() && text.contains(','))
        throw EConvertError(QStringLiteral(
            "カンマ「,」はこの列に入力できません。\nカンマは最後の列「発送」にだけ入力できます。\n"
            "（表ファイルは列をカンマで区切るため、カンマがあると読み込み時に列がずれます。）"));
    if (text.contains('\r'))
        throw EConvertError(QStringLiteral(
            "改行文字 (CR) は入力できません。\n表ファイルでは CR が行の終わりになるため、読み込み時に行が分かれます。"));
    if (text.contains('\x1a'))
        throw EConvertError(QStringLiteral(
            "制御文字 0x1A (Ctrl+Z) は入力できません。\n表ファイルはこの文字で終わるため、読み込み時にそれより後の行がすべて失われます。"));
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
        Edit->setAnsiText(hyou->cell(hyou->col(), hyou->row()));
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
    Edit->setAnsiText(hyou->cell(hyou->col(), hyou->row()));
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
    if (!IsOtherExistingFile(FileName, TableFile))
        return true;
    enum { Yes, No };
    const QString question = QStringLiteral("ファイル \"%1\" は既にあります。\n置き換えますか？")
                                     .arg(QDir::toNativeSeparators(FileName));
    return AskWarning(question, {QStringLiteral("はい(&Y)"), QStringLiteral("いいえ(&N)")}, No, No) == Yes;
}

// Whether a command that throws the table away may go on: at once when it holds
// nothing unsaved, otherwise when the user lets the changes go or has saved them.
// A replace the user declined asks again, so that a command waited for is not
// dropped unasked.
bool TForm1::DoAskToSaveChanges()
{
    if (!TableChanged())
        return true;
    enum { Save, DontSave, Cancel };
    const QString question = QStringLiteral("表の変更が保存されていません。\n保存しますか？");
    for (;;) {
        switch (AskWarning(question,
                           {QStringLiteral("保存(&S)"), QStringLiteral("保存しない(&N)"), QStringLiteral("キャンセル")},
                           Save, Cancel)) {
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
    const QByteArrayList cells = TableCells();
    const int cols = LastCol();
    RunFileWork([&](FileProgress &progress) {
        TextFile file(FileName, { .progress = &progress });
        file.rewrite();
        for (qsizetype i = 0; i < cells.size(); ++i) {
            if (i % cols > 0)
                file.write(",");
            file.write(cells[i]);
            if (i % cols == cols - 1)
                file.writeLineEnd();
        }
        file.close();
    });
    DoKeepAsSaved(FileName);
}

void TForm1::DoLoad(const QString &FileName)
{
    DoReplaceTable(DoRead(FileName), FileName);
}

// The whole file is read and split before any cell changes, so a load that
// fails leaves the table as it was.
TForm1::TRows TForm1::DoRead(const QString &FileName)
{
    TRows rows;
    const int cols = LastCol();
    const int lastRow = hyou->rowCount() - 1;
    RunFileWork([&](FileProgress &progress) {
        TextFile file(FileName, { .progress = &progress });
        file.openForReading();
        for (int row = 1; row <= lastRow; ++row) {
            QByteArrayList fields = file.readLine(',', cols);
            if (fields.size() == 1 && fields.first().isEmpty())
                break;
            // A line with fewer commas leaves the columns before the last one empty.
            while (fields.size() < cols)
                fields.insert(fields.size() - 1, QByteArray());
            rows.append(std::move(fields));
        }
        file.close();
    });
    return rows;
}

void TForm1::DoReplaceTable(TRows rows, const QString &FileName)
{
    History.clear();
    ForEachDataCell([&](int ACol, int ARow) {
        hyou->setCell(ACol, ARow, ARow <= rows.size() ? std::move(rows[ARow - 1][ACol - 1]) : QByteArray());
    });
    DoKeepAsSaved(FileName);
}

// The table now holds what the file holds, and the file is the table's own: the
// dialogs offer it from now on.
void TForm1::DoKeepAsSaved(const QString &FileName)
{
    SavedCells = TableCells();
    TableFile = FileName;
    DSave->setFileName(FileName);
    DLoad->setFileName(FileName);
}

// The data cells row by row; they share their bytes with the grid's.
QByteArrayList TForm1::TableCells() const
{
    QByteArrayList cells;
    cells.reserve(qsizetype(LastCol()) * (hyou->rowCount() - 1));
    ForEachDataCell([&](int ACol, int ARow) { cells.append(hyou->cell(ACol, ARow)); });
    return cells;
}

// Changed is what a save would write differently: a text stored back as it was is no
// change. A cell not stored since shares its bytes with the saved one, however long.
bool TForm1::TableChanged() const
{
    const auto same = [](const QByteArray &cell, const QByteArray &saved) {
        return cell.isSharedWith(saved) || cell == saved;
    };
    return !std::ranges::equal(TableCells(), SavedCells, same);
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
    TRows rows = DoRead(FileName);
    if (TableChanged()) {
        if (!DoAskToSaveChanges())
            return;
        // The table may just have been saved to this very file, which then holds it.
        if (!TableChanged() && !IsOtherExistingFile(FileName, TableFile))
            rows = DoRead(FileName);
    }
    const bool utf8 = DoLooksLikeUtf8(rows);
    DoReplaceTable(std::move(rows), FileName);
    Edit->setAnsiText(hyou->cell(hyou->col(), hyou->row()));
    if (utf8)
        ShowMessage(QStringLiteral(
            "このファイルは UTF-8 で書かれているようです。\n"
            "表は Shift_JIS のファイルとして読むため、文字が化けて表示されます。\n"
            "このまま保存しても、変更していないセルの内容は読み込んだときのまま保存されます。"));
}

// Text another program wrote as UTF-8 (with or without the mark it may start with)
// decodes to nonsense as code page 932, though every byte is kept.
bool TForm1::DoLooksLikeUtf8(const TRows &rows)
{
    if (!rows.isEmpty() && rows.first().first().startsWith("\xEF\xBB\xBF"))
        return true;
    bool beyondAscii = false;
    for (const QByteArrayList &row : rows) {
        for (const QByteArray &cell : row) {
            if (!cell.isValidUtf8())
                return false;
            beyondAscii = beyondAscii || std::ranges::any_of(cell, [](char c) { return c & 0x80; });
        }
    }
    return beyondAscii;
}

// A save of the file that was cut short left it part-written, and its old contents in a
// copy: each copy of the file (of any file when FileName is empty) is offered in turn until
// the user takes one.
std::optional<RecoveryCopy> TForm1::DoAskForRecoveryCopy(const QString &FileName)
{
    enum { Load, Keep, Delete };
    for (const RecoveryCopy &copy : FindRecoveryCopies(FileName)) {
        const QString question = copy.description()
                + QStringLiteral("\n\n控えを表に読み込みますか？（読み込んだ表は保存するまで変更として扱います。"
                                 "残した控えは次に起動したときにもう一度お知らせします。）");
        switch (AskWarning(question, {QStringLiteral("読み込む(&L)"), QStringLiteral("残す(&K)"), QStringLiteral("削除(&D)")},
                           Load, Keep)) {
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
    TRows rows = DoRead(Copy.copy);
    if (!DoAskToSaveChanges())
        return;
    DoReplaceTable(std::move(rows), Copy.file);
    SavedCells.clear();
    Edit->setAnsiText(hyou->cell(hyou->col(), hyou->row()));
}

void TForm1::Exit1Click()
{
    close();
}

void TForm1::V1Click()
{
    ShowMessage(QStringLiteral("Kelmora(Yahoo!Auctions用)\u3000" KELMORA_VERSION));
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
    U1->setEnabled(inText ? Edit->isUndoAvailable() : History.canUndo());
    R1->setEnabled(inText ? Edit->isRedoAvailable() : History.canRedo());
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
    } else if (History.canUndo()) {
        const CellChange &change = History.undo();
        DoShowChange(change.block, change.before);
    }
}

void TForm1::R1Click()
{
    if (InEntryBox()) {
        Edit->redo();
    } else if (History.canRedo()) {
        const CellChange &change = History.redo();
        DoShowChange(change.block, change.after);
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
    const QByteArrayList texts = hyou->cellsIn(block);
    QList<QByteArrayList> rows;
    for (int row = 0; row < block.height(); ++row)
        rows.append(texts.mid(qsizetype(row) * block.width(), block.width()));
    Clipboard::setCells(rows);
}

// A block goes in with its top-left cell at the current cell; a single value
// fills every highlighted cell. Every cell is checked first, so a paste that
// cannot go in whole changes nothing.
void TForm1::P1Click()
{
    if (InEntryBox()) {
        Edit->paste();
        return;
    }
    const ClipboardCells pasted = Clipboard::cells();
    const int ACol = hyou->col(), ARow = hyou->row();
    const bool fill = pasted.rowCount() == 1 && pasted.colCount() == 1;
    const QRect block = fill ? hyou->selection() : QRect(ACol, ARow, pasted.colCount(), pasted.rowCount());
    const int fittingCols = hyou->colCount() - ACol, fittingRows = hyou->rowCount() - ARow;
    if (block.width() > fittingCols || block.height() > fittingRows)
        throw EConvertError(QStringLiteral("貼り付けられません。クリップボードの内容は %1 行 × %2 列ですが、現在のセル（%3）から"
                                           "表の右下の端までに入るのは %4 行 × %5 列までです。表は変わっていません。")
                                    .arg(block.height()).arg(block.width()).arg(CellName(ACol, ARow))
                                    .arg(fittingRows).arg(fittingCols));
    QByteArrayList texts;
    texts.reserve(qsizetype(block.width()) * block.height());
    for (int row = block.top(); row <= block.bottom(); ++row) {
        for (int col = block.left(); col <= block.right(); ++col)
            texts.append(fill ? DoPastedText(pasted, 0, 0, col, row)
                              : DoPastedText(pasted, row - ARow, col - ACol, col, row));
    }
    DoChangeCells(block, std::move(texts));
    if (fill)
        Edit->setAnsiText(hyou->cell(ACol, ARow));
    else
        hyou->select(block);
}

// A pasted text is checked as a stored one is; it must also keep to one line,
// as a cell shows it.
QByteArray TForm1::DoPastedText(const ClipboardCells &pasted, int row, int col, int ACol, int ARow)
{
    try {
        QByteArray text = pasted.cell(row, col);
        DoCheckStorable(ACol, text);
        if (text.contains('\n'))
            throw EConvertError(QStringLiteral("改行 (LF) を含む文字列は 1 つのセルに貼り付けられません。"));
        return text;
    } catch (const EConvertError &refused) {
        throw EConvertError(QStringLiteral("%1に貼り付けられません。表は変わっていません。\n\n%2")
                                    .arg(CellName(ACol, ARow), refused.Message));
    }
}

void TForm1::L2Click()
{
    if (InEntryBox()) {
        Edit->del();
        return;
    }
    const QRect block = hyou->selection();
    DoChangeCells(block, QByteArrayList(qsizetype(block.width()) * block.height()));
    Edit->setAnsiText(hyou->cell(hyou->col(), hyou->row()));
}

// Writes a block of cells as one step that can be undone; a block written as
// it was is no step.
void TForm1::DoChangeCells(const QRect &block, QByteArrayList texts)
{
    CellChange change {block, hyou->cellsIn(block), std::move(texts)};
    hyou->setCellsIn(block, change.after);
    if (change.after != change.before)
        History.add(std::move(change));
}

// An undone or redone change shows as a move to it would.
void TForm1::DoShowChange(const QRect &block, const QByteArrayList &texts)
{
    hyou->setCellsIn(block, texts);
    hyou->select(block);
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

// From the current cell on, left to right and row by row, round past the end;
// the current cell itself comes last.
void TForm1::DoFind(bool Down)
{
    const LooseMatch sought(DFind->FindText());
    if (sought.isEmpty())
        return;
    const int cols = LastCol();
    const int count = cols * (hyou->rowCount() - 1);
    const int from = (hyou->row() - 1) * cols + hyou->col() - 1;
    for (int step = 1; step <= count; ++step) {
        const int at = (from + (Down ? step : count - step)) % count;
        const int ACol = at % cols + 1, ARow = at / cols + 1;
        if (sought.foundIn(hyou->cell(ACol, ARow))) {
            hyou->select(QRect(ACol, ARow, 1, 1));
            DFind->ShowResult(CellName(ACol, ARow));
            return;
        }
    }
    DFind->ShowResult(QStringLiteral("見つかりません"));
}

// A data cell as messages name it: its row and its column's header.
QString TForm1::CellName(int ACol, int ARow) const
{
    return QStringLiteral("%1 行目の「%2」").arg(ARow).arg(CodePage932::toUnicode(hyou->cell(ACol, 0)));
}

// A file dropped on the window loads as ロード loads it.
void TForm1::FormDropFiles(const QStringList &Files)
{
    if (Files.size() > 1)
        ShowMessage(QStringLiteral("ファイルは 1 つずつドロップしてください（ドロップされたのは %1 個です）。表は変わっていません。")
                            .arg(Files.size()));
    else if (IsFolder(Files.first()))
        ShowMessage(QStringLiteral("フォルダー \"%1\" は読み込めません。表ファイルを 1 つドロップしてください。表は変わっていません。")
                            .arg(QDir::toNativeSeparators(Files.first())));
    else
        DoOpen(Files.first());
}
