// decodeBmp: files and bare DIBs, row order and padding, and what it refuses.
#include <gtest/gtest.h>

#include "tests/toolkit/toolkit_test_support.h"
#include "toolkit/bmp_decoder.h"

using namespace VSTGUI;
using namespace toolkit_test;

namespace {

// A picture whose every pixel is different, with widths that need row padding.
std::vector<uint32_t> pattern(int32_t w, int32_t h)
{
    // x and y each get their own colour byte, so a swapped row, column or channel shows up. The
    // products must fit a byte: x may reach 6 (240) and y may reach 8 (240).
    std::vector<uint32_t> px;
    for (int32_t y = 0; y < h; ++y)
        for (int32_t x = 0; x < w; ++x)
            px.push_back(uint32_t(x * 40) << 16 | uint32_t(y * 30) << 8 | uint32_t(x + y));
    return px;
}

} // namespace

TEST(BmpDecoder, ReadsFilesAndBareDibsTopRowFirst)
{
    // At three bytes per pixel these rows hold 3, 6, 9, 12 and 15 bytes and are padded to a
    // multiple of four, which covers a padding of 1, 2, 3 and 0 bytes.
    for (int32_t w : {1, 2, 3, 4, 5}) {
        for (bool fileHeader : {true, false}) {
            const std::vector<uint32_t> px = pattern(w, 3);
            const std::vector<unsigned char> bytes = makeBmp(w, 3, px, fileHeader);
            int32_t width = 0, height = 0;
            std::vector<uint32_t> out;
            ASSERT_TRUE(decodeBmp(bytes.data(), bytes.size(), width, height, out))
                << w << " " << fileHeader;
            EXPECT_EQ(width, w);
            EXPECT_EQ(height, 3);
            EXPECT_EQ(out, px);
        }
    }
}

TEST(BmpDecoder, RefusesWhatItCannotRead)
{
    // Rows of four pixels take 12 bytes and need no padding, so cutting even the last byte removes
    // pixel data.
    const std::vector<unsigned char> good = makeBmp(4, 4, pattern(4, 4));
    struct Case {
        const char *what;
        size_t at; // byte to change (from the start of the file)
        unsigned char to;
        size_t keep; // bytes kept
    } cases[] = {
        {"cut in the rows", 0, 'B', good.size() - 1}, {"cut in the header", 0, 'B', 30},
        {"8 bits per pixel", 28, 8, good.size()},     {"run-length compressed", 30, 1, good.size()},
        {"zero width", 18, 0, good.size()},           {"two planes", 26, 2, good.size()},
        {"short header size", 14, 12, good.size()},   {"rows beyond the end", 10, 200, good.size()},
    };
    for (const Case &c : cases) {
        // Each case starts from a fresh copy and so has a single defect. The two cut cases write
        // the B that byte 0 already holds, and differ in length alone.
        std::vector<unsigned char> bytes = good;
        bytes[c.at] = c.to;
        bytes.resize(c.keep);
        int32_t w = 0, h = 0;
        std::vector<uint32_t> out;
        EXPECT_FALSE(decodeBmp(bytes.data(), bytes.size(), w, h, out)) << c.what;
    }
    int32_t w = 0, h = 0;
    std::vector<uint32_t> out;
    EXPECT_FALSE(decodeBmp(nullptr, 0, w, h, out));
}

TEST(BmpDecoder, ReadsTopDownRows)
{
    const std::vector<uint32_t> px = pattern(3, 2);
    std::vector<unsigned char> bytes = makeBmp(3, 2, px);
    // Negative height: the same bytes now hold the top row first.
    const int32_t negative = -2;
    // The height is a little-endian field at byte 22, so -2 is written as FE FF FF FF.
    for (int i = 0; i < 4; ++i)
        bytes[22 + i] = uint8_t(uint32_t(negative) >> (8 * i));
    int32_t w = 0, h = 0;
    std::vector<uint32_t> out;
    ASSERT_TRUE(decodeBmp(bytes.data(), bytes.size(), w, h, out));
    EXPECT_EQ(h, 2);
    // makeBmp stored the bottom row first, so read as top-down the picture starts with the second
    // row of px, its elements 3 to 5.
    EXPECT_EQ(std::vector<uint32_t>(out.begin(), out.begin() + 3),
              std::vector<uint32_t>(px.begin() + 3, px.end()));
}
