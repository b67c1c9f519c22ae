// The entry box's line editor as a user meets it: keys, clipboard, mouse,
// input methods and focus, on short texts and on a million characters.
#include "Steps.h"
#include "TestMain.h"

#include "widgets/lineedit/LineEditor.h"

#include <QClipboard>
#include <QInputMethodEvent>
#include <QLineEdit>
#include <QMenu>
#include <QScopeGuard>
#include <QTimer>

#include <memory>

namespace {

// The text with '|' at the cursor and the selection in brackets, the cursor on
// its side of them: "ab[cd]|ef". Editor is LineEditor or QLineEdit.
template <class Editor>
QString shown(const Editor &editor)
{
    // The end mark goes in before the start mark, as an insertion at the start would shift the
    // end. With "abcdef", a selection from 2 to 4 and the cursor at 4, the text becomes "abcd]|ef"
    // and then "ab[cd]|ef"; with the cursor at 2 it becomes "ab|[cd]ef".
    QString text = editor.text();
    const int cursor = editor.cursorPosition();
    if (!editor.hasSelectedText())
        return text.insert(cursor, u'|');
    const int start = editor.selectionStart();
    const int end = start + int(editor.selectedText().size());
    text.insert(end, cursor == end ? u"]|"_qs : u"]"_qs);
    text.insert(start, cursor == start ? u"|["_qs : u"["_qs);
    return text;
}

// Sets the editor to "ab|cd": the text, the cursor at '|'.
template <class Editor>
void start(Editor &editor, const QString &state)
{
    // The text has to be set first, because setText() moves the cursor to the end. What stands
    // before the '|' is unchanged by removing it, so its index in the state is also the cursor
    // position in the text. The state needs exactly one '|'.
    editor.setText(QString(state).remove(u'|'));
    editor.setCursorPosition(int(state.indexOf(u'|')));
}

// The caret's x: the middle of the cursor rectangle, which QLineEdit draws wider than the caret.
int caretX(const QWidget &editor)
{
    // Asks through the input method query because both editors answer it in their own widget
    // coordinates, with no access to how either one scrolls or draws.
    return editor.inputMethodQuery(Qt::ImCursorRectangle).toRect().center().x();
}

void sendInputMethod(QWidget &editor, const QString &preedit, const QString &commit, int replaceFrom = 0,
                     int replaceLength = 0, const QList<QInputMethodEvent::Attribute> &attributes = {})
{
    // One event can carry a composition and a commit together. The replaced range is counted from
    // the cursor, so a start of -1 and a length of 1 mean the character before it. With both
    // strings empty the event ends a composition without inserting text. It is sent synchronously,
    // so the event can live on the stack.
    QInputMethodEvent event(preedit, attributes);
    event.setCommitString(commit, replaceFrom, replaceLength);
    QApplication::sendEvent(&editor, &event);
}

// Right-clicks the editor and picks the context menu's entry (its text without &).
template <class Editor>
void pickFromContextMenu(Editor &editor, const QString &entry)
{
    // A right-click goes to the window in front, which has the focus.
    editor.activateWindow();
    editor.setFocus();
    QVERIFY(QTest::qWaitForWindowActive(&editor));
    // Queued before the menu is opened, because the entry box blocks in the menu's exec() and
    // nothing after sendEvent() would run until it closes. The timer fires in the event loop that
    // exec() runs, when the menu is already the active popup.
    QTimer::singleShot(0, &editor, [entry] {
        auto *menu = qobject_cast<QMenu *>(QApplication::activePopupWidget());
        QVERIFY(menu);
        // Closed whatever happens: an open menu would keep the entry box's exec() waiting.
        const auto closeMenu = qScopeGuard([menu] { menu->close(); });
        for (QAction *action : menu->actions()) {
            // An entry's text can hold a mnemonic and, after a tab, its shortcut: "&Copy\tCtrl+C"
            // is reduced to "Copy" before it is compared.
            if (action->text().remove(u'&').section(u'\t', 0, 0) == entry) {
                // Triggering a disabled action does nothing and reports nothing, so without this
                // check a wrongly disabled entry would show up only as an unexplained difference
                // later.
                QVERIFY2(action->isEnabled(), qPrintable(entry + " is disabled"));
                action->trigger();
            }
        }
    });
    const QPoint centre = editor.rect().center();
    // The position is given both in the editor's coordinates and in global ones, as a real
    // right-click would deliver it.
    QContextMenuEvent event(QContextMenuEvent::Mouse, centre, editor.mapToGlobal(centre));
    QApplication::sendEvent(&editor, &event);
    // QLineEdit's menu does not block: the answer comes once events run.
    QTRY_VERIFY(!QApplication::activePopupWidget());
}

// Plays steps on the editor:
//   type TEXT          one key press a code point
//   setText TEXT, insert TEXT, cursor N, clear, selectAll, undo, redo
//   commit TEXT, preedit [TEXT], replace FROM LENGTH TEXT   (an input method)
//   menu ENTRY         right-click and pick the context menu's entry (its text without &)
//   anything else is a key sequence, such as Shift+Left.
template <class Editor>
void play(Editor &editor, const QStringList &steps)
{
    // Supplies the steps named above that are not added here: setText, clear, undo and redo.
    StepActions actions = editingSteps(editor);
    actions.insert({
        {QStringLiteral("type"),
         [&editor](const QString &text) {
             for (qsizetype i = 0; i < text.size(); ++i) {
                 // A surrogate pair goes into a single key press, as half of one is not a
                 // character. For "a" followed by an emoji, the first press takes unit 0; the
                 // second takes units 1 and 2, and the extra advance below skips the low
                 // surrogate.
                 const qsizetype units = text.at(i).isHighSurrogate() ? 2 : 1;
                 // The key code says nothing about the character, so the editor has to take what
                 // is typed from the event's text, as it must for Japanese or an emoji that has no
                 // key of its own.
                 QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, text.mid(i, units));
                 QApplication::sendEvent(&editor, &press);
                 i += units - 1;
             }
         }},
        {QStringLiteral("insert"), [&editor](const QString &text) { editor.insert(text); }},
        {QStringLiteral("cursor"), [&editor](const QString &at) { editor.setCursorPosition(at.toInt()); }},
        {QStringLiteral("selectAll"), [&editor](const QString &) { editor.selectAll(); }},
        {QStringLiteral("commit"), [&editor](const QString &text) { sendInputMethod(editor, {}, text); }},
        {QStringLiteral("preedit"), [&editor](const QString &text) { sendInputMethod(editor, text, {}); }},
        {QStringLiteral("replace"),
         [&editor](const QString &change) {
             // Split at every space, so unlike the other steps the replacement text cannot contain
             // one.
             const QStringList parts = change.split(u' ');
             sendInputMethod(editor, {}, parts[2], parts[0].toInt(), parts[1].toInt());
         }},
        {QStringLiteral("menu"), [&editor](const QString &entry) { pickFromContextMenu(editor, entry); }},
    });
    // The last argument handles steps that name no action, which is how "Shift+Left" or "Ctrl+Z"
    // can stand in a row without a prefix.
    playSteps(steps, actions, [&editor](const QString &step) {
        const QKeySequence sequence = QKeySequence::fromString(step);
        // Just one key combination is pressed per step. Text that parses to none or to several,
        // such as "Ctrl+K, Ctrl+C", fails here instead of pressing only its first part.
        QVERIFY2(sequence.count() == 1, qPrintable("unknown step: " + step));
        QTest::keyClick(&editor, sequence[0].key(), sequence[0].keyboardModifiers());
    });
}

