// block_loop_body: the block loop, written once over the compiler's vector extensions and
// compiled once per instruction set (block_loop_*.cpp define TUBE_BLOCK_WIDTH, the doubles per
// vector, and TUBE_BLOCK_ENTRY, the function's name, then include this file).
//
// Per chunk of frames, each stage runs over all its frames before the next: the input stage
// (gain, NaN to 0, input peak, hard clip), the envelope (the one chain from frame to frame of
// the levelling stage), the levelling gain, shaper and inverse gain, the DC blocker's input
// difference, the DC blocker's own chain, and the output stage (scale, output peak, NaN to 0,
// safety clip, float store). Only the two chains run one frame after another; everything else
// runs TUBE_BLOCK_WIDTH frames of one channel per operation. Each sample meets the very
// operations of the sample-by-sample loop, in the same order and with the same operands, so
// every path gives the same bits: branches become selects, and the selects take the second
// operand whenever the comparison fails (on NaN too), as SSE2's min and max do.
//
// Everything here has internal linkage, and nothing outside it is called: code compiled for
// AVX must not be merged with the same inline function of another file by the linker.
// Threads: [audio].
#include "engine/block_loop.h"

#include <cstdint>

#ifndef TUBE_BLOCK_WIDTH
#error "TUBE_BLOCK_WIDTH must name the doubles per vector"
#endif

