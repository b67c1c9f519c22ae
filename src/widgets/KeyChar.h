#pragma once

#include <QChar>
#include <QKeyEvent>

#include <algorithm>

// The character a key press types, as a control's OnKeyPress receives it:
// Return, keypad Enter and Ctrl+M are all 13, Escape 27; a key that types
// nothing is null.
inline QChar keyChar(const QKeyEvent *event)
{
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter
        || (event->key() == Qt::Key_M && event->modifiers() == Qt::ControlModifier))
        return QChar(13);
    if (event->key() == Qt::Key_Escape)
        return QChar(27);
    const QString text = event->text();
    return text.isEmpty() ? QChar() : text.front();
}

// Whether a key press is text to type: characters, none of them a control
// character, with no modifier but Shift (and the keypad's).
inline bool typesText(const QKeyEvent *event)
{
    const QString text = event->text();
    return !text.isEmpty() && !(event->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier))
           && std::none_of(text.begin(), text.end(), [](QChar c) { return c.category() == QChar::Other_Control; });
}
