// decodeBmp: a dependency-free reader of uncompressed 24-bit (and 32-bit) Windows bitmaps.
// Threads: [any] throughout: pure functions of their arguments and constant data.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace VSTGUI {

// Decodes a BMP file (with its 14-byte "BM" header) or a bare DIB (starting with the 40-byte
// information header, as Windows resources hold it): uncompressed, 24 or 32 bits per pixel,
// rows bottom-up (or top-down for a negative height), each row padded to 4 bytes. Fills
// pixels as 0x00RRGGBB, top row first; false for anything else or for truncated data.
bool decodeBmp(const unsigned char *data, size_t size, int32_t &width, int32_t &height,
               std::vector<uint32_t> &pixels);

} // namespace VSTGUI
