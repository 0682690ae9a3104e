// oversampler: polyphase half-band FIR stages, cascaded to raise a stereo signal's rate by 2, 4, 8
// or 16 and to bring it back, with a latency of a whole number of samples at the low rate.
// Threads: [audio] for process calls and reset; construction and configure on any one thread.
#pragma once

#include <cstdint>

#include "engine/lanes.h"

namespace tube_oversampling {

using tube_lanes::pair; // lane 0 is channel 1, lane 1 channel 2

// A linear-phase half-band filter of 4m + 3 taps: the centre tap is 1/2, every other tap at an
// even distance from it is 0, and the m + 1 taps at odd distances d = 2j + 1 are the Kaiser-
// windowed sinc sin(pi d / 2) / (pi d), scaled so that the filter passes DC at unit gain. Its
// delay is 2m + 1 samples at the high rate.
struct halfband_design {
    int32_t m;   // the filter has m + 1 coefficients besides the centre
    double beta; // the Kaiser window's shape
};

constexpr int32_t kMaxBranch = 32; // the most coefficients a stage may have (m + 1)

// The coefficients a_j (j = 0 .. m) of a design: tap at distance 2j + 1 from the centre.
void halfbandCoefficients(const halfband_design &d, double *a);

// The symmetric branch: sum of c[j] * (w[m - j] + w[m + 1 + j]), in four partial sums so that
// the additions of one output do not wait on each other.
template <int32_t M> inline pair halfbandBranch(const pair *c, const pair *w)
{
    using tube_lanes::add;
    using tube_lanes::mul;
    pair s0 = tube_lanes::splat(0.0), s1 = s0, s2 = s0, s3 = s0;
    int32_t j = 0;
    for (; j + 3 <= M; j += 4) {
        s0 = add(s0, mul(c[j], add(w[M - j], w[M + 1 + j])));
        s1 = add(s1, mul(c[j + 1], add(w[M - j - 1], w[M + 2 + j])));
        s2 = add(s2, mul(c[j + 2], add(w[M - j - 2], w[M + 3 + j])));
        s3 = add(s3, mul(c[j + 3], add(w[M - j - 3], w[M + 4 + j])));
    }
    for (; j <= M; ++j)
        s0 = add(s0, mul(c[j], add(w[M - j], w[M + 1 + j])));
    return add(add(s0, s1), add(s2, s3));
}

// Doubles a rate: each input sample gives two outputs, the interpolated point before it (the
// symmetric branch) and the sample itself delayed (the centre tap's branch). The 2m + 1 latest
// inputs stay in front of the next block's, so every window is contiguous; the stage before
// writes straight into input().
template <int32_t M, int32_t MaxIn> class halfband_up {
public:
    void configure(const halfband_design &d)
    {
        double a[kMaxBranch];
        halfbandCoefficients(d, a);
        for (int32_t j = 0; j <= M; ++j)
            coeff[j] = tube_lanes::splat(2.0 * a[j]); // the zero-stuffed signal needs a gain of 2
        reset();
    }
    void reset()
    {
        for (pair &p : work)
            p = tube_lanes::splat(0.0);
    }
    pair *input() { return work + kHistory; }
    // [audio] The n (at most MaxIn) inputs written to input() to 2n outputs: sink(index, value).
    template <class Sink> void run(int32_t n, Sink &&sink)
    {
        for (int32_t i = 0; i < n; ++i) {
            const pair *w = work + i; // w[0] the oldest, w[2m + 1] the newest
            sink(2 * i, halfbandBranch<M>(coeff, w));
            sink(2 * i + 1, w[M + 1]);
        }
        for (int32_t i = 0; i < kHistory; ++i)
            work[i] = work[n + i];
    }

private:
    static constexpr int32_t kHistory = 2 * M + 1;
    pair coeff[M + 1];
    pair work[kHistory + MaxIn];
};

// Halves a rate: each pair of input samples (even, odd) gives one output, the symmetric branch
// over the even samples plus half of the odd sample m + 1 pairs back. The stage before (or the
// float source) writes the evens and odds straight into input(i).
template <int32_t M, int32_t MaxOut> class halfband_down {
public:
    void configure(const halfband_design &d)
    {
        double a[kMaxBranch];
        halfbandCoefficients(d, a);
        for (int32_t j = 0; j <= M; ++j)
            coeff[j] = tube_lanes::splat(a[j]);
        reset();
    }
    void reset()
    {
        for (pair &p : evens)
            p = tube_lanes::splat(0.0);
        for (pair &p : odds)
            p = tube_lanes::splat(0.0);
    }
    // [audio] Input sample i of the block (i below twice MaxOut).
    void put(int32_t i, pair v) { ((i & 1) ? odds : evens)[kHistory + (i >> 1)] = v; }
    // [audio] The 2n inputs put to n outputs: sink(index, value).
    template <class Sink> void run(int32_t n, Sink &&sink)
    {
        const pair centre = tube_lanes::splat(0.5);
        for (int32_t i = 0; i < n; ++i)
            sink(i, tube_lanes::add(tube_lanes::mul(centre, odds[i + M]),
                                    halfbandBranch<M>(coeff, evens + i)));
        for (int32_t i = 0; i < kHistory; ++i) {
            evens[i] = evens[n + i];
            odds[i] = odds[n + i];
        }
    }

private:
    static constexpr int32_t kHistory = 2 * M + 1;
    pair coeff[M + 1];
    pair evens[kHistory + MaxOut];
    pair odds[kHistory + MaxOut];
};

// The factors by their index: 2^(index + 1).
constexpr int32_t kFactorCount = 4;
constexpr int32_t kMaxStages = kFactorCount;
constexpr int32_t kMaxFactor = 1 << kMaxStages;
inline int32_t factorOf(int32_t index)
{
    return 1 << (index + 1);
}

// The stages' designs, first (low rate, steepest) to last. Stage 1 passes 20 kHz at 44.1 kHz
// within 0.001 dB and stops from 24.1 kHz by 80 dB; each later stage, whose transition runs from
// that band's edge to its image at its own high rate, needs few taps. Measured by the engine
// tests (pass band, stop band).
constexpr halfband_design kStageDesigns[kMaxStages] = {
    {27, 8.0}, // 111 taps
    {5, 9.0},  // 23 taps
    {3, 8.0},  // 15 taps
    {2, 7.0},  // 11 taps
};

// The delay the padding adds at the high rate so that the whole latency is a whole number of
// low-rate samples, and that latency, for a factor index.
int32_t paddingOf(int32_t index);
int32_t latencyOf(int32_t index);

// The chain of stages for one factor: up through every stage into two float channels at the
// high rate (the padding delay included), and from two such channels down through them in
// reverse.
class oversampler {
public:
    oversampler();
    void configure(int32_t factorIndex); // clears the filters' state
    void reset();
    int32_t factor() const { return 1 << stages; }
    int32_t latency() const { return latencySamples; }

