// embed_bitmaps.cpp: build tool that writes a C++ source holding every BMP file, packed.
//
// Usage: tube_embed_bitmaps <bitmap dir> <output.cpp>
// Each file is packed (toolkit/packed_bitmap.h: its bytes less the bytes one row or one frame
// above, whichever packs smaller, deflated by zlib at its best) and becomes a string literal
// (raw printable bytes, octal escapes for the rest), which compilers read far faster than a
// list of numbers; the table follows, in number order. The module unpacks a file when an
// editor first asks for its bitmap.
#include <zlib.h>

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "resources/bitmap_ids.h"

namespace {

bool readFile(const std::string &path, std::vector<unsigned char> &bytes)
{
    FILE *f = std::fopen(path.c_str(), "rb");
    if (!f)
        return false;
    unsigned char buffer[65536];
    size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, f)) > 0)
        bytes.insert(bytes.end(), buffer, buffer + n);
    const bool ok = !std::ferror(f);
    std::fclose(f);
    return ok;
}

void writeLiteral(FILE *out, const std::vector<unsigned char> &bytes)
{
    constexpr size_t kBytesPerLine = 96;
    for (size_t i = 0; i < bytes.size(); i += kBytesPerLine) {
        std::fputs("    \"", out);
        for (size_t j = i; j < bytes.size() && j < i + kBytesPerLine; ++j) {
            const unsigned char b = bytes[j];
            // Three-digit octal escapes never swallow a following digit.
            if (b >= 0x20 && b < 0x7F && b != '"' && b != '\\' && b != '?')
                std::fputc(b, out);
            else
                std::fprintf(out, "\\%03o", b);
        }
        std::fputs("\"\n", out);
    }
}

uint32_t readLe32(const std::vector<unsigned char> &b, size_t at)
{
    return at + 4 > b.size() ? 0
                             : uint32_t(b[at]) | uint32_t(b[at + 1]) << 8 |
                                   uint32_t(b[at + 2]) << 16 | uint32_t(b[at + 3]) << 24;
}

void putLe32(std::vector<unsigned char> &b, uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        b.push_back(static_cast<unsigned char>(v >> (8 * i)));
}

// A raw deflate stream (no zlib header) of the bytes, at zlib's best compression.
bool deflateRaw(const std::vector<unsigned char> &in, std::vector<unsigned char> &out)
{
    z_stream z = {};
    if (deflateInit2(&z, Z_BEST_COMPRESSION, Z_DEFLATED, -15, 9, Z_DEFAULT_STRATEGY) != Z_OK)
        return false;
    out.resize(deflateBound(&z, uLong(in.size())));
    z.next_in = const_cast<Bytef *>(in.data());
    z.avail_in = uInt(in.size());
    z.next_out = out.data();
    z.avail_out = uInt(out.size());
    const int result = deflate(&z, Z_FINISH);
    out.resize(z.total_out);
    deflateEnd(&z);
    return result == Z_STREAM_END;
}

// The packed form of a BMP file: of the byte distances one row and one frame (of the strips'
// 200-pixel frames, or the 21- and 24-pixel ones of the keys and the lamp) above, the one that
// packs smallest.
bool pack(const std::vector<unsigned char> &bmp, std::vector<unsigned char> &packed)
{
    const int32_t width = int32_t(readLe32(bmp, 18));
    const size_t stride = (size_t(width) * 3 + 3) & ~size_t(3);
    packed.clear();
    for (size_t rows : {1, 21, 24, 200}) {
        const size_t distance = rows * stride;
        if (distance == 0 || distance >= bmp.size())
            continue;
        std::vector<unsigned char> delta(bmp);
        for (size_t i = distance; i < bmp.size(); ++i)
            delta[i] = static_cast<unsigned char>(bmp[i] - bmp[i - distance]);
        std::vector<unsigned char> stream;
        if (!deflateRaw(delta, stream))
            return false;
        if (packed.empty() || stream.size() + 12 < packed.size()) {
            packed.assign({'O', 'T', 'P', 'K'});
            putLe32(packed, uint32_t(bmp.size()));
            putLe32(packed, uint32_t(distance));
            packed.insert(packed.end(), stream.begin(), stream.end());
        }
    }
    return !packed.empty();
}

} // namespace

// [ui]
int main(int argc, char **argv)
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: %s <bitmap dir> <output.cpp>\n", argv[0]);
        return 2;
    }
    const std::string dir = argv[1];
    const std::string outPath = argv[2];
    const std::string tmpPath = outPath + ".tmp";
    FILE *out = std::fopen(tmpPath.c_str(), "w");
    if (!out) {
        std::fprintf(stderr, "tube_embed_bitmaps: cannot write %s\n", tmpPath.c_str());
        return 1;
    }
    std::fputs("// Written by tube_embed_bitmaps from the BMP files; do not edit.\n"
               "#include \"resources/embedded_bitmap_table.h\"\n\nnamespace {\n\n",
               out);
    std::vector<size_t> sizes;
    for (int32_t number : kAllBitmaps) {
        const std::string path = dir + "/" + std::to_string(number) + ".bmp";
        std::vector<unsigned char> file, bytes;
        if (!readFile(path, file) || file.empty() || !pack(file, bytes)) {
            std::fprintf(stderr, "tube_embed_bitmaps: cannot read or pack %s\n", path.c_str());
            std::fclose(out);
            std::remove(tmpPath.c_str());
            return 1;
        }
        // One byte more than the file for the literal's terminating zero.
        std::fprintf(out, "const unsigned char bmp%d[%zu] =\n", int(number), bytes.size() + 1);
        writeLiteral(out, bytes);
        std::fputs(";\n\n", out);
        sizes.push_back(bytes.size());
    }
    std::fputs("} // namespace\n\nconst EmbeddedBitmap kEmbeddedBitmaps[] = {\n", out);
    for (int i = 0; i < kBitmapCount; ++i)
        std::fprintf(out, "    {%d, bmp%d, %zu},\n", int(kAllBitmaps[i]), int(kAllBitmaps[i]),
                     sizes[size_t(i)]);
    std::fprintf(out, "};\n\nconst size_t kEmbeddedBitmapCount = %d;\n", kBitmapCount);
    const bool ok = !std::ferror(out);
    if (std::fclose(out) != 0 || !ok || std::rename(tmpPath.c_str(), outPath.c_str()) != 0) {
        std::fprintf(stderr, "tube_embed_bitmaps: cannot write %s\n", outPath.c_str());
        std::remove(tmpPath.c_str());
        return 1;
    }
    return 0;
}
