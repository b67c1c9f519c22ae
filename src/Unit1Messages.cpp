#include "Unit1Messages.h"

#include "Version.h"
#include "table/TableMessages.h"

#include <QDir>

namespace Unit1Messages {

QString version()
{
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

QString utf8File()
{
    return QStringLiteral("このファイルは UTF-8 で書かれているようです。\n"
                          "表は Shift_JIS のファイルとして読むため、文字が化けて表示されます。\n"
                          "このまま保存しても、変更していないセルの内容は読み込んだときのまま保存されます。");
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

} // namespace Unit1Messages
