// hq_voice: the oversampled processor's engine loop (tube_engine's stages at the high rate, the
// shaper anti-aliased by its antiderivative) behind one function pointer, one version per
// instruction set as the engine's block loop has (engine/block_loop.h), all giving the same bits.
// Threads: run [audio]; loopFor [audio].
#pragma once

#include "engine/block_loop.h"

#include <cstdint>

namespace tube_hq_voice {

// The per-block constants, already combined as the loop uses them.
struct settings {
    double h;            // the shaper's gain
    double hMinusOne;    // h - 1
    double hSquared;     // h * h: the slope below 0
    double halfHSquared; // h * h / 2
    double knee;         // -1 / (h * h), where the slope ends at -1
    double f3, f4, f5;   // the antiderivative above 0: v^2 (h^2 / 2 + v (f3 + v (f4 + v f5)))
    double limit;        // the shaper's input is held within +-limit
    double atLimit;      // the shaper at +limit
    double inputLimit;   // without levelling, the hold before the antiderivative
    double attack;
    double attackComplement; // 1 - attack
    double release;
    double releaseComplement; // 1 - release
    double levelFloor;
    double inverseMaxLevelGain;
    double dcCoeff;
    double outputScale;
    bool levelling;
};

// What one voice carries from sample to sample, per channel, and the peaks.
struct state {
    double dcIn[2];     // the DC blocker's last input (the shaper's last output)
    double dcOut[2];    // the DC blocker's last output
    double envelope[2]; // the levelling envelope
    double previous[2]; // the shaper's last input
    double inPeak;
    double outPeak;
};

// One block of frames: interleaved stereo floats in, the same out (they may not overlap).
using loop_fn = void (*)(const settings &, state &, const float *in, float *out, int32_t frames);

void runBase(const settings &, state &, const float *in, float *out, int32_t frames);
#if TUBE_BLOCK_X86
void runAvx2(const settings &, state &, const float *in, float *out, int32_t frames);
void runAvx512(const settings &, state &, const float *in, float *out, int32_t frames);
#endif

// [audio] The loop for a block: the path the engine's block loop takes (tube_block::use() sets it
// for both, for tests and benchmarks), the widest the processor has by default.
loop_fn loopFor(int32_t frames);

} // namespace tube_hq_voice
