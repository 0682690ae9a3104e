// The CLAP state stream: the program bank and the current program, as a small binary record
// that a saved project keeps. Little-endian throughout:
//   4 bytes   the magic "OTbk"
//   4 bytes   the record's version (1)
//   4 bytes   the current program (0 to 9)
//   10 x      a program: its six normalized values (IEEE floats, 0 to 1, in table order) and
//             its name (52 bytes, NUL-terminated and padded with NULs)
// A record of another version, or one with a value out of range or a name without its end, is
// refused whole. Threads: [ui] throughout.
#pragma once

#include <cstddef>
#include <cstdint>

#include "core/parameters.h"

class tube_model;

namespace clap_state {

constexpr char kMagic[4] = {'O', 'T', 'b', 'k'};
constexpr uint32_t kVersion = 1;
constexpr size_t kProgramSize = kNumParams * 4 + sizeof(prog_entry::name);
constexpr size_t kRecordSize = 12 + kNumPrograms * kProgramSize;

// The model's bank and current program as a record of kRecordSize bytes.
void write(const tube_model &model, uint8_t (&record)[kRecordSize]);

// Takes a record into the model: the bank, then the current program selected, as a host's
// program change selects it. False, and the model unchanged, for a record of another size,
// magic or version, or with a value or a name this version does not write.
bool read(tube_model &model, const uint8_t *record, size_t size);

} // namespace clap_state
