// What the main window looks like: its menus, its cells and entry box, its icon.
#include "TestMain.h"

#include "Unit1.h"

#include <QMenu>

class TestAppearance : public QObject
{
    Q_OBJECT

private slots:
    void menuSeparatorIsAPlainLine()
    {
        TForm1 form;
        QMenu *menu = form.File1->menu();
        // The same menu built with Qt's own separator draws what a user expects.
        QMenu plain;
        plain.setFont(menu->font());
        for (QAction *action : menu->actions()) {
            if (action->isSeparator())
                plain.addSeparator();
            else
                plain.addAction(action->text())->setShortcut(action->shortcut());
        }
        plain.setFixedSize(menu->sizeHint());
        menu->setFixedSize(menu->sizeHint());
        QAction *plainSeparator = plain.actions().at(menu->actions().indexOf(form.N1));
        QCOMPARE(menu->grab(menu->actionGeometry(form.N1)).toImage(),
                 plain.grab(plain.actionGeometry(plainSeparator)).toImage());
    }

    void cellTextsAsShown_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("shown");
        QTest::newRow("5C is the yen sign") << QByteArray("\x5C" "1000") << u"¥1000"_qs;
        QTest::newRow("5C as a trail byte is part of a kanji") << QByteArray("\x95\x5C") << u"表"_qs;
        QTest::newRow("81 5F is the fullwidth backslash") << QByteArray("\x81\x5F") << u"\uFF3C"_qs;
    }

    // In the cell and in the entry box once the cell is chosen.
    void cellTextsAsShown()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, shown);
        TForm1 form;
        form.hyou->setCell(2, 3, bytes);
        const QModelIndex item = form.hyou->model()->index(2, 1);
        QCOMPARE(item.data().toString(), shown);
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        QTest::mouseClick(form.hyou->viewport(), Qt::LeftButton, {}, form.hyou->visualRect(item).center());
        QCOMPARE(form.Edit->text(), shown);
    }
};

KELMORA_TEST_MAIN(TestAppearance)
#include "tst_appearance.moc"
