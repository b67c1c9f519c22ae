#pragma once

#include <QTest>
#include <QWidget>

// Shows a window and makes it the active one, as a window manager would (X11 without
// one activates nothing by itself); false when it did not become active.
[[nodiscard]] inline bool showAndActivate(QWidget &window)
{
    window.show();
    window.activateWindow();
    return QTest::qWaitForWindowActive(&window);
}
