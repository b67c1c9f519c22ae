#include "LineEditor.h"

#include "LineEditorAccessible.h"

#include <QAccessible>
#include <QApplication>
#include <QClipboard>
#include <QInputMethod>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QPainter>
#include <QStyle>
#include <QStyleOptionFrame>

#include <algorithm>
#include <cstdlib>
#include <iterator>
#include <limits>
#include <memory>

namespace {

// QLineEdit's room between its contents rectangle and the text, and its
// smallest line height.
constexpr int horizontalMargin = 2;
constexpr int verticalMargin = 1;
constexpr int minimumLineHeight = 14;

// A layout stops growing at about this many characters, more than any line
// shows unless nearly all of its characters are invisible.
constexpr qsizetype maxLayout = 2048;

// A cursor move looks no further; a longer word move stops short.
constexpr qsizetype maxReach = 16384;

// Characters laid out past a window's cut end, so that a cluster the cut splits
// is never shown.
constexpr int cutMargin = 8;

// Characters either side of the cursor that an input method sees.
constexpr qsizetype surroundingReach = 256;

enum class Step { Character, Word, Line };

struct KeyMove
{
    QKeySequence::StandardKey key;
    Step step;
    bool forward;
    bool select;
};

constexpr KeyMove keyMoves[] = {
    {QKeySequence::MoveToPreviousChar, Step::Character, false, false},
    {QKeySequence::MoveToNextChar, Step::Character, true, false},
    {QKeySequence::MoveToPreviousWord, Step::Word, false, false},
    {QKeySequence::MoveToNextWord, Step::Word, true, false},
    {QKeySequence::MoveToStartOfLine, Step::Line, false, false},
    {QKeySequence::MoveToEndOfLine, Step::Line, true, false},
    {QKeySequence::SelectPreviousChar, Step::Character, false, true},
    {QKeySequence::SelectNextChar, Step::Character, true, true},
    {QKeySequence::SelectPreviousWord, Step::Word, false, true},
    {QKeySequence::SelectNextWord, Step::Word, true, true},
    {QKeySequence::SelectStartOfLine, Step::Line, false, true},
    {QKeySequence::SelectEndOfLine, Step::Line, true, true},
};

const KeyMove *keyMove(const QKeyEvent *event)
{
    const auto found = std::find_if(std::begin(keyMoves), std::end(keyMoves),
                                    [event](const KeyMove &move) { return event->matches(move.key); });
    return found == std::end(keyMoves) ? nullptr : found;
}

enum class Command { None, Type, Backspace, Delete, SelectAll, Copy, Cut, Paste, Undo, Redo };

Command keyCommand(const QKeyEvent *event)
{
    static constexpr std::pair<QKeySequence::StandardKey, Command> standard[] = {
        {QKeySequence::SelectAll, Command::SelectAll}, {QKeySequence::Copy, Command::Copy},
        {QKeySequence::Cut, Command::Cut},             {QKeySequence::Paste, Command::Paste},
        {QKeySequence::Undo, Command::Undo},           {QKeySequence::Redo, Command::Redo},
        {QKeySequence::Delete, Command::Delete},
    };
    for (const auto &[key, command] : standard)
        if (event->matches(key))
            return command;
    const Qt::KeyboardModifiers modifiers = event->modifiers() & ~(Qt::ShiftModifier | Qt::KeypadModifier);
    if (event->key() == Qt::Key_Backspace && modifiers == Qt::NoModifier)
        return Command::Backspace;
    const QString text = event->text();
    const bool typed = !text.isEmpty() && !(modifiers & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier))
                       && std::none_of(text.begin(), text.end(),
                                       [](QChar c) { return c.category() == QChar::Other_Control; });
    return typed ? Command::Type : Command::None;
}

} // namespace

