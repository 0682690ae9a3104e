// embed_bitmaps.cpp: build tool that writes a C++ source holding every BMP file, packed.
//
// Usage: tube_embed_bitmaps cpp|rc|rc-2x <bitmap dir> <output>
// Each file (<number>.bmp, and the picture at twice the size in 2x/<number>.bmp) is packed
// (toolkit/packed_bitmap.h: its bytes less their prediction by whichever predictor packs it
// smallest, deflated by zlib at its best) and checked by unpacking it with the module's own
// decoder. "cpp" writes a C++ source in which each becomes a string literal (raw printable
// bytes, octal escapes for the rest, which compilers read far faster than a list of numbers),
// then the table, in number order; "rc" and "rc-2x" write a resource script that names one
// packed file per bitmap as RCDATA (the files beside it). The module unpacks a file when an
// editor first asks for its bitmap.
#include <zlib.h>

#include <cstdint>
#include <cstdio>
#include <future>
#include <string>
#include <vector>

#include "resources/bitmap_ids.h"
#include "toolkit/packed_bitmap.h"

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

void putPredictor(std::vector<unsigned char> &b, uint32_t kind, uint32_t argument)
{
    putLe32(b, kind << 24 | argument);
}

// The bytes less their prediction by the byte `distance` before each (toolkit/packed_bitmap.h).
std::vector<unsigned char> byDistance(const std::vector<unsigned char> &bmp, size_t distance)
{
    std::vector<unsigned char> delta(bmp);
    if (distance > 0)
        for (size_t i = distance; i < bmp.size(); ++i)
            delta[i] = static_cast<unsigned char>(bmp[i] - bmp[i - distance]);
    return delta;
}

// The bytes less their prediction as a strip of frames `rows` high: the first frame by the row
// above, the last by the first, the frames between by the blend of the two.
std::vector<unsigned char> byFrameBlend(const std::vector<unsigned char> &bmp, int32_t height,
                                        size_t stride, uint32_t rows)
{
    std::vector<unsigned char> delta(bmp);
    const int frames = int(uint32_t(height) / rows);
    const auto at = [&](int k, uint32_t r) {
        return size_t(VSTGUI::kBmpHeaderSize) +
               stride * (size_t(height) - 1 - size_t(k) * rows - r);
    };
    for (int k = 0; k < frames; ++k) {
        for (uint32_t r = 0; r < rows; ++r) {
            for (size_t i = 0; i < stride; ++i) {
                int prediction = 0;
                if (k == 0)
                    prediction = r == 0 ? 0 : bmp[at(0, r - 1) + i];
                else if (k == frames - 1)
                    prediction = bmp[at(0, r) + i];
                else
                    prediction = VSTGUI::blendStep(bmp[at(0, r) + i], bmp[at(frames - 1, r) + i], k,
                                                   frames - 1);
                delta[at(k, r) + i] = static_cast<unsigned char>(bmp[at(k, r) + i] - prediction);
            }
        }
    }
    return delta;
}

// The packed form of a BMP file: of the predictors that fit it (none; the row above; a frame
// above, or the blend of a strip's first and last frame, for the frame heights of the editor's
// strips, keys and lamp at either size), the one that packs smallest.
bool pack(const std::vector<unsigned char> &bmp, std::vector<unsigned char> &packed)
{
    const int32_t width = int32_t(readLe32(bmp, 18));
    const int32_t height = int32_t(readLe32(bmp, 22));
    if (bmp.size() < VSTGUI::kBmpHeaderSize || width <= 0 || height <= 0)
        return false;
    const size_t stride = (size_t(width) * 3 + 3) & ~size_t(3);
    packed.clear();
    const auto consider = [&](uint32_t kind, uint32_t argument,
                              const std::vector<unsigned char> &delta) {
        std::vector<unsigned char> stream;
        if (!deflateRaw(delta, stream))
            return false;
        if (packed.empty() || stream.size() + VSTGUI::kPackedHeaderSize < packed.size()) {
            packed.assign({'O', 'T', 'P', 'K'});
            putLe32(packed, uint32_t(bmp.size()));
            putPredictor(packed, kind, argument);
            packed.insert(packed.end(), stream.begin(), stream.end());
        }
        return true;
    };
    if (!consider(VSTGUI::kPredictByDistance, 0, bmp) ||
        !consider(VSTGUI::kPredictByDistance, uint32_t(stride), byDistance(bmp, stride)))
        return false;
    for (uint32_t rows : {21u, 24u, 200u, 42u, 48u, 400u}) {
        if (uint32_t(height) % rows != 0 || uint32_t(height) / rows < 2)
            continue;
        if (!consider(VSTGUI::kPredictByDistance, uint32_t(rows * stride),
                      byDistance(bmp, rows * stride)) ||
            !consider(VSTGUI::kPredictByFrameBlend, rows, byFrameBlend(bmp, height, stride, rows)))
            return false;
    }
    // The decoder is the module's: what it unpacks is what was packed.
    std::vector<unsigned char> check;
    return VSTGUI::unpackBitmap(packed.data(), packed.size(), check) && check == bmp;
}

