#pragma once

#include "widgets/Event.h"
#include "widgets/accessible/ScreenReaderNotice.h"
#include <QAccessible>
#include <QByteArrayList>
#include <QInputMethodEvent>
#include <QPointer>
#include <QRect>
#include <QTableView>

#include <memory>
#include <vector>

class StringGridModel;

// A grid of text cells with one fixed row and one fixed column. Text reaches
// a cell only through setCell: the grid has no cell editor.
//
// The current cell is always a non-fixed cell. OnSelectCell runs before it
// moves: on a plain left click on a cell (the current one included) and on
// every keyboard move. A Shift+click or a drag extends the highlighted range
// and leaves the current cell where the range began; Ctrl+A highlights every
// cell but the fixed ones. OnKeyPress receives the typed character; Enter
// arrives as 13, Escape as 27. While the grid has the focus, the current cell
// carries a dotted focus rectangle, inside a range too.
//
// Having no cell editor, the grid hands editing to the program: F2, or a
// double-click on a cell, runs OnEditCell. Typing (a typed character that is
// no control character, or an input method's text) goes to the control that
// OnStartTyping names, as into a cell editor: it gets the focus and the key.
// An input method composes there while the grid keeps the focus, since moving
// the focus would end the composition; the focus follows once the first
// composition is done. A click in the grid drops a composition not yet done.
//
// A screen reader is told of the current cell, not only the grid, whenever
// the grid gets the focus, and of every cell whose text changes; the current
// cell, changed while the focus is elsewhere, is read out. Each cell tells its
// row number and column header; one whose text is cut off shows it whole in a
// tooltip.
class TStringGrid : public QTableView
{
public:
    struct Props
    {
        QRect bounds;
        int colCount, rowCount;
        int defaultColWidth, defaultRowHeight;
        std::vector<int> colWidths;
    };

    TStringGrid(const Props &props, QWidget *parent);

    int colCount() const;
    int rowCount() const;

    QByteArray cell(int ACol, int ARow) const;
    void setCell(int ACol, int ARow, QByteArray text);
    // A block of cells (x the column, y the row), row by row.
    QByteArrayList cellsIn(const QRect &block) const;
    void setCellsIn(const QRect &block, const QByteArrayList &texts);

    int colWidth(int ACol) const;  // as designed, without the grid line

    // The current cell.
    int col() const;
    int row() const;
    // The highlighted range; the current cell when none is.
    QRect selection() const;
    // Highlights a block, its top-left cell made current as a move makes it.
    void select(const QRect &block);

    TEvent<int, int, bool &> OnSelectCell;
    TEvent<QChar &> OnKeyPress;
    TEvent<> OnEditCell;
    // The handler sets the control that takes the typing, or leaves it null to drop it.
    TEvent<QWidget *&> OnStartTyping;

    void keyboardSearch(const QString &) override { }
    QVariant inputMethodQuery(Qt::InputMethodQuery query) const override;

protected:
    QModelIndex moveCursor(CursorAction action, Qt::KeyboardModifiers modifiers) override;
    QItemSelectionModel::SelectionFlags selectionCommand(const QModelIndex &index,
                                                         const QEvent *event = nullptr) const override;
    void keyPressEvent(QKeyEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;
    void currentChanged(const QModelIndex &current, const QModelIndex &previous) override;
    void dataChanged(const QModelIndex &topLeft, const QModelIndex &bottomRight, const QList<int> &roles = {}) override;
    void inputMethodEvent(QInputMethodEvent *event) override;

private:
    QModelIndex current() const;
    void keepCurrentAway();
    void drawFocusRect();
    bool canSelect(const QModelIndex &item);
    void extendRangeTo(const QModelIndex &item);
    void tellScreenReader(QAccessible::Event type, const QModelIndex &item);
    void announce(const QModelIndex &item);
    void acceptInputMethods();
    QWidget *typingTarget();
    void type(QKeyEvent *event);
    void giveFocusToComposer();
    void dropComposition();

    StringGridModel *cells;
    // The current cell while the grid does not have the focus.
    QModelIndex away;
    ScreenReaderNotice notice {this};
    std::vector<int> colWidths;
    bool dragging = false;
    // Where an input method composes while the grid keeps the focus, and the
    // event that ended the first composition while it waits for the focus to go there.
    QPointer<QWidget> composer;
    std::unique_ptr<QInputMethodEvent> composed;
};
