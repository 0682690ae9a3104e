// embedded_bitmaps.h: the BMP files linked into the Linux module, looked up by resource number.
#pragma once

#include <cstddef>
#include <cstdint>

// [any] Gives the whole BMP file (starting with "BM") of a bitmap number and returns true, or
// returns false for a number the module does not hold (and always on Windows, where bitmaps are
// module resources instead).
bool findEmbeddedBitmap(int32_t number, const unsigned char **data, size_t *size);
