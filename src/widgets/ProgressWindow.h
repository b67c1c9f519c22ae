#pragma once

#include "io/FileProgress.h"

#include <QElapsedTimer>

#include <memory>

class QProgressDialog;

// Once a file operation has run for half a second, a progress window over the
// active window, kept responsive by step(); Cancel there makes the next step()
// throw EAbort.
class ProgressWindow : public FileProgress
{
public:
    ProgressWindow();
    ~ProgressWindow() override;
    Q_DISABLE_COPY_MOVE(ProgressWindow)

    void start(const QString &label, qint64 total) override;
    void setTotal(qint64 total) override;
    void setLabel(const QString &label) override;
    void setCancellable(bool cancellable) override;
    void step(qint64 done) override;
    void finish() override;

private:
    QString label;
    qint64 total = 0;
    bool cancellable = true;
    QElapsedTimer started;
    QElapsedTimer sinceEvents;
    std::unique_ptr<QProgressDialog> dialog;
};
