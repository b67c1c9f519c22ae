#pragma once

#include "widgets/Event.h"
#include "widgets/filework/FileWork.h"

#include <QMainWindow>
#include <QStringList>

// A fixed-size top-level window. The client area (below the menu bar) has
// exactly the designed size, and the user cannot resize it. Left and top place
// the outer frame, title bar included; a window that would not fit on the
// screen it opens on moves just enough to fit (top-left on the screen when it
// is larger than the screen).
class TForm : public QMainWindow
{
public:
    struct Props
    {
        int left, top;
        int clientWidth, clientHeight;
        QString caption;
        // A resource folder holding the window's icon at several sizes.
        QString icon;
        QStringList fontFamilies;
        int fontPixelSize;
    };

    explicit TForm(const Props &props);

    void setVisible(bool visible) override;

    // The client area that controls are placed on.
    QWidget *client() const { return centralWidget(); }
    // The control that has the keyboard, or had it last while a menu or another
    // window has it.
    QWidget *ActiveControl() const { return focusWidget(); }

    // Whether the form may close: OnCloseQuery's answer, no when it lets an exception
    // out. The close box, close() and the end of the desktop session ask it.
    bool CloseQuery();
    // Closes the form without asking again, once CloseQuery has said yes.
    void closeQueried();

    // Runs work that reads or writes files beside the form, which waits for it (see FileWork).
    void RunFileWork(const std::function<void(FileProgress &)> &what) { work.run(what); }
    // The form's file work, for what must wait for it: the end of the session, a request to end.
    FileWork &fileWork() { return work; }

    TEvent<> OnCreate;
    // Runs each time the program shows the form, once it is on screen, so that a box
    // it opens stands over the form.
    TEvent<> OnShow;
    // Runs before the form closes; a handler that sets CanClose to false keeps it open.
    TEvent<bool &> OnCloseQuery;
    // Files (or folders) dropped on the window, by their names. It runs once the drop
    // is over, so that the program it came from is not kept waiting by a box it opens.
    TEvent<const QStringList &> OnDropFiles;

protected:
    void showEvent(QShowEvent *event) override;
    void moveEvent(QMoveEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    void dragEnterEvent(QDragEnterEvent *event) override;
    void dragMoveEvent(QDragMoveEvent *event) override;
    void dropEvent(QDropEvent *event) override;

    // Fixes the window's size around the client area and menu bar, then runs
    // OnCreate; the form's constructor calls it once every component exists.
    void finishCreate();

private:
    void fitFrame();
    // Where the frame goes: the designed place, moved just enough to fit the
    // frame as far as its size is known.
    QPoint fittedPlace() const;

    FileWork work { this };
    const QPoint designedPlace;
    // Until the window has its frame, whose size is only known then.
    bool awaitingFrame = true;
    bool closeAgreed = false;
};

// Where a frame goes so that as much of it as can be is inside area, moved as
// little as possible.
QPoint fitInside(const QRect &frame, const QRect &area);
