#include "Unit1.h"

#include "widgets/Application.h"
#include "text/CodePage.h"
#include "io/Exceptions.h"
#include "io/FileNames.h"
#include "io/TextFile.h"
#include "Version.h"

#include <QDir>

#include <algorithm>

TForm1 *Form1 = nullptr;

void TForm1::FormCreate()
{
    static const char16_t *const headers[] = {u"商品名", u"落札価格", u"落札者ID", u"落札者メールアドレス",
                                              u"連絡", u"振込", u"発送"};
    for (int col = 1; col <= 7; ++col)
        hyou->setCell(col, 0, CodePage932::fromUnicode(QStringView(headers[col - 1])));
    for (int row = 1; row <= 99; ++row)
        hyou->setCell(0, row, QByteArray::number(row));
}

// A file manager starts the program with the file to open.
void TForm1::FormShow()
{
    if (ParamCount() >= 1)
        DoOpen(ParamStr(1));
}

// Closing throws the table away.
void TForm1::FormCloseQuery(bool &CanClose)
{
    CanClose = DoAskToSaveChanges();
}

void TForm1::hyouSelectCell(int ACol, int ARow, bool &)
{
    Edit->setAnsiText(hyou->cell(ACol, ARow));
}

void TForm1::buttonClick()
{
    const QByteArray text = Edit->ansiText();
    DoCheckStorable(hyou->col(), text);
    hyou->setCell(hyou->col(), hyou->row(), text);
}

// The table file has no quoting, so a text holding its separator or one of
// its line or file ends would not come back from a save and a load.
void TForm1::DoCheckStorable(int ACol, const QByteArray &text)
{
    // A seller writes prices as the bank does; the column takes them without the commas.
    if (ACol == 2 && text.contains(','))
        throw EConvertError(QStringLiteral(
            "落札価格にカンマ「,」は入力できません。\n「%1」のように、カンマを付けずに入力してください。\n"
            "（表ファイルは列をカンマで区切るため、カンマがあると読み込み時に列がずれます。）")
                                    .arg(CodePage932::toShown(QByteArray(text).replace(",", ""))));
    if (ACol < 7 && text.contains(','))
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

void TForm1::DoSave(const QString &FileName)
{
    TextFile file(FileName);
    file.rewrite();
    for (int row = 1; row <= 99; ++row) {
        for (int col = 1; col <= 7; ++col) {
            if (col > 1)
                file.write(",");
            file.write(hyou->cell(col, row));
        }
        file.writeLineEnd();
    }
    file.close();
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
    TextFile file(FileName);
    file.reset();
    TRows rows;
    for (int row = 1; row <= 99; ++row) {
        QByteArrayList fields = file.readLine(',', 7);
        if (fields.size() == 1 && fields.first().isEmpty())
            break;
        // A line with fewer commas leaves the columns before the last one empty.
        while (fields.size() < 7)
            fields.insert(fields.size() - 1, QByteArray());
        rows.append(std::move(fields));
    }
    file.close();
    return rows;
}

void TForm1::DoReplaceTable(TRows rows, const QString &FileName)
{
    for (int row = 1; row <= 99; ++row) {
        for (int col = 1; col <= 7; ++col)
            hyou->setCell(col, row, row <= rows.size() ? std::move(rows[row - 1][col - 1]) : QByteArray());
    }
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
    cells.reserve(99 * 7);
    for (int row = 1; row <= 99; ++row) {
        for (int col = 1; col <= 7; ++col)
            cells.append(hyou->cell(col, row));
    }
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

void TForm1::Exit1Click()
{
    close();
}

void TForm1::V1Click()
{
    ShowMessage(QStringLiteral("Kelmora(Yahoo!Auctions用)\u3000" KELMORA_VERSION));
}
