// audio_file: reading any file libsndfile knows, and writing a file whole or not at all.
// Threads: [ui] throughout, tubehost's main thread.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

typedef struct sf_private_tag SNDFILE; // libsndfile's handle

// What libsndfile carries from one file to another besides the audio: the string tags (title,
// artist, album, comment, date, ...), the broadcast extension (with its time reference), the
// cue points and the instrument chunk (its loops). Kept as libsndfile's own records.
struct audio_metadata {
    std::vector<std::pair<int, std::string>> strings; // SF_STR_* and the text
    std::vector<char> broadcast, cues, instrument;    // empty: the input has none
};

class audio_reader {
public:
    // Opens the file; throws host_error when it is missing, unreadable or not audio.
    explicit audio_reader(const std::string &path);
    ~audio_reader();
    audio_reader(const audio_reader &) = delete;
    audio_reader &operator=(const audio_reader &) = delete;

    int channels() const { return channelCount; }
    int sampleRate() const { return rate; }
    int64_t frames() const { return frameCount; }
    int format() const { return sfFormat; } // libsndfile's major type and subtype
    // Reads up to n interleaved frames; 0 at the end. Throws host_error on a read fault.
    int64_t read(float *interleaved, int64_t n);
    audio_metadata metadata();

private:
    std::string filePath;
    SNDFILE *file = nullptr;
    int channelCount = 0;
    int rate = 0;
    int64_t frameCount = 0;
    int sfFormat = 0;
};

class output_file;

// The format that path is written in when frames (negative: not known) of channels are to go
// into it: a WAV that would pass the 4 GiB of its size fields becomes RF64; another container
// with such a limit is refused (host_error, a usage fault) before anything is written.
int sizedFormat(const std::string &path, int format, int channels, int64_t frames);

class audio_writer {
public:
    // libsndfile formats for the --format choices.
    static int floatWav();
    static int pcmWav(int bits);

    // Opens the output (see output_file); throws host_error when it cannot be written or the
    // format cannot hold the channels and rate. frames: as for sizedFormat.
    audio_writer(const std::string &path, int format, int channels, int sampleRate, int64_t frames);
    // Removes the temporary file unless commit() has run.
    ~audio_writer();
    audio_writer(const audio_writer &) = delete;
    audio_writer &operator=(const audio_writer &) = delete;

    // Before the first write: the input's metadata, as far as the container holds it. Answers
    // what was dropped ("cue points", "artist tag"), empty when all was kept.
    std::vector<std::string> copyMetadata(const audio_metadata &m);

    // Integer PCM is rounded to the nearest step and clipped at full scale.
    void write(const float *interleaved, int64_t n);
    // 16-bit samples as they are, for output that the host has dithered itself.
    void writePcm16(const int16_t *interleaved, int64_t n);
    // Closes the file and gives it its final name.
    void commit();

private:
    void fault(const char *doing);

    std::string finalPath;
    std::unique_ptr<output_file> out;
    int spool = -1; // a file in the temporary folder for an output that cannot seek (a FIFO)
    SNDFILE *file = nullptr;
    int channelCount = 0;
    int major = 0;         // the container, libsndfile's major type
    int subtype = 0;       // and its sample format
    int pcmBits = 0;       // 8, 16, 24 or 32 for integer PCM, else 0
    int64_t byteLimit = 0; // the container's size limit; 0: none
    int64_t bytesPerFrame = 0;
    int64_t written = 0;
    std::vector<int> scratch;
};
