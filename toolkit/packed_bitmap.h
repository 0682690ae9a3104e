// A bitmap file in the packed form the modules embed: the BMP file's bytes less a prediction of
// each, compressed as a raw deflate stream (RFC 1951). Packed at build time by
// resources/embed_bitmaps.cpp with zlib; unpacked here by a small decoder of the toolkit's own,
// so that a plug-in module depends on no compression library. The pixels come out byte for byte
// as the BMP files hold them.
//
// Layout: "OTPK", the BMP file's size (32-bit little-endian), the predictor (32-bit
// little-endian: its kind in the top byte, its argument in the lower three), then the deflate
// stream of the differences (each byte less its prediction, modulo 256). The predictors:
// - kind 0, a distance d in bytes: each byte predicted by the byte d before it (one row, or one
//   frame of a picture strip, above); none for d = 0.
// - kind 1, a frame height f in rows: a strip of n >= 2 frames of f rows, each byte of the first
//   frame predicted by the byte one row above it (the top row by 0), the last frame's by the
//   first frame's, and each frame k between by the blend of the first and the last,
//   first + (last - first) * k / (n - 1), rounded half up (kBlend below). A strip of a glow
//   that grows by added light, drawn as such a blend, costs two frames. The file's 54-byte
//   header is its own difference.
// Threads: [any] throughout: pure functions of their arguments.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace VSTGUI {

// Bytes that begin with the packed form's mark.
bool isPackedBitmap(const unsigned char *data, size_t size);

// The BMP file the packed bytes hold; false, with `bmp` empty, for anything malformed (a bad
// stream, a size it does not fill or exceeds, more than kMaxUnpackedSize, a predictor that does
// not fit the file).
bool unpackBitmap(const unsigned char *data, size_t size, std::vector<unsigned char> &bmp);

// The deflate stream alone, into exactly `out.size()` bytes; false when it is malformed, ends
// short of them or runs past them.
bool inflateRaw(const unsigned char *data, size_t size, std::vector<unsigned char> &out);

constexpr size_t kPackedHeaderSize = 12;
constexpr uint32_t kPredictByDistance = 0;   // kind 0
constexpr uint32_t kPredictByFrameBlend = 1; // kind 1
constexpr size_t kBmpHeaderSize = 54;        // file and information headers of a BMP file

// The blend of channel values a and b at step k of n: a + (b - a) * k / n, rounded half up.
constexpr int blendStep(int a, int b, int k, int n)
{
    return a + ((2 * (b - a) * k + n) / (2 * n) -
                (((2 * (b - a) * k + n) % (2 * n) != 0 && 2 * (b - a) * k + n < 0) ? 1 : 0));
}
constexpr size_t kMaxUnpackedSize = size_t(64) << 20;

} // namespace VSTGUI