// Plays mouse steps on the editor showing text and gives what it ends with. A step's
// number is the text position whose left edge the mouse is at.
template <class Editor>
QString playMouse(Editor &editor, const QString &text, const QStringList &steps)
{
    QList<int> x;
    editor.setText(text);
    // Measures the caret at each position, including the one after the last character, so a text
    // of six characters gives seven entries. An x is used later with the cursor elsewhere, so the
    // text has to fit the box: scrolling would make the measured values stale.
    for (int position = 0; position <= text.size(); ++position) {
        editor.setCursorPosition(position);
        x.append(caretX(editor));
    }
    // Measuring has moved the cursor through the text. Setting the text again gives the steps the
    // same starting point in both editors, with the cursor at the end and nothing selected.
    editor.setText(text);
    const int y = editor.height() / 2;
    for (const QString &step : steps) {
        // Handled before the step is split, because it has no second word for parts[1] to read.
        if (step == u"Ctrl+A") {
            QTest::keyClick(&editor, Qt::Key_A, Qt::ControlModifier);
            continue;
        }
        const QStringList parts = step.split(u' ');
        const QString &where = parts[1];
        // "left" and "right" are points just inside the widget's borders: in a box 193 pixels
        // wide, x is 1 or 191. Other words are read as an index into the measured positions and
        // must not exceed the length of the text.
        const QPoint point(where == u"left" ? 1 : where == u"right" ? editor.width() - 2 : x[where.toInt()], y);
        if (parts[0] == u"click")
            QTest::mouseClick(&editor, Qt::LeftButton, {}, point);
        else if (parts[0] == u"Shift+click")
            QTest::mouseClick(&editor, Qt::LeftButton, Qt::ShiftModifier, point);
        else if (parts[0] == u"press")
            QTest::mousePress(&editor, Qt::LeftButton, {}, point);
        else if (parts[0] == u"move")
            QTest::mouseMove(&editor, point);
        else if (parts[0] == u"release")
            QTest::mouseRelease(&editor, Qt::LeftButton, {}, point);
        else if (parts[0] == u"double-click")
            QTest::mouseDClick(&editor, Qt::LeftButton, {}, point);
        else
            qFatal("unknown step: %s", qPrintable(step));
    }
    return shown(editor);
}

// A row that ends as it does on QLineEdit.
const QString asQLineEdit;

// Japanese, ASCII, spaces and a surrogate pair.
const QString pattern = u"落札商品 item \U0001F600, 送料込み。 "_qs;

QString millionCharacters()
{
    // The pattern has 20 UTF-16 units, the emoji counting as two, so 50,000 repeats make exactly
    // 1,000,000. Position 500000, used by several rows, therefore lies between two repeats and
    // never inside the surrogate pair.
    return pattern.repeated(1'000'000 / pattern.size());
}

} // namespace

// Most tests hold the entry box to a live QLineEdit instead of to written results: both get the
// same steps, and their text, cursor and selection are compared through shown(). Tests on a
// million characters check the box against its own text and geometry. Both widgets are made anew
// for each row, so a row may leave them in any state.
class TestLineEditor : public QObject
{
    Q_OBJECT

    std::unique_ptr<LineEditor> editor;
    // The standard of behaviour. It has the same font and size as the entry box, so that
    // differences between the two come from the editors themselves.
    std::unique_ptr<QLineEdit> reference;

    // The entry box's size and font.
    static void setUpLikeTheEntryBox(QWidget &widget)
    {
        // Font and size both affect where the text scrolls and where a caret lands, so every
        // widget that is compared or measured goes through here.
        QFont font(QStringLiteral("Noto Sans CJK JP"));
        font.setPixelSize(12);
        widget.setFont(font);
        widget.resize(193, 20);
    }

    // Each row is played on the entry box and on a QLineEdit, which must end alike. Where
    // the entry box deliberately differs, the row gives what it ends with instead.
    void addStepColumns()
    {
        QTest::addColumn<QString>("before");
        QTest::addColumn<QStringList>("steps");
        QTest::addColumn<QString>("differently");
    }