// Reads and packs every bitmap of the folder (<number>.bmp) and of its folder 2x/ (kept under
// bitmap2x(number)), in ascending number order; false, with a message, when one cannot be.
struct packed_bitmap {
    int32_t number;
    size_t fileSize;
    std::vector<unsigned char> bytes;
};

bool packAll(const std::string &dir, std::vector<packed_bitmap> &all)
{
    // One thread per file: the strips at twice the size take most of the time.
    std::vector<std::future<bool>> done;
    for (const char *sub : {"", "/2x"})
        for (int32_t number : kAllBitmaps)
            all.push_back({*sub ? bitmap2x(number) : number, 0, {}});
    for (size_t i = 0; i < all.size(); ++i) {
        const std::string path = dir + (i < size_t(kBitmapCount) ? "" : "/2x") + "/" +
                                 std::to_string(kAllBitmaps[i % size_t(kBitmapCount)]) + ".bmp";
        done.push_back(std::async(std::launch::async, [path, &p = all[i]] {
            std::vector<unsigned char> file;
            if (!readFile(path, file) || file.empty() || !pack(file, p.bytes)) {
                std::fprintf(stderr, "tube_embed_bitmaps: cannot read or pack %s\n", path.c_str());
                return false;
            }
            p.fileSize = file.size();
            return true;
        }));
    }
    bool ok = true;
    for (std::future<bool> &d : done)
        ok = d.get() && ok;
    return ok;
}

// A C++ source of string literals and the table behind findEmbeddedBitmap.
bool writeTable(FILE *out, const std::vector<packed_bitmap> &all)
{
    std::fputs("// Written by tube_embed_bitmaps from the BMP files; do not edit.\n"
               "#include \"resources/embedded_bitmap_table.h\"\n\nnamespace {\n\n",
               out);
    for (const packed_bitmap &p : all) {
        // One byte more than the bytes for the literal's terminating zero.
        std::fprintf(out, "const unsigned char bmp%d[%zu] =\n", int(p.number), p.bytes.size() + 1);
        writeLiteral(out, p.bytes);
        std::fputs(";\n\n", out);
    }
    std::fputs("} // namespace\n\nconst EmbeddedBitmap kEmbeddedBitmaps[] = {\n", out);
    for (const packed_bitmap &p : all)
        std::fprintf(out, "    {%d, bmp%d, %zu},\n", int(p.number), int(p.number), p.bytes.size());
    std::fprintf(out, "};\n\nconst size_t kEmbeddedBitmapCount = %zu;\n", all.size());
    return !std::ferror(out);
}

// A resource script fragment naming one packed file per bitmap (RCDATA under its number), the
// files written beside it.
bool writeResources(FILE *out, const std::string &outPath, const std::vector<packed_bitmap> &all)
{
    const size_t slash = outPath.find_last_of('/');
    const std::string dir = slash == std::string::npos ? "." : outPath.substr(0, slash);
    std::fputs("// Written by tube_embed_bitmaps from the BMP files; do not edit.\n", out);
    for (const packed_bitmap &p : all) {
        const std::string name = dir + "/" + std::to_string(p.number) + ".otpk";
        FILE *f = std::fopen(name.c_str(), "wb");
        const bool ok = f && std::fwrite(p.bytes.data(), 1, p.bytes.size(), f) == p.bytes.size();
        if (!f || std::fclose(f) != 0 || !ok)
            return false;
        std::fprintf(out, "%d RCDATA \"%s\"\n", int(p.number), name.c_str());
    }
    return !std::ferror(out);
}

} // namespace

// [ui]
int main(int argc, char **argv)
{
    const std::string mode = argc == 4 ? argv[1] : "";
    if (mode != "cpp" && mode != "rc" && mode != "rc-2x") {
        std::fprintf(stderr,
                     "usage: %s cpp|rc|rc-2x <bitmap dir> <output>\n"
                     "  cpp:   a C++ table of every bitmap, packed (at both sizes)\n"
                     "  rc:    a resource script of every bitmap as packed RCDATA\n"
                     "  rc-2x: the same for the pictures at twice the size alone\n",
                     argv[0]);
        return 2;
    }
    const std::string dir = argv[2];
    const std::string outPath = argv[3];
    std::vector<packed_bitmap> all;
    if (!packAll(dir, all))
        return 1;
    if (mode == "rc-2x")
        all.erase(all.begin(), all.begin() + kBitmapCount);
    size_t files = 0, held = 0;
    for (const packed_bitmap &p : all) {
        files += p.fileSize;
        held += p.bytes.size();
    }
    const std::string tmpPath = outPath + ".tmp";
    FILE *out = std::fopen(tmpPath.c_str(), "w");
    const bool written =
        out && (mode == "cpp" ? writeTable(out, all) : writeResources(out, outPath, all));
    if (!out || std::fclose(out) != 0 || !written ||
        std::rename(tmpPath.c_str(), outPath.c_str()) != 0) {
        std::fprintf(stderr, "tube_embed_bitmaps: cannot write %s\n", outPath.c_str());
        std::remove(tmpPath.c_str());
        return 1;
    }
    std::printf("tube_embed_bitmaps: %zu bitmaps, %zu bytes of BMP files packed into %zu\n",
                all.size(), files, held);
    return 0;
}
