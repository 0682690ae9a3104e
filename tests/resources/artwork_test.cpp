// artwork_test.cpp: the bitmaps in the module have their sizes and keep the artwork's relations.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>

#include "resources/bitmap_ids.h"
#include "tests/resources/bitmap_table.h"

namespace {

// A rectangle of a picture: one frame of a strip, or a region of the background.
struct Region {
    // Only points at the picture, so a region is cheap to copy but must not outlive what
    // modulePicture() returned.
    const Picture *picture;
    int32_t x, y, width, height;
    // i and j count from the region's own corner. Nothing is checked against its size here, so a
    // test calls fits() before reading pixels.
    uint32_t at(int32_t i, int32_t j) const { return picture->at(x + i, y + j); }
};

// Height of one frame from the shape table, or 0 for a number not in it. A 0 gives frame() an
// empty region, which fits() then refuses.
int32_t frameHeightOf(int32_t number)
{
    for (const BitmapShape &shape : kBitmapShapes)
        if (shape.number == number)
            return shape.frameHeight;
    return 0;
}

// Frames are stacked top to bottom at the full width of the strip: with a frame height of 200,
// frame 3 starts at row 600. The index is not checked here; one past the end shows up in fits().
Region frame(int32_t number, int32_t index)
{
    const Picture &p = modulePicture(number);
    const int32_t h = frameHeightOf(number);
    return {&p, 0, index * h, p.width, h};
}

Region backgroundAt(int32_t x, int32_t y, int32_t width, int32_t height)
{
    return {&modulePicture(kBmpBackground), x, y, width, height};
}

// True if the region has an area and its right and bottom edges lie within the picture. The area
// matters because the means below divide by it.
bool fits(const Region &r)
{
    return r.picture->width >= r.x + r.width && r.picture->height >= r.y + r.height &&
           r.width > 0 && r.height > 0;
}

// Pixels are packed as 0xRRGGBB, so c = 0, 1, 2 shifts by 16, 8, 0: 0x123456 gives 0x12, 0x34,
// 0x56.
int channel(uint32_t p, int c)
{
    return int(p >> (16 - 8 * c) & 255);
}

// Mean absolute difference per channel, 0 for equal regions.
double meanDifference(const Region &a, const Region &b)
{
    // The size comes from a alone and b is read at the same offsets, so both regions must have
    // passed ASSERT_SAME_SIZE.
    double sum = 0;
    for (int32_t j = 0; j < a.height; ++j)
        for (int32_t i = 0; i < a.width; ++i)
            for (int c = 0; c < 3; ++c)
                sum += std::abs(channel(a.at(i, j), c) - channel(b.at(i, j), c));
    return sum / (3.0 * a.width * a.height);
}

// Counts pixels whose packed values differ at all, however slightly; 0 means an exact match. As in
// meanDifference(), a gives the size for both.
int32_t differingPixels(const Region &a, const Region &b)
{
    int32_t n = 0;
    for (int32_t j = 0; j < a.height; ++j)
        for (int32_t i = 0; i < a.width; ++i)
            n += a.at(i, j) != b.at(i, j);
    return n;
}

// Mean of one channel (0 red, 1 green, 2 blue).
double meanChannel(const Region &r, int c)
{
    double sum = 0;
    for (int32_t j = 0; j < r.height; ++j)
        for (int32_t i = 0; i < r.width; ++i)
            sum += channel(r.at(i, j), c);
    return sum / (double(r.width) * r.height);
}

// A macro and not a function, because a failed ASSERT only returns from the function it stands in:
// here it ends the test before any pixel is read. It expands to several statements, so it needs
// braces under an if or a loop, and it evaluates its arguments more than once, so pass named
// regions.
#define ASSERT_SAME_SIZE(a, b)                                                                     \
    ASSERT_TRUE(fits(a) && fits(b));                                                               \
    ASSERT_EQ((a).width, (b).width);                                                               \
    ASSERT_EQ((a).height, (b).height)

} // namespace

