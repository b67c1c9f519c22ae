// The main window as a user meets it: mouse and keys on the sales table, the
// entry box and its button, and what ends up in the cells.
#include "TableCells.h"
#include "CellNames.h"
#include "ShowAndActivate.h"
#include "TestMain.h"

#include "text/CodePage.h"
#include "Unit1.h"

#include <QClipboard>
#include <QHeaderView>
#include <QInputMethodEvent>
#include <QKeySequence>
#include <QMenuBar>
#include <QMessageBox>
#include <QScrollBar>
#include <QTimer>

#include <memory>

namespace {

// The entry box's text with its selection in brackets.
QString shown(const LineEditor *edit)
{
    QString text = edit->text();
    if (edit->hasSelectedText()) {
        // The closing bracket goes in first, because inserting at the start would shift the end
        // position by one. With "typed" wholly selected the start is 0 and the length 5, so
        // "typed]" comes first and then "[typed]". Without a selection the text stays bare, which
        // the expectations use to tell the two states apart.
        text.insert(edit->selectionStart() + edit->selectedText().size(), u']');
        text.insert(edit->selectionStart(), u'[');
    }
    return text;
}

} // namespace

// Drives a real TForm1 with simulated input and compares what a user could see. A test usually
// calls startAtB3() for a known state, runs a gesture string through play(), then compares the
// cells, the selection, the focus, the entry box and the two logs, events and boxes. Qt Test calls
// init() and cleanup() around each test function and each data row, so no row depends on what an
// earlier one left behind.
class TestWindow : public QObject
{
    Q_OBJECT

public:
    // Stands in for the form's OnSelectCell handler: notes where the current
    // cell was when the event came, then runs the program's handler.
    void selectCell(int ACol, int ARow, bool &CanSelect)
    {
        // The entry is written before the program's handler runs, so the position after "from" is
        // the one that held when the event arrived. Moving from b3 to d5 gives "d5 from b3"; a
        // grid that moved first and told the handler later would give "d5 from d5".
        events << cellName(ACol, ARow) + " from " + cellName(form->hyou->col(), form->hyou->row());
        form->hyouSelectCell(ACol, ARow, CanSelect);
    }

private:
    // Owned by the test object and replaced in init(). Pointers taken from it, such as a local
    // grid, are valid until cleanup() resets it.
    std::unique_ptr<TForm1> form;
    // One entry per OnSelectCell call, in order. startAtB3() empties it after its own click, so a
    // test that uses it sees just the events of its own gesture.
    QStringList events;
    QStringList boxes; // "caption|icon|text" of every message box shown

    QString current() const { return cellName(form->hyou->col(), form->hyou->row()); }

    QString selection() const
    {
        // The model counts from 0 and leaves out the fixed row and column, while cell names count
        // from 1, hence the + 1 on each side. A range with left 3, top 4, right 5, bottom 6
        // becomes "d5:f7". Separate ranges are joined by a space, so a selection that falls into
        // pieces cannot pass for a single one.
        QStringList ranges;
        for (const QItemSelectionRange &range : form->hyou->selectionModel()->selection()) {
            const QString from = cellName(range.left() + 1, range.top() + 1);
            const QString to = cellName(range.right() + 1, range.bottom() + 1);
            ranges << (from == to ? from : from + ":" + to);
        }
        return ranges.join(u' ');
    }

    QString focus() const
    {
        const QWidget *widget = QApplication::focusWidget();
        if (widget == form->hyou)
            return QStringLiteral("hyou");
        if (widget == form->Edit)
            return QStringLiteral("Edit");
        if (widget == form->button)
            return QStringLiteral("button");
        // Another widget is reported by its class name, so that a failed comparison tells where
        // the focus went. A missing focus widget gives "none" and is not dereferenced.
        return widget ? QString::fromLatin1(widget->metaObject()->className()) : QStringLiteral("none");
    }

    // The :: is needed: inside the class the member's name hides the free function of the same
    // name.
    void fillWithNames() { ::fillWithNames(*form); }

    // The cells that no longer hold their names, except the one named.
    QStringList changedCells(const QString &except = {}) const
    {
        // Relies on fillWithNames() having run, since it compares each cell's bytes with the
        // cell's own name. An empty list means that no cell outside the exception was touched,
        // which catches text stored into the wrong cell as well as text stored too early.
        QStringList changed;
        for (int row = 1; row <= 99; ++row)
            for (int col = 1; col <= 7; ++col)
                if (cellName(col, row) != except && form->hyou->cell(col, row) != cellName(col, row).toLatin1())
                    changed << cellName(col, row);
        return changed;
    }

    // Where a gesture points: a cell ("d5"), a fixed cell ("top:d", "left:5",
    // "corner"), below the grid under a column ("below:d"), or a control.
    std::pair<QWidget *, QPoint> target(const QString &where) const
    {
        // The result pairs the widget that receives the event with a point in that widget's own
        // coordinates. Headers and cells are drawn on viewports, so those are the receivers, not
        // the grid itself.
        TStringGrid *grid = form->hyou;
        if (where == u"Edit")
            return {form->Edit, form->Edit->rect().center()};
        if (where == u"button")
            return {form->button, form->button->rect().center()};
        if (where == u"corner") {
            // What the user clicks there, whatever Qt puts there.
            const QPoint corner(grid->verticalHeader()->geometry().center().x(),
                                grid->horizontalHeader()->geometry().center().y());
            QWidget *clicked = grid->childAt(corner);
            // The corner was found in the grid's coordinates, while the mouse event needs those of
            // the child under it.
            return {clicked, clicked->mapFrom(grid, corner)};
        }
        // A plain cell has no colon, so the index is -1: left(-1) returns the whole string and
        // sliced(0) does too. For "d5" both parts are then "d5", none of the prefixes below match,
        // and the name reaches cellAt() at the end. For "top:d" the parts are "top" and "d".
        const qsizetype colon = where.indexOf(u':');
        const QString place = where.left(colon), at = where.sliced(colon + 1);
        if (place == u"top") {
            // cellAt() wants a complete cell name, so a row is added to the bare column letter:
            // "d" becomes "d1", column 4, header section 3.
            const int section = cellAt(at + "1").first - 1;
            QHeaderView *header = grid->horizontalHeader();
            return {header->viewport(), {header->sectionViewportPosition(section) + header->sectionSize(section) / 2,
                                         header->viewport()->height() / 2}};
        }
        if (place == u"left") {
            // Row labels count from 1 and header sections from 0, so "left:5" is section 4.
            const int section = at.toInt() - 1;
            QHeaderView *header = grid->verticalHeader();
            return {header->viewport(), {header->viewport()->width() / 2,
                                         header->sectionViewportPosition(section) + header->sectionSize(section) / 2}};
        }
        if (place == u"below") {
            // Row 0 serves just to find the column's horizontal centre, which vertical scrolling
            // does not change, so this also works when that row is out of view. The point lies 5
            // pixels under the viewport, where a drag has left the cells.
            const int x = grid->visualRect(grid->model()->index(0, cellAt(at + "1").first - 1)).center().x();
            return {grid->viewport(), {x, grid->viewport()->height() + 5}};
        }
        const auto [col, row] = cellAt(where);
        // The point comes from the present scroll position and nothing is scrolled here, so the
        // cell must be in view when the step runs.
        return {grid->viewport(), grid->visualRect(grid->model()->index(row - 1, col - 1)).center()};
    }

