// The main window as a screen reader meets it: names, the entry box's text
// read and changed through Qt's accessibility interfaces, and what a reader
// hears as cells are stored and the current cell moves.
#include "ShowAndActivate.h"
#include "TestMain.h"

#include "Unit1.h"

#include <QAccessible>
#include <QGuiApplication>
#include <QMetaEnum>
#include <QPushButton>

#include <functional>
#include <memory>
#include <utility>

namespace {

// What a reader was told, in order: "Focus c5 text" for a cell, "Focus 落札商品の表"
// for anything else; only the events that say where the user is or what a cell holds.
QStringList heard;

void hear(QAccessibleEvent *event)
{
    const QAccessible::Event type = event->type();
    if (type != QAccessible::Focus && type != QAccessible::NameChanged && type != QAccessible::ActiveDescendantChanged)
        return;
    QAccessibleInterface *target = event->accessibleInterface();
    QString place = target->text(QAccessible::Name);
    if (QAccessibleTableCellInterface *cell = target->tableCellInterface())
        place = QChar(u'a' + cell->columnIndex()) + QString::number(cell->rowIndex() + 1) + u' ' + place;
    heard << QString::fromLatin1(QMetaEnum::fromType<QAccessible::Event>().valueToKey(type)) + u' ' + place;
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
        QTRY_COMPARE(lastHeard("Focus"), "Focus c5 sold");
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
        QVERIFY2(heard.contains("NameChanged c5 sold"), qPrintable(heard.join(u" | ")));
    }

    void movingTellsTheNewCell_data()
    {
        QTest::addColumn<int>("key");
        QTest::addColumn<QString>("cell");
        QTest::newRow("down") << int(Qt::Key_Down) << "c6";
        QTest::newRow("right") << int(Qt::Key_Right) << "d5";
        QTest::newRow("to the row's start") << int(Qt::Key_Home) << "a5";
    }

    void movingTellsTheNewCell()
    {
        QFETCH(int, key);
        QFETCH(QString, cell);
        SKIP_UNLESS_ACCESSIBILITY_ON();
        showAtC5();
        form->hyou->setCell(form->hyou->col() + 1, 5, "d5");
        form->hyou->setCell(form->hyou->col(), 6, "c6");
        form->hyou->setCell(1, 5, "a5");
        QTest::keyClick(form->hyou, Qt::Key(key));
        QCOMPARE(lastHeard("ActiveDescendantChanged"), "ActiveDescendantChanged " + cell + u' ' + cell);
        // Qt's own announcement, as before.
        QCOMPARE(lastHeard("Focus"), "Focus " + cell + u' ' + cell);
    }

    void namesAndRoles_data()
    {
        QTest::addColumn<QString>("control");
        QTest::addColumn<int>("role");
        QTest::addColumn<QString>("name");
        QTest::newRow("table") << "hyou" << int(QAccessible::Table) << "落札商品の表";
        QTest::newRow("entry box") << "Edit" << int(QAccessible::EditableText) << "セルの内容";
        QTest::newRow("button: its caption") << "button" << int(QAccessible::Button) << "入力";
    }

    void namesAndRoles()
    {
        QFETCH(QString, control);
        QFETCH(int, role);
        QFETCH(QString, name);
        TForm1 form;
        QWidget *widget = control == "hyou" ? static_cast<QWidget *>(form.hyou)
                          : control == "Edit" ? static_cast<QWidget *>(form.Edit)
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