// A stretch of the text laid out on one line as it is shown: the preedit
// string sits at the cursor, control characters show as spaces.
class LineEditor::Piece
{
public:
    Piece(const LineEditor &editor, qsizetype from, qsizetype to) : editor(editor), start(from), end(to)
    {
        QString shown = editor.content.mid(from, to - from);
        if (!editor.preedit.isEmpty() && from <= editor.cursorAt && editor.cursorAt <= to) {
            preeditIndex = int(editor.cursorAt - from);
            shown.insert(preeditIndex, editor.preedit);
        }
        // A line separator would break the line; other controls would show as boxes.
        for (QChar &c : shown)
            if (c.unicode() < 0x20 || c == QChar::LineSeparator || c == QChar::ParagraphSeparator
                || c == QChar::ObjectReplacementCharacter)
                c = u' ';
        textLayout = std::make_unique<QTextLayout>(shown, editor.font(), &editor);
        QTextOption option;
        option.setFlags(QTextOption::IncludeTrailingSpaces);
        textLayout->setTextOption(option);
        textLayout->beginLayout();
        line = textLayout->createLine();
        textLayout->endLayout();
    }

    qsizetype from() const { return start; }
    qsizetype to() const { return end; }
    int length() const { return int(textLayout->text().size()); }
    int preeditAt() const { return preeditIndex; }
    const QTextLayout &layout() const { return *textLayout; }
    qreal x(int layoutPosition) const { return line.cursorToX(layoutPosition); }

    int layoutPosition(qsizetype position) const
    {
        const int inside = int(position - start);
        return preeditIndex >= 0 && inside > preeditIndex ? inside + int(editor.preedit.size()) : inside;
    }

    // A place inside the preedit string counts as the cursor.
    qsizetype position(int layoutPosition) const
    {
        if (preeditIndex < 0 || layoutPosition <= preeditIndex)
            return start + layoutPosition;
        return start + std::max(preeditIndex, layoutPosition - int(editor.preedit.size()));
    }

    // -1 when the caret lies outside.
    int caret() const
    {
        if (editor.cursorAt < start || editor.cursorAt > end)
            return -1;
        return layoutPosition(editor.cursorAt) + (preeditIndex >= 0 ? editor.preeditCursor : 0);
    }

    // The first layout position at or right of left.
    int positionFrom(qreal left) const
    {
        const int nearest = line.xToCursor(left);
        return x(nearest) < left ? textLayout->nextCursorPosition(nearest) : nearest;
    }

    int nearest(qreal x) const { return line.xToCursor(x); }

private:
    const LineEditor &editor;
    qsizetype start;
    qsizetype end;
    int preeditIndex = -1;
    std::unique_ptr<QTextLayout> textLayout;
    QTextLine line;
};

LineEditor::LineEditor(QWidget *parent) : QWidget(parent)
{
    setFocusPolicy(Qt::StrongFocus);
    setAttribute(Qt::WA_InputMethodEnabled);
    setSizePolicy(QSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed, QSizePolicy::LineEdit));
    setCursor(Qt::IBeamCursor);
    LineEditorAccessible::install();
}

void LineEditor::setText(const QString &text)
{
    announceChange(0, std::exchange(content, text), text);
    history.clear();
    done = 0;
    if (!preedit.isEmpty()) {
        preedit.clear();
        preeditFormats.clear();
        QGuiApplication::inputMethod()->reset();
    }
    firstShown = 0;
    setSelection(textLength(), textLength());
}

void LineEditor::clear()
{
    replace(0, textLength(), {});
}

void LineEditor::insert(const QString &text)
{
    const auto [from, to] = selection();
    replace(from, to, text);
}

void LineEditor::commitPreedit()
{
    QGuiApplication::inputMethod()->commit();
    if (preedit.isEmpty())
        return;
    // No input method took the composition back: it counts as typed, as shown.
    const QString composed = std::exchange(preedit, {});
    preeditFormats.clear();
    insert(composed);
    QGuiApplication::inputMethod()->reset();
}

// As QLineEdit, a position past the end is ignored.
void LineEditor::setCursorPosition(qsizetype position)
{
    if (position <= textLength())
        moveCursor(std::max(position, qsizetype(0)), false);
}

void LineEditor::selectAll()
{
    setSelection(0, textLength());
}

QString LineEditor::selectedText() const
{
    const auto [from, to] = selection();
    return content.mid(from, to - from);
}

qsizetype LineEditor::selectionStart() const
{
    return hasSelectedText() ? selection().first : -1;
}

void LineEditor::undo()
{
    if (done == 0)
        return;
    const Change &change = history[--done];
    splice(change.position, change.position + change.inserted.size(), change.removed);
    setSelection(change.anchorBefore, change.cursorBefore);
}

