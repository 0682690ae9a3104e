// CBitmap: pictures from pixels, drawn through the context; the pixels they share.
#include "toolkit/cbitmap.h"

#include <utility>

#include "toolkit/cdrawcontext.h"
#include "toolkit/platform/platform.h"

namespace VSTGUI {

bitmap_pixels::bitmap_pixels(int32_t width, int32_t height, std::vector<uint32_t> decoded)
    : w(width), h(height)
{
    // On success this call also points pixels at the store's copy; a null store leaves the decoded
    // vector to be kept instead.
    store = platform::createPictureStore(width, height, decoded.data(), &pixels);
    if (store)
        return; // decoded goes with this constructor: the store holds the one copy
    owned = std::move(decoded);
    // Taken after the move, so it points into the buffer that owned now holds.
    pixels = owned.data();
}

bitmap_pixels::~bitmap_pixels()
{
    platform::destroyPictureStore(store);
}

CBitmap::CBitmap(int32_t w, int32_t h, std::vector<uint32_t> px)
{
    // A pixel count that does not match leaves the bitmap empty, 0 x 0 with no shared pixels;
    // size_t keeps the product from overflowing int32_t.
    if (w > 0 && h > 0 && px.size() == size_t(w) * size_t(h)) {
        width = w;
        height = h;
        shared = std::make_shared<const bitmap_pixels>(w, h, std::move(px));
    }
}

CBitmap::~CBitmap()
{
    // This bitmap's backend object goes first: it may point into the shared pixels.
    if (nativeHandle && releaseNative)
        releaseNative(nativeHandle);
}

const bitmap_pixels *CBitmap::hiRes()
{
    // One try only: a missing or rejected picture is not looked up again at later calls.
    if (!hiTried) {
        hiTried = true;
        // Resource 130 looks for 10130; a bitmap made from pixels has no loadNumber and skips
        // this.
        if (loadNumber && isLoaded() && resourceNumber > 0)
            hiShared = loadNumber(resourceNumber + kHiResNumberOffset);
        if (hiShared && (hiShared->width() != 2 * width || hiShared->height() != 2 * height))
            hiShared.reset();
    }
    return hiShared.get();
}

void CBitmap::setHiRes(std::vector<uint32_t> px)
{
    // Set even when the pixels are refused, so hiRes never loads a resource over this choice.
    hiTried = true;
    hiShared.reset();
    // A 30 x 20 bitmap needs 60 x 40 = 2400 pixels.
    if (isLoaded() && px.size() == size_t(4) * size_t(width) * size_t(height))
        hiShared = std::make_shared<const bitmap_pixels>(2 * width, 2 * height, std::move(px));
}

void CBitmap::draw(CDrawContext *context, const CRect &rect, const CPoint &offset)
{
    if (context && isLoaded() && !rect.isEmpty())
        context->drawBitmap(*this, rect, offset, false);
}

void CBitmap::drawTransparent(CDrawContext *context, const CRect &rect, const CPoint &offset)
{
    if (context && isLoaded() && !rect.isEmpty())
        context->drawBitmap(*this, rect, offset, true);
}

} // namespace VSTGUI
