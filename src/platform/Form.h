#pragma once

#include "Event.h"

#include <QMainWindow>
#include <QStringList>

// A fixed-size top-level window. The client area (below the menu bar) has
// exactly the designed size, and the user cannot resize it.
class TForm : public QMainWindow
{
public:
    struct Props
    {
        int left, top;
        int clientWidth, clientHeight;
        QString caption;
        QStringList fontFamilies;
        int fontPixelSize;
    };

    explicit TForm(const Props &props);

    // The client area that controls are placed on.
    QWidget *client() const { return centralWidget(); }

    TEvent<> OnCreate;

protected:
    // Fixes the window's size around the client area and menu bar, then runs
    // OnCreate; the form's constructor calls it once every component exists.
    void finishCreate();
};
