#pragma once

#include "widgets/Event.h"
#include <QAccessible>
#include <QByteArrayList>
#include <QRect>
#include <QTableView>

#include <vector>

class StringGridModel;

// A grid of text cells with one fixed row and one fixed column. Text reaches
// a cell only through setCell: the grid has no cell editor.
//
// The current cell is always a non-fixed cell. OnSelectCell runs before it
// moves: on a plain left click on a cell (the current one included) and on
// every keyboard move. A Shift+click or a drag extends the highlighted range
// and leaves the current cell where the range began. OnKeyPress receives the
// typed character; Enter arrives as 13. While the grid has the focus, the
// current cell carries a dotted focus rectangle, inside a range too.
//
// A screen reader is told of the current cell, not only the grid, whenever
// the grid gets the focus, and of every cell whose text changes; the current
// cell, changed while the focus is elsewhere, is read out. Each cell tells its
// row number and column header.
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
    ~TStringGrid() override;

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

    void keyboardSearch(const QString &) override { }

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

private:
    QModelIndex current() const;
    void keepCurrentAway();
    void drawFocusRect();
    bool canSelect(const QModelIndex &item);
    void extendRangeTo(const QModelIndex &item);
    void tellScreenReader(QAccessible::Event type, const QModelIndex &item);
    void announce(const QModelIndex &item);

    StringGridModel *cells;
    // The current cell while the grid does not have the focus.
    QModelIndex away;
    QAccessible::Id notice = 0;
    std::vector<int> colWidths;
    bool dragging = false;
};