    void playRow()
    {
        QFETCH(QString, before);
        QFETCH(QStringList, steps);
        QFETCH(QString, differently);
        // The same start and the same steps go to both editors before anything is compared. Steps
        // that use the clipboard do not belong in these rows, as the first editor's copy would be
        // the second one's paste; clipboard() resets it between the two.
        start(*editor, before);
        play(*editor, steps);
        start(*reference, before);
        play(*reference, steps);
        // A null string, not merely an empty one, means that the reference decides. An expectation
        // written in a row is never empty, because shown() puts in at least the '|'.
        if (differently.isNull()) {
            QCOMPARE(shown(*editor), shown(*reference));
        } else {
            QCOMPARE(shown(*editor), differently);
            // Keeps the exceptions honest: a row with its own expectation fails as soon as
            // QLineEdit ends the same way. For "ab|cdef" with two characters selected to the
            // right, Left gives "ab|cdef" in the entry box, while a step left of the cursor at 4
            // gives "abc|def".
            QVERIFY2(shown(*reference) != differently, "QLineEdit does this too now: the row needs no expectation");
        }
        // QLineEdit reports -1 when nothing is selected, and shown() cannot reveal a different
        // answer because it asks for the start only when there is a selection.
        if (!editor->hasSelectedText())
            QCOMPARE(editor->selectionStart(), -1);
    }

private slots:
    // Runs before every row, not once per test, so undo steps, selection and scrolling do not
    // carry over from one row to the next.
    void init()
    {
        editor = std::make_unique<LineEditor>();
        setUpLikeTheEntryBox(*editor);
        editor->show();
        // Key, mouse and menu steps need a window that is really on screen. A failure here ends
        // init(), and the row is then not run.
        QVERIFY(QTest::qWaitForWindowExposed(editor.get()));
        reference = std::make_unique<QLineEdit>();
        setUpLikeTheEntryBox(*reference);
        reference->show();
        QVERIFY(QTest::qWaitForWindowExposed(reference.get()));
    }

    void cleanup()
    {
        // Runs after failed rows too, so windows do not pile up and take the focus from those of
        // the next row.
        editor.reset();
        reference.reset();
    }

    void keys_data()
    {
        addStepColumns();
        QTest::newRow("typing inserts at the cursor") << "a|c" << QStringList{"type b"} << asQLineEdit;
        QTest::newRow("typing Japanese") << "|" << QStringList{"type 日本語"} << asQLineEdit;
        QTest::newRow("typing an emoji") << "a|b" << QStringList{u"type \U0001F600"_qs} << asQLineEdit;
        // The key press carries 0x1A as its text, which typing must refuse. Pasting is different:
        // a clipboard row puts the same character in.
        QTest::newRow("a control character is not typed") << "a|b" << QStringList{"type \x1a"} << asQLineEdit;
        QTest::newRow("Ctrl with a letter types nothing") << "a|b" << QStringList{"Ctrl+B"} << asQLineEdit;
        QTest::newRow("typing replaces the selection")
            << "a|bcd" << QStringList{"Shift+Right", "Shift+Right", "type x"} << asQLineEdit;
        QTest::newRow("Ctrl+A then typing replaces everything")
            << "ab|c" << QStringList{"Ctrl+A", "type x"} << asQLineEdit;

        QTest::newRow("Backspace") << "ab|c" << QStringList{"Backspace"} << asQLineEdit;
        QTest::newRow("Backspace at the start") << "|ab" << QStringList{"Backspace"} << asQLineEdit;
        // The emoji takes two UTF-16 units, so the cursor has to go from 3 to 1. Removing a single
        // unit would leave a lone high surrogate in the text.
        QTest::newRow("Backspace removes a surrogate pair whole")
            << u"a\U0001F600|b"_qs << QStringList{"Backspace"} << asQLineEdit;
        // Backspace and Delete treat a combining mark differently. Here only U+3099 goes and the
        // letter stays; Delete in front of the letter, further down, takes the letter and its mark
        // together.
        QTest::newRow("Backspace removes only the combining mark")
            << u"aか\u3099|"_qs << QStringList{"Backspace"} << asQLineEdit;
        QTest::newRow("Backspace removes the selection")
            << "ab|cd" << QStringList{"Shift+Left", "Shift+Left", "Backspace"} << asQLineEdit;
        QTest::newRow("Delete") << "a|bc" << QStringList{"Delete"} << asQLineEdit;
        QTest::newRow("Delete at the end") << "ab|" << QStringList{"Delete"} << asQLineEdit;
        QTest::newRow("Delete removes a surrogate pair whole")
            << u"a|\U0001F600b"_qs << QStringList{"Delete"} << asQLineEdit;
        QTest::newRow("Delete removes a letter with its combining mark")
            << u"a|か\u3099b"_qs << QStringList{"Delete"} << asQLineEdit;
        QTest::newRow("Delete removes the selection") << "a|bcd" << QStringList{"Shift+End", "Delete"} << asQLineEdit;

        QTest::newRow("Left") << "ab|c" << QStringList{"Left"} << asQLineEdit;
        QTest::newRow("Left at the start") << "|ab" << QStringList{"Left"} << asQLineEdit;
        QTest::newRow("Left over a surrogate pair") << u"a\U0001F600|b"_qs << QStringList{"Left"} << asQLineEdit;
        // The cursor goes from 1 to 3, as a position between a letter and its combining mark is no
        // place for it.
        QTest::newRow("Right over a combining mark") << u"a|か\u3099b"_qs << QStringList{"Right"} << asQLineEdit;
        QTest::newRow("Right at the end") << "ab|" << QStringList{"Right"} << asQLineEdit;
        QTest::newRow("Home") << "ab|c" << QStringList{"Home"} << asQLineEdit;
        QTest::newRow("End") << "a|bc" << QStringList{"End"} << asQLineEdit;
        // As on Windows; Qt's Linux style moves one character left of the cursor.
        QTest::newRow("Left leaves a selection at its start")
            << "ab|cdef" << QStringList{"Shift+Right", "Shift+Right", "Left"} << "ab|cdef";
        // As on Windows; Qt's Linux style moves one character right of the cursor.
        QTest::newRow("Right leaves a selection at its end")
            << "abcd|ef" << QStringList{"Shift+Left", "Shift+Left", "Right"} << "abcd|ef";
        QTest::newRow("Home drops the selection") << "ab|cd" << QStringList{"Shift+Right", "Home"} << asQLineEdit;

        QTest::newRow("Shift+Right selects") << "ab|cdef" << QStringList{"Shift+Right", "Shift+Right"} << asQLineEdit;
        QTest::newRow("Shift+Left selects backwards")
            << "abcd|ef" << QStringList{"Shift+Left", "Shift+Left"} << asQLineEdit;
        // The anchor stays at 2 while the cursor goes to 3, 4 and back to 3, which leaves only "c"
        // selected. An editor that kept just a start and an end would not know which side to
        // shrink.
        QTest::newRow("Shift+Left shrinks a selection")
            << "ab|cdef" << QStringList{"Shift+Right", "Shift+Right", "Shift+Left"} << asQLineEdit;
        QTest::newRow("Shift+Right selects a surrogate pair whole")
            << u"a|\U0001F600b"_qs << QStringList{"Shift+Right"} << asQLineEdit;
        QTest::newRow("Shift+End") << "ab|cdef" << QStringList{"Shift+End"} << asQLineEdit;
        QTest::newRow("Shift+Home") << "ab|cdef" << QStringList{"Shift+Home"} << asQLineEdit;

        // Where a word begins or ends is left to QLineEdit, so the rows hold no positions. They
        // cover double spaces, punctuation and Japanese, which has no spaces between its words.
        QTest::newRow("Ctrl+Right to the next word") << "|abc def  ghi" << QStringList{"Ctrl+Right"} << asQLineEdit;
        QTest::newRow("Ctrl+Right twice") << "|abc def  ghi" << QStringList{"Ctrl+Right", "Ctrl+Right"} << asQLineEdit;
        QTest::newRow("Ctrl+Left to the word start") << "abc def  ghi|" << QStringList{"Ctrl+Left"} << asQLineEdit;
        QTest::newRow("Ctrl+Right stops at punctuation") << "|abc, def" << QStringList{"Ctrl+Right"} << asQLineEdit;
        QTest::newRow("Ctrl+Right over a Japanese phrase") << "|日本語のテキスト 次" << QStringList{"Ctrl+Right"} << asQLineEdit;
        // The end of the word is 300 characters from the cursor. A search that looked only at a
        // shorter stretch around the cursor would stop inside the word; the next row tries the
        // same backwards.
        QTest::newRow("Ctrl+Right over a 300-letter word")
            << "|" + QString(300, u'x') + " y" << QStringList{"Ctrl+Right"} << asQLineEdit;
        QTest::newRow("Ctrl+Left over a 300-letter word")
            << "y " + QString(300, u'x') + "|" << QStringList{"Ctrl+Left"} << asQLineEdit;
        QTest::newRow("Ctrl+Shift+Right selects a word")
            << "|abc def" << QStringList{"Ctrl+Shift+Right"} << asQLineEdit;
        QTest::newRow("Ctrl+Shift+Left selects a word backwards")
            << "abc def|" << QStringList{"Ctrl+Shift+Left"} << asQLineEdit;
    }

