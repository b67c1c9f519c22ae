#include "widgets/lineedit/LineEditModel.h"

#include "widgets/lineedit/LineEditPiece.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QInputMethod>

#include <algorithm>

namespace {

// A layout stops growing at about this many characters, more than any line
// shows unless nearly all of its characters are invisible.
constexpr qsizetype maxLayout = 2048;

// A cursor move looks no further; a longer word move stops short.
constexpr qsizetype maxReach = 16384;

// Characters laid out past a window's cut end, so that a cluster the cut splits
// is never shown.
constexpr int cutMargin = 8;

} // namespace

// The input method is told, as it still holds what it was composing.
void LineEditModel::setText(const QString &text)
{
    emit textChanged(0, std::exchange(content, text), text);
    history.clear();
    done = 0;
    if (!composing.isEmpty()) {
        composing.clear();
        composingFormats.clear();
        QGuiApplication::inputMethod()->reset();
    }
    firstShownAt = 0;
    setSelection(length(), length());
}

void LineEditModel::replace(qsizetype from, qsizetype to, const QString &text, bool typed)
{
    if (from == to && text.isEmpty())
        return;
    const bool joins = typed && typing && from == to && done == history.size()
                       && history.back().position + history.back().inserted.size() == from;
    history.erase(history.begin() + done, history.end());
    const QString removed = content.mid(from, to - from);
    if (joins)
        history.back().inserted += text;
    else
        history.push_back({from, removed, text, anchorAt, cursorAt});
    done = history.size();
    splice(from, removed, text);
    const qsizetype end = from + text.size();
    setSelection(end, end);
    typing = typed;
}

void LineEditModel::insert(const QString &text)
{
    const auto [from, to] = selection();
    replace(from, to, text);
}

void LineEditModel::clear()
{
    replace(0, length(), {});
}

void LineEditModel::commitPreedit()
{
    QGuiApplication::inputMethod()->commit();
    if (composing.isEmpty())
        return;
    // No input method took the composition back: it counts as typed, as shown.
    const QString composed = std::exchange(composing, {});
    composingFormats.clear();
    insert(composed);
    QGuiApplication::inputMethod()->reset();
}

QString LineEditModel::selectedText() const
{
    const auto [from, to] = selection();
    return content.mid(from, to - from);
}

void LineEditModel::setSelection(qsizetype anchor, qsizetype cursor)
{
    anchorAt = anchor;
    cursorAt = cursor;
    typing = false;
    emit selectionChanged();
}

void LineEditModel::moveCursor(qsizetype position, bool select)
{
    setSelection(select ? anchorAt : position, position);
}

void LineEditModel::selectAll()
{
    setSelection(0, length());
}

void LineEditModel::selectWordAt(qsizetype position)
{
    const qsizetype start = neighbour(std::min(position + 1, length()), QTextLayout::SkipWords, false);
    qsizetype end = neighbour(start, QTextLayout::SkipWords, true);
    // A word move stops after the spaces that follow the word.
    while (end > position && content.at(end - 1).isSpace())
        --end;
    setSelection(start, end);
}

qsizetype LineEditModel::codePointStart(qsizetype position) const
{
    position = std::clamp(position, qsizetype(0), length());
    if (position > 0 && position < length() && content.at(position).isLowSurrogate()
        && content.at(position - 1).isHighSurrogate())
        --position;
    return position;
}

// Only a window around position is looked at; it widens while the move runs
// into its edge.
qsizetype LineEditModel::neighbour(qsizetype position, QTextLayout::CursorMode mode, bool forward) const
{
    for (qsizetype reach = 64;; reach *= 4) {
        const qsizetype from = codePointStart(position - reach);
        const qsizetype to = codePointStart(position + reach);
        const QTextLayout window(content.mid(from, to - from));
        const int inside = int(position - from);
        const qsizetype found = from + (forward ? window.nextCursorPosition(inside, mode)
                                                : window.previousCursorPosition(inside, mode));
        const bool cut = forward ? found == to && to < length() : found == from && from > 0;
        if (!cut || reach >= maxReach)
            return found;
    }
}

