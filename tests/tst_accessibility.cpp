// The main window as a screen reader meets it: names, and the entry box's text
// read and changed through Qt's accessibility interfaces.
#include "TestMain.h"

#include "Unit1.h"

#include <QAccessible>

#include <utility>

class TestAccessibility : public QObject
{
    Q_OBJECT

private slots:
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
