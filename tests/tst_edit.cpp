// The edit menu as a user meets it: copy, cut, paste and delete on the cells
// with the real clipboard, undo and redo, the find box, and files dropped on
// the window.
#include "TableCells.h"
#include "CellNames.h"
#include "FileContents.h"
#include "Questions.h"
#include "ShowAndActivate.h"
#include "TestMain.h"

#include "text/CodePage.h"
#include "Unit1.h"

#include <QClipboard>
#include <QDropEvent>
#include <QInputMethodEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QMimeData>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <memory>

namespace {

// Turns a cell name into a point with the column in x and the row in y, both counted from 1: "b3"
// becomes (2, 3). The blocks passed to the table's select() and cellsIn() are made of such points.
QPoint cellPoint(QStringView name)
{
    const auto [col, row] = cellAt(name);
    return {col, row};
}

// "b3" or "b3:c4" as a block of cells.
QRect block(const QString &range)
{
    // A name without a colon splits into one part, which is then both first and last corner, so
    // "b3" gives a block of one cell. QRect built from two points includes both corners: "b3:c4"
    // has left 2, right 3, top 3 and bottom 4. The top left corner must be named first, or the
    // rectangle is not valid.
    const QStringList corners = range.split(u':');
    return QRect(cellPoint(corners.first()), cellPoint(corners.last()));
}

QString clipboardText()
{
    return QGuiApplication::clipboard()->text();
}

// What another program puts on the clipboard: text alone.
void setClipboardText(const QString &text)
{
    // Setting a text replaces the whole content of the clipboard, so other formats left there by
    // an earlier copy are gone as well. The tests that need the text alone rely on this.
    QGuiApplication::clipboard()->setText(text);
}

} // namespace

// Drives one window per test, kept in the member that the helpers share. showForm() must come
// first in a test, because the other helpers use the window without checking that it exists. The
// helpers press real keys on whichever widget has the focus, so the order of focus changes and key
// presses matters.
class TestEdit : public QObject
{
    Q_OBJECT

    std::unique_ptr<TForm1> form;

    void showForm()
    {
        // A new window for the test, so that no cell, undo step or sought text of an earlier one
        // is carried over. The tests press keys straight after this, which is why the focus is
        // checked to be on the table.
        form = std::make_unique<TForm1>();
        QVERIFY(showAndActivate(*form));
        QCOMPARE(QApplication::focusWidget(), form->hyou);
    }

