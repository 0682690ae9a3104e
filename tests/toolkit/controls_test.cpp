// The stock controls' value logic and mouse handling, driven by scripted mouse states.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "tests/toolkit/toolkit_test_support.h"
#include "toolkit/cdrawcontext.h"
#include "toolkit/controls/canimknob.h"
#include "toolkit/controls/cautoanimation.h"
#include "toolkit/controls/ckickbutton.h"
#include "toolkit/controls/conoffbutton.h"
#include "toolkit/controls/cparamdisplay.h"
#include "toolkit/controls/cslider.h"
#include "toolkit/controls/ctextedit.h"
#include "toolkit/controls/cvumeter.h"

using namespace VSTGUI;
using namespace toolkit_test;

namespace {

// Feeds presses, wheel notches and keys to controls through their frame and checks the value, the
// listener's calls and the edits reported. A control that drags polls the mouse in a loop inside
// the frame's mouse(), so script() must lay out the states before the press, and the call returns
// when the drag is over. Edit begins, value changes and edit ends go to one shared log, which lets
// a test check their order. Drawing happens in the editor's idle(), so tests of shown values or
// text call it first. The null platform is shared state and is reset before each test.
class ControlsTest : public ::testing::Test {
protected:
    void SetUp() override { null_platform::reset(); }
};

// A vertical slider as the editor makes its gain sliders: body 27 x 168, handle 27 x 50, 0 at
// the bottom, free click off; 118 pixels of travel.
struct VerticalSliderRig : Rig {
    // The slider's top is at 10 and its value 0.5, so the handle's top is at 10 + 118 / 2 = 69 and
    // its bottom at 119. The presses in the tests below are chosen against these two edges.
    VerticalSliderRig()
    {
        CBitmap *body = solidBitmap(27, 168, 0x203040);
        CBitmap *handle = solidBitmap(27, 50, 0xC0C0C0);
        slider = new CVerticalSlider(CRect(10, 10, 37, 178), &listener, 0, CPoint(0, 0), 168,
                                     handle, body, CPoint(0, 0), kBottom);
        body->forget();
        handle->forget();
        slider->setFreeClick(false);
        // The default differs from the value set next, so a reset to the default shows up as a
        // change.
        slider->setDefaultValue(1.f / 3.f);
        slider->setValue(0.5f);
        // From here the frame holds the slider, and the tests do not release it themselves.
        frame->addView(slider);
    }
    // Takes the point by value, so that callers can write it inline while the frame gets a named
    // variable. Returns after the control's mouse loop, if it runs one, has ended.
    void press(CPoint where, int32_t buttons = kLButton)
    {
        frame->mouse(context(), where, buttons);
    }
    CSlider *slider;
};

// Body height less handle height, 168 - 50: dragging by 20 pixels changes the value by 20 / 118,
// about 0.169.
constexpr float kTravel = 118.f;

} // namespace

TEST_F(ControlsTest, SliderStylesPutZeroAtTheLeftAndAtTheBottom)
{
    Rig rig;
    CBitmap *hb = solidBitmap(149, 22, 0x111111), *hh = solidBitmap(48, 22, 0x999999);
    // Neither slider is added to the frame, so the test keeps its own reference to each and must
    // release it at the end.
    auto &h = *new CHorizontalSlider(CRect(0, 0, 149, 22), nullptr, 1, CPoint(0, 0), 149, hh, hb);
    CBitmap *vb = solidBitmap(27, 168, 0x111111), *vh = solidBitmap(27, 50, 0x999999);
    auto &v = *new CVerticalSlider(CRect(0, 0, 27, 168), nullptr, 0, CPoint(0, 0), 168, vh, vb);
    for (CBitmap *b : {hb, hh, vb, vh})
        b->forget();
    EXPECT_TRUE(h.getStyle() & kHorizontal) << "the slider adds its direction";
    EXPECT_TRUE(v.getStyle() & kVertical);

    // Travel is 149 - 48 = 101 across and 168 - 50 = 118 down. At 0.5 the horizontal handle is at
    // 50.5, rounded to 51, and the vertical one at 59. The vertical position runs against the
    // value: 0 gives 118 and 1 gives 0. The values -1 and 2 must land on the ends.
    struct Case {
        float value;
        int32_t hLeft;
        int32_t vTop;
    } cases[] = {{0.f, 0, 118}, {0.5f, 51, 59}, {1.f, 101, 0}, {-1.f, 0, 118}, {2.f, 101, 0}};
    for (const Case &c : cases) {
        h.setValue(c.value);
        v.setValue(c.value);
        EXPECT_EQ(h.getHandleRect(), CRect(c.hLeft, 0, c.hLeft + 48, 22)) << c.value;
        EXPECT_EQ(v.getHandleRect(), CRect(0, c.vTop, 27, c.vTop + 50)) << c.value;
    }
    h.forget();
    v.forget();
}

