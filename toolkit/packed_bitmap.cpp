// The packed bitmap form: a deflate decoder (stored, fixed and dynamic Huffman blocks) and the
// undoing of the byte delta.
#include "toolkit/packed_bitmap.h"

#include <cstdint>
#include <cstring>

namespace VSTGUI {

namespace {

// Turns a packed bitmap back into the bytes of its BMP file. unpackBitmap checks the packed
// header, sizes the result and has inflateRaw fill it; inflateRaw reads each block's header and
// hands the block to stored, fixed or dynamic, the last two ending in codes. One input and one
// output serve the whole stream, so the bit position and the earlier output carry over from block
// to block. Only when the stream has filled the result does undoDistance or undoFrameBlend add the
// predictions back, in place. Failure travels up as false, and unpackBitmap then empties the
// result.
constexpr int kMaxBits = 15; // the longest code
constexpr int kMaxLengthCodes = 286;
constexpr int kMaxDistanceCodes = 30;
constexpr int kFixedLengthCodes = 288;

struct input {
    const unsigned char *data;
    size_t size;
    size_t pos = 0;
    uint32_t bitBuffer = 0;
    int bitCount = 0;
    // Once set by bits it stays set, so a caller may make several reads and test it once after
    // them.
    bool failed = false;

    // The next `need` bits (0 to 16), least significant first; 0 and failed past the end.
    int bits(int need)
    {
        // Bytes are loaded only as needed, so at most 7 bits remain after a read. With 3 bits held
        // and 5 needed, one byte goes in above the 3 and 6 bits stay for the next call.
        uint32_t value = bitBuffer;
        while (bitCount < need) {
            if (pos >= size) {
                failed = true;
                return 0;
            }
            value |= uint32_t(data[pos++]) << bitCount;
            bitCount += 8;
        }
        bitBuffer = value >> need;
        bitCount -= need;
        return int(value & ((1u << need) - 1u));
    }
};

// The vector has its final size beforehand and does not grow here; the bytes before pos are also
// the history that copies read from.
struct output {
    std::vector<unsigned char> &bytes;
    size_t pos = 0;
    bool put(unsigned char b)
    {
        if (pos >= bytes.size())
            return false;
        bytes[pos++] = b;
        return true;
    }
};

// A canonical Huffman code: the number of codes of each length and the symbols in code order.
struct huffman {
    int16_t count[kMaxBits + 1];
    int16_t symbol[kFixedLengthCodes];
};

// Builds the code from the code lengths of n symbols: 0 for a complete code, a positive number
// for an incomplete one, negative for one that is over-subscribed.
int construct(huffman &h, const int16_t *length, int n)
{
    for (int16_t &c : h.count)
        c = 0;
    for (int s = 0; s < n; ++s)
        ++h.count[length[s]];
    if (h.count[0] == n)
        return 0; // no codes: complete, but decoding anything fails
    // The codes of the current length still free: doubled by each further bit, less those used.
    // Lengths 2, 1, 3, 3 leave 1, 1, 0, a complete code.
    int left = 1;
    for (int len = 1; len <= kMaxBits; ++len) {
        left <<= 1;
        left -= h.count[len];
        if (left < 0)
            return left;
    }
    // Where the symbols of each length begin in h.symbol. Filling in symbol order keeps equal
    // lengths sorted by symbol, as a canonical code requires: lengths 2, 1, 3, 3 give the symbols
    // 1, 0, 2, 3.
    int16_t offsets[kMaxBits + 1];
    offsets[1] = 0;
    for (int len = 1; len < kMaxBits; ++len)
        offsets[len + 1] = int16_t(offsets[len] + h.count[len]);
    for (int s = 0; s < n; ++s)
        if (length[s] != 0)
            h.symbol[offsets[length[s]]++] = int16_t(s);
    return left;
}

// The next symbol of the code, or -1.
int decode(input &in, const huffman &h)
{
    // first is the first code of the current length and index its place in h.symbol. With lengths
    // 2, 1, 3, 3, the bits 1, 0 miss at length 1 (code 1, first 0, one code) and match at length 2
    // (code 2, first 2), giving symbol[1], which is 0.
    int code = 0, first = 0, index = 0;
    for (int len = 1; len <= kMaxBits; ++len) {
        code |= in.bits(1);
        if (in.failed)
            return -1;
        const int count = h.count[len];
        if (code - count < first)
            return h.symbol[index + (code - first)];
        index += count;
        first += count;
        first <<= 1;
        code <<= 1;
    }
    return -1;
}

// Indexed by the length symbol less 257; the extra bits are added to the base. Symbol 266 is entry
// 9, base 13 with one extra bit, so a length of 13 or 14.
const int16_t kLengthBase[29] = {3,  4,  5,  6,  7,  8,  9,  10, 11,  13,  15,  17,  19,  23, 27,
                                 31, 35, 43, 51, 59, 67, 83, 99, 115, 131, 163, 195, 227, 258};
const int16_t kLengthExtra[29] = {0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 2, 2, 2,
                                  2, 3, 3, 3, 3, 4, 4, 4, 4, 5, 5, 5, 5, 0};
const int32_t kDistanceBase[30] = {1,    2,    3,    4,    5,    7,    9,    13,    17,    25,
                                   33,   49,   65,   97,   129,  193,  257,  385,   513,   769,
                                   1025, 1537, 2049, 3073, 4097, 6145, 8193, 12289, 16385, 24577};
const int16_t kDistanceExtra[30] = {0, 0, 0, 0, 1, 1, 2, 2,  3,  3,  4,  4,  5,  5,  6,
                                    6, 7, 7, 8, 8, 9, 9, 10, 10, 11, 11, 12, 12, 13, 13};

// The literals and copies of one block, up to its end code.
bool codes(input &in, output &out, const huffman &lengths, const huffman &distances)
{
    for (;;) {
        int s = decode(in, lengths);
        if (s < 0)
            return false;
        if (s < 256) {
            if (!out.put(static_cast<unsigned char>(s)))
                return false;
            continue;
        }
        if (s == 256)
            return true;
        s -= 257;
        // The fixed code also covers symbols 286 and 287, which have no entry in the tables.
        if (s >= 29)
            return false;
        const int length = kLengthBase[s] + in.bits(kLengthExtra[s]);
        const int d = decode(in, distances);
        if (d < 0 || d >= 30)
            return false;
        const size_t distance = size_t(kDistanceBase[d] + in.bits(kDistanceExtra[d]));
        // The source must lie within the bytes already written and the target within the vector.
        // pos never exceeds the vector's size, so the subtraction cannot wrap.
        if (in.failed || distance > out.pos || size_t(length) > out.bytes.size() - out.pos)
            return false;
        unsigned char *to = out.bytes.data() + out.pos;
        // Source and target may overlap, so the copy must run forward one byte at a time: distance
        // 1 with length 4 repeats the last byte four times. A memcpy would not guarantee that.
        for (int i = 0; i < length; ++i)
            to[i] = to[ptrdiff_t(i) - ptrdiff_t(distance)];
        out.pos += size_t(length);
    }
}

bool stored(input &in, output &out)
{
    // bits keeps fewer than 8 bits, so this drops only the rest of the current byte, and pos
    // already stands at the next one.
    in.bitBuffer = 0; // to the byte boundary
    in.bitCount = 0;
    if (in.size - in.pos < 4)
        return false;
    const unsigned length = in.data[in.pos] | unsigned(in.data[in.pos + 1]) << 8;
    const unsigned check = in.data[in.pos + 2] | unsigned(in.data[in.pos + 3]) << 8;
    in.pos += 4;
    // The second field is the complement of the length: 5 is stored as 05 00 FA FF.
    if (length != (~check & 0xffffu) || in.size - in.pos < length ||
        out.bytes.size() - out.pos < length)
        return false;
    std::memcpy(out.bytes.data() + out.pos, in.data + in.pos, length);
    in.pos += length;
    out.pos += length;
    return true;
}

bool fixed(input &in, output &out)
{
    static huffman lengths, distances;
    // A function-local static is initialised once, even with several threads calling, so both
    // tables are built by the first call and only read afterwards.
    static const bool built = [] {
        int16_t length[kFixedLengthCodes];
        int s = 0;
        for (; s < 144; ++s)
            length[s] = 8;
        for (; s < 256; ++s)
            length[s] = 9;
        for (; s < 280; ++s)
            length[s] = 7;
        for (; s < kFixedLengthCodes; ++s)
            length[s] = 8;
        construct(lengths, length, kFixedLengthCodes);
        for (s = 0; s < kMaxDistanceCodes; ++s)
            length[s] = 5;
        // 30 codes of 5 bits leave 2 of the 32 unused. The incomplete result is accepted here,
        // since decode answers -1 for those two.
        construct(distances, length, kMaxDistanceCodes);
        return true;
    }();
    (void)built;
    return codes(in, out, lengths, distances);
}

bool dynamic(input &in, output &out)
{
    static const int16_t kOrder[19] = {16, 17, 18, 0, 8,  7, 9,  6, 10, 5,
                                       11, 4,  12, 3, 13, 2, 14, 1, 15};
    const int nLength = in.bits(5) + 257;
    const int nDistance = in.bits(5) + 1;
    const int nCode = in.bits(4) + 4;
    if (in.failed || nLength > kMaxLengthCodes || nDistance > kMaxDistanceCodes)
        return false;
    int16_t length[kMaxLengthCodes + kMaxDistanceCodes] = {0};
    // Lengths that are not sent stay 0, which means the symbol is unused.
    for (int i = 0; i < nCode; ++i)
        length[kOrder[i]] = int16_t(in.bits(3));
    // lengths first holds the code that the code lengths are written in, and is rebuilt below as
    // the literal and length code.
    huffman lengths, distances;
    if (in.failed || construct(lengths, length, 19) != 0)
        return false;
    int index = 0;
    // Both sets of lengths form one sequence, so a repeat may cross from the first into the
    // second. Runs of zeros must be written too, because the first 19 entries still hold the
    // lengths read above.
    while (index < nLength + nDistance) {
        int s = decode(in, lengths);
        if (s < 0)
            return false;
        if (s < 16) {
            length[index++] = int16_t(s);
            continue;
        }
        int16_t repeated = 0;
        int times = 0;
        if (s == 16) {
            if (index == 0)
                return false;
            repeated = length[index - 1];
            times = 3 + in.bits(2);
        } else if (s == 17) {
            times = 3 + in.bits(3);
        } else {
            times = 11 + in.bits(7);
        }
        if (in.failed || index + times > nLength + nDistance)
            return false;
        while (times--)
            length[index++] = repeated;
    }
    if (length[256] == 0)
        return false; // no end code
    const int lengthsLeft = construct(lengths, length, nLength);
    // An incomplete code passes only when a single symbol is used.
    if (lengthsLeft < 0 || (lengthsLeft > 0 && nLength - lengths.count[0] != 1))
        return false;
    const int distancesLeft = construct(distances, length + nLength, nDistance);
    if (distancesLeft < 0 || (distancesLeft > 0 && nDistance - distances.count[0] != 1))
        return false;
    return codes(in, out, lengths, distances);
}

uint32_t readLe32(const unsigned char *p)
{
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

// Adds back the byte `distance` before each (none for 0).
bool undoDistance(std::vector<unsigned char> &bytes, size_t distance)
{
    if (distance == 0)
        return true;
    // Ascending order matters: the byte added must already be restored. With distance 1, the bytes
    // 10, 1, 1 become 10, 11, 12.
    for (size_t i = distance; i < bytes.size(); ++i)
        bytes[i] = static_cast<unsigned char>(bytes[i] + bytes[i - distance]);
    return true;
}

// Adds back the prediction of a strip of frames `frameRows` rows high (see the header): the
// first frame row by row, then the last, then the frames between. The BMP file holds its rows
// bottom-up, so the top row of frame k is the file's row height - 1 - k * frameRows.
bool undoFrameBlend(std::vector<unsigned char> &bytes, uint32_t frameRows)
{
    if (bytes.size() < kBmpHeaderSize || bytes[0] != 'B' || bytes[1] != 'M')
        return false;
    const int32_t width = int32_t(readLe32(bytes.data() + 18));
    const int32_t height = int32_t(readLe32(bytes.data() + 22));
    const unsigned bits = bytes[28] | unsigned(bytes[29]) << 8;
    if (bits != 24 || width <= 0 || height <= 0 || frameRows == 0 ||
        uint32_t(height) % frameRows != 0 || uint32_t(height) / frameRows < 2)
        return false;
    // Rows are padded to a multiple of 4 bytes: width 5 takes 15 bytes and a stride of 16. The
    // padding is predicted like the pixels.
    const size_t stride = (size_t(width) * 3 + 3) & ~size_t(3);
    // This exact match keeps every pointer that row gives inside the vector.
    if (kBmpHeaderSize + stride * size_t(height) != bytes.size())
        return false;
    const int frames = int(uint32_t(height) / frameRows);
    // The file offset of row r (0 at the top) of frame k.
    const auto row = [&](int k, uint32_t r) {
        return bytes.data() + kBmpHeaderSize +
               stride * (size_t(height) - 1 - size_t(k) * frameRows - r);
    };
    // Runs downwards from row 1, since each row needs the restored one above it; row 0 is stored
    // as it is.
    for (uint32_t r = 1; r < frameRows; ++r) {
        unsigned char *at = row(0, r);
        const unsigned char *above = row(0, r - 1);
        for (size_t i = 0; i < stride; ++i)
            at[i] = static_cast<unsigned char>(at[i] + above[i]);
    }
    for (uint32_t r = 0; r < frameRows; ++r) {
        unsigned char *at = row(frames - 1, r);
        const unsigned char *first = row(0, r);
        for (size_t i = 0; i < stride; ++i)
            at[i] = static_cast<unsigned char>(at[i] + first[i]);
    }
    // Needs both end frames restored, and does nothing for a strip of two. With 10 and 21 at k = 1
    // of 2, the blend is 15.5, rounded to 16.
    for (int k = 1; k < frames - 1; ++k) {
        for (uint32_t r = 0; r < frameRows; ++r) {
            unsigned char *at = row(k, r);
            const unsigned char *first = row(0, r), *last = row(frames - 1, r);
            for (size_t i = 0; i < stride; ++i)
                at[i] =
                    static_cast<unsigned char>(at[i] + blendStep(first[i], last[i], k, frames - 1));
        }
    }
    return true;
}

} // namespace

bool inflateRaw(const unsigned char *data, size_t size, std::vector<unsigned char> &bytes)
{
    input in{data, size};
    output out{bytes};
    for (bool last = false; !last;) {
        last = in.bits(1) != 0;
        const int type = in.bits(2);
        if (in.failed)
            return false;
        bool ok = false;
        switch (type) {
        case 0:
            ok = stored(in, out);
            break;
        case 1:
            ok = fixed(in, out);
            break;
        case 2:
            ok = dynamic(in, out);
            break;
        default:
            break;
        }
        if (!ok)
            return false;
    }
    return out.pos == bytes.size();
}

bool isPackedBitmap(const unsigned char *data, size_t size)
{
    // The size test comes first, so unpackBitmap may read both header fields without checking
    // again.
    return data && size >= kPackedHeaderSize && std::memcmp(data, "OTPK", 4) == 0;
}

bool unpackBitmap(const unsigned char *data, size_t size, std::vector<unsigned char> &bmp)
{
    bmp.clear();
    if (!isPackedBitmap(data, size))
        return false;
    const size_t unpacked = readLe32(data + 4);
    const uint32_t predictor = readLe32(data + 8);
    const uint32_t kind = predictor >> 24, argument = predictor & 0xFFFFFFu;
    // The size is checked before the resize, so a damaged header cannot ask for a huge allocation.
    if (unpacked == 0 || unpacked > kMaxUnpackedSize ||
        (kind != kPredictByDistance && kind != kPredictByFrameBlend))
        return false;
    bmp.resize(unpacked);
    const bool ok =
        inflateRaw(data + kPackedHeaderSize, size - kPackedHeaderSize, bmp) &&
        (kind == kPredictByDistance ? undoDistance(bmp, argument) : undoFrameBlend(bmp, argument));
    if (!ok)
        bmp.clear();
    return ok;
}

} // namespace VSTGUI
