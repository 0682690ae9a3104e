// window_test: the editor in a real top-level X window, driven by real mouse events (xdotool),
// through the built plug-in file exactly as a host drives it; checks the window's pixels and
// what the host was told.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <future>
#include <mutex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/memory.h"
#include "tests/support/polling.h"
#include "tests/support/recording_host.h"
#include "tests/window/editor_pictures.h"
#include "vst2/host/plugin_file.h"

// Last: Xlib defines macros (None, True, Status) that other headers use as names.
#include "tests/support/x11_desktop.h"

std::string editor_pictures::artworkPath(int number)
{
    return std::string(TUBE_BITMAP_DIR) + "/" + std::to_string(number) + ".bmp";
}

namespace {

using namespace editor_pictures;

using clock_type = std::chrono::steady_clock;
using std::chrono::milliseconds;

constexpr int kRate = 44100;
constexpr int kBlock = 512;
constexpr auto kIdleInterval = milliseconds(15);
constexpr auto kShowTimeout = milliseconds(5000);   // the window and its first paint
constexpr auto kMouseTimeout = milliseconds(10000); // a control answering a real mouse event
constexpr auto kLampTimeout = milliseconds(6000);   // the lamp going out after the signal drops
constexpr long kRssSlackBytes = 4L << 20;           // allocator noise over 20 open-close cycles

constexpr box kControls[] = {kInputSlider,  kInputReadout,  kInputMeter,   kVoicingKeys,
                             kLevellingKey, kDriveSlider,   kDriveReadout, kValve,
                             kOutputSlider, kOutputReadout, kOutputMeter,  kClipLamp};

constexpr int kDriveHandleWidth = 48;
constexpr int kDriveTravel = 149 - kDriveHandleWidth; // pixels from drive 0 to drive 1
constexpr int kDragPixels = 50;
// Where a drag of kDragPixels takes drive, less a pixel for rounding.
constexpr float kDragValue = float(kDragPixels - 1) / kDriveTravel;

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

std::string pluginPath()
{
    return plugin_file::executableDir() + plugin_file::moduleFileName("OrvelleTube");
}

using test_support::hostDisplay;
using test_support::residentBytes;
using test_support::xdotool;

// ---- The editor open in a host window ----

class EditorWindow : public testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(file.load(pluginPath())) << file.error();
        host.clear();
        effect = file.entry()(test_support::recording_host::callback);
        ASSERT_NE(effect, nullptr);
        ASSERT_EQ(effect->magic, kEffectMagic);
        if (!(effect->flags & effFlagsHasEditor)) {
            effect->dispatcher(effect, effClose, 0, 0, nullptr, 0.f);
            effect = nullptr;
            GTEST_SKIP() << "the plug-in declares no editor (effFlagsHasEditor)";
        }
        dispatch(effOpen);
        dispatch(effSetSampleRate, 0, nullptr, float(kRate));
        dispatch(effSetBlockSize, kBlock);
        dispatch(effMainsChanged, 1);

        ERect *rect = nullptr;
        dispatch(effEditGetRect, 0, &rect);
        ASSERT_NE(rect, nullptr) << "effEditGetRect gave no rectangle";
        width = rect->right - rect->left;
        height = rect->bottom - rect->top;
        ASSERT_EQ(width, artwork(3001).width);
        ASSERT_EQ(height, artwork(3001).height);

        display = hostDisplay();
        ASSERT_NE(display, nullptr) << "no X display (the test runs under xvfb-run)";
        const int screen = DefaultScreen(display);
        window = XCreateSimpleWindow(display, RootWindow(display, screen), 0, 0, unsigned(width),
                                     unsigned(height), 0, BlackPixel(display, screen),
                                     BlackPixel(display, screen));
        XStoreName(display, window, "OrvelleTube");
        XSync(display, False);
        windowId = std::to_string(window);

