// The main window as a screen reader meets it: names, the entry box's text
// read and changed through Qt's accessibility interfaces, and what a reader
// hears as cells are stored and the current cell moves.
#include "TableCells.h"
#include "ShowAndActivate.h"
#include "TestMain.h"

#include "Unit1.h"

#include <QAccessible>
#include <QClipboard>
#include <QGuiApplication>
#include <QMetaEnum>
#include <QPushButton>
#include <QTimer>

#include <algorithm>
#include <functional>
#include <memory>
#include <utility>

namespace {

// What a reader was told, in order: "Focus c5 text / 5行目 落札者ID" for a cell, its
// name and description, "Focus 落札商品の表" for anything else; only the events that
// say where the user is, what a cell holds, or where the text cursor is.
QStringList heard;

void hear(QAccessibleEvent *event)
{
    const QAccessible::Event type = event->type();
    if (type == QAccessible::ObjectShow && event->accessibleInterface()->role() == QAccessible::Notification) {
        heard << QStringLiteral("Notification ") + event->accessibleInterface()->text(QAccessible::Name);
        return;
    }
    if (type != QAccessible::Focus && type != QAccessible::NameChanged && type != QAccessible::ActiveDescendantChanged
        && type != QAccessible::TextCaretMoved && type != QAccessible::TextSelectionChanged)
        return;
    QAccessibleInterface *target = event->accessibleInterface();
    QString place = target->text(QAccessible::Name);
    if (QAccessibleTableCellInterface *cell = target->tableCellInterface())
        place = QChar(u'a' + cell->columnIndex()) + QString::number(cell->rowIndex() + 1) + u' ' + place + QStringLiteral(" / ")
                + target->text(QAccessible::Description);
    heard << QString::fromLatin1(QMetaEnum::fromType<QAccessible::Event>().valueToKey(type)) + u' ' + place;
}

// The names of the window's objects that say they have the keyboard focus.
QStringList focusedIn(QAccessibleInterface *node)
{
    QStringList focused;
    if (node->state().focused)
        focused << node->text(QAccessible::Name);
    for (int child = 0; child < node->childCount(); ++child)
        focused << focusedIn(node->child(child));
    return focused;
}

// The last thing heard of a kind.
QString lastHeard(const QString &type)
{
    for (qsizetype i = heard.size() - 1; i >= 0; --i) {
        if (heard[i].startsWith(type + u' '))
            return heard[i];
    }
    return {};
}

} // namespace

// Qt tells a reader nothing until a platform bridge turns accessibility on.
#define SKIP_UNLESS_ACCESSIBILITY_ON()                                                                                 \
    if (!QAccessible::isActive())                                                                                      \
        QSKIP("Qt's accessibility is off: it comes on with an AT-SPI bus on an X display "                           \
              "(on-virtual-display.sh --accessibility-bus starts both where Xvfb and at-spi2-core are installed)")

class TestAccessibility : public QObject
{
    Q_OBJECT

    std::unique_ptr<TForm1> form;

    // A shown window whose current cell is c5, the focus on the grid, nothing heard.
    void showAtC5()
    {
        form = std::make_unique<TForm1>();
        QVERIFY(showAndActivate(*form));
        TStringGrid *grid = form->hyou;
        QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, grid->visualRect(grid->model()->index(4, 2)).center());
        QCOMPARE(QApplication::focusWidget(), grid);
        QCoreApplication::processEvents();
        heard.clear();
    }