void LineEditor::redo()
{
    if (done == history.size())
        return;
    const Change &change = history[done++];
    splice(change.position, change.position + change.removed.size(), change.inserted);
    const qsizetype end = change.position + change.inserted.size();
    setSelection(end, end);
}

void LineEditor::copy() const
{
    if (hasSelectedText())
        QGuiApplication::clipboard()->setText(selectedText());
}

void LineEditor::cut()
{
    if (!hasSelectedText())
        return;
    copy();
    const auto [from, to] = selection();
    replace(from, to, {});
}

void LineEditor::paste()
{
    insert(QGuiApplication::clipboard()->text());
}

// The same entries as Qt's own line edit, under the same translatable texts,
// so that a translated Qt shows them in the user's language.
void LineEditor::contextMenuEvent(QContextMenuEvent *event)
{
    const auto text = [](const char *source) { return QCoreApplication::translate("QLineEdit", source); };
    const bool selected = hasSelectedText();
    QMenu menu(this);
    menu.addAction(text("&Undo"), QKeySequence::Undo, this, &LineEditor::undo)->setEnabled(done > 0);
    menu.addAction(text("&Redo"), QKeySequence::Redo, this, &LineEditor::redo)->setEnabled(done < history.size());
    menu.addSeparator();
    menu.addAction(text("Cu&t"), QKeySequence::Cut, this, &LineEditor::cut)->setEnabled(selected);
    menu.addAction(text("&Copy"), QKeySequence::Copy, this, &LineEditor::copy)->setEnabled(selected);
    menu.addAction(text("&Paste"), QKeySequence::Paste, this, &LineEditor::paste)
        ->setEnabled(!QGuiApplication::clipboard()->text().isEmpty());
    menu.addAction(text("Delete"), this, [this] {
        const auto [from, to] = selection();
        replace(from, to, {});
    })->setEnabled(selected);
    menu.addSeparator();
    menu.addAction(text("Select All"), QKeySequence::SelectAll, this, &LineEditor::selectAll)
        ->setEnabled(textLength() > 0);
    menu.exec(event->globalPos());
}

QSize LineEditor::sizeHint() const
{
    ensurePolished();
    const QFontMetrics metrics = fontMetrics();
    // Room for 17 x, as QLineEdit.
    const QSize line(metrics.horizontalAdvance(u'x') * 17 + 2 * horizontalMargin,
                     std::max(metrics.height(), minimumLineHeight) + 2 * verticalMargin);
    QStyleOptionFrame panel;
    initStyleOption(&panel);
    return style()->sizeFromContents(QStyle::CT_LineEdit, &panel, line, this);
}

QVariant LineEditor::inputMethodQuery(Qt::InputMethodQuery query) const
{
    const qsizetype from = codePointStart(cursorAt - surroundingReach);
    const qsizetype to = codePointStart(cursorAt + surroundingReach);
    const qsizetype anchor = std::clamp(anchorAt, from, to);
    switch (query) {
    case Qt::ImEnabled:
        return true;
    case Qt::ImCursorRectangle:
        return cursorRect();
    case Qt::ImCursorPosition:
        return int(cursorAt - from);
    case Qt::ImAnchorPosition:
        return int(anchor - from);
    case Qt::ImSurroundingText:
        return content.mid(from, to - from);
    case Qt::ImCurrentSelection:
        return content.mid(std::min(anchor, cursorAt), std::abs(anchor - cursorAt));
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
        if (keyMove(key) || keyCommand(key) != Command::None)
            key->accept();
        return true;
    }
    return QWidget::event(event);
}

