#pragma once

#include <functional>

namespace ErrorGuard {

// Runs an event handler; an exception it lets out is shown in the
// application's error box instead of unwinding through Qt. False when it let one out.
bool run(const std::function<void()> &action);

} // namespace ErrorGuard