    // Plays a gesture, steps separated by ";":
    //   [Shift+|Ctrl+]click|press|release|double-click WHERE, move WHERE,
    //   key KEYSEQUENCE (to the focus), type ASCII, ime TEXT (an input method
    //   commits it), preedit TEXT (an input method shows it as still being
    //   composed), paste TEXT (through the clipboard and Ctrl+V).
    // Message boxes that open are noted in boxes and closed with their OK button.
    void play(const QString &gesture)
    {
        // The semicolon splits the steps before anything else is looked at, so a typed or pasted
        // text cannot contain one.
        for (const QString &step : gesture.split(u';')) {
            const QString trimmed = step.trimmed();
            const qsizetype space = trimmed.indexOf(u' ');
            QStringList verb = trimmed.left(space).split(u'+');
            // Texts keep their own spaces: only the one space after the verb goes.
            const QString arg = step.sliced(step.indexOf(trimmed) + space + 1);

            // A modal box that runs its own event loop keeps the simulated key or click from
            // returning, so the code after the step could not close it. The timer fires inside
            // that nested loop and does it from there. It is local to the step and stops when the
            // step ends.
            QTimer boxWatch;
            boxWatch.callOnTimeout([this] {
                // The timer fires repeatedly, mostly with no box open. The cast then gives null,
                // as it does for a modal widget of another kind, and the next tick looks again.
                auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
                if (!box)
                    return;
                // Noted before the click, because the click closes the box. The icon is written as
                // its enum number, which storing() rebuilds for its comparison.
                boxes << QStringLiteral("%1|%2|%3").arg(box->windowTitle()).arg(int(box->icon())).arg(box->text());
                QTest::mouseClick(box->button(QMessageBox::Ok), Qt::LeftButton);
            });
            boxWatch.start(0);

            Qt::KeyboardModifiers modifiers;
            // Takes the prefixes off until the action is left: "Shift+click" leaves "click" with
            // Shift set. A prefix other than "Shift" counts as Ctrl, so a misspelt one is not
            // reported. These modifiers apply to mouse steps; a key step carries its own in the
            // key sequence.
            while (verb.size() > 1) {
                const QString name = verb.takeFirst();
                modifiers |= name == u"Shift" ? Qt::ShiftModifier : Qt::ControlModifier;
            }
            // Read anew for each step, because the step before may have moved the focus. "key
            // Return; type new" depends on this: the Return goes to the grid, the letters to the
            // entry box.
            QWidget *focused = QApplication::focusWidget();
            const QString action = verb.front();
            if (action == u"key") {
                // Only the first combination of the sequence is played. Modifiers, the keypad one
                // in "Num+Enter" included, come out of the sequence text.
                const QKeyCombination key = QKeySequence::fromString(arg)[0];
                // A failing check here leaves play() alone and not the test that called it. That
                // is why gestures() and storing() ask QTest::currentTestFailed() before they
                // compare results.
                QVERIFY2(focused, qPrintable(step));
                QTest::keyClick(focused, key.key(), key.keyboardModifiers());
            } else if (action == u"type") {
                // Each key goes where the keyboard is by then, as a user's does.
                for (const QChar key : arg) {
                    // The focus is looked up for each character, since the first one may move it.
                    // In "b5d" typed on the table, "b" goes to the grid, which hands the keyboard
                    // to the entry box, and "5" and "d" arrive there. Characters outside Latin-1
                    // have no key here and go through the ime step instead.
                    QVERIFY2(QApplication::focusWidget(), qPrintable(step));
                    QTest::keyClick(QApplication::focusWidget(), key.toLatin1());
                }
            } else if (action == u"ime") {
                QVERIFY2(focused, qPrintable(step));
                // An event without preedit text ends a running composition, and the commit string
                // takes its place.
                QInputMethodEvent commit;
                commit.setCommitString(arg);
                QApplication::sendEvent(focused, &commit);
            } else if (action == u"preedit") {
                QVERIFY2(focused, qPrintable(step));
                // The text is the composing part and nothing is committed, so the receiving
                // control must show it without counting it as entered.
                QInputMethodEvent composing(arg, {});
                QApplication::sendEvent(focused, &composing);
            } else if (action == u"paste") {
                QVERIFY2(focused, qPrintable(step));
                // Pasting brings in what single key clicks would not: line feeds, carriage returns
                // and a text of 100,001 characters in one go. It overwrites the clipboard's
                // contents.
                QGuiApplication::clipboard()->setText(arg);
                QTest::keyClick(focused, Qt::Key_V, Qt::ControlModifier);
            } else {
                // The place is worked out when the step runs, not when the gesture starts, so
                // scrolling done by earlier steps is taken into account.
                const auto [widget, pos] = target(arg);
                if (action == u"click")
                    QTest::mouseClick(widget, Qt::LeftButton, modifiers, pos);
                else if (action == u"press")
                    QTest::mousePress(widget, Qt::LeftButton, modifiers, pos);
                else if (action == u"release")
                    QTest::mouseRelease(widget, Qt::LeftButton, modifiers, pos);
                else if (action == u"double-click")
                    QTest::mouseDClick(widget, Qt::LeftButton, modifiers, pos);
                else if (action == u"move")
                    QTest::mouseMove(widget, pos);
                else
                    QFAIL(qPrintable("unknown step: " + step));
            }
            // A box closed: the main window is active again, as a window manager would make it.
            if (!boxes.isEmpty() && !form->isActiveWindow()) {
                // The keyboard steps that follow need an active window, for without one there is
                // no focus widget. boxes is not emptied between steps, so this is checked again
                // after each later step of the same gesture.
                form->activateWindow();
                QVERIFY(QTest::qWaitForWindowActive(form.get()));
            }
        }
    }

