// demo_signal: the built-in stereo test signal: a decaying plucked tone, then a chord.
// Threads: [any] throughout: pure functions of their arguments and constant data.
#pragma once

#include <vector>

struct demo_signal {
    static constexpr int kSampleRate = 44100;
    static constexpr int kChannels = 2;
    static constexpr double kSeconds = 6.0;
    static constexpr double kPeakDb = -6.0;

    // Interleaved stereo frames whose largest magnitude is exactly float(10^(-6/20)).
    static std::vector<float> make();
};
