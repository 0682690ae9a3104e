// The editor of the built plug-in file in a real host window, driven by real mouse events,
// exactly as a host drives it through the plug-in's entry function: the window's pixels against
// the artwork, and what the host was told. One set of scenarios over the system's driver
// (editor_desktop.h): window_test on X11, win32_editor_window under Wine.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/memory.h"
#include "tests/support/polling.h"
#include "tests/support/recording_host.h"
#include "tests/window/editor_desktop.h"
#include "tests/window/editor_pictures.h"
#include "vst2/host/plugin_file.h"

namespace {

using namespace editor_pictures;
using editor_desktop::desktop;
using editor_desktop::theDesktop;
using test_support::host_call;

using clock_type = std::chrono::steady_clock;
using std::chrono::milliseconds;

constexpr int kRate = 44100;
constexpr int kBlock = 512;
constexpr auto kShowTimeout = milliseconds(5000);   // the window and a repaint after a change
constexpr auto kMouseTimeout = milliseconds(10000); // a control answering a real mouse event
constexpr auto kLampTimeout = milliseconds(6000);   // the lamp going out after the signal drops
constexpr long kMemorySlackBytes = 4L << 20;        // allocator noise over 20 open-close cycles

constexpr box kControls[] = {kInputSlider,  kInputReadout,  kInputMeter,   kVoicingKeys,
                             kLevellingKey, kDriveSlider,   kDriveReadout, kValve,
                             kOutputSlider, kOutputReadout, kOutputMeter,  kClipLamp};

constexpr int kDriveHandleWidth = 48;
constexpr int kDriveTravel = 149 - kDriveHandleWidth; // pixels from drive 0 to drive 1
constexpr int kDriveY = (kDriveSlider.top + kDriveSlider.bottom) / 2;
constexpr int kDriveGrabX = kDriveSlider.left + kDriveHandleWidth / 2; // the handle at drive 0

// Where a drag of the pixels takes drive, less a pixel for rounding.
constexpr float dragValue(int pixels)
{
    return float(pixels - 1) / kDriveTravel;
}

// ---- A host that records the calls the plug-in makes, from any thread ----

// It answers the sample rate and block size it plays at.
struct window_host : test_support::recording_host {
    window_host()
    {
        sampleRateAnswer = kRate;
        blockSizeAnswer = kBlock;
    }
};

window_host host;

// The edits of one parameter as the host saw them, framed as one gesture: begin first, end
// last, automations between; what is wrong, or "".
std::string oneGesture(const std::vector<host_call> &edits)
{
    if (edits.size() < 2)
        return "fewer than a begin and an end";
    if (edits.front().opcode != audioMasterBeginEdit)
        return "it does not begin with audioMasterBeginEdit";
    if (edits.back().opcode != audioMasterEndEdit)
        return "it does not end with audioMasterEndEdit";
    for (size_t i = 1; i + 1 < edits.size(); ++i)
        if (edits[i].opcode != audioMasterAutomate)
            return "call " + std::to_string(i) + " between begin and end is no automation";
    return "";
}

// A long record cut to its first few hundred characters, for messages.
std::string shortened(const std::string &text)
{
    constexpr size_t kShown = 400;
    return text.size() <= kShown ? text : text.substr(0, kShown) + "...";
}

// The input tool's key names that type the text ("-3.5": minus 3 period 5).
std::string keysOf(const std::string &text)
{
    std::string keys;
    for (char c : text) {
        const std::string name = c == '-'   ? "minus"
                                 : c == '.' ? "period"
                                 : c == ' ' ? "space"
                                 : c == ',' ? "comma"
                                            : std::string(1, c);
        keys += (keys.empty() ? "" : " ") + name;
    }
    return keys;
}

// The centre of the drive handle at a value.
constexpr int driveHandleX(float drive)
{
    return kDriveSlider.left + int(drive * kDriveTravel + 0.5f) + kDriveHandleWidth / 2;
}

// A point of the background that no control covers.
constexpr int kBareX = 20, kBareY = 430;

// Wheel and arrow steps: 0.5 dB, 0.1 dB with Shift, over each gain's span.
constexpr float kDriveSpanDb = 12.f, kInputSpanDb = 18.f, kOutputSpanDb = 12.f;

// ---- The editor open in the host's window ----

class EditorWindow : public testing::Test {
protected:
    // One loaded module for all cases, as a host keeps it while its project is open.
    static void SetUpTestSuite()
    {
        module = new plugin_file;
        module->load(plugin_file::executableDir() + plugin_file::moduleFileName("OrvelleTube"));
    }
    static void TearDownTestSuite()
    {
        delete module;
        module = nullptr;
    }

    void SetUp() override
    {
        ASSERT_NE(module->entry(), nullptr) << module->error();
        ASSERT_EQ(artwork(3001).width, 490) << "the artwork is missing: " << artworkPath(3001);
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
        width = rect->right - rect->left;
        height = rect->bottom - rect->top;
        ASSERT_EQ(width, artwork(3001).width);
        ASSERT_EQ(height, artwork(3001).height);

        const std::string wrong = desk.openWindow(width, height);
        ASSERT_EQ(wrong, "") << desk.name();
        windowOpen = true;
        ASSERT_EQ(desk.children(), 0) << "a window is left from an earlier case";
        dispatch(effEditOpen, 0, desk.parent());
        editorOpen = true;
        ASSERT_EQ(desk.children(), 1) << "effEditOpen should make one child window in the host's";
        ASSERT_TRUE(pollUntil([&] { return showsBackground(shot(), kValve); }, kShowTimeout))
            << "the editor did not paint its window: " << showsBackground(last, kValve).message();
    }

