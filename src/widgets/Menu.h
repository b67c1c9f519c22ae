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

    TEvent<> OnClick;
};

// The window's menu bar.
class TMainMenu : public QMenuBar
{
public:
    explicit TMainMenu(QMainWindow *form) : QMenuBar(form) { form->setMenuBar(this); }

    TMenuItem *add(const QString &caption)
    {
        auto *item = new TMenuItem(caption, {}, this);
        item->setMenu(new QMenu(this));
        addAction(item);
        return item;
    }
};
