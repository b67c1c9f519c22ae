#pragma once

#include <QtGlobal>

#include <functional>
#include <memory>

// The system's requests that the program end, handed to requested on the window's thread for as
// long as this lives: on Linux the signals SIGTERM (kill, systemctl, the end of the session),
// SIGHUP (its terminal closed) and SIGINT (Ctrl+C in that terminal); on Windows the control
// events of a console the program is attached to. requested is given what ends the program as
// the request would have ended it, to call once ending loses nothing. One lives in a program.
class EndRequests
{
public:
    using End = std::function<void()>;

    explicit EndRequests(std::function<void(End)> requested);
    ~EndRequests();
    Q_DISABLE_COPY_MOVE(EndRequests)

private:
    class Watch;
    std::unique_ptr<Watch> watch;
};
