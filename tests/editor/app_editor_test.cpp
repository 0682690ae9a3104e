// The plug-in editor through a real effect: opening and closing, meters and clip lamp over
// scripted peaks and tick counts, valve strips, parameter follow-up from any thread, and
// what the host is told when the user works the controls.
#include <gtest/gtest.h>

#include <cmath>
#include <thread>

#include "editor/animation_view.h"
#include "editor/layouttable.h"
#include "editor/thread_check.h"
#include "tests/editor/editor_test_support.h"
#include "toolkit/cframe.h"
#include "toolkit/controls/ctextedit.h"
#include "toolkit/platform/null/null_platform.h"

using namespace VSTGUI;
using editor_test::effect_with_editor;
using log_t = std::vector<std::string>;

namespace {

// An open editor whose clock and peak read-out the test sets.
struct open_editor : ::testing::Test {
    // Declared before the reference below, because members are initialised in declaration order
    // and the reference binds to the editor that this object provides.
    effect_with_editor fx;
    app_editor &editor = fx.editor();
    // The sources installed in SetUp read this and the two peaks through the captured this
    // pointer, so a test only changes a member and the next idle sees it. The clock moves only
    // when a test moves it, which makes the millisecond limits exact.
    uint32_t clock = 0;
    double inPeak = 0;
    double outPeak = 0;
    // Counts the calls of the peak source. The editor asks for peaks once per meter update, so the
    // difference across an idle call tells whether that call updated the meters.
    int peakReads = 0;

    void SetUp() override
    {
        null_platform::reset();
        // Both sources are in place before the window opens, so no part of opening or idling reads
        // the real clock or the engine's peaks.
        editor.setTickSource([this] { return clock; });
        editor.setPeakSource([this](double &in, double &out) {
            in = inPeak;
            out = outPeak;
            ++peakReads;
        });
        ASSERT_TRUE(editor.open(nullptr));
    }
    void TearDown() override { editor.close(); }