void LineEditor::keyPressEvent(QKeyEvent *event)
{
    event->accept();
    const auto [from, to] = selection();
    if (const KeyMove *move = keyMove(event)) {
        qsizetype target;
        if (move->step == Step::Line)
            target = move->forward ? textLength() : 0;
        else if (move->step == Step::Character && !move->select && from != to)
            target = move->forward ? to : from;
        else if (move->step == Step::Word)
            target = neighbour(cursorAt, QTextLayout::SkipWords, move->forward);
        else
            target = neighbour(cursorAt, QTextLayout::SkipCharacters, move->forward);
        moveCursor(target, move->select);
        return;
    }
    switch (keyCommand(event)) {
    case Command::None:
        event->ignore();
        break;
    case Command::Type:
        replace(from, to, event->text(), true);
        break;
    // Backspace takes one code point, so a combining mark goes on its own;
    // Delete takes the whole cluster.
    case Command::Backspace:
        replace(from == to ? codePointStart(cursorAt - 1) : from, to, {});
        break;
    case Command::Delete:
        replace(from, from == to ? neighbour(cursorAt, QTextLayout::SkipCharacters, true) : to, {});
        break;
    case Command::SelectAll:
        selectAll();
        break;
    case Command::Copy:
        copy();
        break;
    case Command::Cut:
        cut();
        break;
    case Command::Paste:
        paste();
        break;
    case Command::Undo:
        undo();
        break;
    case Command::Redo:
        redo();
        break;
    }
}

void LineEditor::focusInEvent(QFocusEvent *event)
{
    const Qt::FocusReason reason = event->reason();
    if ((reason == Qt::TabFocusReason || reason == Qt::BacktabFocusReason || reason == Qt::ShortcutFocusReason)
        && !hasSelectedText())
        selectAll();
    refresh();
    QWidget::focusInEvent(event);
}

void LineEditor::focusOutEvent(QFocusEvent *event)
{
    // A menu or another window taking the focus leaves the selection for when it comes back.
    if (event->reason() != Qt::ActiveWindowFocusReason && event->reason() != Qt::PopupFocusReason)
        setSelection(cursorAt, cursorAt);
    blink.stop();
    QWidget::focusOutEvent(event);
}

void LineEditor::mousePressEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton)
        return QWidget::mousePressEvent(event);
    if (!preedit.isEmpty())
        QGuiApplication::inputMethod()->commit();
    moveCursor(positionAt(event->position().x()), event->modifiers() & Qt::ShiftModifier);
}

void LineEditor::mouseMoveEvent(QMouseEvent *event)
{
    if (event->buttons() & Qt::LeftButton)
        moveCursor(positionAt(event->position().x()), true);
}

void LineEditor::mouseDoubleClickEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton)
        return QWidget::mouseDoubleClickEvent(event);
    const qsizetype position = positionAt(event->position().x());
    const qsizetype start = neighbour(std::min(position + 1, textLength()), QTextLayout::SkipWords, false);
    qsizetype end = neighbour(start, QTextLayout::SkipWords, true);
    // A word move stops after the spaces that follow the word.
    while (end > position && content.at(end - 1).isSpace())
        --end;
    setSelection(start, end);
}

void LineEditor::inputMethodEvent(QInputMethodEvent *event)
{
    auto [from, to] = selection();
    if (event->replacementLength() > 0) {
        from = std::clamp(cursorAt + event->replacementStart(), qsizetype(0), textLength());
        to = std::min(from + event->replacementLength(), textLength());
    }
    // Composing over a selection removes it, as typing would.
    if (!event->commitString().isEmpty() || event->replacementLength() > 0
        || (from != to && !event->preeditString().isEmpty()))
        replace(from, to, event->commitString());

    preedit = event->preeditString();
    preeditCursor = int(preedit.size());
    preeditCaretShown = true;
    preeditFormats.clear();
    for (const QInputMethodEvent::Attribute &attribute : event->attributes()) {
        if (attribute.type == QInputMethodEvent::Cursor) {
            preeditCursor = std::clamp(attribute.start, 0, int(preedit.size()));
            preeditCaretShown = attribute.length > 0;
        } else if (attribute.type == QInputMethodEvent::TextFormat) {
            const QTextCharFormat format = qvariant_cast<QTextFormat>(attribute.value).toCharFormat();
            if (format.isValid())
                preeditFormats.append({attribute.start, attribute.length, format});
        }
    }
    refresh();
    event->accept();
}

