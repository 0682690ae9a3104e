// The hostile host's window cases on Windows (the DLL under Wine): a WM_CLOSE posted to the
// host's window while a real mouse drags a slider, editors opened on four threads at once, and
// a hundred load, open, close and unload cycles.
#include <windows.h>

#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <string>
#include <thread>
#include <vector>

#include "tests/hostile/hostile_host.h"
#include "tests/support/win32_desktop.h"

namespace hostile {
namespace {

constexpr int kWidth = 490, kHeight = 450;
constexpr DWORD kTimeoutMs = 10000;
// The drive slider's handle at rest (drive 0): its middle.
constexpr int kDriveGrabX = 149 + 24, kDriveGrabY = 350 + 11;

// What the host's window does with WM_CLOSE: close the editor of this effect, and, when asked,
// the effect too (an undo that removes the plug-in).
AEffect *closingEffect = nullptr;
bool closeEffectToo = false;
std::atomic<bool> closedByMessage{false};

LRESULT CALLBACK hostWindowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_CLOSE) {
        if (closingEffect && !closedByMessage) {
            dispatch(closingEffect, effEditClose);
            if (closeEffectToo)
                dispatch(closingEffect, effClose);
            closedByMessage = true;
        }
        return 0; // the host keeps its window
    }
    return DefWindowProcW(hwnd, message, wParam, lParam);
}

HWND createHostWindow(bool visible)
{
    static const bool registered = [] {
        WNDCLASSW wc = {};
        wc.lpfnWndProc = hostWindowProc;
        wc.hInstance = GetModuleHandleW(nullptr);
        wc.lpszClassName = L"HostileHost";
        wc.hbrBackground = static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH));
        wc.hCursor = LoadCursorW(nullptr, reinterpret_cast<LPCWSTR>(IDC_ARROW));
        return RegisterClassW(&wc) != 0;
    }();
    if (!registered)
        return nullptr;
    const DWORD style = visible ? WS_OVERLAPPED | WS_CAPTION : WS_POPUP;
    RECT outer = {0, 0, kWidth, kHeight};
    AdjustWindowRectEx(&outer, style, FALSE, 0);
    HWND window = CreateWindowExW(0, L"HostileHost", L"OrvelleTube", style, 40, 40,
                                  outer.right - outer.left, outer.bottom - outer.top, nullptr,
                                  nullptr, GetModuleHandleW(nullptr), nullptr);
    if (window && visible) {
        ShowWindow(window, SW_SHOW);
        UpdateWindow(window);
    }
    return window;
}

// One host window for the cases that show one: without a window manager on the virtual
// display, Wine waits two seconds for every visible top-level window that goes away.
HWND hostWindow()
{
    static HWND window = createHostWindow(true);
    return window;
}

} // namespace

void *openParent()
{
    return hostWindow();
}

void closeParent(void *) {} // kept for the next case: Wine waits for a closed top-level window

bool holdsOneEditorWindow(void *parent)
{
    test_support::pumpMessages();
    return test_support::childWindowCount(static_cast<HWND>(parent)) == 1;
}

