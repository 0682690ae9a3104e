// block_loop_body: the block loop, written once over the compiler's vector extensions and
// compiled once per instruction set (block_loop_*.cpp define TUBE_BLOCK_WIDTH, the doubles per
// vector, and TUBE_BLOCK_ENTRY, the function's name, then include this file).
//
// Per chunk of frames, each stage runs over all its frames before the next: the input stage
// (gain, NaN to 0, input peak, hard clip), the envelope (the one chain from frame to frame of
// the levelling stage), the levelling gain, shaper and inverse gain, the DC blocker's input
// difference, the DC blocker's own chain, and the output stage (scale, output peak, NaN to 0,
// safety clip, float store). Only the two chains run one frame after another; everything else
// runs TUBE_BLOCK_WIDTH frames of one channel per operation (runFrames), or in stereo with
// levelling TUBE_BLOCK_WIDTH / 2 frames of both channels (runStereoLevelling). Each sample meets
// the very operations of the sample-by-sample loop, in the same order and with the same operands,
// so every path gives the same bits: branches become selects, and the selects take the second
// operand whenever the comparison fails (on NaN too), as SSE2's min and max do.
//
// Everything here has internal linkage, and nothing outside it is called: code compiled for
// AVX must not be merged with the same inline function of another file by the linker.
// Threads: [audio].
#include "engine/block_loop.h"

#include <cstdint>

#if defined(__AVX__)
#include <immintrin.h>
#endif

#ifndef TUBE_BLOCK_WIDTH
#error "TUBE_BLOCK_WIDTH must name the doubles per vector"
#endif

