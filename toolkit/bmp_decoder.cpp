// decodeBmp: header checks and row decoding of uncompressed Windows bitmaps.
#include "toolkit/bmp_decoder.h"

namespace VSTGUI {

namespace {

constexpr size_t kFileHeaderSize = 14;
constexpr uint32_t kInfoHeaderSize = 40;
constexpr uint32_t kCompressionNone = 0;
constexpr int32_t kMaxSide = 1 << 15;

uint32_t le32(const unsigned char *p)
{
    // Widening each byte before the shift keeps a top byte of 0x80 or more out of a signed int's
    // sign bit; reading byte by byte needs no alignment and no particular host byte order.
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}
uint16_t le16(const unsigned char *p)
{
    return uint16_t(p[0] | p[1] << 8);
}

} // namespace

bool decodeBmp(const unsigned char *data, size_t size, int32_t &width, int32_t &height,
               std::vector<uint32_t> &pixels)
{
    if (!data)
        return false;
    size_t info = 0;   // where the information header starts
    size_t bitsAt = 0; // where the pixel rows start, from the start of data
    bool fileHeader = size >= kFileHeaderSize && data[0] == 'B' && data[1] == 'M';
    if (fileHeader)
        info = kFileHeaderSize;
    if (size < info + kInfoHeaderSize)
        return false;
    const uint32_t headerSize = le32(data + info);
    // The size check above has to come first: it keeps size - info from wrapping below zero.
    if (headerSize < kInfoHeaderSize || headerSize > size - info)
        return false;
    const int32_t w = int32_t(le32(data + info + 4));
    const int32_t rawHeight = int32_t(le32(data + info + 8));
    const uint16_t planes = le16(data + info + 12);
    const uint16_t bits = le16(data + info + 14);
    const uint32_t compression = le32(data + info + 16);
    const uint32_t colorsUsed = le32(data + info + 32);
    if (planes != 1 || (bits != 24 && bits != 32) || compression != kCompressionNone)
        return false;
    const bool topDown = rawHeight < 0;
    // INT32_MIN has no positive counterpart in 32 bits, so it must be refused before the negation
    // below.
    if (rawHeight == INT32_MIN)
        return false;
    const int32_t h = topDown ? -rawHeight : rawHeight;
    if (w <= 0 || h <= 0 || w > kMaxSide || h > kMaxSide)
        return false;
    if (fileHeader) {
        bitsAt = le32(data + 10);
    } else {
        // A bare DIB: the rows follow the header and any colour table.
        if (colorsUsed > 256)
            return false;
        // With a 40-byte header and 2 colours the rows start at 0 + 40 + 8 = 48.
        bitsAt = info + headerSize + size_t(colorsUsed) * 4;
    }
    const size_t bytesPerPixel = bits / 8;
    // Rounds the row up to a multiple of 4: 3 pixels of 24 bits take 9 bytes, stored as 12.
    const size_t stride = (size_t(w) * bytesPerPixel + 3) & ~size_t(3);
    // bitsAt is compared first so that the subtraction cannot wrap. The last row's padding must be
    // present too.
    if (bitsAt > size || stride * size_t(h) > size - bitsAt)
        return false;

    // Nothing is written to the caller's arguments before this point, so a false return leaves
    // them as they were.
    pixels.assign(size_t(w) * size_t(h), 0);
    for (int32_t y = 0; y < h; ++y) {
        // For a bottom-up picture of 3 rows, output row 0 comes from stored row 2.
        const int32_t srcRow = topDown ? y : h - 1 - y;
        const unsigned char *row = data + bitsAt + stride * size_t(srcRow);
        uint32_t *out = pixels.data() + size_t(y) * size_t(w);
        for (int32_t x = 0; x < w; ++x) {
            const unsigned char *p = row + size_t(x) * bytesPerPixel;
            // Stored order is blue, green, red; the fourth byte of a 32-bit pixel is dropped and
            // the top byte stays 0.
            out[x] = uint32_t(p[2]) << 16 | uint32_t(p[1]) << 8 | uint32_t(p[0]);
        }
    }
    width = w;
    height = h;
    return true;
}

} // namespace VSTGUI
