#pragma once

#include "widgets/lineedit/LineEditModel.h"

#include <QBasicTimer>
#include <QString>
#include <QWidget>

class QStyleOptionFrame;

// A one-line text box, drawn and driven as QLineEdit is, that shows and edits
// a LineEditModel; it stays quick with texts of millions of characters. Names
// and meanings follow QLineEdit.
class LineEditor : public QWidget
{
    Q_OBJECT

public:
    explicit LineEditor(QWidget *parent = nullptr);

    // The box follows every change made to its model, whoever makes it.
    LineEditModel &model() { return contents; }

    QString text() const { return contents.text(); }
    void setText(const QString &text) { contents.setText(text); }
    void clear() { contents.clear(); }
    void insert(const QString &text) { contents.insert(text); }
    void commitPreedit() { contents.commitPreedit(); }

    qsizetype cursorPosition() const { return contents.cursor(); }
    void setCursorPosition(qsizetype position);
    void selectAll() { contents.selectAll(); }
    void end(bool mark) { contents.moveCursor(contents.length(), mark); }
    bool hasSelectedText() const { return contents.hasSelection(); }
    QString selectedText() const { return contents.selectedText(); }
    // -1 when nothing is selected.
    qsizetype selectionStart() const;

    bool isUndoAvailable() const { return contents.canUndo(); }
    bool isRedoAvailable() const { return contents.canRedo(); }
    void undo() { contents.undo(); }
    void redo() { contents.redo(); }
    void cut() { contents.cut(); }
    void copy() const { contents.copy(); }
    void paste() { contents.paste(); }
    void del() { contents.del(); }

    // The text position nearest to a point of the box.
    qsizetype cursorPositionAt(const QPointF &position) const;
    // Where a character is drawn; a null rectangle when it is not on the line.
    QRect characterRect(qsizetype position) const;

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
    void refresh();
    void announceChange(qsizetype at, const QString &removed, const QString &inserted);
    void announceSelection();

    void initStyleOption(QStyleOptionFrame *option) const;
    QRect lineRect() const;
    int caretWidth() const;
    LineGeometry lineGeometry(const QRect &line) const;  // line as lineRect() gives it
    QRect cursorRect() const;

    LineEditModel contents;
    QBasicTimer blink;
    bool caretShown = true;
    bool focusArriving = false;
};
