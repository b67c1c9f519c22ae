/*
 * Answers Qt's accessibility requests about a line editor from its model, and makes the changes
 * asked for in that same model. The object keeps no text, cursor or selection of its own, so each
 * answer shows the model as it is at that moment. Offsets that come in are clamped or brought to a
 * code point start before they cut or edit text; model positions that go out pass through
 * accessibleOffset to become int. The before, at and after queries rest on span, which finds a
 * stretch, and spanText, which reports its ends and its text.
 */
#include "widgets/lineedit/LineEditorAccessible.h"

#include "widgets/lineedit/AccessibleOffset.h"
#include "widgets/lineedit/LineEditor.h"

#include <QTextBoundaryFinder>

#include <algorithm>

namespace {

// Characters either side of an offset that a word or sentence is looked for in.
constexpr qsizetype boundaryReach = 4096;

// Qt offers this factory objects of other classes too; a null result leaves those to other
// factories. Qt takes ownership of the object returned.
QAccessibleInterface *create(const QString &, QObject *object)
{
    auto *editor = qobject_cast<LineEditor *>(object);
    return editor ? new LineEditorAccessible(editor) : nullptr;
}

} // namespace

LineEditorAccessible::LineEditorAccessible(LineEditor *editor) : QAccessibleWidget(editor, QAccessible::EditableText)
{
}

void LineEditorAccessible::install()
{
    QAccessible::installFactory(create);
}

LineEditor *LineEditorAccessible::editor() const
{
    // The constructor takes nothing but a LineEditor, so the type needs no check here.
    return static_cast<LineEditor *>(widget());
}

LineEditModel &LineEditorAccessible::model() const
{
    return editor()->model();
}

// The two text interfaces are separate base classes, each with its own place inside the object.
// The casts give the address of the right one; a plain this passed as void * would point at the
// QAccessibleWidget part, and calls through it would go wrong.
void *LineEditorAccessible::interface_cast(QAccessible::InterfaceType type)
{
    if (type == QAccessible::TextInterface)
        return static_cast<QAccessibleTextInterface *>(this);
    if (type == QAccessible::EditableTextInterface)
        return static_cast<QAccessibleEditableTextInterface *>(this);
    return QAccessibleWidget::interface_cast(type);
}

QString LineEditorAccessible::text(QAccessible::Text type) const
{
    // The whole text is shared, not copied.
    if (type == QAccessible::Value)
        return model().text();
    return QAccessibleWidget::text(type);
}

QAccessible::State LineEditorAccessible::state() const
{
    QAccessible::State state = QAccessibleWidget::state();
    state.editable = true;
    state.selectableText = true;
    return state;
}

// Both offsets are set before the check, so a caller with an index other than 0, or with nothing
// selected, still reads defined values.
void LineEditorAccessible::selection(int selectionIndex, int *startOffset, int *endOffset) const
{
    *startOffset = *endOffset = 0;
    if (selectionIndex != 0 || !model().hasSelection())
        return;
    const auto [from, to] = model().selection();
    *startOffset = accessibleOffset(from);
    *endOffset = accessibleOffset(to);
}

int LineEditorAccessible::selectionCount() const
{
    return model().hasSelection() ? 1 : 0;
}

// A line editor has one selection: a new one replaces it.
void LineEditorAccessible::addSelection(int startOffset, int endOffset)
{
    setSelection(0, startOffset, endOffset);
}

// Collapses the selection onto the cursor, so the cursor stays where it is.
void LineEditorAccessible::removeSelection(int selectionIndex)
{
    if (selectionIndex == 0)
        model().setSelection(model().cursor(), model().cursor());
}

void LineEditorAccessible::setSelection(int selectionIndex, int startOffset, int endOffset)
{
    if (selectionIndex != 0)
        return;
    model().setSelection(model().codePointStart(startOffset), model().codePointStart(endOffset));
}

int LineEditorAccessible::cursorPosition() const
{
    return accessibleOffset(model().cursor());
}

void LineEditorAccessible::setCursorPosition(int position)
{
    const qsizetype at = model().codePointStart(position);
    model().setSelection(at, at);
}

// The start is clamped first because it is the lower bound for the end: with 10 characters, (8,
// 50) becomes 8 to 10, and the reversed (5, 3) becomes 5 to 5, an empty string. Unlike the editing
// calls, this does not move the ends to code point starts.
QString LineEditorAccessible::text(int startOffset, int endOffset) const
{
    const qsizetype from = std::clamp<qsizetype>(startOffset, 0, model().length());
    const qsizetype to = std::clamp<qsizetype>(endOffset, from, model().length());
    return model().text().mid(from, to - from);
}

