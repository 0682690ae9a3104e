// block_loop_base: the block loop for every processor, over the two-lane operations of
// engine/lanes.h (SSE2 on x86, NEON or scalar code elsewhere), and the choice of path.
#include "engine/block_loop.h"
#include "engine/lanes.h"
#include "engine/tube_engine.h"

#include <atomic>

namespace {

using tube_lanes::absolute;
using tube_lanes::add;
using tube_lanes::bitAnd;
using tube_lanes::div;
using tube_lanes::greater;
using tube_lanes::maxOf;
using tube_lanes::minOf;
using tube_lanes::mul;
using tube_lanes::ordered;
using tube_lanes::pair;
using tube_lanes::select;
using tube_lanes::splat;
using tube_lanes::sub;

// The per-block constants of the loop, each in both lanes.
struct block_settings {
    pair inputGain;
    pair attack;
    pair attackComplement; // 1 - attack
    pair release;
    pair releaseComplement; // 1 - release
    pair levelFloor;
    pair maxLevelGain;
    pair shaperGain;         // h
    pair shaperGainMinusOne; // h - 1
    pair shaperGainSquared;  // h * h
    pair outputScale;        // makeup gain * output level
    pair dcCoeff;            // the DC blocker's pole
};

// Filter, envelope and peak state of both channels while a block runs.
struct lane_state {
    pair dcIn;
    pair dcOut;
    pair envelope;
    pair inPeak;
    pair outPeak;
};

// The loop runs in chunks of frames, in two stages per chunk. Stage one takes the input
// samples through the input stage and the envelope, whose only chain from frame to frame is
// the envelope itself; stage two runs the shaper, the DC blocker and the output stage. Split
// so, the long but frame-local chain from the envelope through two divisions to the output no
// longer holds up the next frame's envelope, and the processor overlaps many frames.
constexpr int32_t kChunkFrames = 64;

// What stage one hands to stage two, one entry per frame: the clipped input and the levelling
// gain g (written only when the block levels).
struct chunk {
    pair x[kChunkFrames];
    pair g[kChunkFrames];
};

// Each operation below is the one that the processor prescribes per sample, in the same order
// and with the same operands, so the results equal a sample-by-sample loop's bit for bit;
// branches become selects. The lanes' min and max return their second operand when the
// comparison fails (also on NaN), as SSE2's do, so max(-1, v) is exactly "v < -1 ? -1 : v" and
// min(1, v) is exactly "v > 1 ? 1 : v".

// Stage one for n frames: gain, NaN to 0, input peak, hard clip, levelling envelope and gain.
template <bool StereoIn, bool Levelling>
void inputStage(const block_settings &k, lane_state &s, const float *in1, const float *in2,
                chunk &c, int32_t n)
{
    const pair one = splat(1.0);
    pair envelope = s.envelope;
    pair inPeak = s.inPeak;
    for (int32_t i = 0; i < n; ++i) {
        const pair in =
            StereoIn ? tube_lanes::loadFloats(in1 + i, in2 + i) : tube_lanes::loadFloats(in1 + i);
        pair x = mul(in, k.inputGain);
        x = bitAnd(x, ordered(x));
        inPeak = maxOf(absolute(x), inPeak);
        x = maxOf(splat(-tube_engine::kInputClip), minOf(splat(tube_engine::kInputClip), x));
        c.x[i] = x;

        if (Levelling) {
            // Both envelope candidates are formed while the comparison runs.
            const pair a = absolute(x);
            const pair rising = greater(a, envelope);
            const pair up = add(mul(a, k.attackComplement), mul(envelope, k.attack));
            const pair down = add(mul(a, k.releaseComplement), mul(envelope, k.release));
            envelope = select(rising, up, down);
            c.g[i] = select(greater(envelope, k.levelFloor), div(one, envelope), k.maxLevelGain);
        }
    }
    s.envelope = envelope;
    s.inPeak = inPeak;
}

// Stage two for n frames: levelling gain and its limit, shaper, its inverse, DC blocker, output
// scale, output peak (a NaN never wins the max), NaN to 0, safety clip, store.
template <bool Levelling, bool StereoIn, bool StereoOut>
void outputStage(const block_settings &k, lane_state &s, const chunk &c, float *out1, float *out2,
                 int32_t n)
{
    const pair minusOne = splat(-1.0);
    pair dcIn = s.dcIn;
    pair dcOut = s.dcOut;
    pair outPeak = s.outPeak;
    for (int32_t i = 0; i < n; ++i) {
        pair x = c.x[i];
        if (Levelling)
            x = maxOf(splat(-tube_engine::kLevelledLimit),
                      minOf(splat(tube_engine::kLevelledLimit), mul(x, c.g[i])));
        const pair p1 = mul(x, sub(k.shaperGain, mul(k.shaperGainMinusOne, x)));
        const pair p2 = mul(p1, sub(k.shaperGain, mul(k.shaperGainMinusOne, p1)));
        const pair negative = maxOf(minusOne, mul(x, k.shaperGainSquared));
        x = select(greater(x, splat(0.0)), p2, negative);
        if (Levelling)
            x = div(x, c.g[i]);

        const pair y = add(sub(x, dcIn), mul(dcOut, k.dcCoeff));
        dcOut = y;
        dcIn = x;

        pair o = mul(k.outputScale, y);
        outPeak = maxOf(absolute(o), outPeak);
        o = bitAnd(o, ordered(o));
        o = minOf(splat(tube_engine::kOutputClip), maxOf(splat(-tube_engine::kOutputClip), o));

        if (StereoIn && StereoOut) {
            tube_lanes::storeFloats(o, out1 + i, out2 + i);
        } else {
            tube_lanes::storeFloat(o, out1 + i);
            if (StereoOut)
                tube_lanes::storeFloat(o, out2 + i);
        }
    }
    s.dcIn = dcIn;
    s.dcOut = dcOut;
    s.outPeak = outPeak;
}

// The whole block for one channel layout. A chunk's inputs are all read before any of its
// outputs is written, so an output buffer may be the same memory as an input buffer.
template <bool Levelling, bool StereoIn, bool StereoOut>
void runFrames(const block_settings &k, lane_state &s, const tube_block::buffers &b, int32_t frames)
{
    const float *in1 = b.in[0];
    const float *in2 = StereoIn ? b.in[1] : nullptr;
    float *out1 = b.out[0];
    float *out2 = StereoOut ? b.out[1] : nullptr;
    chunk c;
    for (int32_t at = 0; at < frames; at += kChunkFrames) {
        const int32_t n = frames - at < kChunkFrames ? frames - at : kChunkFrames;
        inputStage<StereoIn, Levelling>(k, s, in1 + at, StereoIn ? in2 + at : nullptr, c, n);
        outputStage<Levelling, StereoIn, StereoOut>(k, s, c, out1 + at,
                                                    StereoOut ? out2 + at : nullptr, n);
    }
}

template <bool Levelling>
void runLayout(const block_settings &k, lane_state &s, const tube_block::buffers &b, int32_t frames)
{
    if (b.channels == 2) {
        if (b.out[1])
            runFrames<Levelling, true, true>(k, s, b, frames);
        else
            runFrames<Levelling, true, false>(k, s, b, frames);
    } else {
        if (b.out[1])
            runFrames<Levelling, false, true>(k, s, b, frames);
        else
            runFrames<Levelling, false, false>(k, s, b, frames);
    }
}

} // namespace

