// GDI drawing checked on the pixels of an off-screen rendering: lines, fills, bitmaps, text.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <vector>

#include "toolkit/cbitmap.h"
#include "toolkit/cdrawcontext.h"
#include "toolkit/draw/gdi/gdi_drawcontext.h"
#include "toolkit/platform/platform.h"

using namespace VSTGUI;

namespace {

// Draws into a 64 x 40 off-screen GDI context and reads the pixels back to check lines, fills,
// bitmaps, object lifetime and text. Offscreen owns the context and supplies the measurements: a
// single pixel, an exact colour count, and the box around everything that differs from a
// background. Bitmap tests first fill the canvas grey, so untouched pixels stand out from picture
// pixels. Text tests draw through the GdiText fixture and swap in a fresh context where a case
// needs a black canvas again.
constexpr int32_t kWidth = 64;
constexpr int32_t kHeight = 40;
constexpr uint32_t kGrey = 0x404040;
constexpr CColor kGreyColor = {0x40, 0x40, 0x40, 255};

struct Offscreen {
    Offscreen() : context(platform::createOffscreenContext(nullptr, kWidth, kHeight)) {}
    uint32_t at(int32_t x, int32_t y) const
    {
        return platform::offscreenPixel(context.get(), x, y);
    }
    void fill(uint32_t colour)
    {
        CColor c = {uint8_t(colour >> 16), uint8_t(colour >> 8), uint8_t(colour), 255};
        context->fillRectangle(CRect(0, 0, kWidth, kHeight), c);
    }
    // Bounding box of the pixels that differ from background (empty when none).
    CRect inkBox(uint32_t background) const
    {
        // The box starts inside out, so the first differing pixel sets all four edges. A lone
        // pixel at (3, 4) gives (3, 4, 4, 5), right and bottom being exclusive. Without ink it
        // stays (64, 40, 0, 0).
        CRect box(kWidth, kHeight, 0, 0);
        for (int32_t y = 0; y < kHeight; ++y)
            for (int32_t x = 0; x < kWidth; ++x)
                if (at(x, y) != background) {
                    box.left = std::min(box.left, x);
                    box.top = std::min(box.top, y);
                    box.right = std::max(box.right, x + 1);
                    box.bottom = std::max(box.bottom, y + 1);
                }
        return box;
    }
    // Only exact matches count, so the blended edge pixels of smoothed text are left out.
    int32_t count(uint32_t colour) const
    {
        int32_t n = 0;
        for (int32_t y = 0; y < kHeight; ++y)
            for (int32_t x = 0; x < kWidth; ++x)
                n += at(x, y) == colour;
        return n;
    }
    std::unique_ptr<CDrawContext> context;
};

// A 6 x 4 picture with a different colour at every pixel and pure white at (2, 1).
CBitmap *makePicture()
{
    // Red is x * 40 and green y * 60, at most 200 and 180, so both fit a byte. Blue is 0x11
    // everywhere except in the white pixel, so no picture pixel equals kGrey and inkBox(kGrey)
    // finds them all. The caller releases the picture with forget().
    std::vector<uint32_t> pixels(6 * 4);
    for (int32_t y = 0; y < 4; ++y)
        for (int32_t x = 0; x < 6; ++x)
            pixels[size_t(y) * 6 + x] = uint32_t(x * 40) << 16 | uint32_t(y * 60) << 8 | 0x11;
    pixels[1 * 6 + 2] = 0xffffff;
    return new CBitmap(6, 4, pixels);
}

} // namespace

TEST(GdiOffscreen, StartsBlackAndAnswersZeroOutside)
{
    Offscreen o;
    ASSERT_NE(o.context, nullptr);
    EXPECT_EQ(o.count(0), kWidth * kHeight);
    // With the canvas white, a zero read outside cannot be a black pixel picked up from inside.
    o.fill(0xffffff);
    EXPECT_EQ(o.at(-1, 0), 0u);
    EXPECT_EQ(o.at(kWidth, 0), 0u);
    EXPECT_EQ(o.at(0, kHeight), 0u);
}

// The lists name sample points only; the pixel count at the end of the test catches strays
// elsewhere.
struct LineCase {
    CPoint from, to;
    std::vector<CPoint> lit;
    std::vector<CPoint> unlit;
};

