// AEffGUIEditor and the editor it holds: the link to the effect, knob mode, idle, edits to the
// host and idle pacing.
#include <gtest/gtest.h>

#include <algorithm>

#include "tests/toolkit/toolkit_test_support.h"
#include "toolkit/cdrawcontext.h"
#include "toolkit/controls/cslider.h"

using namespace VSTGUI;
using namespace toolkit_test;

namespace {

// Runs an editor and its effect on a null platform whose clock, mouse states and windows the tests
// set by hand. Calls go in through the binding, the editor or the frame, and what reaches the
// effect or a listener is written to one event log, so order can be checked as well as content.
// The platform's state is shared by the whole program, so it is reset before each test. Mouse
// states must be scripted before the call that starts a drag.
class EditorTest : public ::testing::Test {
protected:
    void SetUp() override { null_platform::reset(); }
};

} // namespace

TEST_F(EditorTest, BecomesTheEffectsEditorAndReportsItsRect)
{
    EventLog log;
    RecordingEffect effect(log);
    AEffGUIEditor *binding = (new TestEditor(&effect))->binding;
    EXPECT_EQ(effect.getEditor(), binding);
    EXPECT_TRUE(effect.getAeffect()->flags & effFlagsHasEditor);
    ERect *rect = nullptr;
    EXPECT_TRUE(binding->getRect(&rect));
    ASSERT_NE(rect, nullptr);
    ERect *again = nullptr;
    binding->getRect(&again);
    // Compares addresses, not coordinates: a rect allocated for each call would hold equal numbers
    // and still fail here.
    EXPECT_EQ(rect, again) << "the editor's own rect";

    int parent = 0;
    EXPECT_TRUE(binding->open(&parent));
    EXPECT_TRUE(binding->isOpen());
    binding->close();
    EXPECT_FALSE(binding->isOpen());
}

TEST_F(EditorTest, SetKnobModeStoresTheModeAndAnswersTrue)
{
    EventLog log;
    RecordingEffect effect(log);
    AEffGUIEditor *binding = (new TestEditor(&effect))->binding;
    // Linear mode comes first and last, so the loop also proves a change back. The mode is read
    // without an editor object, so it outlives this one, and the loop leaves linear mode set.
    for (VstInt32 mode : {kLinearMode, kCircularMode, kRelativCircularMode, kLinearMode}) {
        EXPECT_TRUE(binding->setKnobMode(mode));
        EXPECT_EQ(gui_editor::getKnobMode(), mode);
    }
}

TEST_F(EditorTest, IdleRunsTheFramesIdleOnlyWhenThereIsAFrame)
{
    Rig rig;
    rig.editor->idle(); // draws the new frame
    EXPECT_FALSE(rig.frame->hasDirty());
    // The first idle had a frame that was new; marking it dirty again shows that idle also clears
    // a later change.
    rig.frame->setDirty(true);
    rig.editor->idle();
    EXPECT_FALSE(rig.frame->hasDirty());

    rig.editor->close(); // deletes the frame
    EXPECT_EQ(rig.editor->getFrame(), nullptr);
    rig.editor->idle(); // nothing to do, and no crash
}

TEST_F(EditorTest, BeginAndEndEditReachTheHost)
{
    Rig rig;
    rig.editor->beginEdit(2);
    rig.editor->endEdit(2);
    EXPECT_EQ(rig.log, (EventLog{"begin 2", "end 2"}));
}

TEST_F(EditorTest, DoIdleStuffRunsIdleAtMostOncePer15MsAndPausesEachPoll)
{
    Rig rig;
    null_platform::setTickCount(5000);
    // Call i runs at 5000 + i, so the last is at 5099 and the next idle, due at 5105, is not
    // reached.
    for (int i = 0; i < 100; ++i)
        rig.editor->doIdleStuff(); // each call pauses 1 ms of the manual clock
    EXPECT_EQ(null_platform::mousePolls(), 0u);
    // idle at 5000, 5015, ..., 5090: 7 times in the 100 ms.
    EXPECT_EQ(rig.editor->idleCalls, 7);
    EXPECT_EQ(rig.effect->hostIdles(), 7) << "the host's idle each time";
}

TEST_F(EditorTest, AMouseLoopKeepsTheEditorIdleGoing)
{
    Rig rig;
    CBitmap *body = solidBitmap(20, 120, 0x101010), *handle = solidBitmap(20, 20, 0x808080);
    auto *slider = new CVerticalSlider(CRect(0, 0, 20, 120), &rig.listener, 3, CPoint(0, 0), 120,
                                       handle, body);
    // The slider holds its own references to the bitmaps, so the test gives up the ones it got
    // from new.
    body->forget();
    handle->forget();
    slider->setFreeClick(false);
    rig.frame->addView(slider); // value 0: handle at 100..120
    // The pointer stays on the handle, so time is the one thing that passes during the drag; the
    // last state releases the button and ends it.
    std::vector<Mouse> states(60, Mouse{kLButton, {10, 110}});
    states.push_back(Mouse{0, {10, 110}});
    script(states);
    CPoint where(10, 110);
    rig.frame->mouse(rig.context(), where, kLButton);
    // 60 polls, 1 ms apart: idle at 0, 15, 30, 45.
    EXPECT_EQ(rig.editor->idleCalls, 4);
    EXPECT_EQ(rig.log.front(), "begin 3");
    EXPECT_EQ(rig.log.back(), "end 3");
}

TEST_F(EditorTest, PressesReachTheControlsThroughTheWindowsEvents)
{
    // A frame with a (null) window: the press comes in with the events of the host's idle.
    EventLog log;
    RecordingEffect effect(log);
    auto *editor = new TestEditor(&effect);
    RecordingListener listener(log);
    int parent = 0;
    CFrame *frame = editor->makeFrame(CRect(0, 0, 100, 140), &parent);
    EXPECT_TRUE(frame->isOpen());
    EXPECT_EQ(null_platform::openWindowCount(), 1);
    CBitmap *body = solidBitmap(20, 120, 0x101010), *handle = solidBitmap(20, 20, 0x808080);
    auto *slider =
        new CVerticalSlider(CRect(0, 0, 20, 120), &listener, 0, CPoint(0, 0), 120, handle, body);
    body->forget();
    handle->forget();
    slider->setFreeClick(false);
    frame->addView(slider);
    editor->idle();
    // Taken after the first idle, so that the later comparison counts just the painting that
    // follows the drag.
    const int paints = null_platform::paintCount();
    EXPECT_GE(paints, 1);

    // The press waits in the window's queue until idle() delivers it, and the drag then runs to
    // its end inside that idle. The states must therefore be scripted first. Travel is 120 - 20 =
    // 100 pixels, so moving from 110 to 60 gives 0.5.
    null_platform::postMousePress(CPoint(10, 110), kLButton);
    script({{kLButton, {10, 110}}, {kLButton, {10, 60}}, {kLButton, {10, 60}}, {0, {10, 60}}});
    editor->idle();
    EXPECT_FLOAT_EQ(slider->getValue(), 0.5f);
    EXPECT_EQ(log.front(), "begin 0");
    EXPECT_EQ(log.back(), "end 0");
    editor->idle();
    EXPECT_GT(null_platform::paintCount(), paints) << "the moved handle was painted";

    editor->close();
    EXPECT_EQ(null_platform::openWindowCount(), 0);
}
