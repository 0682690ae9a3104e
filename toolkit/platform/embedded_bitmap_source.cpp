// platform::loadBitmapResource for backends whose bitmaps are BMP files linked into the module.
#include "toolkit/platform/embedded_bitmap_source.h"

#include "toolkit/bmp_decoder.h"
#include "toolkit/packed_bitmap.h"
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
    // The plug-in's modules hold their files packed; a table of plain BMP files serves as well.
    if (isPackedBitmap(data, size)) {
        std::vector<unsigned char> bmp;
        return unpackBitmap(data, size, bmp) &&
               decodeBmp(bmp.data(), bmp.size(), width, height, pixels);
    }
    return decodeBmp(data, size, width, height, pixels);
}

} // namespace platform
} // namespace VSTGUI