TEST_F(ControlsTest, SliderDragsFromWhereTheHandleWasGrabbedWithoutAJump)
{
    // Grab points within the handle (top 69, bottom 119): near the top, the middle, the bottom.
    for (int32_t grab : {70, 94, 119}) {
        // SetUp ran once for the whole test, so each pass clears the script and the counters of
        // the one before.
        null_platform::reset();
        VerticalSliderRig rig;
        // With a grab at 94 the pointer goes to 74 and then 104, giving 0.5 + 20 / 118 = 0.669 and
        // 0.5 - 10 / 118 = 0.415. Both are measured from the grab point, not from the previous
        // position.
        script({{kLButton, {20, grab}},      // held still: no change at all
                {kLButton, {20, grab - 20}}, // up 20 pixels
                {kLButton, {20, grab + 10}}, // down again, below the grab point
                {0, {20, grab + 10}}});
        rig.press(CPoint(20, grab));
        // Three held states give two reports, since the first does not move the pointer. This must
        // be an ASSERT, because the lines below index the list.
        ASSERT_EQ(rig.listener.values.size(), 2u) << grab;
        EXPECT_FLOAT_EQ(rig.listener.values[0], 0.5f + 20.f / kTravel) << grab;
        EXPECT_FLOAT_EQ(rig.listener.values[1], 0.5f - 10.f / kTravel) << grab;
        EXPECT_EQ(rig.log.front(), "begin 0");
        EXPECT_EQ(rig.log.back(), "end 0");
        EXPECT_FLOAT_EQ(rig.slider->getValue(), 0.5f - 10.f / kTravel);
    }
}

TEST_F(ControlsTest, SliderStopsAtBothEnds)
{
    VerticalSliderRig rig;
    // Unclamped, 500 pixels would take the value to 0.5 + 500 / 118, about 4.7, and as far below
    // zero the other way.
    script({{kLButton, {20, 94 - 500}}, {kLButton, {20, 94 + 500}}, {0, {20, 94 + 500}}});
    rig.press(CPoint(20, 94));
    EXPECT_EQ(rig.listener.values, (std::vector<float>{1.f, 0.f}));
}

TEST_F(ControlsTest, SliderIgnoresAPressOutsideTheHandleWithFreeClickOff)
{
    VerticalSliderRig rig;
    // The second state is 140 pixels lower, so a drag started by mistake would change the value
    // and count polls.
    script({{kLButton, {20, 20}}, {kLButton, {20, 160}}, {0, {20, 160}}});
    rig.press(CPoint(20, 20)); // on the body, above the handle
    EXPECT_FLOAT_EQ(rig.slider->getValue(), 0.5f);
    EXPECT_TRUE(rig.log.empty());
    EXPECT_EQ(null_platform::mousePolls(), 0u) << "returns at once";
}

