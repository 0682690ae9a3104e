// CFrame and CView: hit testing, dirty tracking, redrawing what changed, reference counts.
#include <gtest/gtest.h>

#include "tests/toolkit/toolkit_test_support.h"
#include "toolkit/cbitmap.h"
#include "toolkit/cdrawcontext.h"
#include "toolkit/controls/conoffbutton.h"
#include "toolkit/controls/cslider.h"
#include "toolkit/controls/cvumeter.h"

using namespace VSTGUI;
using namespace toolkit_test;

namespace {

// A view that counts its draws and presses.
class ProbeView : public CView {
public:
    explicit ProbeView(const CRect &r) : CView(r) {}
    // The base draw still runs, so a probe behaves as a plain CView under the frame's dirty
    // tracking and differs only by its counter.
    void draw(CDrawContext *context) override
    {
        ++draws;
        CView::draw(context);
    }
    // Records the press and returns at once without following a drag, so a test can call the
    // frame's mouse method with no scripted mouse. The position is copied, as the caller's point
    // is passed by reference.
    void mouse(CDrawContext *, CPoint &where, int32_t buttons) override
    {
        ++presses;
        lastWhere = where;
        lastButtons = buttons;
    }
    int draws = 0;
    int presses = 0;
    // Position and buttons of the latest press only; they mean something once presses is above 0.
    CPoint lastWhere;
    int32_t lastButtons = 0;
};

// A bitmap that counts the live instances of its kind.
class CountedBitmap : public CBitmap {
public:
    // The width is widened before the multiplication, so the pixel count is computed in size_t and
    // not in int32_t.
    CountedBitmap(int32_t w, int32_t h)
        : CBitmap(w, h, std::vector<uint32_t>(size_t(w) * h, 0x445566))
    {
        ++live;
    }
    // Runs when the last reference is given up through forget, so live drops exactly when the
    // pixels' owner is gone.
    ~CountedBitmap() override { --live; }
    static int live;
};
// Shared by all tests and not reset in SetUp: each test has to bring it back to 0, or the counts
// of the next one are off.
int CountedBitmap::live = 0;

class FrameTest : public ::testing::Test {
protected:
    void SetUp() override { null_platform::reset(); }
};

} // namespace

// Later views lie on top and are asked first. For hit testing the right and bottom edges belong to
// a view, unlike in painting, so (50, 50) is in both views and goes to the upper one.
TEST_F(FrameTest, PressGoesToTheLastAddedViewHoldingThePointEdgesIncluded)
{
    Rig rig;
    auto *lower = new ProbeView(CRect(0, 0, 50, 50));
    auto *upper = new ProbeView(CRect(40, 40, 90, 90));
    // Added last and covering every point tested, so it would take each press if the frame did not
    // skip disabled views.
    auto *disabled = new ProbeView(CRect(0, 0, 200, 200));
    disabled->setMouseEnabled(false);
    rig.frame->addView(lower);
    rig.frame->addView(upper);
    rig.frame->addView(disabled);

    struct Case {
        CPoint where;
        ProbeView *expected;
    } cases[] = {
        {{45, 45}, upper},   // both hold it: the later one takes it
        {{50, 50}, upper},   // the lower one's right and bottom edges, the upper one's inside
        {{90, 90}, upper},   // right and bottom edges of the upper one count
        {{40, 20}, lower},   // only the lower one
        {{50, 0}, lower},    // the lower one's right edge
        {{0, 0}, lower},     // its top left corner
        {{91, 91}, nullptr}, // nobody (the disabled view is skipped)
    };
    for (const Case &c : cases) {
        // The probes live through all cases, so their counters are set back to make each case
        // count its own press only.
        lower->presses = upper->presses = disabled->presses = 0;
        // The mouse method takes the point by non-const reference, so it gets a copy and the case
        // stays const.
        CPoint where = c.where;
        rig.frame->mouse(rig.context(), where, kLButton);
        EXPECT_EQ(lower->presses, c.expected == lower ? 1 : 0) << where.h << "," << where.v;
        EXPECT_EQ(upper->presses, c.expected == upper ? 1 : 0) << where.h << "," << where.v;
        EXPECT_EQ(disabled->presses, 0);
    }
}

