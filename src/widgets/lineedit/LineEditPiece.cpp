/*
 * Builds the layout once, in the constructor, and afterwards only answers from it. A text position
 * becomes a layout position by adding the preedit string's length when it lies behind the cursor,
 * and a layout position becomes an x through the single line.
 */
#include "widgets/lineedit/LineEditPiece.h"

#include <algorithm>

LineEditPiece::LineEditPiece(const QString &text, qsizetype from, qsizetype to, qsizetype cursor,
                             const QString &preedit, int preeditCursor, const QFont &font)
    : start(from), end(to), preeditLength(int(preedit.size()))
{
    QString shown = text.mid(from, to - from);
    if (!preedit.isEmpty() && from <= cursor && cursor <= to) {
        preeditIndex = int(cursor - from);
        shown.insert(preeditIndex, preedit);
    }
    // A line separator would break the line; other controls would show as boxes.
    for (QChar &c : shown)
        if (c.unicode() < 0x20 || c == QChar::LineSeparator || c == QChar::ParagraphSeparator
            || c == QChar::ObjectReplacementCharacter)
            c = u' ';
    textLayout = std::make_unique<QTextLayout>(shown, font);
    QTextOption option;
    option.setFlags(QTextOption::IncludeTrailingSpaces);
    textLayout->setTextOption(option);
    textLayout->beginLayout();
    line = textLayout->createLine();
    textLayout->endLayout();
    // With from 10, cursor 14 and a preedit cursor of 2, the caret is at layout position 6.
    if (from <= cursor && cursor <= to)
        caretAt = layoutPosition(cursor) + (preeditIndex >= 0 ? preeditCursor : 0);
}

int LineEditPiece::layoutPosition(qsizetype position) const
{
    const int inside = int(position - start);
    return preeditIndex >= 0 && inside > preeditIndex ? inside + preeditLength : inside;
}

qsizetype LineEditPiece::position(int layoutPosition) const
{
    if (preeditIndex < 0 || layoutPosition <= preeditIndex)
        return start + layoutPosition;
    // With a preedit string 3 long at 4, layout positions 4 to 7 all give 4, and 8 gives 5.
    return start + std::max(preeditIndex, layoutPosition - preeditLength);
}

int LineEditPiece::positionFrom(qreal left) const
{
    const int nearest = line.xToCursor(left);
    // The nearest position may still lie left of the limit; then the next one is taken.
    return x(nearest) < left ? textLayout->nextCursorPosition(nearest) : nearest;
}
