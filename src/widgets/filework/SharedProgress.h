#pragma once

#include "io/FileProgress.h"

#include <QMutex>
#include <QString>

// Progress that a file operation on a worker thread reports and the window's
// thread reads: the window's Cancel reaches the operation through it.
class SharedProgress final : public FileProgress
{
public:
    struct State
    {
        QString label;
        qint64 total = 0;       // 0 or less: unknown
        qint64 done = 0;
        bool cancellable = true;
        bool stopping = false;  // Cancel was pressed while it was allowed
    };

    // The operation's side.
    void start(const QString &label, qint64 total) override;
    void setTotal(qint64 total) override;
    void setLabel(const QString &label) override;
    // Turning Cancel off throws EAbort instead when the user has already pressed it.
    void setCancellable(bool cancellable) override;
    void step(qint64 done) override;

    // The window's side.
    State state() const;
    void cancel();              // only while Cancel is allowed

private:
    mutable QMutex mutex;
    State current;
};
