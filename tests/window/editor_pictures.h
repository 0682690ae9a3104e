// editor_pictures: where the editor's controls are, and pictures of the window compared with the
// artwork, for the window tests on both systems.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

namespace editor_pictures {

// Where the controls are (window pixels: left, top, right, bottom).
struct box {
    const char *name;
    int left, top, right, bottom;
    int width() const { return right - left; }
    int height() const { return bottom - top; }
};

constexpr box kInputSlider{"input slider", 69, 166, 96, 334};
constexpr box kInputReadout{"input readout", 44, 135, 94, 150};
constexpr box kInputMeter{"input meter", 47, 161, 69, 335};
constexpr box kVoicingKeys{"voicing keys", 184, 303, 336, 324};
constexpr box kVKey{"V key", 184, 303, 230, 324};
constexpr box kCKey{"C key", 260, 303, 306, 324};
constexpr box kLevellingKey{"levelling key", 47, 373, 93, 394};
constexpr box kDriveSlider{"drive slider", 149, 350, 298, 372};
constexpr box kDriveReadout{"drive readout", 306, 350, 350, 365};
constexpr box kValve{"valve strip", 165, 90, 325, 290};
constexpr box kOutputSlider{"output slider", 398, 166, 425, 334};
constexpr box kOutputReadout{"output readout", 397, 135, 447, 150};
constexpr box kOutputMeter{"output meter", 425, 161, 447, 335};
constexpr box kClipLamp{"clip lamp", 410, 105, 434, 129};

constexpr int kStripFrameHeight = 200;
constexpr int kStripFrames = 32;

// The path of bitmap file number; each test program says where its copy of the artwork is.
std::string artworkPath(int number);

struct picture {
    int width = 0;
    int height = 0;
    std::vector<uint32_t> pixels; // 0x00RRGGBB, top row first
    uint32_t at(int x, int y) const { return pixels[size_t(y) * width + x]; }
};

inline uint32_t le(const unsigned char *p, int bytes)
{
    uint32_t v = 0;
    for (int i = bytes - 1; i >= 0; --i)
        v = v << 8 | p[i];
    return v;
}

// Decodes an uncompressed 24-bit BMP file (the format of the artwork); empty on failure.
inline picture readBmp(const std::string &path)
{
    std::ifstream f(path, std::ios::binary);
    std::vector<unsigned char> d((std::istreambuf_iterator<char>(f)), {});
    picture p;
    if (d.size() < 54 || d[0] != 'B' || d[1] != 'M' || le(&d[28], 2) != 24 || le(&d[30], 4) != 0)
        return p;
    const uint32_t offset = le(&d[10], 4);
    const int32_t w = static_cast<int32_t>(le(&d[18], 4));
    const int32_t h = static_cast<int32_t>(le(&d[22], 4));
    const bool bottomUp = h > 0;
    const int rows = bottomUp ? h : -h;
    const size_t stride = (size_t(w) * 3 + 3) & ~size_t(3);
    if (w <= 0 || rows <= 0 || offset + stride * rows > d.size())
        return p;
    p.width = w;
    p.height = rows;
    p.pixels.resize(size_t(w) * rows);
    for (int y = 0; y < rows; ++y) {
        const unsigned char *row = &d[offset + stride * (bottomUp ? rows - 1 - y : y)];
        for (int x = 0; x < w; ++x)
            p.pixels[size_t(y) * w + x] =
                uint32_t(row[3 * x + 2]) << 16 | uint32_t(row[3 * x + 1]) << 8 | row[3 * x];
    }
    return p;
}

// The artwork, read once from artworkPath (defined by each test program).
inline const picture &artwork(int number)
{
    static std::vector<std::pair<int, picture>> loaded;
    for (const auto &entry : loaded)
        if (entry.first == number)
            return entry.second;
    loaded.emplace_back(number, readBmp(artworkPath(number)));
    return loaded.back().second;
}

inline std::string hex(uint32_t rgb)
{
    char s[16];
    std::snprintf(s, sizeof s, "#%06x", unsigned(rgb));
    return s;
}

// The shot's pixels in the box equal the reference's pixels from (refX, refY) on.
inline testing::AssertionResult shows(const picture &shot, const box &b, const picture &ref,
                                      int refX, int refY, const std::string &what)
{
    if (shot.width < b.right || shot.height < b.bottom)
        return testing::AssertionFailure() << "no picture of the window";
    if (ref.width < refX + b.width() || ref.height < refY + b.height())
        return testing::AssertionFailure() << what << ": the reference picture is missing";
    long differing = 0;
    std::string first;
    for (int y = 0; y < b.height(); ++y)
        for (int x = 0; x < b.width(); ++x) {
            const uint32_t seen = shot.at(b.left + x, b.top + y);
            const uint32_t want = ref.at(refX + x, refY + y);
            if (seen != want && differing++ == 0)
                first = "at (" + std::to_string(b.left + x) + ", " + std::to_string(b.top + y) +
                        ") " + hex(seen) + " instead of " + hex(want);
        }
    if (differing == 0)
        return testing::AssertionSuccess();
    return testing::AssertionFailure()
           << b.name << " does not show " << what << ": " << differing << " of "
           << b.width() * b.height() << " pixels differ, first " << first;
}

inline testing::AssertionResult showsBackground(const picture &shot, const box &b)
{
    return shows(shot, b, artwork(3001), b.left, b.top, "the background");
}

// The strip frame that the valve box shows, or -1 when it shows none of them.
inline int stripFrameShown(const picture &shot, int strip)
{
    for (int frame = 0; frame < kStripFrames; ++frame)
        if (shows(shot, kValve, artwork(strip), 0, frame * kStripFrameHeight, ""))
            return frame;
    return -1;
}

inline int expectedFrame(float drive)
{
    return std::min(kStripFrames - 1, static_cast<int>(kStripFrames * drive));
}

inline std::vector<uint32_t> pixelsIn(const picture &shot, const box &b)
{
    std::vector<uint32_t> v;
    if (shot.width < b.right || shot.height < b.bottom)
        return v;
    for (int y = b.top; y < b.bottom; ++y)
        for (int x = b.left; x < b.right; ++x)
            v.push_back(shot.at(x, y));
    return v;
}

// Pixels of a readout's white text (anti-aliased edges included down to a light grey).
inline long textPixels(const picture &shot, const box &b)
{
    long n = 0;
    for (uint32_t p : pixelsIn(shot, b))
        n += (p >> 16 & 0xff) >= 200 && (p >> 8 & 0xff) >= 200 && (p & 0xff) >= 200;
    return n;
}

} // namespace editor_pictures
