/*
 * Builds the Japanese texts the main window shows and the buttons of its questions. The window
 * passes a Question to AskWarning and compares the answer with the enum declared beside that
 * question in the header. Button order must therefore match the enum: はい comes first because Yes
 * is 0, and いいえ second because No is 1.
 */
#include "Unit1Messages.h"

#include "Version.h"
#include "table/TableMessages.h"

#include <QDir>
#include <QFileInfo>

namespace Unit1Messages {

QString version()
{
    // KELMORA_VERSION has to be a string literal, as the compiler joins it to the text before it.
    return QStringLiteral("Kelmora(Yahoo!Auctions用)\u3000" KELMORA_VERSION);
}

Question replaceFile(const QString &fileName)
{
    return {QStringLiteral("ファイル \"%1\" は既にあります。\n置き換えますか？").arg(QDir::toNativeSeparators(fileName)),
            {QStringLiteral("はい(&Y)"), QStringLiteral("いいえ(&N)")}};
}

Question saveChanges()
{
    return {QStringLiteral("表の変更が保存されていません。\n保存しますか？"),
            {QStringLiteral("保存(&S)"), QStringLiteral("保存しない(&N)"), QStringLiteral("キャンセル")}};
}

Question loadRecoveryCopy(const QString &description)
{
    return {description
                    + QStringLiteral("\n\n控えを表に読み込みますか？（読み込んだ表は保存するまで変更として扱います。"
                                     "残した控えは次に起動したときにもう一度お知らせします。）"),
            {QStringLiteral("読み込む(&L)"), QStringLiteral("残す(&K)"), QStringLiteral("削除(&D)")}};
}

// DoAskToConvert handles this question and utf8File alike, so both must keep their buttons in the
// order Convert, AsItIs, CancelLoad.
Question lineFeeds()
{
    return {QStringLiteral("このファイルでは、行が LF だけで区切られています（表計算ソフトなどが書くファイルです）。\n"
                           "LF を行の終わりとして読み込みますか？\n"
                           "「そのまま読む」では LF を文字として扱うため、ファイル全体が 1 行目に入ります。"),
            {QStringLiteral("行の終わりとして読む(&R)"), QStringLiteral("そのまま読む(&A)"), QStringLiteral("キャンセル")}};
}

Question utf8File()
{
    return {QStringLiteral("このファイルは UTF-8 で書かれているようです。\n"
                           "Shift_JIS に変換して読み込みますか？\n"
                           "「そのまま読む」では、文字が化けて表示されます（変更していないセルは読み込んだときのまま保存されます）。"),
            {QStringLiteral("変換する(&C)"), QStringLiteral("そのまま読む(&A)"), QStringLiteral("キャンセル")}};
}

// As Windows' own editors name a document: its file, marked while it holds unsaved changes.
QString title(const QString &fileName, bool changed, const QString &program)
{
    // A table with no file gets the bare program name, without the asterisk even when changed.
    if (fileName.isEmpty())
        return program;
    // One arg call fills all three places at once, so a "%2" within a file name is not itself
    // replaced. A changed /tmp/a.csv gives "*a.csv - Kelmora".
    return QStringLiteral("%1%2 - %3").arg(changed ? QStringLiteral("*") : QString(), QFileInfo(fileName).fileName(), program);
}

QString dropOneFile(qsizetype dropped)
{
    return QStringLiteral("ファイルは 1 つずつドロップしてください（ドロップされたのは %1 個です）。").arg(dropped)
            + TableMessages::unchanged();
}

QString dropFolder(const QString &folder)
{
    return QStringLiteral("フォルダー \"%1\" は読み込めません。表ファイルを 1 つドロップしてください。")
                   .arg(QDir::toNativeSeparators(folder))
            + TableMessages::unchanged();
}

QString notFound()
{
    return QStringLiteral("見つかりません");
}

QString entryBoxCell(int ACol, int ARow)
{
    return TableMessages::cellName(ACol, ARow) + QStringLiteral("に入力します");
}

} // namespace Unit1Messages
