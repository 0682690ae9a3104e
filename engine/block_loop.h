// block_loop: the engine's block loop behind one function pointer, one version per instruction
// set (SSE2 or the portable lanes as the floor, AVX2 and AVX-512 where the processor has them),
// all giving the same bits. The engine fills the settings and the state, the loop runs the frames.
// Threads: run [audio]; the path functions [any].
#pragma once

#include <cstdint>

namespace tube_block {

// The per-block constants, already combined as the loop uses them.
struct settings {
    double inputGain;
    double attack;
    double attackComplement; // 1 - attack
    double release;
    double releaseComplement; // 1 - release
    double levelFloor;
    double maxLevelGain;
    double levelledLimit;
    double dcCoeff;            // the DC blocker's pole
    double shaperGain;         // h
    double shaperGainMinusOne; // h - 1
    double shaperGainSquared;  // h * h
    double outputScale;        // makeup gain * output level
    bool levelling;            // the levelling stage runs in this block
};

// Filter and envelope state per channel and both peaks, carried from block to block.
struct state {
    double dcIn[2];
    double dcOut[2];
    double envelope[2];
    double inPeak;
    double outPeak;
};

// The buffers of one block: channels is 1 or 2 (inputs read, channels computed); out[1] is
// written when not null: channel 2's output in stereo, a copy of channel 1's in mono.
struct buffers {
    const float *in[2];
    float *out[2];
    int channels;
};

using loop_fn = void (*)(const settings &, state &, const buffers &, int32_t frames);

// Blocks shorter than this take the base path when the choice is automatic.
constexpr int32_t kWideFrames = 64;

// The versions of the loop. Each reads a chunk's inputs before it writes any of its outputs,
// so an output may be the same memory as an input.
void runBase(const settings &, state &, const buffers &, int32_t frames);
#if defined(__x86_64__) || defined(__i386__)
#define TUBE_BLOCK_X86 1
void runAvx2(const settings &, state &, const buffers &, int32_t frames);
void runAvx512(const settings &, state &, const buffers &, int32_t frames);
#else
#define TUBE_BLOCK_X86 0
#endif

// The instruction sets a block may run on; base is SSE2 on x86 and the portable lanes elsewhere.
enum class path : int { base = 0, avx2 = 1, avx512 = 2 };
constexpr int kPaths = 3;

// [any] "sse2", "avx2", "avx512", or "lanes" for the base path off x86.
const char *nameOf(path p);
// [any] Whether this build and this processor can run p.
bool supported(path p);
// [any] use() makes every block of every engine in the process take path p, for tests and
// benchmarks; it answers false, and changes nothing, for a path that is not supported.
// useAutomatic() goes back to the choice per block that loopFor() makes by default. active() is
// the path that use() chose, or the widest that the automatic choice takes.
bool use(path p);
void useAutomatic();
path active();
#if TUBE_BLOCK_X86
// [any] Of a loop's three versions, the one for path p (the block loop's and the HQ voice's).
template <class Fn> static Fn versionFor(path p, Fn base, Fn avx2, Fn avx512)
{
    switch (p) {
    case path::base:
        return base;
    case path::avx2:
        return avx2;
    case path::avx512:
        return avx512;
    }
    return base;
}
#endif
// [audio] The loop for one block: the path that use() chose, or else the fastest for the block's
// layout, levelling and size (every path gives the same bits).
loop_fn loopFor(const settings &k, const buffers &b, int32_t frames);

} // namespace tube_block
