// bench_setup: the benchmarks' engine settings, test signal and the two loops under measurement.
// Threads: each benchmark runs on one thread, in the [audio] role.
#pragma once

#include "engine/tube_engine.h"
#include "engine/tube_engine_reference.h"

#include <cmath>
#include <cstdint>
#include <vector>

namespace bench {

constexpr float kSampleRate = 44100;
constexpr int32_t kBlockFrames = 512;
constexpr int32_t kSignalBlocks = 86; // one second of audio, about 44032 frames

// Stereo, 44.1 kHz, drive 6 dB, voicing C, levelling on, unity input and output level.
inline void configure(tube_engine &e)
{
    e.setSampleRate(kSampleRate);
    e.setInputGain(0);
    e.setOutputGain(0);
    e.setVoicing(1);
    e.setDrive(6);
    e.setLeveller(1);
    e.setStereoInput(true);
    e.setStereoOutput(true);
}

// One second of a two-channel test signal: a chord with a slow swell and a little noise, so
// the envelope rises and falls and the shaper sees both half-waves at many levels.
struct stereo_signal {
    std::vector<float> left, right;
    explicit stereo_signal(bool silent)
        : left(kBlockFrames * kSignalBlocks), right(kBlockFrames * kSignalBlocks)
    {
        if (silent)
            return;
        uint32_t noise = 12345;
        const double pi = 3.14159265358979323846;
        for (size_t i = 0; i < left.size(); ++i) {
            const double t = i / static_cast<double>(kSampleRate);
            noise = noise * 1664525u + 1013904223u;
            const double n = (noise >> 8) / 16777216.0 - 0.5;
            const double swell = 0.55 + 0.45 * std::sin(2 * pi * 1.5 * t);
            left[i] = static_cast<float>(
                swell * (0.5 * std::sin(2 * pi * 220 * t) + 0.3 * std::sin(2 * pi * 277.2 * t)) +
                0.02 * n);
            right[i] = static_cast<float>(
                swell * (0.5 * std::sin(2 * pi * 329.6 * t) + 0.3 * std::sin(2 * pi * 110 * t)) -
                0.02 * n);
        }
    }
};

// For silence, the filter and envelope state is put at the bottom of the normal range at the
// start of every second, so that any arithmetic on subnormal numbers during the decay shows.
inline void seedDecayTail(tube_engine &e)
{
    for (int c = 0; c < 2; ++c)
        e.setChannelState(c, {1e-306, 1e-305, 1e-307});
}
inline void seedDecayTail(tube_engine_reference::state &s)
{
    for (auto &c : s.channel)
        c = {1e-306, 1e-305, 1e-307};
}

// The engine's own block loop.
struct fast_loop {
    tube_engine engine;
    fast_loop() { configure(engine); }
    void seed() { seedDecayTail(engine); }
    void run(float **in, float **out, int32_t frames) { engine.processBlock(in, out, frames); }
};

// The sample-by-sample loop, fed the engine's settings once per block.
struct reference_loop {
    tube_engine engine;
    tube_engine_reference::state state;
    reference_loop() : state()
    {
        configure(engine);
        state = tube_engine_reference::stateOf(engine);
    }
    void seed() { seedDecayTail(state); }
    void run(float **in, float **out, int32_t frames)
    {
        tube_engine_reference::processBlock(tube_engine_reference::settingsOf(engine), state, in,
                                            out, frames);
    }
};

} // namespace bench
