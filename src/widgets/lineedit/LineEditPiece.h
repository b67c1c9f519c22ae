#pragma once

#include <QFont>
#include <QString>
#include <QTextLayout>

#include <memory>

// A stretch [from, to) of a text laid out on one line as it is shown: the
// preedit string sits at the cursor, control characters show as spaces.
// Layout positions count the preedit string's characters, text positions do not.
class LineEditPiece
{
public:
    LineEditPiece(const QString &text, qsizetype from, qsizetype to, qsizetype cursor, const QString &preedit,
                  int preeditCursor, const QFont &font);

    qsizetype from() const { return start; }
    qsizetype to() const { return end; }
    int length() const { return int(textLayout->text().size()); }
    // -1 when the preedit string is elsewhere.
    int preeditAt() const { return preeditIndex; }
    const QTextLayout &layout() const { return *textLayout; }
    qreal x(int layoutPosition) const { return line.cursorToX(layoutPosition); }

    int layoutPosition(qsizetype position) const;
    // A place inside the preedit string counts as the cursor.
    qsizetype position(int layoutPosition) const;
    // -1 when the caret lies outside.
    int caret() const { return caretAt; }
    // The first layout position at or right of left.
    int positionFrom(qreal left) const;
    int nearest(qreal x) const { return line.xToCursor(x); }

private:
    qsizetype start;
    qsizetype end;
    int preeditIndex = -1;
    int preeditLength;
    int caretAt = -1;
    std::unique_ptr<QTextLayout> textLayout;
    QTextLine line;
};
