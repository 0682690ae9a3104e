// audio_file: reading any file libsndfile knows, and writing a file whole or not at all.
// Threads: [ui] throughout, tubehost's main thread.
#pragma once

#include <cstdint>
#include <string>

typedef struct sf_private_tag SNDFILE; // libsndfile's handle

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

private:
    std::string filePath;
    SNDFILE *file = nullptr;
    int channelCount = 0;
    int rate = 0;
    int64_t frameCount = 0;
    int sfFormat = 0;
};

class audio_writer {
public:
    // libsndfile formats for the --format choices.
    static int floatWav();
    static int pcmWav(int bits);

    // Creates a temporary file beside path; throws host_error when the folder cannot take it
    // or the format cannot hold the channels and rate.
    audio_writer(const std::string &path, int format, int channels, int sampleRate);
    // Removes the temporary file unless commit() has run.
    ~audio_writer();
    audio_writer(const audio_writer &) = delete;
    audio_writer &operator=(const audio_writer &) = delete;

    void write(const float *interleaved, int64_t n);
    // 16-bit samples as they are, for output that the host has dithered itself.
    void writePcm16(const int16_t *interleaved, int64_t n);
    // Closes the file and renames it to its final name.
    void commit();

private:
    std::string finalPath;
    std::string tempPath;
    SNDFILE *file = nullptr;
    bool committed = false;
};