    void TearDown() override
    {
        stopFeeding();
        if (windowOpen && desk.buttonHeld())
            desk.release();
        if (editorOpen) {
            dispatch(effEditClose);
            EXPECT_EQ(desk.children(), 0) << "the editor left a window behind after effEditClose";
        }
        if (windowOpen)
            desk.closeWindow();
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

    // One round of the host's loop: its events, the editor's idle, a pause.
    void idle()
    {
        desk.idleRound([this] { dispatch(effEditIdle); });
    }

    // Idles until the condition holds; false when the timeout passes first.
    bool pollUntil(const std::function<bool()> &condition, milliseconds timeout)
    {
        return test_support::pollUntil(condition, timeout, [this] { idle(); });
    }

    // The host window's inside, the editor's child window included, into last.
    const picture &shot()
    {
        last = desk.shot();
        return last;
    }

    // Runs a mouse script on a second thread while this one goes on as the host's UI thread: a
    // control's mouse loop keeps this thread inside effEditIdle while a button is held, and
    // the idle loop runs otherwise. The script's complaint, if any.
    std::string runMouse(const std::function<std::string()> &script)
    {
        const std::string missing = desk.inputMissing();
        if (!missing.empty())
            return missing;
        std::atomic<bool> done{false};
        std::string complaint;
        std::thread input([&] {
            complaint = script();
            done = true;
        });
        const bool finished = pollUntil([&] { return done.load(); }, kMouseTimeout * 4);
        if (!finished)
            desk.release();
        while (!done)
            idle();
        input.join();
        if (desk.buttonHeld()) {
            desk.release();
            pollUntil([&] { return !desk.buttonHeld(); }, kMouseTimeout);
        }
        return !finished && complaint.empty() ? "the mouse script did not finish" : complaint;
    }

    // [script] Presses on the drive handle at drive 0; what went wrong, or "".
    std::string pressDriveHandle()
    {
        if (!desk.pointTo(kDriveGrabX, kDriveY))
            return "the pointer did not reach the drive handle";
        if (!desk.press())
            return "the input tool did not start";
        if (!host.waitFor(audioMasterBeginEdit, 1, kMouseTimeout))
            return "the press on the handle began no edit of parameter 1";
        return "";
    }

    // [script] Runs the input tool's commands; what went wrong, or "".
    std::string send(const std::string &commands)
    {
        return desk.input(commands) ? "" : "the input tool did not start";
    }

    // [script] Waits until the host has seen n ends of edits of the parameter in all.
    bool waitForEnds(int index, long n, milliseconds timeout = kMouseTimeout)
    {
        return test_support::pollUntil([&] { return host.count(audioMasterEndEdit, index) >= n; },
                                       timeout,
                                       [] { std::this_thread::sleep_for(milliseconds(10)); });
    }

    // [script] A click on the bare background gives the editor the keyboard, touching no
    // control; it waits until the window has had the time to take it.
    std::string focusEditor()
    {
        const std::string wrong = send(desk.at(kBareX, kBareY) + " sleep 0.1 click 1 sleep 0.3");
        std::this_thread::sleep_for(milliseconds(300));
        return wrong;
    }

    // Sets the parameters (index, value) and waits until the editor shows them.
    void setAndShow(const std::vector<std::pair<int, float>> &values)
    {
        for (const auto &v : values)
            effect->setParameter(effect, v.first, v.second);
        for (int k = 0; k < 10; ++k)
            idle();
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
                    lastLoudStart.store(clock_type::now().time_since_epoch().count());
                effect->processReplacing(effect, inputs, outputs, kBlock);
                if (!isLoud)
                    quiet = true;
                std::this_thread::sleep_for(milliseconds(1000 * kBlock / kRate));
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
    desktop &desk = theDesktop();
    AEffect *effect = nullptr;
    int width = 0, height = 0;
    bool windowOpen = false, editorOpen = false;
    picture last;

    std::thread audio;
    std::atomic<bool> feeding{false}, loud{false}, quiet{false};
    std::atomic<clock_type::rep> lastLoudStart{0};
};

plugin_file *EditorWindow::module = nullptr;

// ---- At rest ----

TEST_F(EditorWindow, OpensOnTheBackgroundWithEveryControlAtRest)
{
    // Everywhere outside the controls the window shows the background bitmap itself.
    const picture &bg = artwork(3001);
    std::string first;
    const auto outsideDiffers = [&](const picture &s) {
        if (s.width != bg.width || s.height != bg.height)
            return long(bg.width) * bg.height;
        long differing = 0;
        for (int y = 0; y < s.height; ++y)
            for (int x = 0; x < s.width; ++x) {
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
        << outsideDiffers(last) << " pixels outside the controls differ from the background ("
        << last.width << " x " << last.height << " shown), first " << first;
    const picture s = last;

    // Voicing V at drive 0: frame 0 of the V strip, which is the background there too.
    EXPECT_TRUE(shows(s, kValve, artwork(4030), 0, 0, "frame 0 of the V strip"));
    EXPECT_TRUE(showsBackground(s, kValve));
    // The lamp is hidden (the background shows it unlit), the levelling key is off, V is lit.
    EXPECT_TRUE(showsBackground(s, kClipLamp)) << "the lamp should start hidden";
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
    constexpr int kDrag = 50;

    const std::string complaint = runMouse([&]() -> std::string {
        const std::string pressed = pressDriveHandle();
        if (!pressed.empty())
            return pressed;
        for (int step = 1; step <= 5; ++step) {
            if (!desk.pointTo(kDriveGrabX + kDrag * step / 5, kDriveY))
                return "the pointer did not follow the drag";
            std::this_thread::sleep_for(milliseconds(50));
        }
        // Released only once the slider has followed the pointer to the end of the drag.
        const bool followed = host.waitFor(audioMasterAutomate, 1, kMouseTimeout, dragValue(kDrag));
        desk.release();
        if (!followed)
            return "dragging sent no automation of parameter 1 up to " +
                   std::to_string(dragValue(kDrag));
        return host.waitFor(audioMasterEndEdit, 1, kMouseTimeout)
                   ? ""
                   : "the release ended no edit of parameter 1";
    });
    ASSERT_EQ(complaint, "") << "host saw: " << host.editText(1);

    // The host saw one edit: begin, the automations, end.
    const std::vector<host_call> edits = host.edits(1);
    ASSERT_EQ(oneGesture(edits), "") << host.editText(1);
    ASSERT_GE(edits.size(), 3u) << host.editText(1);
    EXPECT_EQ(host.count(audioMasterBeginEdit, 1), 1) << host.editText(1);

    // The plug-in holds the value it sent; the readout and the valve follow it.
    const float drive = parameter(1);
    EXPECT_GE(drive, dragValue(kDrag)) << "the 50-pixel drag moved drive only to " << drive;
    EXPECT_NEAR(drive, float(kDrag) / kDriveTravel, 1.5f / kDriveTravel);
    EXPECT_NEAR(drive, edits[edits.size() - 2].opt, 1e-6f) << host.editText(1);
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
    EXPECT_FALSE(showsBackground(last, kValve)) << "the valve still shows frame 0";
    EXPECT_GT(textPixels(last, kDriveReadout), 10) << "the drive readout shows no text";
    std::printf("a %d-pixel drag set drive to %.4f, shown as V frame %d\n", kDrag, double(drive),
                stripFrameShown(last, 4030));
}

// A held handle tells the host nothing new: one automation per value the handle takes, none
// while the pointer rests. Drive goes through decibels and back, so the value the effect
// reads back may differ from the one sent in its last bits (at 37 and 45 pixels, not at 30):
// that is no change of the user's.
TEST_F(EditorWindow, AHeldOrMovingDragSendsOneAutomationPerDistinctValue)
{
    const struct {
        const char *name;
        int steps;         // pointer moves along the slider, each after the pause
        int pixelsPerStep; // to the right
        milliseconds pause;
        // The pointer at rest at the end, the button still down, for this many of the loop's
        // idle calls (one each 15 ms of the loop's polls, however loaded the machine; 60 are
        // longer than any of the editor's own periods but the clip lamp's).
        long restIdles;
        bool readsBackOther; // the effect reads the end value back as another
    } cases[] = {
        {"held still at 37 pixels", 1, 37, milliseconds(50), 60, true},
        {"held still at 30 pixels", 1, 30, milliseconds(50), 60, false},
        {"held still without moving", 0, 0, milliseconds(0), 60, false},
        {"moving 1 pixel at a time over 45 pixels", 45, 1, milliseconds(30), 0, true},
        {"moving 3 pixels at a time, then held at 45 pixels", 15, 3, milliseconds(30), 30, true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const int pixels = c.steps * c.pixelsPerStep;
        const float end = float(pixels) / kDriveTravel; // as the slider computes it
        effect->setParameter(effect, 1, end);
        EXPECT_EQ(parameter(1) != end, c.readsBackOther)
            << "drive " << end << " reads back as " << parameter(1);
        effect->setParameter(effect, 1, 0.f);
        ASSERT_TRUE(pollUntil([&] { return stripFrameShown(shot(), 4030) == 0; }, kShowTimeout));
        host.clear();
        long atRest = -1, afterHold = -1;

        const std::string complaint = runMouse([&]() -> std::string {
            const std::string pressed = pressDriveHandle();
            if (!pressed.empty())
                return pressed;
            for (int step = 1; step <= c.steps; ++step) {
                std::this_thread::sleep_for(c.pause);
                if (!desk.pointTo(kDriveGrabX + c.pixelsPerStep * step, kDriveY))
                    return "the pointer did not follow the drag";
            }
            // The value for the pointer's last place has reached the host: from here on the
            // pointer rests.
            if (pixels > 0 &&
                !host.waitFor(audioMasterAutomate, 1, kMouseTimeout, dragValue(pixels)))
                return "the drag sent no automation up to " + std::to_string(dragValue(pixels));
            // The loop's passes at that value.
            if (!host.waitForMore(audioMasterIdle, host.count(audioMasterIdle, 0), 5,
                                  kMouseTimeout))
                return "the drag's loop made no idle calls";
            atRest = host.count(audioMasterAutomate, 1);
            if (c.restIdles > 0 &&
                !host.waitForMore(audioMasterIdle, host.count(audioMasterIdle, 0), c.restIdles,
                                  kMouseTimeout))
                return "the drag's loop stopped making idle calls while the pointer rested";
            afterHold = host.count(audioMasterAutomate, 1);
            desk.release();
            return host.waitFor(audioMasterEndEdit, 1, kMouseTimeout)
                       ? ""
                       : "the release ended no edit of parameter 1";
        });
        ASSERT_EQ(complaint, "") << "host saw: " << host.editText(1);

        const std::vector<host_call> edits = host.edits(1);
        const std::string seen = shortened(host.editText(1));
        EXPECT_EQ(oneGesture(edits), "") << seen;
        EXPECT_EQ(host.count(audioMasterBeginEdit, 1), 1) << seen;
        EXPECT_EQ(host.count(audioMasterEndEdit, 1), 1) << seen;
        const long automations = host.count(audioMasterAutomate, 1);
        EXPECT_EQ(afterHold, atRest) << "automations while the pointer rested: " << seen;
        // Each pointer place gives at most one value, and no value comes twice in a row.
        EXPECT_LE(automations, c.steps) << seen;
        long repeated = 0;
        for (size_t i = 2; i + 1 < edits.size(); ++i)
            repeated += edits[i].opt == edits[i - 1].opt;
        EXPECT_EQ(repeated, 0) << "automations that repeat the one before: " << seen;
        if (pixels == 0)
            EXPECT_EQ(host.editText(1), "begin 1, end 1");
        else
            EXPECT_NEAR(parameter(1), edits[edits.size() - 2].opt, 1e-6f) << seen;
        std::printf(
            "%s: %ld automations for %d pointer places, %ld while it rested %ld idle calls\n",
            c.name, automations, c.steps, afterHold - atRest, c.restIdles);
    }
}

// Shift held during a drag moves the handle a tenth as far per pixel; pressed or let go during
// the drag, the handle goes on from where it is at the other scale.
TEST_F(EditorWindow, ShiftDuringADragMovesTheHandleATenthAsFar)
{
    const struct {
        const char *name;
        bool shiftFirst; // Shift held from before the press
        int before;      // pixels moved before Shift changes
        bool toggle;     // Shift pressed (or let go) after `before`
        int after;       // pixels moved after that
        float pixels;    // the whole drag's worth in plain pixels
    } cases[] = {
        {"Shift held from the press, 50 pixels", true, 50, false, 0, 5.f},
        {"Shift pressed after 30 pixels, 50 more", false, 30, true, 50, 35.f},
        {"Shift let go after 50 pixels, 20 more", true, 50, true, 20, 25.f},
        {"no Shift, 40 pixels", false, 40, false, 0, 40.f},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        setAndShow({{1, 0.f}});
        host.clear();
        const std::string complaint = runMouse([&]() -> std::string {
            std::string commands = desk.at(kDriveGrabX, kDriveY) + " sleep 0.1";
            if (c.shiftFirst)
                commands += " keydown shift sleep 0.1";
            commands += " mousedown 1 sleep 0.15 " + desk.at(kDriveGrabX + c.before, kDriveY) +
                        " sleep 0.15";
            bool shift = c.shiftFirst;
            if (c.toggle) {
                commands += shift ? " keyup shift" : " keydown shift";
                shift = !shift;
                commands += " sleep 0.15 " + desk.at(kDriveGrabX + c.before + c.after, kDriveY) +
                            " sleep 0.15";
            }
            commands += " mouseup 1";
            if (shift)
                commands += " keyup shift";
            const std::string wrong = send(commands);
            if (!wrong.empty())
                return wrong;
            return waitForEnds(1, 1) ? "" : "the drag ended no edit of parameter 1";
        });
        ASSERT_EQ(complaint, "") << "host saw: " << host.editText(1);
        const std::vector<host_call> edits = host.edits(1);
        EXPECT_EQ(oneGesture(edits), "") << host.editText(1);
        const float want = c.pixels / kDriveTravel;
        EXPECT_NEAR(parameter(1), want, 0.15f / kDriveTravel) << host.editText(1);
        if (edits.size() >= 3) {
            EXPECT_NEAR(edits[edits.size() - 2].opt, parameter(1), 1e-6f) << host.editText(1);
        }
        std::printf("%s: drive %.5f (%.2f pixels' worth), %s\n", c.name, double(parameter(1)),
                    double(parameter(1) * kDriveTravel), shortened(host.editText(1)).c_str());
    }
}

// The wheel steps the slider under the pointer by 0.5 dB a notch (0.1 dB with Shift); notches
// in a row are one edit, which ends after a pause or when another control takes the wheel.
TEST_F(EditorWindow, TheWheelStepsTheSliderUnderThePointerAsOneEditPerGesture)
{
    const int inputX = (kInputSlider.left + kInputSlider.right) / 2;
    const int outputX = (kOutputSlider.left + kOutputSlider.right) / 2;
    const int sliderY = (kInputSlider.top + kInputSlider.bottom) / 2;
    const struct {
        const char *name;
        int index;
        float start;
        std::string turns; // the input tool's commands with the pointer over the slider
        int x, y;
        float want;
        long edits; // gestures the host sees
    } cases[] = {
        {"3 notches up over the drive", 1, 0.f, "click --repeat 3 --delay 80 4", kDriveGrabX,
         kDriveY, 1.5f / kDriveSpanDb, 1},
        {"3 notches up with Shift over the drive", 1, 0.f,
         "keydown shift sleep 0.1 click --repeat 3 --delay 80 4 sleep 0.1 keyup shift", kDriveGrabX,
         kDriveY, 0.3f / kDriveSpanDb, 1},
        {"2 notches down over the output at its top", 2, 1.f, "click --repeat 2 --delay 80 5",
         outputX, sliderY, 1.f - 1.f / kOutputSpanDb, 1},
        {"4 notches up over the input at 0 dB", 0, 1.f / 3.f, "click --repeat 4 --delay 80 4",
         inputX, sliderY, 1.f / 3.f + 2.f / kInputSpanDb, 1},
        {"5 notches up over the drive at 11 dB stop at its top", 1, 11.f / 12.f,
         "click --repeat 5 --delay 80 4", kDriveGrabX + 90, kDriveY, 1.f, 1},
        {"2 notches, a pause of 1.5 s, 2 notches", 1, 0.f,
         "click --repeat 2 --delay 80 4 sleep 1.5 click --repeat 2 --delay 80 4", kDriveGrabX,
         kDriveY, 2.f / kDriveSpanDb, 2},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        setAndShow({{c.index, c.start}});
        host.clear();
        const std::string complaint = runMouse([&]() -> std::string {
            const std::string wrong = send(desk.at(c.x, c.y) + " sleep 0.2 " + c.turns);
            if (!wrong.empty())
                return wrong;
            return waitForEnds(c.index, c.edits) ? "" : "the wheel's edits did not end";
        });
        ASSERT_EQ(complaint, "") << "host saw: " << host.editText(c.index);
        const std::string seen = shortened(host.editText(c.index));
        EXPECT_EQ(host.count(audioMasterBeginEdit, c.index), c.edits) << seen;
        EXPECT_EQ(host.count(audioMasterEndEdit, c.index), c.edits) << seen;
        EXPECT_NEAR(parameter(c.index), c.want, 1e-5f) << seen;
        // One automation per notch that moved the value, none repeated.
        const std::vector<host_call> edits = host.edits(c.index);
        for (size_t i = 1; i < edits.size(); ++i)
            if (edits[i].opcode == audioMasterAutomate &&
                edits[i - 1].opcode == audioMasterAutomate) {
                EXPECT_NE(edits[i].opt, edits[i - 1].opt) << seen;
            }
        std::printf("%s: %s\n", c.name, seen.c_str());
    }
}

// The wheel's edit ends when the pointer leaves its slider (well before the pause): a turn
// after coming back, or over another slider, is an edit of its own.
TEST_F(EditorWindow, TheWheelsEditEndsWhenThePointerLeavesItsSlider)
{
    const int inputX = (kInputSlider.left + kInputSlider.right) / 2;
    const int inputY = (kInputSlider.top + kInputSlider.bottom) / 2;
    const struct {
        const char *name;
        std::string away; // the commands between the two turns
        int secondIndex;  // the parameter of the second turn
        const char *drive, *second;
    } cases[] = {
        {"away to the background and back",
         desk.at(kBareX, kBareY) + " sleep 0.25 " + desk.at(kDriveGrabX, kDriveY) + " sleep 0.1", 1,
         "begin 1, automate 1 0.0416667, automate 1 0.0833333, end 1, begin 1, automate 1 0.125, "
         "automate 1 0.166667, end 1",
         nullptr},
        {"on to the input slider", desk.at(inputX, inputY) + " sleep 0.1", 0,
         "begin 1, automate 1 0.0416667, automate 1 0.0833333, end 1",
         "begin 0, automate 0 0.361111, automate 0 0.388889, end 0"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        setAndShow({{1, 0.f}, {0, 1.f / 3.f}});
        host.clear();
        const std::string complaint = runMouse([&]() -> std::string {
            const std::string wrong =
                send(desk.at(kDriveGrabX, kDriveY) + " sleep 0.2 click --repeat 2 --delay 80 4 " +
                     "sleep 0.1 " + c.away + " click --repeat 2 --delay 80 4");
            if (!wrong.empty())
                return wrong;
            return waitForEnds(c.secondIndex, c.secondIndex == 1 ? 2 : 1)
                       ? ""
                       : "the second turn's edit did not end";
        });
        ASSERT_EQ(complaint, "") << "host saw: " << host.editText(1);
        EXPECT_EQ(host.editText(1), c.drive);
        if (c.second) {
            EXPECT_EQ(host.editText(c.secondIndex), c.second);
        }
    }
}

// With the pointer over the editor and the keyboard the host's, the arrows step the control
// under the pointer, or the one last touched, as the wheel does; a wheel on one control and then
// another is two edits.
TEST_F(EditorWindow, ArrowKeysStepTheControlUnderThePointerOrTheOneLastTouched)
{
    const int inputX = (kInputSlider.left + kInputSlider.right) / 2;
    const int sliderY = (kInputSlider.top + kInputSlider.bottom) / 2;
    const struct {
        const char *name;
        int index;
        float start;
        bool touchDrive; // a click on the drive handle before, the pointer then on the bare
        int x, y;        // where the pointer rests for the keys
        std::string keys;
        float want;
    } cases[] = {
        {"Right 3 times over the drive", 1, 0.f, false, kDriveGrabX, kDriveY,
         "key --delay 80 Right Right Right", 1.5f / kDriveSpanDb},
        {"Shift+Up twice over the input", 0, 1.f / 3.f, false, inputX, sliderY,
         "key --delay 80 shift+Up shift+Up", 1.f / 3.f + 0.2f / kInputSpanDb},
        {"Up, Down, Down over the input", 0, 1.f / 3.f, false, inputX, sliderY,
         "key --delay 80 Up Down Down", 1.f / 3.f - 0.5f / kInputSpanDb},
        {"Right twice after touching the drive, the pointer elsewhere", 1, 0.f, true, kBareX,
         kBareY, "key --delay 80 Right Right", 1.f / kDriveSpanDb},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        setAndShow({{c.index, c.start}});
        host.clear();
        const std::string complaint = runMouse([&]() -> std::string {
            std::string wrong =
                c.touchDrive ? send(desk.at(kDriveGrabX, kDriveY) + " sleep 0.1 click 1 sleep 0.3")
                             : focusEditor();
            if (!wrong.empty())
                return wrong;
            if (c.touchDrive && !waitForEnds(1, 1))
                return "the click on the drive handle ended no edit";
            std::this_thread::sleep_for(milliseconds(200));
            host.clear();
            wrong = send(desk.at(c.x, c.y) + " sleep 0.2 " + c.keys);
            if (!wrong.empty())
                return wrong;
            return waitForEnds(c.index, 1) ? "" : "the keys' edit did not end";
        });
        ASSERT_EQ(complaint, "") << "host saw: " << host.editText(c.index);
        const std::string seen = shortened(host.editText(c.index));
        EXPECT_EQ(oneGesture(host.edits(c.index)), "") << seen;
        EXPECT_EQ(host.count(audioMasterBeginEdit, c.index), 1) << seen;
        EXPECT_NEAR(parameter(c.index), c.want, 1e-5f) << seen;
        std::printf("%s: %s\n", c.name, seen.c_str());
    }
}

// A host that keeps the keyboard hands the keys over with effEditKeyDown (index: the
// character, value: the interface's virtual key, opt: its modifiers): the arrows step the
// slider under the pointer, an open text field takes characters and Return, and a key the
// editor has no use for is answered 0, left to the host.
TEST_F(EditorWindow, KeysTheHostHandsOverStepAndTypeAsTheWindowsOwn)
{
    constexpr VstIntPtr kVirtualReturn = 4, kVirtualRight = 13;
    constexpr float kShiftModifier = 1.f;
    const auto key = [&](VstIntPtr character, VstIntPtr virt, float modifiers = 0.f) {
        return effect->dispatcher(effect, effEditKeyDown, int(character), virt, nullptr, modifiers);
    };
    const std::string moved = runMouse([&]() -> std::string {
        return desk.pointTo(kDriveGrabX, kDriveY) ? "" : "the pointer did not reach the drive";
    });
    ASSERT_EQ(moved, "");
    host.clear();
    EXPECT_EQ(key('a', 0), 0) << "a key of no use to the editor is the host's";
    EXPECT_EQ(key(0, kVirtualRight), 1);
    EXPECT_EQ(key(0, kVirtualRight, kShiftModifier), 1);
    EXPECT_TRUE(pollUntil([&] { return host.count(audioMasterEndEdit, 1) == 1; }, kMouseTimeout));
    EXPECT_EQ(host.editText(1), "begin 1, automate 1 0.0416667, automate 1 0.05, end 1");

    host.clear();
    const std::string opened = runMouse([&]() -> std::string {
        return send(desk.at((kDriveReadout.left + kDriveReadout.right) / 2, kDriveY) +
                    " sleep 0.1 click --repeat 2 --delay 120 1 sleep 0.3");
    });
    ASSERT_EQ(opened, "");
    for (int k = 0; k < 10; ++k)
        idle();
    EXPECT_EQ(key('9', 0), 1);
    EXPECT_EQ(key(0, kVirtualReturn), 1);
    EXPECT_EQ(host.editText(1), "begin 1, automate 1 0.75, end 1");
    EXPECT_EQ(parameter(1), 0.75f);
}

// A click or a drag leaves the keyboard with the host, so that the host's next key (its
// shortcuts: Space, Ctrl+S) is the host's; only an open text field takes it, and gives it back
// when it closes. The arrows still reach the slider under the pointer (the scenario above).
TEST_F(EditorWindow, OnlyAnOpenTextFieldTakesTheKeyboard)
{
    const int boxX = (kDriveReadout.left + kDriveReadout.right) / 2;
    const int boxY = (kDriveReadout.top + kDriveReadout.bottom) / 2;
    const struct {
        const char *name;
        std::string commands;
        bool takes;
    } cases[] = {
        {"a click on the background", desk.at(kBareX, kBareY) + " sleep 0.1 click 1", false},
        {"a click on the levelling key", desk.at(70, 383) + " sleep 0.1 click 1", false},
        {"a drag of the drive handle",
         desk.at(kDriveGrabX, kDriveY) + " sleep 0.1 mousedown 1 sleep 0.1 " +
             desk.at(kDriveGrabX + 30, kDriveY) + " sleep 0.2 mouseup 1",
         false},
        {"a double click on the drive's value box",
         desk.at(boxX, boxY) + " sleep 0.1 click --repeat 2 --delay 120 1", true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        setAndShow({{1, 0.f}, {4, 0.f}});
        ASSERT_EQ(runMouse([&] {
                      const std::string wrong = send(c.commands);
                      std::this_thread::sleep_for(milliseconds(400));
                      return wrong;
                  }),
                  "");
        for (int k = 0; k < 5; ++k)
            idle();
        if (!c.takes) {
            EXPECT_FALSE(desk.keyboardInEditor()) << "the press took the host's keyboard";
            continue;
        }
        EXPECT_TRUE(pollUntil([&] { return desk.keyboardInEditor(); }, kShowTimeout))
            << "the open text field has no keyboard";
        ASSERT_EQ(runMouse([&] {
                      const std::string wrong = send("key Escape");
                      std::this_thread::sleep_for(milliseconds(300));
                      return wrong;
                  }),
                  "");
        EXPECT_TRUE(pollUntil([&] { return !desk.keyboardInEditor(); }, kShowTimeout))
            << "the closed text field kept the keyboard";
    }
}

// The pointer resting on the drive slider for about 0.7 s shows a tooltip (a pale box below
// and right of the pointer with the name and value); moving it away takes the box away again.
TEST_F(EditorWindow, ARestingPointerShowsATooltip)
{
    setAndShow({{1, 0.5f}});
    const box below{"below the pointer", kDriveGrabX + 12, kDriveY - 40, kDriveGrabX + 120,
                    kDriveY + 40};
    const auto pale = [&] {
        int count = 0;
        for (uint32_t p : pixelsIn(shot(), below))
            count += (p & 0xFFFFFF) == 0xFFFFE1;
        return count;
    };
    const std::vector<uint32_t> before = pixelsIn(shot(), below);
    ASSERT_EQ(runMouse([&] {
                  return desk.pointTo(kDriveGrabX, kDriveY) ? "" : "the pointer did not move";
              }),
              "");
    EXPECT_TRUE(pollUntil([&] { return pale() > 100; }, kShowTimeout)) << "no tooltip shown";
    ASSERT_EQ(runMouse([&] { return desk.pointTo(kBareX, kBareY) ? "" : "no move"; }), "");
    EXPECT_TRUE(pollUntil([&] { return pixelsIn(shot(), below) == before; }, kShowTimeout))
        << "the tooltip stayed after the pointer left";
}

// A double click on the drive handle sets the default, as Ctrl+click does: the first click
// is a drag that moved nothing, the second a whole edit to the default.
TEST_F(EditorWindow, ADoubleClickOnAHandleResetsItToTheDefault)
{
    for (const float start : {0.5f, 1.f}) {
        SCOPED_TRACE("drive at " + std::to_string(start));
        setAndShow({{1, start}});
        host.clear();
        const std::string complaint = runMouse([&]() -> std::string {
            const std::string wrong =
                send(desk.at(driveHandleX(start), kDriveY) + " sleep 0.1 click --repeat 2 "
                                                             "--delay 120 1");
            if (!wrong.empty())
                return wrong;
            return waitForEnds(1, 2) ? "" : "the double click did not end two edits";
        });
        ASSERT_EQ(complaint, "") << "host saw: " << host.editText(1);
        EXPECT_EQ(host.editText(1), "begin 1, end 1, begin 1, automate 1 0, end 1");
        EXPECT_EQ(parameter(1), 0.f);
    }
}

// A double click on a value box opens a text field over it; Return sets the typed value as a
// host's text entry does (clamped, rounded), as one edit, a decimal comma read as a point;
// Escape or a click elsewhere cancels. A text that is no number, or has junk after it, sets
// nothing: the field stays open, marked in red, until Escape.
TEST_F(EditorWindow, ADoubleClickOnAValueBoxTypesAValue)
{
    const struct {
        const char *name;
        int index;
        box readout;
        float start;
        std::string typed;
        std::string end; // the input tool's commands that close the field
        float want;
        bool edits;           // the host sees one edit
        bool refused = false; // the field stays open, marked; Escape then closes it
    } cases[] = {
        {"6 dB on the drive", 1, kDriveReadout, 0.f, "6 dB", "key Return", 0.5f, true},
        {"-3.5 on the output", 2, kOutputReadout, 1.f, "-3.5", "key Return", 8.5f / 12.f, true},
        {"20 on the drive is its top, 12 dB", 1, kDriveReadout, 0.f, "20", "key Return", 1.f, true},
        {"2.25 on the input", 0, kInputReadout, 1.f / 3.f, "2.25", "key KP_Enter", 8.25f / 18.f,
         true},
        {"2,75 on the drive is 2.75 dB", 1, kDriveReadout, 0.f, "2,75", "key Return", 2.75f / 12.f,
         true},
        {"4.5xyz on the drive sets nothing", 1, kDriveReadout, 0.25f, "4.5xyz", "key Return", 0.25f,
         false, true},
        {"abc on the drive sets nothing", 1, kDriveReadout, 0.25f, "abc", "key Return", 0.25f,
         false, true},
        {"Escape leaves the drive", 1, kDriveReadout, 0.25f, "9", "key Escape", 0.25f, false},
        {"a click elsewhere leaves the drive", 1, kDriveReadout, 0.25f, "9",
         desk.at(kBareX, kBareY) + " click 1", 0.25f, false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        setAndShow({{c.index, c.start}});
        host.clear();
        const std::vector<uint32_t> boxBefore = pixelsIn(shot(), c.readout);
        const std::string complaint = runMouse([&]() -> std::string {
            const int x = (c.readout.left + c.readout.right) / 2;
            const int y = (c.readout.top + c.readout.bottom) / 2;
            std::string wrong = send(desk.at(x, y) +
                                     " sleep 0.1 click --repeat 2 --delay 120 1 "
                                     "sleep 0.4 key --delay 60 " +
                                     keysOf(c.typed) + " sleep 0.3 " + c.end);
            if (!wrong.empty())
                return wrong;
            if (c.edits)
                return waitForEnds(c.index, 1) ? "" : "Return ended no edit";
            std::this_thread::sleep_for(milliseconds(1200));
            return "";
        });
        ASSERT_EQ(complaint, "") << "host saw: " << host.editText(c.index);
        const std::string seen = host.editText(c.index);
        if (c.edits) {
            char want[64];
            std::snprintf(want, sizeof want, "automate %d %g", c.index, double(c.want));
            EXPECT_EQ(seen, "begin " + std::to_string(c.index) + ", " + want + ", end " +
                                std::to_string(c.index));
        } else {
            EXPECT_EQ(seen, "nothing");
        }
        EXPECT_NEAR(parameter(c.index), c.want, 1e-6f) << seen;
        if (c.refused) {
            const auto red = [&] {
                for (uint32_t p : pixelsIn(shot(), c.readout))
                    if ((p & 0xFFFFFF) == 0xFF0000)
                        return true;
                return false;
            };
            EXPECT_TRUE(pollUntil(red, kShowTimeout)) << "the refused text is not marked in red";
            ASSERT_EQ(runMouse([&] {
                          const std::string wrong = send("key Escape");
                          std::this_thread::sleep_for(milliseconds(300));
                          return wrong;
                      }),
                      "");
            EXPECT_EQ(host.editText(c.index), "nothing") << "Escape after a refused text";
        }
        // The field is gone: the box shows the value's text again.
        if (!c.edits) {
            EXPECT_TRUE(
                pollUntil([&] { return pixelsIn(shot(), c.readout) == boxBefore; }, kShowTimeout))
                << "the value box does not show its text as before";
        }
        std::printf("%s: drive %.5f, %s\n", c.name, double(parameter(c.index)), seen.c_str());
    }
}

// A host that closes the editor in the middle of a gesture: a wheel edit still open is ended
// once, a text field being typed into sets nothing, and the editor opened again takes the
// gestures as before.
TEST_F(EditorWindow, ClosingTheEditorMidGestureEndsItsEditOnce)
{
    const struct {
        const char *name;
        std::string commands; // with the pointer over the drive (its box for typing)
        box where;
        const char *before; // the host's record when the editor closes
        const char *after;
    } cases[] = {
        {"two wheel notches", "click --repeat 2 --delay 80 4", kDriveSlider,
         "begin 1, automate 1 0.0416667, automate 1 0.0833333",
         "begin 1, automate 1 0.0416667, automate 1 0.0833333, end 1"},
        {"9 typed into the drive's box", "click --repeat 2 --delay 120 1 sleep 0.4 key 9",
         kDriveReadout, "nothing", "nothing"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        setAndShow({{1, 0.f}});
        host.clear();
        const std::string before = c.before;
        const std::string complaint = runMouse([&]() -> std::string {
            const int x = (c.where.left + c.where.right) / 2;
            const int y = (c.where.top + c.where.bottom) / 2;
            const std::string wrong = send(desk.at(x, y) + " sleep 0.1 " + c.commands);
            if (!wrong.empty())
                return wrong;
            std::this_thread::sleep_for(milliseconds(300)); // the last key or notch handled
            return host.editText(1) == before ? "" : "the gesture did not reach the host";
        });
        ASSERT_EQ(complaint, "") << "host saw: " << host.editText(1);
        dispatch(effEditClose);
        editorOpen = false;
        for (int k = 0; k < 5; ++k)
            desk.idleRound([] {});
        EXPECT_EQ(host.editText(1), c.after);
        EXPECT_EQ(desk.children(), 0) << "the editor left a window behind";
        dispatch(effEditOpen, 0, desk.parent());
        editorOpen = true;
        ASSERT_TRUE(
            pollUntil([&] { return stripFrameShown(shot(), 4030) == expectedFrame(parameter(1)); },
                      kShowTimeout))
            << "the editor opened again shows V frame " << stripFrameShown(last, 4030);
    }
    // The editor opened again takes the wheel as one edit.
    host.clear();
    const std::string complaint = runMouse([&]() -> std::string {
        const std::string wrong =
            send(desk.at(kDriveGrabX, kDriveY) + " sleep 0.1 click --repeat 2 --delay 80 5");
        if (!wrong.empty())
            return wrong;
        return waitForEnds(1, 1) ? "" : "the wheel's edit did not end";
    });
    ASSERT_EQ(complaint, "") << "host saw: " << host.editText(1);
    EXPECT_EQ(oneGesture(host.edits(1)), "") << host.editText(1);
}

TEST_F(EditorWindow, ClickingTheCKeySwitchesToTheRedValve)
{
    effect->setParameter(effect, 1, 0.5f); // the host sets drive half way: frame 16
    ASSERT_TRUE(pollUntil([&] { return stripFrameShown(shot(), 4030) == 16; }, kShowTimeout))
        << "drive 0.5 shows V frame " << stripFrameShown(last, 4030);
    // The two strips differ there, so the valve tells which voicing it shows.
    ASSERT_FALSE(shows(artwork(4020),
                       box{"C frame 16", 0, 16 * kStripFrameHeight, 160, 17 * kStripFrameHeight},
                       artwork(4030), 0, 16 * kStripFrameHeight, ""));

    const std::string complaint = runMouse([&]() -> std::string {
        if (!desk.pointTo(kCKey.left + 23, kCKey.top + 10))
            return "the pointer did not reach the C key";
        if (!desk.click())
            return "the input tool did not start";
        return host.waitFor(audioMasterEndEdit, 3, kMouseTimeout)
                   ? ""
                   : "the click on the C key ended no edit of parameter 3";
    });
    ASSERT_EQ(complaint, "") << "host saw: " << host.editText(3);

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
        << " (it shows V frame " << stripFrameShown(last, 4030) << "); "
        << shows(last, kCKey, artwork(4053), 0, 0, "the lit C key").message();
    EXPECT_TRUE(shows(last, kVKey, artwork(4050), 0, 0, "the unlit V key"));
}

TEST_F(EditorWindow, TheLevellingKeySwitchesAtTheRelease)
{
    std::atomic<float> duringPress{-1.f};
    std::atomic<long> automationsDuringPress{-1}, idlesDuringPress{-1};
    const std::string complaint = runMouse([&]() -> std::string {
        if (!desk.pointTo((kLevellingKey.left + kLevellingKey.right) / 2,
                          (kLevellingKey.top + kLevellingKey.bottom) / 2))
            return "the pointer did not reach the levelling key";
        if (!desk.press())
            return "the input tool did not start";
        if (!host.waitFor(audioMasterBeginEdit, 4, kMouseTimeout))
            return "the press began no edit of parameter 4";
        // Held for a while: the key's loop keeps the editor idling (it tells the host so), and
        // the value stays.
        const long idlesBefore = host.count(audioMasterIdle, 0);
        std::this_thread::sleep_for(milliseconds(300));
        const bool idling = host.waitForMore(audioMasterIdle, idlesBefore, 2, kMouseTimeout);
        duringPress = parameter(4);
        automationsDuringPress = host.count(audioMasterAutomate, 4);
        idlesDuringPress = host.count(audioMasterIdle, 0) - idlesBefore;
        desk.release();
        if (!idling)
            return "the held key stopped the editor's idle";
        return host.waitFor(audioMasterEndEdit, 4, kMouseTimeout)
                   ? ""
                   : "the release ended no edit of parameter 4";
    });
    ASSERT_EQ(complaint, "") << "host saw: " << host.editText(4);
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
            desk.idleRound([] {}); // the host's events, no editor to idle
            ASSERT_EQ(desk.children(), 0) << "cycle " << i << ": a window is left";
            dispatch(effEditOpen, 0, desk.parent());
            editorOpen = true;
            ASSERT_EQ(desk.children(), 1) << "cycle " << i << ": effEditOpen made no window";
            for (int k = 0; k < 3; ++k)
                idle();
        }
    };
    cycles(20);
    if (HasFatalFailure())
        return;
    const long objectsBefore = desk.objectsInUse(); // before the memory: counting may cost some
    const long before = test_support::residentBytes();
    cycles(20);
    if (HasFatalFailure())
        return;
    const long after = test_support::residentBytes();
    const long objectsAfter = desk.objectsInUse();
    EXPECT_EQ(objectsAfter, objectsBefore) << desk.objectsName() << " left over by 20 cycles";
    ASSERT_GT(before, 0) << "no resident memory figure";
    std::printf("resident memory over 20 open-close cycles: %ld kB before, %ld kB after; "
                "%s: %ld before, %ld after\n",
                before / 1024, after / 1024, desk.objectsName(), objectsBefore, objectsAfter);
    EXPECT_LT(after - before, kMemorySlackBytes)
        << "resident memory grew by " << (after - before) / 1024 << " kB";
    // The editor reopened last still paints.
    EXPECT_TRUE(pollUntil([&] { return showsBackground(shot(), kValve); }, kShowTimeout))
        << showsBackground(last, kValve).message();
}

} // namespace
