// The table of BMP files linked into the module, where the Linux and null backends find bitmaps.
// Threads: [any] throughout: pure functions of their arguments and constant data.
#pragma once

#include <cstddef>
#include <cstdint>

// The bytes of the BMP file of bitmap number; false when the module holds no such bitmap.
// Defined by the module that links the toolkit (its resources), not by the toolkit.
bool findEmbeddedBitmap(int32_t number, const unsigned char **data, size_t *size);
