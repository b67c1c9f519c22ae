#pragma once

#include <QBasicTimer>
#include <QList>
#include <QString>
#include <QTextLayout>
#include <QWidget>

#include <utility>
#include <vector>

class QStyleOptionFrame;

// A one-line text box that stays quick with texts of millions of characters:
// it only ever lays out the few hundred characters around what it shows, so
// setting a text costs no more than sharing the string, and a key press no
// more than one move of the characters behind the edit. Names and meanings
// follow QLineEdit.
class LineEditor : public QWidget
{
    Q_OBJECT

public:
    explicit LineEditor(QWidget *parent = nullptr);

    QString text() const { return content; }
    // Puts the cursor at the end, selects nothing and forgets the undo steps.
    void setText(const QString &text);
    // Removes the whole text as a step that can be undone.
    void clear();
    // Replaces the selection, or inserts at the cursor.
    void insert(const QString &text);
    // Ends any composing: what an input method still holds goes into the text,
    // so that the text is what the box shows.
    void commitPreedit();

    qsizetype cursorPosition() const { return cursorAt; }
    void setCursorPosition(qsizetype position);
    void selectAll();
    bool hasSelectedText() const { return anchorAt != cursorAt; }
    QString selectedText() const;
    // -1 when nothing is selected.
    qsizetype selectionStart() const;

    void undo();
    void redo();
    void cut();
    void copy() const;
    void paste();

    QSize sizeHint() const override;
    QVariant inputMethodQuery(Qt::InputMethodQuery query) const override;

protected:
    bool event(QEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void inputMethodEvent(QInputMethodEvent *event) override;
    void contextMenuEvent(QContextMenuEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void changeEvent(QEvent *event) override;
    void timerEvent(QTimerEvent *event) override;

private:
    friend class LineEditorAccessible;
    class Piece;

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

    qsizetype textLength() const { return content.size(); }
    std::pair<qsizetype, qsizetype> selection() const;
    qsizetype codePointStart(qsizetype position) const;
    qsizetype neighbour(qsizetype position, QTextLayout::CursorMode mode, bool forward) const;

    void setSelection(qsizetype anchor, qsizetype cursor);
    void moveCursor(qsizetype position, bool select);
    void replace(qsizetype from, qsizetype to, const QString &text, bool typed = false);
    void splice(qsizetype from, qsizetype to, const QString &text);
    void announceChange(qsizetype at, const QString &removed, const QString &inserted);
    void refresh();

    void initStyleOption(QStyleOptionFrame *option) const;
    QRect lineRect() const;
    int caretWidth() const;
    Piece visiblePiece() const;
    qsizetype firstFitting(qsizetype to, bool toCaret) const;
    void scrollToCaret();
    qsizetype positionAt(qreal x) const;
    QRect cursorRect() const;
    // Where a character is drawn; a null rectangle when it is not on the line.
    QRect characterRect(qsizetype position) const;

    QString content;
    qsizetype cursorAt = 0;
    qsizetype anchorAt = 0;
    // The first character shown: scrolling moves it, never a pixel offset.
    qsizetype firstShown = 0;

    QString preedit;
    int preeditCursor = 0;
    bool preeditCaretShown = true;
    QList<QTextLayout::FormatRange> preeditFormats;

    std::vector<Change> history;
    // Changes before this one are done; those from it on can be redone.
    size_t done = 0;
    // The last change was typing, so the next typed character joins it.
    bool typing = false;

    QBasicTimer blink;
    bool caretShown = true;
};
