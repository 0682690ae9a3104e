// CBitmap: a picture loaded from the module's bitmap resources by number, reference counted.
// Threads: [ui] throughout. A host may run the editors of different instances on different
// threads: the pixels their CBitmaps share are read on all of them at once.
//
// The pixels of a resource number are decoded once per process and shared by every CBitmap of
// that number (each editor makes its own, on its own thread); they go when the last of those
// CBitmaps does. There is one copy of them: in the drawing backend's own store where it keeps
// pictures in one (a GDI DIB section), in plain memory that the backend draws from otherwise
// (cairo).
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "toolkit/crect.h"
#include "toolkit/creferencecounter.h"

namespace VSTGUI {

class CDrawContext;

// The pixels of one picture, 0x00RRGGBB, top row first, rows without padding. Made once and
// never changed after, so that every editor's thread may read them while the others do.
class bitmap_pixels {
public:
    // Keeps width x height pixels (decoded holds exactly that many): in the drawing
    // backend's store when it has one (decoded is then let go), in decoded itself otherwise.
    bitmap_pixels(int32_t width, int32_t height, std::vector<uint32_t> decoded);
    ~bitmap_pixels();
    bitmap_pixels(const bitmap_pixels &) = delete;
    bitmap_pixels &operator=(const bitmap_pixels &) = delete;

    int32_t width() const { return w; }
    int32_t height() const { return h; }
    const uint32_t *data() const { return pixels; }
    // The drawing backend's object that holds the pixels (a DIB section), or null.
    void *backendStore() const { return store; }

private:
    int32_t w = 0;
    int32_t h = 0;
    std::vector<uint32_t> owned; // the pixels when the backend has no store
    const uint32_t *pixels = nullptr;
    void *store = nullptr;
};

// A read-only view of a picture's pixels.
struct pixel_span {
    const uint32_t *first = nullptr;
    size_t count = 0;

    const uint32_t *begin() const { return first; }
    const uint32_t *end() const { return first + count; }
    const uint32_t *data() const { return first; }
    size_t size() const { return count; }
    bool empty() const { return count == 0; }
    uint32_t operator[](size_t i) const { return first[i]; }
};

class CBitmap : public CReferenceCounter {
public:
    // The 2x picture of resource number N is resource N + kHiResNumberOffset: twice the width
    // and twice the height, the same picture drawn at twice the resolution.
    static constexpr int32_t kHiResNumberOffset = 10000;

    // Loads resource number, decoding it only if no other CBitmap of that number is left
    // (editors on several threads may load at once); a number that does not load gives an
    // empty (0 x 0) bitmap.
    explicit CBitmap(int32_t resourceNumber);
    // A bitmap made from pixels (0x00RRGGBB, top row first), for tests and tools; its
    // pixels are its own.
    CBitmap(int32_t width, int32_t height, std::vector<uint32_t> pixels);
    ~CBitmap() override;

    int32_t getWidth() const { return width; }
    int32_t getHeight() const { return height; }
    int32_t getResourceNumber() const { return resourceNumber; }
    bool isLoaded() const { return width > 0 && height > 0; }

    // Copies a rect-sized region from offset into rect, opaque.
    void draw(CDrawContext *context, const CRect &rect, const CPoint &offset = CPoint(0, 0));
    // The same, leaving out pixels of pure white (slider handles).
    void drawTransparent(CDrawContext *context, const CRect &rect,
                         const CPoint &offset = CPoint(0, 0));

    // Pixels as 0x00RRGGBB, top row first; empty for an empty bitmap.
    pixel_span getPixels() const
    {
        return shared ? pixel_span{shared->data(), size_t(width) * size_t(height)} : pixel_span{};
    }
    uint32_t getPixel(int32_t x, int32_t y) const
    {
        return shared->data()[size_t(y) * size_t(width) + size_t(x)];
    }
    // The pixels this bitmap shares with the others of its number; null for an empty bitmap.
    const bitmap_pixels *sharedPixels() const { return shared.get(); }

    // [ui] The 2x picture that a context above scale 1 draws from: resource number +
    // kHiResNumberOffset, loaded (and shared, as the 1x pixels are) at the first call; null
    // when there is none or it is not exactly twice this bitmap's size (the 1x picture is
    // then drawn scaled).
    const bitmap_pixels *hiRes();
    // A 2x picture from pixels, for tests and tools (2 x width by 2 x height of them).
    void setHiRes(std::vector<uint32_t> pixels);

    // This bitmap's own backend object for drawing the shared pixels (a cairo surface over
    // them, the backend's store itself), made on first draw.
    void *nativeHandle = nullptr;
    void (*releaseNative)(void *) = nullptr;

private:
    int32_t resourceNumber = 0;
    int32_t width = 0;
    int32_t height = 0;
    std::shared_ptr<const bitmap_pixels> shared;
    std::shared_ptr<const bitmap_pixels> hiShared; // the 2x picture, once loaded
    bool hiTried = false;                          // hiRes looked for it already
    // Loads a resource number's shared pixels (set by the constructor by number).
    std::shared_ptr<const bitmap_pixels> (*loadNumber)(int32_t) = nullptr;
};

} // namespace VSTGUI
