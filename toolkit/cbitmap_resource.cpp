// CBitmap's loading by resource number (apart, so that programs that never load by number
// need no resource table).
#include <utility>

#include "toolkit/cbitmap.h"
#include "toolkit/platform/platform.h"

namespace VSTGUI {

CBitmap::CBitmap(int32_t number) : resourceNumber(number)
{
    int32_t w = 0, h = 0;
    std::vector<uint32_t> decoded;
    if (platform::loadBitmapResource(number, w, h, decoded) && w > 0 && h > 0 &&
        decoded.size() == size_t(w) * size_t(h)) {
        width = w;
        height = h;
        pixels = std::move(decoded);
    }
}

} // namespace VSTGUI
