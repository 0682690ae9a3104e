// What views draw, checked on the pixels of an off-screen rendering.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include "tests/toolkit/toolkit_test_support.h"
#include "toolkit/cbitmap.h"
#include "toolkit/cdrawcontext.h"
#include "toolkit/controls/cautoanimation.h"
#include "toolkit/controls/conoffbutton.h"
#include "toolkit/controls/cparamdisplay.h"
#include "toolkit/controls/cslider.h"
#include "toolkit/controls/cvumeter.h"

using namespace VSTGUI;
using namespace toolkit_test;

namespace {

// Builds one control or view at a time in a rig, lets the editor's idle call paint it off screen,
// and reads single pixels back to compare with the expected colours. Tests that must show nothing
// was drawn first paint the context with clear, so the colour left standing is the evidence.
// Pictures consist of flat areas of colour, so one sampled pixel tells which picture or frame was
// drawn there. The text and line tests skip the idle call and draw on the rig's context directly.
constexpr uint32_t kBody = 0x203040;
constexpr uint32_t kHandle = 0xC8C8C8;
constexpr uint32_t kLit = 0x60C0FF;
constexpr uint32_t kUnlit = 0x102040;

class DrawingTest : public ::testing::Test {
protected:
    // The null platform's state is shared by the whole process, so it is reset before each test
    // rather than relying on the order the tests run in.
    void SetUp() override { null_platform::reset(); }

    // Fills the rig's context with one colour.
    static void clear(Rig &rig, uint32_t rgb)
    {
        // Each cast keeps the low 8 bits of the shifted value: 0x123456 gives 0x12, 0x34 and 0x56.
        // The fill goes straight to the context and not through a view, so it has to come before
        // the idle call whose drawing is to be checked.
        CDrawContext *c = rig.context();
        c->setFillColor(CColor{uint8_t(rgb >> 16), uint8_t(rgb >> 8), uint8_t(rgb), 255});
        c->fillRect(CRect(0, 0, 200, 200));
    }
};

// The rows of column x within [top, bottom) that have colour rgb.
int countInColumn(CDrawContext *c, int32_t x, int32_t top, int32_t bottom, uint32_t rgb)
{
    // The range is half-open, as a rectangle's rows are when painted, so a view's top and bottom
    // can be passed unchanged. Each match adds 1, a bool converted to int.
    int n = 0;
    for (int32_t y = top; y < bottom; ++y)
        n += pixel(c, x, y) == rgb;
    return n;
}

} // namespace

// The handle travels the body's height less its own: 168 - 50 = 118 pixels. Value 0 puts its top
// at 10 + 118 = 128, value 0.5 at 10 + 59 = 69 and value 1 at 10.
TEST_F(DrawingTest, SliderHandleSitsAtTheValuesPlace)
{
    // The handle has a white pixel in its middle: keyed out, so the body shows through.
    std::vector<uint32_t> handlePixels(27 * 50, kHandle);
    // Row 25, column 13 of a picture 27 pixels wide. Column 15 of the frame is column 5 of the
    // handle, so the counts below never meet this pixel.
    handlePixels[25 * 27 + 13] = 0xFFFFFF;
    struct Case {
        float value;
        int32_t handleTop; // in the frame: the slider's top is at 10
    } cases[] = {{0.f, 128}, {0.5f, 69}, {1.f, 10}};
    for (const Case &c : cases) {
        Rig rig;
        CBitmap *body = solidBitmap(27, 168, kBody);
        CBitmap *handle = new CBitmap(27, 50, handlePixels);
        auto *slider = new CVerticalSlider(CRect(10, 10, 37, 178), nullptr, 0, CPoint(0, 0), 168,
                                           handle, body);
        // The slider holds its own references by now, so the test gives up the ones it got from
        // creating the pictures.
        body->forget();
        handle->forget();
        slider->setValue(c.value);
        rig.frame->addView(slider);
        rig.editor->idle();
        CDrawContext *ctx = rig.context();
        // All 50 rows must show, so a handle cut off at either end of its travel fails here even
        // if its top is in the right place.
        EXPECT_EQ(countInColumn(ctx, 15, 10, 178, kHandle), 50) << c.value;
        EXPECT_EQ(pixel(ctx, 15, c.handleTop), kHandle) << c.value;
        EXPECT_EQ(pixel(ctx, 15, c.handleTop + 49), kHandle) << c.value;
        // At value 1 the handle is flush with the slider's top, and the row above it belongs to
        // the frame, not to the body.
        if (c.handleTop > 10) {
            EXPECT_EQ(pixel(ctx, 15, c.handleTop - 1), kBody) << c.value;
        }
        // At value 0 the handle ends at 128 + 50 = 178, the slider's bottom edge, so no row of the
        // body is left below it.
        if (c.handleTop + 50 < 178) {
            EXPECT_EQ(pixel(ctx, 15, c.handleTop + 50), kBody) << c.value;
        }
        EXPECT_EQ(pixel(ctx, 10 + 13, c.handleTop + 25), kBody) << "white is transparent";
    }
}

