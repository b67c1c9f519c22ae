#pragma once

#include <QFont>
#include <QList>
#include <QObject>
#include <QString>
#include <QTextLayout>

#include <algorithm>
#include <utility>
#include <vector>

class LineEditPiece;

// Where the text is shown: the font, made for the device the line is drawn
// on, the width the text has and the caret's width.
struct LineGeometry
{
    QFont font;
    qreal width;
    int caretWidth;
};

// What a one-line text box holds, apart from how it is drawn and driven: the
// text, the cursor and the selection, what an input method is composing, the
// undo steps and the first character the line shows. It stays quick with
// texts of millions of characters: it only ever lays out the few hundred
// characters around what shows, so setting a text costs no more than sharing
// the string, and an edit no more than one move of the characters behind it.
// Every change is announced, so that the widget and screen readers follow.
// Names and meanings follow QLineEdit.
class LineEditModel : public QObject
{
    Q_OBJECT

public:
    const QString &text() const { return content; }
    qsizetype length() const { return content.size(); }
    // Puts the cursor at the end, selects nothing, drops what an input method
    // composes and forgets the undo steps.
    void setText(const QString &text);
    // Replaces [from, to) as one step that can be undone; a typed text joins
    // the typing just before it.
    void replace(qsizetype from, qsizetype to, const QString &text, bool typed = false);
    // Replaces the selection, or inserts at the cursor.
    void insert(const QString &text);
    // Removes the whole text as a step that can be undone.
    void clear();
    // Ends any composing: what an input method still holds goes into the text,
    // so that the text is what the box shows.
    void commitPreedit();

    qsizetype cursor() const { return cursorAt; }
    qsizetype anchor() const { return anchorAt; }
    bool hasSelection() const { return anchorAt != cursorAt; }
    // As [from, to).
    std::pair<qsizetype, qsizetype> selection() const { return std::minmax(anchorAt, cursorAt); }
    QString selectedText() const;
    void setSelection(qsizetype anchor, qsizetype cursor);
    void moveCursor(qsizetype position, bool select);
    void selectAll();
    // The word at position, without the spaces after it.
    void selectWordAt(qsizetype position);

    // Clamped into the text and moved off the second half of a surrogate pair.
    qsizetype codePointStart(qsizetype position) const;
    // Where a cursor move from position ends.
    qsizetype neighbour(qsizetype position, QTextLayout::CursorMode mode, bool forward) const;

    bool canUndo() const { return done > 0; }
    bool canRedo() const { return done < history.size(); }
    void undo();
    void redo();

    void cut();
    void copy() const;
    void paste();
    // Removes the selection, or the character after the cursor.
    void del();

    // What an input method is composing: shown at the cursor, not yet in the text.
    const QString &preedit() const { return composing; }
    bool preeditCaretShown() const { return composingCaretShown; }
    const QList<QTextLayout::FormatRange> &preeditFormats() const { return composingFormats; }
    void setPreedit(const QString &text, int cursor, bool caretShown, const QList<QTextLayout::FormatRange> &formats);

    // The text from the first character shown on, just long enough to fill the line.
    LineEditPiece visiblePiece(const LineGeometry &line) const;
    // Scrolls as little as keeps the caret inside the line, and no further
    // than the end of the text reaching the right edge.
    void scrollToCaret(const LineGeometry &line);
    // The text position nearest to x, counted from the line's left edge.
    qsizetype positionAt(const LineGeometry &line, qreal x) const;

signals:
    // The texts are shared, not copied.
    void textChanged(qsizetype at, const QString &removed, const QString &inserted);
    void selectionChanged();
    void preeditChanged();

private:
    // One edit as undo and redo replay it: removed was at position before,
    // inserted is there after.
    struct Change
    {
        qsizetype position;
        QString removed;
        QString inserted;
        qsizetype anchorBefore;
        qsizetype cursorBefore;
    };

    void splice(qsizetype from, const QString &removed, const QString &text);
    LineEditPiece piece(const LineGeometry &line, qsizetype from, qsizetype to) const;
    qsizetype firstFitting(const LineGeometry &line, qsizetype to, bool toCaret) const;

    QString content;
    qsizetype cursorAt = 0;
    qsizetype anchorAt = 0;
    qsizetype firstShownAt = 0;

    QString composing;
    int composingCursor = 0;
    bool composingCaretShown = true;
    QList<QTextLayout::FormatRange> composingFormats;

    std::vector<Change> history;
    // Changes before this one are done; those from it on can be redone.
    size_t done = 0;
    // The last change was typing, so the next typed character joins it.
    bool typing = false;
};
