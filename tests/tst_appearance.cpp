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
};

KELMORA_TEST_MAIN(TestAppearance)
#include "tst_appearance.moc"
