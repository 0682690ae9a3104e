// no_embedded_bitmaps.cpp: the lookup on Windows, where the bitmaps are module resources.
#include "toolkit/platform/embedded_bitmap_source.h"

// [any]
bool findEmbeddedBitmap(int32_t, const unsigned char **, size_t *)
{
    return false;
}
