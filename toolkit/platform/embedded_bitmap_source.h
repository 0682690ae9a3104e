// The table of BMP files linked into the module, where the Linux and null backends find bitmaps.
// Threads: [any] throughout: pure functions of their arguments and constant data.
#pragma once

#include <cstddef>
#include <cstdint>

// [any] Gives the whole BMP file (starting with "BM"), or that file in its packed form
// (toolkit/packed_bitmap.h, as the plug-in's modules hold them), of a bitmap number and returns
// true, or returns false for a number the module does not hold (and always on Windows, where
// bitmaps are module resources instead). Defined by the module that links the toolkit, not by the
// toolkit: the plug-in's resources (resources/embedded_bitmaps.cpp,
// resources/no_embedded_bitmaps.cpp) or a test's own table.
bool findEmbeddedBitmap(int32_t number, const unsigned char **data, size_t *size);
