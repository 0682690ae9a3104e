// Pictures loaded by number: one copy of the pixels per process, shared by every CBitmap of the
// number (each editor makes its own, hosts open editors on several threads), gone with the
// last of them. Drawn through the system's drawing backend (cairo, GDI) off screen.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <memory>
#include <thread>
#include <vector>

#include "toolkit/cbitmap.h"
#include "toolkit/cdrawcontext.h"
#include "toolkit/platform/platform.h"

#ifdef _WIN32
#include "resources/bitmap_ids.h"
#else
#include "tests/toolkit/toolkit_test_support.h"
#endif

using namespace VSTGUI;

namespace {

#ifdef _WIN32
// The module's own: the panel and a valve strip.
constexpr int32_t kFirst = kBmpBackground, kSecond = kBmpTubeRed;
#else
// The test module's embedded table.
constexpr int32_t kFirst = toolkit_test::kBitmapBackground,
                  kSecond = toolkit_test::kBitmapTwoFrames;
#endif

std::vector<uint32_t> copyOf(const CBitmap &picture)
{
    return std::vector<uint32_t>(picture.getPixels().begin(), picture.getPixels().end());
}

// Draws a region of picture (at most 64 x 64, at a place that step moves) into a context of
// its own and counts the pixels that differ from expected, the picture's pixels as loaded.
int32_t misdrawn(CBitmap &picture, const std::vector<uint32_t> &expected, int step)
{
    const int32_t w = std::min(picture.getWidth(), 64), h = std::min(picture.getHeight(), 64);
    const CPoint offset((step * 37) % (picture.getWidth() - w + 1),
                        (step * 101) % (picture.getHeight() - h + 1));
    std::unique_ptr<CDrawContext> context(platform::createOffscreenContext(nullptr, w, h));
    if (!context)
        return w * h;
    picture.draw(context.get(), CRect(0, 0, w, h), offset);
    int32_t count = 0;
    for (int32_t y = 0; y < h; ++y)
        for (int32_t x = 0; x < w; ++x)
            count += platform::offscreenPixel(context.get(), x, y) !=
                     (expected[size_t(offset.v + y) * size_t(picture.getWidth()) +
                               size_t(offset.h + x)] &
                      0xFFFFFFu);
    return count;
}

} // namespace

TEST(SharedBitmaps, CBitmapsOfOneNumberShareOneCopyOfThePixels)
{
    CBitmap *a = new CBitmap(kFirst), *b = new CBitmap(kFirst), *other = new CBitmap(kSecond);
    ASSERT_TRUE(a->isLoaded());
    ASSERT_TRUE(other->isLoaded());
    EXPECT_EQ(a->getPixels().data(), b->getPixels().data());
    EXPECT_NE(a->getPixels().data(), other->getPixels().data());
    // Pixels given by the caller are the bitmap's own.
    CBitmap *made = new CBitmap(2, 1, {1, 2}), *again = new CBitmap(2, 1, {1, 2});
    EXPECT_NE(made->getPixels().data(), again->getPixels().data());
    for (CBitmap *bitmap : {a, b, other, made, again})
        bitmap->forget();
}

TEST(SharedBitmaps, OneHolderGoingLeavesTheOthersPictureWhole)
{
    CBitmap *first = new CBitmap(kFirst), *second = new CBitmap(kFirst);
    const std::vector<uint32_t> expected = copyOf(*first);
    // Both have drawn (each has its backend object over the shared pixels); one editor closes.
    EXPECT_EQ(misdrawn(*first, expected, 1), 0);
    EXPECT_EQ(misdrawn(*second, expected, 2), 0);
    first->forget();
    EXPECT_EQ(misdrawn(*second, expected, 3), 0) << "the one left open";
    EXPECT_EQ(copyOf(*second), expected);
    second->forget();
    // With none left the pixels went; the next editor loads them again.
    CBitmap *next = new CBitmap(kFirst);
    EXPECT_EQ(copyOf(*next), expected);
    EXPECT_EQ(misdrawn(*next, expected, 4), 0);
    next->forget();
}

TEST(SharedBitmaps, EditorsOnSeveralThreadsLoadDrawAndDropAtOnce)
{
    // The first picture stays loaded throughout; the second comes and goes with the threads'
    // bitmaps, so that loads, draws and the last holder's release meet.
    CBitmap *keeper = new CBitmap(kFirst);
    const std::vector<uint32_t> expectedFirst = copyOf(*keeper);
    CBitmap *probe = new CBitmap(kSecond);
    const std::vector<uint32_t> expectedSecond = copyOf(*probe);
    probe->forget();
    ASSERT_FALSE(expectedFirst.empty());
    ASSERT_FALSE(expectedSecond.empty());

    constexpr int kThreads = 6, kRounds = 20;
    std::atomic<int> ready{0};
    std::atomic<long> wrongPixels{0}, secondCopies{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([&, t] {
            ++ready;
            while (ready < kThreads)
                std::this_thread::yield();
            for (int round = 0; round < kRounds; ++round) {
                CBitmap *first = new CBitmap(kFirst);
                CBitmap *second = new CBitmap(kSecond);
                if (first->getPixels().data() != keeper->getPixels().data())
                    ++secondCopies;
                wrongPixels += misdrawn(*first, expectedFirst, t * kRounds + round);
                wrongPixels += misdrawn(*second, expectedSecond, t + round);
                first->forget();
                second->forget();
            }
        });
    for (std::thread &thread : threads)
        thread.join();
    EXPECT_EQ(secondCopies, 0) << "loads that decoded a picture another CBitmap held";
    EXPECT_EQ(wrongPixels, 0);
    EXPECT_EQ(copyOf(*keeper), expectedFirst);
    keeper->forget();
}
