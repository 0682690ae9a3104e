// hq_voice_body: the oversampled processor's engine loop, written once over the compiler's vector
// extensions and compiled once per instruction set (hq_voice_*.cpp define TUBE_HQ_WIDTH, the
// doubles per vector, and TUBE_HQ_ENTRY, the function's name, then include this file).
//
// The frames are interleaved stereo, so a vector of W doubles holds W / 2 frames of both
// channels. Per chunk of frames the stages run one after another: the input (peak, the clip or
// hold), the levelling envelope (a chain from frame to frame, two lanes at a time), the shaper's
// input and its antiderivative F, the mean (F(u) - F(u')) / (u - u') over each step (or the
// shaper at the step's midpoint where the two inputs lie within kClose), the levelling gain
// undone and the DC blocker's input difference, the DC blocker's own chain (two lanes at a
// time), and the output (scale, peak, NaN to 0, safety clip, float store). The envelope of the
// next chunk runs in the same loop as the DC blocker of this one, so that the two chains, which
// bound the loop, overlap. Each sample meets the
// same operations in the same order at every width, so every path gives the same bits: branches
// become selects, and the selects take the second operand whenever the comparison fails, as
// SSE2's min and max do.
//
// Everything here has internal linkage, and nothing outside it is called: code compiled for AVX
// must not be merged with the same inline function of another file by the linker.
// Threads: [audio].
#include "engine/hq_voice.h"

#include <cstdint>

#ifndef TUBE_HQ_WIDTH
#error "TUBE_HQ_WIDTH must name the doubles per vector"
#endif

