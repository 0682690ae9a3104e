// The plug-in's own controls: valve strip frames, voicing keys, the release-switching key,
// the outline and the label, driven by the toolkit's scripted mouse without a window.
#include <gtest/gtest.h>

#include <memory>

#include "editor/animation_view.h"
#include "editor/cmyonoffbutton.h"
#include "editor/cradiogroup.h"
#include "editor/outlineview.h"
#include "editor/simplelabel.h"
#include "tests/editor/editor_test_support.h"
#include "toolkit/cframe.h"

using namespace VSTGUI;
using editor_test::logging_context;
using editor_test::plainBitmap;
using editor_test::recording_editor;
using editor_test::scripted_mouse;
using log_t = std::vector<std::string>;

namespace {

// A frame whose editor logs edits and takes the listener's part, and a context and the scripted
// mouse sharing its log.
struct control_bench {
    // First member, because the frame, the context and the mouse below are given this object or
    // its log. They all write to the one log, so a test can check the order of edits, drawing and
    // mouse readings together.
    recording_editor editor;
    CFrame *frame = new CFrame(CRect(0, 0, 490, 450), nullptr, &editor);
    logging_context context{editor.log};
    scripted_mouse mouse{editor.log};

    // The frame and the views in it go while the editor still exists, since members are destroyed
    // after this body has run.
    ~control_bench() { delete frame; }
    // Hands the view over to the frame, which deletes it, and returns it with its own type so that
    // a bench can keep a plain pointer.
    template <class V> V *add(V *view)
    {
        frame->addView(view);
        return view;
    }
    const log_t &log() const { return editor.log; }
    void clearLog() { editor.log.clear(); }
};

// ---- Animation_View ----

// A 16 x 10 view over a strip of whole 10-pixel frames (and a remainder that never shows).
struct strip_bench : control_bench {
    explicit strip_bench(int32_t stripHeight = 320)
    {
        CBitmap *strip = plainBitmap(16, stripHeight);
        // Drawing is logged under this name; naming the bitmap is what makes the entry readable
        // and the same in each run.
        context.names[strip] = "strip";
        view = add(new Animation_View(CRect(0, 0, 16, 10), &editor, -1, strip, CPoint(0, 0)));
        // Gives up the reference from the creation. The view holds its own, so the strip lives as
        // long as the view.
        strip->forget();
    }
    Animation_View *view;
};

TEST(AnimationView, FrameCountIsWholeFramesOfTheStrip)
{
    // The count is the strip's height divided by the view's, rounded down: 325 / 10 leaves 5
    // pixels over and still gives 32.
    EXPECT_EQ(strip_bench(320).view->getFrameCount(), 32);
    EXPECT_EQ(strip_bench(325).view->getFrameCount(), 32);
}

TEST(AnimationView, SetFrameKeepsWithinTheStripAndDrawsThatFrame)
{
    struct frame_case {
        int32_t asked;
        int32_t shown;
    };
    // Frames run from 0 to 31. A request outside is moved to the nearer end, so 32, one past the
    // last, shows 31.
    const frame_case cases[] = {{-5, 0}, {0, 0}, {16, 16}, {31, 31}, {32, 31}, {40, 31}};
    for (const frame_case &c : cases) {
        SCOPED_TRACE(c.asked);
        strip_bench bench;
        // Cleared first, so the mark checked below can only come from setFrame().
        bench.view->setDirty(false);
        bench.view->setFrame(c.asked);
        EXPECT_EQ(bench.view->getValue(), float(c.shown * 10));
        EXPECT_TRUE(bench.view->isDirty());
        bench.view->draw(&bench.context);
        // The value is the offset into the strip: frame 16 draws from 0,160, at the view's own
        // place.
        EXPECT_EQ(bench.log(), log_t{"draw strip at 0,0 from 0," + std::to_string(c.shown * 10)});
        EXPECT_FALSE(bench.view->isDirty());
    }
}

TEST(AnimationView, DrawsFromTheStartAndIgnoresClicks)
{
    strip_bench bench;
    bench.view->setFrame(5);
    EXPECT_TRUE(bench.view->isWindowOpened());
    bench.mouse.script({kLButton, 0});
    CPoint where(5, 5);
    bench.view->mouse(&bench.context, where, kLButton);
    // An empty log means that the click caused no edit or drawing and that the scripted mouse was
    // not even read.
    EXPECT_TRUE(bench.log().empty());
    EXPECT_TRUE(bench.view->isWindowOpened());
    EXPECT_EQ(bench.view->getValue(), 50.f);
}

// ---- CRadioGroup ----

// The voicing keys as the editor builds them: two 46 x 21 items 76 pixels apart.
struct voicing_bench : control_bench {
    voicing_bench()
    {
        // The items are 184 to 230 and 260 to 306 across, both 303 to 324 down: the second starts
        // 76 pixels after the first.
        group = add(new CRadioGroup(CRect(184, 303, 336, 324), &editor, 3, 2, 76, 0));
        const char *names[4] = {"V off", "V on", "C off", "C on"};
        CBitmap *images[4];
        for (int i = 0; i < 4; ++i) {
            images[i] = plainBitmap(46, 21);
            context.names[images[i]] = names[i];
        }
        // The off image comes first, then the on image. The group takes over the references, so
        // nothing is released here.
        group->addItem(images[0], images[1]);
        group->addItem(images[2], images[3]);
        // The first drawing is done here and its entries dropped, so a test's log starts with what
        // its own click causes.
        group->draw(&context);
        clearLog();
    }
    void click(int32_t h, int32_t v, std::initializer_list<int32_t> readings)
    {
        // The script must be set before the call, because the group reads the mouse inside it
        // until a reading of 0 comes. A script therefore has to end with 0.
        mouse.script(readings);
        CPoint where(h, v);
        group->mouse(&context, where, kLButton);
    }
    CRadioGroup *group;
};

TEST(RadioGroup, SelectionFollowsTheValue)
{
    struct selection_case {
        int32_t items;
        float value;
        int32_t lit;
    };
    // Two items split the range at the half: 0.49 * 2 = 0.98 gives 0, and 1.0 * 2 = 2 is capped to
    // 1. With three items the step is 1 / 2, so 0.99 / 0.5 = 1.98 gives 1 and only a full 1.0
    // reaches the last.
    const selection_case cases[] = {
        {2, 0.f, 0},   {2, 0.49f, 0}, {2, 0.5f, 1},  {2, 1.f, 1}, // halves, 1.0 capped
        {3, 0.49f, 0}, {3, 0.5f, 1},  {3, 0.99f, 1}, {3, 1.f, 2}, // steps of 1 / (n - 1)
    };
    for (const selection_case &c : cases) {
        SCOPED_TRACE(testing::Message() << c.items << " items, value " << c.value);
        control_bench bench;
        CRadioGroup *group =
            bench.add(new CRadioGroup(CRect(0, 0, 100, 10), &bench.editor, 3, c.items, 20, 0));
        for (int32_t i = 0; i < c.items; ++i) {
            CBitmap *on = plainBitmap(10, 10);
            bench.context.names[on] = "on " + std::to_string(i);
            group->addItem(plainBitmap(10, 10), on);
        }
        group->setValue(c.value);
        group->draw(&bench.context);
        EXPECT_EQ(group->getSelectedIndex(), c.lit);
        const std::string litDraw = "draw on " + std::to_string(c.lit) + " at " +
                                    std::to_string(c.lit * 20) + ",0 from 0,0";
        // Searched for rather than compared whole, as the other items are drawn too. With item 2
        // lit, the entry places its on image at 40,0.
        EXPECT_NE(std::find(bench.log().begin(), bench.log().end(), litDraw), bench.log().end());
    }
}

TEST(RadioGroup, ClickOnTheUnlitKeyReportsOnceAndLightsItBeforeTheRelease)
{
    voicing_bench bench;
    // The host hears of the change, and both keys are redrawn, before the first wait for the
    // release. Left until after the wait, the new key would stay dark while the button is held.
    bench.click(270, 310, {kLButton, kLButton, 0});
    EXPECT_EQ(bench.log(), (log_t{"begin 3", "changed 3 1", "end 3",
                                  "draw V off at 184,303 from 0,0", "draw C on at 260,303 from 0,0",
                                  "idle", "read 1", "idle", "read 1", "idle", "read 0"}));
    EXPECT_EQ(bench.group->getValue(), 1.f);

    bench.clearLog();
    bench.click(200, 310, {kLButton, 0});
    EXPECT_EQ(bench.group->getValue(), 0.f);
    // Entry 0 is the begin of the edit, so the change is entry 1.
    EXPECT_EQ(bench.log()[1], "changed 3 0");
}

TEST(RadioGroup, WaitsUntilEveryButtonAndModifierIsReleased)
{
    // The wait goes on while a reading is anything but 0, so a held modifier or another button
    // prolongs it as the left button does.
    const std::vector<std::vector<int32_t>> scripts = {
        {kLButton, kShift, kShift, 0}, // shift still held after the button came up
        {kRButton, kControl | kAlt, kApple, 0},
        {kMButton, 0},
    };
    for (const auto &script : scripts) {
        voicing_bench bench;
        bench.mouse.script(script);
        CPoint where(200, 310); // the lit key: nothing to report, but the wait is the same
        bench.group->mouse(&bench.context, where, kLButton);
        log_t expected;
        // Each turn of the wait idles first and then reads, up to and including the 0, so the
        // whole log follows from the script.
        for (int32_t buttons : script) {
            expected.push_back("idle");
            expected.push_back("read " + std::to_string(buttons));
        }
        EXPECT_EQ(bench.log(), expected);
    }
}

TEST(RadioGroup, HitTestIncludesTheItemEdgesAndIgnoresTheGap)
{
    struct hit_case {
        int32_t h, v;
        const char *result; // "none", "lit" (item 0, waits only) or "switch" (item 1)
    };
    // Right and bottom edges count as inside: 230 and 324 hit the first key, 231 and 325 do not.
    const hit_case cases[] = {
        {184, 303, "lit"},    {230, 324, "lit"},    {231, 310, "none"}, {259, 310, "none"},
        {260, 303, "switch"}, {306, 324, "switch"}, {307, 310, "none"}, {200, 325, "none"},
    };
    for (const hit_case &c : cases) {
        SCOPED_TRACE(testing::Message() << c.h << "," << c.v);
        voicing_bench bench;
        bench.click(c.h, c.v, {0});
        // A hit leaves at least the idle and the reading of the wait in the log, even on the lit
        // key. So an empty log means a miss, and the value tells the two kinds of hit apart.
        const std::string result = bench.log().empty()              ? "none"
                                   : bench.group->getValue() == 1.f ? "switch"
                                                                    : "lit";
        EXPECT_EQ(result, c.result);
    }
}

TEST(RadioGroup, ItemsStayWhereTheConstructionPutThem)
{
    voicing_bench bench;
    CRect moved(0, 0, 152, 21);
    // Both rectangles move to the top left corner, but hit test and drawing keep the places worked
    // out at construction. A click at 270,310, now outside the view, still selects the second key.
    bench.group->setViewSize(moved);
    bench.group->setMouseableArea(moved);
    bench.click(270, 310, {0});
    EXPECT_EQ(bench.group->getValue(), 1.f);
    bench.clearLog();
    bench.group->draw(&bench.context);
    EXPECT_EQ(bench.log(),
              (log_t{"draw V off at 184,303 from 0,0", "draw C on at 260,303 from 0,0"}));
}

TEST(RadioGroup, AddItemBeyondTheCapacityIsIgnored)
{
    voicing_bench bench;
    CBitmap *off = plainBitmap(46, 21);
    CBitmap *on = plainBitmap(46, 21);
    bench.group->addItem(off, on);
    // The group was made for two items and has both, so the third pair is refused and its
    // references stay with the caller.
    EXPECT_EQ(bench.group->getItemCount(), 2);
    off->forget(); // not taken: still the caller's
    on->forget();
}

// ---- CMyOnOffButton ----

struct key_bench : control_bench {
    key_bench()
    {
        // Two frames of 21 pixels, one above the other: off at the top, on below.
        CBitmap *image = plainBitmap(46, 42);
        context.names[image] = "key";
        button = add(new CMyOnOffButton(CRect(47, 373, 93, 394), &editor, 4, image));
        image->forget();
        // Each reading also logs the value the key holds at that moment.
        mouse.onRead = [this] {
            // Placed in the log beside the reading, this shows at which point of the press the
            // value changes.
            editor.log.push_back(editor_test::event("value", 4, button->getValue()));
        };
    }
    // Pass -1 to make the key read the buttons itself; otherwise it starts from the ones given
    // here.
    void press(int32_t buttons, std::initializer_list<int32_t> readings)
    {
        mouse.script(readings);
        CPoint where(60, 380);
        button->mouse(&context, where, buttons);
    }
    CMyOnOffButton *button;
};

TEST(MyOnOffButton, SwitchesAtTheReleaseWithTheEditOpenForTheWholePress)
{
    struct switch_case {
        float before;
        float after;
    };
    // Anything below 1 switches to 1, and 1 or more switches to 0. So 0.99 counts as off and 2 as
    // on.
    const switch_case cases[] = {{0.f, 1.f}, {0.5f, 1.f}, {0.99f, 1.f}, {1.f, 0.f}, {2.f, 0.f}};
    for (const switch_case &c : cases) {
        SCOPED_TRACE(c.before);
        key_bench bench;
        bench.button->setValue(c.before);
        bench.press(kLButton, {kLButton, kLButton, 0});
        // The old value has to stand at each reading, the one that finds the button up included.
        // The change is sent after that, and before the edit ends.
        const std::string held = editor_test::event("value", 4, c.before);
        EXPECT_EQ(bench.log(),
                  (log_t{"begin 4", "read 1", held, "idle", "read 1", held, "idle", "read 0", held,
                         "idle", editor_test::event("changed", 4, c.after), "end 4", "idle"}));
        EXPECT_EQ(bench.button->getValue(), c.after);
    }
}

TEST(MyOnOffButton, ReadsTheButtonsWhenNotGivenAndIgnoresAllButTheLeftOne)
{
    key_bench bench;
    // With the buttons given and the left one not among them, the key returns at once and leaves
    // the script unread.
    bench.press(kRButton, {kRButton});
    bench.press(kMButton | kShift, {0});
    EXPECT_TRUE(bench.log().empty());
    // The first reading is the right button, logged as 4, so the key stops there and the second
    // reading is not used.
    bench.press(-1, {kRButton, 0});
    EXPECT_EQ(bench.log(), (log_t{"read 4", "value 4 0"}));
    EXPECT_EQ(bench.button->getValue(), 0.f);

    bench.clearLog();
    // A disabled key ignores even a plain left press, before it reads the mouse or starts an edit.
    bench.button->setMouseEnabled(false);
    bench.press(kLButton, {kLButton, 0});
    EXPECT_TRUE(bench.log().empty());
}

TEST(MyOnOffButton, ModifiedClickGoesToTheListenerFirst)
{
    key_bench taken;
    taken.editor.takesModifiedClicks = true;
    taken.press(kLButton | kControl, {kLButton | kControl, 0});
    // 17 is the left button, 1, plus control, 16. The listener took the click, so the key does
    // nothing more.
    EXPECT_EQ(taken.log(), log_t{"modifier 4 17"}); // no beginEdit, no switch
    EXPECT_EQ(taken.button->getValue(), 0.f);

    key_bench declined;
    declined.press(kLButton | kShift, {0});
    // 9 is the left button plus shift, 8. A listener that declines leaves the click to the key,
    // which goes through a normal press: the modifier does not block the switch.
    EXPECT_EQ(declined.log(), (log_t{"modifier 4 9", "begin 4", "read 0", "value 4 0", "idle",
                                     "changed 4 1", "end 4", "idle"}));
}

TEST(MyOnOffButton, DrawsTheOffFrameForZeroAndTheOnFrameOtherwise)
{
    key_bench bench;
    for (float value : {0.f, 0.5f, 1.f}) {
        bench.button->setValue(value);
        bench.button->draw(&bench.context);
    }
    // The on frame starts 21 pixels down the image. A value of 0.5 is drawn as on, although a
    // press takes it up to 1 and not down to 0.
    EXPECT_EQ(bench.log(), (log_t{"draw key at 47,373 from 0,0", "draw key at 47,373 from 0,21",
                                  "draw key at 47,373 from 0,21"}));
}

// ---- OutlineView and SimpleLabel ----

TEST(OutlineView, LightRightAndBottomEdgesBlackLeftAndTop)
{
    control_bench bench;
    OutlineView *outline = bench.add(new OutlineView(CRect(10, 10, 30, 20)));
    outline->draw(&bench.context);
    // The four lines go round the rectangle from its top right corner, each starting where the
    // last one ended. The number at the end is the grey level: 220 for right and bottom, 0 for
    // left and top.
    EXPECT_EQ(bench.log(), (log_t{"line 30,10-30,20 220", "line 30,20-10,20 220",
                                  "line 10,20-10,10 0", "line 10,10-30,10 0"}));
    EXPECT_FALSE(outline->isDirty());
}

TEST(SimpleLabel, DrawsItsTextOnlyWithTheDisplaysSettings)
{
    control_bench bench;
    SimpleLabel *label = bench.add(new SimpleLabel(CRect(0, 0, 80, 16), "Drive"));
    label->setFont(kNormalFontSmall);
    label->setHoriAlign(kRightText);
    label->setFontColor(kBlackCColor);
    label->draw(&bench.context);
    // The text is the whole log: no background or frame is drawn under it.
    EXPECT_EQ(bench.log(), log_t{"text 'Drive' size 11 face 0 align 2 colour 0"});
}

TEST(SimpleLabel, NullTextShowsNothingAndStillMarksDirty)
{
    control_bench bench;
    SimpleLabel *label = bench.add(new SimpleLabel(CRect(0, 0, 80, 16), nullptr));
    EXPECT_STREQ(label->getText(), "");
    // Gives the label something to lose, so the null below can be seen to leave the text alone
    // rather than empty it.
    label->setText("kept");
    label->setDirty(false);
    label->setText(nullptr);
    EXPECT_STREQ(label->getText(), "kept");
    EXPECT_TRUE(label->isDirty());

    const std::string longText(200, 'x');
    label->setText(longText.c_str());
    // Longer text is cut at 127 characters, not refused.
    EXPECT_EQ(std::string(label->getText()), std::string(127, 'x'));
}

} // namespace
