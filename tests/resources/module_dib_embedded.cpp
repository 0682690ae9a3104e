// module_dib_embedded.cpp: the module's bitmaps on Linux, from the linked-in BMP files, unpacked.
#include "tests/resources/bitmap_table.h"
#include "toolkit/packed_bitmap.h"
#include "toolkit/platform/embedded_bitmap_source.h"

bool loadModuleDib(int32_t number, std::vector<unsigned char> &dib)
{
    const unsigned char *data = nullptr;
    size_t size = 0;
    std::vector<unsigned char> file;
    if (!findEmbeddedBitmap(number, &data, &size) || !VSTGUI::unpackBitmap(data, size, file) ||
        file.size() < 14)
        return false;
    dib.assign(file.begin() + 14, file.end());
    return true;
}
