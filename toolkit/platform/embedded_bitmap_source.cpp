// platform::loadBitmapResource for backends whose bitmaps are BMP files linked into the module.
#include "toolkit/platform/embedded_bitmap_source.h"

#include "toolkit/bmp_decoder.h"
#include "toolkit/platform/platform.h"

namespace VSTGUI {
namespace platform {

bool loadBitmapResource(int32_t number, int32_t &width, int32_t &height,
                        std::vector<uint32_t> &pixels)
{
    const unsigned char *data = nullptr;
    size_t size = 0;
    if (!findEmbeddedBitmap(number, &data, &size) || !data)
        return false;
    return decodeBmp(data, size, width, height, pixels);
}

} // namespace platform
} // namespace VSTGUI
