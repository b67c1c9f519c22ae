/*
 * Turns Qt's events into calls on the model and draws what the model holds. Keys, mouse, menu and
 * input method change the model, and its signals come back here to inform screen readers and to
 * run refresh, which scrolls, restarts the blinking and asks for a repaint. Painting, hit testing
 * and the cursor rectangle each take the line from lineRect and the visible piece from the model,
 * so they agree on where a character stands. They rely on the model's scroll position, so
 * scrollToCaret must run after a change of text, font or width.
 */
#include "widgets/lineedit/LineEditor.h"

#include "widgets/lineedit/AccessibleOffset.h"
#include "widgets/lineedit/LineEditPiece.h"
#include "widgets/lineedit/LineEditorKeys.h"

#include <QAccessible>
#include <QApplication>
#include <QClipboard>
#include <QInputMethod>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QPainter>
#include <QScopedValueRollback>
#include <QStyle>
#include <QStyleOptionFrame>

#include <algorithm>
#include <cstdlib>
#include <limits>

namespace {

// QLineEdit's room between its contents rectangle and the text, and its
// smallest line height.
constexpr int horizontalMargin = 2;
constexpr int verticalMargin = 1;
constexpr int minimumLineHeight = 14;

// Characters either side of the cursor that an input method sees.
constexpr qsizetype surroundingReach = 256;

} // namespace

LineEditor::LineEditor(QWidget *parent) : QWidget(parent)
{
    setFocusPolicy(Qt::StrongFocus);
    setAttribute(Qt::WA_InputMethodEnabled);
    setSizePolicy(QSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed, QSizePolicy::LineEdit));
    setCursor(Qt::IBeamCursor);
    // No refresh is tied to textChanged: the model calls setSelection after each change of the
    // text, and the selectionChanged from there brings it. The refresh precedes announceSelection,
    // so whoever reacts to the announcement finds the line already scrolled.
    connect(&contents, &LineEditModel::textChanged, this, &LineEditor::announceChange);
    connect(&contents, &LineEditModel::selectionChanged, this, [this] {
        refresh();
        announceSelection();
    });
    connect(&contents, &LineEditModel::preeditChanged, this, &LineEditor::refresh);
}

// As QLineEdit, a position past the end is ignored.
void LineEditor::setCursorPosition(qsizetype position)
{
    // Only positions past the end are ignored; a negative one goes to 0. Moving without selecting
    // also drops the selection.
    if (position <= contents.length())
        contents.moveCursor(std::max(position, qsizetype(0)), false);
}

// The -1 tells an absent selection from one that starts at 0.
qsizetype LineEditor::selectionStart() const
{
    return hasSelectedText() ? contents.selection().first : -1;
}

// Only x counts, so a drag that strays above or below the line still moves the cursor.
qsizetype LineEditor::cursorPositionAt(const QPointF &position) const
{
    const QRect line = lineRect();
    return contents.positionAt(lineGeometry(line), position.x() - line.x());
}

// In widget coordinates, and empty for a character outside the visible piece. That piece may run
// past the line's right edge, so the rectangle can lie there too.
QRect LineEditor::characterRect(qsizetype position) const
{
    const QRect line = lineRect();
    const LineEditPiece shown = contents.visiblePiece(lineGeometry(line));
    if (position < shown.from() || position >= shown.to())
        return {};
    const int at = shown.layoutPosition(position);
    const qreal left = shown.x(at);
    // The next cursor position lies behind the whole cluster, so a letter with combining marks
    // gets its full width.
    const qreal right = shown.x(shown.layout().nextCursorPosition(at));
    return QRect(line.x() + qRound(left), line.y(), std::max(1, qRound(right - left)), line.height());
}