namespace {

using test_support::childWindowCount;
using test_support::leftButtonDown;
using test_support::pumpMessages;
using test_support::waitUntil;
using test_support::xdotool;

bool moveTo(POINT p)
{
    return test_support::moveTo(p, kTimeoutMs);
}

// ---- A WM_CLOSE while the user drags ----

void dragAndCloseByMessage(bool effectToo)
{
    ASSERT_TRUE(test_support::xdotoolPresent()) << "no xdotool (scripts/setup installs it)";
    const HWND window = hostWindow();
    ASSERT_NE(window, nullptr);
    AEffect *effect = newEffect();
    ASSERT_NE(effect, nullptr) << module().error();
    host.reset();
    closingEffect = effect;
    closeEffectToo = effectToo;
    closedByMessage = false;
    // Posted from the host's idle call, the message arrives in the plug-in's own pumping of
    // the thread's messages while the slider holds the mouse.
    host.onIdleDuringEdit = [window] { PostMessageW(window, WM_CLOSE, 0, 0); };
    ASSERT_EQ(dispatch(effect, effEditOpen, 0, 0, window), 1);
    ASSERT_EQ(childWindowCount(window), 1);
    for (int i = 0; i < 10; ++i) {
        pumpMessages();
        dispatch(effect, effEditIdle);
        Sleep(10);
    }

    std::atomic<bool> scriptDone{false};
    std::string complaint;
    std::thread script([&] {
        POINT grab = {kDriveGrabX, kDriveGrabY};
        ClientToScreen(window, &grab);
        if (!moveTo(grab) || !xdotool("mousedown 1"))
            complaint = "xdotool did not move the pointer to the drive handle";
        for (int step = 1; complaint.empty() && !closedByMessage && step < 400; ++step) {
            moveTo(POINT{grab.x + step % 40, grab.y});
            Sleep(20);
        }
        for (int step = 0; step < 5; ++step) {
            moveTo(POINT{grab.x + 10 * step, grab.y});
            Sleep(20);
        }
        xdotool("mouseup 1");
        waitUntil([] { return !leftButtonDown(); }, kTimeoutMs);
        scriptDone = true;
    });
    const DWORD start = GetTickCount();
    while (!scriptDone && GetTickCount() - start < 4 * kTimeoutMs) {
        pumpMessages();
        if (!(closedByMessage && effectToo))
            dispatch(effect, effEditIdle);
        Sleep(10);
    }
    script.join();
    pumpMessages();
    closingEffect = nullptr;

    EXPECT_EQ(complaint, "");
    EXPECT_TRUE(host.fired) << "the drag never reached audioMasterIdle with an edit begun ("
                            << host.beginEdits << " edits begun, " << host.idles << " idle calls)";
    EXPECT_TRUE(closedByMessage) << "the WM_CLOSE posted during the drag was not delivered";
    EXPECT_EQ(childWindowCount(window), 0) << "the editor's window stayed after effEditClose";
    EXPECT_EQ(host.beginEdits, host.endEdits) << "every edit begun is ended";
    if (!effectToo) {
        EXPECT_EQ(dispatch(effect, effEditOpen, 0, 0, window), 1);
        EXPECT_EQ(childWindowCount(window), 1);
        for (int i = 0; i < 5; ++i) {
            pumpMessages();
            dispatch(effect, effEditIdle);
        }
        dispatch(effect, effEditClose);
        dispatch(effect, effClose);
    }
    pumpMessages();
}

TEST(HostileHostWin32, AWmCloseDuringADragClosesTheEditorAndFreesNothingInUse)
{
    dragAndCloseByMessage(false);
}

TEST(HostileHostWin32, AWmCloseThatAlsoClosesTheEffectDuringADragFreesNothingInUse)
{
    dragAndCloseByMessage(true);
}

// ---- Editors on four threads ----

TEST(HostileHostWin32, EditorsOpenedOnFourThreadsAtOnceAllGetTheirWindow)
{
    constexpr int kThreads = 4, kRounds = 8;
    std::vector<AEffect *> effects;
    for (int t = 0; t < kThreads; ++t) {
        effects.push_back(newEffect());
        ASSERT_NE(effects.back(), nullptr) << module().error();
    }
    std::atomic<long> failedOpens{0};
    std::atomic<int> ready{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([&, t] {
            // Each thread is a host's UI thread with a window of its own.
            const HWND parent = createHostWindow(false);
            AEffect *effect = effects[size_t(t)];
            for (int round = 0; round < kRounds; ++round) {
                ++ready;
                while (ready < kThreads * (round + 1))
                    Sleep(0);
                if (!parent || dispatch(effect, effEditOpen, 0, 0, parent) != 1 ||
                    childWindowCount(parent) != 1)
                    ++failedOpens;
                pumpMessages();
                dispatch(effect, effEditIdle);
                dispatch(effect, effEditClose);
                pumpMessages();
            }
            if (parent)
                DestroyWindow(parent);
            pumpMessages();
        });
    for (std::thread &th : threads)
        th.join();
    EXPECT_EQ(failedOpens, 0) << "opens on four threads at once that made no window";
    for (AEffect *effect : effects)
        dispatch(effect, effClose);
}

// ---- Unloading ----

TEST(HostileHostWin32, AHundredLoadOpenCloseUnloadCyclesKeepMemoryFlat)
{
    const HWND window = hostWindow();
    ASSERT_NE(window, nullptr);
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
        ASSERT_EQ(dispatch(effect, effEditOpen, 0, 0, window), 1) << "cycle " << i;
        for (int k = 0; k < 3; ++k) {
            pumpMessages();
            dispatch(effect, effEditIdle);
        }
        dispatch(effect, effEditClose);
        dispatch(effect, effClose);
        pumpMessages();
    }
    const long after = residentBytes();
    const long growth = after - warm;
    std::printf("resident memory over %d load-open-close-unload cycles: %ld kB after %d, %ld kB "
                "after %d (%+ld kB)\n",
                kCycles - kWarmUp, warm / 1024, kWarmUp, after / 1024, kCycles, growth / 1024);
    EXPECT_GT(after, 0) << "no resident memory figure from /proc";
    EXPECT_LT(growth, 8L << 20) << "resident memory grew by " << growth / 1024 << " kB";
}

} // namespace
} // namespace hostile