TEST_F(FrameTest, HitTestUsesTheMouseableAreaAndPassesTheButtons)
{
    Rig rig;
    auto *view = new ProbeView(CRect(0, 0, 20, 20));
    view->setMouseableArea(CRect(100, 100, 120, 120)); // moved away, as a hidden view is
    rig.frame->addView(view);

    // Inside the view's own rectangle but outside its mouseable area: the press must be ignored.
    CPoint inside(10, 10);
    rig.frame->mouse(rig.context(), inside, kLButton);
    EXPECT_EQ(view->presses, 0);
    // On the bottom edge of the area, and far from where the view is drawn.
    CPoint area(110, 120);
    rig.frame->mouse(rig.context(), area, kRButton | kShift);
    EXPECT_EQ(view->presses, 1);
    EXPECT_EQ(view->lastButtons, kRButton | kShift);
    EXPECT_EQ(view->lastWhere, CPoint(110, 120));
}

// Dirtiness is a comparison of two values plus an explicit mark, not a record that setValue was
// called. Drawing settles both: it makes the current value the drawn one and removes the mark.
TEST_F(FrameTest, AControlIsDirtyWhileItsValueDiffersFromTheValueLastDrawn)
{
    Rig rig;
    auto *control = new COnOffButton(CRect(0, 0, 10, 10), &rig.listener, 1, nullptr);
    rig.frame->addView(control);
    EXPECT_TRUE(control->isDirty()) << "a new control has not been drawn";
    control->draw(rig.context());
    EXPECT_FALSE(control->isDirty());

    control->setValue(0.f);
    EXPECT_FALSE(control->isDirty()) << "same value as drawn";
    control->setValue(0.7f);
    EXPECT_TRUE(control->isDirty());
    // No draw happened in between, so the drawn value is still 0 and there is nothing left to
    // repaint.
    control->setValue(0.f);
    EXPECT_FALSE(control->isDirty()) << "back to the value drawn";
    // The values are equal at this point, so only the mark can make the control dirty.
    control->setDirty(true);
    EXPECT_TRUE(control->isDirty()) << "marked";
    control->draw(rig.context());
    EXPECT_FALSE(control->isDirty());
}

// The counters are never reset, so each expectation is a running total. View a overlaps nothing,
// while over shares the area from (40, 10) to (50, 20) with b.
TEST_F(FrameTest, IdleRedrawsOnlyDirtyViewsAndWhatOverlapsThem)
{
    Rig rig;
    auto *a = new ProbeView(CRect(0, 0, 20, 20));
    auto *b = new ProbeView(CRect(30, 0, 50, 20));
    auto *over = new ProbeView(CRect(40, 10, 60, 30)); // lies over b
    rig.frame->addView(a);
    rig.frame->addView(b);
    rig.frame->addView(over);

    // New views start out dirty, so the first idle call draws each of them once.
    rig.editor->idle();
    EXPECT_EQ(a->draws, 1);
    EXPECT_EQ(b->draws, 1);
    EXPECT_EQ(over->draws, 1);

    rig.editor->idle();
    EXPECT_EQ(a->draws + b->draws + over->draws, 3) << "nothing dirty, nothing drawn";

    a->setDirty(true);
    rig.editor->idle();
    EXPECT_EQ(a->draws, 2);
    EXPECT_EQ(b->draws, 1);
    EXPECT_EQ(over->draws, 1);

    // Only b is marked. Painting it covers the shared corner, so over must be drawn after it
    // although it is clean itself.
    b->setDirty(true);
    rig.editor->idle();
    EXPECT_EQ(b->draws, 2);
    EXPECT_EQ(over->draws, 2) << "the view on top is drawn again over the redrawn one";
    EXPECT_EQ(a->draws, 2);

    // Marking the frame redraws all its views, with no mark on any of them.
    rig.frame->setDirty(true);
    rig.editor->idle();
    EXPECT_EQ(a->draws, 3);
    EXPECT_EQ(b->draws, 3);
    EXPECT_EQ(over->draws, 3);
}

