/*
 * Builds the Japanese texts of the table's refusals and of its search progress. Refusals that name
 * a cell take it from cellName and add unchanged; a reason passed in follows after a blank line.
 * The two comma texts end with one shared explanation.
 */
#include "table/TableMessages.h"

#include "table/TableShape.h"
#include "text/CodePage.h"

namespace {

// Why a comma would shift the columns of the table file.
const QString commaShiftsColumns =
        QStringLiteral("（表ファイルは列をカンマで区切るため、カンマがあると読み込み時に列がずれます。）");

} // namespace

namespace TableMessages {

QString unchanged()
{
    return QStringLiteral("表は変わっていません。");
}

QString commaInPrice(const QByteArray &withoutCommas)
{
    // The price comes as cell bytes, so it is decoded before it goes into the text.
    return QStringLiteral("落札価格にカンマ「,」は入力できません。\n「%1」のように、カンマを付けずに入力してください。\n")
                   .arg(CodePage932::toShown(withoutCommas))
            + commaShiftsColumns;
}

QString commaBeforeLastColumn()
{
    return QStringLiteral("カンマ「,」はこの列に入力できません。\nカンマは最後の列「%1」にだけ入力できます。\n")
                   .arg(ColumnHeader(TableCols))
            + commaShiftsColumns;
}

QString carriageReturn()
{
    return QStringLiteral(
            "改行文字 (CR) は入力できません。\n表ファイルでは CR が行の終わりになるため、読み込み時に行が分かれます。");
}

QString endOfFileMark()
{
    return QStringLiteral("制御文字 0x1A (Ctrl+Z) は入力できません。\n"
                          "表ファイルはこの文字で終わるため、読み込み時にそれより後の行がすべて失われます。");
}

QString lineFeedPasted()
{
    return QStringLiteral("改行 (LF) を含む文字列は 1 つのセルに貼り付けられません。");
}

// A data cell as messages name it: its row and its column's header.
QString cellName(int ACol, int ARow)
{
    // The row fills %1 although the column is the first parameter: column 2 of row 5 gives 5
    // 行目の「落札価格」.
    return QStringLiteral("%1 行目の「%2」").arg(ARow).arg(ColumnHeader(ACol));
}

QString pasteTooLarge(int rows, int cols, int ACol, int ARow, int fittingRows, int fittingCols)
{
    // Each arg fills the lowest marker left, so the calls must keep this order.
    return QStringLiteral("貼り付けられません。クリップボードの内容は %1 行 × %2 列ですが、現在のセル（%3）から"
                          "表の右下の端までに入るのは %4 行 × %5 列までです。")
                   .arg(rows).arg(cols).arg(cellName(ACol, ARow)).arg(fittingRows).arg(fittingCols)
            + unchanged();
}

QString pasteRefused(int ACol, int ARow, const QString &reason)
{
    // The reason is joined on after arg has run, so a % sign in it stays as it is.
    return QStringLiteral("%1に貼り付けられません。").arg(cellName(ACol, ARow)) + unchanged()
            + QStringLiteral("\n\n") + reason;
}

QString notConverted(int ACol, int ARow, const QString &reason)
{
    return QStringLiteral("%1を Shift_JIS に変換できないため、ファイルを変換して読み込めません。").arg(cellName(ACol, ARow))
            + unchanged() + QStringLiteral("\n\n") + reason;
}

QString finding()
{
    return QStringLiteral("表を検索しています…");
}

} // namespace TableMessages