        dispatch(effEditOpen, 0, parent());
        XMapRaised(display, window);
        XSync(display, False);
        ASSERT_TRUE(pollUntil([&] { return shot(), showsBackground(last, kValve); }, kShowTimeout))
            << "the editor did not paint its window: " << showsBackground(last, kValve).message();
        editorOpen = true;
    }

    void TearDown() override
    {
        if (audio.joinable()) {
            feeding = false;
            audio.join();
        }
        if (editorOpen) {
            dispatch(effEditClose);
            EXPECT_EQ(children(), 0u) << "the editor left a window behind after effEditClose";
        }
        if (display)
            XDestroyWindow(display, window);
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
    void *parent() const { return reinterpret_cast<void *>(static_cast<uintptr_t>(window)); }

    // One round of the host's event loop: its own events, then the editor's idle.
    void idle()
    {
        while (XPending(display) > 0) {
            XEvent event;
            XNextEvent(display, &event);
        }
        dispatch(effEditIdle);
        std::this_thread::sleep_for(kIdleInterval);
    }

    // Idles until the condition holds; false when the timeout passes first.
    bool pollUntil(const std::function<bool()> &condition, milliseconds timeout)
    {
        return test_support::pollUntil(condition, timeout, [this] { idle(); });
    }

    // Idles for a while, however the editor answers.
    void idleFor(milliseconds span)
    {
        pollUntil([] { return false; }, span);
    }

    // The window's pixels, the editor's child window included, into last.
    const picture &shot()
    {
        last = picture();
        last.pixels = test_support::windowPixels(display, window, 0, 0, width, height);
        if (!last.pixels.empty()) {
            last.width = width;
            last.height = height;
        }
        return last;
    }

    size_t children() { return test_support::childWindows(display, window).size(); }

    // Runs a mouse script on a second thread: a control's mouse loop keeps the main thread
    // inside effEditIdle while a button is held. The result says what went wrong, if anything.
    std::future<std::string> mouse(std::function<std::string()> script)
    {
        return std::async(std::launch::async, std::move(script));
    }

    // Idles until the mouse script has finished; its complaint, if any.
    std::string finish(std::future<std::string> &script)
    {
        const bool done =
            pollUntil([&] { return script.wait_for(milliseconds(0)) == std::future_status::ready; },
                      kMouseTimeout * 3);
        if (!done) {
            xdotool("mouseup 1");
            script.wait();
        }
        const std::string complaint = script.get();
        return !done && complaint.empty() ? "the mouse script did not finish" : complaint;
    }

    // Feeds processReplacing from a second thread, at about the pace of real time: a square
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
                    lastLoudStart.store(clock_type::now().time_since_epoch().count());
                effect->processReplacing(effect, inputs, outputs, kBlock);
                if (!isLoud)
                    quiet = true;
                std::this_thread::sleep_for(milliseconds(10));
            }
        });
    }

    plugin_file file;
    AEffect *effect = nullptr;
    int width = 0, height = 0;
    Display *display = nullptr;
    Window window = 0;
    std::string windowId;
    bool editorOpen = false;
    picture last;

    std::thread audio;
    std::atomic<bool> feeding{false}, loud{false}, quiet{false};
    std::atomic<clock_type::rep> lastLoudStart{0};
};

// ---- At rest ----

