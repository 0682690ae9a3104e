// Bitmaps loaded by number from the executable's own resources, as the plug-in loads its own.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "resources/bitmap_ids.h"
#include "toolkit/cbitmap.h"
#include "toolkit/cdrawcontext.h"
#include "toolkit/platform/platform.h"

using namespace VSTGUI;

namespace {

// Loads pictures by resource number, straight through platform::loadBitmapResource and through
// CBitmap, and checks what comes back. kSizes drives the two size cases, at single and double
// size, and a list of unlisted numbers covers failed loads. The remaining cases use the helpers to
// compare regions and channel means, which shows up swapped rows or colours, and draw the handles
// offscreen to compare them pixel by pixel.
struct Size {
    int32_t number, width, height;
};

// Sizes are at normal scale; the double-size case multiplies them by two, so 4030 is expected
// there as 320 x 12800.
const Size kSizes[] = {
    {3001, 490, 450}, {3005, 50, 15},    {3006, 50, 15},    {3007, 44, 15},  {3010, 22, 174},
    {3011, 22, 174},  {3012, 22, 174},   {3013, 22, 174},   {4000, 27, 168}, {4005, 27, 50},
    {4002, 27, 168},  {4007, 27, 50},    {4001, 149, 22},   {4006, 48, 22},  {4014, 46, 42},
    {4040, 24, 48},   {4030, 160, 6400}, {4020, 160, 6400}, {4050, 46, 21},  {4051, 46, 21},
    {4052, 46, 21},   {4053, 46, 21},    {4010, 46, 42},    {4012, 46, 42},
};

// Mean of one channel (shift 16 red, 8 green, 0 blue) over the whole picture.
double meanChannel(const CBitmap &b, int shift)
{
    double sum = 0;
    for (uint32_t p : b.getPixels())
        sum += (p >> shift) & 0xff;
    // An empty picture gives 0 / 0, which is NaN, so an EXPECT_GT on its mean fails.
    return sum / double(b.getPixels().size());
}

bool sameRegion(const CBitmap &a, CPoint atA, const CBitmap &b, CPoint atB, int32_t w, int32_t h)
{
    for (int32_t y = 0; y < h; ++y)
        for (int32_t x = 0; x < w; ++x)
            if (a.getPixel(atA.h + x, atA.v + y) != b.getPixel(atB.h + x, atB.v + y))
                return false;
    return true;
}

} // namespace

TEST(Win32Resources, EveryBitmapLoadsWithItsSize)
{
    // A number added to kAllBitmaps without a row in kSizes, or the reverse, fails here.
    EXPECT_EQ(sizeof kSizes / sizeof kSizes[0], sizeof kAllBitmaps / sizeof kAllBitmaps[0]);
    for (const Size &s : kSizes) {
        int32_t w = 0, h = 0;
        std::vector<uint32_t> pixels;
        // Asserted, since the checks below read w, h and pixels.
        ASSERT_TRUE(platform::loadBitmapResource(s.number, w, h, pixels)) << s.number;
        EXPECT_EQ(w, s.width) << s.number;
        EXPECT_EQ(h, s.height) << s.number;
        EXPECT_EQ(pixels.size(), size_t(w) * size_t(h)) << s.number;
        const CBitmap bitmap(s.number);
        EXPECT_EQ(bitmap.getWidth(), s.width) << s.number;
        EXPECT_EQ(bitmap.getHeight(), s.height) << s.number;
        // Pixels are compared as whole words elsewhere, so a stray top byte would make equal
        // colours differ.
        for (uint32_t p : bitmap.getPixels())
            ASSERT_EQ(p >> 24, 0u) << s.number;
    }
}

// The pictures at twice the size, packed as RCDATA, load by their numbers through the same path.
TEST(Win32Resources, EveryBitmapAtTwiceItsSizeLoadsByItsNumber)
{
    for (const Size &s : kSizes) {
        const CBitmap bitmap(bitmap2x(s.number));
        EXPECT_EQ(bitmap.getWidth(), 2 * s.width) << s.number;
        EXPECT_EQ(bitmap.getHeight(), 2 * s.height) << s.number;
        for (uint32_t p : bitmap.getPixels())
            ASSERT_EQ(p >> 24, 0u) << s.number;
    }
}