    // Every cell named after itself, current cell b3, Edit holding the
    // unstored typing "typed", the focus on the grid, nothing recorded.
    void startAtB3()
    {
        // The click loads b3 into the entry box, Tab goes there and selects it all, so "typed"
        // replaces it, and Shift+Tab returns to the grid without storing. The leftover "typed" is
        // a marker: a test that still finds it afterwards knows that the gesture did not load or
        // change the entry box.
        fillWithNames();
        play("click b3; key Tab; type typed; key Shift+Tab");
        QCOMPARE(QStringList({current(), selection(), focus(), shown(form->Edit)}),
                 QStringList({"b3", "b3", "hyou", "typed"}));
        // Drops the event of the click on b3 above. boxes needs no clearing here, because init()
        // has done it and nothing in this set-up should open a box.
        events.clear();
    }

private slots:
    void init()
    {
        form = std::make_unique<TForm1>();
        // Bound and cleared before the window is shown, so that a selection event sent while
        // showing would be recorded. startsUp() relies on this when it expects no events at all.
        form->hyou->OnSelectCell.bind(this, &TestWindow::selectCell);
        events.clear();
        boxes.clear();
        QVERIFY(showAndActivate(*form));
    }

    // Runs after a failed test too, so a half-finished gesture does not leave its window to the
    // next one.
    void cleanup() { form.reset(); }

    void startsUp()
    {
        QCOMPARE(form->windowTitle(), QStringLiteral("Kelmora"));
        // The designed place is off this test screen's edge, so the window moved onto it.
        QVERIFY(form->screen()->availableGeometry().contains(form->frameGeometry()));
        QCOMPARE(form->client()->size(), QSize(578, 451));
        QCOMPARE(form->client()->y(), form->menuBar()->geometry().bottom() + 1);
        // The designed 578 by 451 is the client area alone. The menu bar lies above it, so its
        // height, which depends on the style and font, is added and not written as a number.
        const QSize size(578, 451 + form->menuBar()->height());
        QCOMPARE(form->size(), size);
        // The request for 800 by 600 must have no effect; equal minimum and maximum sizes are what
        // hold the window to one size.
        form->resize(800, 600);
        QCOMPARE(form->size(), size);
        QCOMPARE(form->minimumSize(), size);
        QCOMPARE(form->maximumSize(), size);
        // A window of one size offers no maximize button; minimize and close stay.
        const Qt::WindowFlags flags = form->windowFlags();
        // With this hint Qt takes the title bar's parts from the other flags and not from its
        // defaults, so each part that should stay has to be set, and is checked, on its own.
        QVERIFY(flags.testFlag(Qt::CustomizeWindowHint));
        QVERIFY(!flags.testFlag(Qt::WindowMaximizeButtonHint));
        QVERIFY(flags.testFlag(Qt::WindowMinimizeButtonHint));
        QVERIFY(flags.testFlag(Qt::WindowCloseButtonHint));
        QVERIFY(flags.testFlag(Qt::WindowTitleHint));

        const QAbstractItemModel *model = form->hyou->model();
        QStringList top, left;
        for (int col = 1; col <= 7; ++col)
            top << model->headerData(col - 1, Qt::Horizontal).toString();
        for (int row = 1; row <= 99; ++row)
            left << model->headerData(row - 1, Qt::Vertical).toString();
        QCOMPARE(form->hyou->cell(0, 0), QByteArray());
        // cell() hands out encoded bytes while the model's header data is Unicode, so the third
        // label is checked in both forms: as 8 bytes here and as text in the list below.
        QCOMPARE(form->hyou->cell(3, 0), QByteArray("\x97\x8e\x8e\x44\x8e\xd2" "ID"));
        QCOMPARE(form->hyou->cell(0, 5), QByteArray("5"));
        QCOMPARE(top, QStringList({"商品名", "落札価格", "落札者ID", "落札者メールアドレス", "連絡", "振込", "発送"}));
        QCOMPARE(left.first(), "1");
        QCOMPARE(left.last(), "99");
        QCOMPARE(left.size(), 99);
        for (int row = 1; row <= 99; ++row)
            for (int col = 1; col <= 7; ++col)
                QVERIFY2(form->hyou->cell(col, row).isEmpty(), qPrintable(cellName(col, row)));

        QCOMPARE(current(), "a1");
        QCOMPARE(selection(), "a1");
        QCOMPARE(form->Edit->text(), QString());
        QCOMPARE(focus(), "hyou");
        QCOMPARE(events, QStringList());
    }

    void drawsTheFixedCellsAsDesigned()
    {
        TStringGrid *grid = form->hyou;
        QCOMPARE(grid->horizontalHeader()->height(), 17);
        QCOMPARE(grid->verticalHeader()->width(), 17);
        // Qt's sections include the grid line, the designed widths do not.
        QList<int> widths, designed, heights;
        // Column 0 is the fixed one and is drawn by the vertical header, so the sections start
        // with grid column 1 as section 0. A column designed 64 wide must therefore have a section
        // of 65.
        for (int col = 1; col < grid->colCount(); ++col) {
            widths << grid->horizontalHeader()->sectionSize(col - 1);
            designed << grid->colWidth(col) + 1;
        }
        for (int row = 1; row < grid->rowCount(); ++row)
            heights << grid->verticalHeader()->sectionSize(row - 1);
        QCOMPARE(widths, designed);
        QCOMPARE(heights, QList<int>(grid->rowCount() - 1, 17));

        // The fixed cells look the same wherever the current cell is: no bold label.
        const QImage top = grid->horizontalHeader()->grab().toImage();
        const QImage left = grid->verticalHeader()->grab().toImage();
        // The pictures above were taken with a1 current. These steps go from c4 to c5 to d5, so
        // both the column and the row differ from a1, and a highlighted label in either header
        // would change its picture.
        play("click c4; key Down; key Right");
        QCOMPARE(current(), "d5");
        QCOMPARE(grid->horizontalHeader()->grab().toImage(), top);
        QCOMPARE(grid->verticalHeader()->grab().toImage(), left);
    }

