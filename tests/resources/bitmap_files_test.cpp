// bitmap_files_test.cpp: the committed BMP files' format at both sizes, and the same bytes
// linked into the module.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>

#include "resources/bitmap_ids.h"
#include "tests/resources/bitmap_table.h"
#include "toolkit/packed_bitmap.h"
#include "toolkit/platform/embedded_bitmap_source.h"

namespace {

// The committed file of a bitmap number: resources/bitmaps/<number>.bmp, or the picture at twice
// the size, 2x/<number>.bmp, for bitmap2x(number).
std::vector<unsigned char> readFile(int32_t number)
{
    const bool twice = number > kBitmap2xOffset;
    const std::string path = std::string(TUBE_BITMAP_DIR) + (twice ? "/2x/" : "/") +
                             std::to_string(twice ? number - kBitmap2xOffset : number) + ".bmp";
    std::vector<unsigned char> bytes;
    FILE *f = std::fopen(path.c_str(), "rb");
    if (!f)
        return bytes;
    int c;
    while ((c = std::fgetc(f)) != EOF)
        bytes.push_back(static_cast<unsigned char>(c));
    std::fclose(f);
    return bytes;
}

// Every bitmap at the window's size and at twice it, with its size.
std::vector<BitmapShape> bothSizes()
{
    std::vector<BitmapShape> all(std::begin(kBitmapShapes), std::end(kBitmapShapes));
    for (const BitmapShape &shape : kBitmapShapes)
        all.push_back(
            {bitmap2x(shape.number), 2 * shape.width, 2 * shape.height, 2 * shape.frameHeight});
    return all;
}

} // namespace

TEST(BitmapFiles, EachIsAnUncompressedBottomUp24BitBmpOfItsSize)
{
    for (const BitmapShape &shape : bothSizes()) {
        SCOPED_TRACE(shape.number);
        const std::vector<unsigned char> bytes = readFile(shape.number);
        ASSERT_FALSE(bytes.empty()) << "missing file";
        Picture p;
        EXPECT_EQ(readBmpFile(bytes.data(), bytes.size(), p), "");
        EXPECT_EQ(p.width, shape.width);
        EXPECT_EQ(p.height, shape.height);
        EXPECT_EQ(bytes.size(), 54 + rowStride(shape.width) * size_t(shape.height));
    }
}

// The module holds each file, at both sizes, packed, smaller than the file, and unpacks it byte
// for byte.
TEST(BitmapFiles, ModuleHoldsEachFileByteForByte)
{
    size_t files = 0, held = 0;
    for (const BitmapShape &shape : bothSizes()) {
        SCOPED_TRACE(shape.number);
        const unsigned char *data = nullptr;
        size_t size = 0;
        ASSERT_TRUE(findEmbeddedBitmap(shape.number, &data, &size));
        const std::vector<unsigned char> file = readFile(shape.number);
        ASSERT_TRUE(VSTGUI::isPackedBitmap(data, size));
        EXPECT_LT(size, file.size());
        std::vector<unsigned char> unpacked;
        ASSERT_TRUE(VSTGUI::unpackBitmap(data, size, unpacked));
        EXPECT_TRUE(unpacked == file) << "unpacked bytes differ from the file";
        files += file.size();
        held += size;
    }
    std::printf("the module holds %zu bytes of BMP files in %zu bytes\n", files, held);
}

// Damaged packed bytes (cut short, a byte changed, a wrong size) unpack to nothing or to bytes
// of the stated size, never past it: the decoder reads and writes only inside its buffers.
TEST(BitmapFiles, DamagedPackedBytesAreRefusedOrStayInBounds)
{
    // Each predictor: none (3005), a row above (4005), a frame above (4020), the blend of a
    // strip's first and last frame (4020 at twice the size).
    for (int32_t number : {3005, 4005, 4020, bitmap2x(4020)}) {
        SCOPED_TRACE(number);
        const unsigned char *data = nullptr;
        size_t size = 0;
        ASSERT_TRUE(findEmbeddedBitmap(number, &data, &size));
        const std::vector<unsigned char> good(data, data + size);
        std::vector<unsigned char> out;
        for (size_t cut : {size_t(0), size_t(4), size_t(12), size_t(13), size / 2, size - 1}) {
            EXPECT_FALSE(VSTGUI::unpackBitmap(good.data(), cut, out)) << "cut at " << cut;
            EXPECT_TRUE(out.empty());
        }
        uint32_t seed = 1;
        for (int trial = 0; trial < 200; ++trial) {
            std::vector<unsigned char> bad = good;
            seed = seed * 1664525u + 1013904223u;
            const size_t at =
                VSTGUI::kPackedHeaderSize + (seed >> 8) % (size - VSTGUI::kPackedHeaderSize);
            bad[at] = static_cast<unsigned char>(bad[at] ^ (1u + (seed & 0x7f)));
            if (VSTGUI::unpackBitmap(bad.data(), bad.size(), out)) {
                EXPECT_EQ(out.size(), good[4] | size_t(good[5]) << 8 | size_t(good[6]) << 16);
            }
        }
        for (uint32_t stated : {1u, 100u, 0x7fffffffu}) {
            std::vector<unsigned char> bad = good;
            for (int i = 0; i < 4; ++i)
                bad[4 + size_t(i)] = static_cast<unsigned char>(stated >> (8 * i));
            EXPECT_FALSE(VSTGUI::unpackBitmap(bad.data(), bad.size(), out)) << stated;
        }
    }
}

// The strips at twice the size are blends of their first and last frame, and held as such: the
// frames between cost next to nothing.
TEST(BitmapFiles, StripsAtTwiceTheSizeAreHeldAsTheBlendOfTwoFrames)
{
    for (int32_t number : {bitmap2x(kBmpTubeRed), bitmap2x(kBmpTubeBlue)}) {
        SCOPED_TRACE(number);
        const unsigned char *data = nullptr;
        size_t size = 0;
        ASSERT_TRUE(findEmbeddedBitmap(number, &data, &size));
        ASSERT_GE(size, VSTGUI::kPackedHeaderSize);
        EXPECT_EQ(data[11], VSTGUI::kPredictByFrameBlend);
        EXPECT_EQ(data[8] | unsigned(data[9]) << 8 | unsigned(data[10]) << 16, 400u);
    }
}

TEST(BitmapFiles, UnknownNumbersAreNotFound)
{
    for (int32_t number : {0, -1, 3000, 3002, 4003, 4054, 9999, 13000, 13002, 14054, 23001}) {
        SCOPED_TRACE(number);
        const unsigned char *data = nullptr;
        size_t size = 7;
        EXPECT_FALSE(findEmbeddedBitmap(number, &data, &size));
        EXPECT_EQ(data, nullptr);
        EXPECT_EQ(size, 7u);
    }
}
