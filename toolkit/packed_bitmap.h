// A bitmap file in the packed form the Linux modules embed: the BMP file's bytes, each less the
// byte `distance` bytes before it (one row, or one frame of a picture strip, above), compressed
// as a raw deflate stream (RFC 1951). Packed at build time by resources/embed_bitmaps.cpp with
// zlib; unpacked here by a small decoder of the toolkit's own, so that a plug-in module depends
// on no compression library. The 1x pixels come out byte for byte as the committed files hold
// them.
//
// Layout: "OTPK", the BMP file's size (32-bit little-endian), the distance (32-bit
// little-endian, at least 1), then the deflate stream.
// Threads: [any] throughout: pure functions of their arguments.
#pragma once

#include <cstddef>
#include <vector>

namespace VSTGUI {

// Bytes that begin with the packed form's mark.
bool isPackedBitmap(const unsigned char *data, size_t size);

// The BMP file the packed bytes hold; false, with `bmp` empty, for anything malformed (a bad
// stream, a size it does not fill or exceeds, more than kMaxUnpackedSize).
bool unpackBitmap(const unsigned char *data, size_t size, std::vector<unsigned char> &bmp);

// The deflate stream alone, into exactly `out.size()` bytes; false when it is malformed, ends
// short of them or runs past them.
bool inflateRaw(const unsigned char *data, size_t size, std::vector<unsigned char> &out);

constexpr size_t kPackedHeaderSize = 12;
constexpr size_t kMaxUnpackedSize = size_t(64) << 20;

} // namespace VSTGUI
