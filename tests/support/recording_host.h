// Test support: a VST 2 host callback that records every call the plug-in makes of it, from any
// thread, and answers what a host is asked (version, pins, sample rate, block size, edits).
#pragma once

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "vst2/aeffect.h"

namespace test_support {

// One call of the plug-in to its host.
struct host_call {
    AEffect *effect;
    VstInt32 opcode;
    VstInt32 index;
    VstIntPtr value;
    float opt;
    std::thread::id thread = std::this_thread::get_id(); // the thread that made the call
};

// A call as a line of text: "begin 3", "end 3", "automate 3 0.5" (%g), "idle", "opcode 42".
inline std::string describe(const host_call &c)
{
    char text[64];
    switch (c.opcode) {
    case audioMasterAutomate:
        std::snprintf(text, sizeof text, "automate %d %g", int(c.index), double(c.opt));
        return text;
    case audioMasterBeginEdit:
        return "begin " + std::to_string(c.index);
    case audioMasterEndEdit:
        return "end " + std::to_string(c.index);
    case audioMasterIdle:
        return "idle";
    default:
        return "opcode " + std::to_string(c.opcode);
    }
}

inline bool isEdit(const host_call &c)
{
    return c.opcode == audioMasterAutomate || c.opcode == audioMasterBeginEdit ||
           c.opcode == audioMasterEndEdit;
}

// Give an effect recording_host::callback: the host made last (and still alive) takes its calls.
// Hosts live one inside the other (a test's, a table row's): the one made before takes the calls
// again when the later one ends.
class recording_host {
public:
    using milliseconds = std::chrono::milliseconds;

    recording_host() : previous(current())
    {
        current() = this;
        editLines = &ownEditLines;
    }
    ~recording_host() { current() = previous; }
    recording_host(const recording_host &) = delete;
    recording_host &operator=(const recording_host &) = delete;

    // [any] The host callback.
    static VstIntPtr VSTCALLBACK callback(AEffect *effect, VstInt32 opcode, VstInt32 index,
                                          VstIntPtr value, void *, float opt)
    {
        recording_host *h = current();
        return h ? h->record({effect, opcode, index, value, opt}) : 0;
    }

    // The answers; pins answer 0 (connected) unless told otherwise.
    VstIntPtr versionAnswer = kVstVersion;
    VstIntPtr pinAnswer[2] = {0, 0}; // input pins (value 0), output pins (value 1)
    VstIntPtr sampleRateAnswer = 0;
    VstIntPtr blockSizeAnswer = 0;
    VstIntPtr editAnswer = 1; // to beginEdit and endEdit

    // The edit calls (begin, automate, end) as lines of text (describe), by default into the
    // host's own list; a single-thread test may point them into a log of its own, so that they
    // stand in turn with what its listeners write there.
    void logEditsTo(std::vector<std::string> &log) { editLines = &log; }
    std::vector<std::string> &editLog() { return *editLines; }

    // [any] Every call so far, in order.
    std::vector<host_call> calls() const
    {
        std::lock_guard<std::mutex> lock(mutex);
        return recorded;
    }
    // [any] Forgets every call and the edit lines.
    void clear()
    {
        std::lock_guard<std::mutex> lock(mutex);
        recorded.clear();
        editLines->clear();
    }
    // [any] Calls of the opcode (for one parameter index only, when given).
    size_t count(VstInt32 opcode) const
    {
        return static_cast<size_t>(countIf([&](const host_call &c) { return c.opcode == opcode; }));
    }
    long count(VstInt32 opcode, VstInt32 index) const
    {
        return countIf([&](const host_call &c) { return c.opcode == opcode && c.index == index; });
    }
    // [any] Waits until the plug-in has made a call that satisfies the test; false after the
    // timeout.
    bool waitFor(const std::function<bool(const host_call &)> &test, milliseconds timeout)
    {
        std::unique_lock<std::mutex> lock(mutex);
        return changed.wait_for(
            lock, timeout, [&] { return std::any_of(recorded.begin(), recorded.end(), test); });
    }
    // [any] ... a call of the opcode for the index, with at least the value minOpt.
    bool waitFor(VstInt32 opcode, VstInt32 index, milliseconds timeout, float minOpt = -1e30f)
    {
        return waitFor(
            [&](const host_call &c) {
                return c.opcode == opcode && c.index == index && c.opt >= minOpt;
            },
            timeout);
    }
    // [any] Waits until the plug-in has made n more calls of the opcode than it had made when
    // 'since' was counted; false after the timeout.
    bool waitForMore(VstInt32 opcode, long since, long n, milliseconds timeout)
    {
        std::unique_lock<std::mutex> lock(mutex);
        return changed.wait_for(lock, timeout, [&] {
            return std::count_if(recorded.begin(), recorded.end(), [&](const host_call &c) {
                       return c.opcode == opcode;
                   }) >= since + n;
        });
    }
    // [any] The edit calls for one parameter, in order.
    std::vector<host_call> edits(VstInt32 index) const
    {
        std::vector<host_call> v;
        for (const host_call &c : calls())
            if (isEdit(c) && c.index == index)
                v.push_back(c);
        return v;
    }
    // [any] The same as text: "begin 3, automate 3 1, end 3", or "nothing".
    std::string editText(VstInt32 index) const
    {
        std::string s;
        for (const host_call &c : edits(index))
            s += (s.empty() ? "" : ", ") + describe(c);
        return s.empty() ? "nothing" : s;
    }

private:
    static recording_host *&current()
    {
        static recording_host *host = nullptr;
        return host;
    }

    VstIntPtr record(const host_call &c)
    {
        {
            std::lock_guard<std::mutex> lock(mutex);
            recorded.push_back(c);
            if (isEdit(c))
                editLines->push_back(describe(c));
        }
        changed.notify_all();
        switch (c.opcode) {
        case audioMasterVersion:
            return versionAnswer;
        case audioMasterPinConnected:
            return pinAnswer[c.value != 0 ? 1 : 0];
        case audioMasterGetSampleRate:
            return sampleRateAnswer;
        case audioMasterGetBlockSize:
            return blockSizeAnswer;
        case audioMasterBeginEdit:
        case audioMasterEndEdit:
            return editAnswer;
        default:
            return 0;
        }
    }

    template <typename F> long countIf(F test) const
    {
        std::lock_guard<std::mutex> lock(mutex);
        return static_cast<long>(std::count_if(recorded.begin(), recorded.end(), test));
    }

    recording_host *previous;
    mutable std::mutex mutex;
    std::condition_variable changed;
    std::vector<host_call> recorded;
    std::vector<std::string> ownEditLines;
    std::vector<std::string> *editLines;
};

// A test effect's first base: its recording host, made before the effect and ended after it.
// class test_effect : private test_support::host_first, public AudioEffect { ... };
struct host_first {
    recording_host host;
};

// [any] A host that answers only its version: for tests that watch the plug-in, not its host
// (the fuzz target, the stress test under ThreadSanitizer, which a lock here would hide races
// from).
inline VstIntPtr VSTCALLBACK versionOnlyHost(AEffect *, VstInt32 opcode, VstInt32, VstIntPtr,
                                             void *, float)
{
    return opcode == audioMasterVersion ? kVstVersion : 0;
}

} // namespace test_support