// The value goes to the nearest whole LED, and the lit height is that share of 174 rows, cut to a
// whole pixel. 0.53 * 14 = 7.42 gives 7 LEDs and 87 rows; 0.04 * 14 = 0.56 gives 1 LED and 174 /
// 14 = 12 rows; 0.02 * 14 = 0.28 gives none. A value above 1 lights no more than the full meter.
TEST_F(DrawingTest, MeterLightsWholeLedsFromTheBottom)
{
    struct Case {
        float value;
        int32_t litRows; // of 174, with 14 LEDs
    } cases[] = {{0.f, 0},    {0.5f, 87}, {0.53f, 87}, {1.f, 174},
                 {1.2f, 174}, {0.02f, 0}, {0.04f, 12}};
    for (const Case &c : cases) {
        Rig rig;
        CBitmap *lit = solidBitmap(22, 174, kLit), *unlit = solidBitmap(22, 174, kUnlit);
        auto *meter = new CVuMeter(CRect(5, 10, 27, 184), lit, unlit, 14, kVertical);
        lit->forget();
        unlit->forget();
        // A VSTGUI meter falls by at most this step per draw. 1.1 is more than the full range, so
        // the limit cannot hold a reading above the value set below.
        meter->setDecreaseStepValue(1.1f);
        meter->setValue(c.value);
        rig.frame->addView(meter);
        rig.editor->idle();
        CDrawContext *ctx = rig.context();
        EXPECT_EQ(countInColumn(ctx, 10, 10, 184, kLit), c.litRows) << c.value;
        // Together with the lit count this accounts for all 174 rows, so no row may be left
        // unpainted or show a third colour.
        EXPECT_EQ(countInColumn(ctx, 10, 10, 184, kUnlit), 174 - c.litRows) << c.value;
        if (c.litRows > 0) {
            EXPECT_EQ(pixel(ctx, 10, 183), kLit) << "lit from the bottom";
        }
    }
}

TEST_F(DrawingTest, OnOffButtonShowsItsTwoFrames)
{
    // 0.5 stands for the values between the ends: whatever is not exactly 0 must show the second
    // frame.
    for (float value : {0.f, 1.f, 0.5f}) {
        Rig rig;
        CBitmap *image = new CBitmap(kBitmapTwoFrames); // loaded from the embedded table
        // The picture holds two frames of the button's 20 pixels, one above the other. With
        // another size the pixel checks would mean nothing, so the test stops here.
        ASSERT_EQ(image->getWidth(), 20);
        ASSERT_EQ(image->getHeight(), 40);
        auto *button = new COnOffButton(CRect(30, 30, 50, 50), nullptr, 4, image);
        image->forget();
        button->setValue(value);
        rig.frame->addView(button);
        rig.editor->idle();
        const uint32_t expected = value == 0.f ? kOffColor : kOnColor;
        // The first and last pixel of the button, and one in the middle. The right and bottom
        // edges lie outside what is painted, so (49, 49) is the last one and (50, 50) must stay
        // untouched.
        for (CPoint p : {CPoint(30, 30), CPoint(49, 49), CPoint(40, 40)})
            EXPECT_EQ(pixel(rig.context(), p.h, p.v), expected) << value;
        EXPECT_NE(pixel(rig.context(), 50, 50), expected) << "nothing outside the button";
    }
}

