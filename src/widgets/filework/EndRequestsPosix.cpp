// Signals reach the window's thread through a pipe: a handler may do next to nothing safely, so
// it only writes the signal's number there, and the read end wakes the event loop.

#include "widgets/filework/EndRequests.h"

#include <QList>
#include <QSocketNotifier>

#include <algorithm>
#include <cerrno>
#include <csignal>

#include <fcntl.h>
#include <unistd.h>

namespace {

constexpr int Requests[] = { SIGTERM, SIGHUP, SIGINT };

// Open for the process's life: a handler running on another thread as the watch ends must not
// write into a descriptor reused meanwhile.
int selfPipe[2] = { -1, -1 };

extern "C" void onRequest(int number)
{
    const int saved = errno;
    const auto byte = static_cast<unsigned char>(number);
    // Never waits: a full pipe holds requests enough.
    [[maybe_unused]] const ssize_t written = ::write(selfPipe[1], &byte, 1);
    errno = saved;
}

void endAsByDefault(int number)
{
    struct sigaction byDefault = {};
    byDefault.sa_handler = SIG_DFL;
    ::sigaction(number, &byDefault, nullptr);
    ::raise(number);
}

} // namespace

class EndRequests::Watch
{
public:
    explicit Watch(std::function<void(End)> requested) : requested(std::move(requested))
    {
        if (selfPipe[0] < 0 && ::pipe2(selfPipe, O_CLOEXEC | O_NONBLOCK) != 0)
            return;
        notifier = std::make_unique<QSocketNotifier>(selfPipe[0], QSocketNotifier::Read);
        QObject::connect(notifier.get(), &QSocketNotifier::activated, notifier.get(), [this] { take(); });
        struct sigaction handling = {};
        handling.sa_handler = onRequest;
        // The file work's calls go on where the signal finds them.
        handling.sa_flags = SA_RESTART;
        ::sigemptyset(&handling.sa_mask);
        for (const int number : Requests) {
            struct sigaction before = {};
            ::sigaction(number, nullptr, &before);
            // A program started to ignore one (by nohup, as a background job) goes on ignoring it.
            if (before.sa_handler == SIG_IGN)
                continue;
            ::sigaction(number, &handling, nullptr);
            handled.append({ number, before });
        }
    }
    ~Watch()
    {
        for (const auto &[number, before] : std::as_const(handled))
            ::sigaction(number, &before, nullptr);
    }
    Q_DISABLE_COPY_MOVE(Watch)

private:
    void take()
    {
        unsigned char numbers[16];
        const ssize_t count = ::read(selfPipe[0], numbers, sizeof numbers);
        for (ssize_t i = 0; i < count; ++i) {
            const int number = numbers[i];
            const auto isHandled = [number](const auto &one) { return one.first == number; };
            if (std::any_of(handled.cbegin(), handled.cend(), isHandled))
                requested([number] { endAsByDefault(number); });
        }
    }

    const std::function<void(End)> requested;
    std::unique_ptr<QSocketNotifier> notifier;
    QList<std::pair<int, struct sigaction>> handled;
};

EndRequests::EndRequests(std::function<void(End)> requested) : watch(std::make_unique<Watch>(std::move(requested)))
{ }

EndRequests::~EndRequests() = default;
