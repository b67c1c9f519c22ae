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
    if (ACol < LastCol() && text.contains(','))
        throw EConvertError(QStringLiteral(
            "カンマ「,」はこの列に入力できません。表ファイルは列をカンマで区切るため、読み込み時に行がずれます"
            "（カンマは最後の列「発送」にだけ入力できます）。"));
    if (text.contains('\r'))
        throw EConvertError(QStringLiteral(
            "改行文字 (CR) は入力できません。表ファイルでは CR が行の終わりになるため、読み込み時に行が分かれます。"));
    if (text.contains('\x1a'))
        throw EConvertError(QStringLiteral(
            "制御文字 0x1A (Ctrl+Z) は入力できません。表ファイルはこの文字で終わるため、読み込み時にそれより後の行がすべて失われます。"));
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

// True once the table is saved to a file the user chose.
bool TForm1::DoSaveAs()
{
    if (!DSave->Execute() || !DoAskToReplace(DSave->FileName()))
        return false;
    DoSave(DSave->FileName());
    return true;
}

// Saving again to the table's own file is the usual save; saving over any other
// file destroys what it held.
bool TForm1::DoAskToReplace(const QString &FileName)
{
    if (!IsOtherExistingFile(FileName, TableFile))
        return true;
    enum { Yes, No };
    const QString question =
            QStringLiteral("ファイル \"%1\" は既にあります。置き換えますか？").arg(QDir::toNativeSeparators(FileName));
    return AskWarning(question, {QStringLiteral("はい(&Y)"), QStringLiteral("いいえ(&N)")}, No, No) == Yes;
}

// Whether a command that throws the table away may go on: at once when it holds
// nothing unsaved, otherwise when the user lets the changes go or has saved them.
bool TForm1::DoAskToSaveChanges()
{
    if (!TableChanged())
        return true;
    enum { Save, DontSave, Cancel };
    const QString question = QStringLiteral("表の変更が保存されていません。保存しますか？");
    switch (AskWarning(question, {QStringLiteral("保存(&S)"), QStringLiteral("保存しない(&N)"), QStringLiteral("キャンセル")},
                       Save, Cancel)) {
    case Save:
        return DoSaveAs();
    case DontSave:
        return true;
    default:
        return false;
    }
}

void TForm1::DoSave(const QString &FileName)
{
    TextFile file(FileName);
    file.rewrite();
    ForEachDataCell([&](int ACol, int ARow) {
        if (ACol > 1)
            file.write(",");
        file.write(hyou->cell(ACol, ARow));
        if (ACol == LastCol())
            file.writeLineEnd();
    });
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
    file.openForReading();
    TRows rows;
    for (int row = 1; row < hyou->rowCount(); ++row) {
        QByteArrayList fields = file.readLine(',', LastCol());
        if (fields.size() == 1 && fields.first().isEmpty())
            break;
        // A line with fewer commas leaves the columns before the last one empty.
        while (fields.size() < LastCol())
            fields.insert(fields.size() - 1, QByteArray());
        rows.append(std::move(fields));
    }
    file.close();
    return rows;
}

void TForm1::DoReplaceTable(TRows rows, const QString &FileName)
{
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
    // Only a file that could be read is worth the question.
    TRows rows = DoRead(FileName);
    if (TableChanged()) {
        if (!DoAskToSaveChanges())
            return;
        // The table may just have been saved to this very file, which then holds it.
        if (!TableChanged() && !IsOtherExistingFile(FileName, TableFile))
            rows = DoRead(FileName);
    }
    DoReplaceTable(std::move(rows), FileName);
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
