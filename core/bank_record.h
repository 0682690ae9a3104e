// The saved state of formats that keep a stream of their own (CLAP, VST 3): the program bank and
// the current program, as a small binary record. Little-endian throughout:
//   4 bytes   the format's magic (each format keeps its own, forever)
//   4 bytes   the record's version (1)
//   4 bytes   the current program (0 to 9)
//   10 x      a program: its six normalized values (IEEE floats, 0 to 1, in table order) and
//             its name (52 bytes, NUL-terminated and padded with NULs)
// A record of another size, magic or version, or with a value out of range or a name without its
// end, is refused whole. The formats save and load it over their streams through save and load,
// which hold the one rule for a stream's counts. Threads: [ui] throughout.
#pragma once

#include <cstddef>
#include <cstdint>

#include "core/parameters.h"

class tube_model;

namespace bank_record {

using magic = char[4];
constexpr uint32_t kVersion = 1;
constexpr size_t kProgramSize = kNumParams * 4 + sizeof(prog_entry::name);
constexpr size_t kRecordSize = 12 + kNumPrograms * kProgramSize;

// The model's bank and current program as a record of kRecordSize bytes.
void write(const tube_model &model, const magic &tag, uint8_t (&record)[kRecordSize]);

// Whether a record is one this version writes under this magic, with every value in range.
bool valid(const magic &tag, const uint8_t *record, size_t size);

// Takes a valid record into the model: the bank, then the current program selected as a host's
// program change selects it. False, and the model unchanged, for a record valid() refuses.
bool read(tube_model &model, const magic &tag, const uint8_t *record, size_t size);

// A format's stream as the record sees it: a function that moves up to `size` bytes at `data`
// and answers how many it moved (a format's own error: below 0). A count below 1 while bytes of
// the record are left, or above what was asked, is a stream error.
struct output_stream {
    void *context;
    int64_t (*write)(void *context, const uint8_t *data, uint64_t size);
};
struct input_stream {
    void *context;
    int64_t (*read)(void *context, uint8_t *data, uint64_t size);
};

// The state a format with a stream of its own saves: the record, then one byte: the host's
// bypass (0 or 1). Written whole to the stream; false on a stream error (the stream then holds
// part of it, which load refuses).
bool save(const tube_model &model, const magic &tag, const output_stream &stream);

// A state read from the stream: one record (every count from 1 to what was asked), then the
// bypass byte or, as states saved before the bypass hold it, the stream's end (the bypass then
// off), then the stream's end (a read that moves nothing or reports an error). False, and the
// model unchanged, on a stream error, a longer stream, a bypass byte other than 0 or 1, or a
// record read() refuses.
bool load(tube_model &model, const magic &tag, const input_stream &stream);

} // namespace bank_record