TEST_F(EditorWindow, OpensOnTheBackgroundWithEveryControlAtRest)
{
    EXPECT_EQ(children(), 1u) << "effEditOpen should make one child window in the host's";

    // Everywhere outside the controls the window shows the background bitmap itself.
    const picture &bg = artwork(3001);
    ASSERT_EQ(bg.width, width) << "the background bitmap did not load from " TUBE_BITMAP_DIR;
    std::string first;
    const auto outsideDiffers = [&](const picture &s) {
        long differing = 0;
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x) {
                bool inControl = false;
                for (const box &b : kControls)
                    inControl |= x >= b.left && x < b.right && y >= b.top && y < b.bottom;
                if (!inControl && s.at(x, y) != bg.at(x, y) && differing++ == 0)
                    first = "(" + std::to_string(x) + ", " + std::to_string(y) + ") " +
                            hex(s.at(x, y)) + " instead of " + hex(bg.at(x, y));
            }
        return differing;
    };
    EXPECT_TRUE(pollUntil([&] { return outsideDiffers(shot()) == 0; }, kShowTimeout))
        << outsideDiffers(last) << " pixels outside the controls differ from the background, "
        << "first " << first;
    const picture &s = last;

    // Voicing V at drive 0: frame 0 of the V strip, which is the background there too.
    EXPECT_TRUE(shows(s, kValve, artwork(4030), 0, 0, "frame 0 of the V strip"));
    EXPECT_TRUE(showsBackground(s, kValve));
    // The lamp is hidden (the background shows it unlit), the levelling key is off, V is lit.
    EXPECT_TRUE(showsBackground(s, kClipLamp));
    EXPECT_TRUE(shows(s, kLevellingKey, artwork(4014), 0, 0, "the off frame of the key"));
    EXPECT_TRUE(shows(s, kVKey, artwork(4051), 0, 0, "the lit V key"));
    EXPECT_TRUE(shows(s, kCKey, artwork(4052), 0, 0, "the unlit C key"));

    // The readouts hold their text ("0.0") in white on the value box.
    for (const box &readout : {kInputReadout, kDriveReadout, kOutputReadout})
        EXPECT_GT(textPixels(s, readout), 10) << readout.name << " shows no white text";

    // The text follows the value: input gain at its top shows another text, back at its
    // default the same one again.
    const std::vector<uint32_t> atDefault = pixelsIn(s, kInputReadout);
    effect->setParameter(effect, 0, 1.f);
    EXPECT_TRUE(
        pollUntil([&] { return pixelsIn(shot(), kInputReadout) != atDefault; }, kShowTimeout))
        << "the input readout did not change with the input gain";
    effect->setParameter(effect, 0, 1.f / 3.f);
    EXPECT_TRUE(
        pollUntil([&] { return pixelsIn(shot(), kInputReadout) == atDefault; }, kShowTimeout))
        << "the input readout did not come back to its text for 0 dB";
}

// ---- Real mouse events ----

TEST_F(EditorWindow, DraggingTheDriveHandleAutomatesDriveAndTurnsTheValve)
{
    const std::vector<uint32_t> readoutBefore = pixelsIn(shot(), kDriveReadout);
    ASSERT_EQ(parameter(1), 0.f);
    const int y = (kDriveSlider.top + kDriveSlider.bottom) / 2;
    const int grab = kDriveSlider.left + kDriveHandleWidth / 2; // the handle sits at the left end
    const std::string id = windowId;

    auto script = mouse([=] {
        if (xdotool("mousemove --window " + id + " " + std::to_string(grab) + " " +
                    std::to_string(y) + " mousedown 1") != 0)
            return std::string("xdotool failed (is it installed?)");
        std::string complaint;
        if (!host.waitFor(audioMasterBeginEdit, 1, kMouseTimeout))
            complaint = "the press on the handle began no edit of parameter 1";
        for (int step = 1; step <= 5 && complaint.empty(); ++step) {
            xdotool("mousemove --window " + id + " " +
                    std::to_string(grab + kDragPixels * step / 5) + " " + std::to_string(y));
            std::this_thread::sleep_for(milliseconds(50));
        }
        // Released only once the slider has followed the pointer to the end of the drag.
        if (complaint.empty() && !host.waitFor(audioMasterAutomate, 1, kMouseTimeout, kDragValue))
            complaint =
                "dragging sent no automation of parameter 1 up to " + std::to_string(kDragValue);
        xdotool("mouseup 1");
        return complaint;
    });
    const std::string complaint = finish(script);
    ASSERT_EQ(complaint, "") << "host saw: " << host.editText(1);
    ASSERT_TRUE(pollUntil([] { return host.count(audioMasterEndEdit, 1) > 0; }, kMouseTimeout))
        << "host saw: " << host.editText(1);

    // The host saw one edit: begin, the automations, end.
    const std::vector<host_call> edits = host.edits(1);
    ASSERT_GE(edits.size(), 3u) << host.editText(1);
    EXPECT_EQ(edits.front().opcode, audioMasterBeginEdit) << host.editText(1);
    EXPECT_EQ(edits.back().opcode, audioMasterEndEdit) << host.editText(1);
    for (size_t i = 1; i + 1 < edits.size(); ++i)
        EXPECT_EQ(edits[i].opcode, audioMasterAutomate) << host.editText(1);
    EXPECT_EQ(host.count(audioMasterBeginEdit, 1), 1) << host.editText(1);

    // The plug-in holds the value it sent; the readout and the valve follow it.
    const float drive = parameter(1);
    EXPECT_GE(drive, kDragValue) << "the 50-pixel drag moved drive only to " << drive;
    EXPECT_NEAR(drive, edits[edits.size() - 2].opt, 1e-6f);
    EXPECT_TRUE(pollUntil(
        [&] {
            const picture &s = shot();
            return pixelsIn(s, kDriveReadout) != readoutBefore &&
                   stripFrameShown(s, 4030) == expectedFrame(drive);
        },
        kShowTimeout))
        << "drive " << drive << ": the valve shows V frame " << stripFrameShown(last, 4030)
        << " (expected " << expectedFrame(drive) << "), the readout "
        << (pixelsIn(last, kDriveReadout) != readoutBefore ? "changed" : "did not change");
    EXPECT_FALSE(shows(last, kValve, artwork(4030), 0, 0, "frame 0"));
    std::printf("a %d-pixel drag set drive to %.4f, shown as V frame %d\n", kDragPixels,
                double(drive), stripFrameShown(last, 4030));
}