TEST_F(ControlsTest, SliderWithFreeClickCentresTheHandleOnThePress)
{
    VerticalSliderRig rig;
    rig.slider->setFreeClick(true);
    // The press at 35 is above the handle (69 to 119), where it would be ignored with free click
    // off.
    script({{kLButton, {20, 35}}, {0, {20, 35}}});
    rig.press(CPoint(20, 35)); // handle middle to 35: its top at 10, the top end
    EXPECT_FLOAT_EQ(rig.slider->getValue(), 1.f);
    EXPECT_EQ(rig.log, (EventLog{"begin 0", "changed 0 1", "end 0"}));
}

TEST_F(ControlsTest, ControlClickSetsTheDefaultAndReportsIt)
{
    VerticalSliderRig rig;
    // The point is off the handle and free click is off, yet the click counts: the default does
    // not depend on where the slider is pressed. No states are scripted, as the button is not
    // followed afterwards.
    rig.press(CPoint(20, 20), kLButton | kControl); // anywhere on the slider
    EXPECT_FLOAT_EQ(rig.slider->getValue(), 1.f / 3.f);
    ASSERT_EQ(rig.log.size(), 3u);
    EXPECT_EQ(rig.log[0], "begin 0");
    // rfind with position 0 asks whether the entry starts with this text, so the digits that
    // follow 0.333 do not matter.
    EXPECT_EQ(rig.log[1].rfind("changed 0 0.333", 0), 0u) << rig.log[1];
    EXPECT_EQ(rig.log[2], "end 0");
    // The listener was offered the click, buttons and modifier together, and did not take it; the
    // slider then went on to its default.
    EXPECT_EQ(rig.listener.modifierClicks, (std::vector<int32_t>{kLButton | kControl}));
}

TEST_F(ControlsTest, ModifiedClickTakenByTheListenerDoesNothingElse)
{
    VerticalSliderRig rig;
    // With this set the listener claims the click, and the slider must not begin an edit even
    // though the press is on the handle.
    rig.listener.takesModifierClicks = true;
    rig.press(CPoint(20, 94), kLButton | kControl);
    rig.press(CPoint(20, 94), kLButton | kShift);
    EXPECT_FLOAT_EQ(rig.slider->getValue(), 0.5f);
    EXPECT_TRUE(rig.log.empty());
    EXPECT_EQ(rig.listener.modifierClicks.size(), 2u);
}

TEST_F(ControlsTest, ControlsIgnorePressesWithoutTheLeftButton)
{
    VerticalSliderRig rig;
    auto *button = new COnOffButton(CRect(100, 0, 120, 20), &rig.listener, 4, nullptr);
    rig.frame->addView(button);
    // The casts give the list one element type. The last entry is a modifier with no button at
    // all.
    for (int32_t buttons : {int32_t(kRButton), int32_t(kMButton), int32_t(kShift)}) {
        // This point is on the handle and the next one on the button, so a left press at either
        // would start an edit.
        rig.press(CPoint(20, 94), buttons);
        rig.press(CPoint(110, 10), buttons);
    }
    EXPECT_FLOAT_EQ(rig.slider->getValue(), 0.5f);
    EXPECT_FLOAT_EQ(button->getValue(), 0.f);
    EXPECT_TRUE(rig.log.empty());
}

TEST_F(ControlsTest, HorizontalSliderFollowsThePointerToTheRight)
{
    Rig rig;
    CBitmap *body = solidBitmap(149, 22, 0x111111), *handle = solidBitmap(48, 22, 0x999999);
    auto *slider = new CHorizontalSlider(CRect(0, 100, 149, 122), &rig.listener, 1, CPoint(0, 0),
                                         149, handle, body, CPoint(0, 0), kLeft);
    body->forget();
    handle->forget();
    slider->setFreeClick(false);
    rig.frame->addView(slider); // value 0: handle at 0..48
    // The grab is at x 10. Moving to 30 gives 20 / 101 = 0.19802; moving to 131 gives 121 / 101,
    // which is clamped to 1.
    script({{kLButton, {30, 110}}, {kLButton, {131, 110}}, {0, {131, 110}}});
    CPoint where(10, 110);
    rig.frame->mouse(rig.context(), where, kLButton);
    EXPECT_FLOAT_EQ(slider->getValue(), 1.f); // 121 pixels right, more than the 101 of travel
    EXPECT_EQ(rig.log, (EventLog{"begin 1", "changed 1 0.19802", "changed 1 1", "end 1"}));
}

