#include "widgets/Menu.h"

#include <QApplication>
#include <QMainWindow>

TMainMenu::TMainMenu(QMainWindow *form) : QMenuBar(form)
{
    form->setMenuBar(this);
    // A shortcut is looked up once the focused control has declined the key.
    qApp->installEventFilter(this);
}

TMenuItem *TMainMenu::add(const QString &caption)
{
    auto *item = new TMenuItem(caption, {}, this);
    item->setMenu(new QMenu(this));
    connect(item->menu(), &QMenu::aboutToShow, item, [item] { item->OnUpdate(); });
    addAction(item);
    return item;
}

bool TMainMenu::eventFilter(QObject *watched, QEvent *event)
{
    // The event climbs from the focused control to the window; once is enough.
    if (event->type() == QEvent::ShortcutOverride && watched == QApplication::focusWidget()
        && QApplication::focusWidget()->window() == window())
        updateItems();
    return false;
}

void TMainMenu::updateItems()
{
    for (QAction *action : actions())
        static_cast<TMenuItem *>(action)->OnUpdate();
}