void tube_block::runBase(const settings &in, state &st, const buffers &b, int32_t frames)
{
    block_settings k;
    k.inputGain = splat(in.inputGain);
    k.attack = splat(in.attack);
    k.attackComplement = splat(in.attackComplement);
    k.release = splat(in.release);
    k.releaseComplement = splat(in.releaseComplement);
    k.levelFloor = splat(in.levelFloor);
    k.maxLevelGain = splat(in.maxLevelGain);
    k.shaperGain = splat(in.shaperGain);
    k.shaperGainMinusOne = splat(in.shaperGainMinusOne);
    k.shaperGainSquared = splat(in.shaperGainSquared);
    k.outputScale = splat(in.outputScale);
    k.dcCoeff = splat(in.dcCoeff);

    // Lane 0 is channel 1, lane 1 channel 2; in mono, lane 1 runs on zeros and is thrown away.
    const bool stereo = b.channels == 2;
    lane_state s;
    s.dcIn = tube_lanes::make(st.dcIn[0], stereo ? st.dcIn[1] : 0.0);
    s.dcOut = tube_lanes::make(st.dcOut[0], stereo ? st.dcOut[1] : 0.0);
    s.envelope = tube_lanes::make(st.envelope[0], stereo ? st.envelope[1] : 0.0);
    s.inPeak = splat(st.inPeak);
    s.outPeak = splat(st.outPeak);
    if (in.levelling)
        runLayout<true>(k, s, b, frames);
    else
        runLayout<false>(k, s, b, frames);

    st.dcIn[0] = tube_lanes::lane0(s.dcIn);
    st.dcOut[0] = tube_lanes::lane0(s.dcOut);
    st.envelope[0] = tube_lanes::lane0(s.envelope);
    if (stereo) {
        st.dcIn[1] = tube_lanes::lane1(s.dcIn);
        st.dcOut[1] = tube_lanes::lane1(s.dcOut);
        st.envelope[1] = tube_lanes::lane1(s.envelope);
    }
    // Both peaks are plain maxima, so the lanes may be merged in any order.
    st.inPeak = stereo ? tube_lanes::highestOfLanes(s.inPeak) : tube_lanes::lane0(s.inPeak);
    st.outPeak = stereo ? tube_lanes::highestOfLanes(s.outPeak) : tube_lanes::lane0(s.outPeak);
}