TEST(GdiDrawLine, OnePixelSolidWithoutTheEndPoint)
{
    const LineCase cases[] = {
        {{2, 5}, {9, 5}, {{2, 5}, {5, 5}, {8, 5}}, {{1, 5}, {9, 5}, {5, 4}, {5, 6}}},
        {{9, 5}, {2, 5}, {{9, 5}, {3, 5}}, {{10, 5}, {2, 5}}},
        {{4, 1}, {4, 7}, {{4, 1}, {4, 4}, {4, 6}}, {{4, 0}, {4, 7}, {3, 4}, {5, 4}}},
        {{1, 1}, {5, 5}, {{1, 1}, {2, 2}, {3, 3}, {4, 4}}, {{0, 0}, {5, 5}, {2, 1}}},
        {{3, 3}, {3, 3}, {}, {{3, 3}}},
    };
    const CColor red = {255, 0, 0, 255};
    for (const LineCase &c : cases) {
        // Each case gets its own canvas, so the count sees one line only.
        Offscreen o;
        o.context->drawLine(c.from, c.to, red);
        for (const CPoint &p : c.lit)
            EXPECT_EQ(o.at(p.h, p.v), 0xff0000u) << p.h << "," << p.v;
        for (const CPoint &p : c.unlit)
            EXPECT_EQ(o.at(p.h, p.v), 0u) << p.h << "," << p.v;
        // A line covers as many pixels as its longer axis spans, the end point left out: (2, 5) to
        // (9, 5) lights x 2 to 8, which is 7, and the diagonal lights 4. Equal end points give 0.
        const int32_t length = std::max(std::abs(c.to.h - c.from.h), std::abs(c.to.v - c.from.v));
        EXPECT_EQ(o.count(0xff0000), length);
    }
}

TEST(GdiDrawLine, LineToUsesTheFrameColourAndMovesThePen)
{
    Offscreen o;
    o.context->setFrameColor({0, 0, 255, 255});
    o.context->moveTo(CPoint(1, 1));
    o.context->lineTo(CPoint(6, 1));
    // Starts where the previous lineTo ended, at (6, 1), a pixel which that line left out.
    o.context->lineTo(CPoint(6, 4));
    EXPECT_EQ(o.at(1, 1), 0x0000ffu);
    EXPECT_EQ(o.at(6, 1), 0x0000ffu); // the corner, drawn by the second line
    EXPECT_EQ(o.at(6, 3), 0x0000ffu);
    EXPECT_EQ(o.at(6, 4), 0u);
    // Five pixels for x 1 to 5 and three for y 1 to 3; the corner counts once, in the second line.
    EXPECT_EQ(o.count(0x0000ff), 5 + 3);
}

TEST(GdiFillRect, FillsInsideWithRightAndBottomEdgesExcluded)
{
    Offscreen o;
    o.context->setFillColor({10, 200, 30, 255});
    o.context->fillRect(CRect(3, 4, 8, 9));
    // The fill colour 10, 200, 30 reads back as 0x0ac81e. The rectangle spans 8 - 3 by 9 - 4
    // pixels.
    EXPECT_EQ(o.count(0x0ac81e), 5 * 5);
    EXPECT_EQ(o.inkBox(0), CRect(3, 4, 8, 9));
    o.context->fillRect(CRect(8, 8, 8, 20)); // empty: nothing
    EXPECT_EQ(o.count(0x0ac81e), 5 * 5);
}

TEST(GdiDrawBitmap, OpaqueCopiesTheRegionFromTheOffset)
{
    Offscreen o;
    o.fill(kGrey);
    CBitmap *picture = makePicture();
    // The offset names the picture pixel that lands on the rectangle's top left corner, so (10,
    // 10) shows picture pixel (1, 1).
    picture->draw(o.context.get(), CRect(10, 10, 14, 13), CPoint(1, 1));
    for (int32_t y = 0; y < 4; ++y)
        for (int32_t x = 0; x < 6; ++x) {
            // The target is 4 x 3 but the loops cover 6 x 4, so the two columns and the row beyond
            // it are checked to be still grey.
            const bool inside = x < 4 && y < 3;
            const uint32_t expected = inside ? picture->getPixel(x + 1, y + 1) : kGrey;
            EXPECT_EQ(o.at(10 + x, 10 + y), expected) << x << "," << y;
        }
    EXPECT_EQ(o.at(11, 10), 0xffffffu); // white is copied like any colour
    picture->forget();
}

