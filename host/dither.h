// dither: TPDF dither of one LSB for 16-bit output, from a seeded generator, so that the same
// render gives the same bytes every time.
// Threads: [any] throughout: pure functions of their arguments and constant data.
#pragma once

#include <cstdint>

class tpdf_dither {
public:
    static constexpr uint64_t kSeed = 0x4f7276656c6c6531ull;

    explicit tpdf_dither(uint64_t seed = kSeed) : state(seed) {}

    // Scales as libsndfile does (full scale is 32767), adds the difference of two uniform
    // values in [0, 1) LSB, rounds to the nearest step and saturates.
    void toPcm16(const float *in, int16_t *out, int64_t n)
    {
        for (int64_t i = 0; i < n; ++i) {
            const double noise = uniform() - uniform();
            double v = static_cast<double>(in[i]) * 32767.0 + noise;
            v = v < 0 ? -static_cast<double>(static_cast<int64_t>(0.5 - v))
                      : static_cast<double>(static_cast<int64_t>(v + 0.5));
            if (v > 32767)
                v = 32767;
            else if (v < -32768)
                v = -32768;
            out[i] = static_cast<int16_t>(v);
        }
    }

private:
    // xorshift64*: plenty for noise, the same on every system.
    double uniform()
    {
        state ^= state >> 12;
        state ^= state << 25;
        state ^= state >> 27;
        return static_cast<double>((state * 0x2545f4914f6cdd1dull) >> 11) * 0x1p-53;
    }

    uint64_t state;
};