TEST_F(ControlsTest, OnOffButtonSwitchesAtThePress)
{
    // The button counts as on from 1 upwards: 0.5 and 0.99 are still off and go to 1, while 1 and
    // 1.5 go to 0.
    struct Case {
        float before;
        float after;
    } cases[] = {{0.f, 1.f}, {0.5f, 1.f}, {1.f, 0.f}, {0.99f, 1.f}, {1.5f, 0.f}};
    for (const Case &c : cases) {
        null_platform::reset();
        Rig rig;
        auto *button = new COnOffButton(CRect(0, 0, 20, 20), &rig.listener, 4, nullptr);
        rig.frame->addView(button);
        button->setValue(c.before);
        script({{kLButton, {5, 5}}}); // still held: the button does not wait for the release
        CPoint where(5, 5);
        rig.frame->mouse(rig.context(), where, kLButton);
        EXPECT_FLOAT_EQ(button->getValue(), c.after) << c.before;
        ASSERT_EQ(rig.log.size(), 3u);
        EXPECT_EQ(rig.log[0], "begin 4");
        EXPECT_EQ(rig.log[2], "end 4");
        EXPECT_EQ(null_platform::mousePolls(), 0u);
    }
}

TEST_F(ControlsTest, KickButtonIsOnWhileHeldOverIt)
{
    Rig rig;
    auto *kick = new CKickButton(CRect(0, 0, 20, 16), &rig.listener, 7, 16, nullptr, CPoint(0, 0));
    rig.frame->addView(kick);
    // The pointer starts over the button, leaves it at x 50, comes back and is released there.
    // Each crossing reports a change, but all of them lie within one begin and end, and the
    // release leaves the value at 0.
    script({{kLButton, {5, 5}}, {kLButton, {50, 5}}, {kLButton, {10, 10}}, {0, {10, 10}}});
    CPoint where(5, 5);
    rig.frame->mouse(rig.context(), where, kLButton);
    EXPECT_EQ(rig.log, (EventLog{"begin 7", "changed 7 1", "changed 7 0", "changed 7 1",
                                 "changed 7 0", "end 7"}));
    EXPECT_FLOAT_EQ(kick->getValue(), 0.f);
}

TEST_F(ControlsTest, AnimKnobTurnsWithVerticalDragsAndTakesItsDefault)
{
    Rig rig;
    CBitmap *strip = framesBitmap(20, 20, {1, 2, 3, 4, 5});
    auto *knob = new CAnimKnob(CRect(0, 0, 20, 20), &rig.listener, 2, strip, CPoint(0, 0));
    strip->forget();
    rig.frame->addView(knob);
    knob->setDefaultValue(0.25f);
    // The pointer ends at y -90, far above the knob: the drag goes on outside the control's rect.
    script({{kLButton, {10, 10}}, {kLButton, {10, -90}}, {0, {10, -90}}});
    CPoint where(10, 10);
    rig.frame->mouse(rig.context(), where, kLButton);
    EXPECT_FLOAT_EQ(knob->getValue(), 0.5f); // 100 of the 200 pixels for the whole range
    rig.frame->mouse(rig.context(), where, kLButton | kControl);
    EXPECT_FLOAT_EQ(knob->getValue(), 0.25f);
}