// The value is a pixel offset into the strip, not a frame number or a fraction: 20 with frames 10
// pixels high shows the third frame, 0x330000.
TEST_F(DrawingTest, AnimationShowsTheFrameAtItsPixelOffset)
{
    Rig rig;
    CBitmap *strip = framesBitmap(10, 10, {0x110000, 0x220000, 0x330000, 0x440000});
    auto *anim = new CAutoAnimation(CRect(0, 0, 10, 10), nullptr, -1, strip);
    strip->forget();
    rig.frame->addView(anim);
    // An almost black colour that no frame of the strip has, so a closed animation that painted
    // anything would be noticed.
    clear(rig, 0x000001);
    rig.editor->idle();
    EXPECT_EQ(pixel(rig.context(), 5, 5), 0x000001u) << "closed: draws nothing";
    anim->openWindow();
    anim->setValue(20.f);
    rig.editor->idle();
    EXPECT_EQ(pixel(rig.context(), 5, 5), 0x330000u);
    // The frame's last row. An offset one pixel too large would already show 0x440000 here.
    EXPECT_EQ(pixel(rig.context(), 5, 9), 0x330000u);
}

TEST_F(DrawingTest, ParamDisplayDrawsItsTextInTheFontColour)
{
    Rig rig;
    auto *display = new CParamDisplay(CRect(10, 10, 70, 26));
    display->setFont(kNormalFontSmall);
    display->setFontColor(kWhiteCColor);
    display->setBackColor(kBlackCColor);
    // The converter ignores the value and always writes the same text, so the amount of ink does
    // not depend on how numbers are formatted.
    display->setStringConvert(
        [](float, char *text, void *) { std::snprintf(text, 256, "%s", "8.8 dB"); });
    rig.frame->addView(display);
    rig.editor->idle();

    CDrawContext *ctx = rig.context();
    // The box has 60 * 16 = 960 pixels. Antialiased edges of the glyphs are neither pure white nor
    // pure black and count for neither, which is why the limits below are loose.
    int white = 0, black = 0, outside = 0;
    for (int32_t y = 0; y < 40; ++y) {
        for (int32_t x = 0; x < 80; ++x) {
            const bool in = x >= 10 && x < 70 && y >= 10 && y < 26;
            const uint32_t p = pixel(ctx, x, y);
            if (in)
                white += p == 0xFFFFFF, black += p == 0;
            else
                outside += p != 0;
        }
    }
    EXPECT_GT(white, 8) << "glyph stems in the font colour";
    EXPECT_GT(black, 500) << "the back colour around them";
    EXPECT_EQ(outside, 0) << "nothing outside the box";
}

// Measures the bounding box of the drawn pixels for each alignment and font and compares its
// margins with the box. Tolerances of a few pixels leave room for the blank space that glyphs
// carry at their sides.
TEST_F(DrawingTest, TextIsOneLineCentredVerticallyAndAlignedAsAsked)
{
    const CRect box(20, 20, 140, 44);
    struct Ink {
        // The start values lie outside the scanned area, so the first inked pixel replaces all
        // four. If nothing is drawn, right stays -1, which the assertion below relies on.
        int32_t left = 1000, right = -1, top = 1000, bottom = -1;
    };
    auto inkOf = [&](CHoriTxtAlign align, CFont font) {
        Rig rig;
        clear(rig, 0);
        CDrawContext *c = rig.context();
        c->setFont(font);
        c->setFontColor(kWhiteCColor);
        // Drawn without an opaque background, so every pixel that is not black is glyph ink.
        // Neither letter reaches below the baseline.
        c->drawString("Hx", box, false, align);
        Ink ink;
        // Scans beyond the box on all sides, so text that spills out of it widens the measured ink
        // and fails the checks.
        for (int32_t y = 0; y < 80; ++y)
            for (int32_t x = 0; x < 180; ++x)
                if (pixel(c, x, y) != 0) {
                    ink.left = std::min(ink.left, x);
                    ink.right = std::max(ink.right, x);
                    ink.top = std::min(ink.top, y);
                    ink.bottom = std::max(ink.bottom, y);
                }
        return ink;
    };
    const Ink left = inkOf(kLeftText, kNormalFont);
    const Ink centre = inkOf(kCenterText, kNormalFont);
    const Ink right = inkOf(kRightText, kNormalFont);
    ASSERT_GE(left.right, 0) << "some text was drawn";
    EXPECT_GE(left.left, box.left + 1) << "a 1-pixel inset";
    EXPECT_LE(left.left, box.left + 3);
    EXPECT_LE(right.right, box.right - 1);
    EXPECT_GE(right.right, box.right - 4);
    // The box's right edge is exclusive: its last column is 139, hence the -1 when the right
    // margin is compared with the left one.
    EXPECT_LE(std::abs((centre.left - box.left) - (box.right - 1 - centre.right)), 3);
    EXPECT_GE(left.top, box.top);
    EXPECT_LT(left.bottom, box.bottom);
    EXPECT_LE(std::abs((left.top - box.top) - (box.bottom - 1 - left.bottom)), 3)
        << "centred vertically";

    // The font ids' pixel sizes: a bigger id draws taller capitals.
    const Ink big = inkOf(kLeftText, kNormalFontVeryBig);     // 18 pixels
    const Ink small = inkOf(kLeftText, kNormalFontVerySmall); // 9 pixels
    EXPECT_GT(big.bottom - big.top, left.bottom - left.top);
    EXPECT_LT(small.bottom - small.top, left.bottom - left.top);
}