TEST(GdiDrawBitmap, ColourKeyedLeavesPureWhiteOut)
{
    Offscreen o;
    o.fill(kGrey);
    CBitmap *picture = makePicture();
    picture->drawTransparent(o.context.get(), CRect(20, 5, 26, 9));
    for (int32_t y = 0; y < 4; ++y)
        for (int32_t x = 0; x < 6; ++x) {
            const uint32_t source = picture->getPixel(x, y);
            EXPECT_EQ(o.at(20 + x, 5 + y), source == 0xffffff ? kGrey : source) << x << "," << y;
        }
    // The pixel left out lies inside the picture, so the ink still reaches all four edges.
    EXPECT_EQ(o.inkBox(kGrey), CRect(20, 5, 26, 9));
    picture->forget();
}

TEST(GdiDrawBitmap, OnlyThePartInsideThePictureIsDrawn)
{
    struct Case {
        CRect rect;
        CPoint offset;
        CRect drawn; // where picture pixels land; empty when nothing
    };
    // The rectangles are larger than what is left of the picture after the offset. From (4, 2) a 2
    // x 2 corner remains, landing on (10, 10) to (12, 12). An offset equal to the width, or past
    // the height, leaves nothing.
    const Case cases[] = {
        {CRect(0, 0, 20, 20), CPoint(0, 0), CRect(0, 0, 6, 4)},
        {CRect(10, 10, 20, 20), CPoint(4, 2), CRect(10, 10, 12, 12)},
        {CRect(10, 10, 20, 20), CPoint(6, 0), CRect()},
        {CRect(10, 10, 20, 20), CPoint(0, 9), CRect()},
    };
    CBitmap *picture = makePicture();
    for (const Case &c : cases) {
        Offscreen o;
        o.fill(kGrey);
        picture->draw(o.context.get(), c.rect, c.offset);
        const CRect box = o.inkBox(kGrey);
        // Emptiness is tested instead of equality, since inkBox reports no ink as an inside-out
        // box, which need not equal CRect().
        if (c.drawn.isEmpty()) {
            EXPECT_TRUE(box.isEmpty());
        } else {
            EXPECT_EQ(box, c.drawn);
            EXPECT_EQ(o.at(c.drawn.left, c.drawn.top), picture->getPixel(c.offset.h, c.offset.v));
        }
    }
    picture->forget();
}

TEST(GdiDrawBitmap, EmptyBitmapDrawsNothing)
{
    Offscreen o;
    o.fill(kGrey);
    // A bitmap whose resource is not found is also 0 x 0, so drawing one has to be harmless.
    CBitmap *empty = new CBitmap(0, 0, {});
    empty->draw(o.context.get(), CRect(0, 0, 10, 10));
    empty->drawTransparent(o.context.get(), CRect(0, 0, 10, 10));
    EXPECT_EQ(o.count(kGrey), kWidth * kHeight);
    empty->forget();
}

TEST(GdiObjects, FontsDcsAndBitmapsAreReleased)
{
    // The result is compared with this starting count, not with zero, so objects alive before the
    // test do not matter.
    const int32_t before = gdi::liveObjects();
    {
        Offscreen o;
        CBitmap *picture = makePicture();
        picture->draw(o.context.get(), CRect(0, 0, 6, 4));
        picture->drawTransparent(o.context.get(), CRect(0, 0, 6, 4));
        // Read after the first draws, so the next draw must reuse this handle to pass.
        void *handle = picture->nativeHandle;
        picture->draw(o.context.get(), CRect(0, 0, 6, 4));
        EXPECT_EQ(picture->nativeHandle, handle); // made once, then kept
        // Every id is selected and used three times; a context that made a font on each use would
        // hold far more than eight.
        for (int repeat = 0; repeat < 3; ++repeat)
            for (int32_t id = 0; id < kNumStandardFonts; ++id) {
                o.context->setFont(static_cast<CFont>(id));
                o.context->drawString("Ag", CRect(0, 0, 40, 20));
            }
        auto *gdiContext = dynamic_cast<GdiDrawContext *>(o.context.get());
        ASSERT_NE(gdiContext, nullptr);
        EXPECT_EQ(gdiContext->fontCount(), 8u); // one per id, however often it is used
        EXPECT_GT(gdi::liveObjects(), before);
        // The picture must be released here and the context at the closing brace, before the count
        // is compared again.
        picture->forget();
    }
    EXPECT_EQ(gdi::liveObjects(), before);
}

