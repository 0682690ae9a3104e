// The editor drawn at the scales hosts ask for: the back buffer's pixels at each scale, the 2x
// artwork (or, for a picture without one, the 1x picture at twice its size), text at the real
// resolution, no seams at 1.5, and the 1x picture unchanged by a trip to another scale. With
// TUBE_EDITOR_PICTURES set to a folder, the pictures at 1, 1.5 and 2 are written there as BMP
// files to be looked at (cairo's on Linux, GDI's on Windows).
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "resources/bitmap_ids.h"
#include "tests/editor/editor_test_support.h"
#include "toolkit/cbitmap.h"
#include "toolkit/cframe.h"
#include "toolkit/platform/platform.h"

using namespace VSTGUI;
using editor_test::effect_with_editor;

namespace {

// An editor opened without a window at a scale the host gave, drawn whole into its back buffer.
struct scaled_editor {
    effect_with_editor fx;
    app_editor &editor = fx.editor();

    explicit scaled_editor(double scale)
    {
        null_platform::reset();
        editor.setHostScale(scale);
        opened = editor.open(nullptr);
        if (opened)
            draw();
    }
    ~scaled_editor() { editor.close(); }

    CFrame &frame() { return *editor.getFrame(); }
    CDrawContext *context() { return frame().createDrawContext(); }
    void draw() { frame().draw(context()); }
    int width() { return frame().getPixelWidth(); }
    int height() { return frame().getPixelHeight(); }
    uint32_t at(int x, int y) { return platform::offscreenPixel(context(), x, y); }
    std::vector<uint32_t> picture()
    {
        std::vector<uint32_t> all;
        for (int y = 0; y < height(); ++y)
            for (int x = 0; x < width(); ++x)
                all.push_back(at(x, y));
        return all;
    }
    // Whether the unit pixel x, y lies outside every view (the background shows there).
    bool background(int x, int y)
    {
        for (int32_t i = 0; i < frame().getNbViews(); ++i) {
            CRect r;
            if (frame().getView(i)->getViewSize(r).pointInside(CPoint(x, y)))
                return false;
        }
        return true;
    }
    double blackShare()
    {
        long black = 0;
        for (uint32_t p : picture())
            black += p == 0;
        return double(black) / (double(width()) * height());
    }
    // A 24-bit BMP file of the back buffer, into the folder TUBE_EDITOR_PICTURES names.
    void writeIfAsked(const char *name)
    {
        const char *folder = std::getenv("TUBE_EDITOR_PICTURES");
        if (!folder)
            return;
        const int w = width(), h = height();
        const uint32_t stride = (uint32_t(w) * 3 + 3) & ~3u, size = 54 + stride * uint32_t(h);
        std::vector<unsigned char> file(size, 0);
        const auto put = [&](size_t at, uint32_t v, int bytes) {
            for (int i = 0; i < bytes; ++i)
                file[at + size_t(i)] = static_cast<unsigned char>(v >> (8 * i));
        };
        file[0] = 'B';
        file[1] = 'M';
        put(2, size, 4);
        put(10, 54, 4);
        put(14, 40, 4);
        put(18, uint32_t(w), 4);
        put(22, uint32_t(h), 4); // bottom row first
        put(26, 1, 2);
        put(28, 24, 2);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                put(54 + size_t(h - 1 - y) * stride + size_t(x) * 3, at(x, y), 3);
        std::FILE *f = std::fopen((std::string(folder) + "/" + name).c_str(), "wb");
        ASSERT_NE(f, nullptr) << folder;
        EXPECT_EQ(std::fwrite(file.data(), 1, file.size(), f), file.size());
        std::fclose(f);
    }
    bool opened = false;
};

struct scale_case {
    double scale;
    int width, height; // pixels
};

TEST(EditorScale, TheWindowHasThePixelsOfItsScaleAndEveryOneIsDrawn)
{
    double blackAtOne = 0;
    {
        scaled_editor one(1.0);
        ASSERT_TRUE(one.opened);
        blackAtOne = one.blackShare();
        one.writeIfAsked("editor-1x.bmp");
    }
    // Below 1 and above 4 the nearest scale there is; a scale between two whole ones as it is.
    const scale_case cases[] = {{1.0, 490, 450},  {1.25, 612, 562},  {1.5, 735, 675},
                                {2.0, 980, 900},  {3.0, 1470, 1350}, {0.5, 490, 450},
                                {9.0, 1960, 1800}};
    for (const scale_case &c : cases) {
        SCOPED_TRACE(c.scale);
        scaled_editor e(c.scale);
        ASSERT_TRUE(e.opened);
        EXPECT_EQ(e.editor.getPixelWidth(), c.width);
        EXPECT_EQ(e.editor.getPixelHeight(), c.height);
        EXPECT_EQ(e.width(), c.width);
        EXPECT_EQ(e.height(), c.height);
        EXPECT_DOUBLE_EQ(e.context()->getScale(), CFrame::boundScale(c.scale));
        // A seam of pixels no view drew would stay black (the buffer's first colour).
        EXPECT_NEAR(e.blackShare(), blackAtOne, 0.002);
        if (c.scale == 1.5)
            e.writeIfAsked("editor-1.5x.bmp");
        if (c.scale == 2.0)
            e.writeIfAsked("editor-2x.bmp");
    }
}

// At 2 each unit of the background is a 2 x 2 block of the 2x artwork's pixels, which are not
// the 1x picture doubled. (A bitmap without a 2x picture: ABitmapIsDrawnFromIts2xPictureAboveOne.)
TEST(EditorScale, AtTwoTheBackgroundIsThe2xArtworkNotThe1xDoubled)
{
    scaled_editor e(2.0);
    ASSERT_TRUE(e.opened);
    CBitmap background(kBmpBackground);
    ASSERT_TRUE(background.isLoaded());
    const bitmap_pixels *hi = background.hiRes();
    ASSERT_NE(hi, nullptr) << "the module holds no 2x background (number "
                           << kBmpBackground + CBitmap::kHiResNumberOffset << ")";
    long wrong = 0, blocks = 0, unlikeDoubled = 0;
    for (int y = 0; y < background.getHeight(); ++y)
        for (int x = 0; x < background.getWidth(); ++x) {
            if (!e.background(x, y))
                continue;
            ++blocks;
            for (int j = 0; j < 2; ++j)
                for (int i = 0; i < 2; ++i) {
                    const uint32_t expected =
                        hi->data()[size_t(2 * y + j) * hi->width() + size_t(2 * x + i)];
                    wrong += e.at(2 * x + i, 2 * y + j) != expected;
                    unlikeDoubled += e.at(2 * x + i, 2 * y + j) != background.getPixel(x, y);
                }
        }
    EXPECT_GT(blocks, 50000) << "too little background outside the views";
    EXPECT_EQ(wrong, 0) << "pixels of the background at 2 that are not the 2x artwork's";
    EXPECT_GT(unlikeDoubled, 10000) << "the 2x background is the 1x one doubled";
}

// Text is drawn at the context's resolution: at 2 the readouts' glyphs have edges inside the
// 2 x 2 blocks of a unit, which a doubled 1x picture never has.
TEST(EditorScale, TextIsDrawnAtTheResolutionNotDoubled)
{
    scaled_editor e(2.0);
    ASSERT_TRUE(e.opened);
    const CRect readout(44, 135, 94, 150); // the input gain's value box, "0.0"
    long uneven = 0;
    for (int y = readout.top; y < readout.bottom; ++y)
        for (int x = readout.left; x < readout.right; ++x) {
            const uint32_t a = e.at(2 * x, 2 * y);
            uneven += e.at(2 * x + 1, 2 * y) != a || e.at(2 * x, 2 * y + 1) != a ||
                      e.at(2 * x + 1, 2 * y + 1) != a;
        }
    EXPECT_GT(uneven, 10);
}

TEST(EditorScale, ATripToAnotherScaleLeavesThe1xPictureAsItWas)
{
    scaled_editor e(1.0);
    ASSERT_TRUE(e.opened);
    const std::vector<uint32_t> before = e.picture();
    for (double other : {2.0, 1.5}) {
        e.editor.setHostScale(other);
        e.draw();
        EXPECT_EQ(e.width(), CFrame::scaledLength(490, other));
    }
    e.editor.setHostScale(1.0);
    e.draw();
    ASSERT_EQ(e.width(), 490);
    EXPECT_TRUE(e.picture() == before) << "the 1x picture changed after 2 and 1.5";
}

// Which picture a bitmap is drawn from: the 1x one at 1; the 2x one above 1 (copied at 2,
// drawn down at 1.5); the 1x one drawn larger for a bitmap without a 2x one, or with one of
// the wrong size.
TEST(EditorScale, ABitmapIsDrawnFromIts2xPictureAboveOne)
{
    struct bitmap_case {
        double scale;
        bool withHiRes;
        uint32_t expected;
    };
    constexpr uint32_t kOne = 0x336699, kTwo = 0xCC8844;
    const bitmap_case cases[] = {{1.0, true, kOne}, {1.5, true, kTwo},  {2.0, true, kTwo},
                                 {3.0, true, kTwo}, {1.5, false, kOne}, {2.0, false, kOne}};
    for (const bitmap_case &c : cases) {
        SCOPED_TRACE(testing::Message() << c.scale << (c.withHiRes ? " with" : " without"));
        CBitmap bitmap(8, 8, std::vector<uint32_t>(64, kOne));
        if (c.withHiRes)
            bitmap.setHiRes(std::vector<uint32_t>(256, kTwo));
        else
            bitmap.setHiRes(std::vector<uint32_t>(64, kTwo)); // not 2x: refused
        EXPECT_EQ(bitmap.hiRes() != nullptr, c.withHiRes);
        CDrawContext *context = platform::createOffscreenContext(nullptr, 10, 10, c.scale);
        ASSERT_NE(context, nullptr);
        bitmap.draw(context, CRect(1, 1, 9, 9));
        const int inside = CFrame::scaledLength(5, c.scale);
        EXPECT_EQ(platform::offscreenPixel(context, inside, inside), c.expected);
        EXPECT_EQ(platform::offscreenPixel(context, 0, 0), 0u); // outside the rect
        delete context;
    }
}

} // namespace
