// Test support: waiting for what a real window, a real mouse or another thread causes, while the
// host's loop goes on.
#pragma once

#include <chrono>

namespace test_support {

// Runs step (one round of the host's loop: its events, the plug-in's idle, a pause), then asks
// the condition, until it holds; false when the timeout passes first. Both run at least once.
template <typename Condition, typename Step>
bool pollUntil(Condition condition, std::chrono::milliseconds timeout, Step step)
{
    const auto until = std::chrono::steady_clock::now() + timeout;
    do {
        step();
        if (condition())
            return true;
    } while (std::chrono::steady_clock::now() < until);
    return false;
}

} // namespace test_support
