// output_format: the container that --out names by its extension and the sample format that
// --format picks within it, as libsndfile writes them.
// Threads: [ui] throughout, tubehost's main thread.
#pragma once

#include <string>

struct output_format {
    int sfFormat;          // libsndfile's major type and subtype
    std::string container; // the container's name, e.g. "FLAC"
    bool sixteenBit;       // 16-bit PCM: dithered unless --no-dither
};

// The format for writing path, by its extension (WAV for a stream without one: a FIFO, a
// device, /dev/stdout). choice is "float", "pcm16", "pcm24", "same" (the input's
// subtype, given as inputFormat) or empty (float where the container takes it, else the
// container's best PCM, else its codec). Throws host_error for an extension libsndfile cannot
// write (naming the ones it can) and for a choice the container does not take.
// extension, when not empty, chooses the container in place of the path's own (--container).
output_format chooseOutputFormat(const std::string &path, const std::string &choice,
                                 int inputFormat, int channels, int sampleRate,
                                 const std::string &extension = std::string());

// ".aif, .aiff, .au, ..." for every extension that chooseOutputFormat accepts.
std::string writableExtensions();
