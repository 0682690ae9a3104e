// The frame in a real child window under Wine: its pixels, a real mouse drag and click, closing.
#include <gtest/gtest.h>
#include <windows.h>

#include <atomic>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "resources/bitmap_ids.h"
#include "tests/support/win32_desktop.h"
#include "toolkit/cbitmap.h"
#include "toolkit/cframe.h"
#include "toolkit/controls/conoffbutton.h"
#include "toolkit/controls/cparamdisplay.h"
#include "toolkit/controls/cslider.h"
#include "toolkit/draw/gdi/gdi_drawcontext.h"
#include "toolkit/gui_editor.h"
#include "toolkit/platform/platform.h"
#include "toolkit/platform/win32/win32_gdi_window.h"

using namespace VSTGUI;

namespace {

constexpr int32_t kFrameWidth = 490;
constexpr int32_t kFrameHeight = 450;
const CRect kSliderRect(69, 166, 96, 334);   // input gain slider: track 4000, handle 4005
const CRect kButtonRect(47, 373, 93, 394);   // levelling key 4014, off over on
const CRect kDisplayRect(50, 140, 100, 155); // a value box 3005
constexpr int32_t kSliderTravel = 168 - 50;  // track height less handle height
// Failure bound for waiting on real input; the steps themselves wait for what they cause.
constexpr DWORD kInputTimeoutMs = 10000;

struct Listener : CControlListener {
    void valueChanged(CDrawContext *, CControl *control) override
    {
        lastTag = control->getTag();
        lastValue = control->getValue();
        ++calls;
    }
    std::atomic<int32_t> calls{0};
    std::atomic<int32_t> lastTag{-1};
    std::atomic<float> lastValue{-1.f};
};

// A slider that tells another thread when its mouse handler runs.
struct WatchedSlider : CVerticalSlider {
    using CVerticalSlider::CVerticalSlider;
    void mouse(CDrawContext *context, CPoint &where, int32_t buttons) override
    {
        ++pressed;
        CVerticalSlider::mouse(context, where, buttons);
        ++returned;
    }
    std::atomic<int32_t> pressed{0};
    std::atomic<int32_t> returned{0};
};

LRESULT CALLBACK hostProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    return DefWindowProcW(hwnd, message, wParam, lParam);
}

// The host's top-level window, as a host application gives it to the editor.
HWND createHostWindow()
{
    WNDCLASSW wc = {};
    wc.lpfnWndProc = hostProc;
    wc.hInstance = GetModuleHandleW(nullptr);
    wc.lpszClassName = L"TestHostWindow";
    wc.hbrBackground = static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH));
    RegisterClassW(&wc);
    HWND host = CreateWindowExW(0, L"TestHostWindow", L"host", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 40,
                                40, 600, 540, nullptr, nullptr, wc.hInstance, nullptr);
    ShowWindow(host, SW_SHOW);
    UpdateWindow(host);
    return host;
}

using test_support::childWindowCount;
using test_support::pumpMessages;

