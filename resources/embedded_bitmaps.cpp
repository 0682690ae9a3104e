// embedded_bitmaps.cpp: the lookup of a bitmap number in the table of linked-in BMP files.
#include "toolkit/platform/embedded_bitmap_source.h"

#include "resources/embedded_bitmap_table.h"

// [any]
bool findEmbeddedBitmap(int32_t number, const unsigned char **data, size_t *size)
{
    for (size_t i = 0; i < kEmbeddedBitmapCount; ++i) {
        if (kEmbeddedBitmaps[i].number == number) {
            *data = kEmbeddedBitmaps[i].data;
            *size = kEmbeddedBitmaps[i].size;
            return true;
        }
    }
    return false;
}
