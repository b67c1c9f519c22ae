#pragma once

#include "io/FileProgress.h"

#include <QList>

#include <functional>

class QWidget;

// Runs work, which reads or writes files, on a worker thread while the
// application waits for it: nothing the user does reaches its windows, menus or
// shortcuts meanwhile, and a close waits. After half a second a progress window
// shows what the work reports to its FileProgress and offers Cancel where the
// work allows it. What work throws is thrown here. A window owns one, and so
// knows whether its work runs.
class FileWork
{
public:
    // The progress window stands over the active window, or over owner when none is.
    explicit FileWork(QWidget *owner);
    Q_DISABLE_COPY_MOVE(FileWork)

    void run(const std::function<void(FileProgress &)> &work);

    // Returns once no work runs, the application answering meanwhile: for what must not cut a
    // save short, such as the end of the desktop session.
    void wait();

    // Calls end once no work runs (at once when none does), stopping meanwhile what Cancel
    // would stop: for a request to end the program, which must not cut a save short either.
    void endAfter(std::function<void()> end);

private:
    struct Running;

    bool runs() const;

    QWidget *const owner;
    // Work under way, innermost last: a question the end of the session asks may save.
    QList<Running *> running;
    std::function<void()> ending;
};
