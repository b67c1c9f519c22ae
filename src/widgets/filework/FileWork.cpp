#include "widgets/filework/FileWork.h"

#include "widgets/Application.h"
#include "widgets/filework/ProgressWindow.h"
#include "widgets/filework/SharedProgress.h"

#include <QCloseEvent>
#include <QEventLoop>
#include <QPointer>
#include <QThread>
#include <QTimer>
#include <QWindow>

#include <exception>
#include <memory>

namespace {

// Shorter operations finish before a window could even be read.
constexpr int ShowAfterMs = 500;

// The work running now, if any.
QPointer<QThread> running;

bool isUserInput(QEvent::Type type)
{
    switch (type) {
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
    case QEvent::ShortcutOverride:
    case QEvent::Shortcut:
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::NonClientAreaMouseButtonPress:
    case QEvent::NonClientAreaMouseButtonRelease:
    case QEvent::NonClientAreaMouseButtonDblClick:
    case QEvent::Wheel:
    case QEvent::ContextMenu:
    case QEvent::InputMethod:
    case QEvent::TouchBegin:
    case QEvent::TouchUpdate:
    case QEvent::TouchEnd:
    case QEvent::TabletPress:
    case QEvent::DragEnter:
    case QEvent::DragMove:
    case QEvent::Drop:
    case QEvent::Close:
        return true;
    default:
        return false;
    }
}

// Keeps what the user does from the windows open when the work began, until it has ended:
// the progress window, and a question the end of the session asks, are newer. A modal window
// alone would not do: it shows only after a while, and is modal only while shown.
class InputHeld : public QObject
{
public:
    InputHeld()
    {
        for (QWidget *window : QApplication::topLevelWidgets())
            held.append(window);
        qApp->installEventFilter(this);
    }
    ~InputHeld() override { qApp->removeEventFilter(this); }
    Q_DISABLE_COPY_MOVE(InputHeld)

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (!isUserInput(event->type()) || !isHeld(watched))
            return false;
        if (event->type() == QEvent::Close)
            event->ignore();
        return true;
    }

private:
    bool isHeld(QObject *watched) const
    {
        const auto *widget = qobject_cast<QWidget *>(watched);
        for (const QPointer<QWidget> &window : held) {
            if (window && (widget ? widget->window() == window : watched == window->windowHandle()))
                return true;
        }
        // Shortcuts and actions belong to no window, and answer only the held ones now.
        return !widget && !qobject_cast<QWindow *>(watched);
    }

    QList<QPointer<QWidget>> held;
};

// The window the progress window stands over.
QWidget *ownerWindow()
{
    if (QWidget *active = QApplication::activeWindow())
        return active;
    return Application ? Application->MainForm() : nullptr;
}

} // namespace

void RunFileWork(const std::function<void(FileProgress &)> &work)
{
    SharedProgress progress;
    std::exception_ptr thrown;
    const std::unique_ptr<QThread> worker(QThread::create([&] {
        try {
            work(progress);
        } catch (...) {
            thrown = std::current_exception();
        }
    }));
    QEventLoop waiting;
    QObject::connect(worker.get(), &QThread::finished, &waiting, &QEventLoop::quit);
    const InputHeld held;
    std::unique_ptr<ProgressWindow> window;
    QTimer::singleShot(ShowAfterMs, &waiting, [&] {
        window = std::make_unique<ProgressWindow>(progress, ownerWindow());
        window->show();
    });
    const QPointer<QThread> outer = std::exchange(running, worker.get());
    worker->start();
    waiting.exec();
    worker->wait();
    running = outer;
    window.reset();
    if (thrown)
        std::rethrow_exception(thrown);
}

void WaitForFileWork()
{
    if (!running || running->isFinished())
        return;
    // Looked at now and then: the thread says it has finished only after it has told so.
    QEventLoop waiting;
    QTimer looking;
    QObject::connect(&looking, &QTimer::timeout, &waiting, [&waiting] {
        if (!running || running->isFinished())
            waiting.quit();
    });
    looking.start(ShowAfterMs / 10);
    waiting.exec();
}