private slots:
    void initTestCase()
    {
        QAccessible::installUpdateHandler(hear);
        // Qt's AT-SPI bridge asks the bus whether a reader is there, and turns on when it answers.
        if (QGuiApplication::platformName() == u"xcb" && !QTest::qWaitFor([] { return QAccessible::isActive(); }))
            qWarning("No answer from the accessibility bus");
    }

    void cleanupTestCase() { QAccessible::installUpdateHandler(nullptr); }

    void cleanup() { form.reset(); }

    // Stored with Enter, the text is announced in its cell, where the focus is again.
    void storingAnnouncesTheCell()
    {
        SKIP_UNLESS_ACCESSIBILITY_ON();
        showAtC5();
        QTest::keyClick(form->hyou, Qt::Key_Return);
        QTest::keyClicks(form->Edit, "sold");
        QTest::keyClick(form->Edit, Qt::Key_Return);
        QCOMPARE(QApplication::focusWidget(), form->hyou);
        QTRY_COMPARE(lastHeard("Focus"), "Focus c5 sold / 5行目 落札者ID");
    }

    // The window opens with the focus on the table: its current cell is the place to start from.
    void startingAnnouncesTheCurrentCell()
    {
        SKIP_UNLESS_ACCESSIBILITY_ON();
        heard.clear();
        form = std::make_unique<TForm1>();
        QVERIFY(showAndActivate(*form));
        QTRY_COMPARE(lastHeard("Focus"), "Focus a1  / 1行目 商品名 空白");
    }

    // Enter takes the user into the entry box: the reader names the box before it reads
    // the selected text, or it takes the box as already announced and says nothing of it.
    void enteringTheBoxAnnouncesItFirst()
    {
        SKIP_UNLESS_ACCESSIBILITY_ON();
        showAtC5();
        ::setCell(*form, 3, 5, "boxed");
        QTest::keyClick(form->hyou, Qt::Key_Return);
        QCOMPARE(QApplication::focusWidget(), form->Edit);
        const auto first = std::ranges::find_if(heard, [](const QString &told) { return told.endsWith("セルの内容"); });
        QVERIFY2(first != heard.end(), qPrintable(heard.join(u" | ")));
        QCOMPARE(*first, "Focus セルの内容");
    }

    // The button keeps the focus when it stores: the stored cell is read out, but only the
    // button says it has the focus, or a reader takes the cell as focused and moves there.
    void storingWithTheButton_data()
    {
        QTest::addColumn<bool>("click");
        QTest::newRow("Space") << false;
        QTest::newRow("click") << true;
    }

    void storingWithTheButton()
    {
        QFETCH(bool, click);
        SKIP_UNLESS_ACCESSIBILITY_ON();
        showAtC5();
        form->Edit->setText("sold");
        form->button->setFocus(Qt::TabFocusReason);
        heard.clear();
        if (click)
            QTest::mouseClick(form->button, Qt::LeftButton);
        else
            QTest::keyClick(form->button, Qt::Key_Space);
        QCOMPARE(form->hyou->cell(3, 5), "sold");
        QCOMPARE(QApplication::focusWidget(), form->button);
        QCOMPARE(focusedIn(QAccessible::queryAccessibleInterface(form.get())), QStringList{"入力"});
        QTRY_VERIFY2(heard.contains("Notification 5行目 落札者ID sold"), qPrintable(heard.join(u" | ")));
    }

    // Qt calls every message box an alert, which a reader speaks as a warning.
    void boxesThatTellAreDialogs_data()
    {
        QTest::addColumn<QString>("box");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("start");
        QTest::newRow("an error") << "error" << "エラー" << "カンマ";
        QTest::newRow("the version") << "version" << "Kelmora" << "Kelmora(Yahoo!Auctions用)";
    }

    void boxesThatTellAreDialogs()
    {
        QFETCH(QString, box);
        QFETCH(QString, name);
        QFETCH(QString, start);
        showAtC5();
        form->Edit->setText("a,b");
        QString role, shownName, description;
        QTimer::singleShot(0, [&] {
            QTRY_VERIFY(QApplication::activeModalWidget());
            QAccessibleInterface *shown = QAccessible::queryAccessibleInterface(QApplication::activeModalWidget());
            role = QString::fromLatin1(QMetaEnum::fromType<QAccessible::Role>().valueToKey(shown->role()));
            shownName = shown->text(QAccessible::Name);
            description = shown->text(QAccessible::Description);
            QTest::keyClick(QApplication::activeModalWidget(), Qt::Key_Return);
        });
        if (box == "error")
            QTest::keyClick(form->Edit, Qt::Key_Return);
        else
            form->V1->trigger();
        QCOMPARE(role, "Dialog");
        QCOMPARE(shownName, name);
        QVERIFY2(description.startsWith(start), qPrintable(description));
    }

    // A reader that keeps the cells' names learns of every changed one.
    void storedCellTellsItsNewName_data()
    {
        QTest::addColumn<QString>("store");
        QTest::newRow("Enter in the entry box") << "Enter";
        QTest::newRow("the button") << "button";
    }

    void storedCellTellsItsNewName()
    {
        QFETCH(QString, store);
        SKIP_UNLESS_ACCESSIBILITY_ON();
        showAtC5();
        form->Edit->setText("sold");
        if (store == u"Enter")
            QTest::keyClick(form->Edit, Qt::Key_Return);
        else
            QTest::mouseClick(form->button, Qt::LeftButton);
        QCOMPARE(form->hyou->cell(3, 5), "sold");
        QVERIFY2(heard.contains("NameChanged c5 sold / 5行目 落札者ID"), qPrintable(heard.join(u" | ")));
    }

    // The cells a paste, a delete or an undo changed tell their new names; an undo
    // that moves the current cell to them says so.
    void editedCellsTellTheirNewNames_data()
    {
        QTest::addColumn<QString>("command");
        QTest::addColumn<QStringList>("names");
        QTest::newRow("paste") << "paste"
                               << QStringList {"NameChanged c5 x / 5行目 落札者ID", "NameChanged d5 y / 5行目 落札者メールアドレス"};
        QTest::newRow("delete") << "delete" << QStringList {"NameChanged c5  / 5行目 落札者ID 空白"};
        QTest::newRow("undo") << "undo"
                              << QStringList {"NameChanged a1  / 1行目 商品名 空白",
                                              "ActiveDescendantChanged a1  / 1行目 商品名 空白"};
    }

    void editedCellsTellTheirNewNames()
    {
        QFETCH(QString, command);
        QFETCH(QStringList, names);
        SKIP_UNLESS_ACCESSIBILITY_ON();
        showAtC5();
        ::setCell(*form, 3, 5, "old");
        QGuiApplication::clipboard()->setText("x\ty");
        if (command == u"undo") {
            form->hyou->select(QRect(1, 1, 1, 1));
            QTest::keyClick(form->hyou, Qt::Key_V, Qt::ControlModifier);
            form->hyou->select(QRect(3, 5, 1, 1));
            heard.clear();
            QTest::keyClick(form->hyou, Qt::Key_Z, Qt::ControlModifier);
        } else {
            QTest::keyClick(form->hyou, command == u"paste" ? Qt::Key_V : Qt::Key_Delete,
                            command == u"paste" ? Qt::ControlModifier : Qt::NoModifier);
        }
        for (const QString &name : names)
            QVERIFY2(heard.contains(name), qPrintable(heard.join(u" | ")));
    }

    // The find box's result reaches a reader: where the text was found, or that it was not.
    void findResultIsHeard_data()
    {
        QTest::addColumn<QString>("sought");
        QTest::addColumn<QString>("result");
        QTest::newRow("found") << "sold" << "NameChanged 7 行目の「落札者ID」";
        QTest::newRow("not found") << "xyz" << "NameChanged 見つかりません";
    }

    void findResultIsHeard()
    {
        QFETCH(QString, sought);
        QFETCH(QString, result);
        SKIP_UNLESS_ACCESSIBILITY_ON();
        showAtC5();
        ::setCell(*form, 3, 7, "sold");
        QTest::keyClick(form->hyou, Qt::Key_F, Qt::ControlModifier);
        QWidget *box = QApplication::focusWidget();
        QTRY_COMPARE(lastHeard("Focus"), "Focus 検索する文字列");
        QTest::keyClicks(box, sought);
        QTest::keyClick(box, Qt::Key_Return);
        QVERIFY2(heard.contains(result), qPrintable(heard.join(u" | ")));
        // A reader speaks of the control it is in, and reads a notification as it shows.
        QCOMPARE(box->accessibleDescription(), result.section(u' ', 1));
        QVERIFY2(heard.contains("Notification " + result.section(u' ', 1)), qPrintable(heard.join(u" | ")));
        // The keyboard stays in the box, and so does the reader.
        QCOMPARE(lastHeard("Focus"), "Focus 検索する文字列");
    }

    void movingTellsTheNewCell_data()
    {
        QTest::addColumn<int>("key");
        QTest::addColumn<QString>("cell");
        QTest::newRow("down") << int(Qt::Key_Down) << "c6";
        QTest::newRow("right") << int(Qt::Key_Right) << "d5";
        QTest::newRow("to the row's start") << int(Qt::Key_Home) << "a5";
        QTest::newRow("into an empty cell") << int(Qt::Key_Up) << "c4";
    }

    void movingTellsTheNewCell()
    {
        QFETCH(int, key);
        QFETCH(QString, cell);
        SKIP_UNLESS_ACCESSIBILITY_ON();
        showAtC5();
        ::setCell(*form, form->hyou->col() + 1, 5, "d5");
        ::setCell(*form, form->hyou->col(), 6, "c6");
        ::setCell(*form, 1, 5, "a5");
        QTest::keyClick(form->hyou, Qt::Key(key));
        static const QStringList headers {"商品名", "落札価格", "落札者ID", "落札者メールアドレス"};
        const QString text = cell == u"c4" ? QString() : cell;
        const QString told = cell + u' ' + text + " / " + cell.mid(1) + "行目 " + headers.at(cell.at(0).unicode() - u'a')
                             + (text.isEmpty() ? " 空白" : "");
        QCOMPARE(lastHeard("ActiveDescendantChanged"), "ActiveDescendantChanged " + told);
        // Qt's own announcement, as before.
        QCOMPARE(lastHeard("Focus"), "Focus " + told);
    }

    void namesAndRoles_data()
    {
        QTest::addColumn<QString>("control");
        QTest::addColumn<int>("role");
        QTest::addColumn<QString>("name");
        QTest::newRow("table") << "hyou" << int(QAccessible::Table) << "落札商品の表";
        QTest::newRow("entry box") << "Edit" << int(QAccessible::EditableText) << "セルの内容";
        QTest::newRow("button: its caption") << "button" << int(QAccessible::Button) << "入力";
        // A frame would be a window of its own to a reader.
        QTest::newRow("find box: a group in the window") << "DFind" << int(QAccessible::Grouping) << "検索";
    }

    void namesAndRoles()
    {
        QFETCH(QString, control);
        QFETCH(int, role);
        QFETCH(QString, name);
        TForm1 form;
        QWidget *widget = control == "hyou"    ? static_cast<QWidget *>(form.hyou)
                          : control == "Edit"  ? static_cast<QWidget *>(form.Edit)
                          : control == "DFind" ? static_cast<QWidget *>(form.DFind)
                                               : form.button;
        QAccessibleInterface *accessible = QAccessible::queryAccessibleInterface(widget);
        QVERIFY(accessible);
        QCOMPARE(int(accessible->role()), role);
        QCOMPARE(accessible->text(QAccessible::Name), name);
    }

    // A reader names the key beside each menu item: the shortcut where there is one, else the
    // underlined letter, which Qt gives with Alt as for a menu bar's item, as in its own menus.
    void menuItemsTellTheirKeys_data()
    {
        QTest::addColumn<QString>("item");
        QTest::addColumn<QString>("key");
        QTest::newRow("save: its shortcut") << "セーブ(S)" << "Ctrl+S";
        QTest::newRow("load: its shortcut") << "ロード(L)" << "Ctrl+L";
        QTest::newRow("quit: its letter") << "終了(X)" << "Alt+X";
        QTest::newRow("a menu of the bar: its letter") << "ヘルプ(H)" << "Alt+H";
        QTest::newRow("the edit menu: its letter") << "編集(E)" << "Alt+E";
        QTest::newRow("undo: its shortcut") << "元に戻す(U)" << "Ctrl+Z";
        QTest::newRow("delete: its key") << "削除(L)" << "Del";
        QTest::newRow("find: its shortcut") << "検索(F)..." << "Ctrl+F";
        QTest::newRow("find next: its key") << "次を検索(N)" << "F3";
    }

    void menuItemsTellTheirKeys()
    {
        QFETCH(QString, item);
        QFETCH(QString, key);
        TForm1 form;
        QStringList found;
        const std::function<void(QAccessibleInterface *)> search = [&](QAccessibleInterface *node) {
            if (node->role() == QAccessible::MenuItem && node->text(QAccessible::Name) == item)
                found << node->text(QAccessible::Accelerator);
            for (int child = 0; child < node->childCount(); ++child)
                search(node->child(child));
        };
        search(QAccessible::queryAccessibleInterface(form.MainMenu1));
        QCOMPARE(found, QStringList{key});
    }

    // The entry box says which cell Enter stores its text in, wherever the current cell goes.
    void entryBoxNamesItsCell_data()
    {
        QTest::addColumn<QString>("gesture");
        QTest::addColumn<QString>("description");
        QTest::newRow("at start") << QString() << "1 行目の「商品名」に入力します";
        QTest::newRow("after a move") << "Down" << "2 行目の「商品名」に入力します";
        QTest::newRow("after a find") << "find" << "7 行目の「落札者ID」に入力します";
    }

    void entryBoxNamesItsCell()
    {
        QFETCH(QString, gesture);
        QFETCH(QString, description);
        form = std::make_unique<TForm1>();
        QVERIFY(showAndActivate(*form));
        ::setCell(*form, 3, 7, "sold");
        if (gesture == u"Down") {
            QTest::keyClick(form->hyou, Qt::Key_Down);
        } else if (gesture == u"find") {
            QTest::keyClick(form->hyou, Qt::Key_F, Qt::ControlModifier);
            QTest::keyClicks(QApplication::focusWidget(), "sold");
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        }
        QCOMPARE(QAccessible::queryAccessibleInterface(form->Edit)->text(QAccessible::Description), description);
    }

    void buttonExplainsItself()
    {
        TForm1 form;
        const QString description = QAccessible::queryAccessibleInterface(form.button)->text(QAccessible::Description);
        QVERIFY2(description.contains("セル"), qPrintable(description));
    }

    void readingTheEntryBox()
    {
        TForm1 form;
        form.Edit->setText("price 1000. sold");
        QAccessibleInterface *accessible = QAccessible::queryAccessibleInterface(form.Edit);
        QAccessibleTextInterface *text = accessible->textInterface();
        QVERIFY(text);
        QCOMPARE(text->characterCount(), 16);
        QCOMPARE(text->text(0, 5), "price");
        QCOMPARE(text->cursorPosition(), 16);
        QCOMPARE(accessible->text(QAccessible::Value), "price 1000. sold");

        int start = -1, end = -1;
        QCOMPARE(text->textAtOffset(7, QAccessible::WordBoundary, &start, &end), "1000");
        QCOMPARE(std::pair(start, end), std::pair(6, 10));
        QCOMPARE(text->textBeforeOffset(7, QAccessible::WordBoundary, &start, &end), " ");
        QCOMPARE(text->textAfterOffset(7, QAccessible::WordBoundary, &start, &end), ".");
        QCOMPARE(text->textAtOffset(3, QAccessible::CharBoundary, &start, &end), "c");
        QCOMPARE(text->textAtOffset(3, QAccessible::LineBoundary, &start, &end), "price 1000. sold");
        QCOMPARE(std::pair(start, end), std::pair(0, 16));

        text->setSelection(0, 6, 10);
        QCOMPARE(form.Edit->selectedText(), "1000");
        QCOMPARE(text->selectionCount(), 1);
        text->selection(0, &start, &end);
        QCOMPARE(std::pair(start, end), std::pair(6, 10));
        text->setCursorPosition(2);
        QCOMPARE(form.Edit->cursorPosition(), 2);
        QCOMPARE(text->selectionCount(), 0);
    }

    // A reader asks around a place; it never gets the whole text but where it is one line.
    void readingAHugeText()
    {
        TForm1 form;
        const QString huge = QString(3'000'000, u'x') + " end";
        form.Edit->setText(huge);
        QAccessibleTextInterface *text = QAccessible::queryAccessibleInterface(form.Edit)->textInterface();
        QCOMPARE(text->characterCount(), 3'000'004);
        int start = -1, end = -1;
        QCOMPARE(text->textAtOffset(3'000'002, QAccessible::WordBoundary, &start, &end), "end");
        QCOMPARE(text->textAtOffset(10, QAccessible::CharBoundary, &start, &end), "x");
        QCOMPARE(text->textAtOffset(10, QAccessible::LineBoundary, &start, &end).size(), huge.size());
        // The box shows the end, where its cursor is.
        QVERIFY(!text->characterRect(3'000'003).isEmpty());
        QVERIFY(text->characterRect(0).isNull());
    }

    void changingTheEntryBox()
    {
        TForm1 form;
        form.Edit->setText("abc");
        QAccessibleEditableTextInterface *edit = QAccessible::queryAccessibleInterface(form.Edit)->editableTextInterface();
        QVERIFY(edit);
        edit->insertText(3, "de");
        QCOMPARE(form.Edit->text(), "abcde");
        edit->deleteText(0, 1);
        QCOMPARE(form.Edit->text(), "bcde");
        edit->replaceText(1, 3, "X");
        QCOMPARE(form.Edit->text(), "bXe");
        // A change a reader makes is a step the user can undo.
        form.Edit->undo();
        QCOMPARE(form.Edit->text(), "bcde");
    }
};

KELMORA_TEST_MAIN(TestAccessibility)
#include "tst_accessibility.moc"
