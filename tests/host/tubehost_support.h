// tubehost_support: what the tests of the built tubehost share: running it, and audio files
// read and written by libsndfile.
#pragma once

#include <sndfile.h>

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "tests/support/process.h"
#include "vst2/host/plugin_file.h"

namespace tubehost_support {

inline const std::string kBin = plugin_file::executableDir();
inline const std::string kTubehost = kBin + "tubehost";

using test_support::run_result;
using test_support::slurp;

// A fresh folder, removed with everything in it at the end of the test.
struct temp_dir : test_support::temp_dir {
    temp_dir() : test_support::temp_dir("tubehost_test") {}
};

// Runs tubehost with the arguments, its output and errors captured.
inline run_result runHost(const std::vector<std::string> &args)
{
    return test_support::runProgram(kTubehost, args);
}

inline std::string describe(const std::vector<std::string> &args)
{
    return test_support::commandLine("tubehost", args);
}

struct audio {
    int channels = 0;
    int rate = 0;
    int format = 0;
    std::vector<float> samples; // interleaved
    int64_t frames() const
    {
        return channels ? static_cast<int64_t>(samples.size()) / channels : 0;
    }
    float at(int64_t frame, int channel) const { return samples[frame * channels + channel]; }
};

inline audio readAudio(const std::string &path)
{
    SF_INFO info{};
    SNDFILE *f = sf_open(path.c_str(), SFM_READ, &info);
    audio a;
    if (!f)
        return a;
    a.channels = info.channels;
    a.rate = info.samplerate;
    a.format = info.format;
    a.samples.resize(static_cast<size_t>(info.frames) * info.channels);
    sf_readf_float(f, a.samples.data(), info.frames);
    sf_close(f);
    return a;
}

inline void writeAudio(const std::string &path, int channels, int rate, int format,
                       const std::vector<float> &interleaved)
{
    SF_INFO info{};
    info.channels = channels;
    info.samplerate = rate;
    info.format = format;
    SNDFILE *f = sf_open(path.c_str(), SFM_WRITE, &info);
    ASSERT_NE(f, nullptr) << sf_strerror(nullptr);
    sf_writef_float(f, interleaved.data(), static_cast<sf_count_t>(interleaved.size()) / channels);
    sf_close(f);
}

// A sine of the given length, the same on every channel.
inline std::vector<float> sine(int channels, int rate, double seconds, double freq, double amp)
{
    const int64_t frames = static_cast<int64_t>(seconds * rate);
    std::vector<float> s(static_cast<size_t>(frames) * channels);
    for (int64_t i = 0; i < frames; ++i)
        for (int c = 0; c < channels; ++c)
            s[i * channels + c] =
                static_cast<float>(amp * std::sin(2 * 3.14159265358979 * freq * i / rate));
    return s;
}

} // namespace tubehost_support
