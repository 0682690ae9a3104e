// CBitmap's loading by resource number (apart, so that programs that never load by number
// need no resource table): each number is decoded once and shared while any CBitmap holds it.
#include <map>
#include <mutex>
#include <utility>

#include "toolkit/cbitmap.h"
#include "toolkit/platform/platform.h"

namespace VSTGUI {

namespace {

// The pictures that some CBitmap still holds, by number. A CBitmap that goes never comes
// here: the last one frees the pixels, and the next load of the number decodes again.
struct bitmap_cache {
    std::mutex lock;
    std::map<int32_t, std::weak_ptr<const bitmap_pixels>> byNumber;
};

bitmap_cache &cache()
{
    static bitmap_cache shared;
    return shared;
}

// The shared pixels of a number, decoded unless some CBitmap still holds them; null when the
// number does not load.
std::shared_ptr<const bitmap_pixels> loadShared(int32_t number)
{
    bitmap_cache &c = cache();
    // Held while decoding, so that editors opening at once on several threads decode once.
    std::lock_guard<std::mutex> hold(c.lock);
    std::shared_ptr<const bitmap_pixels> pixels;
    auto found = c.byNumber.find(number);
    if (found != c.byNumber.end())
        pixels = found->second.lock();
    if (!pixels) {
        int32_t w = 0, h = 0;
        std::vector<uint32_t> decoded;
        if (!platform::loadBitmapResource(number, w, h, decoded) || w <= 0 || h <= 0 ||
            decoded.size() != size_t(w) * size_t(h))
            return nullptr;
        pixels = std::make_shared<const bitmap_pixels>(w, h, std::move(decoded));
        c.byNumber[number] = pixels;
    }
    return pixels;
}

} // namespace

CBitmap::CBitmap(int32_t number) : resourceNumber(number), loadNumber(loadShared)
{
    shared = loadShared(number);
    if (!shared)
        return;
    width = shared->width();
    height = shared->height();
}

} // namespace VSTGUI
