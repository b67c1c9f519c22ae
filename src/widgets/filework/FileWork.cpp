#include "widgets/filework/FileWork.h"

#include "widgets/filework/ProgressWindow.h"
#include "widgets/filework/SharedProgress.h"

#include <QApplication>
#include <QEventLoop>
#include <QPointer>
#include <QThread>
#include <QTimer>
#include <QWindow>

#include <algorithm>
#include <exception>
#include <memory>
#include <utility>

namespace {

// Shorter operations finish before a window could even be read.
constexpr int ShowAfterMs = 500;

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

} // namespace

struct FileWork::Running
{
    SharedProgress progress;
    std::unique_ptr<QThread> worker;
};

FileWork::FileWork(QWidget *owner) : owner(owner) { }

void FileWork::run(const std::function<void(FileProgress &)> &work)
{
    Running current;
    std::exception_ptr thrown;
    current.worker.reset(QThread::create([&] {
        try {
            work(current.progress);
        } catch (...) {
            thrown = std::current_exception();
        }
    }));
    QEventLoop waiting;
    QObject::connect(current.worker.get(), &QThread::finished, &waiting, &QEventLoop::quit);
    const InputHeld held;
    std::unique_ptr<ProgressWindow> window;
    QTimer::singleShot(ShowAfterMs, &waiting, [&] {
        QWidget *active = QApplication::activeWindow();
        window = std::make_unique<ProgressWindow>(current.progress, active ? active : owner);
        window->show();
    });
    running.append(&current);
    current.worker->start();
    waiting.exec();
    current.worker->wait();
    running.removeOne(&current);
    window.reset();
    if (ending && !runs())
        std::exchange(ending, {})();
    if (thrown)
        std::rethrow_exception(thrown);
}

bool FileWork::runs() const
{
    return std::any_of(running.cbegin(), running.cend(),
                       [](const Running *work) { return !work->worker->isFinished(); });
}

void FileWork::wait()
{
    if (!runs())
        return;
    // Looked at now and then: a thread says it has finished only after it has told so.
    QEventLoop waiting;
    QTimer looking;
    QObject::connect(&looking, &QTimer::timeout, &waiting, [this, &waiting] {
        if (!runs())
            waiting.quit();
    });
    looking.start(ShowAfterMs / 10);
    waiting.exec();
}

void FileWork::endAfter(std::function<void()> end)
{
    if (!runs()) {
        end();
        return;
    }
    for (Running *work : std::as_const(running))
        work->progress.cancel();
    ending = std::move(end);
}
