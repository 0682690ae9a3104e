// oversampler: polyphase half-band FIR stages, cascaded to raise a stereo signal's rate by 2, 4, 8
// or 16 and to bring it back, with a latency of a whole number of samples at the low rate.
// Threads: [audio] for process calls and reset; construction and configure on any one thread.
#pragma once

#include <cstdint>

namespace tube_oversampling {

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

// Two stereo frames in one vector of four floats: channel 1 and 2 of a frame, then of the next.
// Written with the compiler's vector extensions: SSE on x86, NEON on ARM64, each lane IEEE
// single precision, so every processor gives the same bits (no contraction: -ffp-contract=off).
typedef float quad __attribute__((vector_size(16)));

inline quad loadQuad(const float *p)
{
    quad q;
    __builtin_memcpy(&q, p, sizeof q);
    return q;
}
inline void storeQuad(float *p, quad q)
{
    __builtin_memcpy(p, &q, sizeof q);
}
inline void storeLowFrame(float *p, quad q)
{
    __builtin_memcpy(p, &q, 2 * sizeof(float));
}
inline void storeHighFrame(float *p, quad q)
{
    __builtin_memcpy(p, reinterpret_cast<const float *>(&q) + 2, 2 * sizeof(float));
}
inline quad splatQuad(float v)
{
    return quad{v, v, v, v};
}

// The symmetric branch for two neighbouring outputs: sum of c[j] * (w[m - j] + w[m + 1 + j])
// over the frames w (interleaved stereo floats) and the frames after them, in four partial
// sums so that the additions of one output do not wait on each other.
template <int32_t M> inline quad halfbandBranch(const quad *c, const float *w)
{
    quad s0 = splatQuad(0.0f), s1 = s0, s2 = s0, s3 = s0;
    const auto at = [w](int32_t frame) { return loadQuad(w + 2 * frame); };
    int32_t j = 0;
    for (; j + 3 <= M; j += 4) {
        s0 = s0 + c[j] * (at(M - j) + at(M + 1 + j));
        s1 = s1 + c[j + 1] * (at(M - j - 1) + at(M + 2 + j));
        s2 = s2 + c[j + 2] * (at(M - j - 2) + at(M + 3 + j));
        s3 = s3 + c[j + 3] * (at(M - j - 3) + at(M + 4 + j));
    }
    for (; j <= M; ++j)
        s0 = s0 + c[j] * (at(M - j) + at(M + 1 + j));
    return (s0 + s1) + (s2 + s3);
}

// Doubles a rate: each input frame gives two outputs, the interpolated point before it (the
// symmetric branch) and the frame itself delayed (the centre tap's branch). The 2m + 1 latest
// inputs stay in front of the next block's, so every window is contiguous; the stage before
// writes straight into input(). Frames are interleaved stereo floats throughout.
template <int32_t M, int32_t MaxIn> class halfband_up {
public:
    void configure(const halfband_design &d)
    {
        double a[kMaxBranch];
        halfbandCoefficients(d, a);
        for (int32_t j = 0; j <= M; ++j) // the zero-stuffed signal needs a gain of 2
            coeff[j] = splatQuad(static_cast<float>(2.0 * a[j]));
        reset();
    }
    void reset()
    {
        for (float &v : work)
            v = 0.0f;
    }
    float *input() { return work + 2 * kHistory; }
    // [audio] The n (at most MaxIn) frames written to input() to 2n frames at out.
    void run(int32_t n, float *out)
    {
        for (int32_t i = 0; i < n; i += 2) {
            const float *w = work + 2 * i; // frame 0 the oldest, frame 2m + 1 the newest
            const quad b = halfbandBranch<M>(coeff, w);
            const quad c = loadQuad(w + 2 * (M + 1));
            const quad first = __builtin_shuffle(b, c, (quad_index){0, 1, 4, 5});
            if (i + 1 < n) {
                storeQuad(out + 4 * i, first);
                storeQuad(out + 4 * i + 4, __builtin_shuffle(b, c, (quad_index){2, 3, 6, 7}));
            } else {
                storeQuad(out + 4 * i, first);
            }
        }
        for (int32_t i = 0; i < 2 * kHistory; ++i)
            work[i] = work[2 * n + i];
    }

private:
    typedef int32_t quad_index __attribute__((vector_size(16)));
    static constexpr int32_t kHistory = 2 * M + 1;
    quad coeff[M + 1];
    float work[2 * (kHistory + MaxIn + 1)]; // one frame more: an odd block's last pair reads it
};

// Halves a rate: each pair of input frames (even, odd) gives one output, the symmetric branch
// over the even frames plus half of the odd frame m + 1 pairs back. The block's frames go in
// interleaved (in()), or already split by the stage before (putPair()).
template <int32_t M, int32_t MaxOut> class halfband_down {
public:
    void configure(const halfband_design &d)
    {
        double a[kMaxBranch];
        halfbandCoefficients(d, a);
        for (int32_t j = 0; j <= M; ++j)
            coeff[j] = splatQuad(static_cast<float>(a[j]));
        reset();
    }
    void reset()
    {
        for (float &v : evens)
            v = 0.0f;
        for (float &v : odds)
            v = 0.0f;
    }
    // [audio] Input frames i and i + 1 of the block (i even) from one vector.
    void putPair(int32_t i, quad v)
    {
        storeLowFrame(evens + 2 * (kHistory + (i >> 1)), v);
        storeHighFrame(odds + 2 * (kHistory + (i >> 1)), v);
    }
    // [audio] 2n interleaved frames as the block's input.
    void putAll(const float *in, int32_t n)
    {
        for (int32_t i = 0; i < 2 * n; i += 2)
            putPair(i, loadQuad(in + 2 * i));
    }
    // [audio] The 2n inputs put to n outputs, two at a time: sink(index, vector of index and
    // index + 1); for odd n the last vector's second frame is not an output.
    template <class Sink> void run(int32_t n, Sink &&sink)
    {
        const quad centre = splatQuad(0.5f);
        for (int32_t i = 0; i < n; i += 2)
            sink(i,
                 centre * loadQuad(odds + 2 * (i + M)) + halfbandBranch<M>(coeff, evens + 2 * i));
        for (int32_t i = 0; i < 2 * kHistory; ++i) {
            evens[i] = evens[2 * n + i];
            odds[i] = odds[2 * n + i];
        }
    }

private:
    static constexpr int32_t kHistory = 2 * M + 1;
    quad coeff[M + 1];
    float evens[2 * (kHistory + MaxOut + 1)];
    float odds[2 * (kHistory + MaxOut + 1)];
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
// low-rate samples, and that latency, for a factor index and the delay (in high-rate samples)
// that the processing between up and down adds.
int32_t paddingOf(int32_t index, int32_t processingDelay = 0);
int32_t latencyOf(int32_t index, int32_t processingDelay = 0);

// The chain of stages for one factor: up through every stage into interleaved stereo floats at
// the high rate (the padding delay included), and from such frames down through them in reverse.
class oversampler {
public:
    oversampler();
    void configure(int32_t factorIndex, int32_t processingDelay = 0); // clears the filters' state
    void reset();
    int32_t factor() const { return 1 << stages; }
    int32_t latency() const { return latencySamples; }

    // [audio] The largest block either call takes, in low-rate frames.
    static constexpr int32_t kMaxFrames = 32;
    static constexpr int32_t kMaxHighFrames = kMaxFrames * kMaxFactor;
    // [audio] Where the next up() takes its n low-rate frames from (interleaved stereo floats).
    float *input() { return up1.input(); }
    // [audio] The n frames written to input() up to n * factor() frames, in high() until the
    // next call.
    void up(int32_t n);
    const float *high() const { return highFrames; }
    // [audio] n * factor() high-rate frames down to n low-rate frames at out (interleaved).
    void down(const float *in, float *out, int32_t n);

private:
    int32_t stages = 1;
    int32_t padding = 0;
    int32_t latencySamples = 0;
    int32_t carried = 0; // frames at highFrames[2 * carried...] that the next block starts with
    halfband_up<kStageDesigns[0].m, kMaxFrames> up1;
    halfband_up<kStageDesigns[1].m, kMaxFrames * 2> up2;
    halfband_up<kStageDesigns[2].m, kMaxFrames * 4> up3;
    halfband_up<kStageDesigns[3].m, kMaxFrames * 8> up4;
    halfband_down<kStageDesigns[0].m, kMaxFrames> down1;
    halfband_down<kStageDesigns[1].m, kMaxFrames * 2> down2;
    halfband_down<kStageDesigns[2].m, kMaxFrames * 4> down3;
    halfband_down<kStageDesigns[3].m, kMaxFrames * 8> down4;
    float highFrames[2 * (kMaxHighFrames + kMaxFactor)];
};

} // namespace tube_oversampling