TEST(Bitmaps, ModuleHoldsEveryNumberWithItsSize)
{
    // The loop indexes the table up to kBitmapCount, so a length that differs has to stop the test
    // first.
    ASSERT_EQ(sizeof(kBitmapShapes) / sizeof(kBitmapShapes[0]), size_t(kBitmapCount));
    for (int i = 0; i < kBitmapCount; ++i) {
        const BitmapShape &shape = kBitmapShapes[i];
        SCOPED_TRACE(shape.number);
        // The table and kAllBitmaps must list the numbers in the same order, not just hold the
        // same ones.
        EXPECT_EQ(shape.number, kAllBitmaps[i]);
        const Picture &p = modulePicture(shape.number);
        EXPECT_EQ(p.width, shape.width);
        EXPECT_EQ(p.height, shape.height);
        // A strip has to divide into whole frames, or frame() would cut its pictures at the wrong
        // rows.
        EXPECT_EQ(shape.height % shape.frameHeight, 0);
    }
}

// The numbers are written out as literals, so renumbering a constant fails here even if the table
// and the module follow it.
TEST(Bitmaps, ResourceNumbersAreFixed)
{
    const struct {
        int32_t constant, number;
    } cases[] = {
        {kBmpBackground, 3001},     {kBmpInputDisplay, 3005},     {kBmpOutputDisplay, 3006},
        {kBmpDriveDisplay, 3007},   {kBmpInputMeterLit, 3010},    {kBmpInputMeterUnlit, 3011},
        {kBmpOutputMeterLit, 3012}, {kBmpOutputMeterUnlit, 3013}, {kBmpInputTrack, 4000},
        {kBmpDriveTrack, 4001},     {kBmpOutputTrack, 4002},      {kBmpInputHandle, 4005},
        {kBmpDriveHandle, 4006},    {kBmpOutputHandle, 4007},     {kBmpVelvetKey, 4010},
        {kBmpCrunchKey, 4012},      {kBmpLevellingKey, 4014},     {kBmpTubeRed, 4020},
        {kBmpTubeBlue, 4030},       {kBmpClipLamp, 4040},         {kBmpVelvetOff, 4050},
        {kBmpVelvetOn, 4051},       {kBmpCrunchOff, 4052},        {kBmpCrunchOn, 4053},
    };
    for (const auto &c : cases)
        EXPECT_EQ(c.constant, c.number);
    // The voicing group finds its four images from the first number.
    EXPECT_EQ(kBmpVelvetOn, kBmpVelvetOff + 1);
    EXPECT_EQ(kBmpCrunchOff, kBmpVelvetOff + 2);
    EXPECT_EQ(kBmpCrunchOn, kBmpVelvetOff + 3);
}

// What the window shows where a control is hidden or at rest is the background itself.
TEST(Bitmaps, ControlsAtRestEqualTheBackgroundAtTheirPlaces)
{
    // x and y are the top left corner in the background; the size is taken from the image's frame.
    // Both valve strips lie at the same place, so their first frames must both equal the same
    // pixels.
    const struct {
        const char *what;
        int32_t number, frameIndex, x, y;
    } cases[] = {
        {"input slider track", kBmpInputTrack, 0, 69, 166},
        {"output slider track", kBmpOutputTrack, 0, 398, 166},
        {"drive slider track", kBmpDriveTrack, 0, 149, 350},
        {"input value box", kBmpInputDisplay, 0, 44, 135},
        {"output value box", kBmpOutputDisplay, 0, 397, 135},
        {"drive value box", kBmpDriveDisplay, 0, 306, 350},
        {"levelling key off", kBmpLevellingKey, 0, 47, 373},
        {"blue valve, frame 0", kBmpTubeBlue, 0, 165, 90},
        {"red valve, frame 0", kBmpTubeRed, 0, 165, 90},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        const Region image = frame(c.number, c.frameIndex);
        const Region place = backgroundAt(c.x, c.y, image.width, image.height);
        ASSERT_SAME_SIZE(image, place);
        EXPECT_EQ(differingPixels(image, place), 0);
    }
}

TEST(Bitmaps, UnlitMetersAndOffKeysMatchTheBackgroundClosely)
{
    // In levels of 0 to 255, averaged over all pixels and channels. A small strong difference can
    // pass: one pixel in a hundred off by 255 in each channel gives 2.55.
    constexpr double kMaxMeanDifference = 3.0;
    const struct {
        const char *what;
        int32_t number, x, y;
    } cases[] = {
        {"input meter unlit", kBmpInputMeterUnlit, 47, 161},
        {"output meter unlit", kBmpOutputMeterUnlit, 425, 161},
        {"velvet key off", kBmpVelvetOff, 184, 303},
        {"crunch key off", kBmpCrunchOff, 260, 303},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        const Region image = frame(c.number, 0);
        const Region place = backgroundAt(c.x, c.y, image.width, image.height);
        ASSERT_SAME_SIZE(image, place);
        EXPECT_LE(meanDifference(image, place), kMaxMeanDifference);
    }
}

