#pragma once

#include <QElapsedTimer>
#include <QString>

#include <memory>

class QProgressDialog;

// How far a long file operation has got. Once it has run for half a second it
// shows a progress window, kept responsive by step(); Cancel there makes the
// next step() throw EAbort. Without a widget application nothing is shown.
class Progress
{
public:
    Progress();
    ~Progress();
    Q_DISABLE_COPY_MOVE(Progress)

    void start(const QString &label, qint64 total);  // total 0 or less: unknown
    void setCancellable(bool cancellable);
    void step(qint64 done);
    void finish();

private:
    QString label;
    qint64 total = 0;
    bool cancellable = true;
    QElapsedTimer started;
    QElapsedTimer sinceEvents;
    std::unique_ptr<QProgressDialog> dialog;
};