// The same entries as Qt's own line edit, under the same translatable texts,
// so that a translated Qt shows them in the user's language.
void LineEditor::contextMenuEvent(QContextMenuEvent *event)
{
    const auto text = [](const char *source) { return QCoreApplication::translate("QLineEdit", source); };
    const bool selected = hasSelectedText();
    QMenu menu(this);
    menu.addAction(text("&Undo"), QKeySequence::Undo, this, &LineEditor::undo)->setEnabled(contents.canUndo());
    menu.addAction(text("&Redo"), QKeySequence::Redo, this, &LineEditor::redo)->setEnabled(contents.canRedo());
    menu.addSeparator();
    menu.addAction(text("Cu&t"), QKeySequence::Cut, this, &LineEditor::cut)->setEnabled(selected);
    menu.addAction(text("&Copy"), QKeySequence::Copy, this, &LineEditor::copy)->setEnabled(selected);
    menu.addAction(text("&Paste"), QKeySequence::Paste, this, &LineEditor::paste)
        ->setEnabled(!QGuiApplication::clipboard()->text().isEmpty());
    // Inserting nothing removes the selection.
    menu.addAction(text("Delete"), this, [this] { insert({}); })->setEnabled(selected);
    menu.addSeparator();
    menu.addAction(text("Select All"), QKeySequence::SelectAll, this, &LineEditor::selectAll)
        ->setEnabled(contents.length() > 0);
    // The menu takes the focus with PopupFocusReason, for which focusOutEvent keeps the selection,
    // so Cut and Copy still find it. exec returns only once the menu is closed, so the menu can
    // live on the stack.
    menu.exec(event->globalPos());
}

QSize LineEditor::sizeHint() const
{
    // Polishing may change the font, so it comes before the metrics are read.
    ensurePolished();
    const QFontMetrics metrics = fontMetrics();
    // Room for 17 x, as QLineEdit.
    const QSize line(metrics.horizontalAdvance(u'x') * 17 + 2 * horizontalMargin,
                     std::max(metrics.height(), minimumLineHeight) + 2 * verticalMargin);
    QStyleOptionFrame panel;
    initStyleOption(&panel);
    return style()->sizeFromContents(QStyle::CT_LineEdit, &panel, line, this);
}

// An input method sees a window of the text, with positions counted from the window's start. In a
// long text with the cursor at 1000 and the anchor at 100, the window starts at 744, the cursor is
// reported as 256 and the anchor, clamped into the window, as 0. The three positions and both
// texts must use the same window, or the input method would misplace its edits.
QVariant LineEditor::inputMethodQuery(Qt::InputMethodQuery query) const
{
    const qsizetype cursor = contents.cursor();
    const qsizetype from = contents.codePointStart(cursor - surroundingReach);
    const qsizetype to = contents.codePointStart(cursor + surroundingReach);
    const qsizetype anchor = std::clamp(contents.anchor(), from, to);
    switch (query) {
    case Qt::ImEnabled:
        return true;
    case Qt::ImCursorRectangle:
        return cursorRect();
    case Qt::ImCursorPosition:
        return int(cursor - from);
    case Qt::ImAnchorPosition:
        return int(anchor - from);
    case Qt::ImSurroundingText:
        return contents.text().mid(from, to - from);
    case Qt::ImCurrentSelection:
        return contents.text().mid(std::min(anchor, cursor), std::abs(anchor - cursor));
    case Qt::ImMaximumTextLength:
        return std::numeric_limits<int>::max();
    default:
        return QWidget::inputMethodQuery(query);
    }
}

bool LineEditor::event(QEvent *event)
{
    // Keys the box edits with must reach it even when the window has a
    // shortcut on them; all other shortcuts stay the window's.
    if (event->type() == QEvent::ShortcutOverride) {
        auto *key = static_cast<QKeyEvent *>(event);
        // An accepted override makes Qt deliver the key as a normal key press; left unaccepted, it
        // goes to the window's shortcut.
        if (isLineEditorKey(key))
            key->accept();
        return true;
    }
    // Qt tells a reader of the focus once the box has taken it. A selection made on
    // the way in, told first, makes the reader take the box as announced already, and
    // it names neither the box nor its text; told of the focus, it reads the selection.
    if (event->type() == QEvent::FocusIn) {
        // focusInEvent runs inside QWidget::event, so the flag covers its selectAll.
        // announceSelection keeps quiet meanwhile, while refresh still runs.
        const QScopedValueRollback arriving(focusArriving, true);
        return QWidget::event(event);
    }
    return QWidget::event(event);
}

