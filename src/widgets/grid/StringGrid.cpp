#include "widgets/grid/StringGrid.h"

#include "widgets/grid/FittedText.h"
#include "widgets/KeyChar.h"
#include "widgets/grid/StringGridModel.h"

#include <QHeaderView>
#include <QKeyEvent>
#include <QPainter>

namespace {

// The fixed row or column: drawn as raised cells in the button face colour,
// text left-aligned and clipped at the cell's edge, and inert to the mouse
// (a click only gives the grid the focus).
class FixedCells : public QHeaderView
{
public:
    FixedCells(Qt::Orientation orientation, QTableView *grid) : QHeaderView(orientation, grid), grid(grid)
    {
        setMinimumSectionSize(0);
        setSectionResizeMode(QHeaderView::Fixed);
        setHighlightSections(false);
        setSectionsClickable(false);
    }

protected:
    void paintSection(QPainter *painter, const QRect &rect, int logicalIndex) const override
    {
        painter->save();
        painter->fillRect(rect, palette().button());
        painter->setPen(palette().light().color());
        painter->drawLine(rect.topLeft(), rect.topRight());
        painter->drawLine(rect.topLeft(), rect.bottomLeft());
        painter->setPen(palette().dark().color());
        painter->drawLine(rect.bottomLeft(), rect.bottomRight());
        painter->drawLine(rect.topRight(), rect.bottomRight());
        painter->setPen(palette().buttonText().color());
        const QRect textRect = rect.adjusted(2, 0, -1, -1);
        painter->setClipRect(textRect);
        const QString text = model()->headerData(logicalIndex, orientation(), Qt::DisplayRole).toString();
        painter->drawText(textRect, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                          fittedText(text, painter->fontMetrics(), textRect.width()));
        painter->restore();
    }

    void mousePressEvent(QMouseEvent *) override { grid->setFocus(Qt::MouseFocusReason); }
    void mouseMoveEvent(QMouseEvent *) override { }
    void mouseReleaseEvent(QMouseEvent *) override { }
    void mouseDoubleClickEvent(QMouseEvent *) override { grid->setFocus(Qt::MouseFocusReason); }

private:
    QTableView *grid;
};

} // namespace

TStringGrid::TStringGrid(const Props &props, QWidget *parent)
    : QTableView(parent), cells(new StringGridModel(props.colCount, props.rowCount, this))
{
    setHorizontalHeader(new FixedCells(Qt::Horizontal, this));
    setVerticalHeader(new FixedCells(Qt::Vertical, this));
    setModel(cells);
    setItemDelegate(new FittedTextDelegate(this));

    colWidths = props.colWidths;
    colWidths.resize(std::size_t(props.colCount), props.defaultColWidth);
    // Qt's sections include the grid line; the designed widths do not.
    horizontalHeader()->setFixedHeight(props.defaultRowHeight + 1);
    verticalHeader()->setFixedWidth(colWidth(0) + 1);
    verticalHeader()->setDefaultSectionSize(props.defaultRowHeight + 1);
    for (int col = 1; col < props.colCount; ++col)
        horizontalHeader()->resizeSection(col - 1, colWidth(col) + 1);

    setEditTriggers(NoEditTriggers);
    setTabKeyNavigation(false);
    setSelectionMode(ContiguousSelection);
    setWordWrap(false);
    setTextElideMode(Qt::ElideNone);
    // The corner cell is fixed too: disabled, a click there only focuses the grid, its
    // nearest parent that takes the focus.
    setCornerButtonEnabled(false);
    setGeometry(props.bounds);

    // Set before the grid is first shown or focused, so that start-up moves nothing.
    setCurrentIndex(cells->index(0, 0));
    acceptInputMethods();
}

int TStringGrid::colCount() const
{
    return cells->columnCount() + 1;
}

int TStringGrid::rowCount() const
{
    return cells->rowCount() + 1;
}

QByteArray TStringGrid::cell(int ACol, int ARow) const
{
    return cells->cell(ACol, ARow);
}

void TStringGrid::setCell(int ACol, int ARow, QByteArray text)
{
    cells->setCell(ACol, ARow, std::move(text));
}

QByteArrayList TStringGrid::cellsIn(const QRect &block) const
{
    QByteArrayList texts;
    texts.reserve(qsizetype(block.width()) * block.height());
    for (int row = block.top(); row <= block.bottom(); ++row) {
        for (int col = block.left(); col <= block.right(); ++col)
            texts.append(cell(col, row));
    }
    return texts;
}

void TStringGrid::setCellsIn(const QRect &block, const QByteArrayList &texts)
{
    Q_ASSERT(texts.size() == qsizetype(block.width()) * block.height());
    auto text = texts.begin();
    for (int row = block.top(); row <= block.bottom(); ++row) {
        for (int col = block.left(); col <= block.right(); ++col)
            setCell(col, row, *text++);
    }
}

