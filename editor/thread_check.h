// thread_check: reports a [ui] entry point that runs on another thread than the window's.
// Debug builds stop there with a message; release builds check only while a handler is set,
// so that a test can install one and see the report.
#pragma once

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <thread>

namespace thread_check {

// Called with the name of the entry point that ran on the wrong thread.
using handler = void (*)(const char *where);

#ifndef NDEBUG
inline void stopHere(const char *where)
{
    std::fprintf(stderr, "%s: called off the editor's thread\n", where);
    std::abort();
}
constexpr handler kDefaultHandler = stopHere;
#else
constexpr handler kDefaultHandler = nullptr;
#endif

inline std::atomic<handler> &currentHandler()
{
    static std::atomic<handler> h{kDefaultHandler};
    return h;
}

// [any] Replaces the handler and returns the previous one; null turns the check off.
inline handler setHandler(handler h)
{
    return currentHandler().exchange(h);
}

// [any] Reports where to the handler when the calling thread is not the expected one.
inline void expectThread(std::thread::id expected, const char *where)
{
    const handler h = currentHandler().load(std::memory_order_relaxed);
    if (h && std::this_thread::get_id() != expected)
        h(where);
}

} // namespace thread_check