TEST_F(ControlsTest, AutoAnimationCountsWholeFramesAndOpensOnAClick)
{
    Rig rig;
    CBitmap *strip = framesBitmap(10, 10, {1, 2, 3, 4});
    // 45 rows hold four frames of 10 and a rest of 5, which must not count as a fifth frame. The
    // vector has one entry for each pixel, 10 * 45 = 450.
    CBitmap *ragged = new CBitmap(10, 45, std::vector<uint32_t>(450, 0));
    auto *anim = new CAutoAnimation(CRect(0, 0, 10, 10), &rig.listener, 5, strip);
    auto &partial = *new CAutoAnimation(CRect(0, 0, 10, 10), nullptr, 6, ragged);
    strip->forget();
    ragged->forget();
    rig.frame->addView(anim);

    EXPECT_FALSE(anim->isWindowOpened());
    CPoint where(5, 5);
    rig.frame->mouse(rig.context(), where, kLButton);
    EXPECT_TRUE(anim->isWindowOpened());
    // The value is the pixel offset of the frame in the strip, not a number from 0 to 1. It goes
    // up by the frame height of 10 and returns to 0 after the fourth frame.
    for (float expected : {10.f, 20.f, 30.f, 0.f}) {
        anim->nextPixmap();
        EXPECT_FLOAT_EQ(anim->getValue(), expected);
    }
    anim->previousPixmap();
    EXPECT_FLOAT_EQ(anim->getValue(), 30.f) << "wraps to the last frame";
    rig.frame->mouse(rig.context(), where, kLButton);
    EXPECT_FALSE(anim->isWindowOpened());

    // This one is in no frame and gets no click, so it is opened directly. Its four steps are 10,
    // 20, 30 and 0; counting the partial frame would leave it at 40.
    partial.openWindow();
    for (int i = 0; i < 4; ++i)
        partial.nextPixmap();
    EXPECT_FLOAT_EQ(partial.getValue(), 0.f) << "4 whole frames of a 45-pixel strip";
    partial.forget();
}

TEST_F(ControlsTest, ParamDisplayAsksItsConversionRoutineForTheText)
{
    Rig rig;
    struct Seen {
        float value = -1.f;
        void *data = nullptr;
        int calls = 0;
    } seen;
    auto *display = new CParamDisplay(CRect(0, 0, 60, 16));
    // The lambda captures nothing, so that it can be passed as a plain function; what it needs
    // comes back through the data pointer given as the second argument.
    display->setStringConvert(
        [](float value, char *text, void *data) {
            auto *s = static_cast<Seen *>(data);
            s->value = value;
            s->data = data;
            ++s->calls;
            // Ends the text at once, leaving an empty string to draw.
            text[0] = 0;
        },
        &seen);
    display->setValue(0.75f);
    rig.frame->addView(display);
    rig.editor->idle();
    // Setting the value did not run the routine a second time: the one call comes from the drawing
    // in idle().
    EXPECT_EQ(seen.calls, 1);
    EXPECT_FLOAT_EQ(seen.value, 0.75f);
    EXPECT_EQ(seen.data, &seen);

    rig.editor->idle();
    EXPECT_EQ(seen.calls, 1) << "clean: not drawn again";
    display->setDirty(true);
    rig.editor->idle();
    EXPECT_EQ(seen.calls, 2) << "marked dirty: drawn with the routine's new text";
}

