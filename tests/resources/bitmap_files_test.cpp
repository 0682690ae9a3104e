// bitmap_files_test.cpp: the committed BMP files' format, and the same bytes linked into the
// module.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>

#include "tests/resources/bitmap_table.h"
#include "toolkit/platform/embedded_bitmap_source.h"

namespace {

// A file that can't be opened gives an empty vector, the same as an empty file, so callers must
// check the result.
std::vector<unsigned char> readFile(int32_t number)
{
    const std::string path = std::string(TUBE_BITMAP_DIR) + "/" + std::to_string(number) + ".bmp";
    std::vector<unsigned char> bytes;
    FILE *f = std::fopen(path.c_str(), "rb");
    if (!f)
        return bytes;
    // An int, so that EOF stays distinct from a byte of 255.
    int c;
    while ((c = std::fgetc(f)) != EOF)
        bytes.push_back(static_cast<unsigned char>(c));
    std::fclose(f);
    return bytes;
}

} // namespace

TEST(BitmapFiles, EachIsAnUncompressedBottomUp24BitBmpOfItsSize)
{
    for (const BitmapShape &shape : kBitmapShapes) {
        SCOPED_TRACE(shape.number);
        const std::vector<unsigned char> bytes = readFile(shape.number);
        ASSERT_FALSE(bytes.empty()) << "missing file";
        Picture p;
        EXPECT_EQ(readBmpFile(bytes.data(), bytes.size(), p), "");
        EXPECT_EQ(p.width, shape.width);
        EXPECT_EQ(p.height, shape.height);
        // 54 is the 14-byte file header plus the 40-byte information header. Rows are padded to
        // four bytes: a width of 5 needs 15 bytes and takes 16.
        EXPECT_EQ(bytes.size(), 54 + rowStride(shape.width) * size_t(shape.height));
    }
}

TEST(BitmapFiles, ModuleHoldsEachFileByteForByte)
{
    for (const BitmapShape &shape : kBitmapShapes) {
        SCOPED_TRACE(shape.number);
        const unsigned char *data = nullptr;
        size_t size = 0;
        ASSERT_TRUE(findEmbeddedBitmap(shape.number, &data, &size));
        const std::vector<unsigned char> file = readFile(shape.number);
        // Has to stop the test on a mismatch, because std::equal reads file.size() bytes from
        // data.
        ASSERT_EQ(size, file.size());
        EXPECT_TRUE(std::equal(file.begin(), file.end(), data));
    }
}

TEST(BitmapFiles, UnknownNumbersAreNotFound)
{
    // Includes the neighbours of used numbers, such as 3000 before 3001 and 4054 after 4053, and
    // gaps such as 3002.
    for (int32_t number : {0, -1, 3000, 3002, 4003, 4054, 9999}) {
        SCOPED_TRACE(number);
        const unsigned char *data = nullptr;
        // A start value other than 0 shows that a failed lookup leaves size untouched.
        size_t size = 7;
        EXPECT_FALSE(findEmbeddedBitmap(number, &data, &size));
        EXPECT_EQ(data, nullptr);
        EXPECT_EQ(size, 7u);
    }
}