    void clipsLongCellTexts()
    {
        // A text wider than its cell is cut at the cell's edge, with no ellipsis
        // and nothing drawn into the next cell: the narrow cell shows what the
        // start of a wide cell shows.
        TStringGrid *grid = form->hyou;
        const QByteArray text("WWWWWWWWWWWWWWWWWWWW");
        grid->setCell(2, 5, text);
        grid->setCell(6, 5, text);
        const QImage shot = grid->viewport()->grab().toImage();
        const auto rect = [&](int col, int row) { return grid->visualRect(grid->model()->index(row - 1, col - 1)); };
        const QRect narrow = rect(6, 5);
        // Proves first that text was drawn at all, by comparing with the empty cell below. Without
        // this, two blank pictures would satisfy the next comparison.
        QVERIFY(shot.copy(narrow) != shot.copy(rect(6, 6)));
        QCOMPARE(shot.copy(narrow), shot.copy(QRect(rect(2, 5).topLeft(), narrow.size())));
        // Neither of these two cells holds text, so a difference could only come from the long
        // text running over from its left neighbour.
        QCOMPARE(shot.copy(rect(7, 5)), shot.copy(rect(7, 6)));
    }

    void drawsACellOnOneLine_data()
    {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<QByteArray>("drawnAs");
        QTest::newRow("lf from a loaded line") << QByteArray("ab\ncd") << QByteArray("ab cd");
        // Each break gives a space of its own and they are not merged, so two line feeds are drawn
        // as two spaces.
        QTest::newRow("two lfs") << QByteArray("ab\n\ncd") << QByteArray("ab  cd");
        QTest::newRow("tab") << QByteArray("ab\tcd") << QByteArray("ab cd");
    }

    // A cell shows its line breaks and tabs as spaces, so that the start of every line
    // stays readable in a one-line cell.
    void drawsACellOnOneLine()
    {
        QFETCH(QByteArray, text);
        QFETCH(QByteArray, drawnAs);
        // Puts the text into b3 and photographs just that cell. Both pictures come from the same
        // place, so position and the neighbours cannot make them differ.
        const auto drawn = [&](const QByteArray &cellText) {
            ::setCell(*form, 2, 3, cellText);
            const QRect cell = form->hyou->visualRect(form->hyou->model()->index(3 - 1, 2 - 1));
            return form->hyou->viewport()->grab(cell).toImage();
        };
        QCOMPARE(drawn(text), drawn(drawnAs));
        // Keeps the comparison above honest: a cell that drew nothing would look the same for both
        // texts.
        QVERIFY(drawn(text) != drawn(QByteArray()));
    }

