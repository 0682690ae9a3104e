// win32_editor_window_test: the editor of the built plug-in DLL in a real host window under Wine,
// driven by real mouse events (the Unix xdotool), exactly as a host drives it through the
// plug-in's entry function; checks the window's pixels and what the host was told.
#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <functional>
#include <iterator>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/memory.h"
#include "tests/support/polling.h"
#include "tests/support/recording_host.h"
#include "tests/support/win32_desktop.h"
#include "tests/window/editor_pictures.h"
#include "vst2/host/plugin_file.h"

// The artwork, copied next to the test program by the build (Wine sees no build paths).
std::string editor_pictures::artworkPath(int number)
{
    return plugin_file::executableDir() + "window-artwork\\" + std::to_string(number) + ".bmp";
}

namespace {

using namespace editor_pictures;

constexpr int kRate = 44100;
constexpr int kBlock = 512;
constexpr DWORD kIdleIntervalMs = 30;    // how often the host calls effEditIdle
constexpr DWORD kShowTimeoutMs = 5000;   // the window and a repaint after a change
constexpr DWORD kMouseTimeoutMs = 10000; // a control answering a real mouse event
constexpr std::chrono::milliseconds kMouseTimeout{kMouseTimeoutMs};
constexpr DWORD kLampTimeoutMs = 6000;       // the lamp going out after the signal drops
constexpr long kMemorySlackBytes = 4L << 20; // allocator noise over 20 open-close cycles

constexpr box kControls[] = {kInputSlider,  kInputReadout,  kInputMeter,   kVoicingKeys,
                             kLevellingKey, kDriveSlider,   kDriveReadout, kValve,
                             kOutputSlider, kOutputReadout, kOutputMeter,  kClipLamp};

constexpr int kDriveHandleWidth = 48;
constexpr int kDriveTravel = 149 - kDriveHandleWidth; // handle range less handle width

// ---- A host that records the calls the plug-in makes, from any thread ----

using test_support::host_call;

// It answers the sample rate and block size it plays at.
struct window_host : test_support::recording_host {
    window_host()
    {
        sampleRateAnswer = kRate;
        blockSizeAnswer = kBlock;
    }
};

window_host host;

// ---- The host's side of the desktop: its window, its messages, real input ----

LRESULT CALLBACK hostWindowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    return DefWindowProcW(hwnd, message, wParam, lParam);
}

// A top-level window whose client area is width x height, as a host makes for an editor.
HWND createHostWindow(int width, int height)
{
    WNDCLASSW wc = {};
    wc.lpfnWndProc = hostWindowProc;
    wc.hInstance = GetModuleHandleW(nullptr);
    wc.lpszClassName = L"EditorTestHost";
    wc.hbrBackground = static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH));
    wc.hCursor = LoadCursorW(nullptr, reinterpret_cast<LPCWSTR>(IDC_ARROW));
    RegisterClassW(&wc);
    const DWORD style = WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX;
    RECT outer = {0, 0, width, height};
    AdjustWindowRectEx(&outer, style, FALSE, 0);
    HWND window = CreateWindowExW(0, wc.lpszClassName, L"OrvelleTube", style, 40, 40,
                                  outer.right - outer.left, outer.bottom - outer.top, nullptr,
                                  nullptr, wc.hInstance, nullptr);
    if (window) {
        ShowWindow(window, SW_SHOW);
        UpdateWindow(window);
    }
    return window;
}

using test_support::childWindowCount;
using test_support::pumpMessages;

using test_support::xdotool;
using test_support::xdotoolPresent;

using test_support::cursorAt;
using test_support::leftButtonDown;
using test_support::waitUntil;

// Moves the pointer to the screen point and waits until the system has it there.
bool moveTo(POINT p)
{
    return test_support::moveTo(p, kMouseTimeoutMs);
}

using test_support::residentBytes;

