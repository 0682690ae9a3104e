// embedded_bitmap_table.h: the generated table behind findEmbeddedBitmap.
#pragma once

#include <cstddef>
#include <cstdint>

struct EmbeddedBitmap {
    int32_t number;
    const unsigned char *data;
    size_t size;
};

// Defined in the source that the build writes from the BMP files, in ascending number order.
extern const EmbeddedBitmap kEmbeddedBitmaps[];
extern const size_t kEmbeddedBitmapCount;