void LineEditor::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    QStyleOptionFrame panel;
    initStyleOption(&panel);
    style()->drawPrimitive(QStyle::PE_PanelLineEdit, &panel, &painter, this);
    painter.setClipRect(style()->subElementRect(QStyle::SE_LineEditContents, &panel, this));

    const Piece shown = visiblePiece();
    QList<QTextLayout::FormatRange> formats;
    const auto [from, to] = selection();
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
        formats.append({shown.preeditAt(), int(preedit.size()), underlined});
        for (const QTextLayout::FormatRange &format : std::as_const(preeditFormats))
            formats.append({shown.preeditAt() + format.start, format.length, format.format});
    }

    const QPointF origin = lineRect().topLeft();
    painter.setPen(palette().color(QPalette::Text));
    shown.layout().draw(&painter, origin, formats);
    if (hasFocus() && caretShown && (preedit.isEmpty() || preeditCaretShown) && shown.caret() >= 0)
        shown.layout().drawCursor(&painter, origin, shown.caret(), caretWidth());
}

void LineEditor::resizeEvent(QResizeEvent *event)
{
    scrollToCaret();
    QWidget::resizeEvent(event);
}

void LineEditor::changeEvent(QEvent *event)
{
    if (event->type() == QEvent::FontChange || event->type() == QEvent::StyleChange)
        scrollToCaret();
    QWidget::changeEvent(event);
}

void LineEditor::timerEvent(QTimerEvent *event)
{
    if (event->timerId() != blink.timerId())
        return QWidget::timerEvent(event);
    caretShown = !caretShown;
    update();
}

std::pair<qsizetype, qsizetype> LineEditor::selection() const
{
    return std::minmax(anchorAt, cursorAt);
}

// Clamped into the text and moved off the second half of a surrogate pair.
qsizetype LineEditor::codePointStart(qsizetype position) const
{
    position = std::clamp(position, qsizetype(0), textLength());
    if (position > 0 && position < textLength() && content.at(position).isLowSurrogate()
        && content.at(position - 1).isHighSurrogate())
        --position;
    return position;
}

// Where a cursor move from position ends. Only a window around position is
// looked at; it widens while the move runs into its edge.
qsizetype LineEditor::neighbour(qsizetype position, QTextLayout::CursorMode mode, bool forward) const
{
    for (qsizetype reach = 64;; reach *= 4) {
        const qsizetype from = codePointStart(position - reach);
        const qsizetype to = codePointStart(position + reach);
        const QTextLayout window(content.mid(from, to - from));
        const int inside = int(position - from);
        const qsizetype found = from + (forward ? window.nextCursorPosition(inside, mode)
                                                : window.previousCursorPosition(inside, mode));
        const bool cut = forward ? found == to && to < textLength() : found == from && from > 0;
        if (!cut || reach >= maxReach)
            return found;
    }
}

void LineEditor::setSelection(qsizetype anchor, qsizetype cursor)
{
    anchorAt = anchor;
    cursorAt = cursor;
    typing = false;
    refresh();
    if (anchor != cursor) {
        const auto [from, to] = selection();
        QAccessibleTextSelectionEvent selected(this, accessibleOffset(from), accessibleOffset(to));
        selected.setCursorPosition(accessibleOffset(cursor));
        QAccessible::updateAccessibility(&selected);
    } else {
        QAccessibleTextCursorEvent moved(this, accessibleOffset(cursor));
        QAccessible::updateAccessibility(&moved);
    }
}

void LineEditor::moveCursor(qsizetype position, bool select)
{
    setSelection(select ? anchorAt : position, position);
}

// Replaces [from, to) as one step that can be undone; a typed text joins the
// typing just before it.
void LineEditor::replace(qsizetype from, qsizetype to, const QString &text, bool typed)
{
    if (from == to && text.isEmpty())
        return;
    const bool joins = typed && typing && from == to && done == history.size()
                       && history.back().position + history.back().inserted.size() == from;
    history.erase(history.begin() + done, history.end());
    if (joins)
        history.back().inserted += text;
    else
        history.push_back({from, content.mid(from, to - from), text, anchorAt, cursorAt});
    done = history.size();
    splice(from, to, text);
    const qsizetype end = from + text.size();
    setSelection(end, end);
    typing = typed;
}

