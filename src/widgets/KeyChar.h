#pragma once

#include <QChar>
#include <QKeyEvent>

// The character a key press types, as a control's OnKeyPress receives it:
// Return, keypad Enter and Ctrl+M are all 13; a key that types nothing is null.
inline QChar keyChar(const QKeyEvent *event)
{
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter
        || (event->key() == Qt::Key_M && event->modifiers() == Qt::ControlModifier))
        return QChar(13);
    const QString text = event->text();
    return text.isEmpty() ? QChar() : text.front();
}