    // [audio] The largest block either call takes, in low-rate frames.
    static constexpr int32_t kMaxFrames = 32;
    static constexpr int32_t kMaxHighFrames = kMaxFrames * kMaxFactor;
    // [audio] Where the next up() takes its n low-rate pairs from.
    pair *input() { return up1.input(); }
    // [audio] The n pairs written to input() up to n * factor() samples of each channel, in
    // highLeft() and highRight() until the next call.
    void up(int32_t n);
    const float *highLeft() const { return high[0]; }
    const float *highRight() const { return high[1]; }
    // [audio] n * factor() high-rate samples of each channel down to n low-rate pairs.
    void down(const float *in1, const float *in2, pair *out, int32_t n);

private:
    int32_t stages = 1;
    int32_t padding = 0;
    int32_t latencySamples = 0;
    int32_t carried = 0; // samples at high[c][carried...] that the next block starts with
    halfband_up<kStageDesigns[0].m, kMaxFrames> up1;
    halfband_up<kStageDesigns[1].m, kMaxFrames * 2> up2;
    halfband_up<kStageDesigns[2].m, kMaxFrames * 4> up3;
    halfband_up<kStageDesigns[3].m, kMaxFrames * 8> up4;
    halfband_down<kStageDesigns[0].m, kMaxFrames> down1;
    halfband_down<kStageDesigns[1].m, kMaxFrames * 2> down2;
    halfband_down<kStageDesigns[2].m, kMaxFrames * 4> down3;
    halfband_down<kStageDesigns[3].m, kMaxFrames * 8> down4;
    float high[2][kMaxHighFrames + kMaxFactor];
};

} // namespace tube_oversampling
