// The bank record: written and read byte by byte, the same on every platform.
#include "core/bank_record.h"

#include <cstring>

#include "core/tube_model.h"

namespace bank_record {

namespace {

// Turns the model's program bank and current program into a fixed-size byte record and back, and
// moves that record over a format's stream with a trailing bypass byte. Saving builds the whole
// state in a local buffer before the first write. Loading collects all bytes locally, checks them,
// and only then stores into the model. The helpers keep byte order and offsets in one place, so
// writer, checker and restorer agree on the layout.
constexpr std::memory_order relaxed = std::memory_order_relaxed;
constexpr size_t kNameOffset = kNumParams * 4;

void putWord(uint8_t *at, uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        at[i] = static_cast<uint8_t>(v >> (8 * i));
}

uint32_t getWord(const uint8_t *at)
{
    uint32_t v = 0;
    // The cast comes before the shift: a plain byte would promote to signed int, and a value of
    // 128 or more shifted by 24 would not fit it.
    for (int i = 0; i < 4; ++i)
        v |= static_cast<uint32_t>(at[i]) << (8 * i);
    return v;
}

float getFloat(const uint8_t *at)
{
    const uint32_t bits = getWord(at);
    float f;
    // Copies the bit pattern, since the record's bytes need not be aligned for a float.
    std::memcpy(&f, &bits, sizeof f);
    return f;
}

const uint8_t *programAt(const uint8_t *record, int32_t p)
{
    // With six values a program takes 24 + 52 = 76 bytes, so program 2 starts at 12 + 2 * 76 =
    // 164.
    return record + 12 + static_cast<size_t>(p) * kProgramSize;
}

} // namespace

void write(const tube_model &model, const magic &tag, uint8_t (&record)[kRecordSize])
{
    // The name copy below leaves out the terminator, so these zeros supply it and the padding.
    std::memset(record, 0, sizeof record);
    std::memcpy(record, tag, sizeof tag);
    putWord(record + 4, kVersion);
    putWord(record + 8, static_cast<uint32_t>(model.currentProgram()));
    for (int32_t p = 0; p < kNumPrograms; ++p) {
        uint8_t *at = record + 12 + static_cast<size_t>(p) * kProgramSize;
        const prog_entry &entry = model.state().programBank[p];
        for (int32_t i = 0; i < kNumParams; ++i) {
            const float v = entry.values[i].load(relaxed);
            uint32_t bits;
            std::memcpy(&bits, &v, sizeof bits);
            putWord(at + 4 * i, bits);
        }
        // The bank keeps its names terminated; the copy stops at the terminator.
        std::memcpy(at + kNameOffset, entry.name, strnlen(entry.name, sizeof entry.name - 1));
    }
}

bool valid(const magic &tag, const uint8_t *record, size_t size)
{
    // The order matters: null and size are settled before any byte is read. The program number is
    // compared unsigned, so a stored negative one is refused as a huge value.
    if (!record || size != kRecordSize || std::memcmp(record, tag, sizeof tag) != 0 ||
        getWord(record + 4) != kVersion || getWord(record + 8) >= uint32_t{kNumPrograms})
        return false;
    for (int32_t p = 0; p < kNumPrograms; ++p) {
        const uint8_t *at = programAt(record, p);
        for (int32_t i = 0; i < kNumParams; ++i) {
            const float v = getFloat(at + 4 * i);
            if (!(v >= 0.f && v <= 1.f)) // NaN fails too
                return false;
        }
        if (!std::memchr(at + kNameOffset, 0, sizeof(prog_entry::name)))
            return false;
    }
    return true;
}

bool read(tube_model &model, const magic &tag, const uint8_t *record, size_t size)
{
    return valid(tag, record, size) && restore(model, record);
}

bool save(const tube_model &model, const magic &tag, const output_stream &stream)
{
    if (!stream.write)
        return false;
    uint8_t state[kRecordSize + 1];
    write(model, tag, *reinterpret_cast<uint8_t(*)[kRecordSize]>(state));
    state[kRecordSize] = model.bypassed() ? 1 : 0;
    uint64_t done = 0;
    while (done < sizeof state) {
        const uint64_t left = sizeof state - done;
        const int64_t n = stream.write(stream.context, state + done, left);
        // Testing for n below 1 first keeps a negative count from turning into a large unsigned
        // one.
        if (n < 1 || static_cast<uint64_t>(n) > left)
            return false;
        done += static_cast<uint64_t>(n);
    }
    return true;
}

bool load(tube_model &model, const magic &tag, const input_stream &stream)
{
    if (!stream.read)
        return false;
    // Two bytes beyond the record: one for the bypass, one for the probe that finds a stream
    // running on.
    uint8_t state[kRecordSize + 2];
    uint64_t done = 0;
    while (done < kRecordSize) {
        const uint64_t left = kRecordSize - done;
        const int64_t n = stream.read(stream.context, state + done, left);
        if (n < 1 || static_cast<uint64_t>(n) > left)
            return false; // an error, a short stream or a count past what was asked
        done += static_cast<uint64_t>(n);
    }
    // The bypass byte, or the end of a state saved before it; then the end: a stream that goes
    // on is not one this version wrote.
    const int64_t trailer = stream.read(stream.context, state + kRecordSize, 1);
    bool bypass = false;
    if (trailer > 1)
        return false;
    if (trailer == 1) {
        if (state[kRecordSize] > 1)
            return false;
        bypass = state[kRecordSize] == 1;
        if (stream.read(stream.context, state + kRecordSize + 1, 1) > 0)
            return false;
    }
    // The model is first touched here, after the last stream read, so every earlier return leaves
    // it as it was.
    if (!read(model, tag, state, kRecordSize))
        return false;
    model.setBypass(bypass);
    return true;
}

// Checks nothing itself: the record must already have passed valid(), which bounds the program
// number and ensures each name ends.
bool restore(tube_model &model, const uint8_t *record)
{
    for (int32_t p = 0; p < kNumPrograms; ++p) {
        const uint8_t *at = programAt(record, p);
        prog_entry &entry = model.programBank[p];
        for (int32_t i = 0; i < kNumParams; ++i)
            entry.values[i].store(getFloat(at + 4 * i), relaxed);
        std::memcpy(entry.name, at + kNameOffset, sizeof entry.name);
    }
    // Selected last, once the whole bank holds the loaded values.
    model.selectProgram(static_cast<int32_t>(getWord(record + 8)));
    return true;
}

} // namespace bank_record