// What the window shows: its pixels read back through its own device context.
std::vector<uint32_t> capture(HWND hwnd)
{
    std::vector<uint32_t> pixels(size_t(kFrameWidth) * kFrameHeight, 0);
    HDC source = GetDC(hwnd);
    HDC memory = CreateCompatibleDC(source);
    BITMAPINFO info = {};
    info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    info.bmiHeader.biWidth = kFrameWidth;
    info.bmiHeader.biHeight = -kFrameHeight;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    void *bits = nullptr;
    HBITMAP dib = CreateDIBSection(memory, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    HGDIOBJ old = SelectObject(memory, dib);
    BitBlt(memory, 0, 0, kFrameWidth, kFrameHeight, source, 0, 0, SRCCOPY);
    GdiFlush();
    const uint32_t *p = static_cast<const uint32_t *>(bits);
    for (size_t i = 0; i < pixels.size(); ++i)
        pixels[i] = p[i] & 0x00ffffff;
    SelectObject(memory, old);
    DeleteObject(dib);
    DeleteDC(memory);
    ReleaseDC(hwnd, source);
    return pixels;
}

// Pixels of the capture inside rect that differ from picture drawn there from offset.
int32_t mismatches(const std::vector<uint32_t> &shown, const CRect &rect, const CBitmap &picture,
                   const CPoint &offset = CPoint(0, 0))
{
    int32_t count = 0;
    for (int32_t y = rect.top; y < rect.bottom; ++y)
        for (int32_t x = rect.left; x < rect.right; ++x)
            count += shown[size_t(y) * kFrameWidth + x] !=
                     picture.getPixel(x - rect.left + offset.h, y - rect.top + offset.v);
    return count;
}

using test_support::xdotool;
using test_support::xdotoolPresent;

using test_support::cursorAt;

// Polls condition until it holds or the failure bound passes.
bool waitFor(const std::function<bool()> &condition)
{
    return test_support::waitUntil(condition, kInputTimeoutMs);
}

class Win32Window : public ::testing::Test {
protected:
    // One host window for all cases: without a window manager on the virtual display, Wine
    // waits two seconds for every top-level window that goes away.
    static void SetUpTestSuite() { host = createHostWindow(); }
    static void TearDownTestSuite()
    {
        DestroyWindow(host);
        host = nullptr;
        pumpMessages();
    }

    void SetUp() override
    {
        ASSERT_NE(host, nullptr);
        pumpMessages();
        liveObjectsBefore = gdi::liveObjects();
        open(host);
    }
    void TearDown() override
    {
        delete frame;
        pumpMessages();
    }

    void open(HWND parent)
    {
        frame = new CFrame(CRect(0, 0, kFrameWidth, kFrameHeight), parent, nullptr);
        CBitmap *background = new CBitmap(kBmpBackground);
        frame->setBackground(background);
        background->forget();

        CBitmap *track = new CBitmap(kBmpInputTrack);
        CBitmap *handle = new CBitmap(kBmpInputHandle);
        slider = new WatchedSlider(kSliderRect, &listener, 0, CPoint(0, 0), kSliderRect.height(),
                                   handle, track, CPoint(0, 0), kBottom);
        slider->setFreeClick(false);
        slider->setValue(0.5f);
        frame->addView(slider);
        track->forget();
        handle->forget();

        CBitmap *key = new CBitmap(kBmpLevellingKey);
        button = new COnOffButton(kButtonRect, &listener, 4, key);
        frame->addView(button);
        key->forget();

        CBitmap *box = new CBitmap(kBmpInputDisplay);
        CParamDisplay *display = new CParamDisplay(kDisplayRect, box);
        frame->addView(display);
        box->forget();

        child = GetWindow(parent, GW_CHILD);
        show();
    }

    // Lets the window take its messages and paint, as the host's idle calls do.
    void show()
    {
        for (int i = 0; i < 3; ++i) {
            pumpMessages();
            frame->idle();
        }
    }

    POINT screenPoint(int32_t x, int32_t y) const
    {
        POINT p = {x, y};
        ClientToScreen(child, &p);
        return p;
    }

    // Runs steps on a second thread while this one keeps taking messages, as a host's UI
    // thread does, until the steps are done.
    bool drive(const std::function<bool()> &steps)
    {
        std::atomic<bool> done{false};
        bool ok = false;
        std::thread input([&] {
            ok = steps();
            done = true;
        });
        while (!done) {
            pumpMessages();
            frame->idle();
            Sleep(1);
        }
        input.join();
        show();
        return ok;
    }

    static HWND host;
    HWND child = nullptr;
    CFrame *frame = nullptr;
    WatchedSlider *slider = nullptr;
    COnOffButton *button = nullptr;
    Listener listener;
    int32_t liveObjectsBefore = 0;
};

HWND Win32Window::host = nullptr;

TEST_F(Win32Window, OpensAChildOfTheHostWindowShowingTheFrame)
{
    ASSERT_NE(child, nullptr);
    EXPECT_EQ(GetParent(child), host);
    EXPECT_EQ(child, static_cast<HWND>(win32::windowHandle(frame->getPlatformWindow())));
    EXPECT_TRUE(IsWindowVisible(child));
    EXPECT_TRUE(GetWindowLongW(child, GWL_STYLE) & WS_CHILD);
    RECT client;
    GetClientRect(child, &client);
    EXPECT_EQ(client.right, kFrameWidth);
    EXPECT_EQ(client.bottom, kFrameHeight);

    const std::vector<uint32_t> shown = capture(child);
    const CBitmap background(kBmpBackground), handle(kBmpInputHandle), key(kBmpLevellingKey);
    ASSERT_TRUE(background.isLoaded());
    // The band along the top holds no control: the background shows as it is.
    EXPECT_EQ(mismatches(shown, CRect(0, 0, kFrameWidth, 60), background, CPoint(0, 0)), 0);
    EXPECT_EQ(mismatches(shown, CRect(120, 300, 480, 340), background, CPoint(120, 300)), 0);
    EXPECT_EQ(mismatches(shown, slider->getHandleRect(), handle), 0);
    EXPECT_EQ(mismatches(shown, kButtonRect, key), 0); // the off frame
}

TEST_F(Win32Window, RepaintsThroughIdleAndThroughPaintMessages)
{
    const CBitmap handle(kBmpInputHandle), key(kBmpLevellingKey);
    slider->setValue(0.f);
    frame->idle(); // the host's idle call
    std::vector<uint32_t> shown = capture(child);
    EXPECT_EQ(mismatches(shown, slider->getHandleRect(), handle), 0);
    EXPECT_EQ(slider->getHandleRect().bottom, kSliderRect.bottom);

    button->setValue(1.f);
    InvalidateRect(child, nullptr, FALSE); // the system asks for a paint, no idle comes
    UpdateWindow(child);
    shown = capture(child);
    EXPECT_EQ(mismatches(shown, kButtonRect, key, CPoint(0, kButtonRect.height())), 0);
}

TEST_F(Win32Window, RealMouseDragMovesTheSlider)
{
    ASSERT_TRUE(xdotoolPresent()) << "xdotool is not installed (scripts/setup installs it)";
    const CRect grabbed = slider->getHandleRect();
    const POINT from =
        screenPoint((grabbed.left + grabbed.right) / 2, (grabbed.top + grabbed.bottom) / 2);
    constexpr int32_t kUp = 40;
    const POINT to = {from.x, from.y - kUp};
    const float expected = 0.5f + float(kUp) / kSliderTravel; // 0 is at the bottom

    const bool ok = drive([&] {
        char move[64], moveTo[64];
        std::snprintf(move, sizeof move, "mousemove %ld %ld", from.x, from.y);
        std::snprintf(moveTo, sizeof moveTo, "mousemove %ld %ld", to.x, to.y);
        return xdotool(move) && waitFor([&] { return cursorAt(from); }) && xdotool("mousedown 1") &&
               waitFor([&] { return slider->pressed > 0; }) && xdotool(moveTo) && waitFor([&] {
                   return std::fabs(listener.lastValue - expected) < 0.5f / kSliderTravel;
               }) &&
               xdotool("mouseup 1") && waitFor([&] { return slider->returned > 0; });
    });
    ASSERT_TRUE(ok) << "pressed " << slider->pressed << " value " << slider->getValue();
    EXPECT_EQ(slider->pressed, 1);
    EXPECT_NEAR(slider->getValue(), expected, 0.5f / kSliderTravel);
    EXPECT_GT(listener.calls, 0);
    EXPECT_EQ(listener.lastTag, 0);

    // The handle shows at its new place, the track where it was.
    const std::vector<uint32_t> shown = capture(child);
    const CBitmap handle(kBmpInputHandle), track(kBmpInputTrack);
    const CRect now = slider->getHandleRect();
    EXPECT_EQ(now.top, grabbed.top - kUp);
    EXPECT_EQ(mismatches(shown, now, handle), 0);
    const CRect uncovered(grabbed.left, now.bottom, grabbed.right, grabbed.bottom);
    EXPECT_EQ(mismatches(shown, uncovered, track, CPoint(0, uncovered.top - kSliderRect.top)), 0);
}

TEST_F(Win32Window, RealClickSwitchesTheButton)
{
    ASSERT_TRUE(xdotoolPresent()) << "xdotool is not installed (scripts/setup installs it)";
    const POINT at = screenPoint((kButtonRect.left + kButtonRect.right) / 2,
                                 (kButtonRect.top + kButtonRect.bottom) / 2);
    const bool ok = drive([&] {
        char move[64];
        std::snprintf(move, sizeof move, "mousemove %ld %ld", at.x, at.y);
        return xdotool(move) && waitFor([&] { return cursorAt(at); }) && xdotool("click 1") &&
               waitFor([&] { return listener.calls > 0; });
    });
    ASSERT_TRUE(ok);
    EXPECT_EQ(button->getValue(), 1.f);
    EXPECT_EQ(listener.lastTag, 4);
    const CBitmap key(kBmpLevellingKey);
    EXPECT_EQ(mismatches(capture(child), kButtonRect, key, CPoint(0, kButtonRect.height())), 0);
}

TEST_F(Win32Window, ClosingLeavesNoWindowOrGdiObject)
{
    for (int round = 0; round < 3; ++round) { // a host opens and closes the editor again
        ASSERT_EQ(childWindowCount(host), 1);
        EXPECT_EQ(win32::liveWindowCount(), 1);
        // Handles the backend made: the back buffer's DC and the background's DIB section.
        auto *buffer = dynamic_cast<GdiDrawContext *>(frame->createDrawContext());
        ASSERT_NE(buffer, nullptr);
        const HDC bufferDc = buffer->getDC();
        const HGDIOBJ picture = static_cast<HGDIOBJ>(frame->getBackground()->nativeHandle);
        EXPECT_EQ(GetObjectType(bufferDc), DWORD(OBJ_MEMDC));
        EXPECT_EQ(GetObjectType(picture), DWORD(OBJ_BITMAP));
        delete frame;
        frame = nullptr;
        pumpMessages();
        EXPECT_EQ(GetObjectType(bufferDc), 0u);
        EXPECT_EQ(GetObjectType(picture), 0u);
        EXPECT_EQ(childWindowCount(host), 0);
        EXPECT_EQ(win32::liveWindowCount(), 0);
        EXPECT_EQ(gdi::liveObjects(), liveObjectsBefore);
        WNDCLASSEXW wc = {};
        wc.cbSize = sizeof wc;
        EXPECT_FALSE(GetClassInfoExW(GetModuleHandleW(nullptr), win32::windowClassName(), &wc));
        open(host);
    }
}

TEST_F(Win32Window, HostDestroyingItsWindowFirstIsSurvived)
{
    delete frame;
    // The editor inside a container window of the host's, which the host destroys first.
    HWND container =
        CreateWindowExW(0, L"TestHostWindow", L"", WS_CHILD | WS_VISIBLE, 0, 0, kFrameWidth,
                        kFrameHeight, host, nullptr, GetModuleHandleW(nullptr), nullptr);
    ASSERT_NE(container, nullptr);
    open(container);
    ASSERT_NE(child, nullptr);
    DestroyWindow(container); // takes our child window with it
    pumpMessages();
    EXPECT_EQ(win32::liveWindowCount(), 0);
    frame->idle();
    delete frame; // the frame still closes cleanly
    frame = nullptr;
    EXPECT_EQ(gdi::liveObjects(), liveObjectsBefore);
}

// A DPI-aware host (per monitor) on a desktop at 192 DPI, 200 %: the system's scale for a
// window inside the host's is 2, an editor that follows the system opens its frame's window at
// 980 x 900, and a notice that the window's DPI changed leaves it at the DPI it has, or, once
// the host gives the scale, at the host's; a window that opens at another DPI than the one the
// size was asked at follows its own. Windows reads the desktop's DPI as a process starts:
// the case sets it and runs itself again in a process of its own.
TEST(Win32Scale, ADpiAwareHostGetsItsMonitorsScale)
{
    if (!std::getenv("TUBE_DPI_CASE")) {
        HKEY desktop = nullptr;
        ASSERT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, L"Control Panel\\Desktop", 0, nullptr, 0,
                                  KEY_ALL_ACCESS, nullptr, &desktop, nullptr),
                  ERROR_SUCCESS);
        DWORD old = 0, oldSize = sizeof old, type = 0;
        const bool hadOld =
            RegQueryValueExW(desktop, L"LogPixels", nullptr, &type, reinterpret_cast<BYTE *>(&old),
                             &oldSize) == ERROR_SUCCESS &&
            type == REG_DWORD;
        const DWORD dpi = 192;
        ASSERT_EQ(RegSetValueExW(desktop, L"LogPixels", 0, REG_DWORD,
                                 reinterpret_cast<const BYTE *>(&dpi), sizeof dpi),
                  ERROR_SUCCESS);
        wchar_t self[MAX_PATH] = {0};
        GetModuleFileNameW(nullptr, self, MAX_PATH);
        std::wstring line = L"\"" + std::wstring(self) +
                            L"\" --gtest_filter=Win32Scale.ADpiAwareHostGetsItsMonitorsScale";
        SetEnvironmentVariableW(L"TUBE_DPI_CASE", L"1");
        STARTUPINFOW start{};
        start.cb = sizeof start;
        PROCESS_INFORMATION child{};
        const BOOL made = CreateProcessW(nullptr, &line[0], nullptr, nullptr, FALSE, 0, nullptr,
                                         nullptr, &start, &child);
        SetEnvironmentVariableW(L"TUBE_DPI_CASE", nullptr);
        DWORD code = 1;
        if (made) {
            WaitForSingleObject(child.hProcess, 60000);
            GetExitCodeProcess(child.hProcess, &code);
            CloseHandle(child.hThread);
            CloseHandle(child.hProcess);
        }
        if (hadOld)
            RegSetValueExW(desktop, L"LogPixels", 0, REG_DWORD,
                           reinterpret_cast<const BYTE *>(&old), sizeof old);
        else
            RegDeleteValueW(desktop, L"LogPixels");
        RegCloseKey(desktop);
        ASSERT_TRUE(made);
        EXPECT_EQ(code, 0u) << "the case at 192 DPI failed (its output is above)";
        return;
    }
    // The host's thread is per-monitor aware when it makes its windows: version 2, or version 1
    // where there is no version 2 (Wine 8).
    using set_context = HANDLE(WINAPI *)(HANDLE);
    const auto setAwareness = reinterpret_cast<set_context>(reinterpret_cast<void *>(
        GetProcAddress(GetModuleHandleW(L"user32.dll"), "SetThreadDpiAwarenessContext")));
    ASSERT_NE(setAwareness, nullptr);
    HANDLE before = setAwareness(reinterpret_cast<HANDLE>(-4));
    if (!before)
        before = setAwareness(reinterpret_cast<HANDLE>(-3));
    ASSERT_NE(before, nullptr);

    test_support::host_window parent(1100, 1000);
    ASSERT_NE(parent.hwnd, nullptr);
    EXPECT_EQ(platform::systemScale(parent.hwnd), 2.0);

    struct following_editor : gui_editor {
        following_editor()
        {
            rect = CRect(0, 0, kFrameWidth, kFrameHeight);
            setSizeListener([this](int32_t w, int32_t h) { told.push_back({w, h}); });
        }
        bool open(void *parent) override
        {
            gui_editor::open(parent);
            frame = new CFrame(rect, parent, this, getScale());
            return frame->isOpen();
        }
        std::vector<std::pair<int32_t, int32_t>> told;
    } editor;
    EXPECT_EQ(editor.getPixelWidth(), 980);
    EXPECT_EQ(editor.getPixelHeight(), 900);
    ASSERT_TRUE(editor.open(parent.hwnd));
    pumpMessages();
    EXPECT_EQ(parent.childSizes(), (std::vector<std::pair<int, int>>{{980, 900}}));
    EXPECT_DOUBLE_EQ(editor.getFrame()->createDrawContext()->getScale(), 2.0);
    // The host's window on another monitor: the notice comes, the DPI it reads is still 192.
    SendMessageW(GetWindow(parent.hwnd, GW_CHILD), WM_DPICHANGED_AFTERPARENT, 0, 0);
    EXPECT_TRUE(editor.told.empty()) << "the same DPI: nothing to tell";
    // An editor whose host gives the scale does not follow the system's.
    editor.setHostScale(1.5);
    SendMessageW(GetWindow(parent.hwnd, GW_CHILD), WM_DPICHANGED_AFTERPARENT, 0, 0);
    pumpMessages();
    EXPECT_EQ(parent.childSizes(), (std::vector<std::pair<int, int>>{{735, 675}}));
    EXPECT_EQ(editor.told, (std::vector<std::pair<int32_t, int32_t>>{{735, 675}}));
    editor.close();

    // The size asked for while the host's thread was not DPI-aware (96: 1), the window made
    // while it is: the window's DPI, 192, is followed once its messages run, and the host told.
    setAwareness(reinterpret_cast<HANDLE>(-1)); // unaware
    following_editor late;
    EXPECT_EQ(late.getPixelWidth(), 490);
    setAwareness(reinterpret_cast<HANDLE>(-3));
    test_support::host_window aware(1100, 1000);
    ASSERT_TRUE(late.open(aware.hwnd));
    pumpMessages();
    EXPECT_EQ(late.told, (std::vector<std::pair<int32_t, int32_t>>{{980, 900}}));
    EXPECT_EQ(aware.childSizes(), (std::vector<std::pair<int, int>>{{980, 900}}));
    late.close();
    setAwareness(before);
}

} // namespace