    // A box closed: the window is active again, as a window manager would make it.
    void reactivate()
    {
        // QApplication::focusWidget() belongs to the active window. Without this step after a box,
        // key() could find no widget to press a key on.
        form->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(form.get()));
    }

    QByteArray cell(const QString &name) const
    {
        // Returns the stored bytes, in code page 932, not the text as the window shows it. A
        // comparison with it therefore tells apart characters that look the same.
        const QPoint at = cellPoint(name);
        return form->hyou->cell(at.x(), at.y());
    }

    void setCell(const QString &name, const QByteArray &text)
    {
        // Puts the bytes in without pressing keys, for setting up a table. The leading :: on the
        // next call is needed: inside the class the plain name means this method, which hides the
        // shared helper.
        const QPoint at = cellPoint(name);
        ::setCell(*form, at.x(), at.y(), text);
    }

    QString current() const { return cellName(form->hyou->col(), form->hyou->row()); }

    // The cells that hold something, as "b3=text", row by row.
    QStringList filled() const
    {
        // Goes through 99 rows of 7 columns, row by row, so expected lists must stand in the same
        // order: b2, c2, b3, c3. Empty cells are left out, which lets a single comparison also
        // show that nothing else was written. The bytes are turned into shown text first, so the
        // lists can be written as readable words.
        QStringList cells;
        for (int row = 1; row <= 99; ++row) {
            for (int col = 1; col <= 7; ++col) {
                if (!form->hyou->cell(col, row).isEmpty())
                    cells << cellName(col, row) + u'=' + CodePage932::toShown(form->hyou->cell(col, row));
            }
        }
        return cells;
    }

    // Each cell gets its own name as its text, b2 holding "b2", so a wrong or missing change shows
    // at once which cell it hit.
    void fillWithNames() { ::fillWithNames(*form); }

    // Makes a range current as the keyboard would: the current cell, then Shift+arrows.
    void select(const QString &range)
    {
        const QRect cells = block(range);
        form->hyou->setFocus();
        // Selecting one cell first drops any earlier range, so the Shift+arrows that follow extend
        // from the top left corner only. For b2:c3 that is one step right and one step down.
        form->hyou->select(QRect(cells.topLeft(), QSize(1, 1)));
        for (int col = cells.left(); col < cells.right(); ++col)
            QTest::keyClick(form->hyou, Qt::Key_Right, Qt::ShiftModifier);
        for (int row = cells.top(); row < cells.bottom(); ++row)
            QTest::keyClick(form->hyou, Qt::Key_Down, Qt::ShiftModifier);
        form->hyou->select(cells); // the current cell back at the top left
    }

    void key(int key, Qt::KeyboardModifiers modifiers = Qt::ControlModifier)
    {
        // The key goes to the widget that has the focus now: the table, the entry box or the find
        // box. Ctrl is the default modifier, so a plain key such as Enter or Delete has to be
        // passed with Qt::NoModifier.
        QWidget *focused = QApplication::focusWidget();
        QVERIFY(focused);
        QTest::keyClick(focused, Qt::Key(key), modifiers);
    }

    // Stores a text in a cell as a user does: move there, Enter, type, Enter.
    void store(const QString &name, const QString &text)
    {
        // The first Enter has to move the keyboard from the table to the entry box, which is
        // checked before the text is set. The second Enter then goes to the entry box and stores
        // the text. setText() replaces what the box held, so the old text of the cell is not
        // joined to the new one.
        select(name);
        key(Qt::Key_Return, Qt::NoModifier);
        QCOMPARE(QApplication::focusWidget(), form->Edit);
        form->Edit->setText(text);
        key(Qt::Key_Return, Qt::NoModifier);
    }

    QAction *item(const QString &menu, const QString &words) const
    {
        for (QAction *bar : form->menuBar()->actions()) {
            if (withoutAccelerator(bar->text()) == menu) {
                for (QAction *action : bar->menu()->actions()) {
                    // The words are compared without dots and access letter: "検索(&F)..." first
                    // loses its dots, then the "(&F)", and matches "検索". text() returns a copy, so
                    // removing the dots leaves the menu itself as it was.
                    if (withoutAccelerator(action->text().remove(QStringLiteral("..."))) == words)
                        return action;
                }
            }
        }
        // Ends the whole test program, since a wrong name is a mistake in the test and there is no
        // action to return.
        qFatal("no menu item %s", qPrintable(words));
    }

    // Chooses an item as from its open menu, which is enabled only if it can act.
    void choose(QAction *action)
    {
        // The action must be one of the edit menu, as that is the menu opened here. popup()
        // returns while the menu is still showing, so the check and the trigger happen with it
        // open. trigger() does nothing on a disabled action, so without the check such an item
        // would be passed over silently.
        QMenu *menu = form->Edit1->menu();
        menu->popup(form->mapToGlobal(QPoint(20, 20)));
        QVERIFY(action->isEnabled());
        action->trigger();
        menu->close();
    }

    // Runs the steps of a sequence: "store b2 TEXT", "paste b2 TEXT" (tab-separated,
    // \t and \n written so), "delete b2[:c3]", "cut b2[:c3]", "copy b2[:c3]",
    // "undo", "redo", each through its key.
    void play(const QString &steps)
    {
        // Steps are separated by semicolons and trimmed, so a text in a step can hold no semicolon
        // and cannot end in a space. An empty sequence plays nothing.
        for (const QString &step : steps.split(u';', Qt::SkipEmptyParts)) {
            const QStringList words = step.trimmed().split(u' ');
            // value() gives an empty string where a word is absent, so "undo" and "redo" need no
            // cell name.
            const QString verb = words.value(0), where = words.value(1);
            // The remaining words are joined again with the spaces that split them: "store b2 one
            // two" stores "one two" in b2. Tabs and line ends are written as \t and \n and
            // replaced after that.
            QString text = words.mid(2).join(u' ');
            text.replace(QStringLiteral("\\t"), QStringLiteral("\t")).replace(QStringLiteral("\\n"), QStringLiteral("\n"));
            if (verb == u"store") {
                store(where, text);
            } else if (verb == u"paste") {
                setClipboardText(text);
                select(where);
                key(Qt::Key_V);
            } else if (verb == u"delete") {
                select(where);
                key(Qt::Key_Delete, Qt::NoModifier);
            } else if (verb == u"cut" || verb == u"copy") {
                select(where);
                key(verb == u"cut" ? Qt::Key_X : Qt::Key_C);
            } else if (verb == u"undo") {
                // The entry box has an undo of its own, so the table must have the focus for
                // Ctrl+Z to take back a step of the table. The same holds for redo.
                form->hyou->setFocus();
                key(Qt::Key_Z);
            } else if (verb == u"redo") {
                form->hyou->setFocus();
                key(Qt::Key_Y);
            } else {
                // A misspelt step fails the test; otherwise it would be skipped and the checks
                // could pass without it.
                QFAIL(qPrintable("unknown step: " + step));
            }
        }
    }