    void keys() { playRow(); }

    void undoRedo_data()
    {
        addStepColumns();
        QTest::newRow("typing is undone at once") << "ab|cdef" << QStringList{"type xyz", "Ctrl+Z"} << asQLineEdit;
        // Moving the cursor has to close the typing step. If z joined the step of "xy", a single
        // Ctrl+Z would take away all three letters.
        QTest::newRow("typing after a cursor move is a new step")
            << "ab|cdef" << QStringList{"type xy", "Left", "type z", "Ctrl+Z"} << asQLineEdit;
        QTest::newRow("two steps undone") << "ab|cdef" << QStringList{"type xy", "Left", "type z", "Ctrl+Z", "Ctrl+Z"}
                                          << asQLineEdit;
        QTest::newRow("Backspace undone") << "abcdef|" << QStringList{"Backspace", "Ctrl+Z"} << asQLineEdit;
        // The undo must bring back more than the text: "cd", which the typing replaced, has to be
        // selected again with the cursor on the same side.
        QTest::newRow("undoing typing over a selection selects it again")
            << "ab|cdef" << QStringList{"Shift+Right", "Shift+Right", "type xy", "Ctrl+Z"} << asQLineEdit;
        QTest::newRow("Ctrl+Shift+Z redoes")
            << "ab|cdef" << QStringList{"Shift+Right", "Shift+Right", "type xy", "Ctrl+Z", "Ctrl+Shift+Z"} << asQLineEdit;
        QTest::newRow("Ctrl+Y redoes") << "ab|" << QStringList{"type cd", "Ctrl+Z", "Ctrl+Y"} << asQLineEdit;
        QTest::newRow("removing everything undone and redone")
            << "abc|" << QStringList{"Ctrl+A", "Delete", "Ctrl+Z", "Ctrl+Shift+Z"} << asQLineEdit;
        QTest::newRow("removing everything undone")
            << "abc|" << QStringList{"Ctrl+A", "Delete", "Ctrl+Z"} << asQLineEdit;
        // Typing d after the undo makes the undone c unreachable, so the last key changes nothing
        // and the text stays "abd".
        QTest::newRow("an edit after undo drops the redo")
            << "ab|" << QStringList{"type c", "Ctrl+Z", "type d", "Ctrl+Shift+Z"} << asQLineEdit;
        // Here the second Ctrl+Z may take back only the d, as the undone c is no longer a step it
        // could join.
        QTest::newRow("typing after undo is a new step")
            << "ab|" << QStringList{"type c", "Ctrl+Z", "type d", "Ctrl+Z"} << asQLineEdit;
        QTest::newRow("nothing to undo") << "ab|" << QStringList{"Ctrl+Z"} << asQLineEdit;
        QTest::newRow("nothing to redo") << "ab|" << QStringList{"type c", "Ctrl+Shift+Z"} << asQLineEdit;
        QTest::newRow("undo and redo as functions") << "ab|" << QStringList{"type cd", "undo", "redo"} << asQLineEdit;
    }

    void undoRedo() { playRow(); }