TEST(Bitmaps, TwinPicturesAreEqual)
{
    // The key strips hold off as frame 0 and on as frame 1, and each must equal the single image
    // of that state. Both frames of the clip lamp hold the same picture.
    const struct {
        const char *what;
        int32_t a, aFrame, b, bFrame;
    } cases[] = {
        {"value boxes", kBmpInputDisplay, 0, kBmpOutputDisplay, 0},
        {"lit meters", kBmpInputMeterLit, 0, kBmpOutputMeterLit, 0},
        {"unlit meters", kBmpInputMeterUnlit, 0, kBmpOutputMeterUnlit, 0},
        {"velvet pair, off", kBmpVelvetKey, 0, kBmpVelvetOff, 0},
        {"velvet pair, on", kBmpVelvetKey, 1, kBmpVelvetOn, 0},
        {"crunch pair, off", kBmpCrunchKey, 0, kBmpCrunchOff, 0},
        {"crunch pair, on", kBmpCrunchKey, 1, kBmpCrunchOn, 0},
        {"clip lamp frames", kBmpClipLamp, 0, kBmpClipLamp, 1},
        {"cold valves", kBmpTubeBlue, 0, kBmpTubeRed, 0},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        const Region a = frame(c.a, c.aFrame), b = frame(c.b, c.bFrame);
        ASSERT_SAME_SIZE(a, b);
        EXPECT_EQ(differingPixels(a, b), 0);
    }
}

TEST(Bitmaps, BackgroundShowsTheClipLampUnlit)
{
    const Region lit = frame(kBmpClipLamp, 0);
    // The size is written out, so ASSERT_SAME_SIZE also holds the lamp's frame to 24 x 24.
    const Region unlit = backgroundAt(410, 105, 24, 24);
    ASSERT_SAME_SIZE(lit, unlit);
    EXPECT_GT(differingPixels(lit, unlit), 0);
    // Differing pixels alone would accept any change; the lamp must be clearly redder than the
    // background under it, and red rather than blue in itself.
    EXPECT_GT(meanChannel(lit, 0), meanChannel(unlit, 0) + 40);
    EXPECT_GT(meanChannel(lit, 0), meanChannel(lit, 2) + 40);
}

