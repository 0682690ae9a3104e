// Test support: the deterministic test signal and the output the effect gives for it at its
// neutral settings, computed here independently of the engine.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace test_support {

// A deterministic test signal in [-amplitude, amplitude), the same on every platform.
inline std::vector<float> testSignal(uint32_t seed, float amplitude, int frames = 64)
{
    std::vector<float> v(static_cast<size_t>(frames));
    for (float &s : v) {
        seed = seed * 1664525u + 1013904223u;
        s = amplitude * (static_cast<float>(seed >> 8) / 8388608.0f - 1.0f);
    }
    return v;
}

// The DC blocker's pole, e^(-2 pi 12 / 44100): a corner near 12 Hz.
constexpr double kDcBlockerPole = 0.99829175;

// The output at the neutral settings (no drive, voicing V, levelling off, output 0 dB): the
// input gain, the hard clip at +-1, the DC blocker y = x - x1 + pole * y1 in double and the
// safety clip at +-0.9999.
inline std::vector<float> dcBlockerReference(const std::vector<float> &in, double inputGain)
{
    std::vector<float> out(in.size());
    double x1 = 0, y1 = 0;
    for (size_t i = 0; i < in.size(); ++i) {
        double x = static_cast<double>(in[i]) * inputGain;
        x = x > 1.0 ? 1.0 : x < -1.0 ? -1.0 : x;
        const double y = (x - x1) + kDcBlockerPole * y1;
        x1 = x;
        y1 = y;
        out[i] = static_cast<float>(y > 0.9999 ? 0.9999 : y < -0.9999 ? -0.9999 : y);
    }
    return out;
}

} // namespace test_support