// The GDI objects that this process holds. Wine answers GetGuiResources with nothing; there
// the count is what the process's handle table can no longer take: new brushes fill the table,
// and every object in use is one brush fewer.
long gdiObjectsInUse()
{
    const DWORD reported = GetGuiResources(GetCurrentProcess(), GR_GDIOBJECTS);
    if (reported)
        return static_cast<long>(reported);
    constexpr size_t kTableSize = 1u << 16; // above Wine's table (and Windows' quota)
    std::vector<HBRUSH> brushes;
    brushes.reserve(kTableSize);
    while (brushes.size() < kTableSize) {
        HBRUSH brush = CreateSolidBrush(RGB(0, 0, 0));
        if (!brush)
            break;
        brushes.push_back(brush);
    }
    for (HBRUSH brush : brushes)
        DeleteObject(brush);
    return static_cast<long>(kTableSize - brushes.size());
}

// ---- The editor open in the host's window ----

class Win32EditorWindow : public testing::Test {
protected:
    // One host window and one loaded module for all cases: without a window manager on the
    // virtual display, Wine waits two seconds for every top-level window that goes away.
    static void SetUpTestSuite()
    {
        module = new plugin_file;
        if (!module->load(plugin_file::executableDir() +
                          plugin_file::moduleFileName("OrvelleTube")))
            return;
        window = createHostWindow(artwork(3001).width, artwork(3001).height);
    }
    static void TearDownTestSuite()
    {
        if (window)
            DestroyWindow(window);
        window = nullptr;
        pumpMessages();
        delete module;
        module = nullptr;
    }

    void SetUp() override
    {
        ASSERT_NE(module->entry(), nullptr) << module->error();
        ASSERT_EQ(artwork(3001).width, 490) << "the artwork was not copied next to the program";
        ASSERT_NE(window, nullptr) << "no host window (error " << GetLastError() << ")";
        host.clear();
        effect = module->entry()(test_support::recording_host::callback);
        ASSERT_NE(effect, nullptr);
        ASSERT_EQ(effect->magic, kEffectMagic);
        ASSERT_TRUE(effect->flags & effFlagsHasEditor) << "the plug-in declares no editor";
        dispatch(effOpen);
        dispatch(effSetSampleRate, 0, nullptr, float(kRate));
        dispatch(effSetBlockSize, kBlock);
        VstSpeakerArrangement in = {}, out = {};
        in.type = out.type = kSpeakerArrStereo;
        in.numChannels = out.numChannels = 2;
        dispatch(effSetSpeakerArrangement, reinterpret_cast<VstIntPtr>(&in), &out);
        dispatch(effMainsChanged, 1);

        ERect *rect = nullptr;
        dispatch(effEditGetRect, 0, &rect);
        ASSERT_NE(rect, nullptr) << "effEditGetRect gave no rectangle";
        ASSERT_EQ(rect->right - rect->left, 490);
        ASSERT_EQ(rect->bottom - rect->top, 450);

        ASSERT_EQ(childWindowCount(window), 0) << "a window is left from an earlier case";
        dispatch(effEditOpen, 0, window);
        editorOpen = true;
        ASSERT_EQ(childWindowCount(window), 1) << "effEditOpen should make one child window";
        ASSERT_TRUE(pollUntil([&] { return showsBackground(shot(), kValve); }, kShowTimeoutMs))
            << "the editor did not paint its window: " << showsBackground(last, kValve).message();
    }

    void TearDown() override
    {
        stopFeeding();
        if (leftButtonDown())
            xdotool("mouseup 1");
        if (editorOpen) {
            dispatch(effEditClose);
            EXPECT_EQ(childWindowCount(window), 0) << "the editor left a window behind";
        }
        pumpMessages();
        if (effect) {
            dispatch(effMainsChanged, 0);
            dispatch(effClose);
        }
    }

    VstIntPtr dispatch(VstInt32 opcode, VstIntPtr value = 0, void *ptr = nullptr, float opt = 0.f)
    {
        return effect->dispatcher(effect, opcode, 0, value, ptr, opt);
    }
    float parameter(int index) { return effect->getParameter(effect, index); }

    // One round of the host's loop: its messages, the editor's idle, then messages until the
    // next idle is due.
    void idle()
    {
        pumpMessages();
        dispatch(effEditIdle);
        const DWORD start = GetTickCount();
        for (DWORD passed = 0; passed < kIdleIntervalMs; passed = GetTickCount() - start) {
            MsgWaitForMultipleObjects(0, nullptr, FALSE, kIdleIntervalMs - passed, QS_ALLINPUT);
            pumpMessages();
        }
    }

