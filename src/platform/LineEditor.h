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

    QString text() const { return m_text; }
    // Puts the cursor at the end, selects nothing and forgets the undo steps.
    void setText(const QString &text);
    // Removes the whole text as a step that can be undone.
    void clear();
    // Replaces the selection, or inserts at the cursor.
    void insert(const QString &text);

    int cursorPosition() const { return m_cursor; }
    void setCursorPosition(int position);
    void selectAll();
    bool hasSelectedText() const { return m_anchor != m_cursor; }
    QString selectedText() const;
    // -1 when nothing is selected.
    int selectionStart() const;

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
    class Piece;

    // One edit as undo and redo replay it: removed was at position before,
    // inserted is there after.
    struct Change
    {
        int position;
        QString removed;
        QString inserted;
        int anchorBefore;
        int cursorBefore;
    };

    int textLength() const { return int(m_text.size()); }
    std::pair<int, int> selection() const;
    int codePointStart(int position) const;
    int neighbour(int position, QTextLayout::CursorMode mode, bool forward) const;

    void setSelection(int anchor, int cursor);
    void moveCursor(int position, bool select);
    void replace(int from, int to, const QString &text, bool typed = false);
    void splice(int from, int to, const QString &text);
    void refresh();

    void initStyleOption(QStyleOptionFrame *option) const;
    QRect lineRect() const;
    int caretWidth() const;
    Piece visiblePiece() const;
    int firstFitting(int to, bool toCaret) const;
    void scrollToCaret();
    int positionAt(qreal x) const;
    QRect cursorRect() const;

    QString m_text;
    int m_cursor = 0;
    int m_anchor = 0;
    // The first character shown: scrolling moves it, never a pixel offset.
    int m_first = 0;

    QString m_preedit;
    int m_preeditCursor = 0;
    bool m_preeditCaretShown = true;
    QList<QTextLayout::FormatRange> m_preeditFormats;

    std::vector<Change> m_history;
    // Changes before this one are done; those from it on can be redone.
    size_t m_done = 0;
    // The last change was typing, so the next typed character joins it.
    bool m_typing = false;

    QBasicTimer m_blink;
    bool m_caretShown = true;
};
