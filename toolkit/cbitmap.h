// CBitmap: a picture loaded from the module's bitmap resources by number, reference counted.
// Threads: [ui] throughout.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "toolkit/crect.h"
#include "toolkit/creferencecounter.h"

namespace VSTGUI {

class CDrawContext;

class CBitmap : public CReferenceCounter {
public:
    // [ui] Loads resource number; a number that does not load gives an empty (0 x 0) bitmap.
    explicit CBitmap(int32_t resourceNumber);
    // [ui] A bitmap made from pixels (0x00RRGGBB, top row first), for tests and tools.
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
    const std::vector<uint32_t> &getPixels() const { return pixels; }
    uint32_t getPixel(int32_t x, int32_t y) const
    {
        return pixels[std::size_t(y) * std::size_t(width) + std::size_t(x)];
    }

    // A backend's own copy of the picture (a cairo surface, a GDI bitmap), made on first draw.
    void *nativeHandle = nullptr;
    void (*releaseNative)(void *) = nullptr;

private:
    int32_t resourceNumber = 0;
    int32_t width = 0;
    int32_t height = 0;
    std::vector<uint32_t> pixels;
};

} // namespace VSTGUI