int TStringGrid::colWidth(int ACol) const
{
    return colWidths[std::size_t(ACol)];
}

int TStringGrid::col() const
{
    return current().column() + 1;
}

int TStringGrid::row() const
{
    return current().row() + 1;
}

QModelIndex TStringGrid::current() const
{
    return currentIndex().isValid() ? currentIndex() : away;
}

QRect TStringGrid::selection() const
{
    const QItemSelection ranges = selectionModel()->selection();
    if (ranges.isEmpty())
        return QRect(col(), row(), 1, 1);
    const QItemSelectionRange &range = ranges.first();
    return QRect(QPoint(range.left() + 1, range.top() + 1), QPoint(range.right() + 1, range.bottom() + 1));
}

void TStringGrid::select(const QRect &block)
{
    const QModelIndex first = cells->index(block.top() - 1, block.left() - 1);
    if (!canSelect(first))
        return;
    setCurrentIndex(first);
    const QModelIndex last = cells->index(block.bottom() - 1, block.right() - 1);
    if (last != first)
        extendRangeTo(last);
    scrollTo(last);
    scrollTo(first);
    if (!hasFocus())
        keepCurrentAway();
}

bool TStringGrid::canSelect(const QModelIndex &item)
{
    bool allowed = true;
    OnSelectCell(item.column() + 1, item.row() + 1, allowed);
    return allowed;
}

QModelIndex TStringGrid::moveCursor(CursorAction action, Qt::KeyboardModifiers modifiers)
{
    // Tab never walks the cells (tab key navigation is off), so every call is a key move.
    const QModelIndex target = QTableView::moveCursor(action, modifiers);
    if (target.isValid() && target != currentIndex() && !canSelect(target))
        return currentIndex();
    return target;
}

QItemSelectionModel::SelectionFlags TStringGrid::selectionCommand(const QModelIndex &index,
                                                                const QEvent *event) const
{
    // setCurrentIndex (a click, the program) has no event, and Qt would take the
    // keys held at the time: Ctrl would keep the old range and its anchor, so a
    // later Shift+arrow would extend from the cell before the click.
    if (!event)
        return QItemSelectionModel::ClearAndSelect;
    return QTableView::selectionCommand(index, event);
}

void TStringGrid::keyPressEvent(QKeyEvent *event)
{
    if (event->matches(QKeySequence::SelectAll)) {
        selectAll();
        return;
    }
    if (event->key() == Qt::Key_F2 && event->modifiers() == Qt::NoModifier) {
        OnEditCell();
        return;
    }
    QChar key = keyChar(event);
    if (key.isNull()) {
        QTableView::keyPressEvent(event);
        return;
    }
    // Typed characters never search or edit the cells: they reach OnKeyPress, and text
    // goes where the program types it.
    OnKeyPress(key);
    event->accept();
    if (typesText(event))
        type(event);
}

void TStringGrid::mousePressEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton)
        return;
    dropComposition();
    const QModelIndex item = indexAt(event->position().toPoint());
    if (!item.isValid())
        return;
    if (event->modifiers() & Qt::ShiftModifier) {
        extendRangeTo(item);
    } else {
        if (!canSelect(item))
            return;
        setCurrentIndex(item);
    }
    dragging = true;
}

void TStringGrid::mouseMoveEvent(QMouseEvent *event)
{
    if (!dragging || !(event->buttons() & Qt::LeftButton))
        return;
    // Past an edge the range keeps growing and the grid scrolls after it.
    const QRect area = viewport()->rect();
    const QPoint pos = event->position().toPoint();
    const QPoint inside(std::clamp(pos.x(), area.left(), area.right()),
                        std::clamp(pos.y(), area.top(), area.bottom()));
    QModelIndex item = indexAt(inside);
    if (!item.isValid())
        return;
    const int row = std::clamp(item.row() + (pos.y() > area.bottom()) - (pos.y() < area.top()), 0,
                               cells->rowCount() - 1);
    const int column = std::clamp(item.column() + (pos.x() > area.right()) - (pos.x() < area.left()), 0,
                                  cells->columnCount() - 1);
    item = cells->index(row, column);
    extendRangeTo(item);
    scrollTo(item);
}

void TStringGrid::mouseReleaseEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton)
        dragging = false;
}

// The second click selects as the first did; on a cell, it asks to edit it.
void TStringGrid::mouseDoubleClickEvent(QMouseEvent *event)
{
    mousePressEvent(event);
    const QModelIndex item = indexAt(event->position().toPoint());
    if (event->button() != Qt::LeftButton || (event->modifiers() & Qt::ShiftModifier) || !item.isValid()
        || item != currentIndex())
        return;
    dragging = false;
    OnEditCell();
}

