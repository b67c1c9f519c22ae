/*
 * One mutex guards the state a worker reports and a window reads; Cancel travels back as a flag
 * that step and setCancellable turn into EAbort.
 */
#include "widgets/filework/SharedProgress.h"

#include "base/Exceptions.h"

void SharedProgress::start(const QString &label, qint64 total)
{
    const QMutexLocker locker(&mutex);
    current.label = label;
    current.total = total;
    current.done = 0;
    current.cancellable = true;
}

void SharedProgress::setTotal(qint64 total)
{
    const QMutexLocker locker(&mutex);
    current.total = total;
}

void SharedProgress::setLabel(const QString &label)
{
    const QMutexLocker locker(&mutex);
    current.label = label;
}

void SharedProgress::setCancellable(bool cancellable)
{
    const QMutexLocker locker(&mutex);
    // Checked and changed under one lock: a Cancel either lands first and throws here, or finds
    // cancellable false and does nothing.
    if (!cancellable && current.stopping)
        throw EAbort();
    current.cancellable = cancellable;
}

void SharedProgress::step(qint64 done)
{
    const QMutexLocker locker(&mutex);
    current.done = done;
    if (current.stopping)
        throw EAbort();
}

SharedProgress::State SharedProgress::state() const
{
    const QMutexLocker locker(&mutex);
    // Copied before the lock is released, so the fields belong together.
    return current;
}

void SharedProgress::cancel()
{
    const QMutexLocker locker(&mutex);
    if (current.cancellable)
        current.stopping = true;
}