    void functions_data()
    {
        addStepColumns();
        QTest::newRow("setText puts the cursor at the end") << "a|bc" << QStringList{"setText xyz"} << asQLineEdit;
        QTest::newRow("setText drops the selection")
            << "a|bc" << QStringList{"selectAll", "setText xyz"} << asQLineEdit;
        // setText() starts a new history. Without that, the undo would act on "xyz" with a step
        // recorded for "ab", whose positions belong to another text.
        QTest::newRow("setText forgets the undo steps")
            << "a|" << QStringList{"type b", "setText xyz", "undo"} << asQLineEdit;
        QTest::newRow("clear") << "ab|c" << QStringList{"clear"} << asQLineEdit;
        // The undone clear gives the cursor back where it was, not a selection.
        QTest::newRow("clear can be undone") << "ab|c" << QStringList{"clear", "undo"} << "ab|c";
        QTest::newRow("insert at the cursor") << "a|d" << QStringList{"insert bc"} << asQLineEdit;
        QTest::newRow("insert replaces the selection")
            << "ab|cd" << QStringList{"Shift+Right", "insert XY"} << asQLineEdit;
        QTest::newRow("insert can be undone") << "ab|cd" << QStringList{"insert XY", "undo"} << asQLineEdit;
        QTest::newRow("selectAll") << "a|bc" << QStringList{"selectAll"} << asQLineEdit;
        QTest::newRow("setCursorPosition drops the selection")
            << "abc|" << QStringList{"selectAll", "cursor 1"} << asQLineEdit;
        // The two range errors are treated differently: 4 in a text of three characters leaves the
        // cursor at 1, while the -1 of the next row moves it to 0.
        QTest::newRow("setCursorPosition past the end is ignored") << "a|bc" << QStringList{"cursor 4"} << asQLineEdit;
        QTest::newRow("setCursorPosition before the start goes to it")
            << "a|bc" << QStringList{"cursor -1"} << asQLineEdit;
    }

    void functions() { playRow(); }

    // There is no column for a deliberate difference here: in these rows the entry box has to
    // match QLineEdit both in the text and in what is left on the clipboard.
    void clipboard_data()
    {
        QTest::addColumn<QString>("before");
        QTest::addColumn<QString>("clipboardBefore");
        QTest::addColumn<QStringList>("steps");
        QTest::newRow("Ctrl+C copies the selection")
            << "ab|cd" << "old" << QStringList{"Shift+Right", "Shift+Right", "Ctrl+C"};
        // Copying nothing must not empty the clipboard, so "old" has to be there still. The row
        // for Ctrl+X without a selection guards the same rule.
        QTest::newRow("Ctrl+C without a selection leaves the clipboard") << "ab|cd" << "old" << QStringList{"Ctrl+C"};
        QTest::newRow("Ctrl+X cuts") << "ab|cd" << "old" << QStringList{"Shift+Left", "Ctrl+X"};
        QTest::newRow("Ctrl+X without a selection does nothing") << "ab|cd" << "old" << QStringList{"Ctrl+X"};
        QTest::newRow("Ctrl+V pastes at the cursor") << "a|d" << "bc" << QStringList{"Ctrl+V"};
        QTest::newRow("Ctrl+V replaces the selection") << "a|bd" << "XY" << QStringList{"Shift+Right", "Ctrl+V"};
        // The clipboard text goes in unfiltered, line breaks included, although the box shows one
        // line and refuses 0x1A when it is typed.
        QTest::newRow("CR, LF and 0x1A are pasted as they are") << "|" << "a\r\nb\x1a" << QStringList{"Ctrl+V"};
        QTest::newRow("Japanese and an emoji pasted") << "|" << u"日本\U0001F600"_qs << QStringList{"Ctrl+V"};
        QTest::newRow("Shift+Insert pastes") << "a|" << "b" << QStringList{"Shift+Ins"};
        QTest::newRow("a paste is undone at once") << "a|d" << "bc" << QStringList{"Ctrl+V", "Ctrl+Z"};
        // The selection comes first, as pickFromContextMenu() fails on a disabled entry. For the
        // same reason the undo row below types something before it opens the menu.
        QTest::newRow("the context menu copies") << "ab|cd" << "old" << QStringList{"Shift+Home", "menu Copy"};
        QTest::newRow("the context menu cuts") << "ab|cd" << "old" << QStringList{"Shift+Home", "menu Cut"};
        QTest::newRow("the context menu pastes") << "a|d" << "bc" << QStringList{"menu Paste"};
        QTest::newRow("the context menu deletes") << "ab|cd" << "old" << QStringList{"Shift+End", "menu Delete"};
        QTest::newRow("the context menu undoes") << "a|" << "old" << QStringList{"type b", "menu Undo"};
        QTest::newRow("the context menu selects all") << "ab|cd" << "old" << QStringList{"menu Select All"};
        QTest::newRow("a cut is undone") << "ab|cd" << "old" << QStringList{"Shift+Home", "Ctrl+X", "Ctrl+Z"};
    }

    void clipboard()
    {
        QFETCH(QString, before);
        QFETCH(QString, clipboardBefore);
        QFETCH(QStringList, steps);
        QGuiApplication::clipboard()->setText(clipboardBefore);
        start(*reference, before);
        play(*reference, steps);
        // Both editors share the one system clipboard, so the reference's result is kept aside
        // before the next line puts the starting text back. Otherwise the second editor would
        // begin with what the first one copied.
        const QString clipboardAsQLineEdit = QGuiApplication::clipboard()->text();

        QGuiApplication::clipboard()->setText(clipboardBefore);
        start(*editor, before);
        play(*editor, steps);
        QCOMPARE(shown(*editor), shown(*reference));
        QCOMPARE(QGuiApplication::clipboard()->text(), clipboardAsQLineEdit);
    }

