// embed_bitmaps.cpp: build tool that writes a C++ source holding the bytes of every BMP file.
//
// Usage: tube_embed_bitmaps <bitmap dir> <output.cpp>
// Each file becomes a string literal (raw printable bytes, octal escapes for the rest), which
// compilers read far faster than a list of numbers; the table follows, in number order.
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
        std::vector<unsigned char> bytes;
        if (!readFile(path, bytes) || bytes.empty()) {
            std::fprintf(stderr, "tube_embed_bitmaps: cannot read %s\n", path.c_str());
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