namespace {

bool processorHas(tube_block::path p)
{
#if TUBE_BLOCK_X86
    __builtin_cpu_init();
    switch (p) {
    case tube_block::path::base:
        return true;
    case tube_block::path::avx2:
        return __builtin_cpu_supports("avx2");
    case tube_block::path::avx512:
        return __builtin_cpu_supports("avx512f");
    }
    return false;
#else
    return p == tube_block::path::base;
#endif
}

tube_block::loop_fn loopOf(tube_block::path p)
{
#if TUBE_BLOCK_X86
    return tube_block::versionFor(p, tube_block::runBase, tube_block::runAvx2,
                                  tube_block::runAvx512);
#else
    (void)p;
    return tube_block::runBase;
#endif
}

// The widest path the processor has.
tube_block::path widest()
{
    for (int p = tube_block::kPaths - 1; p > 0; --p)
        if (processorHas(static_cast<tube_block::path>(p)))
            return static_cast<tube_block::path>(p);
    return tube_block::path::base;
}

// The path chosen by use(), or -1 for the automatic choice per block.
std::atomic<int> chosenPath{-1};
std::atomic<tube_block::loop_fn> chosenFn{nullptr};
// The wide loop of the automatic choice, found when the first long block runs.
std::atomic<tube_block::loop_fn> wideFn{nullptr};

} // namespace

const char *tube_block::nameOf(path p)
{
    switch (p) {
    case path::base:
        return TUBE_BLOCK_X86 ? "sse2" : "lanes";
    case path::avx2:
        return "avx2";
    case path::avx512:
        return "avx512";
    }
    return "?";
}

bool tube_block::supported(path p)
{
    return processorHas(p);
}

tube_block::path tube_block::active()
{
    const int p = chosenPath.load(std::memory_order_relaxed);
    return p < 0 ? widest() : static_cast<path>(p);
}

bool tube_block::use(path p)
{
    if (!supported(p))
        return false;
    chosenFn.store(loopOf(p), std::memory_order_relaxed);
    chosenPath.store(static_cast<int>(p), std::memory_order_relaxed);
    return true;
}

void tube_block::useAutomatic()
{
    chosenPath.store(-1, std::memory_order_relaxed);
    chosenFn.store(nullptr, std::memory_order_relaxed);
}

tube_block::loop_fn tube_block::loopFor(const settings &, const buffers &, int32_t frames)
{
    if (loop_fn f = chosenFn.load(std::memory_order_relaxed))
        return f;
    // The wide loops run their stages a chunk apart: below a chunk they only add passes, and
    // the two-lane loop, both channels of a frame per instruction, costs least. Above, the
    // widest registers win.
    if (frames < kWideFrames)
        return runBase;
    loop_fn f = wideFn.load(std::memory_order_relaxed);
    if (!f) {
        // Once per process: the processor's features are read without a call into the OS.
        f = loopOf(widest());
        wideFn.store(f, std::memory_order_relaxed);
    }
    return f;
}