private slots:
    // Runs after each test and each data row, also when a check has failed, so the next showForm()
    // starts with no window left open.
    void cleanup() { form.reset(); }

    void editMenuStandsBetweenFileAndHelp()
    {
        showForm();
        QStringList menus, items;
        for (QAction *bar : form->menuBar()->actions())
            menus << bar->text();
        QCOMPARE(menus, QStringList({"ファイル(&F)", "編集(&E)", "ヘルプ(&H)"}));
        // Each item is written as its text, a space and its first shortcut, and a separator as a
        // dash. The portable form spells shortcuts the same in every language and on every
        // platform.
        for (QAction *action : form->Edit1->menu()->actions())
            items << (action->isSeparator() ? QStringLiteral("-")
                                            : action->text() + u' ' + action->shortcut().toString(QKeySequence::PortableText));
        QCOMPARE(items, QStringList({"元に戻す(&U) Ctrl+Z", "やり直し(&R) Ctrl+Y", "-", "切り取り(&T) Ctrl+X",
                                     "コピー(&C) Ctrl+C", "貼り付け(&P) Ctrl+V", "削除(&L) Del", "-",
                                     "検索(&F)... Ctrl+F", "次を検索(&N) F3", "前を検索(&V) Shift+F3"}));
        // The list above covers only the first shortcut of an item, so the second one of redo,
        // Ctrl+Shift+Z, is checked here. value(1) gives an empty sequence if there is no second
        // one, and the comparison then fails.
        QCOMPARE(form->R1->shortcuts().value(1), QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Z));
    }

    // Only what can act now is enabled, where the keyboard is.
    void itemsThatCanDoNothingAreDisabled_data()
    {
        QTest::addColumn<QString>("setup");
        // The letters are U undo, R redo, T cut, C copy, P paste, L delete, F find, N find next
        // and V find previous. They must be written in the order of the menu, because the test
        // joins them in that order.
        QTest::addColumn<QString>("enabled"); // the items enabled, by their access letters
        QTest::newRow("table at start, empty clipboard") << "" << "T C L F";
        QTest::newRow("table with text on the clipboard") << "clipboard" << "T C P L F";
        QTest::newRow("table after a store") << "store" << "U T C L F";
        QTest::newRow("table after a store and its undo") << "store; undo" << "R T C L F";
        QTest::newRow("table after a load: the history is gone") << "store; load" << "T C L F";
        QTest::newRow("table with a text to find") << "find" << "T C L F N V";
        QTest::newRow("entry box, nothing selected") << "edit" << "F";
        QTest::newRow("entry box, text selected") << "edit; select" << "T C L F";
        QTest::newRow("entry box, typed into") << "edit; type" << "U F";
        // The table has a step to undo here, but the keyboard is in the entry box, where nothing
        // has been typed, so U is expected to be off.
        QTest::newRow("entry box: the table's undo is not its own") << "store; edit" << "F";
    }

    void itemsThatCanDoNothingAreDisabled()
    {
        QFETCH(QString, setup);
        QFETCH(QString, enabled);
        QTemporaryDir dir;
        // The clipboard outlives the window, so a text from an earlier row would enable paste in
        // rows that expect it disabled.
        QGuiApplication::clipboard()->clear();
        showForm();
        for (const QString &step : setup.split(QStringLiteral("; "), Qt::SkipEmptyParts)) {
            if (step == u"clipboard")
                setClipboardText("x");
            else if (step == u"store")
                store("b2", "x");
            else if (step == u"undo")
                play("undo");
            else if (step == u"load") {
                QVERIFY(writeFile(dir.filePath("t.txt"), "a,b\r\n"));
                // In the row that loads, a store has come before, so the load asks about the
                // unsaved change. The answer has to be ready before DoOpen() is called.
                Questions answers({"保存しない"});
                form->DoOpen(dir.filePath("t.txt"));
                reactivate();
            } else if (step == u"find") {
                key(Qt::Key_F);
                QTest::keyClicks(QApplication::focusWidget(), "x");
                // Closes the find box and gives the keyboard back to the table, while the text
                // typed stays as the one to find. That is what enables N and V in this row.
                key(Qt::Key_Escape, Qt::NoModifier);
            } else if (step == u"edit") {
                form->Edit->setFocus();
                form->Edit->setText("some text");
            } else if (step == u"select") {
                form->Edit->selectAll();
            } else if (step == u"type") {
                QTest::keyClicks(form->Edit, "y");
            }
        }
        // A key is how the items learn where the keyboard is, as it is when a user presses one.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Shift);
        QStringList on;
        for (QAction *action : form->Edit1->menu()->actions()) {
            // Takes the character after the ampersand: "切り取り(&T)" leaves "T)" and then "T".
            if (!action->isSeparator() && action->isEnabled())
                on << action->text().section(u'&', 1).left(1);
        }
        QCOMPARE(on.join(u' '), enabled);
    }

    // Every kind of code page 932 text copies and pastes back as its very bytes.
    // The clipboard's text is what the window shows; where another program
    // hands that text back alone, the bytes come back wherever Unicode tells the
    // characters apart.
    void copyAndPasteBackKeepsTheBytes_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("text");    // on the clipboard
        QTest::addColumn<bool>("textAlone");  // the text alone gives the bytes back
        QTest::newRow("ASCII") << QByteArray("Hello world 123") << "Hello world 123" << true;
        // The literal is split because a hex escape takes in every hex digit that follows: written
        // in one piece, the digits of 1000 would belong to the escape. The row for byte 80 is
        // split before its "b" for the same reason.
        QTest::newRow("5C shows as the yen sign") << QByteArray("\x5c" "1000") << "¥1000" << true;
        QTest::newRow("7E") << QByteArray("a~b") << "a~b" << true;
        QTest::newRow("kana and kanji") << QByteArray("\x82\xa0\x83\x41\x88\x9f") << "あア亜" << true;
        QTest::newRow("5C as a second byte") << QByteArray("\x95\x5c\x83\x5c") << "表ソ" << true;
        QTest::newRow("full-width space and wave dash") << QByteArray("\x81\x40\x81\x60") << "　～" << true;
        QTest::newRow("NEC special row") << QByteArray("\x87\x40\x87\x8a") << "①㈱" << true;
        QTest::newRow("IBM extension") << QByteArray("\xfb\xfc") << "髙" << true;
        // These bytes show as 髙, as do the bytes FB FC in the row above. The text alone cannot say
        // which pair was copied, so it is expected not to give EE E0 back.
        QTest::newRow("NEC-selected IBM extension") << QByteArray("\xee\xe0") << "髙" << false;
        QTest::newRow("user-defined area") << QByteArray("\xf0\x40") << QString(QChar(0xE000)) << true;
        QTest::newRow("single byte 80") << QByteArray("a\x80" "b") << "a\u0080b" << true;
        // The first byte shows as the replacement character and the second, 40, as "@". A
        // replacement character does not tell which byte it stood for, so the text alone cannot
        // restore it; the same goes for the lone lead byte in the next row.
        QTest::newRow("undefined pair") << QByteArray("a\x85\x40") << "a\uFFFD\u0040" << false;
        QTest::newRow("lead byte at the end") << QByteArray("a\x88") << "a\uFFFD" << false;
        // The cell is put in quotes so that its tab is not read as the border between two cells.
        // In the next two rows the quotes inside are doubled as well: 19" becomes 19"" within the
        // outer quotes.
        QTest::newRow("a tab inside") << QByteArray("a\tb") << "\"a\tb\"" << true;
        QTest::newRow("quotes") << QByteArray("19\" \x83\x82\x83\x6a") << "\"19\"\" モニ\"" << true;
        QTest::newRow("a quote first") << QByteArray("\"x") << "\"\"\"x\"" << true;
        QTest::newRow("spaces around") << QByteArray("  a  ") << "  a  " << true;
        QTest::newRow("empty") << QByteArray() << "" << true;
    }

    // Checks two pastes of the same cell. The first uses the clipboard as the program left it and
    // must restore the bytes in every row, even where the text is ambiguous, so a copy has to
    // carry more than its text. The second has only the text and must restore the bytes just where
    // the row says so.
    void copyAndPasteBackKeepsTheBytes()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, text);
        QFETCH(bool, textAlone);
        showForm();
        setCell("b2", bytes);
        setCell("d5", "old");
        play("copy b2");
        QCOMPARE(clipboardText(), text);
        select("d5");
        key(Qt::Key_V);
        QCOMPARE(cell("d5"), bytes);
        QCOMPARE(form->Edit->ansiText(), bytes);

        // The text as another program hands it back.
        setCell("d5", "old");
        // Reads the text and puts it back by itself, which drops whatever else the copy had placed
        // on the clipboard. The cell was set to "old" before, so a paste that does nothing is not
        // taken for a success.
        setClipboardText(clipboardText());
        select("d5");
        Questions boxes({});
        key(Qt::Key_V);
        // Compares two truth values, so a row marked false also fails if the bytes do come back.
        QCOMPARE(cell("d5") == bytes, textAlone);
    }

    // A block copies as spreadsheets exchange it and pastes back whole.
    void aBlockCopiesAndPastesBack()
    {
        showForm();
        setCell("a1", "\x95\x5c");
        setCell("b1", "a\tb");
        setCell("a2", "");
        setCell("b2", "\"q\"");
        play("copy a1:b2");
        // Cells are separated by a tab and rows by CR LF, with no line end after the last row. The
        // empty a2 puts nothing before the tab of the second row, and "q" with its own quotes
        // becomes three quotes on each side.
        QCOMPARE(clipboardText(), "表\t\"a\tb\"\r\n\t\"\"\"q\"\"\"");
        play("paste c5 x"); // moves there; the clipboard is set again below
        play("copy a1:b2");
        select("c5");
        key(Qt::Key_V);
        // Two columns and two rows pasted at c5 reach d6. The stored bytes are compared, and the
        // selection is expected to grow from the one cell c5 to the whole pasted block.
        QCOMPARE(form->hyou->cellsIn(block("c5:d6")), form->hyou->cellsIn(block("a1:b2")));
        QCOMPARE(current(), "c5");
        QCOMPARE(form->hyou->selection(), block("c5:d6"));
    }

    // Beside the text goes an HTML table, which spreadsheets paste straight into cells.
    void aCopyOffersAnHtmlTable()
    {
        showForm();
        setCell("b2", "0123");
        setCell("c2", "a&b");
        setCell("c3", " \x95\x5c");
        play("copy b2:c3");
        const QMimeData *data = QGuiApplication::clipboard()->mimeData();
        QVERIFY(data->hasHtml());
        // The attributes of the cells are removed before the comparison, so the test holds only
        // the structure and the texts. The leading zero of 0123 must stay, the ampersand must be
        // escaped, and the leading space of c3 must become a non-breaking one.
        const QString table = data->html().replace(QRegularExpression(QStringLiteral("<td [^>]*>")), QStringLiteral("<td>"));
        QVERIFY2(table.contains("<table><tr><td>0123</td><td>a&amp;b</td></tr><tr><td></td><td>&nbsp;表</td></tr></table>"),
                 qPrintable(table));
    }

    // A paste takes the text, as the user sees it, not the HTML beside it.
    void pasteTakesTheTextNotTheHtml()
    {
        showForm();
        // The clipboard takes ownership of the data in setMimeData(), so it is created with new
        // and not deleted here.
        auto *data = new QMimeData;
        data->setText(QStringLiteral("text"));
        data->setHtml(QStringLiteral("<table><tr><td>html</td></tr></table>"));
        QGuiApplication::clipboard()->setMimeData(data);
        select("b2");
        key(Qt::Key_V);
        QCOMPARE(filled(), QStringList {"b2=text"});
    }

    void pasteTakesSpreadsheetText_data()
    {
        QTest::addColumn<QString>("where");  // the range selected, its top left current
        QTest::addColumn<QString>("text");   // on the clipboard
        QTest::addColumn<QStringList>("cells");
        QTest::addColumn<QString>("entryBox");
        // The line end after the last row must not count as a further row: the text gives two
        // rows, b2 to c3, and nothing in row 4. The entry box is expected to show the current
        // cell, the top left one.
        QTest::newRow("Excel: rows in CR LF, a final line end")
            << "b2" << "a\tb\r\nc\td\r\n" << QStringList {"b2=a", "c2=b", "b3=c", "c3=d"} << "a";
        QTest::newRow("quoted cells") << "a1" << "\"say \"\"hi\"\"\"\t\"a\tb\"\r\n"
                                      << QStringList {"a1=say \"hi\"", "b1=a\tb"} << "say \"hi\"";
        // One value with a range of four cells selected goes into all four; the other rows of this
        // table select one cell and let the text decide the size.
        QTest::newRow("a single value fills every selected cell")
            << "b2:c3" << "x\r\n" << QStringList {"b2=x", "c2=x", "b3=x", "c3=x"} << "x";
        QTest::newRow("an empty value empties the cell") << "a1" << "\r\n" << QStringList {} << "";
        // The closing quote is followed by more text instead of a tab or line end, so the quotes
        // belong to the value and are kept.
        QTest::newRow("Calc: a cell that begins with a quoted word stands as it is")
            << "b2" << "\"Special\" edition\tx\n" << QStringList {"b2=\"Special\" edition", "c2=x"} << "\"Special\" edition";
    }

    void pasteTakesSpreadsheetText()
    {
        QFETCH(QString, where);
        QFETCH(QString, text);
        QFETCH(QStringList, cells);
        QFETCH(QString, entryBox);
        showForm();
        // Takes the part before the colon, b2 of "b2:c3", and gives that cell an old text, so the
        // test also shows that a paste replaces it, even with an empty value.
        setCell(where.section(u':', 0, 0), "old");
        setClipboardText(text);
        select(where);
        key(Qt::Key_V);
        QCOMPARE(filled(), cells);
        QCOMPARE(form->Edit->text(), entryBox);
        QCOMPARE(QApplication::focusWidget(), form->hyou);
    }

    // A paste that cannot go in whole changes nothing, and says which cell and why.
    void refusedPasteChangesNothing_data()
    {
        QTest::addColumn<QString>("where");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("says");
        // The text "d,e" would land one row down and one column right of a1, in b2, which is why
        // the message must name row 2 and the second column.
        QTest::newRow("a comma outside 発送, in the block's second row")
            << "a1" << "a\tb\r\nc\td,e" << "2 行目の「落札価格」に貼り付けられません";
        // From b5 to the bottom right corner there are 99 - 5 + 1 = 95 rows and 7 - 2 + 1 = 6
        // columns, one column fewer than the seven values need.
        QTest::newRow("too wide") << "b5" << "1\t2\t3\t4\t5\t6\t7" << "1 行 × 7 列ですが、現在のセル（5 行目の「落札価格」）から"
                                                                     "表の右下の端までに入るのは 95 行 × 6 列まで";
    }

    void refusedPasteChangesNothing()
    {
        QFETCH(QString, where);
        QFETCH(QString, text);
        QFETCH(QString, says);
        showForm();
        // With a text in every cell, a paste that wrote even a part of its block would differ from
        // the copy of the table taken before it. The store that follows leaves one known undo step
        // for the last check.
        fillWithNames();
        store("c3", "stored");
        setClipboardText(text);
        select(where);
        const QByteArrayList before = form->hyou->cellsIn(block("a1:g99"));
        const QString entryBox = form->Edit->text();
        Questions boxes({"Enter"});
        key(Qt::Key_V);
        QCOMPARE(boxes.asked.size(), 1);
        QCOMPARE(boxes.asked[0].icon, QMessageBox::Critical);
        QVERIFY2(boxes.asked[0].text.contains(says), qPrintable(boxes.asked[0].text));
        QVERIFY2(boxes.asked[0].text.contains("表は変わっていません"), qPrintable(boxes.asked[0].text));
        QVERIFY(form->hyou->cellsIn(block("a1:g99")) == before);
        QCOMPARE(form->Edit->text(), entryBox);
        // The refused paste left no step: undo takes back the store before it.
        reactivate();
        // c3 goes from "stored" back to "c3", the name it was filled with. Had the refused paste
        // left a step, this undo would have taken back that one and c3 would still read "stored".
        play("undo");
        QCOMPARE(cell("c3"), "c3");
    }

    // The entry box keeps its own clipboard commands: a pasted text stays whole in it.
    void entryBoxPastesItsOwnWay()
    {
        showForm();
        setClipboardText("a\tb\r\nc");
        form->Edit->setFocus();
        form->Edit->setText("");
        key(Qt::Key_V);
        // The tab and the line end stay in the text, where the table would have split it into
        // cells. The table itself is expected to remain empty.
        QCOMPARE(form->Edit->text(), "a\tb\r\nc");
        QCOMPARE(filled(), QStringList());
        // The keyboard is in the entry box, so the item of the menu must undo the paste in the box
        // and leave it empty again.
        choose(item("編集", "元に戻す"));
        QCOMPARE(form->Edit->text(), "");
    }

    void undoAndRedo_data()
    {
        QTest::addColumn<QString>("steps");
        QTest::addColumn<QStringList>("cells");
        QTest::addColumn<QString>("current");
        QTest::addColumn<QString>("entryBox");
        QTest::newRow("undo a store") << "store b2 x; undo" << QStringList {"b2=b2"} << "b2" << "b2";
        // The first undo restores e7 and the second b2. The current cell must follow each step, so
        // it ends at b2, although the last change was made at e7.
        QTest::newRow("undo a store goes to its cell")
            << "store b2 x; paste e7 y; undo; undo" << QStringList {"b2=b2", "e7=e7"} << "b2" << "b2";
        QTest::newRow("redo a store") << "store b2 x; undo; redo" << QStringList {"b2=x"} << "b2" << "x";
        QTest::newRow("undo a delete of a range")
            << "delete b2:c3; undo" << QStringList {"b2=b2", "c2=c2", "b3=b3", "c3=c3"} << "b2" << "b2";
        QTest::newRow("a delete clears the range") << "delete b2:c3" << QStringList {"b2=", "c2=", "b3=", "c3="} << "b2" << "";
        QTest::newRow("undo a cut") << "cut d4:d5; undo" << QStringList {"d4=d4", "d5=d5"} << "d4" << "d4";
        QTest::newRow("redo a cut") << "cut d4:d5; undo; redo" << QStringList {"d4=", "d5="} << "d4" << "";
        // Four changes, all taken back and all done again. The last redo is the cut of d1, so the
        // current cell is d1 and the entry box is empty.
        QTest::newRow("undo all, redo all")
            << "store a1 x; paste b1 y; delete c1; cut d1; undo; undo; undo; undo; redo; redo; redo; redo"
            << QStringList {"a1=x", "b1=y", "c1=", "d1="} << "d1" << "";
        // The entry box is expected to be empty although a1 holds "a1": the table was filled
        // without going through the box, and an undo that has nothing to do must not refresh it.
        QTest::newRow("undo with nothing to undo changes nothing") << "undo" << QStringList {"a1=a1"} << "a1" << "";
    }

    void undoAndRedo()
    {
        QFETCH(QString, steps);
        QFETCH(QStringList, cells);
        QFETCH(QString, current);
        QFETCH(QString, entryBox);
        showForm();
        fillWithNames();
        Questions boxes({});
        play(steps);
        QCOMPARE(boxes.asked.size(), 0);
        for (const QString &expected : cells) {
            // The part before the first equals sign is the cell and everything after it the text,
            // so "b2=" means that b2 must be empty.
            const QString name = expected.section(u'=', 0, 0);
            QCOMPARE(QString::fromLatin1(cell(name)), expected.section(u'=', 1));
        }
        // The fetched column has the same name as the method and hides it, so the method needs
        // this->.
        QCOMPARE(this->current(), current);
        QCOMPARE(form->Edit->text(), entryBox);
    }

    // Undo puts back the very bytes, however long.
    void undoGivesBackTheBytes()
    {
        showForm();
        // 3 << 20 is 3,145,728 bytes; with the one added below the cell holds 3,145,729. Read in
        // pairs, the last byte is a lead byte with no second one, which would not survive a way
        // through Unicode, so the undo step has to keep the bytes themselves.
        const QByteArray big(3 << 20, '\x88');
        setCell("a1", big + "\x9f");
        play("delete a1; undo");
        QCOMPARE(cell("a1"), big + "\x9f");
    }

    // Undoing back to what was loaded or saved is no change: 終了 asks nothing.
    void undoToTheSavedTableAsksNothing_data()
    {
        QTest::addColumn<QString>("steps");
        QTest::addColumn<bool>("asks");
        QTest::newRow("store, undo") << "store b2 x; undo" << false;
        // The save makes the table with x the unchanged state. The undo then moves away from what
        // the file holds, so closing must ask.
        QTest::newRow("saved, then undo past the save") << "store b2 x; save; undo" << true;
        QTest::newRow("loaded, then cut, undo") << "load; cut a1; undo" << false;
    }

    void undoToTheSavedTableAsksNothing()
    {
        QFETCH(QString, steps);
        QFETCH(bool, asks);
        QTemporaryDir dir;
        const QString file = dir.filePath("table.txt");
        QVERIFY(writeFile(file, "loaded,b\r\n"));
        showForm();
        // Saving and loading are not steps of play(), so the sequence is split here and the other
        // steps are handed on one at a time.
        for (const QString &step : steps.split(QStringLiteral("; "))) {
            if (step == u"save")
                form->DoSave(file);
            else if (step == u"load")
                form->DoOpen(file);
            else
                play(step);
        }
        // The answer is given in advance for the row that asks; in the other rows it must stay
        // unused. In both cases the window is expected to close.
        Questions boxes({"保存しない"});
        item("ファイル", "終了")->trigger();
        QCOMPARE(boxes.asked.size(), asks ? 1 : 0);
        QVERIFY(!form->isVisible());
    }

    void loadStartsANewHistory()
    {
        QTemporaryDir dir;
        const QString file = dir.filePath("table.txt");
        QVERIFY(writeFile(file, "loaded\r\n"));
        showForm();
        store("a1", "x");
        // The stored x is an unsaved change, so the load asks first and is told not to save.
        Questions answers({"保存しない"});
        form->DoOpen(file);
        reactivate();
        play("undo");
        // A line with a single field is expected in the last column, g, not in a. The tests of
        // dropped files look in g1 for the same reason.
        QCOMPARE(cell("g1"), "loaded");
        QCOMPARE(cell("a1"), "");
    }

    void find_data()
    {
        QTest::addColumn<QString>("from");   // the current cell
        QTest::addColumn<QString>("sought");
        // One find for each word, and in the next column one cell for each find, both separated by
        // spaces.
        QTest::addColumn<QString>("keys");   // how each find is asked for: Enter, F3, Shift+F3, Shift+Enter
        QTest::addColumn<QString>("found");  // the current cell after each, or 見つかりません
        // The three cells hold "xabcx", "ABC" and the full-width "ａｂｃ", so the row also shows that
        // a find matches inside a text and takes no account of case or width.
        QTest::newRow("next, left to right then down") << "a1" << "abc" << "Enter Enter Enter" << "c2 b4 a9";
        QTest::newRow("wraps past the end") << "a9" << "abc" << "F3 F3" << "c2 b4";
        QTest::newRow("previous, wrapping") << "c2" << "abc" << "Shift+F3 Shift+F3" << "a9 b4";
        QTest::newRow("Shift+Enter finds the previous") << "b4" << "abc" << "Shift+Enter" << "c2";
        QTest::newRow("half-width katakana") << "a1" << "ｱｲｳ" << "Enter" << "e3";
        QTest::newRow("nothing") << "a1" << "xyz" << "Enter" << "見つかりません";
    }

    void find()
    {
        QFETCH(QString, from);
        QFETCH(QString, sought);
        QFETCH(QString, keys);
        QFETCH(QString, found);
        showForm();
        setCell("c2", "xabcx");
        setCell("b4", "ABC");
        setCell("a9", CodePage932::fromUnicode(u"ａｂｃ"));
        setCell("e3", CodePage932::fromUnicode(u"アイウ"));
        setCell("b5", CodePage932::fromUnicode(u"¥12,000"));
        select(from);
        key(Qt::Key_F);
        auto *box = QApplication::focusWidget();
        QVERIFY(qobject_cast<QLineEdit *>(box));
        QCOMPARE(box->accessibleName(), "検索する文字列");
        // Typed as an input method commits it.
        QInputMethodEvent typed;
        // Key clicks cannot produce kana, so the text is committed in one event, as a Japanese
        // input method does it.
        typed.setCommitString(sought);
        QApplication::sendEvent(box, &typed);
        QStringList seen;
        for (const QString &pressed : keys.split(u' ')) {
            // Turns a word such as "Shift+F3" into its key and modifiers. Each sequence holds a
            // single key press, so only its first entry is used.
            const QKeySequence sequence = QKeySequence::fromString(pressed);
            QTest::keyClick(QApplication::focusWidget(), sequence[0].key(), sequence[0].keyboardModifiers());
            seen << current();
        }
        QLabel *label = nullptr;
        for (QLabel *each : form->DFind->findChildren<QLabel *>()) {
            // A label with a buddy names an input field; the one without is where the box writes
            // its message.
            if (!each->buddy())
                label = each;
        }
        if (found == u"見つかりません") {
            QCOMPARE(label->text(), found);
            QCOMPARE(box->accessibleDescription(), found);
            // A find without a match must leave the current cell where it was.
            QCOMPARE(current(), from);
        } else {
            QCOMPARE(seen.join(u' '), found);
            QCOMPARE(form->Edit->ansiText(), cell(current()));
        }
        // The keyboard stays in the box, then Escape closes it and gives it to the table.
        QCOMPARE(QApplication::focusWidget(), box);
        key(Qt::Key_Escape, Qt::NoModifier);
        QVERIFY(!form->DFind->isVisible());
        QCOMPARE(QApplication::focusWidget(), form->hyou);
    }

    // F3 and Shift+F3 go on finding from the table once the box is closed.
    void findAgainFromTheTable()
    {
        showForm();
        setCell("c2", "abc");
        setCell("d3", "abc");
        key(Qt::Key_F);
        // Typing alone must not move the current cell: the first F3 is expected to reach c2, not
        // d3. The capitals also find the small letters in the cells.
        QTest::keyClicks(QApplication::focusWidget(), "ABC");
        key(Qt::Key_Escape, Qt::NoModifier);
        key(Qt::Key_F3, Qt::NoModifier);
        QCOMPARE(current(), "c2");
        key(Qt::Key_F3, Qt::NoModifier);
        QCOMPARE(current(), "d3");
        key(Qt::Key_F3, Qt::ShiftModifier);
        QCOMPARE(current(), "c2");
        QCOMPARE(QApplication::focusWidget(), form->hyou);
    }

    void droppedFile_data()
    {
        QTest::addColumn<QStringList>("dropped"); // names in the test's folder; "." is the folder
        QTest::addColumn<QString>("table");       // "changed" before the drop, or ""
        QTest::addColumn<QStringList>("answers");
        QTest::addColumn<QString>("says");        // the first box's words
        QTest::addColumn<bool>("loads");
        QTest::newRow("one file loads") << QStringList {"t.txt"} << "" << QStringList {} << "" << true;
        QTest::newRow("unsaved changes: asked first, 保存しない loads")
            << QStringList {"t.txt"} << "changed" << QStringList {"保存しない"} << "表の変更が保存されていません" << true;
        QTest::newRow("unsaved changes: キャンセル keeps the table")
            << QStringList {"t.txt"} << "changed" << QStringList {"キャンセル"} << "表の変更が保存されていません" << false;
        QTest::newRow("two files: a message, no change")
            << QStringList {"t.txt", "u.txt"} << "" << QStringList {"OK"} << "1 つずつ" << false;
        QTest::newRow("a folder: a message, no change") << QStringList {"."} << "" << QStringList {"OK"} << "フォルダー" << false;
        QTest::newRow("a missing file: the load's error")
            << QStringList {"gone.txt"} << "" << QStringList {"OK"} << "gone.txt" << false;
    }

    void droppedFile()
    {
        QFETCH(QStringList, dropped);
        QFETCH(QString, table);
        QFETCH(QStringList, answers);
        QFETCH(QString, says);
        QFETCH(bool, loads);
        QTemporaryDir dir;
        QVERIFY(writeFile(dir.filePath("t.txt"), "dropped\r\n"));
        QVERIFY(writeFile(dir.filePath("u.txt"), "other\r\n"));
        showForm();
        if (table == u"changed")
            store("a1", "changed");
        QList<QUrl> urls;
        for (const QString &name : dropped)
            urls << QUrl::fromLocalFile(name == u"." ? dir.path() : dir.filePath(name));
        QMimeData data;
        data.setUrls(urls);
        // The events are sent to the window itself, so the middle of the table has to be given in
        // the window's coordinates.
        const QPoint at = form->hyou->mapTo(form.get(), form->hyou->rect().center());
        QDragEnterEvent enter(at, Qt::CopyAction | Qt::MoveAction, &data, Qt::LeftButton, {});
        QApplication::sendEvent(form.get(), &enter);
        // The drag is accepted in all rows, also for two files, a folder or a missing file. Those
        // are turned down only after the drop, with a box that says why.
        QVERIFY(enter.isAccepted());
        // The source offers both copy and move. The window must choose copy, since after a move
        // the source may delete the file it gave.
        QCOMPARE(enter.dropAction(), Qt::CopyAction);
        QDropEvent drop(at, Qt::CopyAction | Qt::MoveAction, &data, Qt::LeftButton, {});
        Questions boxes(answers);
        QApplication::sendEvent(form.get(), &drop);
        QCOMPARE(drop.dropAction(), Qt::CopyAction);
        // The load comes once the drop is over.
        QCOMPARE(cell("g1"), "");
        // Lets the postponed load run, together with the boxes it opens, so the answers must have
        // been set up before this line.
        QCoreApplication::processEvents();
        QCOMPARE(boxes.asked.size(), answers.size());
        if (!says.isEmpty())
            QVERIFY2(boxes.asked[0].text.contains(says), qPrintable(boxes.asked[0].text));
        QCOMPARE(cell("g1"), loads ? "dropped" : "");
        // Only a refused drop keeps the stored text: after キャンセル a1 still reads "changed", while a
        // load replaces the table and leaves a1 empty.
        QCOMPARE(cell("a1"), table == u"changed" && !loads ? "changed" : "");
    }

    void aDragOfTextIsRefused()
    {
        showForm();
        // Data without any file address is turned away when the drag enters, before there is a
        // drop, and unlike a folder it gets no message.
        QMimeData data;
        data.setText("text");
        QDragEnterEvent enter(QPoint(10, 100), Qt::CopyAction, &data, Qt::LeftButton, {});
        QApplication::sendEvent(form.get(), &enter);
        QVERIFY(!enter.isAccepted());
    }
};

KELMORA_TEST_MAIN(TestEdit)
#include "tst_edit.moc"