TEST_F(EditorWindow, ClickingTheCKeySwitchesToTheRedValve)
{
    effect->setParameter(effect, 1, 0.5f); // drive half way: frame 16
    ASSERT_TRUE(pollUntil([&] { return stripFrameShown(shot(), 4030) == 16; }, kShowTimeout))
        << "drive 0.5 shows V frame " << stripFrameShown(last, 4030);

    const std::string id = windowId;
    auto script = mouse([=] {
        const int x = kCKey.left + 23, y = kCKey.top + 10;
        if (xdotool("mousemove --window " + id + " " + std::to_string(x) + " " + std::to_string(y) +
                    " click 1") != 0)
            return std::string("xdotool failed (is it installed?)");
        return host.waitFor(audioMasterEndEdit, 3, kMouseTimeout)
                   ? std::string()
                   : std::string("the click on the C key ended no edit of parameter 3");
    });
    ASSERT_EQ(finish(script), "") << "host saw: " << host.editText(3);

    EXPECT_EQ(host.editText(3), "begin 3, automate 3 1, end 3");
    EXPECT_EQ(parameter(3), 0.5f);
    EXPECT_TRUE(pollUntil(
        [&] {
            const picture &s = shot();
            return shows(s, kValve, artwork(4020), 0, 16 * kStripFrameHeight, "") &&
                   shows(s, kCKey, artwork(4053), 0, 0, "");
        },
        kShowTimeout))
        << shows(last, kValve, artwork(4020), 0, 16 * kStripFrameHeight, "C frame 16").message()
        << "; " << shows(last, kCKey, artwork(4053), 0, 0, "the lit C key").message();
    EXPECT_TRUE(shows(last, kVKey, artwork(4050), 0, 0, "the unlit V key"));
}

TEST_F(EditorWindow, TheLevellingKeySwitchesAtTheRelease)
{
    const std::string id = windowId;
    std::atomic<float> duringPress{-1.f};
    std::atomic<long> automationsDuringPress{-1}, idlesDuringPress{-1};
    auto script = mouse([&, id] {
        const int x = (kLevellingKey.left + kLevellingKey.right) / 2;
        const int y = (kLevellingKey.top + kLevellingKey.bottom) / 2;
        if (xdotool("mousemove --window " + id + " " + std::to_string(x) + " " + std::to_string(y) +
                    " mousedown 1") != 0)
            return std::string("xdotool failed (is it installed?)");
        std::string complaint;
        if (!host.waitFor(audioMasterBeginEdit, 4, kMouseTimeout))
            complaint = "the press began no edit of parameter 4";
        const long idlesBefore = host.count(audioMasterIdle, 0);
        // Held for a while: the button's loop keeps the editor idling (it tells the host so),
        // and the value stays.
        std::this_thread::sleep_for(milliseconds(300));
        if (complaint.empty() && !host.waitForMore(audioMasterIdle, idlesBefore, 2, kMouseTimeout))
            complaint = "the held key stopped the editor's idle";
        duringPress = parameter(4);
        automationsDuringPress = host.count(audioMasterAutomate, 4);
        idlesDuringPress = host.count(audioMasterIdle, 0) - idlesBefore;
        xdotool("mouseup 1");
        return complaint;
    });
    ASSERT_EQ(finish(script), "") << "host saw: " << host.editText(4);
    EXPECT_EQ(duringPress.load(), 0.f) << "the key switched before the release";
    EXPECT_EQ(automationsDuringPress.load(), 0) << host.editText(4);
    EXPECT_GT(idlesDuringPress.load(), 0) << "the held key stopped the editor's idle";

    EXPECT_TRUE(pollUntil([&] { return parameter(4) == 1.f; }, kMouseTimeout))
        << "after the release parameter 4 is " << parameter(4);
    EXPECT_EQ(host.editText(4), "begin 4, automate 4 1, end 4");
    EXPECT_TRUE(pollUntil([&] { return shows(shot(), kLevellingKey, artwork(4014), 0, 21, ""); },
                          kShowTimeout))
        << shows(last, kLevellingKey, artwork(4014), 0, 21, "the on frame").message();
}