// Text: red on black, so that every ink pixel is a shade of pure red.
class GdiText : public ::testing::Test {
protected:
    // Size 0 leaves the pixel size to the font id. The text is drawn without its background, so
    // all pixels that are not black are ink.
    void draw(const char *text, const CRect &rect, CHoriTxtAlign align, CFont font = kNormalFontBig,
              int32_t face = kNormalFace)
    {
        o.context->setFont(font, 0, face);
        o.context->setFontColor({255, 0, 0, 255});
        o.context->drawString(text, rect, false, align);
    }
    Offscreen o;
};

TEST_F(GdiText, InkIsInTheFontColourAndInsideTheRect)
{
    const CRect rect(4, 6, 60, 30);
    draw("HIH", rect, kCenterText);
    EXPECT_GT(o.count(0xff0000), 10); // the stems are solid font colour
    const CRect box = o.inkBox(0);
    EXPECT_GE(box.left, rect.left);
    EXPECT_GE(box.top, rect.top);
    EXPECT_LE(box.right, rect.right);
    EXPECT_LE(box.bottom, rect.bottom);
    // The mask keeps green and blue. Grey-scale smoothing only darkens the red, while subpixel
    // smoothing would show up in these channels.
    for (int32_t y = 0; y < kHeight; ++y)
        for (int32_t x = 0; x < kWidth; ++x)
            EXPECT_EQ(o.at(x, y) & 0x00ffff, 0u) << x << "," << y; // no colour fringes
}

TEST_F(GdiText, AlignmentAndVerticalCentre)
{
    const CRect rect(8, 4, 56, 36);
    struct Case {
        CHoriTxtAlign align;
        int32_t minLeft, maxLeft;   // ink's left edge
        int32_t minRight, maxRight; // ink's right edge (exclusive)
    };
    // The edge that a case does not test gets the full range 0 to 64. Left-aligned ink must start
    // at 9 to 11, right-aligned ink must end at 53 to 56.
    const Case cases[] = {
        {kLeftText, rect.left + 1, rect.left + 3, 0, kWidth},
        {kRightText, 0, kWidth, rect.right - 3, rect.right},
    };
    for (const Case &c : cases) {
        Offscreen fresh;
        // draw() and inkBox work on the fixture's o, so the new canvas is swapped into it; the
        // used one is freed with fresh at the end of the round.
        std::swap(o.context, fresh.context);
        draw("HH", rect, c.align);
        const CRect box = o.inkBox(0);
        EXPECT_GE(box.left, c.minLeft) << c.align;
        EXPECT_LE(box.left, c.maxLeft) << c.align;
        EXPECT_GE(box.right, c.minRight) << c.align;
        EXPECT_LE(box.right, c.maxRight) << c.align;
    }
    Offscreen fresh;
    std::swap(o.context, fresh.context);
    draw("HH", rect, kCenterText);
    const CRect box = o.inkBox(0);
    // Comparing sums of edges avoids halves: the rectangle gives 64, and a difference of 2 means
    // one pixel off centre.
    EXPECT_LE(std::abs((box.left + box.right) - (rect.left + rect.right)), 2);
    // The line box is centred; capitals sit above its middle by about half the descent.
    const int32_t middle2 = box.top + box.bottom, rectMiddle2 = rect.top + rect.bottom;
    // The rectangle's sum is 40, so the ink's sum must lie from 34 to 41, that is, at most three
    // pixels above the middle and half a pixel below.
    EXPECT_LE(middle2, rectMiddle2 + 1);
    EXPECT_GE(middle2, rectMiddle2 - 6);
}