void LineEditor::keyPressEvent(QKeyEvent *event)
{
    // A key the box has no use for stays ignored, so that Qt offers it to the parent widget.
    event->setAccepted(pressLineEditorKey(contents, event));
}

// Arriving by keyboard selects the whole text, so that typing replaces it, but a selection that is
// already there stays. A mouse click is left out, as the press places the cursor itself.
void LineEditor::focusInEvent(QFocusEvent *event)
{
    const Qt::FocusReason reason = event->reason();
    if ((reason == Qt::TabFocusReason || reason == Qt::BacktabFocusReason || reason == Qt::ShortcutFocusReason)
        && !hasSelectedText())
        selectAll();
    // Starts the blinking even when nothing was selected above and so no signal has led to a
    // refresh.
    refresh();
    QWidget::focusInEvent(event);
}

// Moving the cursor to where it already stands is what drops the selection.
void LineEditor::focusOutEvent(QFocusEvent *event)
{
    // A menu or another window taking the focus leaves the selection for when it comes back.
    if (event->reason() != Qt::ActiveWindowFocusReason && event->reason() != Qt::PopupFocusReason)
        contents.moveCursor(contents.cursor(), false);
    // When the selection is kept, no refresh runs that would stop the timer, so it is stopped
    // here.
    blink.stop();
    QWidget::focusOutEvent(event);
}

void LineEditor::mousePressEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton)
        return QWidget::mousePressEvent(event);
    // The commit must come before the cursor moves: composed text goes in at the cursor and would
    // otherwise land where the user clicked.
    if (!contents.preedit().isEmpty())
        QGuiApplication::inputMethod()->commit();
    contents.moveCursor(cursorPositionAt(event->position()), event->modifiers() & Qt::ShiftModifier);
}

// The anchor stays where the press put it. Left of the line, positionAt gives the place before the
// first character shown, so each further move event there scrolls back by one more.
void LineEditor::mouseMoveEvent(QMouseEvent *event)
{
    if (event->buttons() & Qt::LeftButton)
        contents.moveCursor(cursorPositionAt(event->position()), true);
}

void LineEditor::mouseDoubleClickEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton)
        return QWidget::mouseDoubleClickEvent(event);
    // The anchor ends up at the word's start and the cursor at its end, so a drag that follows
    // extends from the start.
    contents.selectWordAt(cursorPositionAt(event->position()));
}

// One event may both commit text and bring a new composition. The commit goes in first, so that
// the preedit string then stands behind it.
void LineEditor::inputMethodEvent(QInputMethodEvent *event)
{
    auto [from, to] = contents.selection();
    if (event->replacementLength() > 0) {
        // replacementStart counts from the cursor: with the cursor at 10, a start of -3 and a
        // length of 3 replace [7, 10). This range takes the place of the selection, and both ends
        // are kept inside the text.
        from = std::clamp(contents.cursor() + event->replacementStart(), qsizetype(0), contents.length());
        to = std::min(from + event->replacementLength(), contents.length());
    }
    // Composing over a selection removes it, as typing would.
    if (!event->commitString().isEmpty() || event->replacementLength() > 0
        || (from != to && !event->preeditString().isEmpty()))
        contents.replace(from, to, event->commitString());

    const QString preedit = event->preeditString();
    // Without a Cursor attribute the caret shows behind the preedit string.
    int preeditCursor = int(preedit.size());
    bool caretShown = true;
    QList<QTextLayout::FormatRange> formats;
    for (const QInputMethodEvent::Attribute &attribute : event->attributes()) {
        if (attribute.type == QInputMethodEvent::Cursor) {
            preeditCursor = std::clamp(attribute.start, 0, int(preedit.size()));
            // A length of 0 is how an input method asks for a hidden caret.
            caretShown = attribute.length > 0;
        } else if (attribute.type == QInputMethodEvent::TextFormat) {
            const QTextCharFormat format = qvariant_cast<QTextFormat>(attribute.value).toCharFormat();
            // A value that holds no character format comes out invalid and is left out.
            if (format.isValid())
                formats.append({attribute.start, attribute.length, format});
        }
    }
    // An empty preedit string is passed on too, as this is how a composition ends.
    contents.setPreedit(preedit, preeditCursor, caretShown, formats);
    event->accept();
}