    void gestures_data()
    {
        QTest::addColumn<QString>("gesture");
        QTest::addColumn<QStringList>("selectCells"); // OnSelectCell calls, with the current cell at the time
        QTest::addColumn<QString>("current");
        QTest::addColumn<QString>("selected");
        QTest::addColumn<QString>("focused");
        QTest::addColumn<QString>("edit"); // [selected text]

        // Each row starts from startAtB3(): current cell b3, focus on the grid, "typed" waiting in
        // the entry box. An expected "typed" therefore says that the entry box was left alone, and
        // an expected cell name says that the cell's text was loaded into it.
        const QStringList none;
        // The mouse on the cells: a plain or Ctrl click selects, Shift and drags extend.
        QTest::newRow("click") << "click d5" << QStringList{"d5 from b3"} << "d5" << "d5" << "hyou" << "d5";
        QTest::newRow("click on the current cell")
            << "click b3" << QStringList{"b3 from b3"} << "b3" << "b3" << "hyou" << "b3";
        QTest::newRow("Ctrl+click") << "Ctrl+click d5" << QStringList{"d5 from b3"} << "d5" << "d5" << "hyou" << "d5";
        QTest::newRow("click, Shift+Down") << "click d5; key Shift+Down" << QStringList{"d5 from b3", "d6 from d5"}
                                           << "d6" << "d5:d6" << "hyou" << "d6";
        QTest::newRow("Ctrl+click, Shift+Down")
            << "Ctrl+click d5; key Shift+Down" << QStringList{"d5 from b3", "d6 from d5"} << "d6" << "d5:d6" << "hyou"
            << "d6";
        // Shift with the mouse extends the range but leaves the current cell where it was, so
        // there is no event and the entry box keeps its text. Shift with an arrow key, further
        // down, does move the current cell.
        QTest::newRow("Shift+click") << "Shift+click d5" << none << "b3" << "b3:d5" << "hyou" << "typed";
        QTest::newRow("Shift+click up left") << "Shift+click a1" << none << "b3" << "a1:b3" << "hyou" << "typed";
        // The press selects d5 and causes the one event. The move then stretches the range to f7
        // while d5 stays current, so the entry box goes on showing d5.
        QTest::newRow("drag") << "press d5; move f7; release f7" << QStringList{"d5 from b3"} << "d5" << "d5:f7"
                              << "hyou" << "d5";
        QTest::newRow("drag up left") << "press d5; move a1; release a1" << QStringList{"d5 from b3"} << "d5"
                                      << "a1:d5" << "hyou" << "d5";
        // The range is measured afresh from d5 at each move, so going back to c4 gives up f7.
        // selection() names the upper left corner first, hence "c4:d5" although the drag began at
        // d5.
        QTest::newRow("drag out and back") << "press d5; move f7; move c4; release c4" << QStringList{"d5 from b3"}
                                           << "d5" << "c4:d5" << "hyou" << "d5";
        QTest::newRow("Shift+drag") << "Shift+press d5; move f7; release f7" << none << "b3" << "b3:f7" << "hyou"
                                    << "typed";

        // The fixed cells only take the focus from the entry box.
        QTest::newRow("click the top row") << "key Tab; click top:d" << none << "b3" << "b3" << "hyou" << "typed";
        // The Tab at the start of these rows puts the focus in the entry box with its text
        // selected. The expected "hyou" thus shows that the click brought the focus back, and the
        // missing brackets that the selection went with it.
        QTest::newRow("click the number column") << "key Tab; click left:5" << none << "b3" << "b3" << "hyou"
                                                 << "typed";
        QTest::newRow("click the corner") << "key Tab; click corner" << none << "b3" << "b3" << "hyou" << "typed";
        QTest::newRow("double-click the corner")
            << "key Tab; double-click corner" << none << "b3" << "b3" << "hyou" << "typed";
        QTest::newRow("double-click the top row")
            << "key Tab; double-click top:d" << none << "b3" << "b3" << "hyou" << "typed";
        QTest::newRow("Ctrl+click the number column")
            << "key Tab; Ctrl+click left:5" << none << "b3" << "b3" << "hyou" << "typed";
        QTest::newRow("drag along the top row")
            << "key Tab; press top:b; move top:e; release top:e" << none << "b3" << "b3" << "hyou" << "typed";
        QTest::newRow("drag along the number column")
            << "key Tab; press left:2; move left:8; release left:8" << none << "b3" << "b3" << "hyou" << "typed";
        // A press that began on a fixed cell must not turn into a cell selection when the mouse
        // later moves over the cells.
        QTest::newRow("drag from the top row into the cells")
            << "key Tab; press top:b; move e6; release e6" << none << "b3" << "b3" << "hyou" << "typed";

        // Every key move selects its cell first.
        QTest::newRow("Down") << "key Down" << QStringList{"b4 from b3"} << "b4" << "b4" << "hyou" << "b4";
        QTest::newRow("Up") << "key Up" << QStringList{"b2 from b3"} << "b2" << "b2" << "hyou" << "b2";
        QTest::newRow("Left") << "key Left" << QStringList{"a3 from b3"} << "a3" << "a3" << "hyou" << "a3";
        QTest::newRow("Right") << "key Right" << QStringList{"c3 from b3"} << "c3" << "c3" << "hyou" << "c3";
        // The second Left has nowhere to go and must not report a selection, so there is one event
        // for two keys.
        QTest::newRow("Left at the first column")
            << "key Left; key Left" << QStringList{"a3 from b3"} << "a3" << "a3" << "hyou" << "a3";
        QTest::newRow("Home") << "key Home" << QStringList{"a3 from b3"} << "a3" << "a3" << "hyou" << "a3";
        QTest::newRow("End") << "key End" << QStringList{"g3 from b3"} << "g3" << "g3" << "hyou" << "g3";
        QTest::newRow("Ctrl+Home") << "key Ctrl+Home" << QStringList{"a1 from b3"} << "a1" << "a1" << "hyou" << "a1";
        QTest::newRow("Ctrl+End") << "key Ctrl+End" << QStringList{"g99 from b3"} << "g99" << "g99" << "hyou"
                                  << "g99";
        // A page is 23 rows in this window: 3 + 23 = 26. Page up from row 3 would go past the top
        // and stops at row 1.
        QTest::newRow("PgDown") << "key PgDown" << QStringList{"b26 from b3"} << "b26" << "b26" << "hyou" << "b26";
        QTest::newRow("PgUp") << "key PgUp" << QStringList{"b1 from b3"} << "b1" << "b1" << "hyou" << "b1";
        QTest::newRow("Shift+Down") << "key Shift+Down" << QStringList{"b4 from b3"} << "b4" << "b3:b4" << "hyou"
                                    << "b4";
        // The second event comes from c3, which shows that the current cell follows the keys,
        // while the range stays anchored at b3.
        QTest::newRow("Shift+Right, Shift+Down") << "key Shift+Right; key Shift+Down"
                                                 << QStringList{"c3 from b3", "c4 from c3"} << "c4" << "b3:c4"
                                                 << "hyou" << "c4";
        QTest::newRow("Shift+End") << "key Shift+End" << QStringList{"g3 from b3"} << "g3" << "b3:g3" << "hyou"
                                   << "g3";
        QTest::newRow("Shift+PgUp") << "key Shift+PgUp" << QStringList{"b1 from b3"} << "b1" << "b1:b3" << "hyou"
                                    << "b1";

        // Typing in the table starts a new text in the entry box; the cell waits for Enter.
        QTest::newRow("letters and digits") << "type b5d" << none << "b3" << "b3" << "Edit" << "b5d";
        // Space counts as typing here and replaces "typed" with a single space, where a table view
        // would otherwise use the key for selecting.
        QTest::newRow("Space") << "key Space" << none << "b3" << "b3" << "Edit" << " ";
        QTest::newRow("keys that type nothing") << "key Backspace; key Esc; key Ctrl+B" << none << "b3" << "b3"
                                                << "hyou" << "typed";
        // F2 and a double-click edit the cell's own text, from its end (Delete is the edit menu's, on cells).
        QTest::newRow("F2") << "key F2" << none << "b3" << "b3" << "Edit" << "b3";
        // One event for the whole double-click. The text stands without brackets because editing
        // starts at its end and does not select it, so typing adds to it.
        QTest::newRow("double-click") << "double-click d5" << QStringList{"d5 from b3"} << "d5" << "d5"
                                      << "Edit" << "d5";
        // With Shift the gesture only extends the range like a Shift+click; it does not open the
        // cell for editing.
        QTest::newRow("Shift+double-click") << "Shift+double-click d5" << none << "b3" << "b3:d5" << "hyou"
                                            << "typed";
        QTest::newRow("Ctrl+A selects every cell") << "key Ctrl+A" << none << "b3" << "a1:g99" << "hyou" << "typed";
        QTest::newRow("Ctrl+A, then a click") << "key Ctrl+A; click d5" << QStringList{"d5 from b3"} << "d5" << "d5"
                                              << "hyou" << "d5";

        // Enter in the grid goes to the entry box with its whole text selected.
        QTest::newRow("Return") << "key Return" << none << "b3" << "b3" << "Edit" << "[typed]";
        QTest::newRow("keypad Enter") << "key Num+Enter" << none << "b3" << "b3" << "Edit" << "[typed]";
        QTest::newRow("Ctrl+M") << "key Ctrl+M" << none << "b3" << "b3" << "Edit" << "[typed]";

        // Tab walks grid, entry box, button; the entry box selects all from the
        // keyboard but not from a click.
        QTest::newRow("Tab") << "key Tab" << none << "b3" << "b3" << "Edit" << "[typed]";
        QTest::newRow("Tab twice") << "key Tab; key Tab" << none << "b3" << "b3" << "button" << "typed";
        QTest::newRow("Tab three times") << "key Tab; key Tab; key Tab" << none << "b3" << "b3" << "hyou" << "typed";
        QTest::newRow("Shift+Tab") << "key Shift+Tab" << none << "b3" << "b3" << "button" << "typed";
        QTest::newRow("Shift+Tab twice") << "key Shift+Tab; key Shift+Tab" << none << "b3" << "b3" << "Edit"
                                         << "[typed]";
        QTest::newRow("click into the entry box") << "click Edit" << none << "b3" << "b3" << "Edit" << "typed";
        QTest::newRow("entry box, button, click into the entry box")
            << "key Tab; key Tab; click Edit" << none << "b3" << "b3" << "Edit" << "typed";
    }