    void idleAt(uint32_t ticks, double in, double out)
    {
        clock = ticks;
        inPeak = in;
        outPeak = out;
        editor.idle();
    }
    CControl *control(uint32_t id) { return dynamic_cast<CControl *>(editor.findViewById(id)); }
    Animation_View *strip(uint32_t id)
    {
        return dynamic_cast<Animation_View *>(editor.findViewById(id));
    }
    float meter(uint32_t id) { return control(id)->getValue(); }
    bool lampShown() { return editor.isViewShown(kIdClipLamp); }
    bool clipIndicator() { return fx.effect.state().clipIndicator.load(); }
};

// ---- Meters and clip lamp ----

TEST_F(open_editor, FullScaleThenSilenceLightsTheLampTwiceAndLetsItGo)
{
    struct step {
        uint32_t ticks;
        double outPeak;
        bool update;    // a meter update at this call
        float outValue; // the output meter after it
        bool lamp;
    };
    // The hold falls by a factor of 0.9 per update: 1.0, 0.9, 0.81, 0.729. The 0.9 at 200 still
    // reaches the lamp's threshold and restarts its 2000 ms. At 2201 only 1 ms has passed since
    // the last meter update, so none is made, yet the lamp goes out: its time-out is tested at
    // idle calls between updates too.
    const step steps[] = {
        {100, 1.0, true, 1.f, true},          // full scale
        {200, 0.0, true, 0.969490f, true},    // held 0.9: not below 0.9, lit again
        {300, 0.0, true, 0.938990f, true},    // held 0.81: no new lamp
        {2200, 0.0, true, 0.908485f, true},   // 2000 ms after the second update: still lit
        {2201, 0.0, false, 0.908485f, false}, // more than 2000 ms: out
    };
    for (const step &s : steps) {
        SCOPED_TRACE(s.ticks);
        // The count runs on across the steps, so each step compares it with its own starting
        // value.
        const int readsBefore = peakReads;
        idleAt(s.ticks, 0.0, s.outPeak);
        EXPECT_EQ(peakReads - readsBefore, s.update ? 1 : 0);
        EXPECT_NEAR(meter(kIdOutputMeter), s.outValue, 1e-5);
        EXPECT_EQ(lampShown(), s.lamp);
        // The lamp's view, the effect's flag and the parameter's value must change together while
        // the window stays open.
        EXPECT_EQ(clipIndicator(), s.lamp);
        EXPECT_EQ(fx.effect.getParameter(kClipIndicator), s.lamp ? 1.f : 0.f);
    }
}

TEST(MeterValue, ThirtyDecibelSpanWithoutUpperLimit)
{
    struct level_case {
        double level;
        float value;
    };
    // The value is 1 + dB / 30, with dB = 20 log10(level). For 0.5 that is 1 - 6.0206 / 30 =
    // 0.799313. The result is held at 0 from below but not at 1 from above, so 2.0 gives 1.200686.
    const level_case cases[] = {
        {0.0, 0.f},          // no logarithm of 0
        {1.0, 1.f},          // full scale
        {0.5, 0.799313f},    // -6.02 dB
        {0.0316227766, 0.f}, // -30 dB
        {0.01, 0.f},         // below the span
        {2.0, 1.200686f},    // above full scale, shown as a full meter
    };
    for (const level_case &c : cases)
        EXPECT_NEAR(app_editor::meterValue(c.level), c.value, 1e-5) << c.level;
    // Exact here, beyond the tolerance above: silence must give a plain 0, not minus infinity or a
    // tiny remainder.
    EXPECT_EQ(app_editor::meterValue(0.0), 0.f);
}

TEST_F(open_editor, SilenceGivesEmptyMetersAndHeldLevelsFall)
{
    EXPECT_EQ(meter(kIdInputMeter), 1.f); // full until the first update
    // The calls in this test are 100 ms apart, above the 60 ms limit, so each one updates the
    // meters and lets the holds fall once.
    idleAt(100, 0.0, 0.0);
    EXPECT_EQ(meter(kIdInputMeter), 0.f);
    EXPECT_EQ(meter(kIdOutputMeter), 0.f);

    idleAt(200, 0.5, 0.25);
    EXPECT_EQ(editor.getInputHold(), 0.5);
    // The new hold is the larger of the peak and 0.9 times the old hold: 0.5 * 0.9 = 0.45 beats
    // 0.1, and on the output side 0.25 * 0.9 = 0.225 beats 0.
    idleAt(300, 0.1, 0.0);
    EXPECT_DOUBLE_EQ(editor.getInputHold(), 0.45); // the hold beats the lower peak
    EXPECT_DOUBLE_EQ(editor.getOutputHold(), 0.225);
    idleAt(400, 0.6, 0.0);
    EXPECT_EQ(editor.getInputHold(), 0.6); // a higher peak takes over at once
    // The highest level here is 0.6, under the lamp's threshold of 0.9.
    EXPECT_FALSE(lampShown());
}

TEST_F(open_editor, AnIdleThatFindsNothingNewLeavesNothingToDraw)
{
    CFrame *frame = editor.getFrame();
    idleAt(100, 0.0, 0.0); // the meters fall from full to empty, drawn at the next idle
    idleAt(110, 0.0, 0.0);
    for (uint32_t t = 200; t < 3000; t += 33) {
        idleAt(t, 0.0, 0.0);
        EXPECT_FALSE(frame->hasDirty()) << "silence, nothing moved, at " << t;
    }
    // A meter redraws when it lights another number of its 14 LEDs, not for every new value.
    const double half = std::pow(10.0, -15.0 / 20); // -15 dB: value 0.5, 7 LEDs
    idleAt(3100, half, 0.0);
    EXPECT_TRUE(frame->hasDirty());
    idleAt(3110, half, 0.0);
    idleAt(3200, 0.0, 0.0); // held 0.9 of it: value 0.4695, still 7 LEDs
    EXPECT_LT(meter(kIdInputMeter), 0.5f);
    EXPECT_FALSE(frame->hasDirty()) << "the same LEDs lit";
    idleAt(3300, 0.0, 0.0); // value 0.439: 6 LEDs
    EXPECT_TRUE(frame->hasDirty());
}

// A value typed into the editor's own field: a decimal comma is a point, the unit may follow,
// and a text it cannot read applies nothing and tells the field so.
TEST_F(open_editor, TypedValuesMeanWhatTheySay)
{
    const struct {
        const char *text;
        bool taken;
        float driveDb; // afterwards, from 3 dB
    } cases[] = {
        {"2,75", true, 2.75f},  {"6,5 dB", true, 6.5f}, {"20", true, 12.f},
        {"4.5xyz", false, 3.f}, {"abc", false, 3.f},    {"", false, 3.f},
    };
    // What the drive box's text field hands over: a control with the drive's tag.
    CTextEdit field(CRect(306, 350, 350, 365), &editor, kDrive, "");
    for (const auto &c : cases) {
        SCOPED_TRACE(c.text);
        fx.effect.setParameter(kDrive, 0.25f);
        fx.host.clear();
        EXPECT_EQ(editor.textEntered(nullptr, &field, c.text), c.taken);
        EXPECT_EQ(fx.effect.state().driveDb.load(), c.driveDb);
        EXPECT_EQ(fx.host.count(audioMasterBeginEdit, kDrive), c.taken ? 1u : 0u);
        EXPECT_EQ(fx.host.count(audioMasterAutomate, kDrive), c.taken ? 1u : 0u);
        EXPECT_EQ(fx.host.count(audioMasterEndEdit, kDrive), c.taken ? 1u : 0u);
    }
}

// Resting the pointer about 0.7 s on a control shows its parameter's name and value with the
// unit; a move, a press or the wheel takes it away, and a view bound to nothing shows none.
TEST_F(open_editor, ARestingPointerShowsTheControlsNameAndValue)
{
    CFrame *frame = editor.getFrame();
    fx.effect.setParameter(kDrive, 0.5f);
    editor.idle();
    char text[128];
    ASSERT_TRUE(editor.tooltipText(editor.findViewByParam(kDrive), text, sizeof text));
    EXPECT_STREQ(text, "Drive gain: 6.0 dB");
    ASSERT_TRUE(editor.tooltipText(editor.findViewById(kIdOutputReadout), text, sizeof text));
    EXPECT_STREQ(text, "Output Attenuation: 0.0 dB");
    ASSERT_TRUE(editor.tooltipText(editor.findViewByParam(kVoicing), text, sizeof text));
    EXPECT_EQ(std::string(text), std::string(parameterDescriptor(kVoicing).name) + ": V");
    EXPECT_FALSE(editor.tooltipText(editor.findViewById(kIdStripV), text, sizeof text));

    null_platform::setTickCount(1000);
    frame->onMouseMoved(CPoint(200, 361)); // over the drive slider
    null_platform::setTickCount(1000 + CFrame::kTooltipDelayMs - 1);
    editor.idle();
    EXPECT_EQ(frame->getTooltip(), nullptr) << "shown before the pointer rested long enough";
    null_platform::setTickCount(1000 + CFrame::kTooltipDelayMs);
    editor.idle();
    ASSERT_NE(frame->getTooltip(), nullptr);
    CRect box;
    frame->getTooltip()->getViewSize(box);
    EXPECT_TRUE(frame->getDrawArea().rectOverlap(box));
    EXPECT_GE(box.left, 0);
    EXPECT_LE(box.right, app_editor::kWidth);
    EXPECT_LE(box.bottom, app_editor::kHeight);
    editor.idle();
    EXPECT_FALSE(frame->hasDirty()) << "a tooltip at rest draws once";

    frame->onMouseMoved(CPoint(201, 361));
    EXPECT_EQ(frame->getTooltip(), nullptr) << "a move takes it away";
    null_platform::advanceTicks(CFrame::kTooltipDelayMs);
    editor.idle();
    EXPECT_NE(frame->getTooltip(), nullptr) << "and a new rest brings it back";
    frame->onMouseExited();
    EXPECT_EQ(frame->getTooltip(), nullptr) << "leaving the window takes it away";

    frame->onMouseMoved(CPoint(20, 430)); // the bare background
    null_platform::advanceTicks(CFrame::kTooltipDelayMs);
    editor.idle();
    EXPECT_EQ(frame->getTooltip(), nullptr) << "a tooltip over no control";
}

TEST_F(open_editor, MetersUpdateAtMostEvery60Milliseconds)
{
    struct call {
        uint32_t ticks;
        bool update;
    };
    // An update needs more than 60 ms since the last one made, counted from 0 at first. At 121
    // exactly 60 ms have passed since 61, so it is refused; at 122 it is 61 ms. Refused calls do
    // not move the starting point, otherwise 122 would be only 1 ms after 121.
    const call calls[] = {{50, false}, {61, true},   {111, false}, {121, false},
                          {122, true}, {172, false}, {222, true}};
    for (const call &c : calls) {
        const int before = peakReads;
        idleAt(c.ticks, 0.0, 0.0);
        EXPECT_EQ(peakReads - before, c.update ? 1 : 0) << c.ticks;
    }
}

TEST_F(open_editor, TickCountWrapDoesNotStopMetersOrLamp)
{
    // 256 ticks before the 32-bit count wraps. Elapsed time must be the unsigned difference of two
    // counts: start + 300 wraps to 44, and 44 - start is still 300. Comparing the counts
    // themselves would take 44 for a time long past.
    const uint32_t start = 0xFFFFFF00u;
    idleAt(start, 0.0, 1.0); // far from the last update (0): updates, lamp lit
    EXPECT_TRUE(lampShown());
    const int reads = peakReads;
    idleAt(start + 50, 0.0, 0.0); // 50 ms: no update
    EXPECT_EQ(peakReads, reads);
    idleAt(start + 300, 0.0, 0.0); // past the wrap (0x2C): 300 ms, an update
    EXPECT_EQ(peakReads, reads + 1);
    EXPECT_TRUE(lampShown()); // held 0.9 lit it again at start + 300
    // Exactly 2000 ms after the last lighting. This call also updates the meters, but the hold is
    // then 0.81, below the threshold, so the lamp's time is not restarted and it goes out one tick
    // later.
    idleAt(start + 300 + 2000, 0.0, 0.0);
    EXPECT_TRUE(lampShown());
    idleAt(start + 300 + 2001, 0.0, 0.0);
    EXPECT_FALSE(lampShown());
    EXPECT_FALSE(clipIndicator());
}

TEST_F(open_editor, AnyWriteOfTheClipIndicatorPutsTheLampOut)
{
    for (float value : {0.f, 0.3f, 1.f}) {
        SCOPED_TRACE(value);
        // Moves on from the current time by more than the 60 ms limit, so each pass gets its own
        // meter update and a full-scale peak that lights the lamp again after the last pass put it
        // out.
        idleAt(clock + 100, 0.0, 1.0);
        ASSERT_TRUE(lampShown());
        // Called on the window's own thread, so the lamp must be out on return, without an idle in
        // between. A write of 1 clears it just as 0 does: the written value is not stored.
        fx.effect.setParameter(kClipIndicator, value);
        EXPECT_FALSE(lampShown());
        EXPECT_FALSE(clipIndicator());
    }
}

TEST_F(open_editor, ClickOnTheLampSendsParameter5AndPutsItOut)
{
    idleAt(100, 0.0, 1.0);
    ASSERT_TRUE(lampShown());
    fx.host.editLog().clear();
    // The press is followed by a reading with no button down, which is what ends a control's wait
    // for the release.
    null_platform::setMouseScript({{kLButton, {}}, {0, {}}});
    CPoint where(420, 115);
    editor.getFrame()->mouse(editor.getFrame()->createDrawContext(), where, kLButton);
    // The click automates the value 1, and the lamp still goes out, because a write of this
    // parameter clears the indicator whatever its value.
    EXPECT_EQ(fx.host.editLog(), (log_t{"begin 5", "automate 5 1", "end 5"}));
    EXPECT_FALSE(lampShown());
    EXPECT_FALSE(clipIndicator());
}

TEST_F(open_editor, ReopenedWindowHidesTheLampAndRestartsTheHeldLevels)
{
    idleAt(100, 0.8, 1.0);
    ASSERT_TRUE(clipIndicator());
    // Closing drops the window's state but not the effect's flag, so after the reopening the lamp
    // is hidden while the indicator is still set. The holds start from 0 again, so old peaks
    // cannot light the lamp or fill the meters. TearDown closes the second window.
    editor.close();
    ASSERT_TRUE(editor.open(nullptr));
    EXPECT_FALSE(lampShown());
    EXPECT_TRUE(clipIndicator()); // until the time-out or a write of parameter 5
    EXPECT_EQ(editor.getInputHold(), 0.0);
    EXPECT_EQ(editor.getOutputHold(), 0.0);
}

// ---- Valve strips ----

TEST_F(open_editor, VoicingChoosesTheStripAndDriveItsFrame)
{
    struct strip_case {
        float voicing;
        float drive;
        bool blueShown; // "anim" (voicing V), else "anm2" (voicing C)
        int32_t frame;
    };
    // Voicing switches at 0.5, so 0.49 still shows the first strip. Drive spreads over 32 frames:
    // 0.25 gives frame 8 and 0.5 gives 16, while 0.999 and 1 both give the last one, 31.
    const strip_case cases[] = {
        {0.f, 0.f, true, 0},   {0.49f, 0.25f, true, 8}, {0.5f, 0.5f, false, 16},
        {1.f, 1.f, false, 31}, {0.f, 0.999f, true, 31},
    };
    // The same cases run twice. With the window open, setParameter has to move the views itself;
    // with it closed, open() has to bring the new views to the values that the effect holds.
    for (bool reopen : {false, true}) {
        for (const strip_case &c : cases) {
            SCOPED_TRACE(testing::Message() << (reopen ? "set while closed, " : "set while open, ")
                                            << c.voicing << ", " << c.drive);
            if (reopen)
                editor.close();
            fx.effect.setParameter(kVoicing, c.voicing);
            fx.effect.setParameter(kDrive, c.drive);
            if (reopen) {
                ASSERT_TRUE(editor.open(nullptr));
            }
            EXPECT_EQ(editor.isViewShown(kIdStripV), c.blueShown);
            EXPECT_EQ(editor.isViewShown(kIdStripC), !c.blueShown);
            // Both strips must be on the frame, the hidden one too, so a change of voicing only
            // has to swap them.
            for (uint32_t id : {kIdStripV, kIdStripC}) {
                CRect size, area;
                strip(id)->getViewSize(size);
                strip(id)->getMouseableArea(area);
                // Hiding moves a view down by 10000 pixels, from 90 to 10090. The mouseable area
                // has to move with the view, or the hidden strip would still be hit at its old
                // place.
                const int32_t top = editor.isViewShown(id) ? 90 : 10090;
                EXPECT_EQ(size, CRect(165, top, 325, top + 200));
                EXPECT_EQ(area, size);
                // A strip's value is the pixel offset of its frame, and a frame is 200 pixels
                // high: frame 8 gives 1600.
                EXPECT_EQ(strip(id)->getValue(), float(c.frame * 200));
            }
        }
    }
}

TEST_F(open_editor, ShowAndHideMoveOnlyInsideOrOutOfTheWindow)
{
    CRect before;
    control(kIdLeveller)->getViewSize(before);
    editor.showView(kIdLeveller); // already shown: stays
    editor.hideView(kIdLeveller);
    // Hiding must not add up. A second shift would put the view 20000 pixels down, and the single
    // showView that follows would no longer bring it back.
    editor.hideView(kIdLeveller); // already hidden: stays
    CRect hidden;
    control(kIdLeveller)->getViewSize(hidden);
    EXPECT_EQ(hidden, CRect(before).offset(0, 10000));
    editor.showView(kIdLeveller);
    CRect after;
    control(kIdLeveller)->getViewSize(after);
    EXPECT_EQ(after, before);
    // An unknown id finds no view: hiding it does nothing, and asking about it answers false.
    editor.hideView(viewId("none")); // unknown: nothing
    EXPECT_FALSE(editor.isViewShown(viewId("none")));
}

// ---- Parameter follow-up ----

TEST_F(open_editor, ParameterChangesMoveTheirControls)
{
    // These calls run on the window's thread, so the controls are checked right after them, with
    // no idle.
    fx.effect.setParameter(kInputGain, 0.f);
    fx.effect.setParameter(kVoicing, 0.75f);
    fx.effect.setParameter(kLeveller, 1.f);
    EXPECT_EQ(dynamic_cast<CControl *>(editor.findViewByParam(kInputGain))->getValue(), 0.f);
    EXPECT_EQ(control(kIdInputReadout)->getValue(), 0.f);
    // The readout must be marked for redrawing as well as given the value, or the old text would
    // stay on the screen.
    EXPECT_EQ(control(kIdInputReadout)->isDirty(), true);
    // The effect keeps one of two voicings and not the number it was sent, so 0.75 comes back as
    // 0.5, as does the 1 that a click sends.
    EXPECT_EQ(control(kIdVoicing)->getValue(), 0.5f); // the model's value for voicing C
    EXPECT_EQ(control(kIdLeveller)->getValue(), 1.f);
}

TEST_F(open_editor, TextWithoutANumberMovesAnOutOfRangeGainsControlsToTheEnd)
{
    const struct {
        VstInt32 index;
        uint32_t readout;
    } gains[] = {{kInputGain, kIdInputReadout},
                 {kDrive, kIdDriveReadout},
                 {kOutputAttenuation, kIdOutputReadout}};
    for (const auto &g : gains) {
        SCOPED_TRACE(testing::Message() << "parameter " << g.index);
        // Puts the gain outside 0 to 1 first. The text that follows holds no number, and the call
        // still answers true and leaves both controls at the upper end, 1.
        fx.effect.setParameter(g.index, 1.5f);
        // Clears the mark left by the write above, so that the last check sees a redraw asked for
        // by string2parameter itself.
        control(g.readout)->setDirty(false);
        char text[] = "abc";
        EXPECT_TRUE(fx.effect.string2parameter(g.index, text));
        EXPECT_EQ(dynamic_cast<CControl *>(editor.findViewByParam(g.index))->getValue(), 1.f);
        EXPECT_EQ(control(g.readout)->getValue(), 1.f);
        EXPECT_TRUE(control(g.readout)->isDirty()) << "the readout draws the clamped value";
    }
}

TEST_F(open_editor, ChangesFromAnotherThreadWaitForTheNextIdle)
{
    std::thread automation([this] {
        fx.effect.setParameter(kDrive, 1.f);
        fx.effect.setParameter(kVoicing, 1.f);
        fx.effect.setParameter(kDrive, 0.5f); // the latest value of a parameter wins
    });
    // All three writes are finished here, so the unchanged views below show that the changes are
    // being held back, not that they are still to come.
    automation.join();
    CControl *drive = dynamic_cast<CControl *>(editor.findViewByParam(kDrive));
    EXPECT_EQ(drive->getValue(), 0.f); // no view touched off the editor's thread
    EXPECT_EQ(strip(kIdStripV)->getValue(), 0.f);
    EXPECT_TRUE(editor.isViewShown(kIdStripV));
    EXPECT_EQ(fx.effect.getParameter(kDrive), 0.5f); // the effect itself changed at once

    // Tick 10 is too early for a meter update, so waiting changes are applied at an idle
    // regardless of the 60 ms limit. Drive had 1 and then 0.5 written; only 0.5 may show, as frame
    // 16, offset 3200.
    idleAt(10, 0.0, 0.0);
    EXPECT_EQ(drive->getValue(), 0.5f);
    EXPECT_EQ(strip(kIdStripC)->getValue(), float(16 * 200));
    EXPECT_TRUE(editor.isViewShown(kIdStripC));
    EXPECT_FALSE(editor.isViewShown(kIdStripV));
}

// Atomic because the handler runs on whichever thread made the wrong call, while the test reads
// the count from its own.
std::atomic<int> wrongThreadReports{0};
void countWrongThread(const char *)
{
    ++wrongThreadReports;
}

TEST_F(open_editor, ApplyingAChangeOffTheWindowsThreadIsReported)
{
    // The handler is shared by the whole process, so the former one is kept and put back at the
    // end, before the last check.
    const thread_check::handler previous = thread_check::setHandler(countWrongThread);
    wrongThreadReports = 0;
    fx.effect.setParameter(kDrive, 0.5f); // on the window's thread
    std::thread automation([this] { fx.effect.setParameter(kDrive, 0.75f); }); // handed over
    automation.join();
    idleAt(10, 0.0, 0.0);
    // Neither a direct change on the window's thread nor one queued by another thread and applied
    // by this idle may be reported.
    EXPECT_EQ(wrongThreadReports.load(), 0);

    // A host that runs the editor's idle on another thread: the change it applies is reported.
    std::thread wrong([this] {
        // This write is only queued, being off the window's thread; the idle after it applies the
        // change on the same wrong thread. Tick 20 is within the 60 ms limit, so no meter update
        // runs there and exactly one report is expected.
        fx.effect.setParameter(kDrive, 0.25f);
        idleAt(20, 0.0, 0.0);
    });
    wrong.join();
    thread_check::setHandler(previous);
    EXPECT_EQ(wrongThreadReports.load(), 1);
}

TEST_F(open_editor, ChangesLeftByAnotherThreadForAClosedWindowAreDropped)
{
    // Queues drive 1 for the window that is about to close. If that entry outlived the window, the
    // idle after the reopening would set frame 31 over the newer 0.25, which stands for frame 8.
    std::thread automation([this] { fx.effect.setParameter(kDrive, 1.f); });
    automation.join();
    editor.close();
    fx.effect.setParameter(kDrive, 0.25f);
    ASSERT_TRUE(editor.open(nullptr));
    idleAt(10, 0.0, 0.0);
    EXPECT_EQ(strip(kIdStripV)->getValue(), float(8 * 200));
}

// ---- The user's input reaches the host ----

TEST_F(open_editor, VoicingClickIsAnAutomatedChangeBetweenBeginAndEndEdit)
{
    fx.host.editLog().clear();
    null_platform::setMouseScript({{kLButton, {}}, {0, {}}});
    CPoint where(270, 310);
    editor.getFrame()->mouse(editor.getFrame()->createDrawContext(), where, kLButton);
    EXPECT_EQ(fx.host.editLog(), (log_t{"begin 3", "automate 3 1", "end 3"}));
    EXPECT_EQ(fx.effect.state().voicing.load(), 1);
    EXPECT_EQ(control(kIdVoicing)->getValue(), 0.5f);
    EXPECT_TRUE(editor.isViewShown(kIdStripC));
}

TEST_F(open_editor, LevellingKeySwitchesAtTheRelease)
{
    fx.host.editLog().clear();
    null_platform::setMouseScript({{kLButton, {}}, {kLButton, {}}, {0, {500, 10}}});
    CPoint where(60, 380);
    editor.getFrame()->mouse(editor.getFrame()->createDrawContext(), where, kLButton);
    EXPECT_EQ(fx.host.editLog(), (log_t{"begin 4", "automate 4 1", "end 4"}));
    EXPECT_EQ(fx.effect.state().leveller.load(), 1);
}

// ---- The editor's answers to the host ----

TEST(AppEditor, SizeKnobModeAndDefaults)
{
    effect_with_editor fx;
    EXPECT_NE(fx.effect.getAeffect()->flags & effFlagsHasEditor, 0);
    ERect *rect = nullptr;
    ASSERT_TRUE(fx.binding().getRect(&rect));
    EXPECT_EQ(rect->top, 0);
    EXPECT_EQ(rect->left, 0);
    EXPECT_EQ(rect->bottom, 450);
    EXPECT_EQ(rect->right, 490);

    for (VstInt32 mode : {kCircularMode, kRelativCircularMode, kLinearMode}) {
        EXPECT_TRUE(fx.binding().setKnobMode(mode));
        EXPECT_EQ(gui_editor::getKnobMode(), kLinearMode);
    }
    const float defaults[] = {1.f / 3, 0.f, 1.f, 0.f, 0.f, 0.f, 0.f};
    for (int32_t i = 0; i < 7; ++i)
        EXPECT_EQ(fx.editor().getParameterDefault(i), defaults[i]) << i;
}

TEST(AppEditor, ClosedEditorIgnoresParameterChangesAndIdles)
{
    effect_with_editor fx;
    // With no window there is no view to move, so both writes and the idle must get by without a
    // frame.
    fx.effect.setParameter(kDrive, 0.5f);
    fx.effect.setParameter(kClipIndicator, 1.f);
    fx.editor().idle();
    EXPECT_EQ(fx.editor().getFrame(), nullptr);
    EXPECT_FALSE(fx.editor().isOpened());
}

TEST(AppEditor, MetersFollowTheEnginesPeaksOnTheToolkitsClock)
{
    null_platform::reset();
    // No tick or peak source is set here, so this runs the editor's own ones: the toolkit's clock
    // and the engine's measured peaks.
    effect_with_editor fx;
    ASSERT_TRUE(fx.editor().open(nullptr));
    std::vector<float> in(64, 0.5f), out(64, 0.f), unused(64, 0.f);
    float *inputs[2] = {in.data(), unused.data()};
    float *outputs[2] = {out.data(), unused.data()};
    fx.effect.processReplacing(inputs, outputs, 64);
    // More than 60 ms after 0, so the one idle below makes a meter update. The block is processed
    // before it, or there would be no peak to show.
    null_platform::setTickCount(100);
    fx.editor().idle();
    CControl *meter = dynamic_cast<CControl *>(fx.editor().findViewById(kIdInputMeter));
    EXPECT_NEAR(meter->getValue(), app_editor::meterValue(0.5), 1e-6);
    fx.editor().close();
}

TEST(AppEditor, SecondOpenWithoutCloseLeavesOneWindow)
{
    null_platform::reset();
    // Windows are counted relative to this, so the test does not depend on others having closed
    // theirs.
    const int32_t windowsBefore = null_platform::openWindowCount();
    effect_with_editor fx;
    // Only the addresses matter: they serve as two different parent handles.
    int parentA = 0, parentB = 0;
    ASSERT_TRUE(fx.editor().open(&parentA));
    CView *oldLamp = fx.editor().findViewById(kIdClipLamp);
    // Holds a reference of the test's own, so the old lamp outlives its frame and can be examined.
    // Afterwards a count of 1 shows that the frame gave up its share, and forget() releases the
    // last one.
    oldLamp->remember();
    ASSERT_TRUE(fx.editor().open(&parentB));
    EXPECT_EQ(null_platform::openWindowCount(), windowsBefore + 1);
    EXPECT_EQ(oldLamp->getFrame(), nullptr); // the old frame let its views go
    EXPECT_EQ(oldLamp->getNbReference(), 1);
    oldLamp->forget();
    EXPECT_EQ(fx.editor().getFrame()->getSystemWindow(), &parentB);
    EXPECT_EQ(fx.editor().getViewCount(), kLayoutRows);
    fx.editor().close();
    EXPECT_EQ(null_platform::openWindowCount(), windowsBefore);
}

TEST(AppEditor, OpenAndCloseManyTimes)
{
    null_platform::reset();
    const int32_t windowsBefore = null_platform::openWindowCount();
    effect_with_editor fx;
    int parent = 0;
    uint32_t clock = 0;
    fx.editor().setTickSource([&clock] { return clock; });
    for (int i = 0; i < 50; ++i) {
        ASSERT_TRUE(fx.editor().open(&parent));
        EXPECT_EQ(fx.editor().getViewCount(), kLayoutRows);
        // Far enough for each pass to make a meter update, so the loop covers windows that have
        // done work and not just empty ones.
        clock += 100;
        fx.editor().idle();
        fx.editor().close();
        EXPECT_EQ(fx.editor().getFrame(), nullptr);
        EXPECT_EQ(fx.editor().getViewCount(), 0);
    }
    EXPECT_EQ(null_platform::openWindowCount(), windowsBefore);
    ASSERT_TRUE(fx.editor().open(&parent)); // left open: the effect's end takes it down
}

// An editor whose table holds a row that no factory makes (its on/off keys).
class broken_editor : public app_editor {
public:
    using app_editor::app_editor;
    CView *createCustomControl(int32_t type, const CRect &rect, int32_t param, int32_t bitmap,
                               int32_t extra) override
    {
        // Returning null stands for a row that cannot be built. Other types still go to the real
        // factory, so this kind of row alone makes open() fail.
        if (type == kTypeOnOffButton)
            return nullptr;
        return app_editor::createCustomControl(type, rect, param, bitmap, extra);
    }
};

TEST(AppEditor, BuildErrorAtOpenAnswersFalseAndLeavesNothing)
{
    null_platform::reset();
    const int32_t windowsBefore = null_platform::openWindowCount();
    test_support::recording_host host;
    app_effect effect(test_support::recording_host::callback);
    delete effect.getEditor();
    broken_editor *editor = new broken_editor(&effect);
    // Now held by the effect's editor binding, and the editor's own.
    auto *binding = new AEffGUIEditor(&effect, std::unique_ptr<gui_editor>(editor));
    ASSERT_EQ(effect.getEditor(), binding);
    int parent = 0;
    EXPECT_FALSE(binding->open(&parent));
    EXPECT_EQ(editor->getFrame(), nullptr);
    EXPECT_EQ(editor->getViewCount(), 0);
    EXPECT_FALSE(editor->isOpened());
    EXPECT_FALSE(binding->isOpen());
    EXPECT_EQ(null_platform::openWindowCount(), windowsBefore);
    effect.setParameter(kDrive, 0.5f); // a closed editor: nothing happens
    editor->idle();
}

} // namespace