TEST_F(ControlsTest, MeterFallsByTheDecreaseStepAndRisesAtOnce)
{
    Rig rig;
    CBitmap *lit = solidBitmap(10, 140, 0xFFFFFF), *unlit = solidBitmap(10, 140, 0);
    auto *meter = new CVuMeter(CRect(0, 0, 10, 140), lit, unlit, 14, kVertical);
    lit->forget();
    unlit->forget();
    rig.frame->addView(meter);
    // Limits falling alone: the rise from 0 to 1 below is complete after one idle.
    meter->setDecreaseStepValue(0.25f);
    meter->setValue(1.f);
    rig.editor->idle();
    EXPECT_FLOAT_EQ(meter->getShownValue(), 1.f);

    meter->setValue(0.f);
    // Each idle lowers the shown value by one step, and the meter stays dirty until it reaches the
    // target, which is what brings about the next drawing. The step of 0.25 is exact in binary, so
    // no rounding builds up.
    for (float expected : {0.75f, 0.5f, 0.25f, 0.f}) {
        EXPECT_TRUE(meter->isDirty());
        rig.editor->idle();
        EXPECT_FLOAT_EQ(meter->getShownValue(), expected);
    }
    EXPECT_FALSE(meter->isDirty()) << "settled";

    // A step larger than the whole range lets any fall finish in one idle. The value 1.5 is shown
    // as 1.
    meter->setDecreaseStepValue(1.1f); // as the editor sets it: shows each value at once
    for (float value : {0.9f, 0.1f, 1.5f, 0.3f}) {
        meter->setValue(value);
        rig.editor->idle();
        EXPECT_FLOAT_EQ(meter->getShownValue(), value > 1.f ? 1.f : value);
    }
}