    // Idles until the condition holds; false when the timeout passes first.
    bool pollUntil(const std::function<bool()> &condition, DWORD timeoutMs)
    {
        return test_support::pollUntil(condition, std::chrono::milliseconds(timeoutMs),
                                       [this] { idle(); });
    }

    // The host window's client area, the editor's child window included, into last.
    const picture &shot()
    {
        last = picture();
        RECT client;
        GetClientRect(window, &client);
        const int w = client.right, h = client.bottom;
        HDC source = GetDC(window);
        HDC memory = CreateCompatibleDC(source);
        BITMAPINFO info = {};
        info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
        info.bmiHeader.biWidth = w;
        info.bmiHeader.biHeight = -h;
        info.bmiHeader.biPlanes = 1;
        info.bmiHeader.biBitCount = 32;
        info.bmiHeader.biCompression = BI_RGB;
        void *bits = nullptr;
        HBITMAP dib = CreateDIBSection(memory, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
        if (dib && bits) {
            HGDIOBJ old = SelectObject(memory, dib);
            BitBlt(memory, 0, 0, w, h, source, 0, 0, SRCCOPY);
            GdiFlush();
            const uint32_t *p = static_cast<const uint32_t *>(bits);
            last.width = w;
            last.height = h;
            last.pixels.assign(p, p + size_t(w) * h);
            for (uint32_t &px : last.pixels)
                px &= 0x00ffffff;
            SelectObject(memory, old);
            DeleteObject(dib);
        }
        DeleteDC(memory);
        ReleaseDC(window, source);
        return last;
    }

    // A window point on the screen, where xdotool puts the pointer.
    POINT screenPoint(int x, int y) const
    {
        POINT p = {x, y};
        ClientToScreen(window, &p);
        return p;
    }

    // Runs a mouse script on a second thread while this one goes on as the host's UI thread:
    // a control's mouse loop keeps this thread inside the editor while a button is held, and
    // the idle loop runs otherwise. The script's complaint, if any.
    std::string runMouse(const std::function<std::string()> &script)
    {
        std::atomic<bool> done{false};
        std::string complaint;
        std::thread input([&] {
            complaint = script();
            done = true;
        });
        const bool finished = pollUntil([&] { return done.load(); }, kMouseTimeoutMs * 4);
        if (!finished)
            xdotool("mouseup 1");
        while (!done)
            idle();
        input.join();
        if (leftButtonDown()) {
            xdotool("mouseup 1");
            pollUntil([] { return !leftButtonDown(); }, kMouseTimeoutMs);
        }
        return !finished && complaint.empty() ? "the mouse script did not finish" : complaint;
    }

    // Feeds processReplacing from a second thread at about the pace of real time: a square
    // wave at amplitude 1.0 while loud is true, silence otherwise.
    void startFeeding()
    {
        feeding = true;
        audio = std::thread([this] {
            std::vector<float> in(kBlock), outL(kBlock), outR(kBlock);
            float *inputs[2] = {in.data(), in.data()};
            float *outputs[2] = {outL.data(), outR.data()};
            while (feeding) {
                const bool isLoud = loud.load();
                for (int i = 0; i < kBlock; ++i)
                    in[i] = isLoud ? ((i / 50) % 2 ? 1.f : -1.f) : 0.f;
                if (isLoud)
                    lastLoudTick = GetTickCount();
                effect->processReplacing(effect, inputs, outputs, kBlock);
                if (!isLoud)
                    quiet = true;
                Sleep(1000 * kBlock / kRate);
            }
        });
    }
    void stopFeeding()
    {
        if (audio.joinable()) {
            feeding = false;
            audio.join();
        }
    }

    static plugin_file *module;
    static HWND window;
    AEffect *effect = nullptr;
    bool editorOpen = false;
    picture last;

    std::thread audio;
    std::atomic<bool> feeding{false}, loud{false}, quiet{false};
    std::atomic<DWORD> lastLoudTick{0};
};

plugin_file *Win32EditorWindow::module = nullptr;
HWND Win32EditorWindow::window = nullptr;

#define REQUIRE_XDOTOOL()                                                                          \
    ASSERT_TRUE(xdotoolPresent()) << "xdotool is not installed (scripts/setup installs it)"

// ---- At rest ----

TEST_F(Win32EditorWindow, OpensOnTheBackgroundWithTheReadoutsShowingText)
{
    const picture &bg = artwork(3001);
    const picture &s = shot();
    ASSERT_EQ(s.width, bg.width);
    ASSERT_EQ(s.height, bg.height);

    // Everywhere outside the controls the window shows the background bitmap itself.
    long differing = 0;
    std::string first;
    for (int y = 0; y < s.height; ++y)
        for (int x = 0; x < s.width; ++x) {
            bool inControl = false;
            for (const box &b : kControls)
                inControl |= x >= b.left && x < b.right && y >= b.top && y < b.bottom;
            if (!inControl && s.at(x, y) != bg.at(x, y) && differing++ == 0)
                first = "(" + std::to_string(x) + ", " + std::to_string(y) + ") " +
                        hex(s.at(x, y)) + " instead of " + hex(bg.at(x, y));
        }
    EXPECT_EQ(differing, 0) << "pixels outside the controls differ from the background, first "
                            << first;

    // Voicing V at drive 0: frame 0 of the V strip, which is the background there too.
    EXPECT_TRUE(shows(s, kValve, artwork(4030), 0, 0, "frame 0 of the V strip"));
    EXPECT_TRUE(showsBackground(s, kValve));
    EXPECT_TRUE(showsBackground(s, kClipLamp)) << "the lamp should start hidden";
    EXPECT_TRUE(shows(s, kLevellingKey, artwork(4014), 0, 0, "the off frame of the key"));

    // The readouts hold their text in white on the value box.
    for (const box &readout : {kInputReadout, kDriveReadout})
        EXPECT_GT(textPixels(s, readout), 10) << readout.name << " shows no white text";
}

// ---- Real mouse events ----

TEST_F(Win32EditorWindow, DraggingTheDriveHandleAutomatesDriveAndTurnsTheValve)
{
    REQUIRE_XDOTOOL();
    const std::vector<uint32_t> readoutBefore = pixelsIn(shot(), kDriveReadout);
    ASSERT_EQ(parameter(1), 0.f);
    // At drive 0 the handle sits at the left end of the slider.
    const int grabX = kDriveSlider.left + kDriveHandleWidth / 2;
    const int y = (kDriveSlider.top + kDriveSlider.bottom) / 2;
    constexpr int kDrag = 50;
    const float expected = float(kDrag) / kDriveTravel;

    const std::string complaint = runMouse([&]() -> std::string {
        if (!moveTo(screenPoint(grabX, y)))
            return "the pointer did not reach the drive handle";
        if (!xdotool("mousedown 1"))
            return "xdotool did not start";
        if (!host.waitFor(audioMasterBeginEdit, 1, kMouseTimeout))
            return "the press on the handle began no edit of parameter 1";
        for (int step = 1; step <= 5; ++step)
            if (!moveTo(screenPoint(grabX + kDrag * step / 5, y)))
                return "the pointer did not follow the drag";
        const bool followed = host.waitFor(
            [&](const host_call &c) {
                return c.opcode == audioMasterAutomate && c.index == 1 && c.opt > expected - 0.02f;
            },
            kMouseTimeout);
        xdotool("mouseup 1");
        if (!followed)
            return "the drive did not follow the drag";
        return host.waitFor(audioMasterEndEdit, 1, kMouseTimeout)
                   ? ""
                   : "the release ended no edit of parameter 1";
    });
    ASSERT_EQ(complaint, "") << "host saw: " << host.editText(1);

    // The host saw one edit: begin, the automations, end.
    const std::vector<host_call> edits = host.edits(1);
    ASSERT_GE(edits.size(), 3u) << host.editText(1);
    EXPECT_EQ(edits.front().opcode, audioMasterBeginEdit) << host.editText(1);
    EXPECT_EQ(edits.back().opcode, audioMasterEndEdit) << host.editText(1);
    for (size_t i = 1; i + 1 < edits.size(); ++i)
        EXPECT_EQ(edits[i].opcode, audioMasterAutomate) << host.editText(1);

    // The plug-in holds the value it sent; the readout and the valve follow it.
    const float drive = parameter(1);
    EXPECT_NEAR(drive, expected, 1.5f / kDriveTravel);
    EXPECT_NEAR(drive, edits[edits.size() - 2].opt, 1e-6f) << host.editText(1);
    EXPECT_TRUE(pollUntil(
        [&] {
            const picture &s = shot();
            return pixelsIn(s, kDriveReadout) != readoutBefore &&
                   stripFrameShown(s, 4030) == expectedFrame(drive);
        },
        kShowTimeoutMs))
        << "drive " << drive << ": the valve shows V frame " << stripFrameShown(last, 4030)
        << " (expected " << expectedFrame(drive) << "), the readout "
        << (pixelsIn(last, kDriveReadout) != readoutBefore ? "changed" : "did not change");
    EXPECT_FALSE(showsBackground(last, kValve)) << "the valve still shows frame 0";
    EXPECT_GT(textPixels(last, kDriveReadout), 10) << "the drive readout shows no text";
}

TEST_F(Win32EditorWindow, ClickingTheCKeySwitchesToTheRedValve)
{
    REQUIRE_XDOTOOL();
    effect->setParameter(effect, 1, 0.5f); // the host sets drive half way: frame 16
    ASSERT_TRUE(pollUntil([&] { return stripFrameShown(shot(), 4030) == 16; }, kShowTimeoutMs))
        << "drive 0.5 shows V frame " << stripFrameShown(last, 4030);
    // The two strips differ there, so the valve tells which voicing it shows.
    ASSERT_FALSE(shows(artwork(4020),
                       box{"C frame 16", 0, 16 * kStripFrameHeight, 160, 17 * kStripFrameHeight},
                       artwork(4030), 0, 16 * kStripFrameHeight, ""));

    const std::string complaint = runMouse([&]() -> std::string {
        if (!moveTo(screenPoint(kCKey.left + 23, kCKey.top + 10)))
            return "the pointer did not reach the C key";
        if (!xdotool("click 1"))
            return "xdotool did not start";
        return host.waitFor(audioMasterEndEdit, 3, kMouseTimeout)
                   ? ""
                   : "the click on the C key ended no edit of parameter 3";
    });
    ASSERT_EQ(complaint, "") << "host saw: " << host.editText(3);

    EXPECT_EQ(host.editText(3), "begin 3, automate 3 1, end 3");
    EXPECT_EQ(parameter(3), 0.5f);
    EXPECT_TRUE(pollUntil(
        [&] { return shows(shot(), kValve, artwork(4020), 0, 16 * kStripFrameHeight, ""); },
        kShowTimeoutMs))
        << shows(last, kValve, artwork(4020), 0, 16 * kStripFrameHeight, "C frame 16").message()
        << " (it shows V frame " << stripFrameShown(last, 4030) << ")";
    EXPECT_TRUE(shows(last, kCKey, artwork(4053), 0, 0, "the lit C key"));
}

TEST_F(Win32EditorWindow, TheLevellingKeySwitchesAtTheRelease)
{
    REQUIRE_XDOTOOL();
    std::atomic<float> duringPress{-1.f};
    std::atomic<long> automationsDuringPress{-1}, idlesDuringPress{-1};
    const std::string complaint = runMouse([&]() -> std::string {
        if (!moveTo(screenPoint((kLevellingKey.left + kLevellingKey.right) / 2,
                                (kLevellingKey.top + kLevellingKey.bottom) / 2)))
            return "the pointer did not reach the levelling key";
        if (!xdotool("mousedown 1"))
            return "xdotool did not start";
        if (!host.waitFor(audioMasterBeginEdit, 4, kMouseTimeout))
            return "the press began no edit of parameter 4";
        // Held for a while: the key's loop keeps the editor and the host idling, the value stays.
        const long idlesBefore = host.count(audioMasterIdle, 0);
        Sleep(300);
        duringPress = parameter(4);
        automationsDuringPress = host.count(audioMasterAutomate, 4);
        idlesDuringPress = host.count(audioMasterIdle, 0) - idlesBefore;
        xdotool("mouseup 1");
        return host.waitFor(audioMasterEndEdit, 4, kMouseTimeout)
                   ? ""
                   : "the release ended no edit of parameter 4";
    });
    ASSERT_EQ(complaint, "") << "host saw: " << host.editText(4);
    EXPECT_EQ(duringPress.load(), 0.f) << "the key switched before the release";
    EXPECT_EQ(automationsDuringPress.load(), 0) << host.editText(4);
    EXPECT_GT(idlesDuringPress.load(), 0) << "the held key stopped the host's idle";

    EXPECT_EQ(parameter(4), 1.f);
    EXPECT_EQ(host.editText(4), "begin 4, automate 4 1, end 4");
    EXPECT_TRUE(pollUntil([&] { return shows(shot(), kLevellingKey, artwork(4014), 0, 21, ""); },
                          kShowTimeoutMs))
        << shows(last, kLevellingKey, artwork(4014), 0, 21, "the on frame").message();
}

// ---- Signal ----

TEST_F(Win32EditorWindow, AFullScaleSignalLightsTheLampUntilTwoSecondsAfterItDrops)
{
    loud = true;
    startFeeding();
    ASSERT_TRUE(pollUntil(
        [&] { return shows(shot(), kClipLamp, artwork(4040), 0, 0, "") && parameter(5) == 1.f; },
        kShowTimeoutMs))
        << shows(last, kClipLamp, artwork(4040), 0, 0, "the lit lamp").message()
        << "; parameter 5 is " << parameter(5);
    EXPECT_FALSE(showsBackground(last, kClipLamp));
    EXPECT_FALSE(showsBackground(last, kOutputMeter)) << "the output meter did not light";

    loud = false;
    ASSERT_TRUE(pollUntil([&] { return quiet.load(); }, kShowTimeoutMs));
    const DWORD lastLoud = lastLoudTick;
    ASSERT_TRUE(pollUntil([&] { return parameter(5) == 0.f && showsBackground(shot(), kClipLamp); },
                          kLampTimeoutMs))
        << "parameter 5 is " << parameter(5) << "; " << showsBackground(last, kClipLamp).message();
    const DWORD after = GetTickCount() - lastLoud;
    std::printf("the lamp went out %lu ms after the last loud block began\n",
                static_cast<unsigned long>(after));
    // It cannot go out before 2000 ms have passed since clipping was last seen (tick counts
    // are whole milliseconds: 1 ms of slack).
    EXPECT_GE(after, 1999u);
}

// ---- Lifetime ----

TEST_F(Win32EditorWindow, OpeningAndClosingLeavesNoWindowAndNoMemoryBehind)
{
    const auto cycles = [&](int n) {
        for (int i = 0; i < n; ++i) {
            dispatch(effEditClose);
            editorOpen = false;
            pumpMessages();
            ASSERT_EQ(childWindowCount(window), 0) << "cycle " << i << ": a window is left";
            dispatch(effEditOpen, 0, window);
            editorOpen = true;
            ASSERT_EQ(childWindowCount(window), 1)
                << "cycle " << i << ": effEditOpen made no window";
            for (int k = 0; k < 3; ++k)
                idle();
        }
    };
    cycles(20);
    const long gdiBefore = gdiObjectsInUse(); // before the working set: its brushes cost memory
    const long before = residentBytes();
    cycles(20);
    const long after = residentBytes();
    const long gdiAfter = gdiObjectsInUse();
    EXPECT_EQ(gdiAfter, gdiBefore) << "GDI objects left over by 20 open-close cycles";
    ASSERT_GT(before, 0) << "no working set figure (error " << GetLastError() << ")";
    std::printf("working set over 20 open-close cycles: %lu kB before, %lu kB after\n",
                static_cast<unsigned long>(before / 1024),
                static_cast<unsigned long>(after / 1024));
    EXPECT_LT(after, before + kMemorySlackBytes)
        << "the working set grew by " << (after - before) / 1024 << " kB";

    // The editor reopened last still paints; closed, it leaves nothing in the host's window.
    EXPECT_TRUE(pollUntil([&] { return showsBackground(shot(), kValve); }, kShowTimeoutMs))
        << showsBackground(last, kValve).message();
    dispatch(effEditClose);
    editorOpen = false;
    pumpMessages();
    EXPECT_EQ(childWindowCount(window), 0);
}

} // namespace
