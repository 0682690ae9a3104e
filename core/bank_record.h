// The saved state of formats that keep a stream of their own (CLAP, VST 3): the program bank and
// the current program, as a small binary record. Little-endian throughout:
//   4 bytes   the format's magic (each format keeps its own, forever)
//   4 bytes   the record's version (1)
//   4 bytes   the current program (0 to 9)
//   10 x      a program: its six normalized values (IEEE floats, 0 to 1, in table order) and
//             its name (52 bytes, NUL-terminated and padded with NULs)
// A record of another size, magic or version, or with a value out of range or a name without its
// end, is refused whole. Threads: [ui] throughout.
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

} // namespace bank_record
