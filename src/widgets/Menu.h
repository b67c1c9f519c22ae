#pragma once

#include "widgets/Event.h"

#include <QAction>
#include <QKeySequence>
#include <QMenu>
#include <QMenuBar>

// One entry of a menu: a command, a separator ("-"), or a menu of its own.
// A shortcut works wherever the focus is inside the window.
class TMenuItem : public QAction
{
public:
    TMenuItem(const QString &caption, const QKeySequence &shortCut, QObject *parent)
        : QAction(caption == QLatin1String("-") ? QString() : caption, parent)
    {
        // A separator with a caption would show it as a heading.
        setSeparator(caption == QLatin1String("-"));
        setShortcut(shortCut);
        setShortcutContext(Qt::WindowShortcut);
        connect(this, &QAction::triggered, this, [this] { OnClick(); });
    }

    // Adds an entry to this item's menu; only the menu bar's items have one.
    TMenuItem *add(const QString &caption, const QKeySequence &shortCut = {})
    {
        auto *item = new TMenuItem(caption, shortCut, this);
        menu()->addAction(item);
        return item;
    }

    // A further key for the item; the menu shows only the first.
    void addSecondaryShortCut(const QKeySequence &shortCut) { setShortcuts(shortcuts() << shortCut); }

    TEvent<> OnClick;
    // For a menu of the menu bar: runs before the menu opens and before a key is
    // matched with its items' shortcuts, so that a handler can enable just the
    // items that can act now. Not on every turn of the event loop: asking the
    // clipboard what it holds may wait on the program that owns it.
    TEvent<> OnUpdate;
};

class QMainWindow;

// The window's menu bar.
class TMainMenu : public QMenuBar
{
public:
    explicit TMainMenu(QMainWindow *form);

    TMenuItem *add(const QString &caption);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void updateItems();
};