// Replacing the whole text shares the new one, where QString would first copy
// the old text that an undo step shares.
void LineEditor::splice(qsizetype from, qsizetype to, const QString &text)
{
    QString removed;
    if (from == 0 && to == textLength()) {
        removed = std::exchange(content, text);
    } else {
        removed = content.mid(from, to - from);
        content.replace(from, to - from, text);
    }
    announceChange(from, removed, text);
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

// After any change of text, cursor or preedit: keeps the caret in sight and
// shows it steadily for a moment, as the user looks there.
void LineEditor::refresh()
{
    scrollToCaret();
    caretShown = true;
    const int halfFlash = QApplication::cursorFlashTime() / 2;
    if (hasFocus() && halfFlash > 0)
        blink.start(halfFlash, this);
    else
        blink.stop();
    update();
    updateMicroFocus();
}

void LineEditor::initStyleOption(QStyleOptionFrame *option) const
{
    option->initFrom(this);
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
    const QRect contents = style()->subElementRect(QStyle::SE_LineEditContents, &panel, this);
    const int height = fontMetrics().height();
    return QRect(contents.x() + horizontalMargin, contents.y() + (contents.height() - height + 1) / 2,
                 contents.width() - 2 * horizontalMargin, height);
}

int LineEditor::caretWidth() const
{
    return style()->pixelMetric(QStyle::PM_TextCursorWidth, nullptr, this);
}

// The text from the first character shown on, just long enough to fill the line.
LineEditor::Piece LineEditor::visiblePiece() const
{
    const qreal room = lineRect().width();
    // Two pixels a character is narrower than any legible text, so the first
    // try nearly always fills the line.
    for (qsizetype length = qsizetype(room) / 2 + 2 * cutMargin;; length *= 2) {
        Piece piece(*this, firstShown, codePointStart(firstShown + length));
        if (piece.to() == textLength() || length >= maxLayout || piece.x(piece.length() - cutMargin) > room)
            return piece;
    }
}

// The first position from which the text fits into the line up to `to`, or up
// to the caret (behind the preedit string) when toCaret.
qsizetype LineEditor::firstFitting(qsizetype to, bool toCaret) const
{
    const qreal room = lineRect().width() - caretWidth();
    for (qsizetype length = qsizetype(room) / 2 + 2 * cutMargin;; length *= 2) {
        const qsizetype from = codePointStart(to - length);
        const Piece piece(*this, from, to);
        const qreal end = piece.x(toCaret ? piece.caret() : piece.length());
        if (from == 0 || length >= maxLayout || end - piece.x(cutMargin) > room)
            return piece.position(piece.positionFrom(end - room));
    }
}

// Scrolls as little as keeps the caret inside the line, and no further than
// the end of the text reaching the right edge.
void LineEditor::scrollToCaret()
{
    const qreal room = lineRect().width() - caretWidth();
    // An edit before the first character shown may have shifted it into a surrogate pair.
    firstShown = codePointStart(std::min(firstShown, cursorAt));
    const Piece shown = visiblePiece();
    const int caret = shown.caret();
    if (caret < 0 || shown.x(caret) > room)
        firstShown = firstFitting(cursorAt, true);
    else if (firstShown > 0 && shown.to() == textLength() && shown.x(shown.length()) < room)
        firstShown = std::min(firstShown, firstFitting(textLength(), false));
}

// The text position nearest to x; left of the line it is the character before
// the first one shown, so dragging there scrolls back.
qsizetype LineEditor::positionAt(qreal x) const
{
    const qreal inLine = x - lineRect().x();
    if (inLine < 0 && firstShown > 0)
        return neighbour(firstShown, QTextLayout::SkipCharacters, false);
    const Piece shown = visiblePiece();
    return shown.position(shown.nearest(inLine));
}

QRect LineEditor::cursorRect() const
{
    const QRect line = lineRect();
    const Piece shown = visiblePiece();
    const int caret = shown.caret();
    return QRect(line.x() + qRound(caret >= 0 ? shown.x(caret) : 0), line.y(), caretWidth(), line.height());
}

QRect LineEditor::characterRect(qsizetype position) const
{
    const Piece shown = visiblePiece();
    if (position < shown.from() || position >= shown.to())
        return {};
    const int at = shown.layoutPosition(position);
    const qreal left = shown.x(at);
    const qreal right = shown.x(shown.layout().nextCursorPosition(at));
    const QRect line = lineRect();
    return QRect(line.x() + qRound(left), line.y(), std::max(1, qRound(right - left)), line.height());
}
