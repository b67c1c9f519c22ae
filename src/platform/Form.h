#pragma once

#include "Event.h"

#include <QMainWindow>
#include <QStringList>

// Where a control stands in its form's client area.
struct TBounds
{
    int left, top, width, height;
};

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
    // Runs each time the program shows the form, once it is on screen, so that a box
    // it opens stands over the form.
    TEvent<> OnShow;

protected:
    // Fixes the window's size around the client area and menu bar, then runs
    // OnCreate; the form's constructor calls it once every component exists.
    void finishCreate();

    void showEvent(QShowEvent *event) override;
};

void place(QWidget *control, const TBounds &bounds);