TEST_F(DrawingTest, LinesAreOnePixelWideAndLeaveOutTheirEndPoint)
{
    Rig rig;
    clear(rig, 0);
    CDrawContext *c = rig.context();
    c->setFrameColor(kWhiteCColor);
    c->moveTo(CPoint(10, 10));
    c->lineTo(CPoint(20, 10));
    c->lineTo(CPoint(20, 20));
    // Both scans start before the lines and run past them, so a line that is too long adds to its
    // count.
    int row = 0, column = 0;
    for (int32_t x = 0; x < 40; ++x)
        row += pixel(c, x, 10) == 0xFFFFFF;
    for (int32_t y = 0; y < 40; ++y)
        column += pixel(c, 20, y) == 0xFFFFFF;
    EXPECT_EQ(row, 11);    // 10..19 of the first line, and (20, 10) that starts the second
    EXPECT_EQ(column, 10); // 10..19
    // The corner (20, 10) cannot show whether the first line left out its end, as the second line
    // paints it anyway. Only the last end point can.
    EXPECT_EQ(pixel(c, 20, 20), 0u) << "the pen's last end point is left out";
    EXPECT_EQ(pixel(c, 15, 9), 0u) << "one pixel wide, no antialiasing";
    EXPECT_EQ(pixel(c, 15, 11), 0u);
}

// A number that gives no usable picture must still give a bitmap object that can be set as a
// background, with size 0 by 0.
TEST_F(DrawingTest, UnknownBitmapNumberGivesAnEmptyBitmapThatDrawsNothing)
{
    for (int32_t number : {0, 12345, int32_t(kBitmapTruncated)}) {
        Rig rig;
        CBitmap *missing = new CBitmap(number);
        EXPECT_EQ(missing->getWidth(), 0) << number;
        EXPECT_EQ(missing->getHeight(), 0) << number;
        auto *view = new CView(CRect(0, 0, 50, 50));
        view->setBackground(missing);
        missing->forget();
        rig.frame->addView(view);
        // Painted after the view is added and before it is drawn, so this colour survives only if
        // the empty background paints nothing.
        clear(rig, 0x123456);
        rig.editor->idle();
        EXPECT_EQ(pixel(rig.context(), 25, 25), 0x123456u) << number;
    }
}

TEST_F(DrawingTest, FrameBackgroundComesFromTheEmbeddedBmp)
{
    Rig rig(CRect(0, 0, 120, 80));
    CBitmap *bg = new CBitmap(kBitmapBackground);
    rig.frame->setBackground(bg);
    bg->forget();
    rig.editor->idle();
    EXPECT_EQ(pixel(rig.context(), 0, 0), kBackgroundColor);
    // BMP files usually store the bottom row first. Loaded upside down, the mark of this 80-row
    // picture would land in row 79 - 7 = 72 and this pixel would show the background.
    EXPECT_EQ(pixel(rig.context(), 5, 7), kMarkColor) << "rows in top-to-bottom order";
    EXPECT_EQ(pixel(rig.context(), 119, 79), kBackgroundColor);
}