namespace {

constexpr int W = TUBE_BLOCK_WIDTH;
typedef double vd __attribute__((vector_size(8 * W)));
typedef int64_t vi __attribute__((vector_size(8 * W)));
typedef float vf __attribute__((vector_size(4 * W)));
typedef double d2 __attribute__((vector_size(16)));
typedef int64_t i2 __attribute__((vector_size(16)));

// Frames per chunk: a multiple of every width, small enough for the stages' arrays to stay in
// the first-level cache.
constexpr int32_t kChunk = 64;
static_assert(kChunk % W == 0, "a chunk holds whole vectors");

inline vd splat(double v)
{
    vd r;
    for (int k = 0; k < W; ++k)
        r[k] = v;
    return r;
}

// mask ? a : b, lane by lane.
template <class V, class I> inline V select(I mask, V a, V b)
{
    return (V)((mask & (I)a) | (~mask & (I)b));
}
// a > b ? a : b and a < b ? a : b: the second operand when the comparison fails.
inline vd maxOf(vd a, vd b)
{
    return select((vi)(a > b), a, b);
}
inline vd minOf(vd a, vd b)
{
    return select((vi)(a < b), a, b);
}
inline vd absolute(vd v)
{
    return (vd)((vi)v & ~(vi)splat(-0.0));
}
inline vd zeroNaN(vd v)
{
    return (vd)((vi)v & (vi)(v == v));
}

inline vd load(const double *p)
{
    vd v;
    __builtin_memcpy(&v, p, sizeof v);
    return v;
}
inline void store(double *p, vd v)
{
    __builtin_memcpy(p, &v, sizeof v);
}
// count floats (1 to W) made double; lanes past count are 0.
inline vd loadFloats(const float *p, int32_t count)
{
    vf f;
    if (count >= W) {
        __builtin_memcpy(&f, p, sizeof f);
    } else {
        f = vf{};
        for (int32_t k = 0; k < count; ++k)
            f[k] = p[k];
    }
    return __builtin_convertvector(f, vd);
}
// The first count lanes (1 to W) rounded to float.
inline void storeFloats(float *p, vd v, int32_t count)
{
    const vf f = __builtin_convertvector(v, vf);
    if (count >= W) {
        __builtin_memcpy(p, &f, sizeof f);
    } else {
        for (int32_t k = 0; k < count; ++k)
            p[k] = f[k];
    }
}

// One chunk's intermediate values, per channel. dcIn holds the DC blocker's previous input
// in entry 0 and frame i's input in entry i + 1.
struct chunk {
    double x[2][kChunk];        // after the input clip; later the DC blocker's input difference
    double level[2][kChunk];    // |x| after the input clip, then the envelope
    double dcIn[2][kChunk + W]; // see above
    double y[2][kChunk];        // the DC blocker's output (0 past the chunk's frames)
};

template <bool Levelling, int Channels>
void runChunk(const tube_block::settings &k, tube_block::state &s, const tube_block::buffers &b,
              int32_t at, int32_t n, chunk &c, vd &inPeakOut, vd &outPeakOut)
{
    const int32_t whole = (n + W - 1) / W * W;
    vd inPeak = inPeakOut, outPeak = outPeakOut;

    // Input stage, every frame of every channel.
    const vd gain = splat(k.inputGain);
    for (int ch = 0; ch < Channels; ++ch) {
        const float *in = b.in[ch] + at;
        for (int32_t i = 0; i < whole; i += W) {
            vd x = loadFloats(in + i, n - i) * gain;
            x = zeroNaN(x);
            inPeak = maxOf(absolute(x), inPeak);
            x = maxOf(splat(-1.0), minOf(splat(1.0), x));
            store(c.x[ch] + i, x);
            if (Levelling)
                store(c.level[ch] + i, absolute(x));
        }
    }

    // The envelope, frame after frame: both candidates are formed while the comparison runs.
    if (Levelling) {
        const d2 attack = {k.attack, k.attack};
        const d2 attackComplement = {k.attackComplement, k.attackComplement};
        const d2 release = {k.release, k.release};
        const d2 releaseComplement = {k.releaseComplement, k.releaseComplement};
        d2 e = {s.envelope[0], Channels == 2 ? s.envelope[1] : 0.0};
        double *level0 = c.level[0];
        double *level1 = c.level[Channels - 1];
        for (int32_t i = 0; i < n; ++i) {
            const d2 a = {level0[i], Channels == 2 ? level1[i] : 0.0};
            const i2 rising = (i2)(a > e);
            const d2 up = a * attackComplement + e * attack;
            const d2 down = a * releaseComplement + e * release;
            e = select(rising, up, down);
            level0[i] = e[0];
            if (Channels == 2)
                level1[i] = e[1];
        }
        s.envelope[0] = e[0];
        if (Channels == 2)
            s.envelope[1] = e[1];
    }

    // Levelling gain and its limit, shaper, inverse gain, and the DC blocker's input difference.
    const vd h = splat(k.shaperGain);
    const vd hMinusOne = splat(k.shaperGainMinusOne);
    const vd hSquared = splat(k.shaperGainSquared);
    const vd levelFloor = splat(k.levelFloor), maxLevelGain = splat(k.maxLevelGain);
    const vd limit = splat(k.levelledLimit), minusLimit = splat(-k.levelledLimit);
    for (int ch = 0; ch < Channels; ++ch) {
        double *dcIn = c.dcIn[ch];
        dcIn[0] = s.dcIn[ch];
        for (int32_t i = 0; i < whole; i += W) {
            vd x = load(c.x[ch] + i);
            vd g = splat(1.0);
            if (Levelling) {
                const vd e = load(c.level[ch] + i);
                g = select((vi)(e > levelFloor), splat(1.0) / e, maxLevelGain);
                x = maxOf(minusLimit, minOf(limit, x * g));
            }
            const vd p1 = x * (h - hMinusOne * x);
            const vd p2 = p1 * (h - hMinusOne * p1);
            const vd negative = maxOf(splat(-1.0), x * hSquared);
            x = select((vi)(x > splat(0.0)), p2, negative);
            if (Levelling)
                x = x / g;
            store(dcIn + i + 1, x);
            store(c.x[ch] + i, x - load(dcIn + i));
        }
        s.dcIn[ch] = dcIn[n];
    }

    // The DC blocker's chain, frame after frame: y = (x - previous x) + previous y * pole.
    const double pole = k.dcCoeff;
    double y0 = s.dcOut[0];
    double y1 = Channels == 2 ? s.dcOut[1] : 0.0;
    for (int32_t i = 0; i < n; ++i) {
        y0 = c.x[0][i] + y0 * pole;
        c.y[0][i] = y0;
        if (Channels == 2) {
            y1 = c.x[1][i] + y1 * pole;
            c.y[1][i] = y1;
        }
    }
    s.dcOut[0] = y0;
    if (Channels == 2)
        s.dcOut[1] = y1;

    // Output stage; the frames past n are 0 and leave the peak alone.
    const vd scale = splat(k.outputScale);
    for (int ch = 0; ch < Channels; ++ch) {
        for (int32_t i = n; i < whole; ++i)
            c.y[ch][i] = 0.0;
        float *out = ch == 1 && !b.out[1] ? nullptr : b.out[ch] + at;
        float *copy = Channels == 1 && b.out[1] ? b.out[1] + at : nullptr;
        for (int32_t i = 0; i < whole; i += W) {
            vd o = scale * load(c.y[ch] + i);
            outPeak = maxOf(absolute(o), outPeak);
            o = zeroNaN(o);
            o = minOf(splat(0.9999), maxOf(splat(-0.9999), o));
            if (out)
                storeFloats(out + i, o, n - i);
            if (copy)
                storeFloats(copy + i, o, n - i);
        }
    }
    inPeakOut = inPeak;
    outPeakOut = outPeak;
}

inline double highest(vd v)
{
    double m = v[0];
    for (int k = 1; k < W; ++k)
        m = v[k] > m ? v[k] : m;
    return m;
}

template <bool Levelling, int Channels>
void runFrames(const tube_block::settings &k, tube_block::state &s, const tube_block::buffers &b,
               int32_t frames)
{
    chunk c;
    // The peaks never hold a NaN (a NaN never wins the comparison), and both are maxima of
    // values of at least +0, so the lanes may be merged in any order.
    vd inPeak = splat(s.inPeak);
    vd outPeak = splat(s.outPeak);
    for (int32_t at = 0; at < frames; at += kChunk) {
        const int32_t n = frames - at < kChunk ? frames - at : kChunk;
        runChunk<Levelling, Channels>(k, s, b, at, n, c, inPeak, outPeak);
    }
    s.inPeak = highest(inPeak);
    s.outPeak = highest(outPeak);
}

} // namespace

void tube_block::TUBE_BLOCK_ENTRY(const settings &k, state &s, const buffers &b, int32_t frames)
{
    if (b.channels == 2) {
        if (k.levelling)
            runFrames<true, 2>(k, s, b, frames);
        else
            runFrames<false, 2>(k, s, b, frames);
    } else {
        if (k.levelling)
            runFrames<true, 1>(k, s, b, frames);
        else
            runFrames<false, 1>(k, s, b, frames);
    }
}