// The old and the new rectangle do not touch, so each needs its own repaint. If only the new place
// were redrawn, red pixels would remain at (15, 15).
TEST_F(FrameTest, MovingAViewRepaintsItsOldPlace)
{
    Rig rig(CRect(0, 0, 120, 80));
    CBitmap *bg = new CBitmap(kBitmapBackground);
    rig.frame->setBackground(bg);
    bg->forget();
    auto *view = new CView(CRect(10, 10, 30, 30));
    CBitmap *red = solidBitmap(20, 20, 0xFF0000);
    view->setBackground(red);
    red->forget();
    rig.frame->addView(view);
    rig.editor->idle();
    EXPECT_EQ(pixel(rig.context(), 15, 15), 0xFF0000u);

    CRect moved(60, 40, 80, 60);
    view->setViewSize(moved);
    rig.editor->idle();
    EXPECT_EQ(pixel(rig.context(), 15, 15), kBackgroundColor) << "old place shows the background";
    EXPECT_EQ(pixel(rig.context(), 65, 45), 0xFF0000u);
    // getViewSize fills the rectangle it is given and returns it, so it needs a variable to write
    // to.
    CRect r;
    EXPECT_EQ(view->getViewSize(r), moved);
}

// A bitmap starts with one reference, held by its creator, and each view adds its own. After the
// forget calls only the frame and its views keep the pictures alive, so deleting them must delete
// all six.
TEST_F(FrameTest, DeletingAFrameReleasesEveryViewAndBitmap)
{
    {
        Rig rig;
        auto *bg = new CountedBitmap(200, 200);
        rig.frame->setBackground(bg);
        bg->forget();

        auto *body = new CountedBitmap(20, 100);
        auto *handle = new CountedBitmap(20, 10);
        rig.frame->addView(new CVerticalSlider(CRect(0, 0, 20, 100), &rig.listener, 0, CPoint(0, 0),
                                               100, handle, body));
        // A second slider shares the same pictures.
        rig.frame->addView(new CVerticalSlider(CRect(30, 0, 50, 100), &rig.listener, 1,
                                               CPoint(0, 0), 100, handle, body));
        body->forget();
        handle->forget();
        auto *lit = new CountedBitmap(10, 100);
        auto *unlit = new CountedBitmap(10, 100);
        rig.frame->addView(new CVuMeter(CRect(60, 0, 70, 100), lit, unlit, 10));
        lit->forget();
        unlit->forget();
        auto *key = new CountedBitmap(20, 20);
        rig.frame->addView(new COnOffButton(CRect(80, 0, 100, 10), &rig.listener, 2, key));
        key->forget();

        // Background, body, handle, lit, unlit and key: the second slider shares pictures and adds
        // none.
        EXPECT_EQ(CountedBitmap::live, 6);
        // One reference for each slider. The test's own is already gone, and the pointer is valid
        // only because the sliders still hold the bitmap.
        EXPECT_EQ(handle->getNbReference(), 2);
        // Draws everything once, so a reference taken while drawing and not given back would also
        // show up in the final count.
        rig.editor->idle();
    }
    // Checked after the inner block, when the rig has been destroyed.
    EXPECT_EQ(CountedBitmap::live, 0);
}

// Uses a view without a frame, so the view's own references are the only ones besides the test's.
TEST_F(FrameTest, ReplacingABackgroundReleasesTheOldOne)
{
    auto *first = new CountedBitmap(4, 4);
    auto *second = new CountedBitmap(4, 4);
    auto *view = new CView(CRect(0, 0, 4, 4));
    view->setBackground(first);
    first->forget();
    // The view was the last holder of the first bitmap, so replacing it deletes that one: two live
    // bitmaps become one.
    view->setBackground(second);
    EXPECT_EQ(CountedBitmap::live, 1);
    second->forget();
    EXPECT_EQ(CountedBitmap::live, 1) << "the view still holds it";
    view->forget(); // the last reference: the view deletes itself and lets the bitmap go
    EXPECT_EQ(CountedBitmap::live, 0);
}