void LineEditor::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    QStyleOptionFrame panel;
    initStyleOption(&panel);
    style()->drawPrimitive(QStyle::PE_PanelLineEdit, &panel, &painter, this);
    // The visible piece may be longer than the line; unclipped, it would be drawn over the frame.
    painter.setClipRect(style()->subElementRect(QStyle::SE_LineEditContents, &panel, this));

    const QRect line = lineRect();
    const LineEditPiece shown = contents.visiblePiece(lineGeometry(line));
    QList<QTextLayout::FormatRange> formats;
    const auto [from, to] = contents.selection();
    // Clamping cuts the selection to the piece: for a piece [100, 180) and a selection [20, 120),
    // layout positions 0 to 20 are highlighted. A selection wholly outside collapses to a single
    // place and adds no format.
    const int selectedFrom = shown.layoutPosition(std::clamp(from, shown.from(), shown.to()));
    const int selectedTo = shown.layoutPosition(std::clamp(to, shown.from(), shown.to()));
    if (selectedFrom < selectedTo) {
        QTextCharFormat selected;
        selected.setBackground(palette().brush(QPalette::Highlight));
        selected.setForeground(palette().brush(QPalette::HighlightedText));
        formats.append({selectedFrom, selectedTo - selectedFrom, selected});
    }
    if (shown.preeditAt() >= 0) {
        QTextCharFormat underlined;
        underlined.setFontUnderline(true);
        formats.append({shown.preeditAt(), int(contents.preedit().size()), underlined});
        // These ranges count from the start of the preedit string, so they are moved to where it
        // stands in the layout.
        for (const QTextLayout::FormatRange &format : contents.preeditFormats())
            formats.append({shown.preeditAt() + format.start, format.length, format.format});
    }

    const QPointF origin = line.topLeft();
    painter.setPen(palette().color(QPalette::Text));
    shown.layout().draw(&painter, origin, formats);
    // The model keeps the last composition's wish about the caret, so that counts only while
    // something is being composed.
    const bool caretWanted = contents.preedit().isEmpty() || contents.preeditCaretShown();
    if (hasFocus() && caretShown && caretWanted && shown.caret() >= 0)
        shown.layout().drawCursor(&painter, origin, shown.caret(), caretWidth());
}

void LineEditor::resizeEvent(QResizeEvent *event)
{
    // Another width changes which characters fit, so the caret could be left outside the line.
    contents.scrollToCaret(lineGeometry(lineRect()));
    QWidget::resizeEvent(event);
}

void LineEditor::changeEvent(QEvent *event)
{
    // Another font moves every character, and another style may change the line's room and the
    // caret's width.
    if (event->type() == QEvent::FontChange || event->type() == QEvent::StyleChange)
        contents.scrollToCaret(lineGeometry(lineRect()));
    QWidget::changeEvent(event);
}

void LineEditor::timerEvent(QTimerEvent *event)
{
    if (event->timerId() != blink.timerId())
        return QWidget::timerEvent(event);
    // The timer repeats, so the caret flips at each shot until refresh shows it again and starts
    // the interval anew.
    caretShown = !caretShown;
    update();
}