    void gestures()
    {
        QFETCH(QString, gesture);
        QFETCH(QStringList, selectCells);
        QFETCH(QString, current);
        QFETCH(QString, selected);
        QFETCH(QString, focused);
        QFETCH(QString, edit);
        startAtB3();
        play(gesture);
        // Covers startAtB3() as well as play(): a failure in either returns from that helper only,
        // and the comparisons below would add misleading messages.
        if (QTest::currentTestFailed())
            return;
        QCOMPARE(events, selectCells);
        // The fetched column has the same name as the member function and hides it, so this-> is
        // needed.
        QCOMPARE(this->current(), current);
        QCOMPARE(selection(), selected);
        QCOMPARE(focus(), focused);
        QCOMPARE(shown(form->Edit), edit);
        // No gesture in this table presses Enter in the entry box or uses the button, so whatever
        // has been typed must not have reached a cell.
        QCOMPARE(changedCells(), QStringList());
        QCOMPARE(boxes, QStringList());
    }

    // An input method composes in the entry box while the table keeps the keyboard (moving it
    // would end the composition); once composed, the text is the entry box's, not yet the cell's.
    void inputMethodInTheTable_data()
    {
        QTest::addColumn<QString>("commit");
        QTest::addColumn<QString>("edit");
        QTest::newRow("committed") << u"漢字"_qs << u"漢字x"_qs;
        // A cancelled composition is played as an empty commit, after which the typed "x" is all
        // the text there is.
        QTest::newRow("cancelled") << QString() << "x";
    }

    void inputMethodInTheTable()
    {
        QFETCH(QString, commit);
        QFETCH(QString, edit);
        startAtB3();
        play("click d5");
        TStringGrid *grid = form->hyou;
        // An input method asks the focused widget whether it takes such input. The grid has the
        // keyboard at this point, so it has to say yes, although the text will appear in the entry
        // box.
        QInputMethodQueryEvent enabled(Qt::ImEnabled);
        QApplication::sendEvent(grid, &enabled);
        QVERIFY(enabled.value(Qt::ImEnabled).toBool());

        QInputMethodEvent composing(u"かんじ"_qs, {});
        QApplication::sendEvent(grid, &composing);
        QCOMPARE(focus(), "hyou");
        QCOMPARE(form->Edit->model().preedit(), u"かんじ"_qs);
        // text() leaves out what is still being composed. It is empty and no longer "d5", so the
        // composition has begun a new text and not added to the old one.
        QCOMPARE(form->Edit->text(), QString());
        // The input method puts its candidates by the entry box's cursor.
        const auto cursorIn = [this](QWidget *widget) {
            // Each widget gives the rectangle in its own coordinates. Both are mapped to the form,
            // otherwise equal places on the screen would compare as different.
            const QRect cursor = widget->inputMethodQuery(Qt::ImCursorRectangle).toRect();
            return QRect(widget->mapTo(form.get(), cursor.topLeft()), cursor.size());
        };
        QCOMPARE(cursorIn(grid), cursorIn(form->Edit));

        QInputMethodEvent composed;
        composed.setCommitString(commit);
        QApplication::sendEvent(grid, &composed);
        // Waits with the event loop running, because the focus may move after the commit event has
        // been handled. The "x" below is sent to the entry box in any case, so this check is what
        // proves the move.
        QTRY_COMPARE(focus(), "Edit");
        // One more letter shows the state of the cursor: it must land behind the committed text.
        // Had that text been left selected, "x" would have replaced it.
        QTest::keyClicks(form->Edit, "x");
        QCOMPARE(shown(form->Edit), edit);
        QCOMPARE(form->hyou->cell(4, 5), "d5");
        QTest::keyClick(form->Edit, Qt::Key_Return);
        QCOMPARE(form->hyou->cell(4, 5), CodePage932::fromUnicode(edit));
        QCOMPARE(focus(), "hyou");
        QCOMPARE(changedCells("d5"), QStringList());
    }

    // A click moves on before the composition is done: it goes, as typing not yet stored goes.
    void clickDropsAComposition()
    {
        startAtB3();
        QInputMethodEvent composing(u"かんじ"_qs, {});
        QApplication::sendEvent(form->hyou, &composing);
        play("click d5");
        QCOMPARE(form->Edit->model().preedit(), QString());
        QCOMPARE(shown(form->Edit), "d5");
        // The second half composes again after the drop, this time as far as the commit, to show
        // that the abandoned composition left nothing behind that would get into the new text.
        play(u"preedit かんじ"_qs);
        QCOMPARE(form->Edit->text(), QString());
        play(u"ime 漢字"_qs);
        QTRY_COMPARE(focus(), "Edit");
        QCOMPARE(shown(form->Edit), u"漢字"_qs);
        QCOMPARE(changedCells(), QStringList());
    }

    void draggingPastTheBottomScrolls()
    {
        startAtB3();
        TStringGrid *grid = form->hyou;
        QScrollBar *bar = grid->verticalScrollBar();
        QCOMPARE(bar->value(), 0);
        play("press b10");
        int bottom = 10;
        for (int move = 0; move < 5; ++move) {
            // Each move to the same point below the grid must scroll further and extend the range
            // by at least one row. The last row reached becomes the mark that the next move has to
            // pass.
            const int scrolled = bar->value();
            play("move below:b");
            const QStringList range = selection().split(u':');
            QCOMPARE(range.size(), 2);
            QCOMPARE(range[0], "b10");
            const int row = cellAt(range[1]).second;
            QVERIFY2(row > bottom, qPrintable(selection()));
            QVERIFY2(bar->value() > scrolled, qPrintable(QString::number(bar->value())));
            // Uses column index 1, which is b, the column being dragged in. The row just reached
            // must be wholly visible, not merely selected.
            const QRect shownRow = grid->visualRect(grid->model()->index(row - 1, 1));
            QVERIFY2(grid->viewport()->rect().contains(shownRow), qPrintable(selection()));
            bottom = row;
        }
        QVERIFY(bar->value() > 0);
        play("release below:b");
        // However far the range has grown, the press on b10 stays the one selection event and b10
        // stays current.
        QCOMPARE(events, QStringList{"b10 from b3"});
        QCOMPARE(current(), "b10");
    }

    // Away from the focus the grid keeps its current cell to itself; a click back neither
    // scrolls to that cell nor picks another than the one under the mouse.
    void clickingBackAfterScrolling()
    {
        startAtB3();
        play("key Tab");
        QScrollBar *bar = form->hyou->verticalScrollBar();
        // This takes b3 out of view and brings d55 in. The click's position is worked out from
        // this state, so a grid that jumped back to its current cell on getting the focus would
        // have another row under the mouse.
        bar->setValue(50);
        play("click d55");
        QCOMPARE(bar->value(), 50);
        QCOMPARE(events, QStringList{"d55 from b3"});
        QCOMPARE(current(), "d55");
        QCOMPARE(focus(), "hyou");
    }