void LineEditModel::undo()
{
    if (!canUndo())
        return;
    const Change &change = history[--done];
    splice(change.position, change.inserted, change.removed);
    setSelection(change.anchorBefore, change.cursorBefore);
}

void LineEditModel::redo()
{
    if (!canRedo())
        return;
    const Change &change = history[done++];
    splice(change.position, change.removed, change.inserted);
    const qsizetype end = change.position + change.inserted.size();
    setSelection(end, end);
}

void LineEditModel::cut()
{
    if (!hasSelection())
        return;
    copy();
    const auto [from, to] = selection();
    replace(from, to, {});
}

void LineEditModel::copy() const
{
    if (hasSelection())
        QGuiApplication::clipboard()->setText(selectedText());
}

void LineEditModel::paste()
{
    insert(QGuiApplication::clipboard()->text());
}

// The whole character cluster goes, as Delete takes it.
void LineEditModel::del()
{
    const auto [from, to] = selection();
    replace(from, from == to ? neighbour(cursor(), QTextLayout::SkipCharacters, true) : to, {});
}

void LineEditModel::setPreedit(const QString &text, int cursor, bool caretShown,
                               const QList<QTextLayout::FormatRange> &formats)
{
    composing = text;
    composingCursor = cursor;
    composingCaretShown = caretShown;
    composingFormats = formats;
    emit preeditChanged();
}

// removed is what stands at from, as the caller already holds it. Replacing the
// whole text shares the new one, where QString would first copy the old text
// that an undo step shares.
void LineEditModel::splice(qsizetype from, const QString &removed, const QString &text)
{
    if (from == 0 && removed.size() == length())
        content = text;
    else
        content.replace(from, removed.size(), text);
    emit textChanged(from, removed, text);
}

LineEditPiece LineEditModel::piece(const LineGeometry &line, qsizetype from, qsizetype to) const
{
    return LineEditPiece(content, from, to, cursorAt, composing, composingCursor, line.font);
}

LineEditPiece LineEditModel::visiblePiece(const LineGeometry &line) const
{
    // Two pixels a character is narrower than any legible text, so the first
    // try nearly always fills the line.
    for (qsizetype characters = qsizetype(line.width) / 2 + 2 * cutMargin;; characters *= 2) {
        LineEditPiece shown = piece(line, firstShownAt, codePointStart(firstShownAt + characters));
        if (shown.to() == length() || characters >= maxLayout || shown.x(shown.length() - cutMargin) > line.width)
            return shown;
    }
}

// The first position from which the text fits into the line up to `to`, or up
// to the caret (behind the preedit string) when toCaret.
qsizetype LineEditModel::firstFitting(const LineGeometry &line, qsizetype to, bool toCaret) const
{
    const qreal room = line.width - line.caretWidth;
    for (qsizetype characters = qsizetype(room) / 2 + 2 * cutMargin;; characters *= 2) {
        const qsizetype from = codePointStart(to - characters);
        const LineEditPiece fitted = piece(line, from, to);
        const qreal end = fitted.x(toCaret ? fitted.caret() : fitted.length());
        if (from == 0 || characters >= maxLayout || end - fitted.x(cutMargin) > room)
            return fitted.position(fitted.positionFrom(end - room));
    }
}

void LineEditModel::scrollToCaret(const LineGeometry &line)
{
    const qreal room = line.width - line.caretWidth;
    // An edit before the first character shown may have shifted it into a surrogate pair.
    firstShownAt = codePointStart(std::min(firstShownAt, cursorAt));
    const LineEditPiece shown = visiblePiece(line);
    const int caret = shown.caret();
    if (caret < 0 || shown.x(caret) > room)
        firstShownAt = firstFitting(line, cursorAt, true);
    else if (firstShownAt > 0 && shown.to() == length() && shown.x(shown.length()) < room)
        firstShownAt = std::min(firstShownAt, firstFitting(line, length(), false));
}

// Left of the line it is the character before the first one shown, so that
// dragging there scrolls back.
qsizetype LineEditModel::positionAt(const LineGeometry &line, qreal x) const
{
    if (x < 0 && firstShownAt > 0)
        return neighbour(firstShownAt, QTextLayout::SkipCharacters, false);
    const LineEditPiece shown = visiblePiece(line);
    return shown.position(shown.nearest(x));
}
