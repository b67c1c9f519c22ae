// A console's control events come on a thread of their own, which the system starts for each.
// That thread hands the event to the window's thread and waits: once it returns, the system's
// own handler ends the program as it would have at once (for a close, logoff or shutdown the
// system ends it then anyway). A program built for the desktop, as Kelmora is, has no console
// unless it attaches to one, and gets no logoff or shutdown event: the end of the session
// reaches it as WM_QUERYENDSESSION, which Qt hands to the application's commitData.

#include "widgets/filework/EndRequests.h"

#include <QObject>

#include <mutex>

#include <windows.h>

namespace {

std::mutex guard;
QObject *listening = nullptr;  // the watch, under guard
// Set once the program may end; made once, for a handler may still wait on it as the watch ends.
HANDLE mayEnd = nullptr;

} // namespace

class EndRequests::Watch : public QObject
{
public:
    explicit Watch(std::function<void(End)> requested) : requested(std::move(requested))
    {
        if (!mayEnd)
            mayEnd = ::CreateEventW(nullptr, TRUE, FALSE, nullptr);
        {
            const std::lock_guard lock(guard);
            listening = this;
        }
        ::SetConsoleCtrlHandler(onControl, TRUE);
    }
    ~Watch() override
    {
        ::SetConsoleCtrlHandler(onControl, FALSE);
        {
            const std::lock_guard lock(guard);
            listening = nullptr;
        }
        // The program is ending anyway.
        ::SetEvent(mayEnd);
    }
    Q_DISABLE_COPY_MOVE(Watch)

private:
    static BOOL WINAPI onControl(DWORD event)
    {
        switch (event) {
        case CTRL_C_EVENT:
        case CTRL_BREAK_EVENT:
        case CTRL_CLOSE_EVENT:
        case CTRL_LOGOFF_EVENT:
        case CTRL_SHUTDOWN_EVENT:
            break;
        default:
            return FALSE;
        }
        {
            const std::lock_guard lock(guard);
            if (!listening)
                return FALSE;
            auto *self = static_cast<Watch *>(listening);
            QMetaObject::invokeMethod(self, [self] { self->requested([] { ::SetEvent(mayEnd); }); },
                                      Qt::QueuedConnection);
        }
        ::WaitForSingleObject(mayEnd, INFINITE);
        return FALSE;
    }

    const std::function<void(End)> requested;
};

EndRequests::EndRequests(std::function<void(End)> requested) : watch(std::make_unique<Watch>(std::move(requested)))
{ }

EndRequests::~EndRequests() = default;