void TStringGrid::extendRangeTo(const QModelIndex &item)
{
    selectionModel()->select(QItemSelection(currentIndex(), item), QItemSelectionModel::ClearAndSelect);
}

void TStringGrid::paintEvent(QPaintEvent *event)
{
    QTableView::paintEvent(event);
    if (hasFocus())
        drawFocusRect();
}

// Dotted in the cell's own text colour, so that it shows on a highlighted
// range as on a plain cell, one pixel inside the cell.
void TStringGrid::drawFocusRect()
{
    const QModelIndex current = currentIndex();
    const QRect cell = visualRect(current);
    if (!cell.isValid())
        return;
    QPainter painter(viewport());
    const bool selected = selectionModel()->isSelected(current);
    painter.setPen(QPen(palette().color(selected ? QPalette::HighlightedText : QPalette::Text), 1, Qt::DotLine));
    painter.drawRect(cell.adjusted(1, 1, -2, -2));
}

void TStringGrid::focusInEvent(QFocusEvent *event)
{
    // Back before Qt's view looks for a current cell, and unseen by it: it would
    // scroll to the cell under a click that is yet to arrive.
    if (!currentIndex().isValid()) {
        const QSignalBlocker quiet(selectionModel());
        selectionModel()->setCurrentIndex(away, QItemSelectionModel::NoUpdate);
    }
    QTableView::focusInEvent(event);
    acceptInputMethods();
    // Qt announces the grid itself once this returns, so a reader would name
    // only the table; the current cell is announced after that.
    QMetaObject::invokeMethod(
        this,
        [this] {
            if (hasFocus())
                tellScreenReader(QAccessible::Focus, currentIndex());
        },
        Qt::QueuedConnection);
}

// Qt tells a reader that the current cell has the focus whether or not the grid
// has it; away from the focus, the grid keeps its current cell to itself. A
// popup menu leaves the focus where it was.
void TStringGrid::focusOutEvent(QFocusEvent *event)
{
    if (event->reason() != Qt::PopupFocusReason && currentIndex().isValid())
        keepCurrentAway();
    dropComposition();
    QTableView::focusOutEvent(event);
}

void TStringGrid::keepCurrentAway()
{
    away = currentIndex();
    const QSignalBlocker quiet(selectionModel());
    selectionModel()->setCurrentIndex({}, QItemSelectionModel::NoUpdate);
}

// Qt's table tells a reader that its new current cell has the focus, wherever the focus
// is: a find from the find box would take the reader away from the box.
void TStringGrid::currentChanged(const QModelIndex &current, const QModelIndex &previous)
{
    if (hasFocus())
        QTableView::currentChanged(current, previous);
    else
        QAbstractItemView::currentChanged(current, previous);
    acceptInputMethods();
    tellScreenReader(QAccessible::ActiveDescendantChanged, current);
}

// Readers keep the names they have read: a changed cell must say so.
void TStringGrid::dataChanged(const QModelIndex &topLeft, const QModelIndex &bottomRight, const QList<int> &roles)
{
    QTableView::dataChanged(topLeft, bottomRight, roles);
    for (int row = topLeft.row(); row <= bottomRight.row(); ++row) {
        for (int column = topLeft.column(); column <= bottomRight.column(); ++column)
            tellScreenReader(QAccessible::NameChanged, cells->index(row, column));
    }
    // The current cell changed from elsewhere (by a button, say): it is read out
    // once the change is done, unless the focus has come back, which reads it.
    const QModelIndex item = current();
    if (QAccessible::isActive() && !hasFocus() && QItemSelectionRange(topLeft, bottomRight).contains(item))
        QMetaObject::invokeMethod(
            this,
            [this, item] {
                if (!hasFocus())
                    announce(item);
            },
            Qt::QueuedConnection);
}

// Its place, then its text.
void TStringGrid::announce(const QModelIndex &item)
{
    const QString text = cells->data(item, Qt::DisplayRole).toString();
    QString message = cells->data(item, Qt::AccessibleDescriptionRole).toString();
    if (!text.isEmpty())
        message += u' ' + text;
    notice.show(message);
}

void TStringGrid::tellScreenReader(QAccessible::Event type, const QModelIndex &item)
{
    if (!QAccessible::isActive() || !item.isValid())
        return;
    QAccessibleInterface *grid = QAccessible::queryAccessibleInterface(this);
    QAccessibleEvent event(this, type);
    event.setChild(grid->indexOfChild(grid->tableInterface()->cellAt(item.row(), item.column())));
    QAccessible::updateAccessibility(&event);
}