// A value box's text field, as the keys a user presses leave it: what reaches the listener, and
// the field gone from the frame with the keyboard given back.
TEST_F(ControlsTest, ValueBoxTextFieldEntersWhatWasTyped)
{
    // Accepts whatever is entered and notes it with the control's tag, so "2:7" proves both the
    // text and the tag given to setTextEntry().
    struct typing_listener : RecordingListener {
        using RecordingListener::RecordingListener;
        bool textEntered(CDrawContext *, CControl *control, const char *text) override
        {
            entered.push_back(std::to_string(control->getTag()) + ":" + text);
            return true;
        }
        std::vector<std::string> entered;
    };
    // One key press for each character, with the virtual key left at its default.
    const auto chars = [](const std::string &text) {
        std::vector<CKeyCode> keys;
        for (char c : text) {
            CKeyCode k;
            k.character = c;
            keys.push_back(k);
        }
        return keys;
    };
    // A key known by its virtual code alone, with no character set.
    const auto named = [](CVirtualKey virt) {
        CKeyCode k;
        k.virt = virt;
        return std::vector<CKeyCode>{k};
    };
    const auto join = [](std::vector<std::vector<CKeyCode>> parts) {
        std::vector<CKeyCode> all;
        for (const auto &p : parts)
            all.insert(all.end(), p.begin(), p.end());
        return all;
    };
    // The field opens with its text selected, which is why the first key typed, or Backspace, acts
    // on all of it. An empty entered list means that the listener must not be called at all.
    const struct {
        const char *name;
        std::vector<CKeyCode> keys;
        bool pressElsewhere; // a press outside the field after the keys
        std::vector<std::string> entered;
    } cases[] = {
        {"Return enters the text as it opened", named(kKeyReturn), false, {"2:0.5 dB"}},
        {"typing replaces the selected text",
         join({chars("-3.5"), named(kKeyReturn)}),
         false,
         {"2:-3.5"}},
        {"Backspace empties the selection",
         join({named(kKeyBackspace), chars("7"), named(kKeyReturn)}),
         false,
         {"2:7"}},
        {"Backspace takes the last character",
         join({chars("12"), named(kKeyBackspace), named(kKeyReturn)}),
         false,
         {"2:1"}},
        {"past 32 characters the rest is dropped",
         join({chars(std::string(40, '9')), named(kKeyReturn)}),
         false,
         {"2:" + std::string(CTextEdit::kMaxLength, '9')}},
        {"control characters and arrows type nothing",
         join({chars("\a"), named(kKeyLeft), chars("5"), named(kKeyReturn)}),
         false,
         {"2:5"}},
        {"Escape enters nothing", join({chars("5"), named(kKeyEscape)}), false, {}},
        {"a press elsewhere enters nothing", chars("5"), true, {}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        Rig rig;
        typing_listener listener(rig.log);
        auto *display = new CParamDisplay(CRect(10, 10, 60, 26));
        // The text starts with a space, but the Return case expects "0.5 dB": the space is gone by
        // the time the listener gets the text.
        display->setStringConvert([](float, char *text, void *) { std::strcpy(text, " 0.5 dB"); });
        display->setListener(&listener);
        display->setTextEntry(2);
        rig.frame->addView(display);
        // Counted before the field opens, to show that it adds one view and that closing takes it
        // away again.
        const int32_t views = rig.frame->getNbViews();
        CPoint inside(30, 18);
        rig.frame->mouse(rig.context(), inside, kLButton);
        EXPECT_EQ(rig.frame->getFocusView(), nullptr) << "a single click opens nothing";
        // A second plain press at the same point, with no clock advance in between, is enough for
        // a double click; no flag is passed.
        rig.frame->mouse(rig.context(), inside, kLButton);
        ASSERT_NE(rig.frame->getFocusView(), nullptr) << "the double click opened no field";
        EXPECT_EQ(rig.frame->getNbViews(), views + 1);
        // The open field must take even the keys that type nothing or go past the length limit, so
        // that none is passed on as unused.
        for (const CKeyCode &key : c.keys)
            EXPECT_TRUE(rig.frame->onKeyDown(key)) << "the open field left a key";
        if (c.pressElsewhere) {
            CPoint outside(150, 150);
            rig.frame->mouse(rig.context(), outside, kLButton);
        }
        EXPECT_EQ(listener.entered, c.entered);
        EXPECT_EQ(rig.frame->getFocusView(), nullptr);
        EXPECT_EQ(rig.frame->getNbViews(), views) << "the field stayed in the frame";
        EXPECT_EQ(rig.log, EventLog{}) << "the display itself reports no edit";
    }
}

// A text the listener cannot read: the field stays open with the text selected and marked
// refused (red), and the next key goes on from there; what it then takes closes it.
TEST_F(ControlsTest, ARefusedTextKeepsTheFieldOpenSelectedAndMarked)
{
    struct picky_listener : RecordingListener {
        using RecordingListener::RecordingListener;
        // Refuses exactly one text by returning false, after noting it, so refused entries are in
        // the list too.
        bool textEntered(CDrawContext *, CControl *, const char *text) override
        {
            entered.push_back(text);
            return std::string(text) != "4.5xyz";
        }
        std::vector<std::string> entered;
    };
    Rig rig;
    picky_listener listener(rig.log);
    auto *display = new CParamDisplay(CRect(10, 10, 60, 26));
    display->setListener(&listener);
    display->setTextEntry(1);
    rig.frame->addView(display);
    const int32_t views = rig.frame->getNbViews();
    CPoint inside(30, 18);
    rig.frame->mouse(rig.context(), inside, kLButton);
    // Here the press carries the double-click flag, the other way to open the field.
    rig.frame->mouse(rig.context(), inside, kLButton | kDoubleClick);
    auto *field = dynamic_cast<CTextEdit *>(rig.frame->getFocusView());
    ASSERT_NE(field, nullptr);
    // Types the characters and then Return, so each call is one complete attempt to enter a text.
    const auto type = [&](const std::string &text) {
        for (char ch : text) {
            CKeyCode k;
            k.character = ch;
            rig.frame->onKeyDown(k);
        }
        CKeyCode enter;
        enter.virt = kKeyReturn;
        rig.frame->onKeyDown(enter);
    };
    type("4.5xyz");
    EXPECT_EQ(rig.frame->getFocusView(), field) << "a refused text closed the field";
    EXPECT_TRUE(field->isRefused());
    EXPECT_TRUE(field->isSelected()) << "the refused text is not marked for replacing";
    EXPECT_EQ(field->getText(), "4.5xyz");
    EXPECT_EQ(rig.frame->getNbViews(), views + 1);
    rig.editor->idle(); // the field draws its mark
    EXPECT_EQ(pixel(rig.context(), 10, 10), 0xFF0000u) << "no red frame";
    // Because the refused text is selected, the first key replaces it; without the selection the
    // listener would get "4.5xyz4.5".
    type("4.5");
    EXPECT_EQ(listener.entered, (std::vector<std::string>{"4.5xyz", "4.5"}));
    EXPECT_EQ(rig.frame->getFocusView(), nullptr);
    EXPECT_EQ(rig.frame->getNbViews(), views);
}

// Wheel notches and arrow keys on a slider with steps: one edit per run, counted from the
// value reported, clamped at the ends, ended by a pause or a press; a control without steps
// takes neither.
TEST_F(ControlsTest, StepsOfTheWheelAndTheArrowsAreOneEditPerRun)
{
    // A notch is worth 0.05, or 0.005 with Shift, and each starts from the value already reached:
    // 0.5, 0.55, 0.6. Five notches in one call make a single change of 0.25.
    const struct {
        const char *name;
        bool steps; // the slider has steps
        std::vector<int32_t> notches;
        int32_t modifiers;
        float want;
        EventLog log;
    } cases[] = {
        {"two notches up",
         true,
         {1, 1},
         0,
         0.6f,
         {"begin 0", "changed 0 0.55", "changed 0 0.6", "end 0"}},
        {"two fine notches down",
         true,
         {-1, -1},
         kShift,
         0.49f,
         {"begin 0", "changed 0 0.495", "changed 0 0.49", "end 0"}},
        {"past the top, the value stops there",
         true,
         {5, 5},
         0,
         1.f,
         {"begin 0", "changed 0 0.75", "changed 0 1", "end 0"}},
        {"no steps", false, {1}, 0, 0.5f, {}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        null_platform::reset();
        VerticalSliderRig rig;
        if (c.steps)
            rig.slider->setSteps(0.05f, 0.005f);
        // The return value tells whether the wheel was used; a slider without steps must leave it
        // unused.
        for (int32_t n : c.notches)
            EXPECT_EQ(rig.frame->onWheel(CPoint(20, 100), n, c.modifiers), c.steps);
        // One millisecond short of the pause the run must still be open, and the next millisecond
        // completes it. The edit ends in idle(), so the clock alone is not enough.
        null_platform::advanceTicks(CFrame::kStepPauseMs - 1);
        rig.editor->idle();
        // Without steps the log is empty, and back() must not be called on it.
        if (c.steps) {
            EXPECT_NE(rig.log.back(), "end 0") << "ended before the pause";
        }
        null_platform::advanceTicks(1);
        rig.editor->idle();
        EXPECT_NEAR(rig.slider->getValue(), c.want, 1e-6f);
        ASSERT_EQ(rig.log.size(), c.log.size()) << ::testing::PrintToString(rig.log);
        // Compares beginnings, so a logged number may have more digits than the one expected.
        for (size_t i = 0; i < c.log.size(); ++i)
            EXPECT_EQ(rig.log[i].substr(0, c.log[i].size()), c.log[i]);
    }
    // The arrows step the slider last touched; a press ends their run at once.
    VerticalSliderRig rig;
    rig.slider->setSteps(0.05f, 0.005f);
    CKeyCode up;
    up.virt = kKeyUp;
    EXPECT_FALSE(rig.frame->onKeyDown(up)) << "no slider touched yet";
    // A press on an empty spot touches no slider; the wheel notch that follows does, taking the
    // value to 0.55 and opening the run.
    rig.press(CPoint(150, 150)); // on no control
    rig.frame->onWheel(CPoint(20, 100), 1, 0);
    // Drops the wheel's begin and change. The arrow then adds a change to 0.6 but no new begin,
    // which shows that it joined the wheel's run.
    rig.log.clear();
    EXPECT_TRUE(rig.frame->onKeyDown(up));
    // Ends the run without any clock advance or idle.
    rig.press(CPoint(150, 150));
    EXPECT_EQ(rig.log, (EventLog{"changed 0 0.6", "end 0"}));
}
