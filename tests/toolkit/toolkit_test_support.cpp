// Test doubles for the toolkit tests, and the test module's embedded bitmap table.
#include "tests/toolkit/toolkit_test_support.h"

#include <cstdio>
#include <map>

#include "toolkit/platform/embedded_bitmap_source.h"
#include "toolkit/platform/platform.h"

namespace toolkit_test {

namespace {

// Builds the bitmaps and recording objects that the toolkit tests run on. Pictures are 0xRRGGBB
// values, top row first; makeBmp turns them into BMP bytes, table() keeps three such files, and
// findEmbeddedBitmap hands out pointers into them. Rig ties effect, editor, frame and listener to
// one log, so host edit calls and control changes can be checked in the order they came.
void put16(std::vector<unsigned char> &b, uint32_t v)
{
    b.push_back(uint8_t(v));
    b.push_back(uint8_t(v >> 8));
}
void put32(std::vector<unsigned char> &b, uint32_t v)
{
    put16(b, v & 0xFFFF);
    put16(b, v >> 16);
}

std::vector<uint32_t> fill(int32_t w, int32_t h, uint32_t rgb)
{
    return std::vector<uint32_t>(size_t(w) * size_t(h), rgb);
}

// The map is built on the first call and not changed afterwards, so pointers into its vectors stay
// good between lookups.
const std::map<int32_t, std::vector<unsigned char>> &table()
{
    static const std::map<int32_t, std::vector<unsigned char>> files = [] {
        std::map<int32_t, std::vector<unsigned char>> t;
        std::vector<uint32_t> bg = fill(120, 80, kBackgroundColor);
        // Index 845 is row 7, column 5. The mark is off centre, so flipped rows would move it to
        // row 72.
        bg[7 * 120 + 5] = kMarkColor;
        t[kBitmapBackground] = makeBmp(120, 80, bg);
        std::vector<uint32_t> two = fill(20, 40, kOffColor);
        // Starts at pixel 400, the first of row 20, so the lower frame is the on colour.
        for (size_t i = 20 * 20; i < two.size(); ++i)
            two[i] = kOnColor;
        t[kBitmapTwoFrames] = makeBmp(20, 40, two);
        std::vector<unsigned char> cut = makeBmp(30, 30, fill(30, 30, 0x112233));
        // The whole file has 54 + 92 * 30 = 2814 bytes. The 1407 kept still hold complete headers,
        // which promise 2760 pixel bytes where 1353 follow.
        cut.resize(cut.size() / 2);
        t[kBitmapTruncated] = cut;
        return t;
    }();
    return files;
}

} // namespace

RecordingEffect::RecordingEffect(EventLog &log)
    : AudioEffect(test_support::recording_host::callback, 1, 6)
{
    host.logEditsTo(log);
}

CFrame *TestEditor::makeFrame(const CRect &size, void *parent)
{
    frame = new CFrame(size, parent, this);
    return frame;
}

void RecordingListener::valueChanged(VSTGUI::CDrawContext *, VSTGUI::CControl *control)
{
    char text[64];
    std::snprintf(text, sizeof(text), "changed %d %g", int(control->getTag()),
                  double(control->getValue()));
    log.push_back(text);
    values.push_back(control->getValue());
}

// Members are built in declaration order, each from earlier ones. The log comes first and goes
// last because effect and listener refer to it.
Rig::Rig(const CRect &frameSize)
    : effect(new RecordingEffect(log)), editor(new TestEditor(effect.get())),
      frame(editor->makeFrame(frameSize)), listener(log)
{
}

Rig::~Rig() = default;

VSTGUI::CBitmap *solidBitmap(int32_t width, int32_t height, uint32_t rgb)
{
    return new VSTGUI::CBitmap(width, height, fill(width, height, rgb));
}

VSTGUI::CBitmap *framesBitmap(int32_t width, int32_t frameHeight,
                              const std::vector<uint32_t> &colors)
{
    std::vector<uint32_t> px;
    for (uint32_t c : colors)
        px.insert(px.end(), size_t(width) * size_t(frameHeight), c);
    return new VSTGUI::CBitmap(width, frameHeight * int32_t(colors.size()), px);
}

std::vector<unsigned char> makeBmp(int32_t width, int32_t height,
                                   const std::vector<uint32_t> &pixels, bool fileHeader)
{
    // Rows are padded to a multiple of four bytes: width 30 needs 90 and takes 92, width 20 needs
    // 60 and stays at 60.
    const uint32_t stride = (uint32_t(width) * 3 + 3) & ~3u;
    const uint32_t imageSize = stride * uint32_t(height);
    std::vector<unsigned char> b;
    if (fileHeader) {
        b.push_back('B');
        b.push_back('M');
        put32(b, 14 + 40 + imageSize);
        put32(b, 0);
        put32(b, 14 + 40);
    }
    put32(b, 40);
    put32(b, uint32_t(width));
    // A positive height declares the rows bottom-up, so the loop below must start at the last row.
    put32(b, uint32_t(height));
    put16(b, 1);
    put16(b, 24);
    put32(b, 0);
    put32(b, imageSize);
    put32(b, 2835);
    put32(b, 2835);
    put32(b, 0);
    put32(b, 0);
    for (int32_t y = height - 1; y >= 0; --y) {
        for (int32_t x = 0; x < width; ++x) {
            const uint32_t p = pixels[size_t(y) * size_t(width) + size_t(x)];
            // The low byte goes first, giving the blue, green, red order of the format.
            b.push_back(uint8_t(p));
            b.push_back(uint8_t(p >> 8));
            b.push_back(uint8_t(p >> 16));
        }
        for (uint32_t pad = uint32_t(width) * 3; pad < stride; ++pad)
            b.push_back(0);
    }
    return b;
}

void script(const std::vector<Mouse> &states)
{
    VSTGUI::null_platform::setMouseScript(states);
}

uint32_t pixel(VSTGUI::CDrawContext *context, int32_t x, int32_t y)
{
    return VSTGUI::platform::offscreenPixel(context, x, y);
}

} // namespace toolkit_test

// The test module's resources: a few generated BMP files.
bool findEmbeddedBitmap(int32_t number, const unsigned char **data, size_t *size)
{
    // An unknown number leaves data and size untouched. The bytes belong to the table, so the
    // caller must not free them.
    const auto &files = toolkit_test::table();
    auto it = files.find(number);
    if (it == files.end())
        return false;
    *data = it->second.data();
    *size = it->second.size();
    return true;
}
