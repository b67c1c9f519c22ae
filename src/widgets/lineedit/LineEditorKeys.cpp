/*
 * Turns a key press into a cursor move or an editing command and carries it out on a model. A key
 * is looked up first among the moves and then among the commands. The test for whether a key
 * belongs to the editor and the function that acts on it use the same two lookups, so they agree
 * on which keys are taken. Nothing is remembered between key presses; all state is in the model.
 */
#include "widgets/lineedit/LineEditorKeys.h"

#include "widgets/KeyChar.h"
#include "widgets/lineedit/LineEditModel.h"

#include <QKeyEvent>
#include <QKeySequence>

#include <algorithm>
#include <iterator>

namespace {

enum class Step { Character, Word, Line };

struct KeyMove
{
    QKeySequence::StandardKey key;
    Step step;
    bool forward;
    bool select;
};

// The first row that matches wins. Each row names a standard key, so the shortcuts that trigger it
// are the platform's own.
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

// Standard keys are tried first and typing last, so a key bound to a command runs it even if it
// also carries text.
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
    // Shift and the keypad flag are ignored, so Shift+Backspace still deletes, while Backspace
    // with Ctrl held is not taken as Backspace here.
    const Qt::KeyboardModifiers modifiers = event->modifiers() & ~(Qt::ShiftModifier | Qt::KeypadModifier);
    if (event->key() == Qt::Key_Backspace && modifiers == Qt::NoModifier)
        return Command::Backspace;
    return typesText(event) ? Command::Type : Command::None;
}

// A plain character move with a selection goes to the selection's edge, not one character on from
// the cursor: with 3 to 7 selected, left gives 3 and right gives 7. Word moves, and moves that
// extend the selection, start from the cursor.
void move(LineEditModel &model, const KeyMove &move)
{
    const auto [from, to] = model.selection();
    qsizetype target;
    if (move.step == Step::Line)
        target = move.forward ? model.length() : 0;
    else if (move.step == Step::Character && !move.select && from != to)
        target = move.forward ? to : from;
    else if (move.step == Step::Word)
        target = model.neighbour(model.cursor(), QTextLayout::SkipWords, move.forward);
    else
        target = model.neighbour(model.cursor(), QTextLayout::SkipCharacters, move.forward);
    model.moveCursor(target, move.select);
}

} // namespace

bool isLineEditorKey(const QKeyEvent *event)
{
    return keyMove(event) || keyCommand(event) != Command::None;
}

bool pressLineEditorKey(LineEditModel &model, const QKeyEvent *event)
{
    if (const KeyMove *found = keyMove(event)) {
        move(model, *found);
        return true;
    }
    const auto [from, to] = model.selection();
    switch (keyCommand(event)) {
    case Command::None:
        return false;
    case Command::Type:
        // With nothing selected the range is empty, so the typed text is only inserted.
        model.replace(from, to, event->text(), true);
        break;
    // Backspace takes one code point, so a combining mark goes on its own.
    case Command::Backspace:
        // A selection is removed whole. Otherwise the range starts at the code point holding the
        // unit before the cursor: with a surrogate pair at 3 and 4 and the cursor at 5, it is 3 to
        // 5. With the cursor at 0 this passes -1, which codePointStart must accept.
        model.replace(from == to ? model.codePointStart(model.cursor() - 1) : from, to, {});
        break;
    case Command::Delete:
        model.del();
        break;
    case Command::SelectAll:
        model.selectAll();
        break;
    case Command::Copy:
        model.copy();
        break;
    case Command::Cut:
        model.cut();
        break;
    case Command::Paste:
        model.paste();
        break;
    case Command::Undo:
        model.undo();
        break;
    case Command::Redo:
        model.redo();
        break;
    }
    // The key counts as handled even when its command had nothing to do, such as an undo with no
    // earlier change.
    return true;
}
