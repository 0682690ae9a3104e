// The hostile host's window cases on X11: the editor closed from audioMasterIdle while a real
// mouse drags a slider, the host's window destroyed under the editor (during a drag, before an
// idle), editors opened on four threads under the host's own X error handler, many editors on
// one X connection, and a hundred load, open, close and unload cycles, in this program and in
// a host without drawing libraries of its own.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "tests/hostile/hostile_host.h"
#include "tests/support/process.h"

// Last: Xlib defines macros (None, True, Status) that other headers use as names.
#include <dirent.h>
#include <dlfcn.h>
#include <unistd.h>

#include "tests/support/vanishing_window.h"
#include "tests/support/x11_desktop.h"

namespace hostile {

namespace {
std::unique_ptr<test_support::host_window> openedParent; // the one openParent gave
} // namespace

void *openParent()
{
    if (!test_support::hostDisplay())
        return nullptr;
    openedParent = std::make_unique<test_support::host_window>(490, 450);
    return openedParent->parent();
}

void closeParent(void *parent)
{
    if (openedParent && openedParent->parent() == parent)
        openedParent.reset();
}

bool holdsOneEditorWindow(void *parent)
{
    return test_support::childWindows(test_support::hostDisplay(),
                                      static_cast<Window>(reinterpret_cast<uintptr_t>(parent)))
               .size() == 1;
}

namespace {

using std::chrono::milliseconds;
using clock_type = std::chrono::steady_clock;

constexpr int kWidth = 490, kHeight = 450;
// The drive slider's handle at rest (drive 0): its middle.
constexpr int kDriveGrabX = 149 + 24, kDriveGrabY = 350 + 11;

using test_support::asParent;
using test_support::hostDisplay;
using test_support::vanish;
using test_support::xdotool;

using parent_window = test_support::host_window;

size_t children(const parent_window &w)
{
    return w.children().size();
}

// ---- Closing the editor from audioMasterIdle while the user drags ----

// What the host does from its idle call while the drag goes on.
enum class on_idle { closeEditor, closeEditorAndEffect };

void dragAndCloseFromIdle(on_idle what)
{
    ASSERT_NE(hostDisplay(), nullptr)
        << "no X display (the test runs under tests/window/run_in_xvfb)";
    const parent_window parent(kWidth, kHeight);
    AEffect *effect = newEffect();
    ASSERT_NE(effect, nullptr) << module().error();
    host.reset();
    std::atomic<bool> effectGone{false}, editorClosed{false};
    host.onIdleDuringEdit = [&] {
        dispatch(effect, effEditClose);
        editorClosed = true;
        if (what == on_idle::closeEditorAndEffect) {
            dispatch(effect, effClose);
            effectGone = true;
        }
    };
    ASSERT_EQ(dispatch(effect, effEditOpen, 0, 0, parent.parent()), 1);
    ASSERT_EQ(children(parent), 1u);
    for (int i = 0; i < 10; ++i) {
        dispatch(effect, effEditIdle);
        std::this_thread::sleep_for(milliseconds(10));
    }

    // The press reaches the editor inside effEditIdle; the slider's loop then keeps this
    // thread, calling audioMasterIdle, until the button is released.
    const std::string id = std::to_string(parent.xid);
    std::atomic<bool> scriptDone{false};
    std::thread script([&] {
        xdotool("mousemove --window " + id + " " + std::to_string(kDriveGrabX) + " " +
                std::to_string(kDriveGrabY) + " mousedown 1");
        const auto until = clock_type::now() + milliseconds(10000);
        for (int step = 1; !editorClosed && clock_type::now() < until; ++step) {
            xdotool("mousemove --window " + id + " " + std::to_string(kDriveGrabX + step % 40) +
                    " " + std::to_string(kDriveGrabY));
            std::this_thread::sleep_for(milliseconds(20));
        }
        // The user goes on dragging for a moment after the window went away.
        for (int step = 0; step < 5; ++step) {
            xdotool("mousemove --window " + id + " " + std::to_string(kDriveGrabX + 10 * step) +
                    " " + std::to_string(kDriveGrabY));
            std::this_thread::sleep_for(milliseconds(20));
        }
        xdotool("mouseup 1");
        scriptDone = true;
    });
    const auto until = clock_type::now() + milliseconds(20000);
    while (!scriptDone && clock_type::now() < until) {
        if (!effectGone)
            dispatch(effect, effEditIdle);
        std::this_thread::sleep_for(milliseconds(10));
    }
    script.join();

    EXPECT_TRUE(host.fired) << "the drag never reached audioMasterIdle with an edit begun ("
                            << host.beginEdits << " edits begun, " << host.idles << " idle calls)";
    EXPECT_EQ(children(parent), 0u) << "the editor's window stayed after effEditClose";
    EXPECT_EQ(host.beginEdits, host.endEdits) << "every edit begun is ended";
    if (!effectGone) {
        // The editor opens again as if nothing had happened.
        EXPECT_EQ(dispatch(effect, effEditOpen, 0, 0, parent.parent()), 1);
        EXPECT_EQ(children(parent), 1u);
        for (int i = 0; i < 5; ++i)
            dispatch(effect, effEditIdle);
        dispatch(effect, effEditClose);
        dispatch(effect, effClose);
    }
}

TEST(HostileHostX11, ClosingTheEditorFromIdleDuringADragFreesNothingInUse)
{
    dragAndCloseFromIdle(on_idle::closeEditor);
}

TEST(HostileHostX11, ClosingTheEffectFromIdleDuringADragFreesNothingInUse)
{
    dragAndCloseFromIdle(on_idle::closeEditorAndEffect);
}

// ---- The host's window goes away under the editor ----

// A drag on the drive handle during which the window goes, from inside audioMasterIdle; the
// host idles the editor on, then closes it. What went wrong, or nothing.
std::string vanishDuringDrag(vanish how)
{
    if (!hostDisplay())
        return "no X display (the test runs under tests/window/run_in_xvfb)";
    test_support::vanishing_window parent(how, kWidth, kHeight);
    AEffect *effect = newEffect();
    if (!effect)
        return module().error();
    host.reset();
    std::atomic<bool> vanished{false};
    host.onIdleDuringEdit = [&] {
        parent.takeAway();
        vanished = true;
    };
    if (dispatch(effect, effEditOpen, 0, 0, asParent(parent.xid)) != 1)
        return "effEditOpen failed";
    for (int i = 0; i < 10; ++i) {
        dispatch(effect, effEditIdle);
        std::this_thread::sleep_for(milliseconds(10));
    }
    // The top-level window stands at the screen's corner: screen and window coordinates agree.
    std::atomic<bool> scriptDone{false};
    std::thread script([&] {
        xdotool("mousemove " + std::to_string(kDriveGrabX) + " " + std::to_string(kDriveGrabY) +
                " mousedown 1");
        const auto until = clock_type::now() + milliseconds(10000);
        for (int step = 1; !vanished && clock_type::now() < until; ++step) {
            xdotool("mousemove " + std::to_string(kDriveGrabX + step % 40) + " " +
                    std::to_string(kDriveGrabY));
            std::this_thread::sleep_for(milliseconds(20));
        }
        for (int step = 0; step < 5; ++step) {
            xdotool("mousemove " + std::to_string(kDriveGrabX + 10 * step) + " " +
                    std::to_string(kDriveGrabY));
            std::this_thread::sleep_for(milliseconds(20));
        }
        xdotool("mouseup 1");
        scriptDone = true;
    });
    const auto until = clock_type::now() + milliseconds(20000);
    while (!scriptDone && clock_type::now() < until) {
        dispatch(effect, effEditIdle);
        std::this_thread::sleep_for(milliseconds(10));
    }
    script.join();
    std::string complaint;
    if (!host.fired)
        complaint = "the drag never reached audioMasterIdle with an edit begun";
    else if (host.beginEdits != host.endEdits)
        complaint = std::to_string(host.beginEdits) + " edits begun, " +
                    std::to_string(host.endEdits) + " ended";
    for (int i = 0; i < 5; ++i)
        dispatch(effect, effEditIdle);
    dispatch(effect, effEditClose);
    dispatch(effect, effClose);
    return complaint;
}

// The host destroys its window, flushes, idles the editor and only then closes it, round after
// round, with something to draw each time.
std::string vanishBeforeIdle(int rounds)
{
    Display *d = hostDisplay();
    if (!d)
        return "no X display (the test runs under tests/window/run_in_xvfb)";
    AEffect *effect = newEffect();
    if (!effect)
        return module().error();
    for (int round = 0; round < rounds; ++round) {
        const Window parent = test_support::topWindow(d, 0, 0, kWidth, kHeight);
        if (dispatch(effect, effEditOpen, 0, 0, asParent(parent)) != 1)
            return "effEditOpen failed in round " + std::to_string(round);
        for (int i = 0; i < 3; ++i)
            dispatch(effect, effEditIdle);
        effect->setParameter(effect, 1, round % 2 ? 0.8f : 0.2f);
        XDestroyWindow(d, parent);
        XFlush(d);
        for (int i = 0; i < 3; ++i) {
            effect->setParameter(effect, 1, float(i) / 3.f);
            dispatch(effect, effEditIdle);
            std::this_thread::sleep_for(milliseconds(5));
        }
        dispatch(effect, effEditClose);
    }
    dispatch(effect, effClose);
    return "";
}

TEST(HostileHostX11, AWindowThatGoesAwayUnderTheEditorEndsNothingButTheEditor)
{
    test_support::expectEveryVanishingEndsOnlyTheEditor(
        vanishDuringDrag, [] { return vanishBeforeIdle(30); },
        "the host destroys its window and idles the editor before closing it, 30 times");
}

// ---- Many editors, one X connection ----

// The sockets this process holds (its X connections among them).
long openSockets()
{
    long n = 0;
    if (DIR *dir = opendir("/proc/self/fd")) {
        while (const dirent *entry = readdir(dir)) {
            char target[64] = {};
            const std::string link = std::string("/proc/self/fd/") + entry->d_name;
            if (readlink(link.c_str(), target, sizeof target - 1) > 0 &&
                std::strncmp(target, "socket:", 7) == 0)
                ++n;
        }
        closedir(dir);
    }
    return n;
}

// Editors open at once share one connection to the X server (which serves a limited number of
// clients), and the last one to close closes it.
TEST(HostileHostX11, EditorsOpenAtOnceShareOneXConnection)
{
    Display *d = hostDisplay();
    ASSERT_NE(d, nullptr) << "no X display (the test runs under tests/window/run_in_xvfb)";
    constexpr int kEditors = 24;
    const long before = openSockets();
    std::vector<std::unique_ptr<parent_window>> parents;
    std::vector<AEffect *> effects;
    long opened = 0;
    for (int i = 0; i < kEditors; ++i) {
        parents.push_back(std::make_unique<parent_window>(kWidth, kHeight));
        effects.push_back(newEffect());
        ASSERT_NE(effects.back(), nullptr) << module().error();
        opened += dispatch(effects.back(), effEditOpen, 0, 0, parents.back()->parent()) == 1;
        dispatch(effects.back(), effEditIdle);
    }
    const long during = openSockets();
    long shown = 0;
    for (int i = 0; i < kEditors; ++i)
        shown += children(*parents[size_t(i)]) == 1;
    for (int i = 0; i < kEditors; ++i) {
        dispatch(effects[size_t(i)], effEditClose);
        dispatch(effects[size_t(i)], effClose);
    }
    parents.clear();
    const long after = openSockets();
    std::printf("sockets: %ld before, %ld with %d editors open, %ld after\n", before, during,
                kEditors, after);
    EXPECT_EQ(opened, kEditors);
    EXPECT_EQ(shown, kEditors);
    EXPECT_LE(during - before, 1) << "the editors opened connections of their own";
    EXPECT_EQ(after, before) << "the connection stayed open after the last editor closed";
}

// ---- The host's own X error handler ----

std::atomic<long> hostErrors{0};
int hostErrorHandler(Display *, XErrorEvent *)
{
    ++hostErrors;
    return 0;
}

TEST(HostileHostX11, EditorsOpenedOnFourThreadsLeaveTheHostsErrorHandlerInPlace)
{
    Display *d = hostDisplay();
    ASSERT_NE(d, nullptr) << "no X display (the test runs under tests/window/run_in_xvfb)";
    constexpr int kThreads = 4, kRounds = 12;
    std::vector<std::unique_ptr<parent_window>> parents;
    std::vector<AEffect *> effects;
    for (int t = 0; t < kThreads; ++t) {
        parents.push_back(std::make_unique<parent_window>(kWidth, kHeight));
        effects.push_back(newEffect());
        ASSERT_NE(effects.back(), nullptr) << module().error();
    }
    const XErrorHandler before = XSetErrorHandler(hostErrorHandler);

    // Each round: four threads open at once (the last one, every other round, into a window
    // that does not exist, which raises an X error on its connection), then close at once.
    long failedOpens = 0, wrongAnswers = 0;
    for (int round = 0; round < kRounds; ++round) {
        std::atomic<int> ready{0};
        std::vector<VstIntPtr> answers(kThreads, -1);
        const auto parentOf = [&](int t) {
            return t == kThreads - 1 && round % 2 ? Window(0x3fffff0) : parents[size_t(t)]->xid;
        };
        std::vector<std::thread> threads;
        for (int t = 0; t < kThreads; ++t)
            threads.emplace_back([&, t] {
                ++ready;
                while (ready < kThreads) {
                }
                answers[size_t(t)] =
                    dispatch(effects[size_t(t)], effEditOpen, 0, 0, asParent(parentOf(t)));
            });
        for (std::thread &th : threads)
            th.join();
        threads.clear();
        for (int t = 0; t < kThreads; ++t) {
            const bool valid = parentOf(t) == parents[size_t(t)]->xid;
            if (valid && (answers[size_t(t)] != 1 || children(*parents[size_t(t)]) != 1))
                ++failedOpens;
            if (!valid && answers[size_t(t)] != 0)
                ++wrongAnswers;
        }
        ready = 0;
        for (int t = 0; t < kThreads; ++t)
            threads.emplace_back([&, t] {
                ++ready;
                while (ready < kThreads) {
                }
                dispatch(effects[size_t(t)], effEditIdle);
                dispatch(effects[size_t(t)], effEditClose);
            });
        for (std::thread &th : threads)
            th.join();
    }
    const XErrorHandler after = XSetErrorHandler(before);
    Dl_info info = {};
    dladdr(reinterpret_cast<void *>(after), &info);
    EXPECT_EQ(after, &hostErrorHandler)
        << "the host's X error handler was replaced by " << (info.dli_sname ? info.dli_sname : "?")
        << " in " << (info.dli_fname ? info.dli_fname : "?");
    EXPECT_EQ(failedOpens, 0) << "opens into a real window that made no window";
    EXPECT_EQ(wrongAnswers, 0) << "opens into a missing window that answered success";

    // The host's next X error still reaches the host's handler.
    XSetErrorHandler(hostErrorHandler);
    hostErrors = 0;
    XMapWindow(d, Window(0x3fffff1));
    XSync(d, False);
    XSetErrorHandler(before);
    EXPECT_EQ(hostErrors, 1) << "the host's own X error did not reach its handler";

    for (int t = 0; t < kThreads; ++t)
        dispatch(effects[size_t(t)], effClose);
    parents.clear();
}

// ---- Unloading ----

TEST(HostileHostX11, AHundredLoadOpenCloseUnloadCyclesKeepMemoryFlat)
{
    Display *d = hostDisplay();
    ASSERT_NE(d, nullptr) << "no X display (the test runs under tests/window/run_in_xvfb)";
    const parent_window parent(kWidth, kHeight);
    const XErrorHandler before = XSetErrorHandler(hostErrorHandler);
    constexpr int kCycles = 100, kWarmUp = 10;
    long warm = 0;
    for (int i = 0; i < kCycles; ++i) {
        if (i == kWarmUp)
            warm = residentBytes();
        plugin_file file;
        ASSERT_TRUE(file.load(pluginPath())) << file.error();
        AEffect *effect = file.entry()(hostCallback);
        ASSERT_NE(effect, nullptr);
        dispatch(effect, effOpen);
        ASSERT_EQ(dispatch(effect, effEditOpen, 0, 0, parent.parent()), 1) << "cycle " << i;
        for (int k = 0; k < 3; ++k)
            dispatch(effect, effEditIdle);
        dispatch(effect, effEditClose);
        dispatch(effect, effClose);
    }
    const long after = residentBytes();
    const long growth = after - warm;
    std::printf("resident memory over %d load-open-close-unload cycles: %ld kB after %d, %ld kB "
                "after %d (%+ld kB)\n",
                kCycles - kWarmUp, warm / 1024, kWarmUp, after / 1024, kCycles, growth / 1024);
    if (!kAddressSanitizer) {
        EXPECT_LT(growth, 8L << 20) << "resident memory grew by " << growth / 1024 << " kB";
    }

    // Whatever stayed behind of the plug-in, the host's handler is in place and answers.
    EXPECT_EQ(XSetErrorHandler(hostErrorHandler), &hostErrorHandler);
    hostErrors = 0;
    XMapWindow(d, Window(0x3fffff2));
    XSync(d, False);
    EXPECT_EQ(hostErrors, 1);
    XSetErrorHandler(before);
}

// In a whole run of this program the cases above keep the module loaded (module()), so the
// cycles above never really unload it nor the drawing libraries it brought in. A host of its
// own, with no window or drawing library loaded before the plug-in (as most hosts' scanners),
// sees what every reload leaves behind.
TEST(HostileHostX11, AHundredReloadsInAHostWithoutDrawingLibrariesKeepMemoryFlat)
{
    ASSERT_NE(hostDisplay(), nullptr)
        << "no X display (the test runs under tests/window/run_in_xvfb)";
    test_support::run_result run{};
    {
        const parent_window parent(kWidth, kHeight);
        run = test_support::runProgram(plugin_file::executableDir() + "hostile_reload_host",
                                       {pluginPath(), std::to_string(parent.xid), "100", "10"});
    }
    ASSERT_EQ(run.status, 0) << run.err;
    std::printf("%s", run.out.c_str());
    const std::string::size_type at = run.out.find("growth_kb=");
    ASSERT_NE(at, std::string::npos) << run.out;
    const long growthKb = std::atol(run.out.c_str() + at + 10);
    if (!kAddressSanitizer) {
        EXPECT_LT(growthKb, 8L << 10) << "resident memory grew by " << growthKb << " kB";
    }
}

} // namespace
} // namespace hostile
