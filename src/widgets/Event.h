#pragma once

#include "widgets/ErrorGuard.h"

#include <functional>

// A control's event: at most one handler, run inside the application's error
// guard so that an exception leaving a handler is shown, never unwound through Qt.
template <class... Args>
class TEvent
{
public:
    template <class Object>
    void bind(Object *object, void (Object::*method)(Args...))
    {
        handler = [object, method](Args... args) { (object->*method)(args...); };
    }

    // False when the handler let an exception out.
    bool operator()(Args... args) const;

private:
    std::function<void(Args...)> handler;
};

template <class... Args>
bool TEvent<Args...>::operator()(Args... args) const
{
    return !handler || ErrorGuard::run([&] { handler(args...); });
}
