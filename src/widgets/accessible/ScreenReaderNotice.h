#pragma once

#include <QAccessible>
#include <QString>

class QWidget;

// Tells a screen reader of something that happened away from the keyboard
// focus, which a reader would not otherwise speak of: readers read a
// notification as it shows. Nothing is made while no reader listens.
class ScreenReaderNotice
{
public:
    explicit ScreenReaderNotice(QWidget *owner) : owner(owner) { }
    ~ScreenReaderNotice();
    ScreenReaderNotice(const ScreenReaderNotice &) = delete;
    ScreenReaderNotice &operator=(const ScreenReaderNotice &) = delete;

    void show(const QString &message);

private:
    QWidget *owner;
    QAccessible::Id id = 0;
};