    void mouse_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QStringList>("steps");
        QTest::newRow("click places the caret") << "abcdef" << QStringList{"click 3"};
        QTest::newRow("click right of the text goes to the end") << "abcdef" << QStringList{"click 2", "click right"};
        QTest::newRow("click left of the text goes to the start") << "abcdef" << QStringList{"click left"};
        QTest::newRow("click between Japanese characters") << "日本語" << QStringList{"click 2"};
        QTest::newRow("click drops the selection") << "abcdef" << QStringList{"Ctrl+A", "click 2"};
        QTest::newRow("drag selects") << "abcdef" << QStringList{"press 1", "move 4", "release 4"};
        QTest::newRow("drag leftwards selects") << "abcdef" << QStringList{"press 4", "move 1", "release 1"};
        QTest::newRow("Shift+click extends") << "abcdef" << QStringList{"click 1", "Shift+click 4"};
        // After the drag from 1 to 3 the anchor must still be 1, so the click at 5 selects "bcde".
        // Starting from the end of the drag would select only "de".
        QTest::newRow("Shift+click moves the end of a dragged selection")
            << "abcdef" << QStringList{"press 1", "move 3", "release 3", "Shift+click 5"};
        // Position 5 lies between "d" and "e", so the double-click has to find both ends of "def"
        // from its middle.
        QTest::newRow("double-click selects a word") << "abc def ghi" << QStringList{"double-click 5"};
        QTest::newRow("double-click selects a Japanese phrase") << "日本語 テキスト" << QStringList{"double-click 1"};
    }

    void mouse()
    {
        QFETCH(QString, text);
        QFETCH(QStringList, steps);
        // Each editor is measured and played by its own call, so the clicks fall on the same text
        // positions even if the two draw them at different pixels.
        QCOMPARE(playMouse(*editor, text, steps), playMouse(*reference, text, steps));
    }

    void inputMethod_data()
    {
        addStepColumns();
        QTest::newRow("commit inserts at the cursor") << "ab|" << QStringList{"commit 日本"} << asQLineEdit;
        QTest::newRow("commit replaces the selection")
            << "ab|c" << QStringList{"Shift+Left", "commit 日本"} << asQLineEdit;
        // A composition is shown at the cursor but is not yet text: text() and the cursor position
        // must not count it.
        QTest::newRow("preedit stays out of the text") << "ab|c" << QStringList{"preedit にほん"} << asQLineEdit;
        QTest::newRow("preedit then commit") << "ab|c" << QStringList{"preedit にほん", "commit 日本"} << asQLineEdit;
        QTest::newRow("preedit cancelled") << "ab|c" << QStringList{"preedit にほん", "preedit"} << asQLineEdit;
        // The selection goes as soon as the composition begins, before anything is committed.
        QTest::newRow("preedit over a selection removes it") << "ab|c" << QStringList{"Shift+Left", "preedit に"}
                                                             << asQLineEdit;
        // The range starts one before the cursor at 2 and covers one character, so "b" is replaced
        // and "ab|c" becomes "aX|c".
        QTest::newRow("commit replacing the character before the cursor")
            << "ab|c" << QStringList{"replace -1 1 X"} << asQLineEdit;
        // The range starts at the cursor and covers two characters, so "bc" is replaced and "a|bc"
        // becomes "aX|".
        QTest::newRow("commit replacing characters after the cursor")
            << "a|bc" << QStringList{"replace 0 2 X"} << asQLineEdit;
        // A replacement past the end is cut at the end; QLineEdit leaves part of it selected.
        QTest::newRow("replacement reaching past the end") << "a|bc" << QStringList{"replace 1 5 X"} << "abX|";
        QTest::newRow("a commit is undone at once") << "ab|c" << QStringList{"commit 日本語", "Ctrl+Z"} << asQLineEdit;
    }

    void inputMethod() { playRow(); }

    void preeditShownAtTheCaret_data()
    {
        QTest::addColumn<int>("preeditCursor");
        QTest::newRow("caret before the preedit") << 0;
        QTest::newRow("caret inside the preedit") << 1;
        QTest::newRow("caret after the preedit") << 3;
    }

    // The caret stands where it would if the preedit string were in the text.
    void preeditShownAtTheCaret()
    {
        QFETCH(int, preeditCursor);
        const QString preedit = QStringLiteral("にほん");
        start(*editor, QStringLiteral("ab|c"));
        // The attribute puts the caret at an index within the composition, not within the text.
        // Its length of 1 makes the caret visible; 0 would hide it.
        sendInputMethod(*editor, preedit, {}, 0, 0, {{QInputMethodEvent::Cursor, preeditCursor, 1, {}}});
        // Measured now, while the composition is still showing, as the next start() replaces the
        // text.
        const int x = caretX(*editor);
        QCOMPARE(shown(*editor), "ab|c");

        // Builds the same picture with real text. For a caret at 1 the state is "abに|ほんc", which
        // must put the caret at the x measured above.
        start(*editor, "ab" + preedit.left(preeditCursor) + "|" + preedit.sliced(preeditCursor) + "c");
        QCOMPARE(x, caretX(*editor));
    }

    void inputMethodQueriesOnAMillionCharacters_data()
    {
        QTest::addColumn<QStringList>("steps");
        QTest::newRow("cursor at the start") << QStringList{"Home"};
        // Far from both ends, the piece given to the input method has to be cut on both sides, so
        // a position in the text and one in the piece differ.
        QTest::newRow("cursor in the middle") << QStringList{"cursor 500000"};
        QTest::newRow("cursor at the end") << QStringList{"End"};
        QTest::newRow("short selection") << QStringList{"cursor 500000", "Shift+Right", "Shift+Right", "Shift+Right"};
        QTest::newRow("short selection backwards") << QStringList{"cursor 500000", "Shift+Left", "Shift+Left"};
        QTest::newRow("everything selected") << QStringList{"Ctrl+A"};
    }

    // An input method sees a small piece of the text around the cursor, and
    // positions and selection that agree with it.
    void inputMethodQueriesOnAMillionCharacters()
    {
        QFETCH(QStringList, steps);
        const QString text = millionCharacters();
        editor->setText(text);
        play(*editor, steps);
        const QString surrounding = editor->inputMethodQuery(Qt::ImSurroundingText).toString();
        const int cursor = editor->inputMethodQuery(Qt::ImCursorPosition).toInt();
        const int anchor = editor->inputMethodQuery(Qt::ImAnchorPosition).toInt();
        const QString selection = editor->inputMethodQuery(Qt::ImCurrentSelection).toString();
        // The cursor is known in the whole text and in the piece, and the difference is where the
        // piece begins. If the piece had the cursor at 400 and the text at 500000, it would have
        // to equal the text from 499600 on.
        const int offset = editor->cursorPosition() - cursor;

        QVERIFY2(surrounding.size() <= 1000, qPrintable(QString::number(surrounding.size())));
        QVERIFY(surrounding == text.mid(offset, surrounding.size()));
        // An input method takes 0 for the start of the text, so the cursor may be at the start of
        // the piece only when nothing stands before it. The next line holds the same for the end.
        QCOMPARE(cursor > 0, editor->cursorPosition() > 0);
        QCOMPARE(cursor < surrounding.size(), editor->cursorPosition() < text.size());
        // Anchor and cursor are positions in the piece, and the anchor is the greater one in a
        // backward selection, hence the minimum and the absolute difference.
        QVERIFY(selection == surrounding.mid(std::min(anchor, cursor), std::abs(anchor - cursor)));
        // A short selection must be reported in full. With everything selected the answer can only
        // be the part inside the piece, so it is not compared with the million selected
        // characters.
        if (editor->selectedText().size() < 100)
            QCOMPARE(selection, editor->selectedText());
        QCOMPARE(editor->inputMethodQuery(Qt::ImEnabled), QVariant(true));
        QCOMPARE(editor->inputMethodQuery(Qt::ImFont).value<QFont>(), editor->font());
    }

    void aMillionCharacters()
    {
        const QString text = millionCharacters();
        editor->setText(text);
        QVERIFY(editor->text() == text);
        QCOMPARE(editor->cursorPosition(), int(text.size()));

        // Home and End come first so that the x has to land at the end after the cursor has been
        // across the whole text.
        play(*editor, {"Home", "End", "type x"});
        QVERIFY(editor->text() == text + "x");
        play(*editor, {"Ctrl+A"});
        QVERIFY(editor->selectedText() == text + "x");
        play(*editor, {"type y"});
        QCOMPARE(editor->text(), "y");
        // One undo has to bring back the full million characters with the x. The x was typed
        // earlier as a step of its own and must not be undone along with the y.
        play(*editor, {"Ctrl+Z"});
        QVERIFY(editor->text() == text + "x");
    }

    void caretStaysInSightOnAMillionCharacters_data()
    {
        QTest::addColumn<QStringList>("steps");
        // Without any step, setText() alone has left the cursor at the end, so it must have
        // scrolled there as well.
        QTest::newRow("after setText") << QStringList{};
        QTest::newRow("Home") << QStringList{"Home"};
        QTest::newRow("Home and Right") << QStringList{"Home", "Right"};
        QTest::newRow("middle") << QStringList{"cursor 500000"};
        QTest::newRow("middle and Left") << QStringList{"cursor 500000", "Left"};
        QTest::newRow("next to the end") << QStringList{"End", "Left"};
        QTest::newRow("typed at the end") << QStringList{"End", "type 日本語"};
        // The caret is drawn behind the composition, which is not part of the text, so the box has
        // to scroll for more than the text's own width.
        QTest::newRow("preedit at the end") << QStringList{"End", "preedit にほんご"};
        QTest::newRow("word back from the end") << QStringList{"End", "Ctrl+Left", "Ctrl+Left"};
        QTest::newRow("from the start to the middle") << QStringList{"Home", "cursor 500000"};
    }

    // Wherever the cursor goes, the caret is drawn inside the box, and a click
    // on it leaves the cursor where it is.
    void caretStaysInSightOnAMillionCharacters()
    {
        QFETCH(QStringList, steps);
        editor->setText(millionCharacters());
        play(*editor, steps);
        const QRect caret = editor->inputMethodQuery(Qt::ImCursorRectangle).toRect();
        // The whole rectangle has to be inside, so a caret that is half cut off at an edge fails
        // too.
        QVERIFY2(editor->rect().contains(caret), qPrintable(QStringLiteral("caret at x %1").arg(caret.x())));
        const int cursor = editor->cursorPosition();
        // Drawing turns a position into an x and clicking turns it back. If the two disagreed
        // about the scrolling, the cursor would jump to another character here.
        QTest::mouseClick(editor.get(), Qt::LeftButton, {}, caret.center());
        QCOMPARE(editor->cursorPosition(), cursor);
    }

    // As in QLineEdit, the end of the text stays at the right edge while
    // characters before it are removed: the gap there is less than a character.
    void textEndStaysAtTheRightEdge()
    {
        int widest = 0;
        // Goes by code points so that the emoji is measured as one glyph, not as two halves. The
        // widest advance is the largest gap that whole characters can leave at the edge.
        for (const char32_t codePoint : pattern.toUcs4())
            widest = std::max(widest, editor->fontMetrics().horizontalAdvance(QString::fromUcs4(&codePoint, 1)));
        editor->setText(millionCharacters());
        const int atEnd = caretX(*editor);
        // Removes the space, the full stop and three more Japanese characters from the end. If the
        // view did not scroll back, the caret would move left by the width of all five.
        play(*editor, {"Backspace", "Backspace", "Backspace", "Backspace", "Backspace"});
        QVERIFY2(atEnd - caretX(*editor) < widest,
                 qPrintable(QStringLiteral("caret from x %1 to %2").arg(atEnd).arg(caretX(*editor))));
    }

    void shortcutOverride_data()
    {
        // The text is what a key event carries besides the key: Ctrl with a letter gives a control
        // character, so Ctrl+C comes with 0x03.
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("accepted");
        QTest::newRow("Ctrl+C") << "Ctrl+C" << "\x03" << true;
        QTest::newRow("Ctrl+V") << "Ctrl+V" << "\x16" << true;
        QTest::newRow("Ctrl+X") << "Ctrl+X" << "\x18" << true;
        QTest::newRow("Ctrl+Z") << "Ctrl+Z" << "\x1a" << true;
        QTest::newRow("Ctrl+A") << "Ctrl+A" << "\x01" << true;
        QTest::newRow("Left") << "Left" << "" << true;
        QTest::newRow("Ctrl+Right") << "Ctrl+Right" << "" << true;
        QTest::newRow("Shift+Home") << "Shift+Home" << "" << true;
        QTest::newRow("Backspace") << "Backspace" << "\b" << true;
        QTest::newRow("Delete") << "Del" << "\x7f" << true;
        QTest::newRow("a letter") << "A" << "a" << true;
        QTest::newRow("Ctrl+S") << "Ctrl+S" << "\x13" << false;
        QTest::newRow("Ctrl+L") << "Ctrl+L" << "\x0c" << false;
        // Alt+F carries a printable "f" but must be left to the window's menus, so the text alone
        // cannot decide; the modifiers count as well.
        QTest::newRow("Alt+F") << "Alt+F" << "f" << false;
        QTest::newRow("F1") << "F1" << "" << false;
        QTest::newRow("Return") << "Return" << "\r" << false;
        QTest::newRow("Escape") << "Esc" << "\x1b" << false;
    }

    // Editing keys stay the box's even when the window has them as shortcuts;
    // the window's own shortcuts still reach it.
    void shortcutOverride()
    {
        QFETCH(QString, key);
        QFETCH(QString, text);
        QFETCH(bool, accepted);
        const QKeyCombination combination = QKeySequence::fromString(key)[0];
        QKeyEvent event(QEvent::ShortcutOverride, combination.key(), combination.keyboardModifiers(), text);
        // The event starts out ignored, so an accepted flag afterwards can come only from its
        // handling. Accepting a ShortcutOverride tells Qt to deliver the key press to the widget
        // instead of triggering a shortcut.
        event.ignore();
        QApplication::sendEvent(editor.get(), &event);
        QCOMPARE(event.isAccepted(), accepted);
    }

    void keysLeftToTheWindow_data()
    {
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("text");
        QTest::newRow("Return") << "Return" << "\r";
        QTest::newRow("keypad Enter") << "Enter" << "\r";
        QTest::newRow("Escape") << "Esc" << "\x1b";
        QTest::newRow("Up") << "Up" << "";
        QTest::newRow("Down") << "Down" << "";
        QTest::newRow("F2") << "F2" << "";
    }

    void keysLeftToTheWindow()
    {
        QFETCH(QString, key);
        QFETCH(QString, text);
        start(*editor, QStringLiteral("ab|c"));
        const QKeyCombination combination = QKeySequence::fromString(key)[0];
        // Sent by hand instead of with keyClick() because the flag on this very event is what the
        // test reads.
        QKeyEvent event(QEvent::KeyPress, combination.key(), combination.keyboardModifiers(), text);
        QApplication::sendEvent(editor.get(), &event);
        // Ignoring the press is what lets Qt pass it on to the parent, where Return or Escape can
        // reach a dialog.
        QVERIFY(!event.isAccepted());
        // Return and Escape carry "\r" and "\x1b" as their text, which must not end up in the box
        // either.
        QCOMPARE(shown(*editor), "ab|c");
    }

    void focus_data()
    {
        QTest::addColumn<QStringList>("steps");
        QTest::addColumn<QEvent::Type>("type");
        QTest::addColumn<Qt::FocusReason>("reason");
        const QStringList none;
        // With "ab|c" as the start, Shift+Left selects the "b" before the cursor.
        const QStringList selectB{"Shift+Left"};
        QTest::newRow("Tab into the box selects all") << none << QEvent::FocusIn << Qt::TabFocusReason;
        QTest::newRow("Shift+Tab into the box selects all") << none << QEvent::FocusIn << Qt::BacktabFocusReason;
        QTest::newRow("a shortcut into the box selects all") << none << QEvent::FocusIn << Qt::ShortcutFocusReason;
        QTest::newRow("a click into the box keeps the cursor") << none << QEvent::FocusIn << Qt::MouseFocusReason;
        QTest::newRow("the program's focus keeps the cursor") << none << QEvent::FocusIn << Qt::OtherFocusReason;
        QTest::newRow("Tab into the box keeps a selection") << selectB << QEvent::FocusIn << Qt::TabFocusReason;
        QTest::newRow("leaving drops the selection") << selectB << QEvent::FocusOut << Qt::TabFocusReason;
        QTest::newRow("another window keeps the selection")
            << selectB << QEvent::FocusOut << Qt::ActiveWindowFocusReason;
        QTest::newRow("a popup keeps the selection") << selectB << QEvent::FocusOut << Qt::PopupFocusReason;
    }

    void focus()
    {
        QFETCH(QStringList, steps);
        QFETCH(QEvent::Type, type);
        QFETCH(Qt::FocusReason, reason);
        // Takes either editor, so one body serves both. The focus event is sent directly, which
        // allows any reason to be tried, whichever window really has the focus.
        const auto focusChange = [&](auto &editor) {
            start(editor, QStringLiteral("ab|c"));
            play(editor, steps);
            QFocusEvent event(type, reason);
            QApplication::sendEvent(&editor, &event);
            return shown(editor);
        };
        QCOMPARE(focusChange(*editor), focusChange(*reference));
    }

    void looksLikeQLineEdit_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("selectAll");
        QTest::newRow("empty") << "" << false;
        QTest::newRow("Japanese and ASCII") << "落札商品 item 12" << false;
        QTest::newRow("selected") << "落札商品 item 12" << true;
    }

    // Side by side, out of focus, the two draw the very same pixels.
    void looksLikeQLineEdit()
    {
        QFETCH(QString, text);
        QFETCH(bool, selectAll);
        // Uses new widgets instead of the two that init() has shown: these are never shown, so
        // neither has the focus and no blinking caret can get into the images.
        LineEditor lineEditor;
        QLineEdit lineEdit;
        setUpLikeTheEntryBox(lineEditor);
        setUpLikeTheEntryBox(lineEdit);
        lineEditor.setText(text);
        lineEdit.setText(text);
        if (selectAll) {
            lineEditor.selectAll();
            lineEdit.selectAll();
        }
        QCOMPARE(lineEditor.sizeHint(), lineEdit.sizeHint());
        // The images can match only if both widgets have the same size, which
        // setUpLikeTheEntryBox() has fixed. grab() also draws a widget that was never shown.
        QCOMPARE(lineEditor.grab().toImage(), lineEdit.grab().toImage());
    }
};

KELMORA_TEST_MAIN(TestLineEditor)
#include "tst_lineeditor.moc"
