// module_dib_embedded.cpp: the module's bitmaps on Linux, from the linked-in BMP files.
#include "tests/resources/bitmap_table.h"
#include "toolkit/platform/embedded_bitmap_source.h"

bool loadModuleDib(int32_t number, std::vector<unsigned char> &dib)
{
    const unsigned char *data = nullptr;
    size_t size = 0;
    if (!findEmbeddedBitmap(number, &data, &size) || size < 14)
        return false;
    dib.assign(data + 14, data + size);
    return true;
}