// After any change of text, cursor or preedit: keeps the caret in sight and
// shows it steadily for a moment, as the user looks there.
void LineEditor::refresh()
{
    contents.scrollToCaret(lineGeometry(lineRect()));
    caretShown = true;
    // The flash time covers one showing and one hiding, so 1000 ms flips the caret every 500. With
    // 0 the timer stays off and the caret remains shown.
    const int halfFlash = QApplication::cursorFlashTime() / 2;
    if (hasFocus() && halfFlash > 0)
        blink.start(halfFlash, this);
    else
        blink.stop();
    update();
    // Makes the input method ask for the cursor rectangle again, so it must follow the scrolling.
    updateMicroFocus();
}

// Tells screen readers what changed; the texts are shared, not copied.
void LineEditor::announceChange(qsizetype at, const QString &removed, const QString &inserted)
{
    const int position = accessibleOffset(at);
    if (removed.isEmpty()) {
        QAccessibleTextInsertEvent event(this, position, inserted);
        QAccessible::updateAccessibility(&event);
    } else if (inserted.isEmpty()) {
        QAccessibleTextRemoveEvent event(this, position, removed);
        QAccessible::updateAccessibility(&event);
    } else {
        QAccessibleTextUpdateEvent event(this, position, removed, inserted);
        QAccessible::updateAccessibility(&event);
    }
}

void LineEditor::announceSelection()
{
    if (focusArriving)
        return;
    const int cursor = accessibleOffset(contents.cursor());
    if (hasSelectedText()) {
        const auto [from, to] = contents.selection();
        QAccessibleTextSelectionEvent selected(this, accessibleOffset(from), accessibleOffset(to));
        // The cursor may stand at either end of the selection, which the ordered from and to
        // cannot tell.
        selected.setCursorPosition(cursor);
        QAccessible::updateAccessibility(&selected);
    } else {
        QAccessibleTextCursorEvent moved(this, cursor);
        QAccessible::updateAccessibility(&moved);
    }
}

void LineEditor::initStyleOption(QStyleOptionFrame *option) const
{
    option->initFrom(this);
    // The panel keeps within the widget's contents margins. Drawing and lineRect both start from
    // this option, so the text stays inside the frame drawn.
    option->rect = contentsRect();
    option->lineWidth = style()->pixelMetric(QStyle::PM_DefaultFrameWidth, option, this);
    option->midLineWidth = 0;
    option->state |= QStyle::State_Sunken;
    option->features = QStyleOptionFrame::None;
}

// Where the text line goes: inside the panel, vertically centred.
QRect LineEditor::lineRect() const
{
    QStyleOptionFrame panel;
    initStyleOption(&panel);
    // This rectangle hides the model of the same name within the method.
    const QRect contents = style()->subElementRect(QStyle::SE_LineEditContents, &panel, this);
    const int height = fontMetrics().height();
    // The added 1 puts an odd spare pixel above the text: 21 pixels of room and a height of 16
    // leave 3 above and 2 below.
    return QRect(contents.x() + horizontalMargin, contents.y() + (contents.height() - height + 1) / 2,
                 contents.width() - 2 * horizontalMargin, height);
}

int LineEditor::caretWidth() const
{
    return style()->pixelMetric(QStyle::PM_TextCursorWidth, nullptr, this);
}

// The font is made for this widget's screen, as a layout drawn on the widget would make it.
LineGeometry LineEditor::lineGeometry(const QRect &line) const
{
    return {QFont(font(), this), qreal(line.width()), caretWidth()};
}

QRect LineEditor::cursorRect() const
{
    const QRect line = lineRect();
    const LineEditPiece shown = contents.visiblePiece(lineGeometry(line));
    const int caret = shown.caret();
    // With the caret outside the visible piece, the line's left edge stands in for it.
    return QRect(line.x() + qRound(caret >= 0 ? shown.x(caret) : 0), line.y(), caretWidth(), line.height());
}
