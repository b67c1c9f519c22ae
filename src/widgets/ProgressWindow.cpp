/*
 * Shows the progress of work done on the calling thread, so the work itself must keep calling
 * step() for the window to live. start() only records the operation and its clock; the first
 * step() past the delay builds the dialog, and later ones update it and run the event loop. A
 * cancel comes back to the work as an exception out of step().
 */
#include "widgets/ProgressWindow.h"

#include "widgets/Application.h"
#include "io/Exceptions.h"

#include <QProgressDialog>

namespace {

// Shorter operations finish before a window could even be read.
constexpr qint64 ShowAfterMs = 500;
// Often enough for the window to follow the mouse, rarely enough to cost nothing.
constexpr qint64 EventsEveryMs = 30;
// QProgressDialog counts in int; sizes do not fit, per mille does.
constexpr int Steps = 1000;

} // namespace

ProgressWindow::ProgressWindow() = default;

ProgressWindow::~ProgressWindow() = default;

void ProgressWindow::start(const QString &text, qint64 size)
{
    finish();
    label = text;
    total = size;
    cancellable = true;
    started.start();
}

void ProgressWindow::setTotal(qint64 size)
{
    total = size;
    if (dialog)
        dialog->setMaximum(total > 0 ? Steps : 0);
}

void ProgressWindow::setLabel(const QString &text)
{
    label = text;
    if (dialog)
        dialog->setLabelText(label);
}

void ProgressWindow::setCancellable(bool on)
{
    cancellable = on;
}

// Before start() and after finish() the clock is invalid, so a step then does nothing.
void ProgressWindow::step(qint64 done)
{
    if (!started.isValid() || started.elapsed() < ShowAfterMs)
        return;
    if (!dialog) {
        dialog = std::make_unique<QProgressDialog>(label, QString(), 0, total > 0 ? Steps : 0,
                                                   QApplication::activeWindow());
        dialog->setWindowTitle(Application->Title);
        dialog->setWindowModality(Qt::ApplicationModal);
        // Left on, these would reset and hide the dialog as soon as the bar reached its maximum,
        // though work may remain.
        dialog->setAutoReset(false);
        dialog->setAutoClose(false);
        if (cancellable)
            dialog->setCancelButtonText(QStringLiteral("キャンセル"));
        dialog->show();
    } else if (sinceEvents.isValid() && sinceEvents.elapsed() < EventsEveryMs) {
        return;
    }
    // 300 of 1200 gives 250 of 1000 steps; a done beyond total stays at 1000. A total of 0 keeps
    // the range empty, which shows a busy bar.
    if (total > 0)
        dialog->setValue(int(qMin<qint64>(Steps, done * Steps / total)));
    QCoreApplication::processEvents();
    // Timed from after the events, so slow handling doesn't use up the pause.
    sinceEvents.start();
    if (cancellable && dialog->wasCanceled())
        throw EAbort();
}

void ProgressWindow::finish()
{
    dialog.reset();
    started.invalidate();
    sinceEvents.invalidate();
}
