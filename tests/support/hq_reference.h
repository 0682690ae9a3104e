// The HQ VST 2 file as the reference the HQ formats' renders are compared with: the plug-in file
// beside the test program, loaded once as a host loads it; its effect made and resumed at a rate,
// a block size and a factor with the settings those renders share; and their stereo input.
#pragma once

#include <cmath>
#include <cstdint>
#include <vector>

#include "tests/support/recording_host.h"
#include "vst2/aeffect.h"
#include "vst2/host/plugin_file.h"

namespace test_support {

// The HQ VST 2 file of this build, loaded once; entry() is null and error() says why when it
// could not be loaded.
inline plugin_file &hqVst2Module()
{
    static plugin_file file;
    static bool tried = false;
    if (!tried) {
        tried = true;
        file.load(plugin_file::executableDir() + plugin_file::moduleFileName("OrvelleTubeHQ"));
    }
    return file;
}

// An effect of the HQ file, on recording_host's callback (a recording_host must be alive), at
// a rate and block size, drive 9 dB (0.75), voicing C (0.5) and the factor at position 0 to 3
// (2x to 16x), resumed; null if the file gave none. The caller closes it (effClose).
inline AEffect *openHqReference(double rate, int32_t block, int position)
{
    AEffect *e = hqVst2Module().entry()(recording_host::callback);
    if (!e)
        return nullptr;
    e->dispatcher(e, effSetSampleRate, 0, 0, nullptr, static_cast<float>(rate));
    e->dispatcher(e, effSetBlockSize, 0, block, nullptr, 0);
    e->setParameter(e, 1, 0.75f);
    e->setParameter(e, 3, 0.5f);
    e->setParameter(e, 6, position / 3.f);
    e->dispatcher(e, effMainsChanged, 0, 1, nullptr, 0);
    return e;
}

// Two channels of frames, channel c at frame i amplitude sin(step (c + 1) i).
inline void sineInput(std::vector<float> (&in)[2], uint32_t frames, double step,
                      double amplitude = 0.5)
{
    for (int c = 0; c < 2; ++c) {
        in[c].resize(frames);
        for (uint32_t i = 0; i < frames; ++i)
            in[c][i] = static_cast<float>(amplitude * std::sin(step * (c + 1) * i));
    }
}

} // namespace test_support
