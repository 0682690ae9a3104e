// Drags followed in a control's mouse loop (the VST 2 binding) and across the host's idle calls
// (the editors of the other formats): the same mouse gives the same values, the same edits and
// the same pixels, and an idle-driven drag never holds the idle call.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <vector>

#include "tests/toolkit/toolkit_test_support.h"
#include "toolkit/controls/canimknob.h"
#include "toolkit/controls/ckickbutton.h"
#include "toolkit/controls/conoffbutton.h"
#include "toolkit/controls/cslider.h"

namespace toolkit_test {
namespace {

using namespace VSTGUI;

constexpr int32_t kSize = 200; // the frame

// The test editor with the choice of how drags are followed.
class DragModeEditor : public TestEditor {
public:
    DragModeEditor(AudioEffect *effect, bool byIdle) : TestEditor(effect), byIdle(byIdle) {}
    bool followsDragsByIdle() const override { return byIdle; }

private:
    const bool byIdle;
};

CSlider *slider(CControlListener *listener, bool horizontal, bool freeClick)
{
    CBitmap *body = solidBitmap(horizontal ? 149 : 22, horizontal ? 22 : 149, 0x112233);
    CBitmap *handle = solidBitmap(horizontal ? 48 : 22, horizontal ? 22 : 48, 0xC0A080);
    CSlider *s =
        horizontal ? static_cast<CSlider *>(
                         new CHorizontalSlider(CRect(10, 100, 159, 122), listener, 1, CPoint(0, 0),
                                               149, handle, body, CPoint(0, 0), kLeft))
                   : new CVerticalSlider(CRect(170, 20, 192, 169), listener, 2, CPoint(0, 0), 149,
                                         handle, body, CPoint(0, 0), kBottom);
    body->forget();
    handle->forget();
    s->setFreeClick(freeClick);
    return s;
}

// What one drag left: the host's and the listener's log, the frame's pixels, and the most mouse
// polls that one idle call of the editor made.
struct outcome {
    EventLog log;
    std::vector<uint32_t> pixels;
    size_t mostPollsInOneIdle = 0;
};

// The control the case makes, added to a frame of its own.
using make_control = CControl *(*)(CControlListener *);

outcome drag(make_control make, CPoint press, const std::vector<Mouse> &states, bool byIdle)
{
    null_platform::reset();
    outcome o;
    RecordingListener listener(o.log);
    RecordingEffect effect(o.log);
    auto *editor = new DragModeEditor(&effect, byIdle); // owned by the effect
    int parent = 0;                                     // the null window takes any parent
    CFrame *frame = editor->makeFrame(CRect(0, 0, kSize, kSize), &parent);
    frame->addView(make(&listener));
    editor->idle(); // the first paint
    script(states);
    null_platform::postMousePress(press, kLButton);
    // The host's idle calls, more than the script has states.
    for (size_t call = 0; call < states.size() + 4; ++call) {
        const size_t before = null_platform::mousePolls();
        editor->idle();
        o.mostPollsInOneIdle = std::max(o.mostPollsInOneIdle, null_platform::mousePolls() - before);
    }
    frame->setDirty(true);
    editor->idle();
    for (int32_t y = 0; y < kSize; ++y)
        for (int32_t x = 0; x < kSize; ++x)
            o.pixels.push_back(pixel(frame->createDrawContext(), x, y));
    return o;
}

TEST(DragModes, TheSameMouseGivesTheSameEditsAndPixelsInTheLoopAndAcrossIdleCalls)
{
    const struct {
        const char *name;
        make_control make;
        CPoint press;
        std::vector<Mouse> states;
    } cases[] = {
        {"a horizontal slider dragged past its right end",
         [](CControlListener *l) -> CControl * { return slider(l, true, false); },
         {30, 110},
         {{kLButton, {30, 110}},
          {kLButton, {45, 110}},
          {kLButton, {45, 111}},
          {kLButton, {200, 110}},
          {0, {200, 110}}}},
        {"a horizontal slider dragged right and back",
         [](CControlListener *l) -> CControl * { return slider(l, true, false); },
         {30, 110},
         {{kLButton, {60, 110}}, {kLButton, {90, 110}}, {kLButton, {50, 110}}, {0, {50, 110}}}},
        {"a free click on a vertical slider, then a drag down",
         [](CControlListener *l) -> CControl * { return slider(l, false, true); },
         {180, 60},
         {{kLButton, {180, 60}}, {kLButton, {181, 90}}, {0, {181, 90}}}},
        {"a knob turned up",
         [](CControlListener *l) -> CControl * {
             CBitmap *strip = framesBitmap(20, 20, {0x100000, 0x200000, 0x300000, 0x400000});
             auto *knob = new CAnimKnob(CRect(40, 40, 60, 60), l, 3, strip, CPoint(0, 0));
             strip->forget();
             return knob;
         },
         {50, 50},
         {{kLButton, {50, 50}}, {kLButton, {50, 10}}, {kLButton, {50, -60}}, {0, {50, -60}}}},
        {"a kick button left and come back to while held",
         [](CControlListener *l) -> CControl * {
             CBitmap *frames = framesBitmap(20, 16, {0x008000, 0x800000});
             auto *kick = new CKickButton(CRect(0, 0, 20, 16), l, 4, 16, frames, CPoint(0, 0));
             frames->forget();
             return kick;
         },
         {5, 5},
         {{kLButton, {5, 5}}, {kLButton, {50, 5}}, {kLButton, {10, 10}}, {0, {10, 10}}}},
        {"an on/off button, which switches at the press",
         [](CControlListener *l) -> CControl * {
             CBitmap *frames = framesBitmap(20, 20, {0x404040, 0xE0E0E0});
             auto *button = new COnOffButton(CRect(80, 10, 100, 30), l, 5, frames);
             frames->forget();
             return button;
         },
         {85, 15},
         {{kLButton, {85, 15}}, {0, {85, 15}}}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const outcome loop = drag(c.make, c.press, c.states, false);
        const outcome idle = drag(c.make, c.press, c.states, true);
        ASSERT_FALSE(loop.log.empty());
        EXPECT_EQ(idle.log, loop.log);
        size_t differing = 0;
        for (size_t i = 0; i < loop.pixels.size(); ++i)
            differing += idle.pixels[i] != loop.pixels[i];
        EXPECT_EQ(differing, 0u) << "pixels differ between the loop and the idle-driven drag";
        EXPECT_LE(idle.mostPollsInOneIdle, 1u) << "an idle call of the idle-driven drag polled "
                                               << idle.mostPollsInOneIdle << " times";
    }
}

} // namespace
} // namespace toolkit_test