namespace {

constexpr int W = TUBE_BLOCK_WIDTH;
typedef float vfh __attribute__((vector_size(2 * W))); // W / 2 floats
#include "engine/vector_ops.h"

// Frames per chunk: a multiple of every width, small enough for the stages' arrays to stay in
// the first-level cache; short enough that a block of 64 frames has two, whose stages overlap.
constexpr int32_t kChunk = 32;
static_assert(kChunk % W == 0, "a chunk holds whole vectors");

// The same by x86's max and min instructions, which do exactly that in one step (their
// intrinsics are always inlined, so no copy is left for the linker to merge).
template <bool Levelling> inline vd maxOf(vd a, vd b)
{
#if TUBE_BLOCK_WIDTH == 8 && defined(__AVX512F__)
    return (vd)_mm512_mask_max_pd((__m512d)a, (__mmask8)0xff, (__m512d)a, (__m512d)b);
#elif TUBE_BLOCK_WIDTH == 4 && defined(__AVX__)
    return (vd)_mm256_max_pd((__m256d)a, (__m256d)b);
#endif
    return selectMax(a, b);
}
template <bool Levelling> inline vd minOf(vd a, vd b)
{
#if TUBE_BLOCK_WIDTH == 8 && defined(__AVX512F__)
    return (vd)_mm512_mask_min_pd((__m512d)a, (__mmask8)0xff, (__m512d)a, (__m512d)b);
#elif TUBE_BLOCK_WIDTH == 4 && defined(__AVX__)
    return (vd)_mm256_min_pd((__m256d)a, (__m256d)b);
#endif
    return selectMin(a, b);
}
// One chunk's values between the stages, per channel.
struct chunk {
    double x[2][kChunk];          // after the input clip; later the DC blocker's input difference
    double level[2][kChunk];      // |x| after the input clip, then the envelope
    double shaped[2][kChunk + W]; // entry i + 1: frame i's input to the DC blocker
    double y[2][kChunk];          // the DC blocker's output
};

// The stages, in the order a chunk meets them: A input, E envelope, S shaper, D DC blocker, O
// output. Pass p runs A on chunk p, E on p - 1, S on p - 2, D on p - 3 and O on p - 4, group of
// W frames by group: the two chains (E and D) of different chunks run side by side, and the
// vector work of three more chunks fills the time that the chains leave, each stage reading
// only what earlier passes wrote. A chunk's inputs are read in its first pass and its outputs
// written in its fifth, so an output may be the same memory as an input.
constexpr int kStages = 5;

// The last lane of previous, then the lanes of v but its last: each lane's predecessor.
inline vd shiftIn(vd previous, vd v)
{
#if TUBE_BLOCK_WIDTH == 2
    return __builtin_shufflevector(previous, v, 1, 2);
#elif TUBE_BLOCK_WIDTH == 4
    return __builtin_shufflevector(previous, v, 3, 4, 5, 6);
#else
    return __builtin_shufflevector(previous, v, 7, 8, 9, 10, 11, 12, 13, 14);
#endif
}

template <bool Levelling, int Channels>
void runFrames(const tube_block::settings &k, tube_block::state &s, const tube_block::buffers &b,
               int32_t frames)
{
    const vd gain = splat(k.inputGain);
    const vd h = splat(k.shaperGain);
    const vd hMinusOne = splat(k.shaperGainMinusOne);
    const vd hSquared = splat(k.shaperGainSquared);
    const vd levelFloor = splat(k.levelFloor), maxLevelGain = splat(k.maxLevelGain);
    const vd limit = splat(k.levelledLimit), minusLimit = splat(-k.levelledLimit);
    const vd scale = splat(k.outputScale);
    const d2 attack = {k.attack, k.attack};
    const d2 attackComplement = {k.attackComplement, k.attackComplement};
    const d2 release = {k.release, k.release};
    const d2 releaseComplement = {k.releaseComplement, k.releaseComplement};
    const double pole = k.dcCoeff;
    const float *const in0 = b.in[0];
    const float *const in1 = b.in[Channels - 1];
    float *const out0 = b.out[0];
    float *const out1 = b.out[1];

    // The peaks never hold a NaN (a NaN never wins the comparison), and both are maxima of
    // values of at least +0, so the lanes may be merged in any order.
    vd inPeak = splat(s.inPeak);
    vd outPeak = splat(s.outPeak);
    d2 e = {s.envelope[0], Channels == 2 ? s.envelope[1] : 0.0};
    double y0 = s.dcOut[0], y1 = Channels == 2 ? s.dcOut[1] : 0.0;
    double dcIn[2] = {s.dcIn[0], Channels == 2 ? s.dcIn[1] : 0.0};

    chunk ring[kStages];
    const int32_t chunks = (frames + kChunk - 1) / kChunk;
    const int firstStage = Levelling ? 0 : 1; // without levelling, E does nothing
    auto framesOf = [&](int32_t q) {
        return q < 0 || q >= chunks ? 0
                                    : (frames - q * kChunk < kChunk ? frames - q * kChunk : kChunk);
    };
    // Ring slots: chunk q lives in slot q mod kStages, counted without a division.
    int slotA = 0;
    for (int32_t p = 0; p < chunks + kStages - 1 - firstStage; ++p) {
        const int32_t qA = p, qE = p - 1, qS = p - 2 + firstStage, qD = p - 3 + firstStage,
                      qO = p - 4 + firstStage;
        const int32_t nA = framesOf(qA), nE = Levelling ? framesOf(qE) : 0, nS = framesOf(qS),
                      nD = framesOf(qD), nO = framesOf(qO);
        auto slot = [&](int back) {
            const int i = slotA - back;
            return &ring[i < 0 ? i + kStages : i];
        };
        chunk &cA = *slot(0);
        chunk &cE = *slot(1);
        chunk &cS = *slot(2 - firstStage);
        chunk &cD = *slot(3 - firstStage);
        chunk &cO = *slot(4 - firstStage);
        const int32_t atA = qA * kChunk, atO = qO * kChunk;

        int32_t longest = nA > nE ? nA : nE;
        longest = longest > nS ? longest : nS;
        longest = longest > nD ? longest : nD;
        longest = longest > nO ? longest : nO;
        vd previous[2]; // S: the DC blocker's previous inputs, in the last lane
        for (int ch = 0; ch < Channels; ++ch)
            previous[ch] = splat(dcIn[ch]);
        for (int32_t i = 0; i < longest; i += W) {
            // E, the envelope's chain (both candidates formed while the comparison runs), and
            // D, the DC blocker's, y = (x - previous x) + previous y * pole. In mono, frame by
            // frame side by side where both have a whole group (in stereo, with twice the work
            // per step, one group after the other is faster); else each on its own.
            auto envelopeStep = [&](int32_t f) {
                const d2 a = {cE.level[0][f], Channels == 2 ? cE.level[1][f] : 0.0};
                const i2 rising = (i2)(a > e);
                const d2 up = a * attackComplement + e * attack;
                const d2 down = a * releaseComplement + e * release;
                e = select(rising, up, down);
                cE.level[0][f] = e[0];
                if (Channels == 2)
                    cE.level[1][f] = e[1];
            };
            auto dcStep = [&](int32_t f) {
                y0 = cD.x[0][f] + y0 * pole;
                cD.y[0][f] = y0;
                if (Channels == 2) {
                    y1 = cD.x[1][f] + y1 * pole;
                    cD.y[1][f] = y1;
                }
            };
            if (Levelling && Channels == 1 && nE - i >= W && nD - i >= W) {
                for (int32_t f = i; f < i + W; ++f) {
                    envelopeStep(f);
                    dcStep(f);
                }
            } else {
                if (Levelling && i < nE) {
                    const int32_t end = nE - i < W ? nE : i + W;
                    for (int32_t f = i; f < end; ++f)
                        envelopeStep(f);
                }
                if (i < nD) {
                    const int32_t end = nD - i < W ? nD : i + W;
                    for (int32_t f = i; f < end; ++f)
                        dcStep(f);
                }
            }
            // A: gain, NaN to 0, input peak, hard clip (frames past the chunk's end are 0).
            if (i < nA) {
                for (int ch = 0; ch < Channels; ++ch) {
                    vd x = loadFloats((ch ? in1 : in0) + atA + i, nA - i) * gain;
                    x = zeroNaN(x);
                    inPeak = maxOf<Levelling>(absolute(x), inPeak);
                    x = maxOf<Levelling>(splat(-1.0), minOf<Levelling>(splat(1.0), x));
                    store(cA.x[ch] + i, x);
                    if (Levelling)
                        store(cA.level[ch] + i, absolute(x));
                }
            }
            // S: levelling gain and its limit, shaper, inverse gain, the DC blocker's input
            // difference.
            if (i < nS) {
                for (int ch = 0; ch < Channels; ++ch) {
                    vd x = load(cS.x[ch] + i);
                    vd g = splat(1.0);
                    if (Levelling) {
                        const vd env = load(cS.level[ch] + i);
                        g = select((vi)(env > levelFloor), splat(1.0) / env, maxLevelGain);
                        x = maxOf<Levelling>(minusLimit, minOf<Levelling>(limit, x * g));
                    }
                    const vd p1 = x * (h - hMinusOne * x);
                    const vd p2 = p1 * (h - hMinusOne * p1);
                    const vd negative = maxOf<Levelling>(splat(-1.0), x * hSquared);
                    x = select((vi)(x > splat(0.0)), p2, negative);
                    if (Levelling)
                        x = x / g;
                    store(cS.shaped[ch] + i + 1, x);
                    store(cS.x[ch] + i, x - shiftIn(previous[ch], x));
                    previous[ch] = x;
                }
            }
            // O: scale, output peak, NaN to 0, safety clip, store.
            if (i < nO) {
                const int32_t count = nO - i < W ? nO - i : W;
                for (int ch = 0; ch < Channels; ++ch) {
                    vd o = load(cO.y[ch] + i);
                    if (count < W)
                        for (int32_t f = count; f < W; ++f)
                            o[f] = 0.0;
                    o = scale * o;
                    outPeak = maxOf<Levelling>(absolute(o), outPeak);
                    o = zeroNaN(o);
                    o = minOf<Levelling>(splat(0.9999), maxOf<Levelling>(splat(-0.9999), o));
                    if (ch == 0 || out1)
                        storeFloats((ch ? out1 : out0) + atO + i, o, count);
                    if (Channels == 1 && out1)
                        storeFloats(out1 + atO + i, o, count);
                }
            }
        }
        if (nS > 0)
            for (int ch = 0; ch < Channels; ++ch)
                dcIn[ch] = cS.shaped[ch][nS];
        slotA = slotA + 1 == kStages ? 0 : slotA + 1;
    }

    s.envelope[0] = e[0];
    s.dcOut[0] = y0;
    s.dcIn[0] = dcIn[0];
    if (Channels == 2) {
        s.envelope[1] = e[1];
        s.dcOut[1] = y1;
        s.dcIn[1] = dcIn[1];
    }
    s.inPeak = highest(inPeak);
    s.outPeak = highest(outPeak);
}

// ---- Stereo with levelling: both channels of a frame side by side ----
//
// With levelling, stereo takes most work per frame, and the processor's vector units, not the
// chains, set its pace. Here each vector holds W / 2 frames with channel 1 in the even lanes and
// channel 2 in the odd ones, so that each step of the two chains takes both channels in the two
// lanes of one register, read and written whole; the envelope's two products of |x| are made
// in stage A, W values at a time. The stages and the operations on each sample are those of
// runFrames above.

constexpr int F = W / 2; // frames per vector

// count frames (1 to F) of both inputs made double, interleaved; lanes past them are 0.
inline vd loadFrames(const float *in0, const float *in1, int32_t count)
{
    vfh a, b;
    if (count >= F) {
        __builtin_memcpy(&a, in0, sizeof a);
        __builtin_memcpy(&b, in1, sizeof b);
    } else {
        a = vfh{};
        b = vfh{};
        for (int32_t k = 0; k < count; ++k) {
            a[k] = in0[k];
            b[k] = in1[k];
        }
    }
#if TUBE_BLOCK_WIDTH == 4
    const vf f = __builtin_shufflevector(a, b, 0, 2, 1, 3);
#else
    const vf f = __builtin_shufflevector(a, b, 0, 4, 1, 5, 2, 6, 3, 7);
#endif
    return __builtin_convertvector(f, vd);
}

// The first count frames (1 to F) rounded to float: channel 1 to out0, channel 2 to out1 when
// it is not null.
inline void storeFrames(float *out0, float *out1, vd v, int32_t count)
{
    const vf f = __builtin_convertvector(v, vf);
#if TUBE_BLOCK_WIDTH == 4
    const vfh a = __builtin_shufflevector(f, f, 0, 2);
    const vfh b = __builtin_shufflevector(f, f, 1, 3);
#else
    const vfh a = __builtin_shufflevector(f, f, 0, 2, 4, 6);
    const vfh b = __builtin_shufflevector(f, f, 1, 3, 5, 7);
#endif
    if (count >= F) {
        __builtin_memcpy(out0, &a, sizeof a);
        if (out1)
            __builtin_memcpy(out1, &b, sizeof b);
    } else {
        for (int32_t k = 0; k < count; ++k)
            out0[k] = a[k];
        if (out1)
            for (int32_t k = 0; k < count; ++k)
                out1[k] = b[k];
    }
}

// Each lane's predecessor in time, the same channel one frame earlier: the last two lanes of
// previous, then the lanes of v but its last two.
inline vd shiftInFrames(vd previous, vd v)
{
#if TUBE_BLOCK_WIDTH == 4
    return __builtin_shufflevector(previous, v, 2, 3, 4, 5);
#else
    return __builtin_shufflevector(previous, v, 6, 7, 8, 9, 10, 11, 12, 13);
#endif
}

// One chunk's values between the stages, two per frame (frame f, channel c at 2 f + c).
struct pair_chunk {
    double x[2 * kChunk];          // after the input clip; then the DC blocker's input difference
    double level[2 * kChunk];      // |x| after the input clip, then the envelope
    double rise[2 * kChunk];       // |x| (1 - attack)
    double fall[2 * kChunk];       // |x| (1 - release)
    double shaped[2 * kChunk + W]; // entry 2 + i: lane i's input to the DC blocker
    double y[2 * kChunk];          // the DC blocker's output
};

void runStereoLevelling(const tube_block::settings &k, tube_block::state &s,
                        const tube_block::buffers &b, int32_t frames)
{
    constexpr bool Levelling = true;
    const vd gain = splat(k.inputGain);
    const vd h = splat(k.shaperGain);
    const vd hMinusOne = splat(k.shaperGainMinusOne);
    const vd hSquared = splat(k.shaperGainSquared);
    const vd levelFloor = splat(k.levelFloor), maxLevelGain = splat(k.maxLevelGain);
    const vd limit = splat(k.levelledLimit), minusLimit = splat(-k.levelledLimit);
    const vd scale = splat(k.outputScale);
    const vd attackComplement = splat(k.attackComplement);
    const vd releaseComplement = splat(k.releaseComplement);
    const d2 attack = {k.attack, k.attack};
    const d2 release = {k.release, k.release};
    const d2 pole = {k.dcCoeff, k.dcCoeff};
    const float *const in0 = b.in[0];
    const float *const in1 = b.in[1];
    float *const out0 = b.out[0];
    float *const out1 = b.out[1];

    // The peaks never hold a NaN (a NaN never wins the comparison), and both are maxima of
    // values of at least +0, so the lanes may be merged in any order.
    vd inPeak = splat(s.inPeak);
    vd outPeak = splat(s.outPeak);
    d2 e = {s.envelope[0], s.envelope[1]};
    d2 y = {s.dcOut[0], s.dcOut[1]};
    double dcIn[2] = {s.dcIn[0], s.dcIn[1]};

    pair_chunk ring[kStages];
    const int32_t chunks = (frames + kChunk - 1) / kChunk;
    auto framesOf = [&](int32_t q) {
        return q < 0 || q >= chunks ? 0
                                    : (frames - q * kChunk < kChunk ? frames - q * kChunk : kChunk);
    };
    // Ring slots: chunk q lives in slot q mod kStages, counted without a division.
    int slotA = 0;
    for (int32_t p = 0; p < chunks + kStages - 1; ++p) {
        const int32_t qA = p, qE = p - 1, qS = p - 2, qD = p - 3, qO = p - 4;
        const int32_t nA = framesOf(qA), nE = framesOf(qE), nS = framesOf(qS), nD = framesOf(qD),
                      nO = framesOf(qO);
        auto slot = [&](int back) {
            const int i = slotA - back;
            return &ring[i < 0 ? i + kStages : i];
        };
        pair_chunk &cA = *slot(0);
        pair_chunk &cE = *slot(1);
        pair_chunk &cS = *slot(2);
        pair_chunk &cD = *slot(3);
        pair_chunk &cO = *slot(4);
        const int32_t atA = qA * kChunk, atO = qO * kChunk;

        int32_t longest = nA > nE ? nA : nE;
        longest = longest > nS ? longest : nS;
        longest = longest > nD ? longest : nD;
        longest = longest > nO ? longest : nO;
        vd previous = splat(dcIn[0]); // S: the DC blocker's previous inputs, in the last lanes
        previous[W - 1] = dcIn[1];
        for (int32_t i = 0; i < longest; i += W) {
            // E, the envelope's chain (both candidates formed while the comparison runs), and
            // D, the DC blocker's, y = (x - previous x) + previous y * pole, both channels of a
            // frame in the two lanes of one register; frame by frame side by side where both
            // have a whole group, else each on its own.
            auto envelopeStep = [&](int32_t f) {
                const d2 a = load2(cE.level + 2 * f);
                const i2 rising = (i2)(a > e);
                const d2 up = load2(cE.rise + 2 * f) + e * attack;
                const d2 down = load2(cE.fall + 2 * f) + e * release;
                e = select(rising, up, down);
                store2(cE.level + 2 * f, e);
            };
            auto dcStep = [&](int32_t f) {
                y = load2(cD.x + 2 * f) + y * pole;
                store2(cD.y + 2 * f, y);
            };
            if (nE - i >= W && nD - i >= W) {
                for (int32_t f = i; f < i + W; ++f) {
                    envelopeStep(f);
                    dcStep(f);
                }
            } else {
                if (i < nE) {
                    const int32_t end = nE - i < W ? nE : i + W;
                    for (int32_t f = i; f < end; ++f)
                        envelopeStep(f);
                }
                if (i < nD) {
                    const int32_t end = nD - i < W ? nD : i + W;
                    for (int32_t f = i; f < end; ++f)
                        dcStep(f);
                }
            }
            // A: gain, NaN to 0, input peak, hard clip (frames past the chunk's end are 0).
            for (int32_t f0 = i; f0 < i + W; f0 += F) {
                if (f0 >= nA)
                    break;
                vd x = loadFrames(in0 + atA + f0, in1 + atA + f0, nA - f0) * gain;
                x = zeroNaN(x);
                inPeak = maxOf<Levelling>(absolute(x), inPeak);
                x = maxOf<Levelling>(splat(-1.0), minOf<Levelling>(splat(1.0), x));
                store(cA.x + 2 * f0, x);
                const vd a = absolute(x);
                store(cA.level + 2 * f0, a);
                store(cA.rise + 2 * f0, a * attackComplement);
                store(cA.fall + 2 * f0, a * releaseComplement);
            }
            // S: levelling gain and its limit, shaper, inverse gain, the DC blocker's input
            // difference.
            for (int32_t f0 = i; f0 < i + W; f0 += F) {
                if (f0 >= nS)
                    break;
                vd x = load(cS.x + 2 * f0);
                const vd env = load(cS.level + 2 * f0);
                const vd g = select((vi)(env > levelFloor), splat(1.0) / env, maxLevelGain);
                x = maxOf<Levelling>(minusLimit, minOf<Levelling>(limit, x * g));
                const vd p1 = x * (h - hMinusOne * x);
                const vd p2 = p1 * (h - hMinusOne * p1);
                const vd negative = maxOf<Levelling>(splat(-1.0), x * hSquared);
                x = select((vi)(x > splat(0.0)), p2, negative);
                x = x / g;
                store(cS.shaped + 2 + 2 * f0, x);
                store(cS.x + 2 * f0, x - shiftInFrames(previous, x));
                previous = x;
            }
            // O: scale, output peak, NaN to 0, safety clip, store.
            for (int32_t f0 = i; f0 < i + W; f0 += F) {
                if (f0 >= nO)
                    break;
                const int32_t count = nO - f0 < F ? nO - f0 : F;
                vd o = load(cO.y + 2 * f0);
                if (count < F)
                    for (int32_t l = 2 * count; l < W; ++l)
                        o[l] = 0.0;
                o = scale * o;
                outPeak = maxOf<Levelling>(absolute(o), outPeak);
                o = zeroNaN(o);
                o = minOf<Levelling>(splat(0.9999), maxOf<Levelling>(splat(-0.9999), o));
                storeFrames(out0 + atO + f0, out1 ? out1 + atO + f0 : nullptr, o, count);
            }
        }
        if (nS > 0)
            for (int ch = 0; ch < 2; ++ch)
                dcIn[ch] = cS.shaped[2 * nS + ch];
        slotA = slotA + 1 == kStages ? 0 : slotA + 1;
    }

    for (int ch = 0; ch < 2; ++ch) {
        s.envelope[ch] = e[ch];
        s.dcOut[ch] = y[ch];
        s.dcIn[ch] = dcIn[ch];
    }
    s.inPeak = highest(inPeak);
    s.outPeak = highest(outPeak);
}

} // namespace

void tube_block::TUBE_BLOCK_ENTRY(const settings &k, state &s, const buffers &b, int32_t frames)
{
    if (b.channels == 2) {
        if (k.levelling)
            runStereoLevelling(k, s, b, frames);
        else
            runFrames<false, 2>(k, s, b, frames);
    } else {
        if (k.levelling)
            runFrames<true, 1>(k, s, b, frames);
        else
            runFrames<false, 1>(k, s, b, frames);
    }
}