// An offset outside the text gives an empty span at that offset, which lets textBeforeOffset work
// from the very end of the text. In "ab cd", offset 1 gives the word {0, 2}, and offset 2 gives
// the space, {2, 3}.
std::pair<int, int> LineEditorAccessible::span(int offset, QAccessible::TextBoundaryType boundaryType) const
{
    const LineEditModel &m = model();
    const int count = characterCount();
    if (offset < 0 || offset >= count)
        return {offset, offset};
    QTextBoundaryFinder::BoundaryType finderType;
    switch (boundaryType) {
    case QAccessible::CharBoundary:
        finderType = QTextBoundaryFinder::Grapheme;
        break;
    case QAccessible::WordBoundary:
        finderType = QTextBoundaryFinder::Word;
        break;
    case QAccessible::SentenceBoundary:
        finderType = QTextBoundaryFinder::Sentence;
        break;
    default:
        // One line, one paragraph: the whole text.
        return {0, count};
    }
    // For offset 10000 in a long text the window is 5904 to 14096, and the finder starts at 4096
    // within it. Near either end of the text these sums fall outside it, so codePointStart must
    // accept such numbers. A stretch that reaches past the window is cut at the window's edge.
    const qsizetype from = m.codePointStart(offset - boundaryReach);
    const qsizetype to = m.codePointStart(qsizetype(offset) + boundaryReach);
    const QString window = m.text().mid(from, to - from);
    QTextBoundaryFinder finder(finderType, window);
    finder.setPosition(int(offset - from));
    // An offset already on a boundary begins its own stretch; stepping back from there would give
    // the stretch before it.
    if (!finder.isAtBoundary())
        finder.toPreviousBoundary();
    const qsizetype start = from + std::max<qsizetype>(finder.position(), 0);
    // This call moves the finder, so start has to be worked out before it. The finder gives -1
    // when there is no further boundary, and the stretch then runs to the end of the window.
    const qsizetype next = finder.toNextBoundary();
    const qsizetype end = next < 0 ? to : from + next;
    return {accessibleOffset(start), accessibleOffset(end)};
}

QString LineEditorAccessible::spanText(std::pair<int, int> span, int *startOffset, int *endOffset) const
{
    *startOffset = span.first;
    *endOffset = span.second;
    if (span.first == 0 && span.second == characterCount())
        return model().text();
    return text(span.first, span.second);
}

// Takes the stretch that holds the character just before the current one. In "ab cd", offset 4
// lies in {3, 5}, so the answer is the space, {2, 3}; offset 5, the end of the text, gives "cd".
// Nothing comes before the first stretch, so the answer there is empty, at 0.
QString LineEditorAccessible::textBeforeOffset(int offset, QAccessible::TextBoundaryType boundaryType,
                                               int *startOffset, int *endOffset) const
{
    const int start = span(offset, boundaryType).first;
    if (boundaryType == QAccessible::NoBoundary || start <= 0)
        return spanText({0, 0}, startOffset, endOffset);
    return spanText(span(start - 1, boundaryType), startOffset, endOffset);
}

// The end of a span is exclusive, so it is also the first offset of the next stretch: in "ab cd",
// offset 0 lies in {0, 2} and the answer is {2, 3}.
QString LineEditorAccessible::textAfterOffset(int offset, QAccessible::TextBoundaryType boundaryType,
                                              int *startOffset, int *endOffset) const
{
    const int count = characterCount();
    const int end = span(offset, boundaryType).second;
    if (boundaryType == QAccessible::NoBoundary || end >= count)
        return spanText({count, count}, startOffset, endOffset);
    return spanText(span(end, boundaryType), startOffset, endOffset);
}

QString LineEditorAccessible::textAtOffset(int offset, QAccessible::TextBoundaryType boundaryType, int *startOffset,
                                           int *endOffset) const
{
    // Handled apart from span, which would give an empty stretch for an offset at the end of the
    // text.
    if (boundaryType == QAccessible::NoBoundary)
        return spanText({0, characterCount()}, startOffset, endOffset);
    return spanText(span(offset, boundaryType), startOffset, endOffset);
}

int LineEditorAccessible::characterCount() const
{
    return accessibleOffset(model().length());
}

// Only characters on the line have a place on the screen.
QRect LineEditorAccessible::characterRect(int offset) const
{
    const QRect local = editor()->characterRect(offset);
    return local.isNull() ? local : QRect(editor()->mapToGlobal(local.topLeft()), local.size());
}

int LineEditorAccessible::offsetAtPoint(const QPoint &point) const
{
    const QPoint local = editor()->mapFromGlobal(point);
    // cursorPositionAt answers with the nearest position, so this test is what tells a point off
    // the box from one on it.
    if (!editor()->rect().contains(local))
        return -1;
    return accessibleOffset(editor()->cursorPositionAt(local));
}

void LineEditorAccessible::scrollToSubstring(int startIndex, int endIndex)
{
    // Scrolling follows the cursor: to the end first, so that the start shows too.
    setCursorPosition(endIndex);
    setCursorPosition(startIndex);
}

QString LineEditorAccessible::attributes(int offset, int *startOffset, int *endOffset) const
{
    // All of the text looks the same.
    Q_UNUSED(offset);
    *startOffset = 0;
    *endOffset = characterCount();
    return {};
}

void LineEditorAccessible::deleteText(int startOffset, int endOffset)
{
    replaceText(startOffset, endOffset, {});
}

void LineEditorAccessible::insertText(int offset, const QString &text)
{
    replaceText(offset, offset, text);
}

// A reversed range is not swapped: ends 5 and 3 become the empty range at 5, so the text is
// inserted there and nothing is removed. deleteText and insertText come through here and keep the
// same rule.
void LineEditorAccessible::replaceText(int startOffset, int endOffset, const QString &text)
{
    LineEditModel &m = model();
    const qsizetype from = m.codePointStart(startOffset);
    const qsizetype to = std::max(from, m.codePointStart(endOffset));
    m.replace(from, to, text);
}