TEST(Win32Resources, UnknownNumbersGiveEmptyBitmaps)
{
    // 3002 and 4003 fall in gaps between numbers that kSizes lists.
    for (int32_t number : {3002, 0, 4003, 9999, 13002, 23001}) {
        int32_t w = -1, h = -1;
        std::vector<uint32_t> pixels;
        EXPECT_FALSE(platform::loadBitmapResource(number, w, h, pixels)) << number;
        const CBitmap bitmap(number);
        EXPECT_EQ(bitmap.getWidth(), 0) << number;
        EXPECT_EQ(bitmap.getHeight(), 0) << number;
        EXPECT_FALSE(bitmap.isLoaded()) << number;
    }
}

// Rows stored bottom-up must come out top row first, and blue, green, red as 0x00RRGGBB.
TEST(Win32Resources, RowsAndChannelsComeOutInOrder)
{
    const CBitmap background(kBmpBackground), blue(kBmpTubeBlue), red(kBmpTubeRed);
    // Frame 0 of both strips is the background inside the animation rectangle.
    EXPECT_TRUE(sameRegion(background, CPoint(165, 90), blue, CPoint(0, 0), 160, 200));
    EXPECT_TRUE(sameRegion(blue, CPoint(0, 0), red, CPoint(0, 0), 160, 200));
    // The strips are 6400 rows high and a frame takes 200, so row 6200 starts the last of 32
    // frames, where the two colours must differ.
    EXPECT_FALSE(sameRegion(blue, CPoint(0, 6200), red, CPoint(0, 6200), 160, 200));

    // The two-frame keys stack their off image over their on image.
    const CBitmap key(kBmpVelvetKey), off(kBmpVelvetOff), on(kBmpVelvetOn);
    // The key is 42 rows high, two frames of 21; rows read in the wrong order would put the on
    // image first.
    EXPECT_TRUE(sameRegion(key, CPoint(0, 0), off, CPoint(0, 0), 46, 21));
    EXPECT_TRUE(sameRegion(key, CPoint(0, 21), on, CPoint(0, 0), 46, 21));

    EXPECT_GT(meanChannel(on, 0), meanChannel(on, 16)); // a blue key
    const CBitmap lamp(kBmpClipLamp);
    EXPECT_GT(meanChannel(lamp, 16), meanChannel(lamp, 0)); // a red lamp
    // Both strips share the background's colours, so the excess of red over blue is compared
    // between them rather than tested for its sign.
    EXPECT_GT(meanChannel(CBitmap(kBmpTubeRed), 16) - meanChannel(CBitmap(kBmpTubeRed), 0),
              meanChannel(blue, 16) - meanChannel(blue, 0));
}

TEST(Win32Resources, HandlesDrawAsOpaqueRectanglesThroughTheColourKey)
{
    for (int32_t number : {kBmpInputHandle, kBmpDriveHandle, kBmpOutputHandle}) {
        CBitmap *handle = new CBitmap(number);
        const int32_t w = handle->getWidth(), h = handle->getHeight();
        std::unique_ptr<CDrawContext> context(platform::createOffscreenContext(nullptr, w, h));
        // A pixel the colour key leaves out stays white and counts as differing, unless the
        // picture is white there too.
        context->fillRectangle(CRect(0, 0, w, h), kWhiteCColor);
        handle->drawTransparent(context.get(), CRect(0, 0, w, h));
        int32_t differing = 0;
        for (int32_t y = 0; y < h; ++y)
            for (int32_t x = 0; x < w; ++x)
                differing +=
                    platform::offscreenPixel(context.get(), x, y) != handle->getPixel(x, y);
        EXPECT_EQ(differing, 0) << number;
        // Gives up the reference held since new.
        handle->forget();
    }
}
