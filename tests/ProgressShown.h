#pragma once

#include "widgets/filework/ProgressWindow.h"

#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QTimer>

// The progress window on show, if any.
inline ProgressWindow *shownProgress()
{
    for (QWidget *widget : QApplication::topLevelWidgets()) {
        if (auto *window = dynamic_cast<ProgressWindow *>(widget); window && window->isVisible())
            return window;
    }
    return nullptr;
}

// What the progress window says.
inline QString progressText(const ProgressWindow &window)
{
    const QLabel *label = window.findChild<QLabel *>();
    return label ? label->text() : QString();
}

// Its Cancel button, when it offers one.
inline QPushButton *offeredCancel(const ProgressWindow &window)
{
    QPushButton *button = window.findChild<QPushButton *>();
    return button && button->isVisible() ? button : nullptr;
}

// Presses Cancel on every progress window shown while it lives.
class CancelProgress
{
public:
    CancelProgress()
    {
        QObject::connect(&timer, &QTimer::timeout, [] {
            if (ProgressWindow *window = shownProgress()) {
                if (QPushButton *cancel = offeredCancel(*window))
                    cancel->click();
            }
        });
        timer.start(50);
    }

private:
    QTimer timer;
};