namespace {

constexpr int W = TUBE_HQ_WIDTH;
#include "engine/vector_ops.h"

// Frames per chunk (a multiple of every width's frames per vector), and the inputs closer than
// kClose whose mean is the shaper at their midpoint (the quotient would lose its digits there;
// the midpoint differs from the mean by far less than a float's step).
constexpr int32_t kChunk = 32;
constexpr double kClose = 1e-6;

// The settings in vectors.
struct constants {
    vd h, hMinusOne, hSquared, halfHSquared, knee, f3, f4, f5, limit, atLimit, inputLimit;
    vd levelFloor, inverseMaxLevelGain, outputScale;
};

// The shaper at v (v at most limit): x (h - (h - 1) x) twice above 0, h^2 x down to -1 below.
inline vd shaperAt(const constants &k, vd v)
{
    const vd p1 = v * (k.h - k.hMinusOne * v);
    const vd p2 = p1 * (k.h - k.hMinusOne * p1);
    const vd negative = selectMax(splat(-1.0), v * k.hSquared);
    return select((vi)(v > splat(0.0)), p2, negative);
}

// F, the antiderivative of the shaper with its clips (F(0) = 0), at any u: the polynomial up to
// the limit and a line of slope shaper(limit) past it; h^2 u^2 / 2 down to the knee and a line of
// slope -1 past it.
inline vd antiderivativeAt(const constants &k, vd u)
{
    const vd zero = splat(0.0);
    const vd v = selectMin(k.limit, selectMax(zero, u));
    const vd polynomial = (v * v) * (k.halfHSquared + v * (k.f3 + v * (k.f4 + v * k.f5)));
    const vd above = k.atLimit * selectMax(zero, u - k.limit);
    const vd w = selectMax(k.knee, selectMin(zero, u));
    const vd below = k.halfHSquared * (w * w) + selectMax(zero, k.knee - u);
    return (polynomial + above) + below;
}

// One chunk's values between the stages, interleaved stereo, each array with one frame of the
// chunk before in front (entry 2 is the chunk's first frame) and room for a last partial vector.
struct chunk {
    double x[2 * kChunk + W];     // the clipped (levelling) or held input
    double level[2 * kChunk + W]; // the levelling gain's inverse
    double u[2 + 2 * kChunk + W]; // the shaper's input
    double F[2 + 2 * kChunk + W]; // its antiderivative
    double y[2 + 2 * kChunk + W]; // the shaper's mean, the levelling gain undone
    double d[2 * kChunk + W];     // the DC blocker's input difference, then its output
};

template <bool Levelling>
void runFrames(const tube_hq_voice::settings &s, tube_hq_voice::state &st, const float *in,
               float *out, int32_t frames)
{
    constants k;
    k.h = splat(s.h);
    k.hMinusOne = splat(s.hMinusOne);
    k.hSquared = splat(s.hSquared);
    k.halfHSquared = splat(s.halfHSquared);
    k.knee = splat(s.knee);
    k.f3 = splat(s.f3);
    k.f4 = splat(s.f4);
    k.f5 = splat(s.f5);
    k.limit = splat(s.limit);
    k.atLimit = splat(s.atLimit);
    k.inputLimit = splat(s.inputLimit);
    k.levelFloor = splat(s.levelFloor);
    k.inverseMaxLevelGain = splat(s.inverseMaxLevelGain);
    k.outputScale = splat(s.outputScale);
    const d2 attack = {s.attack, s.attack};
    const d2 attackComplement = {s.attackComplement, s.attackComplement};
    const d2 release = {s.release, s.release};
    const d2 releaseComplement = {s.releaseComplement, s.releaseComplement};
    const d2 levelFloor = {s.levelFloor, s.levelFloor};
    const d2 inverseMaxLevelGain = {s.inverseMaxLevelGain, s.inverseMaxLevelGain};
    const d2 pole = {s.dcCoeff, s.dcCoeff};
    const vd half = splat(0.5), close = splat(kClose);
    const vd inputClip = splat(1.0), outputClip = splat(0.9999);

    // The peaks never hold a NaN, and both are maxima of values of at least +0, so the lanes
    // may be merged in any order.
    vd inPeak = splat(st.inPeak);
    vd outPeak = splat(st.outPeak);
    d2 envelope = {st.envelope[0], st.envelope[1]};
    d2 dcOut = {st.dcOut[0], st.dcOut[1]};

    // Chunk c lives in ring[c % 2]. The envelope of chunk c + 1 and the DC blocker of chunk c
    // run in one loop, so that the two chains overlap.
    chunk ring[2];
    const int32_t chunks = (frames + kChunk - 1) / kChunk;
    const auto valuesOf = [frames](int32_t c) {
        const int32_t n = frames - c * kChunk;
        return 2 * (n < kChunk ? n : kChunk);
    };
    // The input: peak, then the clip at full scale (levelling) or the hold.
    const auto input = [&](int32_t ci) {
        chunk &c = ring[ci & 1];
        const int32_t values = valuesOf(ci);
        const float *src = in + 2 * kChunk * ci;
        for (int32_t i = 0; i < values; i += W) {
            const vd x = loadFloats(src + i, values - i);
            inPeak = selectMax(absolute(x), inPeak);
            if (Levelling)
                store(c.x + i, selectMax(-inputClip, selectMin(inputClip, x)));
            else
                store(c.x + i, selectMax(-k.inputLimit, selectMin(k.inputLimit, x)));
        }
    };
    // One step of the envelope and the gain's inverse (the envelope or its floor's), and one of
    // the DC blocker.
    const auto envelopeStep = [&](chunk &c, int32_t i) {
        const d2 a = (d2)((i2)load2(c.x + i) & ~(i2)d2{-0.0, -0.0});
        const i2 rising = (i2)(a > envelope);
        const d2 up = a * attackComplement + envelope * attack;
        const d2 down = a * releaseComplement + envelope * release;
        envelope = select(rising, up, down);
        store2(c.level + i, select((i2)(envelope > levelFloor), envelope, inverseMaxLevelGain));
    };
    const auto dcStep = [&](chunk &c, int32_t i) {
        dcOut = load2(c.d + i) + dcOut * pole;
        store2(c.d + i, dcOut);
    };
    // The shaper's input and its antiderivative, the mean over each step, the gain undone, the
    // DC blocker's input difference; the chunk's last frame opens the next.
    double last[3][2]; // the frame before the chunk: u, F, y
    {
        vd previous = splat(0.0);
        previous[0] = st.previous[0];
        previous[1] = st.previous[1];
        const vd F = antiderivativeAt(k, previous);
        for (int l = 0; l < 2; ++l) {
            last[0][l] = previous[l];
            last[1][l] = F[l];
            last[2][l] = st.dcIn[l];
        }
    }
    const auto shape = [&](int32_t ci) {
        chunk &c = ring[ci & 1];
        const int32_t values = valuesOf(ci);
        for (int l = 0; l < 2; ++l) {
            c.u[l] = last[0][l];
            c.F[l] = last[1][l];
            c.y[l] = last[2][l];
        }
        for (int32_t i = 0; i < values; i += W) {
            vd u = load(c.x + i);
            if (Levelling)
                u = u / load(c.level + i);
            store(c.u + 2 + i, u);
            store(c.F + 2 + i, antiderivativeAt(k, u));
        }
        for (int32_t i = 0; i < values; i += W) {
            const vd u = load(c.u + 2 + i), previous = load(c.u + i);
            const vd step = u - previous;
            vd y = (load(c.F + 2 + i) - load(c.F + i)) / step;
            const vi apart = (vi)(absolute(step) > close);
            bool all = true;
            for (int l = 0; l < W; ++l)
                all = all && apart[l] != 0;
            if (!all)
                y = select(apart, y, shaperAt(k, selectMin(k.limit, half * (u + previous))));
            if (Levelling)
                y = y * load(c.level + i);
            store(c.y + 2 + i, y);
        }
        for (int32_t i = 0; i < values; i += W)
            store(c.d + i, load(c.y + 2 + i) - load(c.y + i));
        for (int l = 0; l < 2; ++l) {
            last[0][l] = c.u[values + l];
            last[1][l] = c.F[values + l];
            last[2][l] = c.y[values + l];
        }
    };
    // The output: scale, peak, NaN to 0, safety clip, store.
    const auto output = [&](int32_t ci) {
        chunk &c = ring[ci & 1];
        const int32_t values = valuesOf(ci);
        float *dst = out + 2 * kChunk * ci;
        for (int32_t i = 0; i < values; i += W) {
            vd o = k.outputScale * load(c.d + i);
            outPeak = selectMax(absolute(o), outPeak);
            o = zeroNaN(o);
            o = selectMin(outputClip, selectMax(-outputClip, o));
            storeFloats(dst + i, o, values - i);
        }
    };

    input(0);
    if (Levelling)
        for (int32_t i = 0; i < valuesOf(0); i += 2)
            envelopeStep(ring[0], i);
    for (int32_t ci = 0; ci < chunks; ++ci) {
        chunk &c = ring[ci & 1];
        const int32_t values = valuesOf(ci);
        const bool next = ci + 1 < chunks;
        if (next)
            input(ci + 1);
        shape(ci);
        int32_t i = 0;
        if (Levelling && next) {
            chunk &n = ring[(ci + 1) & 1];
            const int32_t nextValues = valuesOf(ci + 1); // at most values
            for (; i < nextValues; i += 2) {
                envelopeStep(n, i);
                dcStep(c, i);
            }
        }
        for (; i < values; i += 2)
            dcStep(c, i);
        output(ci);
    }
    for (int l = 0; l < 2; ++l) {
        st.previous[l] = last[0][l];
        st.dcIn[l] = last[2][l];
        st.envelope[l] = envelope[l];
        st.dcOut[l] = dcOut[l];
    }
    st.inPeak = highest(inPeak);
    st.outPeak = highest(outPeak);
}

} // namespace

void tube_hq_voice::TUBE_HQ_ENTRY(const settings &s, state &st, const float *in, float *out,
                                  int32_t frames)
{
    if (frames <= 0)
        return;
    if (s.levelling)
        runFrames<true>(s, st, in, out, frames);
    else
        runFrames<false>(s, st, in, out, frames);
}