    void storing_data()
    {
        QTest::addColumn<QString>("cell");
        QTest::addColumn<QByteArray>("before"); // the cell's text before the gesture
        QTest::addColumn<QString>("gesture");
        QTest::addColumn<QByteArray>("after");
        QTest::addColumn<QString>("error"); // what the error box names; empty: no box
        QTest::addColumn<QString>("focused");
        QTest::addColumn<QString>("edit"); // [selected text]

        // An empty name tells storing() to expect no message box at all; otherwise it expects
        // exactly one that contains the given text.
        const QString noError;
        // The first Return goes to the entry box and selects "d5", so typing replaces it. The
        // second one stores the text and returns to the grid.
        QTest::newRow("Return") << "d5" << QByteArray("d5") << "click d5; key Return; type new; key Return"
                                << QByteArray("new") << noError << "hyou" << "new";
        QTest::newRow("keypad Enter") << "d5" << QByteArray("d5") << "click d5; key Num+Enter; type new; key Num+Enter"
                                      << QByteArray("new") << noError << "hyou" << "new";
        QTest::newRow("Ctrl+M") << "d5" << QByteArray("d5") << "click d5; key Ctrl+M; type new; key Ctrl+M"
                                << QByteArray("new") << noError << "hyou" << "new";
        // Stores like Return, but the focus stays on the button that was pressed.
        QTest::newRow("button") << "d5" << QByteArray("d5") << "click d5; key Tab; type new; click button"
                                << QByteArray("new") << noError << "button" << "new";
        QTest::newRow("Return on the button") << "d5" << QByteArray("d5") << "click d5; key Tab; type new; key Tab; key Return"
                                              << QByteArray("new") << noError << "button" << "new";
        QTest::newRow("typed in the table") << "d5" << QByteArray("d5") << "click d5; type abc; key Return"
                                            << QByteArray("abc") << noError << "hyou" << "abc";
        QTest::newRow("F2 appends") << "d5" << QByteArray("d5") << "click d5; key F2; type +1; key Return"
                                    << QByteArray("d5+1") << noError << "hyou" << "d5+1";
        QTest::newRow("double-click appends") << "d5" << QByteArray("d5") << "double-click d5; type +1; key Return"
                                              << QByteArray("d5+1") << noError << "hyou" << "d5+1";
        // The bytes 87 90 are shown as one character whose ordinary encoding is 81 E0, as a later
        // row shows. Storing unchanged text must keep the cell's bytes, or merely opening a cell
        // and pressing Enter would alter the data.
        QTest::newRow("F2 keeps the bytes") << "d5" << QByteArray("\x87\x90") << "click d5; key F2; key Return"
                                            << QByteArray("\x87\x90") << noError << "hyou" << u"\u2252"_qs;
        QTest::newRow("Escape puts the cell's text back")
            << "d5" << QByteArray("d5") << "click d5; key Return; type new; key Esc" << QByteArray("d5") << noError
            << "hyou" << "d5";
        QTest::newRow("Escape after typing in the table")
            << "d5" << QByteArray("d5") << "click d5; type abc; key Esc" << QByteArray("d5") << noError << "hyou"
            << "d5";
        // Harder than the row before: the entry box was changed and put back in between, and the
        // original bytes must still be kept. The first Return enters the box, the second stores.
        QTest::newRow("Escape, then Enter stores nothing new")
            << "d5" << QByteArray("\x87\x90") << "click d5; type abc; key Esc; key Return; key Return"
            << QByteArray("\x87\x90") << noError << "hyou" << u"\u2252"_qs;
        QTest::newRow("into the current cell after typing")
            << "b3" << QByteArray("b3") << "key Return; type new; key Return" << QByteArray("new") << noError << "hyou"
            << "new";
        QTest::newRow("empty text") << "d5" << QByteArray("d5") << "click d5; key Return; key Backspace; key Return"
                                    << QByteArray() << noError << "hyou" << "";
        // The entry box belongs to the current cell and not to the range, so the text goes into d5
        // and the other selected cells keep theirs.
        QTest::newRow("after a drag, into the cell it began on")
            << "d5" << QByteArray("d5") << "press d5; move f7; release f7; key Return; type new; key Return"
            << QByteArray("new") << noError << "hyou" << "new";
        QTest::newRow("after Shift+click, into the current cell")
            << "d5" << QByteArray("d5") << "click d5; Shift+click f7; key Return; type new; key Return"
            << QByteArray("new") << noError << "hyou" << "new";
        // Commas are accepted in the last column, while the first column and the price column
        // refuse them further down.
        QTest::newRow("comma in the last column")
            << "g5" << QByteArray("g5") << "click g5; key Return; type 1,2; key Return" << QByteArray("1,2") << noError
            << "hyou" << "1,2";
        QTest::newRow("line feed") << "d5" << QByteArray("d5") << "click d5; key Return; paste a\nb; key Return"
                                   << QByteArray("a\nb") << noError << "hyou" << "a\nb";
        QTest::newRow("wave dash look-alike")
            << "d5" << QByteArray("d5") << u"click d5; key Return; ime 1\u301C3日; key Return"_qs
            << QByteArray("\x31\x81\x60\x33\x93\xFA") << noError << "hyou" << u"1\u301C3日"_qs;
        QTest::newRow("NEC code kept") << "d5" << QByteArray("\x87\x90") << "click d5; key Return; key Return"
                                       << QByteArray("\x87\x90") << noError << "hyou" << u"\u2252"_qs;
        QTest::newRow("NEC code kept through the button")
            << "d5" << QByteArray("\x87\x90") << "click d5; click button" << QByteArray("\x87\x90") << noError
            << "button" << u"\u2252"_qs;
        QTest::newRow("IBM code kept") << "d5" << QByteArray("\xFA\x5B") << "click d5; key Return; key Return"
                                       << QByteArray("\xFA\x5B") << noError << "hyou" << u"\u2235"_qs;
        // End drops the selection so that "x" is added and does not replace the text. The text is
        // now really changed, so all of it is encoded again and 87 90 becomes 81 E0.
        QTest::newRow("changed text encoded anew")
            << "d5" << QByteArray("\x87\x90") << "click d5; key Return; key End; type x; key Return"
            << QByteArray("\x81\xE0x") << noError << "hyou" << u"\u2252x"_qs;
        // Return arrives while a character is still being composed. It must be stored with the
        // rest and not be lost, so the cell gets "x" and the two bytes of that character.
        QTest::newRow("composition taken on Return")
            << "d5" << QByteArray("d5") << u"click d5; key Return; type x; preedit さ; key Return"_qs
            << QByteArray("x\x82\xB3") << noError << "hyou" << u"xさ"_qs;
        QTest::newRow("composition taken by the button")
            << "d5" << QByteArray("d5") << u"click d5; key Return; type x; preedit さ; click button"_qs
            << QByteArray("x\x82\xB3") << noError << "button" << u"xさ"_qs;
        // Both the yen sign and the backslash are stored as the byte 5C, and the entry box keeps
        // the one that was typed. The literal is split after \x5C because the digits of 1000 would
        // otherwise be read as part of the hex escape.
        QTest::newRow("yen sign typed") << "d5" << QByteArray("d5") << u"click d5; key Return; ime ¥1000; key Return"_qs
                                        << QByteArray("\x5C" "1000") << noError << "hyou" << u"¥1000"_qs;
        QTest::newRow("backslash typed") << "d5" << QByteArray("d5") << "click d5; key Return; type \\1000; key Return"
                                         << QByteArray("\x5C" "1000") << noError << "hyou" << "\\1000";
        QTest::newRow("5C shown as yen sign and kept")
            << "d5" << QByteArray("\x5C" "1000") << "click d5; key Return; key Return" << QByteArray("\x5C" "1000")
            << noError << "hyou" << u"¥1000"_qs;
        // 100,000 + 4 = 100,004 bytes. The last two are again 87 90, which a new encoding would
        // change, so the row tests both the length and the keeping of bytes.
        const QByteArray longText = QByteArray(100'000, 'x') + "\x82\xA0\x87\x90";
        QTest::newRow("100,004 bytes kept") << "d5" << longText << "click d5; key Return; key Return" << longText
                                            << noError << "hyou" << CodePage932::toUnicode(longText);
        // 100,000 + 1 characters, which become 100,002 bytes because the last one takes two.
        const QString longTyped = QString(100'000, u'y') + QStringLiteral("あ");
        QTest::newRow("100,001 characters pasted")
            << "d5" << QByteArray("d5") << "click d5; key Return; paste " + longTyped + "; key Return"
            << QByteArray(100'000, 'y') + "\x82\xA0" << noError << "hyou" << longTyped;

        // Refused: the box names the problem, the cell keeps its text, the entry box its text and the focus.
        QTest::newRow("comma in the first column")
            << "a5" << QByteArray("a5") << "click a5; key Return; type 1,2; key Return" << QByteArray("a5")
            << "カンマ" << "Edit" << "1,2";
        // The message must repeat the typed price without its comma: "¥1,200" has to lead to
        // "¥1200".
        QTest::newRow("comma in a price")
            << "b5" << QByteArray("b5") << u"click b5; key Return; ime ¥1,200; key Return"_qs << QByteArray("b5")
            << u"「¥1200」のように、カンマを付けずに"_qs << "Edit" << u"¥1,200"_qs;
        // A carriage return is refused although a line feed, tested above, is accepted.
        QTest::newRow("carriage return") << "d5" << QByteArray("d5") << "click d5; key Return; paste a\rb; key Return"
                                         << QByteArray("d5") << "(CR)" << "Edit" << "a\rb";
        // The leading bar is the separator that play() puts before the box's text, so the message
        // has to begin with the refused character. The emoji takes two UTF-16 units and must be
        // named whole, and the "a" before it must not be blamed.
        QTest::newRow("emoji") << "d5" << QByteArray("d5") << u"click d5; key Return; ime a\U0001F600; key Return"_qs
                               << QByteArray("d5") << u"|「\U0001F600」は保存できない文字です。"_qs << "Edit" << u"a\U0001F600"_qs;
        QTest::newRow("Hangul") << "d5" << QByteArray("d5") << u"click d5; key Return; ime 한; key Return"_qs
                                << QByteArray("d5") << u"|「한」は保存できない文字です。"_qs << "Edit" << u"한"_qs;
        // After a click on the button the focus stays there even when the text is refused; it is
        // not sent to the entry box.
        QTest::newRow("refused through the button")
            << "a5" << QByteArray("a5") << "click a5; key Tab; type 1,2; click button" << QByteArray("a5") << "カンマ"
            << "button" << "1,2";
        // After the refusal the text is not selected, so it takes three Backspaces to remove
        // "1,2". The second attempt must succeed without another box, as storing() expects just
        // one for the whole gesture.
        QTest::newRow("stores after a refusal")
            << "a5" << QByteArray("a5")
            << "click a5; key Return; type 1,2; key Return; key Backspace; key Backspace; key Backspace; type 12; "
               "key Return"
            << QByteArray("12") << "カンマ" << "hyou" << "12";
    }

    void storing()
    {
        QFETCH(QString, cell);
        QFETCH(QByteArray, before);
        QFETCH(QString, gesture);
        QFETCH(QByteArray, after);
        QFETCH(QString, error);
        QFETCH(QString, focused);
        QFETCH(QString, edit);
        const auto [col, row] = cellAt(cell);
        // This names every cell, so the row's own text has to be put in afterwards. The gesture
        // then loads that text by selecting or opening the cell.
        startAtB3();
        if (QTest::currentTestFailed())
            return;
        ::setCell(*form, col, row, before);
        play(gesture);
        if (QTest::currentTestFailed())
            return;
        QCOMPARE(form->hyou->cell(col, row), after);
        QCOMPARE(changedCells(cell), QStringList());
        if (error.isEmpty()) {
            QCOMPARE(boxes, QStringList());
        } else {
            QCOMPARE(boxes.size(), 1);
            // The bars pin the caption and the icon number to the start of the entry, so the
            // message's own wording cannot satisfy this check.
            QVERIFY2(boxes[0].startsWith(QStringLiteral("Kelmora|%1|").arg(int(QMessageBox::Critical))), qPrintable(boxes[0]));
            QVERIFY2(boxes[0].contains(error), qPrintable(boxes[0]));
        }
        QCOMPARE(focus(), focused);
        const QString text = shown(form->Edit);
        // Compared by hand because a text can have 100,001 characters: the failure message gives
        // its length and the first 40 characters.
        QVERIFY2(text == edit, qPrintable(QStringLiteral("%1 characters: %2").arg(text.size()).arg(text.left(40))));
        QCOMPARE(current(), cell);
    }
};

// The class has Q_OBJECT in a .cpp file, so moc's output for it is included below, where the class
// is already fully declared.
KELMORA_TEST_MAIN(TestWindow)
#include "tst_window.moc"
