// bitmap_reader.h: a minimal reader of 24-bit uncompressed bottom-up DIBs for the resource tests.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// A decoded picture, 0x00RRGGBB pixels with the top row first.
struct Picture {
    int32_t width = 0;
    int32_t height = 0;
    std::vector<uint32_t> pixels;
    uint32_t at(int32_t x, int32_t y) const
    {
        return pixels[size_t(y) * size_t(width) + size_t(x)];
    }
};

inline uint32_t readLe(const unsigned char *p, int bytes)
{
    uint32_t v = 0;
    for (int i = bytes - 1; i >= 0; --i)
        v = v << 8 | p[i];
    return v;
}

inline size_t rowStride(int32_t width)
{
    return (size_t(width) * 3 + 3) & ~size_t(3);
}

// Decodes a DIB as a bitmap resource holds it: the 40-byte information header, then the rows.
// Returns what is wrong with it, or an empty text.
inline std::string readDib(const unsigned char *p, size_t n, Picture &out)
{
    if (n < 40)
        return "shorter than its information header";
    if (readLe(p, 4) != 40)
        return "information header is not 40 bytes";
    const int32_t width = int32_t(readLe(p + 4, 4));
    const int32_t height = int32_t(readLe(p + 8, 4));
    if (width <= 0 || height <= 0)
        return "not a bottom-up picture of positive size";
    if (readLe(p + 12, 2) != 1 || readLe(p + 14, 2) != 24)
        return "not one plane of 24 bits per pixel";
    if (readLe(p + 16, 4) != 0)
        return "compressed";
    if (readLe(p + 32, 4) != 0)
        return "has a colour table";
    const size_t stride = rowStride(width);
    if (n != 40 + stride * size_t(height))
        return "size does not match rows padded to four bytes";
    out.width = width;
    out.height = height;
    out.pixels.assign(size_t(width) * size_t(height), 0);
    for (int32_t y = 0; y < height; ++y) {
        const unsigned char *row = p + 40 + stride * size_t(height - 1 - y);
        for (int32_t x = 0; x < width; ++x)
            out.pixels[size_t(y) * size_t(width) + size_t(x)] =
                uint32_t(row[3 * x + 2]) << 16 | uint32_t(row[3 * x + 1]) << 8 | row[3 * x];
    }
    return "";
}

// Decodes a whole BMP file: the 14-byte file header, then the DIB right after it.
inline std::string readBmpFile(const unsigned char *p, size_t n, Picture &out)
{
    if (n < 54 || p[0] != 'B' || p[1] != 'M')
        return "no BM file header";
    if (readLe(p + 2, 4) != n)
        return "file header gives the wrong file size";
    if (readLe(p + 10, 4) != 54)
        return "pixels do not follow the headers";
    return readDib(p + 14, n - 14, out);
}