// ---- Signal ----

TEST_F(EditorWindow, AFullScaleSignalLightsTheLampUntilTwoSecondsAfterItDrops)
{
    loud = true;
    startFeeding();
    // The lamp lights, and the meters too: their columns no longer show the unlit picture
    // that the background holds.
    ASSERT_TRUE(pollUntil(
        [&] {
            const picture &s = shot();
            return shows(s, kClipLamp, artwork(4040), 0, 0, "") && parameter(5) == 1.f &&
                   !showsBackground(s, kInputMeter) && !showsBackground(s, kOutputMeter);
        },
        kShowTimeout))
        << shows(last, kClipLamp, artwork(4040), 0, 0, "the lit lamp").message()
        << "; parameter 5 is " << parameter(5) << "; the input meter "
        << (showsBackground(last, kInputMeter) ? "is" : "is not") << " unlit, the output meter "
        << (showsBackground(last, kOutputMeter) ? "is" : "is not") << " unlit";
    EXPECT_FALSE(showsBackground(last, kClipLamp));

    loud = false;
    ASSERT_TRUE(pollUntil([&] { return quiet.load(); }, kShowTimeout));
    const clock_type::time_point lastLoud{clock_type::duration(lastLoudStart.load())};
    ASSERT_TRUE(pollUntil([&] { return parameter(5) == 0.f && showsBackground(shot(), kClipLamp); },
                          kLampTimeout))
        << "parameter 5 is " << parameter(5) << "; " << showsBackground(last, kClipLamp).message();
    const auto after = std::chrono::duration_cast<milliseconds>(clock_type::now() - lastLoud);
    std::printf("the lamp went out %lld ms after the last loud block began\n",
                static_cast<long long>(after.count()));
    // It cannot go out before 2000 ms have passed since clipping was last seen (tick counts
    // are whole milliseconds: 1 ms of slack).
    EXPECT_GE(after.count(), 1999);
}

// ---- Lifetime ----

TEST_F(EditorWindow, OpeningAndClosingLeavesNoWindowAndNoMemoryBehind)
{
    const auto cycles = [&](int n) {
        for (int i = 0; i < n; ++i) {
            dispatch(effEditClose);
            editorOpen = false;
            ASSERT_EQ(children(), 0u) << "cycle " << i << ": a window is left after effEditClose";
            dispatch(effEditOpen, 0, parent());
            editorOpen = true;
            ASSERT_EQ(children(), 1u) << "cycle " << i << ": effEditOpen made no child window";
            for (int k = 0; k < 3; ++k)
                idle();
        }
    };
    cycles(20);
    if (HasFatalFailure())
        return;
    const long before = residentBytes();
    cycles(20);
    const long after = residentBytes();
    std::printf("resident memory over 20 open-close cycles: %ld kB before, %ld kB after\n",
                before / 1024, after / 1024);
    EXPECT_LT(after - before, kRssSlackBytes)
        << "resident memory grew by " << (after - before) / 1024 << " kB";
    // The editor reopened last still paints.
    EXPECT_TRUE(pollUntil([&] { return showsBackground(shot(), kValve); }, kShowTimeout))
        << showsBackground(last, kValve).message();
}

} // namespace
