#pragma once

#include <QString>

// How far a long file operation has got, for whoever shows it. The file layer
// reports through this alone; a widget application puts a window behind it.
// This class itself shows nothing, for a program with nowhere to show it.
class FileProgress
{
public:
    virtual ~FileProgress() = default;

    virtual void start(const QString & /*label*/, qint64 /*total*/) { }  // total 0 or less: unknown
    virtual void setTotal(qint64 /*total*/) { }
    virtual void setLabel(const QString & /*label*/) { }
    // Off where stopping part-way could not give back what was there before. A stop the user
    // asked for before it goes off is not lost: turning it off then throws EAbort.
    virtual void setCancellable(bool /*cancellable*/) { }
    // Called often; throws EAbort once the user has stopped a cancellable operation.
    virtual void step(qint64 /*done*/) { }
    virtual void finish() { }
};