// On images are blue and brighter than their off images; off keys are grey.
TEST(Bitmaps, OnPicturesAreBlueAndOffKeysGrey)
{
    const struct {
        const char *what;
        int32_t off, offFrame, on, onFrame;
        bool offIsGrey;
    } cases[] = {
        {"velvet key", kBmpVelvetOff, 0, kBmpVelvetOn, 0, true},
        {"crunch key", kBmpCrunchOff, 0, kBmpCrunchOn, 0, true},
        {"levelling key", kBmpLevellingKey, 0, kBmpLevellingKey, 1, true},
        {"meter column", kBmpInputMeterUnlit, 0, kBmpInputMeterLit, 0, false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        const Region off = frame(c.off, c.offFrame), on = frame(c.on, c.onFrame);
        // Sizes are not compared, since only means are used and each is divided by its own
        // region's area.
        ASSERT_TRUE(fits(off) && fits(on));
        EXPECT_GT(meanChannel(on, 2), meanChannel(on, 0) + 40);
        EXPECT_GT(meanChannel(on, 2), meanChannel(off, 2) + 30);
        // Grey is judged by red and blue means less than 12 levels apart. The unlit meter is not
        // grey: it must already lean to blue.
        if (c.offIsGrey)
            EXPECT_LT(std::abs(meanChannel(off, 2) - meanChannel(off, 0)), 12.0);
        else
            EXPECT_GT(meanChannel(off, 2), meanChannel(off, 0));
    }
}

// The toolkit draws handles keyed on pure white; a white pixel would let the track show through.
TEST(Bitmaps, HandlesHoldNoPureWhite)
{
    for (int32_t number : {kBmpInputHandle, kBmpDriveHandle, kBmpOutputHandle}) {
        SCOPED_TRACE(number);
        const Picture &p = modulePicture(number);
        // An empty picture would pass the loop below without a single check.
        ASSERT_GT(p.width, 0);
        for (uint32_t px : p.pixels)
            ASSERT_NE(px, 0xFFFFFFu);
    }
}

TEST(Bitmaps, ValveGlowsMoreFromFrameToFrame)
{
    const struct {
        const char *what;
        int32_t number;
        int channel;
    } cases[] = {
        {"blue glow for voicing V", kBmpTubeBlue, 2},
        {"red glow for voicing C", kBmpTubeRed, 0},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        const Picture &p = modulePicture(c.number);
        // Fixes the strip at 6400 rows, which is 32 frames of 200.
        ASSERT_EQ(p.height, 32 * 200);
        // Below any possible mean, so frame 0 passes even if it has none of the channel.
        double previous = -1;
        for (int32_t i = 0; i < 32; ++i) {
            const double mean = meanChannel(frame(c.number, i), c.channel);
            EXPECT_GT(mean, previous) << "frame " << i;
            // After the loop this is the mean of frame 31, which the last check sets against frame
            // 0.
            previous = mean;
        }
        // The glow is a clear change, not a rounding effect.
        EXPECT_GT(previous - meanChannel(frame(c.number, 0), c.channel), 20.0);
    }
}

// Each picture is also in the module drawn at twice its size: the same picture (each 2 x 2 block
// of it close to the pixel it stands for), drawn finer, not the small one's pixels doubled. Its
// frames and relations follow with it: the strips' frame 0 equals the background under them.
TEST(Bitmaps, EachPictureIsAlsoDrawnAtTwiceItsSize)
{
    for (const BitmapShape &shape : kBitmapShapes) {
        SCOPED_TRACE(shape.number);
        const Picture &small = modulePicture(shape.number);
        const Picture &large = modulePicture(bitmap2x(shape.number));
        // The corners are read at up to 2 * x + 1 and 2 * y + 1, so the large picture must have
        // exactly twice the size before the loops run.
        ASSERT_EQ(large.width, 2 * shape.width);
        ASSERT_EQ(large.height, 2 * shape.height);
        ASSERT_EQ(small.width, shape.width);
        double difference = 0;
        int32_t blocks = 0, uniform = 0;
        for (int32_t y = 0; y < small.height; ++y) {
            for (int32_t x = 0; x < small.width; ++x) {
                const uint32_t corners[4] = {large.at(2 * x, 2 * y), large.at(2 * x + 1, 2 * y),
                                             large.at(2 * x, 2 * y + 1),
                                             large.at(2 * x + 1, 2 * y + 1)};
                for (int c = 0; c < 3; ++c) {
                    // Each block is averaged per channel before comparing: corners of 10, 20, 30
                    // and 40 give 25, which against a small pixel of 24 adds 1.
                    double mean = 0;
                    for (uint32_t p : corners)
                        mean += channel(p, c) / 4.0;
                    difference += std::abs(mean - channel(small.at(x, y), c));
                }
                ++blocks;
                // Counts blocks of four equal pixels. Flat areas produce them in a finely drawn
                // picture too, but in a merely doubled one every block is uniform.
                uniform += corners[0] == corners[1] && corners[0] == corners[2] &&
                           corners[0] == corners[3];
            }
        }
        // Edges and letters drawn at either size differ by a little on average.
        EXPECT_LT(difference / (3.0 * blocks), 6.0);
        // Only these two pictures are held to the limit of half the blocks.
        if (shape.number == kBmpBackground || shape.number == kBmpTubeBlue) {
            EXPECT_LT(uniform, blocks / 2) << "the large picture looks like the small one doubled";
        }
    }
    const Picture &background = modulePicture(bitmap2x(kBmpBackground));
    for (int32_t strip : {kBmpTubeBlue, kBmpTubeRed}) {
        const Picture &p = modulePicture(bitmap2x(strip));
        // The place and size at twice the scale: 165, 90 becomes 330, 180, and a frame of 160 x
        // 200 becomes 320 x 400. They are written out because frame() finds heights by the table's
        // numbers, which are those of the small pictures.
        const Region frame0{&p, 0, 0, 320, 400}, under{&background, 330, 180, 320, 400};
        ASSERT_SAME_SIZE(frame0, under);
        EXPECT_EQ(differingPixels(frame0, under), 0) << strip;
    }
}