TEST_F(GdiText, FontIdsGiveTheirPixelSizes)
{
    struct Case {
        CFont font;
        int32_t size;
    };
    const Case cases[] = {
        {kSystemFont, 12},         {kNormalFontVeryBig, 18}, {kNormalFontBig, 14},
        {kNormalFont, 12},         {kNormalFontSmall, 11},   {kNormalFontSmaller, 10},
        {kNormalFontVerySmall, 9},
    };
    for (const Case &c : cases) {
        Offscreen fresh;
        std::swap(o.context, fresh.context);
        draw("H", CRect(0, 0, kWidth, kHeight), kCenterText, c.font);
        // Arial's capitals are 0.716 of the em, which a negative font height sets in pixels.
        const int32_t capital = o.inkBox(0).height();
        // Size 18 gives 12.9, so 12 or 13 rows pass; size 9 gives 6.4, so 6 or 7 pass.
        EXPECT_NEAR(capital, 0.716 * c.size, 1.0) << c.font;
    }
}

TEST_F(GdiText, FacesAndTheSymbolFont)
{
    const CRect rect(0, 0, kWidth, kHeight);
    draw("H", rect, kCenterText, kNormalFont);
    // Counts every pixel that is not black, shaded edges included. This and the box below must be
    // taken before the first swap replaces the canvas.
    const int32_t normalInk = kWidth * kHeight - o.count(0);
    const CRect normalBox = o.inkBox(0);

    struct Case {
        CFont font;
        int32_t face;
    };
    // The system font has the same 12 pixel size as the normal font and must come out heavy
    // without the bold face being asked for.
    for (const Case &c : {Case{kNormalFont, kBoldFace}, Case{kSystemFont, kNormalFace}}) {
        Offscreen fresh;
        std::swap(o.context, fresh.context);
        draw("H", rect, kCenterText, c.font, c.face);
        // At least a quarter more ink is wanted: 40 normal pixels would need 51 here.
        EXPECT_GT(kWidth * kHeight - o.count(0), normalInk * 5 / 4) << c.font << " bold";
    }
    {
        Offscreen fresh;
        std::swap(o.context, fresh.context);
        draw("H", rect, kCenterText, kNormalFont, kUnderlineFace);
        EXPECT_GT(o.inkBox(0).bottom, normalBox.bottom); // a rule under the baseline
    }
    {
        Offscreen fresh;
        std::swap(o.context, fresh.context);
        draw("I", rect, kCenterText, kNormalFont, kItalicFace);
        const CRect box = o.inkBox(0);
        // Gives the leftmost ink column of a row. The rows asked for below are the first and last
        // of the ink box, so both contain ink.
        auto firstInk = [&](int32_t y) {
            for (int32_t x = 0; x < kWidth; ++x)
                if (o.at(x, y))
                    return x;
            return kWidth;
        };
        EXPECT_GT(firstInk(box.top), firstInk(box.bottom - 1)); // slanted to the right
    }
    {
        // Each call draws on a canvas of its own and returns all 2560 pixels, so the two results
        // differ only through the font.
        auto pattern = [&](CFont font) {
            Offscreen fresh;
            std::swap(o.context, fresh.context);
            draw("abc", rect, kCenterText, font);
            std::vector<uint32_t> pixels;
            for (int32_t y = 0; y < kHeight; ++y)
                for (int32_t x = 0; x < kWidth; ++x)
                    pixels.push_back(o.at(x, y));
            return pixels;
        };
        EXPECT_NE(pattern(kSymbolFont), pattern(kNormalFont)); // Greek letters, not Latin
    }
}

TEST_F(GdiText, OpaqueFillsTheRectWithTheFillColour)
{
    o.context->setFillColor(kGreyColor);
    o.context->setFont(kNormalFont);
    o.context->setFontColor({255, 0, 0, 255});
    o.context->drawString("H", CRect(10, 10, 40, 30), true, kCenterText);
    EXPECT_EQ(o.at(10, 10), kGrey);
    EXPECT_EQ(o.at(39, 29), kGrey);
    EXPECT_EQ(o.at(40, 30), 0u);
    EXPECT_GT(o.count(0xff0000), 0);
    // The fill is grey on black, so the box equals the rectangle only if the fill reaches every
    // edge and no text spills over.
    EXPECT_EQ(o.inkBox(0), CRect(10, 10, 40, 30));
}
